/*
 * Shows one article on a sheet with a header, cards, a comment thread and a journal, and offers to
 * edit, restock, duplicate or delete it. loadData gathers everything through the services into one
 * AdsLecture, then a returned function copies it into d_ and related members. From that state
 * refreshHeader and rebuild draw the widgets anew, after which loadAuditEntries reads the journal
 * apart and rebuilds again. Actions check the user's rights at the moment they run and work on
 * copies of the article. Pages go onto the enclosing PageStack when there is one, otherwise they
 * open as windows.
 */
#include "features/catalogue/screens/article_detail_screen.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/image_sync_service.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/synced_image_widget.h"
#include "features/catalogue/screens/approvisionnement_dialog.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/catalogue/services/article_fiche_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::catalogue {

namespace {

QString adsQs(const std::string& s) { return QString::fromStdString(s); }

// Holds one process-wide opener, built on first use. While it is empty, ouvrirFormulaire creates a
// real ArticleFormScreen.
ArticleDetailScreen::FormOpener& adsFormOpener() {
    static ArticleDetailScreen::FormOpener opener;
    return opener;
}

// The page stack the sheet stands in; none when it is shown alone.
PageStack* adsStackOf(QWidget* w) {
    // The walk starts at the parent, so a widget that is itself a PageStack is not its own answer.
    // A null widget or one without a parent gives nullptr.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p)) return stack;
    return nullptr;
}

// Without a stack the page becomes a window that deletes itself when closed. It takes the opener's
// size, or 1280 by 800 when there is no opener or its size is empty.
void adsPush(QWidget* opener, QWidget* page) {
    if (PageStack* stack = adsStackOf(opener)) {
        stack->push(page);
        return;
    }
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(opener && !opener->size().isEmpty() ? opener->size() : QSize(1280, 800));
    page->show();
}

void adsPop(QWidget* page) {
    if (PageStack* stack = adsStackOf(page)) {
        // Pops only when this page is on top. If another page covers it, popping would remove that
        // other page, so nothing happens.
        if (stack->top() == page) stack->pop();
        return;
    }
    // Outside a stack, closing is also what frees the page, since adsPush and openArticleDetail
    // set WA_DeleteOnClose on the windows they open.
    page->close();
}

// Three outcomes matter to the caller. Settings not loaded or a module not listed give nullopt,
// which leaves the earlier value alone; a listed module whose key is missing or not a boolean
// gives false; otherwise the stored boolean is returned. So a "catalogue" entry without
// "afficherMarge" turns the margin off, while no "catalogue" entry at all changes nothing.
std::optional<bool> adsModuleFlag(const std::optional<parametres::ParametresModules>& m, const char* module,
                                  const char* key) {
    if (!m) return std::nullopt;
    for (const auto& x : m->modules)
        if (x.id == module) {
            const Json* v = json::find(x.parametresSpecifiques, key);
            return v && v->is_boolean() && v->get<bool>();
        }
    return std::nullopt;
}

// What one load read; a piece stays empty when the load stopped before it.
struct AdsLecture {
    // These defaults also apply when the general settings are absent: no warehouse management,
    // accounting on.
    bool gestionEntrepots = false, comptabilite = true, prixParEntrepot = false;
    std::optional<bool> afficherMarge;
    std::vector<parametres::ZoneImpression> zones;
    // Tells that the settings above were read to the end. They are plain values, so without this
    // flag the defaults of a failed load would overwrite good settings in d_.
    bool reglages = false;
    std::optional<Article> article;
    std::optional<std::string> categorieNom;
    std::optional<std::vector<ArticleVariante>> variantes;
    std::optional<std::vector<stocks::StockEmplacement>> stocks;
    std::optional<std::map<std::string, std::vector<stocks::StockEmplacement>>> stocksVariantes;
    std::optional<std::vector<stocks::ArticleEntrepot>> prixEntrepots;
    std::optional<stocks::ArticleEntrepot> prixTravail;
    std::optional<std::vector<fournisseurs::Fournisseur>> fournisseurs;
    std::optional<std::map<std::string, std::vector<stocks::Emplacement>>> emplacements;
    // Separates "no work location is chosen" from "the load never got that far". In both cases the
    // two ids below are empty, but only the first may clear the ids held by the sheet.
    bool travailLu = false;
    std::optional<std::string> emplacementTravailId, entrepotTravailId;
};

// The button draws its own icon and text on the left, and the layout placed on it serves only to
// push the chevron to the right edge. The danger flag changes the icon and text colour to red.
QPushButton* adsActionRow(const char* name, const char* icon, const QString& text, bool danger) {
    const QColor c = danger ? QColor(0xC6, 0x28, 0x28) : QColor(0x33, 0x33, 0x33);
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setText(text);
    b->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(10, 0, 10, 0);
    h->addStretch();
    auto* chev = new QLabel;
    chev->setPixmap(AppTheme::icon("chevron_right", QColor(0xBD, 0xBD, 0xBD), 18).pixmap(18, 18));
    h->addWidget(chev);
    b->setIcon(AppTheme::icon(icon, c, 18));
    b->setMinimumHeight(40);
    b->setStyleSheet(QString("QPushButton { text-align: left; padding: 0 0 0 10px; border: none; border-radius: 8px; "
                             "background: transparent; color: %1; font-weight: 500; } "
                             "QPushButton:hover { background: #F2F5F8; }")
                         .arg(c.name()));
    return b;
}

}  // namespace

void openArticleDetail(QWidget* opener, const Article& article, ArticleDetailServices services) {
    auto* sheet = new ArticleDetailScreen(article, services);
    // Over a modal dialog (the variant form) a page pushed below would be
    // out of reach: the sheet gets a window of its own above it.
    auto* dialog = opener ? qobject_cast<QDialog*>(opener->window()) : nullptr;
    if (dialog && dialog->isModal()) {
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::ApplicationModal);
        // Takes the larger value in each direction: a dialog of 800 by 700 gives a sheet of 900 by
        // 700.
        sheet->resize(dialog->size().expandedTo(QSize(900, 640)));
        sheet->show();
        return;
    }
    adsPush(opener, sheet);
}

// Replaces the form for every sheet in the process, not just one. Passing an empty opener brings
// back the real form.
void ArticleDetailScreen::setArticleFormOpener(FormOpener opener) { adsFormOpener() = std::move(opener); }

void ArticleDetailScreen::waitForTests() {
    // One wait is not enough: applying the sheet's load starts the journal load, whose own result
    // then has to be applied as well. Waiting and event processing therefore alternate for several
    // rounds.
    for (int i = 0; i < 4; ++i) {
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
    }
}

ArticleDetailScreen::ArticleDetailScreen(Article article, ArticleDetailServices services, QWidget* parent)
    : QWidget(parent), article_(std::move(article)), s_(services) {
    setObjectName("ArticleDetailScreen");
    // The suppliers' service reads the process-wide repository: taken only
    // when every member is the process-wide one.
    if (!s_.db && !s_.fournisseurs) s_.fournisseurs = &fournisseurs::FournisseurService::instance();
    // Must stay after the suppliers' default above, which tests whether db was left null. Filled
    // in earlier, db would make that test fail and the suppliers would never get their default.
    if (!s_.db) s_.db = &IsarDatabaseService::instance();
    if (!s_.users) s_.users = &users::UserService::instance();
    if (!s_.parametres) s_.parametres = &parametres::ParametresService::instance();
    if (!s_.entrepots) s_.entrepots = &stocks::EntrepotService::instance();
    if (!s_.emplacements) s_.emplacements = &stocks::EmplacementService::instance();
    if (!s_.session) s_.session = &EmplacementSessionService::instance();
    if (!s_.prixEntrepot) s_.prixEntrepot = &stocks::ArticleEntrepotService::instance();
    // images, facturation and journal get no default here; they are handed on to the widgets and
    // services just as the caller gave them.
    if (!s_.refreshCounter) s_.refreshCounter = &DataRepositoryFeed::instance().refreshCounter();
    // Gives the header something to draw before the first load ends. Loads replace d_.article,
    // while article_ keeps the article as it was passed in.
    d_.article = article_;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    header_ = new QWidget;
    header_->setObjectName("ficheHeader");
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setStyleSheet("#ficheHeader { background: #0D3B66; } #ficheHeader QLabel { color: white; }");
    // refreshHeader casts the header's layout to QHBoxLayout and refills it, so this layout must
    // exist before the first call and keep that type.
    new QHBoxLayout(header_);
    root->addWidget(header_);

    body_ = new QStackedWidget;
    // The order of the two pages matters: index 0 is the loading page and index 1 the scroll area,
    // and loadData and rebuild switch between them by number.
    body_->addWidget(loadingPage());
    scroll_ = new QScrollArea;
    scroll_->setObjectName("ficheScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    body_->addWidget(scroll_);
    root->addWidget(body_, 1);

    // Created once, without a parent, and moved into each new content widget by rebuild, so the
    // same thread object survives every redraw.
    thread_ = new CommentaireThread({.database = s_.db, .users = s_.users}, "article", article_.id,
                                    QString::fromUtf8("Aucun commentaire pour l'instant."));

    // The veil over the whole sheet while a copy is being made.
    veil_ = new QWidget(this);
    veil_->setObjectName("duplicationVeil");
    veil_->setAttribute(Qt::WA_StyledBackground);
    veil_->setStyleSheet("#duplicationVeil { background: rgba(0, 0, 0, 140); } #duplicationVeil QLabel { color: white; }");
    auto* vv = new QVBoxLayout(veil_);
    vv->addStretch();
    auto* spin = new QProgressBar;
    spin->setRange(0, 0);
    spin->setTextVisible(false);
    spin->setFixedSize(160, 6);
    vv->addWidget(spin, 0, Qt::AlignCenter);
    vv->addWidget(new QLabel("Duplication de l'article..."), 0, Qt::AlignCenter);
    vv->addStretch();
    veil_->hide();

    // A change of the counter reloads silently, leaving the current content on screen while the
    // data is read. A sheet that is not visible skips the reload.
    refreshWatch_ = s_.refreshCounter->listen([this](const int&) {
        if (isVisible()) loadData(true);
    });
    // The header is drawn at once from the article passed in; the body waits on the loading page
    // until the load has been applied.
    refreshHeader();
    loadData(false);
    thread_->loadCommentaires();
}

ArticleDetailScreen::~ArticleDetailScreen() {
    // The subscription is given up first, so that no counter change reaches a sheet that is being
    // taken apart.
    refreshWatch_ = {};
    // The thread lives outside the rebuilt content; it goes with the sheet.
    if (thread_ && !thread_->parent()) delete thread_;
}

bool ArticleDetailScreen::etroit() const { return etroitPour(width()); }

// The content is rebuilt only when the width crosses the limit between the two layouts, not on
// every resize step. During a visible load nothing is redrawn here, because applying the load
// draws with the width of that moment. The veil has no layout holding it, so its size has to
// follow by hand.
void ArticleDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    veil_->setGeometry(rect());
    if (etroit() != etroitConstruit_ && !loading_) {
        refreshHeader();
        rebuild();
    }
}

void ArticleDetailScreen::showSuccess(const QString& text) { showMessage(this, text, MessageKind::success); }
void ArticleDetailScreen::showError(const QString& text) { showMessage(this, text, MessageKind::failure); }

// --- loads -----------------------------------------------------------------------------------------------

void ArticleDetailScreen::loadData(bool silent) {
    // A silent load neither raises loading_ nor changes page, so the reader keeps the old content
    // and no loading page flashes by.
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    auto* db = s_.db;
    auto* ents = s_.entrepots;
    auto* emps = s_.emplacements;
    auto* params = s_.parametres;
    auto* prixE = s_.prixEntrepot;
    auto* fourn = s_.fournisseurs;
    // The work location and the article are copied before the work starts. Together with the local
    // service pointers this means the reading step does not touch the sheet's members, which
    // change only in the function it returns.
    const auto travail = s_.session->emplacementActif();
    const Article courant = d_.article;
    load_.start([=, this] {
        // Shared so that the returned function can still reach whatever was read, even after an
        // exception cut the reading short.
        auto r = std::make_shared<AdsLecture>();
        try {
            ents->initialize();
            emps->initialize();
            params->initialize();
            const auto g = params->parametresGeneraux();
            r->gestionEntrepots = g && g->stocks.gestionEntrepots;
            r->comptabilite = !g || g->comptabilite.comptabiliteActive;
            r->prixParEntrepot = params->isPrixParEntrepotActive();
            r->afficherMarge = adsModuleFlag(params->parametresModules(), "catalogue", "afficherMarge");
            if (g) r->zones = g->ventes.zonesImpression;
            r->reglages = true;
            Article a = courant;
            // When the database returns no such article, the copy already on the sheet stays in
            // use and the remaining reads go on with its id.
            if (auto lu = db->getArticleById(courant.id)) a = *lu;
            r->article = a;
            const auto c = db->getCategorieById(a.categorieId);
            r->categorieNom = c ? c->nom : std::string("Non définie");
            auto variantes = db->getArticleVariantesByArticle(a.id);
            r->stocks = db->getStocksEmplacementByArticle(a.id);
            r->variantes = variantes;
            std::map<std::string, std::vector<stocks::StockEmplacement>> parVariante;
            for (const auto& v : variantes) {
                // A variant whose stock is tied to the product has no rows of its own to look up,
                // so it gets no entry in the map.
                if (v.stockLieAuProduit) continue;
                auto rows = db->getStocksEmplacementByVariante(v.id);
                // Rows may also be filed with the variant's id in the article field, so that is
                // tried when the first lookup finds none. A variant with no rows either way is
                // left out of the map rather than given an empty list.
                if (rows.empty()) rows = db->getStocksEmplacementByArticle(v.id);
                if (!rows.empty()) parVariante[v.id] = std::move(rows);
            }
            // Stored only after the loop is complete: if one lookup throws, the previous map stays
            // on the sheet whole, instead of being replaced by a part of the new one.
            r->stocksVariantes = std::move(parVariante);
            r->prixEntrepots = prixE->getPrixArticle(a.id);
            r->fournisseurs = fourn ? fourn->getFournisseursActifs() : std::vector<fournisseurs::Fournisseur>{};
            std::map<std::string, std::vector<stocks::Emplacement>> parEntrepot;
            for (const auto& w : ents->entrepotsActifs()) {
                // Taking the reference creates the entry, so each active warehouse appears in the
                // map even when it has no active location.
                auto& liste = parEntrepot[w.id];
                for (auto& e : emps->getEmplacementsByEntrepot(w.id))
                    if (e.actif) liste.push_back(std::move(e));
            }
            r->emplacements = std::move(parEntrepot);
            if (travail) {
                r->emplacementTravailId = travail->id;
                r->entrepotTravailId = travail->entrepotId;
                // The session's location may lack its warehouse id; it is then taken from the
                // stored location. If that is not found, the warehouse stays unknown and no work
                // price is read below.
                if (travail->entrepotId.empty()) {
                    const auto e = emps->getEmplacementById(travail->id);
                    r->entrepotTravailId = e ? std::optional(e->entrepotId) : std::nullopt;
                }
            }
            // Set before the price is read: if getPrix throws, the new location still applies and
            // prixTravail ends up empty instead of keeping the price of an earlier warehouse.
            r->travailLu = true;
            if (r->prixParEntrepot && r->entrepotTravailId) r->prixTravail = prixE->getPrix(a.id, *r->entrepotTravailId);
        } catch (...) {
            // A failed load ends quietly with what it read so far.
        }
        // Applies only the pieces that were read. For example, if getPrixArticle throws, the
        // article, category, stocks and variants are refreshed, while warehouse prices, suppliers,
        // locations and the work location keep their earlier values.
        return std::function<void()>([this, r, silent] {
            if (r->reglages) {
                d_.gestionEntrepots = r->gestionEntrepots;
                d_.comptabilite = r->comptabilite;
                prixParEntrepot_ = r->prixParEntrepot;
                if (r->afficherMarge) d_.afficherMarge = *r->afficherMarge;
                d_.zones = r->zones;
            }
            // Decides which buttons are drawn until the next load. The actions ask again when
            // pressed, since the current user may have changed in between.
            peutGerer_ = ArticleFicheService::peutGerer(s_.users->currentUser());
            if (r->article) d_.article = *r->article;
            if (r->categorieNom) d_.categorieNom = *r->categorieNom;
            if (r->variantes) d_.variantes = *r->variantes;
            if (r->stocks) d_.stocks = *r->stocks;
            if (r->stocksVariantes) d_.stocksVariantes = *r->stocksVariantes;
            if (r->prixEntrepots) d_.prixEntrepots = *r->prixEntrepots;
            if (r->fournisseurs) fournisseurs_ = *r->fournisseurs;
            if (r->emplacements) emplacementsParEntrepot_ = *r->emplacements;
            if (r->travailLu) {
                emplacementTravailId_ = r->emplacementTravailId;
                entrepotTravailId_ = r->entrepotTravailId;
                d_.prixTravail = r->prixTravail;
            }
            if (!silent) loading_ = false;
            refreshHeader();
            rebuild();
            // Runs after the sheet is drawn, so the cards need not wait for the journal. Its end,
            // good or bad, draws the content a second time.
            loadAuditEntries();
        });
    });
}

// Uses the article id from d_, so it belongs after the load has been applied. On failure the
// entries shown before are kept and only the waiting flag is cleared; without that the timeline
// would go on counting as loading.
void ArticleDetailScreen::loadAuditEntries() {
    d_.journalEnCours = true;
    auto* db = s_.db;
    const std::string id = d_.article.id;
    journalLoad_.start(
        [db, id, this] {
            AuditLogFilters f;
            f.recordId = id;
            auto entries = db->getAuditLogs(200, f);
            return std::function<void()>([this, entries = std::move(entries)] {
                d_.journal = entries;
                d_.journalEnCours = false;
                rebuild();
            });
        },
        [this](const QString&) {
            d_.journalEnCours = false;
            rebuild();
        });
}

// --- layout ----------------------------------------------------------------------------------------------

void ArticleDetailScreen::refreshHeader() {
    auto* old = header_->layout();
    QLayoutItem* item;
    // takeAt hands over the layout item but not the widget in it, so both must be freed. The
    // widgets are hidden at once because deleteLater acts only when control is back in the event
    // loop, and until then they would show beside the new ones.
    while ((item = old->takeAt(0))) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Clears exactly the nesting built below: the header row, the name column in it and the
        // code line in that. Widgets put one layout deeper would not be reached and would stay
        // behind as children of the header.
        if (QLayout* sub = item->layout()) {
            // The name column: its labels go with the header's other parts.
            QLayoutItem* inner;
            while ((inner = sub->takeAt(0))) {
                if (QLayout* subsub = inner->layout())
                    while (QLayoutItem* x = subsub->takeAt(0)) {
                        if (x->widget()) {
                            x->widget()->hide();
                            x->widget()->deleteLater();
                        }
                        delete x;
                    }
                if (inner->widget()) {
                    inner->widget()->hide();
                    inner->widget()->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    auto* h = static_cast<QHBoxLayout*>(old);
    const bool narrow = etroit();
    const Article& a = d_.article;
    h->setContentsMargins(12, 10, 16, 10);
    h->setSpacing(12);
    auto* back = new QPushButton;
    back->setObjectName("backButton");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    back->setStyleSheet("background: transparent; border: none;");
    connect(back, &QPushButton::clicked, this, [this] { adsPop(this); });
    h->addWidget(back);
    // The picture's side also sets the fallback icon, drawn at half of it: 20 pixels in the narrow
    // layout and 28 in the wide one.
    const int side = narrow ? 40 : 56;
    auto* pic = new SyncedImageWidget({.service = s_.images});
    pic->setObjectName("headerImage");
    pic->setFixedSize(side, side);
    pic->setCategory("articles");
    pic->setFit(SyncedImageWidget::Fit::cover);
    pic->setBorderRadius(10);
    const char* fallback = a.variantes.empty() ? "inventory" : "style";
    pic->setProperty("fallback", fallback);
    // The captures are by value because the function is stored in the widget and can be called
    // after refreshHeader has returned.
    pic->setPlaceholder([fallback, side](QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setObjectName("headerFallback");
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet("background: rgba(255,255,255,40); border-radius: 10px;");
        l->setPixmap(AppTheme::icon(fallback, Qt::white, side / 2).pixmap(side / 2, side / 2));
        return l;
    });
    // An empty string counts as no image, just like an absent value.
    pic->setImage(a.image && !a.image->empty() ? a.image : std::nullopt);
    h->addWidget(pic);
    auto* col = new QVBoxLayout;
    auto* nom = new QLabel;
    nom->setObjectName("headerNom");
    nom->setStyleSheet("font-size: 18px; font-weight: 700;");
    // Leaves 320 pixels for the rest of the header but never goes below 120: a width of 900 gives
    // the name 580, a width of 400 gives 120 instead of 80. The tooltip carries the full name.
    nom->setText(nom->fontMetrics().elidedText(adsQs(a.nom), Qt::ElideRight, std::max(120, width() - 320)));
    nom->setToolTip(adsQs(a.nom));
    col->addWidget(nom);
    auto* line = new QHBoxLayout;
    auto* code = new QLabel(adsQs(a.code));
    code->setObjectName("headerCode");
    code->setStyleSheet("background: rgba(255,255,255,40); border-radius: 6px; padding: 1px 6px; font-size: 11px;");
    line->addWidget(code);
    if (!narrow && a.codeBarre) {
        auto* qr = new QLabel;
        qr->setPixmap(AppTheme::icon("qr_code", Qt::white, 14).pixmap(14, 14));
        line->addWidget(qr);
        auto* cb = new QLabel(adsQs(*a.codeBarre));
        cb->setObjectName("headerCodeBarre");
        cb->setStyleSheet("font-size: 11px;");
        line->addWidget(cb);
    }
    line->addStretch();
    col->addLayout(line);
    h->addLayout(col, 1);
    if (peutGerer_) {
        auto* edit = new QPushButton(AppTheme::icon("edit", Qt::white, 18), narrow ? QString() : "Modifier");
        edit->setObjectName("headerModifier");
        edit->setToolTip("Modifier");
        edit->setStyleSheet(narrow ? "background: transparent; border: none;"
                                   : "color: white; border: 1px solid rgba(255,255,255,150); border-radius: 8px; "
                                     "padding: 6px 14px; background: transparent;");
        connect(edit, &QPushButton::clicked, this, [this] { navigateToEditArticle(); });
        h->addWidget(edit);
    }
}

QWidget* ArticleDetailScreen::buildImageCard(int height) {
    auto* f = new QFrame;
    f->setObjectName("imageCard");
    f->setStyleSheet("#imageCard { background: white; border: 1px solid #E3E6EA; border-radius: 12px; }");
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 12, 16, 12);
    auto* t = new QHBoxLayout;
    auto* i = new QLabel;
    i->setPixmap(AppTheme::icon("image", QColor::fromRgba(AppTheme::primary), 20).pixmap(20, 20));
    t->addWidget(i);
    auto* title = new QLabel("Image du produit");
    title->setStyleSheet("font-weight: 600; font-size: 15px; border: none;");
    t->addWidget(title);
    t->addStretch();
    v->addLayout(t);
    auto* div = new QFrame;
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet("color: #EEEEEE;");
    v->addWidget(div);
    auto* pic = new SyncedImageWidget({.service = s_.images});
    pic->setObjectName("imageProduit");
    pic->setFixedHeight(height);
    pic->setCategory("articles");
    pic->setFit(SyncedImageWidget::Fit::contain);
    pic->setPlaceholder([](QWidget* parent) {
        auto* w = new QWidget(parent);
        auto* pv = new QVBoxLayout(w);
        pv->addStretch();
        auto* ic = new QLabel;
        ic->setPixmap(AppTheme::icon("hide_image", QColor(0xBD, 0xBD, 0xBD), 40).pixmap(40, 40));
        pv->addWidget(ic, 0, Qt::AlignCenter);
        auto* l = new QLabel("Image introuvable");
        l->setObjectName("imageIntrouvable");
        l->setStyleSheet("color: #9E9E9E; border: none;");
        pv->addWidget(l, 0, Qt::AlignCenter);
        pv->addStretch();
        return w;
    });
    pic->setImage(d_.article.image && !d_.article.image->empty() ? d_.article.image : std::nullopt);
    v->addWidget(pic);
    return f;
}

// These texts are both the labels and the keys by which buildActionsCard picks a handler, so the
// two must change together. A user with the right sees all four entries for an article of type
// bien; without the right and for another type only "Dupliquer" remains.
QStringList ArticleDetailScreen::actionsRapides() const {
    QStringList out;
    if (peutGerer_) out << "Modifier l'article";
    if (d_.article.typeArticle == TypeArticle::bien) out << "Faire un approvisionnement";
    out << "Dupliquer";
    if (peutGerer_) out << "Supprimer";
    return out;
}

QWidget* ArticleDetailScreen::buildActionsCard() {
    auto* f = new QFrame;
    f->setObjectName("actionsCard");
    f->setStyleSheet("#actionsCard { background: white; border: 1px solid #E3E6EA; border-radius: 12px; }");
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(2);
    auto* t = new QHBoxLayout;
    auto* i = new QLabel;
    i->setPixmap(AppTheme::icon("bolt", QColor(0xFF, 0x8F, 0x00), 20).pixmap(20, 20));
    t->addWidget(i);
    auto* title = new QLabel("Actions rapides");
    title->setStyleSheet("font-weight: 600; font-size: 15px; border: none;");
    t->addWidget(title);
    t->addStretch();
    v->addLayout(t);
    for (const QString& a : actionsRapides()) {
        QPushButton* b;
        if (a == "Modifier l'article") {
            b = adsActionRow("actionModifier", "edit", a, false);
            connect(b, &QPushButton::clicked, this, [this] { navigateToEditArticle(); });
        } else if (a == "Faire un approvisionnement") {
            b = adsActionRow("actionAppro", "shopping_cart", a, false);
            connect(b, &QPushButton::clicked, this, [this] { ouvrirApprovisionnement(); });
        } else if (a == "Dupliquer") {
            b = adsActionRow("actionDupliquer", "content_copy", a, false);
            connect(b, &QPushButton::clicked, this, [this] { duplicateArticle(); });
        } else {
            // This last branch takes whatever text was not matched above. A new entry in
            // actionsRapides needs its own branch before it, or its button would be wired to
            // deletion.
            b = adsActionRow("actionSupprimer", "delete", a, true);
            connect(b, &QPushButton::clicked, this, [this] { deleteArticle(); });
        }
        v->addWidget(b);
    }
    return f;
}

void ArticleDetailScreen::rebuild() {
    // A redraw asked for during a visible load, for instance by the journal, falls back to the
    // loading page; the content follows once the load is applied.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    const bool narrow = etroit();
    // Remembers which layout is on screen, so that resizeEvent can tell when the width calls for
    // the other one.
    etroitConstruit_ = narrow;
    // Must come before the old content is dropped: as its child, the thread would be destroyed
    // with it and thread_ would dangle.
    thread_->setParent(nullptr);
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    content_ = new QWidget;
    content_->setObjectName("ficheBody");
    content_->setStyleSheet(QString("#ficheBody { background: %1; }").arg(QColor(AppTheme::pageBackground).name()));
    const Article& a = d_.article;
    // Looks at the list inside the article, not at d_.variantes, which is read separately. This
    // one choice decides between the variants card and the price and stock cards.
    const bool avecVariantes = !a.variantes.empty();
    const ArticleFicheLookups l{s_.entrepots, s_.emplacements};
    // Taken once per rebuild, so the cards drawn from d_ share the same present moment.
    d_.maintenant = MongoSyncService::now();
    // The card callbacks are kept beyond this call, so they hold a guarded pointer and do nothing
    // once the sheet is gone.
    QPointer<ArticleDetailScreen> self(this);
    VariantesActions actions{
        .approvisionner = [self](const ArticleVariante& v) {
            if (self) self->ouvrirApprovisionnement(v);
        },
        .ouvrir = [self] {
            if (self)
                showMessage(self, QString::fromUtf8("Édition de variante - utilisez le formulaire article"),
                            MessageKind::warning);
        }};
    // buildGroupePrixCard may give no card, and a null widget must not be handed to the layout.
    const auto addIf = [](QVBoxLayout* v, QWidget* w) {
        if (w) v->addWidget(w);
    };
    if (narrow) {
        auto* v = new QVBoxLayout(content_);
        v->setContentsMargins(10, 10, 10, 10);
        v->setSpacing(10);
        // Tests only that the value is present: an empty string still gets the card, whose picture
        // is then given no image.
        if (a.image) v->addWidget(buildImageCard(160));
        v->addWidget(buildActionsCard());
        v->addWidget(buildInfoCard(d_));
        if (!avecVariantes) v->addWidget(buildPrixCard(d_, l, true));
        addIf(v, buildGroupePrixCard(d_));
        if (avecVariantes) v->addWidget(buildVariantesCard(d_, l, true, actions));
        if (!avecVariantes && a.typeArticle == TypeArticle::bien) v->addWidget(buildStockCard(d_, l));
        if (d_.comptabilite) v->addWidget(buildComptaCard(d_));
        v->addWidget(thread_);
        v->addWidget(buildTimelineCard(d_));
        v->addStretch();
    } else {
        auto* v = new QVBoxLayout(content_);
        v->setContentsMargins(16, 16, 16, 16);
        v->setSpacing(16);
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* left = new QVBoxLayout;
        left->setSpacing(16);
        left->addWidget(buildInfoCard(d_));
        addIf(left, buildGroupePrixCard(d_));
        if (!avecVariantes) {
            left->addWidget(buildPrixCard(d_, l, false));
            if (a.typeArticle == TypeArticle::bien) left->addWidget(buildStockCard(d_, l));
        } else {
            left->addWidget(buildVariantesCard(d_, l, false, actions));
        }
        left->addStretch();
        auto* right = new QVBoxLayout;
        right->setSpacing(16);
        if (a.image) right->addWidget(buildImageCard(180));
        right->addWidget(buildActionsCard());
        if (d_.comptabilite) right->addWidget(buildComptaCard(d_));
        right->addWidget(thread_);
        right->addStretch();
        // The left column takes two thirds of the stretch and the right one third; the timeline
        // lies below both at full width.
        row->addLayout(left, 2);
        row->addLayout(right, 1);
        v->addLayout(row);
        v->addWidget(buildTimelineCard(d_));
        v->addStretch();
    }
    scroll_->setWidget(content_);
    body_->setCurrentIndex(1);
}

// --- actions ---------------------------------------------------------------------------------------------

void ArticleDetailScreen::ouvrirFormulaire(const Article& article, std::function<void(bool)> done) {
    if (adsFormOpener()) {
        adsFormOpener()(this, article, std::move(done));
        return;
    }
    // The form receives the sheet's own services, so that it reads and writes the same database
    // and warehouses as the sheet that reloads afterwards.
    auto* form = new ArticleFormScreen(article, article.categorieId,
                                       ArticleFormServices{.db = s_.db,
                                                           .users = s_.users,
                                                           .parametres = s_.parametres,
                                                           .entrepots = s_.entrepots,
                                                           .emplacements = s_.emplacements,
                                                           .session = s_.session,
                                                           .prixEntrepot = s_.prixEntrepot,
                                                           .fournisseurs = s_.fournisseurs,
                                                           .images = s_.images,
                                                           .refreshCounter = s_.refreshCounter});
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ArticleDetailScreen> self(this);
    // The form leaves the screen first, so done runs with the sheet in front again. If the sheet
    // has gone meanwhile, done is skipped. The form is also the context of the connection, which
    // therefore cannot outlive the pointer it captures.
    connect(form, &ArticleFormScreen::closed, form, [form, self, done](bool saved) {
        adsPop(form);
        if (self && done) done(saved);
    });
    adsPush(this, form);
}

void ArticleDetailScreen::navigateToEditArticle() {
    if (!ArticleFicheService::peutGerer(s_.users->currentUser())) {
        showError("Vous n'avez pas le droit de modifier des produits");
        return;
    }
    QPointer<ArticleDetailScreen> self(this);
    ouvrirFormulaire(d_.article, [self](bool saved) {
        if (!self || !saved) return;
        // Reloads visibly, since a saved form may have changed anything on the sheet; leaving the
        // form without saving changes nothing.
        self->loadData(false);
        self->showSuccess(QString::fromUtf8("Article modifié avec succès"));
    });
}

// Without a variant the dialog restocks the article itself. Suppliers, locations and the work
// location come from the last load, while the active warehouses and the user are read afresh at
// this moment.
void ArticleDetailScreen::ouvrirApprovisionnement(const std::optional<ArticleVariante>& variante) {
    ApprovisionnementDialogOptions o{
        .saveur = variante ? SaveurApprovisionnement::ficheVariante : SaveurApprovisionnement::ficheArticle,
        .article = d_.article,
        .variante = variante};
    o.fournisseurs = fournisseurs_;
    for (const auto& w : s_.entrepots->entrepotsActifs()) o.entrepots.push_back(w);
    o.emplacementsParEntrepot = emplacementsParEntrepot_;
    o.entrepotTravailId = entrepotTravailId_;
    o.emplacementTravailId = emplacementTravailId_;
    o.user = s_.users->currentUser();
    auto* emps = s_.emplacements;
    o.chemin = [emps](const std::string& id) { return emps->getBreadcrumb(id); };
    o.database = s_.db;
    o.facturation = s_.facturation;
    QPointer<ArticleDetailScreen> self(this);
    o.onEnregistre = [self](const ResultatApprovisionnement&) {
        // The dialog has recorded a delivery, so the stock and price cards are read again,
        // silently to keep the reader's page in view.
        if (self) self->loadData(true);
    };
    auto* d = new ApprovisionnementDialog(std::move(o), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once; the dialog then lives on its own and frees itself when closed.
    d->open();
}

void ArticleDetailScreen::duplicateArticle() {
    // Stays set from the first press until the copy fails or the form on the copy is closed, so a
    // second press cannot start another copy meanwhile.
    if (duplicating_) return;
    const auto user = s_.users->currentUser();
    if (!user) {
        showError(QString::fromUtf8("Utilisateur non connecté"));
        return;
    }
    if (!ArticleFicheService::peutGerer(user)) {
        showError(QString::fromUtf8("Vous n'avez pas le droit de créer des produits"));
        return;
    }
    duplicating_ = true;
    veil_->setGeometry(rect());
    veil_->raise();
    veil_->show();
    // One key stands for one intended copy. It is made on the first press, kept through failures
    // and cleared on success, so a retry runs under the same key and the next copy gets a new one.
    if (cleCopie_.empty()) cleCopie_ = newLanOperationKey();
    const ArticleFicheService::Deps deps{.db = *s_.db, .prixEntrepot = *s_.prixEntrepot, .journal = s_.journal};
    const Article source = d_.article;
    // Handed to dupliquer as a working copy, which is why the lambda is mutable. On failure it
    // goes back to copieEnAttente_ with whatever it then holds.
    auto identite = copieEnAttente_;
    const std::string cle = cleCopie_;
    action_.start([deps, source, user, identite, cle, this]() mutable {
        std::optional<Article> copie;
        QString erreur;
        try {
            // The key is in force only inside this block, around the writes of the copy.
            LanOperationKeyScope scope(cle);
            copie = ArticleFicheService(deps).dupliquer(source, user, identite);
        } catch (const ArticleSaveRefused& e) {
            // A refusal carries a text meant for the user and is shown as it stands; other errors
            // get a prefix saying that the duplication failed.
            erreur = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            erreur = "Erreur lors de la duplication: " + QString::fromUtf8(e.what());
        }
        return std::function<void()>([this, copie, erreur, identite] {
            if (!copie) {
                copieEnAttente_ = identite;  // a further press retries the same copy
                duplicating_ = false;
                veil_->hide();
                showError(erreur);
                return;
            }
            // Both marks of the finished copy are dropped together. Keeping either would tie the
            // next duplication to this one.
            copieEnAttente_.reset();
            cleCopie_.clear();
            showSuccess(QString::fromUtf8("Article dupliqué avec succès"));
            QPointer<ArticleDetailScreen> self(this);
            emit copieOuverte(copie->id);
            // The copy opens in the form straight away. The veil and the duplicating_ flag stay
            // until that form closes, whether it was saved or not, because the copy itself already
            // exists.
            ouvrirFormulaire(*copie, [self](bool) {
                if (!self) return;
                self->duplicating_ = false;
                self->veil_->hide();
            });
        });
    });
}

// Asks for confirmation, then removes the article with its variants outside the dialog. The right
// is checked before asking, and the same user is passed on to the service.
void ArticleDetailScreen::deleteArticle() {
    const auto user = s_.users->currentUser();
    if (!ArticleFicheService::peutGerer(user)) {
        showError("Vous n'avez pas le droit de supprimer des produits");
        return;
    }
    QDialog dlg(this);
    dlg.setObjectName("supprimerArticleDialog");
    dlg.setWindowTitle("Supprimer l'article ?");
    auto* v = new QVBoxLayout(&dlg);
    auto* t = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("warning", QColor(0xC6, 0x28, 0x28), 24).pixmap(24, 24));
    t->addWidget(icon);
    t->addWidget(new QLabel("<b>" + QString("Supprimer l'article ?").toHtmlEscaped() + "</b>"));
    t->addStretch();
    v->addLayout(t);
    auto* text = new QLabel("Voulez-vous vraiment supprimer \"" + adsQs(d_.article.nom) + "\" et toutes ses variantes ?");
    text->setWordWrap(true);
    v->addWidget(text);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annuler");
    auto* supprimer = new QPushButton("Supprimer");
    supprimer->setObjectName("supprimer");
    supprimer->setStyleSheet("background: #C62828; color: white; border-radius: 6px; padding: 6px 14px;");
    h->addWidget(annuler);
    h->addWidget(supprimer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, &dlg, &QDialog::reject);
    connect(supprimer, &QPushButton::clicked, &dlg, &QDialog::accept);
    QPointer<ArticleDetailScreen> self(this);
    if (dlg.exec() != QDialog::Accepted || !self) return;

    const ArticleFicheService::Deps deps{.db = *s_.db, .prixEntrepot = *s_.prixEntrepot, .journal = s_.journal};
    // Copied because a refresh may replace d_ while the deletion runs; the work must go on with
    // the article and variants as they stood when the user confirmed.
    const Article article = d_.article;
    const auto variantes = d_.variantes;
    action_.start([deps, article, variantes, user, suppression = suppression_, this] {
        QString erreur;
        try {
            // The service call is wrapped by suppression_, captured as its own value so that the
            // work does not reach it through the sheet.
            suppression->executer(article.id, {}, [&] { ArticleFicheService(deps).supprimer(article, variantes, user); });
        } catch (const std::exception& e) {
            erreur = "Erreur lors de la suppression: " + QString::fromUtf8(e.what());
        }
        return std::function<void()>([this, erreur] {
            // A failure leaves the sheet open with the message, so the user can try again. On
            // success there is nothing left to show and the sheet closes.
            if (!erreur.isEmpty()) {
                showError(erreur);
                return;
            }
            adsPop(this);
        });
    });
}

}  // namespace tavrin::catalogue
