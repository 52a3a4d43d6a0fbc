// The server machine's side of the invoicing operations asked by client
// machines: the invoicing service on the server's database, for the asking account.
#include "features/facturation/services/facturation_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::facturation {

namespace {

LanOperationRegistry::Handler factureRegle(
    std::function<Json(FacturationService&, const Json&)> f) {
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        comptabilite::ComptabiliteService compta(db);
        FacturationService fs(FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        // Who validates is the caller (a machine's till user).
        Json a = args;
        users::enregistrerAuNomDeLAppelant(a, caller, acteur, "userId", "userName");
        try {
            return f(fs, a);
        } catch (const std::runtime_error& e) {
            // The service's refusals are its rules' texts: the client machine shows them.
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

void registerFacturationLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpAnnulerFacture, LanOperationRight::feature("facturation_devis", "annuler_facture"), factureRegle([](FacturationService& fs, const Json& a) {
                     const Facture f = fs.annulerFacture(json::requireString(a, "factureId"),
                                                         json::stringOr(a, "raison", ""));
                     return Json{{"facture", f.toJson()}};
                 }));
    registry.add(kOpCreerFacture, LanOperationRight::feature("facturation_devis", "creer_facture"), [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // Invoicing is the asking account's module, whatever the client machine checked.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!caller.machine && (!acteur || !acteur->hasAccessToModule(kModuleFacturationDevis)))
            throw LanOperationRefused(kPermissionRefusee);
        const bool machine = caller.machine;
        return factureRegle([acteur, machine](FacturationService& fs, const Json& a) {
            Facture f = Facture::fromJson(a.at("facture"));
            // A supplier's invoice is a debt of the business: it needs the
            // right the purchases' invoices need, not the invoicing clerk's.
            if (f.categorie == CategorieFacture::fournisseur &&
                !(acteur && (acteur->isAdmin || acteur->hasFeaturePermission("achat", "enregistrer_facture"))))
                throw LanOperationRefused(kPermissionRefusee);
            // Its creator is the account asking; a machine names the user signed in at its till.
            if (!machine && acteur) {
                f.createdBy = acteur->id;
                f.createdByName = acteur->fullName();
                // Its dates within what the form offers, on the server's calendar.
                if (const auto hors = factureDatesHorsDuFormulaire(f, DateTime::now())) throw LanOperationRefused(*hors);
            }
            return Json{{"facture", fs.creerFacture(std::move(f)).toJson()}};
        })(db, caller, args);
    });
    registry.add(kOpValiderFacture, LanOperationRight::feature("facturation_devis", "valider_facture"), factureRegle([](FacturationService& fs, const Json& a) {
                     std::string echec;
                     const Facture f = fs.validerFacture(json::requireString(a, "factureId"),
                                                         json::stringOr(a, "userId", ""),
                                                         json::stringOr(a, "userName", ""), &echec);
                     Json r{{"facture", f.toJson()}};
                     if (!echec.empty()) r["ecritureNonGeneree"] = json::value(echec);
                     return r;
                 }));
    registry.add(kOpAnnulerReglement, LanOperationRight::feature("facturation_devis", "annuler_reglement"), factureRegle([](FacturationService& fs, const Json& a) {
                     const Reglement r = fs.annulerReglement(json::requireString(a, "reglementId"),
                                                             json::stringOr(a, "motif", ""));
                     return Json{{"reglement", r.toJson()}};
                 }));
    registry.add(kOpValiderReglement, LanOperationRight::feature("facturation_devis", "valider_reglement"), factureRegle([](FacturationService& fs, const Json& a) {
                     return Json{{"reglement", fs.validerReglement(json::requireString(a, "reglementId")).toJson()}};
                 }));
    registry.add(kOpAutoriserSoldeFacture, LanOperationRight::anyOf({LanOperationRight::feature("facturation_devis", "enregistrer_paiement"), LanOperationRight::feature("facturation_devis", "valider_facture")}), [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The note names the asking account; only a machine names the user signed in at its till.
        const auto acteur = users::acteurDeLOperation(db, caller);
        const std::string nom = caller.machine || !acteur ? json::stringOr(args, "userName", "") : acteur->fullName();
        return factureRegle([nom](FacturationService& fs, const Json& a) {
            return Json{{"facture", fs.autoriserSoldeFacture(json::requireString(a, "factureId"), nom).toJson()}};
        })(db, caller, args);
    });
    registry.add(kOpValiderAvoir, LanOperationRight::feature("facturation_devis", "valider_avoir"), factureRegle([](FacturationService& fs, const Json& a) {
                     return Json{{"avoir", fs.validerAvoir(json::requireString(a, "avoirId")).toJson()}};
                 }));
    registry.add(kOpAnnulerAvoir, LanOperationRight::feature("facturation_devis", "annuler_avoir"), factureRegle([](FacturationService& fs, const Json& a) {
                     return Json{{"avoir", fs.annulerAvoir(json::requireString(a, "avoirId")).toJson()}};
                 }));
    // The records each operation names, read as stored in its transaction;
    // a new invoice never lands on a stored one, and starts as a draft.
    const LanOperationRecord facture{.collection = "factures", .idArgument = "factureId",
                                     .missing = "Facture non trouvée"};
    for (const char* op : {kOpAnnulerFacture, kOpValiderFacture, kOpAutoriserSoldeFacture})
        registry.actsOn(op, facture);
    const LanOperationRecord reglement{.collection = "reglements", .idArgument = "reglementId",
                                       .missing = "Règlement non trouvé"};
    for (const char* op : {kOpAnnulerReglement, kOpValiderReglement}) registry.actsOn(op, reglement);
    const LanOperationRecord avoir{.collection = "avoirs", .idArgument = "avoirId", .missing = "Avoir non trouvé"};
    for (const char* op : {kOpValiderAvoir, kOpAnnulerAvoir}) registry.actsOn(op, avoir);
    // A new invoice is a draft made now by the user signed in; its number,
    // validation, settlement and entry are later steps.
    lanRecordServerFields({.collection = "factures", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}},
                           .laterSteps = {"validatedBy", "validatedByName", "validatedAt", "dateAutorisationSolde",
                                          "numeroEcriture", "journalId"},
                           .changedAt = {"updatedAt"},
                           .byOperation = {"numero", "statut", "statutPaiement", "montantRegle", "reglementIds",
                                           "montantRestant", "sousTotalHT", "montantRemiseGlobale", "totalHT",
                                           "totalTVA", "totalTTC", "detailTva", "lignes[].montantRemise",
                                           "lignes[].montantHT", "lignes[].montantTVA", "lignes[].montantTTC"},
                           .userFields = {"dateFacture", "dateEcheance", "lignes[].code", "lignes[].tauxTva"}});
    lanOperationCreates(registry, kOpCreerFacture,
                        {.collection = "factures", .idArgument = "facture.id", .exists = "Cette facture existe déjà",
                         .whenGiven = true, .serverFields = {{"statut", "brouillon"}}, .actorField = "createdBy",
                         .actorNameField = "createdByName"});
}

Json facturationSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace tavrin::facturation
