// The server machine's side of a client machine's new quote: the quotes
// service on the server's database, for the asking account.
#include "features/devis/services/devis_creation_lan_operation.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::devis {

void registerDevisCreationLanOperation(LanOperationRegistry& registry) {
    // The handler answers with the quote as creerDevis returns it, so the client machine gets the
    // number set here and not the one it sent.
    registry.add(kOpCreerDevis, LanOperationRight::feature("facturation_devis", "creer_devis"), [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        // A caller flagged as a machine skips the module check. For the others, an account that
        // can't be resolved is refused just like one without the module, before a service is built
        // or a number drawn.
        if (!caller.machine && (!acteur || !acteur->hasAccessToModule(facturation::kModuleFacturationDevis)))
            throw LanOperationRefused(facturation::kPermissionRefusee);
        // The three services live for this one call and point to each other, so the order matters:
        // compta must outlive fs, and fs must outlive devis.
        comptabilite::ComptabiliteService compta(db);
        // The account is captured by value, so the facturation service keeps acting for the one
        // resolved above.
        facturation::FacturationService fs(facturation::FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        DevisService devis(DevisService::Options{.database = &db, .facturation = &fs});
        try {
            // On a database held by this machine creerDevis takes its transaction branch: a quote
            // id already stored comes back as it is, with no second number.
            return Json{{"devis", devis.creerDevis(Devis::fromJson(args.at("devis"))).toJson()}};
        } catch (const std::runtime_error& e) {
            // The rule's own text becomes the refusal, which creerDevis on the client machine
            // turns back into a runtime_error.
            throw LanOperationRefused(e.what());
        }
    });
    // A new quote never lands on a stored one; it starts as a draft, made by
    // the account asking.
    lanRecordServerFields({.collection = "devis", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .laterSteps = {"factureId", "dateConversion"},
                           .changedAt = {"updatedAt"},
                           .byOperation = {"numero", "statut", "sousTotalHT", "totalHT", "totalTVA", "totalTTC",
                                           "montantRemiseGlobale", "detailTva", "lignes[].montantRemise",
                                           "lignes[].montantHT", "lignes[].montantTVA", "lignes[].montantTTC"},
                           .userFields = {"dateDevis", "dateValidite", "lignes[].code", "lignes[].tauxTva"}});
    lanOperationCreates(registry, kOpCreerDevis,
                        {.collection = "devis", .idArgument = "devis.id", .exists = "Ce devis existe déjà",
                         .whenGiven = true, .serverFields = {{"statut", "brouillon"}}});
}

}  // namespace tavrin::devis
