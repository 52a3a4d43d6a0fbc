/*
 * Shows the restaurant's tables by status, as a grid to tap or as a plan to rearrange. load()
 * reads the tables and their open orders into tables_, commandes_ and salles_, and refreshView()
 * rebuilds the counters, room chips and cards from them, so a change of state is followed by
 * refreshView(). A tap goes through ouvrirTable(), which shows the table's order or creates one. A
 * drop on the plan goes through deposerTable() to sauvegarderPosition(), which stores the place
 * and then redraws. Work on the database runs through LatestLoad in two stages: one reads or
 * writes, and the function it returns updates the screen.
 */
#include "features/ventes/screens/vue_salle_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/posted_value_notifier.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/vue_salle_painters.h"
#include "features/ventes/services/commande_table.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/widgets/commande_details_modal.h"
#include "features/ventes/widgets/counter_dialog_support.h"

namespace tavrin::ventes {

namespace c = counter_colors;
using clients::TableSalle;

namespace {

// Shared by the card itself, the wrapping of the grid and the limits of the plan, so the three
// stay in step.
constexpr int kCardWidth = 140;
// The height kept free at the bottom of the plan when a card is placed. A card's real height
// varies, because the room and the order reference are optional lines.
constexpr int kCardHeightKept = 120;

// The strings are literals, so these pointers stay valid for the whole run.
struct StatutTableLook {
    const char* label;
    QRgb color;
    const char* icon;
};
// One place for the label, colour and icon of a status, used by the cards, the counters and the
// legend. The switch has no default, which lets the compiler point out a status added later. The
// return after it serves values outside the enum.
StatutTableLook statutTableLook(StatutTable s) {
    switch (s) {
        case StatutTable::libre: return {"Libre", 0xFF22C55E, "check_circle"};
        case StatutTable::occupee: return {"Occupée", 0xFFF59E0B, "people"};
        case StatutTable::pretePaiement: return {"À encaisser", 0xFFEF4444, "payments"};
    }
    return {"", 0xFF22C55E, "circle"};
}

// The label is read as rich text so that the icon can use its own font, hence the escaping of the
// text. The three values go into a single arg() call: chained calls would expand a "%1" found
// inside an earlier value.
QString salleIconLabelText(const char* icon, const QString& text) {
    return QStringLiteral("<span style=\"font-family:'%1';\">%2</span>&nbsp;%3")
        .arg(AppTheme::iconFontFamily(), AppTheme::iconText(icon), text.toHtmlEscaped());
}

// The fixed 56 by 56 size matches the box drawn in paintEvent, and it is square because
// paintTableShape() takes the circle's radius from the width.
class TableShapeWidget : public QWidget {
public:
    TableShapeWidget(clients::FormeTable forme, QColor color) : forme_(forme), color_(color) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintTableShape(p, QRectF(0, 0, 56, 56), forme_, color_);
    }

private:
    clients::FormeTable forme_;
    QColor color_;
};

}  // namespace

// One table: its status band, its shape, its name, its room and its order.
class VueSalleTableCard : public QWidget {
public:
    // The status and the order are passed in and fixed for the card's life. Any change to them
    // means building a new card, which refreshView() does. The handle adds the drag icon to the
    // band, and emphasised gives the stronger border of the card being dragged.
    VueSalleTableCard(const TableSalle& t, StatutTable statut, const std::optional<Commande>& cmd, bool handle,
                      bool emphasised, QWidget* parent = nullptr)
        : QWidget(parent), table_(t), emphasised_(emphasised) {
        setObjectName(QString::fromStdString("table_" + t.id));
        const auto look = statutTableLook(statut);
        color_ = QColor::fromRgba(look.color);
        setFixedWidth(kCardWidth);
        setAttribute(Qt::WA_StyledBackground, false);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(3, 3, 3, 8);
        v->setSpacing(4);
        auto* band = new QLabel(salleIconLabelText(look.icon, look.label) +
                                (handle ? QStringLiteral("&nbsp;&nbsp;<span style=\"font-family:'%1';\">%2</span>")
                                              .arg(AppTheme::iconFontFamily(), AppTheme::iconText("drag_indicator"))
                                        : QString()));
        band->setObjectName("statut");
        // The band's text is HTML with an icon in it, so the bare label is kept here for whoever
        // needs to read it.
        band->setProperty("plain", QString(look.label));
        QColor tint = color_;
        tint.setAlphaF(0.12);
        band->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 6px; padding: 3px 6px; font-weight: bold;")
                                .arg(color_.name()).arg(color_.red()).arg(color_.green()).arg(color_.blue()));
        v->addWidget(band);
        auto* shape = new TableShapeWidget(t.forme, color_);
        v->addWidget(shape, 0, Qt::AlignHCenter);
        // Created empty so that the text can be cut with the metrics of the label's own font. A
        // name wider than 140 - 16 = 124 pixels ends in an ellipsis.
        auto* nom = counterLabel({}, 14, c::ink, true);
        nom->setObjectName("nom");
        nom->setAlignment(Qt::AlignCenter);
        nom->setText(nom->fontMetrics().elidedText(QString::fromStdString(t.nom), Qt::ElideRight, kCardWidth - 16));
        v->addWidget(nom);
        if (t.salleNom) {
            auto* salle = counterLabel(QString::fromStdString(*t.salleNom), 11, c::muted);
            salle->setObjectName("salle");
            salle->setAlignment(Qt::AlignCenter);
            v->addWidget(salle);
        }
        if (cmd) {
            auto* ref = new QLabel(QString::fromStdString(cmd->reference));
            ref->setObjectName("reference");
            ref->setAlignment(Qt::AlignCenter);
            ref->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 6px; padding: 2px;")
                                   .arg(color_.name()).arg(color_.red()).arg(color_.green()).arg(color_.blue()));
            v->addWidget(ref);
        }
        // Gives the card its real height at once. The grid reads height() before any layout pass
        // to find where the next row starts.
        adjustSize();
    }
    const TableSalle& table() const { return table_; }
    // Only one of the two is set on a card: onTap by the grid, onDragStart by the plan. The copy
    // that follows the mouse has neither.
    std::function<void()> onTap;
    std::function<void(VueSalleTableCard*, QPoint grab)> onDragStart;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = color_;
        if (!emphasised_) border.setAlphaF(0.5);
        const double w = emphasised_ ? 2.5 : 1.5;
        p.setPen(QPen(border, w));
        p.setBrush(Qt::white);
        // The pen is centred on the edge, so the rectangle shrinks by half its width, 0.75 for a
        // 1.5 border. Otherwise the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
    }
    // The base handler is not called, so the press stays accepted and does not travel on to the
    // parent. The release then comes back to this card.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        if (onDragStart) onDragStart(this, e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the card cancels the tap.
        if (e->button() == Qt::LeftButton && onTap && rect().contains(e->position().toPoint())) onTap();
    }

private:
    // A copy, because the screen's tables_ is replaced on a load while this card is still on
    // display.
    TableSalle table_;
    bool emphasised_;
    QColor color_;
};

// The plan: the grid, and the cards at their stored places, draggable.
class VueSallePlan : public QWidget {
public:
    explicit VueSallePlan(VueSalleScreen* screen) : screen_(screen) {
        setObjectName("plan");
        setMouseTracking(false);
    }
    // Takes over the cards, which arrive without a parent. The old ones are hidden and detached
    // now and deleted later from the event loop, since one of them may still be handling an event.
    void setTables(std::vector<VueSalleTableCard*> cards) {
        for (auto* old : cards_) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        cards_ = std::move(cards);
        for (auto* card : cards_) {
            card->setParent(this);
            card->onDragStart = [this](VueSalleTableCard* c, QPoint grab) { beginDrag(c, grab); };
            // Changing the parent hides a widget, so it has to be shown again.
            card->show();
        }
        place();
    }
    // Keeps the card's top left corner where the card fits. In a plan of 1000 by 600, x stays
    // within 0 to 860 and y within 0 to 480. The inner max() matters when the plan is smaller than
    // a card, because std::clamp needs its upper limit not to be below the lower one.
    QPointF clamp(QPointF p) const {
        return {std::clamp(p.x(), 0.0, std::max(0.0, double(width() - kCardWidth))),
                std::clamp(p.y(), 0.0, std::max(0.0, double(height() - kCardHeightKept)))};
    }
    // Limits only where the card is shown, not the stored position. A table stored at x 1200
    // appears at 860 in a plan 1000 wide and returns to 1200 once the plan is 1400 wide.
    void place() {
        for (auto* card : cards_) {
            const auto at = clamp({card->table().posX, card->table().posY});
            card->move(at.toPoint());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(c::panel));
        paintPlanGrid(p, size());
    }
    // The cards are often set before the plan has its final size, so they are placed again each
    // time it changes.
    void resizeEvent(QResizeEvent*) override { place(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // The position is in the plan's coordinates and grab_ in the card's, so the difference is
        // the card's corner. The copy stays under the point where it was picked up.
        if (ghost_) ghost_->move((e->position() - grab_).toPoint());
    }
    // Ends the drag that beginDrag() started. The id is copied and the drag state cleared before
    // the screen is told, because saving leads to a rebuild of the cards. The original card has
    // not moved: it shows its new place once the save has come back. A press released without a
    // move takes the same path, with the card's current corner.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragged_) return;
        const std::string id = dragged_->table().id;
        const QPointF corner = e->position() - grab_;
        // Setting a null effect also deletes the previous one, and the card is opaque again.
        dragged_->setGraphicsEffect(nullptr);
        dragged_ = nullptr;
        delete ghost_;
        ghost_ = nullptr;
        releaseMouse();
        screen_->deposerTable(id, corner);
    }

private:
    // Fades the original card and lets a copy follow the mouse, so the table's old place stays
    // visible during the drag. The copy is a child of the plan but not part of cards_, so place()
    // leaves it alone and the release deletes it.
    void beginDrag(VueSalleTableCard* card, QPoint grab) {
        dragged_ = card;
        grab_ = grab;
        auto* fade = new QGraphicsOpacityEffect(card);
        fade->setOpacity(0.3);
        card->setGraphicsEffect(fade);
        ghost_ = new VueSalleTableCard(card->table(), screen_->statutTable(card->table()),
                                       screen_->commandeTable(card->table()), true, true, this);
        ghost_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost_->move(card->pos());
        ghost_->show();
        ghost_->raise();
        // The press went to the card, so without the grab the moves and the release would go there
        // too and the plan would not see them.
        grabMouse();
    }

    VueSalleScreen* screen_;
    std::vector<VueSalleTableCard*> cards_;
    VueSalleTableCard* dragged_ = nullptr;
    VueSalleTableCard* ghost_ = nullptr;
    QPointF grab_;
};

// Builds the fixed frame once: top bar, room chips, stacked pages and legend. refreshView() writes
// to nearly all of these widgets, so it and the first load come last.
VueSalleScreen::VueSalleScreen(CashScreenServices services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName("vueSalleScreen");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* top = new QWidget;
    top->setObjectName("topBar");
    top->setStyleSheet(QStringLiteral("QWidget#topBar { background: white; border-bottom: 1px solid %1; }").arg(cssColor(c::border)));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(20, 12, 20, 12);
    auto* title = new QLabel(salleIconLabelText("table_restaurant", "Plan de salle"));
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    topRow->addWidget(title);
    topRow->addStretch(1);
    // The loop index is both the status value and the place in counters_, and refreshView() counts
    // the same way. A new status needs the loops and both arrays extended.
    for (int s = 0; s < 3; ++s) {
        const auto look = statutTableLook(static_cast<StatutTable>(s));
        const QColor col = QColor::fromRgba(look.color);
        counters_[s] = new QLabel("0");
        counters_[s]->setObjectName(QStringLiteral("count_%1").arg(s));
        // The counter shows only a dot and a number, so the tooltip carries the name of the
        // status.
        counters_[s]->setToolTip(look.label);
        counters_[s]->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 10px; padding: 3px 10px; font-weight: bold;")
                                        .arg(col.name()).arg(col.red()).arg(col.green()).arg(col.blue()));
        topRow->addWidget(counters_[s]);
    }
    modeButton_ = new QPushButton;
    modeButton_->setObjectName("modeButton");
    connect(modeButton_, &QPushButton::clicked, this, &VueSalleScreen::toggleRepositionnement);
    topRow->addWidget(modeButton_);
    auto* actualiser = new QPushButton("⟳  Actualiser");
    actualiser->setObjectName("actualiserButton");
    connect(actualiser, &QPushButton::clicked, this, [this] { load(false); });
    topRow->addWidget(actualiser);
    col->addWidget(top);

    roomTabs_ = new QWidget;
    roomTabsLayout_ = new QHBoxLayout(roomTabs_);
    roomTabsLayout_->setContentsMargins(20, 8, 20, 8);
    col->addWidget(roomTabs_);

    // refreshView() selects pages by index, so the order of the addWidget() calls is fixed: 0
    // loading, 1 empty, 2 grid, 3 plan.
    body_ = new QStackedWidget;
    auto* loadingPage = counterLabel("Chargement…", 14, c::muted);
    loadingPage->setAlignment(Qt::AlignCenter);
    body_->addWidget(loadingPage);
    auto* empty = new QWidget;
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch(1);
    auto* emptyIcon = new QLabel(AppTheme::iconText("table_restaurant"));
    emptyIcon->setFont(AppTheme::iconFont(56));
    emptyIcon->setAlignment(Qt::AlignCenter);
    ev->addWidget(emptyIcon);
    emptyText_ = counterLabel({}, 16, c::ink, true);
    emptyText_->setObjectName("emptyText");
    emptyText_->setAlignment(Qt::AlignCenter);
    ev->addWidget(emptyText_);
    auto* hint = counterLabel("Créez des tables depuis le module Clients", 13, c::muted);
    hint->setAlignment(Qt::AlignCenter);
    ev->addWidget(hint);
    ev->addStretch(1);
    body_->addWidget(empty);
    auto* gridScroll = new QScrollArea;
    gridScroll->setWidgetResizable(true);
    gridScroll->setFrameShape(QFrame::NoFrame);
    // This widget has no layout. refreshView() places the cards by hand and sets the minimum
    // height that makes the area scroll.
    grid_ = new QWidget;
    grid_->setObjectName("grille");
    gridScroll->setWidget(grid_);
    body_->addWidget(gridScroll);
    plan_ = new VueSallePlan(this);
    body_->addWidget(plan_);
    col->addWidget(body_, 1);

    auto* legend = new QWidget;
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(20, 8, 20, 8);
    for (int s = 0; s < 3; ++s) {
        const auto look = statutTableLook(static_cast<StatutTable>(s));
        legendRow->addWidget(counterLabel(QStringLiteral("●  ") + look.label, 12, look.color));
    }
    legendRow->addStretch(1);
    col->addWidget(legend);

    // A hidden screen ignores the signal. The reload is silent, so the cards stay in view instead
    // of giving way to the loading page.
    refreshWatch_ = services_.refresh().listen([this](const int&) {
        if (isVisible()) load(true);
    });
    refreshView();
    load(false);
}

VueSalleScreen::~VueSalleScreen() = default;

// Reads the tables and orders afresh. A silent load leaves the current content up until the new
// data is there, while the other kind shows the loading page first.
void VueSalleScreen::load(bool silent) {
    if (!silent) {
        loading_ = true;
        refreshView();
    }
    IsarDatabaseService* db = &services_.db();
    CommandesService* commandes = &services_.commandesService();
    // The first stage works on local values and the two service pointers. The screen's members
    // change only in the function it returns, all together, so the view is not drawn from new
    // tables and old orders.
    load_.start(
        [this, db, commandes]() -> std::function<void()> {
            auto tables = db->getTablesSalle();
            std::vector<Commande> ouvertes;
            // An order holds its table only while it is neither cancelled, invoiced nor paid. The
            // status of a table rests entirely on this selection.
            for (auto& cmd : commandes->getCommandes())
                if (cmd.tableId && cmd.statut != StatutCommande::annulee && cmd.statut != StatutCommande::facturee &&
                    !cmd.estPayee())
                    ouvertes.push_back(std::move(cmd));
            // The set sorts the room names and drops duplicates, giving the order of the chips.
            // Tables without a room add nothing.
            std::set<std::string> names;
            for (const auto& t : tables)
                if (t.salleNom) names.insert(*t.salleNom);
            return [this, tables = std::move(tables), ouvertes = std::move(ouvertes),
                    salles = std::vector<std::string>(names.begin(), names.end())]() mutable {
                tables_ = std::move(tables);
                commandes_ = std::move(ouvertes);
                salles_ = std::move(salles);
                // The selected room may have lost its last table. It would have no chip any more,
                // so the choice falls back to all rooms.
                if (salle_ && std::find(salles_.begin(), salles_.end(), *salle_) == salles_.end()) salle_.reset();
                loading_ = false;
                refreshView();
            };
        },
        [this](const QString&) {
            // A failed load also ends the loading state. The tables and orders read earlier are
            // left as they were.
            loading_ = false;
            refreshView();
        });
}

// One order that is ready or delivered is enough to make the table payable, wherever it stands in
// the list. With one order still in preparation and one delivered the result is pretePaiement,
// with only the first it is occupee, and with none libre.
StatutTable VueSalleScreen::statutTable(const TableSalle& t) const {
    bool any = false;
    for (const auto& cmd : commandes_) {
        if (cmd.tableId != t.id) continue;
        any = true;
        if (cmd.statut == StatutCommande::prete || cmd.statut == StatutCommande::livree) return StatutTable::pretePaiement;
    }
    return any ? StatutTable::occupee : StatutTable::libre;
}

// With several open orders on one table, the first in the order of commandes_ is returned,
// whichever of them decided the status.
std::optional<Commande> VueSalleScreen::commandeTable(const TableSalle& t) const {
    for (const auto& cmd : commandes_)
        if (cmd.tableId == t.id) return cmd;
    return std::nullopt;
}

std::vector<TableSalle> VueSalleScreen::tablesFiltrees() const {
    if (!salle_) return tables_;
    std::vector<TableSalle> out;
    for (const auto& t : tables_)
        if (t.salleNom == salle_) out.push_back(t);
    return out;
}

// An empty value selects all rooms. This runs from a chip's click, and the refresh replaces that
// very chip.
void VueSalleScreen::selectSalle(const std::optional<std::string>& salle) {
    salle_ = salle;
    refreshView();
}

void VueSalleScreen::toggleRepositionnement() {
    repositionnement_ = !repositionnement_;
    refreshView();
}

// Redraws everything from the members, so it can be called after any change and as often as
// needed. The steps common to all pages come first. Then one page is chosen: loading wins over
// empty, and empty over the plan or the grid.
void VueSalleScreen::refreshView() {
    int counts[3] = {0, 0, 0};
    // Counts tables_ and not the filtered list: the counters cover all rooms, whatever chip is
    // selected.
    for (const auto& t : tables_) ++counts[static_cast<int>(statutTable(t))];
    for (int s = 0; s < 3; ++s) counters_[s]->setText(QStringLiteral("● %1").arg(counts[s]));
    modeButton_->setText(repositionnement_ ? "✔  Terminer" : "✥  Repositionner");
    modeButton_->setStyleSheet(repositionnement_
                                   ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px 12px; }").arg(cssColor(c::blue))
                                   : QString());

    // Room chips
    // A chip may be the sender of the click being handled: detach it now, delete it later.
    while (auto* item = roomTabsLayout_->takeAt(0)) {
        // The stretch at the end of the row is an item without a widget. It has nothing to detach
        // and only the item is deleted.
        if (auto* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    roomTabs_->setVisible(!salles_.empty());
    auto chip = [this](const QString& text, const std::optional<std::string>& salle, const QString& name) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        // Compares optionals, so "Toutes", which carries no room, is on exactly when no room is
        // selected.
        const bool on = salle_ == salle;
        if (salle) b->setIcon(AppTheme::icon("meeting_room", on ? QColor(Qt::white) : QColor::fromRgba(c::ink), 16));
        b->setCheckable(true);
        b->setChecked(on);
        b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 14px; padding: 5px 14px; }"
                                        "QPushButton:checked { background: %3; color: white; border-color: %3; }")
                             .arg(cssColor(c::ink), cssColor(c::border), cssColor(c::blue)));
        // The room is captured by value. The parameter is a reference that ends with the call, and
        // salles_ itself is replaced on each load.
        connect(b, &QPushButton::clicked, this, [this, salle] { selectSalle(salle); });
        roomTabsLayout_->addWidget(b);
        b->show();
    };
    if (!salles_.empty()) {
        chip("Toutes", std::nullopt, "salle_toutes");
        for (std::size_t i = 0; i < salles_.size(); ++i)
            chip(QString::fromStdString(salles_[i]), salles_[i],
                 QStringLiteral("salle_%1").arg(i));
        roomTabsLayout_->addStretch(1);
    }

    const auto shown = tablesFiltrees();
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (shown.empty()) {
        emptyText_->setText(salle_ ? "Aucune table dans \"" + QString::fromStdString(*salle_) + "\""
                                   : QStringLiteral("Aucune table configurée"));
        body_->setCurrentIndex(1);
        return;
    }
    if (repositionnement_) {
        std::vector<VueSalleTableCard*> cards;
        // Created without a parent because setTables() adopts them. They carry the drag handle,
        // and no onTap is set, so a tap does not open an order while tables are being moved.
        for (const auto& t : shown) cards.push_back(new VueSalleTableCard(t, statutTable(t), commandeTable(t), true, false));
        plan_->setTables(std::move(cards));
        body_->setCurrentIndex(3);
        return;
    }
    // Grid: the cards flow left to right, 16 apart, wrapping at the width.
    for (auto* old : grid_->findChildren<VueSalleTableCard*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Leaves 20 on each side. Before the first layout the body may have no width, and 1280 stands
    // in for it. The lower limit makes room for at least one card.
    const int avail = std::max(kCardWidth, (body_->width() > 0 ? body_->width() : 1280) - 40);
    int x = 20, y = 20, rowH = 0;
    for (const auto& t : shown) {
        // The card is a direct child of grid_, which is how the cleanup above finds it at the next
        // refresh.
        auto* card = new VueSalleTableCard(t, statutTable(t), commandeTable(t), false, false, grid_);
        // Holds its own copy of the table, since tables_ may have been replaced by the time of the
        // tap.
        card->onTap = [this, t] { ouvrirTable(t); };
        // With a body 700 wide, avail is 660. Cards stand at 20, 176, 332 and 488, and a fifth at
        // 644 would end at 784, past 680, so it starts a new row.
        if (x + kCardWidth > avail + 20 && x > 20) {
            x = 20;
            y += rowH + 16;
            rowH = 0;
        }
        card->move(x, y);
        card->show();
        x += kCardWidth + 16;
        // Cards differ in height, so the next row starts below the tallest one of this row.
        rowH = std::max(rowH, card->height());
    }
    // The scroll area knows the content's height only through this value, which ends with a margin
    // of 20.
    grid_->setMinimumHeight(y + rowH + 20);
    body_->setCurrentIndex(2);
}

// An occupied table shows its order to any logged-in user. Only a free table leads to a new order,
// which takes an administrator or the right to create one. Without a user nothing happens.
void VueSalleScreen::ouvrirTable(const TableSalle& t) {
    const auto& user = services_.userService().currentUser();
    if (!user) return;
    if (statutTable(t) != StatutTable::libre) {
        if (const auto cmd = commandeTable(t)) afficherModalCommande(*cmd);
        return;
    }
    if (!user->isAdmin && !user->hasFeaturePermission("pos", "commande_creer")) {
        showMessage(this, "Vous n'avez pas le droit de créer une commande.", MessageKind::warning);
        return;
    }
    IsarDatabaseService* db = &services_.db();
    // The draft's id is drawn once per table and kept until the tap goes
    // through, with its action key: tapped again after a lost answer, the
    // server answers the draft the first tap made, never a second one.
    auto [attendu, nouveau] = brouillonsEnAttente_.try_emplace(t.id);
    // The flag is true only when the entry was just inserted. A tap that finds an earlier attempt
    // still pending leaves its id in place.
    if (nouveau) attendu->second = IsarDatabaseService::generateId("commande");
    // Static, so it is shared by all instances of the screen and outlives each of them. The work
    // below can use it even if the page is closed meanwhile.
    static LanActionsParDocument ouvertures;
    QPointer<VueSalleScreen> self(this);
    // The first stage uses only the copies it captured, among them the user as of the tap. The
    // page may be gone when the result arrives, so both callbacks check self first.
    LatestLoad(this).start(
        [self, db, t, acteur = *user, commandeId = attendu->second]() -> std::function<void()> {
            Commande cmd;
            ouvertures.executer(t.id, {}, [&] { cmd = ouvrirCommandeTable(*db, acteur, t.id, commandeId); });
            return [self, cmd, tableId = t.id] {
                if (!self) return;
                // Cleared on success only. After a failure the id stays for the next tap, and once
                // this order is closed a later one on the same table gets a new id.
                self->brouillonsEnAttente_.erase(tableId);
                // The order exists by now even if the user has moved to another page. In that case
                // no dialog is opened over it.
                if (self->isVisible()) self->afficherModalCommande(cmd);
            };
        },
        [self](const QString& e) {
            if (self) showMessage(self, "Erreur: " + e, MessageKind::failure);
        });
}

// Both connections lead to a silent reload, so the table's status follows what is done in the
// dialog. onChanged is a plain callback and needs the QPointer, while the signal is disconnected
// by Qt when the screen is destroyed.
void VueSalleScreen::afficherModalCommande(const Commande& cmd) {
    QPointer<VueSalleScreen> self(this);
    auto* modal = CommandeDetailsModal::show(this, cmd, services_, {.onChanged = [self] {
                                                                         if (self) self->load(true);
                                                                     }});
    connect(modal, &QDialog::finished, this, [this] {
        if (isVisible()) load(true);
    });
}

// Takes the corner in the plan's coordinates and limits it like place() does, so the stored
// position is one the plan can show. A corner at (930, -12) in a plan of 1000 by 600 is stored as
// (860, 0). If a reload has removed the table since the drag began, the drop is ignored.
void VueSalleScreen::deposerTable(const std::string& tableId, QPointF pos) {
    const auto at = plan_->clamp(pos);
    for (const auto& t : tables_)
        if (t.id == tableId) {
            sauvegarderPosition(t, at.x(), at.y());
            return;
        }
}

// Works on a copy, so tables_ keeps the old position until the write has succeeded.
void VueSalleScreen::sauvegarderPosition(const TableSalle& t, double x, double y) {
    IsarDatabaseService* db = &services_.db();
    TableSalle moved = t;
    moved.posX = x;
    moved.posY = y;
    moved.updatedAt = MongoSyncService::now();
    // Only the position goes, onto the table as stored: a rename or a room
    // change made on another machine since the plan was read stays, and a
    // table removed meanwhile is not brought back.
    const RecordPatch patch =
        RecordPatch::entre(patch_collections::kTablesSalle, t.id, t.toJson(), moved.toJson(),
                           RecordPatchKinds::instance().spec(patch_collections::kTablesSalle));
    QPointer<VueSalleScreen> self(this);
    LatestLoad(this).start(
        [db, patch, self]() -> std::function<void()> {
            // Gives back the records as written. If there is none, or it is not an object, ecrite
            // stays empty and the plan is left as it is.
            const auto ecrits = appliquerModifications(*db, {patch});
            std::optional<TableSalle> ecrite;
            if (!ecrits.empty() && ecrits.front().is_object()) ecrite = TableSalle::fromJson(ecrits.front());
            return [self, ecrite] {
                if (!self || !ecrite) return;
                // Takes the whole stored table and not just the two coordinates, so changes made
                // elsewhere show up as well. If the table has left tables_ meanwhile, nothing is
                // added.
                for (auto& t : self->tables_)
                    if (t.id == ecrite->id) t = *ecrite;
                self->refreshView();
            };
        },
        [self](const QString& e) {
            if (!self) return;
            showMessage(self, e, MessageKind::failure);
            // Reads the stored state again, so the plan shows the place the database holds and not
            // the one attempted.
            self->load(true);
        });
}

// Makes the screen available to the module registry under its id. Each opening builds a new screen
// without a parent, which passes to the caller, and with the default services.
void registerVueSalleScreen(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "VueSalleScreen", .factory = [](const OpenModuleAction&) { return new VueSalleScreen; }});
}

}  // namespace tavrin::ventes
