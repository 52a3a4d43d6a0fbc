/*
 * Checks the sales, cash-desk, customer and quote indicators against figures worked out by hand.
 * kpiFill stores a small shop's month in a test database, kpiMarch holds the results expected for
 * it, and kpiPeriods adds shorter, empty and reversed periods. The same figures are then obtained
 * from the documents, from the combined load, from the separate getters gathered by kpiSeparate,
 * and over the network from a server, and must agree. Dates are local times, so a test that uses
 * the fixture sets its time zone before filling the database or building a period.
 */
#include "features/analytiques/services/analytics_kpi_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "database_service_fixture.h"
#include "features/analytiques/services/analytics_kpi_lan.h"
#include "features/analytiques/services/analytics_kpi_rules.h"
#include "core/repository/lan_http.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/password_hash.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;
using V = ventes::StatutVente;

// Gives a local time, so the instant depends on the zone in force at the call. A ScopedTimeZone
// must already be in place, or the fixture and the queried period could be built under different
// zones.
DateTime kpiAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

// The discount is a percentage of the line: 1 x 200 with remise 10 is worth 180. Without a
// purchase price the line has no cost, so its whole net amount counts as margin. The line id comes
// from the article, so two lines of one article in a sale would share an id.
ventes::LigneVente kpiLigne(std::string article, std::string nom, double q, double p, double remise = 0,
                            std::optional<double> achat = std::nullopt) {
    return {.id = article + "-l", .articleId = article, .articleNom = nom, .quantite = q, .prixUnitaireHT = p,
            .prixAchat = achat, .remise = remise};
}

// Stores one sale. No total is given: the amounts expected later follow from the lines and the
// discounts. remiseGlobale is a percentage taken after the line discounts, so 0.5 x 100 with 10
// gives 45.
void kpiVente(IsarDatabaseService& db, std::string id, DateTime date, V statut, std::string vendeur,
              std::optional<std::string> clientId, std::optional<std::string> clientNom,
              std::vector<ventes::LigneVente> lignes, double remiseGlobale = 0) {
    ventes::Vente v;
    v.id = id;
    v.reference = "T-" + id;
    v.date = date;
    v.createdAt = date;
    v.statut = statut;
    v.createdByName = vendeur;
    v.clientId = clientId;
    v.clientNom = clientNom;
    v.lignes = std::move(lignes);
    v.remiseGlobale = remiseGlobale;
    db.addVente(v);
}

// The worked fixture: a month (March 2026) of a small shop, with what lies
// just outside it, and a few sales over a new year.
void kpiFill(IsarDatabaseService& db) {
    // Only a1 has a category that exists. The sales of a2, and of the article "gone" that is never
    // added, are expected under "Autres".
    db.addCategorie({.id = "k1", .nom = "Papeterie"});
    db.addArticle({.id = "a1", .categorieId = "k1", .nom = "Stylo"});
    db.addArticle({.id = "a2", .categorieId = "kx", .nom = "Cahier"});  // its category is gone

    // Paid: 430 (at exactly debut), 45 (23:59), 1000 (deleted article, client id only), 600 (name only), 100 (no client).
    kpiVente(db, "s1", kpiAt(2026, 3, 1), V::payee, "Alice", "c1", "Client Un",
             {kpiLigne("a1", "Stylo", 2.5, 100, 0, 60), kpiLigne("a2", "Cahier", 1, 200, 10)});
    // The line calls article a1 "Stylo bleu", while the article itself is "Stylo". The ranking
    // must still give one entry for a1, named "Stylo", because articles are grouped by id.
    kpiVente(db, "s2", kpiAt(2026, 3, 10, 23, 59), V::payee, "Bob", "c1", "Client Un",
             {kpiLigne("a1", "Stylo bleu", 0.5, 100, 0, 60)}, 10);
    kpiVente(db, "s3", kpiAt(2026, 3, 15, 10, 30), V::payee, "Alice", "c2", std::nullopt,
             {kpiLigne("gone", "Ancien", 1, 1000, 0, 400)});
    kpiVente(db, "s4", kpiAt(2026, 3, 20, 14), V::payee, "Bob", std::nullopt, "Passant",
             {kpiLigne("a2", "Cahier", 3, 200, 0, 150)});
    kpiVente(db, "s5", kpiAt(2026, 3, 25, 9, 15), V::payee, "Alice", std::nullopt, std::nullopt,
             {kpiLigne("a1", "Stylo", 1, 100, 0, 60)});
    // Not paid: a cancellation by a seller who sold nothing, a draft, a validated sale, one waiting for destocking.
    kpiVente(db, "s6", kpiAt(2026, 3, 12, 11), V::annulee, "Carl", "c3", "Client Trois", {kpiLigne("a1", "Stylo", 2, 100)});
    kpiVente(db, "s7", kpiAt(2026, 3, 5, 8), V::brouillon, "Alice", std::nullopt, std::nullopt, {kpiLigne("a1", "Stylo", 1, 100)});
    kpiVente(db, "s8", kpiAt(2026, 3, 6, 12), V::validee, "Bob", std::nullopt, std::nullopt, {kpiLigne("a2", "Cahier", 1, 200)});
    kpiVente(db, "s9", kpiAt(2026, 3, 7, 12), V::enAttenteDestockage, "Bob", std::nullopt, std::nullopt,
             {kpiLigne("a2", "Cahier", 1, 200)});
    // Just outside: the last second before, the first second after.
    kpiVente(db, "s10", kpiAt(2026, 2, 28, 23, 59, 59), V::payee, "Alice", std::nullopt, std::nullopt,
             {kpiLigne("a1", "Stylo", 1, 100)});
    // Midnight on 1 April is the first instant after the month. In the Paris zone it is still 31
    // March in UTC, so a window cut on UTC days would wrongly include this sale.
    kpiVente(db, "s11", kpiAt(2026, 4, 1), V::payee, "Alice", std::nullopt, std::nullopt, {kpiLigne("a1", "Stylo", 1, 100)});
    // Over the new year.
    kpiVente(db, "s12", kpiAt(2025, 12, 31, 12), V::payee, "Alice", std::nullopt, std::nullopt, {kpiLigne("a1", "Stylo", 1, 100)});
    // With s12 this puts one sale on each side of the year change: 100 + 200 = 300 for the period
    // from 29 December to 2 January.
    kpiVente(db, "s13", kpiAt(2026, 1, 1, 8), V::payee, "Bob", std::nullopt, std::nullopt, {kpiLigne("a2", "Cahier", 1, 200)});

    // The closing time and the variance are optional. A session without them is still open: it
    // counts as an opening and in the mean float, but not in the mean closing time or the mean
    // variance.
    auto session = [&](std::string id, DateTime ouverture, std::optional<DateTime> fermeture, std::string caissier,
                       double fond, std::optional<double> ecart) {
        db.addSessionCaisse({.id = id, .reference = "POS-" + id, .dateOuverture = ouverture, .fondCaisseInitial = fond,
                             .caissierNom = caissier, .dateFermeture = fermeture, .ecartCaisse = ecart});
    };
    session("x1", kpiAt(2026, 3, 2, 9, 50), kpiAt(2026, 3, 2, 18), "Alice", 10000, -2000);
    session("x2", kpiAt(2026, 3, 3, 10, 10), kpiAt(2026, 3, 3, 19, 30), "Alice", 5000, 500);
    // Still open, with a float of zero. The zero enters the mean float, (10000 + 5000 + 0) / 3 =
    // 5000, and the 23:00 opening pulls the mean opening time to 14:20.
    session("x3", kpiAt(2026, 3, 31, 23), std::nullopt, "Bob", 0, std::nullopt);
    session("x4", kpiAt(2026, 4, 1, 8), std::nullopt, "Bob", 3000, std::nullopt);  // the next day

    // An absent agent is allowed, and such a lead is expected under "Non assigné" rather than
    // dropped.
    auto lead = [&](std::string id, DateTime creation, crm::LeadStatus status, double montant,
                    std::optional<std::string> agent) {
        db.addLead({.id = id, .titre = "Lead " + id, .montantEstime = montant, .status = status, .agentNom = agent,
                    .dateCreation = creation});
    };
    lead("l1", kpiAt(2026, 3, 1), crm::LeadStatus::nouveau, 1000, "Alice");
    lead("l2", kpiAt(2026, 3, 15), crm::LeadStatus::gagne, 500, std::nullopt);
    lead("l3", kpiAt(2026, 3, 20), crm::LeadStatus::gagne, 250, "Alice");
    // Half past midnight on 1 April in Paris is 22:30 UTC on 31 March. Its amount of 9000 would
    // show at once in the March estimate of 1750 if it were let in.
    lead("l4", kpiAt(2026, 4, 1, 0, 30), crm::LeadStatus::perdu, 9000, "Bob");

    auto prospect = [&](std::string id, DateTime creation, crm::ProspectStatut statut) {
        db.addProspect({.id = id, .nom = "P " + id, .statut = statut, .dateCreation = creation, .derniereActivite = creation});
    };
    // The only prospect in March that counts as converted: p2 is "chaud" and p3 "froid", which
    // gives 1 of 3. p4 has the right status but falls on the first instant of April.
    prospect("p1", kpiAt(2026, 3, 5), crm::ProspectStatut::qualifie);
    prospect("p2", kpiAt(2026, 3, 6), crm::ProspectStatut::chaud);
    prospect("p3", kpiAt(2026, 3, 1), crm::ProspectStatut::froid);
    prospect("p4", kpiAt(2026, 4, 1), crm::ProspectStatut::qualifie);

    auto ticket = [&](std::string id, DateTime creation, crm::StatutTicket statut, crm::PrioriteTicket priorite,
                      std::optional<std::string> agent, std::optional<DateTime> resolution) {
        db.addTicket({.id = id, .numero = "TK-" + id, .sujet = "Sujet", .priorite = priorite, .statut = statut,
                      .agentNom = agent, .dateCreation = creation, .dateModification = creation,
                      .dateResolution = resolution});
    };
    using T = crm::StatutTicket;
    using P = crm::PrioriteTicket;
    // Resolved after 1 h 30 min 59 s. The expected 1.5 hours shows that whole minutes are kept and
    // the 59 seconds dropped.
    ticket("t1", kpiAt(2026, 3, 10, 10), T::resolu, P::eleve, "Bob", kpiAt(2026, 3, 10, 11, 30, 59));
    // Closed rather than resolved, though it has a resolution date. It counts neither as resolved
    // nor in the mean time: with its one hour the "eleve" mean would be 1.25 instead of 1.5.
    ticket("t2", kpiAt(2026, 3, 11, 9), T::ferme, P::eleve, std::nullopt, kpiAt(2026, 3, 11, 10));
    ticket("t3", kpiAt(2026, 3, 12, 9), T::resolu, P::urgent, "Bob", kpiAt(2026, 3, 12, 11));
    ticket("t4", kpiAt(2026, 3, 13, 9), T::enCours, P::normal, std::nullopt, std::nullopt);

    // One line of quantity 1 without tax, so the quote's total equals ht whichever way tax is
    // treated.
    auto devis = [&](std::string id, DateTime date, devis::StatutDevis statut, std::string auteur, double ht) {
        devis::Devis d;
        d.id = id;
        d.numero = "DEV-" + id;
        d.dateDevis = date;
        d.statut = statut;
        d.createdByName = auteur;
        d.lignes.push_back({.id = id + "-l", .quantite = 1, .prixUnitaireHT = ht, .tauxTva = 0});
        db.addDevis(d);
    };
    using D = devis::StatutDevis;
    // The one converted quote of the four in March, hence 25 %. The total of 1600 takes the four
    // whatever their status: 1000 + 300 + 200 + 100.
    devis("d1", kpiAt(2026, 3, 3), D::converti, "Alice", 1000);
    devis("d2", kpiAt(2026, 3, 4), D::refuse, "Bob", 300);
    devis("d3", kpiAt(2026, 3, 5), D::expire, "Alice", 200);
    devis("d4", kpiAt(2026, 3, 6), D::brouillon, "Alice", 100);
    devis("d5", kpiAt(2026, 4, 2), D::converti, "Bob", 5000);
}

// What the separate operations give, gathered as the one-read load gathers them.
AnalyticsIndicateurs kpiSeparate(const AnalyticsKpiService& k, const DateTime& a, const DateTime& b) {
    // The fields are filled one by one from their own getters. An indicator added to the struct
    // needs a line here too, otherwise it keeps its default and the comparison with the combined
    // load can fail for a reason that has nothing to do with the service.
    AnalyticsIndicateurs r;
    r.nombreVentes = k.getNombreVentesForPeriod(a, b);
    r.totalCA = k.getTotalCAForPeriod(a, b);
    r.caComparaisonSemaines = k.getCAComparaisonSemainesForPeriod(a, b);
    r.caCroissance = k.getCACroissanceForPeriod(a, b);
    r.mrr = k.getMRREstime(a, b);
    r.nombreVentesParJour = k.getNombreVentesByDayForPeriod(a, b);
    r.ventesParHeure = k.getVentesParHeureForPeriod(a, b);
    r.lignesMoyenParVente = k.getNombreLignesMoyenParVenteForPeriod(a, b);
    r.margeBrute = k.getMargeBruteForPeriod(a, b);
    r.tauxMargeBrute = k.getTauxMargeBruteForPeriod(a, b);
    r.caByCategory = k.getCAByCategoryForPeriod(a, b);
    r.topArticles = k.getTopArticlesForPeriod(a, b);
    r.caEvolution = k.getCAEvolutionForPeriod(a, b);
    r.nombreAnnulations = k.getNombreAnnulationsForPeriod(a, b);
    r.montantAnnulations = k.getMontantAnnulationsForPeriod(a, b);
    r.tauxAnnulation = k.getTauxAnnulationForPeriod(a, b);
    r.stats = k.getStatsGlobalForPeriod(a, b);
    r.tauxUtilisationCaisse = k.getTauxUtilisationCaisseForPeriod(a, b);
    r.ecartCaisseMoyen = k.getEcartCaisseMoyenForPeriod(a, b);
    r.ecartCaissePercentageByAgent = k.getEcartCaissePercentageByAgentForPeriod(a, b);
    r.ouverturesParAgent = k.getOuverturesCaisseByAgentForPeriod(a, b);
    r.heureOuvertureMoyenne = k.getHeureOuvertureMoyenneForPeriod(a, b);
    r.heureFermetureMoyenne = k.getHeureFermetureMoyenneForPeriod(a, b);
    r.caByPersonnel = k.getCAByPersonnelForPeriod(a, b);
    r.nbVentesByPersonnel = k.getNombreVentesByPersonnelForPeriod(a, b);
    r.caMoyenByPersonnel = k.getCAMoyenByPersonnelForPeriod(a, b);
    r.annulationsParAgent = k.getNombreAnnulationsParAgentForPeriod(a, b);
    r.topClients = k.getTopClientsForPeriod(a, b);
    r.tauxFidelite = k.getTauxFideliteClientForPeriod(a, b);
    r.clientSegmentation = k.getClientSegmentationForPeriod(a, b);
    r.montantMoyenParClient = k.getMontantMoyenParClientForPeriod(a, b);
    r.nombreClientsUniques = k.getNombreClientsUniquesForPeriod(a, b);
    r.leadStatusDistribution = k.getLeadStatusDistributionForPeriod(a, b);
    r.montantEstimeProspects = k.getMontantEstimeProspectsForPeriod(a, b);
    r.prospectsParAgent = k.getNombreProspectsByAgentForPeriod(a, b);
    r.tauxConversionProspect = k.getTauxConversionProspectForPeriod(a, b);
    r.ticketsParAgent = k.getNombreTicketsByAgentForPeriod(a, b);
    r.nombreTicketsResolved = k.getNombreTicketsResolvedForPeriod(a, b);
    r.tempsResolutionParPriorite = k.getTempsResolutionParPrioriteForPeriod(a, b);
    r.montantTotalDevis = k.getMontantTotalDevisForPeriod(a, b);
    r.tauxConversionDevis = k.getTauxConversionDevisForPeriod(a, b);
    r.devisParAgent = k.getNombreDevisByAgentForPeriod(a, b);
    return r;
}

// Builds the full list of 24 hours with zeros where nothing is given. Hours must lie between 0 and
// 23, and an hour given twice keeps its last count rather than the sum.
KpiMap<int, std::int64_t> kpiHours(std::vector<std::pair<int, std::int64_t>> set) {
    KpiMap<int, std::int64_t> out;
    for (int h = 0; h < 24; ++h) out.emplace_back(h, 0);
    // The entry for hour h sits at position h, which the loop above guarantees, so no search by
    // key is needed.
    for (const auto& [h, n] : set) out[static_cast<std::size_t>(h)].second = n;
    return out;
}

// March 2026 worked by hand.
AnalyticsIndicateurs kpiMarch() {
    // The keyed lists are ordered, and comparing them takes the order into account. Apart from
    // rankings, the order here is that of first appearance when the newest record is read first:
    // Bob leads ouverturesParAgent because x3, on the 31st, is his. Changing a date in kpiFill can
    // therefore change the order expected here.
    AnalyticsIndicateurs r;
    const double ca = 430 + 45 + 1000 + 600 + 100;  // 2175
    r.nombreVentes = 5;
    r.totalCA = ca;
    // The week before holds s10 and s1 to s4 (s5 is on the 25th).
    r.caComparaisonSemaines = {{"actuelle", ca}, {"precedente", 100 + 430 + 45 + 1000 + 600}};
    // The period before is one that contains s10 alone, so growth is (2175 - 100) / 100 = 2075 %.
    r.caCroissance = (ca - 100) / 100 * 100;  // s10, the last second of February
    // The turnover per day of the period, brought to a month of 30 days whatever the real length
    // of the month.
    r.mrr = ca / 31 * 30;
    r.nombreVentesParJour = 5.0 / 31;
    // One paid sale for each of s1 to s5, placed by its local hour. The unpaid sales at 8:00,
    // 11:00 and 12:00 must leave no trace.
    r.ventesParHeure = kpiHours({{0, 1}, {23, 1}, {10, 1}, {14, 1}, {9, 1}});
    // Five paid sales hold six lines, since s1 has two.
    r.lignesMoyenParVente = 6.0 / 5;
    // What was sold, net of its discounts and without tax (none here), less
    // its cost: (100-60)*2.5 + 200 less 10 % + (100 less 10 % - 60)*0.5 +
    // (1000-400) + (200-150)*3 + (100-60).
    r.margeBrute = 100 + 180 + 15 + 600 + 150 + 40;
    r.tauxMargeBrute = r.margeBrute / ca * 100;
    // These amounts ignore the discounts: s1 counts 200 for the notebook and not 180, and s2
    // counts 50 and not 45. Their sum, 400 + 1800 = 2200, is therefore above the turnover of 2175.
    r.caByCategory = {{"Papeterie", 100 + 50 + 250}, {"Autres", 600 + 1000 + 200}};
    // Unlike the categories, the article ranking takes off the line discount (180 for a2 in s1)
    // but not the discount on the whole sale (50 for a1 in s2). It runs from the highest turnover
    // down.
    r.topArticles = {{.ca = 1000, .id = "gone", .nom = "Ancien", .quantite = 1},
                     {.ca = 600 + 180, .id = "a2", .nom = "Cahier", .quantite = 4},
                     {.ca = 100 + 50 + 250, .id = "a1", .nom = "Stylo", .quantite = 4}};
    // One entry per calendar day at local midnight, with zero for a day without sales, so that a
    // chart has no gaps.
    for (int d = 1; d <= 31; ++d) {
        const double dayCa = d == 1 ? 430 : d == 10 ? 45 : d == 15 ? 1000 : d == 20 ? 600 : d == 25 ? 100 : 0;
        r.caEvolution.push_back({.ca = dayCa, .date = kpiAt(2026, 3, d)});
    }
    r.nombreAnnulations = 1;
    r.montantAnnulations = 200;
    // The base is the nine sales in the window whatever their status, s1 to s9, and not just the
    // five paid ones.
    r.tauxAnnulation = 1.0 / 9 * 100;
    r.stats = {.ca = ca, .fondsCaisseMoyen = 5000, .nbAnnulations = 1, .nbVentes = 5, .ticketMoyen = ca / 5};
    // Paid sales per session times ten: 5 / 3 x 10, about 16.7. The open session counts in the
    // divisor.
    r.tauxUtilisationCaisse = 5.0 / 3 * 10;
    // The mean over the two closed sessions, (-2000 + 500) / 2. The open one has no variance and
    // is left out instead of counting as zero.
    r.ecartCaisseMoyen = -750;
    // The mean of the sessions' own percentages: -2000 of 10000 is -20 %, 500 of 5000 is 10 %, so
    // -5 %. Dividing the summed variance by the summed floats would give -10 %.
    r.ecartCaissePercentageByAgent = {{"Alice", -5}};
    r.ouverturesParAgent = {{"Bob", 1}, {"Alice", 2}};
    r.heureOuvertureMoyenne = "14:20";  // (590 + 610 + 1380) / 3 minutes
    r.heureFermetureMoyenne = "18:45";  // (1080 + 1170) / 2
    r.caByPersonnel = {{"Alice", 100 + 1000 + 430}, {"Bob", 600 + 45}};
    r.nbVentesByPersonnel = {{"Alice", 3}, {"Bob", 2}};
    r.caMoyenByPersonnel = {{"Alice", 1530.0 / 3}, {"Bob", 645.0 / 2}};
    r.annulationsParAgent = {{"Carl", 1}};
    // Ranked by name, so s3, with a client id but no name, is missing despite its 1000, and so is
    // s5, which has no client.
    r.topClients = {{.ca = 600, .nbVentes = 1, .nom = "Passant"}, {.ca = 475, .nbVentes = 2, .nom = "Client Un"}};
    r.tauxFidelite = 50;
    // Passant with 600 falls in the 500 to 2000 band and Client Un with 475 below it, so each band
    // holds half of the ranked clients.
    r.clientSegmentation = {{"Occasionnels (0.5-2k FCFA)", 50}, {"Nouveaux (<500 FCFA)", 50}};
    // Here clients are told apart by id: c1 with 475 and c2 with 1000 give 737.5. The name-only
    // Passant, who is in the ranking, does not count, nor does he in the two distinct clients
    // below.
    r.montantMoyenParClient = (430 + 45 + 1000) / 2.0;
    r.nombreClientsUniques = 2;
    // The labels come from the model, so a change of wording there does not break these
    // expectations.
    const std::string gagne(crm::leadStatusLabel(crm::LeadStatus::gagne)),
        nouveau(crm::leadStatusLabel(crm::LeadStatus::nouveau));
    r.leadStatusDistribution = {{gagne, 2.0 / 3 * 100}, {nouveau, 1.0 / 3 * 100}};
    r.montantEstimeProspects = 1750;  // the lead made at debut included
    r.prospectsParAgent = {{"Alice", 2}, {"Non assigné", 1}};
    r.tauxConversionProspect = 1.0 / 3 * 100;
    r.ticketsParAgent = {{"Non assigné", 2}, {"Bob", 2}};
    r.nombreTicketsResolved = 2;
    r.tempsResolutionParPriorite = {{"urgent", 2}, {"eleve", 1.5}};
    r.montantTotalDevis = 1600;
    r.tauxConversionDevis = 25;
    r.devisParAgent = {{"Alice", 3}, {"Bob", 1}};
    return r;
}

// One period with the few figures worth working out by hand. The others are checked by comparing
// two ways of computing them.
struct KpiPeriodCase {
    const char* name;
    DateTime debut, fin;
    std::int64_t nombreVentes;
    double totalCA, caCroissance, mrr, nombreVentesParJour;
    std::size_t jours;  // entries of the CA per day
};

// A function and not a constant, because kpiAt needs the zone of the running test. In the new year
// case, s12 and s13 give 300 over five days, so 300 / 5 x 30 = 1800 a month. A period ending
// before it starts has no days and must give zeros, not a division by zero or an endless walk
// through the days.
std::vector<KpiPeriodCase> kpiPeriods() {
    return {
        {"vide", kpiAt(2025, 6, 1), kpiAt(2025, 6, 30, 23, 59, 59), 0, 0, 0, 0, 0, 30},
        // 45 at 23:59; the day before sold nothing: growth 100.
        {"un jour", kpiAt(2026, 3, 10), kpiAt(2026, 3, 10, 23, 59, 59), 1, 45, 100, 45.0 * 30, 1, 1},
        {"mois", kpiAt(2026, 3, 1), kpiAt(2026, 3, 31, 23, 59, 59), 5, 2175, 2075, 2175.0 / 31 * 30, 5.0 / 31, 31},
        {"29 déc - 2 jan", kpiAt(2025, 12, 29), kpiAt(2026, 1, 2, 23, 59, 59), 2, 300, 100, 300.0 / 5 * 30, 2.0 / 5, 5},
        {"fin avant debut", kpiAt(2026, 3, 31), kpiAt(2026, 3, 1), 0, 0, 0, 0, 0, 0},
    };
}

// The figures with their keyed lists in key order (ties of a ranking by name).
AnalyticsIndicateurs kpiKeysSorted(AnalyticsIndicateurs r) {
    // Sorts each list given, by key first as the entries are pairs. Lists not named in the call
    // below, such as ticketsParAgent, keep their order and must match as they come.
    auto sortAll = [](auto&... maps) { (std::sort(maps.begin(), maps.end()), ...); };
    sortAll(r.caByCategory, r.caByPersonnel, r.nbVentesByPersonnel, r.caMoyenByPersonnel, r.annulationsParAgent,
            r.clientSegmentation);
    // The turnover still decides the rank, so a wrong ranking is not hidden. Only articles of
    // equal turnover are put in a fixed order, by id.
    std::stable_sort(r.topArticles.begin(), r.topArticles.end(),
                     [](const TopArticle& a, const TopArticle& b) { return a.ca != b.ca ? a.ca > b.ca : a.id < b.id; });
    // Two clients may share both name and turnover. The stable sort then leaves them in the order
    // they came in.
    std::stable_sort(r.topClients.begin(), r.topClients.end(),
                     [](const TopClient& a, const TopClient& b) { return a.ca != b.ca ? a.ca > b.ca : a.nom < b.nom; });
    return r;
}

// The parameter is the name of the time zone in which the whole scenario runs.
class AnalyticsKpiServiceTest : public tavrin::testing::DatabaseServiceTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(AnalyticsKpiServiceTest, TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays) {
    // Comes before kpiFill and the periods, because both are made of local times.
    ScopedTimeZone tz(GetParam());
    kpiFill(*service);
    AnalyticsKpiService kpis(*service);

    // The documents' way gives the hand-worked figures in their order; the
    // summaries' way the same figures, keys within a month in their own order.
    const auto month = kpis.getIndicateursFromDocuments(kpiAt(2026, 3, 1), kpiAt(2026, 3, 31, 23, 59, 59));
    const auto expected = kpiMarch();
    // Compared without sorting, so for the documents' way the order of the keyed lists is part of
    // what is checked.
    EXPECT_EQ(month, expected);
    EXPECT_EQ(kpiKeysSorted(kpis.getIndicateursForPeriod(kpiAt(2026, 3, 1), kpiAt(2026, 3, 31, 23, 59, 59))),
              kpiKeysSorted(expected));
    // Field by field where it differs, so that a failure names the indicator.
    EXPECT_EQ(month.topArticles, expected.topArticles);
    EXPECT_EQ(month.caByCategory, expected.caByCategory);
    EXPECT_EQ(month.caEvolution, expected.caEvolution);
    EXPECT_EQ(month.ouverturesParAgent, expected.ouverturesParAgent);
    EXPECT_EQ(month.heureOuvertureMoyenne, expected.heureOuvertureMoyenne);
    EXPECT_EQ(month.topClients, expected.topClients);
    EXPECT_EQ(month.leadStatusDistribution, expected.leadStatusDistribution);
    EXPECT_EQ(month.ticketsParAgent, expected.ticketsParAgent);
    EXPECT_EQ(month.tempsResolutionParPriorite, expected.tempsResolutionParPriorite);

    for (const auto& c : kpiPeriods()) {
        SCOPED_TRACE(c.name);
        const auto all = kpis.getIndicateursForPeriod(c.debut, c.fin);
        EXPECT_EQ(all.nombreVentes, c.nombreVentes);
        EXPECT_DOUBLE_EQ(all.totalCA, c.totalCA);
        EXPECT_DOUBLE_EQ(all.caCroissance, c.caCroissance);
        EXPECT_DOUBLE_EQ(all.mrr, c.mrr);
        EXPECT_DOUBLE_EQ(all.nombreVentesParJour, c.nombreVentesParJour);
        // Stops the test on a wrong size, as front() and back() below are undefined on an empty
        // list.
        ASSERT_EQ(all.caEvolution.size(), c.jours);
        // The reversed period has no day at all, so there is no first or last entry to look at.
        if (c.jours > 0) {
            EXPECT_EQ(all.caEvolution.front().date, kpiAt(c.debut.year(), c.debut.month(), c.debut.day()));
            EXPECT_EQ(all.caEvolution.back().date, kpiAt(c.fin.year(), c.fin.month(), c.fin.day()));
        }
        EXPECT_EQ(all.ventesParHeure.size(), 24u);
        // The hand-worked columns cover only some fields. This compares the full set with the
        // separate getters, which catches a field that the combined load fills differently or not
        // at all.
        EXPECT_EQ(kpiKeysSorted(all), kpiKeysSorted(kpiSeparate(kpis, c.debut, c.fin)));
    }
}

// Paris changes its clocks on 29 March 2026, inside the worked month. Going from day to day by
// adding 24 hours would put the entries of the 30th and 31st at 01:00 instead of midnight and fail
// there, while UTC alone would not show it.
INSTANTIATE_TEST_SUITE_P(Zones, AnalyticsKpiServiceTest, ::testing::Values("UTC", "Europe/Paris"));

// For cases whose result does not hang on the zone, run once each instead of once per zone.
class AnalyticsKpiFileTest : public tavrin::testing::DatabaseServiceTest {};

TEST_F(AnalyticsKpiFileTest, AnalyticsKpiEmptyFileGivesZerosTheSameBothWays) {
    ScopedTimeZone tz("UTC");
    AnalyticsKpiService kpis(*service);
    const DateTime a = kpiAt(2026, 3, 1), b = kpiAt(2026, 3, 3, 23, 59, 59);
    const auto all = kpis.getIndicateursForPeriod(a, b);
    // No sorting is needed here, as there are no keys from data whose order could differ.
    EXPECT_EQ(all, kpiSeparate(kpis, a, b));
    EXPECT_EQ(all.ventesParHeure, kpiHours({}));
    // Days are listed even when the file holds nothing, three for 1 to 3 March.
    EXPECT_EQ(all.caEvolution.size(), 3u);
    EXPECT_EQ(all.heureOuvertureMoyenne, "--:--");
    EXPECT_EQ(all.heureFermetureMoyenne, "--:--");
    EXPECT_TRUE(all.topArticles.empty() && all.topClients.empty() && all.clientSegmentation.empty());
    EXPECT_EQ(all.stats, StatsGlobal{});
    // Both weeks stay present with zero, so a reader can rely on finding the two keys.
    EXPECT_EQ(all.caComparaisonSemaines, (KpiMap<std::string, double>{{"actuelle", 0}, {"precedente", 0}}));
}

TEST_F(AnalyticsKpiFileTest, AnalyticsKpiOnlyCancelledSalesGiveNoTurnoverAndAFullCancellationRate) {
    ScopedTimeZone tz("UTC");
    kpiVente(*service, "c1", kpiAt(2026, 3, 2), V::annulee, "Alice", std::nullopt, std::nullopt,
             {kpiLigne("a1", "Stylo", 1, 100)});
    kpiVente(*service, "c2", kpiAt(2026, 3, 3), V::annulee, "Alice", std::nullopt, std::nullopt,
             {kpiLigne("a1", "Stylo", 1, 300)}, 50);
    AnalyticsKpiService kpis(*service);
    const auto all = kpis.getIndicateursForPeriod(kpiAt(2026, 3, 1), kpiAt(2026, 3, 31, 23, 59, 59));
    // The fields not named keep their defaults. The mean ticket must thus be zero although there
    // are no paid sales to divide by.
    EXPECT_EQ(all.stats, (StatsGlobal{.nbAnnulations = 2}));
    EXPECT_EQ(all.tauxAnnulation, 100);
    // 100 plus 300 less its 50 % discount, so the global discount applies to cancelled amounts
    // too.
    EXPECT_EQ(all.montantAnnulations, 250);
    EXPECT_TRUE(all.caByPersonnel.empty());
    EXPECT_EQ(all.annulationsParAgent, (KpiMap<std::string, std::int64_t>{{"Alice", 2}}));
}

// A sale whose stored lines are broken text is left out of every figure
// (not counted as a sale of nothing); the others still count.
TEST_F(AnalyticsKpiFileTest, AnalyticsKpiARowWithBrokenLinesIsSkipped) {
    ScopedTimeZone tz("UTC");
    kpiVente(*service, "ok", kpiAt(2026, 3, 2), V::payee, "Alice", std::nullopt, std::nullopt,
             {kpiLigne("a1", "Stylo", 1, 100)});
    kpiVente(*service, "bad", kpiAt(2026, 3, 3), V::payee, "Alice", std::nullopt, std::nullopt,
             {kpiLigne("a1", "Stylo", 1, 900)});
    {
        // The text is broken by direct SQL on a second connection, since kpiVente can only store
        // well-formed lines. The inner block closes that connection before the figures are read.
        SqliteConnection c(service->isar().path().string(), SqliteConnection::Mode::readWrite);
        // The JSON stops after a comma in the first object, so it cannot be parsed, while the row
        // keeps its paid status and its date and still matches the window.
        c.exec(R"(UPDATE "VenteIsar" SET "lignes" = '[{"articleId": "a1", ' WHERE "businessId" = 'bad')");
    }
    AnalyticsKpiService kpis(*service);
    const DateTime a = kpiAt(2026, 3, 1), b = kpiAt(2026, 3, 31, 23, 59, 59);
    EXPECT_EQ(kpis.getNombreVentesForPeriod(a, b), 1);
    EXPECT_EQ(kpis.getTotalCAForPeriod(a, b), 100);
    // The combined load is checked as well, because the row was changed without going through the
    // service.
    EXPECT_EQ(kpis.getIndicateursForPeriod(a, b).nombreVentes, 1);
}

// Every window read goes through an index on its date, never a scan.
TEST_F(AnalyticsKpiFileTest, AnalyticsKpiEachWindowReadUsesItsDateIndex) {
    // UTC will do here, as only the query plan is looked at and no rows are read.
    const DateTime a = DateTime::utc(2026, 3, 1), b = DateTime::utc(2026, 3, 31);
    // Returns SQLite's plan for a date window sorted newest first. The condition and the sort are
    // produced by the store's own filter and sort code, so the plan is that of the SQL the store
    // writes rather than of a copy typed here.
    auto plan = [&](const store::SchemaBase& schema, const std::string& property) {
        std::vector<SqlValue> params;
        const std::string sql = "EXPLAIN QUERY PLAN SELECT * FROM " + schema.sql().table + " WHERE " +
                                store::Filter::between(property, a, b).toSql(schema, params) +
                                store::detail::sortSql(schema, {store::Sort::desc(property)});
        std::string details;
        service->isar().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            st.bindAllStatic(params);
            while (st.step()) {
                // In the output of EXPLAIN QUERY PLAN, the fourth column holds the readable text
                // of each step.
                const SqlValue detail = st.column(3);
                if (const auto* t = std::get_if<std::string>(&detail)) details += *t + "; ";
            }
            // The statement is held by reference and outlives this block, so it is reset to end
            // its read.
            st.reset();
        });
        return details;
    };
    struct Case {
        const store::SchemaBase& schema;
        const char* property;
    };
    for (const Case& c : {Case{VenteIsar::schema(), "date"}, Case{SessionCaisseIsar::schema(), "dateOuverture"},
                          Case{LeadIsar::schema(), "dateCreation"}, Case{TicketIsar::schema(), "dateCreation"},
                          Case{ProspectIsar::schema(), "dateCreation"}, Case{DevisFacturationIsar::schema(), "dateDevis"}}) {
        const std::string details = plan(c.schema, c.property);
        SCOPED_TRACE(c.schema.sql().table + ": " + details);
        // Both checks are needed. SQLite also writes "SCAN ... USING INDEX" when it walks a whole
        // index just to get the order, which would satisfy this line but still read the full
        // table.
        EXPECT_NE(details.find("USING INDEX"), std::string::npos);
        EXPECT_EQ(details.find("SCAN " + c.schema.sql().table), std::string::npos);
    }
}

TEST(AnalyticsKpiRules, CashDeskStaffAndClientRulesOnTheirBounds) {
    ScopedTimeZone tz("Europe/Paris");
    using kpi::heureMoyenne;
    // 590 and 610 minutes after midnight give 600, so the mean uses the time of day and ignores
    // the date. The next lines check the leading zeros and the text for an empty list.
    EXPECT_EQ(heureMoyenne({kpiAt(2026, 3, 2, 9, 50), kpiAt(2026, 3, 3, 10, 10)}), "10:00");
    EXPECT_EQ(heureMoyenne({kpiAt(2026, 3, 2, 8, 5)}), "08:05");
    EXPECT_EQ(heureMoyenne({}), "--:--");

    // 25 sales in 2 sessions would give 125, so the rate is capped at 100. 7 in 2 gives 35, and no
    // session gives 0 instead of a division by zero.
    EXPECT_EQ(kpi::tauxUtilisationCaisse(25, 2), 100);
    EXPECT_EQ(kpi::tauxUtilisationCaisse(7, 2), 35);
    EXPECT_EQ(kpi::tauxUtilisationCaisse(7, 0), 0);

    // With nothing sold before, growth is set at 100 if something was sold since and at 0 if not,
    // as a ratio to zero has no value.
    EXPECT_EQ(kpi::caCroissance(50, 0), 100);
    EXPECT_EQ(kpi::caCroissance(0, 0), 0);
    EXPECT_EQ(kpi::caCroissance(50, 100), -50);

    // An open session: no closing time and no variance. It has an opening time but must give an
    // empty closing time, a zero mean variance and no entry at all per cashier.
    const std::vector<KpiSession> open = {{.dateOuverture = kpiAt(2026, 3, 2, 9), .caissierNom = "A", .fondCaisseInitial = 100}};
    EXPECT_EQ(kpi::heureFermetureMoyenne(open), "--:--");
    EXPECT_EQ(kpi::heureOuvertureMoyenne(open), "09:00");
    EXPECT_EQ(kpi::ecartCaisseMoyen(open), 0);
    EXPECT_TRUE(kpi::ecartCaissePercentageByAgent(open).empty());
    // The variance as a share of what the drawer should hold: the float and the cash taken.
    struct Ecart {
        double fond, especes, ecart, taux;
    };
    // 28000 of 25000 + 8700 is about 83.1 %, -400 of 4000 is -10 %, and 50 of 1000 is 5 %. The
    // second case shows that a zero float is fine as long as cash was taken.
    for (const Ecart& e : {Ecart{25000, 8700, 28000, 28000 / 33700.0 * 100}, Ecart{0, 4000, -400, -10},
                           Ecart{1000, 0, 50, 5}}) {
        // No closing time is given: the variance alone is enough for the session to get a rate.
        const std::vector<KpiSession> close = {{.dateOuverture = kpiAt(2026, 3, 2, 9), .caissierNom = "A",
                                                .fondCaisseInitial = e.fond, .ecartCaisse = e.ecart,
                                                .totalEspeces = e.especes}};
        const auto taux = kpi::ecartCaissePercentageByAgent(close);
        ASSERT_EQ(taux.size(), 1u);
        EXPECT_NEAR(taux.front().second, e.taux, 1e-9) << e.fond << " + " << e.especes;
    }

    struct Segment {
        double ca;
        const char* label;
    };
    // Each lower bound belongs to its band: exactly 5000 is already VIP, and 499.99 is still under
    // 500.
    for (const Segment& s : {Segment{5000, "VIP (5000 FCFA+)"}, Segment{2000, "Réguliers (2-5k FCFA)"},
                             Segment{500, "Occasionnels (0.5-2k FCFA)"}, Segment{499.99, "Nouveaux (<500 FCFA)"}}) {
        EXPECT_EQ(kpi::clientSegmentation({{.ca = s.ca, .nbVentes = 1, .nom = "x"}}),
                  (KpiMap<std::string, double>{{s.label, 100}}));
    }
    // The shares count clients and not money: 2 of 4 are in the middle band, so 50 %. A band
    // without clients gets no entry, which is why the 500 to 2000 one is missing.
    EXPECT_EQ(kpi::clientSegmentation({{.ca = 6000}, {.ca = 3000}, {.ca = 3000}, {.ca = 100}}),
              (KpiMap<std::string, double>{
                  {"VIP (5000 FCFA+)", 25}, {"Réguliers (2-5k FCFA)", 50}, {"Nouveaux (<500 FCFA)", 25}}));

    // Two clients of one name are two entries; a name-only client is ranked, not counted as distinct.
    std::vector<VenteWindowRow> ventes = {
        {.statut = V::payee, .clientId = "c1", .clientNom = "Dupont", .lignes = {{.quantite = 1, .prixUnitaireHT = 10}}},
        {.statut = V::payee, .clientId = "c2", .clientNom = "Dupont", .lignes = {{.quantite = 1, .prixUnitaireHT = 20}}},
        {.statut = V::payee, .clientNom = "Passant", .lignes = {{.quantite = 1, .prixUnitaireHT = 5}}}};
    // Grouping goes by id when there is one and by name otherwise, so the two Dupont stay apart
    // with 20 and 10 instead of merging into 30.
    EXPECT_EQ(kpi::topClients(ventes),
              (std::vector<TopClient>{{.ca = 20, .nbVentes = 1, .nom = "Dupont"},
                                      {.ca = 10, .nbVentes = 1, .nom = "Dupont"},
                                      {.ca = 5, .nbVentes = 1, .nom = "Passant"}}));
    EXPECT_EQ(kpi::nombreClientsUniques(ventes), 2);
}

// A parallel wait gives its results in order, or the first failure once both have finished.
TEST(AnalyticsKpiRules, TheParallelWaitFailsWithTheFirstErrorAfterBothFinish) {
    // Run with and without parallelism, since callers must see the same results and the same error
    // either way.
    for (const bool parallel : {true, false}) {
        const auto ok = kpiWaitBoth<int, std::string>([] { return 1; }, [] { return std::string("b"); }, parallel);
        EXPECT_EQ(ok, (std::pair<int, std::string>{1, "b"}));
        // Atomic because the second task may set it from another thread.
        std::atomic<bool> secondDone{false};
        try {
            kpiWaitBoth<int, int>([]() -> int { throw std::runtime_error("premier"); },
                                  [&]() -> int {
                                      // The first task fails at once while this one still sleeps.
                                      // A wait that gave up on the first failure would leave
                                      // secondDone false, and in parallel the task would go on
                                      // using a local variable that no longer exists.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                      secondDone = true;
                                      throw std::runtime_error("second");
                                  },
                                  parallel);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            // Both tasks throw, and the error of the first argument must win. The second one is
            // not reported.
            EXPECT_STREQ(e.what(), "premier");
            EXPECT_TRUE(secondDone);
        }
    }
}

// A client machine shows the server machine's figures exactly: each load is
// one read of its route (never the sales, sessions or lists), computed by the
// server from its summaries.
TEST(AnalyticsKpiClient, AClientMachineShowsTheServersFiguresInOneRequestPerLoad) {
    ScopedTimeZone tz("Europe/Paris");
    // Registers the analytics reads in the shared registry before the server of this test is
    // created.
    registerAnalytiquesLanReads(LanOperationRegistry::instance());
    testing::crm_lan::CrmServeur serveur;
    kpiFill(serveur.db);
    // The client talks to the server through this proxy, which records the request lines. That is
    // how the number of requests per load can be checked.
    tavrin::testing::LanLossyProxy proxy(serveur.server->port());
    tavrin::testing::LanClientMachineInTempDir<> poste(proxy.url(), serveur.server->localCredential(),
                                                       tavrin::testing::lanClientShortTimeouts());
    ASSERT_TRUE(poste.connected);
    AnalyticsKpiService onServer(serveur.db), onClient(poste.db);
    // The size is asserted before lignes[0] is read. A failed ASSERT leaves only this lambda, so
    // the test itself goes on with the next comparison.
    const auto uneRequete = [&](const char* route) {
        const auto lignes = proxy.requestLines();
        ASSERT_EQ(lignes.size(), 1u) << route;
        EXPECT_NE(lignes[0].find(std::string("/_operation/") + route), std::string::npos) << lignes[0];
    };
    for (const auto& c : kpiPeriods()) {
        SCOPED_TRACE(c.name);
        // Comes before each load so that the count covers that load alone, as the connection and
        // the earlier loads went through the same proxy. The empty list means no answer is
        // dropped.
        proxy.loseAnswers({});
        const auto got = onClient.getIndicateursForPeriod(c.debut, c.fin);
        uneRequete(kReadIndicateurs);
        const auto expected = onServer.getIndicateursForPeriod(c.debut, c.fin);
        // Compared with the hand-worked figures and not just with the server, so an error shared
        // by both sides would still show.
        EXPECT_EQ(got.nombreVentes, c.nombreVentes);
        EXPECT_DOUBLE_EQ(got.totalCA, c.totalCA);
        EXPECT_EQ(got.caEvolution, expected.caEvolution);
        EXPECT_EQ(got.topArticles, expected.topArticles);
        EXPECT_EQ(got.ouverturesParAgent, expected.ouverturesParAgent);
        EXPECT_EQ(got.devisParAgent, expected.devisParAgent);
        EXPECT_EQ(got, expected);

        proxy.loseAnswers({});
        const auto stock = onClient.getStockIndicateursForPeriod(c.debut, c.fin);
        uneRequete(kReadIndicateursStock);
        EXPECT_EQ(stock, onServer.getStockIndicateursForPeriod(c.debut, c.fin));
    }
    // Done last, since the client has nothing to read from afterwards. March holds sales, so zeros
    // here would be a false answer and the call has to throw.
    serveur.server->stop();
    EXPECT_THROW(onClient.getIndicateursForPeriod(kpiAt(2026, 3, 1), kpiAt(2026, 3, 31)), std::exception)
        << "an absent server is no empty period";
}

// The right to the indicators is the asking account's, read by the server.
TEST(AnalyticsKpiClient, AnAccountWithoutTheAnalyticsRightIsRefusedByTheServer) {
    ScopedTimeZone tz("Europe/Paris");
    registerAnalytiquesLanReads(LanOperationRegistry::instance());
    testing::crm_lan::CrmServeur serveur;
    kpiFill(serveur.db);
    // The password is built from the name, and the request loop builds it again from the case's
    // qui. The two must stay in step, or the calls would fail on login and not on the right being
    // tested.
    const auto compte = [&](const char* id, const char* nom, users::PermissionMap droits) {
        serveur.db.addUser(users::User{.id = id, .username = nom, .email = std::string(nom) + "@example.fr",
                                       .passwordHash = hashPassword(std::string("mdp-") + nom),
                                       .directPermissions = std::move(droits), .isActive = true});
    };
    compte("u-ana", "analyste", users::PermissionMap{{"analytiques", {"voir"}}});
    // Holds a valid account with a right of another kind, so a refusal is due to the missing
    // analytics right and not to an unknown user.
    compte("u-caisse", "caissier", users::PermissionMap{{"ventes", {"vendre"}}});
    const DateTime debut = kpiAt(2026, 3, 1), fin = kpiAt(2026, 3, 31, 23, 59, 59);

    struct Case {
        const char* qui;
        const char* route;
        Json args;
        int status;
    };
    // The arguments name the analyst while the request is signed in as the cashier. The 403
    // expected below shows that the server goes by the account that signed in and not by a user id
    // in the body.
    Json auNomDeLAnalyste = kpiPeriodeToJson(debut, fin);
    auNomDeLAnalyste["userId"] = "u-ana";
    const std::vector<Case> cases{
        {"analyste", kReadIndicateurs, kpiPeriodeToJson(debut, fin), 200},
        {"analyste", kReadIndicateursStock, kpiPeriodeToJson(debut, fin), 200},
        {"caissier", kReadIndicateurs, kpiPeriodeToJson(debut, fin), 403},
        {"caissier", kReadIndicateurs, auNomDeLAnalyste, 403},
        {"caissier", kReadIndicateursStock, kpiPeriodeToJson(debut, fin), 403},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qui) + " " + c.route);
        // Each request carries a key of its own, k-1 to k-5, so no two cases share one.
        const Json body{{"key", "k-" + std::to_string(++n)}, {"args", c.args}};
        // Sent directly, without a client database in between, so the status can only be the
        // server's own decision.
        const LanResponse r = lanRequest(LanEndpoint{serveur.url(), c.qui, std::string("mdp-") + c.qui}, "POST",
                                         std::string("/tavrin_erp/_operation/") + c.route, body.dump(),
                                         std::chrono::milliseconds(5000));
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 403) {
            // The body must speak of the permission, which tells this refusal from another kind of
            // 403.
            EXPECT_NE(r.body.find("permission"), std::string::npos) << r.body;
        } else if (c.route == std::string(kReadIndicateurs)) {
            // For the granted read, the JSON is turned back into figures and compared with a
            // direct computation, so nothing may be lost in the conversion. For the stock route
            // only the status is checked.
            EXPECT_EQ(indicateursFromJson(json::parseText(r.body).at("result")),
                      AnalyticsKpiService(serveur.db).getIndicateursForPeriod(debut, fin));
        }
    }
}

}  // namespace
}  // namespace tavrin::analytiques
