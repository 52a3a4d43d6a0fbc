// The server machine's side of the treasury operations asked by client machines.
#include "features/tresorerie/services/tresorerie_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/services/mongo_sync_service.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/enum_table.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/services/depot_compte_client.h"

namespace tavrin::tresorerie {

namespace {

// Turns one treasury action into a handler the registry can store. For each call it builds the
// accounting, invoicing and treasury services on the server's database, runs f on them with a
// prepared copy of the arguments, and turns the errors f throws into refusals that can travel back
// to the client machine.
LanOperationRegistry::Handler tresorerieRegle(std::function<Json(TresorerieService&, const Json&)> f) {
    // f is moved into the closure because the handler runs long after this function has returned.
    // Everything else is a local of the call, so no account or service state passes from one
    // caller's operation to the next.
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The rights are those of the asking account, not of whoever sits at the server.
        const auto acteur = users::acteurDeLOperation(db, caller);
        // The order of these three services matters: fs keeps a pointer to compta, and tresorerie
        // is given both. Locals are destroyed in reverse order, so neither is gone while a service
        // built on it still exists.
        comptabilite::ComptabiliteService compta(db);
        facturation::FacturationService fs(facturation::FacturationService::Options{
            .database = &db, .compta = &compta, .acteur = [acteur] { return acteur; }});
        // The treasury and the invoicing services answer with the same acteur, so an operation
        // that touches both, such as a payment, is judged under one account throughout.
        TresorerieService tresorerie(db, compta,
                                     TresorerieDependances{.facturation = &fs, .acteur = [acteur] { return acteur; }});
        // args is const, so the caller's identity is written into a copy. This has to come before
        // f runs: the handlers below read userId and userName from this copy and not from what the
        // client sent.
        Json a = args;
        users::enregistrerAuNomDeLAppelant(a, caller, acteur, "userId", "userName");
        try {
            return f(tresorerie, a);
        } catch (const RecordPatchConflict& e) {
            // A conflict is caught ahead of the general case so that its JSON goes along as the
            // refusal's detail. tresorerieSurServeur rebuilds the conflict from that detail; with
            // the text alone, the client could not tell which fields clashed.
            throw LanOperationRefused(e.what(), e.toJson());
        } catch (const std::runtime_error& e) {
            // Any other runtime_error keeps only its message. Handlers can therefore throw a plain
            // std::runtime_error, as the payment one does for an empty idPaiement, and the client
            // still gets a refusal. An exception of another family is not translated here.
            throw LanOperationRefused(e.what());
        }
    };
}

// An account id as this system draws them: never empty, never unbounded.
constexpr std::size_t kTresoIdentifiantMax = 128;

// Reads compteId and refuses the operation unless it is a non-empty string of at most
// kTresoIdentifiantMax bytes: 128 bytes pass, 129 do not. The size is counted in bytes, so an
// accented letter in UTF-8 counts for two.
std::string tresoIdentifiantCompte(const Json& args) {
    const Json* v = json::find(args, "compteId");
    // The tests rely on short-circuit order: presence before the pointer is followed, then type
    // before the value is read as a string.
    if (!v || !v->is_string() || v->get<std::string>().empty() || v->get<std::string>().size() > kTresoIdentifiantMax)
        throw LanOperationRefused("Identifiant de compte invalide");
    return v->get<std::string>();
}

}  // namespace

// Each operation added directly here has two halves to keep in step: registry.add gives its name,
// right and handler, and a declaration further down names the stored record it creates or acts on,
// or says that it has none. A new operation needs both, with the same argument names in each.
void registerTresorerieLanOperations(LanOperationRegistry& registry) {
    // Storing or changing an operation by hand is the treasury's right to
    // enter one, as on the server's own screens; who entered it is the caller
    // (a machine's till user), and a change keeps who first entered it.
    // A hand entry is a draft, unreconciled, whatever the copy sent says: only
    // an approval, a payment or the cash desk validates an operation and moves
    // a balance, each by its own operation and right. A new entry is
    // numbered here, once for the key, whatever number the copy carries.
    registry.add(kOpAjouterOperation, LanOperationRight::feature("tresorerie", "creer_operation"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     OperationTresorerie o = OperationTresorerie::fromJson(a.at("operation"));
                     // The date is judged against the clock read on this machine, and before a
                     // number is asked for, so an entry refused for its date never reaches
                     // generateNumeroOperation.
                     if (const auto hors = operationDateHorsDuFormulaire(o.dateOperation, MongoSyncService::now()))
                         throw LanOperationRefused(*hors);
                     // Its number is the server's: a draft edited keeps the one it got.
                     const auto stockee = t.getOperationById(o.id);
                     o.numero = stockee ? stockee->numero : t.generateNumeroOperation();
                     // Id and name are replaced together. If the name is missing it becomes empty,
                     // so the caller's id is never stored beside another person's name from the
                     // copy sent.
                     if (const auto auteur = json::optString(a, "userId"); auteur && !auteur->empty()) {
                         o.createdBy = *auteur;
                         o.createdByName = json::stringOr(a, "userName", "");
                     }
                     o.statut = StatutOperation::brouillon;
                     o.estRapprochee = false;
                     o.dateRapprochement.reset();
                     // The flag, the date and the settlement id form one state and are cleared
                     // together. A reglementId left on a draft would still count as naming that
                     // settlement, and the list of settlements to pair leaves out those an
                     // operation names.
                     o.reglementId.reset();
                     t.addOperation(o, AjoutOperation{.sansEcriture = a.value("sansEcriture", false)});
                     return Json::object();
                 }));
    registry.add(kOpCreerCompte, LanOperationRight::feature("tresorerie", "creer_compte"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     // The answer is built from what creerCompte returns, not from the account
                     // sent, so the client sees the number and default mark given by the server.
                     return Json{{"compte", t.creerCompte(CompteTresorerie::fromJson(a.at("compte"))).toJson()}};
                 }));
    // Either right is enough: someone allowed to close the cash desk but not to create accounts
    // must still get an account to close on.
    registry.add(kOpCreerCompteDefaut,
                 LanOperationRight::anyOf({LanOperationRight::feature("pos", "caisse_fermer"),
                                           LanOperationRight::feature("tresorerie", "creer_compte")}),
                 tresorerieRegle([](TresorerieService& t, const Json&) {
                     return Json{{"compte", t.compteDefautOuCree().toJson()}};
                 }));
    registry.add(kOpSupprimerCompte, LanOperationRight::feature("tresorerie", "supprimer_compte"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     return Json{{"supprime", t.supprimerCompte(tresoIdentifiantCompte(a))}};
                 }));
    registry.add(kOpApprouverVirement, LanOperationRight::feature("tresorerie", "gerer_comptes"), tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.approuverDemandeVirement(OperationTresorerie::fromJson(a.at("demande")),
                                                json::stringOr(a, "userId", ""), json::stringOr(a, "userName", ""));
                     return Json::object();
                 }));
    registry.add(kOpEnregistrerPaiement, LanOperationRight::anyOf({LanOperationRight::feature("tresorerie", "enregistrer_encaissement"), LanOperationRight::feature("tresorerie", "enregistrer_decaissement"), LanOperationRight::feature("facturation_devis", "enregistrer_paiement")}), tresorerieRegle([](TresorerieService& t, const Json& a) {
                     const auto reference = json::optString(a, "reference");
                     const double montant = json::requireDouble(a, "montant");
                     const std::string idPaiement = json::requireString(a, "idPaiement");
                     // An empty id is refused before the direction is chosen, since both the
                     // cash-in and the cash-out pass it on to identify the payment.
                     if (idPaiement.empty()) throw std::runtime_error("Identifiant de paiement manquant");
                     // A missing encaissement means a cash-in. The mode is read only on that side,
                     // and a missing or unknown name falls back to especes; with encaissement
                     // false, a mode of "virement" is ignored. Mind the argument order: montant
                     // comes before reference in the first call and after it in the second.
                     if (a.value("encaissement", true))
                         t.enregistrerEncaissement(
                             json::requireString(a, "compteId"), json::stringOr(a, "userId", ""),
                             json::stringOr(a, "userName", ""), json::requireString(a, "factureId"),
                             enumFromNameOr(json::stringOr(a, "mode", "especes"), facturation::ModeReglement::especes),
                             montant, reference, idPaiement);
                     else
                         t.enregistrerDecaissement(json::requireString(a, "compteId"), json::stringOr(a, "userId", ""),
                                                   json::stringOr(a, "userName", ""),
                                                   json::requireString(a, "factureId"), reference, montant,
                                                   idPaiement);
                     return Json::object();
                 }));
    // The invoice paid and the account moved, read as stored in the payment's transaction.
    registry.actsOn(kOpEnregistrerPaiement,
                    {.collection = "factures", .idArgument = "factureId", .missing = "Facture non trouvée",
                     .stateField = "statut",
                     .states = {kEtatsFacturePayables.begin(), kEtatsFacturePayables.end()},
                     .wrongState = kFactureNonPayable});
    // A payment has two records, hence a second declaration for the same operation. The account
    // carries no state condition, unlike the invoice: it only has to be found.
    registry.actsOn(kOpEnregistrerPaiement,
                    {.collection = "comptes_tresorerie", .idArgument = "compteId", .missing = "Compte non trouvé"});
    registry.add(kOpRapprocher, LanOperationRight::feature("tresorerie", "rapprocher"), tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.rapprocher(json::requireString(a, "operationId"), json::requireString(a, "reglementId"));
                     return Json::object();
                 }));
    // A hand-entered draft's life: its validation moves the account like a
    // transfer's approval, with the same right; its cancellation and deletion
    // are the entering right's. The stored copy decides, never the caller's.
    registry.add(kOpValiderOperation, LanOperationRight::feature("tresorerie", "gerer_comptes"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.validerOperation(json::requireString(a, "operationId"));
                     return Json::object();
                 }));
    registry.add(kOpAnnulerOperation, LanOperationRight::feature("tresorerie", "creer_operation"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.annulerOperation(json::requireString(a, "operationId"));
                     return Json::object();
                 }));
    registry.add(kOpSupprimerOperation, LanOperationRight::feature("tresorerie", "creer_operation"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     return Json{{"supprime", t.supprimerOperation(json::requireString(a, "operationId"))}};
                 }));
    registry.add(kOpModifierBrouillon, LanOperationRight::feature("tresorerie", "creer_operation"),
                 tresorerieRegle([](TresorerieService& t, const Json& a) {
                     // When modifications is absent, find gives a null pointer and the service
                     // receives a null Json; the pointer must not be followed without this test.
                     const Json* modifications = json::find(a, "modifications");
                     return Json{{"operation", t.modifierBrouillon(json::requireString(a, "operationId"),
                                                                   modifications ? *modifications : Json())
                                                   .toJson()}};
                 }));
    // The customer account deposit registers itself through its own function; calling it here lets
    // one call to registerTresorerieLanOperations cover it too.
    registerDepotCompteClientLanOperation(registry);
    registry.add(kOpDissocier, LanOperationRight::feature("tresorerie", "dissocier_rapprochement"), tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.dissocierRapprochement(json::requireString(a, "operationId"));
                     return Json::object();
                 }));
    // A hand entry is a new draft, unreconciled, entered by the caller: never
    // a stored operation rewritten under its id.
    // A hand entry is made now by the user signed in; its reconciliation is a
    // later step; its number and state are the operation's.
    lanRecordServerFields({.collection = "operations_tresorerie", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .laterSteps = {"dateRapprochement"},
                           .changedAt = {"updatedAt"},
                           .byOperation = {"numero", "statut", "estRapprochee", "reglementId", "montantSigne"},
                           .userFields = {"dateOperation", "montant", "reference"}});
    // Two pairs of close names have opposite owners: numeroCompte and soldeInitial are typed by
    // the user, while numero and soldeCourant are set by operations.
    lanRecordServerFields({.collection = "comptes_tresorerie", .madeAt = {"createdAt"}, .changedAt = {"updatedAt"},
                           .byOperation = {"numero", "soldeCourant"},
                           .userFields = {"numeroCompte", "numeroTelephone", "soldeInitial", "statut"}});
    // The id is read inside the nested object, at operation.id. The server fields and actor fields
    // repeat what the handler above forces on the entry, so a change to the draft state or to the
    // author fields has to be made in both places.
    lanOperationCreates(registry, kOpAjouterOperation,
                        {.collection = "operations_tresorerie", .idArgument = "operation.id",
                         .exists = "Cette opération de trésorerie existe déjà",
                         .serverFields = {{"statut", "brouillon"}, {"estRapprochee", false}},
                         .actorField = "createdBy", .actorNameField = "createdByName"});
    lanOperationCreates(registry, kOpCreerCompte,
                        {.collection = "comptes_tresorerie", .idArgument = "compte.id",
                         .exists = "Ce compte de trésorerie existe déjà", .whenGiven = true});
    // The call's arguments are empty, so there is no id to look up; a written reason stands in
    // place of a record.
    lanOperationActsOnNoRecord(registry, kOpCreerCompteDefaut,
                               "le compte par défaut, trouvé ou créé par le service sous un identifiant qu'il tire");
    registry.actsOn(kOpSupprimerCompte,
                    {.collection = "comptes_tresorerie", .idArgument = "compteId", .missing = "Compte non trouvé"});
    // The id sits inside the request sent, at demande.id, which is why this one cannot share the
    // operation record declared just below.
    registry.actsOn(kOpApprouverVirement, {.collection = "operations_tresorerie", .idArgument = "demande.id",
                                           .missing = "Opération introuvable"});
    // Shared by the five operations that only need the stored operation to exist under
    // operationId, the same argument name their handlers read.
    const LanOperationRecord operation{.collection = "operations_tresorerie", .idArgument = "operationId",
                                       .missing = "Opération introuvable"};
    registry.actsOn(kOpRapprocher, operation);
    registry.actsOn(kOpRapprocher,
                    {.collection = "reglements", .idArgument = "reglementId", .missing = "Règlement introuvable"});
    registry.actsOn(kOpDissocier, operation);
    registry.actsOn(kOpValiderOperation, operation);
    registry.actsOn(kOpAnnulerOperation, operation);
    registry.actsOn(kOpSupprimerOperation, operation);
    // Adds a state and an owner to the plain existence check. Take a draft whose createdBy is u1:
    // u1 may edit it, u2 holding only creer_operation gets the notYours text, and u2 holding
    // gerer_comptes may edit it. Once the stored statut is validee, u1 is refused as well, with
    // wrongState.
    registry.actsOn(kOpModifierBrouillon,
                    {.collection = "operations_tresorerie", .idArgument = "operationId",
                     .missing = "Opération introuvable", .stateField = "statut", .states = {"brouillon"},
                     .wrongState = "Seules les opérations brouillon peuvent être modifiées.", .ownerField = "createdBy",
                     .othersRight = LanOperationRight::anyOf({LanOperationRight::administrator(),
                                                              LanOperationRight::feature("tresorerie", "gerer_comptes")}),
                     .notYours = "Ce brouillon n'est pas le vôtre : seul son auteur, ou qui valide les opérations, "
                                 "le modifie"});
}

// The calling side of the handlers above: sends the operation through the repository under its
// key, returns the answer as it comes, and turns a refusal back into the kind of exception the
// treasury service itself throws.
Json tresorerieSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        // Catch clauses are tried in order, so this one has to stay first: were this type a kind
        // of LanOperationRefused, the next clause would flatten it into an ordinary refusal.
        throw;  // the caller's pending action hears that it is done
    } catch (const LanOperationRefused& e) {
        // The reverse of the conflict branch in tresorerieRegle: a detail that reads as a conflict
        // is thrown again as RecordPatchConflict, so an edit screen handles it alike on either
        // machine. Any other detail gives nothing here, and the refusal goes on as plain text.
        if (auto conflit = RecordPatchConflict::fromJson(e.detail())) throw *conflit;
        throw std::runtime_error(e.what());
    }
}

}  // namespace tavrin::tresorerie
