#include "core/database/isar_models/stocks/mouvement_stock_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/database/isar_models/stocks/stock_isar_test_util.h"
#include "features/stocks/models/mouvement_stock_test_data.h"
#include "store_fixture.h"

// Records are built with only the fields a case needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin {
namespace {

using fournisseurs::CanalCommunication;
using stocks::LigneMouvement;
using stocks::LigneReception;
using stocks::Livraison;
using stocks::MouvementStock;
using stocks::StatutDemande;
using stocks::TypeMouvement;

class MouvementStockIsarTest : public ::testing::Test {
protected:
    MouvementStockIsar put(const MouvementStock& m) {
        MouvementStockIsar row = MouvementStockIsar::fromDomain(m);
        col().put(row);
        return row;
    }
    MouvementStockIsar reread(std::int64_t key) { return *col().get(key); }
    store::Collection<MouvementStockIsar> col() { return st->collection<MouvementStockIsar>(); }
    void setColumn(const std::string& column, std::int64_t key, SqlValue v = {}) {
        testing::stockIsarSetColumn(*st, "MouvementStockIsar", column, key, std::move(v));
    }
    testing::TempStore st{{&MouvementStockIsar::schema()}};
};

TEST_F(MouvementStockIsarTest, PropertiesInNameOrder) {
    testing::expectStockIsarPropertyIds(
        MouvementStockIsar{},
        {"beneficiaire", "businessId", "canalCommunicationStr", "commandeId", "createdAt", "date", "dateCommande",
         "dateLivraisonPrevue", "dateLivraisonReelle", "dateSoumissionConfirmee", "dateSoumissionDemandee",
         "dateValidation", "emplacementDestinationId", "emplacementDestinationNom", "emplacementSourceId",
         "emplacementSourceNom", "fournisseurCode", "fournisseurEmail", "fournisseurNom", "lignesJson",
         "livraisonsJson", "magasin", "montantTTC", "montantTotal", "motif", "motifAnnulation", "motifRefus", "notes",
         "numeroBonCommande", "prochaineLivraisonPrevue", "reference", "refuseePar", "soumissionConfirmee",
         "soumissionDemandee", "statut", "timestampsOperationsJson", "tva", "type", "updatedAt", "userId",
         "utilisateursOperationsJson", "validePar", "venteId"});
}

TEST_F(MouvementStockIsarTest, EveryFieldComesBackIncludingOrderLinkAndChangeTime) {
    MouvementStock m = stocks::mouvementStockTestFull();
    MouvementStockIsar row = put(m);
    MouvementStock back = reread(row.id).toDomain();
    EXPECT_EQ(back.toJson(), m.toJson());
    EXPECT_EQ(back.commandeId, "C1");
    EXPECT_EQ(back.updatedAt, m.updatedAt);
    EXPECT_EQ(back.canalCommunication, CanalCommunication::whatsapp);
    // The property reader gives what the row holds.
    EXPECT_EQ(std::get<std::string>(MouvementStockIsar::schema().readProperty(row, 3)), "C1");
}

TEST_F(MouvementStockIsarTest, OlderRowsWithoutOrderLinkOrChangeTimeReadNone) {
    MouvementStockIsar row = put(stocks::mouvementStockTestFull());
    setColumn("commandeId", row.id);
    setColumn("updatedAt", row.id);
    MouvementStock back = reread(row.id).toDomain();
    EXPECT_FALSE(back.commandeId);
    EXPECT_FALSE(back.updatedAt);
}

TEST_F(MouvementStockIsarTest, EmptyListsAndMaps) {
    MouvementStock bare{.id = "M2"};
    MouvementStockIsar row = put(bare);
    EXPECT_EQ(row.lignesJson, "[]");
    EXPECT_EQ(row.livraisonsJson, "[]");
    EXPECT_FALSE(row.timestampsOperationsJson);
    MouvementStock back = reread(row.id).toDomain();
    EXPECT_TRUE(back.lignes.empty() && back.livraisons.empty());
    EXPECT_FALSE(back.timestampsOperations || back.utilisateursOperations);

    bare.timestampsOperations = Json::object();
    row = put(bare);
    EXPECT_EQ(row.timestampsOperationsJson, "{}");
    back = reread(row.id).toDomain();
    ASSERT_TRUE(back.timestampsOperations);
    EXPECT_TRUE(back.timestampsOperations->empty());
    EXPECT_FALSE(back.utilisateursOperations);
}

TEST_F(MouvementStockIsarTest, ChannelIsKeptByTheRowAndReadByExactName) {
    MouvementStock sortie{.id = "S1", .type = TypeMouvement::sortie, .canalCommunication = CanalCommunication::sms};
    MouvementStockIsar row = put(sortie);
    EXPECT_EQ(reread(row.id).canalCommunicationStr, "sms");
    EXPECT_EQ(reread(row.id).toDomain().canalCommunication, CanalCommunication::sms);

    struct Case {
        std::string text;
        std::optional<CanalCommunication> expected;
    };
    for (const auto& c : {Case{"whatsapp", CanalCommunication::whatsapp}, Case{"WhatsApp", std::nullopt},
                          Case{"fax", std::nullopt}}) {
        setColumn("canalCommunicationStr", row.id, c.text);
        EXPECT_EQ(reread(row.id).toDomain().canalCommunication, c.expected) << c.text;
    }
}

TEST_F(MouvementStockIsarTest, UnknownNamesAndAbsentValues) {
    MouvementStockIsar row = put(MouvementStock{.id = "M3", .type = TypeMouvement::transfert,
                                                .montantTotal = 12, .statut = StatutDemande::livree});
    setColumn("statut", row.id, std::string("Livree"));
    setColumn("type", row.id, std::string("Transfert"));
    setColumn("montantTotal", row.id);
    MouvementStock back = reread(row.id).toDomain();
    EXPECT_EQ(back.statut, StatutDemande::brouillon);
    EXPECT_EQ(back.type, TypeMouvement::entree);
    EXPECT_EQ(back.montantTotal, 0);

    setColumn("livraisonsJson", row.id);
    EXPECT_EQ(reread(row.id).livraisonsJson, "");
    EXPECT_THROW(reread(row.id).toDomain(), JsonReadError);
}

TEST_F(MouvementStockIsarTest, MalformedJsonTextsFailTheConversion) {
    MouvementStockIsar row = put(MouvementStock{.id = "M4"});
    const std::pair<const char*, const char*> cases[] = {
        {"lignesJson", "{}"},          {"lignesJson", "[1]"},
        {"lignesJson", "[{\"quantite\":\"2\"}]"}, {"livraisonsJson", "[nul"},
        {"timestampsOperationsJson", "[]"},        {"utilisateursOperationsJson", "pas du json"},
    };
    for (const auto& [column, text] : cases) {
        MouvementStockIsar r = reread(row.id);
        if (std::string(column) == "lignesJson") r.lignesJson = text;
        if (std::string(column) == "livraisonsJson") r.livraisonsJson = text;
        if (std::string(column) == "timestampsOperationsJson") r.timestampsOperationsJson = text;
        if (std::string(column) == "utilisateursOperationsJson") r.utilisateursOperationsJson = text;
        EXPECT_THROW(r.toDomain(), JsonReadError) << column << " " << text;
    }
}

TEST_F(MouvementStockIsarTest, EntriesNewestFirst) {
    put(MouvementStock{.id = "E-old", .type = TypeMouvement::entree, .date = DateTime::local(2024, 1, 1)});
    put(MouvementStock{.id = "S-new", .type = TypeMouvement::sortie, .date = DateTime::local(2024, 3, 1)});
    put(MouvementStock{.id = "E-new", .type = TypeMouvement::entree, .date = DateTime::local(2024, 2, 1)});
    MouvementStockIsar odd = put(MouvementStock{.id = "E-case", .date = DateTime::local(2024, 4, 1)});
    setColumn("type", odd.id, std::string("Entree"));
    auto entries = col().query()
                       .where(MouvementStockIsar::typeEqualTo(TypeMouvement::entree))
                       .sortBy(MouvementStockIsar::sortByDateDesc())
                       .findAll();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].businessId, "E-new");
    EXPECT_EQ(entries[1].businessId, "E-old");
    auto all = col().query().sortBy(MouvementStockIsar::sortByDateDesc()).findAll();
    EXPECT_EQ(all[0].businessId, "E-case");
    EXPECT_EQ(col().query().where(MouvementStockIsar::businessIdEqualTo("s-new")).count(), 0);
}

}  // namespace
}  // namespace tavrin

#pragma GCC diagnostic pop
