#pragma once
// The management indicators of a period: sales, cash desk, staff, clients,
// CRM, support and quotes. Each period window is read once into small rows
// holding only what the indicators use, and every indicator is a plain
// function of those rows (analytics_kpi_rules.h), the same code on a server
// machine (indexed range reads of the local file) and on a client machine
// (the data repository's lists, through the database service).
//
// Operations block, keep no state and may run on any thread: the screen
// calls them from a worker.

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/isar_database_service_ventes.h"
#include "features/crm/models/prospect.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/facturation/models/devis.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::analytiques {

// A map result: its keys in the order first met while the window is scanned.
template <class K, class V>
using KpiMap = std::vector<std::pair<K, V>>;

struct StatsGlobal {
    double ca = 0;
    double fondsCaisseMoyen = 0;
    std::int64_t nbAnnulations = 0;
    std::int64_t nbVentes = 0;
    double ticketMoyen = 0;
    bool operator==(const StatsGlobal&) const = default;
};

struct TopArticle {
    double ca = 0;
    std::string id;
    std::string nom;
    std::int64_t quantite = 0;
    bool operator==(const TopArticle&) const = default;
};

struct CAJour {
    double ca = 0;
    DateTime date;  // local midnight of the day
    bool operator==(const CAJour&) const = default;
};

struct TopClient {
    double ca = 0;
    std::int64_t nbVentes = 0;
    std::string nom;
    bool operator==(const TopClient&) const = default;
};

// --- window rows: what the indicators read of each record -----------------------

struct KpiSession {
    DateTime dateOuverture;
    std::optional<DateTime> dateFermeture;
    std::string caissierNom;
    double fondCaisseInitial = 0;
    std::optional<double> ecartCaisse;
};

struct KpiLead {
    DateTime dateCreation;
    std::string statusLabel;
    double montantEstime = 0;
    std::optional<std::string> agentNom;
};

struct KpiProspect {
    DateTime dateCreation;
    crm::ProspectStatut statut = crm::ProspectStatut::froid;
};

struct KpiTicket {
    DateTime dateCreation;
    std::optional<DateTime> dateResolution;
    crm::StatutTicket statut = crm::StatutTicket::nouveau;
    crm::PrioriteTicket priorite = crm::PrioriteTicket::normal;
    std::optional<std::string> agentNom;
};

struct KpiDevis {
    DateTime dateDevis;
    facturation::StatutDevis statut = facturation::StatutDevis::brouillon;
    std::string createdByName;
    double totalTTC = 0;
};

// The catalogue the CA by category reads: each article's category and each
// category's name.
struct KpiCatalogue {
    std::vector<std::pair<std::string, std::optional<std::string>>> articleCategories;  // article id, categorieId
    std::vector<std::pair<std::string, std::string>> categoryNames;                     // category id, nom
};

// Every indicator of the period, as the screen's load takes them at once.
struct AnalyticsIndicateurs {
    // sales
    std::int64_t nombreVentes = 0;
    double totalCA = 0;
    KpiMap<std::string, double> caComparaisonSemaines;
    double caCroissance = 0;
    double mrr = 0;
    double nombreVentesParJour = 0;
    KpiMap<int, std::int64_t> ventesParHeure;
    double lignesMoyenParVente = 0;
    double margeBrute = 0;
    double tauxMargeBrute = 0;
    KpiMap<std::string, double> caByCategory;
    std::vector<TopArticle> topArticles;
    std::vector<CAJour> caEvolution;
    std::int64_t nombreAnnulations = 0;
    double montantAnnulations = 0;
    double tauxAnnulation = 0;
    StatsGlobal stats;
    // cash desk and staff
    double tauxUtilisationCaisse = 0;
    double ecartCaisseMoyen = 0;
    KpiMap<std::string, double> ecartCaissePercentageByAgent;
    KpiMap<std::string, std::int64_t> ouverturesParAgent;
    std::string heureOuvertureMoyenne;
    std::string heureFermetureMoyenne;
    KpiMap<std::string, double> caByPersonnel;
    KpiMap<std::string, std::int64_t> nbVentesByPersonnel;
    KpiMap<std::string, double> caMoyenByPersonnel;
    KpiMap<std::string, std::int64_t> annulationsParAgent;
    // clients, CRM, support, quotes
    std::vector<TopClient> topClients;
    double tauxFidelite = 0;
    KpiMap<std::string, double> clientSegmentation;
    double montantMoyenParClient = 0;
    std::int64_t nombreClientsUniques = 0;
    KpiMap<std::string, double> leadStatusDistribution;
    double montantEstimeProspects = 0;
    KpiMap<std::string, std::int64_t> prospectsParAgent;
    double tauxConversionProspect = 0;
    KpiMap<std::string, std::int64_t> ticketsParAgent;
    std::int64_t nombreTicketsResolved = 0;
    KpiMap<std::string, double> tempsResolutionParPriorite;
    double montantTotalDevis = 0;
    double tauxConversionDevis = 0;
    KpiMap<std::string, std::int64_t> devisParAgent;

    bool operator==(const AnalyticsIndicateurs&) const = default;
};

// Runs both computations, on a worker each when parallel, and waits for
// both; the first failure (in argument order) is thrown once both have
// finished, and no partial result is given.
template <class A, class B>
std::pair<A, B> kpiWaitBoth(const std::function<A()>& a, const std::function<B()>& b, bool parallel = true) {
    if (!parallel) {
        std::exception_ptr error;
        std::optional<A> ra;
        std::optional<B> rb;
        try {
            ra = a();
        } catch (...) {
            error = std::current_exception();
        }
        try {
            rb = b();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        if (error) std::rethrow_exception(error);
        return {std::move(*ra), std::move(*rb)};
    }
    auto fa = std::async(std::launch::async, a);
    auto fb = std::async(std::launch::async, b);
    fa.wait();
    fb.wait();
    A ra = fa.get();  // throws the first failure; fb has finished already
    return {std::move(ra), fb.get()};
}

class AnalyticsKpiService {
public:
    // The process-wide instance, over the process-wide database service.
    static AnalyticsKpiService& instance();
    explicit AnalyticsKpiService(IsarDatabaseService& db);

    // --- period windows: [debut, fin], both included, newest first -------------------
    std::vector<VenteWindowRow> ventesPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<KpiSession> sessionsPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<KpiDevis> devisPeriod(const DateTime& debut, const DateTime& fin) const;
    // A failed read of leads, prospects or tickets gives an empty window.
    std::vector<KpiLead> leadsPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<KpiProspect> prospectsPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<KpiTicket> ticketsPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiCatalogue catalogue() const;

    // The window of equal length just before debut, and the period moved a week back.
    static std::pair<DateTime, DateTime> periodePrecedente(const DateTime& debut, const DateTime& fin);
    static std::pair<DateTime, DateTime> semainePrecedente(const DateTime& debut, const DateTime& fin);

    // --- sales -----------------------------------------------------------------------
    std::int64_t getNombreVentesForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getTotalCAForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getCAComparaisonSemainesForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getCACroissanceForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getMRREstime(const DateTime& debut, const DateTime& fin) const;
    double getNombreVentesByDayForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<int, std::int64_t> getVentesParHeureForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getNombreLignesMoyenParVenteForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getMargeBruteForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getTauxMargeBruteForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getCAByCategoryForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<TopArticle> getTopArticlesForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<CAJour> getCAEvolutionForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::int64_t getNombreAnnulationsForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getMontantAnnulationsForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getTauxAnnulationForPeriod(const DateTime& debut, const DateTime& fin) const;
    StatsGlobal getStatsGlobalForPeriod(const DateTime& debut, const DateTime& fin) const;

    // --- cash desk and staff ---------------------------------------------------------
    double getTauxUtilisationCaisseForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getEcartCaisseMoyenForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getEcartCaissePercentageByAgentForPeriod(const DateTime& debut,
                                                                        const DateTime& fin) const;
    KpiMap<std::string, std::int64_t> getOuverturesCaisseByAgentForPeriod(const DateTime& debut,
                                                                         const DateTime& fin) const;
    std::string getHeureOuvertureMoyenneForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::string getHeureFermetureMoyenneForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getCAByPersonnelForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, std::int64_t> getNombreVentesByPersonnelForPeriod(const DateTime& debut,
                                                                         const DateTime& fin) const;
    KpiMap<std::string, double> getCAMoyenByPersonnelForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, std::int64_t> getNombreAnnulationsParAgentForPeriod(const DateTime& debut,
                                                                           const DateTime& fin) const;

    // --- clients, CRM, support, quotes ----------------------------------------------------
    std::vector<TopClient> getTopClientsForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getTauxFideliteClientForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getClientSegmentationForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getMontantMoyenParClientForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::int64_t getNombreClientsUniquesForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getLeadStatusDistributionForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getMontantEstimeProspectsForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, std::int64_t> getNombreProspectsByAgentForPeriod(const DateTime& debut,
                                                                        const DateTime& fin) const;
    double getTauxConversionProspectForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, std::int64_t> getNombreTicketsByAgentForPeriod(const DateTime& debut,
                                                                      const DateTime& fin) const;
    std::int64_t getNombreTicketsResolvedForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, double> getTempsResolutionParPrioriteForPeriod(const DateTime& debut,
                                                                      const DateTime& fin) const;
    double getMontantTotalDevisForPeriod(const DateTime& debut, const DateTime& fin) const;
    double getTauxConversionDevisForPeriod(const DateTime& debut, const DateTime& fin) const;
    KpiMap<std::string, std::int64_t> getNombreDevisByAgentForPeriod(const DateTime& debut,
                                                                    const DateTime& fin) const;

    // Every indicator above for the period, each window read once (the
    // screen's load).
    AnalyticsIndicateurs getIndicateursForPeriod(const DateTime& debut, const DateTime& fin) const;

private:
    // Sales of [start, end] read over several of the store's readers at once.
    std::vector<VenteWindowRow> readVentes(const DateTime& start, const DateTime& end) const;
    bool parallel() const;

    IsarDatabaseService& db_;
};

}  // namespace tavrin::analytiques
