// The supplier form driven offscreen over the server machine's real file
// and LAN document, and from a client machine whose server went away.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>

#include "off_gui_thread.h"
#include "core/database/record_patch.h"
#include "core/services/lan_operations.h"
#include "features/fournisseurs/screens/categorie_fournisseur_dialog.h"
#include "features/fournisseurs/screens/fournisseur_form_screen.h"
#include "features/fournisseurs/screens/fournisseurs_screen_test_fixture.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "scoped_time_zone.h"

namespace tavrin::testing::fournisseurs_lan {
namespace {

using fournisseurs::CanalCommunication;
using fournisseurs::CategorieFournisseurDialog;
using fournisseurs::Fournisseur;
using fournisseurs::FournisseurFormScreen;

// Puts the form on the page stack as the directory would and keeps in enregistre the supplier that
// onSaved hands over. Nothing clears enregistre between two saves, so a test that saves more than
// once resets it before each save it wants to judge.
class FormulaireTest : public FournisseursEcransTest {
protected:
    // Builds the form on the server's post unless p names another one, then waits, so the first
    // category load is back when the caller gets the pointer. A landed save closes the page, after
    // which the pointer must not be used.
    FournisseurFormScreen* formulaire(std::optional<Fournisseur> f = std::nullopt, FournPoste* p = nullptr) {
        auto* s = new FournisseurFormScreen(std::move(f), services(p ? *p : *serveur));
        s->onSaved = [this](const Fournisseur& f) { enregistre = f; };
        pile->push(s);
        attendre();
        return s;
    }
    // Finds the field by its object name; an unknown name gives a null pointer and stops the test
    // there. setText replaces the whole content and sends textChanged, not textEdited.
    static void saisir(FournisseurFormScreen* s, const char* champ, const QString& texte) {
        s->findChild<QLineEdit*>(champ)->setText(texte);
    }
    void enregistrer(FournisseurFormScreen* s) {
        s->save();
        attendre();
    }
    // Reads the supplier back from the server's own list, so a test compares what was stored and
    // not the copy that onSaved received. Gives nullopt when no stored supplier has this id.
    std::optional<Fournisseur> stocke(const std::string& id) {
        serveurVoitLeFlux();
        const auto stored = tavrin::testing::offGuiThread([&] { return serveur->fournisseurs->getFournisseurs(); });
        for (const auto& f : stored)
            if (f.id == id) return f;
        return std::nullopt;
    }
    std::optional<Fournisseur> enregistre;
};

// One form goes through all the rows, since a refused save leaves it open. The only row that
// passes has to stay last: its save closes the page and the loop leaves before touching s again.
TEST_F(FormulaireTest, ValidationAsATable) {
    serveur->categories->addCategorie(cat("c1", "Transport"));
    auto* s = formulaire();
    struct Cas {
        const char* nom;
        const char* email;
        const char* erreurNom;
        const char* erreurEmail;
    };
    const std::vector<Cas> cas = {
        {"", "a@b.cg", "Le nom est requis", ""},
        {"A", "", "", "L'email est requis"},
        {"A", "a@b.cg ", "", "Email invalide"},
        {"A", "é@b.cg", "", "Email invalide"},
        {"A", "a@b.museum", "", "Email invalide"},
        {"A", "a.b-c@d-e.fr", "", ""},
    };
    for (const auto& c : cas) {
        saisir(s, "nomController", QString::fromUtf8(c.nom));
        saisir(s, "emailController", QString::fromUtf8(c.email));
        enregistre.reset();
        s->save();
        attendre();
        if (!*c.erreurNom && !*c.erreurEmail) break;  // saved: the page is gone
        auto* en = s->findChild<QLabel*>("nomError");
        auto* ee = s->findChild<QLabel*>("emailError");
        // isVisibleTo(s) tells whether the label would show if the form did, so the check does not
        // depend on the window being on screen. A hidden label counts as no error, whatever text
        // an earlier row left in it.
        EXPECT_EQ(en->isVisibleTo(s) ? en->text() : QString(), QString::fromUtf8(c.erreurNom)) << c.email;
        EXPECT_EQ(ee->isVisibleTo(s) ? ee->text() : QString(), QString::fromUtf8(c.erreurEmail)) << c.email;
        if (*c.erreurNom || *c.erreurEmail) {
            EXPECT_FALSE(enregistre) << c.email;
        }
    }
    ASSERT_TRUE(enregistre);  // the last case saved
}

// Fills some fields, leaves others alone and reads the record back from the store, so that both
// the conversions and the defaults are checked.
TEST_F(FormulaireTest, ANewSupplierIsStoredFieldByField) {
    ScopedTimeZone tz("Africa/Brazzaville");
    serveur->categories->addCategorie(cat("c1", "Transport"));
    auto* s = formulaire();
    EXPECT_EQ(s->title(), "Nouveau fournisseur");
    EXPECT_EQ(s->findChild<QLineEdit*>("paysController")->text(), "République du Congo");
    saisir(s, "nomController", "   ");  // blanks pass and are stored empty
    saisir(s, "emailController", "ventes@acme.cg");
    saisir(s, "contactController", "  Jean ");
    saisir(s, "delaiLivraisonController", "12");
    saisir(s, "remiseDefautController", "2,5");
    // No channel is left on after this. The record is still expected to hold WhatsApp alone,
    // further down: an empty choice is stored as that one channel.
    s->findChild<QCheckBox*>("whatsappSwitch")->setChecked(false);
    // A new supplier starts without a category; the user picks Transport.
    auto* liste = s->findChild<QComboBox*>("categorieDropdown");
    EXPECT_EQ(liste->currentIndex(), 0);
    // setCurrentIndex alone does not send activated, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand to make the form take the category.
    liste->setCurrentIndex(1);
    emit liste->activated(1);
    enregistrer(s);
    ASSERT_TRUE(enregistre);
    const auto f = stocke(enregistre->id);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nom, "");
    // The code is derived from the e-mail with a fixed ending, which is why a name of blanks does
    // not leave the supplier without one.
    EXPECT_EQ(f->code, "ventes@acme.cg_-_tavrin_ERP");
    // The contact is trimmed, "  Jean " giving "Jean", and a phone number never typed is stored as
    // absent rather than as an empty text.
    EXPECT_EQ(*f->contact, "Jean");
    EXPECT_FALSE(f->telephone1);
    EXPECT_EQ(f->categorieId, "c1");
    EXPECT_EQ(f->delaiLivraisonJours, 12);
    EXPECT_DOUBLE_EQ(f->remiseDefaut, 2.5);
    EXPECT_EQ(f->canauxCommunicationAcceptes, std::vector<CanalCommunication>{CanalCommunication::whatsapp});
    EXPECT_EQ(f->createdBy, "system");
    EXPECT_EQ(pile->depth(), 1);  // closed
}

// From a client machine, the new supplier's write answered into the void:
// saved again, the form finds the supplier its first press stored under its
// own id and closes on it, rather than refusing the e-mail as taken.
TEST_F(FormulaireTest, ANewSupplierSavedAgainAfterALostAnswerIsStoredOnce) {
    offGuiThread([&] { serveur->categories->addCategorie(cat("c1", "Transport")); });
    auto* s = formulaire(std::nullopt, &clientMachineBehindProxy());
    saisir(s, "nomController", "Acme");
    saisir(s, "emailController", "ventes@acme.cg");
    // The requests reach the server and only their answers are dropped, for the first three
    // answers of this operation. The check below asks for at least one loss, so it does not depend
    // on how often the client tries.
    proxy->loseAnswers({1, 2, 3}, "_operation/fournisseurs.creer");
    enregistrer(s);
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_FALSE(enregistre);
    ASSERT_EQ(db.getFournisseurs().size(), 1u) << "the server stored it";

    proxy->loseAnswers({});
    enregistrer(s);
    ASSERT_TRUE(enregistre) << message().toStdString();
    const auto stockes = db.getFournisseurs();
    ASSERT_EQ(stockes.size(), 1u) << "stored once";
    // The same id on both sides shows that the second press found the record of the first one and
    // did not make another.
    EXPECT_EQ(enregistre->id, stockes[0].id);
    EXPECT_EQ(pile->depth(), 1) << "closed";
}

// The delay and the discount as typed the French way; a text they cannot
// read stops the save with the reason under the field.
TEST_F(FormulaireTest, DelayAndDiscountReadings) {
    serveur->categories->addCategorie(cat("c1", "Transport"));
    struct Cas {
        const char* delai;
        const char* remise;
        std::optional<std::int64_t> delaiLu;  // none: refused
        std::optional<double> remiseLue;
    };
    int n = 0;
    // An empty text reads as 0 in both fields. The discount takes a comma or a point, "2,5" giving
    // 2.5 and "12.75" giving 12.75, but the delay is a whole number, so "2,5" is refused there. A
    // discount of -5 or 150 is out of range.
    for (const auto& c : {Cas{"", "", 0, 0}, Cas{"7", "2,5", 7, 2.5}, Cas{"10", "12.75", 10, 12.75},
                          Cas{"abc", "2", std::nullopt, 2}, Cas{"2,5", "2", std::nullopt, 2},
                          Cas{"7", "-5", 7, std::nullopt}, Cas{"7", "150", 7, std::nullopt}}) {
        auto* s = formulaire();
        saisir(s, "nomController", "N");
        saisir(s, "emailController", QStringLiteral("n%1@x.cg").arg(n++));
        saisir(s, "delaiLivraisonController", c.delai);
        saisir(s, "remiseDefautController", c.remise);
        enregistrer(s);
        if (!c.delaiLu || !c.remiseLue) {
            EXPECT_FALSE(enregistre) << c.delai << " " << c.remise;
            // A refused row has just one unreadable value, so the first missing reading names the
            // field whose message must show.
            const char* refuse = !c.delaiLu ? "delaiLivraisonControllerMessage" : "remiseDefautControllerMessage";
            auto* m = s->findChild<QLabel*>(refuse);
            ASSERT_NE(m, nullptr) << refuse;
            EXPECT_FALSE(m->isHidden());
            EXPECT_FALSE(m->text().isEmpty());
            // A refused form stays open; it is popped by hand so that the next row starts from the
            // same stack.
            pile->pop();
            continue;
        }
        ASSERT_TRUE(enregistre) << c.delai;
        EXPECT_EQ(enregistre->delaiLivraisonJours, *c.delaiLu) << c.delai;
        EXPECT_DOUBLE_EQ(enregistre->remiseDefaut, *c.remiseLue) << c.remise;
        enregistre.reset();
    }
}

TEST_F(FormulaireTest, DuplicateCodesCompareLetterCase) {
    offGuiThread([&] { serveur->categories->addCategorie(cat("c1", "Transport")); });
    auto a = fourn("f1", "Acme");
    // This record does not come through the form, so it is given the code the form would derive
    // from its e-mail.
    a.code = "ventes@acme.cg_-_tavrin_ERP";
    a.email = "ventes@acme.cg";
    offGuiThread([&] { serveur->fournisseurs->addFournisseur(a); });
    auto b = fourn("f2", "Beta");
    offGuiThread([&] { serveur->fournisseurs->addFournisseur(b); });
    auto* s = formulaire();
    saisir(s, "nomController", "Autre");
    saisir(s, "emailController", "ventes@acme.cg");
    enregistrer(s);
    EXPECT_FALSE(enregistre);
    EXPECT_EQ(message(), "Un fournisseur avec cet email existe déjà : Acme");
    saisir(s, "emailController", "Ventes@acme.cg");
    enregistrer(s);
    EXPECT_TRUE(enregistre);
    // Editing: its own e-mail saves; another's is refused.
    enregistre.reset();
    // The supplier being edited must be left out of the search for duplicates, otherwise no edit
    // that keeps the e-mail could be saved.
    auto* e = formulaire(a);
    EXPECT_EQ(e->title(), "Modifier le fournisseur");
    enregistrer(e);
    ASSERT_TRUE(enregistre);
    enregistre.reset();
    auto* e2 = formulaire(b);
    saisir(e2, "emailController", "ventes@acme.cg");
    enregistrer(e2);
    EXPECT_FALSE(enregistre);
    EXPECT_EQ(message(), "Cet email est déjà utilisé par : Acme");
}

// From a client machine, the new category's answers lost: pressed again, the
// dialog makes no second category (nor refuses its own name) and the form
// selects the one the first press made.
TEST_F(FormulaireTest, ANewCategoryPressedAgainAfterALostAnswerIsMadeOnce) {
    auto* s = formulaire(std::nullopt, &clientMachineBehindProxy());
    // Each call opens a new dialog, so whatever makes the second press a repeat of the first has
    // to be kept by the form. The ASSERT inside leaves only this lambda, not the test.
    const auto creer = [&](const QString& nom) {
        s->showAddCategorieDialog();
        auto* d = dialogue<CategorieFournisseurDialog>("addCategorieDialog");
        ASSERT_TRUE(d);
        d->nomField()->setText(nom);
        d->accept();
        attendre();
    };
    proxy->loseAnswers({1, 2, 3}, "_operation");
    creer("Emballage");
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(message().startsWith("Erreur")) << message().toStdString();
    ASSERT_EQ(db.getCategoriesFournisseurs().size(), 1u) << "the server made it";

    proxy->loseAnswers({});
    // The name is already stored by now. With a fresh id this press would be refused for its name
    // or would make a second category; with the kept one it ends as a success.
    creer("Emballage");
    EXPECT_EQ(message(), "Catégorie créée avec succès");
    const auto stockees = db.getCategoriesFournisseurs();
    ASSERT_EQ(stockees.size(), 1u) << "made once";
    ASSERT_TRUE(s->selectedCategorie());
    EXPECT_EQ(*s->selectedCategorie(), stockees[0].id);

    // Once through, the next press is a new category.
    creer("Bureau");
    EXPECT_EQ(message(), "Catégorie créée avec succès");
    EXPECT_EQ(db.getCategoriesFournisseurs().size(), 2u);
}

TEST_F(FormulaireTest, CategoryIsOptionalDeletedCategoryAndRefreshWhileTyping) {
    // Without any category the form is there, its dropdown offering none.
    auto* s = formulaire();
    auto* liste = s->findChild<QComboBox*>("categorieDropdown");
    ASSERT_TRUE(liste);
    // The single entry is the one for no category, so real categories start at index 1.
    EXPECT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->currentText(), QString::fromUtf8("Aucune catégorie"));
    EXPECT_TRUE(s->findChild<QPushButton*>("saveButton")->isVisibleTo(s));
    s->findChild<QToolButton*>("createCategorieButton")->click();
    auto* d = dialogue<CategorieFournisseurDialog>("addCategorieDialog");
    ASSERT_TRUE(d);
    d->nomField()->setText("Transport");
    d->accept();
    attendre();
    EXPECT_EQ(message(), "Catégorie créée avec succès");
    ASSERT_EQ(s->categories().size(), 1u);
    EXPECT_EQ(*s->selectedCategorie(), s->categories()[0].id);
    EXPECT_EQ(liste->currentIndex(), 1);
    // This form was never saved and so is still open; it is removed before the next one is pushed.
    pile->pop();
    // Editing a supplier whose category is gone: none, then a refresh keeps what was typed.
    offGuiThread([&] { serveur->categories->addCategorie(cat("c2", "Bureau", 2)); });
    // No stored category has the id "supprimee", so the form has to open with nothing selected
    // even though the record names a category.
    auto f = fourn("f1", "Acme", "supprimee", true, 1000);
    f.email = "a@acme.cg";
    f.remiseDefaut = 0;
    f.canauxCommunicationAcceptes = {CanalCommunication::sms};
    offGuiThread([&] { serveur->fournisseurs->addFournisseur(f); });  // an edit form edits a stored supplier
    auto* e = formulaire(f);
    EXPECT_EQ(e->findChild<QLineEdit*>("remiseDefautController")->text(), "0");
    EXPECT_TRUE(e->findChild<QCheckBox*>("smsSwitch")->isChecked());
    EXPECT_FALSE(e->findChild<QCheckBox*>("whatsappSwitch")->isChecked());
    EXPECT_EQ(e->findChild<QLabel*>("statTotalAchats")->text(), "1 000 FCFA");
    EXPECT_FALSE(e->selectedCategorie());
    saisir(e, "nomController", "Acme modifié");
    e->findChild<QCheckBox*>("actifSwitch")->setChecked(false);
    // Entry 0 is "Aucune catégorie"; Bureau follows Transport.
    e->findChild<QComboBox*>("categorieDropdown")->setCurrentIndex(2);
    emit e->findChild<QComboBox*>("categorieDropdown")->activated(2);
    // Raising the counter is how a refresh is announced. The form reloads its categories on it,
    // and the checks below make sure that the text, the switch and the choice survive.
    refresh.set(refresh.value() + 1);
    attendre();
    EXPECT_EQ(e->findChild<QLineEdit*>("nomController")->text(), "Acme modifié");
    EXPECT_FALSE(e->findChild<QCheckBox*>("actifSwitch")->isChecked());
    EXPECT_EQ(*e->selectedCategorie(), "c2");
    // The selected category deleted meanwhile: none, and saved so.
    serveur->categories->deleteCategorie("c2");
    refresh.set(refresh.value() + 1);
    attendre();
    EXPECT_FALSE(e->selectedCategorie());
    EXPECT_EQ(e->findChild<QComboBox*>("categorieDropdown")->currentIndex(), 0);
    enregistrer(e);
    ASSERT_TRUE(enregistre);
    EXPECT_EQ(enregistre->categorieId, "non_categorise");
    // The form has no entry for the total of purchases, so the value has to be carried over from
    // the edited record.
    EXPECT_DOUBLE_EQ(enregistre->totalAchats, 1000);
    EXPECT_FALSE(enregistre->actif);
}

TEST_F(FormulaireTest, SavedDuringTheFirstLoadWithoutCategoryAndReopenedWithWhatsApp) {
    serveur->categories->addCategorie(cat("c1", "Transport"));
    // Built by hand because formulaire() waits for the first load, and the point here is a save
    // pressed before it has returned.
    auto* s = new FournisseurFormScreen(std::nullopt, services(*serveur));
    s->onSaved = [this](const Fournisseur& f) { enregistre = f; };
    pile->push(s);
    // No category is selected yet: the first load has not come back.
    saisir(s, "nomController", "Rapide");
    saisir(s, "emailController", "r@x.cg");
    for (const char* c : {"smsSwitch", "whatsappSwitch", "mailSwitch", "notificationSwitch"})
        s->findChild<QCheckBox*>(c)->setChecked(false);
    s->save();
    attendre();
    ASSERT_TRUE(enregistre);
    EXPECT_EQ(enregistre->categorieId, "non_categorise");
    // All four switches were off when it was saved; reopened, the record shows WhatsApp on, which
    // is the fallback channel as stored.
    auto* e = formulaire(*enregistre);
    EXPECT_TRUE(e->findChild<QCheckBox*>("whatsappSwitch")->isChecked());
    EXPECT_FALSE(e->findChild<QCheckBox*>("smsSwitch")->isChecked());
}

TEST_F(FormulaireTest, TotalAchatsFormAsATable) {
    struct Cas {
        double x;
        const char* texte;
    };
    // Below a thousand the number stands as it is, from a thousand on it is grouped in full, and
    // in the millions it is cut to one decimal: 1234567 gives "1,2M", while 1005 keeps its last
    // digit.
    for (const auto& c : {Cas{999, "999"}, Cas{1000, "1 000"}, Cas{1005, "1 005"}, Cas{12345, "12 345"},
                          Cas{1234567, "1,2M"}, Cas{2500000, "2,5M"}})
        EXPECT_EQ(FournisseurFormScreen::formatNumber(c.x), c.texte) << c.x;
}

TEST_F(FormulaireTest, AClientWithItsServerGoneKeepsTheFormOpen) {
    serveur->categories->addCategorie(cat("c1", "Transport"));
    auto& client = clientMachine();
    auto* s = formulaire(std::nullopt, &client);
    // The categories must have arrived before the link is cut, so that the save is the step that
    // meets the missing server.
    ASSERT_EQ(s->categories().size(), 1u);
    saisir(s, "nomController", "Acme");
    saisir(s, "emailController", "a@acme.cg");
    client.connection.disconnect();
    enregistrer(s);
    EXPECT_FALSE(enregistre);
    EXPECT_EQ(message(), "Erreur: Serveur LAN non connecté");
    // Two pages deep means the base page with the form still on top of it.
    EXPECT_EQ(pile->depth(), 2);
    EXPECT_EQ(s->findChild<QLineEdit*>("nomController")->text(), "Acme");
    EXPECT_TRUE(s->findChild<QPushButton*>("saveButton")->isEnabled());
}


TEST_F(FormulaireTest, AnEditOnAClientMachineKeepsWhatChangedMeanwhileAndRefusesANameChangedOnBothSides) {
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    serveur->categories->addCategorie(cat("c1", "Transport"));
    auto base = fourn("frn1", "GROSSISTE", "c1");
    base.email = "GROSSISTE@x.cg";
    db.addFournisseur(base);
    auto& client = clientMachine();
    // Plays another machine: it reads the record as stored at that moment, changes what f touches
    // and writes it straight to the database, behind the back of the open form.
    auto modifierAilleurs = [this](const std::function<void(Fournisseur&)>& f) {
        auto g = *db.getFournisseurById("frn1");
        f(g);
        db.updateFournisseur(g);
    };

    // The form holds the supplier as it was before the change made elsewhere, and that copy is
    // what its own entries are compared with.
    auto* s = formulaire(*db.getFournisseurById("frn1"), &client);
    modifierAilleurs([](Fournisseur& f) {
        f.totalAchats = 1000;
        f.nombreCommandes = 2;
        f.notes = "Livre le mardi";
    });
    saisir(s, "telephone1Controller", "+242 06 000 00 00");
    s->findChild<QPushButton*>("saveButton")->click();
    attendre();
    ASSERT_TRUE(enregistre) << message().toStdString();
    auto f = *db.getFournisseurById("frn1");
    EXPECT_EQ(f.telephone1, "+242 06 000 00 00");
    EXPECT_EQ(f.notes, "Livre le mardi") << "a field the form did not change stays as stored";
    EXPECT_DOUBLE_EQ(f.totalAchats, 1000);
    EXPECT_EQ(f.nombreCommandes, 2);

    // The name changed elsewhere and in the form: refused, nothing written, a
    // second press puts the form's name over it.
    enregistre.reset();
    // This form starts from the record as now stored, so the only clash is the name changed just
    // after.
    auto* t = formulaire(f, &client);
    modifierAilleurs([](Fournisseur& g) { g.nom = "GROSSISTE SA"; });
    saisir(t, "nomController", "GROSSISTE DU PORT");
    // Nobody else touches the city. It is typed to show that a refusal for the name holds back the
    // whole save: the stored city stays empty until the second press.
    saisir(t, "villeController", "Pointe-Noire");
    t->findChild<QPushButton*>("saveButton")->click();
    attendre();
    EXPECT_FALSE(enregistre);
    EXPECT_EQ(message(), "Erreur: Ce champ a été modifié entre-temps (Raison sociale : GROSSISTE SA). Enregistrer à "
                         "nouveau remplace cette valeur par la vôtre.");
    f = *db.getFournisseurById("frn1");
    EXPECT_EQ(f.nom, "GROSSISTE SA");
    EXPECT_FALSE(f.ville);
    EXPECT_EQ(t->findChild<QLineEdit*>("nomController")->text(), "GROSSISTE DU PORT");
    t->findChild<QPushButton*>("saveButton")->click();
    attendre();
    ASSERT_TRUE(enregistre) << message().toStdString();
    f = *db.getFournisseurById("frn1");
    EXPECT_EQ(f.nom, "GROSSISTE DU PORT");
    EXPECT_EQ(f.ville, "Pointe-Noire");
    // Putting the form's name over the stored one replaces that field alone; the totals written
    // elsewhere are still there.
    EXPECT_DOUBLE_EQ(f.totalAchats, 1000);
}

}  // namespace
}  // namespace tavrin::testing::fournisseurs_lan
