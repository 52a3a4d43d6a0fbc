/*
 * Builds the trial balance, the account ledgers, the income statement and the balance sheet from
 * posted lines. Each public report first asks db_.hasDatabase(): without a database it sends its
 * arguments through rapportDuServeur and decodes the answer, otherwise it computes here. The local
 * path goes through RapportRattachement, whose row key decides which account a line counts for;
 * balance and ledgers use the same key, so they agree. The income statement and the balance sheet
 * read no lines themselves: they sort the rows of getBalance into headings. Only the database
 * reference is kept between calls.
 */
#include "features/comptabilite/services/rapport_service.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "features/comptabilite/services/rapport_lan.h"

namespace tavrin::comptabilite {

namespace {

// Adds to the heading of exactly this name or appends it, so several accounts can share one
// heading and the list is never sorted.
void rapportAjouter(Rubriques& r, const std::string& rubrique, double montant) {
    for (auto& [nom, valeur] : r)
        if (nom == rubrique) {
            valeur += montant;
            return;
        }
    r.emplace_back(rubrique, montant);
}

// Replaces the amount where rapportAjouter would add to it; bilanDe uses it for the result, a
// figure set once.
void rapportFixer(Rubriques& r, const std::string& rubrique, double montant) {
    for (auto& [nom, valeur] : r)
        if (nom == rubrique) {
            valeur = montant;
            return;
        }
    r.emplace_back(rubrique, montant);
}

double rapportSomme(const Rubriques& r) {
    double total = 0;
    for (const auto& [nom, valeur] : r) total += valeur;
    return total;
}

// substr from 0 does not throw on an empty or one-digit number. It gives a shorter prefix, which
// matches no two-digit key and so ends in the callers' fallback heading.
std::string rapportPrefixe(const std::string& numero) { return numero.substr(0, 2); }

std::string rapportRubriqueCharge(const std::string& numero) {
    static const std::map<std::string, std::string> k = {
        {"60", "Achats"},
        {"61", "Services extérieurs"},
        {"62", "Autres services extérieurs"},
        {"63", "Impôts et taxes"},
        {"64", "Charges de personnel"},
        {"65", "Autres charges de gestion"},
        {"66", "Charges financières"},
        {"67", "Charges exceptionnelles"},
        {"68", "Dotations aux amortissements"},
    };
    // 641000 gives "64", so "Charges de personnel"; a prefix outside the table, such as "69",
    // still counts, under "Autres charges".
    const auto it = k.find(rapportPrefixe(numero));
    return it == k.end() ? "Autres charges" : it->second;
}

std::string rapportRubriqueProduit(const std::string& numero) {
    static const std::map<std::string, std::string> k = {
        {"70", "Ventes de produits/marchandises"},
        {"71", "Production stockée"},
        {"72", "Production immobilisée"},
        {"74", "Subventions d'exploitation"},
        {"75", "Autres produits de gestion"},
        {"76", "Produits financiers"},
        {"77", "Produits exceptionnels"},
        {"78", "Reprises sur amortissements"},
    };
    // Prefixes 73 and 79 have no heading here and fall to "Autres produits", so their amounts stay
    // in the total.
    const auto it = k.find(rapportPrefixe(numero));
    return it == k.end() ? "Autres produits" : it->second;
}

// Which trial-balance row a posted line belongs to: the account it names,
// else the account bearing its number, else a row of its own per number.
class RapportRattachement {
public:
    // Copies the accounts, so the lookups do not depend on the caller's vector. emplace leaves an
    // existing key alone: when two accounts share a number, the first in the given order receives
    // the lines that name no account.
    explicit RapportRattachement(const std::vector<Compte>& comptes) {
        for (const auto& c : comptes) {
            parId_.emplace(c.id, c);
            parNumero_.emplace(c.numero, c.id);  // the first account of a number
        }
    }
    // The row key: an account id, or "#" + number for a row of its own.
    std::string cle(const std::string& compteId, const std::string& compteNumero) const {
        // The identifier wins over the number, even when the line's number differs from the
        // account's. Otherwise a line numbered 411000 goes to the first account with that number,
        // and a line numbered 999 that no account bears gets "#999". Lines with different unknown
        // identifiers but one number therefore share a row.
        if (parId_.contains(compteId)) return compteId;
        if (const auto it = parNumero_.find(compteNumero); it != parNumero_.end()) return it->second;
        return "#" + compteNumero;
    }
    // Null for a "#" row. The pointer leads into parId_, so it must not outlive this object.
    const Compte* compte(const std::string& cle) const {
        const auto it = parId_.find(cle);
        return it == parId_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Compte> parId_;
    std::map<std::string, std::string> parNumero_;
};

// A client machine's report: the server machine computes it from its own
// summaries and answers it whole, one request (a refusal or an absent
// server raises, never an empty report).
Json rapportDuServeur(IsarDatabaseService& db, const char* lecture, Json args) {
    return db.repository().runOperation(lecture, newLanOperationKey(), args);
}

Json rapportPeriode(const DateTime& start, const DateTime& end) {
    return Json{{"debut", rapportInstantToJson(start)}, {"fin", rapportInstantToJson(end)}};
}

}  // namespace

// Summed again at each call, so the total follows later changes to the headings.
double BilanData::totalActif() const { return rapportSomme(actif); }
double BilanData::totalPassif() const { return rapportSomme(passif); }

RapportService& RapportService::instance() {
    static RapportService service(IsarDatabaseService::instance());
    return service;
}

// Keeps a reference, so the database service must outlive this object.
RapportService::RapportService(IsarDatabaseService& db) : db_(db) {}

std::optional<ClasseCompte> RapportService::classeFromNumero(const std::string& numero) {
    if (numero.empty() || numero[0] < '1' || numero[0] > '8') return std::nullopt;
    // '5' - '1' is 4, so "512000" gives the fifth enumerator. This holds only while ClasseCompte
    // numbers its classes from 0 in the order 1 to 8.
    return static_cast<ClasseCompte>(numero[0] - '1');
}

std::vector<SoldeCompte> RapportService::getBalance(const DateTime& start, const DateTime& end,
                                                    std::optional<ClasseCompte> classeFilter) {
    if (!db_.hasDatabase()) {
        Json args = rapportPeriode(start, end);
        // The class travels as its enumerator's integer and is left out when there is no filter.
        if (classeFilter) args["classe"] = static_cast<int>(*classeFilter);
        return rapportBalanceFromJson(rapportDuServeur(db_, kReadRapportBalance, std::move(args)));
    }
    const RapportRattachement rattachement(db_.getComptesPourRapport());
    std::map<std::string, SoldeCompte> lignes;
    for (const auto& m : db_.getMouvementsParCompte(start, end)) {
        const std::string cle = rattachement.cle(m.compteId, m.compteNumero);
        // try_emplace creates the row at its first movement and finds it again afterwards; the
        // identity is filled in once, the amounts are added each time.
        auto [it, nouveau] = lignes.try_emplace(cle);
        SoldeCompte& s = it->second;
        if (nouveau) {
            if (const Compte* c = rattachement.compte(cle)) {
                s.compteId = c->id;
                s.numero = c->numero;
                s.libelle = c->libelle;
                s.classe = c->classe;
            } else {
                // A row of its own takes the identifier and label of the first movement that
                // reaches it. That identifier also opens the row's ledger, since
                // rapportLigneDeCompte looks it up among the posted lines.
                s.compteId = m.compteId;
                s.numero = m.compteNumero;
                s.libelle = m.compteLibelle;
                // A number without a class, such as 999, is put in class 4, where bilanDe sends
                // unknown prefixes to "Autres créances" or "Autres dettes". The amount thus stays
                // on the balance sheet.
                s.classe = classeFromNumero(m.compteNumero).value_or(ClasseCompte::classe4_tiers);
            }
        }
        s.totalDebit += m.debit;
        s.totalCredit += m.credit;
    }
    std::vector<SoldeCompte> out;
    for (auto& [cle, s] : lignes) {
        // An account with 100 debited and 100 credited stays, with a zero balance; only rows whose
        // two totals are both zero are dropped.
        if (s.totalDebit == 0 && s.totalCredit == 0) continue;
        // Filters on the row's class, which for a known account is the account's own and not one
        // read from its number.
        if (classeFilter && s.classe != *classeFilter) continue;
        out.push_back(std::move(s));
    }
    // The map is ordered by row key, not by number. The comparison is on text, so "4110" comes
    // before "42"; the identifier settles equal numbers.
    std::stable_sort(out.begin(), out.end(), [](const SoldeCompte& a, const SoldeCompte& b) {
        if (a.numero != b.numero) return a.numero < b.numero;
        return a.compteId < b.compteId;
    });
    return out;
}

namespace {

struct RapportLigneDeCompte {
    std::string cle;
    std::string numero;
};

// The trial-balance row an identifier names: an account, else the row of
// its own that the lines bearing it make.
RapportLigneDeCompte rapportLigneDeCompte(IsarDatabaseService& db, const RapportRattachement& rattachement,
                                          const std::string& compteId) {
    if (const Compte* c = rattachement.compte(compteId)) return {c->id, c->numero};
    // Searches far beyond the report's period, so an identifier without lines in that period gives
    // an empty ledger instead of an error.
    const auto parId = db.getLignesPostees(compteId, std::string(), DateTime::fromMicrosecondsSinceEpoch(0),
                                           DateTime::fromMicrosecondsSinceEpoch(INT64_MAX / 2));
    const auto it = std::find_if(parId.begin(), parId.end(),
                                 [&](const LigneCompteLue& l) { return l.compteId == compteId; });
    if (it == parId.end()) throw std::runtime_error("Compte non trouvé");
    // The identifier is no account here, so the key comes from the number of the first line found:
    // the account bearing it, else its "#" row.
    return {rattachement.cle(compteId, it->compteNumero), it->compteNumero};
}

// Moves the texts out of the line, so the caller must be done with them. The running balance is
// passed in because only the caller has seen the earlier lines.
LigneGrandLivre rapportLigneGrandLivre(LigneCompteLue&& l, double soldeCumule) {
    return LigneGrandLivre{.date = l.date,
                           .journalCode = std::move(l.journalCode),
                           .numeroEcriture = std::move(l.numeroEcriture),
                           .libelle = l.libelle.empty() ? std::move(l.libelleEcriture) : std::move(l.libelle),
                           .debit = l.debit,
                           .credit = l.credit,
                           .soldeCumule = soldeCumule,
                           .lettrage = std::move(l.lettrage)};
}

}  // namespace

std::vector<LigneGrandLivre> RapportService::getGrandLivre(const std::string& compteId, const DateTime& start,
                                                           const DateTime& end) {
    if (!db_.hasDatabase()) {
        Json args = rapportPeriode(start, end);
        args["compteId"] = compteId;
        // Uses the same route as the page but sends no premier or nombre, and keeps only the lines
        // of the answer.
        return rapportGrandLivreFromJson(rapportDuServeur(db_, kReadRapportGrandLivre, std::move(args))).lignes;
    }
    const RapportRattachement rattachement(db_.getComptesPourRapport());
    const auto ligne = rapportLigneDeCompte(db_, rattachement, compteId);
    std::vector<LigneGrandLivre> out;
    double solde = 0;
    for (auto& l : db_.getLignesPostees(compteId, ligne.numero, start, end)) {
        // The query gets both an identifier and a number, so its lines are checked again by key.
        // If accounts A and B both bear 411000, a line naming B is dropped from A's ledger
        // although the number matches.
        if (rattachement.cle(l.compteId, l.compteNumero) != ligne.cle) continue;
        solde += l.debit - l.credit;
        out.push_back(rapportLigneGrandLivre(std::move(l), solde));
    }
    return out;
}

PageGrandLivre RapportService::getGrandLivrePage(const std::string& compteId, const DateTime& start,
                                                 const DateTime& end, std::size_t premier, std::size_t nombre) {
    if (!db_.hasDatabase()) {
        Json args = rapportPeriode(start, end);
        args["compteId"] = compteId;
        args["premier"] = static_cast<std::int64_t>(premier);
        // Capped so that a huge nombre, such as the largest size_t, does not turn negative in the
        // signed cast.
        args["nombre"] = static_cast<std::int64_t>(std::min<std::size_t>(nombre, INT64_MAX));
        return rapportGrandLivreFromJson(rapportDuServeur(db_, kReadRapportGrandLivre, std::move(args)));
    }
    const RapportRattachement rattachement(db_.getComptesPourRapport());
    const auto ligne = rapportLigneDeCompte(db_, rattachement, compteId);
    PageGrandLivre page;
    page.premier = premier;
    const auto jours = db_.getLignesPosteesParJour(compteId, ligne.numero, start, end);
    if (!jours) {
        // No day summaries yet (a rebuild under way): the whole ledger, then its page.
        auto tout = getGrandLivre(compteId, start, end);
        // The totals are taken before the loop below moves lines out of tout.
        page.totalLignes = tout.size();
        for (const auto& l : tout) {
            page.totalDebit += l.debit;
            page.totalCredit += l.credit;
        }
        page.soldeFinal = tout.empty() ? 0 : tout.back().soldeCumule;
        for (std::size_t i = premier; i < tout.size() && page.lignes.size() < nombre; ++i)
            page.lignes.push_back(std::move(tout[i]));
        return page;
    }
    // The row's spans in time order, one per day (a day's buckets merged).
    struct Tranche {
        DateTime debut;
        DateTime fin;
        double mouvement = 0;
        std::size_t nombre = 0;
    };
    std::vector<Tranche> tranches;
    for (const auto& j : *jours) {
        // The same key test as for the lines: the counts here must match the lines read further
        // down, or the page would start at the wrong one.
        if (rattachement.cle(j.compteId, j.compteNumero) != ligne.cle) continue;
        page.totalDebit += j.debit;
        page.totalCredit += j.credit;
        page.totalLignes += static_cast<std::size_t>(j.nombre);
        // Only the last span is compared, so a day's buckets merge only when they arrive next to
        // each other, with the days in time order.
        if (tranches.empty() || tranches.back().debut != j.debut) tranches.push_back({j.debut, j.fin});
        tranches.back().mouvement += j.debit - j.credit;
        tranches.back().nombre += static_cast<std::size_t>(j.nombre);
    }
    page.soldeFinal = page.totalDebit - page.totalCredit;
    // The days before the page give its opening balance; the page's own days
    // are read whole, the lines before its first counted into the balance.
    std::size_t avant = 0;
    double solde = 0;
    std::size_t i = 0;
    // With days of 3, 4 and 5 lines and premier 5, the first day is passed (avant 3) and the
    // second kept, since 3 + 4 exceeds 5. A day ending exactly at premier is passed too.
    while (i < tranches.size() && avant + tranches[i].nombre <= premier) {
        avant += tranches[i].nombre;
        solde += tranches[i].mouvement;
        ++i;
    }
    // Past the end, the page has totals and no lines. A nombre of 0 must also leave here: with
    // premier on a day's first line, the loop below would take no day and j - 1 would fall before
    // i.
    if (i == tranches.size() || nombre == 0) return page;
    std::size_t j = i;
    // Takes days until the page is covered. In the same example with nombre 2, the second day
    // brings couvert to 7, which is enough, and passer is 5 - 3 = 2.
    for (std::size_t couvert = avant; j < tranches.size() && couvert < premier + nombre; ++j) couvert += tranches[j].nombre;
    std::size_t passer = premier - avant;
    for (auto& l : db_.getLignesPostees(compteId, ligne.numero, tranches[i].debut, tranches[j - 1].fin)) {
        if (rattachement.cle(l.compteId, l.compteNumero) != ligne.cle) continue;
        // Counted before the skip, so the lines passed over still enter the running balance of the
        // page's first line.
        solde += l.debit - l.credit;
        if (passer > 0) {
            --passer;
            continue;
        }
        page.lignes.push_back(rapportLigneGrandLivre(std::move(l), solde));
        if (page.lignes.size() == nombre) break;
    }
    return page;
}

// Expects rows of all classes but uses only 6 to 8. A debit of 1000 on 601 and a credit of 1500 on
// 701 give charges 1000, produits 1500 and a resultat of 500.
CompteResultatData RapportService::compteResultatDe(const std::vector<SoldeCompte>& balance) {
    CompteResultatData r;
    for (const auto& s : balance) {
        // Positive for a debit balance, hence the sign change on income. A charge account in
        // credit lowers its heading instead of moving to the other side.
        const double b = s.totalDebit - s.totalCredit;
        switch (s.classe) {
        case ClasseCompte::classe6_charges:
            rapportAjouter(r.charges, rapportRubriqueCharge(s.numero), b);
            break;
        case ClasseCompte::classe7_produits:
            rapportAjouter(r.produits, rapportRubriqueProduit(s.numero), -b);
            break;
        case ClasseCompte::classe8_special:
            // Each class 8 row picks its side by its own sign: rows of +30 and -10 give 30 in
            // charges and 10 in produits, not a net 20.
            if (b > 0) rapportAjouter(r.charges, "Autres charges", b);
            if (b < 0) rapportAjouter(r.produits, "Autres produits", -b);
            break;
        default:
            break;
        }
    }
    r.totalCharges = rapportSomme(r.charges);
    r.totalProduits = rapportSomme(r.produits);
    r.resultat = r.totalProduits - r.totalCharges;
    return r;
}

// Assets take b and liabilities -b, so actif minus passif equals the sum of b over all rows once
// the result is in. That sum is zero when the entries are even; a balance filtered to one class
// would generally leave the sides unequal.
BilanData RapportService::bilanDe(const std::vector<SoldeCompte>& balance) {
    BilanData bilan;
    for (const auto& s : balance) {
        const double b = s.totalDebit - s.totalCredit;
        const std::string p = rapportPrefixe(s.numero);
        switch (s.classe) {
        case ClasseCompte::classe1_capitaux:
            rapportAjouter(bilan.passif, "Capitaux propres", -b);
            break;
        case ClasseCompte::classe2_immobilisations:
        case ClasseCompte::classe3_stocks:
            rapportAjouter(bilan.actif, "Immobilisations et stocks", b);
            break;
        case ClasseCompte::classe4_tiers:
            // Prefixes 40 to 43 keep their side whatever the sign, so a customer account in credit
            // lowers "Créances clients". The 44 accounts and the remaining ones choose their side
            // row by row.
            if (p == "41") rapportAjouter(bilan.actif, "Créances clients", b);
            else if (p == "40") rapportAjouter(bilan.passif, "Dettes fournisseurs", -b);
            else if (p == "42" || p == "43") rapportAjouter(bilan.passif, "Dettes sociales", -b);
            else if (p == "44" && b > 0) rapportAjouter(bilan.actif, "Créances État", b);
            else if (p == "44") rapportAjouter(bilan.passif, "Dettes État", -b);
            else if (b > 0) rapportAjouter(bilan.actif, "Autres créances", b);
            else rapportAjouter(bilan.passif, "Autres dettes", -b);
            break;
        case ClasseCompte::classe5_tresorerie:
            rapportAjouter(bilan.actif, "Trésorerie", b);
            break;
        default:
            break;  // through the result
        }
    }
    // Classes 6 to 8 were skipped above and enter only here, as one figure taken from the same
    // rows.
    const double r = compteResultatDe(balance).resultat;
    if (r >= 0) rapportFixer(bilan.passif, "Résultat de l'exercice", r);
    else rapportFixer(bilan.actif, "Perte de l'exercice", -r);
    return bilan;
}

// A client sends one request for the finished statement rather than fetching the balance and
// sorting it itself.
CompteResultatData RapportService::getCompteResultat(const DateTime& start, const DateTime& end) {
    if (!db_.hasDatabase())
        return rapportCompteResultatFromJson(rapportDuServeur(db_, kReadRapportCompteResultat, rapportPeriode(start, end)));
    return compteResultatDe(getBalance(start, end));
}

double RapportService::_getResultat(const DateTime& start, const DateTime& end) {
    return getCompteResultat(start, end).resultat;
}

BilanData RapportService::getBilan(const DateTime& date) {
    if (!db_.hasDatabase())
        return rapportBilanFromJson(rapportDuServeur(db_, kReadRapportBilan, Json{{"date", rapportInstantToJson(date)}}));
    // The year is the local one: 31 December 23:30 UTC is already 1 January in a UTC+1 zone, and
    // the period then starts on that day. Movements of earlier years are not read.
    const DateTime local = date.toLocal();
    return bilanDe(getBalance(DateTime::local(local.year(), 1, 1), date));
}

}  // namespace tavrin::comptabilite
