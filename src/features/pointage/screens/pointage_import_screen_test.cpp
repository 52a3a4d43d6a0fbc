// The badge import wizard driven as a user would, over a real database file
// and real badge files: the four steps, the merge into a stored day, a
// preview with invalid lines, a refused right, and the two ways out.
#include "features/pointage/screens/pointage_import_screen.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_button.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/pointage/screens/pointage_import_screen_test_support.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/csv.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

using import_screen_testing::membreBadge;

class PointageImportScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        service->addPersonnel(membreBadge(1, "Aline"));
        service->addPersonnel(membreBadge(2, "Bruno"));
        service->addPersonnel(membreBadge(3, "Chantal"));
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
    }
    std::string writeCsv(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name).string();
        csv::writeFileBytes(path, text);
        return path;
    }
    std::unique_ptr<PointageImportScreen> open() {
        auto s = std::make_unique<PointageImportScreen>(
            PointageImportScreenServices{.database = service.get(), .users = users.get(), .refreshCounter = &counter});
        s->resize(1280, 760);
        ventes::LatestLoad::waitForTests();
        return s;
    }
    static void settle() { ventes::LatestLoad::waitForTests(); }
    template <class W>
    static W* find(QWidget* root, const char* name) {
        return root->findChild<W*>(QString::fromLatin1(name));
    }
    static void press(QWidget* root, const char* name) {
        auto* b = find<LumoButton>(root, name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    // Through the analysis and processing of a file, to the preview.
    void toPreview(PointageImportScreen& s, const std::string& path) {
        s.chooseFile(QString::fromStdString(path));
        press(&s, "analyseButton");
        settle();
        ASSERT_EQ(s.currentStep(), PointageImportScreen::colonnes);
        press(&s, "processButton");
        ASSERT_EQ(s.currentStep(), PointageImportScreen::apercu);
    }

    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    PostedValueNotifier<int> counter{0};
    std::unique_ptr<users::UserService> users;
};

TEST_F(PointageImportScreenTest, FileStepOffersAnalysisOnlyWithAFileAndKeepsAFailedAnalysisInView) {
    auto s = open();
    EXPECT_EQ(find<LumoButton>(s.get(), "chooseFileButton")->text(), "Choisir un fichier");
    EXPECT_EQ(find<LumoButton>(s.get(), "analyseButton"), nullptr);

    s->chooseFile(QString::fromStdString(writeCsv("sans_badge.csv", "Nom;Date;Entree\nA;15/01/2024;08:00\n")));
    EXPECT_EQ(find<QLabel>(s.get(), "chosenFileName")->text(), "sans_badge.csv");
    EXPECT_EQ(find<LumoButton>(s.get(), "chooseFileButton")->text(), "Changer de fichier");
    press(s.get(), "analyseButton");
    EXPECT_TRUE(s->busy());
    EXPECT_NE(find<QLabel>(s.get(), "busyText"), nullptr);
    settle();
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(s->currentStep(), PointageImportScreen::fichier);
    ASSERT_NE(find<QLabel>(s.get(), "analysisError"), nullptr);
    EXPECT_EQ(find<QLabel>(s.get(), "analysisError")->text(), "Impossible de détecter les colonnes nécessaires");
    EXPECT_EQ(MessageBar::of(s.get())->text(), "Impossible de détecter les colonnes nécessaires");

    // Closing the file's card takes "Analyser" away; the last analysis's box stays.
    s->clearFile();
    EXPECT_EQ(find<LumoButton>(s.get(), "analyseButton"), nullptr);
    EXPECT_NE(find<QLabel>(s.get(), "analysisError"), nullptr);
}

TEST_F(PointageImportScreenTest, SummaryFileGoesThroughTheFourStepsAndMergesIntoTheStoredDay) {
    service->addPointage(import_screen_testing::matinStocke());

    auto s = open();
    EXPECT_EQ(s->staffCount(), 3u);
    const std::string path = writeCsv("badgeuse.csv",
                                      "Badge;Date;Entrée;Sortie\n"
                                      "101;15/01/2024;;17:00\n"
                                      "102;15/01/2024;08:30;17:30\n"
                                      "103;16/01/2024;09:00;16:00\n");
    s->chooseFile(QString::fromStdString(path));
    press(s.get(), "analyseButton");
    settle();
    ASSERT_EQ(s->currentStep(), PointageImportScreen::colonnes);
    EXPECT_EQ(find<QLabel>(s.get(), "infoRows")->text(), "3 lignes de données détectées");
    EXPECT_EQ(find<QLabel>(s.get(), "infoFormat")->text(), "Format détecté : Résumé (arrivée + départ)");
    QStringList mapping;
    for (auto* l : s->findChildren<QLabel*>("mappingValue")) mapping << l->text();
    EXPECT_EQ(mapping, (QStringList{"Colonne \"Badge\" (index 0)", "Colonne \"Date\" (index 1)",
                                    "Colonne \"Entrée\" (index 2)", "Colonne \"Sortie\" (index 3)"}));
    auto* table = find<QTableWidget>(s.get(), "dataPreviewTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 3)->text(), "17:00");
    EXPECT_EQ(table->item(0, 2)->text(), "");

    // Back keeps the file and the analysis.
    press(s.get(), "backToFileButton");
    EXPECT_EQ(find<QLabel>(s.get(), "chosenFileName")->text(), "badgeuse.csv");
    s->goToStep(PointageImportScreen::colonnes);
    press(s.get(), "processButton");
    ASSERT_EQ(s->currentStep(), PointageImportScreen::apercu);
    EXPECT_EQ(find<QLabel>(find<QWidget>(s.get(), "tileValides"), "tileValue")->text(), "3");
    EXPECT_EQ(find<QListView>(s.get(), "importLines")->model()->rowCount(), 3);
    EXPECT_EQ(find<QListView>(s.get(), "importLines")->model()->index(0, 0).data().toString(), "Aline Mabiala");
    EXPECT_EQ(find<LumoButton>(s.get(), "importButton")->text(), "Importer (3 pointages)");

    press(s.get(), "importButton");
    settle();
    ASSERT_EQ(s->currentStep(), PointageImportScreen::resultat);
    EXPECT_EQ(find<QLabel>(s.get(), "resultTitle")->text(), "Import réussi !");
    EXPECT_EQ(find<QLabel>(s.get(), "resultImported")->text(), "3");
    EXPECT_EQ(find<QLabel>(s.get(), "resultFailed")->text(), "0");

    auto stored = service->getPointages();
    ASSERT_EQ(stored.size(), 3u);
    std::sort(stored.begin(), stored.end(), [](const Pointage& a, const Pointage& b) { return a.id < b.id; });
    // The morning's record took the departure: no second record that day.
    EXPECT_EQ(stored[0].id, 1);
    EXPECT_EQ(Pointage::formatTime(stored[0].heureArrivee), "08:00");
    EXPECT_EQ(Pointage::formatTime(stored[0].heureDepart), "17:00");
    EXPECT_EQ(stored[0].note.value_or(""), "Import badgeuse");
    EXPECT_TRUE(stored[0].estModifie);
    EXPECT_EQ(stored[0].pauseMinutes, 45);

    // "Retour aux pointages" hands true to the time-clock screen.
    std::optional<bool> outcome;
    s->onFinished = [&](bool reload) { outcome = reload; };
    press(s.get(), "backToRecordsButton");
    EXPECT_EQ(outcome, std::optional<bool>(true));
}

TEST_F(PointageImportScreenTest, InvalidLinesStayOutAndAPreviewWithoutValidLinesCannotImport) {
    auto s = open();
    toPreview(*s, writeCsv("mix.csv",
                           "Badge;Date;Entrée;Sortie\n"
                           "101;15/01/2024;08:00;17:00\n"
                           "999;15/01/2024;08:00;17:00\n"
                           "102;15/01/2024;08:00;17:00\n"
                           ";15/01/2024;08:00;17:00\n"
                           "103;15/01/2024;08:00;17:00\n"));
    EXPECT_EQ(find<QLabel>(find<QWidget>(s.get(), "tileTotal"), "tileValue")->text(), "5");
    EXPECT_EQ(find<QLabel>(find<QWidget>(s.get(), "tileErreurs"), "tileValue")->text(), "2");
    EXPECT_EQ(find<QListView>(s.get(), "importLines")->model()->index(1, 0).data().toString(), "Badge: 999");
    press(s.get(), "importButton");
    settle();
    EXPECT_EQ(find<QLabel>(s.get(), "resultTitle")->text(), "Import réussi !");
    EXPECT_EQ(find<QLabel>(s.get(), "resultImported")->text(), "3");
    EXPECT_EQ(find<QLabel>(s.get(), "resultFailed")->text(), "0");
    EXPECT_EQ(service->getPointages().size(), 3u);

    auto t = open();
    toPreview(*t, writeCsv("inconnus.csv", "Badge;Date;Entrée;Sortie\n998;15/01/2024;08:00;17:00\n"));
    auto* import = find<LumoButton>(t.get(), "importButton");
    EXPECT_EQ(import->text(), "Importer (0 pointages)");
    EXPECT_FALSE(import->isEnabled());
}

TEST_F(PointageImportScreenTest, AUserWithoutTheRightIsRefusedAndNothingIsWritten) {
    users->setCurrentUser(users::User{.id = "u2", .username = "caissier", .isAdmin = false});
    auto s = open();
    toPreview(*s, writeCsv("a.csv", "Badge;Date;Entrée;Sortie\n101;15/01/2024;08:00;17:00\n"));
    press(s.get(), "importButton");
    settle();
    EXPECT_EQ(s->currentStep(), PointageImportScreen::apercu);
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(MessageBar::of(s.get())->text(), "Erreur: Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(service->getPointages().empty());
}

TEST_F(PointageImportScreenTest, TheBackArrowLeavesThePageWithoutAskingForAReload) {
    auto* home = new QLabel("home");
    PageStack stack(home);
    auto* s = new PointageImportScreen(
        PointageImportScreenServices{.database = service.get(), .users = users.get(), .refreshCounter = &counter});
    std::optional<bool> outcome;
    s->onFinished = [&](bool reload) { outcome = reload; };
    stack.push(s);
    settle();
    ASSERT_EQ(stack.depth(), 2);
    s->findChild<QWidget*>("backButton")->metaObject()->invokeMethod(s->findChild<QWidget*>("backButton"), "click");
    EXPECT_EQ(outcome, std::optional<bool>(false));
    EXPECT_EQ(stack.depth(), 1);
}

TEST_F(PointageImportScreenTest, EventFileListsItsTimeStampAndDirectionColumnsAndImportsOneRecordPerDay) {
    auto s = open();
    s->chooseFile(QString::fromStdString(writeCsv("evenements.csv",
                                                  "Badge;Horodatage;Type\n"
                                                  "101;15/01/2024 08:05;IN\n"
                                                  "101;15/01/2024 17:10;OUT\n")));
    press(s.get(), "analyseButton");
    settle();
    ASSERT_EQ(s->currentStep(), PointageImportScreen::colonnes);
    EXPECT_EQ(find<QLabel>(s.get(), "infoFormat")->text(), "Format détecté : Événements (entrée/sortie)");
    QStringList labels;
    for (auto* l : s->findChildren<QLabel*>("mappingLabel")) labels << l->text();
    EXPECT_EQ(labels, (QStringList{"Code-barres", "Date", "Horodatage", "Type (entrée/sortie)"}));
    EXPECT_EQ(s->findChildren<QLabel*>("mappingValue").at(1)->text(), "Non détecté");
    press(s.get(), "processButton");
    ASSERT_EQ(s->lines().size(), 1u);
    press(s.get(), "importButton");
    settle();
    const auto stored = service->getPointages();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Pointage::formatTime(stored[0].heureArrivee), "08:05");
    EXPECT_EQ(Pointage::formatTime(stored[0].heureDepart), "17:10");
}

// Pictures of the four steps for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(PointageImportScreenTest, Screenshots) {
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    auto s = open();
    s->resize(1280, 800);
    s->show();
    auto grab = [&](const char* name) {
        QApplication::processEvents();
        s->grab().save(out + "/" + name);
    };
    grab("pointage_import_1_fichier.png");
    s->chooseFile(QString::fromStdString(writeCsv("badgeuse.csv",
                                                  "Badge;Date;Entrée;Sortie\n101;15/01/2024;08:02;17:00\n"
                                                  "102;15/01/2024;08:30;17:30\n999;15/01/2024;08:00;16:00\n"
                                                  "103;16/01/2024;09:00;16:00\n")));
    grab("pointage_import_1b_fichier_choisi.png");
    s->analyserFichier();
    settle();
    grab("pointage_import_2_colonnes.png");
    s->traiterDonnees();
    grab("pointage_import_3_apercu.png");
    s->importerPointages();
    settle();
    grab("pointage_import_4_resultat.png");
}

}  // namespace
}  // namespace tavrin::pointage
