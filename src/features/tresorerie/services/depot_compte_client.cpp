#include "features/tresorerie/services/depot_compte_client.h"
#include "features/facturation/services/mode_reglement_paiement.h"

#include <cmath>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/enum_table.h"

namespace tavrin::tresorerie {

namespace {

facturation::ModeReglement depotModeReglement(ventes::TypePaiement t) {
    return facturation::modeReglementDePaiement(t).value_or(facturation::ModeReglement::autre);
}

Json depotVersJson(const DepotCompteClient& d) {
    Json j{{"mouvement", d.mouvement.toJson()}, {"mode", std::string(enumName(d.mode))}, {"nomMode", d.nomMode}};
    if (d.caissierId) j["caissierId"] = *d.caissierId;
    return j;
}

clients::MouvementCompteClient depotStocke(IsarDatabaseService& db, facturation::FacturationService& fs,
                                           TresorerieService& treso, const DepotCompteClient& d) {
    const auto& m = d.mouvement;
    if (m.type != clients::TypeMouvementCompte::credit || m.origine != clients::OrigineM::depot)
        throw std::runtime_error("Ce mouvement n'est pas un dépôt");
    if (!(m.montant > 0) || !std::isfinite(m.montant)) throw std::runtime_error("Montant invalide");
    // A deposit is money handed in: a credit note or the account itself would
    // credit the client with money nobody paid.
    if (d.mode == ventes::TypePaiement::credit) throw std::runtime_error("Un dépôt ne peut pas être fait à crédit");
    if (d.mode == ventes::TypePaiement::avoir)
        throw std::runtime_error("Un dépôt ne peut pas être fait par avoir");
    const auto client = db.getClientById(m.clientId);
    if (!client) throw std::runtime_error("Client introuvable");
    const std::string reglementId = "reg_" + m.id;
    clients::MouvementCompteClient stocke;
    db.runBatchedSyncEvents([&] {
        stocke = db.enregistrerMouvement(m);
        // The settlement stands for the whole deposit: once stored, a retry
        // of the same deposit records nothing more.
        if (db.getReglementById(reglementId)) return;
        // The money lands on the account of its mode, made when the shop has
        // none of that kind yet (as the closing makes it): a card deposit in
        // the cash account would leave the drawer short of money it never held.
        const CompteTresorerie compte = treso.compteDuModeOuCree(d.mode);
        const DateTime now = MongoSyncService::now();
        const auto session = treso.tiroirOuvert(d.caissierId, d.mode == ventes::TypePaiement::especes, compte);
        const std::string libelle = "Dépôt sur compte - " + client->nom;
        const facturation::Reglement reglement{
            .id = reglementId,
            .numero = fs.generateNumeroReglement(),
            .type = facturation::TypeReglement::encaissement,
            .clientId = m.clientId,
            .clientNom = client->nom,
            .dateReglement = now,
            .montant = stocke.montant,
            .modeReglement = depotModeReglement(d.mode),
            .reference = session ? std::optional(session->reference) : std::nullopt,
            .statut = facturation::StatutReglement::valide,
            .notes = libelle + (d.nomMode.empty() ? "" : " (" + d.nomMode + ")"),
            .createdBy = m.createdBy.value_or(""),
            .createdByName = m.createdByName.value_or(""),
            .createdAt = now,
            .updatedAt = now,
        };
        // Its entry debits the treasury account and credits the client: one
        // that cannot be posted fails the deposit.
        fs.addReglementTresorerie(reglement, compte);
        const OperationTresorerie operation{
            .id = "op_" + m.id,
            .numero = treso.generateNumeroOperation(),
            .type = TypeOperation::entree,
            .categorie = CategorieOperation::reglementClient,
            .compteId = compte.id,
            .compteNom = compte.nom,
            .dateOperation = now,
            .montant = stocke.montant,
            .libelle = libelle,
            .reference = reglement.reference,
            .modeReglement = reglement.modeReglement,
            .reglementId = reglementId,
            .tiersNom = client->nom,
            .tiersId = m.clientId,
            .statut = StatutOperation::validee,
            .estRapprochee = true,
            .dateRapprochement = now,
            .createdBy = reglement.createdBy,
            .createdByName = reglement.createdByName,
            .createdAt = now,
            .updatedAt = now,
        };
        // Cash put into an open drawer is in what the drawer should hold at
        // closing: the closing then finds no variance to book.
        treso.porterAuCompte(operation, compte, d.caissierId, d.mode == ventes::TypePaiement::especes);
        // A deposit that pays what a sale left owing settles that sale's invoice.
        fs.imputerAvancesClient(m.clientId);
    });
    return stocke;
}

}  // namespace

clients::MouvementCompteClient enregistrerDepotCompteClient(IsarDatabaseService& db, const DepotCompteClient& depot) {
    if (!db.hasDatabase()) {
        LanOperationKeyScope cle("depot_" + depot.mouvement.id);
        const Json r = tresorerieSurServeur(db, kOpDepotCompteClient, depotVersJson(depot));
        return clients::MouvementCompteClient::fromJson(r.at("mouvement"));
    }
    comptabilite::ComptabiliteService compta(db);
    facturation::FacturationService fs(facturation::FacturationService::Options{.database = &db, .compta = &compta});
    TresorerieService treso(db, compta, TresorerieDependances{.facturation = &fs});
    return depotStocke(db, fs, treso, depot);
}

void registerDepotCompteClientLanOperation(LanOperationRegistry& registry) {
    // Money handed in on a client's account: whoever may take a payment, at
    // the till, in the treasury or in the client's file.
    registry.add(kOpDepotCompteClient,
                 LanOperationRight::anyOf({LanOperationRight::feature("tresorerie", "enregistrer_encaissement"),
                                           LanOperationRight::feature("pos", "paiement_encaisser"),
                                           LanOperationRight::feature("clients", "modifier")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        DepotCompteClient d{
            .mouvement = clients::MouvementCompteClient::fromJson(args.at("mouvement")),
            .mode = enumFromNameOr(json::stringOr(args, "mode", "especes"), ventes::TypePaiement::especes),
            .nomMode = json::stringOr(args, "nomMode", ""),
        };
        // Recorded for the asking account, and counted in that account's own drawer.
        Json qui = Json::object();
        users::enregistrerAuNomDeLAppelant(qui, caller, acteur, "userId", "userName");
        d.mouvement.createdBy = json::optString(qui, "userId");
        d.mouvement.createdByName = json::optString(qui, "userName");
        d.caissierId = d.mouvement.createdBy;
        comptabilite::ComptabiliteService compta(db);
        facturation::FacturationService fs(facturation::FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        TresorerieService treso(db, compta,
                                TresorerieDependances{.facturation = &fs, .acteur = [acteur] { return acteur; }});
        try {
            return Json{{"mouvement", depotStocke(db, fs, treso, d).toJson()}};
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    });
    // A new movement on a stored client's account.
    // A deposit's movement is made now, by the user signed in; its balance
    // after is the account's.
    lanRecordServerFields({.collection = "mouvements_compte_client", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .changedAt = {"updatedAt"},
                           .byOperation = {"soldeApres", "referenceId", "referenceLabel"},
                           .userFields = {"montant"}});
    lanOperationCreates(registry, kOpDepotCompteClient,
                        {.collection = "mouvements_compte_client", .idArgument = "mouvement.id",
                         .exists = "Ce mouvement existe déjà"});
    registry.actsOn(kOpDepotCompteClient,
                    {.collection = "clients", .idArgument = "mouvement.clientId", .missing = "Client introuvable"});
}

}  // namespace tavrin::tresorerie
