#pragma once
// The indicators' rules as plain functions of the window rows, so that both
// machines, the separate operations and the one-read load share one code.
// Paid sales (statut payee) make turnover, counts and averages; cancelled
// sales (annulee) the cancellation figures. A sale's amount is its sub-total
// less its global discount, VAT included. Nothing is rounded.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "features/analytiques/services/analytics_kpi_service.h"

namespace tavrin::analytiques::kpi {

// A window of sales, or a run of dates inside a wider one.
using Ventes = std::span<const VenteWindowRow>;

bool estPayee(const VenteWindowRow& v);
bool estAnnulee(const VenteWindowRow& v);
double montant(const VenteWindowRow& v);

// Whole local days from debut to fin, truncated toward zero, plus one.
std::int64_t nombreJours(const DateTime& debut, const DateTime& fin);

// --- sales ---------------------------------------------------------------------------
std::int64_t nombreVentes(const Ventes& v);
double totalCA(const Ventes& v);
KpiMap<std::string, double> caComparaisonSemaines(double actuelle, double precedente);
double caCroissance(double actuel, double precedent);
double mrr(double ca, const DateTime& debut, const DateTime& fin);
double nombreVentesParJour(const Ventes& v, const DateTime& debut, const DateTime& fin);
KpiMap<int, std::int64_t> ventesParHeure(const Ventes& v);
double lignesMoyenParVente(const Ventes& v);
// A sale's lines' amounts without tax, in line order, as the sale's parts
// make them (the cart discount spread over the lines, the VAT each holds
// made once): what the books credit to the sales accounts. And what a line
// cost: its recorded unit cost, else a set menu's components at their
// purchase prices, times its quantity.
std::vector<double> montantsHTLignes(const VenteWindowRow& v);
double coutLigne(const VenteWindowRow::Ligne& l, const KpiCatalogue& catalogue);
// The paid sales' amount without tax.
double totalHT(const Ventes& v);
// The paid sales' amount without tax less the purchase cost of what they sold.
double margeBrute(const Ventes& v, const KpiCatalogue& catalogue);
// The margin as a share of the sales without tax.
double tauxMargeBrute(double caHT, double marge);
KpiMap<std::string, double> caByCategory(const Ventes& v, const KpiCatalogue& catalogue);
std::vector<TopArticle> topArticles(const Ventes& v);
std::vector<CAJour> caEvolution(const Ventes& v, const DateTime& debut, const DateTime& fin);
std::int64_t nombreAnnulations(const Ventes& v);
double montantAnnulations(const Ventes& v);
double tauxAnnulation(const Ventes& v);
StatsGlobal statsGlobal(const Ventes& v, const std::vector<KpiSession>& sessions);

// --- cash desk and staff ---------------------------------------------------------------
double tauxUtilisationCaisse(std::int64_t ventesPayees, std::size_t sessions);
double ecartCaisseMoyen(const std::vector<KpiSession>& s);
KpiMap<std::string, double> ecartCaissePercentageByAgent(const std::vector<KpiSession>& s);
KpiMap<std::string, std::int64_t> ouverturesParAgent(const std::vector<KpiSession>& s);
// "HH:mm" of the mean local time of day (minutes since midnight, truncated); "--:--" for none.
std::string heureMoyenne(const std::vector<DateTime>& dates);
std::string heureOuvertureMoyenne(const std::vector<KpiSession>& s);
std::string heureFermetureMoyenne(const std::vector<KpiSession>& s);
KpiMap<std::string, double> caByPersonnel(const Ventes& v);
KpiMap<std::string, std::int64_t> nombreVentesByPersonnel(const Ventes& v);
KpiMap<std::string, double> caMoyenByPersonnel(const KpiMap<std::string, double>& ca,
                                               const KpiMap<std::string, std::int64_t>& nombre);
KpiMap<std::string, std::int64_t> annulationsParAgent(const Ventes& v);

// --- clients, CRM, support, quotes ---------------------------------------------------------
std::vector<TopClient> topClients(const Ventes& v);
double tauxFidelite(const std::vector<TopClient>& top);
KpiMap<std::string, double> clientSegmentation(const std::vector<TopClient>& top);
double montantMoyenParClient(const Ventes& v);
std::int64_t nombreClientsUniques(const Ventes& v);
KpiMap<std::string, double> leadStatusDistribution(const std::vector<KpiLead>& leads);
double montantEstimeProspects(const std::vector<KpiLead>& leads);
KpiMap<std::string, std::int64_t> prospectsParAgent(const std::vector<KpiLead>& leads);
double tauxConversionProspect(const std::vector<KpiProspect>& prospects);
KpiMap<std::string, std::int64_t> ticketsParAgent(const std::vector<KpiTicket>& tickets);
std::int64_t ticketsResolved(const std::vector<KpiTicket>& tickets);
KpiMap<std::string, double> tempsResolutionParPriorite(const std::vector<KpiTicket>& tickets);
double montantTotalDevis(const std::vector<KpiDevis>& devis);
double tauxConversionDevis(const std::vector<KpiDevis>& devis);
KpiMap<std::string, std::int64_t> devisParAgent(const std::vector<KpiDevis>& devis);

}  // namespace tavrin::analytiques::kpi
