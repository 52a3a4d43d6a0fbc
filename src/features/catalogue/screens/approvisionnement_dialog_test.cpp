// The supply dialog opened directly, driven offscreen over a real file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../services/approvisionnement_test_fixture.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/approvisionnement_dialog.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::catalogue::appro_testing {
namespace {

using S = SaveurApprovisionnement;

// Drives the dialog through its options, its child widgets found by object name, and the shop's
// database read back afterwards. A test runs in a fixed order: ouvrir, saisir, valider, then
// attendre before it looks at stored rows, because the supply runs on a worker.
class ApprovisionnementDialogTest : public ApproTest {
protected:
    // The base fixture comes first: both services are built on the database it provides.
    void SetUp() override {
        ApproTest::SetUp();
        entrepots = std::make_unique<stocks::EntrepotService>(*db);
        entrepots->initialize();
        emplacements = std::make_unique<stocks::EmplacementService>(*db);
        emplacements->initialize();
    }
    // The dialog is owned here and is also a Qt child of parent. If parent went first it would
    // delete the dialog, and the unique_ptr would delete it a second time. Both go before the base
    // fixture, since the options hold raw pointers to its database and billing service.
    void TearDown() override {
        dialog.reset();
        parent.reset();
        ApproTest::TearDown();
    }

    // The dialog as a sheet would open it, over the shop's active warehouses and locations.
    ApprovisionnementDialog& ouvrir(S saveur, std::optional<std::string> emplacementTravail = std::nullopt,
                                    std::optional<std::string> entrepotTravail = "W1") {
        ApprovisionnementDialogOptions o{.saveur = saveur, .article = article};
        if (saveur != S::ficheArticle) o.variante = variante;
        o.fournisseurs = {fournisseur};
        o.entrepots = entrepots->entrepotsActifs();
        // The map gets a key only when a first active location is pushed, so a warehouse without
        // any is absent from it rather than mapped to an empty list.
        for (const auto& e : o.entrepots)
            for (const auto& l : emplacements->getEmplacementsByEntrepot(e.id))
                if (l.actif) o.emplacementsParEntrepot[e.id].push_back(l);
        o.entrepotTravailId = std::move(entrepotTravail);
        o.emplacementTravailId = std::move(emplacementTravail);
        o.user = users->currentUser();
        o.chemin = [this](const std::string& id) { return emplacements->getBreadcrumb(id); };
        // Raw pointers to the fixture's own objects; left null they would mean the process-wide
        // ones, and the checks below would read another database than the dialog writes.
        o.database = db.get();
        o.facturation = fs.get();
        // Collects each result, so that a test can count how often the dialog reported a stored
        // supply.
        o.onEnregistre = [this](const ResultatApprovisionnement& r) { enregistres.push_back(r); };
        // Needed when a test calls ouvrir again: assigning the new parent destroys the old one,
        // which would delete a dialog still held by its unique_ptr.
        dialog.reset();
        parent = std::make_unique<QWidget>();
        parent->resize(1280, 800);
        parent->show();
        dialog = std::make_unique<ApprovisionnementDialog>(std::move(o), parent.get());
        dialog->show();
        return *dialog;
    }
    // A missing name is reported with EXPECT because the fatal ASSERT macros cannot be used in a
    // function that returns a value.
    template <class W>
    W* child(const char* name) {
        auto* w = dialog->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void saisir(const QString& quantite) { child<QLineEdit>("quantiteField")->setText(quantite); }
    // A simulated click on a disabled button does nothing, which the double-press test relies on.
    void valider() { QTest::mouseClick(child<QPushButton>("validerButton"), Qt::LeftButton); }
    void attendre() { ventes::LatestLoad::waitForTests(); }
    // Gives an empty string when no message is showing, so a comparison with an expected text
    // fails instead of matching an old message.
    QString message(QWidget* w) { return MessageBar::of(w)->isShowing() ? MessageBar::of(w)->text() : QString(); }
    QStringList entrees(const char* combo) {
        QStringList out;
        auto* c = child<QComboBox>(combo);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }

    std::unique_ptr<stocks::EntrepotService> entrepots;
    std::unique_ptr<stocks::EmplacementService> emplacements;
    std::unique_ptr<QWidget> parent;
    // Declared after parent on purpose: members are destroyed in reverse order, so the dialog goes
    // first here too.
    std::unique_ptr<ApprovisionnementDialog> dialog;
    std::vector<ResultatApprovisionnement> enregistres;
};

TEST_F(ApprovisionnementDialogTest, OpensWithTheFlavoursHeadingPriceAndChoices) {
    ouvrir(S::ficheArticle, "E1");
    EXPECT_EQ(child<QLabel>("enteteLabel")->text(), "Jus");
    EXPECT_EQ(child<QPushButton>("livreButton")->text(), QString::fromUtf8("Livrée"));
    EXPECT_EQ(child<QComboBox>("entrepotCombo")->placeholderText(), QString::fromUtf8("Sélectionner un entrepôt"));
    EXPECT_EQ(child<QLineEdit>("prixField")->text(), QString::fromUtf8("1\u202F500")) << "the French way, never 1500.0";
    EXPECT_TRUE(child<QLineEdit>("quantiteField")->text().isEmpty());
    EXPECT_TRUE(child<QPushButton>("livreButton")->isChecked());
    EXPECT_EQ(entrees("fournisseurCombo"), (QStringList{"Fournisseur de passage", "Sodis"}));
    EXPECT_EQ(child<QComboBox>("fournisseurCombo")->currentIndex(), 0);
    EXPECT_EQ(dialog->emplacementId(), "E1");
    // Leaves only, by path: the aisle with active rows is never offered, the
    // bay whose only child is inactive is.
    const QString fleche = QString::fromUtf8(" → ");
    EXPECT_EQ(entrees("emplacementCombo"),
              (QStringList{"Baie 2", "Allée A" + fleche + "Rayon 1", "Allée A" + fleche + "Rayon 2", QString::fromUtf8("Étagère 1")}));

    // The same article through a variant flavour: the heading joins both names and the price is
    // the variant's 900, not the article's 1500.
    ouvrir(S::ficheVariante);
    EXPECT_EQ(child<QLabel>("enteteLabel")->text(), QString::fromUtf8("Jus — Rouge"));
    EXPECT_EQ(child<QLineEdit>("prixField")->text(), "900");
}

TEST_F(ApprovisionnementDialogTest, PreselectsALeafAndFollowsTheWarehouse) {
    ouvrir(S::ficheArticle, "ZA");  // an aisle with rows: not a leaf
    EXPECT_EQ(dialog->entrepotId(), "W1");
    EXPECT_EQ(dialog->emplacementId(), "E2");  // the first leaf
    ouvrir(S::ficheArticle, "ZA2");
    EXPECT_EQ(dialog->emplacementId(), "ZA2");
    EXPECT_FALSE(child<QComboBox>("emplacementCombo")->isHidden());

    // A warehouse with a single leaf shows no list and supplies that one.
    auto* entrepot = child<QComboBox>("entrepotCombo");
    // The items carry the warehouse id as their data, so the entry is found without depending on
    // its label or position.
    entrepot->setCurrentIndex(entrepot->findData("W2"));
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // by hand to make the dialog follow the new warehouse.
    emit entrepot->activated(entrepot->currentIndex());
    EXPECT_EQ(dialog->emplacementId(), "F1");
    EXPECT_TRUE(child<QComboBox>("emplacementCombo")->isHidden());
    saisir("2");
    valider();
    attendre();
    EXPECT_DOUBLE_EQ(ligne("se_A1_F1"), 2);

    // Without working location, the first active warehouse.
    ouvrir(S::ficheArticle, std::nullopt, std::nullopt);
    EXPECT_EQ(dialog->entrepotId(), entrepots->entrepotsActifs().front().id);
}

// A refusal is said as the button is pressed. It is read before waiting: the
// wait lasts as long as any screen worker of the process, and the message
// goes away after its few seconds.
TEST_F(ApprovisionnementDialogTest, RefusesAndKeepsTheEntries) {
    for (const char* texte : {"abc", "0", "-1", "", "1,5,2"}) {
        // Names the text being tried when a check in the loop fails.
        SCOPED_TRACE(texte);
        ouvrir(S::ficheArticle, "E1");
        saisir(QString::fromUtf8(texte));
        valider();
        // A first character of zero marks the empty text, which has its own message; the four
        // others share the one about the quantity.
        EXPECT_EQ(message(dialog.get()), QString::fromUtf8(*texte ? "La quantité doit être > 0"
                                                                  : "Veuillez entrer une quantité"));
        attendre();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(child<QLineEdit>("quantiteField")->text(), QString::fromUtf8(texte));
    }
    // A warehouse without any active location has nothing to supply.
    db->addEntrepot(stocks::Entrepot{.id = "W3", .nom = "Annexe", .code = "W3"});
    // Removing the default location leaves W3 with no active one, so ouvrir puts no entry for it
    // in the map.
    db->deleteEmplacement(stocks::Emplacement::defaultIdFor("W3"));
    // W3 was written through the database, not through the service, so the service is initialized
    // again before ouvrir asks it for the active warehouses.
    entrepots->initialize();
    ouvrir(S::ficheArticle, std::nullopt, "W3");
    saisir("5");
    valider();
    EXPECT_EQ(message(dialog.get()), QString::fromUtf8("Sélectionnez un emplacement"));
    attendre();
    // Covers the whole test: none of the refused presses, for a bad quantity or a missing
    // location, left a movement.
    EXPECT_TRUE(mouvements().empty());
}

TEST_F(ApprovisionnementDialogTest, ASupplyClosesTheDialogAndTellsTheSheet) {
    ouvrir(S::ficheArticle, "E1");
    auto* fournisseurs = child<QComboBox>("fournisseurCombo");
    // Entry 1 is "Sodis"; entry 0, the one selected at opening, is "Fournisseur de passage". The
    // stored movement's supplier name below proves that the choice was taken.
    fournisseurs->setCurrentIndex(1);
    emit fournisseurs->activated(1);
    saisir("5");
    // Two quick presses store one supply: the second finds the button disabled.
    valider();
    // Read before attendre: the buttons are disabled only while the supply runs.
    EXPECT_FALSE(child<QPushButton>("validerButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("annulerButton")->isEnabled());
    valider();
    dialog->reject();  // nor does Escape close it meanwhile
    attendre();
    EXPECT_EQ(mouvements().size(), 1u);
    EXPECT_EQ(mouvements()[0].fournisseurNom, "Sodis");
    // The location held 12, and 12 + 5 = 17; a second stored press would have given 22.
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 17);
    EXPECT_EQ(enregistres.size(), 1u);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // The dialog is closed by now, so the confirmation is read on its parent.
    EXPECT_EQ(message(parent.get()), "Approvisionnement enregistré");

    // Awaited: a requisition.
    ouvrir(S::ficheArticle, "E1");
    saisir("3");
    QTest::mouseClick(child<QPushButton>("enAttenteButton"), Qt::LeftButton);
    EXPECT_FALSE(child<QPushButton>("livreButton")->isChecked());
    valider();
    attendre();
    EXPECT_EQ(db->getExpressionsBesoins().size(), 1u);
    // Still the 17 of the first supply: the 3 awaited units create a requisition and do not enter
    // the stock.
    EXPECT_DOUBLE_EQ(stockActuel(), 17);
}

TEST_F(ApprovisionnementDialogTest, AFailureIsShownAndTheSamePressAgainStoresOnce) {
    // The variant's figure, which its row carries, cannot be written.
    const std::string variantes = table("%ArticleVarianteIsar%");
    // The trigger makes each update of the variants table fail with a known text, which must come
    // back in the dialog's message.
    sql("CREATE TRIGGER refus BEFORE UPDATE ON \"" + variantes + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    ouvrir(S::formulaireVariante, "E1");
    saisir("5");
    valider();
    attendre();
    EXPECT_TRUE(message(dialog.get()).startsWith(QString::fromUtf8("Erreur lors de l'approvisionnement : ")));
    EXPECT_TRUE(message(dialog.get()).contains("disque plein"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(child<QPushButton>("validerButton")->isEnabled());
    // The supply fails on the variant's row, yet no movement remains either: it is stored as a
    // whole or not at all.
    EXPECT_TRUE(mouvements().empty());
    sql("DROP TRIGGER refus;");
    // The entries are untouched since the failure, so this press repeats the same supply; exactly
    // one movement must result from the two presses.
    valider();
    attendre();
    ASSERT_EQ(mouvements().size(), 1u);
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 17);
    EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->stockActuel, 17);
    // The variant has its own stock: its location row and its figure go from 12 to 17, while the
    // article's stays at 12.
    EXPECT_DOUBLE_EQ(stockActuel(), 12);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ApprovisionnementDialogTest, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Without the variable the test is skipped, so an ordinary run writes no picture.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    qApp->setStyleSheet(AppTheme::styleSheet());
    ouvrir(S::ficheVariante, "ZA1");
    saisir("1,5");
    valider();
    // Lets pending layout and paint events run, so that the picture shows the state after the
    // press.
    QApplication::processEvents();
    dialog->grab().save(dir + "/approvisionnement_dialog.png");
}

}  // namespace
}  // namespace tavrin::catalogue::appro_testing
