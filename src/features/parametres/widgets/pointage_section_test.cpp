/*
 * Drives four settings sections through their controls, which are found by object name, and
 * compares what the controls show with what ends up in storage. A save can finish after the click
 * or focus change that started it, which is why waitForBackgroundForTests stands between an edit
 * and the reads that check it. Values that must survive a save are planted before the section is
 * built. One test shows no section and checks the hour and break arithmetic from a table.
 */
#include <QLabel>

#include "features/parametres/widgets/materiel_section.h"
#include "features/parametres/widgets/parametres_section_fixture.h"
#include "features/parametres/widgets/pointage_section.h"
#include "features/parametres/widgets/restaurant_section.h"
#include "features/parametres/widgets/donnees_export_section.h"

namespace tavrin::parametres {
namespace {

using SimpleSectionsTest = testing::SectionWindowTest;

TEST_F(SimpleSectionsTest, RestaurantShowsTheDefaultsAndStoresTheLastWholeNumberTyped) {
    auto& s = show(new RestaurantSection(*settings));
    EXPECT_FALSE(s.findChild<ParamSwitch*>("ventesExport")->value());
    EXPECT_EQ(s.findChild<ParamTextInput*>("nombreCouverts")->text(), "50");
    EXPECT_TRUE(s.findChild<ParamSwitch*>("venteEmporter")->value());
    shoot(&s, "settings_restaurant");

    // The count moves from 50 to 12. The section replaces its number only when
    // parseSettingsInteger returns one, and on commit it saves the number it holds, not the text
    // of the field.
    typeInto(s.findChild<ParamTextInput*>("nombreCouverts"), "12x");
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(stored().restaurant.nombreCouverts, 12);
    // The flip that follows writes the whole restaurant record, so the reads after it check that
    // the typed count and the switch are stored together.
    typeInto(s.findChild<ParamTextInput*>("nombreCouverts"), "-3");
    flip(&s, "ventesExport");
    EXPECT_EQ(stored().restaurant.nombreCouverts, -3) << "no range check";
    EXPECT_TRUE(stored().restaurant.ventesExport);
    // An accepted save is silent, and that includes the negative count.
    EXPECT_FALSE(MessageBar::of(&s)->isShowing());
}

TEST_F(SimpleSectionsTest, HardwareKeepsTheStoredSystemAndSavesFieldsOnFocusLoss) {
    auto g = *settings->parametresGeneraux();
    // Both values are written before the section exists. The system name must appear in its field,
    // and the company name, which belongs to another part of the settings, shows at the end
    // whether saving the hardware part left its neighbours alone.
    g.materiel.os = "TargetPlatform.macOS";
    g.identite.raisonSociale = "Bar du Port";
    settings->sauvegarderParametresGeneraux(g);

    auto& s = show(new MaterielSection(*settings));
    auto* os = s.findChild<ParamTextInput*>("os");
    EXPECT_EQ(os->text(), "TargetPlatform.macOS");
    EXPECT_FALSE(os->editor()->isEnabled());
    EXPECT_TRUE(s.findChild<ParamSwitch*>("journalOuvertures")->value());
    EXPECT_FALSE(s.findChild<ParamSwitch*>("tiroirCaisse")->value());
    shoot(&s, "settings_materiel");

    // The last argument leaves the field without committing it; the commit comes from the
    // clearFocus call further down.
    typeInto(s.findChild<ParamTextInput*>("codeAppareil"), " C-01 ", false);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(stored().materiel.codeAppareil, "") << "typing alone saves nothing";
    s.findChild<ParamTextInput*>("codeAppareil")->editor()->clearFocus();
    // This second save covers the same hardware record, so the text committed just before must
    // still be there once the switch is stored.
    flip(&s, "badgeuse");
    const auto m = stored().materiel;
    EXPECT_EQ(m.codeAppareil, " C-01 ") << "neither trimmed nor checked";
    EXPECT_TRUE(m.badgeuse);
    EXPECT_EQ(m.os, "TargetPlatform.macOS");
    EXPECT_EQ(stored().identite.raisonSociale, "Bar du Port");
}

TEST_F(SimpleSectionsTest, DataSwitchesStartOnAndSaveAlone) {
    auto& s = show(new DonneesExportSection(*settings));
    for (const char* name : {"generationCartes", "generationQR", "exportProduits", "exportClients"})
        EXPECT_TRUE(s.findChild<ParamSwitch*>(name)->value()) << name;
    EXPECT_TRUE(s.findChild<QWidget*>("demoDataCard"));
    shoot(&s, "settings_donnees");
    // One switch goes off while the three others must stay on, which would fail if the save filled
    // the rest of the record with anything but the values shown.
    flip(&s, "exportClients");
    const auto d = stored().donneesExport;
    EXPECT_FALSE(d.exportClients);
    EXPECT_TRUE(d.exportProduits && d.generationQR && d.generationCartes);
}

// Each block flips one switch away from its starting value over settings that cannot save. The
// section must report the error, and where working() is checked it must still hold the new value
// instead of falling back to the stored one.
TEST_F(SimpleSectionsTest, EverySimpleSectionReportsAFailedSaveAndKeepsTheChoice) {
    auto& offlineSettings = offline();
    {
        auto& s = show(new RestaurantSection(offlineSettings));
        flip(&s, "venteEmporter");
        EXPECT_FALSE(s.working().venteEmporter);
        expectSaveError(&s);
    }
    {
        auto& s = show(new MaterielSection(offlineSettings));
        flip(&s, "ecranClient");
        EXPECT_TRUE(s.working().ecranClient);
        expectSaveError(&s);
    }
    {
        auto& s = show(new DonneesExportSection(offlineSettings));
        flip(&s, "generationQR");
        expectSaveError(&s);
    }
    {
        auto& s = show(new PointageSection(offlineSettings));
        flip(&s, "pointageActif");
        EXPECT_TRUE(s.working().pointageActif);
        expectSaveError(&s);
    }
}

// With 2 punches the planned break length is subtracted: 17:00 - 8:00 is 540 minutes, less 60
// gives 480, so 8h. With 4 punches the break is the span between its two times, here 13:00 -
// 12:00, also 60. Results below zero are held at 0, for the day as for the break: a break ending
// before it starts counts 0 minutes and leaves the full 9h.
TEST_F(SimpleSectionsTest, DerivedHoursAndBreaks) {
    struct Case {
        int arrivee, depart;  // minutes of the day
        int mode, pause, sortie, retour;
        const char* heures;
        std::int64_t pauseEffective;
    } cases[] = {
        {8 * 60, 17 * 60, 2, 60, 12 * 60, 13 * 60, "8h", 60},
        {8 * 60, 17 * 60, 4, 60, 12 * 60, 13 * 60, "8h", 60},
        {8 * 60, 16 * 60 + 30, 2, 60, 0, 0, "7,5h", 60},
        {17 * 60, 8 * 60, 2, 60, 0, 0, "0h", 60},          // departure before arrival
        {8 * 60, 9 * 60, 2, 120, 0, 0, "0h", 120},         // break longer than the day
        {8 * 60, 17 * 60, 4, 60, 13 * 60, 12 * 60, "9h", 0},  // break end before its start
    };
    for (const auto& c : cases) {
        // Minutes of the day are split into hour and minute: 16:30 is 990, giving 16 and 30. For
        // the break only the hours are set, so break times in the table have to be whole hours.
        ParametresPointage p;
        p.heureDebutPrevu = c.arrivee / 60;
        p.minuteDebutPrevu = c.arrivee % 60;
        p.heureFinPrevu = c.depart / 60;
        p.minuteFinPrevu = c.depart % 60;
        p.modePointage = c.mode;
        p.pausePrevueMinutes = c.pause;
        p.heureSortiePausePrevu = c.sortie / 60;
        p.heureRetourPausePrevu = c.retour / 60;
        EXPECT_EQ(PointageSection::formatHeures(p.heuresJournalieres()), c.heures) << c.arrivee << "-" << c.depart;
        EXPECT_EQ(PointageSection::pauseEffective(p), c.pauseEffective);
    }
    EXPECT_EQ(PointageSection::formatHeure(8, 5), "08:05");
}

TEST_F(SimpleSectionsTest, TimeClockShowsItsCardsByTheSwitchesAndMirrorsTheModule) {
    auto modules = *settings->parametresModules();
    // A hidden module unrelated to the time clock, planted to check later that switching the clock
    // leaves the hidden list as it was.
    modules.hiddenModuleCodes = {"crm_leads"};
    settings->sauvegarderParametresModules(modules);
    ASSERT_TRUE(settings->isModuleActive("pointage")) << "a fresh installation has the module on";

    auto& s = show(new PointageSection(*settings));
    EXPECT_FALSE(s.findChild<QWidget*>("optionsCard")->isVisible()) << "time clock off: the activation card only";
    EXPECT_FALSE(s.findChild<QWidget*>("horairesCard")->isVisible());

    flip(&s, "pointageActif");
    EXPECT_TRUE(stored().pointage.pointageActif);
    EXPECT_TRUE(settings->isModuleActive("pointage"));
    EXPECT_TRUE(s.findChild<QWidget*>("optionsCard")->isVisible());
    EXPECT_TRUE(s.findChild<QWidget*>("horaires_2")->isVisible());
    EXPECT_EQ(s.findChild<QLabel*>("heures_2")->text(), "8h");

    flip(&s, "pointageActif");
    EXPECT_FALSE(settings->isModuleActive("pointage"));
    // Switching off must change the time clock's own entry and nothing else: the hidden list still
    // holds just the planted code, and each other entry equals the copy taken at the start. The
    // size is asserted first because the loop indexes both lists with the same i.
    auto after = *service->getParametresModules();
    EXPECT_EQ(after.hiddenModuleCodes, std::vector<std::string>{"crm_leads"});
    ASSERT_EQ(after.modules.size(), modules.modules.size());
    for (std::size_t i = 0; i < after.modules.size(); ++i) {
        if (after.modules[i].id != "pointage") {
            EXPECT_EQ(after.modules[i], modules.modules[i]) << after.modules[i].id;
        }
    }
    // Switched on again because the options card is hidden while the clock is off, and the click
    // below needs the mode choice on screen.
    flip(&s, "pointageActif");

    QTest::mouseClick(s.findChild<PointageModeOption*>("mode_4"), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(stored().pointage.modePointage, 4);
    EXPECT_TRUE(s.findChild<QWidget*>("horaires_4")->isVisible());
    EXPECT_FALSE(s.findChild<QWidget*>("horaires_2")->isVisible());
    EXPECT_EQ(s.findChild<QLabel*>("pauseDeduite_4")->text(), "60 min");
    shoot(&s, "settings_pointage");

    // Importing from a badge reader hides the schedule and the mode choice, but the mode chosen
    // above stays stored.
    flip(&s, "importBadgeuse");
    EXPECT_FALSE(s.findChild<QWidget*>("horairesCard")->isVisible());
    EXPECT_FALSE(s.findChild<PointageModeOption*>("mode_4")->isVisible());
    EXPECT_EQ(stored().pointage.modePointage, 4) << "hidden values are kept";
}

TEST_F(SimpleSectionsTest, TimeTilesAndMinuteFieldsSaveWhatReads) {
    auto g = *settings->parametresGeneraux();
    g.pointage.pointageActif = true;
    settings->sauvegarderParametresGeneraux(g);
    auto& s = show(new PointageSection(*settings));

    QString askedHelp;
    // The picker captures this by reference, so the same picker first acts as dismissed, while it
    // is empty, and later returns the time assigned below.
    std::optional<QTime> answer;
    s.setTimePicker([&](QTime current, const QString& help) {
        // Holds for both clicks: the dismissed first one must leave the departure at 17:00, so the
        // second starts from the same time.
        EXPECT_EQ(current, QTime(17, 0));
        askedHelp = help;
        return answer;
    });
    QTest::mouseClick(s.findChild<QAbstractButton*>("depart_2"), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(askedHelp, "Heure de départ prévue");
    // Compares the whole time clock record with the one stored at the start, after waiting, so
    // that a save started by mistake would show up.
    EXPECT_EQ(service->getParametres()->pointage, g.pointage) << "a dismissed picker saves nothing";

    answer = QTime(16, 30);
    QTest::mouseClick(s.findChild<QAbstractButton*>("depart_2"), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(stored().pointage.heureFinPrevu, 16);
    EXPECT_EQ(stored().pointage.minuteFinPrevu, 30);
    EXPECT_EQ(s.findChild<QLabel*>("depart_2_value")->text(), "16:30");
    // 16:30 - 8:00 is 510 minutes; less the 60 minute break that leaves 450, or 7.5 hours.
    EXPECT_EQ(s.findChild<QLabel*>("heures_2")->text(), "7,5h");

    typeInto(s.findChild<ParamTextInput*>("tolerance_2"), "12");
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(stored().pointage.toleranceMinutes, 12);
    typeInto(s.findChild<ParamTextInput*>("pausePrevueMinutes"), "ab");
    ParametresSection::waitForBackgroundForTests();
    EXPECT_EQ(stored().pointage.pausePrevueMinutes, 60) << "letters store nothing";
    // The rejected letters in the break field must not disturb the tolerance typed before them.
    EXPECT_EQ(s.working().toleranceMinutes, 12);
}

}  // namespace
}  // namespace tavrin::parametres
