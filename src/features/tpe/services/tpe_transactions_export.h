#pragma once

#include <string>
#include <vector>

#include "features/tpe/models/tpe_transaction.h"
#include "platform/spreadsheet.h"

namespace tavrin {
class FileSelector;
}

namespace tavrin::tpe {

// What the export tells the user; nothing for a cancelled dialog.
struct TpeExportResult {
    enum class Kind { rien, vide, enregistre, erreur } kind = Kind::rien;
    std::string message;  // the message bar's text, empty for rien
};

// The one sheet "Transactions": the header row in white bold on blue, then
// one row per transaction in the order given.
xlsx::SheetToWrite tpeTransactionsSheet(const std::vector<TpeTransaction>& transactions);
// "tpe_transactions_yyyyMMdd_HHmm.xlsx" in local time.
std::string tpeExportFileName(const DateTime& now);

// Exports the listed transactions to a workbook the user saves where they
// choose, replacing the file there in one step. Never throws: a failed write
// comes back as "Erreur lors de l'export: " and its reason.
TpeExportResult exporterTransactionsTpe(const std::vector<TpeTransaction>& transactions, FileSelector& selector);
TpeExportResult exporterTransactionsTpe(const std::vector<TpeTransaction>& transactions);

}  // namespace tavrin::tpe
