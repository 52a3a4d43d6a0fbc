#pragma once
// What the analytics screen holds and shows: the period, the display
// filters, the data map of one load, the tile and ranking records, and the
// number texts every page shares. Pure values and functions, no widgets.

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/analytiques/services/analytics_formats.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "platform/date_time.h"

namespace tavrin::analytiques {

enum class PeriodType { jour, semaine, mois, annee, personnalise };
inline constexpr int kPeriodTypeCount = 5;

// The bounds of a period around `now` (local): a start at 00:00:00, an end
// at 23:59:59 of its last day. Custom periods keep the bounds they are given.
std::pair<DateTime, DateTime> periodBounds(PeriodType type, const DateTime& now);
// "Aujourd'hui", "Cette semaine", "Ce mois", "Cette année", or "dd/MM – dd/MM".
QString periodLabel(PeriodType type, const DateTime& debut, const DateTime& fin);
// The entry texts of the period menu, in menu order.
QString periodMenuText(PeriodType type);

// The four display filters; an absent value lets everything through.
struct FilterState {
    std::optional<std::string> agent;
    std::optional<std::string> article;
    std::optional<std::string> fournisseur;
    std::optional<std::string> client;

    struct Changes {
        std::optional<std::string> agent{};
        std::optional<std::string> article{};
        std::optional<std::string> client{};
        std::optional<std::string> fournisseur{};
        bool clearAgent = false;
        bool clearArticle = false;
        bool clearClient = false;
        bool clearFournisseur = false;
    };
    // A clear flag wins over a text given for the same value.
    FilterState copyWith(const Changes& c) const;
    int activeCount() const;
    bool operator==(const FilterState&) const = default;
};

// One indicator tile; the value and the trend come formatted.
struct KpiData {
    QString label;
    QString value;
    std::string icon;
    QColor color;
    QString trend;  // empty: no badge
    bool positive = true;
};

struct RankItem {
    QString label;
    QString value;     // empty: no value text
    QString subtitle;  // empty: no second line
    std::optional<std::string> id;
};

struct ArticleStockItem {
    std::optional<std::string> categorie;
    std::string id;
    std::string nom;
    double prixAchat = 0;
    double prixVente = 0;
    double stockActuel = 0;
    double valeurStock = 0;
};

using SalesStats = StatsGlobal;
using CaEvolutionPoint = CAJour;

// The data map of one load: one optional member per key, named by the key;
// a reader takes a missing member as the empty value of its kind.
struct AnalyticsData {
    std::optional<StatsGlobal> stats;
    std::optional<KpiMap<std::string, double>> caByPersonnel;
    std::optional<KpiMap<std::string, std::int64_t>> nbVentesByPersonnel;
    std::optional<KpiMap<std::string, std::int64_t>> ouverturesParAgent;
    std::optional<std::vector<TopClient>> topClients;
    std::optional<KpiMap<std::string, std::int64_t>> devisParAgent;
    std::optional<KpiMap<std::string, std::int64_t>> prospectsParAgent;
    std::optional<KpiMap<std::string, std::int64_t>> ticketsParAgent;
    std::optional<std::int64_t> annulations;
    std::optional<double> ecartCaisseMoyen;
    std::optional<std::vector<CAJour>> caEvolution;
    std::optional<double> nombreVentesParJour;
    std::optional<std::string> heureOuvertureMoyenne;
    std::optional<std::string> heureFermetureMoyenne;
    std::optional<double> tauxConversionDevis;
    std::optional<double> tauxConversionProspect;
    std::optional<std::int64_t> nombreTicketsResolved;
    std::optional<KpiMap<std::string, double>> tempsResolutionParPriorite;
    std::optional<KpiMap<std::string, double>> camoyenByPersonnel;
    std::optional<double> tauxAnnulation;
    std::optional<double> montantAnnulations;
    std::optional<std::int64_t> nombreClientsUniques;
    std::optional<double> montantMoyenParClient;
    std::optional<KpiMap<std::string, std::int64_t>> annulationsParAgent;
    std::optional<double> montantTotalDevis;
    std::optional<double> montantEstimeProspects;
    std::optional<KpiMap<std::string, double>> ecartCaissePercentageByAgent;
    std::optional<std::int64_t> articlesEnRupture;
    std::optional<std::int64_t> articlesBasStock;
    std::optional<double> valeurTotalStock;
    std::optional<std::vector<TopArticle>> topArticles;
    std::optional<FournisseurStats> fournisseurStats;
    std::optional<std::vector<fournisseurs::Fournisseur>> topFournisseurs;
    std::optional<KpiMap<std::string, std::int64_t>> articlesParFournisseur;
    std::optional<StockMovementStats> stockMovementStats;
    std::optional<std::vector<StockMovementPoint>> stockMovementEvolution;
    std::optional<EntrepotStats> entrepotStats;
    std::optional<KpiMap<std::string, double>> caByCategory;
    std::optional<KpiMap<std::string, double>> clientSegmentation;
    std::optional<KpiMap<std::string, double>> leadStatusDistribution;
    std::optional<double> mrr;
    std::optional<double> caCroissance;
    std::optional<double> margeBrute;
    std::optional<double> tauxMargeBrute;
    std::optional<double> tauxFidelite;
    std::optional<double> lignesMoyenParVente;
    std::optional<KpiMap<int, std::int64_t>> ventesParHeure;
    std::optional<KpiMap<std::string, double>> caComparaisonSemaines;
    std::optional<double> tauxUtilisationCaisse;
    std::optional<std::int64_t> nbApprovisionnemements;
    std::optional<std::int64_t> nbDestockages;
    std::optional<std::vector<StockValuePoint>> stockValueEvolution;
    std::optional<std::vector<FournisseurActivite>> fournisseursAvecStats;
    std::optional<std::vector<VolumeFournisseur>> topFournisseursVolume;
    std::optional<double> revenuFournisseurs;
    std::optional<std::vector<RevenuFournisseur>> revenusParFournisseur;
    std::optional<std::int64_t> nombreTotalArticles;
    std::optional<std::int64_t> nombreFamilles;
    std::optional<std::int64_t> nombreCategories;
    std::optional<KpiMap<std::string, std::int64_t>> articlesCountParCategorie;
    std::optional<KpiMap<std::string, std::int64_t>> articlesCountParFamille;
    std::optional<std::int64_t> nombreCategoriesFournisseurs;
    std::optional<std::vector<DistributionFournisseur>> articlesDistributionFournisseurs;
    std::optional<RepartitionAchats> repartitionAchatsFournisseurs;

    // How many of the keys hold a value (a full load fills all of them).
    int filledKeys() const;
    static constexpr int kKeyCount = 64;
};

// A missing key reads as the empty value of its kind.
template <class T>
T orEmpty(const std::optional<T>& v) {
    return v ? *v : T{};
}

// The data map of the indicators of one period.
AnalyticsData dataFromIndicateurs(const AnalyticsIndicateurs& ind);
AnalyticsData dataFromIndicateurs(const AnalyticsIndicateurs& ind, const AnalyticsStockIndicateurs& stock);

// The filter panel's choices, derived from a data map.
struct FilterChoices {
    std::vector<std::string> agents;        // "caByPersonnel" keys in UTF-16 code-unit order
    std::vector<std::string> articles;      // the first 30 "topArticles" names, repeats kept
    std::vector<std::string> clients;       // every "topClients" name
    std::vector<std::string> fournisseurs;  // the first 20 "topFournisseurs" names
};
FilterChoices filterChoicesOf(const AnalyticsData& data);

// Number texts of the pages, over the shared analytics formats.
QString fmtAmount(double v);     // fmt as a QString: "12 500 FCFA"
QString fmtDay(const DateTime& d);  // fmtDate as a QString: "dd/MM/yyyy"
QString fmtPercent(double v);    // "12,5 %"
QString fmtDayMonth(const DateTime& d);  // "dd/MM"

}  // namespace tavrin::analytiques
