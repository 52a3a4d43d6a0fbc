#pragma once

#include <QColor>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "features/ventes/models/type_paiement.h"
#include "features/ventes/models/paiement.h"
#include "features/ventes/models/vente.h"

class QLabel;
class QWidget;

namespace tavrin::ventes {

// Colours of the counter's dialogs, by what they tell.
namespace counter_colors {
inline constexpr QRgb ink = 0xFF1E293B;
inline constexpr QRgb muted = 0xFF64748B;
inline constexpr QRgb blue = 0xFF2563EB;
inline constexpr QRgb green = 0xFF16A34A;
inline constexpr QRgb red = 0xFFDC2626;
inline constexpr QRgb orange = 0xFFEA580C;
inline constexpr QRgb orangeRed = 0xFFF4511E;
inline constexpr QRgb panel = 0xFFF8FAFC;
inline constexpr QRgb border = 0xFFE2E8F0;
inline constexpr QRgb greenTint = 0xFFF0FDF4;
inline constexpr QRgb redTint = 0xFFFEF2F2;
}  // namespace counter_colors

// The payer organisation's row the checkout builds: an "avoir" named "Tiers payant".
inline constexpr const char* kTiersPayantNom = "Tiers payant";
bool isTiersPayantRow(const Paiement& p);

// What the sale already holds as paid when a dialog opens on it (a deposit
// taken earlier, the payer's share recorded with it): these payments count
// as paid, and when one of them is a payer row no second one is added.
struct PaiementsAcquis {
    std::vector<Paiement> enregistres;   // the sale's recorded payments
    std::vector<Paiement> tiersNouveaux;  // payer rows still to record
    double montantEnregistre = 0;        // recorded client payments (payer rows aside)
    double montantTiers = 0;             // every payer row, recorded or new
};
PaiementsAcquis paiementsAcquis(const Vente& vente, const std::vector<Paiement>& payerRows);

// A Material icon as rich text, to stand inside a label's text.
QString iconHtml(std::string_view name, int pixelSize);

// An amount as typed back into a field: rounded to a whole number, halves
// upward, with no grouping.
QString wholeAmountText(double amount);
// "paiement_" and the local time in milliseconds.
std::string provisionalPaiementId();

// A colour as a style-sheet value.
inline QString cssColor(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

QLabel* counterLabel(const QString& text, int pixelSize, QRgb color, bool bold = false, QWidget* parent = nullptr);

}  // namespace tavrin::ventes
