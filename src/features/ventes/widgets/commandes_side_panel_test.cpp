/*
 * Tests the side panel through its public methods and the object names its constructor gives to
 * tabs, buttons and pages. Orders are put into the service first, then the panel is opened and
 * settled, and the listed references are read back from commandesOnglet. The cases cover which tab
 * lists which order, the warehouse filter and the fitting of tab labels to narrow widths.
 */
#include "features/ventes/widgets/commandes_side_panel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "../screens/cash_screens_test_fixture.h"
#include "core/theme/app_theme.h"
#include "features/ventes/screens/card_list.h"

namespace tavrin::testing {
namespace {

using parametres::StepCommande;
using ventes::Commande;
using ventes::CommandesSidePanel;
using ventes::StatutCommande;

class CommandesSidePanelTest : public CashScreensTest {
protected:
    // The single line has quantity 1, so due is also its price. The last character of id must be a
    // digit, as it becomes the minute of creation: "o3" is created at 10:03. Different digits give
    // different times, on which the expected list order rests.
    void order(const std::string& id, StatutCommande statut, double due, const std::string& stepId = "",
               const std::string& entrepot = "") {
        Commande c;
        c.id = id;
        c.reference = "CMD-" + id;
        c.statut = statut;
        c.stepId = stepId;
        c.entrepotId = entrepot;
        c.dateCreation = DateTime::local(2026, 12, 17, 10, static_cast<int>(id.back() - '0'));
        c.createdAt = c.dateCreation;
        c.createdByName = "Awa Diallo";
        c.clientNom = "Koffi";
        ventes::LigneVente l;
        l.id = id + "-l";
        l.articleId = "a";
        l.articleNom = "Jus";
        l.quantite = 1;
        l.prixUnitaireHT = due;
        c.lignes.push_back(l);
        service->addCommande(c);
    }
    // Replaces the caller's services with the fixture's. The settling comes before the return
    // because the tests read the orders at once, and the panel has none until its load has
    // delivered.
    std::unique_ptr<CommandesSidePanel> open(CommandesSidePanel::Options o = {}) {
        o.services = services();
        auto p = std::make_unique<CommandesSidePanel>(std::move(o));
        p->resize(320, 700);
        p->show();
        settle();
        return p;
    }
    static std::vector<std::string> refs(const CommandesSidePanel& p) {
        std::vector<std::string> out;
        for (const auto& c : p.commandesOnglet()) out.push_back(c.reference);
        return out;
    }
};

TEST_F(CommandesSidePanelTest, TabsPerStepAndWhichOrdersTheyList) {
    order("o1", StatutCommande::brouillon, 1000);
    order("o2", StatutCommande::confirmee, 2000);
    order("o3", StatutCommande::prete, 0);              // paid up: never listed
    order("o4", StatutCommande::annulee, 500);          // cancelled: never listed
    // Tagged with a step the built-in ones do not include: although it is a draft, it must be
    // missing from the first tab below.
    order("o5", StatutCommande::brouillon, 700, "emballage");
    std::vector<Commande> tapped;
    auto p = open({.onCommandeTap = [&](const Commande& c) { tapped.push_back(c); }});
    ASSERT_EQ(p->activeSteps().size(), 5u);  // settings not loaded: the built-in steps
    EXPECT_EQ(p->findChild<QPushButton*>("tab_0")->text(), "Brouillon");
    EXPECT_EQ(refs(*p), std::vector<std::string>{"CMD-o1"});
    EXPECT_EQ(p->findChild<QPushButton*>("nouvelleCommandeButton"), nullptr);  // may not create
    p->findChild<ventes::CardList*>("commandesList")->activate(0);
    ASSERT_EQ(tapped.size(), 1u);
    p->selectTab(1);
    EXPECT_EQ(refs(*p), std::vector<std::string>{"CMD-o2"});
    p->selectTab(4);
    EXPECT_TRUE(refs(*p).empty());
    EXPECT_EQ(p->findChild<QStackedWidget*>()->currentWidget()->objectName(), "aucuneCommande");

    // A custom first step takes the orders no active step is named after.
    auto steps = StepCommande::builtins();
    // Leaves "prete" as the only active built-in step; the ordre of -1 then sorts "emballage"
    // ahead of it, making it the first tab.
    for (auto& s : steps) s.actif = s.id == "prete";
    steps.insert(steps.begin(), StepCommande{.id = "emballage", .libelle = "Emballage", .ordre = -1});
    auto q = open({.onNouvelleCommande = [] {}, .steps = steps});
    // CMD-o5 is here by its stepId, the other two because neither "brouillon" nor "confirmee" is
    // an active step any more. The newest comes first: 10:05, 10:02, 10:01.
    EXPECT_EQ(refs(*q), (std::vector<std::string>{"CMD-o5", "CMD-o2", "CMD-o1"}));
    EXPECT_NE(q->findChild<QPushButton*>("nouvelleCommandeButton"), nullptr);
    q->selectTab(7);
    EXPECT_EQ(q->selectedTab(), 1);  // limited to the tabs there are
}

TEST_F(CommandesSidePanelTest, OtherWarehousesOrdersAreLeftOut) {
    order("o1", StatutCommande::brouillon, 1000, "", "dep-1");
    order("o2", StatutCommande::brouillon, 1000, "", "dep-2");
    order("o3", StatutCommande::brouillon, 1000);
    stocks::Emplacement e;
    e.id = "emp-1";
    e.entrepotId = "dep-1";
    // Must be set before the panel opens, since the constructor's first load reads the active
    // location.
    emplacements->setEmplacementActif(caissier.id, e);
    auto p = open({.emplacements = emplacements.get()});
    // CMD-o3 names no warehouse and is kept; CMD-o2 belongs to dep-2 and is dropped.
    EXPECT_EQ(refs(*p), (std::vector<std::string>{"CMD-o3", "CMD-o1"}));
}


// The counter at 1280 x 800 gives the panel about 210 px: every step's tab
// shows its whole name (on two lines at most) and stays inside the panel.
TEST_F(CommandesSidePanelTest, NarrowPanelTabsKeepTheirWholeNames) {
    // The application's style sheet affects the size of the buttons, so the check is made with it
    // on. It is taken off at the end because qApp is shared with the tests that follow.
    qApp->setStyleSheet(AppTheme::styleSheet());
    auto p = open();
    for (int width : {320, 210, 150}) {
        p->resize(width, 700);
        // Lets the layout place the tabs for the new width before their positions are read.
        QApplication::processEvents();
        const auto steps = p->activeSteps();
        for (int i = 0; i < int(steps.size()); ++i) {
            auto* t = p->findChild<QPushButton*>(QStringLiteral("tab_%1").arg(i));
            ASSERT_NE(t, nullptr);
            // Turning the line break back into a space restores a wrapped label, while a label cut
            // with an ellipsis still differs and fails.
            EXPECT_EQ(t->text().replace('\n', ' ').toStdString(), steps[i].libelle) << width;
            EXPECT_TRUE(p->rect().contains(QRect(t->mapTo(p.get(), QPoint(0, 0)), t->size()))) << steps[i].libelle << " " << width;
        }
    }
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        p->resize(210, 700);
        QApplication::processEvents();
        p->grab().save(dir + "/commandes_tabs_210.png");
    }
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace tavrin::testing
