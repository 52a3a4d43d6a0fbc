#pragma once
// The rows of the analytics detail tables: each loader reads what it needs,
// filters, sorts and formats, and gives the rows as lists of texts in the
// table's column order. Hidden identifiers (for the row's action) come after
// the last shown column. Loaders block, keep no state and may run on a
// worker; nothing here touches a widget.

#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::analytiques {

class AnalyticsKpiService;

using AnalytiquesRow = std::vector<std::string>;
using AnalytiquesRows = std::vector<AnalytiquesRow>;

class AnalytiquesLoaders {
public:
    // Over the process-wide indicator and database services.
    AnalytiquesLoaders();
    AnalytiquesLoaders(AnalyticsKpiService& kpi, IsarDatabaseService& db);

    // --- stock (the present stock; no period) -------------------------------------
    // Article, Min., Dern. appro., Qté appro. | articleId
    AnalytiquesRows loadBasStockArticlesRows() const;
    AnalytiquesRows loadRuptureArticlesRows() const;
    // Article, P. Achat, Qté, Valeur, Dern. appro., Qté appro., Fournisseur
    AnalytiquesRows loadAllArticlesStockRows() const;

    // --- one supplier ------------------------------------------------------------------
    // Date, Référence, Articles, Qté, Montant | movement id
    AnalytiquesRows loadFournisseurApprovisRows(const std::string& fournisseurNom, const DateTime& debut,
                                                const DateTime& fin) const;
    // Article, Qté tot., P.U. moy., Montant, Appros, Dern. appro. | articleId
    AnalytiquesRows loadArticlesApprovisParFournisseurRows(const std::string& fournisseurNom, const DateTime& debut,
                                                           const DateTime& fin) const;
    // Article, Qté, P. achat, Revenu Sharing | articleId
    AnalytiquesRows loadArticlesVendusParFournisseurRows(const std::optional<std::string>& fournisseurId,
                                                         const DateTime& debut, const DateTime& fin) const;

    // --- sales, movements, catalogue -------------------------------------------------------
    // Date, Référence, Client, Vendeur, Montant, Statut. A client filter keeps
    // the sales whose client name is exactly that one.
    AnalytiquesRows loadVentesRows(const DateTime& debut, const DateTime& fin,
                                   const std::optional<std::string>& agentFilter = std::nullopt,
                                   bool annulationsOnly = false,
                                   const std::optional<std::string>& clientFilter = std::nullopt) const;
    // Date, Réf., Par, Motif, Art., Qté | movement id
    AnalytiquesRows loadDestockRows(const DateTime& debut, const DateTime& fin) const;
    // Date, Réf., Fournisseur, Art., Qté, Montant | movement id
    AnalytiquesRows loadApprovisRows(const DateTime& debut, const DateTime& fin) const;
    // Article, Catégorie, Qté, CA (FCFA)
    AnalytiquesRows loadArticlesByCategorieRows(const DateTime& debut, const DateTime& fin) const;
    // Article, Catégorie, P. Vente, P. Achat, Marge | articleId
    AnalytiquesRows loadClassementPrixRows() const;
    // Article, Catégorie, P. Achat, P. Vente, Marge | articleId
    AnalytiquesRows loadClassementMargeRows() const;
    // Famille, Nb catégories, Nb articles, Part %
    AnalytiquesRows loadArticlesParFamilleRows() const;
    // Catégorie, Famille, Nb articles, Part %
    AnalytiquesRows loadArticlesParCategorieCountRows() const;

private:
    AnalyticsKpiService& kpi_;
    IsarDatabaseService& db_;
};

}  // namespace tavrin::analytiques
