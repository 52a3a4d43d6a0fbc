/*
 * Drives the article form against a temporary database, with a fixture that builds the services
 * and lends them to the form. open() shows a form and waits for its loads; a test then acts
 * through the controls or the public methods and reads the outcome from the form or from the
 * database. Work started by the form ends later, so settle() stands between an action of that kind
 * and its check. Dialogs block until answered, so quandDialogue() registers the answer before the
 * call that opens one. A second open() destroys the first form, and references to it must not be
 * used afterwards.
 */
#include "features/catalogue/screens/article_form_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/widgets/number_field.h"

#include <httplib.h>

#include <fstream>
#include <memory>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/catalogue/screens/prix_form_dialog.h"
#include "features/catalogue/widgets/image_picker_box.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/users/services/user_service.h"
#include "platform/plugins/secure_key_store.h"
#include "stock_entered.h"
#include "when_modal.h"

namespace tavrin::testing {
namespace {

using namespace catalogue;

// A fixed instant, so the stored rows do not depend on the clock.
const DateTime kOuvertureForm = DateTime::utc(2026, 3, 1, 10);

class ArticleFormScreenTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the services below are built on its database.
        DatabaseServiceTest::SetUp();
        parametres = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        // The id "u1" is the one the tests pass to setEmplacementActif(), which ties the working
        // location to the user the form runs for. Being an administrator lets this user save; the
        // refusal test swaps in a user without that flag.
        users::User admin;
        admin.id = "u1";
        admin.firstName = "Awa";
        admin.lastName = "Diallo";
        admin.isAdmin = true;
        users->setCurrentUser(admin);
        entrepots = std::make_unique<stocks::EntrepotService>(*service);
        emplacements = std::make_unique<stocks::EmplacementService>(*service);
        prix = std::make_unique<stocks::ArticleEntrepotService>(*service);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*service);
        sessionOwner = std::make_unique<EmplacementSessionService>(*service);
        // article() refers to this category and several tests select it, so it is stored up front.
        categorie("cat1", "Fruits");
    }
    void TearDown() override {
        // The form goes before the services it borrows. The openers are static and may capture
        // this fixture, so they are emptied too, or the next test's form could call into a
        // destroyed object.
        screen.reset();
        ArticleFormScreen::setVarianteFormOpener({});
        ArticleFormScreen::setCategorieFormOpener({});
        // Widgets given up with deleteLater() are destroyed here, while the database is still
        // open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DatabaseServiceTest::TearDown();
    }
    // The new form is built before the assignment destroys the old one, so both exist for a
    // moment. The suppliers service is left null while the others are given, which by the rule of
    // ArticleFormServices means suppliers are not read.
    ArticleFormScreen& open(std::optional<Article> a = std::nullopt, QSize size = {1280, 800}) {
        screen = std::make_unique<ArticleFormScreen>(
            a, std::nullopt,
            ArticleFormServices{.db = service.get(),
                                .users = users.get(),
                                .parametres = parametres.get(),
                                .entrepots = entrepots.get(),
                                .emplacements = emplacements.get(),
                                .session = sessionOwner.get(),
                                .prixEntrepot = prix.get(),
                                .compta = compta.get(),
                                .images = images.get(),
                                .refreshCounter = &refresh});
        screen->resize(size);
        screen->show();
        settle();
        return *screen;
    }
    void settle() {
        ArticleFormScreen::waitForTests();
        QApplication::processEvents();
        // processEvents() can leave deferred deletions pending when no event loop is running, and
        // findChild() would then still return widgets of rows already replaced. Delivering the
        // deletions by hand removes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class W = QWidget>
    W* find(const char* name) {
        // Gives null when no descendant has both that name and that type, which tests use to check
        // that a control is absent. Hidden widgets are found as well, so a result says nothing
        // about visibility.
        return screen->findChild<W*>(name);
    }
    void categorie(const std::string& id, const std::string& nom) {
        service->addCategorie(Categorie{.id = id, .familleId = "f1", .code = id, .nom = nom});
    }
    Article article(const std::string& id, double prixVente = 1500) {
        Article a{.id = id, .categorieId = "cat1", .code = "PDT000001", .nom = "Pomme", .prixAchat = 1000,
                  .prixVente = prixVente, .createdAt = kOuvertureForm, .updatedAt = kOuvertureForm, .createdBy = "u0", .createdByName = "X"};
        service->addArticle(a);
        // Returns the row as read back from the database, so a form opens on what is stored rather
        // than on the local value.
        return *service->getArticleById(id);
    }
    void entrepot(const std::string& id, const std::vector<std::string>& noms) {
        service->addEntrepot(stocks::Entrepot{.id = id, .nom = "Entrepôt " + id, .code = id});
        // Runs before the named locations are added, so it touches only what addEntrepot() brought
        // along; placed after them, it would deactivate them too.
        for (auto e : service->getEmplacements())
            if (e.entrepotId == id) {  // the warehouse's own default location stays out of the way
                e.actif = false;
                service->updateEmplacement(e);
            }
        for (const auto& nom : noms) {
            stocks::Emplacement e;
            // Ids join the warehouse and the name: entrepot("W1", {"A"}) gives "W1-A", the form in
            // which tests look locations up.
            e.id = id + "-" + nom;
            e.entrepotId = id;
            e.nom = nom;
            e.createdAt = kOuvertureForm;
            service->addEmplacement(e);
        }
    }
    void groupe(const std::string& id, double remise = 0) {
        clients::Groupe g;
        g.id = id;
        g.nom = "Groupe " + id;
        g.remiseDefaut = remise;
        g.createdAt = kOuvertureForm;
        g.updatedAt = kOuvertureForm;
        service->addGroupe(g);
    }
    QString texte(const char* name) { return find<QLineEdit>(name)->text(); }
    std::vector<QString> textesDe(const char* name) {
        settle();
        std::vector<QString> out;
        // isVisibleTo() asks whether the label shows within the form, so labels in a hidden
        // section are left out of the result.
        for (auto* l : screen->findChildren<QLabel*>(name))
            if (l->isVisibleTo(screen.get())) out.push_back(l->text());
        return out;
    }

    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> parametres;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<stocks::EntrepotService> entrepots;
    std::unique_ptr<stocks::EmplacementService> emplacements;
    std::unique_ptr<stocks::ArticleEntrepotService> prix;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    // Can be built with the fixture itself because it needs only the preferences, the connection
    // and the directory, not the database that SetUp() relies on.
    std::unique_ptr<ImageSyncService> images =
        std::make_unique<ImageSyncService>(ImageSyncService::Options{.preferences = &prefs, .connection = &connection,
                                                                     .documentsDirectory = dir.path()});
    std::unique_ptr<EmplacementSessionService> sessionOwner;
    PostedValueNotifier<int> refresh{0};
    // Declared last and so destroyed first, ahead of the services it points to, even if TearDown()
    // did not reset it.
    std::unique_ptr<ArticleFormScreen> screen;
};

TEST_F(ArticleFormScreenTest, OpeningReadsTheDefaultsTheArticleAndTheWorkingWarehouse) {
    // No settings loaded: VAT 20, "pièce", zeros, every switch off but "actif".
    open();
    EXPECT_EQ(texte("tvaField"), "20");
    EXPECT_EQ(texte("uniteField"), "pièce");
    EXPECT_EQ(texte("prixVenteField"), "0");
    EXPECT_EQ(texte("pointsField"), "0");
    EXPECT_TRUE(find<QCheckBox>("actifSwitch")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("variantesSwitch")->isChecked());
    EXPECT_EQ(find<QLabel>("title")->text(), "Nouvel article");
    EXPECT_EQ(find<QPushButton>("saveButton")->text(), "Créer");

    // Settings loaded: their VAT rate; an edited article shows its own prices.
    parametres->chargerParametres();
    open();
    // The rate is shown with a decimal comma, the way the field also reads it.
    EXPECT_EQ(texte("tvaField"), "19,25");
    entrepot("W1", {"Rayon 10", "Rayon 2"});
    // Comes after the warehouse is stored, because the next line looks up one of its locations and
    // dereferences the result. The working location is in turn set before the form opens and reads
    // it.
    emplacements->initialize();
    sessionOwner->setEmplacementActif("u1", *emplacements->getEmplacementById("W1-Rayon 10"));
    const auto a = article("a1");
    entrerAuStock(*service, "a1", "W1-Rayon 10", 12);
    open(a);
    // The character between 1 and 500 is a narrow no-break space, the thousands separator of the
    // price fields; an ordinary space here would not match.
    EXPECT_EQ(texte("prixVenteField"), "1\u202F500");
    EXPECT_EQ(texte("stockActuelField"), "12");
    EXPECT_EQ(find<QLabel>("title")->text(), "Modifier l'article");
    EXPECT_EQ(find<QLabel>("subtitle")->text(), "PDT000001");
}

// The print zone's choice opens under its own switch, before the pass switch.
TEST_F(ArticleFormScreenTest, ThePrintZoneChoiceOpensUnderItsSwitch) {
    auto& s = open();
    // A real click rather than setChecked(), so the switch is worked the way a user works it.
    QTest::mouseClick(find<QCheckBox>("zoneSwitch"), Qt::LeftButton);
    settle();
    auto* note = find<QLabel>("aucuneZone");
    ASSERT_TRUE(note->isVisibleTo(&s));
    // The widgets may have different parents, so their own y values cannot be compared; mapping
    // them to the form gives one common origin.
    const auto haut = [&](QWidget* w) { return w->mapTo(&s, QPoint(0, 0)).y(); };
    EXPECT_GT(haut(note), haut(find<QCheckBox>("zoneSwitch")));
    EXPECT_LT(haut(note), haut(find<QCheckBox>("passSwitch")));
}

TEST_F(ArticleFormScreenTest, LeavesInNaturalOrderAndAnotherArticleReloadsEverything) {
    entrepot("W1", {"Rayon 10", "Rayon 2"});
    emplacements->initialize();
    sessionOwner->setEmplacementActif("u1", *emplacements->getEmplacementById("W1-Rayon 10"));
    auto& s = open();
    const auto feuilles = s.leafEmplacements(std::string("W1"));
    // Only the two named locations count, since the fixture deactivated the warehouse's default
    // one.
    ASSERT_EQ(feuilles.size(), 2u);
    EXPECT_EQ(feuilles[0].nom, "Rayon 2");
    // The working location is "Rayon 10", yet the main location is the first leaf in natural
    // order. Plain text order would put "Rayon 10" first.
    EXPECT_EQ(s.emplacementPrincipalId(), "W1-Rayon 2");

    // A group price and a picture of the first article never reach the second.
    const auto a = article("a1");
    // A price of 700 against the 1500 of a1 shows which article the fields were filled from.
    auto b = article("b1", 700);
    b.image = std::nullopt;
    service->upsertArticleGroupePrix(ArticleGroupePrix{.id = "agp1", .articleId = "a1", .groupePrixId = "G1",
                                                       .groupePrixNom = "G1", .prixVente = 9, .createdAt = kOuvertureForm,
                                                       .updatedAt = kOuvertureForm});
    auto withPicture = a;
    withPicture.image = "https://exemple.com/a.jpg";
    service->updateArticle(withPicture);
    // Read again from the database so that the form opens on the picture just stored.
    open(*service->getArticleById("a1"));
    // Proves that the group price did load; without this check, the empty list after the switch
    // would show nothing.
    EXPECT_EQ(screen->articleGroupesPrix().size(), 1u);
    // The same form is kept on purpose: a new one from open() would start empty and could not
    // carry anything over.
    screen->setArticle(b);
    settle();
    EXPECT_TRUE(screen->articleGroupesPrix().empty());
    EXPECT_FALSE(screen->etat().imagePath);
    EXPECT_EQ(texte("prixVenteField"), "700");
}

TEST_F(ArticleFormScreenTest, ALoadForAPreviousArticleIsDropped) {
    const auto a = article("a1");
    const auto b = article("b1", 700);
    service->upsertArticleGroupePrix(ArticleGroupePrix{.id = "agp1", .articleId = "a1", .groupePrixId = "G1",
                                                       .groupePrixNom = "G1", .prixVente = 9,
                                                       .createdAt = kOuvertureForm, .updatedAt = kOuvertureForm});
    // Built by hand because open() would settle, and the loads of a1 would be applied before the
    // article is changed.
    screen = std::make_unique<ArticleFormScreen>(
        a, std::nullopt,
        ArticleFormServices{.db = service.get(), .users = users.get(), .parametres = parametres.get(),
                            .entrepots = entrepots.get(), .emplacements = emplacements.get(),
                            .session = sessionOwner.get(), .prixEntrepot = prix.get(), .compta = compta.get(),
                            .images = images.get(), .refreshCounter = &refresh});
    screen->show();
    screen->setArticle(b);  // before a's loads came back
    settle();
    // If the late rows of a1 were still applied, the price of group G1 would appear here under b1.
    EXPECT_TRUE(screen->articleGroupesPrix().empty());
    EXPECT_EQ(texte("prixVenteField"), "700");
}

TEST_F(ArticleFormScreenTest, OtherLocationRowsOfferNeitherTheWorkingLocationNorAnotherRowsChoice) {
    entrepot("W1", {"A", "B", "C"});
    emplacements->initialize();
    sessionOwner->setEmplacementActif("u1", *emplacements->getEmplacementById("W1-A"));
    // The settings must be loaded before they can be copied. The copy is changed and stored as a
    // whole, and this happens before open() because the form takes its settings while loading.
    auto g = *([&] {
        parametres->chargerParametres();
        return parametres->parametresGeneraux();
    }());
    g.stocks.gestionStocks = true;
    g.stocks.gestionEntrepots = true;
    parametres->sauvegarderParametresGeneraux(g);
    auto& s = open();
    s.ajouterAutreEmplacement();
    s.ajouterAutreEmplacement();
    settle();
    // The row is looked up anew at each use, since rows may be rebuilt after a choice and a kept
    // pointer could then refer to a deleted widget.
    auto lignes = [&](int i) { return screen->findChild<QWidget*>(QString("autreEmplacement%1").arg(i)); };
    auto choisir = [&](int ligne, const char* combo, const QString& texte) {
        auto* c = lignes(ligne)->findChild<QComboBox*>(combo);
        // Matches on the end of the text, so an item may carry something in front of the name.
        const int k = c->findText(texte, Qt::MatchEndsWith);
        // A failed ASSERT leaves only this lambda, not the test; it also keeps index -1 from being
        // applied.
        ASSERT_GE(k, 0) << texte.toStdString();
        c->setCurrentIndex(k);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is sent by hand.
        emit c->activated(k);
        settle();
    };
    choisir(0, "entrepotCombo", "Entrepôt W1");
    choisir(0, "emplacementCombo", "B");
    choisir(1, "entrepotCombo", "Entrepôt W1");
    auto offerts = [&](int ligne) {
        std::vector<QString> out;
        auto* c = lignes(ligne)->findChild<QComboBox*>("emplacementCombo");
        for (int k = 0; k < c->count(); ++k) out.push_back(c->itemText(k));
        return out;
    };
    // The working location is A and row 0 holds B, which leaves C for row 1. Row 0 still lists its
    // own B, as its current choice must stay selectable, along with the free C.
    EXPECT_EQ(offerts(1), (std::vector<QString>{"C"}));
    EXPECT_EQ(offerts(0), (std::vector<QString>{"B", "C"}));
}

TEST_F(ArticleFormScreenTest, ABarcodeScanEndsWithALineFeedOrEnter) {
    open();
    auto* field = find<QLineEdit>("codeBarreField");
    field->setText("ABC123");
    // Text set without a line feed is not a scan, so nothing is announced.
    EXPECT_FALSE(MessageBar::of(screen.get())->isShowing());
    field->setText("ABC123\n");
    EXPECT_EQ(field->text(), "ABC123");
    // The code has six characters, so the cursor stands at the end once the line feed is removed.
    EXPECT_EQ(field->cursorPosition(), 6);
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Code-barres scanné\nABC123");
    // Closed so that the Enter case below starts without a message on screen.
    MessageBar::of(screen.get())->dismiss();

    field->clear();
    field->setFocus();
    QTest::keyClicks(field, "XY-9");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "XY-9");
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Code-barres scanné\nXY-9");
    // The event is built by hand so that its text is "é" whatever the keyboard layout. sendEvent()
    // delivers it at once, which is why an object on the stack will do.
    QKeyEvent accent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("é"));
    QApplication::sendEvent(field, &accent);
    QTest::keyClicks(field, "!");  // refused characters are dropped
    EXPECT_EQ(field->text(), "XY-9");
    // A pasted code keeps its good characters: only the disallowed one goes.
    field->clear();
    // insert() adds at the cursor as a paste does. Here both the space and the # are dropped,
    // which leaves the thirteen digits.
    field->insert("4006 381#333931");
    EXPECT_EQ(field->text(), "4006381333931");
}

TEST_F(ArticleFormScreenTest, ThePriceFieldsCarryTheirUnitAsASuffix) {
    open();
    const auto labelled = [this](const char* text) {
        // Compares the whole text, so a label that also carried the unit, such as a currency in
        // brackets, would not count.
        for (auto* l : screen->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(text)) return true;
        return false;
    };
    EXPECT_TRUE(labelled("Prix d'achat *"));
    EXPECT_TRUE(labelled("Prix de vente *"));
    EXPECT_TRUE(labelled("TVA"));
    // The suffix is searched under the field itself, so it cannot be mistaken for that of a
    // neighbouring field.
    EXPECT_EQ(find<QLineEdit>("prixAchatField")->findChild<QLabel*>("suffix")->text(), "FCFA");
    EXPECT_EQ(find<QLineEdit>("prixVenteField")->findChild<QLabel*>("suffix")->text(), "FCFA");
    EXPECT_EQ(find<QLineEdit>("tvaField")->findChild<QLabel*>("suffix")->text(), "%");
}

TEST_F(ArticleFormScreenTest, ANewCategorySelectsItAndCancellingKeepsTheChoice) {
    categorie("cat0", "Boissons");
    auto& s = open();
    s.selectCategorie("cat1");
    ArticleFormScreen::setCategorieFormOpener([](QWidget*) { return false; });
    // This value is not a category id: it is the list entry that opens the category dialog, and it
    // must never end up as the selected category.
    s.selectCategorie("__create_categorie__");
    EXPECT_EQ(s.selectedCategorieId(), "cat1");
    // The opener has to store the category before it answers true, because that answer makes the
    // form read the list again.
    ArticleFormScreen::setCategorieFormOpener([this](QWidget*) {
        categorie("cat_new", "Alcools");  // sorts before the others
        return true;
    });
    s.selectCategorie("__create_categorie__");
    settle();
    // "Alcools" sorts ahead of "Boissons" and "Fruits" and shifts their positions, so a selection
    // kept by index would land on the wrong category.
    EXPECT_EQ(s.selectedCategorieId(), "cat_new");
    EXPECT_EQ(find<QComboBox>("categorieCombo")->currentText(), "Alcools");
}

TEST_F(ArticleFormScreenTest, VariantsOffAsksBeforeDroppingThemAndThePickerOffersUnusedDefinitions) {
    // Four definitions, so that after two are used more than one is left to offer.
    for (const char* id : {"V1", "V2", "V3", "V4"})
        service->addVariante(Variante{.id = id, .nom = std::string("Taille ") + id, .createdAt = kOuvertureForm, .updatedAt = kOuvertureForm});
    auto& s = open();
    s.setHasVariantes(true);
    EXPECT_EQ(texte("prixAchatField"), "0");
    for (const char* id : {"V1", "V2"}) {
        // Registered before the picker is asked for: showVarianteSelectorDialog() first reads the
        // definitions on the worker, and the dialog can open only once that result is applied. A
        // new handler is registered for each dialog.
        quandDialogue("varianteSelectorDialog", [id](QWidget* d) {
            d->findChild<QPushButton*>(QString("use_") + id)->click();
        });
        s.showVarianteSelectorDialog();
        settle();
    }
    // create_new goes through the variant form; its answer is appended.
    ArticleFormScreen::setVarianteFormOpener([](QWidget*, const VarianteFormRequest& r) {
        EXPECT_FALSE(r.prixAchat);  // "0" hands no price
        EXPECT_EQ(r.tva, 20);
        // The share of stock is a fraction: 0.5 is what the form later shows as 50%.
        return std::optional(ArticleVariante{.id = "av3", .varianteId = "V3", .varianteNom = "Taille V3",
                                             .stockLieAuProduit = true, .pourcentageStock = 0.5});
    });
    // Filled from inside the dialog handler through a reference, so it has to live until the
    // dialog was answered.
    std::vector<QString> offerts;
    quandDialogue("varianteSelectorDialog", [&](QWidget* d) {
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->objectName().startsWith("use_")) offerts.push_back(b->objectName());
        // Clicked after the names were collected, since this ends the dialog and destroys its
        // buttons.
        d->findChild<QPushButton*>("creerButton")->click();
    });
    s.showVarianteSelectorDialog();
    settle();
    // V1 and V2 were taken in the loop, so only the two others are offered.
    EXPECT_EQ(offerts, (std::vector<QString>{"use_V3", "use_V4"}));
    ASSERT_EQ(s.variantes().size(), 3u);
    // One text for three variants: only the one from the variant form is linked to the product's
    // stock.
    EXPECT_EQ(textesDe("stockLie"), (std::vector<QString>{"Stock lié: 50% du produit"}));

    quandDialogue("supprimerVariantesDialog", [](QWidget* d) {
        EXPECT_EQ(static_cast<QMessageBox*>(d)->text(),
                  "Vous avez 3 variante(s) configurée(s). Décocher cette option supprimera toutes les variantes.");
        // The button is found by its French text, so a change of that wording has to be made here
        // too.
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "Annuler") b->click();
    });
    s.setHasVariantes(false);
    EXPECT_EQ(s.variantes().size(), 3u);
    // The switch has to return to checked after a cancel, otherwise it would contradict the three
    // variants still held.
    EXPECT_TRUE(find<QCheckBox>("variantesSwitch")->isChecked());
}

TEST_F(ArticleFormScreenTest, TheGroupGridShowsThreeThenAllAndTheDefaultDiscounts) {
    // The discounts cover three cases of the label: 15 is shown as is, 7.6 is rounded to 8, and 0
    // counts as no discount, so the label says that no price is set.
    groupe("G1", 15);
    groupe("G2", 7.6);
    groupe("G3", 0);
    open();
    EXPECT_EQ(textesDe("groupePrixTexte"),
              (std::vector<QString>{"Remise par défaut: 15%", "Remise par défaut: 8%", "Prix non défini"}));
    // Three groups fit in the grid, so there is nothing more to show and no button.
    EXPECT_FALSE(find("voirPlusButton"));
    groupe("G4");
    groupe("G5");
    // A new form is opened so that it reads the two added groups. With five groups, three are
    // shown and the button counts the other two.
    auto& s = open();
    EXPECT_EQ(textesDe("groupePrixTexte").size(), 3u);
    ASSERT_TRUE(find<QPushButton>("voirPlusButton"));
    EXPECT_EQ(find<QPushButton>("voirPlusButton")->text(), "Voir plus (2 autres)");
    find<QPushButton>("voirPlusButton")->click();
    settle();
    EXPECT_EQ(textesDe("groupePrixTexte").size(), 5u);

    // A price set in the form stays when a group is created.
    quandDialogue("prixFormDialog", [](QWidget* d) {
        d->findChild<QLineEdit*>("prixField")->setText("12.5");
        d->findChild<QPushButton*>("enregistrerButton")->click();
    });
    // No settle() is needed before the checks: the dialog is answered while this call runs.
    s.editGroupePrix(s.groupes()[0]);
    ASSERT_EQ(s.articleGroupesPrix().size(), 1u);
    EXPECT_EQ(s.articleGroupesPrix()[0].prixVente, 12.5);
    quandDialogue("nouveauGroupeDialog", [](QWidget* d) {
        d->findChild<QLineEdit*>("groupeNomField")->setText("VIP");
        d->findChild<QPushButton*>("creerGroupeButton")->click();
    });
    // The dialog has a button of the same name. This lookup comes before the dialog exists, so it
    // finds the one on the form.
    auto* creer = screen->findChild<QPushButton*>("creerGroupeButton");
    creer->click();
    settle();
    // Five stored groups and the new "VIP" make six.
    EXPECT_EQ(s.groupes().size(), 6u);
    EXPECT_EQ(s.articleGroupesPrix().size(), 1u);
}

TEST_F(ArticleFormScreenTest, ThePriceDialogReadsACommaOrAPoint) {
    clients::Groupe g;
    g.id = "G1";
    g.nom = "VIP";
    {
        PrixFormDialog d(std::nullopt, g, service.get());
        // The group passed in exists only in memory; the tip depends on what the database holds,
        // and no group was stored.
        EXPECT_TRUE(d.findChild<QLabel*>("groupesTip")->isVisibleTo(&d));  // no group stored
        // Trailing text makes the whole entry invalid. It is not read as 12.5 with the rest
        // ignored, and no answer is left behind.
        d.findChild<QLineEdit*>("prixField")->setText("12,5 F");
        d.save();
        EXPECT_EQ(d.findChild<QLabel*>("prixError")->text(), "Prix invalide");
        EXPECT_FALSE(d.answer());
        d.findChild<QLineEdit*>("prixField")->setText("12,5");
        d.save();
        ASSERT_TRUE(d.answer());
        EXPECT_EQ(d.answer()->prix, 12.5);
        // No label was typed: it comes from the name of the group.
        EXPECT_EQ(d.answer()->libelle, "VIP");
    }
    // An end date alone is enough for the price to open as a promotion; the missing start date is
    // shown as optional.
    PrixFormDialog fin(Prix{.libelle = "VIP", .prix = 10, .groupeId = "G1", .dateFin = DateTime::local(2026, 3, 5)}, g,
                       service.get());
    EXPECT_TRUE(fin.findChild<QCheckBox*>("promotionSwitch")->isChecked());
    EXPECT_EQ(fin.dateDebutText(), "Optionnel");
    EXPECT_EQ(fin.dateFinText(), "05/03/2026");
    // Switching the promotion off and on again clears the end date, so a former period does not
    // come back unnoticed.
    fin.setPromotion(false);
    fin.setPromotion(true);
    EXPECT_EQ(fin.dateFinText(), "Optionnel");
}

TEST_F(ArticleFormScreenTest, PricesStackAtFourHundredEightyAndFieldsRefuseABadPrice) {
    EXPECT_FALSE(ArticleFormScreen::prixEnLignePour(480));
    EXPECT_TRUE(ArticleFormScreen::prixEnLignePour(481));
    auto& s = open(std::nullopt, {1280, 800});
    EXPECT_TRUE(s.prixEnLigne());
    // This destroys the form that s refers to, so the test goes on with screen.
    open(std::nullopt, {500, 800});
    EXPECT_FALSE(screen->prixEnLigne());

    screen->selectCategorie("cat1");
    find<QLineEdit>("nomField")->setText("Pomme");
    find<QLineEdit>("prixVenteField")->setText("12,5 F");
    screen->save();
    settle();
    EXPECT_EQ(find<QLabel>("prixVenteError")->text(), "Prix invalide");
    // The message alone would not prove the refusal; the empty catalogue shows that nothing was
    // stored.
    EXPECT_TRUE(service->getArticles().empty());
}

// The rate, count and quantity inputs of the form read as typed, or say why
// under the field and keep the article unsaved: loyalty points "1 000" are
// 1 000, never 0.
TEST_F(ArticleFormScreenTest, TypedNumbersAreStoredOrRefusedAtTheirField) {
    struct Saisie {
        const char* champ;
        const char* texte;
        std::optional<double> stocke;  // none: refused
    };
    // The same text can be good for one field and not for another: "2,5" is refused as loyalty
    // points, which are whole numbers, and accepted as a minimum stock. Grouping spaces and a
    // decimal comma are read together, so "1 250,50" gives 1250.5.
    const Saisie cas[] = {
        {"pointsField", "1 000", 1000},     {"pointsField", "2,5", std::nullopt}, {"pointsField", "1 250.000", std::nullopt},
        {"pointsField", "-3", std::nullopt}, {"pointsField", "abc", std::nullopt}, {"tvaField", "19,25", 19.25},
        {"tvaField", "132.000", std::nullopt}, {"tvaField", "150", std::nullopt},   {"stockMinField", "2,5", 2.5},
        {"stockMinField", "1 250,50", 1250.5}, {"stockMinField", "abc", std::nullopt},
    };
    for (const Saisie& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " " + c.texte);
        // Earlier cases may have stored an article. Clearing them lets the checks below count
        // exactly the result of this one.
        for (const auto& a : service->getArticles()) service->deleteArticle(a.id);
        open();
        // The category, name and price are valid, so only the field under test can stop the save.
        screen->selectCategorie("cat1");
        find<QLineEdit>("nomField")->setText("Pomme");
        find<QLineEdit>("prixVenteField")->setText("100");
        find<QLineEdit>(c.champ)->setText(QString::fromUtf8(c.texte));
        screen->save();
        settle();
        // The cast gives null if the field is a plain line edit, which would have neither an error
        // nor a shown message to check.
        auto* champ = qobject_cast<NumberField*>(find<QLineEdit>(c.champ));
        ASSERT_TRUE(champ);
        const auto tous = service->getArticles();
        if (!c.stocke) {
            EXPECT_TRUE(tous.empty());
            EXPECT_FALSE(champ->shownMessage().isEmpty());
            auto* message = screen->findChild<QLabel*>(QString::fromUtf8(c.champ) + "Message");
            ASSERT_TRUE(message);
            EXPECT_EQ(message->text(), champ->error()) << "said whole under the field";
            continue;
        }
        ASSERT_EQ(tous.size(), 1u);
        const std::string_view nom(c.champ);
        // Chooses the stored member that belongs to the field. Points are converted to double so
        // that the three share one comparison.
        const double lu = nom == "pointsField" ? static_cast<double>(tous[0].pointsFidelite)
                          : nom == "tvaField"  ? tous[0].tva
                                               : tous[0].stockMinimum;
        // Exact comparison works because the accepted values, such as 19.25 and 1250.5, have an
        // exact binary form.
        EXPECT_EQ(lu, *c.stocke);
    }
}

TEST_F(ArticleFormScreenTest, SavingFromTheFormStoresTheArticleAndClosesOrRefusesWithoutTheRight) {
    entrepot("W1", {"A"});
    entrepot("W2", {"B"});
    entrepots->initialize();
    emplacements->initialize();
    auto& s = open();
    bool ferme = false;
    // Starts false and takes the signal's argument, so it becomes true only when the form closes
    // after a save, not when it is left.
    QObject::connect(&s, &ArticleFormScreen::closed, [&](bool saved) { ferme = saved; });
    s.selectCategorie("cat1");
    find<QLineEdit>("nomField")->setText("Pomme");
    // Typed the French way: grouped thousands and a decimal comma.
    find<QLineEdit>("prixVenteField")->setText("3 800,5");
    find<QLineEdit>("stockActuelField")->setText("5");
    // No working location and two warehouses: the picker asks; W2 is chosen.
    quandDialogue("emplacementSelectionDialog", [](QWidget* d) {
        // Index 1 is the second warehouse, W2. Taking the one that is not first shows that the
        // choice is used rather than a default.
        d->findChild<QComboBox*>("entrepotCombo")->setCurrentIndex(1);
        d->findChild<QPushButton*>("confirmerButton")->click();
    });
    s.save();
    // Checked before settle(), while the save is still under way; afterwards this state could no
    // longer be seen.
    EXPECT_TRUE(s.isSaving());
    EXPECT_FALSE(find<QPushButton>("saveButton")->isEnabled());
    settle();
    EXPECT_TRUE(ferme);
    const auto tous = service->getArticles();
    ASSERT_EQ(tous.size(), 1u);
    EXPECT_EQ(tous[0].prixVente, 3800.5);
    // The five pieces must be at the location of the chosen warehouse, not merely on the article.
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement(tous[0].id, "W2-B")->quantite, 5);

    // This user has neither the administrator flag nor any right set, so the save must be refused
    // and the stored name must stay.
    users::User vendeur;
    vendeur.id = "u9";
    users->setCurrentUser(vendeur);
    open(tous[0]);
    find<QLineEdit>("nomField")->setText("Poire");
    screen->save();
    settle();
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Vous n'avez pas le droit de modifier des produits");
    EXPECT_EQ(service->getArticleById(tous[0].id)->nom, "Pomme");
}

// A sale and another machine's price change land while the form is open: the
// stock and that price stay beside the name typed. The name changed on both
// sides is refused with the stored name, and the next press applies it.
TEST_F(ArticleFormScreenTest, AnEditKeepsASaleAndAPriceChangedMeanwhileAndRefusesANameChangedOnBothSides) {
    service->addArticle(Article{.id = "a1", .categorieId = "cat1", .code = "PDT000001", .nom = "Pomme",
                                .prixAchat = 100, .prixVente = 150});
    // No location is given, so this stock is held on the article without one.
    entrerAuStock(*service, "a1", std::nullopt, 10);
    bool ferme = false;
    auto& s = open(*service->getArticleById("a1"));
    QObject::connect(&s, &ArticleFormScreen::closed, [&](bool saved) { ferme = saved; });
    entrerAuStock(*service, "a1", std::nullopt, -3);  // the sale's goods leaving
    // Read again and changed after the form opened, so the form still shows the old purchase price
    // of 100 while the database holds 110.
    auto autre = *service->getArticleById("a1");
    autre.prixAchat = 110;
    // Written as that machine's save writes it: the goods held revalued in the books too.
    stocks::ecrireAuCoutDuStock(*service, "a1", "Prix d'achat", [&] { service->updateArticle(autre); });
    find<QLineEdit>("nomField")->setText("Pomme verte");
    s.save();
    settle();
    EXPECT_TRUE(ferme);
    auto stocke = *service->getArticleById("a1");
    EXPECT_EQ(stocke.nom, "Pomme verte");
    // 10 received less 3 sold gives 7. Writing back the 10 the form opened with would undo the
    // sale, and its price of 100 would undo the 110.
    EXPECT_EQ(stocke.stockActuel, 7);
    EXPECT_EQ(stocke.prixAchat, 110);

    ferme = false;
    auto& s2 = open(stocke);
    QObject::connect(&s2, &ArticleFormScreen::closed, [&](bool saved) { ferme = saved; });
    // Makes the conflict: the form opened on "Pomme verte", the database now holds "Pomme rouge",
    // and the user types a third name.
    autre = *service->getArticleById("a1");
    autre.nom = "Pomme rouge";
    service->updateArticle(autre);
    find<QLineEdit>("nomField")->setText("Ma saisie");
    s2.save();
    settle();
    EXPECT_FALSE(ferme);
    EXPECT_TRUE(MessageBar::of(&s2)->text().contains(QString::fromUtf8("(Nom : Pomme rouge)")))
        << MessageBar::of(&s2)->text().toStdString();
    // The refused press must leave the other machine's name in place.
    EXPECT_EQ(service->getArticleById("a1")->nom, "Pomme rouge");
    // The message has shown the stored name, so this second press counts as a decision and the
    // typed name replaces it.
    s2.save();
    settle();
    EXPECT_TRUE(ferme);
    EXPECT_EQ(service->getArticleById("a1")->nom, "Ma saisie");
    EXPECT_EQ(service->getArticleById("a1")->stockActuel, 7);
}

TEST_F(ArticleFormScreenTest, APictureIsCheckedPickedAndCopiedAtSave) {
    EXPECT_FALSE(ImagePickerBox::urlValide("HTTP://exemple.com/a.jpg"));
    // The surrounding spaces are removed and the trimmed address is what comes back, so the result
    // is used rather than the typed text.
    EXPECT_EQ(ImagePickerBox::urlValide("  https://exemple.com/a.jpg "), "https://exemple.com/a.jpg");

    // A picked file is stored under a managed name.
    const auto fichier = dir.file("photo.jpg");
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the save reads them.
    std::ofstream(fichier, std::ios::binary) << "JPEGDATA";
    auto& s = open();
    auto* box = find<ImagePickerBox>("imagePicker");
    ASSERT_TRUE(box);
    s.selectCategorie("cat1");
    find<QLineEdit>("nomField")->setText("Pomme");
    find<QLineEdit>("prixVenteField")->setText("1");
    // The state is taken from the form and the picture put in by hand, which avoids a file dialog.
    // imageChanged has to be set along with the path to mark it as a new picture.
    auto etat = s.etat();
    etat.imagePath = fichier.string();
    etat.imageChanged = true;
    std::optional<ArticleIdentite> id;
    stocks::ArticleEntrepotService cache(*service);
    ArticleSaveService save({.db = *service, .prixEntrepot = cache, .images = images.get()});
    // Calls the save service directly on this thread, so the result is there on return and no
    // settle() is needed.
    const auto a = save.enregistrer(etat, users->currentUser(), id);
    ASSERT_TRUE(a.image);
    EXPECT_TRUE(ImageSyncService::isManagedFilename(*a.image)) << *a.image;

    // A web address that answers 404 is kept as the address.
    httplib::Server web;
    web.Get("/absent.jpg", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    // The system picks a free port, so the test does not clash with another server. Binding comes
    // before the thread because the port number is needed for the address.
    const int port = web.bind_to_any_port("127.0.0.1");
    std::thread t([&] { web.listen_after_bind(); });
    while (!web.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/absent.jpg";
    etat.imagePath = url;
    // A second, empty identity, so this save does not run with anything the first one may have
    // left in its own.
    std::optional<ArticleIdentite> id2;
    const auto b = save.enregistrer(etat, users->currentUser(), id2);
    // The order matters: the thread listens until stop(), so joining first would wait for ever,
    // and destroying the thread without joining would end the program.
    web.stop();
    t.join();
    EXPECT_EQ(b.image, url);
}

TEST_F(ArticleFormScreenTest, Screenshots) {
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Taking pictures is optional: without a target directory the test is reported as skipped, not
    // as passed.
    if (out.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    qApp->setStyleSheet(AppTheme::styleSheet());
    parametres->chargerParametres();
    groupe("G1", 10);
    groupe("G2");
    entrepot("W1", {"Rayon 1", "Rayon 2"});
    emplacements->initialize();
    sessionOwner->setEmplacementActif("u1", *emplacements->getEmplacementById("W1-Rayon 1"));
    open();
    screen->grab().save(out + "/article_form_new.png");
    // Grabbing the body itself gives its full height, including what is scrolled out of view in
    // the picture above.
    find("articleFormBody")->grab().save(out + "/article_form_new_whole.png");
    auto a = article("a1");
    // Two kinds of variant for the picture: one takes half of the product's stock, the other has a
    // purchase price of its own.
    a.variantes = {ArticleVariante{.id = "av1", .articleId = "a1", .varianteId = "V1", .varianteNom = "Rouge",
                                   .prixVente = 1800, .stockLieAuProduit = true, .pourcentageStock = 0.5},
                   ArticleVariante{.id = "av2", .articleId = "a1", .varianteId = "V2", .varianteNom = "Vert",
                                   .prixAchat = 900, .prixVente = 1700}};
    service->updateArticle(a);
    open(*service->getArticleById("a1"));
    screen->grab().save(out + "/article_form_variants.png");
    auto* body = find("articleFormBody");
    body->grab().save(out + "/article_form_variants_whole.png");
    // A narrow window, to picture the layout when there is less room beside the main column.
    open(std::nullopt, {700, 800});
    screen->grab().save(out + "/article_form_narrow.png");
}

}  // namespace
}  // namespace tavrin::testing
