#pragma once

#include <QColor>

namespace tavrin::tresorerie::palette {

// The treasury pages' colours, by their meaning.
inline constexpr QRgb moduleBlue = 0xFF006699;
inline constexpr QRgb entree = 0xFF4CAF50;  // money in, a balance of 0 or more
inline constexpr QRgb sortie = 0xFFF44336;  // money out, a negative balance
inline constexpr QRgb neutre = 0xFF9E9E9E;  // drafts, locked tiles, "Aucun flux"
inline constexpr QRgb banque = 0xFF1565C0;
inline constexpr QRgb caisse = 0xFF4CAF50;
inline constexpr QRgb mobileMoney = 0xFFFF9800;
inline constexpr QRgb cardOutline = 0xFFE0E0E0;
inline constexpr QRgb texte = 0xFF1A1A1A;
inline constexpr QRgb texteGris = 0xFF757575;
inline constexpr QRgb separateur = 0xFFEEEEEE;
inline constexpr QRgb fondPage = 0xFFF5F6F8;

// The colour at that share of opacity (0.1 for the tinted tiles and badges).
inline QColor teinte(QRgb rgb, qreal alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}

}  // namespace tavrin::tresorerie::palette
