#include "core/database/isar_database_service_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/database/isar_models/personnel/department_isar.h"
#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/personnel/poste_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "database_service_fixture.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using Service = IsarDatabaseService;

personnel::Personnel staffMember(std::int64_t id, std::string nom = "Diallo") {
    return personnel::Personnel{.id = id, .nom = std::move(nom), .prenom = "Awa", .email = "awa@example.com",
                                .poste = "Caissière", .statut = "Actif"};
}
personnel::Competence staffSkill(std::int64_t id) { return personnel::Competence{.id = id, .nom = "Caisse"}; }
personnel::PersonnelCompetence staffHeldSkill(std::int64_t staff, std::int64_t skillId) {
    return personnel::PersonnelCompetence{.personnelId = staff, .competenceId = skillId, .niveau = 3,
                                          .dateAcquisition = DateTime::local(2025, 6, 1)};
}
personnel::Conge staffLeave(std::int64_t id, DateTime debut = DateTime::local(2026, 7, 1)) {
    return personnel::Conge{.id = id, .personnelId = 1, .dateDebut = debut, .dateFin = debut + std::chrono::hours(48),
                             .dateCreation = DateTime::local(2026, 1, 1)};
}
personnel::Department staffDepartment(std::int64_t id, std::optional<DateTime> created = std::nullopt) {
    return personnel::Department{.id = id, .nom = "Ventes", .dateCreation = created};
}
personnel::Poste staffPosition(std::int64_t id, std::optional<DateTime> created = std::nullopt) {
    return personnel::Poste{.id = id, .titre = "Caissier", .departementId = 1, .dateCreation = created};
}
personnel::FichePaie staffPayslip(std::int64_t id) {
    return personnel::FichePaie{.id = id, .personnelId = id, .mois = 3, .annee = 2026, .salaireBase = 1800,
                              .dateGeneration = DateTime::local(2026, 3, 31)};
}
pointage::Pointage staffClockIn(std::int64_t id, DateTime day = DateTime::local(2026, 3, 2)) {
    return pointage::Pointage{.id = id, .personnelId = 1, .date = day};
}

std::vector<std::string> staffEventLines(const std::vector<SyncEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.collection + ":" + e.documentId + ":" + e.operation);
    return out;
}

// One row per staff kind: the operations of its family, each given the
// integer identifier (held skills: the staff member, skill 3).
struct StaffKindCase {
    std::string collection;
    std::function<std::string(std::int64_t)> documentId;
    std::function<void(Service&, std::int64_t)> add;
    std::function<void(Service&, std::int64_t)> update;  // none for held skills
    std::function<void(Service&, std::int64_t)> remove;
    std::function<std::size_t(Service&)> listed;
};

std::string staffDecimal(std::int64_t id) { return std::to_string(id); }

std::vector<StaffKindCase> staffKinds() {
    return {
        {"personnels", staffDecimal, [](Service& s, std::int64_t id) { s.addPersonnel(staffMember(id)); },
         [](Service& s, std::int64_t id) { s.updatePersonnel(staffMember(id)); },
         [](Service& s, std::int64_t id) { s.deletePersonnel(id); },
         [](Service& s) { return s.getPersonnels().size(); }},
        {"competences", staffDecimal, [](Service& s, std::int64_t id) { s.addCompetence(staffSkill(id)); },
         [](Service& s, std::int64_t id) { s.updateCompetence(staffSkill(id)); },
         [](Service& s, std::int64_t id) { s.deleteCompetence(id); },
         [](Service& s) { return s.getCompetences().size(); }},
        {"personnel_competences", [](std::int64_t id) { return std::to_string(id) + "_3"; },
         [](Service& s, std::int64_t id) { s.assignCompetence(staffHeldSkill(id, 3)); }, nullptr,
         [](Service& s, std::int64_t id) { s.deletePersonnelCompetence(std::to_string(id) + "_3"); },
         [](Service& s) { return s.getPersonnelCompetences().size(); }},
        {"conges", staffDecimal, [](Service& s, std::int64_t id) { s.addConge(staffLeave(id)); },
         [](Service& s, std::int64_t id) { s.updateConge(staffLeave(id)); },
         [](Service& s, std::int64_t id) { s.deleteConge(id); }, [](Service& s) { return s.getConges().size(); }},
        {"departments", staffDecimal, [](Service& s, std::int64_t id) { s.addDepartment(staffDepartment(id)); },
         [](Service& s, std::int64_t id) { s.updateDepartment(staffDepartment(id)); },
         [](Service& s, std::int64_t id) { s.deleteDepartment(id); },
         [](Service& s) { return s.getDepartments().size(); }},
        {"postes", staffDecimal, [](Service& s, std::int64_t id) { s.addPoste(staffPosition(id)); },
         [](Service& s, std::int64_t id) { s.updatePoste(staffPosition(id)); },
         [](Service& s, std::int64_t id) { s.deletePoste(id); }, [](Service& s) { return s.getPostes().size(); }},
        {"fiches_paie", staffDecimal, [](Service& s, std::int64_t id) { s.addFichePaie(staffPayslip(id)); },
         [](Service& s, std::int64_t id) { s.updateFichePaie(staffPayslip(id)); },
         [](Service& s, std::int64_t id) { s.deleteFichePaie(id); },
         [](Service& s) { return s.getFichesPaie().size(); }},
        {"pointages", staffDecimal, [](Service& s, std::int64_t id) { s.addPointage(staffClockIn(id)); },
         [](Service& s, std::int64_t id) { s.updatePointage(staffClockIn(id)); },
         [](Service& s, std::int64_t id) { s.deletePointage(id); },
         [](Service& s) { return s.getPointages().size(); }},
    };
}

using StaffCollections = DatabaseServiceTest;

TEST_F(StaffCollections, EveryKindWritesItsEventsUnderTheDecimalIdentifier) {
    for (const auto& k : staffKinds()) {
        SCOPED_TRACE(k.collection);
        const auto before = events().size();
        k.add(*service, 42);
        if (k.update) {
            k.update(*service, 42);
            k.update(*service, 1042);  // not stored: an add
        }
        k.remove(*service, 42);
        k.remove(*service, 77);  // not stored: nothing at all

        const auto all = events();
        const std::vector<SyncEvent> mine(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        std::vector<std::string> expected{k.collection + ":" + k.documentId(42) + ":insert"};
        if (k.update) {
            expected.push_back(k.collection + ":" + k.documentId(42) + ":update");
            expected.push_back(k.collection + ":" + k.documentId(1042) + ":insert");
        }
        expected.push_back(k.collection + ":" + k.documentId(42) + ":delete");
        EXPECT_EQ(staffEventLines(mine), expected);
        EXPECT_EQ(mine.back().payload, "{}");
        EXPECT_EQ(Json::parse(mine.front().payload).value("id", Json()), k.update ? Json(42) : Json());
        EXPECT_EQ(k.listed(*service), k.update ? 1u : 0u);  // the deleted one is no longer served
    }
    EXPECT_TRUE(db().collection<SyncChangeLogIsar>().findAll().empty());
}

TEST_F(StaffCollections, ClientMachineForwardsEveryOperationWithItsArguments) {
    becomeClient();
    repo.personnels = {staffMember(5)};
    repo.conges = {staffLeave(6)};
    struct Case {
        std::function<void()> call;
        std::string operation;
        Json arguments;
    };
    const std::vector<Case> cases{
        {[&] { EXPECT_EQ(service->getPersonnels(), repo.personnels); }, "getPersonnels", Json::array()},
        {[&] { service->addPersonnel(staffMember(5)); }, "savePersonnel", Json::array({staffMember(5).toJson()})},
        {[&] { service->updatePersonnel(staffMember(5)); }, "savePersonnel", Json::array({staffMember(5).toJson()})},
        {[&] { service->deletePersonnel(5); }, "deletePersonnel", Json::array({"5"})},
        {[&] { service->getCompetences(); }, "getCompetences", Json::array()},
        {[&] { service->addCompetence(staffSkill(2)); }, "addCompetence", Json::array({staffSkill(2).toJson()})},
        {[&] { service->updateCompetence(staffSkill(2)); }, "updateCompetence", Json::array({staffSkill(2).toJson()})},
        {[&] { service->deleteCompetence(2); }, "deleteCompetence", Json::array({"2"})},
        {[&] { service->getPersonnelCompetences(); }, "getPersonnelCompetences", Json::array()},
        {[&] { service->assignCompetence(staffHeldSkill(12, 3)); }, "assignCompetence",
         Json::array({staffHeldSkill(12, 3).toJson()})},
        {[&] { service->deletePersonnelCompetence("12_3"); }, "deletePersonnelCompetence", Json::array({"12_3"})},
        {[&] { EXPECT_EQ(service->getConges(), repo.conges); }, "getConges", Json::array()},
        {[&] { service->addConge(staffLeave(6)); }, "addConge", Json::array({staffLeave(6).toJson()})},
        {[&] { service->updateConge(staffLeave(6)); }, "updateConge", Json::array({staffLeave(6).toJson()})},
        {[&] { service->deleteConge(6); }, "deleteConge", Json::array({"6"})},
        {[&] { service->getDepartments(); }, "getDepartments", Json::array()},
        {[&] { service->addDepartment(staffDepartment(7)); }, "addDepartment", Json::array({staffDepartment(7).toJson()})},
        {[&] { service->updateDepartment(staffDepartment(7)); }, "updateDepartment",
         Json::array({staffDepartment(7).toJson()})},
        {[&] { service->deleteDepartment(7); }, "deleteDepartment", Json::array({"7"})},
        {[&] { service->getPostes(); }, "getPostes", Json::array()},
        {[&] { service->addPoste(staffPosition(8)); }, "addPoste", Json::array({staffPosition(8).toJson()})},
        {[&] { service->updatePoste(staffPosition(8)); }, "updatePoste", Json::array({staffPosition(8).toJson()})},
        {[&] { service->deletePoste(8); }, "deletePoste", Json::array({"8"})},
        {[&] { service->getFichesPaie(); }, "getFichesPaie", Json::array()},
        {[&] { service->addFichePaie(staffPayslip(9)); }, "addFichePaie", Json::array({staffPayslip(9).toJson()})},
        {[&] { service->updateFichePaie(staffPayslip(9)); }, "updateFichePaie", Json::array({staffPayslip(9).toJson()})},
        {[&] { service->deleteFichePaie(9); }, "deleteFichePaie", Json::array({"9"})},
        {[&] { service->getPointages(); }, "getPointages", Json::array()},
        {[&] { service->addPointage(staffClockIn(10)); }, "addPointage", Json::array({staffClockIn(10).toJson()})},
        {[&] { service->updatePointage(staffClockIn(10)); }, "updatePointage", Json::array({staffClockIn(10).toJson()})},
        {[&] { service->deletePointage(10); }, "deletePointage", Json::array({"10"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const auto before = repo.calls.size();
        c.call();
        ASSERT_EQ(repo.calls.size(), before + 1);
        EXPECT_EQ(repo.last()->operation, c.operation);
        EXPECT_EQ(repo.last()->arguments, c.arguments);
    }
    EXPECT_FALSE(service->watchPersonnels([] {}).active());
    EXPECT_FALSE(service->watchPointages([] {}).active());
}

TEST_F(StaffCollections, SoftDeletedRowsStayStoredButAreNotServedAndAnUpdateRevivesThem) {
    const auto created = DateTime::local(2020, 1, 15);
    service->addDepartment(staffDepartment(3, created));
    auto first = db().collection<DepartmentIsar>().findAll().at(0);
    // The department's own date gives way to the time it was stored here.
    EXPECT_GT(first.createdAt, created);
    EXPECT_TRUE(first.syncPending);
    EXPECT_EQ(service->getDepartments().at(0).dateCreation, first.createdAt);
    const auto payloadCreation = Json::parse(events().back().payload)["dateCreation"].get<std::string>();
    EXPECT_EQ(DateTime::parse(payloadCreation).microsecondsSinceEpoch(), first.createdAt.microsecondsSinceEpoch());

    service->deleteDepartment(3);
    auto deleted = db().collection<DepartmentIsar>().findAll();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_TRUE(deleted[0].deletePending);
    EXPECT_GE(deleted[0].updatedAt, first.updatedAt);
    EXPECT_TRUE(service->getDepartments().empty());

    service->updateDepartment(staffDepartment(3, DateTime::local(2024, 5, 5)));
    auto revived = db().collection<DepartmentIsar>().findAll();
    ASSERT_EQ(revived.size(), 1u);
    EXPECT_EQ(revived[0].id, first.id);
    EXPECT_FALSE(revived[0].deletePending);
    EXPECT_TRUE(revived[0].syncPending);
    EXPECT_EQ(revived[0].createdAt, first.createdAt);  // the first creation time stays
    EXPECT_EQ(service->getDepartments().size(), 1u);
}

TEST_F(StaffCollections, StaffUpdateKeepsTheRowCreationTime) {
    service->addPersonnel(staffMember(1));
    const auto first = db().collection<PersonnelIsar>().findAll().at(0);
    EXPECT_EQ(first.createdAt, first.updatedAt);
    service->updatePersonnel(staffMember(1, "Sow"));
    const auto rows = db().collection<PersonnelIsar>().findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].createdAt, first.createdAt);
    EXPECT_GE(rows[0].updatedAt, first.updatedAt);
    EXPECT_EQ(service->getPersonnels().at(0).nom, "Sow");
}

TEST_F(StaffCollections, CloudPullStoresWithoutFlagsOrEventsAndKeepsThePulledDates) {
    const auto pulledCreation = DateTime::utc(2021, 4, 1, 8, 0);
    const auto pulledStamp = DateTime::utc(2026, 2, 1, 9, 30);
    service->addPoste(staffPosition(4));
    service->addPersonnel(staffMember(9));
    const auto localStaff = db().collection<PersonnelIsar>().findAll().at(0);
    {
        Service::OriginScope pull(*service, WriteOrigin::cloudPull, pulledStamp.microsecondsSinceEpoch());
        service->addDepartment(staffDepartment(2, pulledCreation));
        service->updatePersonnel(staffMember(9, "Ba"));
        service->deletePoste(4);
    }
    EXPECT_EQ(staffEventLines(events()), (std::vector<std::string>{"postes:4:insert", "personnels:9:insert"}));
    const auto dep = db().collection<DepartmentIsar>().findAll().at(0);
    EXPECT_FALSE(dep.syncPending);
    EXPECT_EQ(dep.createdAt.microsecondsSinceEpoch(), pulledCreation.microsecondsSinceEpoch());
    EXPECT_EQ(dep.updatedAt.microsecondsSinceEpoch(), pulledStamp.microsecondsSinceEpoch());
    const auto staff = db().collection<PersonnelIsar>().findAll().at(0);
    EXPECT_FALSE(staff.syncPending);
    EXPECT_EQ(staff.createdAt, localStaff.createdAt);
    EXPECT_EQ(staff.nom, "Ba");
    EXPECT_TRUE(db().collection<PosteIsar>().findAll().empty());  // a pulled deletion removes the row
}

TEST_F(StaffCollections, HeldSkillIsKeyedOnThePairAndGoesWithItsSkill) {
    service->assignCompetence(staffHeldSkill(12, 3));
    service->assignCompetence(staffHeldSkill(12, 3));  // the pair again replaces the row
    service->assignCompetence(staffHeldSkill(13, 3));
    service->assignCompetence(staffHeldSkill(12, 4));
    auto rows = db().collection<PersonnelCompetenceIsar>().findAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].businessId, "12_3");
    EXPECT_EQ(events().front().documentId, "12_3");

    const auto before = events().size();
    service->deleteCompetence(3);  // no skill row: its holders go all the same, silently
    EXPECT_EQ(events().size(), before);
    rows = db().collection<PersonnelCompetenceIsar>().findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].businessId, "12_4");
}

TEST_F(StaffCollections, LeaveAndTimeClockListsPutTheLatestFirstOthersKeepInsertionOrder) {
    service->addConge(staffLeave(1, DateTime::local(2026, 1, 5)));
    service->addConge(staffLeave(2, DateTime::local(2026, 8, 1)));
    service->addConge(staffLeave(3, DateTime::local(2026, 3, 9)));
    std::vector<std::int64_t> ids;
    for (const auto& c : service->getConges()) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3, 1}));

    service->addPointage(staffClockIn(1, DateTime::local(2026, 3, 2)));
    service->addPointage(staffClockIn(2, DateTime::local(2026, 3, 4)));
    service->addPointage(staffClockIn(3, DateTime::local(2026, 3, 3)));
    ids.clear();
    for (const auto& p : service->getPointages()) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3, 1}));

    for (std::int64_t id : {30, 10, 20}) service->addFichePaie(staffPayslip(id));
    ids.clear();
    for (const auto& f : service->getFichesPaie()) ids.push_back(f.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{30, 10, 20}));
}

// Every integer-keyed collection draws past what is stored, marked rows
// included, whatever its counter says.
TEST_F(StaffCollections, IntegerIdentifiersAreDrawnPastEveryStoredRow) {
    struct Case {
        const char* collection;
        std::function<void(Service&, std::int64_t)> add;
        std::function<void(Service&, std::int64_t)> remove;
        std::int64_t afterRemoval;  // 21 while the removed row stays stored, marked
    };
    const Case cases[] = {
        {"personnels", [](Service& s, std::int64_t id) { s.addPersonnel(staffMember(id)); },
         [](Service& s, std::int64_t id) { s.deletePersonnel(id); }, 21},
        {"conges", [](Service& s, std::int64_t id) { s.addConge(staffLeave(id)); },
         [](Service& s, std::int64_t id) { s.deleteConge(id); }, 9},
        {"departments", [](Service& s, std::int64_t id) { s.addDepartment(staffDepartment(id)); },
         [](Service& s, std::int64_t id) { s.deleteDepartment(id); }, 21},
        {"postes", [](Service& s, std::int64_t id) { s.addPoste(staffPosition(id)); },
         [](Service& s, std::int64_t id) { s.deletePoste(id); }, 21},
        {"fiches_paie", [](Service& s, std::int64_t id) { s.addFichePaie(staffPayslip(id)); },
         [](Service& s, std::int64_t id) { s.deleteFichePaie(id); }, 9},
        {"pointages", [](Service& s, std::int64_t id) { s.addPointage(staffClockIn(id)); },
         [](Service& s, std::int64_t id) { s.deletePointage(id); }, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collection);
        EXPECT_EQ(service->nextIntegerId(c.collection), 1);
        for (std::int64_t id : {1, 2, 7}) c.add(*service, id);
        EXPECT_EQ(service->nextIntegerId(c.collection), 8);
        c.add(*service, 20);  // pulled, restored or added by hand
        c.remove(*service, 20);
        EXPECT_EQ(service->nextIntegerId(c.collection), c.afterRemoval);
    }
    EXPECT_THROW(service->nextIntegerId("competences"), std::invalid_argument);
    becomeClient();
    EXPECT_EQ(service->nextIntegerId("conges"), 1);
    EXPECT_EQ(repo.last()->arguments, Json::array({"facturation", "ID_conges"}));
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

TEST_F(StaffCollections, AReservedBlockStartsPastStoredRowsAndTheNextDrawFollowsIt) {
    EXPECT_TRUE(service->reserveIntegerIds("pointages", 0).empty());
    service->addPointage(staffClockIn(5));
    EXPECT_EQ(service->reserveIntegerIds("pointages", 3), (std::vector<std::int64_t>{6, 7, 8}));
    EXPECT_EQ(service->nextIntegerId("pointages"), 9);
    EXPECT_THROW(service->reserveIntegerIds("competences", 2), std::invalid_argument);
}

}  // namespace
}  // namespace tavrin
