/*
 * Checks the rows, the badges and the purchase totals against figures worked out by hand. The
 * first three tests build documents in memory and call the functions directly. The last one writes
 * sales and invoices for several clients to a database, reads all the totals in one call, then
 * recomputes each client's total from that client's own documents, so that both routes must give
 * the expected amount.
 */
#include "features/clients/screens/client_detail_transactions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "core/database/isar_models/facturation/facture_isar.h"
#include "database_service_fixture.h"
#include "features/comptabilite/services/controle_des_livres.h"

namespace tavrin::clients {
namespace {

// Worth 1 710: 2 x 1000 is 2 000, less 10 % on the line is 1 800, less 5 % overall. No payment is
// listed, so no payer covers a part and the client's share is the whole amount.
ventes::Vente cdtVente(std::string id, std::string ref, ventes::StatutVente s = ventes::StatutVente::payee) {
    return {.id = std::move(id), .reference = std::move(ref), .date = DateTime::utc(2026, 3, 1),
            .lignes = {{.quantite = 2, .prixUnitaireHT = 1000, .remise = 10}}, .remiseGlobale = 5, .statut = s};
}

TEST(ClientDetailTransactions, AmountsOrderAndTheInvoiceOfASaleListedOnce) {
    const std::vector<ventes::Vente> ventes{cdtVente("v1", "V-001")};
    // Shares only its number with the sale's reference; its id differs and it names neither an
    // origin nor an external reference, so the number alone must be enough to drop it.
    facturation::Facture memeAchat{.id = "f1", .numero = "V-001"};
    memeAchat.lignes = {{.quantite = 1, .prixUnitaireHT = 1710, .tauxTva = 0}};
    memeAchat.statut = facturation::StatutFacture::payee;
    // Matches no sale, so it gets a row of its own: 100 plus 10 % of tax is 110.
    facturation::Facture autre{.id = "f2", .numero = "FAC-002"};
    autre.lignes = {{.quantite = 1, .prixUnitaireHT = 100, .tauxTva = 10}};
    autre.statut = facturation::StatutFacture::partiellementPayee;
    devis::Devis d{.id = "d1", .numero = "DEV-1"};
    d.lignes = {{.quantite = 3, .prixUnitaireHT = 200, .tauxTva = 0}};
    d.statut = devis::StatutDevis::accepte;

    const auto t = consolidateTransactions(ventes, {memeAchat, autre}, {d});
    // An ASSERT, because the checks below index up to t[2] and must not run on a shorter list.
    ASSERT_EQ(t.size(), 3u) << "the invoice numbered as the sale is the same purchase";
    EXPECT_EQ(t[0].type, "vente");
    EXPECT_DOUBLE_EQ(t[0].montant, 1710) << "2 x 1000 less 10 % on the line, less 5 % overall";
    ASSERT_TRUE(t[0].vente);
    EXPECT_EQ(t[0].vente->id, "v1");
    EXPECT_EQ(t[1].type, "facture");
    EXPECT_EQ(t[1].id, "f2");
    EXPECT_EQ(t[1].statut, QString::fromUtf8("Partiellement payée"));
    // Compared within a small tolerance, since a tax worked out from a percentage may not be exact
    // in floating point.
    EXPECT_NEAR(t[1].montant, 110, 1e-9) << "before VAT plus VAT";
    EXPECT_FALSE(t[1].vente);
    EXPECT_EQ(t[2].type, "devis");
    EXPECT_EQ(t[2].reference, "DEV-1");
    EXPECT_EQ(t[2].statut, QString::fromUtf8("Accepté"));
    EXPECT_DOUBLE_EQ(t[2].montant, 600);

    EXPECT_TRUE(consolidateTransactions({}, {}, {}).empty());
}

TEST(ClientDetailTransactions, EveryStatusHasItsLabelColourAndIcon) {
    using V = ventes::StatutVente;
    // One row for each enumerator in the switch; a new status needs its row here as well as its
    // case there.
    struct CasVente {
        V s;
        const char* label;
        const char* icone;
    } ventesCas[] = {{V::brouillon, "Brouillon", "edit"},
                     {V::validee, "Validée", "check_circle"},
                     {V::payee, "Payée", "payments"},
                     {V::annulee, "Annulée", "cancel"},
                     {V::enAttenteDestockage, "En attente déstockage", "hourglass_empty"}};
    for (const auto& c : ventesCas) {
        const auto s = clientDetailStatut(c.s);
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
        // icone is a C string, so the text is compared and not the pointer.
        EXPECT_STREQ(s.icone, c.icone) << c.label;
        EXPECT_NE(s.couleur, 0u);
    }
    using F = facturation::StatutFacture;
    // The invoice labels come from statutPresentation, so a change of wording there shows up here.
    struct CasFacture {
        F s;
        const char* label;
        const char* icone;
    } facturesCas[] = {{F::brouillon, "Brouillon", "edit"},
                       {F::validee, "Validée", "check_circle"},
                       {F::envoyee, "Envoyée", "send"},
                       {F::partiellementPayee, "Partiellement payée", "schedule"},
                       {F::payee, "Payée", "payments"},
                       {F::annulee, "Annulée", "cancel"},
                       {F::nonRemboursee, "Non remboursée", "pending_actions"},
                       {F::remboursee, "Remboursée", "check_circle"},
                       {F::partiellementRemboursee, "Partiellement remboursée", "schedule"}};
    for (const auto& c : facturesCas) {
        const auto s = clientDetailStatut(c.s);
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
        EXPECT_STREQ(s.icone, c.icone) << c.label;
    }
    using D = devis::StatutDevis;
    // The quote rows give the exact colour where the two tables above give the icon.
    struct CasDevis {
        D s;
        const char* label;
        QRgb couleur;
    } devisCas[] = {{D::brouillon, "Brouillon", 0xFF9E9E9E}, {D::envoye, "Envoyé", 0xFF2196F3},
                    {D::accepte, "Accepté", 0xFF4CAF50},     {D::refuse, "Refusé", 0xFFF44336},
                    {D::expire, "Expiré", 0xFFFF9800},       {D::converti, "Converti", 0xFF9C27B0}};
    for (const auto& c : devisCas) {
        const auto s = clientDetailStatut(c.s);
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
        EXPECT_EQ(s.couleur, c.couleur) << c.label;
    }
}

TEST(ClientDetailTransactions, ARecordThatCannotBeBuiltIsSkippedWithItsLine) {
    // 42 matches no case in clientDetailStatut, so building this row throws std::out_of_range,
    // which consolidateTransactions catches before moving on.
    auto bad = cdtVente("v2", "V-002", static_cast<ventes::StatutVente>(42));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto t = consolidateTransactions({cdtVente("v1", "V-001"), bad}, {}, {});
    // Both streams are joined, so the check holds whichever of them the logger writes to.
    const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].id, "v1");
    // Only the fixed start of the message is looked for; the text of the exception follows it.
    EXPECT_NE(out.find("Erreur lors de la consolidation d'une vente: "), std::string::npos) << out;
}

using facturation::Facture;
using facturation::StatutFacture;
using ventes::StatutVente;

// The base class provides service and db(). vente stores its sale at once, while facture only
// returns the invoice, so that a test can alter it before storing it.
class AchatsDesClientsTest : public testing::DatabaseServiceTest {
protected:
    void vente(const std::string& ref, const std::string& client, StatutVente statut, double prix,
               double remiseGlobale = 0, std::vector<ventes::Paiement> paiements = {}) {
        // The id is built from the reference, which lets an invoice name its origin: the sale TKT3
        // has the id "v-TKT3".
        service->addVente({.id = "v-" + ref,
                           .reference = ref,
                           .clientId = client,
                           .date = DateTime::local(2026, 3, 3, 10),
                           .lignes = {ventes::LigneVente{.id = "l", .articleNom = "Riz", .quantite = 1,
                                                         .prixUnitaireHT = prix}},
                           .remiseGlobale = remiseGlobale,
                           .statut = statut,
                           .paiements = std::move(paiements)});
    }
    // An invoice of one line at prix (tax rate tva), as the test shapes it.
    Facture facture(const std::string& numero, const std::string& client, StatutFacture statut, double prix,
                    double tva = 0) {
        Facture f;
        f.id = "f-" + numero;
        f.numero = numero;
        f.clientId = client;
        f.dateFacture = DateTime::local(2026, 3, 4, 9);
        // A negative price becomes a quantity of -1 at a positive unit price: -500 gives -1 x 500,
        // a total of -500, the shape of a credit note here.
        f.lignes = {facturation::LigneFacture{.id = "l", .quantite = prix < 0 ? -1.0 : 1.0,
                                              .prixUnitaireHT = prix < 0 ? -prix : prix, .tauxTva = tva}};
        f.statut = statut;
        return f;
    }
};

// Every client's purchases read at once are each client's file figure: its
// sales neither drafts nor cancelled at its own share, and its invoices
// billing it on their own, whatever stands for one of its sales (by number,
// by the reference named, or made from it, cancelled sales included) left out.
TEST_F(AchatsDesClientsTest, EveryClientsFigureIsItsFilesWhateverTheDocumentsStandFor) {
    {
        // The documents as they stand, written without their entries: only
        // what each client bought is read of them.
        const comptabilite::SoldesDesTiersRompusAttendus documentsSeuls;
        vente("TKT1", "cli-1", StatutVente::payee, 2000);
        vente("TKT2", "cli-1", StatutVente::validee, 1500, 10);  // 1 350
        // Adds nothing itself, but its id must still be known, for the two invoices made from it
        // further down are dropped through it.
        vente("TKT3", "cli-1", StatutVente::annulee, 50000);
        vente("TKT4", "cli-1", StatutVente::brouillon, 700);
        // Waiting for its stock to be taken out is neither draft nor cancelled, so the 300 counts.
        vente("TKT5", "cli-1", StatutVente::enAttenteDestockage, 300);
        // The payer organisation covers 8 000: the client's share is 2 000.
        vente("TKT6", "cli-1", StatutVente::payee, 10000, 0,
              {ventes::Paiement{.type = ventes::TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 8000},
               ventes::Paiement{.type = ventes::TypePaiement::especes, .montant = 2000}});
        // The only document of cli-2, which must therefore appear with a total of 0.
        vente("TKT7", "cli-2", StatutVente::annulee, 900);

        service->addFacture(facture("TKT1", "cli-1", StatutFacture::payee, 2000));  // the sale's own number
        // Tied to TKT2 by the reference it names and by nothing else. The purchase stays at the
        // sale's 1 350, not the 1 500 invoiced.
        auto nommee = facture("FAC-10", "cli-1", StatutFacture::validee, 1500);
        nommee.referenceExterne = "TKT2";
        service->addFacture(nommee);
        // The cancelled sale's invoice and its credit note, made from it.
        for (auto [numero, statut, prix] : {std::tuple{"FAC-11", StatutFacture::validee, 50000.0},
                                            std::tuple{"AV-11", StatutFacture::nonRemboursee, -50000.0}}) {
            // Neither the number nor an external reference leads to TKT3; only the origin and its
            // id do.
            auto f = facture(numero, "cli-1", statut, prix);
            f.origine = facturation::OrigineFacture::vente;
            f.origineId = "v-TKT3";
            service->addFacture(f);
        }
        service->addFacture(facture("FAC-12", "cli-1", StatutFacture::validee, 1000, 18));  // 1 180
        auto remisee = facture("FAC-13", "cli-1", StatutFacture::partiellementPayee, 2000, 18);
        remisee.remiseGlobale = 10;  // 1 800 and 324 of tax
        service->addFacture(remisee);
        // Matches no sale, so its negative total is taken off the purchases of cli-1.
        service->addFacture(facture("AV-14", "cli-1", StatutFacture::remboursee, -500));  // a credit note on its own
        // Validated and tied to no sale, so only its type keeps the 999 out.
        auto proforma = facture("PRO-15", "cli-1", StatutFacture::validee, 999);
        proforma.type = facturation::TypeFacture::proforma;
        service->addFacture(proforma);
        // This one and the next are ordinary invoices left out by status alone, one as a draft and
        // the other as cancelled.
        service->addFacture(facture("FAC-16", "cli-1", StatutFacture::brouillon, 999));
        service->addFacture(facture("FAC-17", "cli-1", StatutFacture::annulee, 999));
        // Another client's sale's number stands for nothing of cli-3's.
        service->addFacture(facture("TKT5", "cli-3", StatutFacture::envoyee, 400));
        // Texts naming no status or kind, as another release may have stored
        // them, read as the store reads them: a draft, an invoice.
        db().writeTxn([&] {
            // Put straight into the collection, because the domain enumeration has no value for
            // this text. Read back as a draft, its 333 is not counted.
            auto inconnu = FactureIsar::fromDomain(facture("FAC-20", "cli-3", StatutFacture::validee, 333));
            inconnu.statut = "archivee";
            db().collection<FactureIsar>().put(inconnu);
            // Only the type is unknown here. Read as a plain invoice that is validated, its 250
            // counts and brings cli-3 to 650 with the 400 above.
            auto autreType = FactureIsar::fromDomain(facture("FAC-21", "cli-3", StatutFacture::validee, 250));
            autreType.type = "abonnement";
            db().collection<FactureIsar>().put(autreType);
        });
        service->addFacture(facture("FAC-18", "cli-4", StatutFacture::brouillon, 600));
        // Has no client id, so it must be counted for nobody and must not create an entry under an
        // empty key.
        service->addFacture(facture("FAC-19", "", StatutFacture::validee, 800));
    }

    // Clients with documents are listed, those that bought nothing at nothing.
    const std::map<std::string, double> attendus{
        {"cli-1", 2000 + 1350 + 300 + 2000 + 1180 + 2124 - 500}, {"cli-2", 0}, {"cli-3", 400 + 250}, {"cli-4", 0}};
    const auto achats = achatsDesClients(*service);
    // With the loop below finding every expected id, equal sizes also rule out any extra entry.
    EXPECT_EQ(achats.size(), attendus.size());
    for (const auto& [id, montant] : attendus) {
        SCOPED_TRACE(id);
        // Stops here when the id is missing, since at() would throw on it.
        ASSERT_TRUE(achats.contains(id));
        EXPECT_DOUBLE_EQ(achats.at(id), montant);
        auto factures = service->getAllFactures();
        // achatsDuClient does not filter by client, so the other clients' invoices are removed
        // first.
        std::erase_if(factures, [client = id](const Facture& f) { return f.clientId != client; });
        // The invoice TKT5 of cli-3 counts on this route too: the sale of that number belongs to
        // cli-1 and is not in the list passed here.
        EXPECT_DOUBLE_EQ(achatsDuClient(service->getVentesByClient(id), factures), montant);
    }
}

}  // namespace
}  // namespace tavrin::clients
