#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/audit/audit_service.h"
#include "core/theme/material_icons.h"
#include "core/widgets/lan_gui_thread_guard.h"
#include "books_broken_on_purpose.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "platform/password_hash.h"

namespace {

// After the run: a screen that asked the icon font for a name it lacks drew
// an empty space where its icon belongs, so every name the tested screens
// drew must have resolved.
class IconNamesResolvedCheck : public ::testing::Environment {
public:
    void TearDown() override {
        for (const std::string& name : tavrin::unresolvedIconNames())
            ADD_FAILURE() << "a screen drew the icon name \"" << name << "\", which the icon font lacks";
    }
};

// Each test starts with the widgets an earlier one left behind not counting
// as its screens: a LAN call its own setup makes before it builds a screen
// runs, and one made on the main thread while its screens exist fails it.
class LanGuiThreadGuardPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { tavrin::resetLanGuiThreadGuardBaseline(); }
};

// Each test starts with nobody signed in: a sign-in an earlier test made
// (through a login, or a screen's session) would otherwise name that user to
// the server on this test's saves, and the server checks that user's rights.
class SignedInIdentityPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { tavrin::AuditService::clearIdentity(); }
};

// Every test checks the books at each commit: a road that moves goods or
// money without its entry fails the test that took it, even where the
// caller swallows the refusal.
void failOnBrokenBooks(const std::string& what) { ADD_FAILURE() << what; }

// The tests listed as writing broken books on purpose run with breaks let
// through (see books_broken_on_purpose.h for why each does).
class BrokenBooksOnPurpose : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& t) override {
        const std::string nom = std::string(t.test_suite_name()) + "." + t.name();
        if (tavrin::testing::testsWritingBrokenBooks().contains(nom)) expected_.emplace();
        if (tavrin::testing::testsWritingUnbookedPartyBalances().contains(nom)) tiers_.emplace();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        expected_.reset();
        tiers_.reset();
    }

private:
    std::optional<tavrin::comptabilite::LivresRompusAttendus> expected_;
    std::optional<tavrin::comptabilite::SoldesDesTiersRompusAttendus> tiers_;
};

void failOnLanCallOnGuiThread(const std::string& call) {
    ADD_FAILURE() << "LAN call on the GUI thread: " << call
                  << " (run it on the screen's worker: BusyPress, ScreenLoad, runOnScreenWorkers)";
}

}  // namespace

// Every test executable gets a QApplication (offscreen in CI), so widget and
// Qt-backed platform code can be driven for real.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every fresh test database seeds an administrator: hash at the lowest cost.
    tavrin::setPasswordHashCost(tavrin::PasswordHashCost::minimalForTests);
    ::testing::AddGlobalTestEnvironment(new IconNamesResolvedCheck);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LanGuiThreadGuardPerTest);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SignedInIdentityPerTest);
    tavrin::installLanGuiThreadGuard(&failOnLanCallOnGuiThread);
    // TAVRIN_CONTROLE_LIVRES=0 runs without the check, to measure what it costs.
    const char* controle = std::getenv("TAVRIN_CONTROLE_LIVRES");
    if (!(controle && std::string_view(controle) == "0")) {
        tavrin::comptabilite::activerControleDesLivres(&failOnBrokenBooks);
        // TAVRIN_LIVRES_ROMPUS_LISTE=0 checks the listed tests too, to find
        // those that hold now and leave the list.
        const char* liste = std::getenv("TAVRIN_LIVRES_ROMPUS_LISTE");
        if (!(liste && std::string_view(liste) == "0"))
            ::testing::UnitTest::GetInstance()->listeners().Append(new BrokenBooksOnPurpose);
    }
    return RUN_ALL_TESTS();
}
