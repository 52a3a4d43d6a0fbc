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
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/database/isar_database_service_ventes.h"
#include "features/crm/models/prospect.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/devis/models/devis.h"
#include "features/facturation/models/devis.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/mouvement_stock.h"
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
    // The quantities sold, with their decimals (7,5 kg), to the gram.
    double quantite = 0;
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
    double totalVentesTTC = 0;
    std::int64_t nombreVentes = 0;
    double totalEspeces = 0;  // the cash taken: with the float, what the drawer should hold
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

// A quote as the quotes module keeps it: the quote screens create, accept and
// convert these records, so the quote figures count them.
struct KpiDevis {
    DateTime dateDevis;
    devis::StatutDevis statut = devis::StatutDevis::brouillon;
    std::string createdByName;
    double totalTTC = 0;
};

// The catalogue the CA by category and the margin read: each article's
// category, each category's name, and what one of each set menu costs (its
// components at their purchase prices), for a set menu's line that recorded
// no cost of its own.
struct KpiCatalogue {
    std::vector<std::pair<std::string, std::optional<std::string>>> articleCategories;  // article id, categorieId
    std::vector<std::pair<std::string, std::string>> categoryNames;                     // category id, nom
    std::unordered_map<std::string, double> coutsFormules;                               // set menu id, cost of one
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

// --- stock, catalogue and suppliers -------------------------------------------------

// What the stock and catalogue figures read of an article: the columns they
// use and the variants of its stored list.
struct KpiArticle {
    struct Variante {
        std::string id;
        std::optional<std::string> varianteNom;
        double prixAchat = 0;
        double prixVente = 0;
        double stockActuel = 0;
        double stockMinimum = 0;
        bool stockLieAuProduit = false;
        bool actif = true;
        bool operator==(const Variante&) const = default;
    };
    std::string id;
    std::string nom;
    double prixAchat = 0;
    double prixVente = 0;
    double stockActuel = 0;
    double stockMinimum = 0;
    bool service = false;  // typeArticle service
    bool actif = true;
    std::string categorieId;  // empty for none
    std::vector<Variante> variantes;
    bool operator==(const KpiArticle&) const = default;
};

// One line of stock as the figures count it: an article, or one of its
// variants that keeps a stock of its own (articleId then names its article).
struct StockEntry {
    std::string articleId;
    std::string id;
    std::string nom;
    double prixAchat = 0;
    double stockActuel = 0;
    double stockMinimum = 0;
    bool operator==(const StockEntry&) const = default;
};

// The totals of the per-location stock rows: by article for the rows naming
// no variant, by variant for the others.
struct StockParEmplacement {
    std::unordered_map<std::string, double> article;
    std::unordered_map<std::string, double> variante;
    bool operator==(const StockParEmplacement&) const = default;
};

// What the figures read of a stock movement: its header columns and its lines.
struct KpiMouvement {
    struct Ligne {
        std::string articleId;
        std::string articleNom;
        std::optional<std::string> varianteId;
        double quantite = 0;
        double prixUnitaire = 0;
        std::optional<double> prixUnitaireReel;
        bool operator==(const Ligne&) const = default;
    };
    std::string id;
    stocks::TypeMouvement type = stocks::TypeMouvement::entree;
    std::string reference;
    DateTime date;
    std::optional<std::string> fournisseurNom;
    std::optional<std::string> motif;
    std::optional<std::string> userId;
    double montantTTC = 0;
    std::vector<Ligne> lignes;
    bool operator==(const KpiMouvement&) const = default;
};

// What the catalogue counts read of a category and a family.
struct KpiCategorie {
    std::string id;
    std::string nom;
    std::optional<std::string> familleId;
    bool actif = true;
    bool operator==(const KpiCategorie&) const = default;
};
struct KpiFamille {
    std::string id;
    std::string nom;
    bool actif = true;
    bool operator==(const KpiFamille&) const = default;
};

struct StockValuePoint {
    DateTime date;  // local midnight of the day
    double valeur = 0;
    bool operator==(const StockValuePoint&) const = default;
};

struct StockMovementPoint {
    DateTime date;  // local midnight of the day
    double entrees = 0;
    double sorties = 0;
    bool operator==(const StockMovementPoint&) const = default;
};

struct StockMovementStats {
    double totalEntrees = 0;
    double totalSorties = 0;
    double balance = 0;
    bool operator==(const StockMovementStats&) const = default;
};

struct EntrepotStats {
    std::int64_t total = 0;
    std::int64_t actifs = 0;
    double capacite = 0;
    bool operator==(const EntrepotStats&) const = default;
};

struct FournisseurStats {
    std::int64_t total = 0;
    std::int64_t actifs = 0;
    bool operator==(const FournisseurStats&) const = default;
};

struct DistributionFournisseur {
    std::string nom;
    std::int64_t nombreArticles = 0;
    double pourcentage = 0;
    bool operator==(const DistributionFournisseur&) const = default;
};

struct VolumeFournisseur {
    std::int64_t nbAppros = 0;
    std::int64_t nbArticles = 0;
    std::string nom;
    double volumeAchat = 0;
    bool operator==(const VolumeFournisseur&) const = default;
};

struct PartAchatFournisseur {
    std::string nom;
    double pourcentage = 0;
    double volume = 0;
    bool operator==(const PartAchatFournisseur&) const = default;
};

struct RepartitionAchats {
    std::vector<PartAchatFournisseur> top5;
    double totalVolume = 0;
    bool operator==(const RepartitionAchats&) const = default;
};

struct FournisseurActivite {
    bool actifSurPeriode = false;
    std::optional<std::string> id;
    std::optional<DateTime> lastAppro;
    std::int64_t nbAppros = 0;
    std::int64_t nbArticlesUniques = 0;
    std::string nom;
    double totalAchats = 0;
    bool operator==(const FournisseurActivite&) const = default;
};

struct RevenuFournisseur {
    std::optional<std::string> fournisseurId;
    std::int64_t nbArticlesVendus = 0;
    std::string nom;
    double revenu = 0;
    bool operator==(const RevenuFournisseur&) const = default;
};

struct ArticleApprovisionne {
    std::string articleId;
    std::string articleNom;
    std::optional<DateTime> lastAppro;
    double montantTotal = 0;
    std::int64_t nbAppros = 0;
    double prixUnitaireMoyen = 0;
    double qteTotal = 0;
    bool operator==(const ArticleApprovisionne&) const = default;
};

struct ArticleVenduFournisseur {
    std::string articleId;
    std::string articleNom;
    double prixAchat = 0;
    double qteVendue = 0;
    double revenu = 0;
    bool operator==(const ArticleVenduFournisseur&) const = default;
};

// One paid sale line of an article, as the sales history shows it.
struct DetailVenteArticle {
    std::string articleNom;
    DateTime date;
    double montantHT = 0;
    double montantTTC = 0;
    std::optional<std::string> motif;  // the sale's notes
    double prixUnitaire = 0;
    std::int64_t quantite = 0;  // the line's quantity truncated toward zero
    double quantiteExacte = 0;  // the line's quantity as stored
    std::optional<double> remise;  // percent, only when above 0
    std::string vendeur;
    bool operator==(const DetailVenteArticle&) const = default;
};

// Every stock, catalogue and supplier indicator, as the screen's load takes
// them at once.
struct AnalyticsStockIndicateurs {
    // stock and catalogue
    double valeurTotalStock = 0;
    std::int64_t articlesBasStock = 0;
    std::int64_t articlesEnRupture = 0;
    std::vector<StockValuePoint> stockValueEvolution;
    std::vector<StockMovementPoint> stockMovementEvolution;
    StockMovementStats stockMovementStats;
    std::int64_t nbApprovisionnements = 0;
    std::int64_t nbDestockages = 0;
    EntrepotStats entrepotStats;
    std::int64_t nombreTotalArticles = 0;
    std::int64_t nombreFamilles = 0;
    std::int64_t nombreCategories = 0;
    KpiMap<std::string, std::int64_t> articlesCountParFamille;
    KpiMap<std::string, std::int64_t> articlesCountParCategorie;
    // suppliers
    FournisseurStats fournisseurStats;
    std::vector<fournisseurs::Fournisseur> topFournisseurs;
    std::int64_t nombreCategoriesFournisseurs = 0;
    KpiMap<std::string, std::int64_t> articlesParFournisseur;
    std::vector<DistributionFournisseur> articlesDistributionFournisseurs;
    std::vector<VolumeFournisseur> topFournisseursVolume;
    RepartitionAchats repartitionAchatsFournisseurs;
    std::vector<FournisseurActivite> fournisseursAvecStats;
    std::vector<RevenuFournisseur> revenusParFournisseur;
    double revenuFournisseurs = 0;

    // Field by field; the suppliers by their JSON form.
    bool operator==(const AnalyticsStockIndicateurs&) const;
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
    // Only the sales whose client name is exactly that one, read in one go.
    std::vector<VenteWindowRow> ventesPeriodDuClient(const DateTime& debut, const DateTime& fin,
                                                     const std::string& clientNom) const;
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
    // Its "ca" is the period's turnover: the paid sales and the invoices
    // billed without a sale (facturation::estChiffreAffairesPropre).
    StatsGlobal getStatsGlobalForPeriod(const DateTime& debut, const DateTime& fin) const;
    double caFacturesPropres(const DateTime& debut, const DateTime& fin) const;
    // The same invoices of the period, added to the day of each on a daily
    // curve of the paid sales (days outside the curve are left out).
    void ajouterFacturesPropresParJour(std::vector<CAJour>& parJour, const DateTime& debut, const DateTime& fin) const;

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

    // Every indicator above for the period, each window read once (the screen's
    // load); a client machine's is the server's, one read (analytics_kpi_lan.h).
    AnalyticsIndicateurs getIndicateursForPeriod(const DateTime& debut, const DateTime& fin) const;
    // The same with the sales read from their documents, never from the
    // summaries kept as they are written (which must give the same figures).
    AnalyticsIndicateurs getIndicateursFromDocuments(const DateTime& debut, const DateTime& fin) const;

    // --- stock and catalogue: the present stock, read afresh at each call ------------------
    // Every article, services and inactive ones included, in stored order;
    // soft-deleted records left out.
    std::vector<KpiArticle> articles() const;
    // The per-location totals; none when the collection holds no row at all.
    std::optional<StockParEmplacement> buildStockParEmplacement() const;
    // Stock lines of the articles: services left out, own-stock variants
    // (active, not linked to the product) split out.
    static std::vector<StockEntry> flattenStockEntries(const std::vector<KpiArticle>& articles,
                                                       const std::optional<StockParEmplacement>& parEmplacement);
    std::vector<StockEntry> stockEntries() const;
    // The stock movements of [debut, fin], both included, newest first.
    std::vector<KpiMouvement> mouvementsPeriod(const DateTime& debut, const DateTime& fin) const;
    // Every entry movement of all dates: newest first on a server machine, in
    // the server's stored order on a client machine.
    std::vector<KpiMouvement> mouvementsEntree() const;
    std::vector<KpiCategorie> categories() const;
    std::vector<KpiFamille> familles() const;
    // Every supplier in stored order; an empty list when the read fails.
    std::vector<fournisseurs::Fournisseur> fournisseursListe() const;

    double getValeurTotaleStockForPeriod() const;
    std::int64_t getArticlesBasStockCount() const;
    std::int64_t getArticlesEnRuptureCount() const;
    std::vector<StockValuePoint> getStockValueEvolutionForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::vector<StockMovementPoint> getStockMovementEvolutionForPeriod(const DateTime& debut,
                                                                       const DateTime& fin) const;
    StockMovementStats getStockMovementStatsForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::int64_t getNombreApprovisForPeriod(const DateTime& debut, const DateTime& fin) const;
    std::int64_t getNombreDestockForPeriod(const DateTime& debut, const DateTime& fin) const;
    // Read from the warehouse collection at each call.
    EntrepotStats getEntrepotStats() const;
    std::int64_t getNombreTotalArticles() const;
    std::int64_t getNombreFamilles() const;
    std::int64_t getNombreCategories() const;
    KpiMap<std::string, std::int64_t> getArticlesCountParFamille() const;
    KpiMap<std::string, std::int64_t> getArticlesCountParCategorie() const;
    // Category id to name, every category, in stored order.
    KpiMap<std::string, std::string> getCategoryMap() const;

    // --- suppliers --------------------------------------------------------------------------
    FournisseurStats getFournisseurStats() const;
    std::vector<fournisseurs::Fournisseur> getTopFournisseursByAchat() const;
    std::int64_t getNombreCategoriesFournisseurs() const;
    KpiMap<std::string, std::int64_t> getArticlesParFournisseur() const;
    std::vector<DistributionFournisseur> getArticlesDistributionParFournisseur(const DateTime& debut,
                                                                              const DateTime& fin) const;
    std::vector<VolumeFournisseur> getTopFournisseursByVolumeForPeriod(const DateTime& debut,
                                                                      const DateTime& fin) const;
    RepartitionAchats getRepartitionAchatsFournisseurs(const DateTime& debut, const DateTime& fin) const;
    std::vector<FournisseurActivite> getFournisseursAvecStats(const DateTime& debut, const DateTime& fin) const;
    std::vector<RevenuFournisseur> getRevenusParFournisseurForPeriod(const DateTime& debut,
                                                                    const DateTime& fin) const;
    double getRevenuFournisseursForPeriod(const DateTime& debut, const DateTime& fin) const;
    // By supplier name; a movement without one compares as "".
    std::vector<ArticleApprovisionne> getArticlesApprovisParFournisseur(const std::string& fournisseurNom,
                                                                       const DateTime& debut,
                                                                       const DateTime& fin) const;
    std::vector<KpiMouvement> getApprovisParFournisseur(const std::string& fournisseurNom, const DateTime& debut,
                                                        const DateTime& fin) const;
    std::vector<ArticleVenduFournisseur> getArticlesVendusParFournisseurForPeriod(
        const std::optional<std::string>& fournisseurId, const DateTime& debut, const DateTime& fin) const;

    // --- one article ------------------------------------------------------------------------
    // The lines of that article in the paid sales of [debut, fin], newest first.
    std::vector<DetailVenteArticle> getDetailArticleForPeriod(const std::string& articleId, const DateTime& debut,
                                                              const DateTime& fin) const;
    // A movement by id; none when there is none.
    std::optional<stocks::MouvementStock> getMouvementStockById(const std::string& id) const;
    // The movements holding a line of that article, newest first on a server machine.
    std::vector<stocks::MouvementStock> getMouvementsForArticle(const std::string& articleId) const;

    // Every stock, catalogue and supplier indicator above for the period,
    // each source read once (the screen's load).
    AnalyticsStockIndicateurs getStockIndicateursForPeriod(const DateTime& debut, const DateTime& fin) const;
    // The same, every figure computed from the documents (the summaries' own
    // check; a server machine whose summaries are not ready yet).
    AnalyticsStockIndicateurs getStockIndicateursFromDocuments(const DateTime& debut, const DateTime& fin) const;

private:
    AnalyticsStockIndicateurs stockIndicateurs(const DateTime& debut, const DateTime& fin, bool fromSummaries) const;
    // Sales of [start, end] read over several of the store's readers at once.
    std::vector<VenteWindowRow> readVentes(const DateTime& start, const DateTime& end) const;
    bool parallel() const;
    AnalyticsIndicateurs indicateurs(const DateTime& debut, const DateTime& fin, bool fromSummaries) const;
    // On a server machine whose sales summaries are up to date.
    bool salesSummariesReady() const;
    // The sales figures of the period (the week and the window before only
    // for their turnover) from the summaries, the partial days and months at
    // the period's edges from the documents.
    // Returns the paid sales' turnover of the window before the period.
    double salesFromSummaries(AnalyticsIndicateurs& r, const DateTime& debut, const DateTime& fin,
                              const KpiCatalogue& catalogue) const;

    IsarDatabaseService& db_;
};

}  // namespace tavrin::analytiques
