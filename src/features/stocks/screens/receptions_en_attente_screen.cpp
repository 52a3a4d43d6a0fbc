/*
 * Shows purchase requisitions as hand-painted cards that can be filtered by status and searched,
 * and opens a reception screen for the card that is clicked. loadExpressions fetches the list and
 * stores it in expressions_; user actions only change filtre_, recherche_ or rechercheMobile_.
 * Those paths, and resizing, end in redessiner, which derives the visible widgets, the counts, the
 * rows and the current page from that state. The rows go through filteredExpressions into the
 * model, and the delegate reads them back by row number to measure and paint. Because redessiner
 * touches nearly every child widget, it may run only once the constructor has built them.
 */
#include "features/stocks/screens/receptions_en_attente_screen.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/stocks/screens/stocks_list_page.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::stocks {

using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

namespace {

// Shared by the cards and the filter chips, so a status keeps one colour in both places.
const QColor kOrange(0xEF, 0x6C, 0x00), kViolet(0x7B, 0x1F, 0xA2), kVertRea(0x2E, 0x7D, 0x32);

// Statuses other than delivered and partly delivered fall through to orange, including those that
// are not yet awaiting delivery.
QColor couleurStatut(StatutExpressionBesoin s) {
    if (s == StatutExpressionBesoin::livree) return kVertRea;
    if (s == StatutExpressionBesoin::partiellementLivree) return kViolet;
    return kOrange;
}
// The enum's numeric value is the index into the table, so the texts must stay in the enum's
// declaration order. Adding or moving a status means editing this table at the same position.
QString texteStatutRea(StatutExpressionBesoin s) {
    static const char* textes[] = {"Brouillon", "Validé", "En attente de prix", "Commandée", "En attente de livraison",
                                   "Partiellement livrée", "Livrée", "Confirmé"};
    return QString::fromUtf8(textes[static_cast<int>(s)]);
}
// Converts to local time before taking the day, since a moment close to midnight can fall on
// another date in the stored zone. A missing date gives an empty string.
QString jourRea(const std::optional<DateTime>& t) {
    if (!t) return {};
    const DateTime l = t->toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}
// Only the text is lowered here, so q must already be lower case: "gris" is found in "Ciment
// Gris", while "Gris" would not be. filteredExpressions lowers the search once before its loop.
bool contient(const std::string& texte, const QString& q) { return QString::fromStdString(texte).toLower().contains(q); }

// Climbs from the parent, not from w itself, and returns the nearest enclosing stack. Null means
// the screen is not inside one, and openReception then falls back to a separate window.
PageStack* pileRea(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<PageStack*>(p)) return s;
    return nullptr;
}

}  // namespace

// The filtered requisitions, one painted card each.
class ReceptionsEnAttenteModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The whole list is replaced inside a reset, so attached views drop their old indexes and
    // measure the rows again. References obtained from at() do not survive this call.
    void set(std::vector<ExpressionBesoin> v) {
        beginResetModel();
        rows_ = std::move(v);
        endResetModel();
    }
    // The bounds-checked vector access throws on a row outside the list instead of reading past
    // its end.
    const ExpressionBesoin& at(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    // A valid parent means Qt is asking for the children of a card; a flat list has none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    // The cards are painted from at(), not from roles. The requisition number is still given as
    // display text, which is what Qt's keyboard search in a view matches against.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) return QString::fromStdString(at(index.row()).numero);
        return {};
    }

private:
    std::vector<ExpressionBesoin> rows_;
};

namespace {

class CarteReceptionDelegate : public QStyledItemDelegate {
public:
    // The narrow test is passed as a function rather than a value, so measuring and painting both
    // follow the screen's current width. The model pointer is borrowed; the screen gives model and
    // delegate the same parent, the list view.
    CarteReceptionDelegate(ReceptionsEnAttenteModel* model, std::function<bool()> etroit, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), etroit_(std::move(etroit)) {}

    // Used by both sizeHint and paint: the extra height and the progress row must appear for the
    // same statuses, or cards would be cut off or left with a blank strip.
    static bool avecProgression(const ExpressionBesoin& e) {
        return e.statut == StatutExpressionBesoin::partiellementLivree || e.statut == StatutExpressionBesoin::livree;
    }
    // Must mirror the offsets used in paint. A wide card without progress is 16 + 48 + 12 + 30 +
    // 12 = 118 high, plus 12 for the gaps around it, so 130. Narrow adds 40 for the row holding
    // badge and button, and progress adds 32: a narrow, partly delivered card takes 202.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& e = model_->at(index.row());
        int h = 16 + 48 + 12 + 30 + 12;
        if (etroit_()) h += 40;
        if (avecProgression(e)) h += 32;
        return {option.rect.width(), h + 12};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& e = model_->at(index.row());
        const QColor c = couleurStatut(e.statut);
        // The view hands the same painter on to the next item, so the pens, brushes, fonts and
        // render hint set below have to be undone by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The 6 pixels taken off above and below are the 12 that sizeHint adds to the card height.
        QRectF carte = QRectF(option.rect).adjusted(12, 6, -12, -6);
        QPainterPath chemin;
        chemin.addRoundedRect(carte, 10, 10);
        p->fillPath(chemin, Qt::white);
        QColor bord = c;
        // Alpha runs from 0 to 255, so the border goes from faint to nearly solid under the
        // pointer.
        bord.setAlpha(option.state & QStyle::State_MouseOver ? 200 : 90);
        p->setPen(QPen(bord, 1.2));
        p->drawPath(chemin);
        const bool etroit = etroit_();
        const double x0 = carte.left() + 16, y0 = carte.top() + 16;
        // Leading square.
        QColor teinte = c;
        teinte.setAlpha(35);
        p->setPen(Qt::NoPen);
        p->setBrush(teinte);
        p->drawRoundedRect(QRectF(x0, y0, 44, 44), 8, 8);
        p->setPen(c);
        QFont f = option.font;
        f.setPixelSize(20);
        p->setFont(f);
        const char* icone = e.statut == StatutExpressionBesoin::livree
                                ? "✔"
                                : (e.statut == StatutExpressionBesoin::partiellementLivree ? "◔" : "⌛");
        p->drawText(QRectF(x0, y0, 44, 44), Qt::AlignCenter, QString::fromUtf8(icone));
        // Lines 1 and 2.
        const double xt = x0 + 56;
        // On a wide card the text stops 170 short of the right edge, which leaves room for the
        // 140-wide button, its 16 margin and a 14 gap. A narrow card puts badge and button on
        // their own row, so the text can use the full width.
        const double droite = etroit ? carte.right() - 16 : carte.right() - 170;
        f.setPixelSize(15);
        f.setBold(true);
        p->setFont(f);
        p->setPen(QColor(0x1A, 0x1A, 0x1A));
        const QString numero = QString::fromStdString(e.numero);
        p->drawText(QPointF(xt, y0 + 16), numero);
        // Measured with the bold 15-pixel font the number was drawn in, so the order tag starts 10
        // pixels after its end whatever its length.
        double xb = xt + QFontMetricsF(f).horizontalAdvance(numero) + 10;
        if (e.numeroBonCommande) {
            QFont t = option.font;
            t.setPixelSize(11);
            p->setFont(t);
            const QString bc = QStringLiteral("🧾 ") + QString::fromStdString(*e.numeroBonCommande);
            const double w = QFontMetricsF(t).horizontalAdvance(bc) + 12;
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xE3, 0xF2, 0xFD));
            p->drawRoundedRect(QRectF(xb, y0 + 2, w, 18), 5, 5);
            p->setPen(QColor(0x15, 0x65, 0xC0));
            p->drawText(QRectF(xb, y0 + 2, w, 18), Qt::AlignCenter, bc);
        }
        QFont n = option.font;
        n.setPixelSize(12);
        p->setFont(n);
        p->setPen(QColor(0x6B, 0x6B, 0x6B));
        // The supplier is optional and is left out when absent; the article count and amount are
        // always present, so the line is never empty.
        QStringList infos;
        if (e.fournisseurNom) infos << QStringLiteral("🏢 ") + QString::fromStdString(*e.fournisseurNom);
        infos << QString::number(e.lignes.size()) + QStringLiteral(" article(s)");
        infos << QString::fromStdString(AppConstants::montantFormat().format(e.montantTotal())) + " " +
                     QString::fromStdString(AppConstants::currencySymbol);
        p->drawText(QRectF(xt, y0 + 26, droite - xt, 36), Qt::TextWordWrap, infos.join(QStringLiteral("    ")));
        // Badge and button.
        const QString badge = texteStatutRea(e.statut);
        const bool livree = e.statut == StatutExpressionBesoin::livree;
        // The button is only painted and has no click handling of its own. A click anywhere on the
        // card reaches the list's clicked signal and opens the same screen, whichever label is
        // shown.
        const QString action = livree ? QStringLiteral("👁 Voir détails") : QStringLiteral("Réceptionner");
        QRectF rBadge, rAction;
        const double wBadge = QFontMetricsF(n).horizontalAdvance(badge) + 16;
        if (etroit) {
            // The badge goes back to the card's left text edge, since xt - 56 is x0. The button
            // spans y0 + 58 to y0 + 88, which clears the grey band that starts at y0 + 100 in this
            // layout.
            const double yb = y0 + 62;
            rBadge = QRectF(xt - 56, yb, wBadge, 22);
            rAction = QRectF(carte.right() - 16 - 130, yb - 4, 130, 30);
        } else {
            rBadge = QRectF(carte.right() - 16 - wBadge, y0, wBadge, 22);
            rAction = QRectF(carte.right() - 16 - 140, y0 + 28, 140, 30);
        }
        teinte.setAlpha(40);
        p->setPen(Qt::NoPen);
        p->setBrush(teinte);
        p->drawRoundedRect(rBadge, 11, 11);
        p->setPen(c);
        p->drawText(rBadge, Qt::AlignCenter, badge);
        if (livree) {
            p->setPen(QPen(kVertRea, 1));
            p->setBrush(Qt::NoBrush);
        } else {
            p->setPen(Qt::NoPen);
            p->setBrush(kVertRea);
        }
        p->drawRoundedRect(rAction, 6, 6);
        p->setPen(livree ? kVertRea : Qt::white);
        QFont fb = n;
        fb.setBold(true);
        p->setFont(fb);
        p->drawText(rAction, Qt::AlignCenter, action);
        // Grey band.
        double yg = y0 + (etroit ? 100 : 60);
        QRectF bande(carte.left() + 12, yg, carte.width() - 24, 28);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xF5, 0xF6, 0xF8));
        p->drawRoundedRect(bande, 6, 6);
        p->setFont(n);
        // Either date may be missing. The band is drawn even when both are, so the card height
        // does not depend on them.
        QStringList dates;
        if (e.dateReceptionPrevue) dates << QStringLiteral("📅 Prévue le ") + jourRea(e.dateReceptionPrevue);
        if (e.dateCommande) dates << QStringLiteral("🛒 Commandée le ") + jourRea(e.dateCommande);
        p->setPen(QColor(0x55, 0x55, 0x55));
        p->drawText(bande.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, dates.join(QStringLiteral("     ")));
        if (avecProgression(e) && !e.receptions.empty()) {
            p->setPen(c);
            p->drawText(bande.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight,
                        QStringLiteral("🚚 ") + QString::number(e.receptions.size()) +
                            QStringLiteral(" réception(s) effectuée(s)"));
        }
        // Progress.
        if (avecProgression(e)) {
            const double yp = yg + 36;
            // A delivered requisition counts as full whatever its line quantities say; only a
            // partly delivered one uses the computed ratio.
            const double ratio = livree ? 1.0 : ReceptionsEnAttenteScreen::ratioLivraison(e);
            p->setFont(fb);
            p->setPen(c);
            // The percentage is rounded but not capped: one third reads 33%, and a ratio of 1.2
            // reads 120%.
            const QString texte = livree ? QStringLiteral("Livraison complète")
                                         : QStringLiteral("Progression : ") +
                                               QString::number(std::llround(ratio * 100)) + QStringLiteral("%");
            p->drawText(QPointF(carte.left() + 16, yp + 8), texte);
            if (!livree && e.prochaineLivraisonPrevue) {
                p->setPen(kOrange);
                p->drawText(QRectF(carte.left(), yp - 6, carte.width() - 16, 20), Qt::AlignRight | Qt::AlignVCenter,
                            QStringLiteral("Prochaine livraison : ") + jourRea(e.prochaineLivraisonPrevue));
            }
            const QRectF barre(carte.left() + 16, yp + 14, carte.width() - 32, 6);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xEE, 0xEE, 0xEE));
            p->drawRoundedRect(barre, 3, 3);
            p->setBrush(c);
            // Unlike the text, the fill is clamped so an over-delivery cannot run past the track.
            // On a track 368 wide, a ratio of 0.5 fills 184 and 1.2 fills 368.
            p->drawRoundedRect(QRectF(barre.left(), barre.top(), barre.width() * std::clamp(ratio, 0.0, 1.0), 6), 3, 3);
        }
        p->restore();
    }

private:
    ReceptionsEnAttenteModel* model_;
    std::function<bool()> etroit_;
};

}  // namespace

ReceptionsEnAttenteScreen::ReceptionsEnAttenteScreen(ReceptionServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), load_(new ventes::LatestLoad(this)) {
    setObjectName("receptionsEnAttenteScreen");
    // Resolved before anything uses it: the change subscription and the first load follow below,
    // and openReception passes the same services_ on to the screen it opens.
    if (!services_.stock) services_.stock = &StockService::instance();
    auto* racine = new QVBoxLayout(this);
    // The desktop bar must not keep the window from narrowing to the mobile bar.
    racine->setSizeConstraint(QLayout::SetNoConstraint);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    QVBoxLayout* ev = nullptr;
    QFrame* entete = stocksListeBandeau("receptions", QMargins(8, 8, 12, 8), &ev);
    auto* haut = new QHBoxLayout;
    haut->addWidget(stocksListeRetour(this, "receptions"));
    haut->addStretch();
    auto* titre = new QLabel(QStringLiteral("🚚 Réception marchandises"));
    titre->setObjectName("receptionsTitle");
    titre->setStyleSheet("font-size: 18px; font-weight: 700;");
    haut->addWidget(titre);
    haut->addStretch();
    rechercheDesktop_ = new QLineEdit;
    rechercheDesktop_->setObjectName("receptionsSearch");
    rechercheDesktop_->setPlaceholderText(QStringLiteral("Rechercher (N° EB, BC, fournisseur...)"));
    rechercheDesktop_->setFixedWidth(300);
    rechercheDesktop_->setStyleSheet("QLineEdit { background: white; border-radius: 6px; padding: 5px 8px; }");
    connect(rechercheDesktop_, &QLineEdit::textChanged, this, [this](const QString& t) { setRecherche(t); });
    haut->addWidget(rechercheDesktop_);
    boutonRecherche_ = new QToolButton;
    boutonRecherche_->setObjectName("receptionsSearchToggle");
    boutonRecherche_->setToolTip(QStringLiteral("Rechercher"));
    boutonRecherche_->setText(QStringLiteral("🔍"));
    // Redrawing first makes the row visible before its field takes the focus. Closing the row only
    // hides it: the search text stays and goes on filtering.
    connect(boutonRecherche_, &QToolButton::clicked, this, [this] {
        rechercheMobile_ = !rechercheMobile_;
        boutonRecherche_->setText(rechercheMobile_ ? QStringLiteral("✖") : QStringLiteral("🔍"));
        redessiner();
        if (rechercheMobile_) rechercheEtroite_->setFocus();
    });
    haut->addWidget(boutonRecherche_);
    haut->addWidget(stocksListeActualiser(this, "receptions", [this] { loadExpressions(); }));
    ev->addLayout(haut);
    rangeeMobile_ = new QWidget;
    auto* rm = new QHBoxLayout(rangeeMobile_);
    rm->setContentsMargins(0, 0, 0, 0);
    rechercheEtroite_ = new QLineEdit;
    rechercheEtroite_->setObjectName("receptionsSearchNarrow");
    rechercheEtroite_->setPlaceholderText(QStringLiteral("Rechercher..."));
    rechercheEtroite_->setStyleSheet(rechercheDesktop_->styleSheet());
    connect(rechercheEtroite_, &QLineEdit::textChanged, this, [this](const QString& t) { setRecherche(t); });
    rm->addWidget(rechercheEtroite_);
    ev->addWidget(rangeeMobile_);

    // Filter bars.
    chipsDesktop_ = new QWidget;
    auto* ch = new QHBoxLayout(chipsDesktop_);
    ch->setContentsMargins(0, 4, 0, 0);
    // redessiner matches chips to its own table by position, so this order must equal the order of
    // defs there. The buttons have no text until then.
    const char* cles[] = {"tous", "enAttente", "partielles", "livrees"};
    for (const char* cle : cles) {
        auto* b = new QPushButton;
        b->setObjectName(QStringLiteral("chip_") + cle);
        b->setCursor(Qt::PointingHandCursor);
        // Captured by value, so the connected lambda owns its key after the loop variable is gone.
        const QString k = QString::fromLatin1(cle);
        connect(b, &QPushButton::clicked, this, [this, k] { setFiltre(k); });
        ch->addWidget(b);
        chips_.push_back(b);
    }
    ch->addStretch();
    total_ = new QLabel;
    total_->setObjectName("receptionsTotal");
    ch->addWidget(total_);
    ev->addWidget(chipsDesktop_);
    auto* barreEtroite = new QWidget;
    barreEtroite->setObjectName("receptionsNarrowBar");
    auto* be = new QHBoxLayout(barreEtroite);
    be->setContentsMargins(0, 4, 0, 0);
    menuFiltre_ = new QToolButton;
    menuFiltre_->setObjectName("receptionsFilterMenu");
    menuFiltre_->setPopupMode(QToolButton::InstantPopup);
    // Left empty here; redessiner refills it with the current counts.
    menuFiltre_->setMenu(new QMenu(menuFiltre_));
    be->addWidget(menuFiltre_);
    be->addStretch();
    compteEtroit_ = new QLabel;
    compteEtroit_->setObjectName("receptionsNarrowCount");
    be->addWidget(compteEtroit_);
    ev->addWidget(barreEtroite);
    racine->addWidget(entete);

    // redessiner selects pages by number: 0 loading, 1 empty message, 2 list. The three must be
    // added in that order.
    corps_ = new QStackedWidget;
    corps_->addWidget(loadingPage());
    videTitre_ = stocksListeVide(corps_, "receptions", QStringLiteral("✔"),
                                 QStringLiteral("color: #2E7D32; font-size: 56px;"), {},
                                 QStringLiteral("Les demandes en attente de livraison apparaîtront ici"));
    liste_ = cardListView("receptionsList");
    liste_->setMouseTracking(true);
    liste_->setUniformItemSizes(false);
    model_ = new ReceptionsEnAttenteModel(liste_);
    liste_->setModel(model_);
    // A view does not take ownership of its delegate, so liste_ is also given as the parent that
    // deletes it.
    liste_->setItemDelegate(new CarteReceptionDelegate(model_, [this] { return isMobile(this); }, liste_));
    // The row refers to the filtered rows in the model, not to expressions_, so the requisition
    // has to be looked up through the model.
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) openReception(model_->at(i.row()));
    });
    corps_->addWidget(liste_);
    racine->addWidget(corps_, 1);

    stocksListeSuivre(this, services_.refreshCounter, refresh_, stock_, [this] { loadExpressions(); },
                      [this] { loadExpressions(); });
    // Kept after the widgets are built, because it calls redessiner straight away to show the
    // loading page.
    loadExpressions();
    redessiner();
}

ReceptionsEnAttenteScreen::~ReceptionsEnAttenteScreen() = default;

// Replaces the minimum computed from the layout, which would count the 300-pixel desktop search
// field and could stop the window before it reaches the mobile width.
QSize ReceptionsEnAttenteScreen::minimumSizeHint() const { return {320, 400}; }

// Works in two steps: the first function only fetches, and the function it returns stores the
// result and redraws. Both completion paths check moi, since the screen may be destroyed while the
// fetch is pending. After a failure the earlier expressions_ are kept and shown again.
void ReceptionsEnAttenteScreen::loadExpressions() {
    loading_ = true;
    redessiner();
    // Copied to a local so the fetching function does not have to reach through the screen, which
    // may no longer exist.
    StockService* stock = services_.stock;
    QPointer<ReceptionsEnAttenteScreen> moi(this);
    load_->start(
        [stock, moi]() -> std::function<void()> {
            auto liste = stock->getExpressionsEnAttenteLivraison();
            return [moi, liste = std::move(liste)]() mutable {
                if (!moi) return;
                moi->expressions_ = std::move(liste);
                moi->loading_ = false;
                moi->redessiner();
            };
        },
        [moi](const QString& erreur) {
            std::cerr << "Erreur chargement expressions: " << erreur.toStdString() << std::endl;
            if (!moi) return;
            moi->loading_ = false;
            moi->redessiner();
        });
}

// The key is not checked: one that filteredExpressions does not recognise filters nothing, just
// like "tous".
void ReceptionsEnAttenteScreen::setFiltre(const QString& cle) {
    filtre_ = cle;
    redessiner();
}
void ReceptionsEnAttenteScreen::setRecherche(const QString& texte) {
    // Ends the call early when the text is already current, sparing a needless redraw and model
    // reset.
    if (recherche_ == texte) return;
    recherche_ = texte;
    // Both fields hold one search.
    for (QLineEdit* f : {rechercheDesktop_, rechercheEtroite_})
        if (f->text() != texte) {
            // Without the blocker, copying the text would emit textChanged and enter this method
            // again. The field being typed in already holds the text and is skipped, since setText
            // would move its cursor to the end.
            QSignalBlocker b(f);
            f->setText(texte);
        }
    redessiner();
}

// Status and search must both match. The search is a plain substring test on the requisition
// number, order number, supplier and article names, where one hit is enough; missing optional
// fields simply do not match. The result is a copy in the order of expressions_.
std::vector<ExpressionBesoin> ReceptionsEnAttenteScreen::filteredExpressions() const {
    std::vector<ExpressionBesoin> out;
    const QString q = recherche_.toLower();
    for (const auto& e : expressions_) {
        if (filtre_ == "enAttente" && e.statut != StatutExpressionBesoin::enAttenteLivraison) continue;
        if (filtre_ == "partielles" && e.statut != StatutExpressionBesoin::partiellementLivree) continue;
        if (filtre_ == "livrees" && e.statut != StatutExpressionBesoin::livree) continue;
        if (!q.isEmpty()) {
            bool ok = contient(e.numero, q) || (e.numeroBonCommande && contient(*e.numeroBonCommande, q)) ||
                      (e.fournisseurNom && contient(*e.fournisseurNom, q));
            for (const auto& l : e.lignes) ok = ok || contient(l.articleNom, q);
            if (!ok) continue;
        }
        out.push_back(e);
    }
    return out;
}

// Text for the narrow menu button, shorter than the chip label for partial deliveries. Unknown
// keys read "Toutes", in line with how they filter.
QString ReceptionsEnAttenteScreen::filtreLabel() const {
    if (filtre_ == "enAttente") return QStringLiteral("En attente");
    if (filtre_ == "partielles") return QStringLiteral("Partielles");
    if (filtre_ == "livrees") return QStringLiteral("Livrées");
    return QStringLiteral("Toutes");
}

// Sums quantities before dividing, so large lines weigh more than small ones. With 10 of 10 and 10
// of 30 received, the result is 20 / 40 = 0.5, not the average of the two line ratios.
double ReceptionsEnAttenteScreen::ratioLivraison(const ExpressionBesoin& e) {
    double recu = 0, commande = 0;
    for (const auto& l : e.lignes) {
        recu += e.getQuantiteRecuePourArticle(ExpressionBesoin::ligneKey(l));
        commande += l.quantite;
    }
    return commande > 0 ? recu / commande : 0;
}

void ReceptionsEnAttenteScreen::openReception(const ExpressionBesoin& e) {
    auto* ecran = new ReceptionLivraisonScreen(e, services_);
    // The callback may run after this list is gone, so it holds a guarded pointer instead of this.
    QPointer<ReceptionsEnAttenteScreen> moi(this);
    // Only a recorded reception reloads: the back arrow changes nothing.
    ecran->setOnClose([moi](bool recu) {
        if (recu && moi) moi->loadExpressions();
    });
    if (PageStack* s = pileRea(this)) {
        s->push(ecran);
    } else {
        // Being parented to the top-level window with the Window flag gives a separate window that
        // is still destroyed with its owner. Changing the parent hides a widget, so show() has to
        // come after it.
        ecran->setParent(window(), Qt::Window);
        ecran->setAttribute(Qt::WA_DeleteOnClose);
        ecran->resize(size());
        ecran->show();
    }
}

// A new width can switch between the wide and narrow layouts, which changes both the bars and the
// card heights.
void ReceptionsEnAttenteScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    redessiner();
}

// Can be called again at any time, because it rebuilds the display from the fields and keeps no
// state of its own. The counts use the full list, so typing a search does not alter them.
void ReceptionsEnAttenteScreen::redessiner() {
    int attente = 0, partielles = 0, livrees = 0;
    for (const auto& e : expressions_) {
        // Each comparison adds 0 or 1. Requisitions in any other status count only in the total,
        // so the three figures may add up to less than it.
        attente += e.statut == StatutExpressionBesoin::enAttenteLivraison;
        partielles += e.statut == StatutExpressionBesoin::partiellementLivree;
        livrees += e.statut == StatutExpressionBesoin::livree;
    }
    const int total = static_cast<int>(expressions_.size());
    const bool etroit = isMobile(this);
    rechercheDesktop_->setVisible(!etroit);
    boutonRecherche_->setVisible(etroit);
    rangeeMobile_->setVisible(etroit && rechercheMobile_);
    chipsDesktop_->setVisible(!etroit);
    // The narrow bar has no field of its own and is reached as the parent of its menu button, so
    // that button must stay a direct child of the bar.
    menuFiltre_->parentWidget()->setVisible(etroit);

    struct Chip {
        const char* cle;
        const char* label;
        int n;
        QColor point;
    };
    // One entry per button in chips_, in the same order; the loop below indexes this table by chip
    // position. The table feeds both the chips and the narrow menu, which keeps their counts
    // equal.
    const Chip defs[] = {{"tous", "Toutes", total, Qt::white},
                         {"enAttente", "En attente", attente, kOrange},
                         {"partielles", "Partiellement livrées", partielles, kViolet},
                         {"livrees", "Livrées", livrees, kVertRea}};
    QMenu* menu = menuFiltre_->menu();
    // Emptied on each pass so that entries and their connections do not pile up.
    menu->clear();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const Chip& c = defs[i];
        const bool choisi = filtre_ == c.cle;
        chips_[i]->setText(QStringLiteral("● ") + QString::fromUtf8(c.label) + " (" + QString::number(c.n) + ")");
        chips_[i]->setStyleSheet(QString("QPushButton { color: white; border: none; border-radius: 14px; padding: 5px 12px;"
                                         " background: rgba(255,255,255,%1); font-weight: %2; }")
                                     .arg(choisi ? 70 : 22)
                                     .arg(choisi ? 700 : 400));
        QAction* a = menu->addAction((choisi ? QStringLiteral("✓ ") : QString()) + QString::fromUtf8(c.label) + " (" +
                                     QString::number(c.n) + ")");
        QFont f = a->font();
        f.setBold(choisi);
        a->setFont(f);
        const QString k = QString::fromLatin1(c.cle);
        connect(a, &QAction::triggered, this, [this, k] { setFiltre(k); });
    }
    total_->setText(QString::number(total) + QStringLiteral(" demande(s) à traiter"));
    const auto visibles = filteredExpressions();
    menuFiltre_->setText(filtreLabel() + QStringLiteral(" ▾"));
    // Visible over total: 3 matches among 12 requisitions read "3 / 12".
    compteEtroit_->setText(QString::number(visibles.size()) + QStringLiteral(" / ") + QString::number(total));
    videTitre_->setText(recherche_.isEmpty() ? QStringLiteral("Aucune livraison en attente")
                                             : QStringLiteral("Aucun résultat pour \"") + recherche_ + "\"");
    // The reset also makes the view ask sizeHint again, which is how the cards get their new
    // height when the layout switches, even if the rows are the same.
    model_->set(visibles);
    // Loading takes priority, so rows from an earlier load stay hidden during a reload.
    corps_->setCurrentIndex(loading_ ? 0 : (visibles.empty() ? 1 : 2));
}

}  // namespace tavrin::stocks
