/*
 * Runs the quotes service against a database and an invoicing service supplied by the shared
 * invoicing fixture, so a test can act through one and check the effect in the other. Quotes start
 * as stored drafts and go through sending, then acceptance or refusal, then conversion; calls made
 * out of that order or without the right are checked by their exact French message. Numbering, the
 * proforma, expiry and the client look-up are covered too. The last tests write straight to the
 * database to set up cases the service does not offer.
 */
#include "features/devis/services/devis_service.h"

#include <gtest/gtest.h>

#include "features/facturation/services/devis_service.h"
#include "features/facturation/services/facturation_service_fixture.h"

namespace tavrin::devis {
namespace {

using namespace std::chrono_literals;

// The quotes service under test shares the base fixture's database and invoicing service, which is
// why an invoice it creates can be read back through fs or service.
class DevisServiceTest : public facturation::testing::FacturationServiceTest {
protected:
    void SetUp() override {
        FacturationServiceTest::SetUp();
        // The options carry raw pointers, so the base SetUp has to run first for service and fs to
        // exist.
        ds = std::make_unique<DevisService>(DevisService::Options{.database = service.get(), .facturation = fs.get()});
    }
    void TearDown() override {
        // Released before the base TearDown, because ds still points at the objects the base
        // fixture owns.
        ds.reset();
        FacturationServiceTest::TearDown();
    }
    // A stored draft quote with one line of 10 000, valid 30 days from now.
    Devis stocker(std::string id, bool avecLigne = true) {
        const DateTime now = DateTime::now();
        Devis d{.id = std::move(id),
                .numero = ds->generateNumeroDevis(TypeDevis::devis),
                .clientId = "cli_1",
                .clientNom = "Awa",
                .dateDevis = now,
                .dateValidite = now + 24h * 30,
                .createdBy = "u1",
                .createdByName = "Awa",
                .createdAt = now,
                .updatedAt = now};
        // Without this line the quote has nothing to bill, which is the case the "vide" quote uses
        // to get its sending refused.
        if (avecLigne) d.lignes = {LigneDevis{.id = "ld1", .description = "Pose", .quantite = 1,
                                              .prixUnitaireHT = 10000}};
        // This also stores a proforma, so a test that calls stocker has an invoice number drawn as
        // well as a quote number.
        ds->addDevis(d);
        return d;
    }
    std::unique_ptr<DevisService> ds;
};

TEST_F(DevisServiceTest, BothKindsShareOneCounterOfTheLocalYear) {
    // 00:30 on 1 January in Paris: the quote takes the local year, an invoice the UTC one.
    clock->set(DateTime::utc(2026, 12, 31, 23, 30));
    EXPECT_EQ(ds->generateNumeroDevis(TypeDevis::devis), "DEV-2027-00001");
    // The second draw gets 00002 although it is the first estimate: the prefix changes, the
    // counter does not.
    EXPECT_EQ(ds->generateNumeroDevis(TypeDevis::estimation), "EST-2027-00002");
    // Still 00001 after two quote numbers, so invoices count apart from quotes.
    EXPECT_EQ(fs->generateNumeroFacture(), "FAC-2026-00001");
}

TEST_F(DevisServiceTest, ANewQuoteGetsItsDraftProforma) {
    const Devis d = stocker("dev_1");
    const auto factures = service->getAllFactures();
    // An assertion that stops the test, since factures[0] below needs an element.
    ASSERT_EQ(factures.size(), 1u);
    const auto& p = factures[0];
    EXPECT_EQ(p.type, facturation::TypeFacture::proforma);
    EXPECT_EQ(p.statut, facturation::StatutFacture::brouillon);
    // rfind with position 0 looks at the start alone, which makes this a prefix test.
    EXPECT_EQ(p.numero.rfind("PRO-", 0), 0u);
    EXPECT_EQ(p.devisId, d.id);
    EXPECT_EQ(p.dateEcheance.microsecondsSinceEpoch(), d.dateValidite.microsecondsSinceEpoch());
    EXPECT_EQ(p.notesInternes, "Facture proforma créée depuis le devis " + d.numero);
    // "FAC-2026-" is 9 characters long, so substr(9) leaves the counter: the proforma had 00001,
    // the next invoice gets 00002.
    EXPECT_EQ(fs->generateNumeroFacture().substr(9), "00002");  // the proforma took a number
}

TEST_F(DevisServiceTest, StatusChangesAndTheirRefusals) {
    stocker("vide", false);
    stocker("dev_1");
    // All of these run on drafts and must leave them unchanged: dev_1 is sent successfully right
    // after the loop.
    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { ds->envoyerDevis("nope"); }, "Devis non trouvé"},
        {[&] { ds->envoyerDevis("vide"); }, "Le devis ne peut pas être envoyé"},
        {[&] { ds->accepterDevis("dev_1"); }, "Seul un devis envoyé peut être accepté"},
        {[&] { ds->refuserDevis("dev_1", "cher"); }, "Seul un devis envoyé peut être refusé"},
        {[&] { ds->convertirDevisEnFacture("dev_1"); },
         "Le devis ne peut pas être converti (doit être accepté et non expiré)"},
    };
    for (const auto& [f, message] : refusals) EXPECT_EQ(refus(f), message);

    EXPECT_EQ(ds->envoyerDevis("dev_1").statut, StatutDevis::envoye);
    // Sent already: the refusal says what became of it.
    EXPECT_EQ(refus([&] { ds->envoyerDevis("dev_1"); }), "Ce devis a été envoyé entre-temps : il ne peut plus être envoyé");
    // Sent is not enough to convert; the quote must have been accepted.
    EXPECT_EQ(refus([&] { ds->convertirDevisEnFacture("dev_1"); }),
              "Le devis ne peut pas être converti (doit être accepté et non expiré)");
    stocker("dev_2");
    // A refusal by the client applies to a sent quote, hence this step first.
    ds->envoyerDevis("dev_2");
    const Devis r = ds->refuserDevis("dev_2", "Trop cher");
    EXPECT_EQ(r.statut, StatutDevis::refuse);
    EXPECT_EQ(r.raisonRefus, "Trop cher");
}

TEST_F(DevisServiceTest, ConversionMakesADraftInvoiceDueIn30Days) {
    stocker("dev_1");
    ds->envoyerDevis("dev_1");
    ds->accepterDevis("dev_1");
    const facturation::Facture f = ds->convertirDevisEnFacture("dev_1");
    EXPECT_EQ(f.statut, facturation::StatutFacture::brouillon);
    EXPECT_EQ(f.numero.rfind("FAC-", 0), 0u);
    EXPECT_EQ(f.dateEcheance - f.dateFacture, Duration(24h * 30));
    // The invoice belongs to the signed-in user who converted, not to "u1", who created the quote.
    EXPECT_EQ(f.createdBy, "u_admin");
    // Read again from the store, to check that the conversion saved the status and the link and
    // did not merely return an invoice.
    const Devis d = *ds->getDevisById("dev_1");
    EXPECT_EQ(d.statut, StatutDevis::converti);
    EXPECT_EQ(d.factureId, f.id);
    EXPECT_EQ(refus([&] { ds->convertirDevisEnFacture("dev_1"); }),
              "Le devis ne peut pas être converti (doit être accepté et non expiré)");
    // The invoice must outlive the quote it came from.
    ds->deleteDevis("dev_1");
    EXPECT_TRUE(fs->getFactureById(f.id));

    // Accepting an expired quote works; converting it does not.
    stocker("dev_2");
    ds->envoyerDevis("dev_2");
    // The quote is valid for 30 days, so 31 days puts it one day past its validity.
    clock->advance(24h * 31);
    EXPECT_EQ(ds->accepterDevis("dev_2").statut, StatutDevis::accepte);
    EXPECT_EQ(refus([&] { ds->convertirDevisEnFacture("dev_2"); }),
              "Le devis ne peut pas être converti (doit être accepté et non expiré)");
}

TEST_F(DevisServiceTest, QuoteActionsNeedTheirRights) {
    stocker("dev_1");
    users->setCurrentUser(tavrin::users::User{.id = "u_c", .username = "commercial"});
    const std::vector<std::function<void()>> actions = {
        [&] { ds->envoyerDevis("dev_1"); }, [&] { ds->accepterDevis("dev_1"); },
        [&] { ds->refuserDevis("dev_1", "x"); }, [&] { ds->convertirDevisEnFacture("dev_1"); },
        [&] { ds->deleteDevis("dev_1"); }};
    // The quote is a draft, so accepting it would otherwise fail on its status; getting the
    // permission message shows that the right is checked first.
    for (const auto& a : actions) EXPECT_EQ(refus(a), facturation::kPermissionRefusee);
    users->setCurrentUser(tavrin::users::User{
        .id = "u_c",
        .username = "commercial",
        .directPermissions = tavrin::users::PermissionMap{{facturation::kModuleFacturationDevis, {"envoyer_devis", "supprimer_devis"}}}});
    EXPECT_EQ(ds->envoyerDevis("dev_1").statut, StatutDevis::envoye);
    // The quote is now sent and could be accepted, so the missing right is the sole reason for
    // this refusal.
    EXPECT_EQ(refus([&] { ds->accepterDevis("dev_1"); }), facturation::kPermissionRefusee);
    ds->deleteDevis("dev_1");
    EXPECT_FALSE(ds->getDevisById("dev_1"));
}

TEST_F(DevisServiceTest, TheInvoicingCopyIsReadNewestFirst) {
    const DateTime now = DateTime::now();
    // The older quote is inserted first, so insertion order would fail the check below.
    service->addDevisFacturation(facturation::Devis{.id = "a", .numero = "DEV-1", .dateDevis = now - 48h});
    service->addDevisFacturation(facturation::Devis{.id = "b", .numero = "DEV-2", .dateDevis = now});
    // Qualified because the plain name means the quotes module's own service in this namespace.
    facturation::DevisService copie(*service);
    const auto all = copie.getDevis();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, "b");
}

}  // namespace
}  // namespace tavrin::devis

namespace tavrin::devis {
namespace {

TEST_F(DevisServiceTest, AClientsQuotesNewestFirstThroughItsIndex) {
    Devis ancien = stocker("d1");
    Devis recent = stocker("d2");
    // Moves d2 clearly after d1, as both were created at nearly the same moment; the database is
    // written directly because the service's own updateDevis is private.
    recent.dateDevis = ancien.dateDevis + 1h;
    service->updateDevis(recent);
    Devis autre = stocker("d3");
    // Gives the look-up a quote it has to leave out.
    autre.clientId = "cli_2";
    service->updateDevis(autre);
    const auto miens = ds->getDevisByClient("cli_1");
    ASSERT_EQ(miens.size(), 2u);
    EXPECT_EQ(miens[0].id, "d2");
    EXPECT_EQ(miens[1].id, "d1");
    EXPECT_TRUE(ds->getDevisByClient("cli_inconnu").empty());
}

}  // namespace
}  // namespace tavrin::devis
