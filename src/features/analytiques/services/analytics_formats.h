#pragma once
// The number, amount and date texts the analytics pages share. Pure
// functions: no locale object and no process-wide currency state, so the
// row loaders may call them on a worker.

#include <string>

#include "platform/date_time.h"

namespace tavrin::analytiques {

// Rounded to a whole number (halves away from zero), digits grouped by three
// with a narrow no-break space (U+202F), then " FCFA".
std::string fmt(double value);
// "2,5M" from a million up, "15k" from a thousand up (999 999 gives "1000k"),
// else the whole number; negatives take the last case.
std::string fmtCompact(double value);
// Rounded to a whole number, grouped by three with a plain space, then " FCFA".
std::string formatCFA(double value);
// One decimal with a decimal comma, as the French screens write it: "12,5".
std::string fmtOneDecimal(double value);
// A percentage or rate: one decimal, a comma, a space and "%": "12,5 %".
std::string fmtRate(double value);
// The local day as "dd/MM/yyyy".
std::string fmtDate(const DateTime& date);

}  // namespace tavrin::analytiques
