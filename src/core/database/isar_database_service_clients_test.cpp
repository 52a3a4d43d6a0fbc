/*
 * Exercises the client-side operations of the local database service, from clients, cards and
 * groups to suppliers, account movements and restaurant tables, in its two modes. On the server a
 * call changes the local store, and the tests read back the rows, the change events and the
 * deletion log. After becomeClient() the same calls go to a recording repository, so local rows
 * and events are set up and checked before that switch. Sample builders give records with fixed
 * content, and a table of cases runs the write and delete common to the simple kinds.
 */
#include "core/database/isar_database_service_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/clients/contact_isar.h"
#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "database_service_fixture.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using ClientsOperations = DatabaseServiceTest;

// Leaves solde, groupeId, actif and the loyalty fields at the model's defaults, so a test sets
// just the fields its case depends on.
clients::Client clientsSampleClient(const std::string& id, const std::string& nom = "Kone", std::string code = "") {
    clients::Client c;
    c.id = id;
    c.nom = nom;
    c.code = std::move(code);
    // A fixed stamp makes two samples of one id equal, and lets a test tell it from the stamp the
    // service puts on a stored row.
    c.createdAt = c.updatedAt = DateTime::utc(2026, 1, 2, 8, 0);
    return c;
}

// The fixed prenom "Moussa" serves as a marker: client samples set no prenom, so a merged entry
// with an empty one was built from the record, not from the card.
clients::Contact clientsSampleCard(const std::string& id, const std::string& nom = "Carte", bool estClient = true) {
    clients::Contact c;
    c.id = id;
    c.nom = nom;
    c.prenom = "Moussa";
    c.estClient = estClient;
    c.createdAt = c.updatedAt = DateTime::utc(2026, 1, 2, 8, 0);
    return c;
}

// soldeApres is left unset, since the service is expected to work it out from the client's
// balance. Only the pulled movement case fills it in.
clients::MouvementCompteClient clientsSampleMouvement(
    const std::string& id, const std::string& clientId, double montant,
    clients::TypeMouvementCompte type = clients::TypeMouvementCompte::credit) {
    clients::MouvementCompteClient m;
    m.id = id;
    m.clientId = clientId;
    m.type = type;
    m.montant = montant;
    m.createdAt = m.updatedAt = DateTime::utc(2026, 2, 3, 9, 0);
    return m;
}

clients::TableSalle clientsSampleTable(const std::string& id, const std::string& nom) {
    clients::TableSalle t;
    t.id = id;
    t.nom = nom;
    t.updatedAt = DateTime::utc(2026, 1, 1);
    return t;
}

// Reduces each event to "collection:id:operation", for example "clients:c1:delta", so one vector
// comparison checks both content and order.
std::vector<std::string> clientsEventKeys(const std::vector<SyncEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.collection + ":" + e.documentId + ":" + e.operation);
    return out;
}

// Keeps the order of the list, so comparing the result also checks sorting. It works for any model
// with a string-like id member.
template <class T>
std::vector<std::string> clientsIdsOf(const std::vector<T>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.id);
    return out;
}

// One kind as the common cases see it: its write of a record (update where
// the kind has one, else add), its delete, and the repository calls each
// becomes on a client machine.
struct ClientsCase {
    // Serves both as the trace label of a failing case and as the collection name expected at the
    // front of its event keys.
    std::string collection;
    std::string deletionLog;                                                 // "" : none
    // The returned JSON is what a client machine is expected to send as the single argument of the
    // call.
    std::function<Json(IsarDatabaseService&, const std::string& id)> write;  // returns the record's JSON
    std::function<void(IsarDatabaseService&, const std::string& id)> remove;
    // Operation names as the repository records them. They can differ from the service's method
    // names: updateClientModel becomes "updateClient".
    std::string clientWrite;
    std::string clientRemove;
};

// R is deduced from the std::function and Family from the member pointer. Family has to be
// separate because the address of an inherited method has the type of the base class that declares
// it, not of IsarDatabaseService; the call through the derived object still works.
template <class R, class Family>
std::function<Json(IsarDatabaseService&, const std::string&)> clientsWriter(std::function<R(const std::string&)> make,
                                                                            void (Family::*op)(const R&)) {
    // make and op are captured by value, as the returned function outlives this call and the local
    // variables of clientsCases().
    return [make, op](IsarDatabaseService& s, const std::string& id) {
        R r = make(id);
        (s.*op)(r);
        // The JSON comes from the record as passed in, before any stamping by the service, so a
        // client machine must forward it untouched to match.
        return r.toJson();
    };
}

// Builds the table afresh on each call, so the server test and the client machine test run over
// the same kinds and cannot drift apart.
std::vector<ClientsCase> clientsCases() {
    using S = IsarDatabaseService;
    // The type is spelled out because clientsWriter deduces R from a std::function; a bare lambda
    // held in an auto variable would not match that parameter.
    std::function<clients::Client(const std::string&)> client = [](const std::string& id) {
        return clientsSampleClient(id);
    };
    std::function<clients::Contact(const std::string&)> card = [](const std::string& id) {
        return clientsSampleCard(id);
    };
    std::function<clients::Groupe(const std::string&)> groupe = [](const std::string& id) {
        clients::Groupe g;
        g.id = id;
        g.nom = "VIP";
        return g;
    };
    std::function<clients::ChampPersonnalise(const std::string&)> champ = [](const std::string& id) {
        clients::ChampPersonnalise c;
        c.id = id;
        c.label = "Profession";
        return c;
    };
    std::function<clients::TiersPayant(const std::string&)> tiers = [](const std::string& id) {
        clients::TiersPayant t;
        t.id = id;
        t.nom = "Mutuelle";
        return t;
    };
    std::function<clients::RegleCouverture(const std::string&)> regle = [](const std::string& id) {
        // The rule names an organisation that is not stored, and the cases expect its write and
        // its delete to go through all the same.
        clients::RegleCouverture r;
        r.id = id;
        r.tiersPayantId = "tp-1";
        return r;
    };
    std::function<fournisseurs::Fournisseur(const std::string&)> fournisseur = [](const std::string& id) {
        fournisseurs::Fournisseur f;
        f.id = id;
        f.nom = "Grossiste";
        return f;
    };
    std::function<fournisseurs::CategorieFournisseurModel(const std::string&)> categorie = [](const std::string& id) {
        fournisseurs::CategorieFournisseurModel c;
        c.id = id;
        c.nom = "Boissons";
        return c;
    };
    // Each row gives the collection, the deletion log, the write, the delete and the two
    // repository names. Custom fields have no update, so they use the add. Only contacts and
    // suppliers expect a line in the deletion log.
    return {
        {"clients", "", clientsWriter(client, &S::updateClientModel),
         [](S& s, const std::string& id) { s.deleteClientModel(id); }, "updateClient", "deleteClient"},
        {"contacts", "contacts", clientsWriter(card, &S::updateContact),
         [](S& s, const std::string& id) { s.deleteContact(id); }, "updateContact", "deleteContact"},
        {"groupes_clients", "", clientsWriter(groupe, &S::updateGroupe),
         [](S& s, const std::string& id) { s.deleteGroupe(id); }, "updateGroupe", "deleteGroupe"},
        {"champs_personnalises", "", clientsWriter(champ, &S::addChampPersonnalise),
         [](S& s, const std::string& id) { s.deleteChampPersonnalise(id); }, "addChampPersonnalise",
         "deleteChampPersonnalise"},
        {"tiers_payants", "", clientsWriter(tiers, &S::updateTiersPayant),
         [](S& s, const std::string& id) { s.deleteTiersPayant(id); }, "updateTiersPayant", "deleteTiersPayant"},
        {"regles_couverture", "", clientsWriter(regle, &S::updateRegleCouverture),
         [](S& s, const std::string& id) { s.deleteRegleCouverture(id); }, "updateRegleCouverture",
         "deleteRegleCouverture"},
        {"fournisseurs", "fournisseurs", clientsWriter(fournisseur, &S::updateFournisseur),
         [](S& s, const std::string& id) { s.deleteFournisseur(id); }, "updateFournisseur", "deleteFournisseur"},
        {"categories_fournisseur", "", clientsWriter(categorie, &S::updateCategorieFournisseur),
         [](S& s, const std::string& id) { s.deleteCategorieFournisseur(id); }, "saveCategorieFournisseur",
         "deleteCategorieFournisseur"},
    };
}

// Update methods are called on an id that is not stored yet, and the expected event is an insert:
// on the server an update of an absent record creates it. Deleting an absent id must leave neither
// an event nor a log line.
TEST_F(ClientsOperations, FamilyCasesOnTheServer) {
    for (const auto& c : clientsCases()) {
        SCOPED_TRACE(c.collection);
        // All the kinds share one database, so each case measures from the counts it found instead
        // of expecting empty collections.
        const auto before = events().size();
        const auto logsBefore = db().collection<SyncChangeLogIsar>().count();
        c.write(*service, "a1");
        c.remove(*service, "absent");
        c.remove(*service, "a1");
        auto all = events();
        // Keeps just the events of this case, by skipping those that earlier cases left.
        std::vector<SyncEvent> mine(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(clientsEventKeys(mine),
                  (std::vector<std::string>{c.collection + ":a1:insert", c.collection + ":a1:delete"}));
        auto logs = db().collection<SyncChangeLogIsar>().findAll();
        if (c.deletionLog.empty()) {
            EXPECT_EQ(static_cast<std::int64_t>(logs.size()), logsBefore);
        } else {
            // Must stop the test on a mismatch, since logs.back() on an empty list would be
            // undefined behaviour.
            ASSERT_EQ(static_cast<std::int64_t>(logs.size()), logsBefore + 1);
            EXPECT_EQ(logs.back().collection, c.deletionLog);
            EXPECT_EQ(logs.back().businessId, "a1");
        }
    }
}

// Runs the case table in client mode. Two calls per kind, no more, shows that neither the write
// nor the delete makes an extra request, such as a read beforehand.
TEST_F(ClientsOperations, FamilyCasesOnAClientMachineForwardTheSameArguments) {
    becomeClient();
    for (const auto& c : clientsCases()) {
        SCOPED_TRACE(c.collection);
        repo.calls.clear();
        const Json sent = c.write(*service, "a1");
        c.remove(*service, "a1");
        ASSERT_EQ(repo.calls.size(), 2u);
        EXPECT_EQ(repo.calls[0].operation, c.clientWrite);
        // Arguments are recorded as a JSON array with one entry per parameter, hence the
        // one-element arrays here and for the id below.
        EXPECT_EQ(repo.calls[0].arguments, Json::array({sent}));
        EXPECT_EQ(repo.calls[1].operation, c.clientRemove);
        EXPECT_EQ(repo.calls[1].arguments, Json::array({"a1"}));
    }
    // Watching is refused quietly on a client machine: the subscription comes back inactive
    // instead of the call throwing.
    EXPECT_FALSE(service->watchClients([] {}).active());
    EXPECT_FALSE(service->watchMouvementsCompteClient([] {}).active());
}

TEST_F(ClientsOperations, FlaggedWritesMarkTheRowAndASoftDeletedCardIsNoLongerServed) {
    service->addClientModel(clientsSampleClient("c1"));
    auto row = db().collection<ClientIsar>().findAll().at(0);
    EXPECT_TRUE(row.syncPending);
    // The sample is stamped 2 January 2026 at 8:00. A different value in the row shows that the
    // service stamps a local write itself.
    EXPECT_NE(row.updatedAt, clientsSampleClient("c1").updatedAt);  // the row's own stamp

    service->addContact(clientsSampleCard("k1"));
    service->deleteContact("k1");
    auto cards = db().collection<ContactIsar>().findAll();
    // The row has to survive the delete, because its mark is what carries the deletion to the
    // cloud; the reads below must then all skip it.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_TRUE(cards[0].deletePending);
    EXPECT_TRUE(service->getContacts().empty());
    EXPECT_TRUE(service->getClientsContacts().empty());
    EXPECT_FALSE(service->getContactById("k1"));
    EXPECT_FALSE(service->getClientById("k1"));
    // The list of cards is empty at this point, so c1 can only come from its client record.
    EXPECT_EQ(clientsIdsOf(service->getClients()), (std::vector<std::string>{"c1"}));

    // A card saved again comes back.
    service->updateContact(clientsSampleCard("k1"));
    EXPECT_EQ(service->getContacts().size(), 1u);
    // Still one row: saving the card again reuses the marked row rather than adding a second one
    // with the same id.
    EXPECT_EQ(db().collection<ContactIsar>().count(), 1);
}

// Covers the precedence rules of the merge: the record is matched to a card by id first, and only
// then are inactive entries dropped. Filtering before matching would let the active card "off"
// show up although its record is inactive.
TEST_F(ClientsOperations, MergedListAndLookupByClientIdentifier) {
    // A record and a card of the same id: the record wins.
    service->addContact(clientsSampleCard("both", "Carte"));
    service->addClientModel(clientsSampleClient("both", "Fiche"));
    // An inactive record hides an active card of its id.
    service->addContact(clientsSampleCard("off", "Active"));
    auto inactive = clientsSampleClient("off", "Inactive");
    inactive.actif = false;
    service->addClientModel(inactive);
    // A card not flagged as a client, without record.
    service->addContact(clientsSampleCard("supplier", "Fournisseur", false));
    // Plain ones on each side, to see the order by nom.
    service->addContact(clientsSampleCard("card-only", "Zoé"));
    service->addClientModel(clientsSampleClient("record-only", "Aminata"));

    auto merged = service->getClients();
    // By nom: Aminata, Fiche, Zoé. "off" is missing because its record is inactive, "supplier"
    // because its card is not flagged as a client.
    EXPECT_EQ(clientsIdsOf(merged), (std::vector<std::string>{"record-only", "both", "card-only"}));
    EXPECT_EQ(merged[1].nom, "Fiche");
    // The card of this id has the prenom "Moussa". An empty one shows that the record replaces the
    // card whole, with no field filled in from it.
    EXPECT_EQ(merged[1].prenom, "");

    auto both = service->getClientById("both");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->nom, "Fiche");
    EXPECT_EQ(service->getContactById("both")->nom, "Carte");
    // Lookup by id ignores the estClient flag, unlike the list, so a card left out of getClients()
    // can still be found here.
    ASSERT_TRUE(service->getClientById("supplier"));
    EXPECT_EQ(service->getClientById("supplier")->nom, "Fournisseur");
    EXPECT_FALSE(service->getClientById("nobody"));

    // The same merge over the server's lists on a client machine.
    repo.contacts = {clientsSampleCard("both", "Carte"), clientsSampleCard("card-only", "Zoé")};
    repo.clientsList = {clientsSampleClient("both", "Fiche"), clientsSampleClient("record-only", "Aminata")};
    becomeClient();
    EXPECT_EQ(clientsIdsOf(service->getClients()), (std::vector<std::string>{"record-only", "both", "card-only"}));
    EXPECT_EQ(service->getClientById("both")->nom, "Fiche");
    EXPECT_EQ(service->getClientById("card-only")->nom, "Zoé");
}

// The two stores delete differently: the client row is really removed, while the card stays with
// deletePending set. An id known to only one store must not make the call fail.
TEST_F(ClientsOperations, DeleteClientRemovesTheRecordAndMarksTheCard) {
    service->addClientModel(clientsSampleClient("c1"));
    service->addContact(clientsSampleCard("c1"));
    service->addContact(clientsSampleCard("k2"));
    service->deleteClient("c1");
    service->deleteClient("k2");  // only a card: it is marked, nothing else changes
    EXPECT_EQ(db().collection<ClientIsar>().count(), 0);
    auto cards = db().collection<ContactIsar>().findAll();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_TRUE(cards[0].deletePending);
    EXPECT_TRUE(cards[1].deletePending);
}

TEST_F(ClientsOperations, ClientCodeCountsOnlyTheUnderscoreForm) {
    struct Case {
        std::vector<std::string> codes;
        std::string next;
    };
    // In the second case 12 is the largest number, giving CLI_0013: the form is found inside a
    // longer text, while CLI000123 lacks the underscore and is ignored. Four digits is a minimum
    // width, so 9999 is followed by 10000. Lower case does not count.
    const std::vector<Case> cases = {
        {{}, "CLI_0001"},
        {{"CLI_0007", "CLI000123", "ancien CLI_12 code"}, "CLI_0013"},
        {{"CLI_9999"}, "CLI_10000"},
        {{"CLI_99999999999999999999", "CLI_0002"}, "CLI_0003"},  // beyond 64 bits counts as nothing
        {{"cli_0005", ""}, "CLI_0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        // The cases share one store, and the next code depends on the largest one present, so
        // codes left from the previous case would change the result.
        db().collection<ClientIsar>().clear();
        int i = 0;
        for (const auto& code : c.codes)
            service->addClientModel(clientsSampleClient("c" + std::to_string(i++), "N", code));
        EXPECT_EQ(service->generateClientCodeModel(), c.next);
    }
    becomeClient();
    EXPECT_EQ(service->generateClientCodeModel(), repo.nextClientCode);
}

// The mirror runs when the database opens, hence reopen(). It fills in missing cards only: c1 and
// c3 get one, c2 keeps its own.
TEST_F(ClientsOperations, MirrorAddsCardsForRecordsWithoutOneAndNothingTheNextTime) {
    service->addClientModel(clientsSampleClient("c1", "Un"));
    service->addClientModel(clientsSampleClient("c2", "Deux"));
    service->addClientModel(clientsSampleClient("c3", "Trois"));
    service->addContact(clientsSampleCard("c2", "Carte de deux"));
    service->deleteContact("c2");  // a card marked deleted still counts as a card
    const auto eventsBefore = events().size();

    // Taken before reopening, to compare the new cards with the stamps of the clients they come
    // from.
    const auto clientRows = db().collection<ClientIsar>().findAll();
    reopen();
    auto cards = db().collection<ContactIsar>().findAll();
    // In storage order the c2 card comes first, as it existed before; the mirrored c1 and c3
    // follow it.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[1].businessId, "c1");
    EXPECT_EQ(cards[2].businessId, "c3");
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(cards[i].estClient);
        EXPECT_FALSE(cards[i].syncPending);
        EXPECT_FALSE(cards[i].deletePending);
        // Maps cards to client rows: card 1 is c1 at client row 0, card 2 is c3 at client row 2.
        EXPECT_EQ(cards[i].updatedAt, clientRows[i == 1 ? 0 : 2].updatedAt);  // the client's own stamp
    }
    EXPECT_EQ(cards[0].nom, "Carte de deux");  // never refreshed
    // Mirrored cards are derived locally from records already stored, so they raise no events and,
    // as checked above, are not marked for the cloud.
    EXPECT_EQ(events().size(), eventsBefore);

    // An unchanged revision is stricter than an unchanged count: it also shows that the second
    // opening did not rewrite existing cards.
    const auto revision = service->collectionRevision(ContactIsar::schema());
    reopen();
    EXPECT_EQ(service->collectionRevision(ContactIsar::schema()), revision);
    EXPECT_EQ(db().collection<ContactIsar>().count(), 3);
}

TEST_F(ClientsOperations, BatchRewritesOnlyChangedRecordsAndMarksThem) {
    service->addClientModel(clientsSampleClient("same", "Même"));
    service->addClientModel(clientsSampleClient("edited", "Avant"));
    // As after a cloud push: nothing pending.
    for (auto row : db().collection<ClientIsar>().findAll()) {
        // Written straight to the store, because a save through the service would set the mark
        // again. Without this step the test could not tell which rows the batch marked.
        row.syncPending = false;
        db().collection<ClientIsar>().put(row);
    }
    auto stored = db().collection<ClientIsar>().findAll();
    const auto eventsBefore = events().size();

    // Read back through the service so that "same" equals its stored form; a fresh sample would
    // differ from it.
    auto same = service->getClientModelById("same").value();
    auto edited = service->getClientModelById("edited").value();
    edited.nom = "Après";
    // Two records share an id in one batch: the later one wins and a single row is stored, which
    // makes three rows in all.
    auto twice = clientsSampleClient("new", "Premier");
    auto later = clientsSampleClient("new", "Second");
    service->saveClientsModelsBatch({same, edited, twice, later});

    auto rows = db().collection<ClientIsar>().findAll();
    ASSERT_EQ(rows.size(), 3u);
    // The row's own store id, not the business id: unchanged rows and edited rows both stay in
    // place rather than being deleted and put back.
    EXPECT_EQ(rows[0].id, stored[0].id);
    EXPECT_FALSE(rows[0].syncPending);
    EXPECT_EQ(rows[0].updatedAt, stored[0].updatedAt);
    EXPECT_EQ(rows[1].id, stored[1].id);
    EXPECT_EQ(rows[1].nom, "Après");
    EXPECT_TRUE(rows[1].syncPending);
    EXPECT_EQ(rows[2].nom, "Second");
    EXPECT_TRUE(rows[2].syncPending);
    EXPECT_EQ(events().size(), eventsBefore);

    // A pulled batch leaves its rows unmarked.
    {
        // The origin applies while this object lives, so the block limits it to the one save;
        // writes after the closing brace count as local again.
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull);
        auto pulled = clientsSampleClient("pulled", "Nuage");
        service->saveClientsModelsBatch({pulled});
    }
    EXPECT_FALSE(
        db().collection<ClientIsar>().query().where(ClientIsar::businessIdEqualTo("pulled")).findFirst()->syncPending);

    becomeClient();
    service->saveClientsModelsBatch({same, edited});
    // A client machine has no stored form to compare with, so each record is sent, "same"
    // included, as one update call apiece and in list order.
    EXPECT_EQ(repo.operations(), (std::vector<std::string>{"updateClient", "updateClient"}));
    EXPECT_EQ(repo.calls[1].arguments, Json::array({edited.toJson()}));
}

// Follows the balance: 10 plus a credit of 25 gives 35, the retry of m1 leaves it at 35, and a
// debit of 50 brings it to -15. Balances may go below zero.
TEST_F(ClientsOperations, MovementChangesTheBalanceOnceAndMarksTheClient) {
    auto client = clientsSampleClient("c1");
    client.solde = 10;
    service->addClientModel(client);
    auto row = db().collection<ClientIsar>().findAll().at(0);
    // Clears the mark set by the add, so that finding it set at the end can only come from the
    // movements.
    row.syncPending = false;
    db().collection<ClientIsar>().put(row);

    auto stored = service->enregistrerMouvement(clientsSampleMouvement("m1", "c1", 25));
    EXPECT_DOUBLE_EQ(stored.soldeApres, 35);
    auto again = service->enregistrerMouvement(clientsSampleMouvement("m1", "c1", 25));  // a retried write
    EXPECT_DOUBLE_EQ(again.soldeApres, 35);
    auto debit =
        service->enregistrerMouvement(clientsSampleMouvement("m2", "c1", 50, clients::TypeMouvementCompte::debit));
    EXPECT_DOUBLE_EQ(debit.soldeApres, -15);

    row = db().collection<ClientIsar>().findAll().at(0);
    EXPECT_DOUBLE_EQ(row.solde, -15);
    EXPECT_TRUE(row.syncPending);
    EXPECT_EQ(db().collection<MouvementCompteClientIsar>().count(), 2);

    auto all = events();
    auto keys = clientsEventKeys(all);
    // The four last events are two pairs, each movement before its client's delta. The retried m1
    // added nothing, or a third pair would shift them.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 4, keys.end()),
              (std::vector<std::string>{"mouvements_compte_client:m1:insert", "clients:c1:delta",
                                        "mouvements_compte_client:m2:insert", "clients:c1:delta"}));
    Json delta = json::parseText(all.back().payload);
    // The event carries the signed change of the debit, not the resulting balance of -15, so
    // changes made in several places can be added up.
    EXPECT_DOUBLE_EQ(delta["inc"]["solde"].get<double>(), -50);
    EXPECT_TRUE(delta["set"]["updatedAt"].is_string());
    EXPECT_FALSE(delta.contains("eventId"));

    EXPECT_EQ(clientsIdsOf(service->getMouvementsCompteClient("c1")).size(), 2u);
    service->deleteMouvementCompteClient("m1");
    EXPECT_EQ(clientsEventKeys(events()).back(), "mouvements_compte_client:m1:delete");
}

// Without a client the balance is taken to start at 0, so a debit of 7 gives -7. The movement is
// stored and announced, but there is no client delta to go with it.
TEST_F(ClientsOperations, MovementOfAnUnknownClientMovesNoBalanceAndAPulledOneCountsOnce) {
    auto stored =
        service->enregistrerMouvement(clientsSampleMouvement("m1", "ghost", 7, clients::TypeMouvementCompte::debit));
    EXPECT_DOUBLE_EQ(stored.soldeApres, -7);
    EXPECT_EQ(clientsEventKeys(events()), (std::vector<std::string>{"mouvements_compte_client:m1:insert"}));

    auto client = clientsSampleClient("c1");
    client.solde = 100;
    service->addClientModel(client);
    const auto eventsBefore = events().size();
    {
        // Made on another site: it moves this site's balance once, by its id,
        // however often the pull reads it; it keeps the balance it left there.
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull);
        // The site that made the movement had its own balance at the time, so soldeApres is given
        // a value, 999, that could not result from the 100 held here.
        auto pulled = clientsSampleMouvement("m2", "c1", 30);
        pulled.soldeApres = 999;
        EXPECT_DOUBLE_EQ(service->enregistrerMouvement(pulled).soldeApres, 999);
        service->enregistrerMouvement(pulled);
        // Another site's copy of the client does not bring that site's balance.
        auto elsewhere = clientsSampleClient("c1");
        elsewhere.solde = 5000;
        service->addClientModel(elsewhere);
    }
    // 100 plus 30 counted once. Counting the repeated pull would give 160, and taking over the
    // copy's balance would give 5000.
    EXPECT_DOUBLE_EQ(service->getClientModelById("c1")->solde, 130);
    EXPECT_EQ(db().collection<MouvementCompteClientIsar>().count(), 2);
    // Pulled writes raise no change events; otherwise what came from the cloud would be announced
    // again as a local change.
    EXPECT_EQ(events().size(), eventsBefore);

    becomeClient();
    service->enregistrerMouvement(clientsSampleMouvement("m3", "c1", 5));
    EXPECT_EQ(repo.last()->operation, "enregistrerMouvement");
}

// Guards the rule that reading the balance, adding to it and storing it form one step. If two
// threads could read the same balance, one credit would be lost and the total would fall short of
// 4 x 15 = 60.
TEST_F(ClientsOperations, ConcurrentMovementsOnOneClientAllCount) {
    service->addClientModel(clientsSampleClient("c1"));
    constexpr int kThreads = 4, kEach = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread and loop numbers together make each id distinct, for example m2_7. A repeated
            // id would be treated as a retry and not counted.
            for (int i = 0; i < kEach; ++i)
                service->enregistrerMouvement(
                    clientsSampleMouvement("m" + std::to_string(t) + "_" + std::to_string(i), "c1", 1));
        });
    // All threads must have ended before the balance is read, and before the vector is destroyed:
    // destroying a thread that is still joinable terminates the program.
    for (auto& th : threads) th.join();
    EXPECT_DOUBLE_EQ(service->getClientModelById("c1")->solde, kThreads * kEach);
}

// Checks first that the counts are present as zeros with no clients, including the key of an empty
// group, then the totals over three different clients.
TEST_F(ClientsOperations, StatisticsCountOverRecordsAndGroups) {
    clients::Groupe g;
    g.id = "g1";
    g.nom = "VIP";
    service->addGroupe(g);
    auto stats = service->getClientsStats();
    EXPECT_EQ(stats,
              (std::map<std::string, std::int64_t>{
                  {"total", 0}, {"actifs", 0}, {"abonnes", 0}, {"fideles", 0}, {"sans_groupe", 0}, {"groupe_g1", 0}}));

    auto loyal = clientsSampleClient("c1");
    loyal.pointsFidelite = 3;
    loyal.groupeId = "g1";
    auto carded = clientsSampleClient("c2");
    carded.numeroCarteFidelite = "";  // an empty card number still counts
    carded.actif = false;
    auto lost = clientsSampleClient("c3");
    lost.groupeId = "gone";  // a group that does not exist counts nowhere
    for (const auto& c : {loyal, carded, lost}) service->addClientModel(c);
    stats = service->getClientsStats();
    // c1 and c3 are active. c1 counts as loyal by its points, c2 by its card number. Only c2 has
    // no group at all; c3 names one that is not stored, so it is neither in sans_groupe nor given
    // a key of its own.
    EXPECT_EQ(stats,
              (std::map<std::string, std::int64_t>{
                  {"total", 3}, {"actifs", 2}, {"abonnes", 0}, {"fideles", 2}, {"sans_groupe", 1}, {"groupe_g1", 1}}));
}

// The whole list is one value, so each add, update or delete reads it, changes it and writes it
// back, while the events still name the single table concerned.
TEST_F(ClientsOperations, RestaurantTablesLiveInOneSettingsRow) {
    // Reading before anything is saved gives an empty list and, as the count below shows, does not
    // create the settings row.
    EXPECT_TRUE(service->getTablesSalle().empty());
    EXPECT_EQ(
        db().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo("tables_salle")).count(), 0);

    service->addTableSalle(clientsSampleTable("t1", "Un"));
    service->addTableSalle(clientsSampleTable("t2", "Deux"));
    service->addTableSalle(clientsSampleTable("t1", "Un bis"));  // replaced in place, still an insert
    // t3 is not in the list yet: an update appends it like an add would, and only the event's
    // operation differs.
    service->updateTableSalle(clientsSampleTable("t3", "Trois"));
    auto tables = service->getTablesSalle();
    EXPECT_EQ(clientsIdsOf(tables), (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_EQ(tables[0].nom, "Un bis");

    service->deleteTableSalle("absent");  // saved unchanged, still a delete event
    service->deleteTableSalle("t2");
    EXPECT_EQ(clientsIdsOf(service->getTablesSalle()), (std::vector<std::string>{"t1", "t3"}));
    EXPECT_EQ(
        clientsEventKeys(events()),
        (std::vector<std::string>{"tables_salle:t1:insert", "tables_salle:t2:insert", "tables_salle:t1:insert",
                                  "tables_salle:t3:update", "tables_salle:absent:delete", "tables_salle:t2:delete"}));
    EXPECT_EQ(
        db().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo("tables_salle")).count(), 1);

    // A row that is not a list of tables fails every table operation.
    auto row = db().collection<ParametresIsar>()
                   .query()
                   .where(ParametresIsar::businessIdEqualTo("tables_salle"))
                   .findFirst()
                   .value();
    // Well-formed JSON of the wrong shape, an object where a list is expected, so the failure
    // comes from reading the tables and not from parsing the text.
    row.parametresJson = "{\"pas\": \"une liste\"}";
    db().collection<ParametresIsar>().put(row);
    EXPECT_THROW(service->getTablesSalle(), JsonReadError);
    // Adding fails too because it has to read the list first. Treating the unreadable row as empty
    // would overwrite its content with a single table.
    EXPECT_THROW(service->addTableSalle(clientsSampleTable("t4", "Quatre")), JsonReadError);

    repo.tables = {clientsSampleTable("s1", "Serveur")};
    becomeClient();
    service->addTableSalle(clientsSampleTable("s2", "Nouvelle"));
    // On a client machine adding a table takes two calls, fetching the server's list and then
    // saving it whole with the new table at the end.
    EXPECT_EQ(repo.operations(), (std::vector<std::string>{"getTablesSalle", "saveTablesSalle"}));
    EXPECT_EQ(clientsIdsOf(repo.tables), (std::vector<std::string>{"s1", "s2"}));
}

// The repository supplies whole lists here; ordering, filtering by group, lookup by id and the
// counts are expected to come out as they do on the server.
TEST_F(ClientsOperations, ClientMachineReadsThroughTheLists) {
    auto a = clientsSampleClient("a", "Zeina");
    a.groupeId = "g1";
    auto b = clientsSampleClient("b", "Adama");
    repo.clientsList = {a, b};
    fournisseurs::CategorieFournisseurModel cat;
    cat.id = "cat1";
    cat.nom = "Boissons";
    repo.categoriesFournisseurs = {cat};
    becomeClient();

    // The server gave Zeina first, so this order shows that the list is sorted after it arrives.
    EXPECT_EQ(clientsIdsOf(service->getClientsModel()), (std::vector<std::string>{"b", "a"}));  // by nom
    EXPECT_EQ(clientsIdsOf(service->getClientsByGroupeId("g1")), (std::vector<std::string>{"a"}));
    EXPECT_EQ(service->getClientModelById("b")->nom, "Adama");
    ASSERT_TRUE(service->getCategorieFournisseurById("cat1"));
    EXPECT_FALSE(service->getCategorieFournisseurById("other"));
    service->getReglesCouverture("tp-1");
    EXPECT_EQ(repo.last()->arguments, Json::array({"tp-1"}));
    auto stats = service->getClientsStats();
    EXPECT_EQ(stats.at("total"), 2);
    EXPECT_EQ(stats.at("sans_groupe"), 1);
    // b has no group, which gives the 1 above. Group keys come from the list of stored groups, so
    // the "g1" named by client a does not create one.
    EXPECT_EQ(stats.count("groupe_g1"), 0u);  // no groups on that server
}

}  // namespace
}  // namespace tavrin
