#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

#include "features/crm/models/prospect.h"

namespace tavrin::crm {

// How the prospect directory writes and colours a prospect.
QString prospectStatutLabel(ProspectStatut s);  // "Chaud", "Tiède", "Froid", "Qualifié"
const char* prospectStatutIcon(ProspectStatut s);
QColor prospectStatutColor(ProspectStatut s);
// The first letters of the first and family names; one of them when the
// other is empty, "?" when both are.
QString prospectInitials(const Prospect& p);
// The shortest exact decimal with at least one decimal: 1500 is "1500.0".
QString prospectValueText(double v);
// Plain digits of the sum truncated toward zero; "—" when it is not finite.
QString prospectTotalText(double sum);
QColor prospectScoreColor(std::int64_t score);
// "Il y a 59min", "Il y a 1h", "Il y a 1j", else "5/3/2025".
QString prospectRelativeDate(const DateTime& d, const DateTime& now);
// "5/3/2025 à 09:05", as stored.
QString prospectFullDate(const DateTime& d);
// The search (untrimmed, any case, over both names, company and e-mail),
// the status chip and the exact source.
bool prospectMatches(const Prospect& p, const QString& search, const QString& statusFilter,
                     const QString& sourceFilter);

}  // namespace tavrin::crm
