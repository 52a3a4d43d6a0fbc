#include "features/clients/services/champs_numeriques_client.h"
#include "features/clients/services/client_directory_lan_operations.h"

#include <algorithm>
#include <functional>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_clients_lan.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/client_rights.h"
#include "features/clients/screens/client_detail_transactions.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/date_time.h"
#include "platform/json.h"
#include "platform/text.h"

namespace tavrin::clients {

namespace {

// journalSiStocke: the journal given an entry with the record as stored, in
// the write and only when there is one to remove, so that a press again after
// a lost answer writes no second entry.
void cdloSupprimer(IsarDatabaseService& db, const std::string& id, const ClientSuppression& qui = {},
                   JournalOperationService* journalSiStocke = nullptr) {
    db.runInWriteTransaction([&] {
        if (journalSiStocke)
            if (const auto stocke = db.getClientById(id))
                journalSiStocke->logDelete("clients", id, qui.userId, qui.userName, stocke->nom);
        db.deleteClientModel(id);
        db.deleteContact(id);
    });
}

// A new client as an import row makes it: the fields the import reads from
// a row. The account's balance, the loyalty points, the purchase counters
// and the payer flag are the server's and start at nothing: a file never
// sets them.
Client cdloClientImporte(const Client& ligne) {
    Client c;
    c.id = ligne.id;
    c.code = ligne.code;
    c.createdAt = ligne.createdAt;
    c.createdBy = ligne.createdBy;
    c.createdByName = ligne.createdByName;
    c.nom = ligne.nom;
    c.remiseIndividuelleType = ligne.remiseIndividuelleType;
    c.remiseIndividuelleValeur = ligne.remiseIndividuelleValeur;
    c.couvertureTiers = ligne.couvertureTiers;
    c.accepteSMS = ligne.accepteSMS;
    c.accepteWhatsApp = ligne.accepteWhatsApp;
    c.accepteMail = ligne.accepteMail;
    c.actif = ligne.actif;
    c.groupeId = ligne.groupeId;
    c.tiersPayantId = ligne.tiersPayantId;
    c.champsPersonnalises = ligne.champsPersonnalises;
    c.updatedAt = ligne.updatedAt;
    return c;
}

// An import makes new groups and new clients only (its rows draw their ids):
// one already stored is refused, never written over.
void cdloImporter(IsarDatabaseService& db, const std::vector<Groupe>& groupes, const std::vector<Client>& clients) {
    db.runInWriteTransaction([&] {
        const auto stockes = db.getGroupes();
        for (const auto& g : groupes) {
            if (g.id.empty() || std::any_of(stockes.begin(), stockes.end(), [&](const Groupe& x) { return x.id == g.id; }))
                throw LanOperationRefused("Ce groupe existe déjà");
            // A group the import makes holds no discount of its own.
            Groupe nouveau = g;
            nouveau.pourcentageReduction = 0;
            nouveau.remiseDefaut = 0;
            nouveau.articleIds.clear();
            db.addGroupe(nouveau);
        }
        std::vector<Client> importes;
        importes.reserve(clients.size());
        for (const auto& c : clients) {
            if (c.id.empty() || db.getClientModelById(c.id)) throw LanOperationRefused("Ce client existe déjà");
            importes.push_back(cdloClientImporte(c));
        }
        db.saveClientsModelsBatch(importes);
    });
}

// An edited group is written as the patch of what its dialog changed, so
// that a field changed elsewhere meanwhile stays (or refuses the save when the
// dialog changed it too); a new one whole.
void cdloGroupe(IsarDatabaseService& db, const Groupe& g, const std::optional<RecordPatch>& patch,
                const std::vector<std::string>& entrants, const std::vector<std::string>& sortants) {
    db.runInWriteTransaction([&] {
        const auto groupes = db.getGroupes();
        const bool stocke = std::any_of(groupes.begin(), groupes.end(), [&](const Groupe& x) { return x.id == g.id; });
        if (patch) {
            appliquerModificationsIci(db, {*patch});
        } else if (!stocke) {  // a creation pressed again finds the first one stored
            // Made now, by the machine that stores it.
            Groupe nouveau = g;
            nouveau.createdAt = nouveau.updatedAt = MongoSyncService::now();
            db.addGroupe(nouveau);
        }
        for (const auto& id : entrants) {
            auto c = db.getClientModelById(id);
            if (!c || c->groupeId == g.id) continue;
            c->groupeId = g.id;
            db.updateClientModel(*c);
        }
        for (const auto& id : sortants) {
            auto c = db.getClientModelById(id);
            // A client another user moved elsewhere meanwhile stays there.
            if (!c || c->groupeId != g.id) continue;
            c->groupeId = std::nullopt;
            db.updateClientModel(*c);
        }
    });
}

void cdloSupprimerGroupe(IsarDatabaseService& db, const std::string& groupeId) {
    db.runInWriteTransaction([&] {
        for (auto c : db.getClientsByGroupeId(groupeId)) {
            c.groupeId = std::nullopt;
            db.updateClientModel(c);
        }
        db.deleteGroupe(groupeId);
    });
}

// What a creation may carry: a drawn identifier and a name of a sensible size.
void cdloBorner(const std::string& id, const std::string& nom, const char* quoi) {
    if (id.empty() || id.size() > 80) throw LanOperationRefused(std::string("Identifiant invalide pour ") + quoi);
    if (text::trim(nom).empty()) throw LanOperationRefused("Le nom est obligatoire");
    if (nom.size() > 200) throw LanOperationRefused("Le nom est trop long");
}

// Made once: the record of that id already stored (a first press whose
// answer was lost) is answered as it stands. ecrire completes and stores the
// new one, inside the write.
template <class R, class Lire, class Ecrire>
R cdloCreerUneFois(IsarDatabaseService& db, R r, const char* quoi, Lire lire, Ecrire ecrire) {
    cdloBorner(r.id, r.nom, quoi);
    R stocke;
    db.runInWriteTransaction([&] {
        if (auto deja = lire(r.id)) {
            stocke = *deja;
            return;
        }
        r.createdAt = r.updatedAt = MongoSyncService::now();
        ecrire(r);
        stocke = r;
    });
    return stocke;
}

Client cdloCreerClient(IsarDatabaseService& db, const Client& c) {
    return cdloCreerUneFois(
        db, c, "le client", [&](const std::string& id) { return db.getClientModelById(id); },
        [&](Client& n) {
            // Drawn here, in the write: two machines creating at once never
            // share a code, and a retry never draws a second one.
            n.code = Client::codeDeNumero(db.nextSequenceFacturation(LanClientsOperations::kClientCodeCounter));
            // The account and the counters move by sales and movements only.
            n.solde = 0;
            n.totalAchats = 0;
            n.nombreCommandes = 0;
            n.pointsFidelite = 0;
            n.updatedBy = n.createdBy;
            n.updatedByName = n.createdByName;
            db.addClientModel(n);
        });
}

TiersPayant cdloCreerTiersPayant(IsarDatabaseService& db, const TiersPayant& t) {
    return cdloCreerUneFois(
        db, t, "le tiers payant", [&](const std::string& id) { return db.getTiersPayantById(id); },
        [&](TiersPayant& n) { db.addTiersPayant(n); });
}

void cdloMessage(IsarDatabaseService& db, Message m) {
    if (m.id.empty() || m.id.size() > 80) throw LanOperationRefused("Identifiant de message invalide");
    if (text::trim(m.contenu).empty()) throw LanOperationRefused("Veuillez entrer un message");
    if (m.contenu.size() > 20000 || (m.objet && m.objet->size() > 500))
        throw LanOperationRefused("Message trop long");
    db.runInWriteTransaction([&] {
        if (!db.getClientModelById(m.clientId)) throw LanOperationRefused("Ce client n'existe plus");
        for (const auto& x : db.getMessagesByClient(m.clientId))
            if (x.id == m.id) return;
        m.statut = MessageStatut::envoye;
        m.dateEnvoi = MongoSyncService::now();
        m.dateLecture = std::nullopt;
        db.addMessage(m);
    });
}

void cdloSupprimerTiersPayants(IsarDatabaseService& db, const std::vector<std::string>& ids) {
    db.runInWriteTransaction([&] {
        for (const auto& id : ids)
            if (db.getTiersPayantById(id)) db.deleteTiersPayant(id);
    });
}

void cdloSupprimerRegle(IsarDatabaseService& db, const std::string& id) {
    db.runInWriteTransaction([&] {
        for (const auto& r : db.getAllReglesCouverture())
            if (r.id == id) db.deleteRegleCouverture(id);
    });
}

// The author a client machine names for a creation: its signed-in user, or
// the asking account itself (the route wrote it in). A payer's author is a
// plain text, a client's an optional one.
std::optional<std::string> cdloTexte(const std::optional<std::string>& v) { return v; }
std::optional<std::string> cdloTexte(const std::string& v) {
    return v.empty() ? std::nullopt : std::optional<std::string>(v);
}

template <class R>
void cdloAuteur(R& r, const Json& args) {
    if (const Json* id = json::find(args, "createdBy"); id && id->is_string()) r.createdBy = id->get<std::string>();
    if (const Json* nom = json::find(args, "createdByName"); nom && nom->is_string())
        r.createdByName = nom->get<std::string>();
}

template <class R>
Json cdloCreationArgs(const char* cle, const R& r) {
    Json args{{cle, r.toJson()}};
    if (const auto id = cdloTexte(r.createdBy)) args["createdBy"] = *id;
    if (const auto nom = cdloTexte(r.createdByName)) args["createdByName"] = *nom;
    return args;
}

// The server checks the right itself: a client machine's controls are not a guard.
void cdloExiger(IsarDatabaseService& db, const LanOperationCaller& caller,
                const std::function<bool(const users::User&)>& droit) {
    const auto acteur = users::acteurDeLOperation(db, caller);
    if (!acteur || !(acteur->isAdmin || droit(*acteur)))
        throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
}

bool cdloDroitTiersPayants(const users::User& u, const char* feature) {
    return u.hasFeaturePermission("tiers_payants", feature);
}

const Json& cdloObjet(const Json& args, const char* key, const char* manquant) {
    const Json* o = json::find(args, key);
    if (!o || !o->is_object()) throw LanOperationRefused(manquant);
    return *o;
}

std::vector<std::string> cdloIds(const Json& args, const char* key) {
    std::vector<std::string> out;
    const Json* list = json::find(args, key);
    if (!list || !list->is_array()) throw std::runtime_error(std::string("Liste manquante: ") + key);
    for (const auto& j : *list) {
        if (!j.is_string()) throw std::runtime_error(std::string("Identifiant invalide dans ") + key);
        out.push_back(j.get<std::string>());
    }
    return out;
}

template <class T>
std::vector<T> cdloList(const Json& args, const char* key) {
    std::vector<T> out;
    const Json* list = json::find(args, key);
    if (!list || !list->is_array()) throw std::runtime_error(std::string("Liste manquante: ") + key);
    out.reserve(list->size());
    for (const auto& j : *list) out.push_back(T::fromJson(j));
    return out;
}

// A record as a client machine sends it for a creation the server stamps
// (cdloCreerUneFois, a new group): its stamps blank, so that a press again
// of the same action sends the same arguments whatever the clock says.
template <class R>
R cdloSansHorodatage(R r) {
    r.createdAt = r.updatedAt = DateTime();
    return r;
}

template <class T>
Json cdloJson(const std::vector<T>& list) {
    Json out = Json::array();
    for (const auto& x : list) out.push_back(x.toJson());
    return out;
}

}  // namespace

LanOperationRight clientImportRight() {
    return LanOperationRight::anyOf(
        {LanOperationRight::feature("clients", "importer"), LanOperationRight::feature("crm_clients", "importer")});
}

void registerClientDirectoryLanOperations(LanOperationRegistry& registry) {
    // The directory's purchases, one answer for the whole list rather than a
    // client machine reading every sale and invoice.
    registry.addRead(kReadAchatsClients,
                     LanOperationRight::anyOf({LanOperationRight::module("clients"), LanOperationRight::module("crm_clients")}),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json&) {
                         Json achats = Json::object();
                         for (const auto& [id, montant] : achatsDesClients(db)) achats[id] = montant;
                         return Json{{"achats", std::move(achats)}};
                     });
    lanOperationActsOnNoRecord(registry, kReadAchatsClients, "lecture des achats calculés de chaque client");
    registry.add(kOpSupprimerClientAnnuaire, LanOperationRight::anyOf({LanOperationRight::feature("clients", "supprimer"), LanOperationRight::feature("crm_clients", "supprimer")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The server checks the right itself: a client machine's controls are not a guard.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !mayOnClients(*acteur, "supprimer"))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const std::string id = json::requireString(args, "clientId");
        if (id.empty() || id.size() > 80) throw LanOperationRefused("Identifiant de client invalide");
        try {
            cdloSupprimer(db, id,
                          {.userId = json::stringOr(args, "userId", ""), .userName = json::stringOr(args, "userName", "")},
                          &JournalOperationService::instance());
        } catch (const std::invalid_argument& e) {
            throw LanOperationRefused(e.what());
        }
        return Json{{"clientId", id}};
    });
    registry.add(kOpEnregistrerGroupeAnnuaire, LanOperationRight::feature("clients", "gerer_groupes"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || acteur->hasFeaturePermission("clients", "gerer_groupes")))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const Json* g = json::find(args, "groupe");
        if (!g) throw std::runtime_error("Groupe manquant");
        const Groupe groupe = Groupe::fromJson(*g);
        std::optional<RecordPatch> patch;
        if (const Json* p = json::find(args, "patch"); p && p->is_object()) {
            patch = RecordPatch::fromJson(*p);
            // A change of the group it names, never its removal nor another record.
            if (patch->collection != patch_collections::kGroupes || patch->id != groupe.id ||
                patch->mode != RecordPatch::Mode::modifier)
                throw LanOperationRefused("Modification d'un autre enregistrement que le groupe");
        }
        try {
            cdloGroupe(db, groupe, patch, cdloIds(args, "entrants"), cdloIds(args, "sortants"));
        } catch (const RecordPatchConflict& e) {
            throw LanOperationRefused(e.what(), e.toJson());
        } catch (const RecordPatchRefused& e) {
            throw LanOperationRefused(e.what());
        }
        return Json{{"groupeId", groupe.id}};
    });
    registry.add(kOpSupprimerGroupeAnnuaire, LanOperationRight::feature("clients", "gerer_groupes"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !(acteur->isAdmin || (acteur->hasFeaturePermission("clients", "gerer_groupes") &&
                                             mayOnClients(*acteur, "supprimer"))))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const std::string id = json::requireString(args, "groupeId");
        cdloSupprimerGroupe(db, id);
        return Json{{"groupeId", id}};
    });
    registry.add(kOpCreerClientAnnuaire,
                 LanOperationRight::anyOf({LanOperationRight::feature("clients", "creer"),
                                           LanOperationRight::feature("crm_clients", "creer"),
                                           LanOperationRight::feature("pos", "pos_client_creer")}),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        cdloExiger(db, caller, [](const users::User& u) {
            return mayOnClients(u, "creer") || u.hasFeaturePermission("pos", "pos_client_creer");
        });
        Json demande = cdloObjet(args, "client", "Client manquant");
        try {
            lireChampsNumeriquesDuClient(db, demande, nullptr);
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
        Client client = Client::fromJson(demande);
        cdloAuteur(client, args);
        return cdloCreerClient(db, client).toJson();
    });
    registry.add(kOpCreerTiersPayant, LanOperationRight::feature("tiers_payants", "creer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        cdloExiger(db, caller, [](const users::User& u) { return cdloDroitTiersPayants(u, "creer"); });
        TiersPayant tiers = TiersPayant::fromJson(cdloObjet(args, "tiersPayant", "Tiers payant manquant"));
        cdloAuteur(tiers, args);
        return cdloCreerTiersPayant(db, tiers).toJson();
    });
    registry.add(kOpEnregistrerMessageClient, LanOperationRight::feature("clients", "envoyer_message"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        cdloExiger(db, caller, [](const users::User& u) { return u.hasFeaturePermission("clients", "envoyer_message"); });
        const Message message = Message::fromJson(cdloObjet(args, "message", "Message manquant"));
        cdloMessage(db, message);
        return Json{{"messageId", message.id}};
    });
    registry.add(kOpSupprimerTiersPayants, LanOperationRight::feature("tiers_payants", "supprimer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        cdloExiger(db, caller, [](const users::User& u) { return cdloDroitTiersPayants(u, "supprimer"); });
        const auto ids = cdloIds(args, "ids");
        if (ids.size() > 10000) throw LanOperationRefused("Trop de tiers payants à la fois");
        cdloSupprimerTiersPayants(db, ids);
        return Json{{"supprimes", ids.size()}};
    });
    registry.add(kOpSupprimerRegleCouverture, LanOperationRight::feature("tiers_payants", "modifier"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        cdloExiger(db, caller, [](const users::User& u) { return cdloDroitTiersPayants(u, "modifier"); });
        const std::string id = json::requireString(args, "regleId");
        cdloSupprimerRegle(db, id);
        return Json{{"regleId", id}};
    });
    // New records never land on stored ones, and a new client's account
    // figures start at nothing: they move only through their operations.
    // A client's figures are its sales' and payments'; its code is drawn by
    // the server.
    lanRecordServerFields({.collection = "clients", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .changedAt = {"updatedAt"},
                           .byOperation = {"code", "solde", "pointsFidelite", "totalAchats", "nombreCommandes",
                                           "updatedBy", "updatedByName"},
                           .userFields = {"numeroCarteFidelite"}});
    lanRecordServerFields({.collection = "groupes_clients", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .changedAt = {"updatedAt"},
                           .byOperation = {"updatedBy", "updatedByName"}});
    lanRecordServerFields({.collection = "tiers_payants", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .changedAt = {"updatedAt"},
                           .byOperation = {"updatedBy", "updatedByName"},
                           .userFields = {"code", "numeroConvention"}});
    lanOperationCreates(registry, kOpCreerClientAnnuaire,
                        {.collection = "clients", .idArgument = "client.id", .exists = "Ce client existe déjà",
                         .whenGiven = true,
                         .serverFields = {{"solde", 0}, {"pointsFidelite", 0}, {"totalAchats", 0},
                                          {"nombreCommandes", 0}}});
    lanOperationCreates(registry, kOpCreerTiersPayant,
                        {.collection = "tiers_payants", .idArgument = "tiersPayant.id",
                         .exists = "Ce tiers payant existe déjà", .whenGiven = true});
    lanOperationCreates(registry, kOpEnregistrerMessageClient,
                        {.collection = "messages", .idArgument = "message.id", .exists = "Ce message existe déjà",
                         .whenGiven = true});
    registry.actsOn(kOpSupprimerClientAnnuaire,
                    {.collection = "clients", .idArgument = "clientId", .missing = "Client introuvable"});
    registry.actsOn(kOpSupprimerGroupeAnnuaire,
                    {.collection = "groupes_clients", .idArgument = "groupeId", .missing = "Groupe introuvable"});
    registry.actsOn(kOpSupprimerTiersPayants,
                    {.collection = "tiers_payants", .idArgument = "ids[]", .missing = "Tiers payant introuvable"});
    registry.actsOn(kOpSupprimerRegleCouverture, {.collection = "regles_couverture", .idArgument = "regleId",
                                                  .missing = "Règle de couverture introuvable"});
    registry.add(kOpImporterClientsAnnuaire, clientImportRight(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The import's group creations run under the import right too.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || !mayOnClients(*acteur, "importer"))
            throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
        const auto groupes = cdloList<Groupe>(args, "groupes");
        const auto clients = cdloList<Client>(args, "clients");
        cdloImporter(db, groupes, clients);
        return Json{{"clients", clients.size()}, {"groupes", groupes.size()}};
    });
    // An import makes new clients and groups, under the ids its rows drew
    // (kept across a press again, which its key answers): a stored one is
    // refused. A group's edit names the stored group by its patch; a new
    // group stored already is the same creation pressed again.
    lanOperationCreates(registry, kOpImporterClientsAnnuaire,
                        {.collection = "clients", .idArgument = "clients[].id", .exists = "Ce client existe déjà",
                         .actorField = "createdBy", .actorNameField = "createdByName", .askedFields = {"code"}});
    lanOperationCreates(registry, kOpImporterClientsAnnuaire,
                        {.collection = "groupes_clients", .idArgument = "groupes[].id",
                         .exists = "Ce groupe existe déjà", .whenGiven = true, .actorField = "createdBy",
                         .actorNameField = "createdByName"});
    registry.actsOn(kOpEnregistrerGroupeAnnuaire, {.collection = "groupes_clients", .idArgument = "patch.id",
                                                   .missing = "Ce groupe a été supprimé entre-temps", .whenGiven = true});
    lanOperationCreates(registry, kOpEnregistrerGroupeAnnuaire,
                        {.collection = "groupes_clients", .idArgument = "groupe.id", .exists = "Ce groupe existe déjà",
                         .pressAgainAnswered = true, .actorField = "createdBy", .actorNameField = "createdByName"});
}

void enregistrerGroupeEtMembres(IsarDatabaseService& db, const Groupe& g, const std::optional<RecordPatch>& patch,
                                const std::vector<std::string>& entrants, const std::vector<std::string>& sortants) {
    if (db.hasDatabase()) return cdloGroupe(db, g, patch, entrants, sortants);
    // The stored group's stamps are the server's: those of a new one are
    // drawn there, an edit's go in its patch.
    Json args{{"groupe", cdloSansHorodatage(g).toJson()}, {"creation", !patch}, {"entrants", entrants}, {"sortants", sortants}};
    if (patch) args["patch"] = patch->toJson();
    try {
        db.repository().runOperation(kOpEnregistrerGroupeAnnuaire, lanOperationKey(kOpEnregistrerGroupeAnnuaire),
                                     std::move(args));
    } catch (const LanOperationRefused& e) {
        if (auto conflit = RecordPatchConflict::fromJson(e.detail())) throw *conflit;
        throw;
    }
}

void supprimerGroupeEtLibererMembres(IsarDatabaseService& db, const std::string& groupeId) {
    if (db.hasDatabase()) return cdloSupprimerGroupe(db, groupeId);
    db.repository().runOperation(kOpSupprimerGroupeAnnuaire, lanOperationKey(kOpSupprimerGroupeAnnuaire),
                                 Json{{"groupeId", groupeId}});
}

void importerClientsEtGroupes(IsarDatabaseService& db, const std::vector<Groupe>& groupes,
                              const std::vector<Client>& clients) {
    if (db.hasDatabase()) return cdloImporter(db, groupes, clients);
    db.repository().runOperation(kOpImporterClientsAnnuaire, lanOperationKey(kOpImporterClientsAnnuaire),
                                 Json{{"groupes", cdloJson(groupes)}, {"clients", cdloJson(clients)}});
}

Client creerClient(IsarDatabaseService& db, const Client& c) {
    if (db.hasDatabase()) return cdloCreerClient(db, c);
    return Client::fromJson(db.repository().runOperation(kOpCreerClientAnnuaire, lanOperationKey(kOpCreerClientAnnuaire),
                                                         cdloCreationArgs("client", cdloSansHorodatage(c))));
}

TiersPayant creerTiersPayant(IsarDatabaseService& db, const TiersPayant& t) {
    if (db.hasDatabase()) return cdloCreerTiersPayant(db, t);
    return TiersPayant::fromJson(db.repository().runOperation(kOpCreerTiersPayant, lanOperationKey(kOpCreerTiersPayant),
                                                              cdloCreationArgs("tiersPayant", cdloSansHorodatage(t))));
}

void enregistrerMessageClient(IsarDatabaseService& db, const Message& m) {
    if (db.hasDatabase()) return cdloMessage(db, m);
    // Sent when the server records it: the same message pressed again is the same arguments.
    Message envoye = m;
    envoye.dateEnvoi = DateTime();
    db.repository().runOperation(kOpEnregistrerMessageClient, lanOperationKey(kOpEnregistrerMessageClient),
                                 Json{{"message", envoye.toJson()}});
}

void supprimerTiersPayants(IsarDatabaseService& db, const std::vector<std::string>& ids) {
    if (db.hasDatabase()) return cdloSupprimerTiersPayants(db, ids);
    db.repository().runOperation(kOpSupprimerTiersPayants, lanOperationKey(kOpSupprimerTiersPayants),
                                 Json{{"ids", ids}});
}

void supprimerRegleCouverture(IsarDatabaseService& db, const std::string& regleId) {
    if (db.hasDatabase()) return cdloSupprimerRegle(db, regleId);
    db.repository().runOperation(kOpSupprimerRegleCouverture, lanOperationKey(kOpSupprimerRegleCouverture),
                                 Json{{"regleId", regleId}});
}

void supprimerClientEtFiche(IsarDatabaseService& db, const std::string& clientId, const ClientSuppression& qui) {
    if (db.hasDatabase()) {
        // Journalled first, whatever is stored: a blank or generic identifier
        // stops here, before anything goes.
        if (qui.journal) {
            const auto stocke = db.getClientById(clientId);
            qui.journal->logDelete("clients", clientId, qui.userId, qui.userName,
                                   stocke ? std::optional<std::string>(stocke->nom) : std::nullopt);
        }
        return cdloSupprimer(db, clientId);
    }
    db.repository().runOperation(kOpSupprimerClientAnnuaire, lanOperationKey(kOpSupprimerClientAnnuaire),
                                 Json{{"clientId", clientId}, {"userId", qui.userId}, {"userName", qui.userName}});
}

}  // namespace tavrin::clients
