/*
 * Builds one article's stock sheet as a fixed frame around two disposable cards. The constructor
 * lays out the header, the loading label and a scroll area that holds the comment thread, then
 * starts the first load. A load reads rows, suppliers, places and the article into a shared
 * struct, and a second step moves them into the members and calls rebuildCards, which deletes both
 * cards and draws them anew. The refresh button, the refresh counter and a supply recorded in the
 * dialog all lead back to loadData. Total and low state are computed from the loaded rows at each
 * call, so they have no copy to keep in step.
 */
#include "features/stocks/screens/stock_article_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/screens/approvisionnement_dialog.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::stocks {

namespace {

// The blue is also written as #006699 in the styles of the header, the supply button and the share
// labels, and the red as #E53935 in the stock card's border and footer, so a change of colour has
// to touch both forms.
const QColor kFichePrimary(0x00, 0x66, 0x99);
const QColor kFicheRouge(0xE5, 0x39, 0x35);
const QColor kFicheVert(0x38, 0x8E, 0x3C);
const QColor kFicheGris(0x75, 0x75, 0x75);

// The label starts without a parent; the layout it is added to gives it one. The object name is
// what findChild, stockCardTexts and the tests look labels up by.
QLabel* ficheLabel(const QString& text, const QString& style = {}, const QString& name = {}) {
    auto* l = new QLabel(text);
    if (!style.isEmpty()) l->setStyleSheet(style);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A small rounded label: a sign and the text in the colour, on a faint tint of it.
QLabel* ficheInfoChip(const QColor& c, const char* sign, const QString& text, const QString& name) {
    // The tint is the same colour at alpha 22 of 255, about 9 percent. It needs the HexArgb form,
    // since the plain name() drops the alpha: #e53935 becomes #16e53935.
    QColor tint = c;
    tint.setAlpha(22);
    return ficheLabel(QString::fromUtf8(sign) + " " + text,
                      QString("color: %1; background: %2; border: 1px solid %1; border-radius: 10px; padding: 2px 8px;")
                          .arg(c.name(), tint.name(QColor::HexArgb)),
                      name);
}

// A width of 0 lets the layout stretch the bar; any other value fixes it.
QProgressBar* ficheBar(double share, const QColor& c, int width = 0) {
    auto* b = new QProgressBar;
    b->setRange(0, 1000);
    // The bar takes whole numbers, so the share is scaled to thousandths: 0.375 becomes 375. The
    // clamp keeps a negative share at an empty bar and one above 1 at a full bar.
    b->setValue(int(std::clamp(share, 0.0, 1.0) * 1000));
    b->setTextVisible(false);
    b->setFixedHeight(6);
    if (width) b->setFixedWidth(width);
    b->setStyleSheet(QString("QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; }"
                             "QProgressBar::chunk { background: %1; border-radius: 3px; }").arg(c.name()));
    return b;
}

QFrame* ficheCard(const QString& name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    // The rule is tied to the object name, so the border and background stay on the card and do
    // not pass to the labels and frames inside it.
    f->setStyleSheet(QString("#%1 { background: white; border: 1px solid #EBEBEB; border-radius: 12px; }").arg(name));
    return f;
}

}  // namespace

std::vector<GroupeStock> grouperStocks(const std::vector<StockEmplacement>& stocks,
                                       const std::function<std::optional<Emplacement>(const std::string&)>& emplacement) {
    std::vector<GroupeStock> groupes;
    for (const auto& s : stocks) {
        const auto e = emplacement(s.emplacementId);
        const std::optional<std::string> entrepotId = e ? std::optional(e->entrepotId) : std::nullopt;
        // Two empty optionals compare equal, so all the rows without a known location meet in one
        // group; an empty one never equals a warehouse id.
        auto it = std::find_if(groupes.begin(), groupes.end(), [&](const GroupeStock& g) { return g.entrepotId == entrepotId; });
        if (it == groupes.end()) {
            groupes.push_back(GroupeStock{.entrepotId = entrepotId, .lignes = {}, .quantite = 0});
            // push_back may move the whole vector and leave the old iterator invalid, so it is
            // taken again from the new end.
            it = groupes.end() - 1;
        }
        it->lignes.push_back(s);
        // The sum is kept unrounded. Rows of 2.5 in W1, 2.5 in W2 and 5 in W1 give a W1 group of
        // 7.5 with two rows, then a W2 group of 2.5.
        it->quantite += s.quantite;
    }
    return groupes;
}

QString quantiteTexte(double q, const std::string& unite) {
    // Rounding comes before the cast because the cast alone cuts toward zero and would turn 12.6
    // into 12. As each figure is rounded by itself, shown parts need not add up: two rows of 2.5
    // read 3 and 3 under a total of 5.
    return QString::number(static_cast<long long>(std::round(q))) + " " + QString::fromStdString(unite);
}

StockArticleDetailScreen::StockArticleDetailScreen(catalogue::Article article, QWidget* parent)
    : StockArticleDetailScreen(std::move(article), Options{}, parent) {}

StockArticleDetailScreen::StockArticleDetailScreen(catalogue::Article article, Options options, QWidget* parent)
    : QWidget(parent), article_(std::move(article)), options_(options) {
    setObjectName("stockArticleDetailScreen");
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet asks for.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#stockArticleDetailScreen { background: #F5F6F8; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new QFrame;
    header->setObjectName("ficheHeader");
    // The QLabel rule reaches the labels placed in the header; their own styles set only the font,
    // so the white holds.
    header->setStyleSheet("#ficheHeader { background: #006699; } QLabel { color: white; }");
    auto* hl = new QHBoxLayout(header);
    auto* back = new QToolButton;
    back->setObjectName("backButton");
    back->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    back->setAutoRaise(true);
    // The stack is looked up at the click rather than at construction, when the screen may not
    // have been pushed yet. The nearest PageStack among the ancestors is the one popped.
    connect(back, &QToolButton::clicked, this, [this] {
        for (QWidget* p = parentWidget(); p; p = p->parentWidget())
            if (auto* s = qobject_cast<PageStack*>(p)) {
                s->pop();
                return;
            }
        emit closeRequested();
    });
    hl->addWidget(back);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("inventory_2", Qt::white, 22).pixmap(22, 22));
    hl->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* nom = ficheLabel(QString::fromStdString(article_.nom), "font-size: 17px; font-weight: bold;", "headerNom");
    nom->setMinimumWidth(0);
    titles->addWidget(nom);
    if (!article_.code.empty())
        titles->addWidget(ficheLabel(QString::fromUtf8("Réf : ") + QString::fromStdString(article_.code),
                                     "font-size: 12px;", "headerCode"));
    hl->addLayout(titles, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName("refreshButton");
    refresh->setToolTip("Actualiser");
    refresh->setIcon(AppTheme::icon("refresh", Qt::white, 22));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { loadData(); });
    hl->addWidget(refresh);
    root->addWidget(header);

    // The loading label and the scroll area share the same place with the same stretch;
    // rebuildCards shows one and hides the other.
    loading_ = ficheLabel("Chargement…", "color: #757575;", "loadingIndicator");
    static_cast<QLabel*>(loading_)->setAlignment(Qt::AlignCenter);
    root->addWidget(loading_, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("ficheScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget;
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(16, 16, 16, 16);
    contentLayout_->setSpacing(14);
    // The thread is built once and kept across reloads, as rebuildCards replaces the two cards
    // only. It sits alone before the stretch for now, and the cards are later inserted above it at
    // positions 0 and 1.
    thread_ = new CommentaireThread(CommentaireThreadServices{.database = options_.database, .users = options_.users},
                                    "article", article_.id, "Aucun commentaire pour l'instant.");
    contentLayout_->addWidget(thread_);
    contentLayout_->addStretch();
    scroll->setWidget(content_);
    root->addWidget(scroll, 1);
    // Hidden until the first load ends, so that the thread does not appear under a sheet without
    // cards.
    scroll->hide();

    PostedValueNotifier<int>& counter =
        options_.refreshCounter ? *options_.refreshCounter : ventes::CashScreenServices{}.refresh();
    // A change of the counter while the screen is hidden starts no load. The listener holds a
    // plain this, so the subscription must not outlive the screen.
    refreshWatch_ = counter.listen([this](const int&) {
        if (isVisible()) loadData();
    });
    // Called last, once every widget that the load's second step and rebuildCards look up exists.
    // The comments are loaded separately by the thread itself.
    loadData();
    thread_->loadCommentaires();
}

// Ends the listening first, while the members and child widgets that a refresh would use are still
// there.
StockArticleDetailScreen::~StockArticleDetailScreen() { refreshWatch_.reset(); }

// This getter and the two below settle the choice at each call: the service given in the options,
// or the shared instance when the pointer is null. The options do not own what they point to, so a
// given service has to outlive the screen.
IsarDatabaseService& StockArticleDetailScreen::db() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
EntrepotService& StockArticleDetailScreen::entrepotService() const {
    return options_.entrepots ? *options_.entrepots : EntrepotService::instance();
}
EmplacementService& StockArticleDetailScreen::emplacementService() const {
    return options_.emplacements ? *options_.emplacements : EmplacementService::instance();
}

// Works in two steps: the first function reads using only what it captured by value, and the
// function it returns is the one that touches the members. isLoading_ is not raised again here, so
// a refresh leaves the present cards in view until the new data is in.
void StockArticleDetailScreen::loadData() {
    IsarDatabaseService* db = &this->db();
    const std::string articleId = article_.id;
    // The screen can be closed before the load ends; the QPointer then turns null and both endings
    // below return without touching it.
    QPointer<StockArticleDetailScreen> self(this);
    struct Lu {
        std::vector<StockEmplacement> stocks;
        std::vector<fournisseurs::Fournisseur> fournisseurs;
        std::vector<Emplacement> emplacements;
        std::vector<Entrepot> entrepots;
        // Empty when the store no longer holds the article.
        std::optional<catalogue::Article> article;
    };
    load_.start(
        [self, db, articleId]() -> std::function<void()> {
            // The article as stored: the list that opened the sheet may hold
            // only the fields it shows, and the sheet hands it to the supply.
            auto lu = std::make_shared<Lu>(Lu{db->getStocksEmplacementByArticle(articleId), db->getFournisseurs(),
                                               db->getEmplacements(), db->getEntrepots(), db->getArticleById(articleId)});
            // Meant to run once, because it moves the data out of lu. The shared pointer lets
            // copies of this function hold the same data without copying the lists.
            return [self, lu] {
                if (!self) return;
                // If the article is not found, the one already held stays, and the cards are drawn
                // from it.
                if (lu->article) {
                    self->article_ = std::move(*lu->article);
                    // The header is made once by the constructor and is not part of rebuildCards,
                    // so a changed name has to be written into its label here.
                    if (auto* nom = self->findChild<QLabel*>("headerNom"))
                        nom->setText(QString::fromStdString(self->article_.nom));
                    if (auto* code = self->findChild<QLabel*>("headerCode"))
                        code->setText(QString::fromUtf8("Réf : ") + QString::fromStdString(self->article_.code));
                }
                // The caches the card and the dialog look places up in.
                try {
                    // Has to come before rebuildCards, which groups the rows by looking their
                    // locations up in these caches. If the first call throws, the second is
                    // skipped and the load still goes on to show the rows.
                    self->entrepotService().initialize();
                    self->emplacementService().initialize();
                } catch (const std::exception&) {
                    // A stale cache only names places less well.
                }
                self->stocks_ = std::move(lu->stocks);
                self->fournisseurs_ = std::move(lu->fournisseurs);
                self->emplacements_ = std::move(lu->emplacements);
                self->entrepots_ = std::move(lu->entrepots);
                // Set before rebuildCards, which reads it to choose between the loading label and
                // the sheet.
                self->isLoading_ = false;
                self->rebuildCards();
            };
        },
        [self](const QString&) {
            // A failed read keeps what was shown, without a message.
            if (!self) return;
            // Cleared on failure too, or a failed first load would leave the loading label up. The
            // cards are then drawn from the article given to the constructor and an empty row
            // list.
            self->isLoading_ = false;
            self->rebuildCards();
        });
}

// Adds every loaded row, including those whose location is unknown and which the stock card does
// not list. It does not use the article's own stockActuel.
double StockArticleDetailScreen::total() const {
    double t = 0;
    for (const auto& s : stocks_) t += s.quantite;
    return t;
}

// A minimum of 0 means that none is set, so the article is never low. Reaching the minimum already
// counts: a total of 20 against a minimum of 20 is low.
bool StockArticleDetailScreen::isLow() const { return article_.stockMinimum > 0 && total() <= article_.stockMinimum; }

// Draws from the members alone, so whatever changes them has to call it afterwards. The old cards
// are deleted at once, so it must not be called from a signal of a widget inside them, such as the
// supply button.
void StockArticleDetailScreen::rebuildCards() {
    loading_->setVisible(isLoading_);
    findChild<QScrollArea*>("ficheScroll")->setVisible(!isLoading_);
    // Both are null on the first run, and deleting null does nothing. Deleting a widget also takes
    // it out of its layout, which leaves positions 0 and 1 free for the new cards.
    delete articleCard_;
    delete stockCard_;
    // Worked out once, so the chips, the border, the icon and the footer of this drawing agree
    // with each other.
    const bool low = isLow();
    const double tot = total();
    const std::string& unite = article_.unite;

    auto* ac = ficheCard("articleCard");
    auto* av = new QVBoxLayout(ac);
    auto* top = new QHBoxLayout;
    auto* tile = new QLabel;
    tile->setPixmap(AppTheme::icon("inventory_2", kFichePrimary, 32).pixmap(32, 32));
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet("background: #E5F0F5; border-radius: 10px;");
    top->addWidget(tile, 0, Qt::AlignTop);
    auto* info = new QVBoxLayout;
    info->addWidget(ficheLabel(QString::fromStdString(article_.nom), "font-size: 16px; font-weight: bold;"));
    if (!article_.code.empty())
        info->addWidget(ficheLabel(QString::fromUtf8("Réf : ") + QString::fromStdString(article_.code), "color: #757575;", "articleCode"));
    auto* chips = new QHBoxLayout;
    chips->addWidget(ficheInfoChip(low ? kFicheRouge : kFicheVert, low ? "⚠" : "✓",
                                   quantiteTexte(tot, unite), "totalChip"));
    if (article_.stockMinimum > 0)
        chips->addWidget(ficheInfoChip(kFicheGris, "⚑", quantiteTexte(article_.stockMinimum, unite), "minimumChip"));
    chips->addStretch();
    info->addLayout(chips);
    top->addLayout(info, 1);
    av->addLayout(top);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #EEEEEE;");
    av->addWidget(line);
    auto* supply = new QPushButton(AppTheme::icon("add_box", Qt::white, 18), "Faire un approvisionnement");
    supply->setObjectName("approvisionnementButton");
    supply->setMinimumHeight(40);
    supply->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 8px; font-weight: bold; }");
    connect(supply, &QPushButton::clicked, this, [this] { ouvrirApprovisionnement(); });
    av->addWidget(supply);
    articleCard_ = ac;
    // Position 0 puts the card above the comment thread; the stock card then goes in at 1, so this
    // insertion has to come first.
    contentLayout_->insertWidget(0, ac);

    // Built by hand because its border depends on the low state, while ficheCard has a fixed grey
    // one.
    auto* sc = new QFrame;
    sc->setObjectName("stockCard");
    sc->setStyleSheet(QString("#stockCard { background: white; border: %1; border-radius: 12px; }")
                          .arg(low ? "2px solid #E53935" : "1px solid #EBEBEB"));
    auto* sv = new QVBoxLayout(sc);
    auto* title = new QHBoxLayout;
    auto* sicon = new QLabel;
    sicon->setPixmap(AppTheme::icon("warehouse", low ? kFicheRouge : kFichePrimary, 22).pixmap(22, 22));
    title->addWidget(sicon);
    title->addWidget(ficheLabel("Stocks par emplacement", "font-weight: bold; font-size: 15px;"));
    title->addStretch();
    title->addWidget(ficheInfoChip(low ? kFicheRouge : kFicheVert, low ? "⚠" : "✓",
                                   "Total : " + quantiteTexte(tot, unite), "totalBadge"));
    sv->addLayout(title);
    if (stocks_.empty()) {
        // Bears the same name as the lines of a filled card, so stockCardTexts returns this
        // sentence when there are no rows.
        auto* none = ficheLabel(QString::fromUtf8("Aucun stock enregistré par emplacement."), "color: #9E9E9E;", "stockLine");
        none->setAlignment(Qt::AlignCenter);
        sv->addWidget(none);
    } else {
        const auto& places = emplacementService();
        // Locations are looked up in the service's cache, not in emplacements_, which is kept for
        // the supply dialog.
        const auto groupes = grouperStocks(stocks_, [&](const std::string& id) { return places.getEmplacementById(id); });
        for (std::size_t gi = 0; gi < groupes.size(); ++gi) {
            const auto& g = groupes[gi];
            // Rows without a known location are not listed, but tot still counts them. The shares
            // shown can therefore add up to less than 100 percent.
            if (!g.entrepotId) continue;
            const auto entrepot = entrepotService().getEntrepotById(*g.entrepotId);
            // A total of zero would give 0/0, so the share is set to 0 and the label reads 0%.
            const double share = tot > 0 ? g.quantite / tot : 0;
            auto* head = new QHBoxLayout;
            auto* wicon = new QLabel;
            wicon->setPixmap(AppTheme::icon("warehouse", kFichePrimary, 18).pixmap(18, 18));
            head->addWidget(wicon);
            head->addWidget(ficheLabel(entrepot ? QString::fromStdString(entrepot->nom) : QString::fromUtf8("Entrepôt inconnu"),
                                       "font-weight: bold;", "stockLine"), 1);
            // With 7.5 of 20 the share is 0.375, that is 37.5 percent, shown as 38%. The quantity
            // beside it is rounded on its own, to 8.
            head->addWidget(ficheLabel(quantiteTexte(g.quantite, unite) + " (" +
                                           QString::number(static_cast<long long>(std::round(share * 100))) + "%)",
                                       "font-weight: bold; color: #006699;", "stockLine"));
            sv->addLayout(head);
            sv->addWidget(ficheBar(share, kFichePrimary));
            for (const auto& r : g.lignes) {
                const auto e = places.getEmplacementById(r.emplacementId);
                // A default location is drawn in the darker text with a blue dot and bar; the
                // others stay grey.
                const bool def = e && e->isDefault;
                const QColor c = def ? kFichePrimary : QColor(0x9E, 0x9E, 0x9E);
                auto* row = new QHBoxLayout;
                row->addSpacing(22);
                row->addWidget(ficheLabel(QString::fromUtf8("●"), QString("color: %1;").arg(c.name())));
                // Shows the full path through the parent locations, with the bare id as fallback
                // when the location is not found.
                const QString path = e ? QString::fromStdString(places.getBreadcrumb(r.emplacementId))
                                       : QString::fromStdString(r.emplacementId);
                row->addWidget(ficheLabel(path, def ? "color: #1A1A1A;" : "color: #757575;", "stockLine"), 1);
                // This bar measures the row against its warehouse, not against the article's
                // total: 2.5 in a group of 7.5 fills a third.
                row->addWidget(ficheBar(g.quantite > 0 ? r.quantite / g.quantite : 0, c, 80));
                row->addWidget(ficheLabel(quantiteTexte(r.quantite, unite), def ? "color: #1A1A1A;" : "color: #757575;", "stockLine"));
                sv->addLayout(row);
            }
            if (gi + 1 < groupes.size()) {
                auto* d = new QFrame;
                d->setFrameShape(QFrame::HLine);
                d->setStyleSheet("color: #F0F0F0;");
                sv->addWidget(d);
            }
        }
    }
    if (article_.stockMinimum > 0) {
        auto* foot = ficheLabel(QString::fromUtf8("⚑ Seuil minimum : ") +
                                    quantiteTexte(article_.stockMinimum, unite),
                                QString("color: %1; background: %2; border-radius: 8px; padding: 6px;")
                                    .arg(low ? "#E53935" : "#757575", low ? "#FFEBEE" : "#F5F5F5"),
                                "seuilFooter");
        sv->addWidget(foot);
    }
    stockCard_ = sc;
    contentLayout_->insertWidget(1, sc);
}

QStringList StockArticleDetailScreen::stockCardTexts() const {
    QStringList out;
    if (!stockCard_) return out;
    // Picks labels by name, so the card's title, total badge and minimum footer are left out. They
    // come in the order in which they joined the card, which is the reading order. Before the
    // first drawing there is no card and the list is empty.
    for (QLabel* l : stockCard_->findChildren<QLabel*>("stockLine")) out << l->text();
    return out;
}

void StockArticleDetailScreen::ouvrirApprovisionnement() {
    catalogue::ApprovisionnementDialogOptions o;
    o.saveur = catalogue::SaveurApprovisionnement::ficheArticle;
    // The dialog gets copies of the article and the lists, so a reload while it is open does not
    // change what it offers.
    o.article = article_;
    o.fournisseurs = fournisseurs_;
    // Every warehouse and point of sale, and every location, active or not:
    // the dialog offers the leaves of the chosen warehouse.
    o.entrepots = entrepots_;
    // Within each warehouse the locations keep the order in which they were loaded.
    for (const auto& e : emplacements_) o.emplacementsParEntrepot[e.entrepotId].push_back(e);
    // The first loaded warehouse is preselected; with none loaded the option keeps its default.
    if (!entrepots_.empty()) o.entrepotTravailId = entrepots_.front().id;
    const auto& users = options_.users ? *options_.users : users::UserService::instance();
    o.user = users.currentUser();
    EmplacementService* places = &emplacementService();
    // An id that the cache does not know is shown as it is. The function keeps a plain pointer to
    // the service, which has to outlive the dialog.
    o.chemin = [places](const std::string& id) {
        return places->getEmplacementById(id) ? places->getBreadcrumb(id) : id;
    };
    o.database = options_.database;
    QPointer<StockArticleDetailScreen> self(this);
    // A recorded supply changes the rows and possibly the article, so both are read again instead
    // of being adjusted here.
    o.onEnregistre = [self](const catalogue::ResultatApprovisionnement&) {
        if (self) self->loadData();
    };
    auto* dialog = new catalogue::ApprovisionnementDialog(std::move(o), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and does not wait for an answer; the result comes back through
    // onEnregistre. The dialog deletes itself on closing, so no pointer to it is kept.
    dialog->open();
}

}  // namespace tavrin::stocks
