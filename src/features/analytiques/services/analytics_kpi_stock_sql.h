#pragma once
// The statements of the stock figures' reads on a server machine, given out
// so that their query plans can be checked.

#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/sqlite.h"

namespace tavrin::analytiques::kpi {

// The movements dated in [debut, fin], both included, newest first (ties in
// storage order), through the date index.
std::string stockMouvementsPeriodSql(const DateTime& debut, const DateTime& fin, std::vector<SqlValue>& params);
// Every entry movement, newest first (ties in storage order), through the type index.
std::string stockMouvementsEntreeSql(std::vector<SqlValue>& params);
// The per-location totals by article and variant, soft-deleted rows left out.
std::string stockParEmplacementSql();

}  // namespace tavrin::analytiques::kpi
