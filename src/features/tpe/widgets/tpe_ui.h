/*
 * Turns packed colours into style-sheet text and builds the coloured text and icon labels of the
 * payment terminal's widgets on top of the application theme. Both label builders send their
 * colour through hex, which yields #rrggbb and drops any alpha held in the QRgb. A see-through
 * colour therefore has to go through hexAlpha.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <string_view>

#include "core/theme/app_theme.h"

namespace tavrin::tpe::ui {

// The payment terminal's own colours, by what they mean.
inline constexpr QRgb kVert = 0xFF0F7B0F;       // paid, card payments
inline constexpr QRgb kRouge = 0xFFC42B1C;      // failed
inline constexpr QRgb kOrange = 0xFFD83B01;     // waiting, mobile money
inline constexpr QRgb kMomo = 0xFF006699;       // mobile-money mode button
inline constexpr QRgb kCarte = 0xFF7C3AED;      // card mode button
inline constexpr QRgb kSurvol = 0xFFF5F5F5;     // an entry under the pointer
inline constexpr QRgb kGrisTexte = 0xFF6B6B6B;
inline constexpr QRgb kJaune = 0xFFFFC107;

inline QString hex(QRgb c) { return QColor(c).name(); }
// alpha runs from 0 to 255, as QColor::setAlpha expects, and replaces the alpha of the packed
// value: kVert with 128 gives rgba(15,123,15,128).
inline QString hexAlpha(QRgb c, int alpha) {
    QColor q(c);
    q.setAlpha(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}

// With a null parent the caller owns the label until a layout or a parent widget takes it over.
inline QLabel* icone(std::string_view name, int px, QRgb colour, QWidget* parent = nullptr) {
    auto* l = new QLabel(AppTheme::iconText(name), parent);
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(colour)));
    return l;
}

inline QLabel* texte(const QString& text, int px, QFont::Weight weight = QFont::Normal, QRgb colour = AppTheme::onSurface,
                     QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(colour)));
    return l;
}

}  // namespace tavrin::tpe::ui
