/*
 * Checks the card's texts, menu entries and tap routing without painting anything or creating a
 * widget.
 */
#include "features/clients/widgets/client_card.h"

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"

namespace tavrin::clients {
namespace {

TEST(ClientCardTexts, LoyaltyBadge) {
    Client c{.id = "c1", .nom = "Awa"};
    EXPECT_FALSE(ClientCard::showsBadge(c));
    c.numeroCarteFidelite = "";  // a card number, even empty, is a card
    EXPECT_TRUE(ClientCard::showsBadge(c));
    c.numeroCarteFidelite.reset();
    c.pointsFidelite = 1;
    EXPECT_TRUE(ClientCard::showsBadge(c));
}

TEST(ClientCardTexts, BodyLinesFromFieldsOrThePhone) {
    Client c{.id = "c1", .nom = "Awa"};
    ClientCard card{.client = &c};
    EXPECT_EQ(card.bodyLines(), QStringList{QString::fromUtf8("Pas de téléphone")});
    // "Fixe" comes first both as written and alphabetically, so this does not tell which of the
    // two orders the map follows.
    c.champsPersonnalises.set("telephones", MapChamps{{"Fixe", ""}, {"Mobile", "0700"}});
    // The first phone, shown unchanged even when empty.
    EXPECT_EQ(card.bodyLines(), QStringList{""});
    // Once fields are given, the phone is no longer read. The empty "Ville" becomes "Pas de
    // ville", with its label in lower case, and is the one line flagged as empty.
    card.fields = {{"Grille tarifaire", "VIP"}, {"Ville", ""}};
    EXPECT_EQ(card.bodyLines(), (QStringList{"VIP", "Pas de ville"}));
    EXPECT_EQ(card.emptyLines(), (std::vector<bool>{false, true}));
}

TEST(ClientCardTexts, IndividualDiscount) {
    AppConstants::resetToDefaults();
    struct Case {
        std::optional<std::string> type;
        std::optional<double> valeur;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"pourcentage", 10.0, "Remise: 10 %"},
        {"pourcentage", 7.5, "Remise: 7,50 %"},
        {"montant", 2500.0, "Remise: " + QString::fromStdString(AppConstants::montantFormat().format(2500)) + " FCFA"},
        {"pourcentage", std::nullopt, ""},
        {std::nullopt, 5.0, ""},
    };
    for (const auto& k : cases) {
        const Client c{.id = "c", .nom = "N", .remiseIndividuelleType = k.type, .remiseIndividuelleValeur = k.valeur};
        EXPECT_EQ(ClientCard::remiseText(c), k.expected) << k.expected.toStdString();
    }
}

TEST(ClientCardActions, MenuFollowsTheGivenActionsAndPartsRunTheirs) {
    const Client c{.id = "c1", .nom = ""};
    int taps = 0, fidelity = 0, edits = 0;
    ClientCard card{.client = &c, .onTap = [&] { ++taps; }, .onFidelity = [&] { ++fidelity; }};
    EXPECT_EQ(card.menuEntries(), QStringList{QString::fromUtf8("Détails")});
    card.onEdit = [&] { ++edits; };
    card.onDelete = [] {};
    EXPECT_EQ(card.menuEntries(), (QStringList{QString::fromUtf8("Détails"), "Modifier", "Supprimer"}));
    card.runMenuEntry("Modifier");
    card.runMenuEntry(QString::fromUtf8("Détails"));
    // In this box the fidelity button's centre is (27, 213) and the menu's (20, 20), while the
    // box's centre (120, 120) lies on neither and counts as body.
    const QRectF box(0, 0, 240, 240);
    bool menuOpened = false;
    card.tap(box, ClientCard::fidelityButtonRect(box).center(), [](const QPoint&) {});
    card.tap(box, ClientCard::menuButtonRect(box).center(), [&](const QPoint&) { menuOpened = true; });
    // An empty openMenu is fine here, as only the menu part calls it.
    card.tap(box, box.center(), {});
    EXPECT_EQ(edits, 1);
    // One tap comes from the "Détails" entry and one from the body.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(fidelity, 1);
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(c.initiales(), "");  // an empty name paints an empty disc
}

}  // namespace
}  // namespace tavrin::clients
