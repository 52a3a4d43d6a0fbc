/*
 * Shows the payer organisations as rows, cards or kanban columns, with search, multiple selection,
 * deletion and a choice of displayed fields. load() reads the records into all_, the search text
 * narrows them to shown_, rebuildContent() turns shown_ into cards and redraw() updates the bars,
 * labels and visible page. shown_ holds pointers into all_, so it must be filtered again as soon
 * as all_ is replaced and before cards are built. A change that affects the cards therefore ends
 * with rebuildContent() and then redraw(). Forms, due-date pages and confirmations answer through
 * callbacks that hold a guarded pointer to the screen.
 */
#include "features/clients/screens/tiers_payant_list_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/tiers_payant_echeances_screen.h"
#include "features/clients/screens/tiers_payant_form_screen.h"
#include "features/clients/screens/tiers_payant_widgets.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"

namespace tavrin::clients {

namespace {

constexpr const char* tplAccent = "#006699";

// A card that answers a tap.
class TplCard : public QFrame {
public:
    explicit TplCard(std::function<void()> onTap) : onTap_(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    // A tap counts when the left button is released inside the card. Pressing on the card and
    // sliding off before the release therefore cancels it. The empty-function test matters because
    // calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// The search field's hint follows its focus.
class TplHintSwap : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the focus events go on to the field, which still needs them for its
    // cursor and its own focus handling. Only the hint text is changed here, so what the user
    // typed is untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (auto* f = qobject_cast<QLineEdit*>(o)) {
            if (e->type() == QEvent::FocusIn) f->setPlaceholderText("Nom, telephone...");
            if (e->type() == QEvent::FocusOut) f->setPlaceholderText("Rechercher...");
        }
        return false;
    }
};

// Builds a button in one of two looks: filled with the accent colour when primary is set, white
// with an accent text otherwise. Without an icon name the button has text alone. The object name
// is what style rules and lookups can find it by. The button has no parent yet; a layout or an
// explicit setParent must adopt it.
QPushButton* tplButton(const char* name, const QString& text, const char* icon = nullptr, bool primary = false) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (icon) b->setIcon(AppTheme::icon(icon, primary ? QColor(Qt::white) : QColor(tplAccent), 16));
    // In the white style %1 stands twice, for the text and for the checked background, and a
    // single arg() call fills both. The checked rule takes effect just on buttons made checkable,
    // such as the view buttons.
    b->setStyleSheet(primary ? QString("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 7px 14px;"
                                       " font-weight: 600; }")
                                   .arg(tplAccent)
                             : QString("QPushButton { background: white; color: %1; border: 1px solid #E5E5E5; border-radius: 8px;"
                                       " padding: 6px 12px; font-weight: 600; } QPushButton:checked { background: %1; color: white; }")
                                   .arg(tplAccent));
    return b;
}

}  // namespace

// Keeps the records whose name, code or telephone contains the query, ignoring case and keeping
// the input order. An empty query keeps them all, and a missing telephone is compared as empty
// text. For example "AX" finds a code "tax1", because both sides are lowered first. The query is
// not trimmed, so a typed space must match too. The result points into the vector passed in, which
// must outlive it and stay unchanged while it is used.
std::vector<const TiersPayant*> filtrerTiersPayants(const std::vector<TiersPayant>& all, const QString& query) {
    std::vector<const TiersPayant*> out;
    const QString q = query.toLower();
    for (const TiersPayant& t : all) {
        if (q.isEmpty() || tpQ(t.nom).toLower().contains(q) || tpQ(t.code).toLower().contains(q) ||
            tpQ(t.telephone.value_or("")).toLower().contains(q))
            out.push_back(&t);
    }
    return out;
}

// Groups the records by normalised kind. A column is created with its first record, so no column
// is empty, and the records inside keep the order of the input. If kinds B, A and C are met in
// that order with ranks 2, 1 and 2, the columns come out as A, B, C. The items are the same
// pointers as in the input, with the same lifetime.
std::vector<KanbanColonneTiersPayant> colonnesKanbanTiersPayants(const std::vector<const TiersPayant*>& shown) {
    std::vector<KanbanColonneTiersPayant> cols;
    for (const TiersPayant* t : shown) {
        const std::string type = TypeOrganismeHelper::normalize(t->typeOrganisme);
        auto it = std::find_if(cols.begin(), cols.end(), [&](const auto& c) { return c.type == type; });
        if (it == cols.end()) {
            cols.push_back({type, {}});
            // push_back may move the vector's storage, which invalidates the iterator found
            // before. It is taken again from the end, where the new column now stands.
            it = std::prev(cols.end());
        }
        it->items.push_back(t);
    }
    // Stable: the other kinds keep the order in which they were met.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const auto& a, const auto& b) { return typeOrganismeRang(a.type) < typeOrganismeRang(b.type); });
    return cols;
}

TiersPayantListScreen::TiersPayantListScreen(std::function<void()> onOpenClients, ClientScreensServices services,
                                             facturation::FacturationService* facturation, QWidget* parent)
    : QWidget(parent), onOpenClients_(std::move(onOpenClients)), services_(services), facturation_(facturation) {
    setObjectName("tiersPayantListScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#tiersPayantListScreen { background: #F3F3F3; }");
    // The rights come first and the widgets second, before either listener is registered and
    // before load(). Both callbacks and load() reach redraw(), which uses the widgets without null
    // tests, so buildFrame() must have created them by then.
    loadPermissions();
    buildFrame();
    // The guarded pointer becomes null when the screen is destroyed, so a notification or a late
    // answer that arrives afterwards finds nothing to touch and returns.
    QPointer<TiersPayantListScreen> self(this);
    // A refresh notice reloads silently: the cards stay on view until the new list replaces them,
    // instead of giving way to the progress bar.
    refreshWatch_ = services_.refresh().listen([self](const int&) {
        if (self) self->load(true);
    });
    termsWatch_ = AppTerminologyService::instance().changeCounter().addListener([self](const int&) {
        if (self) self->redraw();
    });
    load();
}

TiersPayantListScreen::~TiersPayantListScreen() = default;

// Reads the current user and the three rights into fields. The can flags decide which buttons are
// shown, while openForm() and runDeletion() test the right again from user_ before they act. A
// change of user or rights is seen here after this method has run again.
void TiersPayantListScreen::loadPermissions() {
    user_ = services_.userService().currentUser();
    canCreate_ = droitTiersPayant(user_, "creer");
    canEdit_ = droitTiersPayant(user_, "modifier");
    canDelete_ = droitTiersPayant(user_, "supprimer");
}

std::string TiersPayantListScreen::singular() const {
    return AppTerminologyService::instance().singularLower(kModuleTiersPayants, "tiers payant");
}

std::string TiersPayantListScreen::plural() const {
    return AppTerminologyService::instance().plural(kModuleTiersPayants, "Tiers payants");
}

// --- frame ----------------------------------------------------------------------

void TiersPayantListScreen::buildFrame() {
    // Stacks the normal bar, the selection bar, the view bar, the search field and the body from
    // top to bottom. Both top bars are built once and remain in the layout; redraw() shows one and
    // hides the other according to selectionMode_. The desktop and phone variants of a button also
    // exist side by side, and redraw() picks between them.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);

    // Normal bar.
    normalBar_ = new QFrame;
    normalBar_->setObjectName("normalBar");
    auto* nb = new QHBoxLayout(normalBar_);
    nb->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("business", QColor(tplAccent), 28).pixmap(28, 28));
    nb->addWidget(icon);
    auto* titles = new QVBoxLayout;
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setStyleSheet("font-size: 20px; font-weight: 700; color: #1F2937;");
    counts_ = new QLabel;
    counts_->setObjectName("counts");
    counts_->setStyleSheet("color: #6B7280;");
    titles->addWidget(title_);
    titles->addWidget(counts_);
    nb->addLayout(titles);
    nb->addStretch();
    auto* refresh = refreshBtn_ = tplButton("refreshBtn", "", "refresh");
    refresh->setToolTip("Actualiser");
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    auto* select = selectBtn_ = tplButton("selectBtn", QString::fromUtf8("Sélectionner"), "check_box");
    connect(select, &QPushButton::clicked, this, [this] { setSelectionMode(true); });
    nouveau_ = tplButton("nouveauBtn", "", "add", true);
    connect(nouveau_, &QPushButton::clicked, this, [this] { openForm(); });
    // On a phone the bar's actions sit in a menu.
    mobileMenu_ = new QToolButton;
    mobileMenu_->setObjectName("mobileMenu");
    mobileMenu_->setIcon(AppTheme::icon("more_vert", QColor(0x37, 0x41, 0x51), 22));
    mobileMenu_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(mobileMenu_);
    menu->addAction("Actualiser", this, [this] { load(); });
    menu->addAction(QString::fromUtf8("Sélectionner"), this, [this] { setSelectionMode(true); });
    auto* champs = menu->addAction("Champs");
    connect(champs, &QAction::triggered, this, [this] { showFieldSelectionPanel(); });
    // The count of chosen fields is written just before the menu opens, since fields_ can change
    // between two openings. The desktop button gets the same count from redraw().
    connect(menu, &QMenu::aboutToShow, this, [this, champs] { champs->setText("Champs (" + QString::number(fields_.size()) + ")"); });
    mobileMenu_->setMenu(menu);
    nb->addWidget(refresh);
    nb->addWidget(select);
    nb->addWidget(nouveau_);
    nb->addWidget(mobileMenu_);
    v->addWidget(normalBar_);

    // Selection bar.
    selectionBar_ = new QFrame;
    selectionBar_->setObjectName("selectionBar");
    auto* sb = new QHBoxLayout(selectionBar_);
    sb->setContentsMargins(0, 0, 0, 0);
    auto* cancel = cancelSelection_ = tplButton("cancelSelectionBtn", "Annuler", "close");
    connect(cancel, &QPushButton::clicked, this, [this] { setSelectionMode(false); });
    selectionCount_ = new QLabel;
    selectionCount_->setObjectName("selectionCount");
    selectionCount_->setStyleSheet("font-weight: 700;");
    selectAll_ = tplButton("selectAllBtn", "", "select_all");
    connect(selectAll_, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
    deleteSelection_ = tplButton("deleteSelectionBtn", "", "delete");
    // Setting a style sheet replaces the one given by tplButton(), so this red style has to be
    // complete in itself rather than list the differences.
    deleteSelection_->setStyleSheet("QPushButton { background: #EF4444; color: white; border: none; border-radius: 8px; padding: 7px 14px; }");
    connect(deleteSelection_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    sb->addWidget(cancel);
    sb->addWidget(selectionCount_);
    sb->addStretch();
    sb->addWidget(selectAll_);
    sb->addWidget(deleteSelection_);
    mobileTout_ = tplButton("mobileTout", "Tout");
    connect(mobileTout_, &QPushButton::clicked, this, [this] {
        // Adds the shown records to the selection without clearing it, so ids chosen under an
        // earlier search stay. The lookup before each insertion keeps an id from being stored
        // twice, which would distort the counts shown on the bar and compared in
        // completeSelection().
        for (const TiersPayant* t : shown_)
            if (std::find(selection_.begin(), selection_.end(), t->id) == selection_.end()) selection_.push_back(t->id);
        rebuildContent();
        redraw();
    });
    mobileDelete_ = new TiersPayantActionButton("delete", "Supprimer", QColor(0xEF, 0x44, 0x44));
    mobileDelete_->setObjectName("mobileDelete");
    connect(mobileDelete_, &QToolButton::clicked, this, [this] { deleteSelected(); });
    sb->addWidget(mobileTout_);
    sb->addWidget(mobileDelete_);
    v->addWidget(selectionBar_);

    // View bar.
    auto* vb = new QHBoxLayout;
    clientsBtn_ = tplButton("clientsBtn", "Clients", "people");
    connect(clientsBtn_, &QPushButton::clicked, this, [this] { openClients(); });
    champsBtn_ = tplButton("champsBtn", "", "tune");
    connect(champsBtn_, &QPushButton::clicked, this, [this] { showFieldSelectionPanel(); });
    vb->addWidget(clientsBtn_);
    vb->addWidget(champsBtn_);
    vb->addStretch();
    // The order of this table is part of the logic. Buttons go into viewButtons_ in this order,
    // and redraw() compares each index with the numeric value of viewMode_ and takes the label at
    // the same index. A view that is added or moved must keep the enum, this table and those
    // labels aligned.
    const std::pair<TiersPayantViewMode, std::pair<const char*, const char*>> modes[] = {
        {TiersPayantViewMode::grid, {"Grille", "grid_view"}},
        {TiersPayantViewMode::list, {"Liste", "view_list"}},
        {TiersPayantViewMode::kanban, {"Kanban", "view_kanban"}}};
    for (const auto& [mode, info] : modes) {
        // The temporary string lives until the end of this statement, which is long enough because
        // the object name is stored as a QString of its own.
        auto* b = tplButton((std::string("view_") + info.first).c_str(), info.first, info.second);
        b->setCheckable(true);
        // The chosen view's button is filled: its icon turns white with its text.
        QIcon icon;
        icon.addPixmap(AppTheme::icon(info.second, QColor(tplAccent), 16).pixmap(16), QIcon::Normal, QIcon::Off);
        icon.addPixmap(AppTheme::icon(info.second, QColor(Qt::white), 16).pixmap(16), QIcon::Normal, QIcon::On);
        b->setIcon(icon);
        // The mode is captured through an initialiser because C++17 does not let a lambda capture
        // a structured binding by name. Clicking the view already chosen unchecks its button
        // first; the redraw() at the end of setViewMode() checks it again, so one view button
        // stays lit.
        connect(b, &QPushButton::clicked, this, [this, mode = mode] { setViewMode(mode); });
        viewButtons_.push_back(b);
        vb->addWidget(b);
    }
    v->addLayout(vb);

    // Search.
    search_ = new QLineEdit;
    search_->setObjectName("searchField");
    search_->setPlaceholderText("Rechercher...");
    search_->setClearButtonEnabled(true);
    // The search field owns the filter, so the two are destroyed together.
    search_->installEventFilter(new TplHintSwap(search_));
    search_->setStyleSheet("QLineEdit { background: white; border: 1px solid #E5E5E5; border-radius: 10px; padding: 8px 12px; }");
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { onSearch(t); });
    v->addWidget(search_);

    // Body.
    body_ = new QStackedWidget;
    auto* loadingPage = new QWidget;
    auto* lv = new QVBoxLayout(loadingPage);
    auto* bar = new QProgressBar;
    bar->setObjectName("loadingIndicator");
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage, as the
    // length of the load is not known.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    lv->addStretch();
    lv->addWidget(bar, 0, Qt::AlignCenter);
    lv->addStretch();
    // The order of insertion fixes the page numbers: the loading page is 0 and the scroll area is
    // 1. redraw() selects them by these numbers.
    body_->addWidget(loadingPage);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet("QScrollArea { background: transparent; }");
    body_->addWidget(scroll_);
    v->addWidget(body_, 1);

    fab_ = tplButton("fabNouveau", "", "add", true);
    // This button floats over the content and belongs to no layout, so it needs its parent set by
    // hand, and its place is computed in redraw(). It starts hidden until redraw() finds a phone,
    // the right to create and no selection in progress.
    fab_->setParent(this);
    connect(fab_, &QPushButton::clicked, this, [this] { openForm(); });
    fab_->hide();
}

void TiersPayantListScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Cards are rebuilt on a resize only in the grid and only when the column count differs from
    // the one last laid out. Going from 820 to 900 pixels keeps 3 columns and the same cards,
    // while going from 780 to 820 passes from 2 to 3 and lays them out again. The redraw that
    // follows is needed in either case, since the device type and the corner button's place depend
    // on the size.
    if (viewMode_ == TiersPayantViewMode::grid && gridColumnsFor(scroll_->viewport()->width()) != laidOutColumns_)
        rebuildContent();
    redraw();
}

// Each limit belongs to the wider layout: 499 pixels give 1 column, 500 give 2, 800 give 3 and
// 1100 give 4. The result is at least 1, even for a width of 0, so rebuildContent() can divide by
// it.
int TiersPayantListScreen::gridColumnsFor(int width) {
    if (width < 500) return 1;
    if (width < 800) return 2;
    if (width < 1100) return 3;
    return 4;
}

// Brings the frame in line with the current state without touching the cards. The names come from
// the terminology service at each call, which is why a terminology change needs no more than this
// for the title and the buttons. It reads state and changes none of the data, so it can be
// repeated freely.
void TiersPayantListScreen::redraw() {
    const bool mobile = deviceTypeOf(this) == DeviceType::mobile;
    const QString sing = tpQ(singular());
    title_->setText(tpQ(plural()));
    // The totals are counted over all_, not shown_, so typing in the search field does not change
    // them.
    const auto actifs = std::count_if(all_.begin(), all_.end(), [](const TiersPayant& t) { return t.actif; });
    counts_->setText(QString::number(all_.size()) + QString::fromUtf8(" total · ") + QString::number(actifs) + " actifs");
    normalBar_->setVisible(!selectionMode_);
    selectionBar_->setVisible(selectionMode_);
    nouveau_->setText("Nouveau " + sing);
    nouveau_->setVisible(canCreate_ && !mobile);
    refreshBtn_->setVisible(!mobile);
    selectBtn_->setVisible(!mobile);
    mobileMenu_->setVisible(mobile);
    cancelSelection_->setText(mobile ? QString() : QString("Annuler"));
    selectAll_->setVisible(!mobile);
    mobileTout_->setVisible(mobile && !selection_.empty());
    // On a phone the delete action needs three things at once besides selection mode: a phone
    // layout, at least one selected id and the right to delete. The desktop button follows the
    // same rule with the layout test reversed, so the two are not offered together.
    mobileDelete_->setVisible(mobile && !selection_.empty() && canDelete_);
    selectionCount_->setText(QString::number(selection_.size()) + QString::fromUtf8(" sélectionné(s)"));
    selectAll_->setText(completeSelection() ? QString::fromUtf8("Tout désélectionner") : QString::fromUtf8("Tout sélectionner"));
    deleteSelection_->setText("Supprimer (" + QString::number(selection_.size()) + ")");
    deleteSelection_->setVisible(!mobile && !selection_.empty() && canDelete_);
    clientsBtn_->setVisible(!mobile);
    champsBtn_->setText("Champs (" + QString::number(fields_.size()) + ")");
    champsBtn_->setVisible(!mobile);
    static const char* const labels[] = {"Grille", "Liste", "Kanban"};
    for (std::size_t i = 0; i < viewButtons_.size(); ++i) {
        viewButtons_[i]->setChecked(static_cast<int>(i) == static_cast<int>(viewMode_));
        viewButtons_[i]->setText(mobile ? QString() : QString(labels[i]));
    }
    fab_->setText("Nouveau " + sing);
    fab_->setVisible(mobile && canCreate_ && !selectionMode_);
    if (fab_->isVisible()) {
        // The size must be settled before the position, since the text varies with the
        // terminology. A button of 160 by 36 in a screen of 400 by 800 then goes to x = 220 and y
        // = 744, 20 pixels from both edges. Raising it keeps it above the body.
        fab_->adjustSize();
        fab_->move(width() - fab_->width() - 20, height() - fab_->height() - 20);
        fab_->raise();
    }
    body_->setCurrentIndex(loading_ ? 0 : 1);
}

// --- data -------------------------------------------------------------------------

void TiersPayantListScreen::load(bool silent) {
    if (!silent) {
        loading_ = true;
        redraw();
    }
    IsarDatabaseService* db = &services_.db();
    QPointer<TiersPayantListScreen> self(this);
    load_.start(
        [db, self]() -> std::function<void()> {
            auto list = db->getTiersPayants();
            // The lambda is mutable so that the captured list can be moved into all_; in a
            // constant lambda the same line would copy it.
            return [self, list = std::move(list)]() mutable {
                if (!self) return;
                self->all_ = std::move(list);
                // The filter uses the field's text at the moment the answer is applied, so what
                // was typed during the load is respected. It also replaces the pointers into the
                // old contents of all_ before rebuildContent() follows them.
                self->shown_ = filtrerTiersPayants(self->all_, self->search_->text());
                self->loading_ = false;
                self->rebuildContent();
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            showMessage(self, "Erreur: " + error, MessageKind::failure);
            // A failed load leaves all_ and shown_ as they were, so the last list read comes back
            // on view. Clearing loading_ is what takes the screen off the progress page.
            self->loading_ = false;
            self->rebuildContent();
            self->redraw();
        });
}

void TiersPayantListScreen::onSearch(const QString& text) {
    // When the text comes from a caller rather than the field, setText() emits textChanged and
    // re-enters this method with equal texts, which ends the recursion. Filtering below reads the
    // field, so both calls work from the same text.
    if (search_->text() != text) search_->setText(text);  // comes back through textChanged
    shown_ = filtrerTiersPayants(all_, search_->text());
    rebuildContent();
    redraw();
}

// --- views ------------------------------------------------------------------------

void TiersPayantListScreen::setViewMode(TiersPayantViewMode mode) {
    viewMode_ = mode;
    rebuildContent();
    redraw();
}

void TiersPayantListScreen::toggleField(const std::string& key) {
    // erase() returns how many keys it removed: 1 means the field was shown and is now hidden, 0
    // means it was absent and must be inserted.
    if (!fields_.erase(key)) fields_.insert(key);
    rebuildContent();
    redraw();
}

QStringList TiersPayantListScreen::chipTexts(const TiersPayant& tp) const {
    QStringList out;
    // Always in this order, whatever the order of ticking.
    if (fields_.count("type")) out << tpQ(tp.typeOrganisme);
    // The coverage is a default value that each record has, so this text depends on the ticked
    // field alone. The telephone is left out when it is missing or empty, and the status appears
    // for inactive records only, so an active one gets no text for it.
    if (fields_.count("couverture")) out << "Couverture " + QString::number(pourcentageCouverture(tp.couvertureDefaut)) + "%";
    if (fields_.count("telephone") && tp.telephone && !tp.telephone->empty()) out << tpQ(*tp.telephone);
    if (fields_.count("statut") && !tp.actif) out << "Inactif";
    return out;
}

// Draws the same choices as chipTexts(), with the same conditions and order. A change to one must
// be made in the other for the texts and the drawn chips to agree.
QWidget* TiersPayantListScreen::buildChips(const TiersPayant& tp) const {
    auto* w = new QWidget;
    w->setObjectName("chips");
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QColor grey(0x6B, 0x72, 0x80);
    if (fields_.count("type")) h->addWidget(new TiersPayantChip(tpQ(tp.typeOrganisme), typeOrganismeColor(tp.typeOrganisme)));
    if (fields_.count("couverture"))
        h->addWidget(new TiersPayantChip("Couverture " + QString::number(pourcentageCouverture(tp.couvertureDefaut)) + "%",
                                         QColor(0x10, 0xB9, 0x81)));
    if (fields_.count("telephone") && tp.telephone && !tp.telephone->empty()) h->addWidget(new TiersPayantChip(tpQ(*tp.telephone), grey));
    if (fields_.count("statut") && !tp.actif) h->addWidget(new TiersPayantChip("Inactif", grey));
    h->addStretch();
    return w;
}

// kind: 0 list row, 1 grid card, 2 kanban card.
QWidget* TiersPayantListScreen::buildCard(const TiersPayant& tp, int kind) {
    const std::string id = tp.id;
    QPointer<TiersPayantListScreen> self(this);
    // The handlers keep their own copy of the record because tp refers to an element of all_,
    // which the next load replaces. The opened page or confirmation then works from the record as
    // this card displayed it.
    const TiersPayant copy = tp;
    auto* card = new TplCard([self, id, copy, kind] {
        if (!self) return;
        if (self->selectionMode_ && kind != 2)
            self->toggleSelection(id);
        else
            self->openEcheances(copy);
    });
    card->setObjectName("tiersCard");
    card->setProperty("tiersPayantId", tpQ(id));
    const bool selected = std::find(selection_.begin(), selection_.end(), id) != selection_.end();
    // Kanban cards take no part in selection. For them this stays false even in selection mode, so
    // they show no selected border, keep the edit button when the user may edit, and a tap opens
    // the due dates.
    const bool showSel = selectionMode_ && kind != 2;
    card->setStyleSheet(QString("#tiersCard { background: white; border: %1px solid %2; border-radius: 12px; }")
                            .arg(showSel && selected ? 2 : 1)
                            .arg(showSel && selected ? tplAccent : "#E5E5E5"));
    auto* badge = new QLabel;
    badge->setObjectName("badge");
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    const QColor bc = tp.actif ? QColor(tplAccent) : QColor(0x9C, 0xA3, 0xAF);
    badge->setPixmap(AppTheme::icon(showSel && selected ? "check" : "business", bc, 22).pixmap(22, 22));
    badge->setStyleSheet(QString("background: rgba(%1,%2,%3,30); border-radius: 10px;").arg(bc.red()).arg(bc.green()).arg(bc.blue()));
    auto* name = new QLabel(tpQ(tp.nom));
    name->setObjectName("cardName");
    name->setStyleSheet("font-weight: 700; color: #1F2937; border: none;");
    // Stays null for a record without a code, so each layout below tests it before adding it and
    // leaves no blank line.
    QLabel* code = nullptr;
    if (!tp.code.empty()) {
        code = new QLabel(tpQ(tp.code));
        code->setObjectName("cardCode");
        code->setStyleSheet("color: #6B7280; font-size: 11px; border: none;");
    }
    auto* edit = new TiersPayantActionButton("edit", "Modifier", QColor(0x37, 0x41, 0x51));
    edit->setObjectName("editBtn");
    connect(edit, &QToolButton::clicked, this, [self, copy] {
        if (self) self->openForm(copy);
    });
    edit->setVisible(canEdit_ && !showSel);
    if (kind == 0) {
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(12, 10, 12, 10);
        h->addWidget(badge);
        auto* col = new QVBoxLayout;
        col->addWidget(name);
        if (code) col->addWidget(code);
        col->addWidget(buildChips(tp));
        h->addLayout(col, 1);
        auto* del = new TiersPayantActionButton("delete", "Supprimer", QColor(0xF8, 0x71, 0x71));
        del->setObjectName("deleteBtn");
        connect(del, &QToolButton::clicked, this, [self, copy] {
            if (self) self->deleteTiersPayant(copy);
        });
        del->setVisible(canDelete_ && !selectionMode_);
        h->addWidget(edit);
        h->addWidget(del);
    } else if (kind == 1) {
        card->setFixedHeight(150);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(12, 10, 12, 10);
        auto* top = new QHBoxLayout;
        top->addWidget(badge);
        top->addStretch();
        if (showSel) {
            auto* tick = new QLabel;
            tick->setPixmap(AppTheme::icon(selected ? "check_circle" : "radio_button_unchecked", QColor(tplAccent), 20).pixmap(20, 20));
            top->addWidget(tick);
        }
        top->addWidget(edit);
        col->addLayout(top);
        name->setText(name->fontMetrics().elidedText(tpQ(tp.nom), Qt::ElideRight, 220));
        col->addWidget(name);
        if (code) col->addWidget(code);
        col->addStretch();
        col->addWidget(buildChips(tp));
    } else {
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(10, 8, 10, 8);
        auto* top = new QHBoxLayout;
        top->addWidget(name, 1);
        top->addWidget(edit);
        col->addLayout(top);
        if (code) col->addWidget(code);
        col->addWidget(buildChips(tp));
        // The kanban layout does not use the badge. It was created without a parent and no layout
        // adopted it, so nothing else would free it.
        delete badge;
    }
    return card;
}

QWidget* TiersPayantListScreen::buildEmptyState() {
    auto* w = new QWidget;
    w->setObjectName("emptyState");
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("business", QColor(0x9C, 0xA3, 0xAF), 56).pixmap(56, 56));
    v->addWidget(icon, 0, Qt::AlignCenter);
    const QString sing = tpQ(singular());
    const QString q = search_->text();
    // An empty list and a search without result are told apart by the search text. The creation
    // button is offered just in the first case, and only to a user with the right to create.
    auto* msg = new QLabel(q.isEmpty() ? "Aucun " + sing : QString::fromUtf8("Aucun résultat pour \"") + q + "\"");
    msg->setObjectName("emptyMessage");
    msg->setStyleSheet("font-size: 16px; font-weight: 600; color: #374151;");
    v->addWidget(msg, 0, Qt::AlignCenter);
    if (q.isEmpty() && canCreate_) {
        auto* line = new QLabel(QString::fromUtf8("Créez votre premier ") + sing);
        line->setStyleSheet("color: #6B7280;");
        v->addWidget(line, 0, Qt::AlignCenter);
        auto* b = tplButton("emptyNouveau", "Nouveau " + sing, "add", true);
        connect(b, &QPushButton::clicked, this, [this] { openForm(); });
        v->addWidget(b, 0, Qt::AlignCenter);
    }
    v->addStretch();
    return w;
}

// Builds a whole new content widget from shown_, the view mode, the selection and the chosen
// fields; existing cards are not updated in place. With nothing to show, the row and grid views
// display the empty state, while the kanban goes on to its own branch and has no columns to add.
void TiersPayantListScreen::rebuildContent() {
    auto* content = new QWidget;
    content->setObjectName("content");
    content->setStyleSheet("#content { background: transparent; }");
    if (shown_.empty() && viewMode_ != TiersPayantViewMode::kanban) {
        auto* v = new QVBoxLayout(content);
        v->addWidget(buildEmptyState());
    } else if (viewMode_ == TiersPayantViewMode::list) {
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        for (const TiersPayant* t : shown_) v->addWidget(buildCard(*t, 0));
        v->addStretch();
    } else if (viewMode_ == TiersPayantViewMode::grid) {
        auto* g = new QGridLayout(content);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(10);
        // The count is stored as well as used, because resizeEvent() compares against it to decide
        // whether the grid must be laid out again.
        laidOutColumns_ = gridColumnsFor(scroll_->viewport()->width());
        int i = 0;
        for (const TiersPayant* t : shown_) {
            // Division gives the row and the remainder the column: with 3 columns, the fifth card
            // has i = 4 and goes to row 1, column 1.
            g->addWidget(buildCard(*t, 1), i / laidOutColumns_, i % laidOutColumns_);
            ++i;
        }
        // The stretch goes to a row below the last card and takes the spare height, which keeps
        // the cards at the top. With 5 cards in 3 columns the rows used are 0 and 1, and the
        // stretch is on row 2.
        g->setRowStretch(i / laidOutColumns_ + 1, 1);
    } else {
        auto* h = new QHBoxLayout(content);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        for (const auto& col : colonnesKanbanTiersPayants(shown_)) {
            auto* c = new QFrame;
            c->setObjectName("kanbanColumn");
            c->setProperty("type", tpQ(col.type));
            c->setFixedWidth(280);
            c->setStyleSheet("#kanbanColumn { background: #EBEDF0; border-radius: 12px; }");
            auto* cv = new QVBoxLayout(c);
            auto* head = new QHBoxLayout;
            const QColor colour = typeOrganismeColor(col.type);
            auto* icon = new QLabel;
            icon->setPixmap(AppTheme::icon(typeOrganismeIcon(col.type), colour, 18).pixmap(18, 18));
            auto* name = new QLabel(tpQ(col.type));
            name->setObjectName("kanbanTitle");
            name->setStyleSheet(QString("color: %1; font-weight: 700;").arg(colour.name()));
            auto* count = new QLabel(QString::number(col.items.size()));
            count->setObjectName("kanbanCount");
            head->addWidget(icon);
            head->addWidget(name, 1);
            head->addWidget(count);
            cv->addLayout(head);
            for (const TiersPayant* t : col.items) cv->addWidget(buildCard(*t, 2));
            cv->addStretch();
            h->addWidget(c);
        }
        h->addStretch();
    }
    scroll_->setWidget(content);  // the previous content goes with it
    content_ = content;
}

// --- selection --------------------------------------------------------------------

void TiersPayantListScreen::setSelectionMode(bool on) {
    selectionMode_ = on;
    // Leaving the mode forgets the chosen ids, so the next selection starts from none. Entering it
    // leaves selection_ as it is.
    if (!on) selection_.clear();
    rebuildContent();
    redraw();
}

void TiersPayantListScreen::toggleSelection(const std::string& id) {
    const auto it = std::find(selection_.begin(), selection_.end(), id);
    if (it == selection_.end())
        selection_.push_back(id);
    else
        selection_.erase(it);
    rebuildContent();
    redraw();
}

// The test for an empty list is needed because 0 selected out of 0 shown would otherwise count as
// complete, and the button would offer to deselect when nothing is selected.
bool TiersPayantListScreen::completeSelection() const {
    // Only the counts: ids hidden by the search still count.
    return !shown_.empty() && selection_.size() == shown_.size();
}

void TiersPayantListScreen::toggleSelectAll() {
    if (completeSelection()) {
        selection_.clear();
    } else {
        for (const TiersPayant* t : shown_)
            if (std::find(selection_.begin(), selection_.end(), t->id) == selection_.end()) selection_.push_back(t->id);
    }
    rebuildContent();
    redraw();
}

// --- actions ----------------------------------------------------------------------

void TiersPayantListScreen::openForm(const std::optional<TiersPayant>& tiersPayant) {
    if (!droitTiersPayant(user_, tiersPayant ? "modifier" : "creer")) {
        showMessage(this, refusTiersPayant(), MessageKind::failure);
        return;
    }
    auto* form = new TiersPayantFormScreen(tiersPayant, services_);
    // The flag is shared because both lambdas outlive this method: the form's signal sets it, and
    // the page-closed callback reads it later. Closing the form without saving leaves it false and
    // avoids a needless reload.
    auto saved = std::make_shared<bool>(false);
    connect(form, &TiersPayantFormScreen::saved, form, [saved](const TiersPayant&) { *saved = true; });
    QPointer<TiersPayantListScreen> self(this);
    facturation::openPage(this, form, [self, saved] {
        if (self && *saved) self->load();
    });
}

void TiersPayantListScreen::openEcheances(const TiersPayant& tp) {
    auto* page = new TiersPayantEcheancesScreen(tp, services_, facturation_);
    QPointer<TiersPayantListScreen> self(this);
    // The list is reloaded whenever this page closes, with no test for a change, unlike after the
    // form.
    facturation::openPage(this, page, [self] {
        if (self) self->load();
    });
}

void TiersPayantListScreen::openClients() {
    // A handler given by the owner takes over completely. Without one, the parents are climbed to
    // the nearest PageStack, and the swap happens only if this screen is on top of it, so another
    // page opened above is not replaced. With no such parent nothing happens.
    if (onOpenClients_) return onOpenClients_();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            if (stack->top() == this) stack->replace(new ClientScreen);
            return;
        }
}

void TiersPayantListScreen::deleteTiersPayant(const TiersPayant& tp) {
    QPointer<TiersPayantListScreen> self(this);
    // The id is kept by value because the confirmation comes later, when tp may no longer refer to
    // a live record.
    const std::string id = tp.id;
    tpConfirmerSuppression(this, "confirmDeleteTiers", "Supprimer le tiers payant ?",
                           "Supprimer \"" + tpQ(tp.nom) + "\" ?", [self, id] {
                               if (self) self->runDeletion({id}, false);
                           });
}

void TiersPayantListScreen::deleteSelected() {
    if (selection_.empty()) return;
    // The title keeps the count taken when the dialog opens, while the callback reads selection_
    // when the user confirms. The s is added from 2 upwards: "1 tiers payant", "3 tiers payants".
    const std::size_t n = selection_.size();
    QPointer<TiersPayantListScreen> self(this);
    tpConfirmerSuppression(this, "confirmDeleteSelection",
                           "Supprimer " + QString::number(n) + " tiers payant" + (n >= 2 ? "s" : "") + " ?",
                           QString::fromUtf8("Cette action est irréversible."), [self] {
                               if (self) self->runDeletion(self->selection_, true);
                           });
}

// Shared by the single and the batch deletion. The ids arrive by value and are copied into the
// work, so clearing selection_ afterwards does not affect them. The batch flag tells whether the
// ids came from the selection, which then has to be closed.
void TiersPayantListScreen::runDeletion(std::vector<std::string> ids, bool batch) {
    // The right is checked where the deletion happens, not only by the buttons.
    if (!droitTiersPayant(user_, "supprimer")) {
        showMessage(this, refusTiersPayant(), MessageKind::failure);
        return;
    }
    IsarDatabaseService* db = &services_.db();
    QPointer<TiersPayantListScreen> self(this);
    deletion_.start(
        [db, self, ids, batch]() -> std::function<void()> {
            // In one write; rules, clients and sales keep their references.
            supprimerTiersPayants(*db, ids);
            return [self, batch] {
                if (!self) return;
                // Selection mode ends before load() is called, so the bars and the cards it
                // redraws are already the normal ones. A single deletion has no selection to
                // clear.
                if (batch) {
                    self->selection_.clear();
                    self->selectionMode_ = false;
                }
                self->load();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            showMessage(self, "Erreur: " + error, MessageKind::failure);
            // After a failure the list is read again so that it shows what the database really
            // holds. The selection and its mode are kept, which lets the user try again without
            // choosing the records anew.
            self->load();
        });
}

void TiersPayantListScreen::showFieldSelectionPanel() {
    auto* d = new QDialog;
    d->setObjectName("fieldPanel");
    d->setWindowTitle(QString::fromUtf8("Champs à afficher"));
    auto* v = new QVBoxLayout(d);
    auto* head = new QHBoxLayout;
    auto* t = new QLabel(QString::fromUtf8("Champs à afficher"));
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    head->addWidget(t, 1);
    auto* close = new QToolButton;
    close->setObjectName("closePanel");
    close->setIcon(AppTheme::icon("close", QColor(0x37, 0x41, 0x51), 18));
    // Closing has nothing to save, as each tick is applied to the cards at once.
    connect(close, &QToolButton::clicked, d, &QDialog::accept);
    head->addWidget(close);
    v->addLayout(head);
    v->addWidget(new QLabel("Choisissez les informations visibles dans toutes les vues"));
    // The keys must be spelled as chipTexts() and buildChips() test them; a key unknown there
    // would be counted among the fields without displaying anything.
    const std::pair<const char*, const char*> entries[] = {
        {"type", "Type d'organisme"}, {"telephone", "Téléphone"}, {"couverture", "Couverture %"}, {"statut", "Statut"}};
    QPointer<TiersPayantListScreen> self(this);
    for (const auto& [key, label] : entries) {
        auto* box = new QCheckBox(QString::fromUtf8(label));
        box->setObjectName(QString("field_") + key);
        // The box is set before its signal is connected. In the other order, ticking it here would
        // call toggleField() and hide the very field it reports as shown. Afterwards toggled fires
        // on real changes only, so flipping the key each time keeps the box and fields_ in step.
        box->setChecked(fields_.count(key) > 0);
        connect(box, &QCheckBox::toggled, d, [self, key = std::string(key)](bool) {
            if (self) self->toggleField(key);
        });
        v->addWidget(box);
    }
    tpOuvrirDialogue(this, d);
}

}  // namespace tavrin::clients
