/*
 * Keeps the books: it seeds the chart, the journals and the year, finds or creates the account
 * that plays a given role, and numbers, checks and stores entries and their reversals. An entry
 * gets its number from the counter of its journal and passes the balance check in addEcriture on
 * its way to the store. Role lookups are remembered in roleCache_, shared between threads under
 * cacheMutex_, and dropped when an account is edited or created on demand. On a machine without a
 * database nothing is seeded or created on demand, and enregistrerEcriture sends its entry out as
 * an operation.
 */
#include "features/comptabilite/services/comptabilite_service.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "platform/timed_id.h"

namespace tavrin::comptabilite {

namespace {

struct CompteParDefaut {
    const char* numero;
    const char* libelle;
    ClasseCompte classe;
    bool lettrable;
};

// The built-in chart, followed by the accounts that the automatic entries of
// a fresh installation post to (cash variances, stock), so that none of them
// is refused for a missing counterpart.
constexpr CompteParDefaut kComptesParDefaut[] = {
    {"101000", "Capital social", ClasseCompte::classe1_capitaux, false},
    {"120000", "Résultat de l'exercice", ClasseCompte::classe1_capitaux, false},
    {"411000", "Clients", ClasseCompte::classe4_tiers, true},
    {"401000", "Fournisseurs", ClasseCompte::classe4_tiers, true},
    {"421000", "Personnel - Rémunérations dues", ClasseCompte::classe4_tiers, false},
    {"445710", "TVA collectée", ClasseCompte::classe4_tiers, false},
    {"445660", "TVA déductible", ClasseCompte::classe4_tiers, false},
    {"512000", "Banque", ClasseCompte::classe5_tresorerie, false},
    {"530000", "Caisse", ClasseCompte::classe5_tresorerie, false},
    {"607000", "Achats de marchandises", ClasseCompte::classe6_charges, false},
    {"641000", "Salaires", ClasseCompte::classe6_charges, false},
    {"645000", "Charges sociales", ClasseCompte::classe6_charges, false},
    {"615000", "Entretien et réparations", ClasseCompte::classe6_charges, false},
    {"626000", "Frais postaux et télécommunications", ClasseCompte::classe6_charges, false},
    {"628000", "Autres charges", ClasseCompte::classe6_charges, false},
    {"707000", "Ventes de marchandises", ClasseCompte::classe7_produits, false},
    {"706000", "Prestations de services", ClasseCompte::classe7_produits, false},
    {"760000", "Produits financiers", ClasseCompte::classe7_produits, false},
    {"370000", "Stocks de marchandises", ClasseCompte::classe3_stocks, false},
    {"658000", "Charges diverses de gestion courante", ClasseCompte::classe6_charges, false},
    {"758000", "Produits divers de gestion courante", ClasseCompte::classe7_produits, false},
};

struct JournalParDefaut {
    const char* code;
    const char* libelle;
    TypeJournal type;
};

// The code is the key: journalOuEchec looks a journal up by it, entry numbers are counted by it,
// and its lower-case form makes the id, "VT" giving "journal_vt".
constexpr JournalParDefaut kJournauxParDefaut[] = {
    {"VT", "Ventes", TypeJournal::vente},
    {"AC", "Achats", TypeJournal::achat},
    {"BQ", "Banque", TypeJournal::banque},
    {"CA", "Caisse", TypeJournal::caisse},
    {"OD", "Opérations Diverses", TypeJournal::operationsDiverses},
    {"AN", "A-Nouveaux", TypeJournal::aNouveaux},
};

// A total as the balance messages write it: decimal, at least one digit
// after the point ("1500.0", "99.995", "100000.0").
std::string comptaMontant(double v) {
    if (!std::isfinite(v) || std::abs(v) >= 1e21) return formatDouble(v);
    char buf[64];
    // No precision is given, so to_chars writes the fewest digits that read back as the same
    // double. 99.995 stays 99.995 and is not rounded to 100, so a message about two unequal totals
    // shows how they differ.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, res.ptr);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::string comptaTotaux(const char* debit, const char* credit, const Ecriture& e) {
    return debit + comptaMontant(e.totalDebit()) + credit + comptaMontant(e.totalCredit());
}

}  // namespace

ComptabiliteService& ComptabiliteService::instance() {
    static ComptabiliteService service(IsarDatabaseService::instance());
    return service;
}

ComptabiliteService::ComptabiliteService(IsarDatabaseService& db) : db_(db) {}

// Builds the list and stores nothing. The id follows from the number, "compte_411000" for 411000,
// the same form trouveOuCree uses, so seeded accounts and those added later follow one scheme. The
// caller's `now` dates the whole chart alike.
std::vector<Compte> ComptabiliteService::planComptableParDefaut(const DateTime& now) {
    std::vector<Compte> out;
    for (const auto& c : kComptesParDefaut)
        out.push_back(Compte{.id = std::string("compte_") + c.numero,
                             .numero = c.numero,
                             .libelle = c.libelle,
                             .classe = c.classe,
                             .type = TypeCompte::detail,
                             .actif = true,
                             .lettrable = c.lettrable,
                             .createdAt = now,
                             .updatedAt = now});
    return out;
}

std::vector<Journal> ComptabiliteService::journauxParDefaut(const DateTime& now) {
    std::vector<Journal> out;
    for (const auto& j : kJournauxParDefaut)
        out.push_back(Journal{.id = "journal_" + text::toLower(j.code),
                              .code = j.code,
                              .libelle = j.libelle,
                              .type = j.type,
                              .actif = true,
                              .createdAt = now});
    return out;
}

// --- set-up --------------------------------------------------------------------------

void ComptabiliteService::initialize() {
    // A client machine seeds nothing: the chart, the journals and the year
    // are the server machine's, which takes no whole list from a machine.
    if (!db_.hasDatabase()) return;
    // Chart and journals are tested apart: a store that has accounts but no journals gets the
    // journals and keeps its accounts as they are.
    const bool sansComptes = db_.getComptesCount() == 0;
    const bool sansJournaux = db_.getJournaux().empty();
    if (!sansComptes && !sansJournaux) return;
    const DateTime now = DateTime::now();
    db_.runInWriteTransaction([&] {
        if (sansComptes) ajouterComptes(planComptableParDefaut(now));
        if (sansJournaux)
            for (const auto& j : journauxParDefaut(now)) db_.addJournal(j);
        const int year = now.year();
        const std::string id = "exerc_" + std::to_string(year);
        const auto exercices = db_.getExercices();
        // Adding the year again would put a closed year back to open.
        if (std::none_of(exercices.begin(), exercices.end(), [&](const ExerciceComptable& e) { return e.id == id; }))
            db_.addExercice(ExerciceComptable{.id = id,
                                              .libelle = "Exercice " + std::to_string(year),
                                              .dateDebut = DateTime::local(year, 1, 1),
                                              .dateFin = DateTime::local(year, 12, 31),
                                              .statut = StatutExercice::ouvert,
                                              .createdAt = now});
    });
}

// --- chart ---------------------------------------------------------------------------

std::vector<Compte> ComptabiliteService::getComptes() { return db_.getComptes(); }

// Numbers are compared as text, so "108000" comes before "411". compteParRole depends on this
// order: it takes the first match, hence the lowest number under a prefix.
std::vector<Compte> ComptabiliteService::getComptesActifs() {
    auto comptes = db_.getComptesActifs();
    // A client machine keeps the server's order.
    std::stable_sort(comptes.begin(), comptes.end(),
                     [](const Compte& a, const Compte& b) { return a.numero < b.numero; });
    return comptes;
}

std::optional<Compte> ComptabiliteService::getCompteByNumero(const std::string& numero) {
    return db_.getCompteByNumero(numero);
}

std::optional<Compte> ComptabiliteService::getCompteById(const std::string& id) { return db_.getCompteById(id); }

Compte ComptabiliteService::creerCompte(const Compte& compte) {
    const auto ecrits = appliquerComptes({RecordPatch::creation(patch_collections::kComptes, compte.id, compte.toJson())});
    return ecrits.empty() ? compte : ecrits[0];
}

RecordPatch ComptabiliteService::patchCompte(const Compte& base, const Compte& edite) {
    return RecordPatch::entre(patch_collections::kComptes, base.id, base.toJson(), edite.toJson(),
                              RecordPatchKinds::instance().spec(patch_collections::kComptes));
}

Compte ComptabiliteService::modifierCompte(const Compte& base, const Compte& edite) {
    const auto ecrits = appliquerComptes({patchCompte(base, edite)});
    return ecrits.empty() ? edite : ecrits[0];
}

// creerCompte and modifierCompte both write through here. The role cache is dropped after the
// write, because a new number, type or active state can change which account plays a role. Results
// that are not JSON objects are left out, so the list may be shorter than the patches.
std::vector<Compte> ComptabiliteService::appliquerComptes(const std::vector<RecordPatch>& patches) {
    std::vector<Compte> out;
    if (patches.empty()) return out;
    const auto ecrits = appliquerModifications(db_, patches);
    clearCompteCache();
    for (const auto& j : ecrits)
        if (j.is_object()) out.push_back(Compte::fromJson(j));
    return out;
}

void ComptabiliteService::ajouterComptes(const std::vector<Compte>& comptes) {
    db_.runInWriteTransaction([&] {
        for (const auto& c : comptes) db_.addCompte(c);
    });
}

void ComptabiliteService::clearCompteCache() {
    std::lock_guard lock(cacheMutex_);
    roleCache_.clear();
}

std::vector<Journal> ComptabiliteService::getJournaux() { return db_.getJournaux(); }

std::vector<Journal> ComptabiliteService::getJournauxActifs() {
    auto journaux = getJournaux();
    std::erase_if(journaux, [](const Journal& j) { return !j.actif; });
    return journaux;
}

std::optional<Journal> ComptabiliteService::getJournalByCode(const std::string& code) {
    return db_.getJournalByCode(code);
}

std::vector<ExerciceComptable> ComptabiliteService::getExercices() {
    auto exercices = db_.getExercices();
    std::stable_sort(exercices.begin(), exercices.end(),
                     [](const ExerciceComptable& a, const ExerciceComptable& b) { return a.dateDebut > b.dateDebut; });
    return exercices;
}

// The list comes newest first, so with two open years the later one is returned. The status
// decides, not today's date; with no open year the result is empty.
std::optional<ExerciceComptable> ComptabiliteService::getExerciceEnCours() {
    for (auto& e : getExercices())
        if (e.statut == StatutExercice::ouvert) return e;
    return std::nullopt;
}

void ComptabiliteService::addExercice(const ExerciceComptable& exercice) { db_.addExercice(exercice); }

// --- roles ---------------------------------------------------------------------------

std::optional<Compte> ComptabiliteService::compteParRole(const std::string& role,
                                                         std::initializer_list<std::string_view> prefixes) {
    {
        // The lock covers this lookup and, further down, the store, but not the search between
        // them. Two threads may both search after a miss; the second then writes its result over
        // the first.
        std::lock_guard lock(cacheMutex_);
        // An empty answer is remembered too: a role without an account is a hit here, and is not
        // searched again until clearCompteCache runs.
        if (auto it = roleCache_.find(role); it != roleCache_.end()) return it->second;
    }
    const auto actifs = getComptesActifs();
    std::optional<Compte> found;
    // Prefixes are tried in order of preference, so the order of the list outweighs that of the
    // numbers. For {"571", "530"}, a chart with active detail accounts 530000 and 571000 gives
    // 571000; the default chart, which has no 571, gives 530000.
    for (auto prefix : prefixes) {
        for (const auto& c : actifs)
            if (c.type == TypeCompte::detail && c.numero.starts_with(prefix)) {
                found = c;
                break;
            }
        if (found) break;
    }
    std::lock_guard lock(cacheMutex_);
    roleCache_[role] = found;
    return found;
}

// In this and the six roles that follow, the second prefix is the one the built-in chart answers
// to (530000, 512000, 445710 and so on); the first matches no built-in account and wins when a
// chart has one under it.
std::optional<Compte> ComptabiliteService::getCompteCaisse() { return compteParRole("caisse", {"571", "530"}); }
std::optional<Compte> ComptabiliteService::getCompteBanque() { return compteParRole("banque", {"521", "512"}); }
std::optional<Compte> ComptabiliteService::getCompteTVACollectee() {
    return compteParRole("tvaCollectee", {"4431", "44571"});
}
std::optional<Compte> ComptabiliteService::getCompteTVADeductible() {
    return compteParRole("tvaDeductible", {"4452", "44566"});
}
std::optional<Compte> ComptabiliteService::getCompteVentesMarchandises() {
    return compteParRole("ventesMarchandises", {"701", "707"});
}
std::optional<Compte> ComptabiliteService::getCompteAchatsMarchandises() {
    return compteParRole("achatsMarchandises", {"601", "607"});
}
std::optional<Compte> ComptabiliteService::getCompteStockMarchandises() {
    return compteParRole("stockMarchandises", {"311", "370"});
}

std::optional<Compte> ComptabiliteService::getCompteMobileMoney() {
    return roleOuCree("mobileMoney", "552000", "Mobile Money");
}
std::optional<Compte> ComptabiliteService::getCompteVirementsDeFonds() {
    return roleOuCree("virementsDeFonds", "585000", "Virements de fonds");
}
std::optional<Compte> ComptabiliteService::getCompteVariationStocks() {
    return roleOuCree("variationStocks", "603700", "Variation des stocks de marchandises", ClasseCompte::classe6_charges);
}

std::optional<Compte> ComptabiliteService::compteDuTresor(tresorerie::TypeCompte type) {
    switch (type) {
        case tresorerie::TypeCompte::banque: return trouveOuCree(getCompteBanque(), "512000", "Banque", ClasseCompte::classe5_tresorerie);
        case tresorerie::TypeCompte::caisse: return trouveOuCree(getCompteCaisse(), "530000", "Caisse", ClasseCompte::classe5_tresorerie);
        case tresorerie::TypeCompte::mobileMoney: return getCompteMobileMoney();
    }
    return std::nullopt;
}

// For callers that cannot post without the account: an absence becomes an exception with a message
// for the type. It happens when the account is not found and there is no database to create it in.
// Cash shares the last throw with any value outside the enumeration.
Compte ComptabiliteService::compteDuTresorOuEchec(tresorerie::TypeCompte type) {
    if (auto c = compteDuTresor(type)) return *c;
    switch (type) {
        case tresorerie::TypeCompte::banque: throw std::runtime_error("Compte Banque introuvable");
        case tresorerie::TypeCompte::mobileMoney: throw std::runtime_error("Compte Mobile Money introuvable");
        case tresorerie::TypeCompte::caisse: break;
    }
    throw std::runtime_error("Compte Caisse introuvable");
}

std::optional<Compte> ComptabiliteService::roleOuCree(const std::string& role, const std::string& numero,
                                                      const std::string& libelle, ClasseCompte classe) {
    // The first three digits serve as the prefix: 552000 searches "552", so a chart's own 552100
    // is used rather than adding 552000 next to it.
    return trouveOuCree(compteParRole(role, {std::string_view(numero).substr(0, 3)}), numero, libelle, classe);
}

std::optional<Compte> ComptabiliteService::trouveOuCree(std::optional<Compte> trouve, const std::string& numero,
                                                        const std::string& libelle, ClasseCompte classe) {
    // Two looks come before creating: the account found by role, then the exact number. The second
    // asks here for neither an active nor a detail account, so a 512000 that the role search
    // passed over can be taken up instead of being added twice.
    if (auto c = roleOuNumero(std::move(trouve), numero)) return c;
    if (!db_.hasDatabase()) return std::nullopt;
    // Charts made before such money was booked lack it; the first entry
    // that needs one adds it, as the first entry adds the missing journals.
    const DateTime now = DateTime::now();
    const Compte compte{.id = "compte_" + numero,
                        .numero = numero,
                        .libelle = libelle,
                        .classe = classe,
                        .type = TypeCompte::detail,
                        .actif = true,
                        .createdAt = now,
                        .updatedAt = now};
    db_.addCompte(compte);
    // compteParRole has just remembered that the role has no account. Kept, that answer would make
    // getCompteBanque and its like go on returning nothing after the account exists.
    clearCompteCache();
    return compte;
}

std::optional<Compte> ComptabiliteService::getCompteExploitant() {
    return trouveOuCree(compteParRole("exploitant", {"108", "104"}), "108000", "Compte de l'exploitant",
                        ClasseCompte::classe1_capitaux);
}

Compte ComptabiliteService::compteStockOuCree() {
    if (auto c = trouveOuCree(getCompteStockMarchandises(), "370000", "Stocks de marchandises",
                              ClasseCompte::classe3_stocks))
        return *c;
    throw std::runtime_error("Compte de stock introuvable");
}

// Sets the books up when there are no accounts at all; with one account present it does nothing.
// Roles asked for before the chart existed may have been remembered as empty, hence the cache
// cleared afterwards.
void ComptabiliteService::assurerLivres() {
    if (!db_.hasDatabase() || db_.getComptesCount() > 0) return;
    initialize();
    clearCompteCache();
}

std::optional<Compte> ComptabiliteService::roleOuNumero(std::optional<Compte> role, const std::string& numero) {
    if (role) return role;
    return getCompteByNumero(numero);
}

// Tries the full number, then its first three characters as a number of their own: 411042 falls
// back on an account numbered exactly "411". Both can miss, and the result is then empty.
std::optional<Compte> ComptabiliteService::compteTiers(const std::string& numero) {
    if (auto c = getCompteByNumero(numero)) return c;
    return getCompteByNumero(numero.substr(0, 3));
}

// Looks twice, with the set-up in between. Where initialize has no database to fill, a journal
// missed by the first look is missed by the second as well, and the caller's own message is
// thrown.
Journal ComptabiliteService::journalOuEchec(const std::string& code, const std::string& message) {
    auto j = getJournalByCode(code);
    if (!j) {
        // A fresh store posts its first entry before anyone opened the
        // accounting screen: the books are set up first (the default chart
        // and journals), so that no entry is lost for want of them.
        initialize();
        j = getJournalByCode(code);
    }
    if (!j) throw std::runtime_error(message);
    return *j;
}

// --- entries -------------------------------------------------------------------------

void ComptabiliteService::addEcriture(const Ecriture& ecriture) {
    // The last gate before the store: the entries given to enregistrerEcriture, the automatic ones
    // and the reversals all reach db_.addEcriture through here. The number must be set already,
    // since none is given here.
    if (!ecriture.estEquilibree())
        throw std::runtime_error(
            comptaTotaux("L'écriture doit être équilibrée (débit = crédit). Débit: ", ", Crédit: ", ecriture));
    db_.addEcriture(ecriture);
}

Ecriture ComptabiliteService::enregistrerEcriture(Ecriture ecriture) {
    // Without a database the entry is sent as JSON and the answer is read back as an entry.
    // Callers go on with the returned one, not with their argument, whose number was not filled in
    // here.
    if (!db_.hasDatabase()) {
        try {
            return Ecriture::fromJson(db_.repository()
                                          .runOperation(kOpEnregistrerEcriture, lanOperationKey(kOpEnregistrerEcriture),
                                                        Json{{"ecriture", ecriture.toJson()}})
                                          .at("ecriture"));
        } catch (const LanOperationAppliedOtherwise&) {
            throw;  // the caller's pending action hears that it is done
        } catch (const LanOperationRefused& e) {
            // A refusal takes the type of a local failure, so that callers handle both ways in one
            // catch. The other exception is caught before it and passes through unconverted.
            throw std::runtime_error(e.what());
        }
    }
    return db_.runBatchedSyncEvents([&] {
        // The id makes a repeat harmless: an entry already stored is returned as it is, and no
        // number is drawn for it. Different content sent under the same id is neither compared nor
        // written.
        if (auto deja = db_.getEcritureById(ecriture.id)) return *deja;
        ecriture.numero = generateNumeroEcriture(ecriture.journalCode);
        addEcriture(ecriture);
        return ecriture;
    });
}

// One counter for each journal and year. The year is today's, not that of the entry's date: an
// entry dated 31 December and posted on 2 January takes its number from the new year's counter.
std::string ComptabiliteService::generateNumeroEcriture(const std::string& journalCode) {
    const int year = DateTime::now().year();
    const std::int64_t value = db_.nextSequenceCompta(SequenceComptaIsar::cleJournal(journalCode, year));
    return SequenceComptaIsar::formatNumero(journalCode, year, value);
}

std::vector<Ecriture> ComptabiliteService::getEcritures() { return db_.getEcritures(); }

std::vector<Ecriture> ComptabiliteService::getEcrituresByDateRange(const DateTime& start, const DateTime& end) {
    return db_.getEcrituresByDateRange(start, end);
}

// Fills in the caller's entry in place, so the caller finds the number, the id and the times on
// `e` afterwards. An automatic entry has no draft stage: it is validated at the moment it is
// created.
void ComptabiliteService::posterEcritureAuto(Ecriture& e) {
    e.numero = generateNumeroEcriture(e.journalCode);
    const DateTime now = DateTime::now();
    // A source that names its entry keeps that id (it posts once).
    if (e.id.empty()) e.id = timedId("ecr", now);
    e.statut = StatutEcriture::validee;
    e.createdAt = now;
    e.validatedAt = now;
    e.updatedAt = now;
    if (!e.estEquilibree()) throw std::runtime_error(comptaTotaux("Écriture non équilibrée: Débit=", ", Crédit=", e));
    addEcriture(e);
}

LigneEcriture ligneEcriture(const Compte& compte, const std::string& libelle, double debit, double credit) {
    return ligneEcriture(compte.id, compte.numero, compte.libelle, libelle, debit, credit);
}

LigneEcriture ligneEcriture(const std::string& compteId, const std::string& numero, const std::string& compteLibelle,
                            const std::string& libelle, double debit, double credit) {
    return LigneEcriture{.id = timedId("lig", DateTime::now()),
                         .compteId = compteId,
                         .compteNumero = numero,
                         .compteLibelle = compteLibelle,
                         .libelle = libelle,
                         .debit = debit,
                         .credit = credit};
}

// --- reversal ------------------------------------------------------------------------

std::string ComptabiliteService::idAnnulation(const std::string& ecritureId) { return ecritureId + "_annulation"; }

// Stores the mirror of an entry. A source that debits 530000 with 7155 and credits 707000 with
// 6000 and 445710 with 1155 gives a reversal that credits 530000 with 7155 and debits the other
// two, so the pair cancels out account by account.
Ecriture ComptabiliteService::genererEcritureAnnulation(const std::string& ecritureId, const DateTime& date,
                                                        const std::string& motif) {
    Ecriture miroir;
    db_.runInWriteTransaction([&] {
        // The reversal's identifier follows from its source, so that a second
        // request finds the first and a reversal is never posted twice.
        if (auto existante = db_.getEcritureById(idAnnulation(ecritureId))) {
            // A repeated request gets the first reversal with its first date and reason; the ones
            // passed now are ignored.
            miroir = *existante;
            return;
        }
        auto source = db_.getEcritureById(ecritureId);
        if (!source) throw std::runtime_error("Écriture " + ecritureId + " introuvable");
        if (source->id.ends_with("_annulation"))
            throw std::runtime_error("Une écriture d'annulation ne s'annule pas");
        const DateTime now = DateTime::now();
        // Starts as a full copy, which keeps the journal, the sale's id and the accounts; what
        // must differ from the source is replaced below.
        miroir = *source;
        miroir.id = idAnnulation(ecritureId);
        miroir.numero = generateNumeroEcriture(source->journalCode);
        miroir.date = date;
        miroir.libelle = std::string(kLibelleAnnulation) + source->libelle;
        const std::string suffixe = motif.empty() ? std::string() : " - " + motif;
        for (auto& l : miroir.lignes) {
            l.id = timedId("lig", now);
            // Swapping the sides also swaps the totals, so a balanced source gives a balanced
            // reversal and addEcriture accepts it.
            std::swap(l.debit, l.credit);
            l.libelle = std::string(kLibelleAnnulation) + l.libelle + suffixe;
            // The matching mark belongs to the source's lines; carried over, it would make the
            // reversal's lines appear matched already.
            l.lettrage.reset();
            l.dateLettrage.reset();
        }
        miroir.statut = StatutEcriture::validee;
        miroir.createdAt = now;
        miroir.validatedAt = now;
        miroir.updatedAt = now;
        addEcriture(miroir);
    });
    return miroir;
}

}  // namespace tavrin::comptabilite
