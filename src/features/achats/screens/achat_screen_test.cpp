// The purchasing desk driven offscreen over a real database file, with the
// real requisition and invoicing services and the mail API on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include <QDir>
#include <QTest>

#include "closed_mid_work_table.h"
#include "fake_mail_api.h"
#include "page_stack_fixture.h"
#include "features/achats/screens/achats_screens_registration.h"
#include "features/expression_besoin/screens/expression_besoin_detail_screen.h"
#include "core/screens/module_screen_registry.h"
#include "pdf_read_back.h"
#include "recording_printing.h"
#include "temp_dir.h"
#include "features/achats/screens/achat_screen.h"
#include "features/achats/services/bon_commande_pdf_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/csv.h"
#include "platform/dispatcher.h"

namespace tavrin::facturation::testing {
namespace {

using achats::AchatScreen;
using achats::AchatScreenServices;
using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::ExpressionBesoinService;
using expression_besoin::LigneExpressionBesoin;
using fournisseurs::Fournisseur;
using S = expression_besoin::StatutExpressionBesoin;
using T = expression_besoin::TypeExpressionBesoin;

// A user who is not an administrator and whose direct rights are the given ones on "achat"; an
// empty list gives a user without rights there.
users::User achsUser(std::vector<std::string> droits) {
    users::User u{.id = "u_ach", .username = "acheteur", .firstName = "Ali", .lastName = "Acheteur"};
    u.directPermissions.set("achat", std::move(droits));
    return u;
}

// Runs the desk on the base fixture's database and invoicing service, and replaces what would need
// a person: confirmations, dialogs, supplier creation and printing become callbacks over the
// members below. Those callbacks capture the fixture and look at its members when called, so a
// test steers an open desk by changing reponses, dialogue or echecImpression, then reads back
// dialogues and impressions.
class AchatScreenTest : public FacturationServiceTest, protected tavrin::testing::PageStackFixture {
protected:
    void SetUp() override {
        // The base goes first, because it provides the service that the next lines use. The
        // dispatcher is installed as the main one before a desk can post work to it.
        FacturationServiceTest::SetUp();
        Dispatcher::setMain(dispatcher);
        // The user is looked up through the lambda, so a test that changes user does not have to
        // rebuild the service.
        expressions = std::make_unique<ExpressionBesoinService>(*service, [this] { return user; });
        // The pricing reads its supplier as stored.
        for (const auto& f : fournisseurs) service->addFournisseur(f);
        // Stored in the database but absent from the fournisseurs list given to the desk, so the
        // pricing dialog can reach it through the new supplier callback and not by search.
        service->addFournisseur(Fournisseur{.id = "frn_new", .code = "NEW", .nom = "Nouveau SARL"});
        ouvrirPile(dispatcher);
    }
    void TearDown() override {
        // The pages close while the dispatcher and the services they use still exist; the base,
        // which owns the database side, is torn down last.
        fermerPile();
        Dispatcher::setMain(nullptr);
        FacturationServiceTest::TearDown();
    }
    // Builds a fresh set of services on each call, pointing at the fixture's members, so the same
    // set can serve a desk or the static print. With dialogue unset a dialog counts as rejected,
    // so nothing is ordered by accident.
    AchatScreenServices services() {
        return {.expressions = expressions.get(),
                .facturation = fs.get(),
                .db = service.get(),
                .refreshCounter = &refresh,
                .email = &email,
                .pdf = &pdf,
                .utilisateur = [this] { return user; },
                .fournisseursActifs = [this] { return fournisseurs; },
                .nouveauFournisseur = [this](QWidget*, std::function<void(const Fournisseur&)> saved) {
                    // Without a prepared supplier the callback is not called, as when the user
                    // gives up creating one.
                    if (nouveau) saved(*nouveau);
                },
                .confirmer = [this](QWidget*, const QString& titre, const QString& texte, const QString&, const QString&,
                                    const QColor&) {
                    dialogues.push_back(titre + " | " + texte);
                    // The question is recorded first, then the prepared answers are used up in
                    // order, and once none is left the answer is yes. With reponses = {false}, the
                    // first question is declined and the next accepted.
                    return reponses.empty() ? true : [&] {
                        const bool r = reponses.front();
                        reponses.erase(reponses.begin());
                        return r;
                    }();
                },
                .executer = [this](QDialog& d) { return dialogue ? dialogue(d) : int(QDialog::Rejected); },
                .imprimer = [this](QWidget*, const std::string& titre, const parametres::ParametresImpression*,
                                   const std::string& document, const std::string& bytes) {
                    // Thrown before the job is recorded, so a failed print leaves no entry in
                    // impressions.
                    if (!echecImpression.empty()) throw std::runtime_error(echecImpression);
                    // The last part is "1" when the document has bytes and "0" when it is empty,
                    // so an expected "BC-1 | 1" also checks that a PDF was produced.
                    impressions.push_back(titre + " | " + document + " | " + std::to_string(bytes.size() > 0));
                }};
    }
    AchatScreen* ouvrir() {
        auto* s = new AchatScreen(services());
        pile->push(s);
        attendre();
        return s;
    }
    // Stores a request with fixed content and returns a copy of it. jour sets both the dates and
    // the number, so a higher one is newer; it must stay a single digit for the number to keep its
    // form, as 3 gives "EB-20260103-co". Of the article lines only a2 has a price, 1499.6 for a
    // quantity of 4. The returned copy does not follow later changes in the database.
    ExpressionBesoin stocker(const std::string& id, S statut, T type = T::articles, int jour = 1) {
        ExpressionBesoin e;
        e.id = id;
        e.numero = "EB-2026010" + std::to_string(jour) + "-" + id;
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::local(2026, 1, jour, 9);
        e.statut = statut;
        e.type = type;
        e.demandeurId = "u1";
        e.demandeurNom = "Awa Diallo";
        if (type == T::articles)
            e.lignes = {{.articleId = "a1", .articleNom = "Riz parfumé", .unite = "sac", .quantite = 10},
                        {.articleId = "a2", .articleNom = "Huile", .unite = "bidon", .quantite = 4, .prixUnitaire = 1499.6},
                        {.articleId = "a3", .articleNom = "Sucre", .unite = "kg", .quantite = 2}};
        else
            e.lignesCharges = {{.id = "lc1", .libelle = "Transport", .quantite = 2, .unite = "voyage"}};
        service->addExpressionBesoin(e);
        return e;
    }
    // Adds an order of the given lines, as the pricing dialog would.
    ExpressionBesoin commander(const ExpressionBesoin& e, const std::string& numero, const std::string& fournisseur,
                               std::vector<std::string> articles, std::optional<std::string> adresse = "f@example.com") {
        // Starts from the stored request and takes just the id from e, so two calls with the same
        // old copy add two orders instead of the second replacing the first. Unsaved changes in e
        // are ignored. The status is left alone, and a test that needs another one sets it itself.
        auto maj = *service->getExpressionBesoinById(e.id);
        BonCommandeInfo bc{.numero = numero,
                           .fournisseurId = "frn_" + fournisseur,
                           .fournisseurNom = fournisseur,
                           .fournisseurEmail = adresse,
                           .dateCommande = DateTime::local(2026, 1, 2),
                           .dateReceptionPrevue = DateTime::local(2026, 1, 9, 8)};
        for (auto& l : maj.lignes)
            if (std::find(articles.begin(), articles.end(), l.articleId) != articles.end()) {
                // The number and price are set before the line is copied into the order, so both
                // copies agree. A stored price is kept and a missing one becomes 100: a2 stays at
                // 1499.6, while a1 and a3 get 100.
                l.bonCommandeNumero = numero;
                l.prixUnitaire = l.prixUnitaire.value_or(100);
                bc.lignes.push_back(l);
            }
        // The first order alone is repeated on the request itself. This is why the search test
        // finds the request by its first order number and not by its second.
        if (maj.bonCommandes.empty()) {
            maj.numeroBonCommande = numero;
            maj.fournisseurNom = fournisseur;
            maj.fournisseurEmail = adresse;
        }
        maj.bonCommandes.push_back(bc);
        service->updateExpressionBesoin(maj);
        return maj;
    }
    // Records n purchase invoices tied to the request by origineId. The ids are built from it and
    // a counter, "f_li0" then "f_li1", so they do not collide between requests.
    void facturer(const std::string& origineId, int n) {
        for (int i = 0; i < n; ++i) {
            Facture f{.id = "f_" + origineId + std::to_string(i), .numero = "FAC-" + origineId + std::to_string(i),
                      .origine = OrigineFacture::achat, .origineId = origineId};
            f.dateFacture = f.createdAt = f.updatedAt = DateTime::now();
            fs->addFacture(f);
        }
    }
    // Adds receptions to the copy in memory; the caller must store the request afterwards for the
    // desk to see them.
    static void recevoir(ExpressionBesoin& e, int n) {
        for (int i = 0; i < n; ++i)
            e.receptions.push_back({.id = "r" + std::to_string(i), .numeroBonReception = "BR-" + std::to_string(i),
                                    .dateReception = DateTime::local(2026, 1, 10), .articlesRecus = {{"a1_", 5}}});
    }
    // Returns the captions of the action buttons where the details are now shown: the separate
    // page in the mobile layout when one is open, otherwise the side panel. Captions come back
    // whole, even when painted shortened.
    QStringList boutons(AchatScreen* s) {
        QStringList out;
        QWidget* zone = s->mobileLayout() && s->detailPage() ? s->detailPage() : s->findChild<QScrollArea*>("detailPanel");
        for (auto* b : zone->findChildren<QPushButton*>("actionButton")) out << b->text();
        return out;
    }
    // Gives an empty text when the label is absent, so a test can ask whether a banner is there
    // without handling a null pointer. It looks in the side panel, not in the mobile page.
    QString texteDe(AchatScreen* s, const char* nom) {
        auto* l = s->findChild<QScrollArea*>("detailPanel")->findChild<QLabel*>(nom);
        return l ? l->text() : QString();
    }
    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    std::optional<users::User> user = users::User{.id = "u_admin", .username = "admin", .isAdmin = true};
    std::unique_ptr<ExpressionBesoinService> expressions;
    // Declared before email, whose initialiser asks for the address of this server; members are
    // built in the order they are declared.
    tavrin::testing::FakeMailApi api;
    EmailService email{{.baseUrl = api.url(), .timeout = std::chrono::seconds(5)}};
    achats::BonCommandePdfService pdf;
    PostedValueNotifier<int> refresh{0};
    std::vector<Fournisseur> fournisseurs{{.id = "frn_1", .code = "FRN-ALPHA", .nom = "Alpha Négoce", .email = "alpha@example.com"},
                                          {.id = "frn_2", .code = "FRN-0042", .nom = "Dupont & Fils"}};
    std::optional<Fournisseur> nouveau;
    std::vector<QString> dialogues;
    std::vector<bool> reponses;
    std::function<int(QDialog&)> dialogue;
    std::vector<std::string> impressions;
    std::string echecImpression;
};

// --- desk ---------------------------------------------------------------------------------------

// The desk deleted as it loads, reloads on refresh ticks and takes a
// request in charge: the write completes once on what the worker owns.
TEST_F(AchatScreenTest, TheDeskClosedAsItsWorkStarts) {
    stocker("va", S::valide);
    // A factory rather than one desk, because the rows each need a desk of their own to delete.
    const auto make = [this] { return static_cast<QWidget*>(new AchatScreen(services())); };
    tavrin::testing::closedMidWorkRunTable(
        *pile,
        {{"purchases load", make},
         {"purchases with refresh ticks", make,
          [this](QWidget*) {
              for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
          },
          true},
         {"purchases taking a request in charge", make,
          [this](QWidget* w) { static_cast<AchatScreen*>(w)->prendreEnCharge(*service->getExpressionBesoinById("va")); },
          true}},
        [this] { attendre(); });
    // The desk that asked for the change is gone by now; the new status shows that the write went
    // through without it.
    EXPECT_EQ(service->getExpressionBesoinById("va")->statut, S::enAttentePrix);
}

TEST_F(AchatScreenTest, DeskListsFiguresFilterAndSearch) {
    // Four requests on four days, one of them a draft that must not be listed. The later days make
    // the expected order li, co, va.
    stocker("br", S::brouillon, T::articles, 1);
    stocker("va", S::valide, T::articles, 2);
    auto co = stocker("co", S::commandee, T::articles, 3);
    // co is the copy from before either order, which works because commander reads the stored
    // request again.
    commander(co, "BC-20260103-0001", "Alpha", {"a1"});
    commander(co, "BC-20260103-0002", "Alpha", {"a2"});
    auto li = stocker("li", S::livree, T::articles, 4);
    facturer("li", 2);
    facturer("va", 1);
    auto* s = ouvrir();
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(s->expressions().size(), 3u) << "no draft";
    EXPECT_EQ(s->expressions()[0].id, "li") << "newest first, delivered ones listed";
    EXPECT_EQ(s->findChild<QLabel*>("countBadge")->text(), "3 demande(s)");
    const auto stats = s->computeStats();
    EXPECT_EQ(stats.at("validees"), 1);
    EXPECT_EQ(stats.at("commandees"), 1);
    EXPECT_EQ(stats.at("livrees"), 1);
    // The supplier appears once per order, even when two orders share the same one.
    EXPECT_EQ(AchatScreen::fournisseursTexte(*service->getExpressionBesoinById("co")), "Alpha • Alpha");
    EXPECT_EQ(AchatScreen::factureBadge(s->invoiceCount("va")), "Facturée");
    EXPECT_EQ(AchatScreen::factureBadge(s->invoiceCount("li")), "2 Factures");
    EXPECT_EQ(AchatScreen::factureBadge(s->invoiceCount("co")), "");

    // Search: the current order's number and supplier, any part of an article name, any case.
    struct Cas {
        const char* texte;
        std::vector<std::string> ids;
    };
    // Expected ids are in list order, newest first. "PARFUM" finds the three listed requests
    // through their line "Riz parfumé" and "awa" through the requester, while "alpha" matches the
    // supplier that co alone carries.
    for (const Cas& c : std::vector<Cas>{{"bc-20260103-0001", {"co"}},
                                        {"BC-20260103-0002", {}},
                                        {"alpha", {"co"}},
                                        {"PARFUM", {"li", "co", "va"}},
                                        {"awa", {"li", "co", "va"}}}) {
        s->setSearchText(QString::fromUtf8(c.texte));
        std::vector<std::string> ids;
        for (const auto& e : s->filteredExpressions()) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids) << c.texte;
    }
    s->setSearchText({});
    EXPECT_EQ(s->findChild<QLabel*>("countBadge")->text(), "3 demande(s)") << "the badge ignores search and filter";

    // No stored request has this status, so the list empties and the button that clears the filter
    // appears.
    s->setStatusFilter(S::confirme);
    EXPECT_TRUE(s->filteredExpressions().empty());
    auto* effacer = s->findChild<QPushButton*>("clearFilterButton");
    ASSERT_TRUE(effacer->isVisible());
    effacer->click();
    EXPECT_EQ(s->filteredExpressions().size(), 3u);
    EXPECT_FALSE(effacer->isVisible());

    // The panel follows its requisition and closes when it goes.
    s->select(*service->getExpressionBesoinById("va"));
    EXPECT_TRUE(s->findChild<QScrollArea*>("detailPanel")->isVisible());
    // Deleted behind the desk's back: the desk learns of it from the refresh tick, which makes it
    // reload and drop a selection that no longer exists.
    service->deleteExpressionBesoin("va");
    refresh.set(refresh.value() + 1);
    attendre();
    EXPECT_FALSE(s->selected());
    EXPECT_FALSE(s->findChild<QScrollArea*>("detailPanel")->isVisible());
}

TEST_F(AchatScreenTest, PanelActionsByStatusOrdersAndRights) {
    auto co = stocker("co", S::commandee);
    commander(co, "BC-1", "Alpha", {"a1"});
    commander(co, "BC-2", "Beta", {"a2"});
    auto seul = stocker("seul", S::commandee);  // an order kept at requisition level only
    seul.numeroBonCommande = "BC-OLD";
    service->updateExpressionBesoin(seul);
    auto ch = stocker("ch", S::commandee, T::charges);
    auto tous = stocker("tous", S::commandee);
    commander(tous, "BC-3", "Alpha", {"a1", "a2", "a3"});
    auto eal = stocker("eal", S::enAttenteLivraison);
    // The date is stored before the order is added. The other way round, this copy, which has no
    // order, would overwrite the stored one and lose BC-4.
    eal.dateReceptionPrevue = DateTime::local(2026, 1, 20, 14, 30);
    service->updateExpressionBesoin(eal);
    commander(eal, "BC-4", "Alpha", {"a1", "a2", "a3"});
    // A delivered request with its numbers of receptions and invoices, whether the invoice button
    // must show, and the banner expected.
    struct Livree {
        const char* id;
        int receptions, factures;
        bool bouton;
        const char* bandeau;
    };
    // The button shows while receptions outnumber invoices, or when there is no invoice at all: 2
    // against 1 keeps it, 1 against 1 and 2 against 2 remove it, and 0 against 0 keeps it.
    const std::vector<Livree> livrees{{"l21", 2, 1, true, ""},
                                      {"l11", 1, 1, false, "Facture fournisseur déjà enregistrée"},
                                      {"l22", 2, 2, false, "2 factures fournisseur enregistrées"},
                                      {"l00", 0, 0, true, ""}};
    for (const auto& l : livrees) {
        auto e = stocker(l.id, S::livree);
        recevoir(e, l.receptions);
        service->updateExpressionBesoin(e);
        facturer(l.id, l.factures);
    }

    auto* s = ouvrir();
    // Selects the request as stored now and reads the buttons at once; the selection redraws the
    // panel without a wait.
    auto panneau = [&](const std::string& id) {
        s->select(*service->getExpressionBesoinById(id));
        return boutons(s);
    };
    // Two of the three lines, a1 and a2, have an order, so one is left to add and the two orders
    // have their own print button.
    EXPECT_EQ(panneau("co"), (QStringList{"Imprimer BC-1 — Alpha", "Imprimer BC-2 — Beta",
                                          "Ajouter un BC (1 ligne(s) restante(s))", "Passer en attente de livraison"}));
    // No line carries an order number here, so the three count as remaining although the request
    // has one, and the print button has no order to name.
    EXPECT_EQ(panneau("seul"), (QStringList{"Imprimer Bon de Commande", "Ajouter un BC (3 ligne(s) restante(s))",
                                            "Passer en attente de livraison"}));
    EXPECT_EQ(panneau("ch"), (QStringList{"Passer en attente de livraison"})) << "a charge has no order to print";
    // With the three lines ordered there is nothing left to add, so that button goes away.
    EXPECT_EQ(panneau("tous"), (QStringList{"Imprimer BC-3 — Alpha", "Passer en attente de livraison"}));
    EXPECT_EQ(panneau("eal"), (QStringList{"Réimprimer BC-4 — Alpha"}));
    EXPECT_EQ(texteDe(s, "deliveryBanner"), "En attente de livraison prévue le 20/01/2026 14:30");
    for (const auto& l : livrees) {
        EXPECT_EQ(panneau(l.id).contains("Enregistrer facture fournisseur"), l.bouton) << l.id;
        EXPECT_EQ(texteDe(s, "invoiceRecorded").contains(QString::fromUtf8(l.bandeau)), true) << l.id;
    }
    // The loop ended on l00, which is still selected, hence the two zeros.
    EXPECT_EQ(texteDe(s, "deliveredBanner"), "Commande entièrement livrée - 0 réception(s) | 0 facture(s)");

    // Selects co again before counting, so the result does not depend on what the panel showed
    // last.
    const auto icones = [&] {
        panneau("co");
        return s->findChild<QScrollArea*>("detailPanel")->findChildren<QToolButton*>("deleteOrder").size();
    };
    EXPECT_EQ(icones(), 2) << "one delete icon per order, for who may price";

    // Rights: read once when the desk opens.
    pile->pop();
    // A new desk is opened for each user, since an open one keeps the rights it started with. This
    // user may send an order to delivery but neither print nor price, so one button is left.
    user = achsUser({"passer_commande"});
    s = ouvrir();
    EXPECT_EQ(panneau("co"), (QStringList{"Passer en attente de livraison"}));
    EXPECT_FALSE(panneau("l00").contains("Enregistrer facture fournisseur"));
    EXPECT_EQ(icones(), 0) << "no delete icon without the pricing right";
    pile->pop();
    // With no user at all, the desk still lists and selects requests but offers no action.
    user.reset();
    s = ouvrir();
    EXPECT_TRUE(panneau("co").isEmpty());
    EXPECT_TRUE(panneau("eal").isEmpty());
    EXPECT_FALSE(texteDe(s, "deliveryBanner").isEmpty()) << "banners stay without a user";
    EXPECT_EQ(icones(), 0);
}

TEST_F(AchatScreenTest, TakeInHandAwaitDeliveryAndTheLastOrderRemoved) {
    stocker("va", S::valide);
    auto* s = ouvrir();
    // The one prepared answer declines the first question, and nothing has to be awaited because
    // no work starts. The second call finds the list empty and is accepted.
    reponses = {false};
    s->prendreEnCharge(*service->getExpressionBesoinById("va"));
    EXPECT_EQ(service->getExpressionBesoinById("va")->statut, S::valide) << "Annuler changes nothing";
    s->prendreEnCharge(*service->getExpressionBesoinById("va"));
    attendre();
    EXPECT_EQ(dialogues.back(), "Prendre en charge | Prendre en charge la demande EB-20260101-va ?\n\nElle passera en attente de prix.");
    EXPECT_EQ(message(), "Demande prise en charge - En attente de prix");
    // Fatal, because the next line reads the selection. The desk has selected the request it just
    // changed, so its panel already offers the next step.
    ASSERT_TRUE(s->selected());
    EXPECT_EQ(s->selected()->statut, S::enAttentePrix);
    EXPECT_EQ(boutons(s), (QStringList{"Associer prix et fournisseur"}));

    // Await delivery makes the invoice; a second time it says why it did not.
    auto e = commander(*service->getExpressionBesoinById("va"), "BC-9", "Alpha", {"a1", "a2", "a3"});
    e.statut = S::commandee;
    service->updateExpressionBesoin(e);
    s->passerEnAttenteLivraison(e);
    attendre();
    EXPECT_EQ(message(), "Commande en attente de livraison — facture créée");
    EXPECT_EQ(s->selected()->statut, S::enAttenteLivraison);
    const auto factures = fs->getFacturesByOrigineId("va");
    ASSERT_EQ(factures.size(), 1u);
    // Puts the stored status back while the invoice stays. The change of status succeeds again and
    // the invoice is refused, so the message is a warning that gives both results, not an error.
    e.statut = S::commandee;
    service->updateExpressionBesoin(e);
    s->passerEnAttenteLivraison(e);
    attendre();
    EXPECT_EQ(message(), "Commande en attente de livraison — facture non créée : Une facture (" +
                             QString::fromStdString(factures[0].numero) + ") existe déjà pour cette expression de besoin");
    EXPECT_EQ(MessageBar::of(pile.get())->kind(), MessageKind::warning);
    // e still says commandee, but the stored request is now awaiting delivery. The refusal shows
    // that the stored status decides, not the copy handed to the desk.
    s->passerEnAttenteLivraison(e);
    attendre();
    EXPECT_EQ(message(), "Erreur: L'expression doit être commandée");

    // The last order removed: back to pricing.
    auto co = stocker("co", S::commandee, T::articles, 2);
    // The returned copy is needed, because the one from stocker holds no order to pass to the
    // removal below.
    co = commander(co, "BC-10", "Beta", {"a1"});
    s->supprimerBonCommande(co, co.bonCommandes[0]);
    attendre();
    EXPECT_EQ(message(), "BC BC-10 supprimé");
    EXPECT_EQ(s->selected()->statut, S::enAttentePrix);
    EXPECT_EQ(boutons(s), (QStringList{"Associer prix et fournisseur"}));
}

// --- dialogs ------------------------------------------------------------------------------------

TEST_F(AchatScreenTest, PricingDialogChecksInOrderThenOrders) {
    auto e = stocker("pa", S::enAttentePrix);
    auto* s = ouvrir();
    std::vector<QString> erreurs;
    // Walks the dialog through its checks: a refused creer leaves it open with one error, which is
    // saved before the next field is filled. The six errors are compared afterwards, in the order
    // they were met.
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::AssocierPrixDialog&>(d);
        EXPECT_EQ(p.windowTitle(), "Associer prix, fournisseur et date");
        // Thousands are separated by a narrow no-break space, U+202F, so 1499.6 reads 1 499,60. A
        // line without a stored price starts empty.
        EXPECT_EQ(p.champPrix("a2")->text(), QString::fromUtf8("1\u202F499,60")) << "the stored price, not a rounded one";
        EXPECT_EQ(p.champPrix("a1")->text(), "");
        // With no line ticked the price fields are hidden, and the first check refuses an order
        // without articles.
        for (const char* a : {"a1", "a2", "a3"}) p.setArticleChoisi(a, false);
        EXPECT_FALSE(p.prixVisibles());
        p.creer();
        erreurs.push_back(p.erreur());
        p.setArticleChoisi("a1", true);
        p.setArticleChoisi("a2", true);
        p.creer();
        erreurs.push_back(p.erreur());
        // The search covers the code as well as the name: "0042" appears only in FRN-0042.
        p.recherche()->setTexte("0042");
        EXPECT_EQ(p.recherche()->options().size(), 1u) << "found by code";
        p.recherche()->setTexte("ALPHA");
        EXPECT_EQ(p.recherche()->options().size(), 1u);
        p.recherche()->choisir(p.recherche()->options()[0]);
        p.creer();
        erreurs.push_back(p.erreur());
        p.setDate(QDate(2026, 2, 10));
        // Supplier and date are now given, so the check reaches the prices and stops at a1, whose
        // field is still empty.
        p.creer();
        erreurs.push_back(p.erreur());
        // A dot between thousands is refused with a hint on the expected form, rather than being
        // guessed at.
        p.champPrix("a1")->setText("1.150,50");
        p.creer();
        erreurs.push_back(p.erreur());
        // A zero passes as the price of a line, with or without blanks around it. What is refused
        // is the total: 10 × 0 + 4 × 0 = 0.
        p.champPrix("a1")->setText("0");
        p.champPrix("a2")->setText(" 0 ");
        p.creer();
        erreurs.push_back(p.erreur());
        // Blanks around the number and between thousands are accepted: " 1 150,50 " becomes 1150.5
        // and "1 800" becomes 1800.
        p.champPrix("a1")->setText(" 1 150,50 ");
        p.champPrix("a2")->setText("1 800");
        p.setHeure(QTime(14, 30));
        EXPECT_TRUE(p.creer());
        return p.result();
    };
    reponses = {false};  // "Non" to another order
    s->showAssocierPrixDialog(e);
    attendre();
    EXPECT_EQ(erreurs, (std::vector<QString>{"Sélectionnez au moins un article", "Veuillez sélectionner un fournisseur",
                                             "Veuillez sélectionner une date de réception", "Prix invalide pour Riz parfumé",
                                             "Prix invalide pour Riz parfumé : Séparez les milliers par une espace et les "
                                             "décimales par une virgule : 1 250 000,50",
                                             "Le montant total du BC ne peut pas être 0"}));
    // Read back from the database, so these checks cover what was stored and not what the dialog
    // held. a3 was left unticked, which is why the order has two lines and the desk asks about one
    // remaining article.
    const auto maj = *service->getExpressionBesoinById("pa");
    EXPECT_EQ(maj.statut, S::commandee);
    ASSERT_EQ(maj.bonCommandes.size(), 1u);
    const auto& bc = maj.bonCommandes[0];
    EXPECT_EQ(bc.fournisseurNom, "Alpha Négoce");
    EXPECT_EQ(bc.fournisseurEmail, "alpha@example.com");
    EXPECT_EQ(bc.dateReceptionPrevue, DateTime::local(2026, 2, 10, 14, 30));
    ASSERT_EQ(bc.lignes.size(), 2u);
    EXPECT_EQ(bc.lignes[0].prixUnitaire, 1150.5);
    EXPECT_EQ(bc.lignes[1].prixUnitaire, 1800);
    EXPECT_EQ(message().left(10), "BC créé : ");
    EXPECT_EQ(dialogues.back(), "Lignes restantes | 1 article(s) n'ont pas encore de BC.\nVoulez-vous créer un autre bon de commande ?");
    EXPECT_EQ(boutons(s).filter("Ajouter un BC").value(0), "Ajouter un BC (1 ligne(s) restante(s))");

    // The next order: a new supplier chosen at once, a date without time at midnight.
    nouveau = Fournisseur{.id = "frn_new", .code = "NEW", .nom = "Nouveau SARL"};
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::AssocierPrixDialog&>(d);
        EXPECT_EQ(p.windowTitle(), "Ajouter un bon de commande");
        EXPECT_TRUE(p.findChild<QLabel*>("existingOrders")->text().contains("1 BC déjà créé(s)"));
        // a1 already belongs to the first order, so it has no field here and champPrix returns
        // null. A script must know which lines remain before using the result.
        EXPECT_FALSE(p.champPrix("a1")) << "only the lines without order";
        p.ouvrirNouveauFournisseur();
        EXPECT_EQ(p.recherche()->choisi()->id, "frn_new");
        p.setDate(QDate(2026, 2, 11));
        p.champPrix("a3")->setText("7");
        EXPECT_TRUE(p.creer());
        return p.result();
    };
    // Passes the request as stored now: the old copy e has no order and would open the first
    // pricing dialog again.
    s->showAssocierPrixDialog(*service->getExpressionBesoinById("pa"));
    attendre();
    const auto fin = *service->getExpressionBesoinById("pa");
    ASSERT_EQ(fin.bonCommandes.size(), 2u);
    EXPECT_EQ(fin.bonCommandes[1].fournisseurNom, "Nouveau SARL");
    EXPECT_EQ(fin.bonCommandes[1].dateReceptionPrevue, DateTime::local(2026, 2, 11));
    // The three lines are ordered, so the desk answers with a message at once and opens no dialog.
    // Running the script again would fail on its expected title.
    s->showAssocierPrixDialog(fin);
    EXPECT_EQ(message(), "Toutes les lignes ont déjà un bon de commande.");
}

TEST_F(AchatScreenTest, ChargePricingReadsACommaAndKeepsTheStoredSupplier) {
    auto e = stocker("ch", S::enAttentePrix, T::charges);
    // The supplier is on the stored request and the script below chooses none, so the name found
    // at the end must be the one kept from here.
    e.fournisseurNom = "Transports Awa";
    service->updateExpressionBesoin(e);
    auto* s = ouvrir();
    QString erreur;
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::AssocierPrixChargesDialog&>(d);
        // A text that is not a number is refused with the label of the line, and the dialog stays
        // open for the correction.
        p.champPrix("lc1")->setText("abc");
        p.valider();
        erreur = p.erreur();
        p.champPrix("lc1")->setText("1 150,50");
        EXPECT_TRUE(p.valider());
        return p.result();
    };
    s->showAssocierPrixDialog(e);
    attendre();
    EXPECT_EQ(erreur, "Prix invalide pour \"Transport\" : Nombre invalide : écrivez par exemple 1 250 000 ou 2,5");
    const auto maj = *service->getExpressionBesoinById("ch");
    EXPECT_EQ(maj.statut, S::commandee);
    EXPECT_EQ(maj.lignesCharges[0].prixUnitaire, 1150.5);
    EXPECT_EQ(maj.fournisseurNom, "Transports Awa");
    EXPECT_EQ(message(), "Prix associés — demande en statut Commandée");
}

TEST_F(AchatScreenTest, SupplierInvoiceDialog) {
    auto e = stocker("li", S::livree);
    // The order number exists on the request alone, with no entry in bonCommandes, and the
    // dialog's reference line must still show it.
    e.numeroBonCommande = "BC-77";
    e.fournisseurNom = "Alpha";
    service->updateExpressionBesoin(e);
    auto* s = ouvrir();
    // Noted before the dialog opens, to check below that its default date is the present moment
    // within five seconds.
    const DateTime ouverture = DateTime::now();
    QString erreur;
    DateTime dateDialogue;
    dialogue = [&](QDialog& d) {
        auto& f = dynamic_cast<achats::EnregistrerFactureDialog&>(d);
        EXPECT_EQ(f.findChild<QLabel*>("invoiceRef")->text(), "Réf. BC : BC-77 | EB : EB-20260101-li");
        // Only a2 has a price, so the total is 4 × 1499.6 = 5998.4, shown as 5 998. The narrow
        // no-break space is replaced by a plain one to compare.
        EXPECT_EQ(f.findChild<QLabel*>("invoiceTotal")->text().replace(QChar(0x202F), ' '), "<b>5 998 FCFA</b>");
        // A number made of blanks counts as missing. The one that follows is accepted and stored
        // without the blanks around it.
        f.champNumero()->setText("   ");
        f.valider();
        erreur = f.erreur();
        f.champNumero()->setText("  FAC-2026-001  ");
        EXPECT_TRUE(f.valider());
        dateDialogue = f.dateFacture();
        return f.result();
    };
    s->showEnregistrerFactureDialog(e);
    attendre();
    EXPECT_EQ(erreur, "Le N° de facture fournisseur est obligatoire");
    auto factures = fs->getFacturesByOrigineId("li");
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_EQ(factures[0].referenceExterne, "FAC-2026-001");
    // The stored date equals the one the dialog held, so no second reading of the clock took place
    // on saving.
    EXPECT_EQ(factures[0].dateFacture, dateDialogue);
    EXPECT_LE(std::abs((dateDialogue - ouverture).count()), std::chrono::microseconds(std::chrono::seconds(5)).count());
    EXPECT_EQ(message(), "Facture " + QString::fromStdString(factures[0].numero) + " créée avec succès");

    // The dialog accepts this second number, and the refusal comes later from the service, which
    // finds the first invoice. A chosen day counts from midnight local time.
    dialogue = [&](QDialog& d) {
        auto& f = dynamic_cast<achats::EnregistrerFactureDialog&>(d);
        f.champNumero()->setText("FAC-2");
        f.setJour(QDate(2026, 1, 15));
        EXPECT_EQ(f.dateFacture(), DateTime::local(2026, 1, 15));
        f.valider();
        return f.result();
    };
    s->showEnregistrerFactureDialog(e);
    attendre();
    EXPECT_EQ(message(), "Erreur: Une facture (" + QString::fromStdString(factures[0].numero) +
                             ") existe déjà pour cette expression de besoin");
}

// --- printing and e-mail ------------------------------------------------------------------------

TEST_F(AchatScreenTest, PreviewPrintsInA4AndOffersTheMailByAddressAndRight) {
    // Two orders, one with an address and one with an empty address, for which the preview must
    // have no send button.
    auto e = stocker("co", S::commandee);
    e = commander(e, "BC-1", "Dupont & Fils", {"a1"}, "dupont@example.com");
    e = commander(e, "BC-2", "Sans Adresse", {"a2"}, "");
    auto* s = ouvrir();
    QStringList vus;
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::BonCommandePreviewDialog&>(d);
        // Null when the preview has no such button; it is then noted as "-" so that one list
        // covers both cases.
        auto* envoyer = p.findChild<QPushButton*>("previewSend");
        vus << p.windowTitle() + " | " + (envoyer ? envoyer->text() : QStringLiteral("-"));
        auto* imprimer = p.findChild<QPushButton*>("previewPrint");
        // Two clicks give two print jobs per preview, which shows that printing does not close it.
        imprimer->click();
        imprimer->click();
        return int(QDialog::Rejected);
    };
    s->imprimerBonCommandeInfo(e.bonCommandes[0]);
    s->imprimerBonCommandeInfo(e.bonCommandes[1]);
    // Prints from the whole request instead of one order. It shows the first order, but the window
    // title and document name differ: "BC BC-1" and "BC_BC-1".
    s->imprimerBonCommande(e);
    EXPECT_EQ(vus, (QStringList{"Aperçu - BC-1 | Envoyer à Dupont & Fils", "Aperçu - BC-2 | -",
                                "Aperçu - BC BC-1 | Envoyer à Dupont & Fils"}));
    EXPECT_EQ(impressions, (std::vector<std::string>{
                               "Bon de commande BC-1 | BC-1 | 1", "Bon de commande BC-1 | BC-1 | 1",
                               "Bon de commande BC-2 | BC-2 | 1", "Bon de commande BC-2 | BC-2 | 1",
                               "Bon de commande BC-1 | BC_BC-1 | 1", "Bon de commande BC-1 | BC_BC-1 | 1"}));

    // A failed print says why; the preview stays open.
    echecImpression = "Aucune imprimante disponible";
    // Starts at a value that is not a dialog result, so the 0 checked below, the code for an
    // undecided or rejected dialog, also proves that the script ran.
    int issue = -1;
    dialogue = [&](QDialog& d) {
        d.findChild<QPushButton*>("previewPrint")->click();
        issue = d.result();
        return int(QDialog::Rejected);
    };
    s->imprimerBonCommandeInfo(e.bonCommandes[0]);
    EXPECT_EQ(message(), "Erreur impression: Aucune imprimante disponible");
    EXPECT_EQ(issue, 0) << "the preview was not closed";

    // Without "envoyer_bc": the preview and "Imprimer", no mail.
    pile->pop();
    // The earlier desk is closed and a new one opened, because rights are read on opening. The
    // order has an address, so the missing send button comes from the missing right.
    user = achsUser({"imprimer_bc"});
    s = ouvrir();
    vus.clear();
    echecImpression.clear();
    dialogue = [&](QDialog& d) {
        auto* envoyer = d.findChild<QPushButton*>("previewSend");
        vus << d.windowTitle() + " | " + (envoyer ? envoyer->text() : QStringLiteral("-"));
        return int(QDialog::Rejected);
    };
    s->imprimerBonCommandeInfo(e.bonCommandes[0]);
    EXPECT_EQ(vus, (QStringList{"Aperçu - BC-1 | -"}));
    // Without "imprimer_bc": nothing is built.
    pile->pop();
    user = achsUser({"envoyer_bc"});
    s = ouvrir();
    s->imprimerBonCommandeInfo(e.bonCommandes[0]);
    EXPECT_EQ(message(), "Erreur impression: Vous n'avez pas la permission d'effectuer cette action");
}

TEST_F(AchatScreenTest, MailFromThePreviewReportsEachAnswer) {
    auto e = stocker("co", S::commandee);
    e = commander(e, "BC-1", "Dupont & Fils", {"a1"}, "dupont@example.com");
    auto* s = ouvrir();
    // The script returns the result the dialog has after the click on send, so the desk goes on as
    // it would for a user.
    dialogue = [&](QDialog& d) {
        d.findChild<QPushButton*>("previewSend")->click();
        return d.result();
    };
    struct Cas {
        int status;
        std::string corps;
        std::string contentType;
        const char* attendu;
    };
    // A success, a failure whose JSON names the cause, and a failure that is not JSON. The second
    // shows the server's own words and the third a connection error. Only the start is compared,
    // as the text may go on with details.
    for (const Cas& c : std::vector<Cas>{
             {200, R"({"message":"ok","message_id":"m1"})", "application/json", "BC envoyé à dupont@example.com"},
             {500, R"({"error":"quota dépassé"})", "application/json", "Erreur: quota dépassé"},
             {500, "<html>panne</html>", "text/html", "Erreur: Erreur de connexion à l'API: "}}) {
        api.answer(c.status, c.corps, c.contentType);
        s->imprimerBonCommandeInfo(e.bonCommandes[0]);
        attendre();
        EXPECT_TRUE(message().startsWith(QString::fromUtf8(c.attendu))) << c.attendu << " / " << message().toStdString();
    }
    // Three cases and three requests: a failed sending is not tried again.
    EXPECT_EQ(api.requests().size(), 3u);
    EXPECT_EQ(api.requests()[0].json()["to"], "dupont@example.com");
}

TEST_F(AchatScreenTest, MobilePageFollowsTheSelectionAndClosesWhenItGoes) {
    stocker("va", S::valide);
    stocker("pa", S::enAttentePrix, T::articles, 2);
    // Narrowed before the desk opens, so that it starts in the mobile layout.
    pile->resize(480, 800);
    auto* s = ouvrir();
    ASSERT_TRUE(s->mobileLayout());
    EXPECT_LE(s->minimumSizeHint().width(), 400) << "the desk fits a phone";
    s->select(*service->getExpressionBesoinById("va"));
    // In this layout a selection opens a page on top of the desk instead of the side panel. The
    // check is fatal because the lines below use the page.
    ASSERT_TRUE(s->detailPage());
    EXPECT_EQ(pile->top(), s->detailPage());
    EXPECT_EQ(s->detailPage()->findChild<QLabel*>("detailPageTitle")->text(), "EB-20260101-va");
    EXPECT_EQ(boutons(s), (QStringList{"Prendre en charge"}));
    EXPECT_LE(s->detailPage()->minimumSizeHint().width(), 400) << "the page fits a phone";
    s->prendreEnCharge(*service->getExpressionBesoinById("va"));
    attendre();
    EXPECT_EQ(boutons(s), (QStringList{"Associer prix et fournisseur"})) << "the page follows the reloaded requisition";
    // Once the request is gone, the reload must close its page too and bring the desk back to the
    // top of the stack.
    service->deleteExpressionBesoin("va");
    refresh.set(refresh.value() + 1);
    attendre();
    EXPECT_FALSE(s->detailPage());
    EXPECT_EQ(pile->top(), s);
}

TEST_F(AchatScreenTest, FollowUpCardPrintAndTheDefaultPrintInA4) {
    // The registration installs the card's print.
    ModuleScreenRegistry registre;
    achats::registerAchatsScreens(registre);
    ASSERT_TRUE(expression_besoin::ExpressionBesoinDetailScreen::imprimerBcHook());
    // The hook is static and outlives the local registry, so it is cleared here to keep it from
    // the tests that follow.
    expression_besoin::ExpressionBesoinDetailScreen::imprimerBcHook() = nullptr;

    auto e = commander(stocker("co", S::commandee), "BC-5", "Alpha", {"a1"});
    QStringList titres;
    dialogue = [&](QDialog& d) {
        titres << d.windowTitle();
        d.findChild<QPushButton*>("previewPrint")->click();
        return int(QDialog::Rejected);
    };
    // The static print needs no open desk: it takes the parent widget, the order and the services.
    // Its preview has a title of its own, the order number and supplier.
    AchatScreen::imprimerBc(pile.get(), e.bonCommandes[0], services());
    EXPECT_EQ(titres, (QStringList{"BC-5 — Alpha"}));
    EXPECT_EQ(impressions, (std::vector<std::string>{"Bon de commande BC-5 | BC-5 | 1"}));
    echecImpression = "Aucune imprimante disponible";
    AchatScreen::imprimerBc(pile.get(), e.bonCommandes[0], services());
    EXPECT_EQ(message(), "Erreur impression : Aucune imprimante disponible");
    // An empty list of rights: the print is refused with a message that names the missing
    // permission.
    user = achsUser({});
    AchatScreen::imprimerBc(pile.get(), e.bonCommandes[0], services());
    EXPECT_EQ(message(), "Erreur impression : Vous n'avez pas la permission d'effectuer cette action");

    // The print service itself: the system dialog, an A4 page.
    tavrin::testing::ScopedRecordingPrinting printing;
    tavrin::testing::TempDir dir;
    printing->dialogPdfFile = dir.file("imprime.pdf");
    user = users::User{.id = "u_admin", .username = "admin", .isAdmin = true};
    auto s = services();
    // With no print callback the desk falls back on its own print service. echecImpression is
    // still set, but the callback that throws it is no longer in use.
    s.imprimer = nullptr;
    AchatScreen::imprimerBc(pile.get(), e.bonCommandes[0], s);
    ASSERT_EQ(printing->dialogCalls, 1);
    const auto pages = tavrin::testing::pdfPageSizes(csv::readFileBytes(dir.file("imprime.pdf")));
    ASSERT_EQ(pages.size(), 1u);
    // A4 is 210 × 297 mm, and at 72 points per inch that is 595.28 × 841.89 points; one point of
    // rounding is allowed.
    EXPECT_NEAR(pages[0].width, 595.28, 1);
    EXPECT_NEAR(pages[0].height, 841.89, 1);
}

// Pictures of the desk for a look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(AchatScreenTest, AchatScreenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    stocker("va", S::valide, T::articles, 1);
    stocker("pa", S::enAttentePrix, T::articles, 2);
    auto co = commander(stocker("co", S::commandee, T::articles, 3), "BC-20260103-0001", "Alpha Négoce", {"a1"},
                        "alpha@example.com");
    commander(co, "BC-20260103-0002", "Dupont & Fils", {"a2"});
    auto pl = stocker("pl", S::partiellementLivree, T::articles, 4);
    recevoir(pl, 1);
    pl.prochaineLivraisonPrevue = DateTime::local(2026, 1, 20);
    service->updateExpressionBesoin(pl);
    auto li = stocker("li", S::livree, T::articles, 5);
    recevoir(li, 1);
    service->updateExpressionBesoin(li);
    facturer("li", 1);
    stocker("ch", S::enAttentePrix, T::charges, 6);
    auto* s = ouvrir();
    s->select(*service->getExpressionBesoinById("co"));
    attendre();
    s->grab().save(dir + "/achat_desk.png");
    // The dialog is shown and given 50 ms to lay itself out and paint before the picture is taken.
    // Returning Rejected means that nothing is ordered.
    dialogue = [&](QDialog& d) {
        d.resize(640, 700);
        d.show();
        QTest::qWait(50);
        d.grab().save(dir + "/achat_pricing_dialog.png");
        return int(QDialog::Rejected);
    };
    s->showAssocierPrixDialog(*service->getExpressionBesoinById("pa"));
    dialogue = [&](QDialog& d) {
        d.resize(1000, 680);
        d.show();
        QTest::qWait(50);
        d.grab().save(dir + "/achat_preview.png");
        return int(QDialog::Rejected);
    };
    s->imprimerBonCommandeInfo(service->getExpressionBesoinById("co")->bonCommandes[0]);
    tavrin::testing::pdfRenderPng(pdf.genererBonCommandePdfFromInfo(service->getExpressionBesoinById("co")->bonCommandes[0]),
                                  (dir + "/achat_bc_page1.png").toStdString());
    // The selection is cleared before the window narrows, so that the first mobile picture shows
    // the list and not a detail page.
    s->select(std::nullopt);
    pile->resize(400, 800);
    attendre();
    s->grab().save(dir + "/achat_mobile_desk.png");
    s->select(*service->getExpressionBesoinById("li"));
    attendre();
    s->detailPage()->grab().save(dir + "/achat_mobile_page.png");
}


// With the application's look, a 1280 x 800 window (the desk 1280 px wide,
// or 1050 beside the open side bar): the detail panel's content takes the
// panel's width with nothing past its right edge and no sideways scrolling,
// and the status filter draws its whole rounded box.
TEST_F(AchatScreenTest, ThePanelAndTheFilterFitA1280x800Window) {
    // Font and style sheet belong to the whole application, so the old font is kept here and both
    // are put back at the end for the tests that follow.
    const QFont ancienne = QApplication::font();
    qApp->setFont(AppTheme::textFont(14));
    qApp->setStyleSheet(AppTheme::styleSheet());
    // Long supplier names give captions wider than the panel, which is the case that could push
    // its content past the edge.
    auto co = commander(stocker("co", S::commandee, T::articles, 3), "BC-20260103-0001", "Alpha Négoce Distribution",
                        {"a1", "a3"}, "alpha@example.com");
    commander(co, "BC-20260103-0002", "Dupont & Fils", {"a2"});
    auto li = stocker("li", S::livree, T::articles, 5);
    recevoir(li, 2);
    service->updateExpressionBesoin(li);
    facturer("li", 1);
    stocker("va", S::valide, T::articles, 1);
    // Partly received, the next delivery awaited, its orders still listed.
    auto pl = commander(stocker("pl", S::partiellementLivree, T::articles, 4), "BC-20260104-0001",
                        "Quincaillerie Générale du Littoral", {"a1", "a2", "a3"}, "contact@quincaillerie-littoral.cm");
    recevoir(pl, 1);
    pl.prochaineLivraisonPrevue = DateTime::local(2026, 1, 20);
    service->updateExpressionBesoin(pl);
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    auto* s = ouvrir();
    auto* panneau = s->findChild<QScrollArea*>("detailPanel");
    // Two window widths by three requests, whose panels differ: two orders, a delivered request
    // with receptions and an invoice, and a partial delivery with a long supplier name.
    for (int largeur : {1280, 1050}) {
        pile->resize(largeur, 800);
        for (const char* id : {"co", "li", "pl"}) {
            SCOPED_TRACE(std::to_string(largeur) + " " + id);
            s->select(*service->getExpressionBesoinById(id));
            attendre();
            ASSERT_TRUE(panneau->isVisible());
            // Fetched again after the selection, not kept from the previous pass, so the check
            // does not rely on the panel keeping the same content widget.
            QWidget* contenu = panneau->widget();
            // The viewport is what remains inside the scroll area once a vertical scroll bar has
            // taken its share, so this is the width the content may use.
            const int place = panneau->viewport()->width();
            EXPECT_FALSE(panneau->horizontalScrollBar()->isVisible());
            EXPECT_LE(contenu->minimumSizeHint().width(), place);
            EXPECT_LE(contenu->width(), place);
            QStringList depassent;
            // Positions are mapped to the content widget, because a nested child's own coordinates
            // start at its parent. Hidden children are skipped, and those that stick out are
            // collected so that a failure names them.
            for (auto* w : contenu->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(contenu)) continue;
                if (QRect(w->mapTo(contenu, QPoint(0, 0)), w->size()).right() > place)
                    depassent << QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName();
            }
            EXPECT_TRUE(depassent.isEmpty()) << depassent.join(", ").toStdString();
            for (auto* b : contenu->findChildren<QPushButton*>("actionButton"))
                EXPECT_EQ(b->toolTip(), b->text()) << "a caption cut short reads whole in its tooltip";
            if (!dir.isEmpty())
                s->grab().save(dir + "/achat_desk_" + QString::number(largeur) + "_" + id + ".png");
        }
    }
    // The filter's right end: its border and the page, never the frame the
    // arrow's box used to draw across it.
    auto* filtre = s->findChild<QComboBox*>("statusFilter");
    EXPECT_GE(filtre->width(), filtre->sizeHint().width());
    const QImage image = filtre->grab().toImage();
    const QColor bordure = QColor::fromRgba(AppTheme::fieldBorder);
    int sombres = 0;
    // Looks at the last three columns and leaves out ten rows at the top and bottom, where the
    // corners are rounded. A pixel counts when it is more than 30 lightness steps, out of 255,
    // darker than the border colour.
    for (int y = 10; y < image.height() - 10; ++y)
        for (int x = image.width() - 3; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < bordure.lightness() - 30) ++sombres;
    EXPECT_EQ(sombres, 0) << "pixels darker than the border at the right end";
    if (!dir.isEmpty()) filtre->grab().scaled(filtre->size() * 3).save(dir + "/achat_filtre.png");
    qApp->setStyleSheet({});
    qApp->setFont(ancienne);
}

}  // namespace
}  // namespace tavrin::facturation::testing
