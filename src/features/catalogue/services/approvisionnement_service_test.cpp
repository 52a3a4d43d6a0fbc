// The supply of an article or a variant on the server machine's real file.
#include <gtest/gtest.h>

#include <regex>

#include "approvisionnement_test_fixture.h"
#include "core/services/lan_operations.h"

namespace tavrin::catalogue::appro_testing {
namespace {

using S = SaveurApprovisionnement;

// Supplies run straight on the fixture's database. The fixture's invoicing service is passed in,
// so an invoice made by a supply can be read back through fs; with null the process-wide service
// would get it.
class ApprovisionnementServiceTest : public ApproTest {
protected:
    ResultatApprovisionnement enregistrer(const Approvisionnement& a) {
        return ApprovisionnementService(*db, fs.get()).enregistrer(a);
    }
};

TEST_F(ApprovisionnementServiceTest, DeliveredSupplyRaisesWhatEachFlavourOwns) {
    // The two last columns tell which figure a supply moves: the article's for a supply of the
    // article, the variant's for both variant flavours. The figure that is not moved is checked
    // too, with a rise of 0.
    struct Cas {
        S saveur;
        std::string ligneStock;  // the row the supply raises
        std::string autreLigne;  // the other owner's row, left alone
        double hausseStockActuel;  // the article's figure
        double hausseVariante;     // the variant's figure
    };
    // The row raised carries its owner's figure, once.
    for (const Cas& c : {Cas{S::ficheArticle, "se_A1_E1", "se_v_AV1_E1", 5, 0},
                         Cas{S::ficheVariante, "se_v_AV1_E1", "se_A1_E1", 0, 5},
                         Cas{S::formulaireVariante, "se_v_AV1_E1", "se_A1_E1", 0, 5}}) {
        SCOPED_TRACE(c.ligneStock + " " + std::to_string(static_cast<int>(c.saveur)));
        // The cases run one after the other on the same database, so the starting figures are read
        // anew for each. The variant's row, for example, stands at 12 for the second case and at
        // 17 for the third.
        const double avant = ligne(c.ligneStock), autre = ligne(c.autreLigne), stock = stockActuel();
        const double stockVariante = db->getArticleVarianteById("AV1")->stockActuel;
        const auto r = enregistrer(appro(c.saveur, 5, true));
        ASSERT_TRUE(r.mouvement);
        // The movement is read back from the database, so the checks below bear on what was stored
        // and not on the returned object.
        const auto m = *db->getMouvementStockById(r.mouvement->id);
        EXPECT_EQ(m.statut, stocks::StatutDemande::livree);
        EXPECT_EQ(m.type, stocks::TypeMouvement::entree);
        // Milliseconds since 1970 have had 13 digits since 2001.
        EXPECT_TRUE(std::regex_match(m.reference, std::regex("APP-[0-9]{13}")));
        // The reference and the dates are the device's local clock.
        EXPECT_EQ(m.reference, "APP-" + std::to_string(m.date.millisecondsSinceEpoch()));
        EXPECT_FALSE(m.date.isUtc());
        EXPECT_EQ(m.createdAt, m.date);
        EXPECT_EQ(m.fournisseurNom, "Sodis");
        EXPECT_EQ(m.fournisseurCode, "FRN001");
        EXPECT_EQ(m.emplacementDestinationId, "E1");
        EXPECT_EQ(m.userId, "u1");
        // 5 units at the supply's own price of 1000, not at the article's purchase price of 1500
        // or the variant's 900. The total with tax is the same figure, so no tax is added.
        EXPECT_DOUBLE_EQ(m.montantTotal, 5000);
        EXPECT_DOUBLE_EQ(m.montantTTC, 5000);
        EXPECT_TRUE(m.livraisons.empty());
        ASSERT_EQ(m.lignes.size(), 1u);
        EXPECT_EQ(m.lignes[0].articleId, "A1");  // a variant's line names the article
        EXPECT_EQ(m.lignes[0].articleCode, "PDT000001");
        // And its variant, whose goods the books value.
        EXPECT_EQ(m.lignes[0].varianteId,
                  c.saveur == S::ficheArticle ? std::nullopt : std::optional<std::string>("AV1"));
        // The line's before and after figures are those of the raised row at this location.
        EXPECT_DOUBLE_EQ(m.lignes[0].stockAvant, avant);
        EXPECT_DOUBLE_EQ(m.lignes[0].stockApres, avant + 5);
        EXPECT_DOUBLE_EQ(ligne(c.ligneStock), avant + 5);
        EXPECT_DOUBLE_EQ(stockActuel(), stock + c.hausseStockActuel);
        EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->stockActuel, stockVariante + c.hausseVariante);
        EXPECT_DOUBLE_EQ(ligne(c.autreLigne), autre);
    }
    // The first one found 12 at the shelf.
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 17);
    // Both variant flavours raise this same row: 12 + 5 + 5.
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 22);
    EXPECT_EQ(mouvements().size(), 3u);
}

TEST_F(ApprovisionnementServiceTest, AwaitedArticleOnTheSheetIsARequisitionAndNoStock) {
    enregistrer(appro(S::ficheArticle, 5, false));
    EXPECT_TRUE(mouvements().empty());
    const auto ebs = db->getExpressionsBesoins();
    ASSERT_EQ(ebs.size(), 1u);
    const auto& eb = ebs[0];
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix.
    EXPECT_EQ(eb.id.rfind("eb-", 0), 0u);
    EXPECT_TRUE(std::regex_match(eb.numero, std::regex("APP-[0-9]{13}")));
    EXPECT_EQ(eb.statut, expression_besoin::StatutExpressionBesoin::enAttenteLivraison);
    EXPECT_EQ(eb.fournisseurId, "frn_1");
    EXPECT_EQ(eb.fournisseurNom, "Sodis");
    EXPECT_EQ(eb.fournisseurEmail, "achats@sodis.test");
    EXPECT_EQ(eb.demandeurNom, "Awa Diallo");
    EXPECT_EQ(eb.emplacementId, "E1");
    ASSERT_EQ(eb.lignes.size(), 1u);
    EXPECT_DOUBLE_EQ(eb.lignes[0].quantite, 5);
    EXPECT_EQ(eb.lignes[0].prixUnitaire, 1000);
    // The fixture's article sets no unit, so this is the default one.
    EXPECT_EQ(eb.lignes[0].unite, "pièce");
    // Row and article figure both keep the opening 12, as nothing has come in yet.
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 12);
    EXPECT_DOUBLE_EQ(stockActuel(), 12);
}

TEST_F(ApprovisionnementServiceTest, AwaitedVariantOnTheSheetIsAMovementOnly) {
    // ZA1 holds no stock of the variant at the start, which lets the test see whether an awaited
    // supply creates a row there.
    enregistrer(appro(S::ficheVariante, 5, false, "ZA1"));
    const auto m = mouvements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].statut, stocks::StatutDemande::enLivraison);
    EXPECT_TRUE(m[0].livraisons.empty());
    // The helper gives -1 when there is no row, so this means none was created, not even one at 0.
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_ZA1"), -1);
    EXPECT_TRUE(db->getExpressionsBesoins().empty());
    EXPECT_TRUE(fs->getFactures().empty());
}

TEST_F(ApprovisionnementServiceTest, VariantFormDeliveriesAddUpAndKeepTheStoredVariants) {
    // A variant added to the article after the form read it, the article's
    // variants read as they stand (each figure on its own record).
    auto stored = *db->getArticleById("A1");
    for (auto& v : stored.variantes)
        if (const auto r = db->getArticleVarianteById(v.id)) v.stockActuel = r->stockActuel;
    // The fixture's own article still lists AV1 alone, and that is the copy the supplies below
    // carry. Storing that copy whole would drop AV2.
    stored.variantes.push_back(ArticleVariante{.id = "AV2", .articleId = "A1", .varianteId = "V2", .varianteNom = "Vert"});
    db->updateArticle(stored);
    const double stockVariante = db->getArticleVarianteById("AV1")->stockActuel;

    enregistrer(appro(S::formulaireVariante, 10, true, "ZA1"));
    // The first delivery creates the row, starting from nothing; the second adds to it, giving 15.
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_ZA1"), 10);
    enregistrer(appro(S::formulaireVariante, 5, true, "ZA1"));
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_ZA1"), 15);
    const auto second = mouvements();
    ASSERT_EQ(second.size(), 2u);
    // The order of the movements is not relied on: the second supply is found by its quantity of
    // 5. The flag makes the test fail if the loop never met it, which would otherwise leave the
    // two checks inside unrun.
    bool vu = false;
    for (const auto& m : second)
        if (m.lignes[0].quantite == 5) {
            vu = true;
            EXPECT_DOUBLE_EQ(m.lignes[0].stockAvant, 10);
            EXPECT_DOUBLE_EQ(m.lignes[0].stockApres, 15);
        }
    EXPECT_TRUE(vu);
    const auto apres = *db->getArticleById("A1");
    // The variant's rows carry the variant's own figure, not the article's.
    EXPECT_DOUBLE_EQ(apres.stockActuel, 12);
    // Both deliveries count, 10 + 5, on top of what the variant held before them.
    EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->stockActuel, stockVariante + 15);
    // AV1 and the AV2 added after the form read the article: the supplies kept both.
    EXPECT_EQ(apres.variantes.size(), 2u);
    EXPECT_TRUE(db->getArticleVarianteById("AV2"));
    // The new row names its article and variant.
    for (const auto& r : db->getStocksEmplacementByVariante("AV1"))
        if (r.emplacementId == "ZA1") {
            EXPECT_EQ(r.articleId, "A1");
        }
}

TEST_F(ApprovisionnementServiceTest, AwaitedVariantFormSupplyHasItsDeliveryAndASupplierInvoice) {
    enregistrer(appro(S::formulaireVariante, 4, false));
    const auto m = mouvements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].statut, stocks::StatutDemande::enLivraison);
    ASSERT_EQ(m[0].livraisons.size(), 1u);
    const auto& l = m[0].livraisons[0];
    EXPECT_EQ(l.id.rfind("liv-", 0), 0u);
    EXPECT_EQ(l.notes, "Appro Jus — Rouge");
    EXPECT_EQ(l.utilisateur, "u1");
    ASSERT_EQ(l.lignesRecues.size(), 1u);
    // The delivery already lists the 4 units, yet the row and the article's figure below stay at
    // 12: the stock does not follow from the delivery's lines while the movement is awaiting
    // delivery.
    EXPECT_DOUBLE_EQ(l.lignesRecues[0].quantiteRecue, 4);
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 12);
    EXPECT_DOUBLE_EQ(stockActuel(), 12);
    // The movement's identifier is the invoice's origin, which is how the two are tied together.
    const auto factures = fs->getFacturesByOrigineId(m[0].id);
    ASSERT_EQ(factures.size(), 1u);
    ASSERT_EQ(factures[0].lignes.size(), 1u);
    EXPECT_EQ(factures[0].lignes[0].description, "Jus — Rouge");
    EXPECT_DOUBLE_EQ(factures[0].lignes[0].quantite, 4);
    EXPECT_TRUE(db->getExpressionsBesoins().empty());  // handed to the invoicing only
}

TEST_F(ApprovisionnementServiceTest, WithoutSupplierTheWalkInSupplierIsNamed) {
    // The last argument leaves the supplier out. A movement then gets the walk-in name without a
    // code, while the requisition made further down keeps its supplier fields empty.
    enregistrer(appro(S::ficheArticle, 1, true, "E1", false));
    const auto m = mouvements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].fournisseurNom, "Fournisseur de passage");
    EXPECT_FALSE(m[0].fournisseurCode);
    enregistrer(appro(S::ficheArticle, 1, false, "E1", false));
    const auto eb = db->getExpressionsBesoins();
    ASSERT_EQ(eb.size(), 1u);
    EXPECT_FALSE(eb[0].fournisseurId);
    EXPECT_FALSE(eb[0].fournisseurNom);
    EXPECT_FALSE(eb[0].fournisseurEmail);
}

TEST_F(ApprovisionnementServiceTest, EntriesAreRefusedInTheUsersOrder) {
    struct Cas {
        std::string emplacement, quantite;
        std::optional<std::string> refus;
    };
    const std::string q = "La quantité doit être > 0";
    // The location is looked at before the quantity: with both wrong, as in the empty location
    // with "abc", the message is about the location. Blanks around a number are accepted.
    for (const Cas& c : {Cas{"E1", "abc", q}, Cas{"E1", "0", q}, Cas{"E1", "-1", q}, Cas{"E1", "", q},
                         Cas{"E1", "1,5,2", q}, Cas{"E1", "1,5", std::nullopt},
                         Cas{"", "5", "Sélectionnez un emplacement destination"},
                         Cas{"", "abc", "Sélectionnez un emplacement destination"}, Cas{"E1", "1.5", std::nullopt},
                         Cas{"E1", " 2 ", std::nullopt}}) {
        // The quotes make empty and blank entries visible in a failure's trace.
        SCOPED_TRACE("'" + c.emplacement + "' '" + c.quantite + "'");
        EXPECT_EQ(ApprovisionnementService::refus(c.emplacement, c.quantite), c.refus);
    }
}

// The stock file's supply: its four refusals in the order the user meets them.
TEST(ApprovisionnementFicheArticle, EntriesAreRefusedWithTheFilesFourMessages) {
    struct Cas {
        std::string entrepot, emplacement, quantite;
        std::optional<std::string> refus;
    };
    // Each entry is reached only once those before it are filled: with all three empty, the
    // warehouse is asked for. An empty quantity has its own message, but a single blank counts as
    // typed and gets the "> 0" one.
    for (const Cas& c : {Cas{"", "", "", "Sélectionnez un entrepôt"}, Cas{"W1", "", "5", "Sélectionnez un emplacement"},
                         Cas{"W1", "E1", "", "Veuillez entrer une quantité"},
                         Cas{"W1", "E1", " ", "La quantité doit être > 0"}, Cas{"W1", "E1", "0", "La quantité doit être > 0"},
                         Cas{"W1", "E1", "abc", "La quantité doit être > 0"}, Cas{"W1", "E1", " 2.5 ", std::nullopt}}) {
        SCOPED_TRACE("'" + c.entrepot + "' '" + c.emplacement + "' '" + c.quantite + "'");
        EXPECT_EQ(ApprovisionnementService::refusFicheArticle(c.entrepot, c.emplacement, c.quantite), c.refus);
    }
}

TEST_F(ApprovisionnementServiceTest, ASaleBetweenOpeningAndValidationCounts) {
    // The dialog holds the article as it was loaded (12); a sale of 3 goes meanwhile.
    const auto a = appro(S::ficheArticle, 5, true);
    tavrin::testing::entrerAuStock(*db, "A1", "E1", -3);
    // The supply still carries the article as loaded, but the row is read when storing: 12 - 3 = 9
    // before and 14 after. Starting from the loaded figure would give 17 and lose the sale.
    const auto r = enregistrer(a);
    EXPECT_DOUBLE_EQ(r.mouvement->lignes[0].stockAvant, 9);
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 14);
    EXPECT_DOUBLE_EQ(stockActuel(), 14);
}

TEST_F(ApprovisionnementServiceTest, AFailureAfterTheMovementLeavesNothing) {
    // The variant's figure, which its row carries, is the last write.
    const std::string variantes = table("%ArticleVarianteIsar%");
    // The lookup gives an empty name when no table matches, and the trigger below could not be
    // created on that.
    ASSERT_FALSE(variantes.empty());
    // The trigger is part of the database file, so although another connection creates it, it also
    // stops the service's own writes. Every update of the variants' table then fails until it is
    // dropped.
    sql("CREATE TRIGGER refus BEFORE UPDATE ON \"" + variantes + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    EXPECT_THROW(enregistrer(appro(S::formulaireVariante, 5, true)), std::exception);
    // The movement and the row come before the failing write, so their absence shows that the
    // transaction took them back with it.
    EXPECT_TRUE(mouvements().empty());
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 12);
    sql("DROP TRIGGER refus;");
    EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->stockActuel, 12);
}

TEST_F(ApprovisionnementServiceTest, ARefusedInvoiceRefusesTheAwaitedSupplyAndSaysWhy) {
    // An invoice already made for this origin: the invoicing refuses a second one.
    const auto a = appro(S::formulaireVariante, 2, false);
    // The requisition is built from the same prepared supply, so this invoice has the very origin
    // that the supply's own invoice will ask for.
    fs->creerFactureDepuisAchat(ApprovisionnementService::expressionBesoin(a, DateTime::now()));
    try {
        enregistrer(a);
        ADD_FAILURE() << "the supply stood without its invoice";
    } catch (const std::runtime_error& e) {
        // Only a part of the message is compared, and the whole text is printed when it is
        // missing.
        EXPECT_NE(std::string(e.what()).find("non créée"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(mouvements().empty()) << "an awaited delivery without its supplier's invoice";
    // The invoice made beforehand is still there, and alone.
    EXPECT_EQ(fs->getFacturesByOrigineId(a.id).size(), 1u);
}

TEST_F(ApprovisionnementServiceTest, ARequestCrossesTheWireUnchanged) {
    auto a = appro(S::formulaireVariante, 2.5, false, "ZA2", true);
    const auto back = Approvisionnement::fromJson(a.toJson());
    // The two are compared in their JSON form. A field that toJson writes but fromJson forgets
    // would come back with its default and show as a difference whenever the supply holds another
    // value. The fractional quantity checks that decimals survive.
    EXPECT_EQ(back.toJson(), a.toJson());
    // Without supplier, user and variant, the request must come back with them still absent, not
    // as empty objects or texts.
    a.fournisseur.reset();
    a.userId.reset();
    a.variante.reset();
    EXPECT_EQ(Approvisionnement::fromJson(a.toJson()).toJson(), a.toJson());
}

TEST_F(ApprovisionnementServiceTest, TheOperationAppliesOnceForItsKey) {
    // A registry of its own keeps the registration out of the process-wide one.
    LanOperationRegistry registry;
    registerApprovisionnementLanOperations(registry);
    const auto handler = registry.find(kOpApprovisionner);
    ASSERT_TRUE(handler);
    db->addFournisseur(fournisseur);  // the server names the supplier it holds
    const auto a = appro(S::ficheArticle, 5, true);
    // Both turns use the same key and the same request, so the second must not run the handler's
    // supply again: 12 + 5 gives 17, where two runs would give 22 and a second movement.
    for (int essai = 0; essai < 2; ++essai)
        AppliedOperations::run(*db, kOpApprovisionner, "op_1", a.toJson(),
                               [&] { return (*handler)(*db, LanOperationCaller{.machine = true}, a.toJson()); });
    EXPECT_EQ(mouvements().size(), 1u);
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 17);
    EXPECT_DOUBLE_EQ(stockActuel(), 17);
}

}  // namespace
}  // namespace tavrin::catalogue::appro_testing
