/*
 * Checks the client picker through its public methods and its child widgets, with no database and
 * no real thread. The fixture's worker only stores the read, so a test decides when the data
 * arrives: it builds the picker, calls lire(), then searches, chooses or clicks. The outcome is
 * read from resultat and actionDemandee, the two fields a caller looks at once the picker has
 * closed.
 */
#include "features/ventes/widgets/client_selector.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

namespace tavrin::ventes {
namespace {

// Phone and e-mail go in as label-to-value maps among the custom fields, and stay absent when
// empty. The code is built from the id: "c4" gives "CL-c4", which the search on "cl-c4" relies on.
clients::Client csClient(const std::string& id, const std::string& nom, const std::string& tel = "",
                         const std::string& email = "") {
    clients::Client c{.id = id, .code = "CL-" + id, .nom = nom};
    if (!tel.empty()) c.champsPersonnalises.set("telephones", clients::MapChamps{{"Mobile", tel}});
    if (!email.empty()) c.champsPersonnalises.set("emails", clients::MapChamps{{"Travail", email}});
    return c;
}

// The picker with its read held back until the test runs it.
class ClientSelectorTest : public ::testing::Test {
protected:
    // The loader holds its own copy of the data, so the stored read still works after the picker
    // is gone. The worker captures the fixture, whose list receives the tasks.
    std::unique_ptr<ClientSelector> ouvrir(ClientSelector::Donnees d, bool requis = false,
                                           std::optional<clients::Client> courant = {}) {
        auto sel = std::make_unique<ClientSelector>(ClientSelector::Options{
            .requis = requis,
            .courant = std::move(courant),
            .charger = [d] { return d; },
            .worker = [this](std::function<void()> f) { travaux.push_back(std::move(f)); }});
        return sel;
    }
    // Runs the held reads on the test's own thread, then empties the event queue so that whatever
    // they posted back is delivered before the checks. Clearing the list keeps a later call from
    // running the same read twice.
    void lire() {
        for (auto& f : travaux) f();
        travaux.clear();
        QCoreApplication::processEvents();
    }
    // The first line of a row is the name plus the loyalty mark when there is one, so this gives
    // bare names only for clients without the mark.
    static std::vector<std::string> noms(const ClientSelector& s) {
        std::vector<std::string> out;
        for (int i = 0; i < s.visibleCount(); ++i) out.push_back(s.rowText(i).section('\n', 0, 0).toStdString());
        return out;
    }
    std::vector<std::function<void()>> travaux;
};

TEST_F(ClientSelectorTest, LaListeEstLueSurLeWorkerTrieeEtCherchee) {
    auto inactif = csClient("c0", "Bintou");
    inactif.actif = false;
    // These names tell the sort rule apart: B is 66, Z 90, a 97 and É 201. A sort by language
    // rules would put "awa" first.
    auto d = ClientSelector::Donnees{.clients = {csClient("c1", "awa", "699 12 34 56"), csClient("c2", "Émile"),
                                                 csClient("c3", "Zoé", "", "zoe@exemple.cm"), csClient("c4", "Bob"),
                                                 inactif}};
    auto sel = ouvrir(d, false, inactif);
    // Nothing shown before the read is back.
    EXPECT_TRUE(sel->chargement());
    EXPECT_EQ(sel->visibleCount(), 0);
    ASSERT_EQ(travaux.size(), 1u);
    lire();
    EXPECT_FALSE(sel->chargement());
    // Code-unit order, and the inactive current client is not listed.
    EXPECT_EQ(noms(*sel), (std::vector<std::string>{"Bob", "Zoé", "awa", "Émile"}));
    struct Cas {
        const char* texte;
        std::vector<std::string> attendus;
    };
    // Each search replaces the one before. The final empty text must bring all four names back,
    // which shows that a search starts from the full list and not from the last result.
    for (const Cas& c : std::vector<Cas>{{"12 34", {"awa"}},        // part of a phone number
                                         {"cl-c4", {"Bob"}},        // the code, case aside
                                         {"EXEMPLE", {"Zoé"}},      // the e-mail
                                         {"emile", {}},             // no accent folding
                                         {"émile", {"Émile"}},
                                         {" bob", {}},              // not trimmed
                                         {"", {"Bob", "Zoé", "awa", "Émile"}}}) {
        sel->setSearch(QString::fromUtf8(c.texte));
        EXPECT_EQ(noms(*sel), c.attendus) << c.texte;
    }
    sel->setSearch("xyz");
    EXPECT_EQ(sel->emptyText(), "Aucun client trouvé pour \"xyz\"");
}

TEST_F(ClientSelectorTest, LignesDuClientFideliteCommandesEtPayeur) {
    auto kofi = csClient("c1", "Kofi Mensah", "677000111");
    kofi.pointsFidelite = 120;
    // One order must read "1 commande" and Ama's two "2 commandes", while Yao, left at the
    // default, shows no count at all.
    kofi.nombreCommandes = 1;
    kofi.tiersPayantId = "tp1";
    auto ama = csClient("c2", "Ama");
    ama.nombreCommandes = 2;
    ama.tiersPayantId = "entreprise";  // a client acting as payer
    // Inactive, so it is missing from the three rows, yet Ama's line must still find its name:
    // payers are looked up among all the clients read, not just the listed ones.
    auto entreprise = csClient("entreprise", "Brasseries SA");
    entreprise.estTiersPayant = true;
    entreprise.actif = false;
    auto inconnu = csClient("c3", "Yao");
    // This payer is in neither list, so the row must leave the coverage line out.
    inconnu.tiersPayantId = "tp-disparu";
    auto sel = ouvrir({.clients = {kofi, ama, entreprise, inconnu},
                       .tiersPayants = {clients::TiersPayant{.id = "tp1", .code = "M", .nom = "Mutuelle"}}});
    lire();
    ASSERT_EQ(sel->visibleCount(), 3);
    EXPECT_EQ(sel->rowText(0), "Ama\n↻ 2 commandes\nCouvert par Brasseries SA");
    EXPECT_EQ(sel->rowText(1), "Kofi Mensah  ★ Fidèle\n☎ 677000111   ◆ 120 pts   ↻ 1 commande\nCouvert par Mutuelle");
    EXPECT_EQ(sel->rowText(2), "Yao");
    // One word gives one letter, and middle words are skipped: "jean paul mbarga" gives J and M.
    // Outer spaces do not count as words, and é is raised to É.
    EXPECT_EQ(ClientSelector::initiales("Kofi"), "K");
    EXPECT_EQ(ClientSelector::initiales(" jean paul mbarga "), "JM");
    EXPECT_EQ(ClientSelector::initiales("   "), "?");
    EXPECT_EQ(ClientSelector::initiales("élise"), "É");
    EXPECT_EQ(ClientSelector::couleurAvatar("Kofi"), ClientSelector::couleurAvatar("Kofi"));
}

TEST_F(ClientSelectorTest, EchecRequisEtResultatTardif) {
    // A failed read: the empty state, the walk-in entry still offered.
    {
        // Without a worker the read runs inline during construction, so an exception that got out
        // of the picker would fail the test here.
        ClientSelector sel(ClientSelector::Options{
            .charger = []() -> ClientSelector::Donnees { throw std::runtime_error("base fermée"); }});
        QCoreApplication::processEvents();
        EXPECT_FALSE(sel.chargement());
        EXPECT_EQ(sel.emptyText(), "Aucun client enregistré");
        auto* passage = sel.findChild<QPushButton*>("contactPassage");
        ASSERT_NE(passage, nullptr);
        // isHidden, not isVisible: this picker is never shown, so isVisible would be false
        // whatever the picker had decided.
        EXPECT_FALSE(passage->isHidden());
        // The key goes straight to the button, so the check needs no window focus.
        QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(passage, &entree);
        ASSERT_TRUE(sel.resultat);
        EXPECT_TRUE(sel.resultat->passage);
    }
    // Required: no walk-in entry, and choosing it does nothing.
    {
        auto sel = ouvrir({.clients = {csClient("c1", "Awa")}}, true);
        lire();
        EXPECT_TRUE(sel->findChild<QPushButton*>("contactPassage")->isHidden());
        sel->choisirPassage();
        EXPECT_FALSE(sel->resultat);
        sel->choose(0);
        ASSERT_TRUE(sel->resultat && sel->resultat->client);
        EXPECT_EQ(sel->resultat->client->id, "c1");
    }
    // Closed before its read is back: the result goes nowhere.
    auto sel = ouvrir({.clients = {csClient("c1", "Awa")}});
    // The stored read outlives the widget here. The test passes if running it afterwards returns
    // without touching the destroyed picker.
    sel.reset();
    lire();
    SUCCEED();
}

TEST_F(ClientSelectorTest, AjoutEtModificationParEntreeSelonLesActions) {
    const auto d = ClientSelector::Donnees{.clients = {csClient("c1", "Awa"), csClient("c2", "Bob")}};
    // Without actions: neither the add button nor a per-entry edit.
    {
        auto sel = ouvrir(d);
        lire();
        EXPECT_EQ(sel->findChild<QPushButton*>("ajouterClient"), nullptr);
    }
    int crees = 0;
    std::vector<std::string> modifies;
    auto sel = std::make_unique<ClientSelector>(ClientSelector::Options{
        .charger = [d] { return d; },
        .worker = [this](std::function<void()> f) { travaux.push_back(std::move(f)); },
        .creer = [&] { ++crees; },
        .modifier = [&](const clients::Client& c) { modifies.push_back(c.id); }});
    // The clicks below aim at pixels, so the entries need a real size and layout. QWidget::show is
    // named in full because the picker's own static show hides it.
    sel->resize(500, 600);
    sel->QWidget::show();
    lire();
    auto* ajouter = sel->findChild<QPushButton*>("ajouterClient");
    ASSERT_NE(ajouter, nullptr);
    EXPECT_TRUE(ajouter->text().contains("Ajouter un nouveau client"));
    ajouter->click();
    ASSERT_TRUE(sel->actionDemandee);
    // Takes the action out before running it, so the later check on actionDemandee can pass only
    // if the edit click has set it again.
    std::exchange(sel->actionDemandee, nullptr)();
    EXPECT_EQ(crees, 1);

    // The second entry's edit button edits that client and chooses nobody.
    auto* vue = sel->findChild<QListView*>();
    ASSERT_NE(vue, nullptr);
    const QRect entree = vue->visualRect(vue->model()->index(1, 0));
    const QPoint crayon = ClientSelector::zoneModifier(entree).center();
    QHelpEvent aide(QEvent::ToolTip, crayon, vue->viewport()->mapToGlobal(crayon));
    QApplication::sendEvent(vue->viewport(), &aide);
    EXPECT_EQ(QToolTip::text(), "Modifier ce client");
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, crayon);
    EXPECT_FALSE(sel->resultat);
    ASSERT_TRUE(sel->actionDemandee);
    std::exchange(sel->actionDemandee, nullptr)();
    EXPECT_EQ(modifies, std::vector<std::string>{"c2"});
    // A tap elsewhere on the entry chooses it.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, entree.center() - QPoint(100, 0));
    ASSERT_TRUE(sel->resultat);
    EXPECT_EQ(sel->resultat->client->id, "c2");
}

// "Créer ce client" only answers a search that found nobody, and only with
// the create action.
TEST_F(ClientSelectorTest, CreerCeClientSeulementPourUneRecherche) {
    struct Cas {
        bool creer;
        const char* recherche;
        bool bouton;
    };
    const Cas cas[] = {{true, "", false}, {true, "Kofi", true}, {false, "Kofi", false}, {false, "", false}};
    for (const Cas& c : cas) {
        ClientSelector::Options o{.charger = [] { return ClientSelector::Donnees{}; },
                                  .worker = [this](std::function<void()> f) { travaux.push_back(std::move(f)); }};
        // A lambda that does nothing still makes the std::function non-empty, which is what counts
        // as given.
        if (c.creer) o.creer = [] {};
        ClientSelector sel(std::move(o));
        // The picker must really be shown, as isVisible is true only when all the parents are
        // visible too.
        sel.resize(500, 600);
        sel.QWidget::show();
        lire();
        sel.setSearch(c.recherche);
        auto* creer = sel.findChild<QPushButton*>("creerClient");
        ASSERT_NE(creer, nullptr);
        EXPECT_EQ(creer->isVisible(), c.bouton) << c.creer << " «" << c.recherche << "»";
        EXPECT_EQ(sel.emptyText(), *c.recherche ? QString("Aucun client trouvé pour \"%1\"").arg(c.recherche)
                                                : QString("Aucun client enregistré"));
    }
}

}  // namespace
}  // namespace tavrin::ventes
