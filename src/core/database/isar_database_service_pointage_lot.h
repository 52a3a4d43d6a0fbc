#pragma once

#include <vector>

#include "features/pointage/models/pointage.h"

namespace tavrin {

class IsarDatabaseService;

// Stores time-clock records as one write of the server machine's database
// (family::putMany): each record stored as updatePointage stores it, with
// its row stamp and change event, the lot's stored keys read at once. A
// refused record throws and the whole write is undone. Needs a database.
void putPointagesLot(IsarDatabaseService& db, const std::vector<pointage::Pointage>& records);

}  // namespace tavrin
