#include "features/catalogue/services/catalogue_xlsx_import_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {
Json echecXlsx(const std::string& message) { return Json{{"success", false}, {"message", message}}; }
}  // namespace

Json CatalogueXlsxImportService::importCatalogueFromXlsxPath(const std::filesystem::path& path,
                                                             const ImportColumnMapping& mapping,
                                                             const CatalogueImportProgress& progress,
                                                             const std::optional<std::string>& emplacementId,
                                                             const CatalogueImportContexte& contexte) {
    const auto signaler = [&](double f, const std::string& texte) {
        if (progress) progress(f, texte);
    };
    signaler(0.02, "Lecture du fichier XLSX...");
    std::vector<xlsx::Sheet> feuilles;
    try {
        feuilles = xlsx::readBytesRepairingNumFmt(csv::readFileBytes(path));
    } catch (const std::exception& e) {
        return echecXlsx(std::string("Erreur lors de l'import: ") + e.what());
    }
    if (feuilles.empty()) return echecXlsx("Aucune feuille dans le fichier");
    const auto& lignes = feuilles.front().rows;
    if (lignes.empty()) return echecXlsx("Feuille vide");
    if (lignes.size() == 1) return echecXlsx("Aucune ligne de donnees");

    CatalogueImportRun run(db_, contexte, emplacementId, CatalogueImportRun::Format::xlsx);
    try {
        run.chargerTables();
    } catch (const std::exception& e) {
        return echecXlsx(std::string("Erreur lors de l'import: ") + e.what());
    }
    std::vector<std::string> entete;
    for (const auto& c : lignes.front()) entete.push_back(text::trim(c));
    const auto colonnes = import_rules::buildHeaderMap(entete, mapping);
    signaler(0.08, "Traitement des lignes...");

    const int m = static_cast<int>(lignes.size());
    try {
        run.parLots(m - 1, [&](int k) {
            const int i = k + 1;  // the row's index in the sheet, the header being 0
            const auto& ligne = lignes[static_cast<std::size_t>(i)];
            if (std::all_of(ligne.begin(), ligne.end(), [](const std::string& c) { return text::trim(c).empty(); }))
                return;
            const auto valeur = [&](const std::string& key) -> std::string {
                auto c = colonnes.find(key);
                if (c == colonnes.end() || c->second >= ligne.size()) return "";
                return text::trim(ligne[c->second]);
            };
            const auto mappe = [&](const std::string& key) { return colonnes.contains(key); };
            if (run.traiterLigne(valeur, mappe, i + 1, i)) {
                const double f = std::clamp(static_cast<double>(i) / (m - 1) * 0.9 + 0.08, 0.0, 0.99);
                signaler(f, "Import XLSX: " + std::to_string(i) + "/" + std::to_string(m - 1));
            }
        });
    } catch (const std::exception& e) {
        return echecXlsx(std::string("Erreur lors de l'import: ") + e.what());
    }
    signaler(1.0, "Import termine");
    return run.resultat();
}

}  // namespace tavrin::catalogue
