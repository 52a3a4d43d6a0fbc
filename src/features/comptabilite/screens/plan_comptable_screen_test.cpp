// The chart of accounts screen and its two dialogs, driven as a user would
// over a real database file: grouping, filters and search, the account
// form's checks, the import and model results, and the export's outcomes.
#include "features/comptabilite/screens/plan_comptable_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/screens/plan_comptable_dialogs.h"
#include "features/comptabilite/services/plan_comptable_import_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"
#include "platform/plugins/file_dialogs.h"

namespace tavrin::comptabilite {
namespace {

using testing::ComptaTest;

// Stand-in for the system's file dialogs: answers with the path the test chose.
class PcsFileSelectorStandIn : public FileSelector {
public:
    // Left unset, it reads as the user cancelling the dialog.
    std::optional<std::filesystem::path> chosen;
    std::optional<std::filesystem::path> openFile(const FileDialogOptions&) override { return chosen; }
    std::vector<std::filesystem::path> openFiles(const FileDialogOptions&) override { return {}; }
    std::optional<std::filesystem::path> saveFile(const FileDialogOptions&) override { return chosen; }
    std::optional<std::filesystem::path> directory(const FileDialogOptions&) override { return std::nullopt; }
};

// Runs the screen in one process over the fixture's database. The main dispatcher is a manual one,
// so work posted to it waits until settle() drains it, and a test can look at the state in
// between.
class PlanComptableScreenTest : public ComptaTest {
protected:
    // The dispatcher is in place before any screen exists, so nothing a load posts can miss it.
    void SetUp() override {
        ComptaTest::SetUp();
        Dispatcher::setMain(dispatcher);
    }
    // Goes in reverse of the setup: dialogs, then the screen, then a last settle() while the
    // manual dispatcher is still installed, and only then the dispatcher and the base fixture.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->close();
        screen.reset();
        settle();
        Dispatcher::setMain(nullptr);
        ComptaTest::TearDown();
    }
    // Kept apart from SetUp() so that a test can store its accounts first and have them in the
    // first load.
    void open() {
        screen = std::make_unique<PlanComptableScreen>(PlanComptableScreenServices{
            .compta = compta.get(), .database = service.get(), .files = &files, .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    // Waits for the workers, drains what they posted, then runs Qt's own events. It repeats
    // because a drained result may start a new load, as a save does when the list is read again.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
            QApplication::processEvents();
        }
    }
    // Row texts of the list, titles and accounts.
    QStringList lignes() const {
        // Class titles and accounts are rows of one model, so a title takes up an index: the first
        // account of a chart is row 1, not row 0.
        QStringList out;
        auto* m = screen->listView()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
        return out;
    }
    QString vide() const { return screen->findChild<QLabel*>("emptyText")->text(); }
    QString barre() const { return MessageBar::of(screen.get())->text(); }
    // Searches everything below the screen by type, visible or not, and gives null when there is
    // no such dialog.
    template <class D>
    D* dialogue() const {
        return screen->findChild<D*>();
    }
    // Keeps only the labels that carry an object name, which leaves out unnamed ones. The list is
    // empty when no result dialog is open.
    QStringList lignesResultat() const {
        QStringList out;
        auto* d = screen->findChild<QDialog*>("resultatImportDialog");
        if (!d) return out;
        for (auto* l : d->findChildren<QLabel*>())
            if (!l->objectName().isEmpty()) out << l->text();
        return out;
    }
    // Deleted at once, not merely closed, so that the next lookup by name cannot find the old
    // result.
    void fermerResultat() { delete screen->findChild<QDialog*>("resultatImportDialog"); }
    // Binary mode writes the bytes exactly as given, with no line ending translated; the encoding
    // test depends on it.
    std::filesystem::path ecrire(const std::string& nom, const std::string& bytes) {
        const auto p = dir.file(nom);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    PostedValueNotifier<int> refresh{0};
    PcsFileSelectorStandIn files;
    std::unique_ptr<PlanComptableScreen> screen;
};

// Account b sets neither class nor type, so it also shows the defaults: class 4 and "Détail".
TEST_F(PlanComptableScreenTest, GroupsByStoredClassSortsAsTextAndFilters) {
    service->addCompte({.id = "a", .numero = "512", .libelle = "Banque", .classe = ClasseCompte::classe5_tresorerie});
    service->addCompte({.id = "b", .numero = "4111", .libelle = "Clients divers", .lettrable = true});
    service->addCompte({.id = "c", .numero = "571000", .libelle = "Caisse centrale",
                        .classe = ClasseCompte::classe5_tresorerie, .actif = false});
    // Stored under class 6 though its number starts with 4.
    service->addCompte({.id = "d", .numero = "4457", .libelle = "Charge égarée", .classe = ClasseCompte::classe6_charges,
                        .type = TypeCompte::titrage});
    open();
    EXPECT_FALSE(screen->loading());
    // Numbers sort as text: 4111, 4457, 512, 571000. As integers 512 would lead. A group appears
    // where its first account falls, and 4457 is stored under class 6, so the order is class 4,
    // class 6, class 5.
    EXPECT_EQ(lignes(), (QStringList{"Classe 4 - Tiers", "4111 - Clients divers | Détail | Lettrable",
                                     "Classe 6 - Charges", "4457 - Charge égarée | Titrage",
                                     "Classe 5 - Trésorerie", "512 - Banque | Détail",
                                     "571000 - Caisse centrale | Détail | Inactif"}));

    // `ids` is in display order, so a case checks the sorting as well as the filter. No class
    // means all classes.
    struct Cas {
        std::optional<ClasseCompte> classe;
        QString recherche;
        std::vector<std::string> ids;
    };
    // "57" finds 4457 as well as 571000, since the match may fall anywhere in the number, and d
    // comes first in text order.
    const std::vector<Cas> cas = {
        {std::nullopt, "CAISSE", {"c"}},       // the label, case ignored
        {std::nullopt, "57", {"d", "c"}},      // anywhere in the number
        {std::nullopt, " 4", {}},              // the search is not trimmed
        {ClasseCompte::classe5_tresorerie, "", {"a", "c"}},
        {ClasseCompte::classe6_charges, "zzz", {}},
    };
    for (const auto& k : cas) {
        // Both filters are set on each turn, so no case inherits a filter from the one before.
        screen->setClasseFilter(k.classe);
        screen->findChild<QLineEdit*>("searchController")->setText(k.recherche);
        std::vector<std::string> ids;
        for (const auto& c : screen->comptesAffiches()) ids.push_back(c.id);
        EXPECT_EQ(ids, k.ids) << k.recherche.toStdString();
        if (k.ids.empty()) {
            // A filter that matches nothing has its own wording; a chart with no account at all
            // says "Aucun compte".
            EXPECT_EQ(vide(), "Aucun compte trouvé");
        }
    }
    // Chips: a class chip selects its class, "Tous" clears it; the search stays through a reload.
    screen->findChild<QPushButton*>("chip_5")->click();
    EXPECT_EQ(screen->classeFilter(), ClasseCompte::classe5_tresorerie);
    EXPECT_TRUE(screen->findChild<QPushButton*>("chip_5")->isChecked());
    // A second press on the selected chip keeps the class; the chip does not work as a toggle.
    screen->findChild<QPushButton*>("chip_5")->click();
    EXPECT_EQ(screen->classeFilter(), ClasseCompte::classe5_tresorerie);
    screen->findChild<QPushButton*>("chip_tous")->click();
    EXPECT_FALSE(screen->classeFilter());
    EXPECT_TRUE(screen->findChild<QPushButton*>("chip_tous")->isChecked());
    screen->findChild<QLineEdit*>("searchController")->setText("banque");
    // The fresh list has to pass through the text still in the field: of the four accounts,
    // "banque" leaves only a.
    screen->loadData(true);
    settle();
    ASSERT_EQ(screen->comptesAffiches().size(), 1u);
    EXPECT_EQ(screen->comptesAffiches()[0].id, "a");
}

TEST_F(PlanComptableScreenTest, EmptyChartAndSilentReloadOnAWriteElsewhere) {
    open();
    EXPECT_EQ(vide(), "Aucun compte");
    // Another machine's account reaches this one's store; the counter moves.
    service->addCompte({.id = "x", .numero = "411000", .libelle = "Clients"});
    // The account went straight to the store, so the counter's move from 0 to 1 is the screen's
    // only cue to load again.
    refresh.set(1);
    settle();
    ASSERT_EQ(screen->comptes().size(), 1u);
    // Row 0 is the class title. value() gives an empty text for a missing row, so a failure is
    // reported instead of reading out of bounds.
    EXPECT_EQ(lignes().value(1), "411000 - Clients | Détail");
}

TEST_F(PlanComptableScreenTest, AccountFormChecksFieldsAndFollowsTheClass) {
    open();
    // The press returns with the form open, so the test can go on to drive it; a dialog that
    // blocked here would hang the test.
    screen->findChild<QToolButton*>("addButton")->click();
    auto* d = dialogue<CompteFormDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Nouveau compte");
    auto* numero = d->findChild<QLineEdit*>("numeroInput");
    auto* libelle = d->findChild<QLineEdit*>("libelleInput");
    auto erreur = [&] { return d->findChild<QLabel*>("numeroError")->text(); };
    EXPECT_EQ(numero->placeholderText(), "Ex: 411000");

    struct Cas {
        QString numero;
        QString attendu;
    };
    // A new form starts on class 4, which is why 601000 is refused. The label stays blank
    // throughout, so each turn also shows that both fields are checked in the same press and that
    // the form stays open.
    for (const auto& k : std::vector<Cas>{
             {"   ", "Le numéro est requis"},
             {"41A", "Le numéro doit contenir uniquement des chiffres"},
             {"601000", "Le numéro doit commencer par 4 pour la classe Classe 4 - Tiers"},
         }) {
        numero->setText(k.numero);
        d->enregistrer();
        EXPECT_EQ(erreur(), k.attendu) << k.numero.toStdString();
        EXPECT_EQ(d->findChild<QLabel*>("libelleError")->text(), "Le libellé est requis");
        EXPECT_TRUE(d->isVisible());
    }
    // A class change empties a number of another class; going back leaves it empty.
    numero->setText("411000");
    // 411000 starts with 4 and cannot belong to class 6, so the field is emptied and its hint
    // follows the new class.
    d->choisirClasse(ClasseCompte::classe6_charges);
    EXPECT_EQ(numero->text(), "");
    EXPECT_EQ(numero->placeholderText(), "Ex: 611000");
    d->choisirClasse(ClasseCompte::classe4_tiers);
    EXPECT_EQ(numero->text(), "");
    EXPECT_EQ(numero->placeholderText(), "Ex: 411000");

    // The outer spaces are there to be trimmed: the account is looked up as "411000" and its label
    // read back as "Clients".
    numero->setText("  411000 ");
    libelle->setText(" Clients ");
    d->findChild<QCheckBox*>("lettrableSwitch")->setChecked(true);
    d->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(barre(), "Compte ajouté avec succès");
    const auto stored = compta->getCompteByNumero("411000");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->libelle, "Clients");
    EXPECT_TRUE(stored->lettrable);
    EXPECT_TRUE(stored->actif);
    // The id comes from the test clock, in milliseconds: 1700000000123456 µs would give
    // compte_1700000000123. The exact comparison needs a clock that stands still during the test.
    EXPECT_EQ(stored->id, "compte_" + std::to_string(clock->nowMicrosecondsUtc() / 1000));
    EXPECT_EQ(screen->comptes().size(), 1u);
}

TEST_F(PlanComptableScreenTest, EditingKeepsIdentityParentAndCreationDate) {
    // A date apart from the test's present, so that a kept creation date cannot be mistaken for a
    // renewed one.
    const DateTime avant = DateTime::local(2025, 6, 1, 9, 0);
    service->addCompte({.id = "c7", .numero = "601000", .libelle = "Achats", .classe = ClasseCompte::classe6_charges,
                        .compteParentId = "c60", .createdAt = avant, .updatedAt = avant});
    open();
    screen->openCompteForm(screen->comptes()[0]);
    auto* d = dialogue<CompteFormDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Modifier le compte");
    EXPECT_EQ(d->classe(), ClasseCompte::classe6_charges);
    d->findChild<QLineEdit*>("libelleInput")->setText("Achats de marchandises");
    d->findChild<QCheckBox*>("actifSwitch")->setChecked(false);
    d->findChild<QPushButton*>("enregistrerButton")->click();
    settle();
    EXPECT_EQ(barre(), "Compte modifié avec succès");
    const auto c = compta->getCompteById("c7");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->libelle, "Achats de marchandises");
    EXPECT_FALSE(c->actif);
    // The parent is carried over by id although no account c60 was stored here.
    EXPECT_EQ(c->compteParentId, "c60");
    EXPECT_EQ(c->createdAt, avant);
    EXPECT_EQ(c->updatedAt, DateTime::now());
    // Still one account: the edit overwrote c7 instead of adding a second.
    EXPECT_EQ(compta->getComptes().size(), 1u);

    // Cancelling stores nothing.
    screen->openCompteForm(std::nullopt);
    dialogue<CompteFormDialog>()->findChild<QPushButton*>("annulerButton")->click();
    settle();
    EXPECT_EQ(compta->getComptes().size(), 1u);
}

TEST_F(PlanComptableScreenTest, ImportResultsShowTheirCountsAndTenErrors) {
    seed();
    open();
    // Every line updates an account of the chart.
    files.chosen = ecrire("maj.csv", "numero;libelle;type;lettrable\n411000;Clients;detail;1\n512000;Banque;detail;0\n");
    screen->importer(false);
    settle();
    // The exact list also shows that a zero count of imports is still printed, while skipped
    // accounts and errors get no line when there are none.
    EXPECT_EQ(lignesResultat(), (QStringList{"✅ Comptes importés: 0", "🔄 Comptes mis à jour: 2"}));
    fermerResultat();

    std::string csv = "numero;libelle;type;lettrable\n";
    // X0 to X11 are not made of digits, so all twelve lines are refused.
    for (int i = 0; i < 12; ++i) csv += "X" + std::to_string(i) + ";Faux;detail;0\n";
    files.chosen = ecrire("faux.csv", csv);
    screen->importer(false);
    settle();
    const QStringList r = lignesResultat();
    EXPECT_TRUE(r.contains("❌ Erreurs: 12")) << r.join("\n").toStdString();
    EXPECT_TRUE(r.contains("Détails des erreurs:"));
    // The count above tells all twelve errors, while the details stop at ten.
    EXPECT_EQ(screen->findChild<QDialog*>("resultatImportDialog")->findChildren<QLabel*>("errorMessage").size(), 10);

    // A refused file: the service's message in red.
    files.chosen = ecrire("latin1.csv", "numero;libelle;type;lettrable\n411000;Cr\xE9" "ances;detail;0\n");
    // In Latin-1 the byte E9 is an accented e; followed by a plain "a" it is not valid UTF-8. The
    // literal is split after it because "a" is a hex digit and would be read as part of the
    // escape.
    screen->importer(false);
    settle();
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::failure);
    EXPECT_TRUE(barre().startsWith("Erreur lors de l'import CSV: ")) << barre().toStdString();
}

TEST_F(PlanComptableScreenTest, ModelDialogDefaultsAndAModelAlreadyLoadedSkipsEverything) {
    open();
    screen->chargerModele();
    auto* d = dialogue<ModeleDialog>();
    ASSERT_TRUE(d);
    // The warning follows the switch: hidden at first, shown when replacing is asked for, and the
    // switch is put back off so that the result below does not replace anything.
    EXPECT_FALSE(d->findChild<QFrame*>("remplacerWarning")->isVisible());
    d->findChild<QCheckBox*>("remplacerSwitch")->setChecked(true);
    EXPECT_TRUE(d->findChild<QFrame*>("remplacerWarning")->isVisible());
    EXPECT_EQ(d->findChild<QLabel*>("remplacerSubtitle")->text(), "⚠️ Tous les comptes existants seront supprimés");
    d->findChild<QCheckBox*>("remplacerSwitch")->setChecked(false);
    d->findChild<QPushButton*>("appliquerButton")->click();
    // The press itself sets the result, before settle() runs anything.
    ASSERT_TRUE(d->result());
    EXPECT_EQ(d->result()->modele, "ohada");
    EXPECT_FALSE(d->result()->remplacer);
    settle();
    // The expected count comes from the same model the import uses, so a change to the model does
    // not break the test.
    const auto modele = PlanComptableImportService::chargerModeleOHADA();
    EXPECT_EQ(screen->comptes().size(), modele.size());
    fermerResultat();

    // Again: every number exists.
    screen->chargerModele();
    // Applied to a chart that already holds the whole model: nothing is added, and the skipped
    // count equals the model's size.
    dialogue<ModeleDialog>()->findChild<QPushButton*>("appliquerButton")->click();
    settle();
    const QStringList r = lignesResultat();
    EXPECT_TRUE(r.contains("✅ Comptes importés: 0")) << r.join("\n").toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("⏭️  Comptes ignorés: %1").arg(modele.size())));
}

TEST_F(PlanComptableScreenTest, ExportOutcomes) {
    seed();
    open();
    files.chosen.reset();
    screen->findChild<QToolButton*>("exportButton")->click();
    // Read without settle(): a cancelled dialog is reported at once, with no worker involved.
    EXPECT_EQ(barre(), "Export annulé");
    // The file is written on a worker, the screen busy meanwhile.
    files.chosen = dir.file("absent") / "plan.csv";
    // The folder "absent" was never created, so the file cannot be opened for writing and the
    // export must fail.
    screen->exporter();
    // Read before settle(), while the worker's outcome has not yet replaced the busy message.
    EXPECT_EQ(barre(), "Export en cours...");
    settle();
    EXPECT_TRUE(barre().startsWith("Erreur d'export: Erreur lors de l'export: ")) << barre().toStdString();
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::failure);
    files.chosen = dir.file("plan.csv");
    screen->exporter();
    settle();
    EXPECT_EQ(barre(), "Plan comptable exporté: " + QString::fromStdString(files.chosen->string()));
    EXPECT_TRUE(std::filesystem::exists(*files.chosen));
}

// Pictures of the screen and its dialogs to look at by eye;
// TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(PlanComptableScreenTest, Screenshots) {
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Without a folder the test is skipped, not passed, so a normal run writes no picture.
    if (out.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    seed();
    service->addCompte({.id = "x", .numero = "401100", .libelle = "Fournisseurs anciens", .actif = false});
    open();
    screen->grab().save(out + "/plan_comptable.png");
    screen->openCompteForm(compta->getCompteByNumero("411000"));
    auto* form = dialogue<CompteFormDialog>();
    // A number with a letter in it, so that the picture shows the form with its errors.
    form->findChild<QLineEdit*>("numeroInput")->setText("41A");
    form->enregistrer();
    form->grab().save(out + "/plan_comptable_form.png");
    form->reject();
    screen->chargerModele();
    auto* modele = dialogue<ModeleDialog>();
    modele->findChild<QCheckBox*>("remplacerSwitch")->setChecked(true);
    // Lets the dialog lay out the warning that has just appeared before the picture is taken.
    QApplication::processEvents();
    modele->grab().save(out + "/plan_comptable_modele.png");
}

}  // namespace
}  // namespace tavrin::comptabilite
