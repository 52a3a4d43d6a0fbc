#include "features/analytiques/services/analytics_formats.h"

namespace tavrin::analytiques {

std::string fmt(double) { return {}; }
std::string fmtCompact(double) { return {}; }
std::string formatCFA(double) { return {}; }
std::string fmtDate(const DateTime&) { return {}; }

}  // namespace tavrin::analytiques
