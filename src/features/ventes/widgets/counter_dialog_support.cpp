/*
 * Small helpers shared by the counter's widgets: sorting a sale's payments into client and payer
 * shares, and making text, ids and labels in a common style.
 */
#include "features/ventes/widgets/counter_dialog_support.h"

#include <QDateTime>
#include <QLabel>

#include <cmath>

#include "core/theme/app_theme.h"
#include "platform/number_format.h"

namespace tavrin::ventes {

bool isTiersPayantRow(const Paiement& p) {
    return p.type == TypePaiement::avoir && p.nomMode && *p.nomMode == kTiersPayantNom;
}

// Payer rows already recorded win over the proposed ones, so the share is never counted twice.
// With 5000 in cash and a payer row of 8000 recorded, a proposed row of 8000 is ignored:
// montantTiers stays 8000 and tiersNouveaux stays empty.
PaiementsAcquis paiementsAcquis(const Vente& vente, const std::vector<Paiement>& payerRows) {
    PaiementsAcquis a;
    a.enregistres = vente.paiements;
    bool tiersEnregistre = false;
    for (const auto& p : vente.paiements) {
        if (isTiersPayantRow(p)) {
            tiersEnregistre = true;
            a.montantTiers += p.montant;
        } else {
            a.montantEnregistre += p.montant;
        }
    }
    if (!tiersEnregistre) {
        a.tiersNouveaux = payerRows;
        for (const auto& p : payerRows) a.montantTiers += p.montant;
    }
    return a;
}

QString iconHtml(std::string_view name, int pixelSize) {
    return QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px;\">%3</span>")
        .arg(AppTheme::iconFontFamily())
        .arg(pixelSize)
        .arg(AppTheme::iconText(name));
}

QString wholeAmountText(double amount) {
    // Grouped by thousands, as every amount the counter shows.
    return QString::fromStdString(formatInput(static_cast<double>(static_cast<long long>(std::floor(amount + 0.5)))));
}

std::string provisionalPaiementId() {
    return "paiement_" + std::to_string(QDateTime::currentMSecsSinceEpoch());
}

QLabel* counterLabel(const QString& text, int pixelSize, QRgb color, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(pixelSize, bold ? QFont::Bold : QFont::Normal));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    l->setPalette(pal);
    // The colour is repeated here because a style sheet takes precedence over the palette, and an
    // application-wide one could otherwise override it.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return l;
}

}  // namespace tavrin::ventes
