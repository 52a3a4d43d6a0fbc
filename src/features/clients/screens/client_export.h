#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/currency/app_constants.h"
#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "platform/date_time.h"
#include "platform/spreadsheet.h"

namespace tavrin::clients {

// The sheet "Clients": a blue header row and one row of text cells per
// client, in the given order: code, name, first e-mail, first telephone,
// first address, group name, total of purchases in the amount format,
// loyalty points and the local creation day.
xlsx::SheetToWrite buildClientExportSheet(const std::vector<Client>& clients, const std::vector<Groupe>& groupes,
                                          const MontantFormat& montant);

// A stored address as one line: its non-empty "complete", "ville" and
// "pays" joined by ", "; a plain text as it is.
std::string clientExportAddress(const ValeurChamp& adresse);

// "clients_export_<yyyyMMdd_HHmmss>.xlsx" of the time in UTC.
std::string clientExportFileName(const DateTime& now);

// The workbook written next to the path and renamed over it; throws on failure.
void writeClientExport(const std::filesystem::path& path, const std::vector<Client>& clients,
                       const std::vector<Groupe>& groupes, const MontantFormat& montant);

}  // namespace tavrin::clients
