/*
 * Works out the bounds and texts of a period, copies the services' indicators into the optional
 * members of one data map, and derives the filter panel's choices from that map. The path of a
 * load is indicator records, then `dataFromIndicateurs`, then `filterChoicesOf`. A member nobody
 * assigned stays absent, counts for nothing in `filledKeys` and reads as empty through `orEmpty`.
 * No state is shared: each function takes values and returns a new one.
 */
#include "features/analytiques/screens/parts/analytiques_models.h"


#include <algorithm>
#include <cmath>

namespace tavrin::analytiques {
namespace {

// Pads to two digits with a leading zero: 4 gives "04" and 12 stays "12". Longer numbers are not
// cut.
QString amTwo(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// December needs no case of its own: month 13, day 0 rolls back to 31 December.
int amDaysInMonth(int year, int month) {
    // Day 0 of the next month is the last day of this one.
    return DateTime::local(year, month + 1, 0).day();
}

}  // namespace

// The bounds come from the local calendar fields of the moment, so its time of day plays no part,
// except for a custom period.
std::pair<DateTime, DateTime> periodBounds(PeriodType type, const DateTime& nowAny) {
    const DateTime now = nowAny.toLocal();
    const int y = now.year(), m = now.month(), d = now.day();
    switch (type) {
    case PeriodType::jour:
        return {DateTime::local(y, m, d), DateTime::local(y, m, d, 23, 59, 59)};
    case PeriodType::semaine: {
        // Calendar arithmetic on the day, so a change of summer time does not shift it.
        const int back = now.weekday() - 1;
        // The day may be zero or negative and then rolls into the month before. For Wednesday 1
        // April 2026, `back` is 2 and day -1 of April is Monday 30 March.
        const DateTime monday = DateTime::local(y, m, d - back);
        // Counted from the Monday's own year and month, which may differ from today's. Monday 30
        // March plus 6 is day 36 of March, so 5 April.
        const DateTime sunday = DateTime::local(monday.year(), monday.month(), monday.day() + 6, 23, 59, 59);
        return {monday, sunday};
    }
    case PeriodType::mois:
        // The month's real length is needed here: a fixed day 31 would roll over in a shorter
        // month, ending April on 1 May.
        return {DateTime::local(y, m, 1), DateTime::local(y, m, amDaysInMonth(y, m), 23, 59, 59)};
    case PeriodType::annee:
        return {DateTime::local(y, 1, 1), DateTime::local(y, 12, 31, 23, 59, 59)};
    case PeriodType::personnalise:
        break;
    }
    // No bounds can be derived for a custom period, so both ends are the moment itself. A caller
    // has to keep the bounds it already holds.
    return {now, now};
}

QString fmtDayMonth(const DateTime& t) {
    // The day is read in local time. A moment at 23:30 UTC on 31 December reads "01/01" in a zone
    // one hour ahead.
    const DateTime l = t.toLocal();
    return amTwo(l.day()) + "/" + amTwo(l.month());
}

QString periodLabel(PeriodType type, const DateTime& debut, const DateTime& fin) {
    // Only a custom period shows its dates; for the others both bounds are ignored and the menu
    // text serves as label.
    if (type == PeriodType::personnalise) return fmtDayMonth(debut) + QString::fromUtf8(" – ") + fmtDayMonth(fin);
    return periodMenuText(type);
}

QString periodMenuText(PeriodType type) {
    switch (type) {
    case PeriodType::jour: return QStringLiteral("Aujourd'hui");
    case PeriodType::semaine: return QStringLiteral("Cette semaine");
    case PeriodType::mois: return QStringLiteral("Ce mois");
    case PeriodType::annee: return QString::fromUtf8("Cette année");
    case PeriodType::personnalise: return QString::fromUtf8("Personnalisé…");
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new period is left out.
    return {};
}

FilterState FilterState::copyWith(const Changes& c) const {
    FilterState r = *this;
    // Each field is cleared, replaced or kept. An absent text already means "keep", which is why
    // removing a filter takes a flag of its own. With the agent at "Awa", giving "Paul" together
    // with `clearAgent` leaves no agent.
    auto apply = [](std::optional<std::string>& field, const std::optional<std::string>& given, bool clear) {
        if (clear) field.reset();
        else if (given) field = given;
    };
    apply(r.agent, c.agent, c.clearAgent);
    apply(r.article, c.article, c.clearArticle);
    apply(r.client, c.client, c.clearClient);
    apply(r.fournisseur, c.fournisseur, c.clearFournisseur);
    return r;
}

int FilterState::activeCount() const {
    // Presence is counted, not content, so a filter holding an empty text still adds one.
    return int(agent.has_value()) + int(article.has_value()) + int(fournisseur.has_value()) + int(client.has_value());
}

int AnalyticsData::filledKeys() const {
    int n = 0;
    // Folds over the members passed, adding one for each that holds a value; an empty list or a
    // zero counts as filled. A new member of the map must be added to this list by hand, and
    // `kKeyCount` raised with it.
    auto c = [&](const auto&... fields) { ((n += fields.has_value() ? 1 : 0), ...); };
    c(stats, caByPersonnel, nbVentesByPersonnel, ouverturesParAgent, topClients, devisParAgent, prospectsParAgent,
      ticketsParAgent, annulations, ecartCaisseMoyen, caEvolution, nombreVentesParJour, heureOuvertureMoyenne,
      heureFermetureMoyenne, tauxConversionDevis, tauxConversionProspect, nombreTicketsResolved,
      tempsResolutionParPriorite, camoyenByPersonnel, tauxAnnulation, montantAnnulations, nombreClientsUniques,
      montantMoyenParClient, annulationsParAgent, montantTotalDevis, montantEstimeProspects,
      ecartCaissePercentageByAgent, articlesEnRupture, articlesBasStock, valeurTotalStock, topArticles,
      fournisseurStats, topFournisseurs, articlesParFournisseur, stockMovementStats, stockMovementEvolution,
      entrepotStats, caByCategory, clientSegmentation, leadStatusDistribution, mrr, caCroissance, margeBrute,
      tauxMargeBrute, tauxFidelite, lignesMoyenParVente, ventesParHeure, caComparaisonSemaines,
      tauxUtilisationCaisse, nbApprovisionnemements, nbDestockages, stockValueEvolution, fournisseursAvecStats,
      topFournisseursVolume, revenuFournisseurs, revenusParFournisseur, nombreTotalArticles, nombreFamilles,
      nombreCategories, articlesCountParCategorie, articlesCountParFamille, nombreCategoriesFournisseurs,
      articlesDistributionFournisseurs, repartitionAchatsFournisseurs);
    return n;
}

// Assigns 40 of the 64 members. The 24 stock and supplier ones stay absent, so readers see them as
// empty until the overload below fills them.
AnalyticsData dataFromIndicateurs(const AnalyticsIndicateurs& i) {
    AnalyticsData d;
    d.stats = i.stats;
    d.caByPersonnel = i.caByPersonnel;
    d.nbVentesByPersonnel = i.nbVentesByPersonnel;
    d.ouverturesParAgent = i.ouverturesParAgent;
    d.topClients = i.topClients;
    d.devisParAgent = i.devisParAgent;
    d.prospectsParAgent = i.prospectsParAgent;
    d.ticketsParAgent = i.ticketsParAgent;
    d.annulations = i.nombreAnnulations;
    d.ecartCaisseMoyen = i.ecartCaisseMoyen;
    d.caEvolution = i.caEvolution;
    d.nombreVentesParJour = i.nombreVentesParJour;
    d.heureOuvertureMoyenne = i.heureOuvertureMoyenne;
    d.heureFermetureMoyenne = i.heureFermetureMoyenne;
    d.tauxConversionDevis = i.tauxConversionDevis;
    d.tauxConversionProspect = i.tauxConversionProspect;
    d.nombreTicketsResolved = i.nombreTicketsResolved;
    d.tempsResolutionParPriorite = i.tempsResolutionParPriorite;
    // The key and its source field differ in the case of one letter, so a case-sensitive search
    // for one does not find the other.
    d.camoyenByPersonnel = i.caMoyenByPersonnel;
    d.tauxAnnulation = i.tauxAnnulation;
    d.montantAnnulations = i.montantAnnulations;
    d.nombreClientsUniques = i.nombreClientsUniques;
    d.montantMoyenParClient = i.montantMoyenParClient;
    d.annulationsParAgent = i.annulationsParAgent;
    d.montantTotalDevis = i.montantTotalDevis;
    d.montantEstimeProspects = i.montantEstimeProspects;
    d.ecartCaissePercentageByAgent = i.ecartCaissePercentageByAgent;
    d.topArticles = i.topArticles;
    d.caByCategory = i.caByCategory;
    d.clientSegmentation = i.clientSegmentation;
    d.leadStatusDistribution = i.leadStatusDistribution;
    d.mrr = i.mrr;
    d.caCroissance = i.caCroissance;
    d.margeBrute = i.margeBrute;
    d.tauxMargeBrute = i.tauxMargeBrute;
    d.tauxFidelite = i.tauxFidelite;
    d.lignesMoyenParVente = i.lignesMoyenParVente;
    d.ventesParHeure = i.ventesParHeure;
    d.caComparaisonSemaines = i.caComparaisonSemaines;
    d.tauxUtilisationCaisse = i.tauxUtilisationCaisse;
    return d;
}

// Starts from the map of the sales indicators and adds the 24 remaining members, so the first 40
// assignments are written only once.
AnalyticsData dataFromIndicateurs(const AnalyticsIndicateurs& i, const AnalyticsStockIndicateurs& s) {
    AnalyticsData d = dataFromIndicateurs(i);
    d.articlesEnRupture = s.articlesEnRupture;
    d.articlesBasStock = s.articlesBasStock;
    d.valeurTotalStock = s.valeurTotalStock;
    d.fournisseurStats = s.fournisseurStats;
    d.topFournisseurs = s.topFournisseurs;
    d.articlesParFournisseur = s.articlesParFournisseur;
    d.stockMovementStats = s.stockMovementStats;
    d.stockMovementEvolution = s.stockMovementEvolution;
    d.entrepotStats = s.entrepotStats;
    d.nbApprovisionnemements = s.nbApprovisionnements;
    d.nbDestockages = s.nbDestockages;
    d.stockValueEvolution = s.stockValueEvolution;
    d.fournisseursAvecStats = s.fournisseursAvecStats;
    d.topFournisseursVolume = s.topFournisseursVolume;
    d.revenuFournisseurs = s.revenuFournisseurs;
    d.revenusParFournisseur = s.revenusParFournisseur;
    d.nombreTotalArticles = s.nombreTotalArticles;
    d.nombreFamilles = s.nombreFamilles;
    d.nombreCategories = s.nombreCategories;
    d.articlesCountParCategorie = s.articlesCountParCategorie;
    d.articlesCountParFamille = s.articlesCountParFamille;
    d.nombreCategoriesFournisseurs = s.nombreCategoriesFournisseurs;
    d.articlesDistributionFournisseurs = s.articlesDistributionFournisseurs;
    d.repartitionAchatsFournisseurs = s.repartitionAchatsFournisseurs;
    return d;
}

// Missing members give empty lists. Only the agents are sorted; the other three keep the order of
// the data map.
FilterChoices filterChoicesOf(const AnalyticsData& data) {
    FilterChoices c;
    for (const auto& [nom, _] : orEmpty(data.caByPersonnel)) c.agents.push_back(nom);
    // UTF-16 code-unit order: upper case before lower case, accented letters after both.
    std::sort(c.agents.begin(), c.agents.end(), [](const std::string& a, const std::string& b) {
        // The converted texts are named locals because the pointers from `utf16()` are valid only
        // while their strings live. In this order "Zoé" comes before "awa", and "Élodie" after
        // both.
        const QString qa = QString::fromStdString(a), qb = QString::fromStdString(b);
        return std::lexicographical_compare(qa.utf16(), qa.utf16() + qa.size(), qb.utf16(), qb.utf16() + qb.size());
    });
    const auto articles = orEmpty(data.topArticles);
    // The size is tested along with the cap, so a list shorter than 30 is taken whole and never
    // read past its end.
    for (std::size_t i = 0; i < articles.size() && i < 30; ++i) c.articles.push_back(articles[i].nom);
    for (const auto& t : orEmpty(data.topClients)) c.clients.push_back(t.nom);
    const auto fournisseurs = orEmpty(data.topFournisseurs);
    for (std::size_t i = 0; i < fournisseurs.size() && i < 20; ++i) c.fournisseurs.push_back(fournisseurs[i].nom);
    return c;
}

// The wrappers only convert to `QString`, decoding UTF-8; the format itself is decided in the
// shared functions.
QString fmtAmount(double v) { return QString::fromStdString(fmt(v)); }
QString fmtDay(const DateTime& t) { return QString::fromStdString(fmtDate(t)); }

QString fmtPercent(double v) { return QString::fromStdString(fmtRate(v)); }

}  // namespace tavrin::analytiques
