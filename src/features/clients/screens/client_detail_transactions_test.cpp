#include "features/clients/screens/client_detail_transactions.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

ventes::Vente cdtVente(std::string id, std::string ref, ventes::StatutVente s = ventes::StatutVente::payee) {
    return {.id = std::move(id), .reference = std::move(ref), .date = DateTime::utc(2026, 3, 1),
            .lignes = {{.quantite = 2, .prixUnitaireHT = 1000, .remise = 10}}, .remiseGlobale = 5, .statut = s};
}

TEST(ClientDetailTransactions, AmountsOrderAndTheInvoiceOfASaleListedOnce) {
    const std::vector<ventes::Vente> ventes{cdtVente("v1", "V-001")};
    facturation::Facture memeAchat{.id = "f1", .numero = "V-001"};
    memeAchat.lignes = {{.quantite = 1, .prixUnitaireHT = 1710, .tauxTva = 0}};
    memeAchat.statut = facturation::StatutFacture::payee;
    facturation::Facture autre{.id = "f2", .numero = "FAC-002"};
    autre.lignes = {{.quantite = 1, .prixUnitaireHT = 100, .tauxTva = 10}};
    autre.statut = facturation::StatutFacture::partiellementPayee;
    devis::Devis d{.id = "d1", .numero = "DEV-1"};
    d.lignes = {{.quantite = 3, .prixUnitaireHT = 200, .tauxTva = 0}};
    d.statut = devis::StatutDevis::accepte;

    const auto t = consolidateTransactions(ventes, {memeAchat, autre}, {d});
    ASSERT_EQ(t.size(), 3u) << "the invoice numbered as the sale is the same purchase";
    EXPECT_EQ(t[0].type, "vente");
    EXPECT_DOUBLE_EQ(t[0].montant, 1710) << "2 x 1000 less 10 % on the line, less 5 % overall";
    ASSERT_TRUE(t[0].vente);
    EXPECT_EQ(t[0].vente->id, "v1");
    EXPECT_EQ(t[1].type, "facture");
    EXPECT_EQ(t[1].id, "f2");
    EXPECT_EQ(t[1].statut, QString::fromUtf8("Partiellement payée"));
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
        EXPECT_STREQ(s.icone, c.icone) << c.label;
        EXPECT_NE(s.couleur, 0u);
    }
    using F = facturation::StatutFacture;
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
    auto bad = cdtVente("v2", "V-002", static_cast<ventes::StatutVente>(42));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto t = consolidateTransactions({cdtVente("v1", "V-001"), bad}, {}, {});
    const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].id, "v1");
    EXPECT_NE(out.find("Erreur lors de la consolidation d'une vente: "), std::string::npos) << out;
}

}  // namespace
}  // namespace tavrin::clients
