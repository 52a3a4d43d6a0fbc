// The chart of accounts on a client machine, its window shown (a server call
// from the main thread fails the test), against the site's LAN server on
// loopback: each write pressed as a user would, and the server's copy read back.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/screens/plan_comptable_dialogs.h"
#include "features/comptabilite/screens/plan_comptable_screen.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/plan_comptable_import_service.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"
#include "platform/plugins/file_dialogs.h"
#include "temp_dir.h"

namespace tavrin::comptabilite {
namespace {

// Gives the open and the save dialog the same answer, so a test sets `chosen` just before each
// press that would show a dialog.
class PclFichiers : public FileSelector {
public:
    std::optional<std::filesystem::path> chosen;
    std::optional<std::filesystem::path> openFile(const FileDialogOptions&) override { return chosen; }
    std::vector<std::filesystem::path> openFiles(const FileDialogOptions&) override { return {}; }
    std::optional<std::filesystem::path> saveFile(const FileDialogOptions&) override { return chosen; }
    std::optional<std::filesystem::path> directory(const FileDialogOptions&) override { return std::nullopt; }
};

class PlanComptableLanTest : public ::testing::Test {
protected:
    // The account is stored on the server before the client machine connects, so the screen's
    // first load already finds it. Its parent id c60 names no stored account, which lets the edit
    // test check that the link is carried through untouched.
    void SetUp() override {
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        const DateTime t = DateTime::local(2025, 6, 1, 9);
        site.db.addCompte({.id = "c7", .numero = "601000", .libelle = "Achats", .classe = ClasseCompte::classe6_charges,
                           .compteParentId = "c60", .createdAt = t, .updatedAt = t});
        poste = std::make_unique<testing::LanClientMachineInTempDir<>>(site.url(), site.server->localCredential());
        ASSERT_TRUE(poste->connected);
        compta = std::make_unique<ComptabiliteService>(poste->db);
        // The screen gets this fixture's own refresh counter instead of falling back to a shared
        // one.
        screen = std::make_unique<PlanComptableScreen>(PlanComptableScreenServices{
            .compta = compta.get(), .database = &poste->db, .files = &fichiers, .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    // Dialogs are closed before the screen goes, and the last settle() runs what is still queued
    // for it while the client machine and the server exist.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->close();
        screen.reset();
        settle();
    }
    // Each round waits for the started loads, then runs what they posted to the main thread. A
    // handler may start another load, such as the reload after a save, so one round is not enough.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            ventes::LatestLoad::waitForTests();
            QApplication::processEvents();
        }
    }
    // Account forms are looked up among the application's windows. The visibility check skips a
    // form that was closed but not yet deleted; null means none is open, which the tests assert
    // on.
    CompteFormDialog* formulaire() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CompteFormDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    QString barre() const { return MessageBar::of(screen.get())->text(); }

    testing::LanSiteServer site;
    std::unique_ptr<testing::LanClientMachineInTempDir<>> poste;
    std::unique_ptr<ComptabiliteService> compta;
    PclFichiers fichiers;
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<PlanComptableScreen> screen;
    testing::TempDir dir;
};

// The account form opened, the label changed on the server meanwhile, the
// active flag switched here: both land. Then a new account, an import and
// the export, each pressed with the window shown.
TEST_F(PlanComptableLanTest, EachWriteRunsOffTheWindowAndAnEditKeepsTheOtherMachinesChange) {
    ASSERT_EQ(screen->comptes().size(), 1u);
    screen->openCompteForm(screen->comptes()[0]);
    auto* d = formulaire();
    ASSERT_TRUE(d);
    // Changes the label straight in the server's store once the form is open, so the form still
    // holds "Achats" when it is saved.
    auto ailleurs = *site.db.getCompteById("c7");
    ailleurs.libelle = "Achats de marchandises";
    site.db.updateCompte(ailleurs);
    // The flag is the only thing this form changes. Sending the whole account as the form knows it
    // would put "Achats" back over the server's new label.
    d->findChild<QCheckBox*>("actifSwitch")->setChecked(false);
    d->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(barre(), "Compte modifié avec succès");
    auto c = *site.db.getCompteById("c7");
    EXPECT_EQ(c.libelle, "Achats de marchandises") << "the other machine's label stays";
    EXPECT_FALSE(c.actif);
    EXPECT_EQ(c.compteParentId, "c60");

    // The same field changed on both sides: refused in French, nothing written.
    screen->openCompteForm(screen->comptes()[0]);
    d = formulaire();
    ASSERT_TRUE(d);
    // Three labels now differ: the form opened on "Achats de marchandises", the server holds
    // "Achats stockés", and the user types "Achats divers". Neither side's change can be kept
    // without losing the other.
    c.libelle = "Achats stockés";
    site.db.updateCompte(c);
    d->findChild<QLineEdit*>("libelleInput")->setText("Achats divers");
    d->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_TRUE(barre().startsWith("Erreur: ")) << barre().toStdString();
    // The message has to name the field in dispute, not just report a failure.
    EXPECT_TRUE(barre().contains("Libellé")) << barre().toStdString();
    EXPECT_EQ(site.db.getCompteById("c7")->libelle, "Achats stockés");

    screen->openCompteForm(std::nullopt);
    // formulaire() returns the first visible form it meets, so the refused form must be off the
    // screen by now.
    d = formulaire();
    ASSERT_TRUE(d);
    // The class comes before the number, because a change of class empties a number that belongs
    // to another class.
    d->choisirClasse(ClasseCompte::classe5_tresorerie);
    d->findChild<QLineEdit*>("numeroInput")->setText("571000");
    d->findChild<QLineEdit*>("libelleInput")->setText("Caisse");
    d->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(barre(), "Compte ajouté avec succès");
    EXPECT_TRUE(site.db.getCompteByNumero("571000"));

    // An import: the known number's label follows the file, its flag as stored.
    const auto fichier = dir.file("plan.csv");
    std::ofstream(fichier) << "numero;libelle;type;lettrable\n601000;Achats de marchandises;detail;0\n"
                              "411000;Clients;detail;1\n";
    fichiers.chosen = fichier;
    // The import action is taken by its position, so putting another entry first in the menu would
    // change what this presses.
    screen->findChild<QMenu*>("importMenu")->actions().at(0)->trigger();
    settle();
    // The file's 601000 is matched to c7 by number, and its label replaces "Achats stockés". The
    // file has no column for the active flag, so the false stored earlier must survive.
    EXPECT_EQ(site.db.getCompteById("c7")->libelle, "Achats de marchandises");
    EXPECT_FALSE(site.db.getCompteById("c7")->actif);
    EXPECT_TRUE(site.db.getCompteByNumero("411000"));
    // Three accounts: c7 updated in place, 571000 from the form and 411000 added by the import. A
    // fourth would mean that 601000 was inserted again.
    EXPECT_EQ(site.db.getComptes().size(), 3u);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "importResultDialog" || qobject_cast<QDialog*>(w)) w->close();

    const auto sortie = dir.file("export.csv");
    fichiers.chosen = sortie;
    screen->findChild<QToolButton*>("exportButton")->click();
    settle();
    EXPECT_EQ(barre(), "Plan comptable exporté: " + QString::fromStdString(sortie.string()));
    std::stringstream lu;
    // The temporary stream lives until the end of this statement, long enough to be copied. A
    // missing or empty file leaves `lu` empty, and the search below then fails.
    lu << std::ifstream(sortie).rdbuf();
    EXPECT_NE(lu.str().find("571000;Caisse"), std::string::npos) << lu.str();

    // A model's missing accounts, added in one write.
    screen->chargerModele();
    QDialog* modele = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "modeleDialog" && w->isVisible()) modele = qobject_cast<QDialog*>(w);
    ASSERT_TRUE(modele);
    // Applied with the dialog's defaults, which do not replace the chart, so accounts already
    // there stay.
    modele->findChild<QPushButton*>("appliquerButton")->click();
    settle();
    std::set<std::string> numeros;
    // Compared by number and in one direction only: every model number must be on the server,
    // while accounts outside the model are allowed.
    for (const auto& c : site.db.getComptes()) numeros.insert(c.numero);
    for (const auto& c : PlanComptableImportService::chargerModeleOHADA())
        EXPECT_TRUE(numeros.contains(c.numero)) << c.numero;
}

// A machine whose first save of a form loses every answer (the server wrote
// it all the same), then the form opened again and saved as before: the press
// again sends the same account (the pending id and stamps, not the new
// form's), meets the first write and says it worked; for a new account and an
// edit alike.
TEST_F(PlanComptableLanTest, AFormSavedAgainAsBeforeAfterLostAnswersWritesOnceAndSaysItWorked) {
    // The proxy sits between the second client and the same server. Checks through site.db read
    // the store directly, so they see what was written even when the client got no answer.
    testing::LanLossyProxy proxy(site.server->port());
    testing::LanClientMachineInTempDir<> perdu(proxy.url(), site.server->localCredential());
    ASSERT_TRUE(perdu.connected);
    ComptabiliteService comptaPerdue(perdu.db);
    PlanComptableScreen ecran(PlanComptableScreenServices{
        .compta = &comptaPerdue, .database = &perdu.db, .files = &fichiers, .refreshCounter = &refresh});
    ecran.resize(1280, 800);
    ecran.show();
    settle();
    // The fixture's own screen is open too, so the form is recognised by its parent as well as by
    // being visible.
    const auto ouvrir = [&](const std::optional<Compte>& c) {
        ecran.openCompteForm(c);
        CompteFormDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<CompteFormDialog*>(w); f && f->isVisible() && f->parentWidget() == &ecran) d = f;
        return d;
    };
    const auto barrePerdue = [&] { return MessageBar::of(&ecran)->text().toStdString(); };
    // One scenario run through two presses: `remplir` must key the same values both times, and
    // `ecrit` reads the server to tell whether the write is there.
    struct Cas {
        const char* nom;
        std::optional<Compte> compte;
        std::function<void(CompteFormDialog*)> remplir;
        std::function<bool()> ecrit;
        const char* succes;
    };
    // The edit case keeps the account as it was before the first press. Both openings therefore
    // start from the active flag on, even though the server has it off by the second.
    const std::vector<Cas> cas = {
        {"new account", std::nullopt,
         [](CompteFormDialog* d) {
             d->choisirClasse(ClasseCompte::classe5_tresorerie);
             d->findChild<QLineEdit*>("numeroInput")->setText("571000");
             d->findChild<QLineEdit*>("libelleInput")->setText("Caisse");
         },
         [&] {
             // Counts the matches instead of looking for one, so a second account with the same
             // number would fail the check after the second press.
             int n = 0;
             for (const auto& c : site.db.getComptes()) n += c.numero == "571000";
             return n == 1;
         },
         "Compte ajouté avec succès"},
        {"edit", site.db.getCompteById("c7"),
         [](CompteFormDialog* d) { d->findChild<QCheckBox*>("actifSwitch")->setChecked(false); },
         [&] { return !site.db.getCompteById("c7")->actif; }, "Compte modifié avec succès"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        CompteFormDialog* d = ouvrir(c.compte);
        ASSERT_TRUE(d);
        c.remplir(d);
        // Armed once the form is open and filled, just before the press whose answers have to go
        // missing.
        proxy.loseAnswers({1, 2, 3}, "_operation");
        d->findChild<QPushButton*>("enregistrerButton")->click();
        settle();
        // At least one, because the number of attempts the client makes is not what this test
        // fixes.
        EXPECT_GE(proxy.lostSoFar(), 1);
        EXPECT_TRUE(barrePerdue().starts_with("Erreur")) << barrePerdue();
        EXPECT_TRUE(c.ecrit()) << "the server wrote the first press";

        // An empty list lets the answers through again for the second press.
        proxy.loseAnswers({});
        // Opened on the same snapshot as before, not on the account the server now holds;
        // otherwise the second save would be a different one.
        d = ouvrir(c.compte);
        ASSERT_TRUE(d);
        c.remplir(d);
        d->findChild<QPushButton*>("enregistrerButton")->click();
        settle();
        // The user reads the ordinary success message, with no sign that the write dated from the
        // first press.
        EXPECT_EQ(barrePerdue(), c.succes);
        EXPECT_TRUE(c.ecrit()) << "written once";
    }
}

}  // namespace
}  // namespace tavrin::comptabilite
