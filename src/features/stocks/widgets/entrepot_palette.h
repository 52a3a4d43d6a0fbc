#pragma once

#include <QColor>

namespace tavrin::stocks::palette {

// The colours of the warehouse and location screens, by the names they use.
inline const QColor kBleu{0x00, 0x66, 0x99};         // #006699
inline const QColor kBleuClair{0x00, 0x88, 0xCC};    // #0088CC
inline const QColor kBleuFond{0xE3, 0xF2, 0xFA};     // #E3F2FA
inline const QColor kBleuPale{0xF0, 0xF9, 0xFF};     // #F0F9FF
inline const QColor kVert{0x22, 0xC5, 0x5E};         // #22C55E
inline const QColor kVertFonce{0x16, 0xA3, 0x4A};    // #16A34A
inline const QColor kVertFond{0xF0, 0xFD, 0xF4};     // #F0FDF4
inline const QColor kRouge{0xEF, 0x44, 0x44};        // #EF4444
inline const QColor kAmbre{0xF5, 0x9E, 0x0B};        // #F59E0B
inline const QColor kGrisFond{0xF1, 0xF5, 0xF9};     // #F1F5F9
inline const QColor kSurvol{0xF8, 0xFA, 0xFC};       // #F8FAFC
inline const QColor kGrisTexte{0x64, 0x74, 0x8B};    // #64748B
inline const QColor kTexte{0x1E, 0x29, 0x3B};        // #1E293B
inline const QColor kBordure{0xE2, 0xE8, 0xF0};      // #E2E8F0

inline QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace tavrin::stocks::palette
