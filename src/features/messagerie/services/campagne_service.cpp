/*
 * Chooses a campaign's recipients, fills in its message for each, sends it on the campaign's
 * channel and stores the outcome. The CampagneService methods check the user's right first, then
 * work on the local database when there is one, or otherwise run the matching LAN operation on the
 * server. The handlers in registerCampagneLanOperations call the same "Ici" helpers as the local
 * path, so both apply the same rules. A send compares the status and last send date the user saw
 * with the stored ones twice: before the first message and again when the outcome is recorded.
 */
#include "features/messagerie/services/campagne_service.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/messagerie/services/messaging_service.h"

namespace tavrin::messagerie {

namespace {

// Text is returned as it is and null as an empty string. Other values take their compact JSON
// form, so a number 42 reads "42".
std::string campagneTexteDe(const clients::ValeurChamp& v) {
    if (const auto* s = v.asString()) return *s;
    if (v.isNull()) return {};
    return json::dumpCompact(v.toJson());
}

// motif must not be empty, or the search would match at every position without end. The callers
// pass fixed placeholders.
void campagneRemplacerTout(std::string& texte, std::string_view motif, const std::string& valeur) {
    std::size_t pos = 0;
    while ((pos = texte.find(motif, pos)) != std::string::npos) {
        texte.replace(pos, motif.size(), valeur);
        // Resumes after the inserted text, so a value that itself contains the placeholder is not
        // expanded again, which would loop forever.
        pos += valeur.size();
    }
}

// Looks at the same first entry as campagnePremiereValeur, but tells a null entry from a stored
// text, which the returned string alone cannot do.
bool campagnePremiereValeurPresente(const clients::Client& client, std::string_view champ) {
    const auto* v = client.champsPersonnalises.find(champ);
    if (!v || !v->asMap() || v->asMap()->empty()) return false;
    return !v->asMap()->begin()->second.isNull();
}

}  // namespace

// Reads the first entry in the map's own order, whatever its key is. A missing field, one that is
// not a map, and an empty map all give an empty string.
std::string campagnePremiereValeur(const clients::Client& client, std::string_view champ) {
    const auto* v = client.champsPersonnalises.find(champ);
    if (!v || !v->asMap() || v->asMap()->empty()) return {};
    return campagneTexteDe(v->asMap()->begin()->second);
}

// Returns null when there is no address or when the first entry is not itself a map. The caller
// does not own the result and must use it only while the client is alive and unchanged.
const clients::MapChamps* campagnePremiereAdresse(const clients::Client& client) {
    const auto* v = client.champsPersonnalises.find("adresses");
    if (!v || !v->asMap() || v->asMap()->empty()) return nullptr;
    return v->asMap()->begin()->second.asMap();
}

// A group takes precedence: once groupeId is set, clientIds is not looked at. Without a group, an
// empty clientIds means all the clients, not none. The result follows the order of clients, so
// clientIds {"b", "a"} over clients a, b, c gives a, b.
std::vector<clients::Client> destinatairesCampagne(const Campagne& campagne,
                                                   const std::vector<clients::Client>& clients) {
    std::vector<clients::Client> out;
    // A client listed twice (a copy loaded twice) is still one recipient.
    std::set<std::string> vus;
    const auto garder = [&](const clients::Client& c) {
        // insert reports whether the identifier was new, so the first copy of a client is kept and
        // later ones are dropped.
        if (vus.insert(c.id).second) out.push_back(c);
    };
    if (campagne.groupeId) {
        for (const auto& c : clients)
            if (c.groupeId == campagne.groupeId) garder(c);
    } else if (campagne.clientIds.empty()) {
        for (const auto& c : clients) garder(c);
    } else {
        for (const auto& c : clients)
            if (std::find(campagne.clientIds.begin(), campagne.clientIds.end(), c.id) != campagne.clientIds.end())
                garder(c);
    }
    return out;
}

// Works on a copy, so the campaign's message stays a template for the next recipient. A
// placeholder whose value is missing is replaced by nothing, while one not listed here stays in
// the text as written.
std::string remplacerParametres(const std::string& message, const clients::Client& client) {
    std::string texte = message;
    const auto* adresse = campagnePremiereAdresse(client);
    // Gives an empty text both when the client has no address and when the address lacks the key,
    // so the calls below need no test of their own.
    const auto champAdresse = [&](std::string_view cle) -> std::string {
        if (!adresse) return {};
        const auto* v = adresse->find(cle);
        return v ? campagneTexteDe(*v) : std::string();
    };
    campagneRemplacerTout(texte, "{{nom}}", client.nom);
    campagneRemplacerTout(texte, "{{prenom}}", "");
    campagneRemplacerTout(texte, "{{telephone1}}", campagnePremiereValeur(client, "telephones"));
    campagneRemplacerTout(texte, "{{email}}", campagnePremiereValeur(client, "emails"));
    campagneRemplacerTout(texte, "{{adresse}}", champAdresse("complete"));
    campagneRemplacerTout(texte, "{{ville}}", champAdresse("ville"));
    campagneRemplacerTout(texte, "{{pays}}", champAdresse("pays"));
    return texte;
}

// Reaching someone takes both a contact value for the channel and the client's consent to that
// channel. Notifications need neither. envoyer passes over the clients refused here without
// counting an error.
bool destinataireJoignable(const clients::Client& client, CanalDiffusion canal) {
    switch (canal) {
    case CanalDiffusion::whatsapp: return campagnePremiereValeurPresente(client, "telephones") && client.accepteWhatsApp;
    case CanalDiffusion::email: return campagnePremiereValeurPresente(client, "emails") && client.accepteMail;
    case CanalDiffusion::sms: return campagnePremiereValeurPresente(client, "telephones") && client.accepteSMS;
    case CanalDiffusion::notification: return true;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return false;
}

// An instance given in the options replaces the shared one. The two accessors below follow the
// same rule.
IsarDatabaseService& CampagneService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
const MessagingService& CampagneService::messaging() const {
    return options_.messaging ? *options_.messaging : MessagingService::instance();
}
JournalOperationService& CampagneService::journal() const {
    return options_.journal ? *options_.journal : JournalOperationService::instance();
}

// A null user has no rights, so callers may pass one without testing it.
bool CampagneService::peut(const users::User* user, std::string_view featureKey) {
    return user && user->hasFeaturePermission(kMessagerieModule, featureKey);
}

// Once this returns, user is known not to be null; supprimer relies on that when it reads the
// user's id and name.
void CampagneService::exigerDroit(const users::User* user, std::string_view featureKey) {
    if (!peut(user, featureKey)) throw std::runtime_error(kMessagerieDroitRefuse);
}

namespace {

// modifier stamps this name on its patch and the LAN handler refuses a patch carrying another, so
// both must use this constant.
constexpr const char* kCampagnesCollection = "campagnes";

// Asks the database again at each call, so the checks below compare against what is stored now and
// not against the caller's copy.
std::optional<Campagne> campagneStockee(IsarDatabaseService& db, const std::string& id) {
    for (auto& c : db.getCampagnes())
        if (c.id == id) return std::move(c);
    return std::nullopt;
}

// Why the stored campaign no longer takes a send started from a copy whose
// status and last send were statutVu and dateEnvoiVue; empty when it does.
// Sent again, stopped or deleted since: another machine (or another send)
// got there first, and its outcome stands. A campaign the user saw stopped
// ("annulee", as stored data brings it) is sent like any other: only a stop
// that came after the user's reading refuses the send.
bool memeEnvoi(const std::optional<DateTime>& a, const std::optional<DateTime>& b) {
    // To the millisecond, as the LAN's texts carry it.
    return a && b ? a->millisecondsSinceEpoch() == b->millisecondsSinceEpoch() : !a && !b;
}

// The tests go from the most precise reason to the most general: deleted, stopped since, then a
// changed status or send date. For example, a copy read before the first send has no dateEnvoi;
// once another send has stored one, memeEnvoi is false and the last text is returned.
std::string refusEnvoiCampagne(const std::optional<Campagne>& stockee, StatutCampagne statutVu,
                               const std::optional<DateTime>& dateEnvoiVue) {
    if (!stockee) return "Cette campagne a été supprimée entre-temps";
    if (stockee->statut == StatutCampagne::annulee && statutVu != StatutCampagne::annulee)
        return "Cette campagne a été arrêtée entre-temps : elle ne peut plus être envoyée";
    if (stockee->statut != statutVu || !memeEnvoi(stockee->dateEnvoi, dateEnvoiVue))
        return "Cette campagne a été envoyée entre-temps sur un autre poste : elle n'est pas envoyée une seconde fois";
    return {};
}

// Creating the same identifier again writes nothing and returns the stored campaign, even if the
// given one differs. A repeated request therefore cannot overwrite later edits.
Campagne creerCampagneIci(IsarDatabaseService& db, const Campagne& c) {
    if (auto deja = campagneStockee(db, c.id)) return *deja;
    db.addCampagne(c);
    return c;
}

// Merges the changed fields into the record as it is stored now, so edits made elsewhere to other
// fields survive. The result is the campaign as written, which the caller should use in place of
// its own copy.
Campagne modifierCampagneIci(IsarDatabaseService& db, const RecordPatch& patch, const DateTime& maintenant) {
    auto stockee = campagneStockee(db, patch.id);
    if (!stockee) throw RecordPatchRefused("Cette campagne a été supprimée entre-temps");
    // Nothing changed means nothing written, so updatedAt keeps its value.
    if (patch.vide()) return *stockee;
    std::vector<RecordPatchConflit> conflits;
    Json fusion = fusionnerRecordPatch(stockee->toJson(), patch, campagnePatchSpec(), conflits);
    // Must come before the write: one conflicting field stops the whole patch, and the stored
    // campaign stays as it was.
    if (!conflits.empty()) throw RecordPatchConflict(std::move(conflits));
    // Set after the merge so that the time of this write wins over whatever the merged record
    // holds.
    fusion["updatedAt"] = json::value(maintenant);
    const Campagne ecrite = Campagne::fromJson(fusion);
    db.updateCampagne(ecrite);
    return ecrite;
}

void supprimerCampagneIci(IsarDatabaseService& db, const std::string& id) {
    // Deleting a campaign that is already gone does nothing, so a repeated delete is not an error.
    if (campagneStockee(db, id)) db.deleteCampagne(id);
}

Campagne enregistrerEnvoiIci(IsarDatabaseService& db, const std::string& id, StatutCampagne statutVu,
                             const std::optional<DateTime>& dateEnvoiVue, const DateTime& dateEnvoi, std::int64_t envoyes,
                             std::int64_t erreurs, const DateTime& maintenant) {
    const auto stockee = campagneStockee(db, id);
    // Checked again here because sending takes time and the stored campaign may have changed since
    // envoyer looked. An empty refusal also proves that stockee holds a value, which the copy
    // below depends on.
    if (const std::string refus = refusEnvoiCampagne(stockee, statutVu, dateEnvoiVue); !refus.empty())
        throw std::runtime_error(refus);
    // Only the send's outcome: whatever was edited meanwhile stays.
    const Campagne envoyee = stockee->copyWith(
        {.dateEnvoi = dateEnvoi, .envoyesCount = envoyes, .erreursCount = erreurs, .updatedAt = maintenant});
    db.updateCampagne(envoyee);
    return envoyee;
}

// The send a client machine started, as it saw the campaign.
Json argsEnvoiVu(const Campagne& vu) {
    // These keys are read by both the check and the recording handlers, where the status text goes
    // back through statutCampagneFromString. Renaming one here means renaming it there.
    return Json{{"campagneId", vu.id},
                {"statutVu", std::string(enumName(vu.statut))},
                {"dateEnvoiVue", json::value(vu.dateEnvoi)}};
}

// The server's answer of a campaign operation; its refusals come back with
// their texts, a conflict with its fields.
Json campagneSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationRefused& e) {
        // The detail is tried as a conflict first, so the caller of modifier catches the same
        // RecordPatchConflict whether the merge ran here or on the server. Other refusals become a
        // plain runtime_error with the server's text.
        if (auto conflit = RecordPatchConflict::fromJson(e.detail())) throw *conflit;
        throw std::runtime_error(e.what());
    }
}

}  // namespace

// The machine that edits uses this to build the patch and the one that stores uses it to merge, so
// a change here affects both steps. It is built once, on first use.
const RecordPatchSpec& campagnePatchSpec() {
    static const RecordPatchSpec spec{
        .gardes = {"statut", "envoyesCount", "erreursCount", "dateEnvoi", "createdAt"},
        .horodatage = {"updatedAt"},
        .listes = {{"clientIds", {.libelle = "Destinataire"}}},
        .libelles = {{"nom", "Nom"},
                     {"objet", "Objet"},
                     {"message", "Message"},
                     {"canal", "Canal"},
                     {"groupeId", "Groupe"},
                     {"dateProgrammee", "Date programmée"}}};
    return spec;
}

// The right is checked on this machine whichever path follows. The local path hands the work to
// creerCampagneIci, so a campaign whose identifier already exists is left as it is.
void CampagneService::creer(const users::User* user, const Campagne& campagne) {
    exigerDroit(user, "creer_campagne");
    if (!database().hasDatabase()) {
        campagneSurServeur(database(), kOpCreerCampagne, Json{{"campagne", campagne.toJson()}});
        return;
    }
    database().runBatchedSyncEvents([&] { creerCampagneIci(database(), campagne); });
}

Campagne CampagneService::modifier(const users::User* user, const Campagne& base, const Campagne& edite) {
    exigerDroit(user, "modifier_campagne");
    // Only the difference between base and edite travels. base must be the copy the user started
    // from: with a fresher one, someone else's change would look like an edit made by this user.
    const RecordPatch patch =
        RecordPatch::entre(kCampagnesCollection, base.id, base.toJson(), edite.toJson(), campagnePatchSpec());
    if (!database().hasDatabase())
        return Campagne::fromJson(
            campagneSurServeur(database(), kOpModifierCampagne, Json{{"patch", patch.toJson()}}).at("campagne"));
    // The clock can be supplied through the options. It is read only for a local write; on the
    // remote path the server's handler uses its own.
    const DateTime maintenant = options_.nowMongo ? options_.nowMongo() : MongoSyncService::now();
    return database().runBatchedSyncEvents([&] { return modifierCampagneIci(database(), patch, maintenant); });
}

void CampagneService::supprimer(const users::User* user, const Campagne& campagne) {
    exigerDroit(user, "supprimer_campagne");
    // Written before the delete and on both paths, while the name is still at hand in the caller's
    // copy.
    journal().logDelete("campagnes", campagne.id, user->id, user->fullName(), campagne.nom);
    if (!database().hasDatabase()) {
        campagneSurServeur(database(), kOpSupprimerCampagne, Json{{"campagneId", campagne.id}});
        return;
    }
    database().runBatchedSyncEvents([&] { supprimerCampagneIci(database(), campagne.id); });
}

// vu must be the campaign as it was when the send began, not a reloaded copy, since its status and
// dateEnvoi are what the stored campaign is compared with.
Campagne CampagneService::enregistrerEnvoi(const users::User* user, const Campagne& vu, const DateTime& dateEnvoi,
                                           std::int64_t envoyes, std::int64_t erreurs) {
    exigerDroit(user, "envoyer_campagne");
    if (!database().hasDatabase()) {
        // Extends the arguments of the earlier check with the outcome, so the server can repeat
        // that check before it writes.
        Json args = argsEnvoiVu(vu);
        args["dateEnvoi"] = json::value(dateEnvoi);
        args["envoyesCount"] = envoyes;
        args["erreursCount"] = erreurs;
        return Campagne::fromJson(campagneSurServeur(database(), kOpEnregistrerEnvoiCampagne, args).at("campagne"));
    }
    const DateTime maintenant = options_.nowMongo ? options_.nowMongo() : MongoSyncService::now();
    return database().runBatchedSyncEvents([&] {
        return enregistrerEnvoiIci(database(), vu.id, vu.statut, vu.dateEnvoi, dateEnvoi, envoyes, erreurs,
                                   maintenant);
    });
}

void registerCampagneLanOperations(LanOperationRegistry& registry) {
    const auto droit = [](const char* feature) { return LanOperationRight::feature(kMessagerieModule, feature); };
    // The rights are checked by the route, for the asking account.
    registry.add(kOpCreerCampagne, droit("creer_campagne"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     return Json{{"campagne", creerCampagneIci(db, Campagne::fromJson(args.at("campagne"))).toJson()}};
                 });
    registry.add(kOpModifierCampagne, droit("modifier_campagne"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     const RecordPatch patch = RecordPatch::fromJson(args.at("patch"));
                     // The patch comes from another machine, so its collection and mode are
                     // verified before the merge uses it.
                     if (patch.collection != kCampagnesCollection || patch.mode != RecordPatch::Mode::modifier)
                         throw LanOperationRefused("Modification de campagne invalide");
                     try {
                         return Json{{"campagne", modifierCampagneIci(db, patch, MongoSyncService::now()).toJson()}};
                     } catch (const RecordPatchConflict& e) {
                         // The conflict's fields travel in the refusal's detail, from which
                         // campagneSurServeur rebuilds the exception on the asking side.
                         throw LanOperationRefused(e.what(), e.toJson());
                     } catch (const RecordPatchRefused& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
    registry.add(kOpSupprimerCampagne, droit("supprimer_campagne"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     supprimerCampagneIci(db, json::requireString(args, "campagneId"));
                     return Json{{"supprime", true}};
                 });
    registry.addRead(kOpVerifierEnvoiCampagne, droit("envoyer_campagne"),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                         const std::string id = json::requireString(args, "campagneId");
                         // The refusal is returned as data, not thrown: an empty text tells
                         // envoyer to go ahead. An absent dateEnvoiVue stands for a campaign seen
                         // as never sent.
                         return Json{{"refus", refusEnvoiCampagne(
                                                   campagneStockee(db, id),
                                                   statutCampagneFromString(json::stringOr(args, "statutVu", "")),
                                                   json::optDate(args, "dateEnvoiVue"))}};
                     });
    registry.add(kOpEnregistrerEnvoiCampagne, droit("envoyer_campagne"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     // A missing date falls back to the server's current time below, and missing
                     // counts fall back to zero.
                     const auto dateEnvoi = json::optDate(args, "dateEnvoi");
                     try {
                         return Json{{"campagne",
                                      enregistrerEnvoiIci(db, json::requireString(args, "campagneId"),
                                                          statutCampagneFromString(json::stringOr(args, "statutVu", "")),
                                                          json::optDate(args, "dateEnvoiVue"), dateEnvoi ? *dateEnvoi : DateTime::now(),
                                                          args.value("envoyesCount", std::int64_t{0}),
                                                          args.value("erreursCount", std::int64_t{0}),
                                                          MongoSyncService::now())
                                          .toJson()}};
                     } catch (const std::runtime_error& e) {
                         // Keeps the reason given by enregistrerEnvoiIci, so the user reads the
                         // same text as with a local database.
                         throw LanOperationRefused(e.what());
                     }
                 });
    lanRecordServerFields({.collection = "campagnes", .madeAt = {"createdAt"}, .laterSteps = {"dateEnvoi"},
                           .changedAt = {"updatedAt"}, .byOperation = {"statut"},
                           .userFields = {"dateProgrammee"}});
    lanOperationCreates(registry, kOpCreerCampagne,
                        {.collection = "campagnes", .idArgument = "campagne.id", .exists = "Cette campagne existe déjà",
                         .whenGiven = true});
    registry.actsOn(kOpModifierCampagne,
                    {.collection = "campagnes", .idArgument = "patch.id", .missing = "Campagne introuvable"});
    // These three name the campaign by the same argument, unlike creation and modification, whose
    // identifier sits inside the record or the patch.
    for (const char* op : {kOpSupprimerCampagne, kOpVerifierEnvoiCampagne, kOpEnregistrerEnvoiCampagne})
        registry.actsOn(op, {.collection = "campagnes", .idArgument = "campagneId", .missing = "Campagne introuvable"});
}

// Sends to the recipients one by one, in the order given, and blocks until the end or a stop. The
// caller provides the list, for which destinatairesCampagne applies the campaign's own selection.
EnvoiCampagneResultat CampagneService::envoyer(const users::User* user, const Campagne& campagne,
                                               const std::vector<clients::Client>& destinataires,
                                               const std::function<void(int, int)>& progress,
                                               const std::atomic<bool>& stop) {
    exigerDroit(user, "envoyer_campagne");
    if (destinataires.empty()) throw std::runtime_error(kAucunDestinataire);
    // Nothing goes out for a campaign sent, stopped or deleted since the copy
    // was read: the server machine's stored campaign tells, not a cached copy.
    const std::string refus =
        database().hasDatabase()
            ? refusEnvoiCampagne(campagneStockee(database(), campagne.id), campagne.statut, campagne.dateEnvoi)
            : json::stringOr(campagneSurServeur(database(), kOpVerifierEnvoiCampagne, argsEnvoiVu(campagne)),
                             "refus", "");
    if (!refus.empty()) throw std::runtime_error(refus);
    const MessagingService& gateway = messaging();
    EnvoiCampagneResultat r;
    r.total = static_cast<int>(destinataires.size());
    for (const auto& client : destinataires) {
        // Tested between recipients only, so a message already being sent is finished first. An
        // interrupted send is still recorded below if at least one recipient was handled.
        if (stop.load()) {
            r.interrompu = true;
            break;
        }
        // Called before the work on each recipient, counting from 1: with three recipients it
        // receives (1, 3), (2, 3) and (3, 3).
        if (progress) progress(r.traites + 1, r.total);
        // Counted before the reachability test, so traites includes those passed over. With five
        // recipients, one unreachable and one failure, traites is 5, succes 3 and erreurs 1.
        ++r.traites;
        if (!destinataireJoignable(client, campagne.canal)) continue;
        const std::string texte = remplacerParametres(campagne.message, client);
        MessageResult sent;
        switch (campagne.canal) {
        case CanalDiffusion::whatsapp: sent = gateway.sendWhatsApp(client, texte, campagne.objet); break;
        case CanalDiffusion::email: sent = gateway.sendEmail(client, texte, campagne.objet); break;
        case CanalDiffusion::sms: sent = gateway.sendSMS(client, texte, campagne.objet); break;
        case CanalDiffusion::notification: sent = gateway.sendNotification(client, texte, campagne.objet); break;
        }
        // The conditional yields the counter itself, so the increment applies to the one chosen.
        ++(sent.success ? r.succes : r.erreurs);
    }
    // Nothing went out: the campaign keeps its former state.
    if (r.traites == 0) return r;
    // The date is taken after the loop, so it marks the end of the send. The original campagne is
    // passed on purpose, for the comparison with the stored one; if that was changed during the
    // loop, this throws although messages have gone out.
    r.enregistree = enregistrerEnvoi(user, campagne, DateTime::now(), r.succes, r.erreurs);
    return r;
}

}  // namespace tavrin::messagerie
