/*
 * Shows the stock of one warehouse as a tree of locations and runs the searches, transfers,
 * additions and removals made on it. Reads and writes go through load_, rows_ and write_, whose
 * work returns a closure that then changes the members and redraws. redraw rebuilds the lookup
 * maps first and flattens the locations into tree lines with addNode, so the maps must not be used
 * after a change of their sources without it. Taps and drops open dialogs, and a write that
 * succeeds ends in afterChange, which closes the dialog and reloads the rows. Closures that run
 * later test a QPointer, since the screen or the dialog may be gone by then.
 */
#include "features/stocks/screens/stock_emplacement_screen.h"

#include "core/repository/lan_operation_key.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/lieux_ecritures.h"
#include "features/stocks/services/stock_emplacement_ajout.h"
#include "features/stocks/widgets/entrepot_palette.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

namespace {

QString qtext(const std::string& s) { return QString::fromStdString(s); }
// A quantity with the decimals it has (12,5 kg), as its field shows it.
QString entier(double q) { return QString::fromStdString(formatInput(q, NumberField::quantity().decimals)); }

QLabel* semLabel(const QString& text, const QColor& colour, int px, QFont::Weight w = QFont::Normal) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QString("color: %1;").arg(palette::hex(colour)));
    return l;
}

// An invalid background, as passed for "Annuler", keeps the default look; a coloured button turns
// grey while disabled.
QPushButton* dialogButton(const char* name, const QString& text, const QColor& background) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    if (background.isValid())
        b->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 7px 14px; "
                                 "font-weight: 600; } QPushButton:disabled { background: #94A3B8; }")
                             .arg(palette::hex(background)));
    return b;
}

// The layout must stay a QVBoxLayout, because the dialogs below cast d->layout() to it before
// adding their widgets.
QDialog* newDialog(QWidget* parent, const char* name, const QString& title, int width) {
    auto* d = new QDialog(parent);
    d->setObjectName(name);
    d->setWindowTitle(title);
    d->setMinimumWidth(width);
    auto* v = new QVBoxLayout(d);
    v->addWidget(semLabel(title, palette::kTexte, 16, QFont::Bold));
    return d;
}

// Two absent variants are equal, but an absent one differs from a present one. The row of a
// product and the row of one of its variants are therefore different rows, though they share the
// articleId.
bool memeArticle(const StockEmplacement& a, const std::string& articleId, const std::optional<std::string>& varianteId) {
    return a.articleId == articleId && a.varianteId == varianteId;
}

}  // namespace

// An injected service wins over the shared instance; the two accessors below follow the same rule.
IsarDatabaseService& StockEmplacementServices::db() const {
    return database ? *database : IsarDatabaseService::instance();
}
EmplacementService& StockEmplacementServices::emplacementService() const {
    return emplacements ? *emplacements : EmplacementService::instance();
}
EntrepotService& StockEmplacementServices::entrepotService() const {
    return entrepots ? *entrepots : EntrepotService::instance();
}

// Uses the same quantity settings as the dialogs' number fields, so both read a typed number
// alike.
std::optional<double> StockEmplacementScreen::parseNombre(const QString& text) {
    return readTypedNumber(text.toStdString(), NumberField::quantity()).value;
}

// Gives the articles that can still be added to a location holding these rows: active, and with
// the product or at least one variant not yet placed there.
std::vector<catalogue::Article> articlesOfferts(const std::vector<catalogue::Article>& articles,
                                                const std::vector<catalogue::ArticleVariante>& variantes,
                                                const std::vector<StockEmplacement>& rows) {
    // A row with a variant takes up that variant only and does not mark its article as placed. A
    // row without one takes up the product itself.
    std::set<std::string> placedArticles, placedVariantes;
    for (const auto& r : rows) {
        if (r.varianteId)
            placedVariantes.insert(*r.varianteId);
        else
            placedArticles.insert(r.articleId);
    }
    std::vector<catalogue::Article> out;
    for (const auto& a : articles) {
        if (!a.actif) continue;
        const bool placed = placedArticles.count(a.id) > 0;
        // True when some variant with a stock of its own has no row here. Variants tied to the
        // product's stock are skipped, as they cannot have a separate row.
        bool ownFree = false;
        for (const auto& v : variantes)
            if (v.articleId == a.id && !v.stockLieAuProduit && !placedVariantes.count(v.id)) ownFree = true;
        // Say an article has variants V1 and V2, each with its own stock, and V1 is placed: V2 is
        // free, so the article is offered. Once V2 is placed too it is offered only if
        // varLieProd() holds and the product itself has no row. An article without variants is
        // offered until its single row exists.
        const bool offered = a.variantes.empty() ? !placed : (a.varLieProd() ? (!placed || ownFree) : ownFree);
        if (offered) out.push_back(a);
    }
    return out;
}

// Builds the widgets first, then registers the listeners, then starts the first load, because the
// listeners and the load's closure end in redraw, which uses all these widgets.
StockEmplacementScreen::StockEmplacementScreen(std::optional<std::string> entrepotId,
                                               StockEmplacementServices services, QWidget* parent)
    : QWidget(parent), entrepotId_(std::move(entrepotId)), services_(std::move(services)) {
    setObjectName("StockEmplacementScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);

    searchBar_ = new QWidget;
    auto* sb = new QHBoxLayout(searchBar_);
    sb->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText("Rechercher un article...");
    search_->addAction(AppTheme::icon("search", palette::kGrisTexte, 18), QLineEdit::LeadingPosition);
    clearSearch_ = new QPushButton(AppTheme::iconText("close"));
    clearSearch_->setObjectName("clearSearch");
    clearSearch_->setFont(AppTheme::iconFont(16));
    clearSearch_->setFlat(true);
    // Clearing the field raises textChanged, and so goes through setSearchText like typed text.
    connect(clearSearch_, &QPushButton::clicked, search_, &QLineEdit::clear);
    connect(search_, &QLineEdit::textChanged, this, &StockEmplacementScreen::setSearchText);
    auto embedded = [](const char* name, const QString& text, const char* icon, const QColor& c) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setIcon(AppTheme::icon(icon, c, 16));
        b->setStyleSheet(QString("QPushButton { background: rgba(%1,%2,%3,0.08); color: %4; border: 1px solid %4; "
                                 "border-radius: 8px; padding: 5px 10px; font-weight: 600; }")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(palette::hex(c)));
        return b;
    };
    quickCreate_ = embedded("quickCreateButton", QString::fromUtf8("Créer rapide"), "grid_view", palette::kVertFonce);
    newEmplacement_ = embedded("newEmplacementButton", "Nouvel emplacement", "create_new_folder", palette::kBleu);
    // The lambda drops the bool that clicked sends and calls the method without a parent, which
    // makes a root location.
    connect(newEmplacement_, &QPushButton::clicked, this, [this] { showAddEmplacementDialog(); });
    connect(quickCreate_, &QPushButton::clicked, this, [this] { showQuickCreateDialog(); });
    sb->addWidget(search_, 1);
    sb->addWidget(clearSearch_);
    sb->addWidget(quickCreate_);
    sb->addWidget(newEmplacement_);
    root->addWidget(searchBar_);

    // redraw selects the pages by number, so the order in which they are added matters: 0 is the
    // loading text, 1 the empty state, 2 the tree.
    body_ = new QStackedWidget;
    auto* loading = semLabel(QString::fromUtf8("Chargement…"), palette::kGrisTexte, 13);
    loading->setAlignment(Qt::AlignCenter);
    body_->addWidget(loading);
    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* icon = semLabel(AppTheme::iconText("folder_off"), palette::kBordure, 48);
    icon->setFont(AppTheme::iconFont(48));
    emptyTitle_ = semLabel("", palette::kGrisTexte, 14, QFont::DemiBold);
    emptyTitle_->setObjectName("emptyTitle");
    emptyHint_ = semLabel("", QColor(0x94, 0xA3, 0xB8), 12);
    emptyHint_->setObjectName("emptyHint");
    for (QLabel* l : {icon, emptyTitle_, emptyHint_}) {
        l->setAlignment(Qt::AlignCenter);
        ev->addWidget(l);
    }
    ev->addStretch();
    body_->addWidget(empty);
    model_ = new EmplacementTreeModel(this);
    tree_ = new EmplacementTreeView(model_);
    tree_->setObjectName("emplacementTree");
    // The callbacks hold a plain this: the tree belongs to the screen's widgets and is destroyed
    // with them.
    tree_->onTap = [this](int row, EmplacementTreeView::Hit hit) { onTap(row, hit); };
    tree_->onDragOver = [this](const std::string& id, const StockDragData& d) { return dragOver(id, d); };
    tree_->onDragLeave = [this] { dragLeave(); };
    tree_->onDrop = [this](const std::string& id, const StockDragData& d) { onStockDropped(d, id); };
    body_->addWidget(tree_);
    root->addWidget(body_, 1);

    hoverTimer_ = new QTimer(this);
    // Fires once, 600 ms after a drag has settled on a closed location with children; dragOver
    // starts it.
    hoverTimer_->setSingleShot(true);
    hoverTimer_->setInterval(600);
    connect(hoverTimer_, &QTimer::timeout, this, &StockEmplacementScreen::hoverExpandElapsed);

    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { refreshSilently(); });
    // Counter bursts (every service load raises them) fold into one reaction, the newest.
    QPointer<StockEmplacementScreen> self(this);
    // Each notification takes the next number and queues a closure holding it. If three arrive
    // before the event loop runs, they hold 1, 2 and 3; the first two find the counter at 3 and
    // return, and only the third redraws.
    emplacementWatch_ = EmplacementService::emplacementChangeNotifier().addListener([self](const std::int64_t&) {
        if (!self) return;
        const auto mine = ++self->emplacementTicks_;
        QMetaObject::invokeMethod(self.data(), [self, mine] {
            // While the first load is running nothing is done, since that load fills the same
            // members itself.
            if (!self || mine != self->emplacementTicks_ || self->isLoading_) return;
            // Redraws at once, because the locations come straight from the service, then reloads
            // the rows, which takes a worker's read.
            self->redraw();
            self->loadDataForEntrepot();
        }, Qt::QueuedConnection);
    });
    entrepotWatch_ = EntrepotService::entrepotChangeNotifier().addListener([self](const std::int64_t&) {
        if (!self) return;
        const auto mine = ++self->entrepotTicks_;
        QMetaObject::invokeMethod(self.data(), [self, mine] {
            if (!self || mine != self->entrepotTicks_ || self->isLoading_) return;
            self->entrepots_ = self->services_.entrepotService().entrepotsActifs();
            // The selected warehouse is replaced by its fresh copy, or by the first active one
            // when it has left the list. If the list is empty the old selection stays, and redraw
            // shows the empty state because it tests entrepots_ first.
            if (self->selected_) {
                auto it = std::find_if(self->entrepots_.begin(), self->entrepots_.end(),
                                       [&](const Entrepot& e) { return e.id == self->selected_->id; });
                if (it != self->entrepots_.end())
                    self->selected_ = *it;
                else if (!self->entrepots_.empty())
                    self->selected_ = self->entrepots_.front();
            }
            self->redraw();
        }, Qt::QueuedConnection);
    });

    // The first load: services, default point of sale, catalogue and the rows, on a worker.
    EntrepotService* entrepots = &services_.entrepotService();
    EmplacementService* emplacements = &services_.emplacementService();
    IsarDatabaseService* db = &services_.db();
    // The worker gets the service pointers and the wanted id, not the screen's members; it builds
    // everything locally and the returned closure moves it into the screen.
    load_.start([entrepots, emplacements, db, self, wanted = entrepotId_]() -> std::function<void()> {
        entrepots->initialize();
        emplacements->initialize();
        entrepots->ensureDefaultWarehouse();
        // Loaded again after ensureDefaultWarehouse and before entrepotsActifs is read, so the
        // order of these calls matters.
        entrepots->initialize();
        auto articles = db->getArticles();
        auto variantes = db->getArticleVariantes();
        auto actifs = entrepots->entrepotsActifs();
        std::optional<Entrepot> selected;
        if (!actifs.empty()) {
            // Takes the warehouse asked for at construction when it is active, otherwise the first
            // active one. With no active warehouse the selection stays empty and no rows are read.
            auto it = std::find_if(actifs.begin(), actifs.end(), [&](const Entrepot& e) { return wanted && e.id == *wanted; });
            selected = it != actifs.end() ? *it : actifs.front();
        }
        std::vector<StockEmplacement> rows;
        if (selected) rows = db->getStocksEmplacementByEntrepot(selected->id);
        return [self, articles = std::move(articles), variantes = std::move(variantes), actifs = std::move(actifs),
                selected, rows = std::move(rows)]() mutable {
            if (!self) return;
            self->entrepots_ = std::move(actifs);
            self->articles_ = std::move(articles);
            self->variantesOrder_ = std::move(variantes);
            self->selected_ = selected;
            self->stocks_.clear();
            // The map key is read from the row before push_back moves the row away.
            for (auto& r : rows) self->stocks_[r.emplacementId].push_back(std::move(r));
            // Must come before redraw, which would otherwise show the loading page again.
            self->isLoading_ = false;
            self->redraw();
        };
    });
    // Gives the screen its first state straight away; the load redraws it when the data is in.
    redraw();
}

StockEmplacementScreen::~StockEmplacementScreen() { hoverTimer_->stop(); }

// An injected hook takes over the whole opening. Otherwise the dialog deletes itself on closing,
// and open() returns at once, so the button closures run after the show method has ended and must
// own copies of what they use.
void StockEmplacementScreen::openDialog(QDialog* dialog) {
    if (services_.openDialog) {
        services_.openDialog(dialog);
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Rereads the rows of the selected warehouse and calls after once they are shown. Without a
// selection there is nothing to read and after runs immediately, so a caller's message is not
// lost.
void StockEmplacementScreen::loadDataForEntrepot(std::function<void()> after) {
    if (!selected_) {
        if (after) after();
        return;
    }
    IsarDatabaseService* db = &services_.db();
    QPointer<StockEmplacementScreen> self(this);
    // A later reload supersedes this one: what waits for this one then waits for it.
    if (after) afterRows_.push_back(std::move(after));
    // One indexed read of the warehouse's rows, grouped here by location.
    rows_.start([db, self, id = selected_->id]() -> std::function<void()> {
        auto rows = db->getStocksEmplacementByEntrepot(id);
        return [self, rows = std::move(rows)]() mutable {
            if (!self) return;
            self->stocks_.clear();
            for (auto& r : rows) self->stocks_[r.emplacementId].push_back(std::move(r));
            // The tree is drawn before the waiting functions run, so their messages appear over
            // the new rows.
            self->redraw();
            // Taken out of the member first: a waiting function may call loadDataForEntrepot
            // again, which adds to afterRows_ while this loop is still going.
            auto waiting = std::move(self->afterRows_);
            self->afterRows_.clear();
            for (auto& f : waiting) f();
        };
    });
}

// Reloads services, catalogue and rows while keeping the search and the open locations. isLoading_
// is left alone, so the tree stays visible meanwhile.
void StockEmplacementScreen::refreshSilently() {
    EntrepotService* entrepots = &services_.entrepotService();
    EmplacementService* emplacements = &services_.emplacementService();
    IsarDatabaseService* db = &services_.db();
    QPointer<StockEmplacementScreen> self(this);
    load_.start([entrepots, emplacements, db, self]() -> std::function<void()> {
        entrepots->initialize();
        emplacements->initialize();
        auto articles = db->getArticles();
        auto variantes = db->getArticleVariantes();
        auto actifs = entrepots->entrepotsActifs();
        return [self, articles = std::move(articles), variantes = std::move(variantes),
                actifs = std::move(actifs)]() mutable {
            if (!self) return;
            self->entrepots_ = std::move(actifs);
            self->articles_ = std::move(articles);
            self->variantesOrder_ = std::move(variantes);
            // selected_ is a copy, not a pointer into entrepots_, so it has to be refreshed by id
            // to show a changed warehouse.
            if (self->selected_) {
                auto it = std::find_if(self->entrepots_.begin(), self->entrepots_.end(),
                                       [&](const Entrepot& e) { return e.id == self->selected_->id; });
                if (it != self->entrepots_.end()) self->selected_ = *it;
            }
            // Draws the new catalogue over the rows already held, then has the rows read again.
            self->redraw();
            self->loadDataForEntrepot();
        };
    });
}

void StockEmplacementScreen::setSearchText(const QString& text) {
    // Setting the field raises textChanged, which calls this method again with equal texts, and
    // that second call does the work. Returning here keeps it from being done twice.
    if (search_->text() != text) {
        search_->setText(text);
        return;
    }
    // The query is kept trimmed and in lower case, as rowMatches expects: "  Vis " becomes "vis".
    // Blanks alone give an empty query, which means no search.
    searchQuery_ = text::toLower(text.trimmed().toStdString());
    redraw();
}

void StockEmplacementScreen::toggle(const std::string& id) {
    if (!searchQuery_.empty()) return;  // every shown location stays open while searching
    if (expanded_.count(id))
        expanded_.erase(id);
    else
        expanded_.insert(id);
    redraw();
}

// Rebuilds the maps from articles_, variantesOrder_ and the service's locations. The maps hold
// positions in articles_ and pointers into emplacements_, so neither vector may be changed
// afterwards without running this again.
void StockEmplacementScreen::rebuildIndex() {
    articleIndex_.clear();
    // Stores the position rather than the article; getArticle uses it to index articles_.
    for (std::size_t i = 0; i < articles_.size(); ++i) articleIndex_[articles_[i].id] = i;
    variantesById_.clear();
    for (const auto& v : variantesOrder_) variantesById_[v.id] = v;
    emplacements_ = selected_ ? services_.emplacementService().getEmplacementsByEntrepot(selected_->id)
                              : std::vector<Emplacement>{};
    children_.clear();
    byId_.clear();
    // Runs after emplacements_ has been assigned, since it takes the address of its elements.
    // Roots get no entry in children_, and inactive locations are kept here for the readers to
    // filter.
    for (const auto& e : emplacements_) {
        byId_[e.id] = &e;
        if (e.parentEmplacementId) children_[*e.parentEmplacementId].push_back(&e);
    }
    // The remembered answers depend on the query, the rows and the tree, so they last for one
    // redraw at most.
    matchMemo_.clear();
}

std::optional<catalogue::Article> StockEmplacementScreen::getArticle(const std::string& articleId) const {
    auto it = articleIndex_.find(articleId);
    if (it == articleIndex_.end()) return std::nullopt;
    return articles_[it->second];
}

// Gives "article — variant", or nullopt when no article can be found, in which case addNode leaves
// the row out.
std::optional<QString> StockEmplacementScreen::rowLabel(const StockEmplacement& row) const {
    auto article = getArticle(row.articleId);
    const catalogue::ArticleVariante* variante = nullptr;
    if (row.varianteId) {
        auto it = variantesById_.find(*row.varianteId);
        if (it != variantesById_.end()) variante = &it->second;
    } else if (!article) {
        // Handles a row whose articleId is really the id of a variant. With articleId "V1" and no
        // variant, the article lookup fails, V1 is found among the variants, and its own article
        // supplies the first half of the label.
        auto it = variantesById_.find(row.articleId);
        if (it != variantesById_.end()) {
            variante = &it->second;
            article = getArticle(variante->articleId);
        }
    }
    if (!article) return std::nullopt;
    QString label = qtext(article->nom);
    if (variante) label += QString::fromUtf8(" — ") + qtext(variante->varianteNom.value_or(variante->id));
    return label;
}

// The query is searched in the article name followed by the variant name: "Chemise" with "Rouge"
// becomes "chemise rouge", so "rouge" and "se ro" both match. A row without a known article
// matches nothing but the empty query.
bool StockEmplacementScreen::rowMatches(const StockEmplacement& row) const {
    if (searchQuery_.empty()) return true;
    auto article = getArticle(row.articleId);
    if (!article) return false;
    std::string text = article->nom;
    if (row.varianteId) {
        auto it = variantesById_.find(*row.varianteId);
        if (it != variantesById_.end()) text += " " + it->second.varianteNom.value_or("");
    }
    return text::toLower(text).find(searchQuery_) != std::string::npos;
}

// True when the location or an active descendant holds a matching row. The answer is remembered
// because redraw asks for the same location both directly and through its ancestors.
bool StockEmplacementScreen::emplacementHasMatch(const std::string& id) const {
    if (auto it = matchMemo_.find(id); it != matchMemo_.end()) return it->second;
    bool match = false;
    if (auto it = stocks_.find(id); it != stocks_.end())
        for (const auto& r : it->second)
            if (rowMatches(r)) {
                match = true;
                break;
            }
    if (!match)
        if (auto it = children_.find(id); it != children_.end())
            for (const Emplacement* c : it->second)
                if (c->actif && emplacementHasMatch(c->id)) {
                    match = true;
                    break;
                }
    // A negative answer is stored as well, so a branch without a match is walked only once.
    matchMemo_[id] = match;
    return match;
}

// Looks at the children on record, including inactive ones and those a search hides. The shownLeaf
// of a tree line counts visible children only, so the two can differ.
bool StockEmplacementScreen::isLeaf(const std::string& id) const {
    auto it = children_.find(id);
    return it == children_.end() || it->second.empty();
}

// Adds the quantities of the location and of everything below it to the caller's map, one sum per
// unit. Inactive children are counted as well.
void StockEmplacementScreen::addBranchStock(const std::string& id, std::map<std::string, double>& byUnit) const {
    if (auto it = stocks_.find(id); it != stocks_.end())
        for (const auto& r : it->second) {
            const auto article = getArticle(r.articleId);
            std::string unite = article ? text::trim(article->unite) : std::string();
            // Gathers the names for single pieces, a missing unit and an unknown article under
            // "pcs". 3 in "pièce", 2 in "unités" and 1.5 in "kg" give pcs 5 and kg 1.5.
            if (unite.empty() || unite == "pièce" || unite == "pièces" || unite == "unité" || unite == "unités") unite = "pcs";
            byUnit[unite] += r.quantite;
        }
    if (auto it = children_.find(id); it != children_.end())
        for (const Emplacement* c : it->second) addBranchStock(c->id, byUnit);
}

QString StockEmplacementScreen::totalStockInBranch(const std::string& id) const {
    std::map<std::string, double> byUnit;
    addBranchStock(id, byUnit);
    QStringList parts;
    // The map is ordered by unit, so "kg" comes before "pcs" whatever the order of the rows. The
    // sum is rounded before the test, which keeps a tiny remainder of the additions from showing
    // as a zero; with nothing left the text is empty.
    for (const auto& [unite, q] : byUnit)
        if (roundDecimals(q, NumberField::quantity().decimals) > 0) parts << entier(q) + " " + qtext(unite);
    return parts.join(QString::fromUtf8(" · "));
}

// Gives copies of the active children, limited during a search to those whose branch holds a
// match.
std::vector<Emplacement> StockEmplacementScreen::visibleChildren(const std::string& id) const {
    std::vector<Emplacement> out;
    if (auto it = children_.find(id); it != children_.end())
        for (const Emplacement* c : it->second)
            if (c->actif && (searchQuery_.empty() || emplacementHasMatch(c->id))) out.push_back(*c);
    return out;
}

// Offers the active locations of the whole warehouse that have no children, except the one the row
// is in. The search plays no part, so a hidden location can still be chosen.
std::vector<Emplacement> StockEmplacementScreen::destinationsOf(const StockEmplacement& row) const {
    std::vector<Emplacement> out;
    for (const auto& e : emplacements_)
        if (e.actif && e.id != row.emplacementId && isLeaf(e.id)) out.push_back(e);
    return out;
}

// Adds the location's line, then its visible children by recursion or, when it has none, its rows
// and the add button. The order of out is the order on screen.
void StockEmplacementScreen::addNode(std::vector<EmplacementTreeLine>& out, const Emplacement& e, int depth) const {
    const auto kids = visibleChildren(e.id);
    EmplacementTreeLine line{.kind = EmplacementTreeLine::Kind::emplacement, .depth = depth, .emplacement = e};
    line.shownLeaf = kids.empty();
    // A search opens the locations it shows without touching expanded_, so the earlier state comes
    // back when it is cleared.
    line.open = !searchQuery_.empty() || expanded_.count(e.id);
    // Worked out even for a closed location, whose line still shows what the branch holds.
    line.total = totalStockInBranch(e.id);
    out.push_back(line);
    if (!line.open) return;
    for (const auto& k : kids) addNode(out, k, depth + 1);
    // Rows are listed only under a location without visible children.
    if (!line.shownLeaf) return;
    if (auto it = stocks_.find(e.id); it != stocks_.end())
        for (const auto& r : it->second) {
            if (!rowMatches(r)) continue;
            auto label = rowLabel(r);
            // Rows without a label never reach the tree, and showTransferDialog relies on this
            // when it reads rowLabel.
            if (!label) continue;
            EmplacementTreeLine rl{.kind = EmplacementTreeLine::Kind::row, .depth = depth + 1, .emplacement = e};
            rl.row = r;
            rl.label = *label;
            // Reaching the threshold is enough: with a threshold of 5, a quantity of 5 raises the
            // alert and 5.5 does not. A row without a threshold has no alert.
            rl.alert = r.seuilAlerte && r.quantite <= *r.seuilAlerte;
            rl.hasDestinations = !destinationsOf(r).empty();
            out.push_back(rl);
        }
    // The add button is left out during a search, when the rows listed are only part of what the
    // location holds.
    if (searchQuery_.empty())
        out.push_back({.kind = EmplacementTreeLine::Kind::addButton, .depth = depth + 1, .emplacement = e});
}

const std::vector<EmplacementTreeLine>& StockEmplacementScreen::lines() const { return model_->lines(); }

// Brings each visible part in line with the members, and is called after any change to them. The
// page is chosen in a fixed order: loading, no active warehouse, locations of the selection,
// nothing selected.
void StockEmplacementScreen::redraw() {
    // Comes first, because the matching, the totals and addNode below all read these maps.
    rebuildIndex();
    clearSearch_->setVisible(!searchQuery_.empty());
    searchBar_->setVisible(!isLoading_ && !entrepots_.empty());
    quickCreate_->setVisible(selected_.has_value());
    newEmplacement_->setVisible(selected_.has_value());
    std::vector<EmplacementTreeLine> lines;
    if (isLoading_) {
        body_->setCurrentIndex(0);
    } else if (entrepots_.empty()) {
        emptyTitle_->setText("Aucun point de vente actif.");
        emptyHint_->setText(QString::fromUtf8("Créez d'abord des points de vente dans les paramètres."));
        body_->setCurrentIndex(1);
    } else if (selected_) {
        // Only roots are started here; the other locations are reached through addNode, so a
        // location under an inactive parent is not shown.
        for (const auto& e : emplacements_)
            if (!e.parentEmplacementId && e.actif && (searchQuery_.empty() || emplacementHasMatch(e.id)))
                addNode(lines, e, 0);
        if (lines.empty()) {
            emptyTitle_->setText("Aucun emplacement dans cet entrepôt.");
            emptyHint_->setText(QString::fromUtf8("Utilisez \"Nouvel emplacement\" ou \"Créer rapide\" pour commencer."));
            body_->setCurrentIndex(1);
        } else {
            body_->setCurrentIndex(2);
        }
    } else {
        body_->setCurrentIndex(2);
    }
    // Handed over again with each redraw, so a drag in progress keeps its highlight when the lines
    // are replaced.
    model_->dragHoverId = dragHoverId_.value_or("");
    model_->setLines(std::move(lines));
}

void StockEmplacementScreen::onTap(int row, EmplacementTreeView::Hit hit) {
    using Hit = EmplacementTreeView::Hit;
    // A copy, since the handlers may redraw, which replaces the model's lines while toggle or a
    // dialog is still using the location.
    const EmplacementTreeLine line = model_->at(row);
    switch (hit) {
        case Hit::line:
            // A tap on a stock row or on the add button's line does nothing here; only locations
            // open and close.
            if (line.kind == EmplacementTreeLine::Kind::emplacement) toggle(line.emplacement.id);
            break;
        case Hit::addButton: showAddArticleDialog(line.emplacement); break;
        case Hit::transfer: showTransferDialog(line.row); break;
        case Hit::remove: showRemoveArticleDialog(line.row); break;
        case Hit::addChild: showAddEmplacementDialog(line.emplacement); break;
        case Hit::quickCreate: showQuickCreateDialog(line.emplacement); break;
        case Hit::edit: showEditEmplacementDialog(line.emplacement); break;
        case Hit::remove_emplacement: showDeleteEmplacementDialog(line.emplacement); break;
        default: break;
    }
}

// --- drag and drop ------------------------------------------------------------

bool StockEmplacementScreen::dragOver(const std::string& id, const StockDragData& payload) {
    const int row = model_->rowOf(id);
    // A drop is accepted by a location shown in the tree without visible children, other than the
    // one the stock comes from.
    const bool accepts = row >= 0 && model_->at(row).shownLeaf && id != payload.sourceEmplacementId;
    // Drag events repeat while the pointer stays on one location. Restarting the timer for each of
    // them would keep it from ever elapsing, so only a change of location does.
    if (dragHoverId_ != id) {
        hoverTimer_->stop();
        dragHoverId_ = id;
        model_->dragHoverId = id;
        // Only a closed location with visible children is worth opening; for the others the timer
        // stays stopped.
        if (row >= 0 && !model_->at(row).open && !model_->at(row).shownLeaf) {
            hoverTimerTarget_ = id;
            hoverTimer_->start();
        }
    }
    model_->dragHoverAccepts = accepts;
    tree_->viewport()->update();
    return accepts;
}

void StockEmplacementScreen::hoverExpandElapsed() {
    // The target is empty once the drag has left, and a hidden screen has nothing to open.
    if (hoverTimerTarget_.empty() || !isVisible()) return;
    expanded_.insert(hoverTimerTarget_);
    hoverTimerTarget_.clear();
    redraw();
}

// Also called by onStockDropped, so a drop and a departure clear the same state: timer, target,
// highlight and acceptance.
void StockEmplacementScreen::dragLeave() {
    hoverTimer_->stop();
    hoverTimerTarget_.clear();
    dragHoverId_.reset();
    model_->dragHoverId.clear();
    model_->dragHoverAccepts = false;
    tree_->viewport()->update();
}

void StockEmplacementScreen::onStockDropped(const StockDragData& payload, const std::string& emplacementId) {
    const int row = model_->rowOf(emplacementId);
    // Tested again with the lines as they are now, because a redraw may have changed them since
    // the last dragOver.
    const bool accepts = row >= 0 && model_->at(row).shownLeaf && emplacementId != payload.sourceEmplacementId;
    // Runs before any return, so the highlight goes even when the drop is refused.
    dragLeave();
    if (!accepts) return;
    auto source = services_.emplacementService().getEmplacementById(payload.sourceEmplacementId);
    auto target = services_.emplacementService().getEmplacementById(emplacementId);
    // showDropTransferDialog reads the article without testing it and depends on this check.
    if (!source || !target || !getArticle(payload.articleId)) return;
    showDropTransferDialog(payload, *source, *target);
}

// --- the row operations ---------------------------------------------------------

void StockEmplacementScreen::afterChange(QDialog* dialog, QPointer<QWidget> guard, const QString& message) {
    // The guard tells whether the raw pointer still leads to a dialog; when it is null only the
    // reload and the message remain.
    if (guard) dialog->close();
    QPointer<StockEmplacementScreen> self(this);
    loadDataForEntrepot([self, message] {
        if (self) showMessage(self, message, MessageKind::success);
    });
}

// Called in the catch blocks of the write closures, so it returns the screen's work instead of
// doing it. The text of e is copied out, as e ends with its catch block.
std::function<void()> StockEmplacementScreen::dejaFaitAutrement(QPointer<StockEmplacementScreen> self,
                                                                const LanOperationAppliedOtherwise& e,
                                                                std::function<void(std::optional<QString>)> dire) {
    // Made by an earlier press with its first values (a quantity retyped
    // since): the dialog says so, its input kept, and the tree shows what is
    // stored.
    return [self, dire = std::move(dire), raison = "Erreur : " + QString::fromUtf8(e.what())] {
        // dire puts the reason in the dialog and decides what to enable again; the reload then
        // runs with no message of its own.
        dire(raison);
        if (self) self->loadDataForEntrepot({});
    };
}

// Moves a quantity from a row to another location and reports through done: nullopt for success,
// otherwise the text to show.
void StockEmplacementScreen::doTransfer(const StockEmplacement& source, const Emplacement& destination,
                                        double quantite, std::function<void(std::optional<QString>)> done) {
    IsarDatabaseService* db = &services_.db();
    // One keyed write: the rows are read fresh where it runs, the source
    // lowered (gone when emptied) and the destination raised or created with
    // the source's threshold, both or neither.
    const TransfertStockEmplacement move{.sourceId = source.id,
                                         .emplacementDestinationId = destination.id,
                                         .quantite = quantite,
                                         .supprimerSourceVide = true,
                                         .reprendreSeuil = true};
    // One key per transfer from this row to that location, kept from the
    // first press until one goes through: pressed again after a lost answer
    // (the quantity corrected or not), the move is applied once.
    static LanActionsParDocument transferts;
    // For row "S1" and location "D2" the key is "S1>D2". The same row sent to another location has
    // a key of its own, so the two transfers do not stand for each other.
    const std::string trajet = source.id + ">" + destination.id;
    QPointer<StockEmplacementScreen> self(this);
    write_.start(
        [db, move, done, trajet, self]() -> std::function<void()> {
            try {
                transferts.executer(trajet, {}, [&] { db->transferStockEmplacements({move}); });
            } catch (const LanOperationAppliedOtherwise& e) {
                // The known refusals are turned into returned closures, so they reach done with
                // their own wording. Other failures go to the error callback at the end, which
                // puts "Erreur : " in front.
                return dejaFaitAutrement(self, e, done);
            } catch (const TransfertStockRefuse&) {
                return [done] { done(QString::fromUtf8("Quantité invalide")); };
            } catch (const LanOperationRefused&) {
                // The server's refusal of a transfer: the fresh source holds less (or is gone).
                return [done] { done(QString::fromUtf8("Quantité invalide")); };
            }
            return [done] { done(std::nullopt); };
        },
        [done](const QString& error) { done("Erreur : " + error); });
}

void StockEmplacementScreen::showTransferDialog(const StockEmplacement& row) {
    const auto article = getArticle(row.articleId);
    const auto source = services_.emplacementService().getEmplacementById(row.emplacementId);
    const auto destinations = destinationsOf(row);
    // With nowhere to send the row the dialog would have nothing to choose from. The
    // hasDestinations of the tree line comes from the same method.
    if (destinations.empty() || !source) return;
    // rowLabel can be read directly here because the row comes from a tree line, and addNode only
    // makes one for a row with a label.
    const QString articleNom = article ? qtext(article->nom) : *rowLabel(row);
    auto* d = newDialog(this, "transferDialog", QString::fromUtf8("Transférer"), 420);
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    // The label is rich text, so the names are escaped; a "<" in one would otherwise be taken for
    // markup.
    auto* card = new QLabel("<b>" + articleNom.toHtmlEscaped() + "</b><br>De : " + qtext(source->nom).toHtmlEscaped() +
                            QString::fromUtf8("   •   Stock : ") + entier(row.quantite));
    card->setObjectName("sourceCard");
    card->setStyleSheet(QString("QLabel { background: %1; border-radius: 8px; padding: 10px; }").arg(palette::hex(palette::kBleuFond)));
    v->addWidget(card);
    v->addWidget(semLabel("Destination", palette::kTexte, 12, QFont::DemiBold));
    auto* dest = new QComboBox;
    dest->setObjectName("destination");
    // A blank first row means that no destination is chosen yet, so the user has to pick one.
    dest->addItem("", QString());
    for (const auto& e : destinations) dest->addItem(qtext(e.nom), qtext(e.id));
    v->addWidget(dest);
    v->addWidget(semLabel(QString::fromUtf8("Quantité à transférer"), palette::kTexte, 12, QFont::DemiBold));
    auto* qrow = new QHBoxLayout;
    auto* qty = new NumberField(NumberField::quantity());
    qty->setValue(row.quantite);
    qty->setObjectName("quantite");
    qrow->addWidget(qty, 1);
    qrow->addWidget(semLabel("/ " + entier(row.quantite), palette::kGrisTexte, 12));
    v->addLayout(qrow);
    auto* all = new QPushButton("Tout transférer");
    all->setObjectName("toutTransferer");
    all->setFlat(true);
    connect(all, &QPushButton::clicked, qty, [qty, q = row.quantite] { qty->setValue(q); });
    v->addWidget(all, 0, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = dialogButton("cancelButton", "Annuler", QColor());
    auto* ok = dialogButton("confirmButton", QString::fromUtf8("Transférer"), palette::kBleu);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // Captures the row and the destinations by value: the tree may be redrawn while the dialog is
    // open, and the combo rows must keep matching the same list.
    connect(ok, &QPushButton::clicked, this, [this, d, dest, qty, ok, row, destinations, articleNom] {
        // Takes off the blank row: combo row 3 is destinations[2], and the blank row gives -1,
        // which ends the press.
        const int index = dest->currentIndex() - 1;
        if (index < 0) return;
        if (!qty->check()) return;
        const double q = qty->valueOr(0);
        // With 12.5 in stock, 12.5 passes while 0 and 13 are refused. The limit is the quantity
        // known when the dialog opened; the write tests again against the stored row.
        if (q <= 0 || q > row.quantite) {
            showMessage(d, QString::fromUtf8("Quantité invalide"), MessageKind::failure);
            return;
        }
        const Emplacement target = destinations[std::size_t(index)];
        transferFromDialog(d, ok, row, target, q, articleNom);
    });
    openDialog(d);
}

// The common end of both transfer dialogs: holds the button, runs doTransfer, then either shows
// the error in the dialog or closes it through afterChange.
void StockEmplacementScreen::transferFromDialog(QDialog* d, QPushButton* ok, const StockEmplacement& source,
                                                const Emplacement& target, double q, const QString& articleNom) {
    ok->setEnabled(false);
    QPointer<QDialog> guard(d);
    QPointer<StockEmplacementScreen> self(this);
    doTransfer(source, target, q, [self, d, guard, ok, q, articleNom, target](std::optional<QString> error) {
        // The dialog is a child of the screen, so when the screen is gone there is nobody left to
        // tell.
        if (!self) return;
        if (error) {
            // The user may have closed the dialog during the write; ok belongs to it and must not
            // be touched then.
            if (guard) {
                ok->setEnabled(true);
                showMessage(d, *error, MessageKind::failure);
            }
            return;
        }
        self->afterChange(d, QPointer<QWidget>(guard.data()),
                          entier(q) + QString::fromUtf8(" × ") + articleNom + QString::fromUtf8(" → ") + qtext(target.nom));
    });
}

void StockEmplacementScreen::showDropTransferDialog(const StockDragData& payload, const Emplacement& source,
                                                    const Emplacement& target) {
    // The article is known to exist, as onStockDropped has just looked it up.
    const QString articleNom = qtext(getArticle(payload.articleId)->nom);
    auto* d = newDialog(this, "dropTransferDialog", "Confirmer le transfert", 400);
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    auto* cards = new QHBoxLayout;
    auto card = [](const char* name, const Emplacement& e, const QString& caption, const QColor& ground, const QColor& folder) {
        // The five texts are filled in by one arg call, so a "%2" inside a location name is left
        // as it is. Names are escaped for the rich text, while the captions are fixed words from
        // the calls below.
        auto* f = new QLabel(QString("<div align='center'><span style='font-family:\"%1\"; font-size:26px; color:%2'>%3</span>"
                                     "<br><b>%4</b><br><small style='color:#64748B'>%5</small></div>")
                                 .arg(AppTheme::iconFontFamily(), palette::hex(folder), AppTheme::iconText("folder"),
                                      qtext(e.nom).toHtmlEscaped(), caption));
        f->setObjectName(name);
        f->setAlignment(Qt::AlignCenter);
        f->setStyleSheet(QString("QLabel { background: %1; border-radius: 10px; padding: 10px; }").arg(palette::hex(ground)));
        return f;
    };
    cards->addWidget(card("sourceCard", source, "Source", QColor(0xFF, 0xEB, 0xEE), QColor(0xEF, 0x53, 0x50)), 1);
    auto* arrow = semLabel(AppTheme::iconText("arrow_forward"), palette::kGrisTexte, 22);
    arrow->setFont(AppTheme::iconFont(22));
    cards->addWidget(arrow);
    cards->addWidget(card("destinationCard", target, "Destination", QColor(0xE8, 0xF5, 0xE9), QColor(0x66, 0xBB, 0x6A)), 1);
    v->addLayout(cards);
    v->addWidget(semLabel(articleNom, palette::kTexte, 13, QFont::DemiBold));
    v->addWidget(semLabel(QString::fromUtf8("Quantité à transférer"), palette::kTexte, 12, QFont::DemiBold));
    auto* qrow = new QHBoxLayout;
    auto* qty = new NumberField(NumberField::quantity());
    qty->setValue(payload.quantite);
    qty->setObjectName("quantite");
    qrow->addWidget(qty, 1);
    qrow->addWidget(semLabel("/ " + entier(payload.quantite), palette::kGrisTexte, 12));
    v->addLayout(qrow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = dialogButton("cancelButton", "Annuler", QColor());
    auto* ok = dialogButton("confirmButton", QString::fromUtf8("Transférer"), palette::kBleu);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // The payload carries ids and a quantity but no row, so the source row is looked up in stocks_
    // at the time of the press.
    connect(ok, &QPushButton::clicked, this, [this, d, qty, ok, payload, target, articleNom] {
        if (!qty->check()) return;
        const double q = qty->valueOr(0);
        if (q <= 0 || q > payload.quantite) return;
        const auto it = stocks_.find(payload.sourceEmplacementId);
        if (it == stocks_.end()) return;
        // Compares the variant too, since one location can hold a product and several of its
        // variants.
        const auto src = std::find_if(it->second.begin(), it->second.end(), [&](const StockEmplacement& r) {
            return memeArticle(r, payload.articleId, payload.varianteId);
        });
        if (src == it->second.end()) return;
        // doTransfer copies the ids it needs before the write starts, so a later reload of stocks_
        // does not disturb it.
        transferFromDialog(d, ok, *src, target, q, articleNom);
    });
    openDialog(d);
}

void StockEmplacementScreen::showRemoveArticleDialog(const StockEmplacement& row) {
    const auto article = getArticle(row.articleId);
    const auto emplacement = services_.emplacementService().getEmplacementById(row.emplacementId);
    if (!emplacement) return;
    // Falls back from the article name to the row label, and then to the bare id, so the question
    // names something even when the catalogue lacks the article.
    const QString articleNom = article ? qtext(article->nom) : rowLabel(row).value_or(qtext(row.articleId));
    auto* d = newDialog(this, "removeArticleDialog", "Retirer l'article", 380);
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    auto* text = new QLabel(QString::fromUtf8("Retirer \"") + articleNom + QString::fromUtf8("\" de l'emplacement \"") +
                            qtext(emplacement->nom) + QString::fromUtf8("\" ?\n\nLe stock (") + entier(row.quantite) +
                            QString::fromUtf8(" pcs) sera perdu."));
    text->setObjectName("message");
    text->setWordWrap(true);
    v->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = dialogButton("cancelButton", "Annuler", QColor());
    auto* ok = dialogButton("confirmButton", "Retirer", palette::kRouge);
    ok->setIcon(AppTheme::icon("delete", Qt::white, 16));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> guard(d);
    IsarDatabaseService* db = &services_.db();
    connect(ok, &QPushButton::clicked, this, [this, d, guard, ok, db, row, articleNom, nom = qtext(emplacement->nom)] {
        ok->setEnabled(false);
        QPointer<StockEmplacementScreen> self(this);
        // One key per row taken out, kept from the first press until one goes through.
        static LanActionsParDocument retraits;
        write_.start(
            [db, self, d, guard, id = row.id, articleNom, nom]() -> std::function<void()> {
                // The row id is the key, so pressing again after a lost answer repeats the same
                // removal and not a new one.
                retraits.executer(id, {}, [&] { retirerLigneEmplacement(*db, id); });
                return [self, d, guard, articleNom, nom] {
                    if (self) self->afterChange(d, QPointer<QWidget>(guard.data()), articleNom + QString::fromUtf8(" retiré de ") + nom);
                };
            },
            [d, guard, ok](const QString& error) {
                // Covers ok as well, which belongs to the dialog; the button comes back for
                // another attempt.
                if (!guard) return;
                ok->setEnabled(true);
                showMessage(d, "Erreur : " + error, MessageKind::failure);
            });
    });
    openDialog(d);
}

void StockEmplacementScreen::showAddArticleDialog(const Emplacement& emplacement) {
    // Does nothing on a hidden screen, unless an injected hook opens the dialogs in its place.
    if (!isVisible() && !services_.openDialog) return;
    const auto it = stocks_.find(emplacement.id);
    // A copy of the rows as they are now; the articles and variants offered are worked out from it
    // and stay the same while the dialog is open.
    const std::vector<StockEmplacement> rows = it == stocks_.end() ? std::vector<StockEmplacement>{} : it->second;
    const auto offered = articlesOfferts(articles_, variantesOrder_, rows);
    auto* d = newDialog(this, "addArticleDialog",
                        QString::fromUtf8("Ajouter dans \"") + qtext(emplacement.nom) + "\"", 400);
    auto* v = static_cast<QVBoxLayout*>(d->layout());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = dialogButton("cancelButton", "Annuler", QColor());
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    buttons->addWidget(cancel);
    // With nothing left to add, the dialog only explains this and can be closed; no confirm button
    // is made.
    if (offered.empty()) {
        auto* none = semLabel(QString::fromUtf8("Tous les articles actifs sont déjà dans cet emplacement."),
                              palette::kGrisTexte, 13);
        none->setObjectName("aucunArticle");
        v->addWidget(none);
        v->addLayout(buttons);
        openDialog(d);
        return;
    }
    std::set<std::string> placedArticles, placedVariantes;
    // Splits the rows as articlesOfferts does: a row with a variant puts the variant's id in one
    // set, a row without puts the article's id in the other.
    for (const auto& r : rows) (r.varianteId ? placedVariantes : placedArticles).insert(r.varianteId.value_or(r.articleId));

    v->addWidget(semLabel("Article", palette::kTexte, 12, QFont::DemiBold));
    auto* article = new QComboBox;
    article->setObjectName("article");
    // Editable so that typing filters the list. NoInsert keeps the typed text from becoming an
    // entry without an article behind it.
    article->setEditable(true);
    article->setInsertPolicy(QComboBox::NoInsert);
    article->addItem("", QString());
    for (const auto& a : offered) article->addItem(qtext(a.nom) + "  ·  " + qtext(a.code), qtext(a.id));
    // The entries read "name · code", so a part of either one finds the article.
    article->completer()->setFilterMode(Qt::MatchContains);
    article->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    v->addWidget(article);
    auto* varianteLabel = semLabel("Variante", palette::kTexte, 12, QFont::DemiBold);
    auto* variante = new QComboBox;
    variante->setObjectName("variante");
    auto* toutes = semLabel(QString::fromUtf8("Toutes les options sont déjà dans cet emplacement."), palette::kAmbre, 12);
    toutes->setObjectName("toutesOptions");
    v->addWidget(varianteLabel);
    v->addWidget(variante);
    v->addWidget(toutes);
    v->addWidget(semLabel(QString::fromUtf8("Quantité initiale"), palette::kTexte, 12, QFont::DemiBold));
    auto* qty = new NumberField(1.0, NumberField::quantity());
    qty->setObjectName("quantite");
    v->addWidget(qty);
    v->addWidget(semLabel(QString::fromUtf8("Seuil d'alerte (optionnel)"), palette::kTexte, 12, QFont::DemiBold));
    auto* seuil = new NumberField(NumberField::quantity());
    seuil->setObjectName("seuil");
    v->addWidget(seuil);
    auto* ok = dialogButton("confirmButton", "Ajouter", palette::kBleu);
    buttons->addWidget(ok);
    v->addLayout(buttons);

    // Reads the id stored with the current entry, not the typed text. The blank first row carries
    // no id, so nothing is chosen until an article is picked.
    auto chosen = [offered, article]() -> std::optional<catalogue::Article> {
        const std::string id = article->currentData().toString().toStdString();
        for (const auto& a : offered)
            if (a.id == id) return a;
        return std::nullopt;
    };
    // A local copy, so the closures keep the variants the dialog opened with even if a reload
    // replaces variantesOrder_.
    const auto variantes = variantesOrder_;
    // Refills the variant list for the chosen article with what has no row here yet, then shows
    // either the list, the "all placed" text, or neither for an article without variants.
    auto refreshVariantes = [=] {
        variante->clear();
        const auto a = chosen();
        const bool has = a && !a->variantes.empty();
        bool any = false;
        if (has) {
            varianteLabel->setText(a->varLieProd() ? "Produit / Variante" : "Variante");
            variante->addItem("", QString());
            if (a->varLieProd() && !placedArticles.count(a->id)) {
                // "__product__" stands for the product itself. It has to differ from the blank
                // entry, which means that nothing has been chosen.
                variante->addItem("Produit lui-même (stock global)", QString("__product__"));
                any = true;
            }
            for (const auto& vr : variantes)
                if (vr.articleId == a->id && !vr.stockLieAuProduit && !placedVariantes.count(vr.id)) {
                    variante->addItem(qtext(vr.varianteNom.value_or(vr.id)), qtext(vr.id));
                    any = true;
                }
        }
        varianteLabel->setVisible(has && any);
        variante->setVisible(has && any);
        toutes->setVisible(has && !any);
    };
    // Called once by hand, since no signal has been sent yet; without it the variant list and the
    // "all placed" text would both be visible at the start.
    refreshVariantes();
    connect(article, &QComboBox::currentIndexChanged, d, refreshVariantes);
    QPointer<QDialog> guard(d);
    IsarDatabaseService* db = &services_.db();
    connect(ok, &QPushButton::clicked, this, [=, this] {
        const auto a = chosen();
        if (!a) return;
        const QString choice = variante->currentData().toString();
        // An article with variants needs an explicit choice, even when that choice is the product
        // itself.
        if (!a->variantes.empty() && choice.isEmpty()) return;
        AjoutArticleEmplacement ajout{.articleId = a->id, .emplacementId = emplacement.id};
        QString message = qtext(a->nom);
        // For "__product__" varianteId stays unset, which makes the row one of the product and not
        // of a variant.
        if (!choice.isEmpty() && choice != "__product__") {
            ajout.varianteId = choice.toStdString();
            for (const auto& vr : variantes)
                if (vr.id == *ajout.varianteId) message += QString::fromUtf8(" — ") + qtext(vr.varianteNom.value_or(vr.id));
        }
        // Both fields are checked before deciding. Joining the calls with && would skip the
        // threshold when the quantity is wrong, and the user would learn of the second mistake
        // only later.
        const bool quantiteLue = qty->check();
        const bool seuilLu = seuil->check();
        if (!quantiteLue || !seuilLu) return;
        ajout.quantite = qty->valueOr(0);
        // An empty threshold stays absent and is not turned into 0.
        ajout.seuilAlerte = seuil->value();
        message += QString::fromUtf8(" ajouté dans ") + qtext(emplacement.nom);
        ok->setEnabled(false);
        QPointer<StockEmplacementScreen> self(this);
        // One key per row asked for, kept from the first press until one goes
        // through: pressed again after a lost answer (the quantity retyped or
        // not), the row the server made is the answer, never a refusal.
        static LanActionsParDocument ajouts;
        write_.start(
            [db, self, d, guard, ok, ajout, message]() -> std::function<void()> {
                try {
                    // The row's id is the key and the request goes with it as JSON, while
                    // transfers and removals pass an empty value in that place.
                    ajouts.executer(ajout.ligneId(), json::dumpCompact(ajout.toJson()),
                                    [&] { ajouterArticleEmplacement(*db, ajout); });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // Gives the dialog its button back and shows the reason, with the input kept;
                    // dejaFaitAutrement then reloads the tree.
                    return dejaFaitAutrement(self, e, [d, guard, ok](const std::optional<QString>& erreur) {
                        if (!guard) return;
                        ok->setEnabled(true);
                        showMessage(d, erreur.value_or(QString()), MessageKind::failure);
                    });
                }
                return [self, d, guard, message] {
                    // Passes on the guard with the raw pointer, because the dialog may have been
                    // closed while the row was being written; the reload and the message follow
                    // either way.
                    if (self) self->afterChange(d, QPointer<QWidget>(guard.data()), message);
                };
            },
            [d, guard, ok](const QString& error) {
                if (!guard) return;
                ok->setEnabled(true);
                showMessage(d, "Erreur : " + error, MessageKind::failure);
            });
    });
    openDialog(d);
}

}  // namespace tavrin::stocks
