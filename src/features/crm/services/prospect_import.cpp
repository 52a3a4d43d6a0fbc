/*
 * Turns the rows of a prospect workbook into prospects without storing anything. Each data row
 * goes through one path: blank rows are passed over, the two number cells are read first, then the
 * prospect is built and kept if it has both names. Cells are found by position alone, so the
 * header texts are not compared with the expected ones. A bad row costs only itself, and the rows
 * around it are still read.
 */
#include "features/crm/services/prospect_import.h"

#include <cmath>
#include <tuple>

#include "platform/log.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::crm {

namespace {

// None for a missing or empty cell; a cell of blanks reads as "".
std::optional<std::string> prospectImportCell(const std::vector<std::string>& row, std::size_t i) {
    // Rows may be shorter than fourteen cells, so the index is checked before the cell is touched.
    if (i >= row.size() || row[i].empty()) return std::nullopt;
    return text::trim(row[i]);
}

bool prospectImportEmptyRow(const std::vector<std::string>& row) {
    for (const auto& c : row)
        if (!text::trim(c).empty()) return false;
    return true;
}

}  // namespace

TypedNumber prospectImportValeur(const std::optional<std::string>& cell) {
    return readFileNumber(cell.value_or(""), moneyRule(), true);
}

TypedNumber prospectImportScore(const std::optional<std::string>& cell) {
    // A whole number; the score has no bound a file must keep to.
    return readFileNumber(cell.value_or(""), countRule(), true);
}

// The order matches the indexes that prospectsFromSheets reads: "Valeur estimée" is index 11
// (column L) and "Notes" index 13 (column N). Moving a header means moving its index too. The list
// is built once, so the returned reference stays valid.
const std::vector<std::string>& prospectImportHeaders() {
    static const std::vector<std::string> headers{"Prénom*",
                                                  "Nom*",
                                                  "Entreprise*",
                                                  "Email*",
                                                  "Téléphone*",
                                                  "Statut (Chaud/Tiède/Froid/Qualifié)",
                                                  "Source (Web/Téléphone/Email/etc.)",
                                                  "Adresse",
                                                  "Ville",
                                                  "Pays",
                                                  "Secteur d'activité",
                                                  "Valeur estimée",
                                                  "Score (0-100)",
                                                  "Notes"};
    return headers;
}

// Compares without trimming, since prospectImportCell has already done it; a direct caller passing
// " chaud" would get froid.
ProspectStatut prospectImportStatut(const std::optional<std::string>& cell) {
    if (!cell) return ProspectStatut::froid;
    const std::string s = text::toLower(*cell);
    if (s == "chaud") return ProspectStatut::chaud;
    if (s == "tiede" || s == "tiède") return ProspectStatut::tiede;
    if (s == "qualifie" || s == "qualifié") return ProspectStatut::qualifie;
    return ProspectStatut::froid;
}

std::vector<Prospect> prospectsFromSheets(const std::vector<xlsx::Sheet>& sheets,
                                          const std::function<std::string()>& newId, const DateTime& now,
                                          std::vector<std::string>* refus) {
    std::vector<Prospect> out;
    for (const auto& sheet : sheets) {
        for (std::size_t i = 1; i < sheet.rows.size(); ++i) {
            const auto& row = sheet.rows[i];
            if (row.empty() || prospectImportEmptyRow(row)) continue;
            // The try sits inside the loop so that an exception costs one row, which is logged,
            // and the import goes on.
            try {
                auto cell = [&](std::size_t c) { return prospectImportCell(row, c); };
                // A value or a score the row gives that does not read is said
                // with its line, and the row stays out: never a 0 nobody typed.
                const TypedNumber valeur = prospectImportValeur(cell(11)), score = prospectImportScore(cell(12));
                bool lisible = true;
                for (const auto& [lu, colonne, c] : {std::tuple{&valeur, "Valeur estimée", 11}, {&score, "Score", 12}}) {
                    if (lu->error.empty()) continue;
                    lisible = false;
                    if (refus)
                        refus->push_back("Ligne " + std::to_string(i + 1) + " : " + colonne + " « " +
                                         cell(static_cast<std::size_t>(c)).value_or("") + " » : " + lu->error);
                }
                if (!lisible) continue;
                // The fallbacks fill absent cells only: an empty source becomes "Web", but one
                // made of blanks stays "". An empty value or score cell is no refusal and is
                // stored as 0.
                Prospect p{.id = newId(),
                           .nom = cell(1).value_or(""),
                           .prenom = cell(0).value_or(""),
                           .entreprise = cell(2).value_or(""),
                           .email = cell(3).value_or(""),
                           .telephone = cell(4).value_or(""),
                           .statut = prospectImportStatut(cell(5)),
                           .source = cell(6).value_or("Web"),
                           .dateCreation = now,
                           .derniereActivite = now,
                           .valeurEstimee = valeur.value.value_or(0),
                           .noteQualification = static_cast<std::int64_t>(score.value.value_or(0)),
                           .adresse = cell(7),
                           .ville = cell(8),
                           .pays = cell(9),
                           .secteurActivite = cell(10),
                           .notes = cell(13)};
                // Names are already trimmed, so one made of blanks counts as lacking. Such a row
                // adds nothing to refus, though an identifier was drawn for it.
                if (!p.nom.empty() && !p.prenom.empty()) out.push_back(std::move(p));
            } catch (const std::exception& e) {
                log::warning("Erreur parsing ligne " + std::to_string(i) + ": " + e.what());
            }
        }
    }
    return out;
}

}  // namespace tavrin::crm
