#include "features/crm/services/prospect_import.h"

#include <charconv>
#include <cmath>

#include "platform/log.h"
#include "platform/text.h"

namespace tavrin::crm {

namespace {

// None for a missing or empty cell; a cell of blanks reads as "".
std::optional<std::string> prospectImportCell(const std::vector<std::string>& row, std::size_t i) {
    if (i >= row.size() || row[i].empty()) return std::nullopt;
    return text::trim(row[i]);
}

bool prospectImportEmptyRow(const std::vector<std::string>& row) {
    for (const auto& c : row)
        if (!text::trim(c).empty()) return false;
    return true;
}

}  // namespace

double prospectImportReal(const std::optional<std::string>& cell) {
    if (!cell || cell->empty()) return 0;
    const std::string& s = *cell;
    const char* b = s.data();
    if (*b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return 0;
    return v;
}

std::int64_t prospectImportInteger(const std::optional<std::string>& cell) {
    if (!cell || cell->empty()) return 0;
    const std::string& s = *cell;
    const char* b = s.data();
    if (*b == '+') ++b;
    std::int64_t v = 0;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return v;
}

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

ProspectStatut prospectImportStatut(const std::optional<std::string>& cell) {
    if (!cell) return ProspectStatut::froid;
    const std::string s = text::toLower(*cell);
    if (s == "chaud") return ProspectStatut::chaud;
    if (s == "tiede" || s == "tiède") return ProspectStatut::tiede;
    if (s == "qualifie" || s == "qualifié") return ProspectStatut::qualifie;
    return ProspectStatut::froid;
}

std::vector<Prospect> prospectsFromSheets(const std::vector<xlsx::Sheet>& sheets,
                                          const std::function<std::string()>& newId, const DateTime& now) {
    std::vector<Prospect> out;
    for (const auto& sheet : sheets) {
        for (std::size_t i = 1; i < sheet.rows.size(); ++i) {
            const auto& row = sheet.rows[i];
            if (row.empty() || prospectImportEmptyRow(row)) continue;
            try {
                auto cell = [&](std::size_t c) { return prospectImportCell(row, c); };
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
                           .valeurEstimee = prospectImportReal(cell(11)),
                           .noteQualification = prospectImportInteger(cell(12)),
                           .adresse = cell(7),
                           .ville = cell(8),
                           .pays = cell(9),
                           .secteurActivite = cell(10),
                           .notes = cell(13)};
                if (!p.nom.empty() && !p.prenom.empty()) out.push_back(std::move(p));
            } catch (const std::exception& e) {
                log::warning("Erreur parsing ligne " + std::to_string(i) + ": " + e.what());
            }
        }
    }
    return out;
}

}  // namespace tavrin::crm
