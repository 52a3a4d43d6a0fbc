/*
 * Paints a treasury operation as a list row and looks up its linked invoice, whose state can
 * override the operation's own status. The constructor and setOperation both feed loadFacture,
 * whose answer lands in facture_; verrouillee() reads that field, and the badge, opacity, extra
 * line and height all follow from it. Until a first answer arrives the row shows the plain status.
 * paintEvent works from the two ends inwards, then shares the remaining width between number,
 * account and day.
 */
#include "features/tresorerie/widgets/operation_tile.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/facturation/services/facturation_service.h"
#include "features/tresorerie/widgets/tresorerie_palette.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {

namespace {

QString otText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

OperationTile::OperationTile(OperationTresorerie operation, facturation::FacturationService* factures, QWidget* parent)
    : QWidget(parent), operation_(std::move(operation)), factures_(factures),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("operationTile");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both calls read operation_, and loadFacture also needs load_, so they come after the
    // initialisers.
    majInfoBulle();
    loadFacture();
}

void OperationTile::majInfoBulle() {
    // A narrow tile cuts its number and account ("OPT-2026-000…"): the
    // tooltip holds them whole.
    setToolTip(titre() + "\n" + otText(operation_.numero) + QStringLiteral(" · ") + otText(operation_.compteNom));
}

// Defined here because the header merely forward-declares LatestLoad, and unique_ptr needs the
// complete type to delete it.
OperationTile::~OperationTile() = default;

void OperationTile::setOperation(OperationTresorerie operation) {
    // Compared before the move below overwrites the old id. Going from no id to an empty one
    // counts as a change, but loadFacture treats both as no invoice.
    const bool autreFacture = operation.factureId != operation_.factureId;
    operation_ = std::move(operation);
    majInfoBulle();
    if (autreFacture) loadFacture();
    update();
}

void OperationTile::loadFacture() {
    const std::string id = operation_.factureId.value_or(std::string());
    if (id.empty()) {
        // Dropped at once, without waiting for a worker, so a row that loses its invoice unlocks
        // immediately.
        facture_.reset();
        updateGeometry();
        // An empty load asks nothing; it only drops the answer of an earlier lookup.
        load_->start([] { return std::function<void()>([] {}); });
        return;
    }
    facturation::FacturationService* service = factures_ ? factures_ : &facturation::FacturationService::instance();
    // service and id are captured by value: the lookup then does not read operation_, which
    // setOperation may replace meanwhile. The widget is touched only in the returned function.
    load_->start([this, service, id] {
        std::optional<facturation::Facture> f = service->getFactureById(id);
        return std::function<void()>([this, f = std::move(f)] {
            // An unknown id gives an empty optional, which leaves the row unlocked.
            facture_ = f;
            // The lock changes sizeHint, so the layout has to ask for the height again; update()
            // alone would repaint at the old one.
            updateGeometry();
            update();
        });
    });
}

// Needs all three conditions: an invoice is known, it counts as a deposit, and its balance is not
// authorised. While the lookup is pending for a new row the optional is empty, hence false.
bool OperationTile::estVerrouillee(const std::optional<facturation::Facture>& facture) {
    return facture && facture->estFactureAcompte() && !facture->soldeAutoriseEnTresorerie;
}

QString OperationTile::titre() const { return otText(operation_.libelle); }

QString OperationTile::numeroDansLaPlace(const QString& numero, const QFont& font, qreal place) {
    // Cut only when the room is short: eliding to the number's own advance
    // still cut it ("OPT-2026-100…"), its glyphs' fractional widths adding
    // up to a little more than the rounded advance.
    const QFontMetrics m(font);
    if (m.horizontalAdvance(numero) <= place) return numero;
    return m.elidedText(numero, Qt::ElideRight, int(place));
}

// paintEvent does not use this text: it draws the same three parts separately with painted dots. A
// change of content or order belongs in both.
QString OperationTile::sousTitre() const {
    const QString dot = QString::fromUtf8(" \u00B7 ");
    return otText(operation_.numero) + dot + otText(operation_.compteNom) + dot + ventes::cashDayText(operation_.dateOperation);
}

// paintEvent also uses the emptiness of this text as its sign that no third line is needed.
QString OperationTile::ligneAcompte() const {
    return verrouillee() ? QStringLiteral("Acompte en attente de solder la facture client") : QString();
}

// The sign comes from the operation's type, not from the number: an outgoing 2500 reads "-", then
// the formatted 2500, then the currency symbol.
QString OperationTile::texteMontant() const {
    const QString signe = operation_.type == TypeOperation::entree ? QStringLiteral("+") : QStringLiteral("-");
    return signe + " " + otText(AppConstants::montantFormat().format(operation_.montant)) + " " +
           otText(AppConstants::currencySymbol);
}

QColor OperationTile::couleurType() const {
    return QColor::fromRgba(operation_.type == TypeOperation::entree ? palette::entree : palette::sortie);
}

// The lock is tested before the status, so even a cancelled operation reads "Verrouillé" while its
// invoice is locked.
QString OperationTile::texteBadge() const {
    if (verrouillee()) return QString::fromUtf8("Verrouillé");
    switch (operation_.statut) {
    case StatutOperation::brouillon: return QStringLiteral("Brouillon");
    case StatutOperation::validee: return QString::fromUtf8("Validée");
    case StatutOperation::annulee: return QString::fromUtf8("Annulée");
    }
    return {};
}

// Follows the same order of tests as texteBadge; the two must stay in step or word and colour
// disagree.
QColor OperationTile::couleurBadge() const {
    if (verrouillee()) return QColor::fromRgba(palette::neutre);
    switch (operation_.statut) {
    case StatutOperation::brouillon: return QColor::fromRgba(palette::neutre);
    case StatutOperation::validee: return QColor::fromRgba(palette::entree);
    case StatutOperation::annulee: return QColor::fromRgba(palette::sortie);
    }
    return QColor::fromRgba(palette::neutre);
}

// The 14 extra pixels make room for the deposit line. The vertical size policy is fixed, so this
// height is what a layout gives the row.
QSize OperationTile::sizeHint() const { return {360, verrouillee() ? 70 : 56}; }

void OperationTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacite());
    const QColor type = couleurType();
    const QRectF r = rect().adjusted(8, 0, -8, 0);

    // Leading tinted square with the direction arrow.
    const QRectF lead(r.left(), r.center().y() - 19, 38, 38);
    QColor tint = type;
    tint.setAlphaF(0.1);
    QPainterPath sq;
    sq.addRoundedRect(lead, 8, 8);
    p.fillPath(sq, tint);
    p.setPen(type);
    p.setFont(AppTheme::iconFont(20));
    p.drawText(lead, Qt::AlignCenter,
               AppTheme::iconText(operation_.type == TypeOperation::entree ? "arrow_downward" : "arrow_upward"));

    // Trailing amount over its badge.
    const QFont amountFont = AppTheme::textFont(14, QFont::Bold);
    const QFont badgeFont = AppTheme::textFont(10, QFont::Medium);
    const QString amount = texteMontant();
    const QString badge = texteBadge();
    const int amountW = QFontMetrics(amountFont).horizontalAdvance(amount);
    const int badgeW = QFontMetrics(badgeFont).horizontalAdvance(badge) + 12;
    // The wider of amount and badge sets the column, so the title runs under neither.
    const qreal trailW = std::max(amountW, badgeW);
    const qreal mid = r.center().y();
    p.setFont(amountFont);
    p.setPen(type);
    p.drawText(QRectF(r.right() - trailW, mid - 20, trailW, 20), Qt::AlignRight | Qt::AlignVCenter, amount);
    const QRectF badgeBox(r.right() - badgeW, mid + 2, badgeW, 16);
    QColor badgeTint = couleurBadge();
    badgeTint.setAlphaF(0.1);
    QPainterPath bp;
    bp.addRoundedRect(badgeBox, 4, 4);
    p.fillPath(bp, badgeTint);
    p.setFont(badgeFont);
    p.setPen(couleurBadge());
    p.drawText(badgeBox, Qt::AlignCenter, badge);

    // Middle texts, cut to the room left.
    const qreal left = lead.right() + 12;
    // At 360 wide, r ends at 352 and left is 58; an amount 100 wide leaves 352 - 100 - 12 - 58 =
    // 182.
    const qreal textW = std::max<qreal>(0, r.right() - trailW - 12 - left);
    const QString lock = ligneAcompte();
    // Centres the block of lines: two lines span 36 px, hence 18 above the middle; the deposit
    // line makes it 54, hence 26.
    const qreal top = mid - (lock.isEmpty() ? 18 : 26);
    const QFont titleFont = AppTheme::textFont(14, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(QColor::fromRgba(palette::texte));
    p.drawText(QRectF(left, top, textW, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(titre(), Qt::ElideRight, int(textW)));

    // numero · compteNom (takes what remains, cut) · day
    const QFont subFont = AppTheme::textFont(12);
    const QFontMetrics sm(subFont);
    p.setFont(subFont);
    p.setPen(QColor::fromRgba(palette::texteGris));
    const QString numero = otText(operation_.numero);
    const QString jour = ventes::cashDayText(operation_.dateOperation);
    const qreal subTop = top + 20;
    const int dotW = 14;
    qreal x = left;
    // The line under the title runs beside the status badge, not the wider
    // amount above it: at 1280 px the number fits whole.
    const qreal subW = std::max<qreal>(textW, r.right() - badgeW - 12 - left);
    const qreal right = left + subW;
    // Saves and restores the painter so that the grey text pen survives the dot's own pen and
    // brush.
    auto dot = [&](qreal at) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(palette::neutre));
        p.drawEllipse(QPointF(at + dotW / 2.0, subTop + 8), 2, 2);
        p.restore();
    };
    const int numeroW = std::min<int>(sm.horizontalAdvance(numero), int(subW));
    // TextDontClip lets glyphs run slightly past the rounded width instead of losing their last
    // pixels.
    p.drawText(QRectF(x, subTop, numeroW, 16), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
               numeroDansLaPlace(numero, subFont, subW));
    x += numeroW;
    // The number and the day stay whole: the account gives way first (the
    // tooltip holds it), then the day when even it does not fit.
    const int jourW = sm.horizontalAdvance(jour);
    // What is left after the number, two dots and the day: 222 - 100 - 28 - 65 = 29, for a number
    // 100 wide and a day 65 wide.
    const qreal compteW = std::max<qreal>(0, right - x - 2 * dotW - jourW);
    // Below the width of this sample the account would be an unreadable stub, so it goes together
    // with its dot.
    if (compteW >= sm.horizontalAdvance(QStringLiteral("Caiss…"))) {
        dot(x);
        x += dotW;
        p.drawText(QRectF(x, subTop, compteW, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(otText(operation_.compteNom), Qt::ElideRight, int(compteW)));
        // Advances by the real text width when the name is short, so the day follows closely
        // instead of sitting at the far right.
        x += std::min<qreal>(compteW, sm.horizontalAdvance(otText(operation_.compteNom)));
    }
    // Holds whenever the account was drawn, as its width already set this room aside. Without the
    // account, x still stands right after the number.
    if (right - x >= dotW + jourW) {
        dot(x);
        x += dotW;
        p.drawText(QRectF(x, subTop, std::max<qreal>(0, right - x), 16), Qt::AlignLeft | Qt::AlignVCenter, jour);
    }

    if (!lock.isEmpty()) {
        p.setFont(AppTheme::textFont(11, QFont::Medium));
        p.setPen(QColor::fromRgba(palette::mobileMoney));
        p.drawText(QRectF(left, subTop + 18, textW, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(lock, Qt::ElideRight, int(textW)));
    }
}

}  // namespace tavrin::tresorerie
