/*
 * Drives the promotion form through its named child widgets and its own methods, then checks what
 * the database service holds, what the message bar says and which articles are listed or ticked.
 * SetUp seeds two families, three categories and four articles, and each test opens its form over
 * that data. A refusal can be read as soon as save() returns, while a stored promotion needs
 * settle() first, because the write finishes in the background. Time stands still unless a test
 * moves the clock, so dates and stamps are compared exactly.
 */
#include "features/catalogue/screens/promotion_form_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>

#include "features/catalogue/screens/article_check_list.h"
#include "features/catalogue/screens/promotion_screens_test_fixture.h"

namespace tavrin::catalogue {
namespace {

using namespace std::chrono_literals;

class PromotionFormTest : public testing::PromotionScreensTest {
protected:
    void SetUp() override {
        // Comes first because it installs the held clock that now() reads below.
        PromotionScreensTest::SetUp();
        const DateTime t = now();
        service->addFamille(Famille{.id = "fam-boissons", .code = "BOI", .nom = "Boissons", .createdAt = t, .updatedAt = t});
        service->addFamille(Famille{.id = "fam-snack", .code = "SNA", .nom = "Snacks", .createdAt = t, .updatedAt = t});
        // Two categories share the drinks family and one sits in the other, so filtering by family
        // and by category give different lists.
        service->addCategorie(Categorie{.id = "cat-soda", .familleId = "fam-boissons", .code = "SOD", .nom = "Sodas",
                                        .createdAt = t, .updatedAt = t});
        service->addCategorie(Categorie{.id = "cat-jus", .familleId = "fam-boissons", .code = "JUS", .nom = "Jus",
                                        .createdAt = t, .updatedAt = t});
        service->addCategorie(Categorie{.id = "cat-chips", .familleId = "fam-snack", .code = "CHI", .nom = "Chips",
                                        .createdAt = t, .updatedAt = t});
        article("art-cola", "cat-soda", "COLA", "Cola");
        article("art-orange", "cat-jus", "JOR", "Jus d'orange");
        article("art-chips", "cat-chips", "CHP", "Chips sel");
        // Inactive on purpose: the form lists three articles although four are stored.
        article("art-old", "cat-soda", "OLD", "Ancien soda", false);
    }
    void article(const std::string& id, const std::string& cat, const std::string& code, const std::string& nom,
                 bool actif = true) {
        Article a{.id = id, .categorieId = cat, .code = code, .nom = nom, .prixVente = 500};
        a.actif = actif;
        a.createdAt = a.updatedAt = now();
        service->addArticle(a);
    }
    // The name must be that of a QLineEdit inside the form, as the found pointer is used directly.
    static void set(PromotionFormScreen& f, const char* name, const QString& text) {
        f.findChild<QLineEdit*>(name)->setText(text);
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the helper emits it to stand in for the click. A failed ASSERT_GE leaves this helper, not
    // the calling test.
    static void chooseCombo(PromotionFormScreen& f, const char* name, const QString& label) {
        auto* c = f.findChild<QComboBox*>(name);
        const int i = c->findText(label);
        ASSERT_GE(i, 0) << label.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // A hidden label counts as no error and gives an empty string, so text left in it from earlier
    // does not matter.
    static QString error(PromotionFormScreen& f) {
        auto* l = f.findChild<QLabel*>("valeurError");
        return l->isVisibleTo(&f) ? l->text() : QString();
    }
    static QStringList shown(PromotionFormScreen& f) {
        QStringList out;
        for (const auto& id : f.filteredArticleIds()) out << QString::fromStdString(id);
        return out;
    }
    // Without a promotion the form creates, with one it edits. open() settles before returning, so
    // the article rows can be ticked at once.
    std::unique_ptr<PromotionFormScreen> form(std::optional<Promotion> p = std::nullopt) {
        return open<PromotionFormScreen>(std::move(p));
    }
};

// Whether a value is accepted depends on the discount type: 100.5 is refused as a percentage while
// 5000 passes as a fixed amount. Both a decimal comma and a space between thousands are accepted.
TEST_F(PromotionFormTest, TheDiscountValueIsChecked) {
    const struct {
        bool pourcentage;
        const char* text;
        const char* error;
    } cases[] = {
        {true, "100", ""},
        {true, "100.5", "Le pourcentage ne peut pas dépasser 100%"},
        {false, "5000", ""},
        {true, "0", "Veuillez entrer une valeur positive"},
        {true, "-3", "Le nombre ne peut pas être négatif"},
        {true, "12,5", ""},
        {false, "1 500", ""},
        {false, "abc", "Nombre invalide : écrivez par exemple 1 250 000 ou 2,5"},
        {true, "", "Veuillez entrer une valeur"},
    };
    // Stored promotions pile up across the cases, so this counts how many the service should hold
    // so far.
    int saved = 0;
    for (const auto& c : cases) {
        auto f = form();
        set(*f, "nomController", "Soldes");
        f->findChild<QRadioButton*>(c.pourcentage ? "typePourcentage" : "typeMontantFixe")->setChecked(true);
        set(*f, "valeurRemiseController", q(c.text));
        // One article is ticked so that an empty selection cannot be what stops the save.
        f->articleList()->toggleRow(0);
        f->save();
        settle();
        EXPECT_EQ(error(*f), q(c.error)) << c.text;
        // An empty expected error means the save went through. After "100" the count is 1, it
        // stays 1 after the refused "100.5", and it ends at 4.
        if (!*c.error) ++saved;
        EXPECT_EQ(service->getPromotions().size(), std::size_t(saved)) << c.text;
    }
    const auto stored = service->getPromotions();
    // Searches the whole list, so the test does not depend on the order in which promotions are
    // returned.
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const Promotion& p) { return p.valeurRemise == 100.0; }));
}

TEST_F(PromotionFormTest, ANewPromotionRunsThirtyDaysAndPickedDaysCoverWholeDays) {
    auto f = form();
    EXPECT_EQ(f->dateDebut(), DateTime::local(2026, 3, 10, 14, 30));
    // Thirty days after 10 March is 9 April, at the same time of day.
    EXPECT_EQ(f->dateFin(), DateTime::local(2026, 4, 9, 14, 30));

    // The end becomes the last instant of 9 March, still before the start on 10 March at 14:30, so
    // the save must be refused.
    f->pickDate(false, 2026, 3, 9);
    set(*f, "nomController", "Un jour");
    set(*f, "valeurRemiseController", "10");
    f->articleList()->toggleRow(0);
    f->save();
    EXPECT_EQ(bar(f.get()), q("La date de début doit être avant la date de fin"));
    EXPECT_TRUE(service->getPromotions().empty());

    f->pickDate(true, 2026, 3, 12);
    f->pickDate(false, 2026, 3, 12);
    // A picked day replaces the time of day as well: the 14:30 of the default start is gone.
    EXPECT_EQ(f->dateDebut(), DateTime::local(2026, 3, 12));
    EXPECT_EQ(f->dateFin(), DateTime::local(2026, 3, 12, 23, 59, 59, 999, 999));
    bool done = false;
    QObject::connect(f.get(), &PromotionFormScreen::finished, [&](bool saved) { done = saved; });
    f->save();
    settle();
    EXPECT_TRUE(done);
    const auto stored = service->getPromotions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].createdBy, "u-admin");
    EXPECT_FALSE(stored[0].groupePrixIds);
    EXPECT_FALSE(stored[0].id.empty());

    // In force the whole picked day, and only then.
    for (const auto& [at, inForce] : {std::pair{DateTime::local(2026, 3, 11, 23, 59, 59), false},
                                      {DateTime::local(2026, 3, 12), true},
                                      {DateTime::local(2026, 3, 12, 23, 59, 59, 999), true},
                                      {DateTime::local(2026, 3, 13), false}}) {
        // Both bounds belong to the period. It ends at 23:59:59.999999 on the 12th, so midnight on
        // the 13th, one microsecond later, is already outside.
        clock->set(at);
        EXPECT_EQ(promotions->getPromotionsActives().size(), inForce ? 1u : 0u) << at.toIso8601String();
    }
}

TEST_F(PromotionFormTest, EditingKeepsWhatTheFormDoesNotShow) {
    const DateTime t = now();
    Promotion p = promo("promo-1", t - 24h, t + 24h);
    p.valeurRemise = 20;
    p.createdBy = "u-old";
    p.createdByName = "Ancien";
    p.groupePrixIds = std::vector<std::string>{"grp-vip"};
    p.articleIds = {"art-old", "art-cola"};  // the first has become inactive
    // The record must be in the database before the edit, since a save there changes a stored
    // promotion instead of adding one.
    service->savePromotion(p);
    // Moves the save to 15:30, so the new updatedAt cannot be mistaken for a stamp the promotion
    // already had.
    clock->advance(1h);

    auto f = form(p);
    EXPECT_EQ(f->findChild<QLineEdit*>("valeurRemiseController")->text(), "20");
    // The title counts the selection, not the visible ticks: art-old is counted although the list
    // leaves it out.
    EXPECT_EQ(f->findChild<QLabel*>("articlesTitle")->text(), q("Articles concernés (2 sélectionnés)"));
    EXPECT_EQ(f->filteredArticleIds().size(), 3u) << "only active articles are listed";
    // A save sends what changed: the rate here, with the editor's stamps.
    f->findChild<QLineEdit*>("valeurRemiseController")->setText("25");
    f->save();
    settle();
    const auto stored = *service->getPromotionById("promo-1");
    EXPECT_DOUBLE_EQ(stored.valeurRemise, 25);
    EXPECT_EQ(stored.createdAt, p.createdAt);
    EXPECT_EQ(stored.createdBy, "u-old");
    EXPECT_EQ(stored.createdByName, "Ancien");
    EXPECT_EQ(stored.groupePrixIds, p.groupePrixIds);
    // The unlisted article keeps its place at the front; rebuilding the selection from the visible
    // rows would lose it.
    EXPECT_EQ(stored.articleIds, p.articleIds);
    EXPECT_EQ(stored.updatedBy, "u-admin");
    EXPECT_EQ(stored.updatedByName, "Ada Admin");
    EXPECT_EQ(stored.updatedAt, now());
    EXPECT_EQ(bar(f.get()), q("Promotion modifiée avec succès"));
}

TEST_F(PromotionFormTest, FamiliesNarrowTheListAndSelectAllKeepsOrder) {
    auto f = form();
    chooseCombo(*f, "familleCombo", "Boissons");
    EXPECT_EQ(shown(*f), (QStringList{"art-cola", "art-orange"}));
    auto* categories = f->findChild<QComboBox*>("categorieCombo");
    EXPECT_EQ(categories->count(), 3);  // "Toutes les catégories", Sodas, Jus
    chooseCombo(*f, "categorieCombo", "Jus");
    EXPECT_EQ(shown(*f), (QStringList{"art-orange"}));
    // "Jus" is still chosen here. Were it kept, no article would match both that category and the
    // snack family.
    chooseCombo(*f, "familleCombo", "Snacks");
    EXPECT_EQ(categories->currentText(), q("Toutes les catégories")) << "a family change clears the category";
    EXPECT_EQ(shown(*f), (QStringList{"art-chips"}));

    f->findChild<QPushButton*>("selectAllButton")->click();
    chooseCombo(*f, "familleCombo", "Boissons");
    f->findChild<QPushButton*>("selectAllButton")->click();
    // Selecting all adds the listed articles after those already chosen, so the chips ticked under
    // the other family stay first.
    EXPECT_EQ(f->selection(), (std::vector<std::string>{"art-chips", "art-cola", "art-orange"}));
    EXPECT_EQ(f->findChild<QLabel*>("articlesTitle")->text(), q("Articles concernés (3 sélectionnés)"));
    f->articleList()->toggleRow(0);  // untick the cola
    EXPECT_EQ(f->selection(), (std::vector<std::string>{"art-chips", "art-orange"}));
    f->findChild<QPushButton*>("deselectAllButton")->click();
    EXPECT_TRUE(f->selection().empty()) << "articles of other families go too";

    set(*f, "searchField", "zzz");
    EXPECT_TRUE(f->findChild<QLabel*>("aucunArticle")->isVisibleTo(f.get()));
    set(*f, "searchField", "");
    chooseCombo(*f, "familleCombo", "Toutes les familles");
    set(*f, "searchField", "jor");  // by code
    // The name "Jus d'orange" does not contain "jor"; the match comes from the code JOR, whatever
    // the case.
    EXPECT_EQ(shown(*f), (QStringList{"art-orange"}));
    f->articleList()->toggleRow(0);
    EXPECT_EQ(f->findChild<QLabel*>("articlesTitle")->text(), q("Articles concernés (1 sélectionné)"));

    // A refresh reloads the lists and keeps what was typed and ticked.
    set(*f, "nomController", "Soldes");
    service->addArticle(Article{.id = "art-new", .categorieId = "cat-soda", .code = "NEW", .nom = "Nouveau",
                                .createdAt = now(), .updatedAt = now()});
    bumpRefresh();
    EXPECT_EQ(f->findChild<QLineEdit*>("nomController")->text(), "Soldes");
    EXPECT_EQ(f->selection(), (std::vector<std::string>{"art-orange"}));
    set(*f, "searchField", "");
    // The three active articles of the set-up plus the one added before the refresh.
    EXPECT_EQ(f->filteredArticleIds().size(), 4u);
    f->findChild<QScrollArea*>()->ensureWidgetVisible(f->articleList());
    EXPECT_LE(f->minimumSizeHint().width(), 1280);
    EXPECT_LE(f->minimumSizeHint().height(), 800);
    shot(f.get(), "promotion_form");
}

TEST_F(PromotionFormTest, NoArticleOrNoRightStoresNothing) {
    auto f = form();
    set(*f, "nomController", "Soldes");
    set(*f, "valeurRemiseController", "10");
    f->save();
    EXPECT_EQ(bar(f.get()), q("Veuillez sélectionner au moins un article"));
    // The user changes while the form is open, so this checks that the right is tested when
    // saving, not just when opening.
    users->setCurrentUser(users::User{.id = "u-v", .username = "vic", .firstName = "Vic", .lastName = "Vente"});
    f->articleList()->toggleRow(0);
    f->save();
    EXPECT_EQ(bar(f.get()), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(service->getPromotions().empty());
    // A refused save must not leave the form marked as saving.
    EXPECT_FALSE(f->isSaving());
}

}  // namespace
}  // namespace tavrin::catalogue
