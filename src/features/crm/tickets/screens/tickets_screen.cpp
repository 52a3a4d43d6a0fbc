/*
 * Shows the tickets as a searchable, filterable list of painted cards, with totals above and a
 * button to create one. Every change ends in redraw(): a load replaces the rows, applyFilters()
 * turns them into a list of positions, and redraw() hands both to the model and picks the visible
 * page. The model and the delegate own no tickets; they read the screen's rows through a pointer,
 * so positions and rows must be replaced together. Two animations feed the painting, one for cards
 * coming in and one for the chips' colours. Callbacks that may arrive late hold a QPointer and do
 * nothing once the screen is gone.
 */
#include "features/crm/tickets/screens/tickets_screen.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/refresh_follower.h"
#include "features/crm/services/crm_rights.h"
#include "features/crm/tickets/screens/ticket_detail_screen.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/crm/widgets/crm_screen_parts.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::crm {

// A view on rows that belong to the screen: it keeps a pointer to them and its own copy of the
// positions to show, in display order.
class TicketListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The rows must outlive the model's use of them and every position must lie within them. The
    // reset brackets make the view drop what it knew of the old rows before it asks again.
    void set(const TicketSearchRows* rows, std::vector<std::size_t> shown) {
        beginResetModel();
        rows_ = rows;
        shown_ = std::move(shown);
        endResetModel();
    }
    // Goes from the row on display to the position in the loaded rows: with shown_ {4, 0}, row 0
    // is ticket 4. A row out of range throws, whereas a position beyond the tickets is not
    // checked.
    const Ticket& at(int i) const { return rows_->tickets[shown_.at(static_cast<std::size_t>(i))]; }
    int rowCount(const QModelIndex& p = {}) const override {
        // Zero before the first set(), when there are no rows yet, and zero below a valid index,
        // because a list has no children.
        return p.isValid() || !rows_ ? 0 : static_cast<int>(shown_.size());
    }
    QVariant data(const QModelIndex& i, int role) const override {
        // The delegate takes the whole ticket from at() and paints that; the number is given here
        // as the plain text of the row.
        if (role == Qt::DisplayRole && i.isValid()) return QString::fromStdString(at(i.row()).numero);
        return {};
    }

private:
    const TicketSearchRows* rows_ = nullptr;
    std::vector<std::size_t> shown_;
};

namespace {

// Alpha runs from 0 to 255, so the 26 used for the chips' backgrounds is about a tenth of full
// strength.
QColor ticketsScrTint(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

// A rounded chip: icon and label, in fg on bg; returns its width.
double ticketsScrChip(QPainter* p, double x, double y, std::string_view icon, const QString& label, const QColor& fg,
                      const QColor& bg, const QFont& base, bool alignRight = false) {
    QFont f = base;
    f.setPixelSize(11);
    f.setBold(true);
    // The icon takes 22 px with its margin and the right margin 6, so 30 leaves the label its own
    // width plus 2 px to spare.
    const double w = 30 + QFontMetricsF(f).horizontalAdvance(label);
    // With alignRight, x is the right edge and the chip grows to the left, so the caller need not
    // know the width beforehand.
    const QRectF r(alignRight ? x - w : x, y, w, 22);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(r, 11, 11);
    p->setFont(AppTheme::iconFont(13));
    p->setPen(fg);
    p->drawText(QRectF(r.left() + 6, r.top(), 16, r.height()), Qt::AlignCenter, AppTheme::iconText(icon));
    p->setFont(f);
    p->drawText(r.adjusted(22, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
    return w;
}

// Paints a card straight from the ticket. It asks the screen how far each card has come in, so
// both the model and the screen must outlive it.
class TicketCardDelegate : public QStyledItemDelegate {
public:
    TicketCardDelegate(TicketListModel* model, const TicketsScreen* screen, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), screen_(screen) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The height is fixed and paint() relies on it: 168 less the 6 px above and below leaves a
        // card of 156. The rows inside end at 12 + 30 + 40 + 36 + 22 = 140, which leaves 16 at the
        // bottom. A taller row needs a larger number here.
        return {option.rect.width(), 168};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Ticket& t = model_->at(index.row());
        const QColor pc = ticketColor(prioriteTicketColor(t.priorite));
        const QColor sc = ticketColor(statutTicketColor(t.statut));
        const TypeTicket type = ticketTypeOf(t.typeId);
        const QColor tc = ticketColor(typeTicketColor(type));
        const QColor primary = QColor::fromRgba(AppTheme::primary);
        // Opacity, shift, clip and fonts are all changed below; without the matching restore()
        // they would carry over to the next card.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Runs from 0 to 1. At 0.5 the card is half transparent and sits 10 px below its place; at
        // 1 it is opaque and in place.
        const double entry = screen_->cardEntry(index.row());
        p->setOpacity(entry);
        p->translate(0, 20 * (1 - entry));
        const QRectF carte = QRectF(option.rect).adjusted(16, 6, -16, -6);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 12, 12);
        p->fillPath(chemin, Qt::white);
        // The clip makes the 5 px priority stripe follow the rounded corners. It is lifted before
        // the border is drawn, or the outer half of that line would be cut off.
        p->setClipPath(chemin);
        p->fillRect(QRectF(carte.left(), carte.top(), 5, carte.height()), pc);
        p->setClipping(false);
        p->setPen(QPen(QColor(0xE6, 0xE8, 0xEC), 1));
        p->setBrush(Qt::NoBrush);
        p->drawPath(chemin);
        // Leaves 20 px on the left, which includes the stripe, and 16 px on the right.
        const double x = carte.left() + 20, w = carte.width() - 36;
        double y = carte.top() + 12;
        QFont f = option.font;
        f.setPixelSize(12);
        f.setBold(true);
        const QString numero = QString::fromStdString(t.numero);
        const double nw = QFontMetricsF(f).horizontalAdvance(numero) + 16;
        p->setPen(Qt::NoPen);
        p->setBrush(ticketsScrTint(primary, 26));
        p->drawRoundedRect(QRectF(x, y, nw, 22), 6, 6);
        p->setFont(f);
        p->setPen(primary);
        p->drawText(QRectF(x, y, nw, 22), Qt::AlignCenter, numero);
        ticketsScrChip(p, x + nw + 8, y, prioriteTicketIcon(t.priorite), ticketText(prioriteTicketLabel(t.priorite)), pc,
                       ticketsScrTint(pc, 26), option.font);
        // Starts from the right edge of the content and is filled with the status colour, while
        // the priority chip beside the number has only a tint.
        ticketsScrChip(p, x + w, y, statutTicketIcon(t.statut), ticketText(statutTicketLabel(t.statut)), Qt::white, sc,
                       option.font, true);
        y += 30;
        QFont s = option.font;
        s.setPixelSize(15);
        s.setBold(true);
        p->setFont(s);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        const QRectF sujet(x, y, w, 40);
        // The box has room for two lines. The text is cut as if it were one line of twice the
        // width less 20 px, since wrapping at words wastes some room: with w at 400 it is
        // shortened beyond 780 px.
        p->drawText(sujet, Qt::TextWordWrap | Qt::AlignTop,
                    QFontMetricsF(s).elidedText(QString::fromStdString(t.sujet), Qt::ElideRight, w * 2 - 20));
        y += 40;
        QFont d = option.font;
        d.setPixelSize(12);
        p->setFont(d);
        p->setPen(QColor(0x6B, 0x72, 0x80));
        p->drawText(QRectF(x, y, w, 32), Qt::TextWordWrap | Qt::AlignTop,
                    QFontMetricsF(d).elidedText(QString::fromStdString(t.description), Qt::ElideRight, w * 2 - 20));
        y += 36;
        // cx is where the next item of the bottom row starts; the chip returns its width, so the
        // row follows labels of any length.
        double cx = x + ticketsScrChip(p, x, y, typeTicketIcon(type), ticketText(typeTicketLabel(type)), tc,
                                       ticketsScrTint(tc, 26), option.font) + 12;
        // Draws an icon and a text, then moves cx on by the width really drawn and not by maxW. A
        // short name therefore leaves no gap before the date.
        const auto info = [&](const char* icon, const QString& text, double maxW) {
            p->setFont(AppTheme::iconFont(14));
            p->setPen(QColor(0x8A, 0x8A, 0x8A));
            p->drawText(QRectF(cx, y, 16, 22), Qt::AlignCenter, AppTheme::iconText(icon));
            p->setFont(d);
            const QString shown = QFontMetricsF(d).elidedText(text, Qt::ElideRight, maxW);
            p->drawText(QRectF(cx + 18, y, maxW, 22), Qt::AlignVCenter | Qt::AlignLeft, shown);
            cx += 18 + QFontMetricsF(d).horizontalAdvance(shown) + 12;
        };
        // Without a client the date takes this place, because cx has not moved.
        if (t.clientNom) info("person", QString::fromStdString(*t.clientNom), 180);
        info("schedule", ticketShortDateText(t.dateCreation), 80);
        if (t.estEnRetard())
            ticketsScrChip(p, x + w, y, "warning", QStringLiteral("Retard"), Qt::white, QColor(0xEF, 0x44, 0x44),
                           option.font, true);
        p->restore();
    }

private:
    TicketListModel* model_;
    const TicketsScreen* screen_;
};

// The order of the status chips. The constructor creates them in this order and styleChips() finds
// the status of a chip by its index, so both have to use this one list.
const std::vector<StatutTicket>& ticketsScrStatuts() {
    static const std::vector<StatutTicket> s{StatutTicket::nouveau, StatutTicket::enCours, StatutTicket::enAttente,
                                             StatutTicket::resolu,  StatutTicket::ferme,   StatutTicket::annule};
    return s;
}

}  // namespace

TicketsScreen::TicketsScreen(TicketScreensServices services, PostedValueNotifier<int>* refreshCounter, QWidget* parent)
    : QWidget(parent),
      services_(services),
      refreshCounter_(refreshCounter),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    // The style sheet below selects by this name. A QWidget subclass paints a style sheet
    // background only with WA_StyledBackground set.
    setObjectName("ticketsScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#ticketsScreen { background: #F4F6FA; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName("ticketsBar");
    bar->setStyleSheet("QWidget#ticketsBar { background: #006699; } QToolButton { border: none; }");
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(20, 12, 12, 12);
    title_ = new QLabel;
    title_->setObjectName("ticketsTitle");
    title_->setStyleSheet("color: white; font-size: 20px; font-weight: 700;");
    bh->addWidget(title_, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName("ticketsRefresh");
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setIcon(AppTheme::icon("refresh", Qt::white, 22));
    // A reload asked for by the user shows the loading page; the one asked for by the follower
    // does not.
    connect(refresh, &QToolButton::clicked, this, [this] { loadTickets(false); });
    bh->addWidget(refresh);
    racine->addWidget(bar);

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(16, 12, 16, 4);
    contenu->setSpacing(10);
    auto* stats = new QFrame;
    stats->setObjectName("ticketsStats");
    stats->setStyleSheet("QFrame#ticketsStats { background: white; border: 1px solid #ECEFF3; border-radius: 12px; }"
                         " QLabel { border: none; }");
    auto* sv = new QVBoxLayout(stats);
    sv->setContentsMargins(16, 12, 16, 12);
    auto* st = new QLabel(QStringLiteral("Vue d'ensemble"));
    st->setStyleSheet("font-size: 15px; font-weight: 700;");
    sv->addWidget(st);
    auto* grid = new QGridLayout;
    // Adds one figure with its icon and caption to the grid and returns the label of the number,
    // which redraw() fills. The 0 stands only until then.
    const auto stat = [&](int r, int c, const QString& label, const char* icon, const char* colour, const char* name) {
        auto* h = new QHBoxLayout;
        const QColor col(colour);
        h->addWidget(crmStatIcon(icon, col, ticketsScrTint(col, 30)));
        auto* v = new QVBoxLayout;
        auto* n = new QLabel("0");
        n->setObjectName(name);
        n->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(colour));
        v->addWidget(n);
        auto* l = new QLabel(label);
        l->setStyleSheet("color: #8A8A8A; font-size: 12px;");
        v->addWidget(l);
        h->addLayout(v, 1);
        grid->addLayout(h, r, c);
        return n;
    };
    statTotal_ = stat(0, 0, QStringLiteral("Total"), "confirmation_number", "#006699", "statTotal");
    statActifs_ = stat(0, 1, QStringLiteral("Actifs"), "schedule", "#FF9800", "statActifs");
    statCritiques_ = stat(1, 0, QStringLiteral("Critiques"), "priority_high", "#E53935", "statCritiques");
    statResolus_ = stat(1, 1, QStringLiteral("Résolus"), "check_circle", "#4CAF50", "statResolus");
    sv->addLayout(grid);
    contenu->addWidget(stats);

    auto* filtres = new QFrame;
    filtres->setObjectName("ticketsFilters");
    filtres->setStyleSheet("QFrame#ticketsFilters { background: white; border: 1px solid #ECEFF3; border-radius: 12px; }");
    auto* fv = new QVBoxLayout(filtres);
    fv->setContentsMargins(12, 10, 12, 10);
    // Typing calls setSearch(), which finds the field already equal to its text and so leaves it,
    // and the cursor, alone.
    searchField_ = new LumoTextField({.hint = QStringLiteral("Rechercher par numéro, sujet, client..."),
                                      .prefixIcon = "search",
                                      .onChanged = [this](const QString& t) { setSearch(t); }});
    searchField_->setObjectName("ticketsSearch");
    fv->addWidget(searchField_);
    auto* chipsZone = new QScrollArea;
    chipsZone->setFrameShape(QFrame::NoFrame);
    chipsZone->setWidgetResizable(true);
    chipsZone->setFixedHeight(46);
    chipsZone->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipsW = new QWidget;
    auto* ch = new QHBoxLayout(chipsW);
    ch->setContentsMargins(0, 0, 0, 0);
    // Each chip is added to chips_ as it is made, so the order of the calls fixes the index. The
    // status is captured by value because the parameter ends with the call.
    const auto chip = [&](const QString& label, const char* name, std::optional<StatutTicket> s) {
        auto* b = new QPushButton(label);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, s] { setStatusFilter(s); });
        chips_.push_back(b);
        ch->addWidget(b);
    };
    chip(QStringLiteral("Tous"), "chip_tous", std::nullopt);
    // The chip for all tickets comes first, at index 0, so status number n of the list sits at n +
    // 1. The object name is built from the enum name, for instance chip_resolu.
    for (StatutTicket s : ticketsScrStatuts())
        chip(ticketText(statutTicketLabel(s)), (std::string("chip_") + std::string(enumName(s))).c_str(), s);
    ch->addStretch();
    chipsZone->setWidget(chipsW);
    fv->addWidget(chipsZone);
    contenu->addWidget(filtres);
    racine->addLayout(contenu);

    const CrmListBody corps = crmListBody({.loadingName = "ticketsLoading",
                                           .emptyIcon = "confirmation_number",
                                           .emptyTitleName = "ticketsEmptyTitle",
                                           .emptyTitle = {},
                                           .emptyHint = QString(),
                                           .emptyHintName = "ticketsEmptyHint",
                                           .listName = "ticketsList",
                                           .listStyle = "QListView { background: #F4F6FA; border: none; }"});
    body_ = corps.stack;
    list_ = corps.list;
    emptyTitle_ = corps.emptyTitle;
    emptyHint_ = corps.emptyHint;
    model_ = new TicketListModel(list_);
    list_->setModel(model_);
    // The delegate and the model are children of the list and go with it.
    list_->setItemDelegate(new TicketCardDelegate(model_, this, list_));
    cardsEntry_ = new QVariantAnimation(this);
    // Duration and end value depend on the number of cards, so redraw() sets them before each
    // start.
    cardsEntry_->setStartValue(0.0);
    // Only the viewport is painted again; the cards read their progress from cardEntry() while
    // painting, and the model is not touched.
    connect(cardsEntry_, &QVariantAnimation::valueChanged, list_->viewport(), [this] { list_->viewport()->update(); });
    chipsAnim_ = new QVariantAnimation(this);
    chipsAnim_->setDuration(200);
    chipsAnim_->setStartValue(0.0);
    chipsAnim_->setEndValue(1.0);
    // Each step keeps the progress and restyles the chips only, without going through redraw().
    connect(chipsAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // not typed: an animation's value
        chipsChange_ = v.toDouble();
        styleChips();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) openTicketDetail(model_->at(i.row()).id);
    });
    // Added after the pages that crmListBody() made, which makes the list page 2; redraw() picks
    // pages by these numbers.
    body_->addWidget(list_);
    racine->addWidget(body_, 1);

    // A direct child of the screen and in no layout, so that it can float over the list.
    // placeFab() has to set its position by hand.
    fab_ = new QPushButton(this);
    fab_->setObjectName("ticketsFab");
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 24px; padding: 12px 20px;"
                        " font-weight: 600; }");
    connect(fab_, &QPushButton::clicked, this, &TicketsScreen::showTicketForm);

    QPointer<TicketsScreen> moi(this);
    // A silent reload: the cards stay on view until the new rows arrive, so a refresh from
    // elsewhere does not flash the loading page.
    follower_ = new RefreshFollower(this, refreshCounter_, [moi] {
        if (moi) moi->loadTickets(true);
    });
    // A change of vocabulary alters only titles and labels, so drawing again is enough and nothing
    // is loaded.
    terminology_ = AppTerminologyService::instance().changeCounter().addListener([moi](const int&) {
        if (moi) moi->redraw();
    });
    // Read once: a later change of user does not show or hide the button on a screen that already
    // exists.
    mayCreate_ = crmUserHolds(services_.userService().currentUser(), crmTicketRight("creer"));
    // Must come after all the widgets, the model and the animations exist, since redraw() uses
    // them without checking.
    redraw();
    loadTickets(false);
}

// Defined here, where the type that load_ points to is complete, as std::unique_ptr needs in order
// to delete it.
TicketsScreen::~TicketsScreen() = default;

// Hands load_ two callables. The first reads the tickets and builds the rows without touching a
// widget, then returns the function that puts the result on screen; the second reports an error.
// The service must live until the load has ended, as it is held by a plain pointer.
void TicketsScreen::loadTickets(bool silent) {
    if (!silent) {
        loading_ = true;
        redraw();
    }
    TicketService* service = &services_.ticketService();
    QPointer<TicketsScreen> moi(this);
    load_->start(
        [service, moi]() -> std::function<void()> {
            service->loadTickets();
            // Shared because a std::function must be copyable: copies of the closure share one set
            // of rows, which is moved out at the end and not duplicated.
            auto rows = std::make_shared<TicketSearchRows>(buildTicketSearchRows(service->tickets()));
            return [moi, rows] {
                if (!moi) return;
                // From here until applyFilters() the positions in shown_ still belong to the old
                // rows, so nothing that paints or reads them may come in between.
                moi->all_ = std::move(*rows);
                // Cleared before applyFilters(), whose redraw() would otherwise stay on the
                // loading page.
                moi->loading_ = false;
                moi->applyFilters();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // The former rows stay in place after a failure, so the list shown before comes back
            // together with the message.
            moi->loading_ = false;
            moi->redraw();
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + e, MessageKind::failure);
        });
}

void TicketsScreen::setSearch(const QString& text) {
    search_ = text;
    // Only for calls from code, where the field still holds another text. If setText() reports the
    // change, the nested call finds both equal and does not write again.
    if (searchField_->text() != text) searchField_->setText(text);
    applyFilters();
}

void TicketsScreen::setStatusFilter(std::optional<StatutTicket> statut) {
    // No value means every status.
    statut_ = statut;
    applyFilters();
}

void TicketsScreen::applyFilters() {
    // Works on the rows already loaded, so search and status changes answer at once and do not ask
    // the service.
    shown_ = filterAndSortTicketRows(all_, search_, statut_);
    redraw();
}

// Returns copies in display order, so the result stays usable after the next load.
std::vector<Ticket> TicketsScreen::shownTickets() const {
    std::vector<Ticket> out;
    for (std::size_t i : shown_) out.push_back(all_.tickets[i]);
    return out;
}

void TicketsScreen::redraw() {
    auto& terms = AppTerminologyService::instance();
    const QString singulier = QString::fromStdString(terms.singularLower("crm_tickets", "ticket"));
    title_->setText(QString::fromStdString(terms.plural("crm_tickets", "Tickets")));
    // The figures come from the service and cover its loaded tickets, so the search and the chips
    // do not change them.
    const auto stats = services_.ticketService().getStatistiques();
    statTotal_->setText(QString::number(stats.at("total")));
    statActifs_->setText(QString::number(stats.at("actifs")));
    statCritiques_->setText(QString::number(stats.at("critiques")));
    statResolus_->setText(QString::number(stats.at("resolus")));
    // chipsFrom_ holds an optional inside an optional: empty outside means nothing has been drawn
    // yet, empty inside means the chip for all tickets. The first drawing only notes the
    // selection, so no animation runs on opening. Later a blend starts only if the last one has
    // ended; a choice made midway joins the blend already running.
    if (!chipsFrom_) {
        chipsFrom_ = statut_;
    } else if (*chipsFrom_ != statut_ && chipsChange_ >= 1) {
        chipsChange_ = 0;
        chipsAnim_->start();
    }
    styleChips();
    const bool filtre = !search_.isEmpty() || statut_.has_value();
    emptyTitle_->setText(QStringLiteral("Aucun ") + singulier + (filtre ? QStringLiteral(" trouvé") : QString()));
    emptyHint_->setText(filtre ? QStringLiteral("Essayez de modifier vos filtres")
                               : QStringLiteral("Créez votre premier ticket"));
    // Comes after every change of rows or positions. The address of all_ stays the same, but the
    // model needs the reset to learn of new contents.
    model_->set(&all_, shown_);
    // Redrawing the same positions, after a change of vocabulary for instance, does not play the
    // entry again. While loading, nothing is noted, so the entry waits for the list to be visible.
    if (!loading_ && shown_ != enteredList_) {
        // A new list of cards comes in, the first card first.
        enteredList_ = shown_;
        cardsEntry_->stop();
        const int last = std::max<int>(0, static_cast<int>(shown_.size()) - 1);
        // Three cards give 300 + 50 * 2 = 400 ms. The cap at 40 keeps a long list from taking more
        // than 2300 ms.
        cardsEntry_->setDuration(300 + 50 * std::min(last, 40));
        // From 0 to the duration in a straight line, so the current value is simply the time
        // elapsed in milliseconds, which cardEntry() relies on.
        cardsEntry_->setEndValue(double(cardsEntry_->duration()));
        cardsEntry_->start();
    }
    // Page 0 is loading, 1 the empty notice, 2 the list.
    body_->setCurrentIndex(loading_ ? 0 : (shown_.empty() ? 1 : 2));
    fab_->setText(QStringLiteral("Nouveau ") + singulier);
    fab_->setVisible(mayCreate_);
    // The text may have changed the button's width, so its place is worked out again.
    placeFab();
}

double TicketsScreen::cardEntry(int position) const {
    // A card is fully in whenever no entry is running, so ordinary repaints show it in place.
    if (!cardsEntry_ || cardsEntry_->state() != QAbstractAnimation::Running) return 1;
    // not typed: an animation's value
    const double elapsed = cardsEntry_->currentValue().toDouble();
    // All cards start together and later ones take longer: at 300 ms card 0 is at 1, while card 2
    // is at 300 / 400 = 0.75, which the curve lifts to about 0.98. Cards past the cap of 40 reach
    // 1 when the animation stops.
    const double t = std::clamp(elapsed / (300.0 + 50.0 * position), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

void TicketsScreen::styleChips() {
    // Each chip's colours go from its look under the previous selection to
    // its look under this one.
    const auto blend = [](const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t));
    };
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // Index 0 is the chip for all tickets and has no status, hence the shift by one for the
        // others.
        const std::optional<StatutTicket> s =
            i == 0 ? std::nullopt : std::optional<StatutTicket>(ticketsScrStatuts()[i - 1]);
        const QColor c = s ? ticketColor(statutTicketColor(*s)) : QColor::fromRgba(AppTheme::primary);
        const bool on = s == statut_;
        const bool was = chipsFrom_ && s == *chipsFrom_;
        const double t = chipsChange_;
        // At t = 0.25 the chip being left is at 0.75 and the chosen one at 0.25. A chip that is
        // both, after a return to the first choice midway, gets 0.75 + 0.25 = 1 and stays filled.
        const double fill = (was ? 1 - t : 0) + (on ? t : 0);
        const QColor bg = blend(Qt::white, c, fill);
        const QColor fg = blend(QColor(0x37, 0x41, 0x51), Qt::white, fill);
        const QColor border = blend(QColor(0xD1, 0xD5, 0xDB), c, fill);
        // The icon is not blended: it turns white once the background is at least half filled,
        // where the chip's own colour would be lost on it.
        chips_[i]->setIcon(AppTheme::icon(s ? statutTicketIcon(*s) : "grid_view", fill >= 0.5 ? QColor(Qt::white) : c, 16));
        chips_[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; %3 border: 1px solid %4;"
                                                " border-radius: 16px; padding: 6px 12px; }")
                                     .arg(bg.name(), fg.name(), on ? QStringLiteral("font-weight: 600;") : QString(),
                                          border.name()));
    }
    // The starting point moves only when the blend is complete. redraw() compares it with the
    // selection to decide on the next blend, so moving it sooner would make the old chip jump.
    if (chipsChange_ >= 1) chipsFrom_ = statut_;
}

void TicketsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the button, so each new size has to place it again.
    placeFab();
}

void TicketsScreen::placeFab() { crmPlaceFab(fab_, this); }

void TicketsScreen::showTicketForm() {
    QPointer<TicketsScreen> moi(this);
    // The callback runs after a successful save, and the list then loads again with the filters
    // still in force.
    auto* dialog = new TicketFormDialog(std::nullopt, [moi] {
        if (moi) moi->loadTickets(false);
    }, services_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the dialog outlives this method; WA_DeleteOnClose frees it when
    // it closes.
    dialog->open();
}

void TicketsScreen::openTicketDetail(const std::string& ticketId) {
    auto* page = new TicketDetailScreen(ticketId, services_, refreshCounter_);
    // Looks upwards for the nearest page stack and leaves as soon as the page is pushed; the code
    // after the loop concerns a screen used on its own.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p)) {
            stack->push(page);
            return;
        }
    // Outside a page stack the page is a window of its own: its closing reloads.
    QPointer<TicketsScreen> moi(this);
    // Connected with this as context, so the link ends with the screen if that goes first.
    connect(page, &QObject::destroyed, this, [moi] {
        if (moi) moi->loadTickets(false);
    });
    // Makes the screen the owner and keeps the page a separate window. Changing the parent hides a
    // widget, so show() has to come afterwards.
    page->setParent(this, Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1100, 760);
    page->show();
}

}  // namespace tavrin::crm
