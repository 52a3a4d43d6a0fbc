/*
 * Turns requisition data into what the purchasing desk displays: a status becomes a label, colour
 * and icon, numbers and times become text, and captions become styled buttons and banners. The
 * functions keep no state between calls. Times are converted to local time before they are split
 * into day and hour. The widgets are returned without a parent, so the caller must place them in a
 * layout or give them one.
 */
#include "features/achats/screens/achat_screen_support.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"

namespace tavrin::achats {

AchatStatut achatStatut(expression_besoin::StatutExpressionBesoin s) {
    using S = expression_besoin::StatutExpressionBesoin;
    switch (s) {
        case S::brouillon: return {QStringLiteral("Brouillon"), QColor(0xFF9800), "edit_note"};
        case S::valide: return {QStringLiteral("Validé"), QColor(0x2196F3), "check_circle"};
        case S::enAttentePrix: return {QStringLiteral("En attente de prix"), QColor(0x9C27B0), "price_change"};
        case S::commandee: return {QStringLiteral("Commandée"), QColor(0x009688), "shopping_cart"};
        case S::enAttenteLivraison:
            return {QStringLiteral("En attente de livraison"), QColor(0x4CAF50), "local_shipping"};
        case S::partiellementLivree: return {QStringLiteral("Partiellement livrée"), QColor(0xFF8F00), "inventory"};
        case S::livree: return {QStringLiteral("Livrée"), QColor(0x2E7D32), "check_circle_outline"};
        case S::confirme: return {QStringLiteral("Confirmé"), QColor(0x3F51B5), "verified"};
    }
    // Reached by a value outside the cases above, which is then shown as a draft.
    return {QStringLiteral("Brouillon"), QColor(0xFF9800), "edit_note"};
}

QString achatMontant(double v) {
    return QString::fromStdString(AppConstants::montantFormat().format(v) + " " + AppConstants::currencySymbol);
}

// Halves round away from zero: 2.5 gives "3" and 0.4 gives "0".
QString achatQuantite(double q) { return QString::number(std::llround(q)); }

QString achatJour(const DateTime& t) {
    // Converted first because the day itself can change: 23:30 UTC is already the next day one
    // hour east.
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day()).toString(QStringLiteral("dd/MM/yyyy"));
}

QString achatJourHeure(const DateTime& t) {
    const DateTime l = t.toLocal();
    // achatJour gets t, not l, as it does its own conversion; 9:05 is padded to "09:05".
    return achatJour(t) + QString::asprintf(" %02d:%02d", l.hour(), l.minute());
}

namespace {

// A panel button whose caption ("Imprimer BC-… — supplier") may be longer
// than the panel: it shrinks with it and ends its caption in "…", the whole
// caption in its tooltip, rather than widening the panel past its edge.
class AchatBoutonElide : public QPushButton {
public:
    AchatBoutonElide(const QIcon& icone, const QString& texte) : QPushButton(icone, texte) { setToolTip(texte); }
    // The inherited hint makes room for the whole caption; this one asks for the icon plus 48
    // pixels, so a layout may narrow the button.
    QSize minimumSizeHint() const override {
        return {iconSize().width() + 48, QPushButton::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton o;
        initStyleOption(&o);
        const QRect place = style()->subElementRect(QStyle::SE_PushButtonContents, &o, this);
        // The icon and an 8 pixel gap come off first: 200 pixels with an 18 pixel icon leave 174
        // for text.
        const int libre = place.width() - (o.icon.isNull() ? 0 : o.iconSize.width() + 8);
        // Shortens the painted copy alone; text() still returns the full caption. The width is
        // held at zero or more for a button narrower than its icon.
        o.text = o.fontMetrics.elidedText(text(), Qt::ElideRight, std::max(libre, 0));
        p.drawControl(QStyle::CE_PushButton, o);
    }
};

}  // namespace

QPushButton* achatBouton(const QString& texte, const QColor& couleur, const char* icone) {
    auto* b = new AchatBoutonElide(icone ? AppTheme::icon(icone, Qt::white, 18) : QIcon(), texte);
    b->setObjectName(QStringLiteral("actionButton"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                    " padding: 8px 14px; font-weight: 600; text-align: center; }")
                         .arg(couleur.name()));
    return b;
}

QLabel* achatBandeau(const QString& texte, const QColor& couleur, const char* nom) {
    auto* l = new QLabel(texte);
    l->setObjectName(QString::fromLatin1(nom));
    l->setWordWrap(true);
    QColor t = couleur;
    // An alpha of 30 out of 255 tints the background, while text and border use the opaque colour.
    t.setAlpha(30);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border: 1px solid %1;"
                                    " border-radius: 8px; padding: 10px; font-weight: 600; }")
                         .arg(couleur.name())
                         .arg(t.red())
                         .arg(t.green())
                         .arg(t.blue())
                         .arg(t.alpha()));
    return l;
}

}  // namespace tavrin::achats
