// The supplier and category services against the site's real LAN server on
// loopback, over a real SQLite file, from the server machine and a client.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/repository/lan_operation_key.h"
#include "features/fournisseurs/services/fournisseurs_test_fixture.h"
#include "platform/json.h"
#include "server_journal_since.h"

namespace tavrin::testing::fournisseurs_lan {
namespace {

using fournisseurs::CategorieFournisseurService;
using fournisseurs::FournisseurService;

// Turns an action into the text of its failure, so one comparison covers both outcomes: an empty
// result means nothing was thrown. Only std::exception is caught; anything else escapes and fails
// the test.
std::string fournErreur(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Parses the whole journal file as one JSON document, which the caller indexes in writing order.
Json fournJournal(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}


using FournisseurServiceTest = FournisseursLanTest;

// No category is stored here: both c1 and perdue are identifiers without a record, and the
// suppliers are accepted and listed all the same.
TEST_F(FournisseurServiceTest, SuppliersLiveInTheServersDocumentFromBothMachines) {
    auto& s = *serveur->fournisseurs;
    s.addFournisseur(fourn("f1", "Alpha", "c1", true, 100));
    s.addFournisseur(fourn("f2", "Beta", "c1", false, 50.5));
    auto& c = *clientMachine().fournisseurs;
    c.addFournisseur(fourn("f3", "Gamma", "perdue"));
    // f3 was written by another machine, so the server machine's copy of the document has to be
    // dropped before it is read again; otherwise the count below could still come from the copy
    // holding f1 and f2.
    serveurVoitLeFlux();
    EXPECT_EQ(s.getFournisseurs().size(), 3u);
    // Beta is inactive, so the active list is Alpha then Gamma, which puts Gamma at index 1.
    ASSERT_EQ(c.getFournisseursActifs().size(), 2u);
    EXPECT_EQ(c.getFournisseursActifs()[1].nom, "Gamma");
    // The server machine finds a client's supplier by id in its own collection.
    ASSERT_TRUE(s.getFournisseurById("f3"));
    EXPECT_EQ(c.getFournisseurById("f1")->nom, "Alpha");
    EXPECT_FALSE(c.getFournisseurById("nope"));
}

TEST_F(FournisseurServiceTest, StatisticsCountEveryCategoryAndIgnoreUnknownOnes) {
    auto& s = *serveur->fournisseurs;
    // Empty: zeros, every category at 0; no categories: an empty map.
    Json vide = s.getStats();
    // Comparing the dumped text also pins the key order and the number types: the counts are
    // integers, while totalAchats is 0.0 even with nothing stored.
    EXPECT_EQ(vide.dump(), R"({"total":0,"actifs":0,"inactifs":0,"totalAchats":0.0,"parCategorie":{}})");
    serveur->categories->addCategorie(cat("c1", "Transport", 1));
    serveur->categories->addCategorie(cat("c2", "Bureau", 2));
    // The map is keyed by the category's name, not its id, and a category without suppliers still
    // appears.
    EXPECT_EQ(s.getStats()["parCategorie"].dump(), R"({"Transport":0,"Bureau":0})");
    s.addFournisseur(fourn("f1", "A", "c1", true, 100));
    s.addFournisseur(fourn("f2", "B", "c1", false, 50.5));
    // No category has this id, so f3 counts in total and actifs but under no name in parCategorie.
    // Its own field says 1 while it has no purchase, which tells the two sources of the total
    // apart.
    s.addFournisseur(fourn("f3", "C", "non_categorise", true, 1));
    // The total is the stored purchases', not the suppliers' own field
    // (which no purchase writes): A's two entries, B's one, none for C.
    achat("A@x.cg_-_tavrin_ERP", 60);
    achat("A@x.cg_-_tavrin_ERP", 40);
    achat("B@x.cg_-_tavrin_ERP", 50.5);
    // This code belongs to no stored supplier, so its 1000 must stay out: 60 + 40 + 50.5 = 150.5.
    achat("inconnu@x.cg_-_tavrin_ERP", 1000);
    const Json st = s.getStats();
    EXPECT_EQ(st["total"], 3);
    EXPECT_EQ(st["actifs"], 2);
    EXPECT_EQ(st["inactifs"], 1);
    EXPECT_DOUBLE_EQ(st["totalAchats"].get<double>(), 150.5);
    // The list carries the same computed totals as the statistics: f3 was added with 1 in its
    // field and comes back with 0.
    for (const auto& [id, total] : {std::pair{"f1", 100.0}, std::pair{"f2", 50.5}, std::pair{"f3", 0.0}})
        for (const auto& f : s.getFournisseurs())
            if (f.id == id) EXPECT_DOUBLE_EQ(f.totalAchats, total) << id;
    // Inactive suppliers count as well: Transport holds f1 and the inactive f2.
    EXPECT_EQ(st["parCategorie"].dump(), R"({"Transport":2,"Bureau":0})");
}

TEST_F(FournisseurServiceTest, CategoryRulesAsATable) {
    auto& cats = *serveur->categories;
    cats.addCategorie(cat("c1", "Transport", 1));
    cats.addCategorie(cat("c2", "Bureau", 2));
    cats.addCategorie(cat("sys", "Système", 3, true));
    // An empty erreur means the action must succeed, since that is what fournErreur returns when
    // nothing is thrown.
    struct Cas {
        const char* nom;
        std::function<void()> action;
        std::string erreur;
    };
    // The cases run in this order on the same stored categories, so an accepted one changes what
    // the later ones meet. The two refused additions leave three categories, c6 makes four, and
    // renaming c2 keeps the count.
    const std::vector<Cas> cas = {
        {"same name in another case", [&] { cats.addCategorie(cat("c4", "transport")); }, fournisseurs::kCategorieNomExiste},
        {"accented upper case", [&] { cats.addCategorie(cat("c5", "SYSTÈME")); }, fournisseurs::kCategorieNomExiste},
        {"surrounding blanks pass", [&] { cats.addCategorie(cat("c6", " Transport ", 4)); }, ""},
        {"rename onto an existing name", [&] { cats.modifierCategorie(*cats.getCategorieById("c2"), cat("c2", "Transport", 2)); }, ""},
        {"system category kept", [&] { cats.deleteCategorie("sys"); }, fournisseurs::kCategorieSysteme},
        {"unknown category", [&] { cats.deleteCategorie("cat_x"); }, "Catégorie non trouvée: cat_x"},
    };
    for (const auto& c : cas) EXPECT_EQ(fournErreur(c.action), c.erreur) << c.nom;
    // By ordre the list is c1, c2, sys, c6, so index 1 is c2 under its new name, and two
    // categories are now called Transport.
    const auto liste = cats.getCategories();
    ASSERT_EQ(liste.size(), 4u);
    EXPECT_EQ(liste[1].nom, "Transport");  // c2 renamed, order by ordre kept
    EXPECT_TRUE(cats.getCategorieById("sys"));
}

TEST_F(FournisseurServiceTest, ACategoryIsDeletedFromAClientMachine) {
    serveur->categories->addCategorie(cat("c1", "Transport", 1));
    serveur->categories->addCategorie(cat("sys", "Système", 2, true));
    auto& cats = *clientMachine().categories;
    EXPECT_EQ(fournErreur([&] { cats.deleteCategorie("sys"); }), fournisseurs::kCategorieSysteme);
    // The notifier is static, shared by both machines and by earlier tests in this process, so
    // only the difference from this reading means something.
    const auto avant = CategorieFournisseurService::categorieChangeNotifier().value();
    cats.deleteCategorie("c1");
    EXPECT_EQ(CategorieFournisseurService::categorieChangeNotifier().value(), avant + 1);
    // db is the server's database, so this shows that the client machine's deletion reached the
    // server's file and that the refused one left sys there.
    ASSERT_EQ(db.getCategoriesFournisseurs().size(), 1u);
    EXPECT_EQ(db.getCategoriesFournisseurs()[0].id, "sys");
}

// The flag is set to the state asked, never flipped: asked again, it stays;
// the stamp is the application clock's.
TEST_F(FournisseurServiceTest, SettingActiveAsksAStateAndStampsTheApplicationClock) {
    auto& s = *serveur->fournisseurs;
    s.addFournisseur(fourn("f1", "A"));
    // The services read the clock through a callback onto this field, so assigning it moves the
    // time for the next call without rebuilding anything.
    serveur->horloge = DateTime::utc(2025, 5, 1, 8);
    EXPECT_FALSE(s.definirActif("f1", false).actif);
    EXPECT_FALSE(s.definirActif("f1", false).actif) << "asked again, not flipped back";
    // A day later than the first calls, so the stamp checked below can only come from the
    // reactivation.
    serveur->horloge = DateTime::utc(2025, 5, 2, 9);
    const auto f = s.definirActif("f1", true);
    EXPECT_TRUE(f.actif);
    // Read again through the list, to check what was stored and not just the value the call
    // returned.
    EXPECT_TRUE(s.getFournisseurs()[0].actif);
    EXPECT_EQ(s.getFournisseurs()[0].updatedAt.millisecondsSinceEpoch(), DateTime::utc(2025, 5, 2, 9).millisecondsSinceEpoch());
    EXPECT_EQ(fournErreur([&] { s.definirActif("fx", false); }), "Fournisseur non trouvé: fx");
}

TEST_F(FournisseurServiceTest, DeletionIsJournalledFirstEvenForAnUnknownSupplier) {
    auto& s = *serveur->fournisseurs;
    s.addFournisseur(fourn("f1", "Alpha"));
    const auto avant = FournisseurService::fournisseurChangeNotifier().value();
    s.deleteFournisseur("f1");
    // Deleting an identifier that is not stored raises nothing on the server machine, and it still
    // signals and leaves a journal entry, hence avant + 2 and two entries.
    s.deleteFournisseur("inconnu");
    EXPECT_EQ(FournisseurService::fournisseurChangeNotifier().value(), avant + 2);
    EXPECT_TRUE(s.getFournisseurs().empty());
    const Json j = fournJournal(serveur->journal.file());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["recordNom"], "Alpha");
    EXPECT_EQ(j[0]["userName"], "Ada Admin");
    EXPECT_EQ(j[1]["recordId"], "inconnu");
    // There was no stored supplier to take a name from; an absent key and a null are both
    // accepted.
    EXPECT_TRUE(!j[1].contains("recordNom") || j[1]["recordNom"].is_null());
    // A blank identifier stops before anything is deleted or signalled.
    EXPECT_FALSE(fournErreur([&] { s.deleteFournisseur("  "); }).empty());
    EXPECT_EQ(FournisseurService::fournisseurChangeNotifier().value(), avant + 2);
}

TEST_F(FournisseurServiceTest, RightsAreCheckedForTheSignedInUser) {
    auto& p = *serveur;
    const auto f = fourn("f1", "Alpha");
    struct Cas {
        const char* nom;
        std::optional<users::User> user;
        bool ajout, modif, suppr;
    };
    // Builds a user holding just the given rights, as a map from feature to its allowed actions.
    auto avec = [](users::PermissionMap m) { return users::User{.id = "u", .directPermissions = std::move(m)}; };
    const std::vector<Cas> cas = {
        {"nobody", std::nullopt, false, false, false},
        {"no entry", avec({}), false, false, false},
        {"create only", avec({{"fournisseurs", {"creer"}}}), true, false, false},
        {"desk pricing", avec({{"achat", {"associer_prix"}}}), true, false, false},
        {"edit and delete", avec({{"fournisseurs", {"modifier", "supprimer"}}}), false, true, true},
        {"administrator", fournAdmin(), true, true, true},
    };
    // Each case starts from the same state, a single fresh f1. The administrator has to be signed
    // in for that reset, because the user left by the previous case may be unable to delete or
    // add.
    for (const auto& c : cas) {
        p.user = fournAdmin();
        for (const auto& x : p.fournisseurs->getFournisseurs()) p.fournisseurs->deleteFournisseur(x.id);
        p.fournisseurs->addFournisseur(f);
        // The service asks for the user at each call through its acteur callback, so this
        // assignment takes effect at once.
        p.user = c.user;
        const auto refus = std::string(fournisseurs::kFournisseurDroitRefuse);
        EXPECT_EQ(fournErreur([&] { p.fournisseurs->addFournisseur(fourn("f2", "B")); }), c.ajout ? "" : refus) << c.nom;
        EXPECT_EQ(fournErreur([&] { p.fournisseurs->definirActif("f1", false); }), c.modif ? "" : refus) << c.nom;
        // Deletion comes last because definirActif above needs f1 to be there still.
        EXPECT_EQ(fournErreur([&] { p.fournisseurs->deleteFournisseur("f1"); }), c.suppr ? "" : refus) << c.nom;
    }
    // Refusals wrote nothing: the last case (administrator) did everything,
    // the "nobody" case left f1 untouched.
}

// From a client machine, a creation and a deletion whose answers were lost:
// pressed again under the action's key, each happens once and answers
// success, the creation with the supplier the first press stored; the
// deletion is journalled once, by the server, for the signed-in user. The
// deletion's press keeps the supplier's key as the list does; a later, new
// deletion of the supplier gone is refused.
TEST_F(FournisseurServiceTest, AClientMachinesCreationAndDeletionAfterLostAnswersHappenOnce) {
    // This must be the first request for the client machine in the test: the fixture builds it
    // once, and one already made by clientMachine() would be returned without the proxy in
    // between.
    auto& poste = clientMachineBehindProxy();
    auto& c = *poste.fournisseurs;
    const tavrin::testing::ServerJournalSince journalServeur;
    // premier is the press whose answer is lost, encore the repeat, and stockes the number of
    // suppliers the server's database holds after either of them.
    struct Appui {
        const char* operation;
        const char* cle;
        std::function<void()> premier, encore;
        std::size_t stockes;
    };
    std::string nomRendu;
    LanActionsParDocument suppressions;  // as the suppliers list keeps them
    const auto supprimer = [&] { suppressions.executer("f1:supprimer", {}, [&] { c.deleteFournisseur("f1"); }); };
    // The order matters: the deletion removes the f1 that the creation stored.
    const std::vector<Appui> appuis = {
        {fournisseurs::kOpCreerFournisseur, "creation_f1", [&] { c.addFournisseur(fourn("f1", "Alpha")); },
         // Corrected meanwhile: the first press's supplier stands.
         [&] { nomRendu = c.addFournisseur(fourn("f1", "Alpha corrige")).nom; }, 1},
        {fournisseurs::kOpSupprimerFournisseur, "suppression_f1", supprimer, supprimer, 0},
    };
    for (const auto& a : appuis) {
        // One key covers both presses of the action; under two keys the repeat would count as a
        // new action.
        const LanOperationKeyScope cle(a.cle);
        proxy->loseAnswers({1, 2, 3}, std::string("_operation/") + a.operation);
        EXPECT_FALSE(fournErreur(a.premier).empty()) << a.operation;
        // At least one answer was really lost, so the failure above comes from the proxy. How many
        // attempts the client makes is left open.
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_EQ(db.getFournisseurs().size(), a.stockes) << a.operation << ": the server applied it";
        // An empty list lets the answers through again, so the repeat can receive its own.
        proxy->loseAnswers({});
        EXPECT_EQ(fournErreur(a.encore), "") << a.operation;
        EXPECT_EQ(db.getFournisseurs().size(), a.stockes) << a.operation << ": once";
    }
    EXPECT_EQ(nomRendu, "Alpha");
    // The repeat succeeded and ended that action, so this third press is a new deletion, outside
    // the key scope. It gets the missing text registered for the operation.
    EXPECT_EQ(fournErreur(supprimer), "Ce fournisseur a été supprimé entre-temps");
    const auto entrees = journalServeur.entries("f1");
    // Three presses of the deletion leave a single entry: the repeat and the refused press add
    // none.
    ASSERT_EQ(entrees.size(), 1u);
    EXPECT_EQ(entrees[0]["recordNom"], "Alpha");
    EXPECT_EQ(entrees[0]["userName"], "Ada Admin");
    EXPECT_FALSE(std::filesystem::exists(poste.journal.file())) << "nothing in the client machine's own journal";
}

// The server refuses a new supplier whose e-mail another one has, with the
// text the form shows; its own id again answers the stored one.
TEST_F(FournisseurServiceTest, AClientMachinesNewSupplierWithATakenEmailIsRefused) {
    serveur->fournisseurs->addFournisseur(fourn("f1", "Alpha"));
    auto& c = *clientMachine().fournisseurs;
    // fourn derives the code from the name, so f2 gets the same code as f1, the field
    // creerFournisseurIci compares.
    auto homonyme = fourn("f2", "Alpha");
    EXPECT_EQ(fournErreur([&] { c.addFournisseur(homonyme); }), "Un fournisseur avec cet email existe déjà : Alpha");
    // With its own identifier the stored supplier is returned before codes are compared, so f1
    // does not collide with itself.
    EXPECT_EQ(c.addFournisseur(fourn("f1", "Alpha")).id, "f1");
    EXPECT_EQ(db.getFournisseurs().size(), 1u);
}

TEST_F(FournisseurServiceTest, IdsOfOneMillisecondDiffer) {
    std::set<std::string> ids;
    // Fifty draws in a tight loop can fall within the same millisecond, where the random-looking
    // suffix has to tell them apart; the set would drop a duplicate and come out short.
    for (int i = 0; i < 50; ++i) ids.insert(FournisseurService::generateId());
    EXPECT_EQ(ids.size(), 50u);
    // The form is 26 characters long, well under the 64 that the server accepts for an identifier.
    EXPECT_TRUE(std::regex_match(*ids.begin(), std::regex("frn_[0-9]{13}_[0-9a-f]{8}")));
    EXPECT_TRUE(std::regex_match(CategorieFournisseurService::generateId(), std::regex("cat_[0-9]{13}_[0-9a-f]{8}")));
}

TEST_F(FournisseurServiceTest, AnUnreachableServerGivesEmptyListsAndARefusedWriteNoSignal) {
    auto* c = &clientMachine();
    // One supplier and one category are stored while the connection is up, so the empty lists
    // below come from the lost connection and not from an empty database.
    c->fournisseurs->addFournisseur(fourn("f1", "A"));
    serveur->categories->addCategorie(cat("c1", "Transport"));
    c->connection.disconnect();
    ::testing::internal::CaptureStderr();
    // Reads do not throw when the server is out of reach: they return an empty list and write the
    // reason to stderr, captured here. Writes, further down, throw instead.
    EXPECT_TRUE(c->fournisseurs->getFournisseurs().empty());
    EXPECT_TRUE(c->fournisseurs->getFournisseursActifs().empty());
    EXPECT_TRUE(c->categories->getCategories().empty());
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("Erreur lecture fournisseurs: Serveur LAN non connecté"), std::string::npos) << console;
    EXPECT_NE(console.find("Erreur lecture fournisseurs actifs: "), std::string::npos);
    EXPECT_NE(console.find("Erreur lecture catégories fournisseurs: "), std::string::npos);
    const auto avant = FournisseurService::fournisseurChangeNotifier().value();
    EXPECT_EQ(fournErreur([&] { c->fournisseurs->addFournisseur(fourn("f2", "B")); }), "Serveur LAN non connecté");
    // The failed write must not signal, or the screens would reload for a change that never
    // happened.
    EXPECT_EQ(FournisseurService::fournisseurChangeNotifier().value(), avant);
    // A server that went away behind a connected client: the write raises too.
    const auto identifiants = server->localCredential();
    // The connection has to be up again first; otherwise the write below would fail for the
    // earlier disconnect and prove nothing about a stopped server.
    ASSERT_TRUE(offGuiThread([&] { return c->connection.connect(url(), identifiants.first, identifiants.second); }));
    server->stop();
    // Only the fact that it throws is checked, since the text depends on how the connection fails.
    EXPECT_FALSE(fournErreur([&] { c->fournisseurs->addFournisseur(fourn("f9", "A2")); }).empty());
    EXPECT_EQ(FournisseurService::fournisseurChangeNotifier().value(), avant);
}

}  // namespace
}  // namespace tavrin::testing::fournisseurs_lan
