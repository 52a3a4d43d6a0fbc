/*
 * Drives the order consultation screen through its own widgets: filter chips, search field, cards
 * and the tap on a card. Both tests store orders through the fixture's service, open a screen on
 * the same services and compare what it lists. The details opener is shared by the whole process
 * rather than held by a screen, so the fixture clears it after each test.
 */
#include "features/ventes/screens/commandes_consultation_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cash_screens_test_fixture.h"
#include "features/ventes/screens/card_list.h"

namespace tavrin::testing {
namespace {

using ventes::Commande;
using ventes::CommandesConsultationScreen;
using ventes::StatutCommande;

class CommandesConsultationTest : public CashScreensTest {
protected:
    // An opener set by a test may capture that test's locals by reference, so it must not stay in
    // place for the next test.
    void TearDown() override {
        ventes::setCommandeDetailsOpener({});
        CashScreensTest::TearDown();
    }
    // dateCreation and createdAt get the same instant, so the expected newest-first order doesn't
    // depend on which of the two is sorted on.
    Commande commande(const std::string& id, const std::string& ref, StatutCommande statut, DateTime created) {
        Commande c;
        c.id = id;
        c.reference = ref;
        c.statut = statut;
        c.dateCreation = created;
        c.createdAt = created;
        c.entrepotNom = "Dépôt central";
        return c;
    }
    // A new screen starts out loading, so settle() comes before it is handed over: the checks read
    // its list straight away.
    std::unique_ptr<CommandesConsultationScreen> open() {
        auto s = std::make_unique<CommandesConsultationScreen>(services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Keeps the screen's order, so comparing with a literal list checks the sorting as well as the
    // filtering.
    static std::vector<std::string> refs(const CommandesConsultationScreen& s) {
        std::vector<std::string> out;
        for (const auto& c : s.filteredCommandes()) out.push_back(c.reference);
        return out;
    }
};

TEST_F(CommandesConsultationTest, ChipsSearchAmountsAndClientLines) {
    {
        // This screen has its own block so that it is gone before the orders are stored; the one
        // opened later finds them at its first load.
        auto empty = open();
        EXPECT_TRUE(empty->findChild<QLabel*>("emptyTitle")->isVisibleTo(empty.get()));
        EXPECT_EQ(textOf<QLabel>(empty.get(), "emptyTitle"), QString::fromUtf8("Aucune commande trouvée"));
        EXPECT_EQ(textOf<QLabel>(empty.get(), "emptyHint"), "Essayez de modifier vos filtres ou votre recherche");
        const char* chips[] = {"tous", "brouillon", "confirmee", "enPreparation", "prete",
                               "livree", "facturee", "annulee", "enAttenteDestockage"};
        const char* labels[] = {"Toutes", "Brouillon", "Confirmée", "En préparation", "Prête",
                                "Livrée", "Facturée", "Annulée", "En attente déstockage"};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(textOf<QPushButton>(empty.get(), (std::string("chip_") + chips[i]).c_str()), QString::fromUtf8(labels[i]));
    }
    // The two lines make 5000 + 5000 = 10000 and the global discount of 10 % takes off 1000, hence
    // the 9000 CFA expected below. Order b is an hour later and c a day earlier, which gives b, a,
    // c.
    Commande a = commande("a", "CMD-A001", StatutCommande::confirmee, DateTime::local(2026, 12, 17, 9, 0));
    a.clientNom = "Mme Sow";
    a.clientTelephone = "061234567";
    a.lignes = {ventes::LigneVente{.id = "l1", .articleNom = "Thé", .quantite = 1, .prixUnitaireHT = 5000},
                ventes::LigneVente{.id = "l2", .articleNom = "Café", .quantite = 1, .prixUnitaireHT = 5000}};
    a.remiseGlobale = 10;
    a.tableNom = "T4";
    service->addCommande(a);
    Commande b = commande("b", "CMD-B002", StatutCommande::annulee, DateTime::local(2026, 12, 17, 10, 0));
    b.tableNom = "T9";
    b.salleNom = "Terrasse";
    b.notes = "sans sucre";
    service->addCommande(b);
    Commande c = commande("c", "CMD-C003", StatutCommande::brouillon, DateTime::local(2026, 12, 16, 10, 0));
    c.entrepotNom = "";
    service->addCommande(c);

    auto screen = open();
    EXPECT_EQ(refs(*screen), (std::vector<std::string>{"CMD-B002", "CMD-A001", "CMD-C003"}));
    EXPECT_EQ(ventes::commandeMontantCfa(a), "9000 CFA");
    auto* list = screen->findChild<ventes::CardList*>("commandesList");
    // Card numbers follow the filtered list, so 0 is b, 1 is a and 2 is c.
    const QString ca = list->cardText(1), cb = list->cardText(0), cc = list->cardText(2);
    EXPECT_TRUE(ca.contains("9000 CFA")) << ca.toStdString();
    EXPECT_TRUE(ca.contains("Mme Sow")) << "a client, then its table";
    EXPECT_TRUE(ca.contains("Mme Sow T4")) << "the table after the client";
    EXPECT_TRUE(ca.contains("17/12/2026 09:00"));
    EXPECT_TRUE(ca.contains("2 article(s)"));
    EXPECT_FALSE(cb.contains("Client de passage")) << "a table and no client: only the table line";
    EXPECT_TRUE(cb.contains(QString::fromUtf8("T9 · Terrasse")));
    EXPECT_TRUE(cc.contains("Client de passage"));
    // Order c has an empty depot name and no lines. The last form accepted is the one where its
    // amount, 0 CFA, directly follows the empty name.
    EXPECT_TRUE(cc.contains(QString::fromUtf8("Entrepôt:  ")) || cc.endsWith(QString::fromUtf8("Entrepôt: ")) ||
                cc.contains(QString::fromUtf8("Entrepôt: 0 CFA")))
        << cc.toStdString();

    QTest::keyClicks(screen->findChild<QLineEdit*>("searchController"), "cmd-a");
    EXPECT_EQ(refs(*screen), (std::vector<std::string>{"CMD-A001"}));
    // The text cmd-a is still in the search field: chip and text must both match, and the one
    // cancelled order is CMD-B002.
    screen->findChild<QPushButton*>("chip_annulee")->click();
    EXPECT_TRUE(refs(*screen).empty()) << "cancelled filter, text of a confirmed order";
    EXPECT_TRUE(screen->findChild<QLabel*>("emptyTitle")->isVisibleTo(screen.get()));
    screen->setSearchText("terrasse");
    EXPECT_TRUE(refs(*screen).empty()) << "a table's room is not searched";
    // The capitals must find "sans sucre" in the notes of b, with the cancelled chip still on.
    screen->setSearchText("SUCRE");
    EXPECT_EQ(refs(*screen), (std::vector<std::string>{"CMD-B002"}));
    screen->findChild<QPushButton*>("chip_annulee")->click();
    EXPECT_EQ(screen->selectedFilter(), "annulee") << "choosing the chosen chip keeps it";

    // The filters survive a refresh; an order changed elsewhere shows after it.
    b.notes = "sans sucre, urgent";
    // The screen shows the order as it was loaded, so the changed notes are looked for after the
    // refresh signal.
    service->updateCommande(b);
    bumpRefresh();
    EXPECT_EQ(refs(*screen), (std::vector<std::string>{"CMD-B002"}));
    EXPECT_TRUE(screen->findChild<ventes::CardList*>("commandesList")->cardText(0).contains("urgent"));
}

TEST_F(CommandesConsultationTest, ATapGoesThroughTheOpenerOnly) {
    service->addCommande(commande("a", "CMD-A001", StatutCommande::prete, DateTime::local(2026, 12, 17, 9, 0)));
    auto screen = open();
    auto* list = screen->findChild<ventes::CardList*>("commandesList");
    list->activate(0);  // no opener yet: nothing happens
    std::vector<std::string> opened;
    ventes::setCommandeDetailsOpener([&](QWidget* parent, const Commande& c) {
        // The opener is handed the screen itself as parent, not the card or the list.
        EXPECT_EQ(parent, screen.get());
        opened.push_back(c.reference);
    });
    list->activate(0);
    // A single entry also shows that the tap made before the opener was set is not replayed later.
    EXPECT_EQ(opened, (std::vector<std::string>{"CMD-A001"}));
}

}  // namespace
}  // namespace tavrin::testing
