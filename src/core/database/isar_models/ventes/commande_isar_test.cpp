#include "core/database/isar_models/ventes/commande_isar.h"

#include <gtest/gtest.h>

#include "core/database/store/store.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using ventes::Commande;
using ventes::StatutCommande;

Commande commandeIsarOrder(const std::string& id, const std::string& reference, DateTime dateCreation = DateTime::utc(2024, 4, 2, 10)) {
    return Commande{.id = id, .reference = reference, .dateCreation = dateCreation, .createdBy = "u1",
                    .createdByName = "Awa", .createdAt = dateCreation};
}

class CommandeIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&CommandeIsar::schema()}};
    store::Collection<CommandeIsar> commandes() { return st->collection<CommandeIsar>(); }
    Commande storeAndRead(const Commande& c) {
        commandes().put(CommandeIsar::fromDomain(c));
        return commandes().query().where(CommandeIsar::businessIdEqualTo(c.id)).findFirst()->toDomain();
    }
    // A row as written before the step had its own property.
    Commande readLegacy(std::optional<std::string> storedNotes) {
        CommandeIsar row = CommandeIsar::fromDomain(commandeIsarOrder("old", "OLD-1"));
        commandes().put(row);
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute("UPDATE \"CommandeIsar\" SET \"stepId\" = NULL, \"notesLivraison\" = ? WHERE id = ?",
                      {storedNotes ? SqlValue(*storedNotes) : SqlValue(), row.id});
        });
        return commandes().get(row.id)->toDomain();
    }
};

TEST_F(CommandeIsarTest, PropertiesInNameOrder) {
    std::vector<std::string> names;
    for (const auto& p : CommandeIsar::schema().properties()) names.push_back(p->name());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "acompteVerse", "businessId", "clientAdresse", "clientId", "clientNom", "clientTelephone",
                         "couvertureTiers", "createdAt", "createdBy", "createdByName", "dateConfirmation",
                         "dateCreation", "dateLivraisonPrevue", "dateLivraisonReelle", "entrepotId", "entrepotNom",
                         "facturationComplete", "groupeTiersId", "lignes", "modifications", "mouvementDestockageId",
                         "nombreCouverts", "notes", "notesLivraison", "paiements", "pointsFideliteGagnes",
                         "preparedAt", "preparedBy", "preparedByName", "reference", "remiseGlobale", "salleNom",
                         "statut", "stepId", "tableId", "tableNom", "tiersPayantId", "typeLivraison", "updatedAt",
                         "validatedAt", "validatedBy", "validatedByName"}));
    try {
        CommandeIsar::schema().readProperty(CommandeIsar{}, 42);
        FAIL();
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 42");
    }
    const CommandeIsar fresh;
    EXPECT_EQ(fresh.statut, StatutCommande::brouillon);
    EXPECT_EQ(fresh.typeLivraison, "surPlace");
}

TEST_F(CommandeIsarTest, RoundTripKeepsEveryField) {
    Commande c = commandeIsarOrder("c1", "CMD-1");
    c.lignes = {ventes::LigneVente{.id = "l", .articleId = "a", .articleCode = "A", .articleNom = "Plat", .quantite = 2,
                                   .prixUnitaireHT = 4500, .prixAchat = 2000, .tva = 19.25, .emplacementId = "cuisine",
                                   .formuleId = "menu"}};
    c.paiements = {ventes::Paiement{.id = "p", .type = ventes::TypePaiement::cb, .nomMode = "Visa", .montant = 1000,
                                    .date = DateTime::local(2024, 4, 2, 10, 5)}};
    c.clientId = "cl";
    c.clientNom = "Client";
    c.clientTelephone = "690";
    c.clientAdresse = "Akwa";
    c.tiersPayantId = "t";
    c.couvertureTiers = 50;
    c.groupeTiersId = "g";
    c.dateConfirmation = DateTime::local(2024, 4, 2, 11);
    c.dateLivraisonPrevue = DateTime::local(2024, 4, 3);
    c.dateLivraisonReelle = DateTime::local(2024, 4, 3, 9);
    c.remiseGlobale = 10;
    c.statut = StatutCommande::prete;
    c.stepId = "prete";
    c.typeCommandeId = "livraison";
    c.acompteVerse = 2000;
    c.facturationComplete = true;
    c.notes = "n";
    c.notesLivraison = "sonner";
    c.pointsFideliteGagnes = 3;
    c.entrepotId = "w1";
    c.entrepotNom = "Dépôt";
    c.mouvementDestockageId = "mv";
    c.tableId = "t4";
    c.tableNom = "Table 4";
    c.salleNom = "Terrasse";
    c.nombreCouverts = 4;
    c.updatedAt = DateTime::local(2024, 4, 2, 12);
    c.validatedBy = "u2";
    c.validatedByName = "Bea";
    c.validatedAt = DateTime::local(2024, 4, 2, 11);
    c.preparedBy = "u3";
    c.preparedByName = "Cho";
    c.preparedAt = DateTime::local(2024, 4, 2, 11, 30);
    c.modifications = {Json::parse(R"({"userId":"u1","userName":"Awa","date":"2024-04-02T10:30:00.000","n":2.0})"),
                       Json::parse(R"({"userId":"u2","userName":"Bea","date":"2024-04-02T10:40:00.000"})")};

    Commande expected = c;
    expected.dateCreation = c.dateCreation.toLocal();
    expected.createdAt = c.createdAt.toLocal();
    const Commande back = storeAndRead(c);
    EXPECT_EQ(back, expected);
    EXPECT_TRUE(back.modifications[0]["n"].is_number_float());
    // And the peers get the same document back.
    EXPECT_EQ(back.toJson(), expected.toJson());
}

TEST_F(CommandeIsarTest, StepHasItsOwnPropertyAndNotesStayAsTyped) {
    struct Case {
        std::string stepId;
        std::optional<std::string> notes;
    };
    const std::vector<Case> cases = {
        {"confirmee", "sonner deux fois"},
        {"prete", std::nullopt},
        {"", "juste des notes"},
        {"livree", ""},
        // A note that happens to start with the former marker must not move the order.
        {"", "__wf_step__:livree\nvu avec le client"},
        {"confirmee", "__wf_step__:annulee"},
    };
    for (const auto& k : cases) {
        Commande c = commandeIsarOrder("c-" + k.stepId, "R-" + k.stepId + k.notes.value_or("-"));
        c.stepId = k.stepId;
        c.notesLivraison = k.notes;
        const Commande back = storeAndRead(c);
        EXPECT_EQ(back.stepId, k.stepId) << k.notes.value_or("(none)");
        EXPECT_EQ(back.notesLivraison, k.notes) << k.stepId;
    }
}

TEST_F(CommandeIsarTest, OlderRowsStillSplitTheCombinedNotes) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> notes;
        std::string stepId;
    };
    const std::vector<Case> cases = {
        {"__wf_step__:confirmee\nsonner", "sonner", "confirmee"},
        {"__wf_step__:prete", std::nullopt, "prete"},
        {"__wf_step__:livree\n", std::nullopt, "livree"},
        {"notes sans marque", "notes sans marque", ""},
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
    };
    for (const auto& k : cases) {
        const Commande c = readLegacy(k.stored);
        EXPECT_EQ(c.notesLivraison, k.notes) << k.stored.value_or("(null)");
        EXPECT_EQ(c.stepId, k.stepId) << k.stored.value_or("(null)");
    }
}

TEST_F(CommandeIsarTest, AbsentPropertiesReadAsBefore) {
    CommandeIsar row = CommandeIsar::fromDomain(commandeIsarOrder("c1", "CMD-1"));
    commandes().put(row);
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"CommandeIsar\" SET \"entrepotId\" = NULL, \"modifications\" = NULL, \"nombreCouverts\" = NULL,"
                  " \"tableId\" = NULL, \"typeLivraison\" = NULL, \"statut\" = 'expediee', \"acompteVerse\" = NULL"
                  " WHERE id = ?",
                  {row.id});
    });
    const Commande c = commandes().get(row.id)->toDomain();
    EXPECT_EQ(c.entrepotId, "");
    EXPECT_TRUE(c.modifications.empty());
    EXPECT_FALSE(c.nombreCouverts);
    EXPECT_FALSE(c.tableId);
    EXPECT_EQ(c.typeCommandeId, "");
    EXPECT_EQ(c.statut, StatutCommande::brouillon);
    EXPECT_EQ(c.acompteVerse, 0);
}

TEST_F(CommandeIsarTest, ReferenceIsUniqueAndBusinessIdReplaces) {
    commandes().put(CommandeIsar::fromDomain(commandeIsarOrder("c1", "CMD-1")));
    Commande same = commandeIsarOrder("c1", "CMD-1");
    same.notes = "modifiée";
    commandes().put(CommandeIsar::fromDomain(same));  // the same order again: replaced
    EXPECT_EQ(commandes().count(), 1);
    EXPECT_EQ(commandes().findAll()[0].notes, "modifiée");

    EXPECT_THROW(commandes().put(CommandeIsar::fromDomain(commandeIsarOrder("c2", "CMD-1"))), store::UniqueViolationError);
    EXPECT_EQ(commandes().count(), 1);
    EXPECT_EQ(commandes().findAll()[0].businessId, "c1");
    EXPECT_EQ(commandes().findAll()[0].notes, "modifiée");
}

TEST_F(CommandeIsarTest, CreationDateRangeAndOrder) {
    const DateTime debut = DateTime::local(2024, 1, 1, 0, 0, 0);
    const DateTime fin = DateTime::local(2024, 12, 31, 23, 59, 59);
    commandes().put(CommandeIsar::fromDomain(commandeIsarOrder("a", "A", debut)));
    commandes().put(CommandeIsar::fromDomain(commandeIsarOrder("b", "B", fin)));
    commandes().put(CommandeIsar::fromDomain(commandeIsarOrder("c", "C", fin + Duration(1))));
    commandes().put(CommandeIsar::fromDomain(commandeIsarOrder("d", "D", debut.toUtc() + std::chrono::hours(5))));
    EXPECT_EQ(commandes().query().where(CommandeIsar::dateCreationBetween(debut, fin)).count(), 3);
    const auto rows = commandes().query().sortBy(CommandeIsar::sortByDateCreationDesc()).findAll();
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.businessId);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "d", "a"}));
}

}  // namespace
}  // namespace tavrin
