/*
 * Turns the catalogue into semicolon-separated text and loads such text back into it. The export
 * joins each article to its category, then to that category's family, and writes one row per
 * article under the fixed header. The import checks the bytes, finds the separator, resolves the
 * mapped columns and hands the non-blank rows to a CatalogueImportRun, which loads its tables
 * first and holds the result. Exceptions caught while reading or processing become a JSON object
 * with success false and a message.
 */
#include "features/catalogue/services/catalogue_csv_service.h"

#include <algorithm>
#include <map>

#include "core/database/isar_database_service_native.h"
#include "platform/csv.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

Json echecCsv(const std::string& message) { return Json{{"success", false}, {"message", message}}; }

bool estBlanc(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Splits kEntete so that the header and the constant cannot drift apart. The row starts with one
// empty field, so 14 semicolons give 15 fields.
csv::Row enteteCsv() {
    csv::Row out{""};
    for (const char* c = CatalogueCsvService::kEntete; *c; ++c) {
        if (*c == ';') out.emplace_back();
        else out.back() += *c;
    }
    return out;
}

bool ligneBlanche(const csv::Row& r) {
    return std::all_of(r.begin(), r.end(), [](const std::string& f) { return estBlanc(f); });
}

}  // namespace

std::string CatalogueCsvService::buildCsvContent() {
    const auto articles = db_.getArticles();
    std::map<std::string, Categorie> categories;
    for (auto& c : db_.getCategories()) categories.emplace(c.id, std::move(c));
    std::map<std::string, std::string> familles;
    for (auto& f : db_.getFamilles()) familles.emplace(f.id, f.nom);

    csv::Rows rows;
    rows.reserve(articles.size() + 1);
    rows.push_back(enteteCsv());
    // Applied to text columns only: "=SOMME(A1)" leaves as "'=SOMME(A1)", while numbers are
    // written as they are formatted. The import undoes it for text keys in valeur.
    const auto t = [](std::string_view s) { return csv::escapeFormula(s); };
    for (const auto& a : articles) {
        std::string categorie, famille;
        // An article whose category id is unknown is still exported, with category and family both
        // blank, since the family is reached only through the category.
        if (auto c = categories.find(a.categorieId); c != categories.end()) {
            categorie = c->second.nom;
            if (auto f = familles.find(c->second.familleId); f != familles.end()) famille = f->second;
        }
        rows.push_back({t(a.code), t(a.nom), t(a.description.value_or("")), t(categorie), t(famille),
                        formatDouble(a.prixAchat), formatDouble(a.prixVente), formatDouble(a.tva),
                        std::to_string(a.pointsFidelite), t(a.unite), formatDouble(a.stockMinimum),
                        formatDouble(a.stockActuel), t(a.codeBarre.value_or("")), a.actif ? "1" : "0",
                        a.variantes.empty() ? "0" : "1"});
    }
    return csv::write(rows, ';', "\n");
}

Json CatalogueCsvService::importCatalogueFromPath(const std::filesystem::path& path, const ImportColumnMapping& mapping,
                                                  const CatalogueImportProgress& progress,
                                                  const std::optional<std::string>& emplacementId,
                                                  const CatalogueImportContexte& contexte) {
    const auto signaler = [&](double f, const std::string& texte) {
        if (progress) progress(f, texte);
    };
    signaler(0.02, "Lecture du fichier CSV...");
    std::string texte;
    csv::Rows records;
    bool guillemetOuvert = false;
    std::optional<CatalogueImportRun> run;
    try {
        texte = csv::readFileBytes(path);
        // Another encoding is refused, never read with replaced letters:
        // valid UTF-8 is exactly what the lossy decoding leaves unchanged.
        if (csv::decodeUtf8Lossy(texte) != texte)
            throw std::runtime_error("le fichier n'est pas un texte UTF-8 valide");
        // Removed before the blank test and the parsing, otherwise the mark would stick to the
        // first header name and that column would not be found.
        if (texte.starts_with("\xEF\xBB\xBF")) texte.erase(0, 3);
        if (estBlanc(texte)) return echecCsv("Fichier vide");
        const char separateur = csv::separatorOf(texte);
        run.emplace(db_, contexte, emplacementId, CatalogueImportRun::Format::csv);
        run->chargerTables();
        records = csv::read(texte, separateur, &guillemetOuvert);
    } catch (const std::exception& e) {
        return echecCsv(std::string("Erreur lors de l'import: ") + e.what());
    }
    const auto colonnes = import_rules::buildHeaderMap(records.empty() ? csv::Row{} : records.front(), mapping);
    // Holds positions in records, not copies, so a row keeps its real index for the open quote
    // test while blank rows drop out of the count.
    std::vector<std::size_t> donnees;
    for (std::size_t i = 1; i < records.size(); ++i)
        if (!ligneBlanche(records[i])) donnees.push_back(i);
    if (donnees.empty()) return echecCsv("Aucune ligne de donnees");
    signaler(0.08, "Traitement des lignes...");

    const int n = static_cast<int>(donnees.size());
    const auto avancer = [&](int i) {
        // Rows fill the span from 0.08 to 0.98: with 5 rows the first gives 0.26 and the last
        // 0.98. 1.0 is left for the end.
        const double f = std::clamp((i + 1.0) / n * 0.9 + 0.08, 0.0, 0.99);
        signaler(f, "Import CSV: " + std::to_string(i + 1) + "/" + std::to_string(n));
    };
    try {
        run->parLots(n, [&](int i) {
            const std::size_t r = donnees[static_cast<std::size_t>(i)];
            const csv::Row& ligne = records[r];
            const int numero = i + 2;
            // An unclosed quote swallows the rest of the file into the last record, so only that
            // one is refused and the rows before it are still processed.
            if (guillemetOuvert && r + 1 == records.size()) {
                run->erreurLigne(numero, "guillemet non fermé en fin de fichier");
                avancer(i);
                return;
            }
            const auto valeur = [&](const std::string& key) -> std::string {
                auto c = colonnes.find(key);
                // A row shorter than the header reads as empty cells, yet mappe still answers
                // true, so the run can tell an empty cell from an unmapped column.
                if (c == colonnes.end() || c->second >= ligne.size()) return "";
                std::string v = text::trim(ligne[c->second]);
                return import_rules::isTextKey(key) ? csv::unescapeFormula(v) : v;
            };
            const auto mappe = [&](const std::string& key) { return colonnes.contains(key); };
            if (run->traiterLigne(valeur, mappe, numero, i)) avancer(i);
        });
    } catch (const std::exception& e) {
        return echecCsv(std::string("Erreur lors de l'import: ") + e.what());
    }
    signaler(1.0, "Import termine");
    return run->resultat();
}

}  // namespace tavrin::catalogue
