// The account form: what a new account stores (its number, currency and
// kind's fields), what an edit keeps, the flows it demands, and the rights
// the service checks.
#include "features/tresorerie/screens/compte_form_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "tresorerie_screens_test_fixture.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

// Drives the real dialog through its widgets, found by object name, on the service and helpers of
// the base fixture. Renaming a widget in the form breaks these tests.
class CompteFormTest : public TresoScreenTest {
protected:
    // Destroys the dialog when the base fixture asks for it. A reset of an empty pointer does
    // nothing, so a test that opened no form, like the one on rights, is fine.
    void closeScreens() override { dialog.reset(); }
    // Replaces the previous dialog, so each call starts with a fresh form state, including its
    // pending id and its patch session. settle() follows so that the form is at rest before a test
    // types in it.
    void open(std::optional<CompteTresorerie> c = std::nullopt) {
        dialog = std::make_unique<CompteFormDialog>(std::move(c), screens());
        dialog->show();
        settle();
    }
    // The lookup is not checked: the name must be that of a QLineEdit or a class derived from it,
    // as the balance field is.
    void champ(const char* name, const QString& t) { dialog->findChild<QLineEdit*>(name)->setText(t); }
    // save() ends in a callback, not on return from the click, hence the settle() before a test
    // looks at the result.
    void enregistrer() {
        cliquer(dialog.get(), "saveButton");
        settle();
    }
    std::unique_ptr<CompteFormDialog> dialog;
};

TEST_F(CompteFormTest, ANewBankAccountIsNumberedAndKeepsOnlyItsKindsFields) {
    open();
    // Three spaces count as no name: the form trims before it tests. The dialog stays open and the
    // steps below go on with the same one.
    champ("nomEdit", QStringLiteral("   "));
    enregistrer();
    EXPECT_EQ(texte(dialog.get(), "nomError"), "Requis");
    // An operator is typed under mobile money, then the type goes back to bank. The text is still
    // in the hidden field when the form is saved, which is what the check on operateurMobile
    // relies on.
    dialog->setType(TypeCompte::mobileMoney);
    champ("operateurEdit", QStringLiteral("Orange"));
    dialog->setType(TypeCompte::banque);
    champ("nomEdit", QStringLiteral(" Compte courant "));
    champ("banqueEdit", QStringLiteral(" SGBC "));
    champ("soldeInitialEdit", QStringLiteral(" 250.75 "));
    dialog->findChild<QCheckBox*>("actifSwitch")->setChecked(false);
    enregistrer();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << barre(dialog.get()).toStdString();
    const auto comptes = service->getComptesTresorerie();
    ASSERT_EQ(comptes.size(), 1u);
    const auto& c = comptes[0];
    // The form never fills numero; this value comes from the service as it creates the account.
    EXPECT_EQ(c.numero, "BQ-001");
    // The shape of the id: the prefix given by the form, digits, then eight hexadecimal
    // characters. The changing parts are matched by pattern because they differ at each run.
    EXPECT_TRUE(QString::fromStdString(c.id).contains(QRegularExpression(QStringLiteral("^cpt_\\d+_[0-9a-f]{8}$")))) << c.id;
    EXPECT_EQ(c.nom, "Compte courant");
    EXPECT_EQ(c.banque, "SGBC");
    // A bank field left empty is stored as an empty string, while the untouched description
    // further down has no value at all. The two cases are told apart on purpose.
    EXPECT_EQ(c.numeroCompte, "");
    EXPECT_FALSE(c.operateurMobile.has_value()) << "typed before the type changed";
    EXPECT_DOUBLE_EQ(c.soldeInitial, 250.75);
    EXPECT_DOUBLE_EQ(c.soldeCourant, 250.75);
    EXPECT_EQ(c.devise, "FCFA");
    EXPECT_EQ(c.statut, StatutCompte::actif);
    EXPECT_FALSE(c.estActif) << "switched off, yet statut stays actif";
    EXPECT_FALSE(c.estParDefaut);
    EXPECT_FALSE(c.description.has_value());
}

// The opening balance as a French user types it; a text that does not read
// stops the form at the field, and once corrected the account opens once,
// at the corrected balance.
TEST_F(CompteFormTest, OpeningBalancesReadTheFrenchWayOrStopTheFormAtTheField) {
    // Typed text and expected number: spaces group thousands, a comma or a point marks the
    // decimals, a minus sign is allowed, and an empty field opens the account at 0.
    const std::pair<const char*, double> lus[] = {
        {"500 000", 500000}, {"150 000,50", 150000.5}, {"1250000", 1250000}, {"250.75", 250.75},
        {"-2 500", -2500}, {"", 0}};
    int n = 0;
    for (const auto& lu : lus) {
        // A new name for each case, "Caisse 1" and so on, lets the account just stored be found
        // among those of the earlier rounds.
        const std::string nom = "Caisse " + std::to_string(++n);
        open();
        dialog->setType(TypeCompte::caisse);
        champ("nomEdit", QString::fromStdString(nom));
        champ("soldeInitialEdit", QString::fromUtf8(lu.first));
        enregistrer();
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << lu.first;
        const auto comptes = service->getComptesTresorerie();
        const auto c = std::ranges::find_if(comptes, [&](const CompteTresorerie& k) { return k.nom == nom; });
        ASSERT_NE(c, comptes.end()) << lu.first;
        EXPECT_DOUBLE_EQ(c->soldeInitial, lu.second) << lu.first;
        EXPECT_DOUBLE_EQ(c->soldeCourant, lu.second) << lu.first;
    }
    // Taken after the accepted cases, so it holds one account for each of them. The refused texts
    // must leave this count as it is.
    const std::size_t avant = service->getComptesTresorerie().size();
    // "132.000" has three digits after the point, where "250.75" with two was accepted above, and
    // "12 50" ends in a group of two digits. Both are refused rather than read as some number.
    for (const char* refuse : {"abc", "132.000", "12 50"}) {
        open();
        champ("nomEdit", QStringLiteral("Banque refusée"));
        champ("soldeInitialEdit", QString::fromUtf8(refuse));
        enregistrer();
        EXPECT_NE(dialog->result(), QDialog::Accepted) << refuse;
        auto* message = dialog->findChild<QLabel*>("soldeInitialEditMessage");
        ASSERT_NE(message, nullptr) << refuse;
        EXPECT_TRUE(message->isVisibleTo(dialog.get()));
        EXPECT_FALSE(message->text().isEmpty());
        EXPECT_EQ(service->getComptesTresorerie().size(), avant) << refuse << ": nothing stored, nothing said created";
        EXPECT_EQ(barre(dialog.get()), "");
    }
    // Still the dialog of the last refused text, with its name in place: only the balance is
    // corrected. Exactly one more account afterwards shows that the refused press left nothing
    // behind.
    champ("soldeInitialEdit", QStringLiteral("1 250 000"));
    EXPECT_FALSE(dialog->findChild<QLabel*>("soldeInitialEditMessage")->isVisibleTo(dialog.get()))
        << "the message goes once the text reads";
    enregistrer();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const auto comptes = service->getComptesTresorerie();
    ASSERT_EQ(comptes.size(), avant + 1);
    const auto ouvert = std::ranges::find_if(comptes, [](const auto& k) { return k.nom == "Banque refusée"; });
    ASSERT_NE(ouvert, comptes.end());
    EXPECT_DOUBLE_EQ(ouvert->soldeInitial, 1250000);
    EXPECT_DOUBLE_EQ(ouvert->soldeCourant, 1250000);

    // Each opening balance is booked once, its account's chart account
    // against the owner's: the books hold what the accounts hold.
    const auto soldeDe = [&](const char* numero) {
        double s = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero == numero) s += l.debit - l.credit;
        return s;
    };
    // Splits the current balances into cash desks and the rest; the rest is banks only, since this
    // test opens no other type.
    double caisses = 0, banques = 0;
    for (const auto& c : service->getComptesTresorerie())
        (c.type == TypeCompte::caisse ? caisses : banques) += c.soldeCourant;
    // The cash desks come to 1897751.25 and the one bank account to 1250000, so the owner's
    // account must stand at -3147751.25. The entry for the empty text adds 0.
    EXPECT_DOUBLE_EQ(caisses, 500000 + 150000.5 + 1250000 + 250.75 - 2500);
    EXPECT_NEAR(soldeDe("530000"), caisses, 1e-6);
    EXPECT_NEAR(soldeDe("512000"), banques, 1e-6);
    EXPECT_NEAR(soldeDe("108000"), -(caisses + banques), 1e-6);
}

TEST_F(CompteFormTest, NewAccountsTakeTheSitesMainCurrency) {
    // The setting holds a currency code while the account stores its symbol: "EUR" becomes "€".
    // The form asks the service for it at the moment of saving.
    reglages.identite.devisePrincipale = "EUR";
    open();
    champ("nomEdit", QStringLiteral("Banque"));
    enregistrer();
    EXPECT_EQ(service->getComptesTresorerie().at(0).devise, "€");
    EXPECT_EQ(treso->creerCompteDefaut().devise, "€") << "the cash desk's default account too";
}

TEST_F(CompteFormTest, AnAccountMustCashInOrPayOut) {
    open();
    champ("nomEdit", QStringLiteral("Banque"));
    dialog->findChild<QCheckBox*>("encaisserCheck")->setChecked(false);
    dialog->findChild<QCheckBox*>("decaisserCheck")->setChecked(false);
    enregistrer();
    // The refusal is thrown inside the save's work and reaches the message bar through the error
    // callback. That same callback must clear saving(), or the button would stay disabled.
    EXPECT_EQ(barre(dialog.get()), "Erreur : Exception: Le compte doit pouvoir encaisser, decaisser, ou les deux.");
    EXPECT_TRUE(service->getComptesTresorerie().empty());
    EXPECT_FALSE(dialog->saving());
}

TEST_F(CompteFormTest, AnEditKeepsBalancesNumberAndDateAndClearsAnEmptiedDescription) {
    // The account gets a bank, a description and the default mark before the form opens, so that
    // the edit has something to empty and something to keep.
    auto c = compte("b1", "Banque", TypeCompte::banque, 500);
    c.banque = "SGBC";
    c.description = "Principal";
    c.estParDefaut = true;
    service->updateCompteTresorerie(c);
    open(*service->getCompteTresorerieById("b1"));
    EXPECT_FALSE(dialog->findChild<QWidget*>("soldeInitialEdit")->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->findChild<QWidget*>("typeCombo")->isEnabled());
    // Two ways of emptying: the bank name ends as an empty string, the description made of spaces
    // ends without a value.
    champ("banqueEdit", QString());
    champ("nomEdit", QStringLiteral("Banque 2"));
    dialog->findChild<QPlainTextEdit*>("descriptionEdit")->setPlainText(QStringLiteral("  "));
    enregistrer();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const auto e = *service->getCompteTresorerieById("b1");
    EXPECT_EQ(e.nom, "Banque 2");
    EXPECT_EQ(e.banque, "");
    EXPECT_FALSE(e.description.has_value());
    EXPECT_DOUBLE_EQ(e.soldeCourant, 500);
    EXPECT_EQ(e.numero, "b1");
    EXPECT_EQ(e.createdAt, c.createdAt);
    EXPECT_TRUE(e.estParDefaut);
}

TEST_F(CompteFormTest, AnEditKeepsABalanceAndADescriptionChangedMeanwhileAndRefusesANameChangedOnBothSides) {
    auto c = compte("b1", "Banque", TypeCompte::banque, 500);
    c.description = "Principal";
    service->updateCompteTresorerie(c);
    // As another machine leaves it: an operation that moves the balance by
    // apport, then a save of other fields.
    auto ailleurs = [this](double apport, const std::function<void(CompteTresorerie&)>& f) {
        // The number 400 or 300 also goes into the operation's id, which keeps the two calls in
        // this test from sharing one.
        treso->addOperation(OperationTresorerie{
            .id = "op-apport-" + std::to_string(static_cast<int>(apport)), .numero = treso->generateNumeroOperation(),
            .type = TypeOperation::entree, .categorie = CategorieOperation::autreEntree, .compteId = "b1",
            .compteNom = "Banque", .dateOperation = DateTime::now(), .montant = apport, .libelle = "Apport",
            .statut = StatutOperation::validee});
        // Read again after the operation, so that the update below writes back the balance the
        // operation has just moved instead of an older one.
        auto e = *service->getCompteTresorerieById("b1");
        f(e);
        service->updateCompteTresorerie(e);
    };

    open(*service->getCompteTresorerieById("b1"));
    // The order is the point of the test: the form already holds the account at 500 with
    // "Principal" when the stored one moves to 900 with another description. The form then sends
    // "Principal" unchanged, which must not count as an edit.
    ailleurs(400, [](CompteTresorerie& e) { e.description = "Compte des salaires"; });
    champ("banqueEdit", QStringLiteral("SGBC"));
    enregistrer();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << barre(dialog.get()).toStdString();
    auto e = *service->getCompteTresorerieById("b1");
    EXPECT_EQ(e.banque, "SGBC");
    EXPECT_DOUBLE_EQ(e.soldeCourant, 900) << "the balance stays as its operations left it";
    EXPECT_EQ(e.description, "Compte des salaires") << "a field the form did not change stays as stored";

    // The name changed elsewhere and in the form: refused, nothing written, a
    // second press puts the form's name over it.
    open(e);
    ailleurs(300, [](CompteTresorerie& x) { x.nom = "Banque centrale"; });
    champ("nomEdit", QStringLiteral("Banque du port"));
    // A field changed on one side only, saved along with the disputed name. Its absence after the
    // refusal shows that the save is refused whole, not field by field.
    champ("numeroCompteEdit", QStringLiteral("CG-42"));
    enregistrer();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(barre(dialog.get()).contains(
        QString::fromUtf8("Ce champ a été modifié entre-temps (Nom : Banque centrale). Enregistrer à nouveau "
                          "remplace cette valeur par la vôtre.")))
        << barre(dialog.get()).toStdString();
    e = *service->getCompteTresorerieById("b1");
    EXPECT_EQ(e.nom, "Banque centrale");
    EXPECT_NE(e.numeroCompte, "CG-42");
    // Pressed in the same dialog, hence with the same patch session, which is what lets the form's
    // name through this time. A form opened again would have started with a new session.
    enregistrer();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << barre(dialog.get()).toStdString();
    e = *service->getCompteTresorerieById("b1");
    EXPECT_EQ(e.nom, "Banque du port");
    EXPECT_EQ(e.numeroCompte, "CG-42");
    // 500 at the start, 400 and 300 from the two operations: neither save by the form has moved
    // the balance.
    EXPECT_DOUBLE_EQ(e.soldeCourant, 1200);
}

TEST_F(CompteFormTest, TheServiceChecksEachAccountRight) {
    const auto c = compte("c1", "Caisse");
    // One right and the call that must demand it.
    struct Cas {
        const char* droit;
        std::function<void()> appel;
    };
    const std::vector<Cas> cas = {
        {"creer_compte", [&] { treso->creerCompte(CompteTresorerie{.id = "n", .numero = "BQ-9", .nom = "N"}); }},
        {"modifier_compte",
         [&] {
             RecordPatchSession session;
             treso->modifierCompte(c, c.copyWith({.estActif = false}), session);
         }},
        {"supprimer_compte", [&] { treso->supprimerCompte("c1"); }},
    };
    // Each call is refused twice: for a user who holds only another right, and with nobody signed
    // in.
    for (const auto& k : cas) {
        signIn({"voir_operations"});
        EXPECT_EQ(refus(k.appel), kTresoPermissionRefusee) << k.droit;
        signOut();
        EXPECT_EQ(refus(k.appel), kTresoPermissionRefusee) << k.droit << " nobody";
    }
    // The refused calls left no mark: no account added or deleted, and c1 still active although a
    // call tried to switch it off.
    EXPECT_EQ(service->getComptesTresorerie().size(), 1u);
    EXPECT_TRUE(service->getCompteTresorerieById("c1")->estActif);
    // Now each right is held alone and is enough for its own call. The order of the list counts
    // here: the deletion comes last because the modification needs c1 to exist.
    for (const auto& k : cas) {
        signIn({k.droit});
        EXPECT_EQ(refus(k.appel), "aucun refus") << k.droit;
    }
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing
