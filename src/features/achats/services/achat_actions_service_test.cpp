// The desk's actions on a real database file with the real invoicing and
// requisition services, and the mail API on loopback.
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "compte_tresorerie_ouvert.h"
#include "fake_mail_api.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/achats/services/bon_commande_pdf_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "pdf_read_back.h"
#include "platform/app_folders.h"
#include "platform/ids.h"

namespace tavrin::facturation::testing {
namespace {

using achats::AchatActionsService;
using achats::AchatRefusee;
using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::ExpressionBesoinService;
using expression_besoin::LigneCharge;
using expression_besoin::LigneExpressionBesoin;
using S = expression_besoin::StatutExpressionBesoin;
using T = expression_besoin::TypeExpressionBesoin;

// Builds a user who holds just the listed rights of the "achat" module and does not set the
// administrator flag, so a test sees exactly what one right opens.
users::User aasUser(std::vector<std::string> droits) {
    users::User u{.id = "u_ach", .username = "acheteur", .firstName = "Ali", .lastName = "Acheteur"};
    u.directPermissions.set("achat", std::move(droits));
    return u;
}

// Runs the desk's actions against the services of the invoicing fixture. The requisition service
// and the actions share one database and one acting user, so a change made by one is seen by the
// other.
class AchatActionsTest : public FacturationServiceTest {
protected:
    // The base set-up has to come first, since service and fs are used right after it. The user
    // lambdas capture this and read the member at each call, so a test can change or clear the
    // user halfway without rebuilding the services.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        expressions = std::make_unique<ExpressionBesoinService>(*service, [this] { return user; });
        actions = std::make_unique<AchatActionsService>(AchatActionsService::Options{
            .db = service.get(), .expressions = expressions.get(), .facturation = fs.get(), .email = &email,
            .pdf = &pdf, .utilisateur = [this] { return user; }});
    }
    // Writes the requisition straight to the database, past the status machine, so a test can
    // start from any status. The day sets the creation date the desk list sorts on. An article
    // requisition is worth 2 × 100 = 200 and a charge one 1 × 50 = 50. No supplier address is set,
    // which the e-mail test relies on.
    ExpressionBesoin stocker(const std::string& id, S statut, T type = T::articles, int jour = 1) {
        ExpressionBesoin e;
        e.id = id;
        e.numero = "EB-" + id;
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::local(2026, 1, jour, 9);
        e.statut = statut;
        e.type = type;
        e.fournisseurId = "frn_1";
        e.fournisseurNom = "Dupont & Fils";
        e.numeroBonCommande = "BC-20260101-0001";
        if (type == T::articles)
            e.lignes = {{.articleId = "a1", .articleNom = "Riz", .unite = "sac", .quantite = 2, .prixUnitaire = 100}};
        else
            e.lignesCharges = {{.id = "lc1", .libelle = "Transport", .quantite = 1, .unite = "voyage", .prixUnitaire = 50}};
        service->addExpressionBesoin(e);
        return e;
    }
    // Gives back the text of the refusal, or an empty string when the action went through;
    // comparing with "" is therefore how the tests assert success.
    std::string refus(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // An administrator by default, so tests that are not about rights never meet a permission
    // refusal. Emptying the optional stands for nobody signed in.
    std::optional<users::User> user = users::User{.id = "u_admin", .username = "admin", .isAdmin = true};
    // Declared before email, whose initializer asks it for its address; members are initialized in
    // declaration order, so swapping the two would read an unbuilt object.
    tavrin::testing::FakeMailApi api;
    EmailService email{{.baseUrl = api.url(), .timeout = std::chrono::seconds(5)}};
    achats::BonCommandePdfService pdf;
    std::unique_ptr<ExpressionBesoinService> expressions;
    std::unique_ptr<AchatActionsService> actions;
};

TEST_F(AchatActionsTest, AwaitDeliveryMakesEachKindsInvoiceAndSaysWhenItCannot) {
    stocker("eb1", S::commandee);
    stocker("ec1", S::commandee, T::charges);
    // The two requisitions differ in type only, and the note on the invoice is what tells which
    // wording was used for articles and which for charges.
    const auto a = actions->passerEnAttenteLivraison("eb1");
    EXPECT_EQ(a.expression.statut, S::enAttenteLivraison);
    ASSERT_TRUE(a.facture);
    EXPECT_EQ(a.facture->origineId, "eb1");
    EXPECT_NE(a.facture->notes.value_or("").find("Facture fournisseur liée à l'EB EB-eb1"), std::string::npos);
    const auto c = actions->passerEnAttenteLivraison("ec1");
    ASSERT_TRUE(c.facture);
    EXPECT_NE(c.facture->notes.value_or("").find("Facture liée à l'expression de charge EB-ec1"), std::string::npos);

    // A requisition already invoiced still goes to delivery; the invoice says why not.
    auto e = *service->getExpressionBesoinById("eb1");
    // The first call moved the status on, so it is put back by hand in the database while the
    // invoice stays. That leaves the one state in which the move is allowed but the invoice is
    // refused.
    e.statut = S::commandee;
    service->updateExpressionBesoin(e);
    const auto b = actions->passerEnAttenteLivraison("eb1");
    EXPECT_EQ(b.expression.statut, S::enAttenteLivraison);
    EXPECT_FALSE(b.facture);
    EXPECT_EQ(b.erreurFacture, "Une facture (" + a.facture->numero + ") existe déjà pour cette expression de besoin");
    EXPECT_EQ(fs->getFacturesByOrigineId("eb1").size(), 1u);

    // The status machine's own refusal: nothing is attempted.
    EXPECT_EQ(refus([&] { actions->passerEnAttenteLivraison("eb1"); }), "L'expression doit être commandée");
}

// The invoice made when the order goes to delivery asks, at the cash-out,
// no more than the goods received: the rest falls due as they arrive.
TEST_F(AchatActionsTest, TheInvoiceMadeBeforeDeliveryIsDueAsTheGoodsArrive) {
    auto e = stocker("eb1", S::commandee);
    // A second line with its own price and quantity lets one article be over-delivered while the
    // other is still short.
    e.lignes.push_back({.articleId = "a2", .articleNom = "Huile", .unite = "bidon", .quantite = 3, .prixUnitaire = 20});
    service->updateExpressionBesoin(e);
    const auto facture = *actions->passerEnAttenteLivraison("eb1").facture;
    ASSERT_DOUBLE_EQ(facture.totalTTC(), 2 * 100 + 3 * 20);
    tresorerie::TresorerieService treso(*service, *compta, tresorerie::TresorerieDependances{
                                                               .facturation = fs.get(), .acteur = [this] { return user; }});
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresorerie::CompteTresorerie{
        .id = "bq", .numero = "BQ-1", .nom = "Banque", .type = tresorerie::TypeCompte::banque, .soldeInitial = 1000,
        .soldeCourant = 1000});
    // The invoice is read again at each call because payments change the stored one; the local
    // copy taken above keeps its first state.
    const auto exigible = [&] { return treso.montantExigible(*fs->getFactureById(facture.id)); };
    int n = 0;
    // Each attempt, refused or not, gets a new last argument ("p1", "p2" and so on), so no payment
    // can be mistaken for a repeat of an earlier one.
    const auto payer = [&](double montant) {
        return refus([&] {
            treso.enregistrerDecaissement("bq", "u_admin", "Admin", facture.id, std::nullopt, montant,
                                          "p" + std::to_string(++n));
        });
    };
    EXPECT_DOUBLE_EQ(exigible(), 0) << "nothing received, nothing due";
    EXPECT_NE(payer(1).find("Le montant dépasse la valeur des marchandises reçues"), std::string::npos);

    // One sack and five cans (two more than ordered count for no more than the order).
    expressions->enregistrerReceptionPartielle({{"a1_", 1}, {"a2_", 5}}, "eb1", "mvt-1", std::nullopt, "BR-1",
                                               DateTime::local(2026, 2, 1));
    // Each line is capped at its ordered quantity before pricing: min(1, 2) × 100 = 100 for the
    // sacks and min(5, 3) × 20 = 60 for the cans. Without the cap the cans would count for 100.
    EXPECT_DOUBLE_EQ(exigible(), 100 + 60);
    // One unit above the 160 due, to test the edge of the limit.
    EXPECT_NE(payer(161).find("Le montant dépasse la valeur des marchandises reçues"), std::string::npos);
    EXPECT_EQ(payer(130), "") << "a part of what came";
    // What has been paid is taken off the value received: 160 - 130 = 30.
    EXPECT_DOUBLE_EQ(exigible(), 30);
    // The second sack completes the order and adds 100 to the 30 still open, hence 130.
    expressions->enregistrerReceptionTotale({{"a1_", 1}}, "eb1", "mvt-2", std::nullopt, "BR-2");
    EXPECT_DOUBLE_EQ(exigible(), 130);
    EXPECT_EQ(payer(130), "");
    EXPECT_NEAR(fs->getFactureById(facture.id)->montantRestant(), 0, 1e-9);
    // Only the two accepted payments of 130 left the account; the refused 1 and 161 took nothing
    // from it.
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 1000 - 260);
}

TEST_F(AchatActionsTest, RecordedInvoiceTrimsNothingHereAndRefusesASecond) {
    stocker("eb2", S::livree);
    const DateTime jour = DateTime::local(2026, 2, 3);
    const Facture f = actions->enregistrerFactureFournisseur("eb2", "FAC-77", jour);
    EXPECT_EQ(f.referenceExterne, "FAC-77");
    EXPECT_EQ(f.dateFacture, jour);
    EXPECT_NE(f.notes.value_or("").find("N° facture fournisseur : FAC-77"), std::string::npos);
    // The number differs from the first one, so the refusal rests on the requisition already
    // having an invoice, not on a repeated supplier number.
    EXPECT_EQ(refus([&] { actions->enregistrerFactureFournisseur("eb2", "FAC-78", jour); }),
              "Une facture (" + f.numero + ") existe déjà pour cette expression de besoin");
    EXPECT_EQ(refus([&] { actions->enregistrerFactureFournisseur("absent", "FAC-1", jour); }),
              "Expression de besoin non trouvée");
}

TEST_F(AchatActionsTest, EachActionNeedsItsRight) {
    stocker("eb3", S::commandee);
    stocker("eb4", S::livree);
    // The address is filled in so that sending can succeed once the right is held; without it the
    // last step for "envoyer_bc" would fail for another reason.
    const BonCommandeInfo bc{.numero = "BC-1", .fournisseurNom = "F", .fournisseurEmail = "f@example.com"};
    const std::string refuse = achats::kAchatPermissionRefusee;
    struct Cas {
        const char* droit;
        std::function<void()> action;
    };
    const std::vector<Cas> cas{
        {"passer_commande", [&] { actions->passerEnAttenteLivraison("eb3"); }},
        {"enregistrer_facture", [&] { actions->enregistrerFactureFournisseur("eb4", "F-1", DateTime::now()); }},
        {"imprimer_bc", [&] { actions->bonCommandePdf(bc); }},
        {"envoyer_bc", [&] { actions->envoyerBonCommande(bc); }},
    };
    // Each action is tried three times: with another right of the same module, with no user, then
    // with its own right alone.
    for (const auto& c : cas) {
        user = aasUser({"prendre_en_charge"});
        EXPECT_EQ(refus(c.action), refuse) << c.droit;
        user.reset();
        EXPECT_EQ(refus(c.action), refuse) << c.droit << " without user";
        user = aasUser({c.droit});
        // Skipping the success here also keeps eb3 ordered and without an invoice, which the
        // checks after the loop depend on.
        if (std::string(c.droit) == "passer_commande") continue;  // the status machine asks it too: below
        EXPECT_EQ(refus(c.action), "") << c.droit;
    }
    EXPECT_TRUE(fs->getFacturesByOrigineId("eb3").empty()) << "a refused move makes no invoice";
    // The single request comes from the permitted send; the two refused ones stopped before
    // reaching the mail API.
    EXPECT_EQ(api.requests().size(), 1u);
    user = aasUser({"passer_commande"});
    // This user lacks "enregistrer_facture", yet the invoice is made: the move does not ask for
    // the right that recording one by hand needs.
    EXPECT_TRUE(actions->passerEnAttenteLivraison("eb3").facture) << "the invoice runs under passer_commande";
}

TEST_F(AchatActionsTest, DeskListAndInvoiceCounts) {
    stocker("b", S::brouillon, T::articles, 1);
    stocker("c", S::confirme, T::charges, 2);
    stocker("l", S::livree, T::articles, 3);
    stocker("v", S::valide, T::articles, 4);
    stocker("p", S::partiellementLivree, T::articles, 2);
    std::vector<std::string> ids;
    for (const auto& e : actions->expressionsDuBureau()) ids.push_back(e.id);
    // The draft and the confirmed charge are left out, and the rest follow their days 4, 3 and 2.
    // They were stored in the order l, v, p, so the result shows a sort and not the order of
    // insertion.
    EXPECT_EQ(ids, (std::vector<std::string>{"v", "l", "p"}));

    auto facture = [&](const std::string& id, std::optional<std::string> origineId, OrigineFacture origine) {
        Facture f{.id = id, .numero = id, .origine = origine, .origineId = std::move(origineId)};
        f.dateFacture = f.createdAt = f.updatedAt = DateTime::now();
        fs->addFacture(f);
    };
    facture("f1", "l", OrigineFacture::achat);
    facture("f2", "l", OrigineFacture::achat);
    facture("f3", "v", OrigineFacture::achat);
    facture("f4", "p", OrigineFacture::vente);
    facture("f5", std::nullopt, OrigineFacture::achat);
    const auto comptes = actions->compterFactures(actions->expressionsDuBureau());
    // Only purchase invoices with an origin count. The sale f4 leaves "p" out of the map
    // altogether instead of at zero, so a reader must treat a missing id as no invoice; f5 has no
    // origin to count under.
    EXPECT_EQ(comptes, (std::map<std::string, std::int64_t>{{"l", 2}, {"v", 1}}));
}

TEST_F(AchatActionsTest, PurchaseOrderEmailAsTheSupplierReceivesIt) {
    // A temporary folder of the test's own: the shared one counts the files
    // other tests write at the same time.
    QTemporaryDir donnees;
    ASSERT_TRUE(donnees.isValid());
    const char* ancien = std::getenv("TAVRIN_DATA_DIR");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is set again.
    const std::optional<std::string> dossierAvant = ancien ? std::optional<std::string>(ancien) : std::nullopt;
    ::setenv("TAVRIN_DATA_DIR", donnees.path().toStdString().c_str(), 1);
    // Runs on every way out, a failed ASSERT included, so later tests in the process get the
    // former folder back. A variable that was not set before is removed, not left empty.
    const auto remettre = qScopeGuard([&] {
        if (dossierAvant) ::setenv("TAVRIN_DATA_DIR", dossierAvant->c_str(), 1);
        else ::unsetenv("TAVRIN_DATA_DIR");
    });
    const auto avant = std::distance(std::filesystem::directory_iterator(temporaryDirectory()), {});
    // The slash in the number cannot be part of a file name on disk, so this order checks that the
    // PDF can still be written while the subject and attachment name keep the number as it is.
    BonCommandeInfo bc{.numero = "BC-20260101-0001/7",
                       .fournisseurNom = "Dupont & Fils",
                       .fournisseurEmail = "dupont@example.com",
                       .dateCommande = DateTime::local(2026, 1, 1),
                       .dateReceptionPrevue = DateTime::local(2026, 1, 8),
                       .lignes = {{.articleId = "a1", .articleNom = "Riz", .unite = "sac", .quantite = 1, .prixUnitaire = 10}}};
    const EmailResult r = actions->envoyerBonCommande(bc);
    EXPECT_TRUE(r.success) << r.toString();
    const auto requetes = api.requests();
    ASSERT_EQ(requetes.size(), 1u);
    const Json body = requetes[0].json();
    std::vector<std::string> membres;
    for (const auto& [k, v] : body.items()) membres.push_back(k);
    // The order of the members is compared as well as their names.
    EXPECT_EQ(membres, (std::vector<std::string>{"to", "subject", "html", "text", "attachment"}));
    EXPECT_EQ(body["to"], "dupont@example.com");
    EXPECT_EQ(body["subject"], "Bon de Commande N° BC-20260101-0001/7");
    EXPECT_EQ(body["attachment"]["filename"], "BC_BC-20260101-0001/7.pdf");
    const std::string html = body["html"];
    // The ampersand of the supplier's name must arrive escaped in the HTML body.
    EXPECT_NE(html.find("<b>Dupont &amp; Fils</b>"), std::string::npos);
    EXPECT_NE(html.find("Bon de Commande N° <b>BC-20260101-0001/7</b>."), std::string::npos);
    const std::string text = body["text"];
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // check: the text part opens with the style rules of the HTML.
    EXPECT_EQ(text.rfind("body { font-family: Arial, sans-serif; line-height: 1.6; color: #333; }\n"
                         "    .header { background-color: #1565C0;",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("• Confirmer la réception de cette commande"), std::string::npos);
    EXPECT_TRUE(text.ends_with("Ce message a été généré automatiquement par TAVRIN ERP.")) << text;
    // Content that does not decode becomes an empty string, so the check on the PDF text is what
    // has to catch it.
    const std::string piece = base64Decode(body["attachment"]["content"].get<std::string>()).value_or("");
    EXPECT_NE(tavrin::testing::pdfText(piece).find("N° BC-20260101-0001/7"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporaryDirectory()), {}), avant) << "no file left";

    // The requisition's own order; without an address nothing is sent.
    const ExpressionBesoin e = stocker("eb5", S::commandee);
    EXPECT_EQ(refus([&] { actions->envoyerBonCommande(e); }), achats::kAchatSansAdresse);
    // An empty address is refused just like a missing one.
    bc.fournisseurEmail = "";
    EXPECT_EQ(refus([&] { actions->envoyerBonCommande(bc); }), achats::kAchatSansAdresse);
    // Still the one request of the first send: both refusals came before any call to the mail API.
    EXPECT_EQ(api.requests().size(), 1u);
}

}  // namespace
}  // namespace tavrin::facturation::testing
