/*
 * Checks the stored rows of leads and tickets, above all the lists kept as JSON text. Rows go
 * through a temporary store and back to the domain, then some columns are set to NULL with raw SQL
 * to see what such rows read as. Texts that must be refused are set directly on a copy of a stored
 * row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

// One activity and one history event with nested metadata give both JSON columns real content.
// Tags stay empty, which lets a test check the text written for an empty list.
crm::Lead leadIsarSample(std::string id, DateTime created) {
    crm::Lead l{.id = std::move(id), .titre = "Lead", .montantEstime = 10, .status = crm::LeadStatus::qualifie,
                .dateCreation = created, .probabilite = 30};
    l.updatedAt = created;
    l.activites = {{.id = "a1", .type = crm::ActivityType::demo, .titre = "Démo", .date = created}};
    l.history = {{.id = "h1", .action = "status_changed", .description = "d", .date = created,
                  .metadata = Json{{"oldStatus", "nouveau"}}}};
    return l;
}

TEST(LeadIsarTest, RowRoundTripListsAndOrder) {
    testing::TempStore st({&LeadIsar::schema()});
    auto col = st->collection<LeadIsar>();
    auto row = LeadIsar::fromDomain(leadIsarSample("l1", DateTime::utc(2024, 1, 1)));
    EXPECT_EQ(row.tagsJson, "[]");
    col.put(row);
    auto newer = LeadIsar::fromDomain(leadIsarSample("l2", DateTime::utc(2024, 2, 1)));
    col.put(newer);
    auto list = col.query().sortBy(LeadIsar::sortByDateCreationDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    // l2 was created in February and l1 in January, so the descending sort puts l2 first and l1 at
    // index 1.
    EXPECT_EQ(list[0].businessId, "l2");
    auto back = list[1].toDomain();
    EXPECT_EQ(back.activites[0].titre, "Démo");
    // The metadata is JSON inside a JSON text column, so this passes only if the nested object
    // survives both conversions.
    EXPECT_EQ(back.history[0].metadata->at("oldStatus"), "nouveau");
    EXPECT_FALSE(back.dateCloture);
    EXPECT_FALSE(back.dateCreation.isUtc());
    EXPECT_EQ(back.toJson()["dateCreation"], DateTime::utc(2024, 1, 1).toLocal().toIso8601String());
    EXPECT_EQ(LeadIsar::schema().propertyId("probabilite"), 13);
    EXPECT_EQ(LeadIsar::schema().propertyId("updatedAt"), 20);
    // Ids run from 0 to 20, so 21 has no property.
    EXPECT_THROW(LeadIsar::schema().readProperty(row, 21), store::StoreError);
}

TEST(LeadIsarTest, AbsentColumnsAndStrictNames) {
    testing::TempStore st({&LeadIsar::schema()});
    auto col = st->collection<LeadIsar>();
    auto row = LeadIsar::fromDomain(leadIsarSample("l1", DateTime::utc(2024, 1, 1)));
    col.put(row);
    // The statement finds the row by row.id, so it relies on put having written the assigned key
    // into row, which was created with kAutoIncrement.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "LeadIsar" SET "probabilite" = NULL, "montantEstime" = NULL, "activitesJson" = NULL WHERE id = ?)",
                  {row.id});
    });
    auto stored = *col.get(row.id);
    // NULL reads differently by type: the integer gives the smallest int64, not the member's
    // default of 0, while the double gives 0.
    EXPECT_EQ(stored.probabilite, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(stored.montantEstime, 0);
    EXPECT_TRUE(stored.toDomain().activites.empty());

    // Each change breaks one field of a row that converts correctly, as the check above shows.
    // "[1]" is valid JSON but holds a number where a string is needed; the history text does not
    // parse at all.
    for (auto mutate : std::vector<std::function<void(LeadIsar&)>>{
             [](LeadIsar& r) { r.status = "Gagne"; }, [](LeadIsar& r) { r.priorite = ""; },
             [](LeadIsar& r) { r.source = "WEB"; }, [](LeadIsar& r) { r.tagsJson = "[1]"; },
             [](LeadIsar& r) { r.historyJson = "{pas du json"; }}) {
        LeadIsar bad = stored;
        mutate(bad);
        EXPECT_THROW(bad.toDomain(), JsonReadError);
    }
}

TEST(TicketIsarTest, RowRoundTripAndLateWithoutCreation) {
    testing::TempStore st({&TicketIsar::schema()});
    auto col = st->collection<TicketIsar>();
    // statut is not set, so the ticket keeps its default status; the lateness check below needs
    // that default to count as open.
    crm::Ticket t{.id = "t1", .numero = "TCK-1", .sujet = "Panne", .typeId = "incident",
                  .priorite = crm::PrioriteTicket::urgent, .dateCreation = DateTime::utc(2024, 1, 1),
                  .dateModification = DateTime::utc(2024, 1, 1), .tags = {"vip"},
                  .messages = {{.id = "m1", .date = DateTime::utc(2024, 1, 1), .auteurId = "u", .auteurNom = "U",
                                .contenu = "c", .estPublic = false, .type = crm::TypeMessage::noteInterne}}};
    auto row = TicketIsar::fromDomain(t);
    col.put(row);
    auto back = col.query().where(TicketIsar::businessIdEqualTo("t1")).findFirst()->toDomain();
    EXPECT_EQ(back.tags, t.tags);
    ASSERT_EQ(back.messages.size(), 1u);
    // false and noteInterne are checked together, so an internal note must not come back as a
    // public message.
    EXPECT_FALSE(back.messages[0].estPublic);
    EXPECT_EQ(back.messages[0].type, crm::TypeMessage::noteInterne);
    EXPECT_EQ(TicketIsar::schema().propertyId("typeId"), 22);

    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "TicketIsar" SET "dateCreation" = NULL, "messagesJson" = NULL WHERE id = ?)", {row.id});
    });
    auto fromOld = col.get(row.id)->toDomain();
    // The epoch stands in for the missing creation date. Measured from 1970, the ticket is late on
    // 1 January 2024, the very day it was first created with.
    EXPECT_EQ(fromOld.dateCreation.microsecondsSinceEpoch(), 0);
    EXPECT_TRUE(fromOld.messages.empty());
    EXPECT_TRUE(fromOld.estEnRetard(DateTime::utc(2024, 1, 1))) << "created at the epoch, an open ticket is late";

    // Read again from the store, where the status is still valid, so the empty text set next is
    // the only cause of the throw.
    TicketIsar bad = *col.get(row.id);
    bad.statut = "";
    EXPECT_THROW(bad.toDomain(), JsonReadError);
}

}  // namespace
}  // namespace tavrin
