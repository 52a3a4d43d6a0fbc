/*
 * Runs the order dialog against the fixture's service and a recording printer, and checks the
 * buttons offered, the messages shown, the stored order and the print jobs. A test typically
 * stores an order, opens the dialog on the returned copy, clicks a button, calls settle() for
 * service work, then reads the results. A successful change closes the dialog, so its message is
 * read on the host window; a refusal is read on the dialog itself. The workflow functions are also
 * tested directly, without a dialog.
 */
#include "features/ventes/widgets/commande_details_modal.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "../screens/cash_screens_test_fixture.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/screens/commandes_consultation_screen.h"
#include "pdf_read_back.h"
#include "recording_printing.h"

namespace tavrin::testing {
namespace {

using parametres::ParametresGeneraux;
using parametres::StepCommande;
using ventes::Commande;
using ventes::CommandeDetailsModal;
using ventes::StatutCommande;

class CommandeDetailsModalTest : public CashScreensTest {
protected:
    // The base set-up runs first. The printer's name must equal the default ticket printer that
    // settings() configures, so that direct printing finds its target.
    void SetUp() override {
        CashScreensTest::SetUp();
        host.resize(1280, 800);
        host.show();
        printing->printers = {PrinterDescription{.name = "Ticket", .isDefault = true}};
    }
    // The opener is held outside the fixture, so an installed one would stay in place for later
    // tests. It is emptied before the base tear-down.
    void TearDown() override {
        ventes::setCommandeDetailsOpener({});
        CashScreensTest::TearDown();
    }
    // Settings of the moment: the defaults with direct printing, changed by edit.
    void settings(std::function<void(ParametresGeneraux&)> edit) {
        // The source keeps its own copy of edit and starts from the defaults each time it is
        // asked. A second settings() call therefore replaces the first one's changes instead of
        // adding to them.
        ventes::setDocumentSettingsSource([edit] {
            auto p = ParametresGeneraux::defaut();
            p.impression.apercu = false;
            p.impression.imprimanteTicketParDefaut = "Ticket";
            edit(p);
            return std::optional(p);
        });
    }
    // Adds an order to the service and returns the copy as it was before any action. Each entry of
    // zones makes one line of quantity 2, and a null entry is a line without a zone; an empty list
    // gives an order without lines. A second order in the same test needs its own id.
    Commande stored(StatutCommande statut, std::vector<std::optional<std::string>> zones = {std::nullopt, std::nullopt,
                                                                                             std::nullopt},
                    double acompte = 0, const std::string& id = "cmd-1") {
        Commande c;
        c.id = id;
        c.reference = id == "cmd-1" ? "CMD-2612-0001" : "CMD-2612-0002";
        c.statut = statut;
        c.dateCreation = DateTime::local(2026, 12, 17, 9, 5);
        c.createdAt = c.dateCreation;
        c.tableNom = "T4";
        c.salleNom = "Terrasse";
        int n = 0;
        for (const auto& z : zones) {
            ventes::LigneVente l;
            l.id = "l" + std::to_string(++n);
            l.articleId = "a" + std::to_string(n);
            l.articleNom = "Plat " + std::to_string(n);
            l.quantite = 2;
            l.prixUnitaireHT = 1500;
            l.zoneImpressionId = z;
            c.lignes.push_back(l);
        }
        // The deposit is written both as the amount paid and as a matching cash payment, so the
        // two agree.
        if (acompte > 0) {
            c.acompteVerse = acompte;
            c.paiements = {paiement(ventes::TypePaiement::especes, acompte, "Espèces")};
        }
        service->addCommande(c);
        return c;
    }
    CommandeDetailsModal* open(const Commande& c, CommandeDetailsModal::Callbacks cb = {}) {
        // The counter is filled in when the caller leaves onChanged empty, so tests that pass just
        // the other two callbacks still count changes.
        if (!cb.onChanged) cb.onChanged = [this] { ++changes; };
        return CommandeDetailsModal::show(&host, c, services(), std::move(cb));
    }
    static QPushButton* button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(name); }
    // Visibility is taken relative to the dialog, so it does not depend on the dialog being on
    // screen. A button that is not found counts as hidden.
    static bool visible(QWidget* d, const char* name) {
        auto* b = button(d, name);
        return b && b->isVisibleTo(d);
    }
    // Names come in printing order, so comparing the whole vector checks the number of jobs, their
    // names and their sequence at once.
    std::vector<std::string> jobNames() const {
        std::vector<std::string> out;
        for (const auto& j : printing->jobs) out.push_back(j.target.jobName);
        return out;
    }

    QWidget host;
    ScopedRecordingPrinting printing;
    int changes = 0;
};

TEST_F(CommandeDetailsModalTest, WorkflowFollowsTheSettingsOfTheMoment) {
    auto p = ParametresGeneraux::defaut();
    Commande c;
    c.statut = StatutCommande::brouillon;
    // Without settings the built-in steps still give a next step, while currentStep has no
    // configured steps to search and returns nothing.
    EXPECT_EQ(ventes::workflow::nextStep(c, std::nullopt)->id, "confirmee");   // settings not loaded
    EXPECT_FALSE(ventes::workflow::currentStep(c, std::nullopt));

    // A custom step right after brouillon, confirmee and enPreparation off.
    StepCommande emballage{.id = "emballage", .libelle = "Emballage", .couleur = "#12AB34", .ordre = 0};
    for (auto& s : p.commandesRdv.stepsCommande) {
        if (s.id == "confirmee" || s.id == "enPreparation") s.actif = false;
        // Multiplying by 10 opens gaps: 5 sorts after a step at 0 and before one that was at 1 and
        // is now at 10.
        s.ordre = s.ordre * 10;
    }
    emballage.ordre = 5;
    // Appended last yet expected second, which shows that `ordre` decides and not the position in
    // the vector.
    p.commandesRdv.stepsCommande.push_back(emballage);
    EXPECT_EQ(ventes::workflow::nextStep(c, p)->id, "emballage");
    // From here stepId takes precedence; statut is still brouillon.
    c.stepId = "emballage";
    EXPECT_EQ(ventes::workflow::currentStep(c, p)->libelle, "Emballage");
    EXPECT_EQ(ventes::workflow::nextStep(c, p)->id, "prete");
    c.stepId = "confirmee";  // an inactive step: shown, but nothing follows it
    EXPECT_EQ(ventes::workflow::currentStep(c, p)->id, "confirmee");
    EXPECT_FALSE(ventes::workflow::nextStep(c, p));

    // Steps that exist but are all off give an empty list. The built-in ones replace a missing
    // configuration, not a disabled one.
    for (auto& s : p.commandesRdv.stepsCommande) s.actif = false;
    EXPECT_TRUE(ventes::workflow::activeSteps(p).empty());
    EXPECT_EQ(ventes::workflow::stepColor("#12AB34"), QColor(0x12, 0xAB, 0x34));
    // One text is no colour and the other has five digits instead of six, so both must give the
    // same fallback, whatever its value.
    EXPECT_EQ(ventes::workflow::stepColor("vert"), ventes::workflow::stepColor("#12AB3"));  // the fallback
}

TEST_F(CommandeDetailsModalTest, ConfirmMovesTheOrderOnAndCloses) {
    const auto c = stored(StatutCommande::brouillon);
    auto* d = open(c);
    // Three lines of quantity 2 make 6: the subtitle counts units, not lines.
    EXPECT_EQ(d->findChild<QLabel*>("headerSubtitle")->text(), "☰ Sur place   6 articles");
    EXPECT_EQ(d->findChild<QLabel*>("statutPill")->text(), "Brouillon");
    int quantites = 0;
    for (const auto* l : d->findChildren<QLabel*>()) quantites += l->text() == "2,0x";
    EXPECT_EQ(quantites, 3) << "each line's quantity of 2, with a decimal comma";
    EXPECT_TRUE(d->findChild<QLabel*>("pill_brouillon")->property("current").toBool());
    ASSERT_TRUE(visible(d, "primaryButton"));
    EXPECT_EQ(button(d, "primaryButton")->text(), "Confirmer");
    EXPECT_FALSE(visible(d, "imprimerButton"));  // brouillon cannot print
    EXPECT_FALSE(visible(d, "chargerButton"));   // no load callback given
    button(d, "primaryButton")->click();
    // Checked before settle(), while the service's answer is still pending; the primary button is
    // hidden meanwhile, which prevents a second advance.
    EXPECT_TRUE(d->isBusy());
    EXPECT_FALSE(visible(d, "primaryButton"));
    settle();
    EXPECT_EQ(MessageBar::of(&host)->text(), "Commande passee a confirmée");
    EXPECT_EQ(MessageBar::of(&host)->kind(), MessageKind::success);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(service->getCommandeById("cmd-1")->statut, StatutCommande::confirmee);
    // stored() sets no validator, so the name was written by the confirmation.
    EXPECT_EQ(service->getCommandeById("cmd-1")->validatedByName, "Awa Diallo");
}

TEST_F(CommandeDetailsModalTest, RefusalKeepsTheDialogOpen) {
    // An empty zone list makes an order without lines, which the service refuses to confirm.
    auto c = stored(StatutCommande::brouillon, {});
    auto* d = open(c);
    button(d, "primaryButton")->click();
    settle();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isBusy());
    EXPECT_EQ(MessageBar::of(d)->text(), "La commande ne peut pas être confirmée");
    EXPECT_EQ(MessageBar::of(d)->kind(), MessageKind::failure);
    EXPECT_EQ(changes, 0);
    d->reject();
}

TEST_F(CommandeDetailsModalTest, PreparationTicketWholeOrderAndPerZone) {
    const auto c = stored(StatutCommande::prete);
    // Both callbacks are given, so a hidden button here results from the order's status and not
    // from an absent callback.
    auto* d = open(c, {.onChargerDansPanier = [] {}, .onEncaisser = [] {}});
    ASSERT_TRUE(visible(d, "imprimerButton"));
    EXPECT_TRUE(visible(d, "encaisserButton"));  // "prete" cashes in, and money is due
    EXPECT_FALSE(visible(d, "chargerButton"));
    button(d, "imprimerButton")->click();
    ASSERT_EQ(jobNames(), std::vector<std::string>{"Bon_Preparation_CMD-2612-0001"});
    const auto sizes = pdfPageSizes(printing->jobs[0].pdfBytes);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, 200, 0.5);
    EXPECT_NEAR(sizes[0].height, 1200, 0.5);
    EXPECT_NE(pdfText(printing->jobs[0].pdfBytes).find("CMD-2612-0001"), std::string::npos);
    d->reject();

    settings([](ParametresGeneraux& p) {
        p.impression.impressionParZones = true;
        p.ventes.zonesImpression = {{.id = "A", .nom = "Cuisine"}, {.id = "B", .nom = "Bar"}};
    });
    printing->jobs.clear();
    const auto zoned = stored(StatutCommande::prete, {"A", std::nullopt, "A", "B"}, 0, "cmd-2");
    auto* z = open(zoned);
    z->imprimerBonPreparation();
    EXPECT_EQ(jobNames(), (std::vector<std::string>{"Bon_CMD-2612-0002_Cuisine", "Bon_CMD-2612-0002_",
                                                    "Bon_CMD-2612-0002_Bar"}));
    printing->jobs.clear();
    z->imprimerBonPreparation(true, {"B"});
    EXPECT_EQ(jobNames(), std::vector<std::string>{"Bon_CMD-2612-0002_Bar"});

    // Changed while the dialog is open: the switch is read at printing time, not when the dialog
    // opens.
    settings([](ParametresGeneraux& p) { p.impression.bonsPreparation = false; });
    printing->jobs.clear();
    z->imprimerBonPreparation();
    EXPECT_TRUE(printing->jobs.empty());
    EXPECT_EQ(MessageBar::of(z)->text(), "Les bons de préparation sont désactivés dans les paramètres");
    z->reject();
}

TEST_F(CommandeDetailsModalTest, CancellingAnOrderWithADepositIsRefused) {
    const auto c = stored(StatutCommande::confirmee, {std::nullopt}, 1000);
    auto* d = open(c);
    EXPECT_TRUE(d->findChild<QLabel*>("headerReste")->text().startsWith("Reste: "));
    QString warning;
    // Registered before the click, because it answers the confirmation that the click brings up.
    // The warning is copied out while that dialog still exists.
    whenDialog("annulationDialog", [&](QDialog* confirm) {
        warning = confirm->findChild<QLabel*>("acompteWarning")->text();
        clickIn(confirm, "ouiButton");
    });
    button(d, "annulerCommandeButton")->click();
    settle();
    EXPECT_TRUE(warning.contains("Acompte de " + ventes::cashMoney(1000) + " versé. Pensez à rembourser le client."));
    EXPECT_TRUE(d->isVisible());
    // The deposit warning does not block the "oui" button; the refusal comes afterwards, and its
    // text is shown with the error prefix.
    EXPECT_EQ(MessageBar::of(d)->text(),
              "Erreur: Exception: Cette commande a un acompte. Veuillez rembourser le client avant d'annuler.");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(service->getCommandeById("cmd-1")->statut, StatutCommande::confirmee);
    d->reject();
}

TEST_F(CommandeDetailsModalTest, CancellingWithoutReasonAndWhatEachStatusOffers) {
    const auto c = stored(StatutCommande::confirmee);
    auto* d = open(c, {.onChargerDansPanier = [] {}, .onEncaisser = [] {}});
    EXPECT_TRUE(visible(d, "chargerButton"));  // "confirmee" does not cash in
    EXPECT_FALSE(visible(d, "encaisserButton"));
    whenDialog("annulationDialog", [](QDialog* confirm) { clickIn(confirm, "ouiButton"); });
    button(d, "annulerCommandeButton")->click();
    settle();
    EXPECT_EQ(MessageBar::of(&host)->text(), "Commande annulée");
    EXPECT_EQ(changes, 1);
    // Read again from the service, since c still holds the order as it was before the
    // cancellation.
    const auto after = service->getCommandeById("cmd-1");
    EXPECT_EQ(after->statut, StatutCommande::annulee);
    EXPECT_NE(after->notes.value_or("").find("Annulation: Annulation sans motif"), std::string::npos);

    // Cancelled: neither cash-in, load nor cancel; delivered: no cancel.
    auto* gone = open(*after, {.onChargerDansPanier = [] {}, .onEncaisser = [] {}});
    EXPECT_FALSE(visible(gone, "chargerButton"));
    EXPECT_FALSE(visible(gone, "encaisserButton"));
    EXPECT_FALSE(visible(gone, "annulerCommandeButton"));
    gone->reject();
    auto livree = c;
    // This copy is never stored, and the service holds the same id as cancelled. The buttons
    // follow the order handed to the dialog.
    livree.statut = StatutCommande::livree;
    auto* l = open(livree, {.onChargerDansPanier = [] {}, .onEncaisser = [] {}});
    EXPECT_FALSE(visible(l, "annulerCommandeButton"));
    EXPECT_TRUE(visible(l, "encaisserButton"));
    EXPECT_FALSE(visible(l, "primaryButton"));
    l->reject();
}

TEST_F(CommandeDetailsModalTest, TheConsultationScreensOpenerShowsTheDialog) {
    ventes::installCommandeDetailsOpener(services());
    const auto c = stored(StatutCommande::prete);
    ventes::commandeDetailsOpener()(&host, c);
    CommandeDetailsModal* shown = nullptr;
    // The dialog is looked up among the top-level windows; the visibility test skips any that is
    // closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<CommandeDetailsModal*>(w); m && m->isVisible()) shown = m;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->commande().reference, "CMD-2612-0001");
    EXPECT_FALSE(visible(shown, "chargerButton"));
    // A "prete" order with money due would offer cash-in at the counter; here the opener passes no
    // callback for it.
    EXPECT_FALSE(visible(shown, "encaisserButton"));
    shown->reject();
}

}  // namespace
}  // namespace tavrin::testing
