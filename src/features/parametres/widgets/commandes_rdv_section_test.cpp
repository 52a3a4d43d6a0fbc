/*
 * Drives the order and appointment section and its dialogs through real widgets and checks both
 * what is shown and what was stored. Scripted dialog answers replace the modal dialogs in the
 * section tests, while the dialog classes are tested on their own with a fixed clock. Because an
 * edit rebuilds the rows and saves in the background, a test edits, calls settle, and then looks
 * up its rows again and reads the stored steps.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "features/parametres/widgets/commandes_rdv_section.h"
#include "features/parametres/widgets/parametres_section_fixture.h"
#include "features/parametres/widgets/step_editor_dialog.h"
#include "features/parametres/widgets/zone_substep_editor.h"

namespace tavrin::parametres {
namespace {

// The scripted dialogs leave what they were given in offeredZones and lastZoneName, so a test can
// check what the section passed to them. Their callbacks capture the fixture, which therefore has
// to outlive their use.
class CommandesRdvTest : public testing::SectionWindowTest {
protected:
    // Changes just the zones in a copy of the current settings, which must already be loaded. A
    // section picks the zones up when it is built or redrawn, so tests call this before showing
    // one.
    void withZones(std::vector<ZoneImpression> zones) {
        auto g = *settings->parametresGeneraux();
        g.ventes.zonesImpression = std::move(zones);
        settings->sauvegarderParametresGeneraux(g);
    }
    static std::vector<std::string> ids(const std::vector<StepCommande>& steps) {
        std::vector<std::string> out;
        for (const auto& s : steps) out.push_back(s.id);
        return out;
    }
    static std::vector<std::int64_t> ordres(const std::vector<StepCommande>& steps) {
        std::vector<std::int64_t> out;
        for (const auto& s : steps) out.push_back(s.ordre);
        return out;
    }
    // Reads the service's current settings, whereas storedSteps goes through the fixture's stored
    // record.
    std::vector<ZoneImpression> zones() { return settings->parametresGeneraux()->ventes.zonesImpression; }
    std::vector<StepCommande> storedSteps() { return stored().commandesRdv.stepsCommande; }
    // Returns null if the step has no row. Redraws replace the rows, so look the row up again
    // after an edit instead of keeping the pointer.
    static QWidget* row(QWidget* s, const std::string& id) { return s->findChild<QWidget*>(QString::fromStdString("step_" + id)); }
    // The order matters: first the saves finish, then the retired rows are really deleted.
    // Deferred deletions normally wait for an event loop to take control, which these tests don't
    // run, so they are sent explicitly. Row pointers taken before an edit dangle after this call.
    static void settle() {
        ParametresSection::waitForBackgroundForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Answers the step dialog with a new custom step.
    void answerSteps(CommandesRdvSection& s, std::optional<StepCommande>* next) {
        StepDialogs d;
        // The answer is read through the pointer at each call, so a test can change or reset it
        // between clicks. The optional must live as long as the dialogs may be opened.
        d.editStep = [next](const StepCommande*, const std::vector<ZoneImpression>&, std::size_t) { return *next; };
        d.pickZone = [this](const std::vector<ZoneImpression>& offered) -> std::optional<ZoneImpression> {
            offeredZones = offered;
            if (offered.empty()) return std::nullopt;
            // Takes the first zone offered, so with Cuisine and Bar the first call adds z1 and the
            // second z2.
            return offered.front();
        };
        d.editZoneStep = [this](const ZoneWorkflowConfig& wf, const ZoneStepCommande* sub,
                                const QString& zoneName) -> std::optional<ZoneStepCommande> {
            lastZoneName = zoneName;
            // Editing hands the sub-step back unchanged; without one, a new sub-step is made
            // below.
            if (sub) return *sub;
            // The order number is the current count of sub-steps, while the id comes from a
            // counter that never goes back. After a deletion a number can thus occur twice, but an
            // id can't.
            const auto n = static_cast<std::int64_t>(wf.steps.size());
            return ZoneStepCommande{.id = "sous_" + std::to_string(counter++), .libelle = "Sous " + std::to_string(n),
                                    .ordre = n};
        };
        // setDialogs redraws the section, so rows have to be fetched after this.
        s.setDialogs(d);
    }
    std::vector<ZoneImpression> offeredZones;
    QString lastZoneName;
    int counter = 0;
};

// The company name is set beforehand as a witness: it belongs to another part of the settings and
// has to survive a save made by this section.
TEST_F(CommandesRdvTest, TheBuiltInWorkflowAndASwitchThatSavesOnlyItself) {
    auto g = *settings->parametresGeneraux();
    g.identite.raisonSociale = "Bar du Port";
    settings->sauvegarderParametresGeneraux(g);

    auto& s = show(new CommandesRdvSection(*settings));
    EXPECT_EQ(ids(s.steps()), (std::vector<std::string>{"brouillon", "confirmee", "enPreparation", "prete", "livree"}));
    for (const auto& id : ids(s.steps())) {
        // findChild returns null when nothing matches, so these checks state which parts a
        // built-in row has and which it lacks.
        EXPECT_TRUE(row(&s, id)->findChild<QLabel*>("integre")) << id;
        EXPECT_FALSE(row(&s, id)->findChild<QToolButton*>("supprimer")) << id;
        EXPECT_FALSE(row(&s, id)->findChild<QLabel*>("tagZones")) << id;
    }
    EXPECT_TRUE(row(&s, "prete")->findChild<QLabel*>("tagEncaisser"));
    EXPECT_FALSE(row(&s, "brouillon")->findChild<QLabel*>("tagImprimer"));
    EXPECT_FALSE(s.findChild<QLabel*>("zonesDisponibles")->isVisible()) << "no print zone, no bar";
    shoot(&s, "settings_commandes");

    flip(&s, "agendaRDV");
    const auto after = stored();
    EXPECT_FALSE(after.commandesRdv.agendaRDV);
    EXPECT_TRUE(after.commandesRdv.gestionCommandes);
    // Holds because the save starts from the service's current record and replaces one part of it.
    EXPECT_EQ(after.identite.raisonSociale, "Bar du Port");
    EXPECT_EQ(ordres(after.commandesRdv.stepsCommande), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    // A successful save is silent; the message bar is for failures and warnings.
    EXPECT_FALSE(MessageBar::of(&s)->isShowing());
}

TEST_F(CommandesRdvTest, AddingDeletingTogglingAndReorderingSteps) {
    auto& s = show(new CommandesRdvSection(*settings));
    // The order number 99 is deliberately out of place: the section has to replace it with the
    // step's real position.
    std::optional<StepCommande> next = StepCommande{.id = "en_cours_1", .libelle = "En cours", .ordre = 99};
    answerSteps(s, &next);

    QTest::mouseClick(s.findChild<QPushButton*>("ajouterStep"), Qt::LeftButton);
    settle();
    ASSERT_EQ(storedSteps().size(), 6u);
    EXPECT_EQ(storedSteps().back().id, "en_cours_1");
    EXPECT_EQ(storedSteps().back().ordre, 5) << "after the last step";
    EXPECT_TRUE(row(&s, "en_cours_1")->findChild<QToolButton*>("supprimer"));
    EXPECT_FALSE(row(&s, "en_cours_1")->findChild<QLabel*>("integre"));

    next.reset();  // a cancelled dialog changes nothing
    // Called directly and without settle, since a cancelled dialog returns before any redraw or
    // save.
    s.ajouterStep();
    EXPECT_EQ(s.steps().size(), 6u);

    // Moving index 1 to the drop position 4 puts it at index 3.
    s.onReorder(1, 4);
    settle();
    EXPECT_EQ(ids(storedSteps()),
              (std::vector<std::string>{"brouillon", "enPreparation", "prete", "confirmee", "livree", "en_cours_1"}));
    // The numbers follow the new positions, not the steps, so they run from 0 to 5 without gaps
    // after the move.
    EXPECT_EQ(ordres(storedSteps()), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));

    // A drag of the first handle let go over the lower half of the third row.
    auto* handle = row(&s, "brouillon")->findChild<ReorderHandle*>("handle");
    auto* third = row(&s, "prete");
    // Mouse positions are given relative to the handle, so the point in the third row goes through
    // global coordinates. Three quarters down lies in the lower half, which means the gap after
    // that row, number 3. Taking out index 0 first makes the final index 2.
    const QPoint target = handle->mapFromGlobal(third->mapToGlobal(QPoint(20, third->height() * 3 / 4)));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
    settle();
    EXPECT_EQ(ids(storedSteps()),
              (std::vector<std::string>{"enPreparation", "prete", "brouillon", "confirmee", "livree", "en_cours_1"}));

    QTest::mouseClick(row(&s, "livree")->findChild<ParamSwitchToggle*>("actif"), Qt::LeftButton);
    settle();
    // After the two moves livree is still at index 4.
    EXPECT_FALSE(storedSteps()[4].actif) << "built-in steps can be switched off";

    QTest::mouseClick(row(&s, "en_cours_1")->findChild<QToolButton*>("supprimer"), Qt::LeftButton);
    settle();
    EXPECT_EQ(storedSteps().size(), 5u) << "removed at once, without a question";
    // The deleted step was the last one, so the five left keep the numbers 0 to 4.
    EXPECT_EQ(ordres(storedSteps()), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    // The row has no delete button, so the operation is called directly to reach its own check.
    s.supprimerStep("livree");
    EXPECT_EQ(s.steps().size(), 5u) << "a built-in step is never removed";
}

// With this service no settings are loaded, so the section starts from the defaults and the save
// stops before any background work.
TEST_F(CommandesRdvTest, AFailedSaveKeepsTheChangeAndShowsTheSectionsMessage) {
    auto& s = show(new CommandesRdvSection(offline()));
    flip(&s, "commandeObligatoireAvantFacture");
    // The switch keeps its new value because the member was changed and redrawn before the save
    // was tried, and the failure doesn't revert it.
    EXPECT_TRUE(s.findChild<ParamSwitch*>("commandeObligatoireAvantFacture")->value());
    expectSaveError(&s, ParametresService::kNotLoaded, CommandesRdvSection::kErrorPrefix);
}

TEST_F(CommandesRdvTest, EntryIdentifiers) {
    // Each UTF-16 unit that is not kept becomes one underscore, runs are not merged, and one more
    // underscore joins the time. In the last case é, the space and the two emoji units give four,
    // and the joiner makes five.
    const std::pair<QString, std::string> cases[] = {
        {"Prête", "pr_te_1700000000000"},
        {"En cours", "en_cours_1700000000000"},
        {"A-B  2", "a_b__2_1700000000000"},
        {"Café 😀", "caf_____1700000000000"},  // an emoji is two UTF-16 units
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(parametresEntryId(name, 1700000000000), id) << name.toStdString();
}

TEST_F(CommandesRdvTest, TheStepEditorCreatesAndEditsSteps) {
    const std::vector<ZoneImpression> zones{{.id = "z1", .nom = "Cuisine"}, {.id = "z2", .nom = "Bar"}};
    {
        // A null step means a new one, and 6 is the number of existing steps, which becomes the
        // new step's order.
        StepEditorDialog d(nullptr, zones, 6);
        // The id ends in the clock's value, so a fixed clock makes it predictable.
        d.setClock([] { return std::int64_t{1700000000000}; });
        QTest::mouseClick(d.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
        EXPECT_FALSE(d.result()) << "a blank name is refused";
        EXPECT_EQ(d.findChild<QPushButton*>("primaryButton")->text(), "Ajouter");
        // The blanks around the name test the trimming: they must show up neither in the label nor
        // as extra underscores in the id.
        d.findChild<QLineEdit*>("nomStep")->setText("  Prête ");
        QTest::mouseClick(d.findChild<QAbstractButton*>("swatch_#E91E63"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QAbstractButton*>("icon_bolt"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<StepPermChip*>("chip_impressionAuChangement"), Qt::LeftButton);
        // isVisible is true only when the parents are shown too, so the dialog has to be shown
        // before the block is checked.
        d.show();
        EXPECT_TRUE(d.findChild<QWidget*>("zonesBlock")->isVisible());
        // Ticked in the reverse of the list order, to show below that the ids are kept in the
        // order of ticking.
        d.findChild<QCheckBox*>("zone_z2")->setChecked(true);
        d.findChild<QCheckBox*>("zone_z1")->setChecked(true);
        // The second click switches automatic printing off again. It hides the zone list but must
        // not clear the choices already made there.
        QTest::mouseClick(d.findChild<StepPermChip*>("chip_impressionAuChangement"), Qt::LeftButton);
        EXPECT_FALSE(d.findChild<QWidget*>("zonesBlock")->isVisible());
        QTest::mouseClick(d.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
        ASSERT_TRUE(d.result());
        const auto& s = *d.result();
        EXPECT_EQ(s.id, "pr_te_1700000000000");
        EXPECT_EQ(s.libelle, "Prête");
        EXPECT_EQ(s.couleur, "#E91E63");
        EXPECT_EQ(s.icone, "bolt");
        EXPECT_FALSE(s.impressionAuChangement);
        EXPECT_EQ(s.zonesImpressionIds, (std::vector<std::string>{"z2", "z1"})) << "kept when automatic printing is off";
        EXPECT_EQ(s.ordre, 6);
        EXPECT_TRUE(s.actif);
        EXPECT_FALSE(s.estBuiltin);
    }
    {
        // This step carries values that the dialog can't offer or doesn't show: an unknown icon, a
        // colour outside the palette, a vanished zone and a zone workflow. Changing just the name
        // has to bring them all back untouched.
        StepCommande brouillon = StepCommande::builtins()[0];
        brouillon.actif = false;
        brouillon.ordre = 3;
        brouillon.icone = "inconnu";
        brouillon.impressionAuChangement = true;
        brouillon.zonesImpressionIds = {"disparue"};
        brouillon.zoneWorkflows = {ZoneWorkflowConfig{.zoneId = "z1"}};
        StepEditorDialog d(&brouillon, {}, 5);
        EXPECT_EQ(d.findChild<StepDialogHeader*>()->title(), "Modifier le step");
        EXPECT_EQ(d.findChild<StepDialogHeader*>()->iconGlyph(), AppTheme::iconText("circle_outlined"));
        for (const char* c : stepColorPalette())
            EXPECT_FALSE(d.findChild<QAbstractButton*>(QString("swatch_") + c)->property("marked").toBool()) << c;
        int currentCells = 0;
        for (auto* cell : d.findChildren<QToolButton*>())
            if (cell->property("current").toBool()) ++currentCells;
        EXPECT_EQ(currentCells, 0) << "an unknown icon marks no cell";
        // This dialog is never shown, so isVisible would be false in any case. isVisibleTo tells
        // whether the block would appear if the dialog were.
        EXPECT_FALSE(d.findChild<QWidget*>("zonesBlock")->isVisibleTo(&d)) << "no print zone: no list";
        d.findChild<QLineEdit*>("nomStep")->setText(" Ouverte ");
        QTest::mouseClick(d.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
        ASSERT_TRUE(d.result());
        const auto& s = *d.result();
        EXPECT_EQ(s.id, "brouillon");
        EXPECT_EQ(s.libelle, "Ouverte");
        EXPECT_TRUE(s.estBuiltin);
        EXPECT_FALSE(s.actif);
        // The step keeps its own number; the count of 5 passed to the dialog matters only for a
        // new step.
        EXPECT_EQ(s.ordre, 3);
        EXPECT_EQ(s.couleur, "#95A5A6") << "not in the palette, kept unless a swatch is tapped";
        EXPECT_EQ(s.icone, "inconnu");
        EXPECT_EQ(s.zonesImpressionIds, std::vector<std::string>{"disparue"});
        EXPECT_EQ(s.zoneWorkflows.size(), 1u);
    }
}

TEST_F(CommandesRdvTest, ZonesAndSubStepsOfAStep) {
    withZones({{.id = "z1", .nom = "Cuisine", .nombreArticles = 4}, {.id = "z2", .nom = "Bar"}});
    auto& s = show(new CommandesRdvSection(*settings));
    std::optional<StepCommande> none;
    answerSteps(s, &none);
    EXPECT_EQ(s.findChild<QLabel*>("zonesDisponibles")->text(), "Zones disponibles : Cuisine · Bar");
    EXPECT_FALSE(s.isZonePanelOpen("confirmee"));

    // A function rather than a pointer, because each change made through the panel replaces the
    // panel itself.
    auto panel = [&] { return row(&s, "confirmee")->findChild<ZoneSubstepPanel*>(); };
    panel()->ajouterZoneWorkflow();
    settle();
    EXPECT_EQ(offeredZones.size(), 2u);
    EXPECT_TRUE(s.isZonePanelOpen("confirmee")) << "a step with a zone workflow opens its panel";
    EXPECT_EQ(row(&s, "confirmee")->findChild<QLabel*>("tagZones")->text(), "1 zone");
    EXPECT_TRUE(panel()->findChild<QLabel*>("aucuneSousEtape"));
    panel()->ajouterZoneWorkflow();
    settle();
    EXPECT_EQ(offeredZones.size(), 1u) << "only the zones the step does not use";
    EXPECT_EQ(row(&s, "confirmee")->findChild<QLabel*>("tagZones")->text(), "2 zones");
    // Both zones are in use now, so nothing is added and there is no save to wait for; the user
    // gets a warning.
    panel()->ajouterZoneWorkflow();
    EXPECT_EQ(MessageBar::of(&s)->text(), "Toutes les zones sont déjà configurées pour ce step");
    EXPECT_EQ(MessageBar::of(&s)->kind(), MessageKind::warning);
    // Leaves z1 as the single workflow, which the stored checks below read at index 0.
    panel()->supprimerZoneWorkflow("z2");
    settle();

    // Creates sous_0, sous_1 and sous_2 with the order numbers 0, 1 and 2. settle comes after each
    // one because the next call needs the rebuilt panel.
    for (int i = 0; i < 3; ++i) {
        panel()->ajouterZoneStep("z1");
        settle();
    }
    EXPECT_EQ(lastZoneName, "Cuisine");
    // Index 1 is confirmee, the second built-in step. The steps are read again at each call, so
    // the checks see the latest save.
    auto subs = [&] { return storedSteps()[1].zoneWorkflows.at(0).steps; };
    ASSERT_EQ(subs().size(), 3u);
    panel()->supprimerZoneStep("z1", "sous_1");
    settle();
    EXPECT_EQ(subs()[0].ordre, 0);
    EXPECT_EQ(subs()[1].ordre, 2) << "deleting does not renumber";
    panel()->ajouterZoneStep("z1");
    settle();
    // Two sub-steps were left when this one was added, so it gets 2, the same number as the one
    // before it. The stored numbers are now 0, 2, 2.
    EXPECT_EQ(subs()[2].ordre, 2);
    // The discs count places in the list, so they show 1, 2, 3 in spite of the repeated order
    // number.
    QStringList positions;
    for (auto* disc : panel()->findChildren<QLabel*>("position")) positions << disc->text();
    EXPECT_EQ(positions, (QStringList{"1", "2", "3"}));

    panel()->onReorderZoneStep("z1", 0, 2);  // the first to the drop position 2: the middle
    settle();
    EXPECT_EQ(subs()[1].id, "sous_0");
    // Unlike deleting, reordering renumbers the sub-steps from 0.
    for (std::size_t i = 0; i < subs().size(); ++i) EXPECT_EQ(subs()[i].ordre, static_cast<std::int64_t>(i));

    // The zone is deleted from the sales settings: its workflow stays.
    window.reset();
    withZones({{.id = "z2", .nom = "Bar"}});
    auto& again = show(new CommandesRdvSection(*settings));
    answerSteps(again, &none);
    auto* p = row(&again, "confirmee")->findChild<ZoneSubstepPanel*>();
    // Two different fallbacks stand in for the missing zone: the panel shows "Zone inconnue",
    // while the sub-step dialog is given just "Zone".
    EXPECT_EQ(p->findChild<QLabel*>("zoneName")->text(), "Zone inconnue");
    p->ajouterZoneStep("z1");
    settle();
    EXPECT_EQ(lastZoneName, "Zone");
    // Adding the sub-step rebuilt the rows and settle deleted the old panel, so the pointer is
    // fetched again before the click.
    p = row(&again, "confirmee")->findChild<ZoneSubstepPanel*>();
    QTest::mouseClick(p->findChild<QToolButton*>("retirerZone"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(storedSteps()[1].zoneWorkflows.empty()) << "removed with its sub-steps, without a question";
}

TEST_F(CommandesRdvTest, TheSubStepDialogAndTheZoneChooser) {
    // The two sub-steps matter only by their count: a new one gets the order number 2.
    const ZoneWorkflowConfig wf{.zoneId = "z1", .steps = {ZoneStepCommande{.id = "a"}, ZoneStepCommande{.id = "b"}}};
    {
        ZoneStepDialog d(wf, nullptr, "Cuisine");
        d.setClock([] { return std::int64_t{42}; });
        EXPECT_EQ(d.findChild<StepDialogHeader*>()->title(), "Nouvelle sous-étape · Cuisine");
        QTest::mouseClick(d.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
        EXPECT_FALSE(d.result()) << "a blank name is refused";
        d.findChild<QLineEdit*>("nomSousEtape")->setText(" Cuisson ");
        QTest::mouseClick(d.findChild<StepPermChip*>("chip_impressionAuChangement"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
        ASSERT_TRUE(d.result());
        EXPECT_EQ(d.result()->id, "cuisson_42");
        EXPECT_EQ(d.result()->libelle, "Cuisson");
        EXPECT_EQ(d.result()->couleur, "#FF9800");
        EXPECT_EQ(d.result()->icone, "circle");
        EXPECT_TRUE(d.result()->impressionAuChangement);
        EXPECT_EQ(d.result()->ordre, 2) << "after the sub-steps already there";
        EXPECT_TRUE(d.result()->actif);
    }
    {
        // The order number 7 is beyond the two entries in the list, which shows that editing keeps
        // the number and does not compute it from the count.
        const ZoneStepCommande current{.id = "b", .libelle = "Envoi", .couleur = "#4CAF50", .ordre = 7, .actif = false};
        ZoneStepDialog d(wf, &current, "Zone");
        EXPECT_EQ(d.findChild<StepDialogHeader*>()->title(), "Modifier sous-étape · Zone");
        EXPECT_EQ(d.findChild<QPushButton*>("primaryButton")->text(), "Enregistrer");
        QTest::mouseClick(d.findChild<QPushButton*>("primaryButton"), Qt::LeftButton);
        ASSERT_TRUE(d.result());
        EXPECT_EQ(d.result()->id, "b");
        EXPECT_EQ(d.result()->ordre, 7);
        EXPECT_FALSE(d.result()->actif);
    }
    {
        PickZoneDialog d({{.id = "z1", .nom = "Cuisine", .nombreArticles = 4}, {.id = "z2", .nom = "Bar"}});
        // Each zone has its own button, named after its id, and a click on it is already the
        // answer, with no separate confirmation.
        QTest::mouseClick(d.findChild<QPushButton*>("pick_z2"), Qt::LeftButton);
        ASSERT_TRUE(d.result());
        EXPECT_EQ(d.result()->id, "z2");
    }
    // Runs only when the screenshot directory is set in the environment. It makes a picture of the
    // editor and checks nothing.
    if (!qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR").isEmpty()) {
        withZones({{.id = "z1", .nom = "Cuisine"}, {.id = "z2", .nom = "Bar"}});
        StepCommande prete = StepCommande::builtins()[3];
        // Automatic printing is switched on and zones are configured first, so that the picture
        // includes the zone list.
        prete.impressionAuChangement = true;
        StepEditorDialog d(&prete, zones(), 5);
        d.resize(500, 760);
        d.show();
        shoot(&d, "settings_step_editor");
    }
}

// The settings here hold no print zones, so the button can't add anything; it says why in its text
// and is disabled.
TEST_F(CommandesRdvTest, WithoutPrintZonesTheAddZoneButtonIsDisabled) {
    auto& s = show(new CommandesRdvSection(*settings));
    auto* add = row(&s, "prete")->findChild<QPushButton*>("ajouterZone");
    EXPECT_EQ(add->text(), "Aucune zone configurée dans Ventes");
    EXPECT_FALSE(add->isEnabled());
}

}  // namespace
}  // namespace tavrin::parametres
