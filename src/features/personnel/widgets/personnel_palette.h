#pragma once

#include <QColor>
#include <QString>

#include <string>

namespace tavrin::personnel {

// The colours the staff screens code states with.
namespace palette {
inline constexpr QRgb accent = 0xFF006699;
inline constexpr QRgb actif = 0xFF0F7B0F;      // "Actif", on time, presence
inline constexpr QRgb gris = 0xFF8A8A8A;       // any other status, incomplete
inline constexpr QRgb grisFonce = 0xFF5D5D5D;  // ended leave
inline constexpr QRgb bleu = 0xFF0078D4;       // view action, overtime
inline constexpr QRgb rouge = 0xFFC42B1C;      // deletion, absence, errors
inline constexpr QRgb orange = 0xFFD83B01;     // late, incomplete row, on leave
inline constexpr QRgb violet = 0xFF7B1FA2;
inline constexpr QRgb barreVide = 0xFFF0F0F0;
inline constexpr QRgb fond = 0xFFF4F6FA;
inline constexpr QRgb texte = 0xFF4B5563;
}  // namespace palette

// Green for the exact text "Actif", grey for every other one ("actif" too).
inline QColor personnelStatusColor(const std::string& statut) {
    return QColor::fromRgba(statut == "Actif" ? palette::actif : palette::gris);
}

inline QString personnelCss(QRgb c) { return QColor::fromRgba(c).name(); }

}  // namespace tavrin::personnel
