/*
 * Turns a list of clients into a one-sheet workbook and names the file it goes to.
 * writeClientExport() has the whole sheet built in memory by buildClientExportSheet(), then hands
 * it to the spreadsheet writer. Each row takes the first entry of the client's contact maps
 * through ceFirstOf() and the group name through an id index. Header texts, cells and number
 * formats are matched by position alone, so a column added or moved must change in all three.
 * Creation days are local, while the file name carries UTC.
 */
#include "features/clients/screens/client_export.h"

#include <cstdio>
#include <unordered_map>

#include "core/currency/app_constants.h"
#include "features/clients/screens/client_screen_state.h"
#include "platform/number_format.h"

namespace tavrin::clients {

namespace {

std::string ceFirstOf(const Client& c, const char* group, bool address) {
    // A field that is missing, is not a map or is an empty map gives an empty cell; otherwise the
    // map's first entry stands for the client.
    const ValeurChamp* v = c.champsPersonnalises.find(group);
    const MapChamps* m = v ? v->asMap() : nullptr;
    if (!m || m->empty()) return "";
    return address ? clientExportAddress(m->begin()->second) : valeurTexte(m->begin()->second);
}

std::string ceTwo(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace

std::string clientExportAddress(const ValeurChamp& adresse) {
    const MapChamps* m = adresse.asMap();
    if (!m) return valeurTexte(adresse);
    std::string out;
    for (const char* part : {"complete", "ville", "pays"}) {
        const ValeurChamp* p = m->find(part);
        const std::string t = p ? valeurTexte(*p) : "";
        if (t.empty()) continue;
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

xlsx::SheetToWrite buildClientExportSheet(const std::vector<Client>& clients, const std::vector<Groupe>& groupes,
                                          const MontantFormat& montant) {
    xlsx::SheetToWrite sheet;
    sheet.name = "Clients";
    sheet.boldFirstRow = true;
    sheet.headerFontColor = 0xFFFFFF;
    sheet.headerFill = 0x2196F3;
    sheet.rows.reserve(clients.size() + 1);
    // Two decimals give "#,##0.00"; none gives "#,##0", without a trailing point. The currency
    // symbol goes between quotes so that the spreadsheet prints it as text and does not read it as
    // format codes.
    std::string formatMontant = montant.decimals > 0 ? "#,##0." + std::string(static_cast<std::size_t>(montant.decimals), '0')
                                                     : std::string("#,##0");
    formatMontant += " \"" + AppConstants::currencySymbol + "\"";
    sheet.rows.push_back({std::string("Code"), std::string("Nom"), std::string("Email"), std::string("Téléphone"),
                          std::string("Adresse"), std::string("Catégorie"), std::string("Total Achats"),
                          std::string("Points Fidélité"), std::string("Date Création")});
    std::unordered_map<std::string, const Groupe*> byId;
    // The map points into groupes, which must stay unchanged while rows are built. For a repeated
    // id the first group wins, and an id found in no group leaves the category cell empty.
    for (const auto& g : groupes) byId.emplace(g.id, &g);
    for (const Client& c : clients) {
        std::string categorie;
        if (c.groupeId)
            if (const auto it = byId.find(*c.groupeId); it != byId.end()) categorie = it->second->nom;
        const DateTime d = c.createdAt.toLocal();
        // The figures are numbers a spreadsheet sums, rounded as the screens
        // round them, the currency and the unit shown beside them.
        const std::size_t r = sheet.rows.size();
        sheet.rows.push_back({c.code, c.nom, ceFirstOf(c, "emails", false), ceFirstOf(c, "telephones", false),
                              ceFirstOf(c, "adresses", true), categorie, roundDecimals(c.totalAchats, montant.decimals),
                              static_cast<double>(c.pointsFidelite),
                              ceTwo(d.day()) + "/" + ceTwo(d.month()) + "/" + std::to_string(d.year())});
        // The row index was read before the push, so the first client has 1, the header being row
        // 0. Columns count from 0 too: 6 is "Total Achats", 7 is "Points Fidélité".
        sheet.numberFormats[{r, 6}] = formatMontant;
        sheet.numberFormats[{r, 7}] = "#,##0\" pts\"";
    }
    return sheet;
}

std::string clientExportFileName(const DateTime& now) {
    const DateTime u = now.toUtc();
    return "clients_export_" + std::to_string(u.year()) + ceTwo(u.month()) + ceTwo(u.day()) + "_" + ceTwo(u.hour()) +
           ceTwo(u.minute()) + ceTwo(u.second()) + ".xlsx";
}

void writeClientExport(const std::filesystem::path& path, const std::vector<Client>& clients,
                       const std::vector<Groupe>& groupes, const MontantFormat& montant) {
    xlsx::writeFile(path, {buildClientExportSheet(clients, groupes, montant)});
}

}  // namespace tavrin::clients
