/*
 * Shows one supplier's stock entries as header figures, status chips and a list of painted cards,
 * and opens a sheet with the detail of a tapped card. loadData fetches the entries together with
 * the amounts due and paid, stores them in members and calls redraw, which derives the figures,
 * the chip counts and the list rows from those members and filter_. A chip tap or a resize also
 * ends in redraw, but without a new fetch. The status tests at the top serve the figures, the
 * chips and the list alike, which keeps their numbers in agreement. The constructor has to build
 * the widgets before its closing loadData, because redraw writes to them at once.
 */
#include "features/fournisseurs/screens/historique_fournisseur_screen.h"

#include "platform/text.h"
#include <QAbstractListModel>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "core/widgets/rounded_window.h"
#include "platform/number_format.h"

namespace tavrin::fournisseurs {

using stocks::MouvementStock;
using stocks::StatutDemande;

namespace {

// Used by the painted cards. The style sheets below spell the same blue out as #006699, so
// changing this constant alone would leave the header, the chips and the sheet in the old colour.
const QColor kHistMarque(0x00, 0x66, 0x99);

// One filter button. The label is UTF-8 text for display, the key travels through setFilter and
// also names the button, and an empty statut means no restriction by status.
struct HistChip {
    const char* label;
    const char* key;
    std::optional<StatutDemande> statut;
};

// An order still awaiting goods: submitted, ordered, on its way, or
// delivered in part (the rest is still to come).
bool histEnAttente(StatutDemande s) {
    switch (s) {
    case StatutDemande::soumise:
    case StatutDemande::enAnalyse:
    case StatutDemande::validee:
    case StatutDemande::enCours:
    case StatutDemande::bcEnvoye:
    case StatutDemande::enLivraison:
    case StatutDemande::partiellementLivree: return true;
    // Drafts, destocking requests and pending transfers land here with the delivered, refused and
    // cancelled orders. A status added to the enum counts as not awaited until it is listed above.
    default: return false;
    }
}
// The order here is the order of the buttons. Keys have to stay unique: histGarde stops at the
// first match, and redraw finds a button by its key. The statut given for "en_attente" has no
// effect on the filter, since histGarde answers that key before it reads the table.
const HistChip kHistChips[] = {
    {"Tous", "tous", std::nullopt},
    {"En attente", "en_attente", StatutDemande::soumise},
    {"En cours", "en_cours", StatutDemande::enCours},
    {"Part. livrée", "partiellement_livree", StatutDemande::partiellementLivree},
    {"Livrée", "livree", StatutDemande::livree},
    {"Annulée", "annulee", StatutDemande::annulee},
    {"Refusée", "refusee", StatutDemande::refusee},
};

// Decides whether a movement passes a chip. "en_attente" is tested first because it covers seven
// statuses; left to the table it would match soumise alone. An enCours order therefore passes both
// "en_attente" and "en_cours", so the chip counts overlap and need not add up to the count of
// "tous".
bool histGarde(const MouvementStock& m, const QString& key) {
    // The chip and the header's figure of the same name count the same orders.
    if (key == QLatin1String("en_attente")) return histEnAttente(m.statut);
    for (const auto& c : kHistChips)
        if (key == c.key) return !c.statut || m.statut == *c.statut;
    // A key that is not in the table, an empty one included, filters nothing out.
    return true;
}

// Gives the icon name for the badge from the status alone. A draft whose label reads "En attente
// de confirmation" in statutLabel thus keeps the draft's "edit" icon.
const char* histIcone(const MouvementStock& m) {
    switch (m.statut) {
    case StatutDemande::brouillon: return "edit";
    case StatutDemande::soumise: return "pending_actions";
    case StatutDemande::demandeDestockageEnAttente: return "hourglass_empty";
    case StatutDemande::demandeDestockageValidee: return "check_circle_outline";
    case StatutDemande::demandeDestockageRejetee: return "do_not_disturb_alt";
    case StatutDemande::enAttenteTransfert: return "local_shipping";
    case StatutDemande::enAnalyse: return "search";
    case StatutDemande::validee: return "check_circle_outline";
    case StatutDemande::refusee: return "do_not_disturb";
    case StatutDemande::enCours: return "schedule";
    case StatutDemande::bcEnvoye: return "send";
    case StatutDemande::enLivraison: return "flight_takeoff";
    case StatutDemande::partiellementLivree: return "donut_large";
    case StatutDemande::livree: return "check_circle";
    case StatutDemande::annulee: return "cancel";
    }
    // Reached for a value outside the listed statuses. The switch has no default, which lets
    // compilers warn when the enum gains a member that has no icon here.
    return "edit";
}

// fromRgba keeps the alpha byte of the colour, unlike the QColor constructor that takes a QRgb, so
// statutColor has to supply an opaque alpha for the text to be fully visible.
QColor histCouleur(const MouvementStock& m) { return QColor::fromRgba(m.statutColor()); }

// As the books and the payment screen write amounts.
QString histMontant(double x) { return QString::fromStdString(AppConstants::formatCurrency(x)); }

// Converts to local time before taking the day: at one hour ahead of UTC, 23:30 UTC belongs to the
// next day and has to print as such.
QString histJour(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

// What came in: a delivery's received quantity, else the quantity entered.
double histQuantite(const stocks::LigneMouvement& l) { return l.quantiteRecue.value_or(l.quantite); }

// A quantity as the stock fields show it, with its decimals: 7,5 (kg).
QString histQuantiteTexte(double q) { return QString::fromStdString(formatInput(q, 3)); }

// The quantities the lines brought, with their decimals: 7,5 kg and 2
// pieces read 9,5, never a count cut to 9.
double histUnites(const MouvementStock& m) {
    double q = 0;
    for (const auto& l : m.lignes) q += histQuantite(l);
    // Rounding the sum to three decimals drops the binary residue of additions such as 0.1 + 0.2,
    // and matches the three decimals histQuantiteTexte asks for.
    return roundDecimals(q, 3);
}

// Climbs from the parent of w, not from w itself, to the nearest PageStack. Returns null when w is
// null or sits in no stack; the back button then closes the widget instead of popping a page.
PageStack* histPile(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

}  // namespace

// Holds the rows left by the current filter. The view gets just the reference as text; the
// delegate and the click handler fetch the whole movement through at().
class HistoriqueMouvementsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces the rows inside a model reset, so the view drops its old indexes and lays the cards
    // out again with their new heights. References obtained from at() do not survive this call.
    void set(std::vector<MouvementStock> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // Bounds-checked: a row out of range throws std::out_of_range, and a negative one becomes a
    // huge unsigned index and throws as well.
    const MouvementStock& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // A flat list has no children, hence 0 for a valid parent.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (i.isValid() && role == Qt::DisplayRole) return QString::fromStdString(at(i.row()).reference);
        return {};
    }

private:
    std::vector<MouvementStock> rows_;
};

namespace {

// Paints a movement as a card. It looks the row number up directly in model_, so the view must
// show that same model; a sorting or filtering proxy in between would make the rows point at other
// movements.
class HistCarteDelegate : public QStyledItemDelegate {
public:
    HistCarteDelegate(HistoriqueMouvementsModel* m, QObject* parent) : QStyledItemDelegate(parent), model_(m) {}
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        // The height has to follow the offsets in paint. The strip ends 110 px below the item's
        // top (6 margin, 12 padding, 48 offset, 44 height) and the card ends at 126, leaving 16
        // px. With a note the item is 172 high: the note runs from 116 to 150 and the card ends at
        // 166, again 16 px below. An empty note counts as none, in both methods.
        const auto& m = model_->at(i.row());
        return {o.rect.width(), 132 + (m.notes && !m.notes->empty() ? 40 : 0)};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const auto& m = model_->at(i.row());
        // The view paints its items with one shared painter, so the font, pen, brush and
        // antialiasing set here are put back by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The margins are inside the item: 6 px above and below make a 12 px gap between
        // neighbouring cards.
        const QRectF carte = QRectF(o.rect).adjusted(12, 6, -12, -6);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 12, 12);
        p->fillPath(chemin, Qt::white);
        p->setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
        p->drawPath(chemin);
        const double x = carte.left() + 14, y = carte.top() + 12;
        p->setFont(AppTheme::iconFont(22));
        p->setPen(kHistMarque);
        p->drawText(QRectF(x, y, 28, 36), Qt::AlignCenter, AppTheme::iconText("inventory"));
        p->setFont(AppTheme::textFont(14, QFont::DemiBold));
        p->setPen(QColor(0x11, 0x18, 0x27));
        p->drawText(QRectF(x + 36, y, carte.width() * 0.5, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(m.reference));
        p->setFont(AppTheme::textFont(12));
        p->setPen(QColor(0x6B, 0x72, 0x80));
        p->drawText(QRectF(x + 36, y + 18, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, histJour(m.date));
        // Status badge.
        const QColor c = histCouleur(m);
        const QString label = HistoriqueFournisseurScreen::statutLabel(m);
        QFont bf = AppTheme::textFont(11, QFont::DemiBold);
        // The label's width plus 36: 24 px on the left for the icon, 6 px on the right, and 6 px
        // to spare so that the text is not cut by rounding. It is measured with the font that
        // later draws it. The badge grows leftwards from the card's right edge.
        const double bw = QFontMetricsF(bf).horizontalAdvance(label) + 36;
        const QRectF badge(carte.right() - 14 - bw, y + 4, bw, 24);
        // The fill is the status colour at 10 % opacity, while the icon and label use the colour
        // itself. Both follow from statutColor, so a new status needs no second colour here.
        QColor fond = c;
        fond.setAlphaF(0.1f);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawRoundedRect(badge, 12, 12);
        p->setFont(AppTheme::iconFont(14));
        p->setPen(c);
        p->drawText(QRectF(badge.left() + 6, badge.top(), 18, 24), Qt::AlignCenter, AppTheme::iconText(histIcone(m)));
        p->setFont(bf);
        p->drawText(badge.adjusted(24, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        // Grey strip.
        const QRectF bande(carte.left() + 12, y + 48, carte.width() - 24, 44);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xF5, 0xF6, 0xF8));
        p->drawRoundedRect(bande, 8, 8);
        const double tiers = bande.width() / 3;
        // The loop reads three entries, so cardStrip must keep returning three. The last one, the
        // amount, is drawn bold and in blue.
        const QStringList parts = HistoriqueFournisseurScreen::cardStrip(m);
        for (int k = 0; k < 3; ++k) {
            const QRectF r(bande.left() + tiers * k, bande.top(), tiers, bande.height());
            p->setFont(AppTheme::textFont(13, k == 2 ? QFont::Bold : QFont::DemiBold));
            p->setPen(k == 2 ? kHistMarque : QColor(0x37, 0x41, 0x51));
            p->drawText(r, Qt::AlignCenter, parts[k]);
            // The divider stands on the left edge of the second and third cells, which gives two
            // lines for three cells and none on the strip's outer edge.
            if (k > 0) {
                p->setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1));
                p->drawLine(QPointF(r.left(), r.top() + 10), QPointF(r.left(), r.bottom() - 10));
            }
        }
        if (m.notes && !m.notes->empty()) {
            p->setFont(AppTheme::iconFont(14));
            p->setPen(QColor(0x9C, 0xA3, 0xAF));
            p->drawText(QRectF(x, bande.bottom() + 6, 18, 18), Qt::AlignCenter, AppTheme::iconText("note"));
            QFont nf = AppTheme::textFont(12);
            nf.setItalic(true);
            p->setFont(nf);
            p->setPen(QColor(0x6B, 0x72, 0x80));
            const QRectF rn(x + 22, bande.bottom() + 6, carte.width() - 50, 34);
            QString t = QString::fromStdString(*m.notes);
            // The note is measured as if on one line and shortened against twice the box's width.
            // On a card 350 px wide the box is 300, so a text over 600 px is cut to 590; the 10 px
            // spared leave some room for the space lost where a line wraps.
            const QFontMetricsF fm(nf);
            // At most two lines, with an ellipsis.
            if (fm.horizontalAdvance(t) > rn.width() * 2) t = fm.elidedText(t, Qt::ElideRight, rn.width() * 2 - 10);
            p->drawText(rn, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, t);
        }
        p->restore();
    }

private:
    HistoriqueMouvementsModel* model_;
};

// The sheet's handle: dragging it resizes the sheet between half and 95 % of the window.
class HistPoignee : public QLabel {
public:
    // The sheet owns this handle once it is in the sheet's layout, so a plain pointer back to it
    // is enough. The window is held through a QPointer, which turns null if the window is
    // destroyed.
    HistPoignee(QDialog* sheet, QWidget* window) : sheet_(sheet), window_(window) {
        setFixedHeight(18);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD1, 0xD5, 0xDB));
        p.drawRoundedRect(QRectF(width() / 2.0 - 20, 7, 40, 4), 2, 2);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // The left button has to be down during the move, and nothing happens once the window is
        // gone.
        if (!(e->buttons() & Qt::LeftButton) || !window_) return;
        const QRect w = window_->geometry();
        // The height is the distance from the pointer to the window's bottom edge, in screen
        // coordinates. For a window 1000 high starting at 0, the bottom is 999: a pointer at 300
        // gives 699, while one at 20 gives 979 and is held to 950. At the low end the sheet stops
        // at 500.
        const int haut = std::clamp(w.bottom() - static_cast<int>(e->globalPosition().y()), w.height() / 2,
                                    static_cast<int>(w.height() * 0.95));
        // The bottom edge stays in place and the top one moves, as in openDetail's first
        // placement. The width is taken from the window again, so a drag also realigns a sheet
        // whose window has been resized.
        sheet_->setGeometry(w.left(), w.bottom() - haut, w.width(), haut);
    }

private:
    QDialog* sheet_;
    QPointer<QWidget> window_;
};

// Makes a wrapping label without a parent. The caller must put it in a layout, which then gives it
// its owner.
QLabel* histLigne(const QString& t, const char* style = "color: #374151;") {
    auto* l = new QLabel(t);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Takes its own copy of the supplier, so the header and the later loads do not depend on the
// caller's object. The order of work matters: services first, then the widgets, then the refresh
// listener, and the first load last.
HistoriqueFournisseurScreen::HistoriqueFournisseurScreen(Fournisseur fournisseur, HistoriqueFournisseurServices services,
                                                         QWidget* parent)
    : QWidget(parent), fournisseur_(std::move(fournisseur)), services_(services), load_(new ventes::LatestLoad(this)) {
    setObjectName("historiqueFournisseurScreen");
    // A service left null falls back to the shared instance. These pointers are not owned here and
    // are handed on to the load, so a service passed in has to outlive it.
    if (!services_.stock) services_.stock = &stocks::StockService::instance();
    if (!services_.facturation) services_.facturation = &facturation::FacturationService::instance();
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    setStyleSheet("QWidget#historiqueFournisseurScreen { background: #006699; }");
    auto* entete = new QFrame;
    entete->setObjectName("historiqueHeader");
    entete->setStyleSheet("QFrame#historiqueHeader { background: #006699; } QLabel { color: white; }");
    auto* ev = new QVBoxLayout(entete);
    ev->setContentsMargins(8, 8, 8, 10);
    auto* haut = new QHBoxLayout;
    auto* retour = new QToolButton;
    retour->setObjectName("backButton");
    retour->setAutoRaise(true);
    retour->setIcon(AppTheme::icon("arrow_back", Qt::white, 22));
    // As a page in a stack the screen is popped; anywhere else it is closed as an ordinary widget.
    connect(retour, &QToolButton::clicked, this, [this] {
        if (PageStack* s = histPile(this)) s->pop();
        else close();
    });
    haut->addWidget(retour);
    auto* nom = new QLabel(QString::fromStdString(fournisseur_.nom));
    nom->setObjectName("historiqueTitle");
    nom->setAlignment(Qt::AlignCenter);
    nom->setStyleSheet("font-size: 18px; font-weight: 600;");
    nom->setMinimumWidth(40);
    // With the Ignored policy a long supplier name does not widen the window: the label takes the
    // space left between the two buttons and never less than 40 px.
    nom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    haut->addWidget(nom, 1);
    auto* actualiser = new QToolButton;
    actualiser->setObjectName("refreshButton");
    actualiser->setAutoRaise(true);
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setIcon(AppTheme::icon("refresh", Qt::white, 22));
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(); });
    haut->addWidget(actualiser);
    ev->addLayout(haut);
    // Statistics: one row on desktop and tablet, two on mobile.
    auto figure = [this](const QString& label, const char* name) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(6, 2, 6, 2);
        auto* val = new QLabel("0");
        val->setObjectName(name);
        val->setAlignment(Qt::AlignCenter);
        val->setStyleSheet("font-size: 18px; font-weight: 700; color: white;");
        v->addWidget(val);
        auto* l = new QLabel(label);
        l->setObjectName(QString(name) + "Label");
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet("color: rgba(255,255,255,0.8); font-size: 12px;");
        v->addWidget(l);
        // Records the value labels in order of creation. redraw addresses them by position, so the
        // six desktop figures must come first and the six mobile ones after, in the same sequence.
        statValues_.push_back(val);
        return w;
    };
    auto diviseur = [] {
        auto* r = new QFrame;
        r->setFrameShape(QFrame::VLine);
        r->setStyleSheet("color: rgba(255,255,255,0.3);");
        return r;
    };
    // Both layouts are built once and redraw shows the one that fits. A figure added here also has
    // to be added to the mobile block, and the step of 6 in redraw changed with it.
    statsDesktop_ = new QFrame;
    statsDesktop_->setObjectName("statsDesktop");
    statsDesktop_->setStyleSheet("QFrame#statsDesktop { background: rgba(255,255,255,0.12); border-radius: 12px; }");
    auto* sd = new QHBoxLayout(statsDesktop_);
    sd->addWidget(figure(QStringLiteral("Commandes"), "statCommandes"));
    sd->addWidget(diviseur());
    sd->addWidget(figure(QStringLiteral("Livrées"), "statLivrees"));
    sd->addWidget(diviseur());
    sd->addWidget(figure(QStringLiteral("En attente"), "statEnAttente"));
    sd->addWidget(diviseur());
    sd->addWidget(figure(QStringLiteral("Total Achats"), "statTotal"));
    sd->addWidget(diviseur());
    sd->addWidget(figure(QString::fromUtf8("Dû"), "statDu"));
    sd->addWidget(diviseur());
    sd->addWidget(figure(QString::fromUtf8("Payé"), "statPaye"));
    ev->addWidget(statsDesktop_);
    statsMobile_ = new QFrame;
    statsMobile_->setObjectName("statsMobile");
    statsMobile_->setStyleSheet("QFrame#statsMobile { background: rgba(255,255,255,0.12); border-radius: 12px; }");
    auto* sm = new QVBoxLayout(statsMobile_);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(figure(QStringLiteral("Commandes"), "statCommandesMobile"));
    r1->addWidget(figure(QStringLiteral("Livrées"), "statLivreesMobile"));
    sm->addLayout(r1);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(figure(QStringLiteral("En attente"), "statEnAttenteMobile"));
    r2->addWidget(figure(QStringLiteral("Total"), "statTotalMobile"));
    sm->addLayout(r2);
    auto* r3 = new QHBoxLayout;
    r3->addWidget(figure(QString::fromUtf8("Dû"), "statDuMobile"));
    r3->addWidget(figure(QString::fromUtf8("Payé"), "statPayeMobile"));
    sm->addLayout(r3);
    ev->addWidget(statsMobile_);
    racine->addWidget(entete);

    // Page 0 is the loading page and page 1 the panel with the list; redraw picks between them by
    // number, so the order of the two addWidget calls counts.
    content_ = new QStackedWidget;
    auto* attente = new QWidget;
    attente->setStyleSheet("background: white;");
    auto* av = new QVBoxLayout(attente);
    auto* barre = new QProgressBar;
    barre->setObjectName("loadingIndicator");
    // An empty range makes Qt show a busy bar without a percentage, since the load reports no
    // progress.
    barre->setRange(0, 0);
    barre->setMaximumWidth(200);
    av->addWidget(barre, 0, Qt::AlignCenter);
    content_->addWidget(attente);
    auto* panneau = new QFrame;
    panneau->setObjectName("historiquePanel");
    panneau->setStyleSheet("QFrame#historiquePanel { background: white; border-top-left-radius: 18px;"
                           " border-top-right-radius: 18px; }");
    auto* pv = new QVBoxLayout(panneau);
    pv->setContentsMargins(0, 14, 0, 0);
    countLabel_ = new QLabel;
    countLabel_->setObjectName("countLabel");
    countLabel_->setStyleSheet("font-weight: 600; color: #374151; padding-left: 16px;");
    pv->addWidget(countLabel_);
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFixedHeight(48);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipsW = new QWidget;
    chips_ = new QHBoxLayout(chipsW);
    chips_->setContentsMargins(12, 4, 12, 4);
    for (const auto& c : kHistChips) {
        auto* b = new QPushButton;
        // redraw finds the button again by this name and fills in its text and colours; until then
        // the button is blank.
        b->setObjectName(QStringLiteral("chip_") + c.key);
        const QString key = c.key;
        connect(b, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        chips_->addWidget(b);
    }
    chips_->addStretch();
    chipsScroll->setWidget(chipsW);
    pv->addWidget(chipsScroll);
    // Page 0 is the empty state and page 1 the list, numbers that redraw relies on.
    listStack_ = new QStackedWidget;
    auto* vide = new QWidget;
    vide->setObjectName("emptyState");
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    auto* vi = new QLabel(AppTheme::iconText("receipt_long"));
    vi->setFont(AppTheme::iconFont(56));
    vi->setStyleSheet("color: #D1D5DB;");
    vv->addWidget(vi, 0, Qt::AlignHCenter);
    // Full-width lines centred in themselves: a wrapped line gets the height
    // it needs instead of overlapping the next one.
    for (auto [texte, style] : {std::pair{"Aucun approvisionnement", "font-size: 16px; font-weight: 600;"},
                                std::pair{"Aucune commande trouvée pour ce fournisseur", "color: #6B7280;"}}) {
        auto* l = histLigne(QString::fromUtf8(texte), style);
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(16, 4, 16, 4);
        vv->addWidget(l);
    }
    vv->addStretch();
    listStack_->addWidget(vide);
    list_ = new QListView;
    list_->setObjectName("mouvementsList");
    list_->setFrameShape(QFrame::NoFrame);
    // Cards are 132 or 172 px high, so scrolling by whole items would jump by that much at a time.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setStyleSheet("QListView { background: white; }");
    // A Qt view does not take ownership of its model or delegate. Making the list their parent
    // destroys them along with it.
    model_ = new HistoriqueMouvementsModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new HistCarteDelegate(model_, list_));
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        // openDetail receives a reference into the model's rows. That holds because it copies what
        // it shows into labels before it returns, and a later set() no longer affects the sheet.
        if (i.isValid()) openDetail(model_->at(i.row()));
    });
    listStack_->addWidget(list_);
    pv->addWidget(listStack_, 1);
    content_->addWidget(panneau);
    racine->addWidget(content_, 1);

    // The listener and the load callbacks keep a QPointer instead of this, so a call that comes
    // after the screen is destroyed finds null and does nothing.
    QPointer<HistoriqueFournisseurScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // A change of the counter reloads the data when the screen is visible; a notice that arrives
    // while it is hidden is ignored here. The result is kept in refresh_ for as long as the screen
    // lives.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData();
    });
    loadData();
}

HistoriqueFournisseurScreen::~HistoriqueFournisseurScreen() = default;

// Starts a fetch of the entries, by supplier code, and of the account, by supplier id. The loading
// page shows until one of the two callbacks clears loading_, so both have to do so.
void HistoriqueFournisseurScreen::loadData() {
    loading_ = true;
    redraw();
    // The fetching function gets copies of the pointers and strings, and so reads no member of the
    // widget while it works. Members are touched in the closure it returns and in the error
    // callback.
    stocks::StockService* stock = services_.stock;
    facturation::FacturationService* factures = services_.facturation;
    const std::string code = fournisseur_.code;
    const std::string id = fournisseur_.id;
    QPointer<HistoriqueFournisseurScreen> moi(this);
    load_->start(
        [stock, factures, code, id, moi]() -> std::function<void()> {
            auto liste = stock->getEntreesFournisseur(code);
            const auto compte = factures->compteFournisseur(id);
            // The closure is mutable so that the list can be moved out of it, which means it can
            // deliver that list once. Entries, due and paid amounts are set together before
            // redraw, so the header never mixes two loads.
            return [moi, liste = std::move(liste), compte]() mutable {
                if (!moi) return;
                moi->mouvements_ = std::move(liste);
                moi->du_ = compte.du;
                moi->paye_ = compte.paye;
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            // The entries and amounts of the previous load are left as they were, so a failed
            // refresh brings the earlier list back. When the first load fails there are no entries
            // and the empty state appears.
            moi->loading_ = false;
            moi->redraw();
        });
}

// Keeps the order in which the service returned the entries.
std::vector<MouvementStock> HistoriqueFournisseurScreen::filtered() const {
    std::vector<MouvementStock> out;
    for (const auto& m : mouvements_)
        if (histGarde(m, filter_)) out.push_back(m);
    return out;
}

// Uses the same test as filtered(), so the number on a chip equals the number of cards it shows
// when chosen.
int HistoriqueFournisseurScreen::countFor(const QString& key) const {
    int n = 0;
    for (const auto& m : mouvements_)
        if (histGarde(m, key)) ++n;
    return n;
}

// Works on the entries already loaded. An unknown key shows them all with no chip highlighted.
void HistoriqueFournisseurScreen::setFilter(const QString& key) {
    filter_ = key;
    redraw();
}

// The width decides between the desktop and mobile figures, so the choice is made again after a
// resize.
void HistoriqueFournisseurScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    redraw();
}

// Brings the widgets in line with the members and can be called at any time after construction. It
// also runs during a load, when the refreshed list lies hidden behind the loading page.
void HistoriqueFournisseurScreen::redraw() {
    const bool mobile = isMobile(this);
    statsDesktop_->setVisible(!mobile);
    statsMobile_->setVisible(mobile);
    int livrees = 0, attente = 0;
    double total = 0;
    for (const auto& m : mouvements_) {
        // A part delivery is not a delivered order: its rest is still awaited.
        if (m.statut == StatutDemande::livree) ++livrees;
        if (histEnAttente(m.statut)) ++attente;
    }
    // The header figures cover all loaded entries whatever chip is chosen; the filter acts on the
    // count line and the list.
    total = totalAchatsDesEntrees(mouvements_, fournisseur_.code);
    // Pass 0 writes the desktop labels at 0 to 5 and pass 1 the mobile ones at 6 to 11. Total
    // purchases, for example, go to 3 and 9.
    for (int k = 0; k < 2; ++k) {
        statValues_[k * 6 + 0]->setText(QString::number(mouvements_.size()));
        statValues_[k * 6 + 1]->setText(QString::number(livrees));
        statValues_[k * 6 + 1]->setStyleSheet("font-size: 18px; font-weight: 700; color: #A5D6A7;");
        statValues_[k * 6 + 2]->setText(QString::number(attente));
        statValues_[k * 6 + 2]->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;")
                                                  .arg(attente >= 1 ? "#FFA726" : "white"));
        statValues_[k * 6 + 3]->setText(histMontant(total));
        statValues_[k * 6 + 4]->setText(histMontant(du_));
        statValues_[k * 6 + 5]->setText(histMontant(paye_));
    }
    content_->setCurrentIndex(loading_ ? 0 : 1);
    const auto liste = filtered();
    const auto n = liste.size();
    // French keeps the singular for zero and one, hence the plural from 2 on.
    countLabel_->setText(QString::number(n) + (n >= 2 ? " approvisionnements" : " approvisionnement"));
    for (const auto& c : kHistChips) {
        // The result is used without a null check: a button must exist for each entry of
        // kHistChips, which the constructor's loop over the same table ensures.
        auto* b = findChild<QPushButton*>(QStringLiteral("chip_") + c.key);
        const int compte = countFor(c.key);
        const bool choisi = filter_ == c.key;
        // A count of zero is left off, so the chip then shows its label alone.
        b->setText(QString::fromUtf8(c.label) + (compte > 0 ? QStringLiteral("  ") + QString::number(compte) : QString()));
        b->setProperty("count", compte);
        b->setStyleSheet(QStringLiteral("QPushButton { border-radius: 15px; padding: 5px 12px; border: none; background: %1; color: %2; }")
                             .arg(choisi ? "#006699" : "#EEEEEE", choisi ? "white" : "#374151"));
    }
    model_->set(liste);
    listStack_->setCurrentIndex(liste.empty() ? 0 : 1);
}

// Gives the wording shown on the card's badge and on the detail sheet. A draft whose submission
// was requested but not yet confirmed is told apart before the switch, because its statut is still
// brouillon.
QString HistoriqueFournisseurScreen::statutLabel(const MouvementStock& m) {
    if (m.statut == StatutDemande::brouillon && m.soumissionDemandee && !m.soumissionConfirmee)
        return QStringLiteral("En attente de confirmation");
    switch (m.statut) {
    case StatutDemande::brouillon: return QStringLiteral("Brouillon");
    case StatutDemande::soumise: return QStringLiteral("Soumise aux Achats");
    case StatutDemande::demandeDestockageEnAttente: return QStringLiteral("Déstockage en attente");
    case StatutDemande::demandeDestockageValidee: return QStringLiteral("Déstockage validé");
    case StatutDemande::demandeDestockageRejetee: return QStringLiteral("Déstockage rejeté");
    case StatutDemande::enAttenteTransfert: return QStringLiteral("En attente de transfert");
    case StatutDemande::enAnalyse: return QStringLiteral("En cours d'analyse");
    case StatutDemande::validee: return QString::fromUtf8("Validée");
    case StatutDemande::refusee: return QStringLiteral("Refusée");
    case StatutDemande::enCours: return QStringLiteral("BC créé");
    case StatutDemande::bcEnvoye: return QStringLiteral("BC envoyé");
    case StatutDemande::enLivraison: return QStringLiteral("En livraison");
    case StatutDemande::partiellementLivree: return QStringLiteral("Partiellement livrée");
    case StatutDemande::livree: return QStringLiteral("Livrée");
    case StatutDemande::annulee: return QStringLiteral("Annulée");
    }
    // A value outside the listed statuses gives an empty label; the card's badge then shrinks to
    // its icon and padding.
    return {};
}

// Returns the number of lines, the summed quantity and the amount with tax, in the order the
// delegate draws them. Two lines of 7,5 and 2 give "2 articles", then 9,5 with its unit word, then
// the amount.
QStringList HistoriqueFournisseurScreen::cardStrip(const MouvementStock& m) {
    return {QString::number(m.lignes.size()) + (m.lignes.size() >= 2 ? " articles" : " article"),
            histQuantiteTexte(histUnites(m)) + (text::takesPlural(histUnites(m)) ? " unités" : " unité"),
            histMontant(m.montantTTC)};
}

// Spells the date from its own French tables, so the result does not depend on the system locale.
// The time must form a real date: QDate reports weekday 0 for an invalid one, which lies outside
// the table.
QString HistoriqueFournisseurScreen::longDate(const DateTime& t) {
    static const char* jours[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    static const char* mois[] = {"Jan", "Fév", "Mar", "Avr", "Mai", "Juin", "Juil", "Août", "Sep", "Oct", "Nov", "Déc"};
    const DateTime l = t.toLocal();
    const QDate d(l.year(), l.month(), l.day());
    // QDate counts weekdays from 1 for Monday to 7 for Sunday and months start at 1, so both are
    // shifted by one: a Sunday reads jours[6], "Dim". Hours and minutes are padded to two digits,
    // so 9:05 prints as 09:05.
    return QString::fromUtf8(jours[d.dayOfWeek() - 1]) + " " + QString::number(l.day()) + " " +
           QString::fromUtf8(mois[l.month() - 1]) + " " + QString::number(l.year()) + QStringLiteral(" à ") +
           QStringLiteral("%1:%2").arg(l.hour(), 2, 10, QChar('0')).arg(l.minute(), 2, 10, QChar('0'));
}

// Builds the sheet for one movement and returns it while it is still open. The caller does not own
// it, and the pointer is valid until the sheet closes.
QDialog* HistoriqueFournisseurScreen::openDetail(const MouvementStock& m) {
    auto* d = new QDialog(this, Qt::FramelessWindowHint | Qt::Dialog);
    d->setObjectName("detailSheet");
    // Closing destroys the dialog, so repeated taps on cards do not pile up hidden sheets under
    // the screen.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setStyleSheet("QDialog#detailSheet { background: white; border-top-left-radius: 18px; border-top-right-radius: 18px; }");
    roundWindowCorners(d, 18, RoundedCorners::top);
    QWidget* fenetre = window();
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(16, 4, 16, 12);
    v->addWidget(new HistPoignee(d, fenetre));
    auto* tete = new QHBoxLayout;
    auto* ic = new QLabel(AppTheme::iconText("receipt"));
    ic->setFont(AppTheme::iconFont(28));
    ic->setStyleSheet("color: #006699;");
    tete->addWidget(ic);
    auto* tv = new QVBoxLayout;
    tv->addWidget(histLigne(QString::fromStdString(m.reference), "font-size: 17px; font-weight: 600;"));
    tv->addWidget(histLigne(longDate(m.date), "color: #6B7280;"));
    if (m.fournisseurNom) tv->addWidget(histLigne(QString::fromStdString(*m.fournisseurNom), "color: #374151;"));
    tete->addLayout(tv, 1);
    auto* badge = new QLabel(statutLabel(m));
    badge->setObjectName("detailStatut");
    const QColor c = histCouleur(m);
    QColor fond = c;
    fond.setAlphaF(0.1f);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                             .arg(c.name(), fond.name(QColor::HexArgb)));
    tete->addWidget(badge, 0, Qt::AlignTop);
    v->addLayout(tete);
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::HLine);
    regle->setStyleSheet("color: #E5E7EB;");
    v->addWidget(regle);
    // The reason, channel and store are optional, and an absent one leaves no blank row.
    if (m.motif) v->addWidget(histLigne(QStringLiteral("Motif: ") + QString::fromStdString(*m.motif)));
    if (m.canalCommunication)
        v->addWidget(histLigne(QStringLiteral("Canal: ") + QString::fromUtf8(canalCommunicationLabel(*m.canalCommunication).data())));
    if (m.magasin) v->addWidget(histLigne(QStringLiteral("Magasin: ") + QString::fromStdString(*m.magasin)));
    // Only the lines and totals scroll; the handle, the title and the optional fields stay in view
    // above them.
    auto* defil = new QScrollArea;
    defil->setFrameShape(QFrame::NoFrame);
    defil->setWidgetResizable(true);
    auto* corps = new QWidget;
    auto* cv = new QVBoxLayout(corps);
    const bool entree = m.type == stocks::TypeMouvement::entree;
    int pos = 1;
    for (const auto& l : m.lignes) {
        auto* ligne = new QFrame;
        ligne->setObjectName("detailLigne");
        ligne->setStyleSheet("QFrame#detailLigne { background: #F9FAFB; border-radius: 8px; }");
        auto* h = new QHBoxLayout(ligne);
        auto* num = new QLabel(QString::number(pos++));
        num->setFixedSize(26, 26);
        num->setAlignment(Qt::AlignCenter);
        num->setStyleSheet("background: #E0F2FE; color: #006699; border-radius: 6px; font-weight: 600;");
        h->addWidget(num);
        auto* lv = new QVBoxLayout;
        lv->addWidget(histLigne(QString::fromStdString(l.articleNom), "font-weight: 600;"));
        lv->addWidget(histLigne(QString::fromStdString(l.articleCode), "color: #6B7280; font-size: 12px;"));
        // Quantity and price show the actual values when they are known: the received quantity,
        // else the entered one, and the real unit price, else the planned one. The line's amount
        // further down comes from montantReel, not from multiplying the two texts.
        lv->addWidget(histLigne(histQuantiteTexte(histQuantite(l)) + QStringLiteral(" × ") +
                                histMontant(l.prixUnitaireReel.value_or(l.prixUnitaire))));
        // The stock before and after is green for an entry and red for any other movement type.
        lv->addWidget(histLigne(QStringLiteral("Stock: ") + histQuantiteTexte(l.stockAvant) + QStringLiteral(" → ") +
                                    histQuantiteTexte(l.stockApres),
                                entree ? "color: #2E7D32;" : "color: #C62828;"));
        h->addLayout(lv, 1);
        h->addWidget(histLigne(histMontant(l.montantReel()), "font-weight: 700;"), 0, Qt::AlignRight);
        cv->addWidget(ligne);
    }
    // Not the same set as histEnAttente: drafts are in and part deliveries are out. Replacing it
    // with that test would change which sheets carry the note on stock.
    static const StatutDemande enAttente[] = {StatutDemande::brouillon, StatutDemande::soumise, StatutDemande::enAnalyse,
                                              StatutDemande::validee,   StatutDemande::enCours, StatutDemande::bcEnvoye,
                                              StatutDemande::enLivraison};
    if (entree && std::find(std::begin(enAttente), std::end(enAttente), m.statut) != std::end(enAttente)) {
        auto* info = histLigne(QStringLiteral("Le stock ne sera mis à jour qu'après validation de la livraison"),
                               "color: #1565C0; background: #E3F2FD; border-radius: 8px; padding: 10px;");
        info->setObjectName("detailInfo");
        cv->addWidget(info);
    }
    auto* totaux = new QFrame;
    totaux->setObjectName("detailTotaux");
    totaux->setStyleSheet("QFrame#detailTotaux { background: #F3F4F6; border-radius: 10px; }");
    auto* tv2 = new QVBoxLayout(totaux);
    // Adds one row of label and value in a shared style. The object name goes on the value label,
    // so the amount can be looked up by it.
    auto total = [tv2](const QString& l, const QString& val, const char* name, const char* style) {
        auto* h = new QHBoxLayout;
        h->addWidget(histLigne(l, style));
        h->addStretch();
        auto* v = histLigne(val, style);
        v->setObjectName(name);
        h->addWidget(v);
        tv2->addLayout(h);
    };
    total(QStringLiteral("Total HT"), histMontant(m.montantTotal), "detailTotalHt", "color: #374151;");
    // The tax row is left out at a zero rate. Its amount is the difference of the two totals, so
    // the three figures always agree: 1000 before tax and 1055 with tax give 55. A whole rate goes
    // through MontantFormat; a fractional one uses the shortest exact digits with a decimal comma,
    // so 5.5 reads 5,5.
    if (m.tva > 0)
        total(QStringLiteral("TVA (") +
                  (m.tva == std::floor(m.tva) ? QString::fromStdString(MontantFormat{.decimals = 1}.format(m.tva))
                                              : QString::number(m.tva, 'g', QLocale::FloatingPointShortest).replace('.', ',')) +
                  "%)",
              histMontant(m.montantTTC - m.montantTotal), "detailTva", "color: #374151;");
    auto* r2 = new QFrame;
    r2->setFrameShape(QFrame::HLine);
    tv2->addWidget(r2);
    total(QStringLiteral("TOTAL TTC"), histMontant(m.montantTTC), "detailTotalTtc",
          "color: #006699; font-size: 18px; font-weight: 700;");
    cv->addWidget(totaux);
    // Takes up the spare height, so a short movement keeps its lines at the top instead of
    // spreading them over the sheet.
    cv->addStretch();
    defil->setWidget(corps);
    v->addWidget(defil, 1);
    const QRect w = fenetre->geometry();
    // Opens at 70 % of the window, inside the handle's range of 50 to 95 %, and with the same
    // bottom edge. In a window 1000 high starting at 0, the sheet is 700 high with its top at 299.
    const int haut = static_cast<int>(w.height() * 0.7);
    d->setGeometry(w.left(), w.bottom() - haut, w.width(), haut);
    // open() shows the dialog as modal to its window and returns at once, unlike exec(), so no
    // nested event loop runs and the caller gets the pointer while the sheet is on screen.
    d->open();
    return d;
}

}  // namespace tavrin::fournisseurs
