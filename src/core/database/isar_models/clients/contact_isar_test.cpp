/*
 * Checks that a contact comes back from the database as it went in, and how rows with missing or
 * unknown values are read. One sample contact feeds the tests; each store test opens its own
 * TempStore, saves rows made by fromDomain and reads them through the filters. Raw SQL stands in
 * for rows whose columns were left NULL or hold a type that is not known.
 */
#include "core/database/isar_models/clients/contact_isar.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tavrin {
namespace {

using clients::Adresse;
using clients::Contact;
using clients::ContactType;

// The values are picked to show losses: the birth date has milliseconds and microseconds, one date
// is UTC and the other local, the second phone is set without the first, and the address has no
// postal code.
Contact contactIsarSample() {
    return Contact{
        .id = "ct-1",
        .code = "C1",
        .type = ContactType::societe,
        .nom = "Acme",
        .prenom = "",
        .telephone2 = "699",
        .dateNaissance = DateTime::utc(1990, 1, 2, 3, 4, 5, 6, 7),
        .tags = {"vip", "b2b"},
        .couvertureTiers = 0.8,
        .adresseFacturation = Adresse{.adresse = "1 rue X", .ville = "Douala", .codePostal = std::nullopt, .pays = "CM"},
        .accepteSMS = true,
        .estClient = true,
        .totalAchats = 1200.5,
        .nombreCommandes = 7,
        .remise = 10.0,
        .noteInterne = "note",
        .createdAt = DateTime::utc(2024, 1, 1, 12),
        .updatedAt = DateTime::local(2024, 1, 2, 12),
    };
}

TEST(ContactIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = ContactIsar::schema();
    EXPECT_EQ(s.name(), "ContactIsar");
    EXPECT_EQ(s.columns().size(), 45u);
    // Name order is by byte, so the capital U puts aUneAdresse ahead of accepteMail.
    EXPECT_EQ(s.propertyId("aUneAdresse"), 0);
    EXPECT_EQ(s.propertyId("accepteMail"), 1);
    EXPECT_EQ(s.propertyId("adresseFacturation"), 5);
    EXPECT_EQ(s.propertyId("businessId"), 8);
    EXPECT_EQ(s.propertyId("prenom"), 30);
    EXPECT_EQ(s.propertyId("remise"), 31);
    EXPECT_EQ(s.propertyId("siteWeb"), 32);
    EXPECT_EQ(s.propertyId("vendeurId"), 44);
    // With 45 properties the last id is 44; asking for 45 throws.
    EXPECT_THROW(s.readProperty(ContactIsar{}, 45), store::StoreError);
    // The embedded address numbers its own properties by name as well, from 0 to 3, which is why 4
    // throws below.
    EXPECT_EQ(AdresseEmbedded::schema().properties()[1]->name(), "codePostal");
    EXPECT_EQ(AdresseEmbedded::schema().properties()[3]->name(), "ville");
    EXPECT_THROW(AdresseEmbedded::schema().readProperty(AdresseEmbedded{}, 4), store::StoreError);
}

TEST(ContactIsarTest, RoundTripKeepsEveryFieldTheDiscountIncluded) {
    testing::TempStore st({&ContactIsar::schema()});
    auto col = st->collection<ContactIsar>();
    Contact c = contactIsarSample();
    ContactIsar row = ContactIsar::fromDomain(c);
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_FALSE(row.syncPending || row.deletePending);
    // Changes the contact after the conversion; the row must still have two tags. The pop_back
    // further down restores c, which the JSON comparison at the end relies on.
    c.tags.push_back("après");
    EXPECT_EQ(row.tags.size(), 2u);  // the row owns its list
    c.tags.pop_back();

    col.put(row);
    auto back = col.query().where(ContactIsar::businessIdEqualTo("ct-1")).findFirst();
    ASSERT_TRUE(back);
    Contact read = back->toDomain();
    EXPECT_EQ(read.remise, 10.0);
    // Compares instants in microseconds, because the value read back is local while the sample's
    // is UTC.
    EXPECT_EQ(read.dateNaissance->microsecondsSinceEpoch(), c.dateNaissance->microsecondsSinceEpoch());
    EXPECT_FALSE(read.dateNaissance->isUtc());
    // Same fields, dates aside (they come back as local values).
    read.createdAt = c.createdAt;
    // The dates are taken from c so that the UTC or local form cannot make the JSON differ; the
    // birth date's instant has been checked above.
    read.updatedAt = c.updatedAt;
    read.dateNaissance = c.dateNaissance;
    EXPECT_EQ(read.toJson(), c.toJson());
}

TEST(ContactIsarTest, EmptyAddressStaysAnAddressAndOlderRowsReadTheirDefaults) {
    testing::TempStore st({&ContactIsar::schema()});
    auto col = st->collection<ContactIsar>();
    Contact c = contactIsarSample();
    // An address with no part set, next to a delivery address that is absent: the two must not be
    // confused after reading.
    c.adresseFacturation = Adresse{};
    c.adresseLivraison = std::nullopt;
    ContactIsar row = ContactIsar::fromDomain(c);
    col.put(row);
    // The columns set to NULL held true, 10.0 and two tags before, and the type was societe, so
    // the values read below cannot be leftovers.
    st->withWriteConnection([&](SqliteConnection& db) {
        db.execute("UPDATE \"ContactIsar\" SET \"accepteSMS\" = NULL, \"accepteWhatsApp\" = NULL, "
                   "\"remise\" = NULL, \"type\" = 'entreprise', \"tags\" = NULL, \"prenom\" = NULL WHERE id = ?",
                   {row.id});
    });
    Contact read = col.query().where(ContactIsar::businessIdEqualTo("ct-1")).findFirst()->toDomain();
    // The address is still present after the round trip, although it is empty.
    ASSERT_TRUE(read.adresseFacturation);
    EXPECT_TRUE(read.adresseFacturation->isEmpty());
    EXPECT_FALSE(read.adresseFacturation->ville);
    EXPECT_FALSE(read.adresseLivraison);
    EXPECT_FALSE(read.accepteSMS);
    EXPECT_FALSE(read.accepteWhatsApp);  // no default for a missing value, though a new row says true
    EXPECT_FALSE(read.remise);
    // 'entreprise' matches no ContactType and reads as the default given in the schema.
    EXPECT_EQ(read.type, ContactType::individu);
    EXPECT_TRUE(read.tags.empty());
    EXPECT_EQ(read.prenom, "");
}

TEST(ContactIsarTest, BusinessIdReplacesAndQueriesFindTheirRows) {
    testing::TempStore st({&ContactIsar::schema()});
    auto col = st->collection<ContactIsar>();
    ContactIsar first = ContactIsar::fromDomain(contactIsarSample());
    col.put(first);
    // Same business id with a new name: the put below replaces the row rather than adding a second
    // one.
    Contact later = contactIsarSample();
    later.nom = "Acme SA";
    ContactIsar second = ContactIsar::fromDomain(later);
    col.put(second);
    auto all = col.query().findAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].nom, "Acme SA");
    // put wrote the assigned key into second, and it is the key of the row that remains.
    EXPECT_EQ(all[0].id, second.id);

    // Business ids are compared with their case, so CT-1 does not find ct-1.
    EXPECT_FALSE(col.query().where(ContactIsar::businessIdEqualTo("CT-1")).findFirst());

    Contact other = contactIsarSample();
    other.id = "ct-2";
    // Keeps this row out of the estClient query at the end, while its deletePending flag puts it
    // in the pending one.
    other.estClient = false;
    ContactIsar deleted = ContactIsar::fromDomain(other);
    deleted.deletePending = true;
    col.put(deleted);
    auto pending = col.query()
                       .where(ContactIsar::syncPendingEqualTo(true) || ContactIsar::deletePendingEqualTo(true))
                       .findAll();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].businessId, "ct-2");
    auto clientsOnly = col.query().where(ContactIsar::estClientEqualTo(true)).findKeys();
    // findKeys returns storage keys, not business ids, and leaves the rows unread as objects.
    EXPECT_EQ(clientsOnly, std::vector<std::int64_t>{second.id});
}

}  // namespace
}  // namespace tavrin
