// Client machines managing families and categories through the site's real
// LAN server on loopback, whose database is a real file.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/repository/dadud_service.h"
#include "core/database/record_patch.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "features/catalogue/widgets/categorie_form_dialog.h"
#include "features/catalogue/widgets/famille_form_dialog.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_site_machines.h"

namespace tavrin::catalogue {
namespace {

// One client machine: no database of its own; the real data repository over
// the LAN client core, and the local database service in client mode
// forwarding to it.
struct PosteCatalogue : tavrin::testing::LanClientMachine<> {
    using LanClientMachine::LanClientMachine;
    // Handed to the pages of this machine in place of the shared feed's counter, so a test decides
    // when they hear of a change.
    PostedValueNotifier<int> refresh{0};
};

class FamillesCategoriesLanTest : public famcat_testing::FamillesCategoriesServedTest<PosteCatalogue> {
protected:
    // Ties a page to one machine's database, repository and counter; the users and the journal are
    // the fixture's, shared by the machines.
    GestionFamillesCategoriesScreen* pageOn(PosteCatalogue& p) {
        return screen(true, true, 1280, 800,
                      {.database = &p.db, .repository = &p.repository, .users = users.get(), .journal = &journal,
                       .refreshCounter = &p.refresh});
    }
};

// Follows one family and one category from creation on machine a to deletion on machine b,
// checking the server's own service after each write rather than what a page shows.
TEST_F(FamillesCategoriesLanTest, DialogWritesAndPageDeletionsReachTheServerAndAnotherPageFollows) {
    PosteCatalogue& a = poste();
    PosteCatalogue& b = poste();
    auto* pageA = pageOn(a);
    auto* pageB = pageOn(b);
    EXPECT_TRUE(pageB->familles().empty());

    // The handler is set up before the dialog opens, because openFamilleDialog runs the dialog
    // modally and returns only once it has closed.
    whenDialog("familleFormDialog", [](QDialog* d) {
        d->findChild<QLineEdit*>("nomField")->setText("BOISSONS");
        click(d, "saveButton");
    });
    pageA->openFamilleDialog();
    settle();
    ASSERT_EQ(service->getFamilles().size(), 1u) << "the server's file holds the new family";
    const std::string familleId = service->getFamilles()[0].id;
    EXPECT_EQ(bar(pageA), QString::fromUtf8("Famille créée"));
    ASSERT_EQ(pageA->familles().size(), 1u);

    // Selecting the family sets the page's filter, which openCategorieDialog passes on as the
    // starting family; that is why the new category is expected under familleId without the test
    // choosing it.
    pageA->selectFamille(familleId);
    settle();
    whenDialog("categorieFormDialog", [](QDialog* d) {
        d->findChild<QLineEdit*>("nomField")->setText("JUS");
        click(d, "saveButton");
    });
    pageA->openCategorieDialog();
    settle();
    ASSERT_EQ(service->getCategories().size(), 1u);
    EXPECT_EQ(service->getCategories()[0].familleId, familleId);

    // The other machine's page follows a change silently: its change feed
    // drops the changed documents' copies, then ticks the counter.
    b.core.forget("familles.json");
    b.core.forget("categories.json");
    // Ticking the counter makes the visible page start a silent load, which reads again the two
    // lists just forgotten.
    b.refresh.set(1);
    settle();
    // A silent load leaves the loading flag alone, so the list stays on screen throughout.
    EXPECT_FALSE(pageB->isLoading());
    EXPECT_EQ(pageB->familles().size(), 1u);
    EXPECT_EQ(pageB->categorieRows().size(), 1u);

    whenDialog("confirmDeleteDialog", [](QDialog* d) { click(d, "confirmDelete"); });
    // Kept before the deletion, since the reload that follows empties the page's list and the
    // journal check below still needs the id.
    const std::string categorieId = pageB->categories().front().id;
    pageB->deleteCategorie(pageB->categories().front());
    settle();
    EXPECT_TRUE(service->getCategories().empty()) << "the deletion reached the server";
    EXPECT_EQ(bar(pageB), QString::fromUtf8("Catégorie supprimée"));
    whenDialog("confirmDeleteDialog", [](QDialog* d) { click(d, "confirmDelete"); });
    pageB->deleteFamille(pageB->familles().front());
    settle();
    EXPECT_TRUE(service->getFamilles().empty());
    EXPECT_EQ(serverJournalFor(categorieId).size(), 1u) << "the server journals what it deleted";
    EXPECT_EQ(serverJournalFor(familleId).size(), 1u);
}

// What another machine changes of one stored record meanwhile, through the
// same road its own forms take, off this machine's GUI thread.
void ailleurs(PosteCatalogue& b, const char* collection, const std::string& id, const Json& champs) {
    tavrin::testing::offGuiThread([&] {
        // Starts from the record as stored now, so the patch built below carries just the fields
        // named in champs as differences.
        const auto stocke = RecordPatchKinds::instance().get(collection).lire(b.db, id);
        // A failed assertion leaves the lambda only: the test is marked failed, but the calling
        // test goes on.
        ASSERT_TRUE(stocke.has_value());
        Json edite = *stocke;
        for (const auto& [k, v] : champs.items()) edite[k] = v;
        appliquerModifications(b.db, {RecordPatch::entre(collection, id, *stocke, edite,
                                                         RecordPatchKinds::instance().spec(collection))});
    });
}

// Covers both outcomes of an edit from an old copy: different fields are merged, and the same
// field changed twice is refused.
TEST_F(FamillesCategoriesLanTest, AnEditSavedFromAStaleCopyKeepsWhatTheOtherMachineChangedMeanwhile) {
    famille("f1", "BOISSONS");
    categorie("c1", "JUS", "f1");
    PosteCatalogue& a = poste();
    PosteCatalogue& b = poste();
    auto* page = pageOn(a);
    ASSERT_EQ(page->categories().size(), 1u);
    ASSERT_EQ(page->familles().size(), 1u);
    // Copies taken before the other machine writes; passing them to the dialogs later is what
    // makes those edits stale.
    const Categorie categorieVue = page->categories().front();
    const Famille familleVue = page->familles().front();

    // Loaded here, then changed there: the name of each, and the category's colour.
    ailleurs(b, patch_collections::kCategories, "c1", {{"nom", "JUS FRAIS"}, {"couleur", "0xFF0F7B0F"}});
    ailleurs(b, patch_collections::kFamilles, "f1", {{"nom", "BOISSONS FRAICHES"}});

    // This machine edits other fields from the copies it loaded.
    whenDialog("categorieFormDialog", [](QDialog* d) {
        d->findChild<QPlainTextEdit*>("descriptionField")->setPlainText("Pressés du jour");
        d->findChild<QCheckBox*>("visibleAuPosSwitch")->setChecked(false);
        click(d, "saveButton");
    });
    // The dialog starts from "JUS" without a colour while the server already holds "JUS FRAIS"
    // with one, so saving the whole copy would undo both.
    page->openCategorieDialog(categorieVue);
    settle();
    whenDialog("familleFormDialog", [](QDialog* d) {
        d->findChild<QCheckBox*>("actifSwitch")->setChecked(false);
        click(d, "saveButton");
    });
    page->openFamilleDialog(familleVue);
    settle();

    const auto c = service->getCategorieById("c1");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->nom, "JUS FRAIS") << "the other machine's name stays";
    EXPECT_EQ(c->couleur.value_or(""), "0xFF0F7B0F") << "the other machine's colour stays";
    EXPECT_EQ(c->description.value_or(""), "Pressés du jour");
    EXPECT_FALSE(c->visibleAuPos);
    const auto f = service->getFamilles();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].nom, "BOISSONS FRAICHES");
    EXPECT_FALSE(f[0].actif);

    // The same field changed on both sides is refused, naming it in French.
    ailleurs(b, patch_collections::kCategories, "c1", {{"description", "Du marché"}});
    // Three values meet here: the dialog opened on "Pressés du jour", the server now holds "Du
    // marché", and the user types "Maison".
    whenDialog("categorieFormDialog", [](QDialog* d) {
        d->findChild<QPlainTextEdit*>("descriptionField")->setPlainText("Maison");
        click(d, "saveButton");
        auto* dialog = static_cast<CatalogueFormDialog*>(d);
        while (dialog->isSaving()) settle();
        EXPECT_NE(bar(d).indexOf("Description"), -1) << bar(d).toStdString();
        // A refused save leaves the dialog open, so it has to be closed by hand for
        // openCategorieDialog to return.
        d->reject();
    });
    page->openCategorieDialog(*c);
    settle();
    // The refused text must not have been written, even in part.
    EXPECT_EQ(service->getCategorieById("c1")->description.value_or(""), "Du marché");
}

TEST_F(FamillesCategoriesLanTest, APromotionSavedOrSwitchedFromAStaleCopyKeepsTheOtherMachinesChange) {
    // Written straight into the server's service, so both machines start from the same stored
    // promotion.
    const DateTime debut = DateTime::now();
    service->savePromotion(Promotion{.id = "p1", .nom = "Été", .dateDebut = debut, .dateFin = debut,
                                     .valeurRemise = 10, .articleIds = {"a1"}, .createdAt = debut, .updatedAt = debut});
    PosteCatalogue& a = poste();
    PosteCatalogue& b = poste();
    PromotionService promotions(a.db, users.get());
    // This copy, with the name "Été" and a discount of 10, is used for both writes below and is
    // never refreshed.
    const Promotion vue = *tavrin::testing::offGuiThread([&] { return promotions.getPromotionById("p1"); });

    ailleurs(b, patch_collections::kPromotions, "p1", {{"nom", "Été solaire"}});
    Promotion editee = vue;
    editee.valeurRemise = 15;
    RecordPatchSession session;
    // Between vue and editee only the discount differs, so 15 is sent and the name stored
    // meanwhile is left as it is.
    tavrin::testing::offGuiThread([&] { promotions.enregistrer(vue, editee, session); });
    auto p = service->getPromotionById("p1");
    EXPECT_EQ(p->nom, "Été solaire");
    EXPECT_DOUBLE_EQ(p->valeurRemise, 15);

    // The list's switch, from the copy it showed, sends the flag alone.
    ailleurs(b, patch_collections::kPromotions, "p1", {{"valeurRemise", 20}});
    RecordPatchSession bascule;
    // By now vue is behind on both the name and the discount; the checks below expect 20 and "Été
    // solaire" to outlast the switch.
    tavrin::testing::offGuiThread([&] { promotions.basculer(vue, false, bascule); });
    p = service->getPromotionById("p1");
    EXPECT_FALSE(p->actif);
    EXPECT_DOUBLE_EQ(p->valeurRemise, 20);
    EXPECT_EQ(p->nom, "Été solaire");
}

}  // namespace
}  // namespace tavrin::catalogue
