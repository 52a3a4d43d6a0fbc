// The variant form driven offscreen over a real file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "../services/approvisionnement_test_fixture.h"
#include <fstream>

#include "core/currency/app_constants.h"
#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/approvisionnement_dialog.h"
#include "features/catalogue/screens/variante_form_screen.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::catalogue::appro_testing {
namespace {

// Drives the variant form through its widgets, found by object name, and checks the labels shown
// and the records left in the database. A test opens a form with the creating or editing helper,
// types into its fields, presses save and lets the pending work finish before reading results. The
// database, user and sample records come from the base fixture; the services the form is handed
// are rebuilt around that database for each test. The session's working location and the sample
// records are read as the form opens, so a test changes them first. A save's message is read
// before waiting for the dialog to close.
class VarianteFormTest : public ApproTest {
protected:
    // The settings are written before the settings service is initialised on the same database, so
    // the form opens with warehouse management on, a VAT rate of 19.25 and the margin shown. The
    // working location comes last because it needs the session service; E1 is the default that the
    // tests rely on unless they move it.
    void SetUp() override {
        ApproTest::SetUp();
        AppConstants::resetToDefaults();
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.gestionEntrepots = true;
        p.ventes.tauxTVA = 19.25;
        db->saveParametres(p);
        auto m = parametres::ParametresModules::defaut();
        for (auto& module : m.modules)
            if (module.id == "catalogue") module.parametresSpecifiques["afficherMarge"] = true;
        db->saveParametresModules(m);
        parametresService = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = db.get()});
        parametresService->initialize();
        entrepots = std::make_unique<stocks::EntrepotService>(*db);
        emplacements = std::make_unique<stocks::EmplacementService>(*db);
        session = std::make_unique<EmplacementSessionService>(*db);
        travailler("E1");
    }
    // The form goes first because it was given raw pointers to the services, then the services,
    // which were built on the database, and the base fixture last. Any other order would leave a
    // living object pointing at a destroyed one.
    void TearDown() override {
        form.reset();
        session.reset();
        emplacements.reset();
        entrepots.reset();
        parametresService.reset();
        ApproTest::TearDown();
    }
    // Sets the location for user "u1" in the session. An id that matches no stored location
    // changes nothing, so the previous working location stays. A form already open is not
    // reopened: call this before creer() or editer().
    void travailler(const std::string& emplacementId) {
        for (const auto& e : db->getEmplacements())
            if (e.id == emplacementId) session->setEmplacementActif("u1", e);
    }

    // Destroys the previous form before building the next, so a test may open several in a row and
    // references from earlier calls become invalid. It uses show() with a fixed size instead of
    // the form's own ouvrir(), whose size depends on the screen. Without a callback in fiche the
    // title bar's sheet button stays hidden. The returned form has already been through settle(),
    // so its loads have been waited for.
    VarianteFormScreen& ouvrir(VarianteFormParams p, std::function<void(QWidget*, const Article&)> fiche = {}) {
        form.reset();
        form = std::make_unique<VarianteFormScreen>(
            std::move(p),
            VarianteFormServices{.database = db.get(),
                                 .users = users.get(),
                                 .entrepots = entrepots.get(),
                                 .emplacements = emplacements.get(),
                                 .session = session.get(),
                                 .parametres = parametresService.get(),
                                 .facturation = fs.get(),
                                 .fournisseursActifs = [this] { return std::vector{fournisseur}; },
                                 .ouvrirFicheArticle = std::move(fiche)});
        form->resize(1024, 720);
        form->show();
        settle();
        return *form;
    }
    // Creating a variant from the article form of the stored article A1.
    VarianteFormScreen& creer(TypeArticle type = TypeArticle::bien) {
        // These figures differ from the stored article's on purpose of comparison: the sale price
        // is 2000 here and 2500 on the article, so a test can tell which source filled a field.
        return ouvrir({.article = article, .prixAchatArticle = 1200, .prixVenteArticle = 2000, .tvaArticle = 18,
                       .typeArticle = type});
    }
    // Editing its variant AV1 "Rouge".
    VarianteFormScreen& editer(std::optional<Article> a = std::nullopt) {
        // The shared definition is stored here, while the article variant passed on is the
        // fixture's own object: a test that changes it before this call changes what the form
        // opens with. The creator "u0" differs from the session user "u1", which lets a test see
        // that an edit keeps the creator. V1 is added on each call, so call it once per test.
        Variante v{.id = "V1", .nom = "Rouge", .description = "Couleur", .createdBy = "u0", .createdByName = "Ancien"};
        db->addVariante(v);
        return ouvrir({.variante = v, .articleVariante = variante, .article = a ? a : std::optional(article),
                       .prixAchatArticle = 1200, .prixVenteArticle = 2000, .tvaArticle = 18});
    }
    // Alternates between delivering queued events and waiting for background loads. One pass may
    // not be enough, since an event delivered in one round can start a load that only the next
    // round waits for.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            ventes::LatestLoad::waitForTests();
        }
    }
    // Searches the whole tree below the given widget, or below the form when none is given. Names
    // such as "prixField", "validerButton" or "quantiteField" occur in several dialogs or rows, so
    // pass the container to get the right one. A name not found is recorded as a failure without
    // ending the test, and null is returned.
    template <class W>
    W* child(const char* name, QWidget* in = nullptr) {
        auto* w = (in ? in : form.get())->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* field(const char* name) { return child<QLineEdit>(name); }
    // Treats a hidden error label as no error, whatever text it still holds. isHidden() looks at
    // the label's own flag, so the answer does not depend on whether its parents are on screen.
    QString erreur(const char* name) {
        auto* l = child<QLabel>(name);
        return l->isHidden() ? QString() : l->text();
    }
    // Gives an empty string once the bar is no longer showing, so read it soon after the action.
    // The widget matters: a dialog has its own bar, apart from the form's.
    QString message(QWidget* w) { return MessageBar::of(w)->isShowing() ? MessageBar::of(w)->text() : QString(); }
    void enregistrer() {
        QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);
        settle();
    }
    // qWait() keeps the event loop running for 400 ms, which gives the form time to close itself
    // after showing its success message. Both conditions are needed: the dialog was accepted and
    // it holds a variant to hand back.
    bool fermeAvecResultat() {
        QTest::qWait(400);
        return form->result() == QDialog::Accepted && form->resultat().has_value();
    }
    std::vector<Variante> variantesStockees() { return db->getVariantes(); }
    // Changing the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so it is emitted by hand. An id absent from the list gives index -1, which clears
    // the selection.
    static void choisir(QComboBox* c, const std::string& id) {
        c->setCurrentIndex(c->findData(QString::fromStdString(id)));
        emit c->activated(c->currentIndex());
    }
    // Collects the ids kept as item data, not the texts displayed, so they compare with location
    // ids such as "E1".
    QStringList entrees(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemData(i).toString();
        return out;
    }

    std::unique_ptr<parametres::ParametresService> parametresService;
    std::unique_ptr<stocks::EntrepotService> entrepots;
    std::unique_ptr<stocks::EmplacementService> emplacements;
    std::unique_ptr<EmplacementSessionService> session;
    // Declared after the services so that, even without TearDown, members being destroyed in
    // reverse order would release the form before what it points to.
    std::unique_ptr<VarianteFormScreen> form;
};

TEST_F(VarianteFormTest, InitialValuesFollowTheirFallbacks) {
    creer();
    EXPECT_EQ(child<QLabel>("titreLabel")->text(), QString::fromUtf8("Créer une variante"));
    EXPECT_TRUE(child<QPushButton>("infoButton")->isHidden());
    EXPECT_TRUE(field("nomController")->text().isEmpty());
    // Thousands are grouped with U+202F, a narrow no-break space; an ordinary space would not
    // compare equal.
    EXPECT_EQ(field("prixAchatController")->text(), QString::fromUtf8("1\u202F200"));
    EXPECT_EQ(field("prixVenteController")->text(), QString::fromUtf8("2\u202F000"));
    EXPECT_EQ(field("tvaController")->text(), "18");
    EXPECT_EQ(field("pourcentageStockController")->text(), "1");
    EXPECT_EQ(child<QPushButton>("saveButton")->text(), QString::fromUtf8("Créer"));

    // Nothing from the article form: the stored article's prices, the settings' rate.
    Article sansPrix = article;
    // A zero purchase price leaves its field empty instead of showing "0", while the sale price
    // falls back to the article's 2500. The VAT falls through to the 19.25 saved in SetUp,
    // displayed with a decimal comma.
    sansPrix.prixAchat = 0;
    ouvrir({.article = sansPrix});
    EXPECT_TRUE(field("prixAchatController")->text().isEmpty());
    EXPECT_EQ(field("prixVenteController")->text(), QString::fromUtf8("2\u202F500"));
    EXPECT_EQ(field("tvaController")->text(), "19,25");

    // Editing: the variant's own prices when set; never its own VAT.
    variante.tva = 5;
    // The variant's own 900 wins over the article form's 1200, but the rate of 5 set just above is
    // ignored in favour of the article form's 18.
    editer();
    EXPECT_EQ(child<QLabel>("titreLabel")->text(), "Modifier la variante");
    EXPECT_EQ(field("nomController")->text(), "Rouge");
    EXPECT_EQ(field("prixAchatController")->text(), "900");
    EXPECT_EQ(field("tvaController")->text(), "18");
    EXPECT_FALSE(child<QPushButton>("approButton")->isHidden());
    // isVisible() is also false when an enclosing box is hidden, which isHidden() on the field
    // alone would not tell.
    EXPECT_FALSE(field("stockController")->isVisible());

    // With the sheet to open, the title bar offers it for a stored article.
    std::vector<std::string> fiches;
    ouvrir({.article = article}, [&](QWidget*, const Article& a) { fiches.push_back(a.id); });
    EXPECT_FALSE(child<QPushButton>("infoButton")->isHidden());
    QTest::mouseClick(child<QPushButton>("infoButton"), Qt::LeftButton);
    EXPECT_EQ(fiches, std::vector<std::string>{"A1"});
    // The callback alone is not enough: with no article there is no sheet to open, so the button
    // stays hidden.
    ouvrir({}, [&](QWidget*, const Article& a) { fiches.push_back(a.id); });
    EXPECT_TRUE(child<QPushButton>("infoButton")->isHidden());

    // A service has no stock part.
    creer(TypeArticle::service);
    EXPECT_FALSE(child<QLabel>("serviceNote")->isHidden());
    EXPECT_TRUE(child<QWidget>("stockLieBox")->isHidden());
    EXPECT_FALSE(field("stockController")->isVisible());
}

TEST_F(VarianteFormTest, MarginFollowsThePrices) {
    creer();
    field("prixAchatController")->setText("1000");
    field("tvaController")->setText("18");
    field("prixVenteController")->setText("1770");
    // The sale price includes VAT and the purchase price is taken as it is: 1770 / 1.18 = 1500,
    // less 1000 leaves 500. The percentage is relative to the purchase price, 500 / 1000 = 50 %.
    EXPECT_DOUBLE_EQ(form->marge(), 500);
    EXPECT_DOUBLE_EQ(form->margePercent(), 50);
    // section(' ', 1) drops whatever stands before the first space, so only the text from "Marge:"
    // onwards is compared.
    EXPECT_EQ(child<QLabel>("margeLabel")->text().section(' ', 1), QString::fromUtf8("Marge: 500 FCFA (50,0%)"));
    // With a purchase price of 0 the percentage has no base to divide by, and the form answers 0.
    field("prixAchatController")->setText("0");
    EXPECT_DOUBLE_EQ(form->margePercent(), 0);
}

TEST_F(VarianteFormTest, TheLinkSwitchClearsItsFields) {
    creer();
    field("stockController")->setText("8");
    child<QCheckBox>("stockLieSwitch")->setChecked(true);
    EXPECT_TRUE(field("stockController")->text().isEmpty());
    EXPECT_FALSE(field("pourcentageStockController")->isHidden());
    // A value other than the default "1" is typed so that the check after switching back on shows
    // a fresh start, not the old entry restored.
    field("pourcentageStockController")->setText("0.5");
    child<QCheckBox>("stockLieSwitch")->setChecked(false);
    EXPECT_TRUE(field("pourcentageStockController")->text().isEmpty());
    // Back on, the field starts again from the form's own value.
    child<QCheckBox>("stockLieSwitch")->setChecked(true);
    EXPECT_EQ(field("pourcentageStockController")->text(), "1");
}

TEST_F(VarianteFormTest, ValidatorsStopTheSaveUnderTheirField) {
    struct Cas {
        QString nom, relative, prixAchat, prixVente;
        const char* erreurName;
        QString erreur;  // empty: the save goes
    };
    const QString invalide = QString::fromUtf8("Valeur invalide (doit être ≥ 0)");
    // Each refused case breaks one field only, so the expected label identifies the rule that
    // stopped the save. "15,00,5" fails for its second comma. The accepted case comes last.
    for (const Cas& c : {Cas{"", "1", "", "", "nomErreur", "Le nom est obligatoire"},
                         Cas{"Vert", "", "", "", "pourcentageErreur", "La quantité relative est obligatoire"},
                         Cas{"Vert", "abc", "", "", "pourcentageErreur", invalide},
                         Cas{"Vert", "-1", "", "", "pourcentageErreur", invalide},
                         Cas{"Vert", "1", "15,00,5", "", "prixAchatErreur", "Prix invalide"},
                         Cas{"Vert", "1", "", "abc", "prixVenteErreur", "Prix invalide"},
                         Cas{"  ", "0", "", "", "nomErreur", ""}}) {
        SCOPED_TRACE((c.nom + "|" + c.relative + "|" + c.prixAchat + "|" + c.prixVente).toStdString());
        // Counted again in each pass because the cases share one database; the check is on the
        // difference, none after a refusal and one more after an accepted save.
        const auto avant = variantesStockees().size();
        creer();
        field("nomController")->setText(c.nom);
        // The switch goes on before the relative quantity is typed, because turning it on can put
        // the form's own "1" back in that field. It also brings that field's validator into play.
        child<QCheckBox>("stockLieSwitch")->setChecked(true);
        field("pourcentageStockController")->setText(c.relative);
        // An empty text here also wipes the 1200 that creer() filled in, which is why the accepted
        // case ends with a purchase price of 0.
        field("prixAchatController")->setText(c.prixAchat);
        field("prixVenteController")->setText(c.prixVente);
        enregistrer();
        EXPECT_EQ(erreur(c.erreurName), c.erreur);
        if (c.erreur.isEmpty()) {
            // Blanks pass, trimmed to nothing; 0 is a relative quantity; empty prices are 0.
            ASSERT_TRUE(fermeAvecResultat());
            EXPECT_EQ(form->resultat()->varianteNom, "");
            EXPECT_DOUBLE_EQ(form->resultat()->pourcentageStock, 0);
            EXPECT_DOUBLE_EQ(form->resultat()->prixAchat, 0);
            EXPECT_TRUE(form->resultat()->stockLieAuProduit);
            EXPECT_EQ(variantesStockees().size(), avant + 1);
        } else {
            EXPECT_FALSE(form->isSaving());
            EXPECT_EQ(variantesStockees().size(), avant);
        }
    }
}

TEST_F(VarianteFormTest, TheMainLocationIsALeafOfTheWorkingWarehouse) {
    travailler("ZA");  // an aisle with rows
    creer();
    // ZA has locations below it and so cannot be the main one; the form settles on the leaf E2
    // instead. The list is shown because there is a choice to make, unlike F1 below, where the
    // only leaf leaves nothing to pick.
    EXPECT_EQ(form->emplacementPrincipalId(), "E2");
    EXPECT_FALSE(child<QComboBox>("emplacementActifCombo")->isHidden());
    EXPECT_EQ(child<QLabel>("stockLabel")->text(), QString::fromUtf8("Stock — Dépôt central"));
    travailler("F1");  // the only leaf of its warehouse
    creer();
    EXPECT_EQ(form->emplacementPrincipalId(), "F1");
    EXPECT_TRUE(child<QComboBox>("emplacementActifCombo")->isHidden());
}

TEST_F(VarianteFormTest, OtherLocationRowsOfferWhatIsLeft) {
    creer();
    auto* ajouter = child<QPushButton>("ajouterEmplacementButton");
    QTest::mouseClick(ajouter, Qt::LeftButton);
    QTest::mouseClick(ajouter, Qt::LeftButton);
    QTest::mouseClick(ajouter, Qt::LeftButton);
    // Rows share one object name and are told apart by their position, in the order they were
    // added.
    auto rows = form->findChildren<QWidget*>("autreEmplacementRow");
    ASSERT_EQ(rows.size(), 3);
    // A warehouse with one leaf: that leaf, without a list.
    choisir(child<QComboBox>("entrepotCombo", rows[0]), "W2");
    EXPECT_TRUE(child<QComboBox>("emplacementCombo", rows[0])->isHidden());
    child<QLineEdit>("quantiteField", rows[0])->setText("4");
    // Neither the working location nor another row's choice is offered.
    choisir(child<QComboBox>("entrepotCombo", rows[1]), "W1");
    EXPECT_FALSE(entrees(child<QComboBox>("emplacementCombo", rows[1])).contains("E1"));
    choisir(child<QComboBox>("emplacementCombo", rows[1]), "ZA1");
    child<QLineEdit>("quantiteField", rows[1])->setText("2.5");
    EXPECT_FALSE(entrees(child<QComboBox>("emplacementCombo", rows[0])).contains("ZA1"));
    // A row's own choice must stay in its own list even though it is withheld from others;
    // otherwise the row could no longer display what was chosen.
    EXPECT_TRUE(entrees(child<QComboBox>("emplacementCombo", rows[1])).contains("ZA1"));
    // The third row keeps no warehouse: skipped at the save.
    field("nomController")->setText("Vert");
    field("stockController")->setText("6");
    enregistrer();
    ASSERT_TRUE(fermeAvecResultat());
    const std::string id = form->resultat()->id;
    // A stock row's id is built from "se_v_", the article variant's id and the location's id. The
    // three rows are the main location E1 with 6, the single leaf F1 with 4 and ZA1 with 2.5,
    // which leaves none for the row without a warehouse.
    EXPECT_DOUBLE_EQ(ligne("se_v_" + id + "_E1"), 6);
    EXPECT_DOUBLE_EQ(ligne("se_v_" + id + "_F1"), 4);
    EXPECT_DOUBLE_EQ(ligne("se_v_" + id + "_ZA1"), 2.5);
    EXPECT_EQ(db->getStocksEmplacementByVariante(id).size(), 3u);
}

TEST_F(VarianteFormTest, CreatingOnANewArticleStoresTheDefinitionAndRowsAtOnce) {
    // No article is given, which stands for an article still being created.
    ouvrir({.prixVenteArticle = 1500});
    field("nomController")->setText("  Grand ");
    child<QPlainTextEdit>("descriptionController")->setPlainText(" 50cl ");
    field("codeBarreVarianteController")->setText("AB-12");
    field("stockController")->setText("");
    // A second press while the save runs stores nothing more.
    QTest::mouseClick(child<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_FALSE(child<QPushButton>("saveButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("annulerButton")->isEnabled());
    // Called directly because the disabled button would swallow a second click; this reaches the
    // form's own check that a save is already running. The single definition found further down
    // shows that it held. The first press uses mouseClick() and not enregistrer(), which would
    // have waited for the save to end before the buttons could be looked at.
    form->save();
    settle();
    EXPECT_EQ(message(form.get()), QString::fromUtf8("✓ Variante créée"));
    ASSERT_TRUE(fermeAvecResultat());
    const auto& r = *form->resultat();
    // rfind() with position 0 can only match at the start, so this tests the prefix "artvar-".
    EXPECT_EQ(r.id.rfind("artvar-", 0), 0u);
    EXPECT_EQ(r.articleId, "");
    EXPECT_EQ(r.varianteNom, "Grand");
    EXPECT_DOUBLE_EQ(r.prixVente, 1500);
    const auto vs = variantesStockees();
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].id, r.varianteId);
    EXPECT_EQ(vs[0].id.rfind("var-", 0), 0u);
    EXPECT_EQ(vs[0].description, "50cl");
    EXPECT_EQ(vs[0].codeBarre, "AB-12");
    EXPECT_EQ(vs[0].createdBy, "u1");
    EXPECT_FALSE(db->getArticleVarianteById(r.id));  // the article form's save stores it
    // The stock row already refers to the article variant's id although that record is not stored
    // yet. The article form must therefore save the variant under this same id, or the row would
    // belong to nothing. An empty stock field still gives a row, with quantity 0.
    const auto rows = db->getStocksEmplacementByVariante(r.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "se_v_" + r.id + "_E1");
    EXPECT_EQ(rows[0].articleId, "");
    EXPECT_DOUBLE_EQ(rows[0].quantite, 0);
}

TEST_F(VarianteFormTest, EditingStoresBothRecordsAndNoStockRow) {
    editer();
    // Goods entered since the form opened moved the stored counters.
    tavrin::testing::entrerAuStock(*db, "A1", std::nullopt, 7, "AV1");
    // Read after the goods came in, so it differs from the counter the form opened with. If the
    // save wrote its whole copy back, the checks on stockActuel below would find the old figure.
    const double stocke = db->getArticleVarianteById("AV1")->stockActuel;
    field("nomController")->setText("Rouge vif");
    field("prixVenteController")->setText("1900");
    enregistrer();
    EXPECT_EQ(message(form.get()), QString::fromUtf8("✓ Variante modifiée"));
    ASSERT_TRUE(fermeAvecResultat());
    const auto v = variantesStockees();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].nom, "Rouge vif");
    EXPECT_EQ(v[0].createdBy, "u0");
    EXPECT_EQ(v[0].updatedBy, "u1");
    const auto av = db->getArticleVarianteById("AV1");
    ASSERT_TRUE(av);
    EXPECT_EQ(av->varianteNom, "Rouge vif");
    EXPECT_DOUBLE_EQ(av->prixVente, 1900);
    EXPECT_DOUBLE_EQ(av->stockActuel, stocke);
    EXPECT_DOUBLE_EQ(form->resultat()->stockActuel, stocke);
    EXPECT_EQ(db->getStocksEmplacementByVariante("AV1").size(), 1u);
    // The row still holds its 12, the same starting quantity that the supply test raises to 22 by
    // adding 10.
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 12);
}

// Another machine edits the variant while the form is open: what it changed
// stays beside what was typed here; the same price changed on both sides is
// refused with the stored price, nothing written, and the next press applies.
TEST_F(VarianteFormTest, AnEditKeepsWhatAnotherMachineChangedAndRefusesAPriceChangedOnBothSides) {
    editer();
    auto autre = *db->getArticleVarianteById("AV1");
    autre.prixAchat = 1500;
    autre.prixVente = 2500;
    // Written as that machine's save writes it: the goods held revalued in the books too.
    stocks::ecrireAuCoutDuStock(*db, "A1", "Prix d'achat", [&] { db->updateArticleVariante(autre); });
    auto definition = db->getVariantes().at(0);
    definition.description = "Teinte";
    db->updateVariante(definition);

    field("nomController")->setText("Rouge vif");
    field("prixVenteController")->setText("1900");
    enregistrer();
    // The sale price was changed here to 1900 and elsewhere to 2500, so neither can be kept
    // silently. The refusal covers both records: the new name, which conflicts with nothing, is
    // not written either.
    EXPECT_TRUE(message(form.get()).contains(QString::fromUtf8("(Prix de vente : 2500.0)"))) << message(form.get()).toStdString();
    EXPECT_EQ(db->getVariantes().at(0).nom, "Rouge") << "nothing written";
    EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->prixVente, 2500);

    // The user has now been shown the 2500, so the same press applies 1900 over it. The purchase
    // price was not touched in this form and keeps the other machine's 1500, and the description
    // "Teinte" survives beside the new name.
    enregistrer();
    ASSERT_TRUE(fermeAvecResultat());
    const auto av = db->getArticleVarianteById("AV1");
    EXPECT_DOUBLE_EQ(av->prixVente, 1900);
    EXPECT_DOUBLE_EQ(av->prixAchat, 1500);
    EXPECT_EQ(av->varianteNom, "Rouge vif");
    EXPECT_EQ(db->getVariantes().at(0).nom, "Rouge vif");
    EXPECT_EQ(db->getVariantes().at(0).description, "Teinte");
}

TEST_F(VarianteFormTest, APickedPictureIsCopiedIntoTheImageFolder) {
    ImageSyncService images({.preferences = &prefs, .documentsDirectory = dir.path() / "docs"});
    const auto photo = dir.file("photo.jpg");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the form copies the file. They need not be a real picture, as the copy is judged by its name
    // and existence.
    std::ofstream(photo, std::ios::binary) << "jpeg-bytes";
    // Builds the form itself because ouvrir() passes no image service. An empty choice picks no
    // picture, and the stored image is then expected to be absent.
    const auto avec = [&](const std::string& choix) {
        form = std::make_unique<VarianteFormScreen>(
            VarianteFormParams{.article = article},
            VarianteFormServices{.database = db.get(), .users = users.get(), .entrepots = entrepots.get(),
                                 .emplacements = emplacements.get(), .session = session.get(),
                                 .parametres = parametresService.get(), .images = &images,
                                 .fournisseursActifs = [] { return std::vector<fournisseurs::Fournisseur>{}; }});
        form->show();
        settle();
        field("nomController")->setText("Avec image");
        if (!choix.empty()) form->choisirImage(choix);
        enregistrer();
        EXPECT_TRUE(fermeAvecResultat());
        return form->resultat() ? form->resultat()->image : std::nullopt;
    };
    const auto copie = avec(photo.string());
    ASSERT_TRUE(copie);
    EXPECT_TRUE(ImageSyncService::isManagedFilename(*copie)) << *copie;
    EXPECT_TRUE(std::filesystem::exists(images.localDir("articles") / *copie));
    // A file that cannot be read keeps the path entered.
    EXPECT_EQ(avec(dir.file("absente.jpg").string()), dir.file("absente.jpg").string());
    EXPECT_FALSE(avec(""));
}

TEST_F(VarianteFormTest, WithoutUserNothingIsStored) {
    // Logging out comes before opening the form. The save then has no user to record as creator
    // and must stop before writing, turn its buttons back on and leave the form open with what was
    // typed.
    users->logout();
    creer();
    field("nomController")->setText("Vert");
    enregistrer();
    EXPECT_EQ(message(form.get()), QString::fromUtf8("Erreur: Utilisateur non connecté"));
    EXPECT_TRUE(variantesStockees().empty());
    EXPECT_FALSE(form->isSaving());
    EXPECT_TRUE(child<QPushButton>("saveButton")->isEnabled());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(VarianteFormTest, GroupPricesAreProposedSetAndRemoved) {
    const auto groupe = [&](const char* id, const char* nom, double remise, int ordre) {
        clients::Groupe g;
        g.id = id;
        g.nom = nom;
        g.remiseDefaut = remise;
        g.ordre = ordre;
        db->addGroupe(g);
    };
    groupe("g1", "VIP", 10, 1);
    groupe("g2", "Revendeur", 0, 2);
    groupe("g3", "Staff", 0, 3);
    groupe("g4", "Ecole", 0, 4);
    // Set before editer(), so the form opens with one group already priced. That makes the group
    // price count start at 1 in the checks below.
    variante.prixParGroupe.set("g2", 750);
    editer();
    // Three of the four groups are listed at first, and the button counts the one left out.
    EXPECT_EQ(form->findChildren<QFrame*>("groupeRow").size(), 3);
    auto* plus = child<QPushButton>("voirPlusButton");
    EXPECT_EQ(plus->text(), "Voir plus (1 autres)");
    QTest::mouseClick(plus, Qt::LeftButton);
    settle();
    EXPECT_EQ(form->findChildren<QFrame*>("groupeRow").size(), 4);
    EXPECT_EQ(child<QPushButton>("voirPlusButton")->text(), "Voir moins");

    // The dialog opens without blocking, so it can be looked up right after the call. Dialogs
    // closed earlier may still be children of the form; last() takes the newest.
    const auto dialogue = [&](const clients::Groupe& g) {
        form->editGroupePrix(g);
        return form->findChildren<QDialog*>("prixGroupeDialog").last();
    };
    field("prixVenteController")->setText("1000");
    clients::Groupe vip{.id = "g1", .nom = "VIP"};
    vip.remiseDefaut = 10;
    auto* d = dialogue(vip);
    // The proposal is the sale price less the group's default discount: 1000 less 10 % is 900.
    EXPECT_EQ(child<QLineEdit>("prixField", d)->text(), "900");
    child<QLineEdit>("prixField", d)->setText("");
    QTest::mouseClick(child<QPushButton>("validerButton", d), Qt::LeftButton);
    settle();
    EXPECT_EQ(form->prixParGroupe().size(), 1u);  // an empty field changes nothing

    clients::Groupe revendeur{.id = "g2", .nom = "Revendeur"};
    d = dialogue(revendeur);
    EXPECT_EQ(child<QLineEdit>("prixField", d)->text(), "750");  // kept after the price change
    QTest::mouseClick(child<QPushButton>("annulerButton", d), Qt::LeftButton);

    d = dialogue(vip);
    // Zero is a price like another, unlike the empty field above, which leaves the group unpriced.
    // The new entry comes after g2 because prices keep the order in which they were set.
    child<QLineEdit>("prixField", d)->setText("0");
    QTest::mouseClick(child<QPushButton>("validerButton", d), Qt::LeftButton);
    settle();
    ASSERT_EQ(form->prixParGroupe().size(), 2u);
    EXPECT_EQ(form->prixParGroupe()[1], (std::pair<std::string, double>{"g1", 0}));

    // Without a sale price, an unpriced group starts empty.
    field("prixVenteController")->setText("abc");
    d = dialogue(clients::Groupe{.id = "g3", .nom = "Staff"});
    EXPECT_TRUE(child<QLineEdit>("prixField", d)->text().isEmpty());
    d->reject();

    form->removeGroupePrix("g2");
    // A valid price has to be back before the save, since "abc" would be refused by the sale
    // price's validator.
    field("prixVenteController")->setText("1000");
    enregistrer();
    ASSERT_TRUE(fermeAvecResultat());
    const auto stored = db->getArticleVarianteById("AV1")->prixParGroupe;
    EXPECT_EQ(stored, (PrixParGroupe{{"g1", 0}}));
}

TEST_F(VarianteFormTest, AGroupIsCreatedAtOnce) {
    creer();
    QTest::mouseClick(child<QPushButton>("creerGroupeButton"), Qt::LeftButton);
    auto* d = child<QDialog>("groupeDialog");
    // The name is still empty, so the group dialog reports it in its own message bar, stays open
    // and stores nothing.
    QTest::mouseClick(child<QPushButton>("creerButton", d), Qt::LeftButton);
    EXPECT_EQ(message(d), "Le nom du groupe est obligatoire");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(db->getGroupes().empty());
    child<QLineEdit>("nomField", d)->setText("VIP");
    child<QLineEdit>("remiseField", d)->setText("12.5");
    QTest::mouseClick(child<QPushButton>("creerButton", d), Qt::LeftButton);
    settle();
    // The group is in the database although the variant form was never saved, so abandoning the
    // form afterwards would not undo it. A description left blank is stored as none, not as an
    // empty text.
    const auto groupes = db->getGroupes();
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_EQ(groupes[0].id.rfind("grp-", 0), 0u);
    EXPECT_EQ(groupes[0].nom, "VIP");
    EXPECT_FALSE(groupes[0].description);
    EXPECT_DOUBLE_EQ(groupes[0].remiseDefaut, 12.5);
    EXPECT_EQ(groupes[0].couleur, "#006699");
    EXPECT_EQ(groupes[0].createdBy, "u1");
    EXPECT_EQ(message(form.get()), QString::fromUtf8("Groupe créé avec succès"));
    EXPECT_EQ(form->findChildren<QFrame*>("groupeRow").size(), 1);
}

TEST_F(VarianteFormTest, SupplyFromTheForm) {
    // A variant of an article not stored yet cannot be supplied.
    Variante v{.id = "V9", .nom = "Bleu"};
    // No article is passed, so there is nothing to supply: the form answers with a message and
    // opens no dialog.
    ouvrir({.variante = v, .articleVariante = variante});
    QTest::mouseClick(child<QPushButton>("approButton"), Qt::LeftButton);
    EXPECT_EQ(message(form.get()), "Impossible d'approvisionner : article ou variante manquant");
    EXPECT_TRUE(form->findChildren<ApprovisionnementDialog*>().isEmpty());

    editer();
    QTest::mouseClick(child<QPushButton>("approButton"), Qt::LeftButton);
    auto* d = child<ApprovisionnementDialog>("approvisionnementDialog");
    EXPECT_EQ(child<QLabel>("enteteLabel", d)->text(), QString::fromUtf8("Jus — Rouge"));
    EXPECT_EQ(child<QLineEdit>("prixField", d)->text(), "900");
    EXPECT_EQ(d->emplacementId(), "E1");
    // The fixture's list gives one supplier; the other entry is added by the dialog itself.
    EXPECT_EQ(child<QComboBox>("fournisseurCombo", d)->count(), 2);
    child<QLineEdit>("quantiteField", d)->setText("10");
    QTest::mouseClick(child<QPushButton>("validerButton", d), Qt::LeftButton);
    settle();
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 22);
    EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->stockActuel, 22) << "the row carries the variant's figure";
    EXPECT_DOUBLE_EQ(stockActuel(), 12);
    EXPECT_EQ(message(form.get()), "Approvisionnement enregistré");
    // A supply is stored on its own and does not save or close the form, so edits in progress
    // remain open.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(VarianteFormTest, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Runs only when an output directory is named, and checks nothing: it writes pictures to be
    // looked at. The local dir hides the fixture's member of the same name in this test.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    qApp->setStyleSheet(AppTheme::styleSheet());
    clients::Groupe g;
    g.id = "g1";
    g.nom = "VIP";
    g.remiseDefaut = 10;
    db->addGroupe(g);
    travailler("ZA");
    creer();
    form->resize(1024, 720);
    field("nomController")->setText("Grand");
    QTest::mouseClick(child<QPushButton>("ajouterEmplacementButton"), Qt::LeftButton);
    settle();
    form->grab().save(dir + "/variante_form.png");
    // The whole scrolling page, below the fold included.
    form->findChild<QScrollArea*>()->widget()->grab().save(dir + "/variante_form_page.png");
    // Replaces the creation form, so both creation pictures have to be saved before this call.
    editer();
    form->resize(1024, 720);
    settle();
    form->grab().save(dir + "/variante_form_edit.png");
}

}  // namespace
}  // namespace tavrin::catalogue::appro_testing
