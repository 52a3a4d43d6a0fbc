// The cloud sync's rules, against the in-memory cloud database: last-writer-
// wins, deletion marks, partial bulk failures, the clock, the configuration
// and the reconnection.
#include <atomic>
#include <future>
#include <map>
#include <set>
#include <gtest/gtest.h>

#include "cloud_sync_fixture.h"
#include "core/services/sync_change_log_service.h"
#include "recording_data_repository.h"
#include "core/services/mongo_sync_service.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "mongo_sync_test_access.h"

namespace tavrin {

namespace {

using namespace std::chrono_literals;
using CloudRules = testing::CloudSyncTest;

ventes::Vente rulesVente(const std::string& id, const std::string& reference) {
    return ventes::Vente{.id = id, .reference = reference, .date = DateTime::utc(2025, 3, 1, 8, 0),
                         .createdAt = DateTime::utc(2025, 3, 1, 8, 0)};
}

catalogue::Article rulesArticle(const std::string& id, const std::string& nom) {
    return catalogue::Article{.id = id, .categorieId = "cat", .code = id, .nom = nom};
}

std::string referenceOf(IsarDatabaseService& s, const std::string& id) {
    auto d = s.getDocumentAsMap("ventes", id);
    return d ? (*d)["reference"].get<std::string>() : "-";
}

TEST_F(CloudRules, LastWriterWinsByModificationStampElseRecordDate) {
    connect();
    const std::int64_t localUs = nowUs();
    for (const char* id : {"eq", "later", "noStampLater", "noStampEarlier", "offline", "pending"})
        service->addVente(rulesVente(id, "local"));
    clock->advance(10s);

    struct Case {
        const char* id;
        std::optional<std::int64_t> modifiedAt;
        std::string updatedAt;
        const char* expected;
    };
    const std::string late = DateTime::fromMicrosecondsSinceEpoch(localUs + 5'000'000, true).toIso8601String();
    const std::string early = DateTime::fromMicrosecondsSinceEpoch(localUs - 5'000'000, true).toIso8601String();
    const std::vector<Case> cases = {
        {"eq", localUs, late, "local"},            // an equal stamp keeps the local copy
        {"later", localUs + 1, early, "remote"},   // one microsecond later applies
        {"noStampLater", std::nullopt, late, "remote"},
        {"noStampEarlier", std::nullopt, early, "local"},
        // An offline edit here, newer than the remote one, survives whatever record date the remote carries.
        {"offline", localUs - 1'000'000, late, "local"},
    };
    for (const auto& c : cases) {
        Json doc = rulesVente(c.id, "remote").toJson();
        doc["updatedAt"] = c.updatedAt;
        doc["_ts"] = nowMs();
        if (c.modifiedAt) doc["_modifiedAt"] = *c.modifiedAt;
        putRemote("ventes", doc);
    }
    sync->syncNow().get();
    for (const auto& c : cases) EXPECT_EQ(referenceOf(*service, c.id), c.expected) << c.id;

    // What a pull stored is not pushed back: no change event, nothing selected.
    for (const auto& e : service->getPendingSyncEvents()) EXPECT_NE(e.documentId, "later");
    clock->set(DateTime::fromMicrosecondsSinceEpoch(nowUs(), true).add(3min));  // no timer ticks meanwhile
    sync->syncNow().get();
    // Past the push's overlap, nothing goes again.
    const auto sizes = cloud->bulkSizes["ventes"];
    sync->syncNow().get();
    EXPECT_EQ(cloud->bulkSizes["ventes"], sizes);
}

TEST_F(CloudRules, ThePulledCopyAndThePendingEditMeetByStampAndTiesGoToTheGreaterSite) {
    connect();
    struct Case {
        const char* id;
        std::int64_t remoteOffsetUs;  // from the local edit's stamp
        const char* remoteSite;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"newer", 60'000'000, "", "remote"},  // replaces the unsent edit and clears its flag
        {"older", -60'000'000, "", "local"},  // loses, and the edit goes over it
        {"tieGreater", 0, "~", "remote"},     // above any site identifier
        {"tieSmaller", 0, "", "local"},
    };
    for (const auto& c : cases) service->addArticle(rulesArticle(c.id, "local"));  // flagged: pending
    for (const auto& c : cases) {
        Json doc = rulesArticle(c.id, "remote").toJson();
        doc["_modifiedAt"] = service->getLocalUpdatedAt("articles", c.id)->microsecondsSinceEpoch() + c.remoteOffsetUs;
        doc["_site"] = c.remoteSite;
        doc["_ts"] = nowMs();
        putRemote("articles", doc);
    }
    sync->syncNow().get();
    for (const auto& c : cases) {
        EXPECT_EQ(service->getArticleById(c.id)->nom, c.expected) << c.id;
        EXPECT_EQ(remote("articles", c.id)->value("nom", ""), c.expected) << c.id;
        EXPECT_FALSE(service->hasPendingChanges("articles", c.id)) << c.id;
    }
}

TEST_F(CloudRules, CopiesOfOneStampFromSeveralSitesSettleOnTheGreatestSite) {
    connect();
    const std::int64_t stamp = nowUs() - 1'000'000;
    auto offer = [&](const char* site) {
        Json doc = rulesVente("x", site).toJson();
        doc["_modifiedAt"] = stamp;
        doc["_site"] = site;
        doc["_ts"] = nowMs();
        putRemote("ventes", doc);
        sync->syncNow().get();
        return referenceOf(*service, "x");
    };
    auto applied = [&] {
        int n = 0;
        for (const auto& line : *logLines) n += line.find("_applyDocument ventes/x: APPLIQUANT") != std::string::npos;
        return n;
    };
    // Each row gives the site whose copy the server offers next, and the copy held after the pull.
    const std::vector<std::pair<const char*, const char*>> rounds = {
        {"m", "m"}, {"z", "z"}, {"z", "z"}, {"a", "z"}, {"b", "z"}};
    for (const auto& [site, held] : rounds) EXPECT_EQ(offer(site), held) << site;
    EXPECT_EQ(applied(), 2);  // "m", then "z" once
}

TEST_F(CloudRules, APushMeetingANewerServerCopyKeepsItAndTakesIt) {
    connect();
    service->addArticle(rulesArticle("a1", "local"));
    service->addVente(rulesVente("v1", "local"));
    // Written on the server after this site's pull, before its push.
    cloud->beforeBulk = [&](const std::string& c) {
        if (c != "articles" && c != "ventes") return;
        Json doc = c == "articles" ? rulesArticle("a1", "remote").toJson() : rulesVente("v1", "remote").toJson();
        doc["_modifiedAt"] = nowUs() + 1'000'000;
        doc["_ts"] = nowMs();
        putRemote(c, doc);
    };
    sync->syncNow().get();
    cloud->beforeBulk = nullptr;
    EXPECT_EQ(remote("articles", "a1")->value("nom", ""), "remote");
    EXPECT_EQ(remote("ventes", "v1")->value("reference", ""), "remote");
    EXPECT_EQ(service->getArticleById("a1")->nom, "remote");
    EXPECT_EQ(referenceOf(*service, "v1"), "remote");
    EXPECT_FALSE(service->hasPendingChanges("articles", "a1"));
    // Settled: the next rounds send nothing.
    const auto sizes = cloud->bulkSizes;
    clock->advance(3min);
    sync->syncNow().get();
    EXPECT_EQ(cloud->bulkSizes, sizes);
}

TEST_F(CloudRules, ADeletionHereMeetsPulledCopiesByItsOwnStamp) {
    connect();
    for (const char* id : {"older", "newer"}) service->addVente(rulesVente(id, "local"));
    sync->pushAllToMongo().get();
    const std::int64_t beforeUs = nowUs();
    clock->advance(1s);
    for (const char* id : {"older", "newer"}) service->deleteVente(id);
    const std::int64_t deletedUs = nowUs();
    // The clock stays: the marks wait for the cycle below.
    // Copies the pull meets before the marks went: one edited before the
    // deletion, one after it.
    Json old = rulesVente("older", "remote").toJson();
    old["_modifiedAt"] = beforeUs;
    old["_ts"] = nowMs();
    putRemote("ventes", old);
    Json edited = rulesVente("newer", "edited elsewhere").toJson();
    edited["_modifiedAt"] = deletedUs + 500'000;
    edited["_ts"] = nowMs();
    putRemote("ventes", edited);
    sync->syncNow().get();

    EXPECT_FALSE(service->getDocumentAsMap("ventes", "older"));
    const auto mark = remote("ventes", "older");
    EXPECT_EQ(mark->value("_deleted", false), true);
    // The mark carries when the record was deleted, not when it was pushed.
    EXPECT_NEAR(static_cast<double>((*mark)["_modifiedAt"].get<std::int64_t>()), static_cast<double>(deletedUs), 1000.0);
    EXPECT_EQ(referenceOf(*service, "newer"), "edited elsewhere");
    EXPECT_FALSE(remote("ventes", "newer")->contains("_deleted"));
    // Both deletions are settled: no event left unsent, nothing shields a pull.
    for (const auto& e : service->getPendingSyncEvents()) EXPECT_NE(e.operation, SyncEvent::kDelete) << e.documentId;
    EXPECT_FALSE(prefs.getString(std::string(MongoSyncService::kPendingDeletePrefix) + "ventes"));
    // A later edit elsewhere of the deleted record comes back here too.
    Json back = rulesVente("older", "recreated").toJson();
    back["_modifiedAt"] = nowUs() + 1'000'000;
    back["_ts"] = nowMs() + 1000;
    putRemote("ventes", back);
    sync->syncNow().get();
    EXPECT_EQ(referenceOf(*service, "older"), "recreated");
}

TEST_F(CloudRules, DeletionMarksAgainstTheLocalStamp) {
    connect();
    for (const char* id : {"same", "earlier", "unstamped"}) service->addVente(rulesVente(id, "local"));
    const std::int64_t stampMs = service->getLocalUpdatedAt("ventes", "same")->millisecondsSinceEpoch();
    clock->advance(1s);
    putRemote("ventes", Json{{"id", "same"}, {"_deleted", true}, {"_ts", stampMs}});
    putRemote("ventes", Json{{"id", "earlier"}, {"_deleted", true}, {"_ts", stampMs - 1}});
    putRemote("ventes", Json{{"id", "unstamped"}, {"_deleted", true}});
    putRemote("personnels", Json{{"id", "abc"}, {"_deleted", true}, {"_ts", stampMs}});
    sync->syncNow().get();

    EXPECT_FALSE(service->getDocumentAsMap("ventes", "same"));
    EXPECT_TRUE(service->getDocumentAsMap("ventes", "earlier"));
    EXPECT_TRUE(service->getDocumentAsMap("ventes", "unstamped"));
    auto restored = remote("ventes", "earlier");
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->contains("_deleted"));
    EXPECT_EQ((*restored)["reference"], "local");
    EXPECT_GT((*restored)["_ts"].get<std::int64_t>(), stampMs);
    EXPECT_TRUE(logged("↑ lww-restore ventes: 1 docs"));
    // A remote deletion is a cloud pull: no change event comes of it.
    for (const auto& e : service->getPendingSyncEvents()) EXPECT_NE(e.documentId, "same");
}

TEST_F(CloudRules, ARefusedDeletionMarkGoesAgainUntilAccepted) {
    connect();
    service->addVente(rulesVente("v1", "local"));
    sync->pushAllToMongo().get();
    service->deleteVente("v1");
    cloud->refusedIds["ventes"] = {"v1"};
    sync->syncNow().get();
    EXPECT_FALSE(remote("ventes", "v1")->contains("_deleted"));
    auto unsynced = [&] {
        int n = 0;
        for (const auto& e : service->getPendingSyncEvents())
            if (e.documentId == "v1" && e.operation == SyncEvent::kDelete) ++n;
        return n;
    };
    EXPECT_EQ(unsynced(), 1);

    cloud->refusedIds.clear();
    sync->syncNow().get();
    EXPECT_EQ(remote("ventes", "v1")->value("_deleted", false), true);
    EXPECT_EQ(unsynced(), 0);
}

TEST_F(CloudRules, OnlyAcceptedDocumentsAtTheirPushedVersionAreCleared) {
    connect();
    for (const char* id : {"a1", "a2", "a3"}) service->addArticle(rulesArticle(id, "v1"));
    cloud->refusedIds["articles"] = {"a2"};
    cloud->beforeBulk = [&](const std::string& c) {
        if (c == "articles") service->updateArticle(rulesArticle("a3", "v2"));  // edited mid-push
    };
    sync->pushAllToMongo().get();
    cloud->beforeBulk = nullptr;
    EXPECT_FALSE(service->hasPendingChanges("articles", "a1"));
    EXPECT_TRUE(service->hasPendingChanges("articles", "a2"));
    EXPECT_TRUE(service->hasPendingChanges("articles", "a3"));
    EXPECT_TRUE(logged("❌ bulkWrite articles: "));

    cloud->refusedIds.clear();
    sync->pushAllToMongo().get();
    EXPECT_FALSE(service->hasPendingChanges("articles", "a2"));
    EXPECT_FALSE(service->hasPendingChanges("articles", "a3"));
    EXPECT_EQ(remote("articles", "a3")->value("nom", ""), "v2");
}

TEST_F(CloudRules, ARefusedDateSelectedDocumentKeepsTheCursorAndGoesAgain) {
    connect();
    service->addVente(rulesVente("v1", "one"));
    service->addVente(rulesVente("v2", "two"));
    cloud->refusedIds["ventes"] = {"v2"};
    sync->syncNow().get();
    EXPECT_FALSE(remote("ventes", "v2"));
    cloud->refusedIds.clear();
    // Past the overlap, without timer ticks: only a kept cursor sends v2 again.
    clock->set(DateTime::fromMicrosecondsSinceEpoch(nowUs(), true).add(10min));
    sync->syncNow().get();
    ASSERT_TRUE(remote("ventes", "v2"));
    EXPECT_EQ((*remote("ventes", "v2"))["reference"], "two");
}

// A second site over its own file and preferences, on the same cloud.
struct CloudRulesOtherSite {
    explicit CloudRulesOtherSite(std::shared_ptr<InMemoryCloudStoreStandIn::Database> cloud) {
        db = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir.path(), .preferences = &prefs, .repository = &repo, .changeLog = &changeLog,
            .relaxedDurabilityForTests = true});
        db->initialize(true, false);
        sync = std::make_unique<MongoSyncService>(MongoSyncService::Dependencies{
            .preferences = &prefs, .database = db.get(), .secureStore = &secure,
            .storeFactory = InMemoryCloudStoreStandIn::factory(std::move(cloud)), .inlineWorker = true});
    }
    ~CloudRulesOtherSite() {
        sync.reset();
        db->switchToClientMode();
    }
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    testing::RecordingDataRepository repo;
    SyncChangeLogService changeLog;
    InMemorySecureKeyStore secure;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<MongoSyncService> sync;
};

TEST_F(CloudRules, EveryMirroredCollectionIsPushedByItsChangesAndReachesAnotherSiteWithinARound) {
    connect();
    CloudRulesOtherSite b(cloud);
    b.sync->start(config).get();
    // One record of each collection that only full pushes used to carry.
    service->addAvoir(facturation::Avoir{.id = "av1", .numero = "AV-1"});
    service->addReglement(facturation::Reglement{.id = "rg1", .numero = "RG-1"});
    service->addEcheance(facturation::Echeance{.id = "ec1", .factureId = "f1"});
    service->addConditionPaiement(facturation::ConditionPaiement{.id = "cp1", .code = "30J", .nom = "30 jours"});
    service->addTaxe(facturation::Taxe{.id = "tx1", .code = "TVA", .nom = "TVA", .taux = 0.18});
    service->addDevisFacturation(facturation::Devis{.id = "df1", .numero = "DV-1"});
    service->addFormule(catalogue::Formule{.id = "fo1", .code = "MENU", .nom = "Menu"});
    service->addTableSalle(clients::TableSalle{.id = "t1", .nom = "Table 1"});
    service->enregistrerMouvement(clients::MouvementCompteClient{.id = "mv1", .clientId = "cli1", .montant = 10});
    service->addConversation(conversation::InternalConversation{.id = "cv1"});
    service->addChatMessage(conversation::InternalMessage{.id = "cm1", .conversationId = "cv1"});
    const std::vector<std::pair<std::string, std::string>> written = {
        {"avoirs", "av1"}, {"reglements", "rg1"}, {"echeances", "ec1"}, {"conditions_paiement", "cp1"},
        {"taxes", "tx1"}, {"devis_facturation", "df1"}, {"formules", "fo1"}, {"tables_salle", "t1"},
        {"mouvements_compte_client", "mv1"}, {"conversations", "cv1"}, {"chat_messages", "cm1"}};
    // The debounced pushes, then the other site's next pull: no restart, no manual sync.
    clock->advance(MongoSyncService::kPullPeriod);
    for (const auto& [c, id] : written) {
        EXPECT_TRUE(remote(c, id)) << c << " sur le serveur";
        EXPECT_TRUE(b.db->getDocumentAsMap(c, id)) << c << " sur l'autre site";
    }
}

TEST_F(CloudRules, AQuietSitePushesNothingWithinTwoRoundsWhateverItsClock) {
    // The machine clock against the server's: behind, on time, ahead.
    for (const auto skew : {-4min, 0min, 5min}) {
        SCOPED_TRACE(std::to_string(skew.count()) + " min");
        auto shared = std::make_shared<InMemoryCloudStoreStandIn::Database>();
        shared->serverNowUs = [c = clock, skew] {
            return c->nowMicrosecondsUtc() - std::chrono::duration_cast<std::chrono::microseconds>(skew).count();
        };
        CloudRulesOtherSite a(shared);
        // Written before the clock was calibrated (a first start): the
        // changes are stamped with the machine's own clock.
        a.db->addUser(users::User{.id = "u1", .username = "caisse1"});
        a.db->addUser(users::User{.id = "u2", .username = "caisse2"});
        // While the first push runs, another site's newer copy of u2 lands:
        // that push is refused and the server's copy taken.
        bool injected = false;
        shared->beforeBulk = [&](const std::string& c) {
            if (c != "users" || injected) return;
            injected = true;
            std::lock_guard lock(shared->mutex);
            Json newer = users::User{.id = "u2", .username = "caisse2-ailleurs"}.toJson();
            newer["_ts"] = nowMs();
            newer["_modifiedAt"] = nowUs() + 3'600'000'000LL;
            newer["_site"] = "zz-autre-site";
            shared->collections["users"].push_back(std::move(newer));
        };
        a.sync->start(config).get();
        ASSERT_TRUE(a.sync->isConnected());
        ASSERT_TRUE(injected);
        auto round = [&] {
            clock->advance(MongoSyncService::kPullPeriod);
            a.sync->syncNow().get();
        };
        for (int i = 0; i < 2; ++i) round();
        EXPECT_EQ((*a.db->getDocumentAsMap("users", "u2"))["username"], "caisse2-ailleurs");
        // Past the overlap and past the skew: not one document goes again.
        const std::size_t bulks = shared->bulkSizes["users"].size();
        for (int i = 0; i < 14; ++i) round();
        EXPECT_EQ(shared->bulkSizes["users"].size(), bulks);
        EXPECT_EQ((*shared->document("users", "u1"))["username"], "caisse1");
        a.sync->stop().get();
    }
}

TEST_F(CloudRules, TwoSitesCreatingStaffAtOnceKeepBothUnderDistinctIdentifiers) {
    auto person = [](std::int64_t id, const char* nom) {
        personnel::Personnel p;
        p.id = id;
        p.nom = nom;
        p.prenom = "Test";
        return p;
    };
    CloudRulesOtherSite a(cloud), b(cloud);
    // Made before this site ever connected: site 0, kept as it is.
    const std::int64_t before = a.db->nextIntegerId("personnels");
    EXPECT_EQ(before, 1);
    a.db->addPersonnel(person(before, "Avant"));
    a.sync->start(config).get();
    b.sync->start(config).get();
    const auto siteA = a.db->siteNumber();
    const auto siteB = b.db->siteNumber();
    EXPECT_GT(siteA, 0);
    EXPECT_GT(siteB, 0);
    EXPECT_NE(siteA, siteB);
    // A restart keeps the number the cloud gave.
    a.sync->stop().get();
    a.sync->start(config).get();
    EXPECT_EQ(a.db->siteNumber(), siteA);

    // Both sites create a staff member from the same state, before any sync.
    const std::int64_t idA = a.db->nextIntegerId("personnels");
    const std::int64_t idB = b.db->nextIntegerId("personnels");
    a.db->addPersonnel(person(idA, "Awa"));
    b.db->addPersonnel(person(idB, "Bintou"));
    EXPECT_NE(idA, idB);
    EXPECT_EQ(idA / IsarDatabaseService::kSiteIdSpan, siteA);  // the site in the high digits
    for (const auto id : {idA, idB}) EXPECT_LT(id, std::int64_t{1} << 53);
    // A block of time-clock records stays in the range too.
    for (const auto id : a.db->reserveIntegerIds("pointages", 3)) EXPECT_EQ(id / IsarDatabaseService::kSiteIdSpan, siteA);
    for (int i = 0; i < 2; ++i) {
        a.sync->syncNow().get();
        b.sync->syncNow().get();
    }
    for (auto* site : {&a, &b}) {
        std::map<std::int64_t, std::string> names;
        for (const auto& p : site->db->getPersonnels()) names[p.id] = p.nom;
        EXPECT_EQ(names, (std::map<std::int64_t, std::string>{{before, "Avant"}, {idA, "Awa"}, {idB, "Bintou"}}));
    }
    EXPECT_EQ(remote("personnels").size(), 3u);
}

// Both sites take deposits from one client in the same round, through the
// deposit's road: their first ones each open the site's own cash account and
// draw the site's first numbers, the later ones by card both move the shop's
// one bank account. Every record reaches the other site under its own number,
// and the client's balance, each treasury account's balance and the entries'
// clients and treasury lines come out the same everywhere, each deposit
// counted once, on a site that meets them later too.
TEST_F(CloudRules, TwoSitesPostingDepositsToOneClientEndWithTheSumEverywhere) {
    CloudRulesOtherSite a(cloud), b(cloud);
    a.db->addClientModel(clients::Client{.id = "cli1", .code = "C1", .nom = "Durand"});
    // Opened before the shop joined the cloud: numbered as ever.
    a.db->addCompteTresorerie(tresorerie::CompteTresorerie{.id = "banque",
                                                           .numero = "BQ-001",
                                                           .nom = "Banque",
                                                           .type = tresorerie::TypeCompte::banque,
                                                           .estActif = true,
                                                           .peutEncaisser = true,
                                                           .peutDecaisser = true});
    a.sync->start(config).get();
    b.sync->start(config).get();
    ASSERT_TRUE(b.db->getDocumentAsMap("clients", "cli1"));
    ASSERT_TRUE(b.db->getCompteTresorerieById("banque"));
    const std::string siteA = std::to_string(a.db->siteNumber()), siteB = std::to_string(b.db->siteNumber());
    const auto deposit = [](CloudRulesOtherSite& site, const char* id, double amount, ventes::TypePaiement mode) {
        auto movement = clients::MouvementCompteClient::nouveau({.clientId = "cli1",
                                                                 .type = clients::TypeMouvementCompte::credit,
                                                                 .montant = amount,
                                                                 .origine = clients::OrigineM::depot});
        movement.id = id;
        tresorerie::enregistrerDepotCompteClient(*site.db, {.mouvement = movement, .mode = mode});
    };
    // The client's balance, what the entries hold on the clients' and on the
    // treasury's accounts, and each treasury account's balance by its number.
    const auto figures = [](CloudRulesOtherSite& site) {
        std::map<std::string, double> out;
        const auto client = site.db->getClientModelById("cli1");
        out["client"] = client ? client->solde : 0;
        out["411"] = out["5"] = 0;
        for (const auto& e : site.db->getEcritures())
            for (const auto& l : e.lignes) {
                if (l.compteNumero.starts_with("411")) out["411"] += l.debit - l.credit;
                if (l.compteNumero.starts_with("5")) out["5"] += l.debit - l.credit;
            }
        for (const auto& c : site.db->getComptesTresorerie()) out[c.numero] += c.soldeCourant;
        return out;
    };
    const auto rounds = [&](int n, const std::map<std::string, double>& expected) {
        for (int round = 0; round < n; ++round) {
            clock->advance(1s);
            a.sync->syncNow().get();
            b.sync->syncNow().get();
            if (round < 1) continue;
            // Each deposit counted once, however often it is read again.
            EXPECT_EQ(figures(a), expected) << "round " << round;
            EXPECT_EQ(figures(b), expected) << "round " << round;
        }
    };
    // The same round, on both sites, before either has seen the other's.
    deposit(a, "mvA1", 60, ventes::TypePaiement::especes);
    deposit(b, "mvB1", 30, ventes::TypePaiement::especes);
    rounds(2, {{"client", 90}, {"411", -90}, {"5", 90}, {"BQ-001", 0}, {"CA-001-" + siteA, 60}, {"CA-001-" + siteB, 30}});
    deposit(a, "mvA2", 40, ventes::TypePaiement::cb);
    deposit(b, "mvB2", 20, ventes::TypePaiement::cb);
    const std::map<std::string, double> total = {{"client", 150}, {"411", -150}, {"5", 150}, {"BQ-001", 60},
                                                 {"CA-001-" + siteA, 60}, {"CA-001-" + siteB, 30}};
    rounds(4, total);
    // Every operation under its site's number, none refused at a pull.
    for (auto* site : {&a, &b}) {
        std::set<std::string> numeros;
        for (const auto& o : site->db->getOperationsTresorerie()) numeros.insert(o.numero);
        EXPECT_EQ(numeros, (std::set<std::string>{"OPT-2025-00001-" + siteA, "OPT-2025-00002-" + siteA,
                                                  "OPT-2025-00001-" + siteB, "OPT-2025-00002-" + siteB}));
    }
    // A site that meets the client and the accounts only now counts each deposit once too.
    CloudRulesOtherSite c(cloud);
    c.sync->start(config).get();
    EXPECT_EQ(figures(c), total);
}

// Another site's deposit reaches this one as that site wrote it, in one
// write: its movement, its settlement, its cash-in, the account's balance and
// their entry commit together, so the books hold at every pulled commit (the
// books' check runs at each) and this site's figures are the other's.
TEST_F(CloudRules, AnotherSitesDepositIsPulledWithItsEntryInOneWrite) {
    CloudRulesOtherSite a(cloud), b(cloud);
    a.db->addClientModel(clients::Client{.id = "cli1", .code = "C1", .nom = "Durand"});
    a.sync->start(config).get();
    b.sync->start(config).get();
    const auto deposit = [&](const char* id, double amount) {
        auto movement = clients::MouvementCompteClient::nouveau({.clientId = "cli1",
                                                                 .type = clients::TypeMouvementCompte::credit,
                                                                 .montant = amount,
                                                                 .origine = clients::OrigineM::depot});
        movement.id = id;
        tresorerie::enregistrerDepotCompteClient(*a.db, {.mouvement = movement});
    };
    // The client's balance, the treasury accounts' balances, and what the
    // entries hold on the clients' account and on the treasury's.
    const auto figures = [](CloudRulesOtherSite& site) {
        double tresorerie = 0, clients = 0, comptesTresorerie = 0;
        for (const auto& c : site.db->getComptesTresorerie()) tresorerie += c.soldeCourant;
        for (const auto& e : site.db->getEcritures())
            for (const auto& l : e.lignes) {
                if (l.compteNumero.starts_with("411")) clients += l.debit - l.credit;
                if (l.compteNumero.starts_with("5")) comptesTresorerie += l.debit - l.credit;
            }
        const auto client = site.db->getClientModelById("cli1");
        return std::vector<double>{client ? client->solde : 0, tresorerie, clients, comptesTresorerie};
    };
    deposit("mvA1", 100);
    clock->advance(1s);
    a.sync->syncNow().get();
    b.sync->syncNow().get();
    EXPECT_EQ(figures(a), (std::vector<double>{100, 100, -100, 100}));
    EXPECT_EQ(figures(b), figures(a));
    // A second one reaches the copy held with the account's new balance.
    deposit("mvA2", 40);
    for (int round = 0; round < 2; ++round) {
        clock->advance(1s);
        a.sync->syncNow().get();
        b.sync->syncNow().get();
        EXPECT_EQ(figures(b), (std::vector<double>{140, 140, -140, 140})) << "round " << round;
    }
}

TEST_F(CloudRules, AStockIncrementTheCloudTookInAlreadyIsNotAddedAgain) {
    connect();
    auto article = rulesArticle("a1", "Savon");
    article.stockActuel = 10;
    service->addArticle(article);
    sync->syncNow().get();
    service->updateStock("a1", -3);
    auto increments = [&] {
        std::vector<SyncEvent> out;
        for (const auto& e : service->getPendingSyncEvents())
            if (e.operation == SyncEvent::kDelta) out.push_back(e);
        return out;
    };
    const auto sent = increments();
    ASSERT_EQ(sent.size(), 1u);
    auto figures = [&] {
        return std::pair{(*remote("articles", "a1"))["stockActuel"].get<double>(),
                         service->getArticleById("a1")->stockActuel};
    };
    clock->advance(1s);
    sync->syncNow().get();
    EXPECT_TRUE(increments().empty());
    EXPECT_EQ(figures(), std::pair(7.0, 7.0));
    // Its answer lost: still to send here, already taken in there.
    service->saveSyncEvent(sent.front());
    for (int round = 0; round < 2; ++round) {
        clock->advance(1s);
        sync->syncNow().get();
        EXPECT_EQ(figures(), std::pair(7.0, 7.0)) << "round " << round;
    }
    EXPECT_TRUE(increments().empty());
}

// The unsent stock increments, one "collection/document" line each.
std::string rulesUnsentIncrements(IsarDatabaseService& s) {
    std::string out;
    for (const auto& e : s.getPendingSyncEvents())
        if (e.operation == SyncEvent::kDelta) out += e.collection + "/" + e.documentId + "\n";
    return out;
}

// A slice clock that moves 6 ms at each reading: a write slice (10 ms) then
// ends at its third reading, wherever that falls.
std::atomic<std::int64_t> rulesSliceReadings{0};
std::chrono::steady_clock::time_point rulesSteppingSliceClock() {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(6 * ++rulesSliceReadings));
}

// Each pull slice applies its first document, then runs out of time in the
// next one's reads, before its write: that document goes first in the next
// slice. The push's bookkeeping ends its slices after two parts of rows.
// Nothing is lost, nothing counts twice, stock figures keep the unsent sales.
TEST_F(CloudRules, WritesCutShortByTheirSliceTimeLoseNothing) {
    connect();
    for (int i = 0; i < 20; ++i) {
        auto a = rulesArticle("a" + std::to_string(i), "v1");
        a.stockActuel = 10;
        service->addArticle(a);
        service->addVente(rulesVente("v" + std::to_string(i), "local"));
    }
    MongoSyncServiceTestAccess::setSliceClock(*sync, &rulesSteppingSliceClock);
    sync->pushAllToMongo().get();
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(service->hasPendingChanges("articles", "a" + std::to_string(i))) << i;
    ASSERT_EQ(remote("articles").size(), 20u);

    // Another site's newer copies of three articles; a sale of one here on
    // each article, not sent yet.
    clock->advance(10s);
    for (int i = 0; i < 20; ++i) service->updateStock("a" + std::to_string(i), -1);
    const std::int64_t later = nowUs() + 1'000'000;
    for (int i = 0; i < 3; ++i) {
        Json doc = rulesArticle("a" + std::to_string(i), "v2").toJson();
        doc["stockActuel"] = 20.0;
        doc["_modifiedAt"] = later;
        doc["_ts"] = nowMs();
        doc["_site"] = "autre-site";
        putRemote("articles", doc);
    }
    for (int i = 0; i < 6; ++i) {
        Json doc = rulesVente("v" + std::to_string(i), "remote").toJson();
        doc["_modifiedAt"] = i == 4 ? nowUs() - 60'000'000 : later;  // v4's copy is older than ours
        doc["_ts"] = nowMs();
        doc["_site"] = "autre-site";
        putRemote("ventes", doc);
    }
    putRemote("ventes", Json{{"id", "v6"}, {"_deleted", true}, {"_modifiedAt", later}, {"_ts", nowMs()}});

    EXPECT_EQ(MongoSyncServiceTestAccess::pullCollection(*sync, "ventes"), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(referenceOf(*service, "v" + std::to_string(i)), i == 4 ? "local" : "remote") << i;
    EXPECT_FALSE(service->getDocumentAsMap("ventes", "v6"));
    EXPECT_EQ(referenceOf(*service, "v7"), "local");

    EXPECT_EQ(MongoSyncServiceTestAccess::pullCollection(*sync, "articles"), 3);
    for (int i = 0; i < 3; ++i) {
        const auto a = service->getArticleById("a" + std::to_string(i));
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(a->nom, "v2") << i;
        EXPECT_DOUBLE_EQ(a->stockActuel, 19) << i;
    }
    // The sales go, once each, and are all marked sent.
    sync->pushAllToMongo().get();
    for (int i = 0; i < 20; ++i)
        EXPECT_DOUBLE_EQ((*remote("articles", "a" + std::to_string(i)))["stockActuel"].get<double>(), i < 3 ? 19 : 9)
            << i;
    EXPECT_EQ(rulesUnsentIncrements(*service), "");
    // The slices read the stepping clock: their time, not their size, cut them.
    EXPECT_GT(rulesSliceReadings.load(), 20);
}

TEST_F(CloudRules, BulkWritesCarryAtMostFiveHundredOperations) {
    connect();
    db().writeTxn([&] {
        for (int i = 0; i < 1234; ++i) service->addVente(rulesVente("v" + std::to_string(i), "r"));
    });
    cloud->bulkSizes.clear();
    sync->syncNow().get();
    EXPECT_EQ(cloud->bulkSizes["ventes"], (std::vector<std::size_t>{500, 500, 234}));
    EXPECT_EQ(remote("ventes").size(), 1234u);
    EXPECT_TRUE(remote("ventes").front()["_ts"].is_number_integer());
}

TEST_F(CloudRules, ClockCalibrationFromTheProbe) {
    struct Case {
        Duration serverAhead;
        std::optional<std::int64_t> storedMs;
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {90s, 90000, "Horloge calibrée : décalage +90000ms (latence 200ms)"},
        {-2500ms, -2500, "Horloge calibrée : décalage -2500ms (latence 200ms)"},
        {24h, 86400000, "décalage +86400000ms"},
        {24h + 1ms, std::nullopt, "décalage +86400001ms"},
    };
    for (const auto& c : cases) {
        cloud->serverNowUs = [&] {
            clock->advance(100ms);
            const std::int64_t server = nowUs() + c.serverAhead.count();
            clock->advance(100ms);
            return server;
        };
        sync = makeSync();
        connect();
        EXPECT_EQ(prefs.getInt(MongoSyncService::kClockOffsetPreference), c.storedMs) << c.logLine;
        EXPECT_EQ(sync->clockOffset(), c.storedMs ? Duration(*c.storedMs * 1000) : 0us);
        EXPECT_TRUE(logged(c.logLine)) << c.logLine;
        sync->stop().get();
    }
}

TEST_F(CloudRules, ConnectionStringsAndShownAddresses) {
    MongoSyncConfig c{.host = "db.example", .port = 27018, .database = "erp", .user = "ana", .password = "p@ss:w/rd"};
    EXPECT_EQ(c.connectionString(),
              "mongodb://ana:p%40ss%3Aw%2Frd@db.example:27018/erp?authSource=erp&directConnection=true&replicaSet=rs0");
    EXPECT_EQ(c.displayString(), "mongodb://db.example:27018/erp");
    c.password.clear();
    EXPECT_EQ(c.connectionString(), "mongodb://db.example:27018/erp");

    c.password = "secret";
    EXPECT_EQ(MongoSyncService::friendlyError("connection refused calling hello", c),
              "Impossible de joindre mongodb://db.example:27018/erp");
    EXPECT_EQ(MongoSyncService::friendlyError("Authentication failed.", c), "Identifiants MongoDB incorrects");
    EXPECT_EQ(MongoSyncService::friendlyError("bad uri mongodb://ana:secret@x", c).find("secret"), std::string::npos);
    EXPECT_EQ(MongoSyncService::friendlyError(std::string(130, 'x'), c), std::string(120, 'x') + "…");

    c.save(&prefs, &secure);
    EXPECT_FALSE(prefs.getString("mongo_password_secure"));
    EXPECT_EQ(secure.read("mongo_password_secure"), "secret");
    const auto back = MongoSyncConfig::load(&prefs, &secure);
    EXPECT_EQ(back.connectionString(), c.connectionString());
}

TEST_F(CloudRules, ReconnectionWaitsLongerEachTimeUpToThirtySeconds) {
    cloud->reachable = false;
    sync->start(config).get();
    EXPECT_EQ(sync->statusNotifier.value(), MongoSyncStatus::reconnecting);
    EXPECT_EQ(sync->lastErrorNotifier.value(), "Impossible de joindre mongodb://127.0.0.1:27017/tavrin");
    int attempt = 1;
    for (int delay : {5, 10, 15, 20, 25, 30, 30}) {
        EXPECT_TRUE(logged("Reconnexion dans " + std::to_string(delay) + "s (tentative " + std::to_string(attempt) +
                           ")…"))
            << attempt;
        clock->advance(std::chrono::seconds(delay));
        ++attempt;
    }
    // A stop by the user: the pending attempt never starts.
    sync->stop().get();
    cloud->reachable = true;
    clock->advance(60s);
    EXPECT_FALSE(sync->isConnected());
    EXPECT_EQ(sync->statusNotifier.value(), MongoSyncStatus::disconnected);
}

TEST_F(CloudRules, RemoteDataCheckGivesUpOnAStalledCount) {
    config.save(&prefs, &secure);
    putRemote("articles", Json{{"id", "a"}});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto counting = std::make_shared<std::promise<void>>();
    auto countStarted = counting->get_future();
    cloud->beforeCount = [released, counting](const std::string&) {
        counting->set_value();
        released.wait();
    };
    MongoSyncService check(MongoSyncService::Dependencies{
        .preferences = &prefs,
        .database = service.get(),
        .secureStore = &secure,
        .storeFactory = InMemoryCloudStoreStandIn::factory(cloud),
        .inlineWorker = true,
        .remoteCountLimit = std::chrono::milliseconds(30),
    });
    EXPECT_EQ(check.hasRemoteDataIfEnabled().get(), std::nullopt);
    countStarted.wait();
    release.set_value();  // the stalled count ends on its own thread, unwaited
    cloud->beforeCount = nullptr;
    EXPECT_EQ(check.hasRemoteDataIfEnabled().get(), true);
}

TEST_F(CloudRules, TheLogKeepsTheNewestHundredAndFifty) {
    for (int i = 1; i <= 151; ++i) MongoSyncServiceTestAccess::log(*sync, "ligne " + std::to_string(i));
    const auto& logs = sync->logsNotifier.value();
    ASSERT_EQ(logs.size(), 150u);
    EXPECT_EQ(logs.front().message, "ligne 151");
    EXPECT_EQ(logs.back().message, "ligne 2");
}

TEST_F(CloudRules, DocumentConversions) {
    const Json local = Json::parse(R"({"_id":"x","a":{"_id":1,"b":null},"l":[1,null,2],"n":null})");
    EXPECT_EQ(MongoSyncService::mapToObject(MongoSyncService::cleanForMongo(local)),
              Json::parse(R"({"a":{},"l":[1,2]})"));
    EXPECT_EQ(MongoSyncService::normalizeIntFields(Json::parse(R"({"id":"12","posteId":3.9,"x":"abc","departementId":"abc"})"),
                                                   *MongoSyncService::intFieldsOf("personnels")),
              Json::parse(R"({"id":12,"posteId":3,"x":"abc","departementId":"abc"})"));
    struct Case {
        const char* text;
        std::optional<DateTime> expected;
    };
    for (const Case& c : std::vector<Case>{{"2024-03-01T10:00:00", DateTime::utc(2024, 3, 1, 10)},
                                           {"2024-03-01T10:00:00+01:00", DateTime::utc(2024, 3, 1, 9)},
                                           {"2024-03-01T10:00:00-05:00", DateTime::utc(2024, 3, 1, 15)},
                                           {"2024-03-01T10:00:00Z", DateTime::utc(2024, 3, 1, 10)},
                                           {"", std::nullopt},
                                           {"demain", std::nullopt}})
        EXPECT_EQ(MongoSyncService::parseDateTime(Json(c.text)), c.expected) << c.text;
}

// A copy read again from the server is the one held here whatever the order of
// its fields (the server keeps the order it was sent, a stock figure put back
// goes last), and whether a number came as an integer or a real; the sync's
// own fields and null members do not count; any other value does.
TEST_F(CloudRules, ACopyReadAgainIsTheHeldOneWhateverTheOrderOfItsFields) {
    const Json held = Json::parse(
        R"({"id":"a1","nom":"x","prixAchat":0.0,"stockActuel":2.0,"prix":[{"q":1,"p":2.5}],"image":null,"_modifiedAt":7})");
    struct Case {
        const char* pulled;
        bool same;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"nom":"x","id":"a1","prixAchat":0,"prix":[{"p":2.5,"q":1}],"_ts":9,"_site":"s","stockActuel":2})", true},
             {R"({"id":"a1","nom":"x","prixAchat":0,"stockActuel":2,"prix":[{"q":1,"p":2.5}],"_modifiedAt":8})", true},
             {R"({"id":"a1","nom":"y","prixAchat":0,"stockActuel":2,"prix":[{"q":1,"p":2.5}]})", false},
             {R"({"id":"a1","nom":"x","prixAchat":0,"stockActuel":3,"prix":[{"q":1,"p":2.5}]})", false},
             {R"({"id":"a1","nom":"x","prixAchat":0,"stockActuel":2,"prix":[{"q":1,"p":2.5}],"image":"i.png"})", false},
             {R"({"id":"a1","nom":"x","prixAchat":0,"stockActuel":2,"prix":[{"q":2,"p":2.5}]})", false},
             {R"({"id":"a1","nom":"x","stockActuel":2,"prix":[{"q":1,"p":2.5}]})", false},
         })
        EXPECT_EQ(MongoSyncService::sameContent(held, Json::parse(c.pulled)), c.same) << c.pulled;
}

TEST_F(CloudRules, ClientMachinesNeverStartAndDisabledSyncPrunesUnsentEvents) {
    service->addVente(rulesVente("v1", "r"));
    ASSERT_FALSE(service->getPendingSyncEvents().empty());
    clock->advance(std::chrono::hours(24 * 31));
    sync->startIfEnabled().get();  // disabled: nothing starts, old events go
    EXPECT_FALSE(sync->isConnected());
    EXPECT_TRUE(service->getPendingSyncEvents().empty());

    config.save(&prefs, &secure);
    becomeClient();
    sync->startIfEnabled().get();
    EXPECT_FALSE(sync->isConnected());
    EXPECT_TRUE(cloud->commands.empty());
}

// Counts the secrets read: a keyring read is a round trip (and must come
// from the main thread), so a start with sync off makes none.
class CountingKeyStoreStandIn : public InMemorySecureKeyStore {
public:
    std::optional<std::string> read(const std::string& key) override {
        ++reads;
        return InMemorySecureKeyStore::read(key);
    }
    std::atomic<int> reads{0};
};

TEST_F(CloudRules, StartWithSyncOffReadsNoSecret) {
    CountingKeyStoreStandIn keys;
    MongoSyncService start(MongoSyncService::Dependencies{.preferences = &prefs,
                                                          .database = service.get(),
                                                          .secureStore = &keys,
                                                          .storeFactory = InMemoryCloudStoreStandIn::factory(cloud),
                                                          .inlineWorker = true});
    EXPECT_EQ(start.hasRemoteDataIfEnabled().get(), std::nullopt);
    start.startIfEnabled().get();
    EXPECT_FALSE(start.isConnected());
    EXPECT_EQ(keys.reads, 0);

    config.save(&prefs, &keys);
    EXPECT_EQ(start.hasRemoteDataIfEnabled().get(), false);
    start.startIfEnabled().get();
    EXPECT_TRUE(start.isConnected());
    EXPECT_EQ(keys.reads, 2);
    start.stop().get();
}

TEST_F(CloudRules, RemoteDataCheckAndConnectionTest) {
    EXPECT_EQ(sync->hasRemoteDataIfEnabled().get(), std::nullopt);  // disabled: no network at all
    config.save(&prefs, &secure);
    EXPECT_EQ(sync->hasRemoteDataIfEnabled().get(), false);
    putRemote("articles", Json{{"id", "a"}});
    EXPECT_EQ(sync->hasRemoteDataIfEnabled().get(), true);
    EXPECT_TRUE(sync->testConnection(config).get());
    cloud->reachable = false;
    EXPECT_FALSE(sync->testConnection(config).get());
    EXPECT_EQ(sync->hasRemoteDataIfEnabled().get(), std::nullopt);
    EXPECT_EQ(sync->statusNotifier.value(), MongoSyncStatus::disconnected);
}

}  // namespace
}  // namespace tavrin
