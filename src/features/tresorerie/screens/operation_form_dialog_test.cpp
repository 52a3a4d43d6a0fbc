// The operation form: the accounts it offers by type and category, the
// amount's reading, drafts and transfer requests stored without moving
// money, and the right it needs.
#include "features/tresorerie/screens/operation_form_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "tresorerie_screens_test_fixture.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

// Tests create their accounts first, then call open(), and drive the form through its widgets'
// object names as well as its setters. Results are read from the stored operations and balances,
// so a test checks what was really saved and not just what the form displays.
class OperationFormTest : public TresoScreenTest {
protected:
    void closeScreens() override { dialog.reset(); }
    // Accounts must exist before this call, because the form loads its list when it opens and
    // settle() lets that load finish. Calling it again replaces the previous dialog, giving a
    // blank form over the same stored data.
    void open() {
        dialog = std::make_unique<OperationFormDialog>(screens());
        dialog->show();
        settle();
    }
    // Both fields are overwritten, so it can be called again on a form that stayed open after a
    // refusal. It returns after settle(), when the outcome of the save can be read.
    void saisir(const QString& montant, const QString& libelle) {
        dialog->findChild<QLineEdit*>("montantEdit")->setText(montant);
        dialog->findChild<QLineEdit*>("libelleEdit")->setText(libelle);
        cliquer(dialog.get(), "validerButton");
        settle();
    }
    // Keeps the list's order, so the comparisons check the order of the offered accounts as well
    // as their names.
    static std::vector<std::string> noms(const std::vector<CompteTresorerie>& l) {
        std::vector<std::string> out;
        for (const auto& c : l) out.push_back(c.nom);
        return out;
    }
    std::unique_ptr<OperationFormDialog> dialog;
};

TEST_F(OperationFormTest, WithoutActiveAccountOnlyTheNoticeShowsAndNothingIsStored) {
    auto c = compte("c1", "Caisse");
    c.statut = StatutCompte::inactif;
    // The status was changed on a local copy; without this update the account would still be
    // stored as active and the form would offer it.
    service->updateCompteTresorerie(c);
    open();
    EXPECT_EQ(dialog->findChild<QStackedWidget*>()->currentWidget()->objectName(), "emptyText");
    EXPECT_EQ(texte(dialog.get(), "emptyText"), "Aucun compte actif. Veuillez d'abord creer un compte.");
    cliquer(dialog.get(), "validerButton");
    settle();
    EXPECT_TRUE(service->getOperationsTresorerie().empty());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

TEST_F(OperationFormTest, TypeAndCategoryChoiceDecideTheOfferedAccounts) {
    compte("a", "A");
    // The last two flags say whether the account takes money in and whether it pays out: B only
    // receives, the next one only pays, and A, left on the defaults, does both.
    compte("b", "B", TypeCompte::banque, 0, true, false);
    compte("s", "Sortie seule", TypeCompte::banque, 0, false, true);
    open();
    EXPECT_EQ(dialog->categorie(), CategorieOperation::autreEntree);
    EXPECT_EQ(noms(dialog->listeComptes()), (std::vector<std::string>{"A", "B"}));
    cliquer(dialog.get(), "typeSortie");
    EXPECT_EQ(dialog->categorie(), CategorieOperation::paiementFournisseur) << "not offered for a payment out";
    EXPECT_EQ(noms(dialog->listeComptes()), (std::vector<std::string>{"A", "Sortie seule"}));
    dialog->setCategorie(CategorieOperation::virement);
    cliquer(dialog.get(), "typeEntree");
    EXPECT_EQ(dialog->categorie(), CategorieOperation::virement) << "a transfer stays one";
    EXPECT_EQ(texte(dialog.get(), "compteLabel"), "Compte source *");
    // A transfer: sources that pay out, destinations that cash in, not the source.
    dialog->setCompte("a");
    // The type was just set back to income, yet the list holds the paying accounts: for a transfer
    // the category decides, not the type.
    EXPECT_EQ(noms(dialog->listeComptes()), (std::vector<std::string>{"A", "Sortie seule"}));
    // A could receive but is the source, and "Sortie seule" cannot receive, which leaves B. The
    // form selects it without any call to setDestination.
    EXPECT_EQ(noms(dialog->listeDestinations()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(dialog->destinationId(), "b");
    EXPECT_FALSE(dialog->findChild<QWidget*>("referenceEdit")->isVisibleTo(dialog.get()));
}

TEST_F(OperationFormTest, ATransferRequestIsADraftThatMovesNoMoney) {
    compte("a", "A", TypeCompte::caisse, 1000);
    compte("b", "B", TypeCompte::banque, 0, true, false);
    open();
    dialog->setCategorie(CategorieOperation::virement);
    // Source and destination are left to the form's own selection. The spaces around the label
    // must be gone from the stored text, which is built as the request prefix, the destination's
    // name and the trimmed label.
    saisir(QStringLiteral("250"), QStringLiteral("  Dépôt  "));
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << barre(dialog.get()).toStdString();
    const auto ops = service->getOperationsTresorerie();
    ASSERT_EQ(ops.size(), 1u);
    const auto& d = ops[0];
    EXPECT_TRUE(QString::fromStdString(d.id).contains(QRegularExpression(QStringLiteral("^op_\\d+_[0-9a-f]{8}_req$"))))
        << d.id;
    // The form starts on income and the type is never touched, but a transfer request is stored as
    // an outflow of its source account.
    EXPECT_EQ(d.type, TypeOperation::sortie);
    EXPECT_EQ(d.libelle, "Demande de virement vers B - Dépôt");
    EXPECT_EQ(d.compteDestinationId, "b");
    EXPECT_EQ(d.statut, StatutOperation::brouillon);
    EXPECT_EQ(d.createdByName, "Chef Admin");
    // The 250 stays out of both balances while the request is a draft: 1000 and 0, as created.
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("a")->soldeCourant, 1000);
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("b")->soldeCourant, 0);
}

TEST_F(OperationFormTest, ATransferWithoutAnotherAccountIsRefused) {
    compte("a", "A");
    open();
    dialog->setCategorie(CategorieOperation::virement);
    EXPECT_TRUE(dialog->listeDestinations().empty());
    saisir(QStringLiteral("250"), QStringLiteral("Dépôt"));
    EXPECT_EQ(barre(dialog.get()), "Erreur : Exception: Veuillez selectionner un compte destination different");
    EXPECT_TRUE(service->getOperationsTresorerie().empty());
    // The refusal must also end the saving state, or the form would stay stuck as busy.
    EXPECT_FALSE(dialog->saving());
}

TEST_F(OperationFormTest, AmountsReadTheFrenchWayOrPlainly) {
    compte("a", "A", TypeCompte::caisse, 100);
    struct Cas {
        const char* saisi;
        const char* erreur;
    };
    // An empty field and a zero get different messages: the first is missing, the second is read
    // but not accepted as an amount. "132.000" is refused because the point could mark thousands
    // or decimals, giving 132000 or 132.
    for (const Cas& c : {Cas{"", "Requis"}, Cas{"0,0", "Montant invalide"}, Cas{"0", "Montant invalide"},
                         Cas{"abc", "Nombre invalide : écrivez par exemple 1 250 000 ou 2,5"},
                         Cas{"1,5,0", "Séparez les milliers par une espace et les décimales par une virgule : 1 250 000,50"},
                         Cas{"132.000", "« 132.000 » est ambigu : écrivez 132 000 pour des milliers, ou une virgule pour des "
                                        "décimales (132,000)"}}) {
        // A fresh form for each case, so that an error left by the previous one cannot satisfy the
        // check.
        open();
        saisir(QString::fromUtf8(c.saisi), QStringLiteral("Loyer"));
        EXPECT_EQ(texte(dialog.get(), "montantError"), QString::fromUtf8(c.erreur)) << c.saisi;
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    EXPECT_TRUE(service->getOperationsTresorerie().empty());
    open();
    saisir(QStringLiteral("1 500"), QStringLiteral(""));
    EXPECT_EQ(texte(dialog.get(), "libelleError"), "Requis");
    // U+202F is the narrow no-break space used in French to group thousands; with the decimal
    // comma the text reads as 1500.5. The same form is used again after the missing label, which
    // shows that a failed validation does not block the next press.
    saisir(QString::fromUtf8("1\u202F500,50"), QStringLiteral("Loyer"));
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const auto op = service->getOperationsTresorerie().at(0);
    EXPECT_DOUBLE_EQ(op.montant, 1500.5);
    EXPECT_TRUE(QString::fromStdString(op.numero).contains(QRegularExpression(QStringLiteral("^OPT-2026-\\d{5}$"))));
    EXPECT_EQ(op.statut, StatutOperation::brouillon);
    // A reference left blank is stored as absent, not as an empty string.
    EXPECT_FALSE(op.reference.has_value());
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("a")->soldeCourant, 100) << "a draft moves nothing";
}

TEST_F(OperationFormTest, RefusedWithoutTheRightToCreateOperations) {
    compte("a", "A");
    // The form still opens for a user who can only view operations; the refusal comes at the save.
    signIn({"voir_operations"});
    open();
    saisir(QStringLiteral("10"), QStringLiteral("Loyer"));
    EXPECT_EQ(barre(dialog.get()), QStringLiteral("Erreur : Exception: ") + QString::fromUtf8(kTresoPermissionRefusee));
    EXPECT_TRUE(service->getOperationsTresorerie().empty());
    // The user changes while the dialog is open, and the second press succeeds on that same
    // dialog, so neither the right nor the author may be kept from when it was opened.
    signIn({"creer_operation"});
    saisir(QStringLiteral("10"), QStringLiteral("Loyer"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(service->getOperationsTresorerie().at(0).createdBy, "u2") << "the author read when the dialog saved";
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing
