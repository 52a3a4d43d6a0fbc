/*
 * Drives the set-menu form as a user would, against a real store, and compares both the screen and
 * the stored record with what is expected. A test fills the catalogue, opens a form, arms the
 * answers to the dialogs it will raise, triggers the action, lets pending work settle, then reads
 * the store back. Dialog answers have to be armed before the call that opens the dialog. Outcomes
 * reach the tests through the form's finished signal and through the label texts noted by the
 * allotment answers. Several tests change the store or the current user while a form is open,
 * because the save has to cope with both.
 */
#include "features/catalogue/screens/formule_form_screen.h"

#include "core/database/isar_models/catalogue/formule_isar.h"
#include "core/widgets/date_range_picker.h"
#include "features/catalogue/widgets/image_picker_box.h"
#include "platform/sqlite.h"

#include <QScrollArea>
#include <QScrollBar>
#include "features/catalogue/screens/formule_screens_test_fixture.h"

namespace tavrin::formules_testing {

namespace {

// Adds to the shared screen fixture a small catalogue, a way to open forms, and scripted answers
// for the article selector and the allotment dialogs. Forms are locals of the test bodies, so they
// are destroyed before the fixture members their signal handler writes to.
class FormuleFormTest : public FormuleScreensTest {
protected:
    // The catalogue covers the three cases a line can come from: a plain good (Burger), a service
    // that never takes an allotment (Livraison), and a good sold through variants (Soda as Cola or
    // Orange). The base set-up runs first because it provides the service used here.
    void SetUp() override {
        FormuleScreensTest::SetUp();
        service->addArticle(article("a1", "Burger"));
        service->addArticle(article("a2", "Livraison", TypeArticle::service));
        service->addArticle(article("a3", "Soda", TypeArticle::bien, 3));
        service->addArticleVariante(variante("a3", "v1", "Cola"));
        service->addArticleVariante(variante("a3", "v2", "Orange"));
    }
    // Opens a form and waits for its article load, so the tests start with the add button enabled.
    // The finished signal is connected after that wait, so results holds only what happens once
    // the form is ready. The defaults open a new set menu with tree mode off.
    std::unique_ptr<FormuleFormScreen> form(std::optional<Formule> f = std::nullopt, bool arbo = false,
                                            std::vector<FormuleFamille> fam = {}, std::vector<FormuleCategorie> cat = {}) {
        auto s = std::make_unique<FormuleFormScreen>(std::move(f), arbo, std::move(fam), std::move(cat), fservices());
        s->resize(1280, 800);
        s->show();
        settle();
        QObject::connect(s.get(), &FormuleFormScreen::finished, [this](bool saved) { results.push_back(saved); });
        return s;
    }
    // Ticks the selector's rows whose title is given, in that order, then confirms.
    void pick(FormuleFormScreen& s, QStringList titles) {
        // Armed before addLigne(), which raises the selector. The callers read lignes() right
        // after this returns, with no settle() between.
        whenDialog("articleSelectorDialog", [titles](QDialog* d) {
            auto* sel = static_cast<FormuleArticleSelectorDialog*>(d);
            // The titles drive the outer loop, so rows are toggled in the order given and not in
            // model order. The break stops at the first row with that title. A title that matches
            // no row is passed over silently and shows up only as a missing line in the test's own
            // checks.
            for (const QString& t : titles)
                for (int r = 0; r < sel->model()->rowCount(); ++r)
                    if (sel->model()->index(r).data().toString() == t) {
                        sel->toggleRow(r);
                        break;
                    }
            clickIn(d, "confirmButton");
        });
        s.addLigne();
    }
    // Answers the allotment dialogs in turn: a number, or "" to cancel.
    void allot(std::vector<QString> answers) {
        // The list is shared because the handlers run after this function has returned, and each
        // of them must see what the previous one left.
        auto remaining = std::make_shared<std::vector<QString>>(std::move(answers));
        armAllot(remaining);
    }
    // One handler answers one dialog, then arms the next, until the list is empty. With {"10", "",
    // "4"} the first dialog takes "10" and leaves two answers for the following ones.
    void armAllot(std::shared_ptr<std::vector<QString>> remaining) {
        if (remaining->empty()) return;
        whenDialog("stockAlloueDialog", [this, remaining](QDialog* d) {
            // Noted before the answer is chosen, so a dialog that gets cancelled is recorded too.
            asked.push_back(d->findChild<QLabel*>("stockAlloueArticle")->text());
            const QString a = remaining->front();
            remaining->erase(remaining->begin());
            // The next handler is armed before the click, since closing this dialog may lead
            // straight to the next one.
            armAllot(remaining);
            if (a.isEmpty()) {
                clickIn(d, "cancelButton");
                return;
            }
            d->findChild<QLineEdit*>("stockAlloueField")->setText(a);
            clickIn(d, "confirmButton");
        });
    }
    // Calls the form's save directly and waits for it to finish, so that the store and the results
    // can be read on the next line. Some tests click the save button instead, to cover that path
    // as well.
    void save(FormuleFormScreen& s) {
        s.save();
        settle();
    }
    // One entry per finished signal, from every form opened in the test. A test that opens a
    // second form clears it first, otherwise the earlier save would still be counted.
    std::vector<bool> results;
    QStringList asked;
};

TEST_F(FormuleFormTest, ANewSetMenuIsNamedCodedStampedAndItsLinesPointAtIt) {
    // The prefix is taken off before three characters are kept: "FORMULE MIDI" leaves MIDI and
    // gives FORMID, while "FORFAIT SOIR" loses only FOR and gives FORFAI. "FORMULE" alone also
    // loses only FOR, leaving MULE and so FORMUL. Accented letters are dropped, not converted, so
    // "ÉTÉ 2" keeps T and 2. A name with nothing usable gives the bare prefix.
    for (auto [nom, code] : std::vector<std::pair<std::string, std::string>>{
             {"MENU ENFANT", "FORMEN"}, {"ÉTÉ 2", "FORT2"}, {"À", "FOR"}, {"", "FOR"}, {"A-1", "FORA1"},
             {"FORMULE MIDI", "FORMID"}, {"FORFAIT SOIR", "FORFAI"}, {"FORT", "FORT"}, {"FORMULE", "FORMUL"}})
        EXPECT_EQ(genererCodeFormule(nom), code) << nom;

    auto s = form();
    EXPECT_EQ(child<QLabel>(s.get(), "title")->text(), "Nouvelle formule");
    EXPECT_EQ(child<QLineEdit>(s.get(), "prixField")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(s.get(), "tvaField")->text(), "0");
    EXPECT_TRUE(child<QCheckBox>(s.get(), "actifSwitch")->isChecked());
    EXPECT_FALSE(child<QWidget>(s.get(), "deleteButton")->isVisibleTo(s.get()));
    EXPECT_TRUE(child<QPushButton>(s.get(), "ajouterButton")->isEnabled()) << "enabled once the articles are read";

    // Spaces around the name and its lower case are there on purpose: the stored name is trimmed
    // and in capitals, and the code is derived from that form of it.
    child<QLineEdit>(s.get(), "nomField")->setText("  Menu enfant ");
    child<QLineEdit>(s.get(), "prixField")->setText("2500");
    child<QLineEdit>(s.get(), "tvaField")->setText("abc");
    pick(*s, {"Burger", "Livraison"});
    ASSERT_EQ(s->lignes().size(), 2u);
    // Until the first save there is no id to point at, so the lines carry this placeholder. The
    // save must replace it in each line, which the loop further down verifies.
    EXPECT_EQ(s->lignes()[0].formuleId, "new");
    save(*s);

    ASSERT_EQ(results, std::vector<bool>{true});
    const auto all = service->getFormules();
    ASSERT_EQ(all.size(), 1u);
    const Formule& f = all[0];
    EXPECT_EQ(f.nom, "MENU ENFANT");
    EXPECT_EQ(f.code, "FORMEN");
    EXPECT_EQ(f.id.size(), 36u) << "a bare UUID: " << f.id;
    EXPECT_EQ(f.prixVente, 2500);
    EXPECT_EQ(f.tva, 0) << "an unreadable VAT is 0";
    EXPECT_EQ(f.createdBy, "u-admin");
    EXPECT_EQ(f.createdByName, "Ada Admin");
    EXPECT_FALSE(f.updatedBy);
    // A creation stamps both dates with the same instant and leaves the modifier empty, so a
    // record that was never edited can be told apart.
    EXPECT_EQ(f.createdAt, f.updatedAt);
    ASSERT_EQ(f.lignes.size(), 2u);
    for (const auto& l : f.lignes) {
        EXPECT_EQ(l.formuleId, f.id) << "a new set menu's lines carry its id";
        EXPECT_EQ(l.quantite, 1);
        EXPECT_FALSE(l.stockAlloue) << "without virtual stock nothing is asked";
    }
    EXPECT_EQ(f.lignes[1].typeArticle, TypeArticle::service);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FormuleFormTest, ChecksStopTheSaveBeforeAnythingIsWritten) {
    auto s = form();
    // Name errors come before price errors in the joined list, which is what makes the indexes
    // below meaningful.
    auto errors = [&] { return visibleTexts(s.get(), "nomError") + visibleTexts(s.get(), "prixError"); };
    child<QLineEdit>(s.get(), "nomField")->setText("   ");
    // A dot followed by three digits can be read as 12.5 or as 12500, so the form refuses it
    // instead of picking one. A blank price gets a different message.
    child<QLineEdit>(s.get(), "prixField")->setText("12.500");
    save(*s);
    ASSERT_EQ(errors().size(), 2);
    EXPECT_EQ(errors()[0], "Champ requis");
    EXPECT_TRUE(errors()[1].contains("ambigu")) << errors()[1].toStdString();
    child<QLineEdit>(s.get(), "prixField")->setText(" ");
    save(*s);
    EXPECT_EQ(errors(), (QStringList{"Champ requis", "Requis"}));

    // Valid fields but no line: a warning, nothing stored.
    child<QLineEdit>(s.get(), "nomField")->setText("Menu");
    // A space between thousands and a decimal comma are accepted. With both fields valid, the only
    // thing left to stop this save is the empty line list.
    child<QLineEdit>(s.get(), "prixField")->setText("1 250,5");
    save(*s);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(bar(s.get()), q("Ajoutez au moins un article ou service à la formule"));
    EXPECT_TRUE(service->getFormules().empty());
    EXPECT_TRUE(results.empty());
}

TEST_F(FormuleFormTest, VirtualStockAsksOneAllotmentPerGoodOrVariantAndKeepsWhatWasSold) {
    auto s = form();
    // The switch is set before the articles are picked, because the allotments are asked while the
    // lines are being added.
    child<QCheckBox>(s.get(), "stockVirtuelSwitch")->setChecked(true);
    EXPECT_TRUE(child<QLabel>(s.get(), "stockVirtuelWarning")->isVisibleTo(s.get()));
    // Burger 10, the service asks nothing, Cola cancelled (skipped), Orange 4.
    allot({"10", "", "4"});
    whenDialog("articleSelectorDialog", [](QDialog* d) {
        auto* sel = static_cast<FormuleArticleSelectorDialog*>(d);
        auto* m = sel->model();
        // Rows are toggled here in model order, and Soda itself is left alone: only its two
        // variants are ticked, so each one becomes a separate candidate line.
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString t = m->index(r).data().toString();
            if (t == "Burger" || t == "Livraison" || t == "Cola" || t == "Orange") sel->toggleRow(r);
        }
        clickIn(d, "confirmButton");
    });
    s->addLigne();
    EXPECT_EQ(asked, (QStringList{"Article : Burger", q("Article : Soda — Cola"), q("Article : Soda — Orange")}));
    // Four rows were ticked but three lines remain: cancelling an allotment drops that line only,
    // and the questions go on with the next one.
    ASSERT_EQ(s->lignes().size(), 3u);
    EXPECT_EQ(s->lignes()[0].stockAlloue, 10);
    EXPECT_EQ(s->lignes()[1].typeArticle, TypeArticle::service);
    EXPECT_FALSE(s->lignes()[1].stockAlloue);
    EXPECT_EQ(s->lignes()[2].varianteNom, "Orange");
    EXPECT_EQ(s->lignes()[2].stockAlloue, 4);
    QStringList chips;
    for (auto* b : visibleButtons(s.get(), "allotButton")) chips << b->text();
    EXPECT_EQ(chips, (QStringList{q("10 unités"), q("4 unités")})) << "service lines have no allotment chip";
    EXPECT_EQ(visibleTexts(s.get(), "stockChip"), (QStringList{"Stock: 10", "Stock: 3"}));

    child<QLineEdit>(s.get(), "nomField")->setText("Menu");
    save(*s);
    Formule f = service->getFormules().at(0);
    // One unit of the second allotment already sold: 10 and 4 - 1 give 3.
    f.lignes[2].stockVendu = 1;
    service->updateFormule(f);

    results.clear();
    // Opened from a fresh read, so the form starts with the unit already sold. The new allotment
    // of 6 must replace the 4 and leave that count alone.
    auto edit = form(service->getFormules().at(0));
    allot({"6"});
    edit->editLigneQuantite(2);
    EXPECT_EQ(edit->lignes()[2].stockAlloue, 6);
    EXPECT_EQ(edit->lignes()[2].stockVendu, 1) << "changing an allotment keeps what was sold";
    save(*edit);
    const Formule saved = service->getFormules().at(0);
    EXPECT_EQ(saved.lignes[2].stockVendu, 1);
    // Both results are the smallest of allotted minus sold among the goods. The earlier copy gives
    // min(10, 4 - 1) = 3 and the saved one min(10, 6 - 1) = 5. The service line has no allotment
    // and does not limit the figure.
    EXPECT_EQ(service->calculerStockVirtuelFormule(f, ""), 3);
    EXPECT_EQ(service->calculerStockVirtuelFormule(saved, ""), 5);
}

TEST_F(FormuleFormTest, TurningVirtualStockOnLaterShowsDefineOnGoodsLines) {
    // The same set menu goes to the store and to the form, because saving an edit needs a stored
    // record to update.
    service->addFormule(formule("f1", "MENU", {ligne("a1"), ligne("a2", TypeArticle::service)}));
    auto s = form(formule("f1", "MENU", {ligne("a1"), ligne("a2", TypeArticle::service)}));
    EXPECT_TRUE(visibleButtons(s.get(), "allotButton").isEmpty());
    child<QCheckBox>(s.get(), "stockVirtuelSwitch")->setChecked(true);
    const auto chips = visibleButtons(s.get(), "allotButton");
    // Two lines but one chip: the service line gets none even when its set menu has virtual stock.
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->text(), q("Définir"));
    save(*s);
    EXPECT_EQ(results, std::vector<bool>{true}) << "allotments are not required";
}

TEST_F(FormuleFormTest, AnEditClearsWhatWasEmptiedAndKeepsTheClassificationOutsideTreeMode) {
    Formule stored = formule("f1", "MENU MIDI", {ligne("a1")});
    stored.description = "Le midi";
    stored.image = "https://exemple.com/m.jpg";
    stored.tva = 18.5;
    stored.periodeActiviteDebut = DateTime::local(2026, 3, 1);
    stored.periodeActiviteFin = DateTime::local(2026, 3, 31);
    stored.formuleFamilleId = "ffam_1";
    stored.formuleCategorieId = "fcat_1";
    service->addFormule(stored);

    auto s = form(stored);
    EXPECT_EQ(child<QLabel>(s.get(), "title")->text(), "Modifier la formule");
    EXPECT_EQ(child<QLineEdit>(s.get(), "prixField")->text(), "200");
    EXPECT_EQ(child<QLineEdit>(s.get(), "tvaField")->text(), "18,5");
    EXPECT_EQ(s->periodeText(), "01/03/2026 - 31/03/2026");
    EXPECT_EQ(s->findChild<QComboBox*>("categorieDropdown"), nullptr);
    // A description made only of spaces counts as emptied, so the save must remove the stored text
    // and not write the spaces.
    child<QPlainTextEdit>(s.get(), "descriptionField")->setPlainText("   ");
    s->imageBox()->removeImage();
    // An open end is shown as a word in place of the date. The clear button then removes both
    // limits at once.
    s->setPeriode(QDate(2026, 4, 1), std::nullopt);
    EXPECT_EQ(s->periodeText(), "01/04/2026 - Fin");
    child<QPushButton>(s.get(), "periodeClear")->click();
    EXPECT_EQ(s->periodeText(), "Pas de limite");
    // The user changes after the form was opened. The modifier is the user present at the time of
    // the save, while the creator stays the one already stored.
    users->setCurrentUser(avecDroit());
    save(*s);

    const Formule f = *service->getFormuleById("f1");
    EXPECT_FALSE(f.description);
    EXPECT_FALSE(f.image);
    EXPECT_FALSE(f.periodeActiviteDebut);
    EXPECT_FALSE(f.periodeActiviteFin);
    EXPECT_EQ(f.formuleFamilleId, "ffam_1") << "tree mode off keeps the stored family";
    EXPECT_EQ(f.formuleCategorieId, "fcat_1");
    // An edit keeps the existing code. Deriving it again from "MENU MIDI" would have given FORMEN.
    EXPECT_EQ(f.code, "FORf1");
    EXPECT_EQ(f.createdByName, "Zoe");
    EXPECT_EQ(f.updatedBy, "u-3");
    EXPECT_EQ(f.updatedByName, "Awa Diallo");
}

TEST_F(FormuleFormTest, AnEditKeepsASaleAndAPriceChangedMeanwhileAndRefusesANameChangedOnBothSides) {
    users->setCurrentUser(avecDroit());
    Formule stored = formule("f1", "MENU MIDI", {ligne("a1")});
    stored.useStockVirtuel = true;
    stored.lignes[0].stockAlloue = 20;
    service->addFormule(stored);
    // As a sale counts it and as another screen saves: a fresh read written back.
    auto ailleurs = [this](const std::function<void(Formule&)>& f) {
        // Each change starts from the current record, so it carries over whatever was stored
        // before it and touches only the fields the callback sets.
        auto g = *service->getFormuleById("f1");
        f(g);
        service->updateFormule(g);
    };

    auto s = form(*service->getFormuleById("f1"));
    // The form opened just above still holds the old price and a sold count without these 4 units.
    // Writing its whole content back would undo both changes, so the save may carry over only what
    // was edited in the form, here the description.
    ailleurs([](Formule& f) {
        f.lignes[0].stockVendu += 4;
        f.prixVente = 250;
    });
    child<QPlainTextEdit>(s.get(), "descriptionField")->setPlainText("Le midi");
    child<QPushButton>(s.get(), "saveButton")->click();
    settle();
    EXPECT_EQ(results, std::vector<bool>{true}) << bar(s.get()).toStdString();
    auto f = *service->getFormuleById("f1");
    EXPECT_EQ(f.description, "Le midi");
    EXPECT_EQ(f.lignes.at(0).stockVendu, 4) << "the sale's count stays";
    EXPECT_DOUBLE_EQ(f.prixVente, 250) << "a field the form did not change stays as stored";

    // The name changed elsewhere and in the form: refused, nothing written, a
    // second press puts the form's name over it.
    results.clear();
    auto t = form(f);
    // Now the name differs from what the form was opened with on both sides, which the save cannot
    // settle alone. The extra sale in the same update must not cause a refusal.
    ailleurs([](Formule& g) {
        g.nom = "MENU DU JOUR";
        g.lignes[0].stockVendu += 1;
    });
    child<QLineEdit>(t.get(), "nomField")->setText("MENU ETUDIANT");
    child<QLineEdit>(t.get(), "tvaField")->setText("18");
    child<QPushButton>(t.get(), "saveButton")->click();
    settle();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(bar(t.get()), q("Erreur : Ce champ a été modifié entre-temps (Nom : MENU DU JOUR). Enregistrer à nouveau "
                              "remplace cette valeur par la vôtre."));
    f = *service->getFormuleById("f1");
    EXPECT_EQ(f.nom, "MENU DU JOUR");
    // The VAT was changed only in the form and had no conflict, yet it is not stored either: a
    // refusal applies to the whole save. The typed values stay in the form for the second press.
    EXPECT_DOUBLE_EQ(f.tva, stored.tva);
    EXPECT_EQ(child<QLineEdit>(t.get(), "nomField")->text(), "MENU ETUDIANT");
    child<QPushButton>(t.get(), "saveButton")->click();
    settle();
    EXPECT_EQ(results, std::vector<bool>{true}) << bar(t.get()).toStdString();
    f = *service->getFormuleById("f1");
    EXPECT_EQ(f.nom, "MENU ETUDIANT");
    EXPECT_DOUBLE_EQ(f.tva, 18);
    // The second press overrides the conflicting name only. The count is 4 from the first round
    // plus 1 from the second, and the price set elsewhere still stands.
    EXPECT_EQ(f.lignes.at(0).stockVendu, 5);
    EXPECT_DOUBLE_EQ(f.prixVente, 250);
}

TEST_F(FormuleFormTest, TreeModeOffersTheCategoriesAndDropsAnUnknownOne) {
    const std::vector<FormuleFamille> fam{{.id = "ffam_1", .nom = "Midi"}};
    const std::vector<FormuleCategorie> cat{{.id = "fcat_1", .formuleFamilleId = "ffam_1", .nom = "Plats"},
                                            {.id = "fcat_2", .formuleFamilleId = "ffam_1", .nom = "Desserts"}};
    Formule stored = formule("f1", "MENU", {ligne("a1")});
    stored.formuleFamilleId = "ffam_1";
    stored.formuleCategorieId = "fcat_2";
    service->addFormule(stored);

    {
        auto s = form(stored, true, fam, cat);
        auto* combo = child<QComboBox>(s.get(), "categorieDropdown");
        EXPECT_EQ(combo->itemText(0), q("— Aucune catégorie —"));
        EXPECT_EQ(combo->currentText(), "Desserts");
        combo->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt reserves for a choice made
        // by the user, so the test emits it itself.
        emit combo->activated(0);
        save(*s);
        const Formule f = *service->getFormuleById("f1");
        EXPECT_FALSE(f.formuleCategorieId);
        EXPECT_EQ(f.formuleFamilleId, "ffam_1") << "choosing no category leaves the family";
    }
    stored = *service->getFormuleById("f1");
    // The record now names a category that is not among those handed to the form, as when it has
    // been removed since.
    stored.formuleCategorieId = "fcat_gone";
    service->updateFormule(stored);
    auto s = form(stored, true, fam, cat);
    EXPECT_EQ(child<QComboBox>(s.get(), "categorieDropdown")->currentIndex(), 0) << "an unknown category shows empty";
    save(*s);
    // Nobody touched the list here: saving what it shows is enough to clear the unknown reference.
    EXPECT_FALSE(service->getFormuleById("f1")->formuleCategorieId);

    auto none = form(std::nullopt, true, fam, {});
    EXPECT_EQ(visibleTexts(none.get(), "aucuneCategorie").size(), 1);
}

TEST_F(FormuleFormTest, APickedPictureIsStoredAsAManagedFileOfTheSetMenus) {
    const auto file = dir.file("menu.jpg");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the form reads it.
    std::ofstream(file, std::ios::binary) << "JPEGDATA";
    pickedFile = QString::fromStdString(file.string());
    auto s = form(formule("f1", "MENU", {ligne("a1")}));
    // Stored after the form was opened: the form works from the set menu it was given, and the
    // record has to exist only when the save runs.
    service->addFormule(formule("f1", "MENU", {ligne("a1")}));
    s->imageBox()->pickLocalImage();
    EXPECT_TRUE(s->imageBox()->changed());
    save(*s);
    const auto image = service->getFormuleById("f1")->image;
    ASSERT_TRUE(image);
    // The record must hold a name managed by the image service. The path of the picked file would
    // mean nothing once that file is moved, or on another machine.
    EXPECT_TRUE(ImageSyncService::isManagedFilename(*image)) << *image;
    EXPECT_NE(*image, file.string());
}

TEST_F(FormuleFormTest, WritesAreRefusedWithoutTheRightAndAnAdministratorDeletes) {
    service->addFormule(formule("f1", "MENU", {ligne("a1")}));
    auto s = form(*service->getFormuleById("f1"));
    // The right is lost while the form is already open, so the check has to happen at the time of
    // the write. Both the save and the deletion must be refused.
    users->setCurrentUser(sansDroit());
    child<QLineEdit>(s.get(), "nomField")->setText("AUTRE");
    save(*s);
    EXPECT_EQ(bar(s.get()), q(kFormuleDroitRefuse));
    s->deleteFormule();
    settle();
    EXPECT_EQ(service->getFormuleById("f1")->nom, "MENU");
    EXPECT_TRUE(results.empty());

    users->setCurrentUser(admin);
    whenDialog("confirmDeleteDialog", [](QDialog* d) {
        // The field still shows "AUTRE" from the refused save, but the question names "MENU": it
        // asks about the stored set menu, not about the text being typed.
        EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), q("Voulez-vous supprimer \"MENU\" ? Cette action est irréversible."));
        clickIn(d, "cancelButton");
    });
    s->deleteFormule();
    settle();
    EXPECT_TRUE(service->getFormuleById("f1"));

    whenDialog("confirmDeleteDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    s->deleteFormule();
    settle();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(service->getFormuleById("f1"));

    // The store refuses the deletion: the message, the page stays.
    service->addFormule(formule("f2", "SOIR", {ligne("a1")}));
    results.clear();
    auto other = form(*service->getFormuleById("f2"));
    // Dropping the table makes the deletion fail inside the store. It happens after the form was
    // opened, since reading the set menu needs the table. From here on only the screen can be
    // checked.
    db().writeTxn([&] {
        db().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(FormuleIsar::schema().name())); });
    });
    whenDialog("confirmDeleteDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    other->deleteFormule();
    settle();
    EXPECT_TRUE(bar(other.get()).startsWith("Erreur lors de la suppression : ")) << bar(other.get()).toStdString();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(child<QWidget>(other.get(), "saveButton")->isVisibleTo(other.get())) << "the saving flag is cleared";
}

TEST_F(FormuleFormTest, AnotherSetMenuReloadsTheFormOnlyWhenItsIdDiffers) {
    auto s = form(formule("f1", "MENU", {ligne("a1")}));
    // The same id means the same set menu, so the fields are left alone even though the name
    // handed over differs. Reloading here would wipe what the user is typing.
    s->setFormule(formule("f1", "AUTRE"));
    EXPECT_EQ(child<QLineEdit>(s.get(), "nomField")->text(), "MENU");
    Formule g = formule("f2", "SOIR", {ligne("a1"), ligne("a2")});
    g.prixVente = 18.5;
    s->setFormule(g);
    EXPECT_EQ(child<QLineEdit>(s.get(), "nomField")->text(), "SOIR");
    // A price with a fraction is shown with two decimals, while a whole one is shown without: 18.5
    // gives "18,50" and 0 gives "0".
    EXPECT_EQ(child<QLineEdit>(s.get(), "prixField")->text(), "18,50");
    EXPECT_EQ(s->lignes().size(), 2u);
    // Going from an existing set menu to none brings back the defaults of a new one, with no line
    // or name left over from the previous one.
    s->setFormule(std::nullopt);
    EXPECT_EQ(child<QLineEdit>(s.get(), "nomField")->text(), "");
    EXPECT_EQ(child<QLineEdit>(s.get(), "prixField")->text(), "0");
    EXPECT_TRUE(s->lignes().empty());
    EXPECT_TRUE(child<QCheckBox>(s.get(), "actifSwitch")->isChecked());
}

TEST_F(FormuleFormTest, ScreenshotWithAllotments) {
    // Runs only when a target directory is set. It takes pictures for a person to look at and
    // asserts nothing about their content.
    if (qEnvironmentVariableIsEmpty("TAVRIN_SCREENSHOT_DIR")) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    Formule f = formule("f1", "MENU ENFANT", {ligne("a1"), ligne("a2", TypeArticle::service)});
    f.useStockVirtuel = true;
    f.lignes[0].stockAlloue = 10;
    f.lignes[0].articleCode = "Ca1";
    auto s = form(f);
    snap(s.get(), "formule_form");
    auto* scroll = child<QScrollArea>(s.get(), "formScroll");
    // The lines lie below the visible part of the form, so the second picture is taken after
    // scrolling to the bottom.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    snap(s.get(), "formule_form_lignes");
}

}  // namespace

}  // namespace tavrin::formules_testing
