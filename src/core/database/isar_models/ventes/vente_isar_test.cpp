/*
 * Exercises the stored form of a sale against a temporary store. It pins the property names and
 * ids of the sale, its lines and its payments, then the full round trip, the values read from null
 * or unknown data, the filters and sorts, and the replacement of a sale saved twice. Data that the
 * struct cannot express is written with SQL through the fixture's helpers, after a put has filled
 * in the row's key.
 */
#include "core/database/isar_models/ventes/vente_isar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/database/store/store.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using ventes::LigneVente;
using ventes::Paiement;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// A template because the sale, line and payment schemas are of different types; it only needs
// properties() and name(). The result keeps the schema's order, which is also the order of the
// ids.
template <class S>
std::vector<std::string> venteIsarPropertyNames(const S& schema) {
    std::vector<std::string> out;
    for (const auto& p : schema.properties()) out.push_back(p->name());
    return out;
}

// createdAt takes the same instant as date, and a sale without a client has an absent clientId,
// not an empty one.
Vente venteIsarSale(const std::string& id, DateTime date, std::optional<std::string> client = std::nullopt) {
    return Vente{.id = id, .reference = "R-" + id, .clientId = std::move(client), .date = date,
                 .createdBy = "u1", .createdByName = "Awa", .createdAt = date};
}

// Fills the optional fields with distinct values so that a lost or swapped field breaks equality
// after the round trip. The second line leaves most of its optionals out, which covers the absent
// case alongside.
Vente venteIsarFullSale() {
    Vente v = venteIsarSale("v1", DateTime::utc(2024, 3, 1, 9, 30), "c1");
    v.lignes = {
        LigneVente{.id = "l1", .articleId = "a1", .varianteId = "var1", .articleCode = "A1", .articleNom = "Riz 5 kg",
                   .articleImage = "img.png", .quantite = 1.25, .prixUnitaireHT = 3500.5, .prixAchat = 2800,
                   .tva = 19.25, .remise = -3, .prestataireId = 42, .prestataireNom = "Bob",
                   .zoneImpressionId = "bar", .emplacementId = "e1", .emplacementNom = "Rayon A",
                   .formuleId = "menu1"},
        LigneVente{.id = "l2", .articleId = "a2", .articleCode = "A2", .articleNom = "Eau", .quantite = 2,
                   .prixUnitaireHT = 500, .tva = 0},
    };
    // The payments add up to 5375.625, the same as 1.25 × 3500.5 + 2 × 500 before discounts and
    // tax. One date is UTC and the other local, so both kinds pass through storage.
    v.paiements = {
        Paiement{.id = "p1", .type = TypePaiement::mobileMoney, .nomMode = "Orange Money", .montant = 3000,
                 .reference = "TX9", .date = DateTime::utc(2024, 3, 1, 9, 31)},
        Paiement{.id = "p2", .type = TypePaiement::especes, .montant = 2375.625,
                 .date = DateTime::local(2024, 3, 1, 10, 32)},
    };
    v.clientNom = "Client";
    v.tiersPayantId = "t1";
    v.couvertureTiers = 80;
    v.groupeTiersId = "g1";
    v.remiseGlobale = 5;
    v.statut = StatutVente::payee;
    v.pointsFideliteGagnes = 7;
    v.notes = "note";
    v.emplacementId = "pos1";
    v.emplacementNom = "Caisse 1";
    v.enParking = true;
    v.parkingNom = "Table 2";
    v.mouvementDestockageId = "mv1";
    v.updatedAt = DateTime::utc(2024, 3, 1, 11);
    v.validatedBy = "u2";
    v.validatedByName = "Bea";
    v.validatedAt = DateTime::utc(2024, 3, 1, 10);
    return v;
}

class VenteIsarTest : public ::testing::Test {
protected:
    // The store is opened with the sale schema alone; lines and payments need no entry because
    // they live inside the sale's row.
    testing::TempStore st{{&VenteIsar::schema()}};
    store::Collection<VenteIsar> ventes() { return st->collection<VenteIsar>(); }
    // The column name is joined into the SQL text because an identifier cannot be a bound
    // parameter, while the key is bound. The row must already have been put, or the update matches
    // nothing.
    void setNull(const char* column, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"VenteIsar\" SET \"") + column + "\" = NULL WHERE id = ?", {key});
        });
    }
    // Writes raw text past the schema's conversions, which allows status names and embedded JSON
    // that fromDomain would never produce.
    void setText(const char* column, const std::string& value, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"VenteIsar\" SET \"") + column + "\" = ? WHERE id = ?", {value, key});
        });
    }
};

TEST_F(VenteIsarTest, PropertiesInNameOrder) {
    // The schema lists reference second, yet it is expected between pointsFideliteGagnes and
    // remiseGlobale: names are sorted. An added property changes this list and the ids used below.
    EXPECT_EQ(venteIsarPropertyNames(VenteIsar::schema()),
              (std::vector<std::string>{"businessId", "clientId", "clientNom", "couvertureTiers", "createdAt",
                                        "createdBy", "createdByName", "date", "emplacementId", "emplacementNom",
                                        "enParking", "groupeTiersId", "lignes", "mouvementDestockageId", "notes",
                                        "paiements", "parkingNom", "pointsFideliteGagnes", "reference",
                                        "remiseGlobale", "sessionCaisseId", "statut", "tiersPayantId", "updatedAt",
                                        "validatedAt", "validatedBy", "validatedByName"}));
    EXPECT_EQ(venteIsarPropertyNames(LigneVenteEmbedded::schema()),
              (std::vector<std::string>{"articleCode", "articleId", "articleImage", "articleNom", "emplacementId",
                                        "emplacementNom", "formuleId", "id", "prestataireId", "prestataireNom",
                                        "prixAchat", "prixUnitaireHT", "quantite", "remise", "tva", "varianteId",
                                        "zoneImpressionId"}));
    EXPECT_EQ(venteIsarPropertyNames(PaiementEmbedded::schema()),
              (std::vector<std::string>{"date", "id", "montant", "nomMode", "reference", "sessionCaisseId", "type"}));

    const auto row = VenteIsar::fromDomain(venteIsarFullSale());
    // The conversion alone gives no key; put assigns it.
    EXPECT_EQ(row.id, store::kAutoIncrement);
    // Id 21 is statut in the sorted list above, and the enum is exposed as its name in text.
    EXPECT_EQ(std::get<std::string>(VenteIsar::schema().readProperty(row, 21)), "payee");
    // Caught by hand because the message matters as well as the type. The 27 properties have ids 0
    // to 26, so 27 is the first invalid one.
    try {
        VenteIsar::schema().readProperty(row, 27);
        FAIL();
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 27");
    }
    // Lines have 17 properties and payments 7, so these ids are again one past the last. Id 6 of a
    // payment is its type.
    EXPECT_THROW(LigneVenteEmbedded::schema().readProperty(row.lignes[0], 17), store::StoreError);
    EXPECT_THROW(PaiementEmbedded::schema().readProperty(row.paiements[0], 7), store::StoreError);
    EXPECT_EQ(std::get<std::string>(PaiementEmbedded::schema().readProperty(row.paiements[0], 6)), "mobileMoney");
}

TEST_F(VenteIsarTest, RoundTripKeepsEveryFieldOtherModulesRead) {
    const Vente v = venteIsarFullSale();
    VenteIsar row = VenteIsar::fromDomain(v);
    ventes().put(row);
    const Vente back = ventes().query().where(VenteIsar::businessIdEqualTo("v1")).findFirst()->toDomain();

    // Dates come back as local values of the same instants.
    EXPECT_FALSE(back.date.isUtc());
    EXPECT_TRUE(back.date.isAtSameMomentAs(v.date));
    EXPECT_FALSE(back.paiements[0].date.isUtc());
    // Starts from the original and converts just the dates given in UTC. The second payment's date
    // was local from the start and is left alone.
    Vente expected = v;
    expected.date = v.date.toLocal();
    expected.createdAt = v.createdAt.toLocal();
    expected.updatedAt = v.updatedAt->toLocal();
    expected.validatedAt = v.validatedAt->toLocal();
    expected.paiements[0].date = v.paiements[0].date.toLocal();
    EXPECT_EQ(back, expected);
    // What the margins, the stock release and the receipts read.
    EXPECT_EQ(back.lignes[0].prixAchat, 2800);
    EXPECT_EQ(back.lignes[0].emplacementId, "e1");
    EXPECT_EQ(back.lignes[0].formuleId, "menu1");
    EXPECT_EQ(back.paiements[0].displayNom(), "Orange Money");
    EXPECT_EQ(back.mouvementDestockageId, "mv1");
    EXPECT_EQ(back.updatedAt, v.updatedAt->toLocal());
    // Recomputed from the lines that were read back, so a quantity, price or discount altered by
    // storage would show here too.
    EXPECT_DOUBLE_EQ(back.montantHT(), v.montantHT());
}

TEST_F(VenteIsarTest, AbsentPropertiesAndUnknownNames) {
    VenteIsar row = VenteIsar::fromDomain(venteIsarFullSale());
    ventes().put(row);
    // put has written the new key into row.id, which is why row is not const and can be used to
    // address the stored row.
    setText("statut", "annulee", row.id);
    EXPECT_EQ(ventes().get(row.id)->statut, StatutVente::annulee);
    // One capital letter is enough for the name to be unknown, and the schema's fallback for
    // statut applies.
    setText("statut", "Annulee", row.id);
    EXPECT_EQ(ventes().get(row.id)->statut, StatutVente::brouillon);

    // Embedded objects written without some properties (older rows) and unknown kinds.
    setText("lignes", R"([{"id":"l1","quantite":2}])", row.id);
    setText("paiements", R"([{"id":"p1","type":"mobileMoney","montant":1},{"id":"p2","type":"bitcoin"}])", row.id);
    // Mixes optional and plain members, because a null reads differently in each: absent for the
    // first, a per-type default for the second.
    for (const char* col : {"reference", "updatedAt", "mouvementDestockageId", "pointsFideliteGagnes", "remiseGlobale",
                            "createdAt", "enParking", "clientId"})
        setNull(col, row.id);
    const Vente v = ventes().get(row.id)->toDomain();
    EXPECT_EQ(v.reference, "");
    EXPECT_FALSE(v.updatedAt);
    EXPECT_FALSE(v.mouvementDestockageId);
    EXPECT_FALSE(v.clientId);
    // A null integer reads as store::kNullInt, whereas the null double on the next line reads as
    // 0. Code that adds up points has to allow for that value.
    EXPECT_EQ(v.pointsFideliteGagnes, store::kNullInt);
    EXPECT_EQ(v.remiseGlobale, 0);
    EXPECT_EQ(v.createdAt, DateTime());
    EXPECT_FALSE(v.enParking);
    ASSERT_EQ(v.lignes.size(), 1u);
    EXPECT_EQ(v.lignes[0].articleNom, "");
    EXPECT_EQ(v.lignes[0].tva, 0);
    // prixUnitaireHT is a plain number and becomes 0, while prixAchat is optional and stays
    // absent, so an unknown purchase price can be told from a price of zero.
    EXPECT_EQ(v.lignes[0].prixUnitaireHT, 0);
    EXPECT_FALSE(v.lignes[0].varianteId);
    EXPECT_FALSE(v.lignes[0].prixAchat);
    EXPECT_EQ(v.paiements[0].type, TypePaiement::mobileMoney);
    // An unknown payment kind falls back to especes, and the payment is kept, not dropped.
    EXPECT_EQ(v.paiements[1].type, TypePaiement::especes);
    EXPECT_FALSE(v.paiements[1].nomMode);
    EXPECT_EQ(v.paiements[1].date, DateTime());

    // A null column, as opposed to an empty array, must also give an empty list.
    setNull("lignes", row.id);
    setNull("paiements", row.id);
    const Vente nue = ventes().get(row.id)->toDomain();
    EXPECT_TRUE(nue.lignes.empty());
    EXPECT_TRUE(nue.paiements.empty());
}

TEST_F(VenteIsarTest, QueriesByIdentifierClientAndPeriod) {
    const DateTime t0 = DateTime::utc(2024, 3, 1, 9);
    // Put out of time order on purpose: d is at t0 - 1 h, a at t0, c at t0 + 1 h and b at t0 + 2
    // h. Results in insertion order would therefore fail the sort checks.
    for (auto v : {venteIsarSale("a", t0, "c1"), venteIsarSale("b", t0 + std::chrono::hours(2), "c1"),
                   venteIsarSale("c", t0 + std::chrono::hours(1), "c2"), venteIsarSale("d", t0 - std::chrono::hours(1))})
        ventes().put(VenteIsar::fromDomain(v));

    EXPECT_TRUE(ventes().query().where(VenteIsar::businessIdEqualTo("a")).findFirst());
    // Identifiers match exactly, so "A" does not find "a"; the same goes for the client filter
    // below.
    EXPECT_FALSE(ventes().query().where(VenteIsar::businessIdEqualTo("A")).findFirst());

    // Reduces rows to their businessId, so that one comparison checks both which rows were found
    // and their order.
    auto ids = [](const std::vector<VenteIsar>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.businessId);
        return out;
    };
    EXPECT_EQ(ids(ventes().query().where(VenteIsar::clientIdEqualTo("c1")).sortBy(VenteIsar::sortByDateDesc()).findAll()),
              (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(ventes().query().where(VenteIsar::clientIdEqualTo("C1")).findAll().empty());
    EXPECT_EQ(ids(ventes().query().sortBy(VenteIsar::sortByDateDesc()).findAll()),
              (std::vector<std::string>{"b", "c", "a", "d"}));

    // Bounds included, compared as instants whatever their zone.
    const Duration us(1);
    const auto period = [&](DateTime lo, DateTime hi) {
        return ids(ventes().query().where(VenteIsar::dateBetween(lo, hi)).sortBy(VenteIsar::sortByDateDesc()).findAll());
    };
    // a lies on the lower bound and c on the upper, and both are returned. The lower bound is
    // given as a local value and still matches a sale dated in UTC.
    EXPECT_EQ(period(t0.toLocal(), t0 + std::chrono::hours(1)), (std::vector<std::string>{"c", "a"}));
    // Pulling each bound in by one unit excludes a and c, and no other sale lies between them.
    EXPECT_EQ(period(t0 + us, t0 + std::chrono::hours(1) - us), (std::vector<std::string>{}));
}

TEST_F(VenteIsarTest, OneObjectPerSale) {
    VenteIsar first = VenteIsar::fromDomain(venteIsarSale("v1", DateTime::utc(2024, 3, 1)));
    ventes().put(first);
    Vente changed = venteIsarSale("v1", DateTime::utc(2024, 3, 1));
    changed.notes = "modifiée";
    VenteIsar again = VenteIsar::fromDomain(changed);  // no key: replaced by businessId
    // The second put carries no key, so only the unique businessId can link it to the first row.
    // The count stays at 1 and the new note is the one kept.
    ventes().put(again);
    EXPECT_EQ(ventes().count(), 1);
    EXPECT_EQ(ventes().findAll()[0].notes, "modifiée");

    VenteIsar other = VenteIsar::fromDomain(venteIsarSale("v2", DateTime::utc(2024, 3, 2)));
    ventes().put(other);
    EXPECT_EQ(ventes().count(), 2);
    VenteIsar keyed = VenteIsar::fromDomain(venteIsarSale("v2", DateTime::utc(2024, 3, 3)));
    // Here the row carries the key that put gave to other, along with the same businessId. The
    // object is updated under that key, so the count stays at 2 and get with the old key returns
    // the new date.
    keyed.id = other.id;
    ventes().put(keyed);
    EXPECT_EQ(ventes().count(), 2);
    EXPECT_EQ(ventes().get(other.id)->date, DateTime::utc(2024, 3, 3).toLocal());
}

}  // namespace
}  // namespace tavrin
