/*
 * Lists the warehouses and points of sale in a left column with search and filter tabs, and shows
 * the selected one in a panel on the right. User actions change the filter, the search text or
 * selected_, and refreshView() then rebuilds texts, counts, list and panel from the service's
 * current state. Service calls that load or change data run as jobs that return a second function
 * for the screen's part, guarded by a QPointer because the screen may be gone by then. The panel
 * holds no logic for its buttons: it emits requests, and the screen carries them out. Forms,
 * delete confirmation and page opening can each be replaced by a hook in the services structure.
 */
#include "features/stocks/screens/entrepots_screen.h"

#include <memory>
#include <optional>

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/services/app_terminology_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/theme/app_theme.h"
#include "features/stocks/screens/duplicate_emplacements_cleanup_screen.h"
#include "features/stocks/screens/stock_emplacement_screen.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/widgets/entrepot_palette.h"
#include "features/users/widgets/admin_list_scaffold.h"
#include "platform/text.h"

namespace tavrin::stocks {

namespace {

// Key under which refreshView() asks the terminology service for the title and the add button's
// noun; the second argument there is the default wording.
constexpr const char* kModule = "entrepot_emplacement";

QString qs(const std::string& s) { return QString::fromStdString(s); }

bool estPdv(const Entrepot& e) { return e.type == TypeEmplacement::pointVente; }

// Sorts by name without regard to case. The sort is stable, so entries whose names differ in case
// alone keep the order they came in.
void trierCopie(std::vector<Entrepot>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Entrepot& a, const Entrepot& b) { return text::toLower(a.nom) < text::toLower(b.nom); });
}

// The label has no parent yet; the layout it is added to gives it one, and with it an owner.
QLabel* iconLabel(const char* name, const QColor& colour, int px) {
    auto* l = new QLabel(AppTheme::iconText(name));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QString("color: %1;").arg(palette::hex(colour)));
    return l;
}

QLabel* textLabel(const QString& text, const QColor& colour, int px, QFont::Weight weight = QFont::Normal) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(px, weight));
    l->setStyleSheet(QString("color: %1;").arg(palette::hex(colour)));
    return l;
}

// The painted tile of one warehouse in the left column.
class EntrepotTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every row has the same height, which the list's setUniformItemSizes(true) relies on: the
    // view measures one row and reuses the result.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 64}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast requires that the view sits directly on an EntrepotListModel. A proxy model in
        // between would make it invalid.
        const auto* model = static_cast<const EntrepotListModel*>(index.model());
        const Entrepot& e = model->at(index.row());
        const bool selected = e.id == model->selectedId();
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool pdv = estPdv(e);
        // The painter is shared by all the rows of a repaint, so pen, brush, font and render hints
        // are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect).adjusted(2, 3, -2, -3);
        // Selection wins over hover: a selected row under the mouse keeps its blue frame and
        // accent bar.
        if (selected) {
            p->setPen(QPen(palette::kBleu, 1));
            p->setBrush(palette::kBleuFond);
            p->drawRoundedRect(r, 10, 10);
            p->setPen(Qt::NoPen);
            p->setBrush(palette::kBleu);
            p->drawRoundedRect(QRectF(r.left(), r.top() + 8, 4, r.height() - 16), 2, 2);
        } else if (hovered) {
            p->setPen(Qt::NoPen);
            p->setBrush(palette::kSurvol);
            p->drawRoundedRect(r, 10, 10);
        }
        const QRectF iconBox(r.left() + 12, r.center().y() - 18, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(selected ? palette::kBleu : (pdv ? palette::kVertFond : palette::kBleuPale));
        p->drawRoundedRect(iconBox, 8, 8);
        p->setFont(AppTheme::iconFont(20));
        p->setPen(selected ? QColor(Qt::white) : (pdv ? palette::kVert : palette::kBleu));
        p->drawText(iconBox, Qt::AlignCenter, AppTheme::iconText(pdv ? "storefront" : "warehouse"));

        const qreal x = iconBox.right() + 10;
        // Keeps 24 pixels free for the status dot, which is centred 14 from the right edge with
        // radius 4 and so covers the range from 10 to 18.
        const qreal textRight = r.right() - 24;
        p->setFont(AppTheme::textFont(14, QFont::DemiBold));
        p->setPen(selected ? palette::kBleu : palette::kTexte);
        const QRectF nameRect(x, r.top() + 10, textRight - x, 20);
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(qs(e.nom), Qt::ElideRight, int(nameRect.width())));
        p->setFont(AppTheme::textFont(12));
        p->setPen(palette::kGrisTexte);
        const QString code = qs(e.code);
        const QRectF codeRect(x, r.top() + 32, textRight - x, 18);
        p->drawText(codeRect, Qt::AlignLeft | Qt::AlignVCenter, code);
        // The code's width must be measured here, while the 12 pixel font is still set. After the
        // change to the badge font the same call would give a smaller width, and the badge would
        // overlap the code.
        const qreal bx = x + p->fontMetrics().horizontalAdvance(code) + 8;
        const QString badge = pdv ? "PDV" : QString::fromUtf8("Dépôt");
        p->setFont(AppTheme::textFont(10, QFont::DemiBold));
        // Measured with the badge font just set; the extra 10 pixels give 5 of padding on either
        // side of the centred text.
        const QRectF badgeRect(bx, codeRect.top() + 1, p->fontMetrics().horizontalAdvance(badge) + 10, 16);
        p->setPen(Qt::NoPen);
        p->setBrush(pdv ? palette::kVertFond : palette::kBleuPale);
        p->drawRoundedRect(badgeRect, 4, 4);
        p->setPen(pdv ? palette::kVertFonce : palette::kBleu);
        p->drawText(badgeRect, Qt::AlignCenter, badge);
        p->setPen(Qt::NoPen);
        p->setBrush(e.actif ? palette::kVert : palette::kRouge);
        p->drawEllipse(QPointF(r.right() - 14, r.center().y()), 4, 4);
        p->restore();
    }
};

}  // namespace

// ---------------------------------------------------------------------------

EntrepotService& EntrepotsScreenServices::entrepotService() const {
    // A null pointer in the structure selects the process-wide instance, so callers fill in just
    // the services they want to replace.
    return entrepots ? *entrepots : EntrepotService::instance();
}
EmplacementService& EntrepotsScreenServices::emplacementService() const {
    return emplacements ? *emplacements : EmplacementService::instance();
}
AppTerminologyService& EntrepotsScreenServices::terminology() const {
    return terms ? *terms : AppTerminologyService::instance();
}

// List and selected id change within one model reset, so the view does not paint new rows with an
// old highlight. The reset also makes every row repaint, which a change of selection alone needs
// too.
void EntrepotListModel::setEntrepots(std::vector<Entrepot> list, std::string selectedId) {
    beginResetModel();
    list_ = std::move(list);
    selected_ = std::move(selectedId);
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int EntrepotListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(list_.size()); }

QVariant EntrepotListModel::data(const QModelIndex& index, int role) const {
    // A stale index beyond the end, such as one kept from before a shorter list was set, yields an
    // empty value instead of reading past the vector.
    if (!index.isValid() || index.row() >= int(list_.size())) return {};
    const Entrepot& e = list_[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return qs(e.nom);
        case EntrepotIdRole: return qs(e.id);
        case SelectedRole: return e.id == selected_;
        default: return {};
    }
}

// ---------------------------------------------------------------------------

long long EntrepotsScreen::capaciteArrondie(double capacite) { return std::llround(capacite); }

EntrepotsScreen::EntrepotsScreen(EntrepotsScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("EntrepotsScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the loading page and page 1 the content. refreshView() switches by these numbers,
    // so the order of the two addWidget() calls matters.
    body_ = new QStackedWidget;
    root->addWidget(body_);

    auto* loadingPage = new QWidget;
    auto* lv = new QVBoxLayout(loadingPage);
    lv->addStretch();
    auto* ring = iconLabel("hourglass_empty", palette::kBleu, 32);
    ring->setAlignment(Qt::AlignCenter);
    lv->addWidget(ring);
    auto* loadingText = textLabel(QString::fromUtf8("Chargement…"), palette::kGrisTexte, 13);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingText->setObjectName("loadingText");
    lv->addWidget(loadingText);
    lv->addStretch();
    body_->addWidget(loadingPage);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    body_->addWidget(content);

    // Left column.
    auto* left = new QFrame;
    left->setObjectName("leftPanel");
    left->setFixedWidth(300);
    left->setStyleSheet("QFrame#leftPanel { background: white; border-radius: 12px; }");
    auto* lcol = new QVBoxLayout(left);
    lcol->setContentsMargins(14, 14, 14, 14);
    lcol->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel("warehouse", palette::kBleu, 26));
    auto* titles = new QVBoxLayout;
    title_ = textLabel("", palette::kTexte, 15, QFont::Bold);
    title_->setWordWrap(true);
    title_->setObjectName("title");
    titles->addWidget(title_);
    titles->addWidget(textLabel("Espaces de stockage", palette::kGrisTexte, 12));
    header->addLayout(titles, 1);
    lcol->addLayout(header);

    auto* chips = new QHBoxLayout;
    // Builds one counter box, adds it to the row and returns the number's label, the one part that
    // changes later. It captures by reference, which is fine as it is called within the
    // constructor alone.
    auto chip = [&](const char* name, const QString& label, const QColor& colour) {
        auto* f = new QFrame;
        f->setStyleSheet(QString("QFrame { background: %1; border-radius: 8px; }").arg(palette::hex(palette::kSurvol)));
        auto* h = new QHBoxLayout(f);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(4);
        auto* dot = textLabel(QString::fromUtf8("●"), colour, 9);
        auto* value = textLabel("0", colour, 14, QFont::Bold);
        value->setObjectName(name);
        h->addWidget(dot);
        h->addWidget(value);
        h->addWidget(textLabel(label, palette::kGrisTexte, 11));
        chips->addWidget(f);
        return value;
    };
    chipTotal_ = chip("chipTotal", "Total", palette::kBleu);
    chipActifs_ = chip("chipActifs", "Actifs", palette::kVert);
    chipPdv_ = chip("chipPdv", "PDV", palette::kBleuClair);
    lcol->addLayout(chips);

    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(QString::fromUtf8("Rechercher un entrepôt…"));
    search_->addAction(AppTheme::icon("search", palette::kGrisTexte, 18), QLineEdit::LeadingPosition);
    clearSearch_ = new QPushButton(AppTheme::iconText("close"));
    clearSearch_->setObjectName("clearSearch");
    clearSearch_->setFont(AppTheme::iconFont(16));
    clearSearch_->setFlat(true);
    clearSearch_->hide();
    // Clearing goes through the field, whose textChanged signal then runs setSearchText(), so the
    // button needs no handling of its own.
    connect(clearSearch_, &QPushButton::clicked, search_, &QLineEdit::clear);
    connect(search_, &QLineEdit::textChanged, this, &EntrepotsScreen::setSearchText);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clearSearch_);
    lcol->addLayout(searchRow);

    auto* tabsArea = new QScrollArea;
    tabsArea->setFrameShape(QFrame::NoFrame);
    tabsArea->setWidgetResizable(true);
    tabsArea->setFixedHeight(40);
    tabsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tabsHost = new QWidget;
    auto* tabsRow = new QHBoxLayout(tabsHost);
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->setSpacing(6);
    // The position in this array is the numeric value of the matching EntrepotFilter, and
    // refreshView() fills its counts and labels in the same order. A new filter has to be added in
    // all of these places.
    const char* tabNames[] = {"tabTous", "tabPdv", "tabDepots", "tabActifs", "tabInactifs"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton;
        b->setObjectName(tabNames[i]);
        b->setCursor(Qt::PointingHandCursor);
        // i is captured by value, so each button keeps its own filter number after the loop has
        // moved on.
        connect(b, &QPushButton::clicked, this, [this, i] { setFilter(EntrepotFilter(i)); });
        tabs_.push_back(b);
        tabsRow->addWidget(b);
    }
    tabsRow->addStretch();
    tabsArea->setWidget(tabsHost);
    lcol->addWidget(tabsArea);

    resultCount_ = textLabel("", palette::kGrisTexte, 12);
    resultCount_->setObjectName("resultCount");
    lcol->addWidget(resultCount_);

    // Page 0 is the list and page 1 the "no results" message, chosen in refreshView() by whether
    // the shown list is empty.
    listStack_ = new QStackedWidget;
    model_ = new EntrepotListModel(this);
    list_ = new QListView;
    list_->setObjectName("entrepotList");
    list_->setModel(model_);
    list_->setItemDelegate(new EntrepotTileDelegate(list_));
    // The delegate's hover look needs the view to follow the mouse without a pressed button.
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setCursor(Qt::PointingHandCursor);
    // The view's own selection is off because the highlight comes from the model's selected id.
    // That way it survives the model reset made at each refresh, which would drop a view
    // selection.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is turned into an id at once, since row numbers change with every filter or sort.
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& i) { select(i.data(EntrepotListModel::EntrepotIdRole).toString().toStdString()); });
    listStack_->addWidget(list_);
    auto* noResults = new QWidget;
    noResults->setObjectName("noResults");
    auto* nv = new QVBoxLayout(noResults);
    nv->addStretch();
    auto* noIcon = iconLabel("search_off", palette::kGrisTexte, 36);
    noIcon->setAlignment(Qt::AlignCenter);
    nv->addWidget(noIcon);
    auto* noTitle = textLabel("Aucun résultat", palette::kTexte, 14, QFont::DemiBold);
    noTitle->setAlignment(Qt::AlignCenter);
    nv->addWidget(noTitle);
    noResultsDetail_ = textLabel("", palette::kGrisTexte, 12);
    noResultsDetail_->setObjectName("noResultsDetail");
    noResultsDetail_->setAlignment(Qt::AlignCenter);
    nv->addWidget(noResultsDetail_);
    nv->addStretch();
    listStack_->addWidget(noResults);
    lcol->addWidget(listStack_, 1);

    add_ = new QPushButton;
    add_->setObjectName("addButton");
    add_->setIcon(AppTheme::icon("add", Qt::white, 18));
    add_->setMinimumHeight(38);
    add_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; font-weight: 600; }")
                            .arg(palette::hex(palette::kBleu)));
    connect(add_, &QPushButton::clicked, this, &EntrepotsScreen::showAdd);
    lcol->addWidget(add_);
    auto* cleanup = new QPushButton("Nettoyage");
    cleanup->setObjectName("cleanupButton");
    cleanup->setIcon(AppTheme::icon("cleaning_services", palette::kAmbre, 18));
    cleanup->setMinimumHeight(38);
    cleanup->setStyleSheet(QString("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 8px; "
                                   "font-weight: 600; }")
                               .arg(palette::hex(palette::kAmbre)));
    connect(cleanup, &QPushButton::clicked, this, &EntrepotsScreen::showCleanup);
    lcol->addWidget(cleanup);
    row->addWidget(left);

    // Right side: the empty panel or the selected warehouse's.
    right_ = new QStackedWidget;
    auto* empty = new QFrame;
    empty->setObjectName("emptyState");
    empty->setStyleSheet("QFrame#emptyState { background: white; border-radius: 12px; }");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    // All four labels are created before the loop runs, then centred and added in this order.
    for (QLabel* l : {iconLabel("warehouse", palette::kBordure, 72),
                      textLabel(QString::fromUtf8("Sélectionnez un entrepôt"), palette::kTexte, 18, QFont::DemiBold),
                      textLabel(QString::fromUtf8("Choisissez un entrepôt dans la liste pour voir ses détails"),
                                palette::kGrisTexte, 13),
                      textLabel(QString::fromUtf8("← Sélectionnez dans la liste"), palette::kBleu, 12)}) {
        l->setAlignment(Qt::AlignCenter);
        ev->addWidget(l);
    }
    ev->addStretch();
    // This must be the first page added: refreshPanel() fetches the empty panel as widget 0.
    right_->addWidget(empty);
    row->addWidget(right_, 1);

    // The follower's callback goes through reload(), so a signalled change runs the service's
    // initialize() again before the view is redrawn.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { reload(); });
    // The listener holds a QPointer instead of this, so a call that arrives after the screen's
    // deletion finds null and does nothing.
    QPointer<EntrepotsScreen> self(this);
    termsWatch_ = services_.terminology().changeCounter().addListener([self](const int&) {
        // A hidden screen skips the redraw; it takes up the changed terms at its next
        // refreshView().
        if (self && self->isVisible()) self->refreshView();
    });
    // Called before the load is started, so the title, tabs and counts are filled at once from
    // what the service already holds. All the widgets used there must exist by this point.
    refreshView();
    reload();
}

EntrepotsScreen::~EntrepotsScreen() = default;

// Used for the first load and for every later signal of the follower. The job captures the service
// and a QPointer, and reaches no member of the screen.
void EntrepotsScreen::reload() {
    EntrepotService* service = &services_.entrepotService();
    QPointer<EntrepotsScreen> self(this);
    load_.start([service, self]() -> std::function<void()> {
        service->initialize();
        return [self] {
            if (!self) return;
            // The flag is cleared here, while reload() itself does not set it. A later reload
            // therefore leaves the current list visible instead of going back to the loading page.
            self->loading_ = false;
            self->refreshView();
        };
    });
}

// Returns what the list is to show. Without search or filter the service sorts its own list, which
// is then returned; otherwise a copy is filtered and sorted here, so the service keeps its full
// list and order.
std::vector<Entrepot> EntrepotsScreen::listeAffichee() {
    EntrepotService& service = services_.entrepotService();
    if (searchText_.isEmpty() && filter_ == EntrepotFilter::all) {
        // The service's own order becomes the shown one.
        service.trierParNom();
        return service.entrepots();
    }
    std::vector<Entrepot> list = service.entrepots();
    const std::string needle = searchText_.toStdString();
    std::erase_if(list, [&](const Entrepot& e) {
        // An entry stays if its name or its code contains the search text. With "nord" typed,
        // "Dépôt Nord" stays, as does an entry with "nord" in its code alone. An empty needle
        // skips the test, and the tab's condition below then decides on its own.
        if (!needle.empty() && text::toLower(e.nom).find(needle) == std::string::npos &&
            text::toLower(e.code).find(needle) == std::string::npos)
            return true;
        // The result means "remove", so each condition is the reverse of the tab's name: the pdv
        // tab removes what is not a point of sale.
        switch (filter_) {
            case EntrepotFilter::all: return false;
            case EntrepotFilter::pdv: return !estPdv(e);
            case EntrepotFilter::depot: return estPdv(e);
            case EntrepotFilter::active: return !e.actif;
            case EntrepotFilter::inactive: return e.actif;
        }
        // Reached by a filter value outside the enumerators; such a value removes nothing.
        return false;
    });
    trierCopie(list);
    return list;
}

void EntrepotsScreen::setFilter(EntrepotFilter filter) {
    filter_ = filter;
    refreshView();
}

// Serves both callers from code and the field's own signal. A text that differs from the field is
// first written into it, and the signal then calls this again with equal texts to do the actual
// work. Returning after setText() avoids a second refresh.
void EntrepotsScreen::setSearchText(const QString& text) {
    if (search_->text() != text) {
        search_->setText(text);  // comes back here through textChanged
        return;
    }
    // Kept trimmed and in lower case because listeAffichee() compares it with lower-cased names
    // and codes. "  Nord " becomes "nord", and a field with nothing but spaces counts as no
    // search.
    searchText_ = QString::fromStdString(text::toLower(text.trimmed().toStdString()));
    refreshView();
}

// Fetches the record from the service by id, so that the panel shows its current state. selected_
// is a copy and does not follow later changes in the service by itself.
void EntrepotsScreen::select(const std::string& id) {
    selected_ = services_.entrepotService().getEntrepotById(id);
    refreshView();
}

// The single place that brings the widgets in line with the state. It can be called at any time
// after construction, and any code that changes selected_, a filter or the service's data has to
// call it afterwards.
void EntrepotsScreen::refreshView() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    AppTerminologyService& terms = services_.terminology();
    title_->setText(qs(terms.plural(kModule, "Entrepôts & emplacements")));
    add_->setText("Nouvel " + qs(terms.singularLower(kModule, "entrepôt")));

    EntrepotService& service = services_.entrepotService();
    const auto all = service.entrepots();
    // The chips and tab counts come from the full list, so they do not move with the search or the
    // current tab.
    const auto pdv = std::count_if(all.begin(), all.end(), estPdv);
    const int total = int(all.size());
    const int actifs = int(service.entrepotsActifsCount());
    chipTotal_->setText(QString::number(total));
    chipActifs_->setText(QString::number(actifs));
    chipPdv_->setText(QString::number(pdv));
    // Same order as the tabs. Deposits are whatever is not a point of sale: with 12 entries of
    // which 5 are points of sale, the third tab shows 12 - 5 = 7.
    const int counts[] = {total, int(pdv), total - int(pdv), actifs, int(service.entrepotsInactifsCount())};
    const QString labels[] = {"Tous", "PDV", QString::fromUtf8("Dépôts"), "Actifs", "Inactifs"};
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = tabs_[std::size_t(i)];
        const bool current = int(filter_) == i;
        b->setText(labels[i] + "  " + QString::number(counts[i]));
        QIcon icon;
        // The current tab has a blue fill and white text, so it goes without the grey or coloured
        // icon. The first tab has no icon in either state.
        if (!current) {
            if (i == 1) icon = AppTheme::icon("storefront", palette::kGrisTexte, 14);
            if (i == 2) icon = AppTheme::icon("warehouse", palette::kGrisTexte, 14);
            if (i == 3) icon = AppTheme::icon("circle", palette::kVert, 8);
            if (i == 4) icon = AppTheme::icon("circle", palette::kRouge, 8);
        }
        // Set even when the icon is empty, since that is what removes the icon of a tab that has
        // just become current.
        b->setIcon(icon);
        b->setStyleSheet(current ? QString("QPushButton { background: %1; color: white; border-radius: 14px; "
                                           "padding: 5px 12px; font-weight: 600; }")
                                       .arg(palette::hex(palette::kBleu))
                                 : QString("QPushButton { background: %1; color: %2; border-radius: 14px; "
                                           "padding: 5px 12px; }")
                                       .arg(palette::hex(palette::kGrisFond), palette::hex(palette::kGrisTexte)));
    }
    // Follows the trimmed text, so spaces alone do not bring up the clear button.
    clearSearch_->setVisible(!searchText_.isEmpty());

    auto list = listeAffichee();
    // Taken before the list is moved into the model below, after which its size can no longer be
    // relied on.
    const int n = int(list.size());
    // The plural starts at two: "0 résultat", "1 résultat", "2 résultats".
    resultCount_->setText(QString::number(n) + (n >= 2 ? QString::fromUtf8(" résultats") : QString::fromUtf8(" résultat")));
    noResultsDetail_->setText(searchText_.isEmpty() ? "avec ce filtre" : "pour \"" + searchText_ + "\"");
    listStack_->setCurrentIndex(list.empty() ? 1 : 0);
    model_->setEntrepots(std::move(list), selected_ ? selected_->id : std::string());
    // Runs on every refresh, not just after a selection, so an edited or toggled record reaches
    // the panel's header too.
    refreshPanel();
}

// Brings the right side in line with selected_: drops a panel made for another warehouse, updates
// the one that still fits, or builds a new one, then shows the right page.
void EntrepotsScreen::refreshPanel() {
    const bool wanted = selected_.has_value();
    // The panel's locations and comments are created for one id in its constructor, so a different
    // id needs a new panel. With the same id the panel is kept, along with the state of those
    // inner widgets.
    if (panel_ && (!wanted || panel_->entrepot().id != selected_->id)) {
        right_->removeWidget(panel_);
        // Deletion must wait for the event loop: a press on the panel's own delete button leads
        // here through deleteRequested, and deleting the panel at once would destroy the sender
        // while its signal is still being delivered.
        panel_->deleteLater();
        panel_ = nullptr;
    }
    if (wanted && panel_) panel_->setEntrepot(*selected_);
    if (wanted && !panel_) {
        panel_ = new EntrepotRightPanel(*selected_, services_);
        connect(panel_, &EntrepotRightPanel::editRequested, this, &EntrepotsScreen::showEdit);
        connect(panel_, &EntrepotRightPanel::toggleRequested, this, &EntrepotsScreen::toggleSelected);
        connect(panel_, &EntrepotRightPanel::deleteRequested, this, &EntrepotsScreen::deleteSelected);
        // The panel was created without a parent; being added to the stack gives it its owner.
        right_->addWidget(panel_);
    }
    QWidget* target = wanted ? static_cast<QWidget*>(panel_) : right_->widget(0);
    // A refresh that leaves the same page in front ends here, so searching or filtering does not
    // replay the fade.
    if (right_->currentWidget() == target) return;
    right_->setCurrentWidget(target);
    // The page has already been switched, so a hidden screen loses nothing but the animation.
    if (!isVisible()) return;
    // Cross-fade of the right side on each change of panel.
    auto* effect = new QGraphicsOpacityEffect(target);
    // The widget takes ownership of the effect and deletes one set earlier, so a fade that starts
    // during another replaces it.
    target->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", target);
    anim->setDuration(220);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // An effect left in place would make Qt render the whole panel through an off-screen image at
    // each repaint. Setting null also deletes the effect. With target as context, the handler is
    // dropped if the panel goes first.
    connect(anim, &QPropertyAnimation::finished, target, [target] { target->setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Takes the dialog over from the caller: a hook receives it as it is, otherwise it is opened and
// deletes itself on closing. open() returns at once, so the results come back through the dialog's
// save callback and not through this call.
void EntrepotsScreen::openForm(AddEditEntrepotDialog* dialog) {
    if (services_.openForm) {
        services_.openForm(dialog);
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void EntrepotsScreen::showAdd() {
    EntrepotService* service = &services_.entrepotService();
    QPointer<EntrepotsScreen> self(this);
    // The form's presses make one warehouse: its id is drawn at the first and
    // kept, so that a press after a lost answer meets the one the server made.
    auto id = std::make_shared<std::optional<std::string>>();
    // Runs at each press of the form's save button. The captured values must outlive showAdd(),
    // which has long returned by then.
    auto save = [service, self, id](const EntrepotFormValues& v, AddEditEntrepotDialog::Done done) {
        if (!self) return;
        if (!*id) *id = EntrepotService::nouvelId(v.type);
        self->action_.start(
            [service, self, v, done, id = **id]() -> std::function<void()> {
                // This id is the job's own string, copied out of the shared holder when the job
                // was created, so the job does not read the holder itself.
                service->creerEntrepot(v.nom, v.type, v.description, v.adresse, v.capacite, id);
                return [self, done] {
                    // The form is answered first: an empty optional means success, and the error
                    // handler passes a text instead. The list is refreshed afterwards if the
                    // screen still exists.
                    done(std::nullopt);
                    if (self) self->refreshView();
                };
            },
            [done](const QString& error) { done(error); });
    };
    openForm(new AddEditEntrepotDialog(std::nullopt, save, this));
}

void EntrepotsScreen::showEdit() {
    if (!selected_) return;
    EntrepotService* service = &services_.entrepotService();
    QPointer<EntrepotsScreen> self(this);
    // A copy fixed at opening. It stays the baseline of the edit even if selected_ is replaced by
    // a refresh while the form is open.
    const Entrepot record = *selected_;
    // The saves of this form, as patches of the copy it opened.
    auto session = std::make_shared<RecordPatchSession>();
    auto save = [service, self, record, session](const EntrepotFormValues& v, AddEditEntrepotDialog::Done done) {
        if (!self) return;
        // Built field by field: a field left empty in the form is cleared in the record.
        Entrepot e = record;
        e.nom = v.nom;
        e.type = v.type;
        e.adresse = v.adresse;
        e.description = v.description;
        e.capacite = v.capacite;
        self->action_.start(
            [service, self, record, e, session, done]() -> std::function<void()> {
                // The service gets the record as it was at opening together with the edited one,
                // so it can tell which fields changed. The session is the same object at each
                // press of this form, and a newly opened form starts a new one.
                service->modifierEntrepot(record, e, *session);
                return [self, done, id = e.id] {
                    done(std::nullopt);
                    if (!self) return;
                    // Read back from the service instead of reusing e, so the panel shows the
                    // record as the service holds it after the save.
                    self->selected_ = self->services_.entrepotService().getEntrepotById(id);
                    self->refreshView();
                };
            },
            [done](const QString& error) { done(error); });
    };
    openForm(new AddEditEntrepotDialog(record, save, this));
}

// Switches the selected warehouse between active and inactive, and confirms with a message once
// the service call has gone through. Without a selection nothing happens.
void EntrepotsScreen::toggleSelected() {
    if (!selected_) return;
    EntrepotService* service = &services_.entrepotService();
    QPointer<EntrepotsScreen> self(this);
    // Copied because selected_ may point at another warehouse by the time the job ends; the new
    // state, the id and the message all come from this copy.
    const Entrepot before = *selected_;
    const auto bascules = bascules_;
    action_.start(
        [service, self, before, bascules]() -> std::function<void()> {
            // The wanted state is fixed from the copy, so the service is told a definite state and
            // not a mere flip.
            const bool actif = !before.actif;
            // The key joins the id and the wanted state: an active warehouse with id "a" gives
            // "a|inactif", and switching it back on gives "a|actif", so the two directions stay
            // apart.
            bascules->executer(before.id + (actif ? "|actif" : "|inactif"), {},
                               [&] { service->definirActif(before.id, actif); });
            return [self, before] {
                if (!self) return;
                self->selected_ = self->services_.entrepotService().getEntrepotById(before.id);
                self->refreshView();
                const QString nom = "\"" + qs(before.nom) + "\"";
                // This is the state before the change, so true means that the warehouse has just
                // been deactivated.
                if (before.actif)
                    showMessage(self, nom + QString::fromUtf8(" désactivé"), MessageKind::warning);
                else
                    showMessage(self, nom + QString::fromUtf8(" activé"), MessageKind::success);
            };
        },
        [self](const QString& e) {
            if (self) showMessage(self, e, MessageKind::failure);
        });
}

// Asks for confirmation, clears the selection at once and then runs the deletion. If that fails,
// the selection is put back and the error shown.
void EntrepotsScreen::deleteSelected() {
    if (!selected_) return;
    // The copy is needed after selected_ is reset: its id for the deletion, and the whole record
    // to restore the selection on failure.
    const Entrepot target = *selected_;
    bool yes = false;
    if (services_.confirmDelete) {
        yes = services_.confirmDelete(target);
    } else {
        QDialog d(window());
        d.setObjectName("supprimerEntrepotDialog");
        d.setWindowTitle(QString::fromUtf8("Supprimer l'entrepôt"));
        auto* v = new QVBoxLayout(&d);
        v->addWidget(new QLabel(QString::fromUtf8("<b>Supprimer l'entrepôt</b>")));
        v->addWidget(new QLabel(QString::fromUtf8("Supprimer \"") + qs(target.nom) +
                                QString::fromUtf8("\" ?\nCette action est irréversible.")));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton("Annuler");
        auto* ok = new QPushButton("Supprimer");
        ok->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                              .arg(palette::hex(palette::kRouge)));
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        v->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
        connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        // exec() runs an event loop of its own, in which this screen can be deleted. The guard
        // then turns null and yes stays false, so the method returns before it touches a member.
        QPointer<EntrepotsScreen> guard(this);
        yes = d.exec() == QDialog::Accepted && guard;
    }
    if (!yes) return;
    // Cleared before the deletion starts, so the panel with its locations and comments is gone
    // while the record is being removed. The row itself stays in the list for as long as the
    // service still returns it.
    selected_.reset();
    refreshView();
    EntrepotService* service = &services_.entrepotService();
    QPointer<EntrepotsScreen> self(this);
    action_.start(
        [service, self, id = target.id]() -> std::function<void()> {
            service->supprimerEntrepot(id);
            return [self] {
                if (self) self->refreshView();
            };
        },
        [self, target](const QString& error) {
            if (!self) return;
            // The copy is restored without asking the service again, which brings the panel back
            // for the same warehouse.
            self->selected_ = target;
            self->refreshView();
            showMessage(self, "Erreur : " + error, MessageKind::failure);
        });
}

// Opens the cleanup page in the first way available: through the hook, on the nearest enclosing
// page stack, or as a window of its own. The way back is set to match, popping the stack in one
// case and closing the window in the other; a hook has to provide its own.
void EntrepotsScreen::showCleanup() {
    auto* page = new DuplicateEmplacementsCleanupScreen({.emplacements = services_.emplacements});
    if (services_.pushPage) {
        services_.pushPage(page);
        return;
    }
    // Climbs from the direct parent upwards, so with nested stacks the innermost one receives the
    // page.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            page->setBackAction([stack] { stack->pop(); });
            stack->push(page);
            return;
        }
    page->setAttribute(Qt::WA_DeleteOnClose);
    // The Qt::Window flag makes it a separate window although it has a parent, and the parent
    // deletes it if this screen goes first. Setting a parent hides a widget, so show() has to come
    // after it.
    page->setParent(this, Qt::Window);
    page->setBackAction([page] { page->close(); });
    page->resize(1000, 700);
    page->show();
}

// ---------------------------------------------------------------------------

EntrepotRightPanel::EntrepotRightPanel(const Entrepot& entrepot, const EntrepotsScreenServices& services,
                                       QWidget* parent)
    : QWidget(parent), entrepot_(entrepot) {
    // The header's widgets are created empty here and filled by setEntrepot() at the end, so the
    // texts are written in one place for the first display and for later updates. The locations
    // and comments below are bound to the id once and for all.
    setObjectName("rightPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);

    auto* card = new QFrame;
    card->setObjectName("headerCard");
    card->setStyleSheet("QFrame#headerCard { background: white; border-radius: 12px; }");
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    icon_ = new QLabel;
    icon_->setFixedSize(48, 48);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFont(AppTheme::iconFont(26));
    top->addWidget(icon_, 0, Qt::AlignTop);
    auto* mid = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nom_ = textLabel("", palette::kTexte, 18, QFont::Bold);
    nom_->setObjectName("nom");
    status_ = new QLabel;
    status_->setObjectName("statusBadge");
    nameRow->addWidget(nom_);
    nameRow->addWidget(status_);
    nameRow->addStretch();
    mid->addLayout(nameRow);
    details_ = new QWidget;
    details_->setObjectName("details");
    // Constructing the layout with details_ as parent installs it there. setEntrepot() fetches it
    // back through layout() and casts it to QHBoxLayout, so the type must stay the same.
    new QHBoxLayout(details_);
    details_->layout()->setContentsMargins(0, 0, 0, 0);
    details_->layout()->setSpacing(14);
    mid->addWidget(details_);
    top->addLayout(mid, 1);

    // For the buttons whose look is fixed. The toggle button is created apart, because its text,
    // icon and colour depend on the record's state.
    auto actionBtn = [](const char* name, const QString& text, const char* iconName, const QColor& colour) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(AppTheme::icon(iconName, colour, 16));
        // Each arg() replaces every occurrence of the lowest marker left, so the three colour
        // components fill both the normal and the hover rule; the two differ in opacity alone,
        // 0.08 against 0.18.
        b->setStyleSheet(QString("QPushButton { background: rgba(%1,%2,%3,0.08); color: %4; border-radius: 8px; "
                                 "padding: 6px 12px; font-weight: 600; } QPushButton:hover { background: rgba(%1,%2,%3,0.18); }")
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(palette::hex(colour)));
        return b;
    };
    auto* actions = new QVBoxLayout;
    auto* edit = actionBtn("editButton", "Modifier", "edit", palette::kBleu);
    connect(edit, &QPushButton::clicked, this, &EntrepotRightPanel::editRequested);
    actions->addWidget(edit);
    auto* actionsRow = new QHBoxLayout;
    toggle_ = new QPushButton;
    toggle_->setObjectName("toggleButton");
    connect(toggle_, &QPushButton::clicked, this, &EntrepotRightPanel::toggleRequested);
    auto* del = actionBtn("deleteButton", "Supprimer", "delete", palette::kRouge);
    connect(del, &QPushButton::clicked, this, &EntrepotRightPanel::deleteRequested);
    actionsRow->addWidget(toggle_);
    actionsRow->addWidget(del);
    actions->addLayout(actionsRow);
    top->addLayout(actions);
    cv->addLayout(top);
    description_ = new QLabel;
    description_->setObjectName("description");
    description_->setWordWrap(true);
    description_->setStyleSheet(QString("QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px; }")
                                    .arg(palette::hex(palette::kBleuPale), palette::hex(palette::kTexte)));
    cv->addWidget(description_);
    outer->addWidget(card);

    auto* section = textLabel("Emplacements", palette::kTexte, 15, QFont::DemiBold);
    section->setObjectName("sectionEmplacements");
    outer->addWidget(section);
    // A hook may supply the widget; either way it arrives without a parent and belongs to this
    // panel once it is added to the layout.
    locations_ = services.locationScreen
                     ? services.locationScreen(entrepot.id)
                     : new StockEmplacementScreen(entrepot.id, {.emplacements = services.emplacements,
                                                                .entrepots = services.entrepots,
                                                                .database = services.comments.database,
                                                                .refreshCounter = services.refreshCounter});
    // The id is part of the object name, so the location widgets of two warehouses can be told
    // apart while an old panel still waits for its deletion.
    locations_->setObjectName(qs("emp_" + entrepot.id));
    outer->addWidget(locations_, 1);

    // The pair of "entrepot" and the id tells the thread which record its comments belong to.
    comments_ = new CommentaireThread(services.comments, "entrepot", entrepot.id,
                                      QString::fromUtf8("Aucun commentaire pour l'instant."));
    comments_->setObjectName("commentaires");
    outer->addWidget(comments_);
    // Called once per panel. A later setEntrepot() does not load the comments again.
    comments_->loadCommentaires();
    // Must come last, since it writes to the labels, the details row and the toggle button created
    // above.
    setEntrepot(entrepot);
}

// Refreshes the header from a record without rebuilding the panel. The record must have the id the
// panel was created with, since the locations and comments are left as they are; refreshPanel()
// sees to that.
void EntrepotRightPanel::setEntrepot(const Entrepot& e) {
    entrepot_ = e;
    const bool pdv = estPdv(e);
    icon_->setText(AppTheme::iconText(pdv ? "storefront" : "warehouse"));
    icon_->setStyleSheet(QString("QLabel { color: %1; background: %2; border-radius: 10px; }")
                             .arg(palette::hex(pdv ? palette::kVert : palette::kBleu),
                                  palette::hex(pdv ? palette::kVertFond : palette::kBleuFond)));
    nom_->setText(qs(e.nom));
    status_->setText(e.actif ? QString::fromUtf8("● Actif") : QString::fromUtf8("● Inactif"));
    status_->setStyleSheet(QString("QLabel { color: %1; background: %2; border-radius: 9px; padding: 2px 8px; }")
                               .arg(palette::hex(e.actif ? palette::kVertFonce : palette::kRouge),
                                    e.actif ? palette::hex(palette::kVertFond) : QString("#FEF2F2")));
    auto* layout = static_cast<QHBoxLayout*>(details_->layout());
    // takeAt() hands over the item but leaves its widget alive, so both are released here, the
    // widget through the event loop. The closing stretch is an item without a widget, hence the
    // test.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Adds one icon and text pair to the row. The text label is named "infoMeta" so that details()
    // can tell it from the icon, which is a QLabel as well.
    auto meta = [layout](const char* iconName, const QString& text) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        h->addWidget(iconLabel(iconName, palette::kGrisTexte, 14));
        auto* l = textLabel(text, palette::kGrisTexte, 12);
        l->setObjectName("infoMeta");
        h->addWidget(l);
        layout->addWidget(w);
    };
    meta("sell", qs(e.code));
    meta(pdv ? "storefront" : "warehouse", pdv ? "Point de vente" : QString::fromUtf8("Dépôt"));
    // Code and type are shown for every record; address, manager and capacity appear when present,
    // so the row has two to five entries. An address that is set but empty counts as absent.
    if (e.adresse && !e.adresse->empty()) meta("place", qs(*e.adresse));
    if (e.responsableNom) meta("person", qs(*e.responsableNom));
    // Rounded to a whole number with halves away from zero: 12.4 shows "12 u." and 12.5 shows "13
    // u.". The test is for presence and not for the value, so a capacity of 0 shows "0 u.".
    if (e.capacite) meta("straighten", QString::number(EntrepotsScreen::capaciteArrondie(*e.capacite)) + " u.");
    // Pushes the entries to the left. It is removed with them at the next call and has to be added
    // again each time.
    layout->addStretch();
    description_->setText(qs(e.description.value_or("")));
    // Without a text the label is hidden, as its background and padding would otherwise show as an
    // empty box.
    description_->setVisible(e.description && !e.description->empty());
    // The button offers the opposite of the current state, so an active record gets the amber
    // "Désactiver" and an inactive one the blue "Activer".
    const QColor c = e.actif ? palette::kAmbre : palette::kBleu;
    toggle_->setText(e.actif ? QString::fromUtf8("Désactiver") : "Activer");
    toggle_->setIcon(AppTheme::icon(e.actif ? "block" : "check_circle", c, 16));
    toggle_->setStyleSheet(QString("QPushButton { background: rgba(%1,%2,%3,0.08); color: %4; border-radius: 8px; "
                                   "padding: 6px 12px; font-weight: 600; } QPushButton:hover { background: rgba(%1,%2,%3,0.18); }")
                               .arg(c.red())
                               .arg(c.green())
                               .arg(c.blue())
                               .arg(palette::hex(c)));
}

// Gives the texts of the details row from left to right, as they are displayed and not as the
// record holds them, so the capacity comes back rounded and with its unit.
QStringList EntrepotRightPanel::details() const {
    QStringList out;
    // Pending deletions of the previous row are already out of the layout.
    auto* layout = details_->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget())
            if (auto* l = w->findChild<QLabel*>("infoMeta")) out << l->text();
    return out;
}

}  // namespace tavrin::stocks
