/*
 * Drives each write of LanPersonnelOperations against the fixture's server and checks that it
 * raises LanWriteError with its exact text, sends no request and leaves the seeded document alone.
 * A table pairs every call with the wording expected from it, and one loop runs them all. The
 * closing read through the same object shows that refusing writes has not disturbed reading.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/repository/data_repository_personnel_lan.h"
#include "lan_operations_fixture.h"

namespace tavrin {
namespace {

// The base template, given the class under test, supplies the server and ops members that the test
// body uses.
class PersonnelLanTest : public testing::LanOperationsTest<LanPersonnelOperations> {};

// A client machine writes none of these records from its own copy: each
// write fails loudly before anything reaches the server, whose documents
// stay as they were, and the reads still answer what it stores.
TEST_F(PersonnelLanTest, WholeRecordWritesAreRefusedAndReadsStillAnswer) {
    // Record 7 is the one the time-clock update and delete below aim at, so either of them getting
    // through would show in the stored document.
    const Json pointages = Json{{"pointages", Json::array({pointage::Pointage{.id = 7, .personnelId = 1,
                                                                               .date = DateTime::utc(2024, 3, 1)}
                                                               .toJson()})}};
    server.setDocument("pointages.json", pointages);
    // Empties the request log after seeding, so that the later check on it counts only what the
    // writes send.
    server.clearRequests();
    const personnel::Personnel membre{.id = 1, .nom = "Alpha", .statut = "actif"};
    // One row of the table: a label for failure messages, the call to try, and the end of the text
    // it must raise.
    struct Cas {
        const char* nom;
        std::function<void()> ecrire;
        const char* quoi;
    };
    // The lambdas capture by reference, which is sound because they run inside this same test body
    // while ops and membre are alive. A write added to the interface needs a row here, since
    // nothing else makes the table complete.
    const std::vector<Cas> cas = {
        {"save member", [&] { ops.savePersonnel(membre); }, "enregistrement d'un membre du personnel"},
        {"delete member", [&] { ops.deletePersonnel(1); }, "suppression d'un membre du personnel"},
        {"add skill", [&] { ops.addCompetence({.id = 3, .nom = "Excel"}); }, "création d'une compétence"},
        {"update skill", [&] { ops.updateCompetence({.id = 3, .nom = "Excel"}); }, "modification d'une compétence"},
        {"delete skill", [&] { ops.deleteCompetence(3); }, "suppression d'une compétence"},
        {"assign skill", [&] { ops.assignCompetence({.personnelId = 1, .competenceId = 3}); },
         "attribution d'une compétence"},
        {"remove held skill", [&] { ops.deletePersonnelCompetence("1_3"); }, "retrait d'une compétence"},
        {"add leave", [&] { ops.addConge({.id = 4, .personnelId = 1}); }, "création d'un congé"},
        {"update leave", [&] { ops.updateConge({.id = 4, .personnelId = 1}); }, "modification d'un congé"},
        {"delete leave", [&] { ops.deleteConge(4); }, "suppression d'un congé"},
        {"add department", [&] { ops.addDepartment({.id = 5, .nom = "Ventes"}); }, "création d'un département"},
        {"update department", [&] { ops.updateDepartment({.id = 5, .nom = "Ventes"}); },
         "modification d'un département"},
        {"delete department", [&] { ops.deleteDepartment(5); }, "suppression d'un département"},
        {"add position", [&] { ops.addPoste({.id = 6, .titre = "Caisse"}); }, "création d'un poste"},
        {"update position", [&] { ops.updatePoste({.id = 6, .titre = "Caisse"}); }, "modification d'un poste"},
        {"delete position", [&] { ops.deletePoste(6); }, "suppression d'un poste"},
        {"add payslip", [&] { ops.addFichePaie({.id = 8, .personnelId = 1, .mois = 3, .annee = 2025}); },
         "création d'une fiche de paie"},
        {"update payslip", [&] { ops.updateFichePaie({.id = 8, .personnelId = 1, .mois = 3, .annee = 2025}); },
         "modification d'une fiche de paie"},
        {"advance payslip",
         [&] { ops.avancerFichePaie(8, personnel::StatutPaie::brouillon, DateTime::utc(2025, 4, 1)); },
         "changement de statut d'une fiche de paie"},
        {"delete payslip", [&] { ops.deleteFichePaie(8); }, "suppression d'une fiche de paie"},
        {"add time clock", [&] { ops.addPointage({.id = 9, .personnelId = 1}); }, "création d'un pointage"},
        {"update time clock", [&] { ops.updatePointage({.id = 7, .personnelId = 1, .estAbsent = true}); },
         "modification d'un pointage"},
        {"delete time clock", [&] { ops.deletePointage(7); }, "suppression d'un pointage"},
    };
    for (const Cas& c : cas) {
        // Each row has its own try, and the checks inside are non-fatal, so one wrong write does
        // not hide the rows after it. An exception of another type is not caught here and ends the
        // test.
        try {
            c.ecrire();
            // Reached only when the call returned normally, which means that the write was not
            // refused.
            ADD_FAILURE() << c.nom << ": written";
        } catch (const LanWriteError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Cette modification passe par le serveur : ") + c.quoi) << c.nom;
        }
    }
    // Must come before getPointages below, as that read may itself send a request and fill the
    // log.
    EXPECT_TRUE(server.requests().empty()) << "nothing read or written for a refused write";
    // A document that has vanished compares as an empty object, so it fails the check instead of
    // reading an empty optional.
    EXPECT_EQ(server.document("pointages.json").value_or(Json::object()), pointages);
    const auto lus = ops.getPointages();
    // Fatal on purpose: with an empty list, the indexing that follows would be out of bounds.
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].id, 7);
    // The refused update carried estAbsent = true for record 7, so false here shows that its value
    // did not get in.
    EXPECT_FALSE(lus[0].estAbsent);
}

}  // namespace
}  // namespace tavrin
