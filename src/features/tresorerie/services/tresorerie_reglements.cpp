// Invoice cash-in and cash-out, reconciliation and statistics of the treasury.
#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "platform/enum_table.h"
#include "platform/timed_id.h"

namespace tavrin::tresorerie {

using facturation::CategorieFacture;
using facturation::Facture;
using facturation::Reglement;
using facturation::StatutFacture;
using facturation::StatutReglement;

std::string libelleCategorie(CategorieOperation categorie) {
    switch (categorie) {
        case CategorieOperation::reglementClient: return "Règlement client";
        case CategorieOperation::paiementFournisseur: return "Paiement fournisseur";
        case CategorieOperation::virement: return "Virement interne";
        case CategorieOperation::fraisGeneraux: return "Frais généraux";
        case CategorieOperation::salaires: return "Salaires";
        case CategorieOperation::autreEntree: return "Autre entrée";
        case CategorieOperation::autreSortie: return "Autre sortie";
    }
    return "Autre entrée";
}

double versDevisePrincipale(const parametres::ParametresGeneraux& p, std::string_view devise, double montant) {
    const std::string symbole = AppConstants::codeToSymbol(devise);
    if (symbole == AppConstants::codeToSymbol(p.identite.devisePrincipale)) return montant;
    if (symbole == AppConstants::codeToSymbol(p.tauxChange.devise2)) return montant * p.tauxChange.tauxDevise2;
    if (symbole == AppConstants::codeToSymbol(p.tauxChange.devise3)) return montant * p.tauxChange.tauxDevise3;
    return montant;
}

std::pair<DateTime, DateTime> fenetreMois(const DateTime& instant) {
    const DateTime local = instant.toLocal();
    const int annee = local.year();
    const int mois = local.month();
    // Up to the next month's first instant, excluded: nothing of the last
    // second of the month falls between two windows.
    return {DateTime::local(annee, mois, 1), mois == 12 ? DateTime::local(annee + 1, 1, 1)
                                                        : DateTime::local(annee, mois + 1, 1)};
}

// --- dependencies ------------------------------------------------------------------------

void TresorerieService::exigerDroit(const char* feature) const {
    const auto user = dependances_.acteur ? dependances_.acteur() : users::UserService::instance().signedInUser();
    if (!user || !(user->isAdmin || user->hasFeaturePermission(kModuleTresorerie, feature)))
        throw std::runtime_error(kTresoPermissionRefusee);
}

facturation::FacturationService& TresorerieService::facturation() const {
    return dependances_.facturation ? *dependances_.facturation : facturation::FacturationService::instance();
}

parametres::ParametresGeneraux TresorerieService::parametres() const {
    // The held copy, never AppConstants: a worker thread computes the figures.
    auto p = dependances_.parametres ? dependances_.parametres()
                                     : parametres::ParametresService::instance().parametresGeneraux();
    return p ? *p : parametres::ParametresGeneraux::defaut();
}

// --- cash-in and cash-out ----------------------------------------------------------------

std::vector<Facture> TresorerieService::getFacturesEncaissement() {
    std::vector<Facture> out;
    for (auto& f : facturation().getFactures())
        if (f.categorie == CategorieFacture::client && f.statut != StatutFacture::brouillon &&
            f.statut != StatutFacture::annulee)
            out.push_back(std::move(f));
    std::stable_sort(out.begin(), out.end(), [](const Facture& a, const Facture& b) {
        const bool ra = a.montantRestant() > 0.01;
        const bool rb = b.montantRestant() > 0.01;
        if (ra != rb) return ra;
        return a.dateFacture > b.dateFacture;
    });
    return out;
}

std::vector<Facture> TresorerieService::getFacturesFournisseurNonReglees() {
    std::vector<Facture> out;
    for (auto& f : facturation().getFactures())
        if (f.categorie == CategorieFacture::fournisseur && f.statut != StatutFacture::brouillon &&
            f.statut != StatutFacture::annulee && f.statut != StatutFacture::payee)
            out.push_back(std::move(f));
    std::stable_sort(out.begin(), out.end(),
                     [](const Facture& a, const Facture& b) { return a.dateFacture > b.dateFacture; });
    return out;
}

double TresorerieService::montantExigible(const Facture& facture) { return facturation().montantExigible(facture); }

std::string TresorerieService::nouvelIdPaiement(const DateTime& now) { return timedId("reg", now).substr(4); }

void TresorerieService::enregistrerEncaissement(const std::string& compteId, const std::string& userId,
                                                const std::string& userName, const std::string& factureId,
                                                facturation::ModeReglement mode, double montant,
                                                const std::optional<std::string>& reference,
                                                const std::string& idPaiement) {
    enregistrerPaiement(Paiement{.encaissement = true, .compteId = compteId, .userId = userId,
                                 .userName = userName, .factureId = factureId, .mode = mode, .montant = montant,
                                 .reference = reference, .idPaiement = idPaiement});
}

void TresorerieService::enregistrerDecaissement(const std::string& compteId, const std::string& userId,
                                                const std::string& userName, const std::string& factureId,
                                                const std::optional<std::string>& reference, double montant,
                                                const std::string& idPaiement) {
    enregistrerPaiement(Paiement{.encaissement = false, .compteId = compteId, .userId = userId,
                                 .userName = userName, .factureId = factureId,
                                 .mode = facturation::ModeReglement::virement, .montant = montant,
                                 .reference = reference, .idPaiement = idPaiement});
}

void TresorerieService::enregistrerPaiement(const Paiement& p) {
    exigerDroit(p.encaissement ? "enregistrer_encaissement" : "enregistrer_decaissement");
    // One clock reading for every date and identifier of the payment.
    const DateTime now = maintenant();
    const std::string tail = p.idPaiement.empty() ? nouvelIdPaiement(now) : p.idPaiement;

    if (!db_.hasDatabase()) {
        // The server runs the whole payment in its transaction, once for the
        // payment's key: a press repeated after a lost answer stores nothing more.
        LanOperationKeyScope cle("paiement_" + tail);
        tresorerieSurServeur(db_, kOpEnregistrerPaiement,
                             Json{{"encaissement", p.encaissement},
                                  {"compteId", p.compteId},
                                  {"userId", p.userId},
                                  {"userName", p.userName},
                                  {"factureId", p.factureId},
                                  {"mode", std::string(enumName(p.mode))},
                                  {"montant", p.montant},
                                  {"reference", p.reference ? Json(*p.reference) : Json()},
                                  {"idPaiement", tail}});
        return;
    }

    const std::string reglementId = "reg_" + tail;
    auto& fs = facturation();
    db_.runInWriteTransaction([&] {
        // Read inside the write: two payments of one invoice see each other.
        const auto facture = fs.getFactureById(p.factureId);
        if (!facture) throw std::runtime_error("Facture non trouvée");
        // Read in the payment's write, as a client machine's request is: an
        // invoice cancelled since the list was read is not paid again.
        if (std::none_of(kEtatsFacturePayables.begin(), kEtatsFacturePayables.end(),
                         [&](const char* etat) { return enumName(facture->statut) == etat; }))
            throw std::runtime_error(kFactureNonPayable);
        if (!p.encaissement && facture->categorie != CategorieFacture::fournisseur)
            throw std::runtime_error("Cette facture n'est pas une facture fournisseur");
        // Money coming in pays what a client owes: on a supplier's invoice it
        // would read as that supplier paid, and the account would hold it.
        if (p.encaissement && facture->categorie != CategorieFacture::client)
            throw std::runtime_error("Cette facture n'est pas une facture client");
        // The whole payment is one transaction: its settlement on the invoice
        // means everything of it is stored.
        if (std::find(facture->reglementIds.begin(), facture->reglementIds.end(), reglementId) !=
            facture->reglementIds.end())
            return;
        // A payment id names one settlement: under another invoice it would
        // write over the first one's settlement and treasury operation.
        if (db_.getReglementById(reglementId) || db_.getOperationTresorerieById("op_" + tail))
            throw std::runtime_error("Ce paiement est déjà enregistré sur une autre facture");
        const auto compte = getCompteById(p.compteId);
        if (!compte) throw std::runtime_error("Compte non trouvé");
        // Money paid out of a cash account is cash, whatever the screen named.
        const auto mode = !p.encaissement && compte->type == TypeCompte::caisse ? facturation::ModeReglement::especes
                                                                                : p.mode;
        if (!(p.montant > 0) || !std::isfinite(p.montant)) throw std::runtime_error("Le montant doit être positif");
        if (p.montant > facture->montantRestant() + 0.01) throw std::runtime_error("Le montant dépasse le reste à payer");
        // An invoice made when the goods were ordered is paid as they arrive.
        if (!p.encaissement && p.montant > fs.montantExigible(*facture) + 0.01)
            throw std::runtime_error("Le montant dépasse la valeur des marchandises reçues (" +
                                     AppConstants::montantFormat().format(fs.montantExigible(*facture)) + " " +
                                     AppConstants::currencySymbol + ")");

        const Reglement reglement{
            .id = reglementId,
            .numero = fs.generateNumeroReglement(),
            .type = p.encaissement ? facturation::TypeReglement::encaissement
                                   : facturation::TypeReglement::remboursement,
            .clientId = facture->clientId,
            .clientNom = facture->clientNom,
            .dateReglement = now,
            .montant = p.montant,
            .modeReglement = mode,
            .reference = p.reference,
            .affectations = {facturation::AffectationReglement{
                .factureId = facture->id, .factureNumero = facture->numero, .montantAffecte = p.montant}},
            .statut = StatutReglement::valide,
            .createdBy = p.userId,
            .createdByName = p.userName,
            .createdAt = now,
            .updatedAt = now,
        };
        // An entry that cannot be posted fails the payment.
        fs.addReglementTresorerie(reglement, *compte);
        // The operation keeps the reference typed.
        const OperationTresorerie operation{
            .id = "op_" + tail,
            .numero = generateNumeroOperation(),
            .type = p.encaissement ? TypeOperation::entree : TypeOperation::sortie,
            .categorie = p.encaissement ? CategorieOperation::reglementClient : CategorieOperation::paiementFournisseur,
            .compteId = compte->id,
            .compteNom = compte->nom,
            .dateOperation = now,
            .montant = p.montant,
            .libelle = std::string(p.encaissement ? "Encaissement - " : "Décaissement - ") + facture->clientNom +
                       " (" + facture->numero + ")",
            .reference = p.reference,
            .modeReglement = mode,
            .reglementId = reglementId,
            .factureId = facture->id,
            .tiersNom = facture->clientNom,
            .tiersId = facture->clientId,
            .statut = StatutOperation::validee,
            .estRapprochee = true,
            .dateRapprochement = now,
            .createdBy = p.userId,
            .createdByName = p.userName,
            .createdAt = now,
            .updatedAt = now,
        };
        // The settlement's entry holds the money: the operation asks for none.
        // Cash taken or paid out while the cashier's till is open joins or
        // leaves that drawer: the closing's count leaves the cashier's cash
        // operations of the session out of what it moves.
        porterAuCompte(operation, *compte, std::optional(p.userId), mode == facturation::ModeReglement::especes);

        const double regle = facture->montantRegle + p.montant;
        StatutFacture statut = facture->statut;
        if (regle >= facture->totalTTC() - 0.01)
            statut = StatutFacture::payee;
        else if (regle > 0)
            statut = StatutFacture::partiellementPayee;
        auto ids = facture->reglementIds;
        ids.push_back(reglementId);
        fs.updateFacture(facture->copyWith({.montantRegle = regle, .reglementIds = ids, .statut = statut,
                                            .updatedAt = now}));
        // A sale's invoice is what the sale left owing on the client's
        // account: paid here, the account is credited with it, or it would
        // still show a debt the books no longer hold.
        if (p.encaissement && facture->origine == facturation::OrigineFacture::vente && !facture->clientId.empty() &&
            db_.getClientModelById(facture->clientId))
            db_.enregistrerMouvement(clients::MouvementCompteClient::nouveau(
                {.clientId = facture->clientId,
                 .type = clients::TypeMouvementCompte::credit,
                 .montant = p.montant,
                 .origine = clients::OrigineM::vente,
                 .note = "Règlement de la facture " + facture->numero + " encaissé en trésorerie.",
                 .createdBy = p.userId,
                 .createdByName = p.userName,
                 .referenceId = facture->origineId,
                 .referenceLabel = "Règlement " + reglement.numero}));
    });
}

// --- reconciliation ----------------------------------------------------------------------

std::vector<OperationTresorerie> TresorerieService::getOperationsNonRapprochees() {
    return db_.getOperationsTresorerieNonRapprochees();
}

std::vector<Reglement> TresorerieService::getReglementsNonRapproches() { return db_.getReglementsValidesNonNommes(); }

std::vector<OperationTresorerie> TresorerieService::getOperationsRapprochees() {
    // Every reconciled operation, with or without its settlement: each
    // validated operation is in exactly one of the two lists.
    return db_.getOperationsTresorerieRapprochees();
}

TresorerieService::ListesRapprochement TresorerieService::getListesRapprochement() {
    auto reglements = std::async(std::launch::async, [this] { return getReglementsNonRapproches(); });
    auto rapprochees = std::async(std::launch::async, [this] { return getOperationsRapprochees(); });
    ListesRapprochement out{.operations = getOperationsNonRapprochees()};
    out.reglements = reglements.get();
    out.rapprochees = rapprochees.get();
    return out;
}

void TresorerieService::rapprocher(const std::string& operationId, const std::string& reglementId) {
    exigerDroit("rapprocher");
    if (!db_.hasDatabase()) {
        tresorerieSurServeur(db_, kOpRapprocher, Json{{"operationId", operationId}, {"reglementId", reglementId}});
        return;
    }
    db_.runInWriteTransaction([&] {
        // Both records read in the write: two users cannot link one settlement twice.
        const auto operation = getOperationById(operationId);
        if (!operation || operation->statut != StatutOperation::validee)
            throw std::runtime_error("Opération introuvable");
        if (operation->estRapprochee) throw std::runtime_error("Cette opération est déjà rapprochée");
        const auto r = db_.getReglementById(reglementId);
        if (!r || r->statut != StatutReglement::valide) throw std::runtime_error("Règlement introuvable");
        if (!db_.getOperationsTresorerieByReglementId(reglementId).empty())
            throw std::runtime_error("Ce règlement est déjà rapproché");
        const DateTime now = maintenant();
        db_.updateOperationTresorerie(operation->copyWith(
            now, {.reglementId = std::optional<std::string>(reglementId), .estRapprochee = true,
                  .dateRapprochement = std::optional<DateTime>(now)}));
    });
}

void TresorerieService::dissocierRapprochement(const std::string& operationId) {
    exigerDroit("dissocier_rapprochement");
    if (!db_.hasDatabase()) {
        tresorerieSurServeur(db_, kOpDissocier, Json{{"operationId", operationId}});
        return;
    }
    db_.runInWriteTransaction([&] {
        const auto operation = getOperationById(operationId);
        if (!operation) throw std::runtime_error("Opération introuvable");
        db_.updateOperationTresorerie(operation->copyWith(
            maintenant(), {.reglementId = std::optional<std::string>(), .estRapprochee = false,
                           .dateRapprochement = std::optional<DateTime>()}));
    });
}

// --- statistics --------------------------------------------------------------------------

std::map<std::string, double> TresorerieService::getTresorerieStats() {
    const auto p = parametres();
    double total = 0;
    double nb = 0;
    for (const auto& c : getComptes()) {
        if (!c.estActif) continue;
        total += versDevisePrincipale(p, c.devise, c.soldeCourant);
        ++nb;
    }
    const auto flux = getFluxMois();
    const auto valeur = [&](const char* k) {
        const auto it = flux.find(k);
        return it == flux.end() ? 0.0 : it->second;
    };
    return {{"soldeTotal", total},
            {"nbComptes", nb},
            {"entreeMois", valeur("entrees")},
            {"sortieMois", valeur("sorties")},
            {"soldeNetMois", valeur("net")}};
}

std::map<std::string, double> TresorerieService::getFluxMois() {
    const auto p = parametres();
    const auto [debut, fin] = fenetreMois(maintenant());
    std::map<std::string, std::string> devises;
    for (const auto& c : getComptes()) devises[c.id] = c.devise;
    double entrees = 0;
    double sorties = 0;
    // The store's date-range read, which a client machine answers from the server's list.
    for (const auto& o : db_.getOperationsTresorerieByDateRange(debut, fin)) {
        if (o.statut != StatutOperation::validee || o.dateOperation >= fin) continue;
        // Money that came in or went out of the shop: a transfer between its
        // own accounts (a closing's deposit to the bank) is neither, as in
        // the books, and its two legs count on no side.
        if (o.categorie == CategorieOperation::virement) continue;
        const auto it = devises.find(o.compteId);
        const double montant = it == devises.end() ? o.montant : versDevisePrincipale(p, it->second, o.montant);
        (o.type == TypeOperation::entree ? entrees : sorties) += montant;
    }
    return {{"entrees", entrees}, {"sorties", sorties}, {"net", entrees - sorties}};
}

FluxParCategorie TresorerieService::getFluxParCategorie(const DateTime& start, const DateTime& end) {
    FluxParCategorie out;
    for (const auto& o : db_.getOperationsTresorerieByDateRange(start, end)) {
        if (o.statut != StatutOperation::validee) continue;
        const std::string libelle = libelleCategorie(o.categorie);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == libelle; });
        if (it == out.end()) it = out.insert(out.end(), {libelle, 0.0});
        it->second += o.montantSigne();
    }
    return out;
}

}  // namespace tavrin::tresorerie
