/*
 * These tests drive the price grid screen and its dialog against a real service from the shared
 * fixture, then check the stored groups and the texts shown. A test seeds groups and articles
 * first and then opens the screen, since the screen works on a copy it loaded. Dialog handlers are
 * armed with whenDialog before the call that opens the dialog. After a save or a deletion,
 * settle() lets the pending work finish before the service and the screen are read again.
 */
#include "features/catalogue/screens/groupes_prix_screen.h"

#include <QCheckBox>
#include <QLineEdit>

#include "features/catalogue/screens/article_check_list.h"
#include "features/catalogue/screens/promotion_screens_test_fixture.h"

namespace tavrin::catalogue {
namespace {

using namespace std::chrono_literals;

// The seeded values differ on purpose from what a save would write: creation lies 24 hours back,
// the author is "Ancien" and not the signed-in "Ada Admin", and colour and icon are not the
// defaults. An edit that overwrote one of them would therefore show.
class GroupesPrixTest : public testing::PromotionScreensTest {
protected:
    clients::Groupe groupe(const std::string& id, const std::string& nom, std::int64_t ordre) {
        clients::Groupe g;
        g.id = id;
        g.nom = nom;
        g.couleur = "#E7A33E";
        g.iconeNom = "star";
        g.ordre = ordre;
        g.createdAt = g.updatedAt = now() - 24h;
        g.createdBy = "u-old";
        g.createdByName = "Ancien";
        return g;
    }
    void article(const std::string& id, const std::string& code, const std::string& nom) {
        service->addArticle(Article{.id = id, .code = code, .nom = nom, .createdAt = now(), .updatedAt = now()});
    }
    // Gathers the labels by object name across all cards, so an empty list means that no card
    // built that label.
    static QStringList cardTexts(QWidget* s, const char* name) {
        QStringList out;
        for (auto* l : s->findChildren<QLabel*>(name)) out << l->text();
        return out;
    }
};

// The seeded grids hold ordre 0, 1 and 2, so the new one must get 3. The name is typed with spaces
// around it to show that they are trimmed, and the reduction with a comma.
TEST_F(GroupesPrixTest, ANewGridComesLastWithTheDefaultLookAndAnIdOfItsOwn) {
    for (int i = 0; i < 3; ++i) service->addGroupe(groupe("g" + std::to_string(i), "Grille " + std::to_string(i), i));
    article("art-1", "A1", "Cola");
    auto s = open<GroupesPrixScreen>();
    ASSERT_EQ(s->groupes().size(), 3u);

    whenDialog("groupeDialog", [](QDialog* d) {
        d->findChild<QLineEdit*>("nomField")->setText("  Grossiste  ");
        d->findChild<QLineEdit*>("reductionField")->setText("10,5");
        d->findChild<QLineEdit*>("remiseField")->setText("5");
        clickIn(d, "saveButton");
    });
    s->showGroupeDialog(nullptr);
    settle();
    const auto all = service->getGroupes();
    ASSERT_EQ(all.size(), 4u);
    // back() is the new grid because the service lists it after the three seeded ones.
    const auto& g = all.back();
    EXPECT_EQ(g.nom, "Grossiste");
    EXPECT_EQ(g.ordre, 3);
    EXPECT_EQ(g.couleur, "#006699");
    EXPECT_EQ(g.iconeNom, "label");
    // Searching backwards from position 0 can match at the very start and nowhere else, so a
    // result of 0 means the id begins with "grp-".
    EXPECT_EQ(g.id.rfind("grp-", 0), 0u) << g.id;
    EXPECT_EQ(g.pourcentageReduction, 10.5) << "the decimal comma reads";
    EXPECT_EQ(g.remiseDefaut, 5.0);
    EXPECT_EQ(g.createdByName, "Ada Admin");
    EXPECT_EQ(s->groupes().size(), 4u) << "a save reloads";
    EXPECT_TRUE(cardTexts(s.get(), "groupeReduction").contains(q("Réduction: 10,5% | Remise: 5%")));
}

// "art-gone" has no article behind it. The card still counts it, the dialog gives it a placeholder
// chip, and saving must leave it in the list.
TEST_F(GroupesPrixTest, AnEditKeepsItsIdentityAndShowsNumbersBack) {
    auto g = groupe("g1", "VIP", 7);
    g.articleIds = {"art-1", "art-gone"};
    service->addGroupe(g);
    article("art-1", "A1", "Cola");
    auto s = open<GroupesPrixScreen>();
    EXPECT_TRUE(cardTexts(s.get(), "groupeArticles").contains("2 article(s)"));
    EXPECT_TRUE(cardTexts(s.get(), "groupeReduction").isEmpty()) << "0 and 0: no line";

    whenDialog("groupeDialog", [](QDialog* d) {
        auto* dialog = static_cast<GroupePrixDialog*>(d);
        EXPECT_EQ(dialog->chipLabels(), (QStringList{"Cola", q("Article supprimé")}));
        EXPECT_EQ(d->findChild<QLineEdit*>("reductionField")->text(), "0");
        // This time the decimal is typed with a point. It is stored as 10.5 and the card still
        // prints it with a comma.
        d->findChild<QLineEdit*>("reductionField")->setText("10.5");
        clickIn(d, "saveButton");
    });
    s->findChild<QPushButton*>("editButton")->click();
    settle();
    const auto stored = service->getGroupes().at(0);
    EXPECT_EQ(stored.id, "g1");
    EXPECT_EQ(stored.ordre, 7);
    EXPECT_EQ(stored.createdAt, g.createdAt);
    EXPECT_EQ(stored.createdBy, "u-old");
    EXPECT_EQ(stored.createdByName, "Ancien");
    EXPECT_EQ(stored.couleur, "#E7A33E");
    EXPECT_EQ(stored.iconeNom, "star");
    EXPECT_EQ(stored.pourcentageReduction, 10.5);
    EXPECT_EQ(stored.articleIds, g.articleIds);
    EXPECT_TRUE(cardTexts(s.get(), "groupeReduction").contains(q("Réduction: 10,5% | Remise: 0%")));

    // "Annuler" stores nothing and does not reload.
    const auto generation = s->groupes().size();
    whenDialog("groupeDialog", [](QDialog* d) {
        d->findChild<QLineEdit*>("nomField")->setText("Autre");
        clickIn(d, "annulerButton");
    });
    // The dialog gets a pointer to the local copy, which has to stay alive for the duration of the
    // call.
    s->showGroupeDialog(&stored);
    EXPECT_EQ(service->getGroupes().at(0).nom, "VIP");
    EXPECT_EQ(s->groupes().size(), generation);
}

// While the dialog is open another machine adds an article to the grid and
// renames it: the article stays, the name typed here too is refused with the
// stored one, nothing written, and the next press applies the typing.
TEST_F(GroupesPrixTest, AnEditKeepsAnArticleAddedMeanwhileAndRefusesANameChangedOnBothSides) {
    auto g = groupe("g1", "VIP", 7);
    g.articleIds = {"art-1"};
    service->addGroupe(g);
    article("art-1", "A1", "Cola");
    auto s = open<GroupesPrixScreen>();
    whenDialog("groupeDialog", [this](QDialog* d) {
        auto autre = service->getGroupes().at(0);
        autre.articleIds.push_back("art-2");
        autre.nom = "VIP Or";
        service->updateGroupe(autre);
        d->findChild<QLineEdit*>("nomField")->setText("Grille VIP");
        d->findChild<QLineEdit*>("reductionField")->setText("10");
        clickIn(d, "saveButton");
        // The first press has to be answered before the second one, otherwise the refusal could
        // not be observed between them.
        settle();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(bar(d).contains(q("Ce champ a été modifié entre-temps (Nom : VIP Or)"))) << bar(d).toStdString();
        // Nobody else touched the reduction, yet it is still 0: one conflicting field holds back
        // the whole save, not just that field.
        EXPECT_EQ(service->getGroupes().at(0).pourcentageReduction, 0.0);
        clickIn(d, "saveButton");
    });
    s->findChild<QPushButton*>("editButton")->click();
    settle();
    const auto stored = service->getGroupes().at(0);
    EXPECT_EQ(stored.nom, "Grille VIP");
    EXPECT_EQ(stored.pourcentageReduction, 10.0);
    // "art-2" was never in this dialog's selection, so writing the dialog's whole list back would
    // have dropped it.
    EXPECT_EQ(stored.articleIds, (std::vector<std::string>{"art-1", "art-2"}));
}

// The dialog is built directly, without running it modally, so that its state can be checked
// between steps. Row 2, "art-3", is ticked before the search hides it, which shows that the
// selection does not depend on the rows displayed.
TEST_F(GroupesPrixTest, TheDialogSearchesNamesAndCodesAndKeepsTheSelection) {
    article("art-1", "A1", "ABCD");
    article("art-2", "XABC", "Autre");
    article("art-3", "Z9", "Sans rapport");
    auto s = open<GroupesPrixScreen>();
    GroupePrixDialog d(std::nullopt, s->articleSource(), 0, services());
    d.show();
    d.articleList()->toggleRow(2);
    d.findChild<QLineEdit*>("searchField")->setText("abc");
    // "abc" finds "ABCD" by name and "XABC" by code, so matching ignores case and accepts the text
    // anywhere.
    EXPECT_EQ(d.articleList()->articles()->shownIds(), (std::vector<std::string>{"art-1", "art-2"}));
    d.findChild<QLineEdit*>("searchField")->setText("nothing");
    EXPECT_FALSE(d.articleList()->isVisibleTo(&d)) << "no match hides the box";
    EXPECT_EQ(d.chipLabels(), (QStringList{"Sans rapport"}));
    // The chip is removed while the search still hides its row, so deselecting must work without a
    // visible row.
    d.removeChip("art-3");
    EXPECT_TRUE(d.selection().empty());

    d.save();
    EXPECT_EQ(bar(&d), "Le nom est requis");
    EXPECT_TRUE(service->getGroupes().empty());

    // The empty search brings the rows back, which the two toggles below need.
    d.findChild<QLineEdit*>("searchField")->setText("");
    d.articleList()->toggleRow(0);
    d.articleList()->toggleRow(1);
    d.findChild<QLineEdit*>("nomField")->setText("Grille");
    // The bar still shows the missing name error, which does not belong in the picture taken
    // below.
    MessageBar::of(&d)->dismiss();
    EXPECT_LE(d.sizeHint().height(), 700);
    shot(&d, "groupe_prix_dialog");
}

// The user is switched before the screen opens, so that the rights it loads are those of "vic".
TEST_F(GroupesPrixTest, WithoutTheRightTheScreenIsReadOnly) {
    service->addGroupe(groupe("g1", "VIP", 0));
    users->setCurrentUser(users::User{.id = "u-v", .username = "vic", .firstName = "Vic", .lastName = "Vente"});
    auto s = open<GroupesPrixScreen>();
    EXPECT_FALSE(s->mayManage());
    EXPECT_FALSE(s->findChild<QPushButton*>("addButton")->isVisible());
    // The add button exists but is hidden, whereas the card buttons are not created at all, hence
    // the null checks.
    EXPECT_EQ(s->findChild<QPushButton*>("editButton"), nullptr);
    EXPECT_EQ(s->findChild<QPushButton*>("deleteButton"), nullptr);
    // Calling the method directly shows that it checks the right itself and does not rely on the
    // missing button.
    s->deleteGroupe(service->getGroupes().at(0));
    EXPECT_EQ(bar(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_EQ(service->getGroupes().size(), 1u);

    // The grid is removed behind the screen's back, so loadData is needed before the empty state
    // can appear.
    service->deleteGroupe("g1");
    s->loadData();
    settle();
    EXPECT_TRUE(s->findChild<QLabel*>("emptyTitle")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("createButton")->isVisible());
}

// "VIP" has the lowest ordre, so the first delete button found is its own. Cancelling must leave
// both grids; confirming removes one from the service and, after the reload, from the screen.
TEST_F(GroupesPrixTest, DeletionAsksFirst) {
    auto vip = groupe("g1", "VIP", 0);
    vip.description = "Clients fidèles du centre-ville";
    vip.remiseDefaut = 5;
    vip.articleIds = {"a1", "a2"};
    service->addGroupe(vip);
    auto gros = groupe("g2", "Grossistes", 1);
    gros.actif = false;
    gros.couleur = "#40A11E";
    gros.iconeNom = "business";
    service->addGroupe(gros);
    auto s = open<GroupesPrixScreen>();
    whenDialog("confirmDeleteDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), q("Voulez-vous supprimer la catégorie \"VIP\" ?"));
        clickIn(d, "annulerButton");
    });
    s->findChild<QPushButton*>("deleteButton")->click();
    EXPECT_EQ(service->getGroupes().size(), 2u);
    shot(s.get(), "groupes_prix");
    whenDialog("confirmDeleteDialog", [](QDialog* d) { clickIn(d, "supprimerButton"); });
    s->findChild<QPushButton*>("deleteButton")->click();
    settle();
    EXPECT_EQ(service->getGroupes().size(), 1u);
    EXPECT_EQ(s->groupes().size(), 1u);
}

}  // namespace
}  // namespace tavrin::catalogue
