#pragma once

#include <QString>

#include "features/personnel/models/conge.h"

namespace tavrin::personnel {

// The French name of a leave type, the same on every staff page.
inline QString congeTypeLabel(TypeConge t) { return QString::fromUtf8(congeTypeNom(t)); }

inline constexpr TypeConge kCongeTypes[] = {TypeConge::congesPayes, TypeConge::maladie,   TypeConge::formation,
                                            TypeConge::sanssolde,   TypeConge::maternite, TypeConge::paternite,
                                            TypeConge::familial,    TypeConge::autre};

// "dd/MM/yyyy", and "dd/MM/yyyy à HH:mm", in the value's own zone.
inline QString congeDateText(const DateTime& d) {
    return QStringLiteral("%1/%2/%3").arg(d.day(), 2, 10, QChar('0')).arg(d.month(), 2, 10, QChar('0')).arg(d.year());
}
inline QString congeDayMonthText(const DateTime& d) {
    return QStringLiteral("%1/%2").arg(d.day(), 2, 10, QChar('0')).arg(d.month(), 2, 10, QChar('0'));
}
inline QString congeDateTimeText(const DateTime& d) {
    return congeDateText(d) +
           QStringLiteral(" à %1:%2").arg(d.hour(), 2, 10, QChar('0')).arg(d.minute(), 2, 10, QChar('0'));
}

}  // namespace tavrin::personnel
