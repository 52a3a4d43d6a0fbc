/*
 * Drives the warehouses page, its form and the duplicate clean-up page through their own widgets,
 * found by object name. A test puts rows in with the fixture's helpers, opens the page, acts on
 * it, and calls settle() before it reads what asynchronous work leaves behind. Checks made without
 * settle() are deliberate: they pin what must already hold while a save or deletion is still
 * running. Results are read on both sides, in the widgets or the cached lists and in the stored
 * records, since one can change without the other.
 */
#include "features/stocks/screens/entrepots_screen.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/screens/module_screen_registry.h"
#include "features/stocks/screens/duplicate_emplacements_cleanup_screen.h"
#include "features/stocks/screens/entrepots_screens_test_fixture.h"
#include "features/stocks/screens/stocks_screens_registration.h"
#include "platform/sqlite.h"

namespace tavrin::stocks::entrepots_testing {
namespace {

class EntrepotsScreenTest : public EntrepotsScreensTest {
protected:
    // The page is shown, not just built, because QWidget::isVisible() is false for any child of a
    // window that isn't shown. Rows added before this call are in the first load; rows added later
    // need a cache reload or a refresh signal to appear.
    std::unique_ptr<EntrepotsScreen> open() {
        auto s = std::make_unique<EntrepotsScreen>(screenServices());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Reads the list model, so the result holds the rows left after search and filter, in display
    // order.
    static QStringList names(EntrepotsScreen& s) {
        QStringList out;
        for (const auto& e : s.listModel()->entrepots()) out << QString::fromStdString(e.nom);
        return out;
    }
    // Joins the four counters into one string, so that a single comparison shows that none of them
    // moved.
    static QString chips(EntrepotsScreen& s) {
        return textOf<QLabel>(&s, "chipTotal") + "/" + textOf<QLabel>(&s, "chipActifs") + "/" +
               textOf<QLabel>(&s, "chipPdv") + "/" + textOf<QPushButton>(&s, "tabInactifs");
    }
};

TEST_F(EntrepotsScreenTest, SearchFiltersAndCountsFollowTheWholeCache) {
    // The rows are chosen so that "bout" occurs in the name of e1 but only in the code of e2, and
    // so that "annexe", with its small initial, would come last in a plain byte order, where
    // capitals sort first.
    entrepot("e1", "Boutique Nord", "ENT-001");
    entrepot("e2", "Magasin central", "PDV-BOUT", TypeEmplacement::pointVente);
    entrepot("e3", "annexe", "ENT-002", TypeEmplacement::entrepot, false);
    auto s = open();
    EXPECT_FALSE(s->isLoading());
    // Sorted by lower-cased name, and the service's own order follows.
    EXPECT_EQ(names(*s), (QStringList{"annexe", "Boutique Nord", "Magasin central"}));
    EXPECT_EQ(entrepots->entrepots().front().id, "e3");
    EXPECT_EQ(textOf<QLabel>(s.get(), "resultCount"), QString::fromUtf8("3 résultats"));
    const QString before = chips(*s);
    // Three in all, e1 and e2 active, e2 the one point of sale, e3 inactive.
    EXPECT_EQ(before, "3/2/1/Inactifs  1");

    // The spaces around the word and its capitals must not matter to the match.
    s->findChild<QLineEdit*>("searchController")->setText(" BOUT ");
    EXPECT_EQ(names(*s), (QStringList{"Boutique Nord", "Magasin central"}));  // by name and by code
    EXPECT_EQ(textOf<QLabel>(s.get(), "resultCount"), QString::fromUtf8("2 résultats"));
    // The counters describe the whole cache, so narrowing the list leaves them alone.
    EXPECT_EQ(chips(*s), before);
    // Search and filter add up: of the two matches for "BOUT" only e2 is a point of sale. The
    // count is worded in the singular for 1 and also for 0.
    s->setFilter(EntrepotFilter::pdv);
    EXPECT_EQ(textOf<QLabel>(s.get(), "resultCount"), QString::fromUtf8("1 résultat"));
    s->findChild<QLineEdit*>("searchController")->setText("zzz");
    EXPECT_EQ(textOf<QLabel>(s.get(), "resultCount"), QString::fromUtf8("0 résultat"));
    EXPECT_EQ(textOf<QLabel>(s.get(), "noResultsDetail"), "pour \"zzz\"");
    // The search has to go first: with "zzz" still in place the inactive filter would list nothing
    // either.
    s->findChild<QPushButton*>("clearSearch")->click();
    s->setFilter(EntrepotFilter::inactive);
    EXPECT_EQ(names(*s), QStringList{"annexe"});

    // No point of sale at all: an empty "PDV" filter, said so.
    service->deleteEntrepot("e2");
    // The row was deleted through the service, beneath the cached list the page shows;
    // initialize() brings that list up to date.
    entrepots->initialize();
    s->setFilter(EntrepotFilter::pdv);
    EXPECT_EQ(textOf<QLabel>(s.get(), "resultCount"), QString::fromUtf8("0 résultat"));
    EXPECT_EQ(textOf<QLabel>(s.get(), "noResultsDetail"), "avec ce filtre");
    EXPECT_EQ(textOf<QPushButton>(s.get(), "tabPdv"), "PDV  0");
}

TEST_F(EntrepotsScreenTest, PanelDetailsToggleAndDelete) {
    Entrepot e = entrepot("e1", "Dépôt Sud", "ENT-001");
    e.capacite = 12.5;
    e.adresse = "Rue 4";
    service->updateEntrepot(e);
    // Without address, capacity or description, e2 shows that absent values take no place in the
    // details row: just the code and the type remain.
    entrepot("e2", "Nu", "ENT-002");
    lieu("l1", "e1", "Allée A");
    // Three units in a location of e1 are what makes the delete and the switch-off below refuse.
    ligne("a1", "l1", 3);
    auto s = open();
    s->select("e2");
    EXPECT_EQ(s->rightPanel()->details(), (QStringList{"ENT-002", QString::fromUtf8("Dépôt")}));
    // isVisibleTo() judges the label relative to the panel, so the answer doesn't depend on
    // whether the panel itself is on screen.
    EXPECT_FALSE(s->rightPanel()->findChild<QLabel*>("description")->isVisibleTo(s->rightPanel()));
    s->select("e1");
    // The capacity of 12.5 is shown rounded, as "13 u.".
    EXPECT_EQ(s->rightPanel()->details(), (QStringList{"ENT-001", QString::fromUtf8("Dépôt"), "Rue 4", "13 u."}));
    EXPECT_EQ(s->rightPanel()->locationScreen()->objectName(), "emp_e1");
    EXPECT_EQ(EntrepotsScreen::capaciteArrondie(0), 0);
    // An exact half tells the rounding rules apart: rounding to even would give 2.
    EXPECT_EQ(EntrepotsScreen::capaciteArrondie(2.5), 3);

    // Set before the switch-off, so that e1 later drops out of the left list while it is still the
    // selected warehouse.
    s->setFilter(EntrepotFilter::active);
    auto* panel = s->rightPanel();
    // Holding goods, it is neither removed nor switched off: they leave it by a transfer first.
    answerYes = true;
    panel->findChild<QPushButton*>("deleteButton")->click();
    settle();
    EXPECT_TRUE(messageText(s.get()).contains(QString::fromUtf8("a encore du stock : transférez-le avant de le supprimer")))
        << messageText(s.get()).toStdString();
    EXPECT_TRUE(storedEntrepot("e1"));
    ASSERT_TRUE(s->selected());
    EXPECT_EQ(s->selected()->id, "e1");
    // Fetched again after the refusal: a confirmed delete empties the right side before its
    // outcome is settled, as the end of this test shows, so the earlier pointer can't be counted
    // on.
    panel = s->rightPanel();
    ASSERT_TRUE(panel);
    panel->findChild<QPushButton*>("toggleButton")->click();
    settle();
    EXPECT_TRUE(messageText(s.get()).contains(QString::fromUtf8("a encore du stock"))) << messageText(s.get()).toStdString();
    // A refused switch-off must leave the stored flag as it was, not just report an error.
    EXPECT_TRUE(storedEntrepot("e1")->actif);
    // With the same article and location now at zero, e1 holds no goods, and the same button press
    // goes through.
    ligne("a1", "l1", 0);
    panel->findChild<QPushButton*>("toggleButton")->click();
    settle();
    EXPECT_EQ(messageText(s.get()), QString::fromUtf8("\"Dépôt Sud\" désactivé"));
    EXPECT_EQ(MessageBar::of(s.get())->kind(), MessageKind::warning);
    EXPECT_EQ(s->rightPanel(), panel);  // same warehouse, same panel
    EXPECT_EQ(textOf<QLabel>(panel, "statusBadge"), QString::fromUtf8("● Inactif"));
    EXPECT_EQ(textOf<QPushButton>(panel, "toggleButton"), "Activer");
    // Off the "Actifs" list, still shown on the right (the location tree made the default point of sale).
    EXPECT_EQ(names(*s), (QStringList{"Nu", QString::fromUtf8("PDV Défaut")}));
    ASSERT_TRUE(s->selected());
    EXPECT_FALSE(s->selected()->actif);

    // Deleting keeps the locations and rows of the warehouse.
    answerYes = false;
    panel->findChild<QPushButton*>("deleteButton")->click();
    // Answering no leaves the selection in place, and no asynchronous work has to finish first.
    EXPECT_TRUE(s->selected());
    answerYes = true;
    panel->findChild<QPushButton*>("deleteButton")->click();
    // Checked before settle(): once confirmed, the selection and its panel go at once, without
    // waiting for the deletion to finish.
    EXPECT_FALSE(s->selected());
    EXPECT_EQ(s->rightPanel(), nullptr);
    settle();
    // "Nu" and the default point of sale are left.
    EXPECT_EQ(textOf<QLabel>(s.get(), "chipTotal"), "2");
    EXPECT_FALSE(storedEntrepot("e1"));
    EXPECT_EQ(service->getEmplacementsByEntrepot("e1").size(), 2u);  // its default location and Allée A
    EXPECT_TRUE(stored(StockEmplacement::buildId("a1", "l1")));
}

TEST_F(EntrepotsScreenTest, FormSendsTrimmedValuesAndRefusesBadCapacity) {
    auto s = open();
    std::vector<EntrepotFormValues> sent;
    AddEditEntrepotDialog::Done pending;
    // The dialog is tested alone: the callback records the values and keeps Done in pending, so
    // the save stays in flight until the test answers it.
    AddEditEntrepotDialog d(std::nullopt, [&](const EntrepotFormValues& v, AddEditEntrepotDialog::Done done) {
        sent.push_back(v);
        pending = std::move(done);
    });
    d.show();
    auto* nom = d.findChild<QLineEdit*>("nomCtrl");
    nom->setText("   ");
    // A name of spaces counts as empty: the error appears at the field and the save callback isn't
    // reached.
    d.submit();
    EXPECT_TRUE(d.findChild<QLabel*>("nomError")->isVisible());
    EXPECT_TRUE(sent.empty());
    d.setType(TypeEmplacement::pointVente);
    // The label of the name follows the chosen type, while the title keeps its wording.
    EXPECT_EQ(textOf<QLabel>(&d, "nomLabel"), "Nom du point de vente");
    EXPECT_EQ(textOf<QLabel>(&d, "title"), QString::fromUtf8("Nouvel entrepôt"));
    nom->setText("  Boutique Centre  ");
    d.findChild<QPlainTextEdit*>("adresseCtrl")->setPlainText("   ");
    // A point followed by three digits is refused, not converted to some number. The form must not
    // be left in its saving state, or the corrected value could not be sent.
    d.findChild<QLineEdit*>("capaciteCtrl")->setText("12.500");
    d.submit();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(d.findChild<QLabel*>("capaciteCtrlMessage")->text().isEmpty()) << "said at the field";
    EXPECT_FALSE(d.isSaving());
    d.findChild<QLineEdit*>("capaciteCtrl")->setText("12,5");
    d.submit();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].nom, "Boutique Centre");
    EXPECT_EQ(sent[0].type, TypeEmplacement::pointVente);
    // An address of spaces and an untouched description both arrive as no value, not as an empty
    // string.
    EXPECT_EQ(sent[0].adresse, std::nullopt);
    EXPECT_EQ(sent[0].description, std::nullopt);
    // The comma is taken as the decimal separator: "12,5" becomes 12.5.
    EXPECT_EQ(sent[0].capacite, 12.5);
    // While the save runs, a second press does nothing and only the close button stays usable.
    EXPECT_FALSE(d.findChild<QPushButton*>("submitButton")->isEnabled());
    EXPECT_FALSE(d.findChild<QPushButton*>("cancelButton")->isEnabled());
    EXPECT_TRUE(d.findChild<QPushButton*>("closeButton")->isEnabled());
    // Calls submit() directly, past the disabled button, so the guard has to be in the method
    // itself: still one value sent.
    d.submit();
    EXPECT_EQ(sent.size(), 1u);
    // A text given to Done means failure: the dialog stays open, shows it after "Erreur : " and
    // can be submitted again. Done with no text, further down, means success and closes it.
    pending(QString::fromUtf8("Entrepôt introuvable"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(messageText(&d), QString::fromUtf8("Erreur : Entrepôt introuvable"));
    EXPECT_TRUE(d.findChild<QPushButton*>("submitButton")->isEnabled());
    d.submit();
    pending(std::nullopt);
    EXPECT_FALSE(d.isVisible());
    // A whole capacity is written without decimals, and a fraction with the comma that the field
    // accepts.
    EXPECT_EQ(AddEditEntrepotDialog::capaciteText(150), "150");
    EXPECT_EQ(AddEditEntrepotDialog::capaciteText(12.5), "12,5");
}

TEST_F(EntrepotsScreenTest, AddAndEditThroughTheServiceClearingFields) {
    auto s = open();
    s->showAdd();
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>("nomCtrl")->setText(" Réserve ");
    form->findChild<QPlainTextEdit*>("adresseCtrl")->setPlainText("Zone 2");
    form->findChild<QLineEdit*>("capaciteCtrl")->setText("40");
    form->submit();
    settle();
    // Accepts a form already destroyed as well as one merely hidden.
    EXPECT_FALSE(form && form->isVisible());
    ASSERT_EQ(entrepots->entrepots().size(), 1u);
    // Kept as a copy, so its id stays usable whatever the edit below does to the cached list.
    const Entrepot created = entrepots->entrepots().front();
    EXPECT_EQ(created.nom, "Réserve");
    EXPECT_FALSE(s->selected());  // a new warehouse is not selected
    EXPECT_EQ(names(*s), QStringList{QString::fromUtf8("Réserve")});

    s->select(created.id);
    s->showEdit();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->findChild<QLineEdit*>("capaciteCtrl")->text(), "40");
    // Emptied fields must erase the stored address and capacity. If they were taken as "not
    // changed", "Zone 2" and 40 would survive the save.
    form->findChild<QPlainTextEdit*>("adresseCtrl")->setPlainText("");
    form->findChild<QLineEdit*>("capaciteCtrl")->setText("");
    form->submit();
    settle();
    const auto after = storedEntrepot(created.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->adresse, std::nullopt);
    EXPECT_EQ(after->capacite, std::nullopt);
    ASSERT_TRUE(s->selected());
    EXPECT_EQ(s->selected()->capacite, std::nullopt);
    // Code and type are left once the address and the capacity are gone.
    EXPECT_EQ(s->rightPanel()->details().size(), 2);
}

// Another machine edits the warehouse while the form is open: what it changed
// stays beside what was typed here; the capacity changed on both sides is
// refused with the stored value, nothing written, and the next press applies.
TEST_F(EntrepotsScreenTest, AnEditKeepsWhatAnotherMachineChangedAndRefusesACapacityChangedOnBothSides) {
    entrepot("e1", "Dépôt", "ENT-001");
    entrepots->initialize();
    auto s = open();
    s->select("e1");
    s->showEdit();
    ASSERT_TRUE(form);
    // Taken from the store and written back after the form opened, so the form still starts from
    // the older values: no description and no capacity.
    auto autre = *storedEntrepot("e1");
    autre.description = "Quai 3";
    autre.capacite = 50;
    service->updateEntrepot(autre);

    form->findChild<QLineEdit*>("nomCtrl")->setText("Dépôt Est");
    // The capacity was empty when the form opened, is now 50 in the store and 80 here, so both
    // sides changed it. The name changed here alone and the description there alone, so neither of
    // those conflicts.
    form->findChild<QLineEdit*>("capaciteCtrl")->setText("80");
    form->submit();
    settle();
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_TRUE(messageText(form).contains(QString::fromUtf8("Capacité"))) << messageText(form).toStdString();
    // The refusal covers the whole edit: even the name, which nobody else touched, isn't saved.
    EXPECT_EQ(storedEntrepot("e1")->nom, "Dépôt") << "nothing written";

    // The same values are sent again after the conflict was shown; this time 80 replaces 50, and
    // "Quai 3" stays.
    form->submit();
    settle();
    EXPECT_FALSE(form && form->isVisible());
    const auto e = storedEntrepot("e1");
    EXPECT_EQ(e->nom, "Dépôt Est");
    EXPECT_EQ(e->capacite, 80);
    EXPECT_EQ(e->description, "Quai 3");
    // The cached copy must carry the other machine's description too, not just what was typed in
    // this form.
    EXPECT_EQ(entrepots->getEntrepotById("e1")->description, "Quai 3");
}

TEST_F(EntrepotsScreenTest, CommentsCardReadsTheWarehouseThread) {
    entrepot("e1", "Dépôt", "ENT-001");
    const DateTime now = DateTime::now();
    // The comments are 10, 9 and 8 minutes old. Newest first, c2 and c1 are shown, and c0 is the
    // one counted in "Voir plus (1)".
    for (int i = 0; i < 3; ++i)
        service->addCommentaire(Commentaire{.id = "c" + std::to_string(i), .targetId = "e1", .targetType = "entrepot",
                                            .userId = i == 0 ? "u_autre" : moi.id, .userName = i == 0 ? "marie" : "Jean Dupont",
                                            .content = "Note " + std::to_string(i),
                                            .createdAt = now.subtract(std::chrono::minutes(10 - i))});
    auto s = open();
    s->select("e1");
    settle();
    auto* thread = s->rightPanel()->comments();
    EXPECT_EQ(thread->shownTexts(), (QStringList{"Note 2", "Note 1"}));
    EXPECT_EQ(thread->findChild<QPushButton*>("commentairesToggle")->text(), "Voir plus (1)");
    EXPECT_EQ(thread->findChild<QPushButton*>("deleteCommentaire_c0"), nullptr);
    thread->field()->setPlainText("   ");
    // A comment of spaces isn't added: the count stays at 3.
    thread->submitCommentaire();
    EXPECT_EQ(thread->commentaires().size(), 3u);
    thread->field()->setPlainText("  Livraison lundi ");
    thread->submitCommentaire();
    settle();
    ASSERT_EQ(thread->commentaires().size(), 4u);
    // The new comment is trimmed and comes first, as the newest.
    EXPECT_EQ(thread->commentaires().front().content, "Livraison lundi");
    EXPECT_EQ(service->getCommentaires("e1", "entrepot").size(), 4u);
    // Not read again on a change elsewhere.
    service->addCommentaire(Commentaire{.id = "c9", .targetId = "e1", .targetType = "entrepot", .userId = "x",
                                        .userName = "X", .content = "Autre", .createdAt = now});
    // The store now holds five comments. The refresh must keep the same thread widget with its
    // four, not rebuild it.
    refresh.set(1);
    settle();
    EXPECT_EQ(s->rightPanel()->comments(), thread);
    EXPECT_EQ(thread->commentaires().size(), 4u);
}

TEST_F(EntrepotsScreenTest, RefreshCounterReloadsTheListAndRegistryOpensIt) {
    auto s = open();
    EXPECT_TRUE(names(*s).isEmpty());
    // Written after the first load, so the page learns of it only when the refresh counter
    // changes.
    entrepot("e9", "Arrivé ailleurs", "ENT-009");
    refresh.set(1);
    settle();
    EXPECT_EQ(names(*s), QStringList{QString::fromUtf8("Arrivé ailleurs")});

    ModuleScreenRegistry registry;
    registerStocksScreens(registry);
    ASSERT_TRUE(registry.contains("EntrepotsScreen"));
    EXPECT_EQ(registry.settingsModuleCode("EntrepotsScreen"), "entrepot_emplacement");
}

TEST_F(EntrepotsScreenTest, CleanupDeletesTheTickedDuplicates) {
    entrepot("e1", "Dépôt", "ENT-001");
    // Defaults flagged in the file afterwards, as rows kept from before the one-default rule.
    SqliteConnection file((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
    // With the default location every warehouse gets, three defaults.
    for (const char* id : {"d1", "d2"}) {
        lieu(id, "e1", std::string("Défaut ") + id);
        file.exec("UPDATE \"EmplacementIsar\" SET isDefault = 1 WHERE businessId = '" + std::string(id) + "';");
    }
    // The flags were set by SQL on a separate connection, which the cached locations can't have
    // noticed, so they are read again before the page is built.
    emplacements->initialize();
    // Records the number passed to the question; staying at 0 proves that the question wasn't
    // asked.
    int asked = 0;
    DuplicateEmplacementsCleanupScreen c({.emplacements = emplacements.get(), .confirmDelete = [&](int n) {
                                              asked = n;
                                              return true;
                                          }});
    c.resize(1280, 800);
    c.show();
    ASSERT_EQ(c.doublons().size(), 1u);
    EXPECT_EQ(textOf<QLabel>(&c, "groupChip"), "3");
    EXPECT_EQ(textOf<QLabel>(&c, "groupTitle"), QString::fromUtf8("🔴 Emplacements par défaut multiples"));
    EXPECT_TRUE(c.selection().empty());
    // With nothing ticked, a message is shown before any question is asked.
    c.supprimerSelection();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(messageText(&c), QString::fromUtf8("Aucun emplacement sélectionné"));
    auto boxes = c.findChildren<QCheckBox*>("emplacementCheck");
    ASSERT_EQ(boxes.size(), 3);
    // Two of the three defaults are ticked, so one remains. A single default is no duplicate,
    // which is why the group disappears below.
    boxes[0]->setChecked(true);
    boxes[1]->setChecked(true);
    EXPECT_EQ(textOf<QLabel>(&c, "selectedCount"), QString::fromUtf8("2 sélectionnés"));
    c.supprimerSelection();
    // While the deletion runs the button is held, a white ring turning in its icon's place.
    auto* bouton = c.findChild<QPushButton*>("deleteButton");
    auto* anneau = c.findChild<QWidget*>("deleteProgress");
    ASSERT_TRUE(bouton && anneau);
    // Read before settle(), while the deletion is still under way; afterwards this state is gone.
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_TRUE(anneau->isVisible());
    EXPECT_EQ(bouton->text(), "Supprimer");
    settle();
    EXPECT_FALSE(anneau->isVisible());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messageText(&c), QString::fromUtf8("✅ 2 emplacement(s) supprimé(s)"));
    EXPECT_TRUE(c.doublons().empty());
    EXPECT_TRUE(c.findChild<QWidget*>("aucunDoublon")->isVisible());
    EXPECT_FALSE(c.findChild<QWidget*>("bottomBar")->isVisible());
    EXPECT_EQ(service->getEmplacementsByEntrepot("e1").size(), 1u);
    EXPECT_EQ(textOf<QLabel>(&c, "selectedCount"), QString::fromUtf8("0 sélectionnés"));
}

TEST_F(EntrepotsScreenTest, Screenshots) {
    // Skipped unless the variable is set, so an ordinary run writes no images.
    if (qEnvironmentVariableIsEmpty("TAVRIN_SCREENSHOTS")) GTEST_SKIP() << "TAVRIN_SCREENSHOTS names the folder";
    // The folder has to exist already: QPixmap::save() doesn't create one.
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOTS");
    Entrepot e = entrepot("e1", "Dépôt principal", "ENT-001");
    e.capacite = 1200;
    e.adresse = "Zone industrielle, Lot 12";
    e.description = "Réception des livraisons fournisseurs";
    service->updateEntrepot(e);
    entrepot("e2", "Boutique Centre-ville", "PDV-001", TypeEmplacement::pointVente);
    entrepot("e3", "Annexe", "ENT-002", TypeEmplacement::entrepot, false);
    lieu("l1", "e1", "Allée A");
    // The last argument puts this location under l1, which gives the tree a second level.
    lieu("l2", "e1", "Niveau 1", "l1");
    lieu("l3", "e1", "Niveau 2", "l1");
    lieu("l4", "e1", "Allée B");
    service->addArticle(catalogue::Article{.id = "a1", .code = "RIZ", .nom = "Riz 25 kg"});
    service->addArticle(catalogue::Article{.id = "a2", .code = "HUI", .nom = "Huile 5 L"});
    ligne("a1", "l2", 12, 5);
    ligne("a2", "l2", 2.5, 5);
    ligne("a1", "l3", 30);
    auto s = open();
    s->select("e1");
    settle();
    auto* tree = s->rightPanel()->findChild<StockEmplacementScreen*>();
    ASSERT_NE(tree, nullptr);
    // l1 is opened before l2, because l2 is a child of l1.
    tree->expand("l1");
    tree->expand("l2");
    settle();
    // A cross-fade takes real time, so the event loop is kept running for 300 ms before the
    // picture is taken.
    QTest::qWait(300);  // the right side's cross-fade
    s->grab().save(dir + "/entrepots_screen.png");
    s->showEdit();
    ASSERT_TRUE(form);
    form->grab().save(dir + "/entrepot_form.png");
    form->close();
    DuplicateEmplacementsCleanupScreen c({.emplacements = emplacements.get()});
    c.resize(1280, 800);
    c.show();
    c.grab().save(dir + "/cleanup_screen.png");
}

}  // namespace
}  // namespace tavrin::stocks::entrepots_testing
