/*
 * Turns a list of transactions into a one-sheet workbook and saves it where the user chooses. The
 * export runs in a fixed order: refuse an empty list, build the bytes, ask for a path, write the
 * file. The dialog therefore opens only when there is something to save. Each ending is reported
 * through the returned result, whose default value means that nothing is to be shown.
 */
#include "features/tpe/services/tpe_transactions_export.h"

#include <cstdio>
#include <stdexcept>

#include "features/tpe/services/tpe_service.h"
#include "platform/atomic_file.h"
#include "platform/plugins/plugins.h"

namespace tavrin::tpe {

namespace {

// A status other than the two final ones reads as "En attente", including a value this code does
// not know.
std::string tpeExportStatut(const std::string& status) {
    if (status == kStatutSuccessful) return "Réussie";
    if (status == kStatutFailed) return "Échouée";
    return "En attente";
}

}  // namespace

xlsx::SheetToWrite tpeTransactionsSheet(const std::vector<TpeTransaction>& transactions) {
    xlsx::SheetToWrite sheet{
        .name = "Transactions",
        .rows = {},
        .boldFirstRow = true,
        .headerFontColor = 0xFFFFFF,
        .headerFill = 0x1A56DB,
        .columnWidths = {32, 22, 22, 16, 14, 16, 28, 16, 20, 20},
    };
    // The headings, the cells of each row below and `columnWidths` correspond by position, ten of
    // each. A new column has to be added at the same place in all three.
    sheet.rows.push_back({std::string("ID Transaction"), std::string("Client"), std::string("Payeur (N° Tavrin)"),
                          std::string("Montant (FCFA)"), std::string("Statut"), std::string("N° Document"),
                          std::string("Description"), std::string("Type paiement"), std::string("Date initiation"),
                          std::string("Date règlement")});
    for (const auto& t : transactions) {
        // A description present but empty stays empty: the reason fills in only for none.
        const std::string description = t.description ? *t.description : t.reason.value_or("");
        // The amount goes in as a number, so the sheet gets a numeric cell. Absent optional values
        // become empty texts, which keeps the later cells in their columns.
        sheet.rows.push_back({t.id, t.clientNom.value_or(""), t.phoneNumber, t.amount, tpeExportStatut(t.status),
                              t.docNumber.value_or(""), description, t.typePayment.value_or(""),
                              tpeDateLocale(t.createdAt), t.paidAt ? tpeDateLocale(*t.paidAt) : std::string()});
    }
    return sheet;
}

std::string tpeExportFileName(const DateTime& now) {
    // The local date can differ from the UTC one: 23:30 UTC on 1 March 2026, seen at UTC+1, gives
    // tpe_transactions_20260302_0030.xlsx.
    const DateTime l = now.toLocal();
    char buf[64];
    std::snprintf(buf, sizeof buf, "tpe_transactions_%04d%02d%02d_%02d%02d.xlsx", l.year(), l.month(), l.day(),
                  l.hour(), l.minute());
    return buf;
}

TpeExportResult exporterTransactionsTpe(const std::vector<TpeTransaction>& transactions, FileSelector& selector) {
    if (transactions.empty()) return {TpeExportResult::Kind::vide, "Aucune transaction à exporter."};
    std::string bytes;
    try {
        bytes = xlsx::write({tpeTransactionsSheet(transactions)});
    } catch (const std::exception&) {
        return {};  // nothing to save, nothing said
    }
    if (bytes.empty()) return {};
    const auto path = selector.saveFile({.title = "Exporter les transactions",
                                         .acceptedTypes = {{"Excel", {"xlsx"}}},
                                         .initialDirectory = {},
                                         .suggestedName = tpeExportFileName(DateTime::now())});
    // No path means that the user closed the dialog, which is not an error and yields no message.
    if (!path) return {};
    try {
        // A failure is reported from here on, unlike one while building the workbook, because the
        // user has already chosen a file and expects it to exist.
        writeFileAtomically(*path, bytes);
    } catch (const std::exception& e) {
        return {TpeExportResult::Kind::erreur, std::string("Erreur lors de l'export: ") + e.what()};
    }
    return {TpeExportResult::Kind::enregistre, "Export enregistré : " + path->string()};
}

TpeExportResult exporterTransactionsTpe(const std::vector<TpeTransaction>& transactions) {
    return exporterTransactionsTpe(transactions, plugins::fileSelector());
}

}  // namespace tavrin::tpe
