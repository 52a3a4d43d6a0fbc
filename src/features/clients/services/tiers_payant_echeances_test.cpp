/*
 * Checks how a payer's sales and global invoices are turned into shares, statuses and totals, and
 * how a sale becomes the lines of a global invoice. EcheancesTiersPayant is built from a payer id,
 * sales and invoices, and the answers are then read from it. Builders make sales and invoices
 * whose amounts can be worked out by hand. Sale and invoice are linked by text alone: the
 * invoice's notes mark it as global, and its internal notes list the references of the sales.
 */
#include "features/clients/services/tiers_payant_echeances.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tavrin::clients {
namespace {

using facturation::Facture;
using facturation::LigneFacture;
using facturation::StatutFacture;
using ventes::LigneVente;
using ventes::Paiement;
using ventes::Vente;

// A sale of one line at `total`, covered by payer "tp1" at `taux`.
Vente tpetVente(std::string ref, double total, std::optional<double> taux, std::vector<Paiement> paiements = {},
                int jour = 1) {
    // The id is built before ref is moved from: designated initialisers run in the order written,
    // so swapping these two would read an emptied string.
    return Vente{.id = "v_" + ref,
                 .reference = std::move(ref),
                 .clientNom = std::string("Awa"),
                 .tiersPayantId = std::string("tp1"),
                 .couvertureTiers = taux,
                 .date = DateTime::local(2026, 3, jour, 10),
                 .lignes = {LigneVente{.articleId = "a1", .articleNom = "Lunettes", .quantite = 1, .prixUnitaireHT = total}},
                 .statut = ventes::StatutVente::payee,
                 .paiements = std::move(paiements)};
}

// A global invoice naming `refs`, of one untaxed line at `total`.
Facture tpetGlobale(std::vector<std::string> refs, StatutFacture statut, double total, double regle = 0, int jour = 5) {
    std::string liste;
    for (const auto& r : refs) liste += (liste.empty() ? "" : ", ") + r;
    return Facture{.id = "f" + std::to_string(jour),
                   .numero = "FAC-2026-0000" + std::to_string(jour),
                   .clientId = "tp1",
                   .clientNom = "Mutuelle",
                   .dateFacture = DateTime::local(2026, 3, jour),
                   .lignes = {LigneFacture{.id = "l", .description = "x", .quantite = 1, .prixUnitaireHT = total, .tauxTva = 0}},
                   .montantRegle = regle,
                   .statut = statut,
                   .notes = std::string("Facture globale tiers payant — 1 vente"),
                   .notesInternes = "Ventes couvertes : " + liste};
}

// The default mode has capitals and surrounding blanks on purpose: the payment must be recognised
// all the same.
Paiement tpetTiersPaye(double m, std::string mode = "  Tiers Payant ") { return Paiement{.nomMode = std::move(mode), .montant = m}; }

// No invoice exists in these cases, so nothing counts as paid and the remainder equals the share.
// The status follows from the share alone: something owed is waiting, nothing owed is settled and
// not offered for invoicing.
TEST(EcheancesTiersPayant, PayerShareStatusAndWhatIsLeftToInvoice) {
    struct Cas {
        const char* nom;
        Vente vente;
        double part, paye, reste;
        EcheanceStat statut;
        bool aFacturer;
    };
    // Rates up to 1 are fractions and rates above 1 are percentages, so 0.8 and 80 both give 8 000
    // of 10 000, 1 gives the full 10 000 and 1.5 gives 150. In the case above the total, 7 000 + 6
    // 000 = 13 000 is held at the sale's 10 000, a result that needs both spellings of the mode to
    // be counted. A cash payment of 5 000 neither adds to the share nor reduces it.
    const Cas cas[] = {
        {"80 as a percentage", tpetVente("V-1", 10000, 80), 8000, 0, 8000, EcheanceStat::enAttente, true},
        {"0.8 as a fraction", tpetVente("V-1", 10000, 0.8), 8000, 0, 8000, EcheanceStat::enAttente, true},
        {"1 is 100 %", tpetVente("V-1", 10000, 1), 10000, 0, 10000, EcheanceStat::enAttente, true},
        {"1.5 is 1.5 %", tpetVente("V-1", 10000, 1.5), 150, 0, 150, EcheanceStat::enAttente, true},
        {"no rate", tpetVente("V-1", 10000, std::nullopt), 0, 0, 0, EcheanceStat::reglee, false},
        {"rate 0", tpetVente("V-1", 10000, 0), 0, 0, 0, EcheanceStat::reglee, false},
        // The counter's "Tiers payant" payment is the share owed, not paid.
        {"counter share of 8 000", tpetVente("V-1", 10000, 80, {tpetTiersPaye(8000)}), 8000, 0, 8000, EcheanceStat::enAttente, true},
        {"payments above the total", tpetVente("V-1", 10000, 80, {tpetTiersPaye(7000), tpetTiersPaye(6000, "tiers payant")}), 10000,
         0, 10000, EcheanceStat::enAttente, true},
        {"other payments do not count", tpetVente("V-1", 10000, 0.5, {Paiement{.nomMode = std::string("Espèces"), .montant = 5000}}),
         5000, 0, 5000, EcheanceStat::enAttente, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const EcheancesTiersPayant e("tp1", {c.vente}, {});
        // A reference into e, which must outlive it.
        const Vente& v = e.ventes().front();
        EXPECT_NEAR(EcheancesTiersPayant::montantTiers(v), c.part, 1e-6);
        EXPECT_NEAR(e.montantTiersPaye(v), c.paye, 1e-6);
        EXPECT_NEAR(e.resteAPayer(v), c.reste, 1e-6);
        EXPECT_EQ(e.statut(v), c.statut);
        EXPECT_EQ(e.ventesNonReglees().size(), c.aFacturer ? 1u : 0u);
        EXPECT_NEAR(e.totalAFacturer(), c.aFacturer ? c.reste : 0, 1e-6);
    }
}

TEST(EcheancesTiersPayant, InvoiceStatusesGiveTheSaleStatusAndTheSettledShare) {
    struct Cas {
        StatutFacture statut;
        double regle;
        EcheanceStat attendu;
        double paye;
    };
    // One sale of share 8 000 on an invoice of 8 000.
    const Cas cas[] = {{StatutFacture::brouillon, 0, EcheanceStat::facturee, 0},
                       {StatutFacture::validee, 0, EcheanceStat::facturee, 0},
                       {StatutFacture::envoyee, 0, EcheanceStat::facturee, 0},
                       {StatutFacture::partiellementPayee, 4000, EcheanceStat::partielle, 4000},
                       {StatutFacture::payee, 8000, EcheanceStat::reglee, 8000}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(enumName(c.statut)));
        const EcheancesTiersPayant e("tp1", {tpetVente("V-1", 10000, 0.8)}, {tpetGlobale({"V-1"}, c.statut, 8000, c.regle)});
        const Vente& v = e.ventes().front();
        EXPECT_EQ(e.statut(v), c.attendu);
        EXPECT_NEAR(e.montantTiersPaye(v), c.paye, 1e-6);
        EXPECT_NEAR(e.resteAPayer(v), 8000 - c.paye, 1e-6);
        EXPECT_TRUE(e.ventesNonReglees().empty()) << "an invoiced sale is not offered again";
    }
    // A cancelled invoice is not loaded: the sale is offered again.
    const EcheancesTiersPayant annulee("tp1", {tpetVente("V-1", 10000, 0.8)}, {tpetGlobale({"V-1"}, StatutFacture::annulee, 8000)});
    EXPECT_TRUE(annulee.facturesGlobales().empty());
    EXPECT_EQ(annulee.statut(annulee.ventes().front()), EcheanceStat::enAttente);
}

TEST(EcheancesTiersPayant, MarkersNameExactReferencesAndTheNewestInvoiceSpeaks) {
    Facture autre = tpetGlobale({"V-3"}, StatutFacture::envoyee, 100);
    autre.notes = "Facture de la vente";  // addressed to the payer, but no global invoice
    // V-2 is named by two invoices, of 5 and 9 March; V-1 is the beginning of V-10; and V-3
    // appears only on an invoice that is not global. Each of the three would get a wrong status
    // from a looser match.
    const EcheancesTiersPayant e("tp1",
                                 {tpetVente("V-1", 1000, 0.5, {}, 1), tpetVente("V-2", 1000, 0.5, {}, 2),
                                  tpetVente("V-10", 1000, 0.5, {}, 3), tpetVente("V-3", 1000, 0.5, {}, 4)},
                                 {tpetGlobale({"V-1", "V-2"}, StatutFacture::envoyee, 1000, 0, 5),
                                  tpetGlobale({"V-2"}, StatutFacture::payee, 500, 500, 9), autre});
    // Three invoices go in and two are kept: the one without the global note is dropped, although
    // it is addressed to the same payer.
    ASSERT_EQ(e.facturesGlobales().size(), 2u);
    EXPECT_EQ(e.facturesGlobales().front().numero, "FAC-2026-00009") << "newest first";
    auto statutDe = [&](const std::string& ref) {
        for (const Vente& v : e.ventes())
            if (v.reference == ref) return e.statut(v);
        return EcheanceStat::enAttente;
    };
    EXPECT_EQ(statutDe("V-1"), EcheanceStat::facturee);
    EXPECT_EQ(statutDe("V-2"), EcheanceStat::reglee) << "the later invoice gives the status";
    EXPECT_EQ(statutDe("V-10"), EcheanceStat::enAttente) << "V-1 does not name V-10";
    EXPECT_EQ(statutDe("V-3"), EcheanceStat::enAttente);
    // V-10 and V-3 are left to invoice, V-1 is the invoiced one and V-2 the settled one.
    EXPECT_EQ(e.ventesNonReglees().size(), 2u);
    EXPECT_EQ(e.ventesFiltered(FiltreStat::facturees).size(), 1u);
    EXPECT_EQ(e.ventesFiltered(FiltreStat::reglees).size(), 1u);
    // The totals cover the two global invoices only: 1 000 + 500 invoiced, 500 received, 1 000
    // still due. The 100 of the third invoice is in none of them.
    EXPECT_NEAR(e.totalFacture(), 1500, 1e-6);
    EXPECT_NEAR(e.totalEncaisse(), 500, 1e-6);
    EXPECT_NEAR(e.totalRestantDu(), 1000, 1e-6);
}

TEST(EcheancesTiersPayant, ADiscountedGlobalInvoicePaidInFullSettlesTheWholeShares) {
    // The shares are 8 000 and 5 000, together 13 000; less 10 % the invoice comes to 11 700,
    // which is paid. The settled part must be measured against the discounted total: against 13
    // 000 it would be 90 % and leave 800 and 500 open.
    Facture f = tpetGlobale({"V-1", "V-2"}, StatutFacture::payee, 13000, 11700);
    f.remiseGlobale = 10;
    const EcheancesTiersPayant e("tp1", {tpetVente("V-1", 10000, 0.8), tpetVente("V-2", 5000, 1)}, {f});
    for (const Vente& v : e.ventes()) {
        EXPECT_NEAR(e.montantTiersPaye(v), EcheancesTiersPayant::montantTiers(v), 1e-6);
        EXPECT_NEAR(e.resteAPayer(v), 0, 1e-6);
    }
}

// The cancelled sale and the other payer's sale are the two newest, so either would come first if
// it were not left out. The input is in rising order of date, which shows that the result is
// sorted.
TEST(EcheancesTiersPayant, CancelledAndForeignSalesAreLeftOutAndTheNewestComesFirst) {
    Vente annulee = tpetVente("V-9", 1000, 0.8, {}, 9);
    annulee.statut = ventes::StatutVente::annulee;
    Vente autre = tpetVente("V-8", 1000, 0.8, {}, 8);
    autre.tiersPayantId = "tp2";
    const EcheancesTiersPayant e("tp1", {tpetVente("V-1", 1000, 0.8, {}, 1), annulee, autre, tpetVente("V-2", 1000, 0.8, {}, 2)}, {});
    ASSERT_EQ(e.ventes().size(), 2u);
    EXPECT_EQ(e.ventes()[0].reference, "V-2");
    // In French zero takes the singular, as one does; the plural starts at two.
    EXPECT_EQ(texteNombreVentes(0), "0 vente");
    EXPECT_EQ(texteNombreVentes(1), "1 vente");
    EXPECT_EQ(texteNombreVentes(2), "2 ventes");
    EXPECT_EQ(texteQuantite(2), "2");
    EXPECT_EQ(texteQuantite(1.5), "1.5");
    EXPECT_EQ(texteQuantite(0.5), "0.5");
}

TEST(FactureGlobaleLignes, EachCoveredLineAtItsShareAndNoUncoveredLine) {
    Vente v = tpetVente("V-1", 0, 0.8);
    // At 80 % the first line is 2 * 3 000 = 6 000, a share of 4 800; the second is 5 000 less 20 %
    // = 4 000, a share of 3 200. The third line is not covered.
    v.lignes = {LigneVente{.articleId = "a1", .articleCode = "MON", .articleNom = "Monture", .quantite = 2, .prixUnitaireHT = 3000},
                LigneVente{.articleId = "a2", .articleCode = "", .articleNom = "Verres", .quantite = 1, .prixUnitaireHT = 5000,
                           .remise = 20},
                LigneVente{.articleId = "a3", .articleCode = "CRE", .articleNom = "Crème", .quantite = 1, .prixUnitaireHT = 2000}};
    // The shares stand in the order of the sale's lines, and the last argument is the amount to
    // bill. Here it equals their sum of 8 000, so the shares are billed unchanged.
    auto lignes = lignesFactureGlobale(v, {4800, 3200, 0}, 8000);
    ASSERT_EQ(lignes.size(), 2u) << "the uncovered cream is not billed to the payer";
    EXPECT_NEAR(lignes[0].quantite * lignes[0].prixUnitaireHT, 4800, 1e-6);
    EXPECT_NEAR(lignes[0].prixUnitaireHT, 2400, 1e-6) << "divided by the line's quantity";
    EXPECT_NEAR(lignes[1].quantite * lignes[1].prixUnitaireHT, 3200, 1e-6);
    EXPECT_EQ(lignes[0].code, "MON");
    EXPECT_EQ(lignes[1].code, "V-1") << "an empty article code takes the sale's reference";
    // The invoice lines carry no tax, so the payer is billed exactly the share.
    EXPECT_EQ(lignes[0].tauxTva, 0);
    EXPECT_EQ(lignes[0].description, "Monture — Awa | V-1 (01/03/2026)");

    // Half of the share already paid: every line bills half of its share.
    lignes = lignesFactureGlobale(v, {4800, 3200, 0}, 4000);
    const double somme = std::accumulate(lignes.begin(), lignes.end(), 0.0,
                                         [](double s, const LigneFacture& l) { return s + l.quantite * l.prixUnitaireHT; });
    EXPECT_NEAR(somme, 4000, 1e-6);
    EXPECT_NEAR(lignes[1].prixUnitaireHT, 1600, 1e-6);

    Vente vide = tpetVente("V-2", 0, 0.8);
    vide.lignes.clear();
    vide.clientNom.reset();
    // With no lines to share out, one line takes the whole amount, so that the invoice still comes
    // to 7 200. The sale's reference serves as code, and "Client" stands in for the absent name.
    lignes = lignesFactureGlobale(vide, {}, 7200);
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].quantite, 1);
    EXPECT_EQ(lignes[0].prixUnitaireHT, 7200);
    EXPECT_EQ(lignes[0].code, "V-2");
    EXPECT_EQ(lignes[0].unite, "unité");
    EXPECT_EQ(lignes[0].description, "Prise en charge — Client | V-2 (01/03/2026)");
}

}  // namespace
}  // namespace tavrin::clients
