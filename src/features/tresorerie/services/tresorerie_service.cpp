#include "features/tresorerie/services/tresorerie_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/numero_du_site.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/ventes/services/especes_du_tiroir.h"
#include "platform/log.h"
#include "platform/timed_id.h"

#include "core/database/record_patch.h"
#include "platform/text.h"

namespace tavrin::tresorerie {

namespace {

constexpr const char* kTresoDejaValidee =
    "Cette opération est déjà validée : enregistrez une opération de correction.";

const char* tresoPrefixe(TypeCompte type) {
    switch (type) {
        case TypeCompte::banque: return "BQ";
        case TypeCompte::caisse: return "CA";
        case TypeCompte::mobileMoney: return "MM";
    }
    return "BQ";
}

// The site whose form the numbers drawn here take (see numeroDuSite). A
// client machine's counter is the server's, whose site it cannot read: its
// numbers are the server's to give.
std::int64_t siteDesNumeros(IsarDatabaseService& db) { return db.hasDatabase() ? db.siteNumber() : 0; }

}  // namespace

TresorerieService& TresorerieService::instance() {
    static TresorerieService service(IsarDatabaseService::instance(), comptabilite::ComptabiliteService::instance());
    return service;
}

TresorerieService::TresorerieService(IsarDatabaseService& db, comptabilite::ComptabiliteService& comptabilite,
                                     TresorerieDependances dependances)
    : db_(db), comptabilite_(comptabilite), dependances_(std::move(dependances)) {}

DateTime TresorerieService::maintenant() const { return MongoSyncService::now(); }

// --- accounts -------------------------------------------------------------------------

std::vector<CompteTresorerie> TresorerieService::getComptes() { return db_.getComptesTresorerie(); }

std::optional<CompteTresorerie> TresorerieService::getCompteById(const std::string& id) {
    return db_.getCompteTresorerieById(id);
}

std::vector<CompteTresorerie> TresorerieService::getComptesByType(TypeCompte type) {
    return db_.getComptesTresorerieByType(type);
}

std::vector<OperationTresorerie> TresorerieService::getOperationsByCompte(const std::string& compteId) {
    return db_.getOperationsTresorerieByCompte(compteId);
}

std::string TresorerieService::generateNumeroCompte(TypeCompte type) {
    // A counter rather than a count: after a deletion, or on a client machine
    // that counts nothing, a count would give a number already held.
    const std::string prefixe = tresoPrefixe(type);
    const std::int64_t n = db_.nextSequenceCompta("CPT_" + prefixe);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(n));
    return numeroDuSite(prefixe + "-" + digits, siteDesNumeros(db_));
}

void TresorerieService::effacerAutresDefauts(const CompteTresorerie& compte) {
    if (!compte.estParDefaut) return;
    for (const auto& autre : db_.getComptesTresorerie()) {
        if (autre.id == compte.id || !autre.estParDefaut) continue;
        CompteTresorerie sansMarque = autre;
        sansMarque.estParDefaut = false;  // updatedAt kept: nothing the user changed
        db_.updateCompteTresorerie(sansMarque);
    }
}

void TresorerieService::addCompte(const CompteTresorerie& compte) {
    db_.runInWriteTransaction([&] {
        effacerAutresDefauts(compte);
        db_.addCompteTresorerie(compte);
        // The opening balance is money the owner puts in: the chart account
        // follows the account from its first day, whichever road made it.
        if (std::abs(compte.soldeInitial) >= 0.01)
            comptabilite_.posterOuGarder("ouverture", compte.id, "l'ouverture du compte " + compte.nom,
                                         [&] { comptabilite_.genererEcritureOuvertureCompte(compte); });
    });
}

CompteTresorerie TresorerieService::compteDefautOuCree() {
    CompteTresorerie compte;
    db_.runInWriteTransaction([&] {
        const auto comptes = db_.getComptesTresorerie();
        if (comptes.empty()) {
            compte = creerCompteDefaut();
            return;
        }
        const auto defaut = std::find_if(comptes.begin(), comptes.end(), [](const auto& c) { return c.estParDefaut; });
        compte = defaut != comptes.end() ? *defaut : comptes.front();
    });
    return compte;
}

CompteTresorerie TresorerieService::creerCompteDefaut() {
    // A client machine has the server make it, unless an account is there by then.
    if (!db_.hasDatabase())
        return CompteTresorerie::fromJson(tresorerieSurServeur(db_, kOpCreerCompteDefaut, Json::object()).at("compte"));
    const std::string numero = generateNumeroCompte(TypeCompte::caisse);
    const DateTime now = maintenant();
    // The shop's first account is its default; one made beside others (a
    // first float, a closing) never takes the mark from the one holding it.
    const auto comptes = db_.getComptesTresorerie();
    const bool parDefaut = std::none_of(comptes.begin(), comptes.end(), [](const auto& c) { return c.estParDefaut; });
    CompteTresorerie compte{.id = IsarDatabaseService::generateId("compte_tresorerie"),
                            .numero = numero,
                            .nom = "Caisse",
                            .type = TypeCompte::caisse,
                            .soldeInitial = 0,
                            .soldeCourant = 0,
                            .devise = deviseNouveauCompte(),
                            .statut = StatutCompte::actif,
                            .estActif = true,
                            .peutEncaisser = true,
                            .peutDecaisser = true,
                            .estParDefaut = parDefaut,
                            .createdAt = now,
                            .updatedAt = now};
    addCompte(compte);
    return compte;
}

TypeCompte TresorerieService::typeCompteDuMode(ventes::TypePaiement mode) {
    switch (mode) {
        case ventes::TypePaiement::especes: return TypeCompte::caisse;
        case ventes::TypePaiement::mobileMoney: return TypeCompte::mobileMoney;
        default: return TypeCompte::banque;
    }
}

std::optional<CompteTresorerie> TresorerieService::compteDuMode(ventes::TypePaiement mode) {
    std::optional<CompteTresorerie> premier;
    for (auto& c : getComptesByType(typeCompteDuMode(mode))) {
        if (!c.estActif) continue;
        if (c.estParDefaut) return c;
        if (!premier) premier = std::move(c);
    }
    return premier;
}

CompteTresorerie TresorerieService::compteDuModeOuCree(ventes::TypePaiement mode) {
    if (auto c = compteDuMode(mode)) return *c;
    const TypeCompte type = typeCompteDuMode(mode);
    if (type == TypeCompte::caisse) {
        // A cash account the owner set inactive is waited for, never replaced:
        // a second one would split the drawer's money between two accounts.
        if (const auto inactifs = getComptesByType(type); !inactifs.empty())
            throw std::runtime_error("Le compte de caisse « " + inactifs.front().nom +
                                     " » est désactivé : réactivez-le pour recevoir ou payer des espèces.");
        return creerCompteDefaut();
    }
    const DateTime now = maintenant();
    CompteTresorerie compte{.id = IsarDatabaseService::generateId("compte_tresorerie"),
                            .numero = generateNumeroCompte(type),
                            .nom = type == TypeCompte::banque ? "Banque" : "Mobile Money",
                            .type = type,
                            .devise = deviseNouveauCompte(),
                            .createdAt = now,
                            .updatedAt = now};
    addCompte(compte);
    return compte;
}

std::optional<ventes::SessionCaisse> TresorerieService::tiroirOuvert(const std::optional<std::string>& caissierId,
                                                                    bool especes, const CompteTresorerie& compte) {
    if (!especes || !caissierId || caissierId->empty() || compte.type != TypeCompte::caisse) return std::nullopt;
    return db_.getSessionCaisseOuverteParCaissier(*caissierId);
}

void TresorerieService::compterDansLeTiroir(ventes::SessionCaisse session, double montant) {
    session.totalEspeces += montant;
    session.updatedAt = maintenant().toLocal();
    db_.updateSessionCaisse(session);
}

void TresorerieService::porterAuCompte(const OperationTresorerie& operation, const CompteTresorerie& compte,
                                       const std::optional<std::string>& acteurId, bool especes) {
    const auto tiroir = tiroirOuvert(acteurId, especes, compte);
    db_.addOperationTresorerie(operation);
    recalculerSoldeCompte(compte.id);
    if (tiroir)
        compterDansLeTiroir(*tiroir, operation.type == TypeOperation::entree ? operation.montant : -operation.montant);
}

bool TresorerieService::estSortieDuTiroir(const OperationTresorerie& o) {
    if (o.type != TypeOperation::sortie || o.modeReglement != facturation::ModeReglement::especes) return false;
    switch (o.categorie) {
        case CategorieOperation::paiementFournisseur:
        case CategorieOperation::fraisGeneraux:
        case CategorieOperation::salaires:
        case CategorieOperation::autreSortie: break;
        default: return false;
    }
    return !estMouvementInterne(o) && !o.libelle.starts_with(comptabilite::kLibelleVersementCaisse);
}

bool TresorerieService::estMouvementInterne(const OperationTresorerie& o) {
    if (o.categorie == CategorieOperation::virement) return true;
    if (o.categorie != CategorieOperation::autreEntree && o.categorie != CategorieOperation::autreSortie) return false;
    if (o.libelle.starts_with(comptabilite::kLibelleOuvertureCaisse) ||
        o.libelle.starts_with(comptabilite::kLibelleClotureCaisse))
        return true;
    // "Encaissement Carte Bancaire POS — <session>": the closing's move of
    // a mode's takings to its account.
    return o.type == TypeOperation::entree && o.reference && !o.reference->empty() &&
           o.libelle.starts_with("Encaissement ") && o.libelle.ends_with(" POS — " + *o.reference);
}

bool TresorerieService::suitUneCloture(const OperationTresorerie& o) {
    if (!o.reference || o.reference->empty()) return false;
    // The deposit's legs are stored as a transfer: the labels come before
    // the transfer test that keeps the owner's own transfers correctable.
    if (o.libelle.starts_with(comptabilite::kLibelleClotureCaisse) ||
        o.libelle.starts_with(comptabilite::kLibelleVersementCaisse))
        return true;
    if (o.categorie == CategorieOperation::virement) return false;
    return estMouvementInterne(o) && !o.libelle.starts_with(comptabilite::kLibelleOuvertureCaisse);
}

namespace {

std::vector<std::string> comptesCaisse(IsarDatabaseService& db) {
    std::vector<std::string> caisses;
    for (const auto& c : db.getComptesTresorerieByType(TypeCompte::caisse)) caisses.push_back(c.id);
    return caisses;
}

}  // namespace

std::optional<ventes::SessionCaisse> TresorerieService::tiroirDeLEncaissement(IsarDatabaseService& db,
                                                                               const OperationTresorerie& o) {
    if (o.type != TypeOperation::entree || o.categorie != CategorieOperation::reglementClient ||
        o.modeReglement != facturation::ModeReglement::especes || o.createdBy.empty())
        return std::nullopt;
    const auto compte = db.getCompteTresorerieById(o.compteId);
    if (!compte || compte->type != TypeCompte::caisse) return std::nullopt;
    return ventes::tiroirDeLEncaissement(o, db.getSessionsCaisse(), {compte->id});
}

std::vector<OperationTresorerie> TresorerieService::operationsDesCaisses(IsarDatabaseService& db,
                                                                         std::vector<std::string>& caisses) {
    caisses = comptesCaisse(db);
    std::vector<OperationTresorerie> operations;
    for (const auto& id : caisses)
        for (auto& o : db.getOperationsTresorerieByCompte(id)) operations.push_back(std::move(o));
    return operations;
}

double TresorerieService::especesRenduesApresCloture(IsarDatabaseService& db, const DateTime& depuis,
                                                     const DateTime& fin,
                                                     const std::optional<std::string>& caissierId) {
    std::vector<std::string> caisses;
    const auto operations = operationsDesCaisses(db, caisses);
    return ventes::especesRenduesApresCloture(operations, db.getSessionsCaisse(), caisses, depuis, fin, caissierId);
}

std::string TresorerieService::deviseNouveauCompte() const {
    return AppConstants::codeToSymbol(parametres().identite.devisePrincipale);
}

CompteTresorerie TresorerieService::creerCompte(const CompteTresorerie& compte) {
    exigerDroit("creer_compte");
    if (!db_.hasDatabase())
        return CompteTresorerie::fromJson(
            tresorerieSurServeur(db_, kOpCreerCompte, Json{{"compte", compte.toJson()}}).at("compte"));
    CompteTresorerie stocke;
    db_.runInWriteTransaction([&] {
        if (const auto deja = getCompteById(compte.id)) {
            stocke = *deja;
            return;
        }
        // Numbered only once the right is granted: a refusal leaves no gap.
        stocke = compte;
        if (stocke.numero.empty()) stocke.numero = generateNumeroCompte(stocke.type);
        stocke.soldeCourant = stocke.soldeInitial;
        addCompte(stocke);
    });
    return stocke;
}

void TresorerieService::modifierCompte(const CompteTresorerie& base, const CompteTresorerie& edite,
                                       RecordPatchSession& session) {
    exigerDroit("modifier_compte");
    namespace pc = patch_collections;
    std::vector<RecordPatch> patches{session.vers(pc::kComptesTresorerie, base.id, base.toJson(), edite.toJson())};
    if (edite.estParDefaut)
        for (const auto& autre : db_.getComptesTresorerie()) {
            if (autre.id == edite.id || !autre.estParDefaut) continue;
            CompteTresorerie sansMarque = autre;
            sansMarque.estParDefaut = false;  // updatedAt kept: nothing the user changed
            patches.push_back(RecordPatch::entre(pc::kComptesTresorerie, autre.id, autre.toJson(), sansMarque.toJson(),
                                                 RecordPatchKinds::instance().spec(pc::kComptesTresorerie)));
        }
    session.appliquer(db_, patches);
}

bool TresorerieService::supprimerCompte(const std::string& id) {
    exigerDroit("supprimer_compte");
    if (!db_.hasDatabase())
        return tresorerieSurServeur(db_, kOpSupprimerCompte, Json{{"compteId", id}}).value("supprime", false);
    bool supprime = false;
    db_.runInWriteTransaction([&] {
        // Read in the write: an operation another machine stored meanwhile keeps the account.
        const auto compte = getCompteById(id);
        if (!compte) return;
        const auto operations = getOperationsByCompte(id);
        if (!operations.empty())
            throw std::runtime_error("Impossible de supprimer ce compte : " + std::to_string(operations.size()) +
                                     " opération(s) associée(s)");
        // Its money is in the books (its opening balance against the owner):
        // the account goes once that money has left it, never with it.
        const bool detientSolde = std::abs(compte->soldeCourant) > 0.005;
        if (detientSolde || std::abs(compte->soldeInitial) > 0.005)
            throw std::runtime_error("Impossible de supprimer ce compte : il détient " +
                                     AppConstants::formatCurrency(detientSolde ? compte->soldeCourant
                                                                               : compte->soldeInitial) +
                                     ". Seul un compte vide et sans opération se supprime : désactivez-le plutôt.");
        db_.deleteCompteTresorerie(id);
        supprime = true;
    });
    return supprime;
}

// --- operations -----------------------------------------------------------------------

std::vector<OperationTresorerie> TresorerieService::getOperations() { return db_.getOperationsTresorerie(); }

std::optional<OperationTresorerie> TresorerieService::getOperationById(const std::string& id) {
    return db_.getOperationTresorerieById(id);
}

std::vector<OperationTresorerie> TresorerieService::getOperationsByDateRange(const DateTime& start,
                                                                             const DateTime& end) {
    // A client machine asks the server for the period alone (its date index
    // answers), like the server machine reads its own file.
    return db_.getOperationsTresorerieByDateRange(start, end);
}

OperationsTresoreriePage TresorerieService::getOperationsPage(const OperationsTresorerieRequete& requete) {
    return db_.getOperationsTresoreriePage(requete);
}

std::vector<OperationTresorerie> TresorerieService::getDernieresOperations(int n) {
    return db_.getDernieresOperationsTresorerie(n);
}

std::vector<OperationTresorerie> TresorerieService::getOperationsRecentes(const DateTime& start, const DateTime& end) {
    return db_.getOperationsTresorerieByDateRange(start, end);
}

void TresorerieService::saisirOperation(const OperationTresorerie& operation) {
    exigerDroit("creer_operation");
    // Numbered only once the right is granted: a refusal leaves no gap. A
    // client machine's entry is numbered by the server that stores it, so
    // that a press again sends the same entry and draws no second number.
    OperationTresorerie numerotee = operation;
    if (numerotee.numero.empty() && db_.hasDatabase()) numerotee.numero = generateNumeroOperation();
    addOperation(numerotee);
}

std::string TresorerieService::generateNumeroOperation() {
    const int year = maintenant().year();
    const std::int64_t n = db_.nextSequenceCompta("OPT_" + std::to_string(year));
    return numeroDuSite(SequenceComptaIsar::formatNumero("OPT", year, n), siteDesNumeros(db_));
}

void TresorerieService::recalculerSoldeCompte(const std::string& compteId) {
    // Balances belong to the server: its bridge sets them whenever a client's
    // operation or account lands, in the same transaction.
    if (!db_.hasDatabase()) return;
    db_.runInWriteTransaction([&] {
        // Read inside the write, so that no operation stored meanwhile is missed.
        auto compte = getCompteById(compteId);
        if (!compte) return;
        const double somme = OperationTresorerieIsar::totalValideesDuCompte(db_.isar(), compteId);
        db_.updateCompteTresorerie(
            compte->copyWith({.soldeCourant = compte->soldeInitial + somme, .updatedAt = maintenant()}));
    });
}

void TresorerieService::posterEcriture(const OperationTresorerie& operation) {
    comptabilite_.genererEcritureOperation(operation);
}

void TresorerieService::demanderEcriture(const OperationTresorerie& operation) {
    // The operation and its balance stand whatever the books say; an entry
    // that fails is kept to be posted again and told to the administrators.
    comptabilite_.posterOuGarder("operation", operation.id, "l'opération " + operation.numero,
                                 [&] { posterEcriture(operation); });
}

// A payout from a cash account by a cashier whose till is open, dated
// since its opening, is cash taken from that drawer: its mode says cash and
// the session it counts in is given (the count itself is the caller's).
std::optional<ventes::SessionCaisse> TresorerieService::tiroirDeLaSortie(OperationTresorerie& ecrite) {
    if (ecrite.type != TypeOperation::sortie || ecrite.modeReglement) return std::nullopt;
    const auto compte = getCompteById(ecrite.compteId);
    if (!compte || compte->type != TypeCompte::caisse) return std::nullopt;
    OperationTresorerie enEspeces = ecrite;
    enEspeces.modeReglement = facturation::ModeReglement::especes;
    if (!estSortieDuTiroir(enEspeces)) return std::nullopt;
    auto tiroir = tiroirOuvert(ecrite.createdBy, true, *compte);
    // Dated before the till opened, the money never was in that drawer.
    if (!tiroir || ecrite.dateOperation.isBefore(tiroir->dateOuverture)) return std::nullopt;
    ecrite = std::move(enEspeces);
    return tiroir;
}

void TresorerieService::addOperation(const OperationTresorerie& operation, AjoutOperation options) {
    // An amount that is no number would move every balance and entry it
    // reaches to NaN: never stored.
    if (!std::isfinite(operation.montant)) throw std::runtime_error("Montant invalide");
    // A client machine has the server store it with its balance and entry, once for the key.
    if (!db_.hasDatabase()) {
        tresorerieSurServeur(db_, kOpAjouterOperation,
                             Json{{"operation", operation.toJson()}, {"sansEcriture", options.sansEcriture}});
        return;
    }
    const bool validee = operation.statut == StatutOperation::validee;
    db_.runInWriteTransaction([&] {
        // A validated operation has moved its account and posted its entry:
        // it is never written over; a correction is an operation of its own.
        if (const auto stockee = getOperationById(operation.id); stockee && stockee->statut != StatutOperation::brouillon)
            throw std::runtime_error(kTresoDejaValidee);
        OperationTresorerie ecrite = operation;
        std::optional<ventes::SessionCaisse> tiroir;
        if (validee && !options.sansEcriture) tiroir = tiroirDeLaSortie(ecrite);
        db_.addOperationTresorerie(ecrite);
        if (validee) recalculerSoldeCompte(ecrite.compteId);
        if (tiroir) compterDansLeTiroir(*tiroir, -ecrite.montant);
        // In the operation's own write: a stop between the two never leaves
        // the balance moved without its entry (a failed posting is kept here too).
        if (validee && !options.sansEcriture) demanderEcriture(ecrite);
    });
}

void TresorerieService::updateOperation(const OperationTresorerie& operation) {
    if (!db_.hasDatabase())
        throw std::runtime_error("Une opération enregistrée ne se modifie que sur le poste serveur.");
    db_.runInWriteTransaction([&] {
        const auto stockee = getOperationById(operation.id);
        if (!stockee) return;
        // A validated operation has moved its account and posted its entry:
        // only its reconciliation follows it; anything else is a correction,
        // an operation of its own.
        if (stockee->statut == StatutOperation::validee) {
            OperationTresorerie rapprochee = *stockee;
            rapprochee.reglementId = operation.reglementId;
            rapprochee.estRapprochee = operation.estRapprochee;
            rapprochee.dateRapprochement = operation.dateRapprochement;
            rapprochee.updatedAt = operation.updatedAt;
            if (rapprochee.toJson() != operation.toJson()) throw std::runtime_error(kTresoDejaValidee);
        }
        // A draft validated while its cashier's till is open leaves the
        // drawer then, as one entered validated does.
        OperationTresorerie ecrite = operation;
        const bool valideeIci = stockee->statut != StatutOperation::validee && operation.statut == StatutOperation::validee;
        std::optional<ventes::SessionCaisse> tiroir;
        if (valideeIci) tiroir = tiroirDeLaSortie(ecrite);
        db_.updateOperationTresorerie(ecrite);
        std::vector<std::string> comptes{operation.compteId};
        const auto ajouter = [&](const std::optional<std::string>& id) {
            if (id && !id->empty() && std::find(comptes.begin(), comptes.end(), *id) == comptes.end())
                comptes.push_back(*id);
        };
        ajouter(operation.compteDestinationId);
        ajouter(stockee->compteDestinationId);
        for (const auto& id : comptes) recalculerSoldeCompte(id);
        if (tiroir) compterDansLeTiroir(*tiroir, -ecrite.montant);
        if (valideeIci) demanderEcriture(ecrite);
    });
}

void TresorerieService::validerOperation(const std::string& operationId) {
    exigerDroit("gerer_comptes");
    if (!db_.hasDatabase()) {
        tresorerieSurServeur(db_, kOpValiderOperation, Json{{"operationId", operationId}});
        return;
    }
    const auto stockee = getOperationById(operationId);
    if (!stockee) throw std::runtime_error("Opération introuvable");
    if (stockee->statut != StatutOperation::brouillon)
        throw std::runtime_error("Seules les opérations brouillon peuvent être validées.");
    if (stockee->categorie == CategorieOperation::virement)
        throw std::runtime_error("Un virement interne se valide par son approbation.");
    if (!(stockee->montant > 0) || !std::isfinite(stockee->montant))
        throw std::runtime_error("Le montant doit être positif");
    if (!getCompteById(stockee->compteId)) throw std::runtime_error("Compte non trouvé");
    // The balance and the entry follow, as for any operation validated.
    updateOperation(stockee->copyWith(maintenant(), {.statut = StatutOperation::validee}));
}

void TresorerieService::annulerOperation(const std::string& operationId) {
    exigerDroit("creer_operation");
    if (!db_.hasDatabase()) {
        tresorerieSurServeur(db_, kOpAnnulerOperation, Json{{"operationId", operationId}});
        return;
    }
    const auto stockee = getOperationById(operationId);
    if (!stockee) throw std::runtime_error("Opération introuvable");
    if (stockee->statut == StatutOperation::annulee) return;
    if (stockee->statut != StatutOperation::brouillon) throw std::runtime_error(kTresoDejaValidee);
    updateOperation(stockee->copyWith(maintenant(), {.statut = StatutOperation::annulee}));
}

bool TresorerieService::supprimerOperation(const std::string& operationId) {
    exigerDroit("creer_operation");
    if (!db_.hasDatabase())
        return tresorerieSurServeur(db_, kOpSupprimerOperation, Json{{"operationId", operationId}})
            .value("supprime", false);
    bool supprime = false;
    db_.runInWriteTransaction([&] {
        // Read in the write: one validated meanwhile on another machine stays.
        const auto stockee = getOperationById(operationId);
        if (!stockee) return;
        if (stockee->statut == StatutOperation::validee) throw std::runtime_error(kTresoDejaValidee);
        db_.deleteOperationTresorerie(operationId);
        supprime = true;
    });
    return supprime;
}

namespace {

constexpr const char* kCollectionOperations = "operations_tresorerie";
constexpr std::size_t kTresoLibelleMax = 200;
constexpr std::size_t kTresoReferenceMax = 100;
constexpr std::size_t kTresoNotesMax = 2000;
// Far above any shop's operation, well inside a double's exact integers.
constexpr double kTresoMontantMax = 1e12;

template <class E>
E tresoEnum(const Json& j, const char* champ, const char* refus) {
    const Json* v = json::find(j, champ);
    if (!v || !v->is_string()) throw std::runtime_error(refus);
    const auto e = enumFromName<E>(v->get<std::string>());
    if (!e) throw std::runtime_error(refus);
    return *e;
}

// A free text of the draft: none when blank, refused past its length.
std::optional<std::string> tresoTexte(const Json& j, const char* champ, std::size_t max, const std::string& trop) {
    const Json* v = json::find(j, champ);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw std::runtime_error("Modification d'opération invalide");
    std::string t = text::trim(v->get<std::string>());
    if (t.empty()) return std::nullopt;
    if (text::length(t) > max) throw std::runtime_error(trop);
    return t;
}

}  // namespace

Json TresorerieService::champsBrouillon(const OperationTresorerie& operation) {
    const Json tout = operation.toJson();
    Json out = Json::object();
    for (const auto& [champ, libelle] : brouillonPatchSpec().libelles)
        if (const Json* v = json::find(tout, champ)) out[champ] = *v;
    return out;
}

const RecordPatchSpec& TresorerieService::brouillonPatchSpec() {
    static const RecordPatchSpec spec{.horodatage = {"updatedAt"},
                                      .libelles = {{"type", "Type"},
                                                   {"categorie", "Catégorie"},
                                                   {"compteId", "Compte"},
                                                   {"dateOperation", "Date"},
                                                   {"montant", "Montant"},
                                                   {"libelle", "Libellé"},
                                                   {"reference", "Référence"},
                                                   {"notes", "Notes"}}};
    return spec;
}

OperationTresorerie TresorerieService::modifierBrouillon(const std::string& operationId, const Json& modifications) {
    exigerDroit("creer_operation");
    // Only the form's fields, each as a change: nothing else of the record
    // (its number, status, creator, reconciliation) is ever copied from a caller.
    if (!modifications.is_object() || operationId.empty())
        throw std::runtime_error("Modification d'opération invalide");
    const auto& spec = brouillonPatchSpec();
    for (const auto& [champ, change] : modifications.items()) {
        if (!spec.libelles.contains(champ))
            throw std::runtime_error("Ce champ d'une opération ne se modifie pas : " + champ);
        if (!change.is_object() || !change.contains("apres"))
            throw std::runtime_error("Modification d'opération invalide");
    }
    if (!db_.hasDatabase())
        return OperationTresorerie::fromJson(
            tresorerieSurServeur(db_, kOpModifierBrouillon,
                                 Json{{"operationId", operationId}, {"modifications", modifications}})
                .at("operation"));
    OperationTresorerie ecrite;
    db_.runInWriteTransaction([&] {
        // Read in the write: one validated meanwhile on another machine has
        // moved its account and is corrected by its reverse, never edited.
        const auto stockee = getOperationById(operationId);
        if (!stockee) throw std::runtime_error("Opération introuvable");
        if (stockee->statut != StatutOperation::brouillon)
            throw std::runtime_error("Seules les opérations brouillon peuvent être modifiées.");
        if (stockee->categorie == CategorieOperation::virement)
            throw std::runtime_error("Une demande de virement ne se modifie pas : elle s'approuve ou se supprime.");
        ecrite = *stockee;
        if (modifications.empty()) return;
        RecordPatch patch;
        patch.collection = kCollectionOperations;
        patch.id = operationId;
        patch.champs = modifications;
        std::vector<RecordPatchConflit> conflits;
        const Json fusion = fusionnerRecordPatch(champsBrouillon(*stockee), patch, spec, conflits);
        if (!conflits.empty()) throw RecordPatchConflict(std::move(conflits));

        ecrite.type = tresoEnum<TypeOperation>(fusion, "type", "Type d'opération invalide");
        ecrite.categorie = tresoEnum<CategorieOperation>(fusion, "categorie", "Catégorie d'opération invalide");
        // A correction keeps the category of the operation it reverses, in
        // the other direction: only a category or direction the user changes
        // must be one the form offers.
        if (const auto& offertes = categoriesDuType(ecrite.type, false);
            (ecrite.categorie != stockee->categorie || ecrite.type != stockee->type) &&
            std::find(offertes.begin(), offertes.end(), ecrite.categorie) == offertes.end())
            throw std::runtime_error("Cette catégorie ne convient pas à ce type d'opération.");
        const Json* montant = json::find(fusion, "montant");
        if (!montant || !montant->is_number() || !std::isfinite(montant->get<double>()) ||
            !(montant->get<double>() > 0))
            throw std::runtime_error("Le montant doit être positif");
        if (montant->get<double>() > kTresoMontantMax) throw std::runtime_error("Le montant est trop élevé");
        ecrite.montant = montant->get<double>();
        try {
            ecrite.dateOperation = json::requireDate(fusion, "dateOperation");
        } catch (const JsonReadError&) {
            throw std::runtime_error("Date d'opération invalide");
        }
        if (ecrite.dateOperation != stockee->dateOperation)
            if (const auto hors = operationDateHorsDuFormulaire(ecrite.dateOperation, maintenant()))
                throw std::runtime_error(*hors);
        const auto libelle = tresoTexte(fusion, "libelle", kTresoLibelleMax,
                                        "Le libellé ne dépasse pas " + std::to_string(kTresoLibelleMax) + " caractères");
        if (!libelle) throw std::runtime_error("Le libellé est requis");
        ecrite.libelle = *libelle;
        ecrite.reference = tresoTexte(fusion, "reference", kTresoReferenceMax,
                                      "La référence ne dépasse pas " + std::to_string(kTresoReferenceMax) +
                                          " caractères");
        ecrite.notes = tresoTexte(fusion, "notes", kTresoNotesMax,
                                  "Les notes ne dépassent pas " + std::to_string(kTresoNotesMax) + " caractères");
        const Json* compteId = json::find(fusion, "compteId");
        if (!compteId || !compteId->is_string()) throw std::runtime_error("Compte non trouvé");
        const auto compte = getCompteById(compteId->get<std::string>());
        if (!compte) throw std::runtime_error("Compte non trouvé");
        // A new account or direction must be one the form offers for it.
        if ((compte->id != stockee->compteId || ecrite.type != stockee->type) &&
            (compte->statut != StatutCompte::actif ||
             !(ecrite.type == TypeOperation::entree ? compte->peutEncaisser : compte->peutDecaisser)))
            throw std::runtime_error(ecrite.type == TypeOperation::entree
                                         ? "Ce compte ne reçoit pas d'encaissement."
                                         : "Ce compte ne permet pas de décaissement.");
        ecrite.compteId = compte->id;
        ecrite.compteNom = compte->nom;
        ecrite.updatedAt = maintenant();
        db_.updateOperationTresorerie(ecrite);
    });
    return ecrite;
}

OperationTresorerie TresorerieService::correctionDe(const OperationTresorerie& validee, const DateTime& now,
                                                    const std::string& userId, const std::string& userName) {
    const bool entree = validee.type == TypeOperation::entree;
    // The operation's own category, in the other direction: its entry then
    // takes back what the corrected one posted, on the same accounts (a
    // float against the owner, a charge against its charge account), never
    // a loss or an income that never was.
    return OperationTresorerie{
        .id = timedId("op", now),
        .numero = {},
        .type = entree ? TypeOperation::sortie : TypeOperation::entree,
        .categorie = validee.categorie,
        .compteId = validee.compteId,
        .compteNom = validee.compteNom,
        .dateOperation = now,
        .montant = validee.montant,
        .libelle = "Correction de " + validee.numero + " - " + validee.libelle,
        .reference = validee.numero,
        .tiersNom = validee.tiersNom,
        .tiersId = validee.tiersId,
        .statut = StatutOperation::brouillon,
        .estRapprochee = false,
        .createdBy = userId,
        .createdByName = userName,
        .createdAt = now,
        .updatedAt = now,
    };
}

void TresorerieService::approuverDemandeVirement(const OperationTresorerie& demande, const std::string& userId,
                                                 const std::string& userName) {
    exigerDroit("gerer_comptes");
    if (demande.categorie != CategorieOperation::virement)
        throw std::runtime_error("Cette opération n'est pas un virement interne.");
    if (!db_.hasDatabase()) {
        tresorerieSurServeur(db_, kOpApprouverVirement,
                             Json{{"demande", demande.toJson()}, {"userId", userId}, {"userName", userName}});
        return;
    }
    OperationTresorerie validee;
    OperationTresorerie jumelle;
    db_.runInWriteTransaction([&] {
        // The stored request decides: one approved elsewhere meanwhile is refused.
        const auto stockee = getOperationById(demande.id);
        if (!stockee || stockee->statut != StatutOperation::brouillon)
            throw std::runtime_error("Seules les demandes de virement brouillon peuvent être approuvées.");
        if (!stockee->compteDestinationId || stockee->compteDestinationId->empty())
            throw std::runtime_error("Le compte de destination est requis pour valider le virement.");
        const auto source = getCompteById(stockee->compteId);
        const auto destination = getCompteById(*stockee->compteDestinationId);
        if (!source || !destination) throw std::runtime_error("Compte source ou destination introuvable.");
        if (source->id == destination->id)
            throw std::runtime_error("Le compte source et le compte destination doivent être différents.");

        // A transfer takes from its source what it gives its destination,
        // whatever type or sign the request was entered with.
        const double montant = std::abs(stockee->montant);
        if (!(montant > 0) || !std::isfinite(montant)) throw std::runtime_error("Le montant doit être positif");

        const DateTime now = maintenant();
        validee = stockee->copyWith(
            now, {.libelle = "Bon de transfert " + stockee->numero + " - " + stockee->libelle,
                  .statut = StatutOperation::validee});
        validee.type = TypeOperation::sortie;
        validee.montant = montant;
        db_.updateOperationTresorerie(validee);
        recalculerSoldeCompte(source->id);
        recalculerSoldeCompte(destination->id);

        jumelle = OperationTresorerie{
            .id = timedId("op", now, "_in"),
            .numero = generateNumeroOperation(),
            .type = TypeOperation::entree,
            .categorie = CategorieOperation::virement,
            .compteId = destination->id,
            .compteNom = destination->nom,
            .dateOperation = now,
            .montant = montant,
            .libelle = "Réception virement depuis " + source->nom + " - " + stockee->libelle,
            .reference = "Bon transfert " + stockee->numero,
            .compteDestinationId = source->id,
            .statut = StatutOperation::validee,
            .estRapprochee = false,
            .createdBy = userId,
            .createdByName = userName,
            .createdAt = now,
            .updatedAt = now,
        };
        db_.addOperationTresorerie(jumelle);
        recalculerSoldeCompte(destination->id);
        demanderEcriture(validee);
        demanderEcriture(jumelle);
    });
}

std::optional<std::string> operationDateHorsDuFormulaire(const DateTime& date, const DateTime& today) {
    const DateTime jour = today.toLocal();
    const DateTime finExclue = DateTime::local(jour.year(), jour.month(), jour.day()).add(std::chrono::hours(24 * 366));
    if (date < DateTime::local(2020, 1, 1) || !(date < finExclue))
        return std::string("La date de l'opération doit être comprise entre le 01/01/2020 et un an après aujourd'hui");
    return std::nullopt;
}

}  // namespace tavrin::tresorerie
