/*
 * Turns the stored catalogue into the bytes of a one-sheet workbook. Categories and families are
 * first indexed by id and stored variants grouped by article id, so that one pass over the
 * articles can fill in names without further queries. An article with no variant gives one row; an
 * article with variants gives one row for each of them. The rows follow the order in which the
 * database returns the articles, below a header row.
 */
#include "features/catalogue/services/catalogue_export_xlsx_service.h"

#include <map>

#include "core/database/isar_database_service_native.h"
#include "platform/spreadsheet.h"

namespace tavrin::catalogue {

std::optional<std::string> CatalogueExportXlsxService::buildXlsxBytes() {
    const auto articles = db_.getArticles();
    std::map<std::string, Categorie> categories;
    // emplace keeps the first record when an id comes twice.
    for (auto& c : db_.getCategories()) categories.emplace(c.id, std::move(c));
    std::map<std::string, std::string> familles;
    for (auto& f : db_.getFamilles()) familles.emplace(f.id, f.nom);

    xlsx::SheetToWrite sheet{.name = "Sheet1", .boldFirstRow = true};
    sheet.rows.reserve(articles.size() + 1);
    std::vector<xlsx::Cell> entete;
    for (const char* h : {"Code", "Nom", "Description", "Categorie", "Famille", "Prix Achat", "Prix Vente", "TVA",
                          "Points Fidelite", "Unite", "Stock Min", "Stock Actuel", "Code Barre", "Actif",
                          "A Variantes"})
        entete.emplace_back(std::string(h));
    sheet.rows.push_back(std::move(entete));
    // An article's variants: the stored rows, else those the article carries.
    std::map<std::string, std::vector<ArticleVariante>> variantesParArticle;
    for (auto& v : db_.getArticleVariantes()) variantesParArticle[v.articleId].push_back(std::move(v));
    for (const auto& a : articles) {
        std::string categorie, famille;
        // An unknown category leaves both columns blank; a known category with an unknown family
        // leaves only the family blank.
        if (auto c = categories.find(a.categorieId); c != categories.end()) {
            categorie = c->second.nom;
            if (auto f = familles.find(c->second.familleId); f != familles.end()) famille = f->second;
        }
        const auto stockees = variantesParArticle.find(a.id);
        // The stored rows replace the carried list as a whole; the two are not merged.
        const std::vector<ArticleVariante>& variantes = stockees != variantesParArticle.end() ? stockees->second : a.variantes;
        if (variantes.empty()) {
            // The cells are matched to the headers by position alone, so a column added or moved
            // there must be added or moved in both row layouts.
            sheet.rows.push_back({a.code, a.nom, a.description.value_or(""), categorie, famille, a.prixAchat,
                                  a.prixVente, a.tva, static_cast<double>(a.pointsFidelite), a.unite, a.stockMinimum,
                                  a.stockActuel, a.codeBarre.value_or(""), std::string(a.actif ? "1" : "0"),
                                  std::string("0")});
            continue;
        }
        // An article sold as variants is a row per variant, with what that
        // variant is sold at and holds (a variant whose stock is a share of
        // the article's holds that share), never the article's empty figures.
        for (const auto& v : variantes) {
            // "Eau" with the variant "1 L" becomes "Eau - 1 L"; a variant without a name keeps the
            // plain article name.
            const std::string nom = v.varianteNom && !v.varianteNom->empty() ? a.nom + " - " + *v.varianteNom : a.nom;
            // The share is a fraction: an article holding 40 with a share of 0.25 gives 10.
            const double stock = v.stockLieAuProduit ? a.stockActuel * v.pourcentageStock : v.stockActuel;
            // A missing variant code falls back to the article's code, but a missing barcode stays
            // blank. The row is active only when article and variant both are.
            sheet.rows.push_back({v.code && !v.code->empty() ? *v.code : a.code, nom, a.description.value_or(""), categorie,
                                  famille, v.prixAchat, v.prixVente, v.tva, static_cast<double>(a.pointsFidelite), a.unite,
                                  v.stockMinimum, stock, v.codeBarre.value_or(""), std::string(a.actif && v.actif ? "1" : "0"),
                                  std::string("1")});
        }
    }
    std::string bytes = xlsx::write({sheet});
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

}  // namespace tavrin::catalogue
