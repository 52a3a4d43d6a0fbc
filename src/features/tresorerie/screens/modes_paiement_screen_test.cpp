// The payment modes screen: the list it shows, the last active mode kept,
// saves that replace only the list in the stored settings, an added mode,
// a failed save showing what is stored, and a non-administrator kept out.
#include "features/tresorerie/screens/modes_paiement_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "features/parametres/services/parametres_service.h"
#include "platform/plugins/secure_key_store.h"
#include "tresorerie_screens_test_fixture.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

using parametres::ModePaiementConfig;
using ventes::TypePaiement;

// Runs the screen on a real settings service whose write hook counts the attempts and can make
// them fail. Tests seed the modes with stocker(), sign in another user if needed, then call
// open(), since the screen reads both the list and the right while it is built.
class ModesPaiementTest : public TresoScreenTest {
protected:
    void SetUp() override {
        TresoScreenTest::SetUp();
        settings = std::make_unique<parametres::ParametresService>(parametres::ParametresService::Options{
            .database = service.get(), .connection = &connection, .beforeWriteForTests = [this](const std::string&) {
                // Counted before the refusal is thrown, so ecritures is the number of attempted
                // writes, refused ones included.
                ++ecritures;
                if (refuserEcriture) throw std::runtime_error("disque plein");
            }});
    }
    void closeScreens() override { screen.reset(); }
    void TearDown() override {
        // The settings are freed after the base teardown because the screen holds a bare pointer
        // to them.
        TresoScreenTest::TearDown();
        settings.reset();
    }
    // Stores these modes with non-default sales switches, then loads them.
    void stocker(std::vector<ModePaiementConfig> modes) {
        // Loaded first so that there is a held record to dereference on the next line.
        settings->chargerParametres();
        auto g = *settings->parametresGeneraux();
        g.ventes.modesPaiement = std::move(modes);
        g.ventes.autoriserAcomptes = true;
        g.ventes.fondCaisse = 12345;
        g.identite.raisonSociale = "Tavrin SARL";
        settings->sauvegarderParametresGeneraux(g);
        // Storing the seed passes through the write hook too, so the count restarts here and
        // measures what the screen does.
        ecritures = 0;
    }
    // Reads through a second service with no hook, so the answer is what the database holds and
    // not what the screen's own service has in memory.
    parametres::ParametresGeneraux stocke() {
        parametres::ParametresService relu({.database = service.get(), .connection = &connection});
        relu.chargerParametres();
        return *relu.parametresGeneraux();
    }
    void open() {
        // A second call in one test replaces the earlier screen, which lets a test seed again and
        // start afresh.
        screen = std::make_unique<ModesPaiementScreen>(
            ModesPaiementServices{.parametres = settings.get(), .users = users.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    QStringList noms() const {
        QStringList out;
        // Lists the name labels in the order the rows were created, which is the order of the
        // list.
        for (auto* l : screen->findChildren<QLabel*>("modeNom")) out << l->text();
        return out;
    }
    static ModePaiementConfig mode(const char* id, bool actif, TypePaiement t = TypePaiement::especes) {
        return {.id = id, .nom = std::string("Mode ") + id, .type = t, .actif = actif};
    }

    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<ModesPaiementScreen> screen;
    int ecritures = 0;
    bool refuserEcriture = false;
};

// The settings are not loaded here, so parametresGeneraux() has nothing to give and loadData()
// takes the defaults. Showing them must not store them.
TEST_F(ModesPaiementTest, WithoutHeldSettingsTheBuiltInModesShowAndNothingIsWritten) {
    open();
    EXPECT_EQ(noms(), (QStringList{"Espèces", "Carte bancaire", "Chèque", "Avoir", "Virement"}));
    EXPECT_EQ(texte(screen.get(), "headerSubtitle"), "5 mode(s) configuré(s)");
    EXPECT_EQ(ecritures, 0);
}

TEST_F(ModesPaiementTest, TheLastActiveModeStaysAndSavesReplaceOnlyTheList) {
    // Starts from a on, b off and c off. Index 0 is the single active mode, so both the switch and
    // the deletion are refused and the write count stays at 0.
    stocker({mode("a", true), mode("b", false), mode("c", false)});
    open();
    screen->toggleMode(0);
    EXPECT_EQ(barre(screen.get()), "Au moins un mode doit rester actif");
    screen->supprimerMode(0);
    settle();
    EXPECT_EQ(ecritures, 0);
    EXPECT_EQ(noms(), (QStringList{"Mode a", "Mode b", "Mode c"}));
    // Switching b on is allowed because it was off. Then c goes, being inactive, which leaves a
    // and b, both on.
    screen->toggleMode(1);
    settle();
    EXPECT_EQ(barre(screen.get()), "Modes de paiement sauvegardés");
    screen->supprimerMode(2);
    settle();
    const auto g = stocke();
    ASSERT_EQ(g.ventes.modesPaiement.size(), 2u);
    EXPECT_TRUE(g.ventes.modesPaiement[1].actif);
    EXPECT_TRUE(g.ventes.autoriserAcomptes) << "the other settings stay as held";
    EXPECT_DOUBLE_EQ(g.ventes.fondCaisse, 12345);
    EXPECT_EQ(g.identite.raisonSociale, "Tavrin SARL");
    // With no active mode left, every one can go, and the empty state offers to add.
    stocker({mode("x", false)});
    // x is inactive, so regleDernierActif() lets it go although it is the last mode of all, and
    // the body turns to its empty page.
    open();
    screen->supprimerMode(0);
    settle();
    EXPECT_TRUE(stocke().ventes.modesPaiement.empty());
    EXPECT_EQ(texte(screen.get(), "emptyText"), "Aucun mode configuré");
    EXPECT_TRUE(screen->findChild<QWidget*>("ajouterModeButton")->isVisible());
}

TEST_F(ModesPaiementTest, AnAddedModeIsListedLastAndActive) {
    stocker({mode("a", true)});
    open();
    screen->ajouterMode();
    auto* d = dialogue("dialogAjouterMode");
    ASSERT_TRUE(d);
    // The first click comes with an empty name field, so valider() returns before accept() and the
    // same dialog serves for the rest of the test.
    cliquer(d, "ajouterButton");
    EXPECT_TRUE(d->isVisible()) << "a blank name is ignored";
    d->findChild<QLineEdit*>("nomModeEdit")->setText(QStringLiteral("  Orange Money "));
    cliquer(d, "typeTile_mobileMoney");
    cliquer(d, "ajouterButton");
    settle();
    const auto modes = stocke().ventes.modesPaiement;
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[1].nom, "Orange Money");
    EXPECT_EQ(modes[1].type, TypePaiement::mobileMoney);
    EXPECT_TRUE(modes[1].actif);
    // rfind() with position 0 matches at the very start or not at all, which makes this a prefix
    // test. The rest of the id depends on the time.
    EXPECT_EQ(modes[1].id.rfind("mobileMoney_", 0), 0u) << modes[1].id;
}

TEST_F(ModesPaiementTest, AFailedSaveShowsTheStoredList) {
    stocker({mode("a", true), mode("b", true)});
    open();
    // Set after stocker(), whose own write would otherwise be refused. The switch then changes
    // modes_ in memory, the store throws, and both the service and the screen have to return to a
    // being active.
    refuserEcriture = true;
    screen->toggleMode(0);
    settle();
    EXPECT_TRUE(barre(screen.get()).startsWith("Erreur: ")) << barre(screen.get()).toStdString();
    ASSERT_EQ(screen->modes().size(), 2u);
    EXPECT_TRUE(screen->modes()[0].actif) << "what is stored, not the unsaved change";
    EXPECT_TRUE(settings->parametresGeneraux()->ventes.modesPaiement[0].actif) << "nor is it held";
    EXPECT_FALSE(screen->saving());
}

TEST_F(ModesPaiementTest, OnlyAnAdministratorChangesThem) {
    stocker({mode("a", true), mode("b", true)});
    // These rights include none that makes the user an administrator. Signing in comes before
    // open() because the screen keeps the answer it got at construction.
    signIn({"creer_compte", "modifier_compte", "gerer_comptes"});
    open();
    EXPECT_EQ(noms(), (QStringList{"Mode a", "Mode b"}));
    EXPECT_FALSE(screen->findChild<QWidget*>("nouveauModeButton")->isEnabled());
    EXPECT_FALSE(screen->findChildren<QCheckBox*>("modeSwitch").at(0)->isEnabled());
    // Called directly, past the disabled controls, to show that the methods refuse by themselves.
    screen->toggleMode(0);
    screen->ajouter("Intrus", TypePaiement::cb);
    settle();
    EXPECT_EQ(ecritures, 0);
    EXPECT_EQ(screen->modes().size(), 2u);
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing
