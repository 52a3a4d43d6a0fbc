// The requisition screens driven offscreen over a real database file: list,
// form with its article picker, detail with its purchase follow-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/expression_besoin/screens/expression_besoin_article_picker.h"
#include "features/expression_besoin/screens/expression_besoin_detail_screen.h"
#include "features/expression_besoin/screens/expression_besoin_form_screen.h"
#include "features/expression_besoin/screens/expression_besoin_list_screen.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "page_stack_fixture.h"
#include "platform/dispatcher.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {
namespace {

using namespace expression_besoin;
using S = StatutExpressionBesoin;
using T = TypeExpressionBesoin;

// An empty droits leaves directPermissions untouched, so a user with no entry for the module can
// be tested. Administrators are built that way too and get their access from the flag alone.
users::User ebsUser(const std::string& id, std::vector<std::string> droits, bool admin = false) {
    users::User u{.id = id, .firstName = "Awa", .lastName = id, .isAdmin = admin};
    if (!droits.empty()) u.directPermissions.set("expression_besoin", std::move(droits));
    return u;
}

// Runs the screens over a temporary database with a hand-driven dispatcher: a test pushes a page
// on pile, calls attendre() to let the pending work run, then looks at widgets, messages and the
// stored records. The signed-in user and the answer to confirmations are plain members that a test
// changes between steps.
class ExpressionBesoinScreensTest : public DatabaseServiceTest, protected PageStackFixture {
protected:
    void SetUp() override {
        // The base comes first because the services below are built on its service and dir. The
        // dispatcher is installed before any screen exists, so what they post to the main thread
        // waits for attendre().
        DatabaseServiceTest::SetUp();
        Dispatcher::setMain(dispatcher);
        // The lambda reads user at each call, so assigning user changes who is acting without
        // rebuilding the service.
        service_ = std::make_unique<ExpressionBesoinService>(*service, [this] { return user; });
        journal = std::make_unique<JournalOperationService>(dir.file("journal.json"));
        session = std::make_unique<EmplacementSessionService>(*service);
        ouvrirPile(dispatcher);
    }
    void TearDown() override {
        // The pages go first, since they hold plain pointers to the services of this fixture. The
        // main dispatcher is removed last, once nothing is left to post to it.
        fermerPile();
        // The hook is static and would otherwise stay set for the next test.
        ExpressionBesoinDetailScreen::imprimerBcHook() = nullptr;
        DatabaseServiceTest::TearDown();
        Dispatcher::setMain(nullptr);
    }
    ExpressionBesoinScreenServices services() {
        // Every member is filled, so resolving falls back on no process-wide service. The pointers
        // are borrowed: the fixture must outlive each screen given them.
        return {.service = service_.get(),
                .db = service.get(),
                .refreshCounter = &refresh,
                .journal = journal.get(),
                .session = session.get(),
                .utilisateur = [this] { return user; },
                .confirmer = [this](QWidget*, const QString& titre, const QString& texte, const QString&, const QColor&) {
                    // Stands in for the modal dialog, which would block the test: it records the
                    // title and text as "titre | texte" and answers with reponse.
                    dialogues.push_back(titre + " | " + texte);
                    return reponse;
                }};
    }
    // Stores a requisition and returns the copy as written. The copy does not follow later
    // changes, and tests use it as the stale card of a list. Only the line list of its own kind is
    // filled. The requester is "u1", so a test signs in as that id to act as the requester.
    ExpressionBesoin stocker(const std::string& id, S statut, T type = T::articles, int jour = 1) {
        ExpressionBesoin e;
        e.id = id;
        // Day 1 with id "d1" gives "EB-20240101-d1", or "EC-" for charges. The day is one digit
        // here: 10 would give one digit too many. It also sets the three dates, which decide the
        // order in the list.
        e.numero = (type == T::charges ? "EC-2024010" : "EB-2024010") + std::to_string(jour) + "-" + id;
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::local(2024, 1, jour, 9);
        e.statut = statut;
        e.type = type;
        e.demandeurId = "u1";
        e.demandeurNom = "Awa Diallo";
        if (type == T::articles)
            e.lignes = {{.articleId = "a1", .articleCode = "C1", .articleNom = "Riz", .unite = "sac", .quantite = 10}};
        else
            e.lignesCharges = {{.id = "lc1", .libelle = "Transport", .quantite = 2.5, .unite = "voyage"},
                               {.id = "lc2", .libelle = "Gardiennage", .quantite = 3, .unite = "mois"}};
        service->addExpressionBesoin(e);
        return e;
    }
    // Finds a descendant by object name, or null when there is none; with several of the same name
    // it gives just one, so repeated rows are read with findChildren instead.
    template <class W>
    W* enfant(QWidget* w, const char* nom) {
        return w->findChild<W*>(QString::fromLatin1(nom));
    }

    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    // An administrator by default, so tests that are not about rights need no setup for them.
    std::optional<users::User> user = ebsUser("admin", {}, true);
    std::unique_ptr<ExpressionBesoinService> service_;
    std::unique_ptr<JournalOperationService> journal;
    std::unique_ptr<EmplacementSessionService> session;
    PostedValueNotifier<int> refresh{0};
    std::vector<QString> dialogues;
    bool reponse = true;
};

// --- list ---------------------------------------------------------------------------

TEST_F(ExpressionBesoinScreensTest, ListTabsCountsSearchAndFilter) {
    // The two article requisitions are on days 1 and 3, stored oldest first, so finding a2 in
    // front shows sorting and not insertion order. The charge on day 2 belongs to the other tab
    // and shows here only in the counts.
    stocker("a1", S::brouillon, T::articles, 1);
    stocker("a2", S::livree, T::articles, 3);
    stocker("c1", S::confirme, T::charges, 2);
    auto* l = new ExpressionBesoinListScreen(services());
    pile->push(l);
    attendre();
    ASSERT_EQ(l->shown().size(), 2u);
    EXPECT_EQ(l->shown()[0].id, "a2") << "newest first";
    EXPECT_EQ(enfant<QLabel>(l, "totalBadge")->text(), "3") << "both kinds";
    EXPECT_TRUE(enfant<QPushButton>(l, "tabArticles")->text().endsWith("2"));
    EXPECT_TRUE(enfant<QPushButton>(l, "tabCharges")->text().endsWith("1"));
    EXPECT_EQ(enfant<QLabel>(l, "resultCount")->text(), "2 résultats");
    // The chips count the kind shown: the confirmed charge adds to neither of the two checked.
    EXPECT_TRUE(enfant<QLabel>(l, "stat_brouillons")->text().startsWith("1 "));
    EXPECT_TRUE(enfant<QLabel>(l, "stat_livrees")->text().startsWith("1 "));

    // The search: any case, number, requester, article names, charge labels; not suppliers.
    l->setSearchText("RIZ");
    // Both match because stocker gives each article requisition the same "Riz" line.
    EXPECT_EQ(l->shown().size(), 2u);
    l->setSearchText("transp");
    EXPECT_TRUE(l->shown().empty());
    EXPECT_EQ(enfant<QLabel>(l, "emptyTitle")->text(), "Aucun résultat");
    EXPECT_EQ(enfant<QLabel>(l, "resultCount")->text(), "0 résultat");
    // The search text "transp" is carried over to the new tab, where it meets the "Transport"
    // label.
    l->selectKind(T::charges);
    ASSERT_EQ(l->shown().size(), 1u) << "the charge label matches on its tab";
    EXPECT_EQ(enfant<QLabel>(l, "resultCount")->text(), "1 résultat");
    EXPECT_TRUE(enfant<QPushButton>(l, "tabArticles")->text().endsWith("2")) << "tab counts ignore the search";

    // A status filter, cleared by a tab change; the search stays.
    l->selectKind(T::articles);
    l->setSearchText("");
    l->setStatusFilter(S::livree);
    ASSERT_EQ(l->shown().size(), 1u);
    EXPECT_TRUE(enfant<QPushButton>(l, "filterChip")->isVisible());
    // "eb" matches the numbers of both article requisitions, so the search removes nothing. Had
    // the livree filter survived the two tab changes, one result would remain instead of two.
    l->setSearchText("eb");
    l->selectKind(T::charges);
    l->selectKind(T::articles);
    EXPECT_EQ(l->shown().size(), 2u) << "the filter went with the tab change";
    EXPECT_EQ(enfant<QLineEdit>(l, "searchField")->text(), "eb");
    EXPECT_EQ(enfant<QComboBox>(l, "statusFilter")->currentText(), "Tous les statuts");
}

// Checks the card menu and the create button for each user against three requisitions: a draft
// without lines, a draft with one line and a validated one.
TEST_F(ExpressionBesoinScreensTest, ListMenusFollowStatusAndRights) {
    auto vide = stocker("d0", S::brouillon);
    vide.lignes.clear();
    // Emptied after being stored, because stocker always adds a line. A draft without lines may be
    // edited and deleted, but "validate" is not offered.
    service->updateExpressionBesoin(vide);
    const auto pleine = stocker("d1", S::brouillon);
    const auto validee = stocker("v1", S::valide);
    // The user, the menu expected for each of the three requisitions, and whether the create
    // button shows.
    struct Cas {
        std::optional<users::User> u;
        QStringList vide, pleine, validee;
        bool fab;
    };
    // Each right opens its own entry: "valider" alone gives "validate" on the filled draft but no
    // create button. The administrator gets the same menus as the user holding all four rights. On
    // the validated requisition everyone is left with "view", since the other entries apply to
    // drafts.
    const std::vector<Cas> cas = {
        {std::nullopt, {"view"}, {"view"}, {"view"}, false},
        {ebsUser("u2", {}), {"view"}, {"view"}, {"view"}, false},
        {ebsUser("u3", {"creer", "modifier", "supprimer", "valider"}), {"view", "edit", "delete"},
         {"view", "edit", "validate", "delete"}, {"view"}, true},
        {ebsUser("root", {}, true), {"view", "edit", "delete"}, {"view", "edit", "validate", "delete"}, {"view"}, true},
        {ebsUser("u4", {"valider"}), {"view"}, {"view", "validate"}, {"view"}, false},
    };
    for (const auto& c : cas) {
        // Set before the screen is built, so that the rights it loads are those of this user.
        user = c.u;
        auto* l = new ExpressionBesoinListScreen(services());
        pile->push(l);
        attendre();
        EXPECT_EQ(l->menuKeys(*service->getExpressionBesoinById("d0")), c.vide);
        EXPECT_EQ(l->menuKeys(pleine), c.pleine);
        EXPECT_EQ(l->menuKeys(validee), c.validee);
        EXPECT_EQ(enfant<QPushButton>(l, "fab")->isVisible(), c.fab);
        // The page is removed and its pending work run before the next user is signed in, so that
        // no earlier list answers in the next round.
        pile->pop();
        attendre();
    }
}

// Follows both actions through a refusal in the dialog, a success and a refusal by the service.
TEST_F(ExpressionBesoinScreensTest, ListValidatesAndDeletesAfterConfirmation) {
    const auto e = stocker("d1", S::brouillon);
    auto* l = new ExpressionBesoinListScreen(services());
    pile->push(l);
    attendre();
    // Both actions must ask first: with the answer no, the record stays a draft and the journal
    // file is not even created.
    reponse = false;
    l->handleMenuAction("validate", e);
    l->handleMenuAction("delete", e);
    EXPECT_EQ(service->getExpressionBesoinById("d1")->statut, S::brouillon) << "Annuler does nothing";
    EXPECT_FALSE(std::filesystem::exists(dir.file("journal.json")));
    reponse = true;
    l->handleMenuAction("validate", e);
    attendre();
    ASSERT_FALSE(dialogues.empty());
    // The dialogue log also holds the two refused questions, so the last entry is the one that
    // belongs to this press.
    EXPECT_EQ(dialogues.back(), "Valider l'expression | Voulez-vous valider l'expression EB-20240101-d1 ?\n\nElle "
                                "deviendra une demande d'achat.");
    EXPECT_EQ(message(), "Expression validée — Demande d'achat créée");
    EXPECT_EQ(service->getExpressionBesoinById("d1")->statut, S::valide);
    // A stale card: the service refuses, the refusal shows with its prefix.
    l->handleMenuAction("validate", e);
    attendre();
    EXPECT_EQ(message(), QString("Erreur : ") + kExpressionNonValidable);

    const auto f = stocker("d2", S::brouillon);
    l->handleMenuAction("delete", f);
    attendre();
    EXPECT_FALSE(service->getExpressionBesoinById("d2"));
    EXPECT_EQ(message(), "Expression supprimée");
    // The journal is read as raw text, which is enough to see that the deletion left the id, the
    // collection and the number behind after the record itself is gone.
    std::ifstream in(dir.file("journal.json"));
    std::stringstream texte;
    texte << in.rdbuf();
    EXPECT_NE(texte.str().find("\"d2\""), std::string::npos);
    EXPECT_NE(texte.str().find("expressions_besoin"), std::string::npos);
    EXPECT_NE(texte.str().find("EB-20240101-d2"), std::string::npos);
}

// --- form -----------------------------------------------------------------------------

TEST_F(ExpressionBesoinScreensTest, FormSavesChargesReadFromTheirFields) {
    // Fixes local time for the test, so it does not depend on the machine's zone.
    ScopedTimeZone tz("Africa/Douala");
    // "creer" alone is enough for a form opened without an id.
    user = ebsUser("u1", {"creer"});
    auto* f = new ExpressionBesoinFormScreen(std::nullopt, T::charges, services());
    pile->push(f);
    attendre();
    ASSERT_TRUE(f->allowed());
    // Nothing has been added yet, so the save stops at the message before reaching the service.
    f->save();
    EXPECT_EQ(message(), "Ajoutez au moins une charge avec un libellé");
    f->addLigneCharge();
    f->addLigneCharge();
    // Every charge row uses the same object names, so the rows are told apart by their position:
    // index 0 is the line added first.
    auto libelles = f->findChildren<QLineEdit*>("chargeLibelle");
    auto quantites = f->findChildren<QLineEdit*>("chargeQuantite");
    ASSERT_EQ(libelles.size(), 2);
    libelles[0]->setText("  Transport  ");
    libelles[1]->setText("   ");
    // The field shows "0" while the line in memory keeps its quantity of 1. The save reads the
    // fields again, so it refuses what is displayed instead of quietly storing the 1.
    quantites[0]->setText("0");
    EXPECT_DOUBLE_EQ(f->lignesCharges()[0].quantite, 1) << "a non-positive quantity is not taken while typing";
    f->save();
    EXPECT_EQ(message(), "Quantité invalide pour Transport");
    EXPECT_TRUE(service->getExpressionsBesoins().empty());
    // A comma is accepted as the decimal mark: "2,5" is stored as 2.5.
    quantites[0]->setText("2,5");
    f->save();
    attendre();
    const auto tous = service->getExpressionsBesoins();
    ASSERT_EQ(tous.size(), 1u);
    const auto& e = tous[0];
    // The second label holds only spaces, so the line is left out without an error, while the
    // first label is stored without the spaces around it.
    ASSERT_EQ(e.lignesCharges.size(), 1u) << "the blank-labelled line is dropped";
    EXPECT_EQ(e.lignesCharges[0].libelle, "Transport");
    EXPECT_DOUBLE_EQ(e.lignesCharges[0].quantite, 2.5);
    EXPECT_TRUE(e.numero.starts_with("EC-"));
    EXPECT_TRUE(e.id.starts_with("eb_"));
    EXPECT_EQ(e.statut, S::brouillon);
    EXPECT_EQ(e.demandeurId, "u1");
    EXPECT_FALSE(e.observation);
    EXPECT_EQ(message(), "Expression de besoin créée");
    // Depth 1 is the fixture's own bottom page, which stays under whatever a test pushes.
    EXPECT_EQ(pile->depth(), 1) << "the page closed";
}

TEST_F(ExpressionBesoinScreensTest, FormEditKeepsTheOtherKindAndTypingThroughARefresh) {
    auto e = stocker("e1", S::brouillon, T::charges);
    // Gives a charge requisition an article line as well. The form does not show it for this kind,
    // so it would be lost if the save rebuilt the record from the visible lines alone.
    e.lignes = {{.articleId = "a9", .articleCode = "C9", .articleNom = "Gardé", .quantite = 1}};
    e.observation = "ancienne";
    service->updateExpressionBesoin(e);
    user = ebsUser("u1", {"modifier"});
    // Opened as articles on purpose, although the record holds charges.
    auto* f = new ExpressionBesoinFormScreen(std::string("e1"), T::articles, services());
    pile->push(f);
    attendre();
    EXPECT_EQ(f->kind(), T::charges) << "the stored kind wins";
    f->addLigneCharge();
    f->findChildren<QLineEdit*>("chargeLibelle").back()->setText("Nouvelle");
    enfant<QTextEdit>(f, "observation")->setPlainText("");
    // Announces a data change while the form holds unsaved input. Two stored lines and the one
    // just added make three; a reload from the database would bring the count back to two.
    refresh.set(1);
    attendre();
    EXPECT_EQ(f->lignesCharges().size(), 3u) << "a refresh keeps what is being typed";
    f->save();
    attendre();
    const auto s = *service->getExpressionBesoinById("e1");
    EXPECT_EQ(s.lignesCharges.size(), 3u);
    ASSERT_EQ(s.lignes.size(), 1u) << "the article lines of a charge requisition stay";
    EXPECT_FALSE(s.observation) << "an emptied observation is cleared";
    EXPECT_EQ(message(), "Expression de besoin modifiée");

    // An unknown id: an empty form of the caller's kind; saving reports and stores nothing.
    auto* g = new ExpressionBesoinFormScreen(std::string("absent"), T::charges, services());
    pile->push(g);
    attendre();
    g->addLigneCharge();
    g->findChildren<QLineEdit*>("chargeLibelle").back()->setText("X");
    g->save();
    // Checked without attendre(), so the message must come during save() itself.
    EXPECT_EQ(message(), "Erreur : Expression de besoin non trouvée");
    EXPECT_FALSE(service->getExpressionBesoinById("absent"));
    EXPECT_EQ(pile->top(), g);

    // A draft validated meanwhile on another machine is not reset by the save.
    auto* h = new ExpressionBesoinFormScreen(std::string("e1"), T::charges, services());
    pile->push(h);
    attendre();
    // The form h has already loaded the draft. An administrator validates it behind the form's
    // back, then u1 is signed in again so that the save is refused for the status and not for the
    // rights.
    user = ebsUser("root", {}, true);
    service_->valider("e1");
    user = ebsUser("u1", {"modifier"});
    h->save();
    attendre();
    EXPECT_EQ(message(), QString("Erreur : ") + kSeulBrouillonModifiable);
    EXPECT_EQ(service->getExpressionBesoinById("e1")->statut, S::valide);
}

TEST_F(ExpressionBesoinScreensTest, FormRefusedWithoutUserOrRight) {
    // The form is opened with an id, so it is an edit: having nobody signed in refuses it, and so
    // does "creer" without "modifier". The id exists nowhere, yet access denied is what shows.
    for (std::optional<users::User> u : {std::optional<users::User>{}, std::optional<users::User>{ebsUser("u", {"creer"})}}) {
        user = u;
        auto* f = new ExpressionBesoinFormScreen(std::string("x"), T::articles, services());
        pile->push(f);
        attendre();
        EXPECT_FALSE(f->allowed());
        EXPECT_TRUE(enfant<QWidget>(f, "accessDenied")->isVisible());
        pile->pop();
    }
}

TEST_F(ExpressionBesoinScreensTest, FormOnAPhoneHasNoSummaryAndStacksChargeRows) {
    // 420 pixels wide stands for a phone; the size is set before the push so the form is laid out
    // narrow from the start. Widening the same page to 1280 must bring back the summary and put
    // both fields on one line.
    pile->resize(420, 800);
    auto* f = new ExpressionBesoinFormScreen(std::nullopt, T::charges, services());
    pile->push(f);
    attendre();
    f->addLigneCharge();
    attendre();
    EXPECT_FALSE(enfant<QWidget>(f, "resumePanel")->isVisible());
    EXPECT_TRUE(enfant<QWidget>(f, "saveButtonMobile")->isVisible());
    auto* libelle = enfant<QLineEdit>(f, "chargeLibelle");
    auto* quantite = enfant<QLineEdit>(f, "chargeQuantite");
    EXPECT_LT(libelle->geometry().bottom(), quantite->geometry().top()) << "the label above the quantity";
    EXPECT_EQ(quantite->placeholderText(), "Qté");
    pile->resize(1280, 800);
    attendre();
    EXPECT_TRUE(enfant<QWidget>(f, "resumePanel")->isVisible());
    EXPECT_EQ(enfant<QLineEdit>(f, "chargeLibelle")->geometry().top(), enfant<QLineEdit>(f, "chargeQuantite")->geometry().top());
}

// --- picker ---------------------------------------------------------------------------

catalogue::Article ebsArticle(const std::string& id, const std::string& nom, const std::string& code,
                              std::vector<catalogue::ArticleVariante> variantes = {}) {
    catalogue::Article a;
    a.id = id;
    a.nom = nom;
    a.code = code;
    a.unite = "carton";
    a.variantes = std::move(variantes);
    return a;
}
// partage marks a variant whose stock is held by the article itself; stock is then not the
// variant's own count.
catalogue::ArticleVariante ebsVariante(const std::string& id, const std::string& nom, bool partage, double stock) {
    catalogue::ArticleVariante v;
    v.id = id;
    v.varianteNom = nom;
    v.stockLieAuProduit = partage;
    v.stockActuel = stock;
    return v;
}

TEST_F(ExpressionBesoinScreensTest, PickerRowsSearchAndApply) {
    const std::vector<catalogue::Article> articles = {
        ebsArticle("A", "Savon", "sav-01",
                   {ebsVariante("vs", "Partagé", true, 0), ebsVariante("v1", "Rouge", false, 4),
                    ebsVariante("v2", "Bleu", false, 0)}),
        ebsArticle("B", "Huile", "HUI", {ebsVariante("w1", "1L", false, 2)}),
        ebsArticle("C", "Sucre", "SUC")};
    // Savon has a shared variant, so it keeps an article row "a_A", and its two other variants get
    // rows of their own. Huile has only a variant with its own stock, so there is no "a_B". Sucre
    // has no variants and gets its article row. That makes five rows, in catalogue order.
    const auto rows = ExpressionBesoinArticlePicker::buildSelectRows(articles);
    std::vector<std::string> keys;
    for (const auto& r : rows) keys.push_back(r.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"a_A", "v_v1", "v_v2", "v_w1", "a_C"}));

    // "Z" is not in the catalogue, so it has no row to tick: it is held aside, and the badge says
    // 2 although three lines are passed in.
    const std::vector<LigneExpressionBesoin> courantes = {
        {.articleId = "Z", .articleNom = "Retiré", .quantite = 1},
        {.articleId = "B", .articleNom = "Huile", .varianteId = "w1", .quantite = 3},
        {.articleId = "C", .articleNom = "Sucre", .quantite = 2}};
    // The map gives stock by article id, and only "A" is in it, so Sucre reads 0.
    ExpressionBesoinArticlePicker p(articles, courantes, {{"A", 7}});
    EXPECT_DOUBLE_EQ(p.stockOf(rows[0]), 7) << "the warehouse sum for an article row";
    EXPECT_DOUBLE_EQ(p.stockOf(rows[1]), 4) << "the variant's own stock";
    EXPECT_DOUBLE_EQ(p.stockOf(rows[4]), 0);
    EXPECT_TRUE(p.isSelected("v_w1"));
    EXPECT_EQ(p.quantityText("v_w1"), "3");
    EXPECT_EQ(p.badgeText(), "2 sélectionnés");

    p.setSearch("  SAV ");
    EXPECT_EQ(p.visibleKeys(), (std::vector<std::string>{"a_A", "v_v1", "v_v2"})) << "code, any case, trimmed";
    p.setSearch("bleu");
    EXPECT_EQ(p.visibleKeys(), (std::vector<std::string>{"v_v2"}));
    // An empty quantity becomes "1" when the row is ticked, so ticking alone makes a valid line.
    p.setQuantityText("v_v2", "");
    p.toggleSelection("v_v2");
    EXPECT_EQ(p.quantityText("v_v2"), "1");
    // Text is taken as typed, with no check at this point; it is replaced before apply() is
    // called.
    p.setQuantityText("v_v2", "abc");
    // The hidden, selected w1 row still counts: an invalid quantity there blocks too.
    p.setQuantityText("v_v2", "2,5");
    p.setQuantityText("v_w1", "-1");
    EXPECT_FALSE(p.apply());
    EXPECT_EQ(MessageBar::of(&p)->text(), "Quantité invalide pour Huile — 1L");
    // Zero is refused like a negative quantity, so a selected row needs more than 0.
    p.setQuantityText("v_w1", "0");
    EXPECT_FALSE(p.apply());
    p.setQuantityText("v_w1", "4");
    // Unticked, set to "0" and ticked again: only an empty text is replaced by "1", so the "0"
    // stays and apply() then refuses it, naming this row.
    p.toggleSelection("v_v2", false);
    p.setQuantityText("v_v2", "0");
    p.toggleSelection("v_v2", true);
    EXPECT_EQ(p.quantityText("v_v2"), "0") << "a non-empty text stays when ticked";
    EXPECT_FALSE(p.apply());
    EXPECT_EQ(MessageBar::of(&p)->text(), "Quantité invalide pour Savon — Bleu");
    p.setQuantityText("v_v2", "2,5");
    ASSERT_TRUE(p.apply());
    // The result follows the rows (v_v2, v_w1, a_C) and not the order in which lines were ticked
    // or passed in. It also includes rows that the search "bleu" hides.
    ASSERT_EQ(p.result().size(), 3u);
    EXPECT_EQ(p.result()[0].varianteId, "v2");
    EXPECT_EQ(p.result()[0].varianteNom, "Bleu");
    EXPECT_EQ(p.result()[0].articleCode, "sav-01");
    EXPECT_EQ(p.result()[0].unite, "carton");
    EXPECT_DOUBLE_EQ(p.result()[0].quantite, 2.5);
    EXPECT_EQ(p.result()[1].articleId, "B");
    EXPECT_EQ(p.result()[2].articleId, "C");
    // The line without a row is handed back apart from the result, so the caller can still keep
    // it.
    ASSERT_EQ(p.keptAside().size(), 1u);
    EXPECT_EQ(p.keptAside()[0].articleId, "Z");
}

TEST_F(ExpressionBesoinScreensTest, FormPickerSumsTheActiveWarehouseAndReplacesLines) {
    catalogue::Article a;
    a.id = "a1";
    a.code = "C1";
    a.nom = "Riz";
    service->addArticle(a);
    // E1 and E2 belong to warehouse W and E3 to W2. With stocks of 5, 3 and 100, a sum over W is
    // 8; 5 would mean the location alone and 108 every warehouse.
    for (auto [emp, w] : {std::pair{"E1", "W"}, {"E2", "W"}, {"E3", "W2"}})
        service->addEmplacement(stocks::Emplacement{.id = emp, .entrepotId = w, .code = emp, .nom = emp});
    service->updateStockForEmplacement("a1", "E1", 5);
    service->updateStockForEmplacement("a1", "E2", 3);
    service->updateStockForEmplacement("a1", "E3", 100);
    user = ebsUser("u1", {"creer"});
    auto* f = new ExpressionBesoinFormScreen(std::nullopt, T::articles, services());
    pile->push(f);
    attendre();
    // The first opening comes before any location is active for the user, so the stock shown is 0
    // although the article has some.
    f->showSelectArticlesDialog();
    attendre();
    ASSERT_TRUE(f->picker());
    EXPECT_DOUBLE_EQ(f->stockForActiveEmplacement("a1"), 0) << "no active location";
    // Cancelling must also clear the form's picker, or the second opening could not be told from
    // the first.
    f->picker()->reject();
    attendre();
    ASSERT_FALSE(f->picker());
    // Stored under the user id, so it has to be the id of the signed-in user. E1 also carries its
    // warehouse, from which the sum is made.
    session->setEmplacementActif("u1", stocks::Emplacement{.id = "E1", .entrepotId = "W"});
    f->showSelectArticlesDialog();
    attendre();
    ASSERT_TRUE(f->picker());
    EXPECT_DOUBLE_EQ(f->stockForActiveEmplacement("a1"), 8) << "the whole warehouse, not the location alone";
    // The article has no variants, so its row key is "a_" followed by its id.
    f->picker()->toggleSelection("a_a1");
    f->picker()->setQuantityText("a_a1", "4");
    f->picker()->apply();
    attendre();
    ASSERT_EQ(f->lignes().size(), 1u);
    EXPECT_DOUBLE_EQ(f->lignes()[0].quantite, 4);
    EXPECT_TRUE(enfant<QLabel>(f, "linesFooter")->text().startsWith("1 article"));
    f->save();
    attendre();
    ASSERT_EQ(service->getExpressionsBesoins().size(), 1u);
    EXPECT_TRUE(service->getExpressionsBesoins()[0].numero.starts_with("EB-"));
}

// The form on a client machine, over the site's real LAN server on loopback
// behind a proxy that loses the answers it is told to.
class ExpressionBesoinClientFormTest : public ExpressionBesoinScreensTest {
protected:
    void SetUp() override {
        ExpressionBesoinScreensTest::SetUp();
        // Registered before the server starts, so that it knows the requisition operations from
        // the first request.
        registerExpressionBesoinLanOperations(LanOperationRegistry::instance());
        // Port 0 lets the system choose a free port, so the real one is known only after start(),
        // when the proxy is pointed at it.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<LanLossyProxy>(server->port());
        // The client machine is given the proxy's address and not the server's, so its traffic can
        // be cut. Its short timeouts keep a lost answer from holding up the test.
        poste = std::make_unique<LanClientMachineInTempDir<>>(proxy->url(), server->localCredential(),
                                                              lanClientShortTimeouts());
        ASSERT_TRUE(poste->connected);
        surPoste = std::make_unique<ExpressionBesoinService>(poste->db, [this] { return user; });
        sessionPoste = std::make_unique<EmplacementSessionService>(poste->db);
    }
    void TearDown() override {
        // Undone from the outside in: the pages, then the client's services, its machine, the
        // proxy and the server. Each uses the next, and the server uses the database that the base
        // closes last.
        fermerPile();
        sessionPoste.reset();
        surPoste.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        ExpressionBesoinScreensTest::TearDown();
    }
    // Only the services that touch data move to the client machine. The user, the confirmations,
    // the refresh counter and the journal stay those of the fixture, so tests drive them in the
    // same way.
    ExpressionBesoinScreenServices servicesPoste() {
        auto s = services();
        s.service = surPoste.get();
        s.db = &poste->db;
        s.session = sessionPoste.get();
        return s;
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<LanClientMachineInTempDir<>> poste;
    std::unique_ptr<ExpressionBesoinService> surPoste;
    std::unique_ptr<EmplacementSessionService> sessionPoste;
};

// The picker's stock read and the save both leave the main thread (the guard
// is armed); the save's answer lost, pressed again, it stores one requisition.
TEST_F(ExpressionBesoinClientFormTest, APickerAndASavePressedAgainAfterALostAnswerMakeOneRequisition) {
    catalogue::Article a;
    a.id = "a1";
    a.code = "C1";
    a.nom = "Riz";
    // The article, location and stock are written on the server machine; the form reads them from
    // the client.
    service->addArticle(a);
    service->addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "W", .code = "E1", .nom = "E1"});
    service->updateStockForEmplacement("a1", "E1", 5);
    user = ebsUser("u1", {"creer"});
    // The active location is set through the client's own session service, the one handed to the
    // form.
    sessionPoste->setEmplacementActif("u1", stocks::Emplacement{.id = "E1", .entrepotId = "W"});
    auto* f = new ExpressionBesoinFormScreen(std::nullopt, T::articles, servicesPoste());
    pile->push(f);
    attendre();
    ASSERT_EQ(f->articles().size(), 1u);
    f->showSelectArticlesDialog();
    attendre();
    ASSERT_TRUE(f->picker());
    EXPECT_DOUBLE_EQ(f->stockForActiveEmplacement("a1"), 5);
    f->picker()->toggleSelection("a_a1");
    f->picker()->setQuantityText("a_a1", "4");
    f->picker()->apply();
    attendre();
    ASSERT_EQ(f->lignes().size(), 1u);

    // Only answers are lost, not requests, so the server does the work while the client is left
    // not knowing. The name limits the loss to operation calls, and the reads go on as usual.
    proxy->loseAnswers({1, 2, 3}, "_operation");
    f->save();
    attendre();
    EXPECT_GE(proxy->lostSoFar(), 1);
    ASSERT_EQ(service->getExpressionsBesoins().size(), 1u) << "the server stored it";
    // Read on the server before the second press, to have the number to compare with afterwards.
    const auto stockee = service->getExpressionsBesoins()[0];
    const std::string numero = stockee.numero;
    EXPECT_TRUE(numero.starts_with("EB-")) << "numbered by the server: " << numero;
    EXPECT_EQ(stockee.demandeurId, "u1");
    EXPECT_EQ(stockee.statut, StatutExpressionBesoin::brouillon);

    proxy->loseAnswers({});
    // If one of the client's own attempts got its answer, the page has already closed and f may no
    // longer exist. The button is pressed again only while the form is still on the stack.
    if (pile->depth() > 1) {
        f->save();
        attendre();
    }
    EXPECT_EQ(pile->depth(), 1) << "the page closed on the success";
    ASSERT_EQ(service->getExpressionsBesoins().size(), 1u) << "made once";
    // The same number as before shows that the second press met the first record and did not
    // replace it with a new one.
    EXPECT_EQ(service->getExpressionsBesoins()[0].numero, numero);
    EXPECT_DOUBLE_EQ(service->getExpressionsBesoins()[0].lignes.at(0).quantite, 4);
}

// A validation from the list and a charge taken in hand from its page, their
// answers lost, then pressed again from the same stale screens: each applies
// once (the second press changes nothing stored) and says it worked.
TEST_F(ExpressionBesoinClientFormTest, StatusActionsPressedAgainAfterLostAnswersApplyOnce) {
    // Kept as the list's stale copy: it still says draft at the second press, after the server has
    // validated the requisition.
    const auto brouillon = stocker("d1", S::brouillon);
    stocker("c1", S::valide, T::charges);
    auto* l = new ExpressionBesoinListScreen(servicesPoste());
    pile->push(l);
    attendre();
    // Pushed over the list, which stays alive underneath, so both screens can be driven in the
    // loop below.
    auto* d = new ExpressionBesoinDetailScreen("c1", servicesPoste());
    pile->push(d);
    attendre();
    ASSERT_EQ(d->actions(), QStringList{"Prendre en charge"});

    // One action from each screen: which requisition it changes, how it is pressed, the status it
    // leads to and the message of its success.
    struct Cas {
        const char* id;
        std::function<void()> presser;
        S attendu;
        QString reussite;
    };
    const std::vector<Cas> cas = {
        {"d1", [&] { l->handleMenuAction("validate", brouillon); }, S::valide,
         "Expression validée — Demande d'achat créée"},
        {"c1", [&] { d->runAction("Prendre en charge"); }, S::commandee, "Demande prise en charge"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        proxy->loseAnswers({1, 2, 3}, "_operation");
        c.presser();
        attendre();
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_TRUE(message().startsWith("Erreur")) << message().toStdString();
        // Taken from the server's database after the failure message: the client reports an error,
        // yet the action was done. It serves as the reference for the second press.
        const auto apres = *service->getExpressionBesoinById(c.id);
        ASSERT_EQ(apres.statut, c.attendu) << "the server applied it";

        proxy->loseAnswers({});
        // The proxy now lets everything through, and the same press must report success, not that
        // the status no longer allows it.
        c.presser();
        attendre();
        EXPECT_EQ(message(), c.reussite);
        const auto fin = *service->getExpressionBesoinById(c.id);
        EXPECT_EQ(fin.statut, c.attendu);
        // Equal timestamps show that the record was not written again; the status alone would look
        // the same after a second run.
        EXPECT_EQ(fin.updatedAt, apres.updatedAt) << "applied once";
        EXPECT_EQ(fin.dateValidation, apres.dateValidation);
    }
}

// The list read on this machine, the requisition moved on from the other one
// (the server machine) before the press: each stale action is refused with its
// rule's text and the stored record stays as the other machine left it.
TEST_F(ExpressionBesoinClientFormTest, StaleStatusActionsAreRefusedWithTheirMessage) {
    // Both copies say draft and are used for the presses below, after the stored records have
    // moved on.
    const auto a = stocker("a1", S::brouillon);
    const auto b = stocker("b1", S::brouillon);
    auto* l = new ExpressionBesoinListScreen(servicesPoste());
    pile->push(l);
    attendre();
    // service_ works on the server's database directly, so the client's list is not involved. a1
    // goes two steps on, b1 one step.
    service_->valider("a1");
    service_->passerEnAttentePrix("a1");
    service_->valider("b1");

    // The menu entry, the stale copy it is pressed on, the refusal expected and the status that
    // must remain stored.
    struct Cas {
        const char* cle;
        ExpressionBesoin copie;
        const char* refus;
        S stocke;
    };
    for (const auto& c : std::vector<Cas>{{"validate", a, kExpressionNonValidable, S::enAttentePrix},
                                          {"delete", b, kSeulBrouillonSupprimable, S::valide}}) {
        SCOPED_TRACE(c.cle);
        l->handleMenuAction(c.cle, c.copie);
        attendre();
        EXPECT_EQ(message(), QString("Erreur : ") + c.refus);
        const auto e = service->getExpressionBesoinById(c.copie.id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->statut, c.stocke);
    }
    // The journal file is made when a deletion is logged, and here the only deletion was refused.
    EXPECT_FALSE(std::filesystem::exists(dir.file("journal.json"))) << "no removal logged";
}

// The form opened on this machine, the requisition edited meanwhile on the
// server machine: what the other machine changed (the observation, another
// charge line) stays through the form's save. The same line's label changed
// on both sides is refused naming the stored value and the typed one; pressed
// again, the form's value goes over it.
TEST_F(ExpressionBesoinClientFormTest, AnEditKeepsTheOtherMachinesChangesAndNamesBothValuesOfAConflict) {
    // Starts with two charge lines: "Transport" with 2.5 and "Gardiennage" with 3. The first is
    // edited in the form, the second on the other machine.
    stocker("c1", S::brouillon, T::charges);
    // Returns once the form has loaded, so what ailleurs changes afterwards is unknown to it.
    auto ouvrirForm = [&] {
        auto* f = new ExpressionBesoinFormScreen(std::string("c1"), T::charges, servicesPoste());
        pile->push(f);
        attendre();
        return f;
    };
    // Plays the other machine: reads the current record, changes it and writes it on the server's
    // database, past the form and its service.
    auto ailleurs = [&](const std::function<void(ExpressionBesoin&)>& changer) {
        auto e = *service->getExpressionBesoinById("c1");
        changer(e);
        service->updateExpressionBesoin(e);
    };

    auto* f = ouvrirForm();
    ASSERT_EQ(f->lignesCharges().size(), 2u);
    // The form still holds 3 for the second line and no observation. If the save wrote its whole
    // content, the 5 and "Urgent" would be lost.
    ailleurs([](ExpressionBesoin& e) {
        e.observation = "Urgent";
        e.lignesCharges[1].quantite = 5;
    });
    f->findChildren<QLineEdit*>("chargeLibelle")[0]->setText("Transport express");
    f->save();
    attendre();
    EXPECT_EQ(message(), "Expression de besoin modifiée");
    auto s = *service->getExpressionBesoinById("c1");
    ASSERT_EQ(s.lignesCharges.size(), 2u);
    EXPECT_EQ(s.lignesCharges[0].libelle, "Transport express");
    EXPECT_DOUBLE_EQ(s.lignesCharges[1].quantite, 5) << "the other line as the other machine left it";
    EXPECT_EQ(s.observation, "Urgent");
    EXPECT_EQ(s.statut, S::brouillon);

    // The second form loads "Transport express". The other machine then stores "Transport A" and
    // the user types "Transport B", so both sides have left the value the form started from, which
    // is what makes it a conflict.
    auto* g = ouvrirForm();
    ailleurs([](ExpressionBesoin& e) { e.lignesCharges[0].libelle = "Transport A"; });
    g->findChildren<QLineEdit*>("chargeLibelle")[0]->setText("Transport B");
    g->save();
    attendre();
    EXPECT_TRUE(message().startsWith("Erreur : ")) << message().toStdString();
    EXPECT_TRUE(message().contains("enregistré : Transport A")) << message().toStdString();
    EXPECT_TRUE(message().contains("votre saisie : Transport B")) << message().toStdString();
    // The refused save must leave the other machine's value in place.
    EXPECT_EQ(service->getExpressionBesoinById("c1")->lignesCharges[0].libelle, "Transport A");
    EXPECT_EQ(pile->top(), g) << "the form stays open";

    // Pressed with nothing retyped: the first press has shown the stored value, so this one may
    // replace it.
    g->save();
    attendre();
    EXPECT_EQ(message(), "Expression de besoin modifiée");
    s = *service->getExpressionBesoinById("c1");
    EXPECT_EQ(s.lignesCharges[0].libelle, "Transport B");
    EXPECT_EQ(s.observation, "Urgent");
}

// --- detail ---------------------------------------------------------------------------

TEST_F(ExpressionBesoinScreensTest, DetailActionsByKindStatusAndUser) {
    stocker("d", S::brouillon);
    // A draft without lines, to check that "Valider" is not offered on it while "Modifier" and
    // "Supprimer" are.
    auto vide = stocker("d0", S::brouillon);
    vide.lignes.clear();
    service->updateExpressionBesoin(vide);
    stocker("cv", S::valide, T::charges);
    stocker("cc", S::commandee, T::charges);
    stocker("cl", S::enAttenteLivraison, T::charges);
    stocker("av", S::valide);
    // Holds the three rights but is not the requester, who is "u1" in each stored requisition.
    const users::User tout = ebsUser("u5", {"modifier", "supprimer", "valider"});
    struct Cas {
        const char* id;
        std::optional<users::User> u;
        QStringList attendu;
    };
    // On a charge taken in hand, u5 has no action despite the rights, while u1 without rights and
    // the administrator may confirm receipt. A validated article requisition offers nothing,
    // whereas a validated charge can be taken in hand.
    const std::vector<Cas> cas = {
        {"d", tout, {"Modifier", "Valider", "Supprimer"}},
        {"d0", tout, {"Modifier", "Supprimer"}},
        {"d", std::nullopt, {}},
        {"cv", tout, {"Prendre en charge"}},
        {"cc", tout, {}},
        {"cc", ebsUser("u1", {}), {"Confirmer réception"}},
        {"cl", ebsUser("u1", {}), {"Confirmer réception"}},
        {"cc", ebsUser("root", {}, true), {"Confirmer réception"}},
        {"av", tout, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        user = c.u;
        auto* d = new ExpressionBesoinDetailScreen(c.id, services());
        pile->push(d);
        attendre();
        EXPECT_EQ(d->actions(), c.attendu);
        pile->pop();
        attendre();
    }
    // Confirmation by the requester from delivery; then the page reloads.
    user = ebsUser("u1", {});
    auto* d = new ExpressionBesoinDetailScreen("cl", services());
    pile->push(d);
    attendre();
    d->runAction("Confirmer réception");
    attendre();
    EXPECT_EQ(message(), "Réception confirmée");
    // Read from the page and not from the database, so it also shows that the page reloaded after
    // the action.
    EXPECT_EQ(d->expression()->statut, S::confirme);
    EXPECT_TRUE(d->actions().isEmpty());
    // Deletion: journal, removal, back to the page below.
    user = tout;
    // Opened over the page of "cl", so there is a page to go back to after the deletion.
    auto* e = new ExpressionBesoinDetailScreen("d", services());
    pile->push(e);
    attendre();
    e->runAction("Supprimer");
    attendre();
    EXPECT_FALSE(service->getExpressionBesoinById("d"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("journal.json")));
    EXPECT_EQ(message(), "Expression supprimée");
}

TEST_F(ExpressionBesoinScreensTest, DetailTimelinesAndNotFound) {
    stocker("cc", S::commandee, T::charges);
    stocker("cp", S::enAttentePrix, T::charges);
    // Opens the page of a requisition and describes its four steps in order: "R" for reached or
    // "-", followed by "C" on the current one. "RC" is a reached step that is also the current
    // one.
    auto etapes = [&](const char* id) {
        auto* d = new ExpressionBesoinDetailScreen(id, services());
        pile->push(d);
        attendre();
        QStringList out;
        for (const char* nom : {"Brouillon", "Validé", "Pris en charge", "Confirmé"}) {
            auto* m = d->findChild<QLabel*>(QStringLiteral("step_") + QString::fromUtf8(nom));
            out << QString(m->property("reached").toBool() ? "R" : "-") + (m->property("current").toBool() ? "C" : "");
        }
        pile->pop();
        attendre();
        return out;
    };
    // Taken in hand: the first three steps are reached, the third is current and the confirmation
    // is still to come.
    EXPECT_EQ(etapes("cc"), (QStringList{"R", "R", "RC", "-"}));
    EXPECT_EQ(etapes("cp"), (QStringList{"R", "R", "-", "-"})) << "priced at the desk: no current step";
    auto* d = new ExpressionBesoinDetailScreen("absent", services());
    pile->push(d);
    attendre();
    EXPECT_EQ(enfant<QLabel>(d, "notFound")->text(), "Expression de besoin non trouvée");
}

// The follow-up card of an article requisition: orders, the lines no order
// holds, receipts and progress by line key.
TEST_F(ExpressionBesoinScreensTest, DetailFollowUpCard) {
    auto e = stocker("s", S::partiellementLivree);
    // Receipts name a line by article and variant joined with "_": this one is "a1_r", and a line
    // without a variant ends in the bare underscore, as "a2_". The third line has no order number
    // and asks for 0, so it serves both the count of lines without an order and the empty bar.
    e.lignes = {{.articleId = "a1", .articleNom = "Riz", .varianteId = "r", .quantite = 10, .prixUnitaire = 100,
                 .bonCommandeNumero = "BC-1"},
                {.articleId = "a2", .articleNom = "Huile", .quantite = 10, .prixUnitaire = 50, .bonCommandeNumero = "BC-2"},
                {.articleId = "a3", .articleNom = "Sel", .quantite = 0}};
    e.bonCommandes = {BonCommandeInfo{.numero = "BC-1", .fournisseurNom = "S1", .lignes = {e.lignes[0]}},
                      BonCommandeInfo{.numero = "BC-2", .fournisseurNom = "S2", .lignes = {e.lignes[1]}}};
    e.prochaineLivraisonPrevue = DateTime::local(2024, 3, 5);
    // The first receipt also has "zz_", which belongs to no line, to see that it is listed and not
    // dropped.
    e.receptions = {ReceptionLivraison{.id = "R1", .numeroBonReception = "BR-1", .articlesRecus = {{"a1_r", 4}, {"zz_", 1}}},
                    ReceptionLivraison{.id = "R2", .numeroBonReception = "BR-2", .articlesRecus = {{"a2_", 12}},
                                       .prochaineLivraisonPrevue = DateTime::local(2024, 3, 5)}};
    service->updateExpressionBesoin(e);
    auto* d = new ExpressionBesoinDetailScreen("s", services());
    pile->push(d);
    attendre();
    EXPECT_EQ(enfant<QLabel>(d, "suiviBcTitle")->text(), "Bons de commande (2)");
    EXPECT_EQ(d->findChildren<QFrame*>("suiviBc").size(), 2);
    EXPECT_TRUE(d->findChildren<QToolButton*>("printBc").isEmpty()) << "no print button while the hook is unset";
    EXPECT_EQ(enfant<QLabel>(d, "suiviSansBc")->text(), "1 article(s) sans bon de commande");
    EXPECT_EQ(enfant<QLabel>(d, "suiviProchaine")->text(), "Prochaine livraison : 05/03/2024");
    const auto receptions = d->findChildren<QLabel*>("suiviReception");
    ASSERT_EQ(receptions.size(), 2);
    EXPECT_TRUE(receptions[0]->text().contains("Riz : 4")) << receptions[0]->text().toStdString();
    EXPECT_TRUE(receptions[0]->text().contains("zz_ : 1")) << "a key matching no line is listed as it is";
    EXPECT_TRUE(receptions[1]->text().contains("Prochaine : 05/03/2024"));
    const auto textes = d->findChildren<QLabel*>("suiviProgressText");
    const auto barres = d->findChildren<QProgressBar*>("suiviProgress");
    ASSERT_EQ(textes.size(), 3);
    EXPECT_EQ(textes[0]->text(), "4 / 10");
    // The bar runs to 1000: 4 received of 10 asked gives 400.
    EXPECT_EQ(barres[0]->value(), 400);
    EXPECT_FALSE(barres[0]->property("full").toBool()) << "orange";
    // The text keeps the true figure of 12 when more came than was asked, while the bar counts as
    // full.
    EXPECT_EQ(textes[1]->text(), "12 / 10");
    EXPECT_TRUE(barres[1]->property("full").toBool()) << "green and full";
    // With 0 asked there is no ratio to work out, so the bar stays at 0.
    EXPECT_EQ(barres[2]->value(), 0) << "nothing requested: empty";

    // With the hook, one print button per order, each for its own order.
    std::vector<std::string> imprimes;
    ExpressionBesoinDetailScreen::imprimerBcHook() = [&](QWidget*, const BonCommandeInfo& bc) { imprimes.push_back(bc.numero); };
    // The buttons are made when the page builds the card, so setting the hook changes nothing
    // until the page loads again.
    d->loadData();
    attendre();
    const auto boutons = d->findChildren<QToolButton*>("printBc");
    ASSERT_EQ(boutons.size(), 2);
    EXPECT_EQ(boutons[1]->toolTip(), "Imprimer BC-2");
    // The second button is pressed, so a handler tied to the first order or to all of them would
    // give another list than "BC-2".
    boutons[1]->click();
    EXPECT_EQ(imprimes, std::vector<std::string>{"BC-2"});
    // Only a user who may print purchase orders gets the buttons.
    for (const auto& [droits, montre] : {std::pair{std::vector<std::string>{"valider"}, false},
                                         std::pair{std::vector<std::string>{"imprimer_bc"}, true}}) {
        users::User u = ebsUser("u-bc", {"consulter"});
        // The right to print belongs to the purchase module "achat", apart from the requisition
        // rights: "imprimer_bc" there gives both buttons, "valider" there gives none.
        u.directPermissions.set("achat", droits);
        user = u;
        auto* autre = new ExpressionBesoinDetailScreen("s", services());
        // The pages pile up on the stack, but the buttons are looked for inside this one only.
        pile->push(autre);
        attendre();
        EXPECT_EQ(autre->findChildren<QToolButton*>("printBc").size(), montre ? 2 : 0) << droits[0];
    }
    user = ebsUser("admin", {}, true);
    ExpressionBesoinDetailScreen::imprimerBcHook() = nullptr;

    // No card before pricing.
    stocker("v", S::valide);
    auto* v = new ExpressionBesoinDetailScreen("v", services());
    pile->push(v);
    attendre();
    EXPECT_FALSE(v->findChild<QLabel*>("suiviStatus"));
}

// Pictures for a look by eye, only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(ExpressionBesoinScreensTest, Screenshots) {
    // Hides the fixture's dir within this test: here it is the folder for the pictures.
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // The skip leaves the test at once, so nothing below runs without a folder.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    stocker("a1", S::brouillon, T::articles, 1);
    auto p = stocker("a2", S::partiellementLivree, T::articles, 2);
    p.fournisseurNom = "Sodeco";
    p.prochaineLivraisonPrevue = DateTime::local(2024, 3, 5);
    p.lignes[0].prixUnitaire = 1500;
    p.lignes[0].bonCommandeNumero = "BC-20240102-0001";
    // A line without an order number, so the follow-up card in the picture has its part on lines
    // not ordered as well.
    p.lignes.push_back({.articleId = "a2", .articleCode = "C2", .articleNom = "Huile", .unite = "bidon", .quantite = 6});
    p.bonCommandes = {BonCommandeInfo{.numero = "BC-20240102-0001", .fournisseurNom = "Sodeco",
                                      .dateReceptionPrevue = DateTime::local(2024, 3, 1), .lignes = {p.lignes[0]}}};
    p.receptions = {ReceptionLivraison{.id = "R1", .numeroBonReception = "BR-20240110-0001",
                                       .dateReception = DateTime::local(2024, 1, 10), .articlesRecus = {{"a1_", 4}}}};
    service->updateExpressionBesoin(p);
    stocker("a3", S::valide, T::articles, 3);
    stocker("c1", S::commandee, T::charges, 2);
    auto* l = new ExpressionBesoinListScreen(services());
    pile->push(l);
    attendre();
    pile->grab().save(dir + "/eb_list.png");
    auto* fa = new ExpressionBesoinFormScreen(std::string("a1"), T::articles, services());
    pile->push(fa);
    attendre();
    pile->grab().save(dir + "/eb_form_articles.png");
    auto* fc = new ExpressionBesoinFormScreen(std::nullopt, T::charges, services());
    pile->push(fc);
    attendre();
    fc->addLigneCharge();
    fc->findChildren<QLineEdit*>("chargeLibelle").back()->setText("Transport marchandises");
    attendre();
    pile->grab().save(dir + "/eb_form_charges.png");
    // An empty hook is enough for the print buttons to appear in the picture.
    ExpressionBesoinDetailScreen::imprimerBcHook() = [](QWidget*, const BonCommandeInfo&) {};
    auto* d = new ExpressionBesoinDetailScreen("a2", services());
    pile->push(d);
    attendre();
    pile->grab().save(dir + "/eb_detail.png");
    pile->resize(420, 800);
    attendre();
    pile->grab().save(dir + "/eb_detail_mobile.png");
    // The stack holds the list, two forms and the detail: three pops uncover the list, still at
    // phone width.
    pile->pop();
    pile->pop();
    pile->pop();
    attendre();
    pile->grab().save(dir + "/eb_list_mobile.png");
    ExpressionBesoinDetailScreen::imprimerBcHook() = nullptr;
}

}  // namespace
}  // namespace tavrin::testing
