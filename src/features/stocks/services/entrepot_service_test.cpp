/*
 * Exercises two services that keep cached lists of warehouses and storage locations over one
 * SQLite file. The fixture tests seed rows through the database service or raw SQL, load them with
 * initialize(), act through a service, then compare the cache, the stored rows and a process-wide
 * change counter. Loading moves the counter too, so baselines are read after it. Counter changes
 * may wait as tasks on a manually drained main dispatcher, so the helpers that read it drain
 * first. Raw SQL brings about states such as several defaults in one warehouse, writes that fail
 * and tables that are gone.
 */
#include "features/stocks/services/entrepot_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "database_service_fixture.h"
#include "platform/dispatcher.h"
#include "platform/sqlite.h"

namespace tavrin::testing {
namespace {

using stocks::DoublonGroup;
using stocks::Emplacement;
using stocks::EmplacementService;
using stocks::Entrepot;
using stocks::EntrepotService;
using stocks::TypeEmplacement;

// Both services share the base fixture's database service, so a warehouse stored by stocker() also
// shows up on the location side: storing one adds its default location, EMP 1.
class EntrepotServiceTest : public DatabaseServiceTest {
protected:
    // The base comes first because both services are built on the database service it opens. The
    // manual dispatcher is installed before them, so tasks for the main thread wait in its queue
    // until a test drains it.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Dispatcher::setMain(main);
        entrepots = std::make_unique<EntrepotService>(*service);
        emplacements = std::make_unique<EmplacementService>(*service);
    }
    // Uninstalls the dispatcher before the base shuts down, so this test's queue does not stay the
    // process-wide main one after it.
    void TearDown() override {
        Dispatcher::setMain(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // Goes through the database service and not EntrepotService, so tests call initialize()
    // afterwards to bring the record into the cache. An empty nom becomes "Dépôt " plus the id: W1
    // is named "Dépôt W1", which the sort test relies on.
    void stocker(const std::string& id, const std::string& code, bool actif = true,
                 TypeEmplacement type = TypeEmplacement::pointVente, const std::string& nom = "") {
        Entrepot e;
        e.id = id;
        e.code = code;
        e.nom = nom.empty() ? "Dépôt " + id : nom;
        e.type = type;
        e.actif = actif;
        service->addEntrepot(e);
    }
    // Builds the record in memory only; stockerLieux() stores it. Without a parent the location is
    // a root of its warehouse.
    Emplacement lieu(const std::string& id, const std::string& entrepotId, const std::string& nom,
                     std::optional<std::string> parent = std::nullopt, const std::string& code = "",
                     bool isDefault = false, bool actif = true) {
        Emplacement e;
        e.id = id;
        e.entrepotId = entrepotId;
        e.nom = nom;
        e.parentEmplacementId = std::move(parent);
        e.code = code;
        e.isDefault = isDefault;
        e.actif = actif;
        return e;
    }
    // Defaults are flagged in the file afterwards, as rows kept from before
    // the one-default rule or arriving by sync may hold several.
    void stockerLieux(const std::vector<Emplacement>& lieux) {
        // Taken by value, so the flag can be cleared for the write while the caller's list keeps
        // it.
        for (auto e : lieux) {
            const bool defaut = e.isDefault;
            e.isDefault = false;
            service->updateEmplacement(e);
            if (defaut) sql("UPDATE \"EmplacementIsar\" SET isDefault = 1 WHERE businessId = '" + e.id + "';");
        }
    }
    // A change may still be queued for the main thread, hence the drain before the read. The
    // notifier is static and keeps its value from one test to the next, so tests compare with an
    // earlier reading and not with zero.
    std::int64_t compteurEntrepots() {
        main->drain();
        return EntrepotService::entrepotChangeNotifier().value();
    }
    std::int64_t compteurLieux() {
        main->drain();
        return EmplacementService::emplacementChangeNotifier().value();
    }
    // The temporary connection closes at the end of the statement, before the service next uses
    // the file.
    void sql(const std::string& statement) {
        SqliteConnection((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite)
            .exec(statement);
    }
    // Gives the message of the exception f throws, or "aucun refus" when it returns normally, so
    // one comparison checks both that a refusal came and what it said. Anything not derived from
    // std::exception passes through.
    static std::string refus(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "aucun refus";
    }
    static std::vector<std::string> noms(const std::vector<Emplacement>& v) {
        std::vector<std::string> out;
        for (const auto& e : v) out.push_back(e.nom);
        return out;
    }

    // Declared before the services, so it is destroyed after them.
    std::shared_ptr<ManualDispatcher> main = std::make_shared<ManualDispatcher>();
    std::unique_ptr<EntrepotService> entrepots;
    std::unique_ptr<EmplacementService> emplacements;
};

// The next code is the highest number among codes made of the prefix and digits alone, plus one,
// padded to three digits. In the second case PDV-001 and PDV-003 give PDV-004: the gap at 002
// stays open, and PDV-01A and lower-case pdv-009 do not match. The inactive ENT-007 still counts,
// giving ENT-008, while ENT-7-B does not. Every record here has the point-of-sale type, so the
// code's prefix decides, not the type.
TEST_F(EntrepotServiceTest, NextCodesCountTheAnchoredPatternOverEveryCachedRecord) {
    struct Cas {
        std::vector<std::pair<std::string, bool>> codes;  // code, actif
        std::string pdv, ent;
    };
    // Leading zeros do not make a number too long: the long ENT code is worth 12, so 013 follows.
    // After 999 the code widens to 1000.
    const std::vector<Cas> cas = {
        {{}, "PDV-001", "ENT-001"},
        {{{"PDV-001", true}, {"PDV-003", true}, {"ENT-002", true}, {"Boutique", true}, {"PDV-01A", true},
          {"pdv-009", true}, {"ENT-007", false}, {"ENT-7-B", true}},
         "PDV-004", "ENT-008"},
        {{{"PDV-007", true}, {"ENT-0000000000000000000000012", true}}, "PDV-008", "ENT-013"},
        // Digits beyond 64 bits count nothing.
        {{{"PDV-1234567890123456789012345", true}}, "PDV-001", "ENT-001"},
        {{{"ENT-999", true}}, "PDV-001", "ENT-1000"},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        reopen();
        // Rebuilt after reopen() so that it refers to the current database service and starts
        // without the previous case's cache.
        entrepots = std::make_unique<EntrepotService>(*service);
        // Removes whatever warehouses the store still holds, as a code left by an earlier case
        // would raise the maximum.
        for (const auto& e : service->getEntrepots()) service->deleteEntrepot(e.id);
        int n = 0;
        // Ids such as W1_0 and W1_1 differ within and between cases, so no record takes another's
        // place.
        for (const auto& [code, actif] : cas[i].codes) stocker("W" + std::to_string(i) + "_" + std::to_string(n++), code, actif);
        entrepots->initialize();
        EXPECT_EQ(entrepots->prochainCode(TypeEmplacement::pointVente), cas[i].pdv) << i;
        EXPECT_EQ(entrepots->prochainCode(TypeEmplacement::entrepot), cas[i].ent) << i;
    }
}

// The caller gives only a name, a type and a few optional fields; the id, code, active flag and
// default location come from the creation. The stored ENT-004 leads to ENT-005, and that new
// record at once moves the next code to ENT-006.
TEST_F(EntrepotServiceTest, ACreatedWarehouseIsStoredCachedAndCounted) {
    stocker("W1", "ENT-004");
    entrepots->initialize();
    // Read after initialize(), which moves the counter itself, so the difference of one belongs to
    // the creation.
    const auto avant = compteurEntrepots();
    const auto e = entrepots->creerEntrepot("Réserve Nord", TypeEmplacement::entrepot, std::nullopt,
                                            std::string("Zone industrielle"), 120.0);
    EXPECT_TRUE(std::regex_match(e.id, std::regex("ENT-[0-9]{13}-[0-9]{6}"))) << e.id;
    EXPECT_EQ(e.code, "ENT-005");
    EXPECT_TRUE(e.actif);
    EXPECT_FALSE(e.updatedAt);
    EXPECT_EQ(compteurEntrepots(), avant + 1);
    // Seen at once, without a reload, and stored with its default location.
    ASSERT_TRUE(entrepots->getEntrepotById(e.id));
    EXPECT_EQ(entrepots->entrepots().back().id, e.id);
    EXPECT_EQ(entrepots->getEntrepotById(e.id)->capacite, 120.0);
    const auto lieux = service->getEmplacementsByEntrepot(e.id);
    ASSERT_EQ(lieux.size(), 1u);
    EXPECT_EQ(lieux[0].nom, "EMP 1");
    EXPECT_EQ(entrepots->prochainCode(TypeEmplacement::entrepot), "ENT-006");
}

// Takes one loaded cache through edit, switching, refusals and deletion without reloading,
// checking that cache and store agree along the way. A reload comes only once W4 has been seeded
// behind the service.
TEST_F(EntrepotServiceTest, EditSwitchAndDeleteWorkOnTheCachedRecordInPlace) {
    stocker("W1", "PDV-001");
    stocker("W2", "ENT-001", true, TypeEmplacement::entrepot);
    stocker("W3", "ENT-002", false, TypeEmplacement::entrepot);
    entrepots->initialize();
    EXPECT_EQ(entrepots->entrepotsActifsCount(), 2u);
    EXPECT_EQ(entrepots->entrepotsInactifsCount(), 1u);
    auto c0 = compteurEntrepots();

    // modifierEntrepot takes both the record as it was opened and the edited copy, so the first is
    // kept untouched beside w2.
    const auto ouvert = *entrepots->getEntrepotById("W2");
    auto w2 = ouvert;
    w2.nom = "Dépôt central";
    RecordPatchSession session;
    entrepots->modifierEntrepot(ouvert, w2, session);
    // The edited record keeps its second place in the list; the edit does not move it to the end.
    EXPECT_EQ(entrepots->entrepots()[1].nom, "Dépôt central");
    EXPECT_TRUE(entrepots->entrepots()[1].updatedAt);
    EXPECT_EQ(service->getEntrepots().size(), 3u);
    // Each write moves the counter (a patch applied here may tell it once more).
    EXPECT_GT(compteurEntrepots(), c0);
    auto c1 = compteurEntrepots();

    EXPECT_FALSE(entrepots->definirActif("W2", false).actif);
    EXPECT_EQ(entrepots->entrepotsActifsCount(), 1u);
    EXPECT_GT(compteurEntrepots(), c1);
    c1 = compteurEntrepots();
    EXPECT_TRUE(entrepots->definirActif("W2", true).actif);
    EXPECT_GT(compteurEntrepots(), c1);
    // Asked again in the state it stands in: answered as stored.
    EXPECT_TRUE(entrepots->definirActif("W2", true).actif);
    EXPECT_TRUE(service->getEntrepots()[1].actif);
    EXPECT_EQ(service->getEntrepots()[1].nom, "Dépôt central");
    c0 = compteurEntrepots();
    EXPECT_EQ(entrepots->entrepotsActifsCount() + entrepots->entrepotsInactifsCount(), entrepots->entrepots().size());

    EXPECT_FALSE(entrepots->getEntrepotById("nulle-part"));
    // Only the id differs from W2, which shows that the lookup goes by id and by no other field.
    Entrepot inconnu = w2;
    inconnu.id = "nulle-part";
    EXPECT_EQ(refus([&] { entrepots->modifierEntrepot(inconnu, inconnu, session); }), "Entrepôt introuvable");
    EXPECT_EQ(refus([&] { entrepots->definirActif("nulle-part", false); }), "Entrepôt introuvable");
    EXPECT_EQ(compteurEntrepots(), c0) << "a refusal does not move it";

    entrepots->supprimerEntrepot("W3");
    EXPECT_FALSE(entrepots->getEntrepotById("W3"));
    EXPECT_EQ(service->getEntrepots().size(), 2u);

    // The screen's sort by name becomes the cache order.
    stocker("W4", "PDV-002", true, TypeEmplacement::pointVente, "atelier");
    entrepots->initialize();
    // The expected order ignores letter case. By plain character codes "atelier" would come last,
    // after both names starting with a capital D, and "Dépôt W1" would precede "Dépôt central".
    entrepots->trierParNom();
    std::vector<std::string> ordre;
    for (const auto& e : entrepots->entrepots()) ordre.push_back(e.nom);
    EXPECT_EQ(ordre, (std::vector<std::string>{"atelier", "Dépôt central", "Dépôt W1"}));
}

// With W1 gone and PDV-003 stored, the default made here gets PDV-004. A lookup by the code
// PDV-001 alone would then miss it and make another at each opening; the count must stay at two,
// W3 and this one.
TEST_F(EntrepotServiceTest, TheDefaultPointOfSaleIsMadeOnceEvenWhilePdv001IsMissing) {
    stocker("W1", "PDV-001");
    entrepots->initialize();
    EXPECT_EQ(entrepots->ensureDefaultWarehouse().id, "W1");
    EXPECT_EQ(service->getEntrepots().size(), 1u);

    // Removed behind the service's back, hence the initialize() below: a cache still holding W1
    // would answer with it.
    service->deleteEntrepot("W1");
    stocker("W3", "PDV-003");
    entrepots->initialize();
    const auto cree = entrepots->ensureDefaultWarehouse();
    EXPECT_EQ(cree.code, "PDV-004");
    EXPECT_EQ(cree.nom, "PDV Défaut");
    EXPECT_EQ(cree.type, TypeEmplacement::pointVente);
    EXPECT_EQ(cree.description, "Point de vente par défaut créé automatiquement");
    // A second opening, even after a reload, finds it again.
    EXPECT_EQ(entrepots->ensureDefaultWarehouse().id, cree.id);
    entrepots->initialize();
    EXPECT_EQ(entrepots->ensureDefaultWarehouse().id, cree.id);
    EXPECT_EQ(service->getEntrepots().size(), 2u);
}

// The store must be written before the cache and the counter are touched: a write that throws then
// leaves both as they were. The rows are seeded and loaded before the triggers exist, as those
// inserts would be refused too.
TEST_F(EntrepotServiceTest, AFailingWriteLeavesCacheAndCounterAsTheyWere) {
    stocker("W1", "PDV-001");
    entrepots->initialize();
    emplacements->initialize();
    const auto c0 = compteurEntrepots();
    const auto l0 = compteurLieux();
    const std::string we = "EntrepotIsar";
    const std::string le = "EmplacementIsar";
    // RAISE(ABORT) makes SQLite fail the statement and undo its changes, with the given text as
    // the error. Finding "disque plein" in the message shows that the refusal came from the store
    // and not from a check in the service.
    for (const char* quand : {"INSERT", "UPDATE", "DELETE"}) {
        sql(std::string("CREATE TRIGGER refus_w_") + quand + " BEFORE " + quand + " ON \"" + we +
            "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
        sql(std::string("CREATE TRIGGER refus_l_") + quand + " BEFORE " + quand + " ON \"" + le +
            "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    }
    EXPECT_NE(refus([&] { entrepots->creerEntrepot("X", TypeEmplacement::entrepot, std::nullopt); }).find("disque plein"),
              std::string::npos);
    EXPECT_NE(refus([&] { entrepots->definirActif("W1", false); }).find("disque plein"), std::string::npos);
    EXPECT_NE(refus([&] { entrepots->supprimerEntrepot("W1"); }).find("disque plein"), std::string::npos);
    EXPECT_EQ(entrepots->entrepots().size(), 1u);
    EXPECT_TRUE(entrepots->getEntrepotById("W1")->actif);
    EXPECT_EQ(compteurEntrepots(), c0);

    // The one location is the EMP 1 stored along with W1.
    const auto lieux = emplacements->emplacements();
    ASSERT_EQ(lieux.size(), 1u);
    EXPECT_NE(refus([&] { emplacements->creerEmplacement("W1", "Allée A", std::nullopt, std::nullopt); }).find("disque plein"),
              std::string::npos);
    RecordPatchSession session;
    EXPECT_NE(refus([&] {
                  emplacements->modifierEmplacement(lieux[0], lieux[0].copyWith(DateTime::now(), {.nom = "Y"}), session);
              }).find("disque plein"),
              std::string::npos);
    EXPECT_NE(refus([&] { emplacements->supprimerEmplacement(lieux[0].id); }).find("disque plein"), std::string::npos);
    EXPECT_EQ(noms(emplacements->emplacements()), (std::vector<std::string>{"EMP 1"}));
    EXPECT_EQ(compteurLieux(), l0);
}

// The two loads fail differently. The warehouse one swallows the error, leaves an empty list and
// still moves the counter once, so listeners learn of it. The location one throws and keeps the
// earlier list and counter.
TEST_F(EntrepotServiceTest, LoadFailuresEmptyTheWarehousesButPassOnForLocations) {
    stocker("W1", "PDV-001");
    entrepots->initialize();
    emplacements->initialize();
    const auto c0 = compteurEntrepots();
    const auto l0 = compteurLieux();
    sql("DROP TABLE \"EntrepotIsar\";");
    sql("DROP TABLE \"EmplacementIsar\";");
    entrepots->initialize();
    EXPECT_TRUE(entrepots->entrepots().empty());
    EXPECT_EQ(compteurEntrepots(), c0 + 1);
    EXPECT_NE(refus([&] { emplacements->initialize(); }), "aucun refus");
    EXPECT_EQ(emplacements->emplacements().size(), 1u);
    EXPECT_EQ(compteurLieux(), l0);
}

// A load on a worker thread posts its counter change to the main dispatcher and does not apply it
// there. The first check reads the notifier directly, since compteurEntrepots() would drain the
// queue and hide the wait.
TEST_F(EntrepotServiceTest, TheCountersRiseOnTheMainThreadWhenAWorkerReloads) {
    stocker("W1", "PDV-001");
    const auto c0 = compteurEntrepots();
    // join() ends the worker before the check, so an unchanged counter means the change is queued
    // and not that the load is still running.
    std::thread([&] {
        entrepots->initialize();
        emplacements->initialize();
    }).join();
    EXPECT_EQ(EntrepotService::entrepotChangeNotifier().value(), c0);  // not yet: posted
    EXPECT_EQ(compteurEntrepots(), c0 + 1);
}

// "A2" comes before "A10" because 2 is less than 10, and "10" after "9A" because 10 exceeds 9.
// "A01" and "A1" compare equal, so a result of 0 does not mean identical names. Capitals sort
// before small letters.
TEST(EmplacementNaturalOrder, RunsOfDigitsCompareByValueAndTheRestByCodeUnits) {
    // Reduces the result to -1, 0 or 1, so the table fixes its sign and not its size.
    const auto signe = [](int v) { return (v > 0) - (v < 0); };
    struct Cas {
        const char* a;
        const char* b;
        int attendu;
    };
    const std::vector<Cas> cas = {
        {"A2", "A10", -1},   {"B", "A10", 1},  {"10", "9A", 1}, {"1", "A", -1}, {"", "A", -1},
        {"A", "A1", -1},     {"A01", "A1", 0}, {"Rayon", "rayon", -1},
        // 25 digits do not fit: compared as text, "9" after "1".
        {"R1234567890123456789012345", "R9", -1}, {"R9999999999999999999999999", "R10", 1},
    };
    for (const auto& c : cas)
        EXPECT_EQ(signe(EmplacementService::naturalCompare(c.a, c.b)), c.attendu) << c.a << " / " << c.b;
}

TEST_F(EntrepotServiceTest, TreeQueriesListOneWarehouseInNaturalOrder) {
    // No warehouse record is stored, so no EMP 1 joins the lists. Rayon 0 belongs to W2 and must
    // stay out of W1's results; n1 and b1 are inactive.
    stockerLieux({lieu("r10", "W1", "Rayon 10"), lieu("r2b", "W1", "rayon 2"), lieu("r2", "W1", "Rayon 2"),
                  lieu("r1", "W1", "Rayon 1"), lieu("r", "W1", "Rayon"), lieu("x", "W2", "Rayon 0"),
                  lieu("n2", "W1", "Niveau 2", "r1"), lieu("n10", "W1", "Niveau 10", "r1"),
                  lieu("n1", "W1", "Niveau 1", "r1", "", false, false), lieu("b1", "W1", "Bac 1", "r2", "", false, false)});
    emplacements->initialize();
    EXPECT_EQ(noms(emplacements->getEmplacementRacinesByEntrepot("W1")),
              (std::vector<std::string>{"Rayon", "Rayon 1", "Rayon 2", "Rayon 10", "rayon 2"}));
    EXPECT_EQ(noms(emplacements->getEmplacementsByParent("r1")),
              (std::vector<std::string>{"Niveau 1", "Niveau 2", "Niveau 10"}));
    // Five roots, three levels and one bin: inactive locations are included here.
    EXPECT_EQ(emplacements->getEmplacementsByEntrepot("W1").size(), 9u);
    // Rayon 1 has active children; Rayon 2's only child is inactive, so it receives.
    EXPECT_EQ(noms(emplacements->getEmplacementsRecevables("W1")),
              (std::vector<std::string>{"Niveau 2", "Niveau 10", "Rayon", "Rayon 2", "Rayon 10", "rayon 2"}));

    // Deleting a parent leaves its children cached, unreachable from the roots.
    emplacements->supprimerEmplacement("r1");
    EXPECT_EQ(emplacements->getEmplacementsByParent("r1").size(), 3u);
    EXPECT_EQ(noms(emplacements->getEmplacementRacinesByEntrepot("W1")),
              (std::vector<std::string>{"Rayon", "Rayon 2", "Rayon 10", "rayon 2"}));
}

// A breadcrumb climbs the parent links and is written root first. A parent that is not cached ends
// the climb, so the orphan shows its own name alone, and an unknown id gives an empty text.
TEST_F(EntrepotServiceTest, PathsRunFromTheRootAndStopOnAParentCycle) {
    stockerLieux({lieu("a", "W1", "Allée A"), lieu("n", "W1", "Niveau 1", "a"), lieu("b", "W1", "Bac 3", "n"),
                  lieu("orphelin", "W1", "Casier", "disparu"),
                  // Two records pointing at each other, as a sync may bring them.
                  lieu("c1", "W1", "Cycle 1", "c2"), lieu("c2", "W1", "Cycle 2", "c1")});
    emplacements->initialize();
    EXPECT_EQ(emplacements->getBreadcrumb("a"), "Allée A");
    EXPECT_EQ(emplacements->getBreadcrumb("b"), "Allée A \u2192 Niveau 1 \u2192 Bac 3");
    EXPECT_EQ(emplacements->getBreadcrumb("orphelin"), "Casier");
    EXPECT_EQ(emplacements->getBreadcrumb("inconnu"), "");
    const std::string cycle = emplacements->getBreadcrumb("c1");
    EXPECT_TRUE(cycle.ends_with("Cycle 2 \u2192 Cycle 1")) << cycle;
    // At most one step per cached location.
    std::size_t fleches = 0;
    // Stepping one byte past a match cannot find the same arrow twice, as its UTF-8 bytes match
    // only from the first. Six locations are cached, so up to six arrows are accepted.
    for (std::size_t at = cycle.find("\u2192"); at != std::string::npos; at = cycle.find("\u2192", at + 1)) ++fleches;
    EXPECT_LE(fleches, emplacements->emplacements().size());
}

// W1 has no warehouse record here, so the two created locations are all the store holds for it.
// The second names the first as parent, which works only if the first is already stored.
TEST_F(EntrepotServiceTest, CreatedAndEditedLocationsAreSeenAtOnce) {
    emplacements->initialize();
    const auto l0 = compteurLieux();
    const auto allee = emplacements->creerEmplacement("W1", "Allée A", std::nullopt, std::string("allée"));
    const auto bac = emplacements->creerEmplacement("W1", "Bac 1", allee.id, std::nullopt);
    EXPECT_TRUE(allee.code.empty());
    EXPECT_FALSE(allee.isDefault);
    EXPECT_TRUE(allee.actif);
    EXPECT_EQ(emplacements->getBreadcrumb(bac.id), "Allée A \u2192 Bac 1");
    EXPECT_EQ(compteurLieux(), l0 + 2);
    EXPECT_EQ(service->getEmplacementsByEntrepot("W1").size(), 2u);

    RecordPatchSession session;
    emplacements->modifierEmplacement(bac, bac.copyWith(DateTime::now(), {.nom = "Bac 2", .actif = false}), session);
    EXPECT_EQ(emplacements->getEmplacementById(bac.id)->nom, "Bac 2");
    EXPECT_FALSE(emplacements->getEmplacementById(bac.id)->actif);
    // Told at once; once the stock operations are registered in this
    // process, the server machine's follow-up of the patch tells the shared
    // location list as well, through the same counter.
    EXPECT_GE(compteurLieux(), l0 + 3);
}

// Two rules are checked within each warehouse: more than one default, and a code shared by several
// locations. R1 pairs r1a with r1b but not r1c, which is in W2, nor r1d, whose code is in lower
// case. The two locations named "Même nom" have empty codes and form no group.
TEST_F(EntrepotServiceTest, DuplicatesAreDefaultsOfAWarehouseAndCodesRepeatedThere) {
    EXPECT_TRUE(emplacements->detecterDoublons().empty());  // before any load
    stockerLieux({lieu("d1", "W1", "EMP 1", std::nullopt, "DEFAULT_EMP_W1", true),
                  lieu("d2", "W1", "EMP 1", std::nullopt, "DEFAULT_EMP_W1", true),
                  lieu("d3", "W1", "EMP 2", std::nullopt, "D3", true), lieu("r1a", "W1", "Rayon A", std::nullopt, "R1"),
                  lieu("r1b", "W1", "Rayon B", std::nullopt, "R1"), lieu("r1c", "W2", "Rayon C", std::nullopt, "R1"),
                  lieu("r1d", "W1", "Rayon D", std::nullopt, "r1"), lieu("s1", "W1", "Même nom"),
                  lieu("s2", "W1", "Même nom"),
                  lieu("e1", "W3", "EMP 1", std::nullopt, "DEFAULT_EMP_W3", true),
                  lieu("e2", "W3", "EMP 1", std::nullopt, "DEFAULT_EMP_W3", true)});
    emplacements->initialize();
    const auto groupes = emplacements->detecterDoublons();
    ASSERT_EQ(groupes.size(), 3u);
    // Sorted before comparing, as the order inside a group is not part of what is checked.
    const auto ids = [](const DoublonGroup& g) {
        std::vector<std::string> out;
        for (const auto& e : g.emplacements) out.push_back(e.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(groupes[0].entrepotId, "W1");
    EXPECT_EQ(groupes[0].type, "default_multiple");
    EXPECT_EQ(ids(groupes[0]), (std::vector<std::string>{"d1", "d2", "d3"}));
    EXPECT_EQ(groupes[0].description, "3 emplacements par défaut trouvés (devrait en avoir 1)");
    EXPECT_EQ(groupes[1].type, "code_duplicate");
    EXPECT_EQ(ids(groupes[1]), (std::vector<std::string>{"r1a", "r1b"}));
    EXPECT_EQ(groupes[1].description, "2 emplacements avec le code \"R1\"");
    // Defaults sharing their code give only their own group.
    EXPECT_EQ(groupes[2].entrepotId, "W3");
    EXPECT_EQ(groupes[2].type, "default_multiple");
}

// The ids are handled in the order given: a is gone, b fails and throws, and c is not attempted.
// What was done before the failure stays done, in the cache and in the store alike.
TEST_F(EntrepotServiceTest, DeletingDuplicatesStopsAtTheFirstFailure) {
    stockerLieux({lieu("a", "W1", "A"), lieu("b", "W1", "B"), lieu("c", "W1", "C")});
    emplacements->initialize();
    const std::string le = "EmplacementIsar";
    // Refusing both statements covers a removal whichever of the two it uses, and the WHEN clause
    // limits the refusal to b.
    for (const char* quand : {"UPDATE", "DELETE"})
        sql(std::string("CREATE TRIGGER refus_b_") + quand + " BEFORE " + quand + " ON \"" + le +
            "\" WHEN OLD.businessId = 'b' BEGIN SELECT RAISE(ABORT, 'verrouillé'); END;");
    EXPECT_NE(refus([&] { emplacements->supprimerDoublons({"a", "b", "c"}); }).find("verrouillé"), std::string::npos);
    EXPECT_EQ(noms(emplacements->emplacements()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(service->getEmplacementsByEntrepot("W1").size(), 2u);
}

}  // namespace
}  // namespace tavrin::testing
