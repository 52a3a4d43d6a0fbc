// The server machine's side of the sales' operations asked by client
// machines: the same services as the server's own screens use, built on the
// server's database for the asking account.
#include "features/ventes/services/ventes_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

namespace {

constexpr const char* kVenteSansRefusDeDestockage =
    "Cette vente n'attend pas l'annulation d'un déstockage refusé";

// One operation's services, for one call: the acting account is the asker's.
struct VentesDuServeur {
    VentesDuServeur(IsarDatabaseService& base, const LanOperationCaller& caller, const Json& args)
        : db(base), acteur(users::acteurDeLOperation(base, caller)) {
        ventes.setServicesAval({&fs, &compta, &caisse});
        ventes.setActingUser([this] { return acteur; });
        // Tickets carry the asking till's code, not the server's.
        if (const auto code = json::optString(args, "codeAppareil")) ventes.setCodeAppareil(*code);
    }
    IsarDatabaseService& db;
    std::optional<users::User> acteur;
    comptabilite::ComptabiliteService compta{db};
    facturation::FacturationService fs{facturation::FacturationService::Options{.database = &db, .compta = &compta}};
    tresorerie::TresorerieService tresorerie{db, compta};
    MessagingService messaging{MessagingService::Options{}};
    CaisseNotices notices{db, messaging};
    CaisseService caisse{db, tresorerie, compta, notices, [this] { return acteur; }};
    EmplacementSessionService session{db};
    StockReservationService reservation{db, parametresStockes(db)};
    VentesService ventes{db, parametresStockes(db), session, reservation};
};

Json paiementsVersServeur(const std::vector<Paiement>& paiements) {
    Json out = Json::array();
    for (const auto& p : paiements) out.push_back(p.toJson());
    return out;
}

std::vector<Paiement> paiementsDuServeur(const Json& args, std::string_view cle) {
    std::vector<Paiement> out;
    if (const Json* a = json::find(args, cle); a && a->is_array())
        for (const auto& p : *a) out.push_back(Paiement::fromJson(p));
    return out;
}

// The sale's rules refuse with their own text; the client machine hears it as such.
// caissierDuDossier: the cashier named is whose session the operation acts
// on (declared with namesUser), not who acts.
LanOperationRegistry::Handler operationDesVentes(std::function<Json(VentesDuServeur&, const Json&)> f,
                                                 bool caissierDuDossier = false) {
    return [f = std::move(f), caissierDuDossier](IsarDatabaseService& db, const LanOperationCaller& caller,
                                                 const Json& args) {
        VentesDuServeur s(db, caller, args);
        // Who the sale, the session or the approval is recorded for.
        Json a = args;
        users::enregistrerAuNomDeLAppelant(a, caller, s.acteur, "userId", "userName");
        users::enregistrerAuNomDeLAppelant(a, caller, s.acteur, "approbateurId", "approbateurNom");
        if (!caissierDuDossier) users::enregistrerAuNomDeLAppelant(a, caller, s.acteur, "caissierId", "caissierNom");
        users::enregistrerAuNomDeLAppelant(a, caller, s.acteur, "fermeParId", "fermeParNom");
        try {
            return f(s, a);
        } catch (const PrixVenteChange& e) {
            throw LanOperationRefused(e.what(), e.detail());
        } catch (const VenteRefusee& e) {
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

Json avecVentesDuServeur(IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args,
                         const std::function<Json(VentesService&)>& f) {
    return operationDesVentes([&f](VentesDuServeur& s, const Json&) { return f(s.ventes); })(db, caller, args);
}

void registerVentesLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpValiderVente, LanOperationRight::feature("pos", "paiement_encaisser"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     std::vector<Paiement> nouveaux;
                     const Vente v = s.ventes.validerVente(
                         Vente::fromJson(a.at("vente")), json::optString(a, "commandeId"),
                         json::stringOr(a, "userId", ""), json::stringOr(a, "userName", ""), &nouveaux);
                     // The session that counted it in this transaction, for the till's top bar.
                     const auto session = s.caisse.getSessionActuelle(json::stringOr(a, "userId", ""));
                     return Json{{"vente", v.toJson()},
                                 {"paiementsNouveaux", paiementsVersServeur(nouveaux)},
                                 {"session", session ? session->toJson() : Json()}};
                 }));
    registry.add(kOpFinaliserVente, LanOperationRight::feature("stocks", "reception_livraison"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     const Vente v = s.ventes.finaliserVenteApresDestockage(json::requireString(a, "venteId"),
                                                                            json::stringOr(a, "approbateurId", ""),
                                                                            json::stringOr(a, "approbateurNom", ""));
                     return Json{{"vente", v.toJson()}};
                 }));
    registry.add(kOpAnnulerVente, LanOperationRight::feature("pos", "caisse_annuler_vente"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     const Vente v = s.ventes.annulerVente(
                         Vente::fromJson(a.at("vente")), json::optString(a, "raison"), json::stringOr(a, "userId", ""),
                         json::stringOr(a, "userName", ""), a.value("clientARembourse", false));
                     return Json{{"vente", v.toJson()}};
                 }));
    registry.add(kOpAnnulerVenteRefusDestockage, LanOperationRight::feature("stocks", "reception_livraison"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     const auto& u = s.acteur;
                     if (!u || !(u->isAdmin || u->hasFeaturePermission("stocks", "reception_livraison")))
                         throw VenteRefusee(kPermissionRefusee);
                     // Only the sale whose destocking request the keeper refused.
                     const std::string venteId = a.at("vente").at("id").get<std::string>();
                     bool refusee = false;
                     for (const auto& m : s.db.getMouvementsStockByTypeAndStatut(
                              stocks::TypeMouvement::sortie, stocks::StatutDemande::demandeDestockageRejetee))
                         refusee = refusee || m.venteId == std::optional<std::string>(venteId);
                     if (!refusee) throw VenteRefusee(kVenteSansRefusDeDestockage);
                     const Vente v = s.ventes.annulerVenteApresRefusDestockage(
                         Vente::fromJson(a.at("vente")), json::optString(a, "raison"), json::stringOr(a, "userId", ""),
                         json::stringOr(a, "userName", ""));
                     return Json{{"vente", v.toJson()}};
                 }));
    // Opening and closing: the stored part only; the asking machine sends
    // the administrators' notice once the answer reaches it.
    registry.add(kOpCaisseOuvrir, LanOperationRight::feature("pos", "caisse_ouvrir"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     const SessionCaisse session = s.caisse.appliquerOuverture(
                         json::requireString(a, "caissierId"), json::stringOr(a, "caissierNom", ""),
                         json::optDouble(a, "fondCaisse").value_or(0));
                     return Json{{"session", session.toJson()}};
                 }));
    // The session closed is the one named by its id, else the open session
    // of the cashier named (hers, or anyone's for an administrator).
    registry.add(kOpCaisseFermer, LanOperationRight::feature("pos", "caisse_fermer"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     const SessionCaisse session = s.caisse.appliquerFermeture(
                         json::stringOr(a, "caissierId", ""), json::optString(a, "compteVersementId"),
                         json::stringOr(a, "fermeParId", ""), json::stringOr(a, "fermeParNom", ""),
                         json::optDouble(a, "montantReportANouveau"), json::optDouble(a, "fondCaisseFinal").value_or(0),
                         json::optDouble(a, "montantVerse"), json::optString(a, "noteFermeture"),
                         json::optString(a, "sessionId"));
                     return Json{{"session", session.toJson()}};
                 }, /*caissierDuDossier=*/true));
    registry.add(kOpCaisseEnregistrerVente, LanOperationRight::feature("pos", "paiement_encaisser"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     s.caisse.enregistrerVente(Vente::fromJson(a.at("vente")), json::optString(a, "caissierId"));
                     const auto session = s.caisse.getSessionActuelle(json::optString(a, "caissierId"));
                     return Json{{"session", session ? session->toJson() : Json()}};
                 }));
    registry.add(kOpCaissePaiementsAjoutes, LanOperationRight::feature("pos", "paiement_encaisser"), operationDesVentes([](VentesDuServeur& s, const Json& a) {
                     s.caisse.enregistrerPaiementsAjoutes(Vente::fromJson(a.at("vente")),
                                                          paiementsDuServeur(a, "ajoutes"),
                                                          json::optString(a, "caissierId"));
                     const auto session = s.caisse.getSessionActuelle(json::optString(a, "caissierId"));
                     return Json{{"session", session ? session->toJson() : Json()}};
                 }));
    // The records the operations name, read as stored in their own transaction.
    const LanOperationRecord venteAnnulable{
        .collection = "ventes", .idArgument = "vente.id", .missing = "Vente introuvable", .stateField = "statut",
        .states = {"validee", "payee", "enAttenteDestockage", "annulee"},
        .wrongState = "Cette vente n'est pas dans un état qui permet son annulation"};
    registry.actsOn(kOpAnnulerVente, venteAnnulable);
    registry.actsOn(kOpAnnulerVenteRefusDestockage,
                    {.collection = "ventes", .idArgument = "vente.id", .missing = "Vente introuvable",
                     .stateField = "statut", .states = {"enAttenteDestockage"},
                     .wrongState = kVenteSansRefusDeDestockage});
    registry.actsOn(kOpFinaliserVente, {.collection = "ventes", .idArgument = "venteId", .missing = "Vente introuvable"});
    // The validated sale is the till's cart under the id the till drew (its
    // retry names the same sale), or the stored sale it carries on: a parked
    // cart validated in place, a validated sale paid further. A cancelled
    // sale stays cancelled.
    // A sale is made when the server stores it, and each payment when the
    // server first takes it; a parked or partly paid sale keeps its own. Its
    // number, state, maker and validation are the validation's.
    lanRecordServerFields({.collection = "ventes", .madeAt = {"createdAt", "paiements[].date"},
                           .changedAt = {"updatedAt"},
                           .byOperation = {"reference", "statut", "date", "createdBy", "createdByName", "validatedBy",
                                           "validatedByName", "validatedAt", "pointsFideliteGagnes",
                                           "sessionCaisseId", "paiements[].sessionCaisseId", "montantHT", "montantTVA",
                                           "montantTTC", "lignes[].montantHT", "lignes[].montantTTC", "lignes[].tva"},
                           .userFields = {"remiseMontant", "paiements[].montant", "paiements[].reference"}});
    // A till names the session by its id only: the operations write it whole.
    lanRecordServerFields({.collection = "sessions_caisse",
                           .byOperation = {"reference", "statut", "dateOuverture", "dateFermeture", "caissierId",
                                           "caissierNom", "fermeParId", "fermeParNom", "updatedAt", "totalVentesTTC",
                                           "totalEspeces", "totalCB", "totalMobileMoney", "totalCheques",
                                           "totalVirements", "totalAvoirs"}});
    lanOperationCreates(registry, kOpValiderVente,
                        {.collection = "ventes", .idArgument = "vente.id",
                         .orStored = LanOperationRecord{.stateField = "statut",
                                                        .states = {"brouillon", "validee", "payee", "enAttenteDestockage"},
                                                        .wrongState = kVenteAnnulee},
                         // The cart's date is read with it; the validation dates the sale itself.
                         // A line's VAT rate is not: the validation takes it from the stored
                         // article, set menu or order line, as it does the line's price.
                         .askedFields = {"date"}});
    // The session opened is new: the service draws its id.
    lanOperationCreates(registry, kOpCaisseOuvrir,
                        {.collection = "sessions_caisse", .idArgument = "sessionId", .whenGiven = true});
    const LanOperationRecord sessionNommee{
        .collection = "sessions_caisse", .idArgument = "sessionId", .missing = "Caisse introuvable",
        .whenGiven = true, .stateField = "statut", .states = {"ouverte"},
        .wrongState = "Cette caisse est déjà clôturée", .ownerField = "caissierId",
        .othersRight = LanOperationRight::administrator(), .notYours = "Cette caisse n'est pas la vôtre"};
    for (const char* op : {kOpCaisseFermer, kOpCaisseEnregistrerVente, kOpCaissePaiementsAjoutes})
        registry.actsOn(op, sessionNommee);
    // The cashier a closing names is whose session it closes (the one who
    // closes is fermeParId): an administrator closes another's, a cashier
    // only her own.
    registry.namesUser(kOpCaisseFermer, {.argument = "caissierId", .names = {"caissierNom"},
                                         .othersRight = LanOperationRight::administrator(),
                                         .notYours = "Cette caisse n'est pas la vôtre"});
}

Json venteSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        if (auto prix = PrixVenteChange::depuisDetail(e.what(), e.detail())) throw *prix;
        throw VenteRefusee(e.what());
    }
}

}  // namespace tavrin::ventes
