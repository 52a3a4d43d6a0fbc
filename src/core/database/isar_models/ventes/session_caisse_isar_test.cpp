#include "core/database/isar_models/ventes/session_caisse_isar.h"

#include <gtest/gtest.h>

#include "core/database/store/store.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using ventes::SessionCaisse;
using ventes::StatutCaisse;

// Sets just the opening fields, so the closing fields stay absent and the status keeps the domain
// default.
SessionCaisse sessionCaisseIsarSession(const std::string& id, DateTime ouverture, const std::string& caissier = "u1") {
    return SessionCaisse{.id = id, .reference = "S-" + id, .dateOuverture = ouverture, .fondCaisseInitial = 5000,
                         .caissierId = caissier, .caissierNom = "Awa"};
}

// GoogleTest builds a new fixture for each test, so the row counts below depend only on what the
// same test has put.
class SessionCaisseIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&SessionCaisseIsar::schema()}};
    store::Collection<SessionCaisseIsar> sessions() { return st->collection<SessionCaisseIsar>(); }
};

TEST_F(SessionCaisseIsarTest, PropertiesAndRoundTrip) {
    const auto& s = SessionCaisseIsar::schema();
    // Ids are positions in name order: businessId sorts first and updatedAt last, at 25. With 26
    // properties numbered from 0, id 26 is the first one out of range and must throw.
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("dateOuverture"), 5);
    EXPECT_EQ(s.propertyId("nombreVentes"), 13);
    EXPECT_EQ(s.propertyId("statut"), 17);
    EXPECT_EQ(s.propertyId("totalMobileMoney"), 22);
    EXPECT_EQ(s.propertyId("updatedAt"), 25);
    EXPECT_EQ(s.columns().size(), 26u);
    EXPECT_THROW(s.readProperty(SessionCaisseIsar{}, 26), store::StoreError);

    SessionCaisse full = sessionCaisseIsarSession("s1", DateTime::utc(2024, 6, 10, 7));
    full.noteOuverture = "o";
    // The totals are all different from their default of 0, so a field dropped by either
    // conversion shows up in the comparison further down.
    full = full.copyWith({.dateFermeture = DateTime::local(2024, 6, 10, 19), .fondCaisseFinal = 12000,
                          .ecartCaisse = -50, .noteFermeture = "f", .fermeParId = "u2", .fermeParNom = "Bea",
                          .compteVersementId = "banque", .montantVerse = 10000, .montantReportANouveau = 2000,
                          .totalVentesTTC = 7050.5, .nombreVentes = 12, .totalEspeces = 7050.5, .totalCB = 1,
                          .totalCheques = 2, .totalVirements = 3, .totalAvoirs = 4, .statut = StatutCaisse::fermee,
                          .updatedAt = DateTime::local(2024, 6, 10, 19)});
    full.totalMobileMoney = 0.5;
    sessions().put(SessionCaisseIsar::fromDomain(full));
    const auto row = *sessions().query().where(SessionCaisseIsar::businessIdEqualTo("s1")).findFirst();
    EXPECT_EQ(row.statut, "fermee");
    // Dates are read back as local values. Only the opening date was given in UTC, so it alone
    // needs converting before the whole objects are compared.
    SessionCaisse expected = full;
    expected.dateOuverture = full.dateOuverture.toLocal();
    EXPECT_EQ(row.toDomain(), expected);

    const SessionCaisse ouverte = sessionCaisseIsarSession("s2", DateTime::utc(2024, 6, 11, 7));
    sessions().put(SessionCaisseIsar::fromDomain(ouverte));
    const auto back = sessions().query().where(SessionCaisseIsar::businessIdEqualTo("s2")).findFirst()->toDomain();
    // Optionals that were never set must come back absent, not as a default date.
    EXPECT_FALSE(back.updatedAt);
    EXPECT_FALSE(back.dateFermeture);
    EXPECT_TRUE(back.dateOuverture.isAtSameMomentAs(ouverte.dateOuverture));
}

TEST_F(SessionCaisseIsarTest, StatusTextAndQueries) {
    const DateTime t = DateTime::utc(2024, 6, 10, 7);
    sessions().put(SessionCaisseIsar::fromDomain(sessionCaisseIsarSession("a", t)));
    sessions().put(SessionCaisseIsar::fromDomain(sessionCaisseIsarSession("b", t + std::chrono::hours(1), "u2")));
    auto c = SessionCaisseIsar::fromDomain(sessionCaisseIsarSession("c", t + std::chrono::hours(2)));
    c.statut = "OUVERTE";
    sessions().put(c);

    // Name matching is case-sensitive: "fermee" gives the closed status, while "Fermee" falls back
    // to open. The conversion is called directly, without the store.
    for (const auto& [text, statut] : std::vector<std::pair<std::string, StatutCaisse>>{
             {"fermee", StatutCaisse::fermee}, {"Fermee", StatutCaisse::ouverte}, {"closed", StatutCaisse::ouverte},
             {"", StatutCaisse::ouverte}}) {
        auto r = SessionCaisseIsar::fromDomain(sessionCaisseIsarSession("x", t));
        r.statut = text;
        EXPECT_EQ(r.toDomain().statut, statut) << text;
    }

    // Counts a and b; the row with "OUVERTE" is left out because the filter compares the exact
    // text.
    EXPECT_EQ(sessions().query().where(SessionCaisseIsar::statutEqualTo("ouverte")).count(), 2);
    const auto mien = sessions().query()
                          .where(SessionCaisseIsar::caissierIdEqualTo("u2") && SessionCaisseIsar::statutEqualTo("ouverte"))
                          .findFirst();
    ASSERT_TRUE(mien);
    EXPECT_EQ(mien->businessId, "b");
    // With both bounds equal to t, only the session opened exactly at t is found.
    EXPECT_EQ(sessions().query().where(SessionCaisseIsar::dateOuvertureBetween(t, t)).count(), 1);
    // Moving the lower bound one unit past t drops a, while b sits on the upper bound and stays
    // in.
    EXPECT_EQ(sessions().query().where(SessionCaisseIsar::dateOuvertureBetween(t + Duration(1), t + std::chrono::hours(1))).count(), 1);
    // Openings are at t, t + 1 h and t + 2 h, so descending order gives c, b, a, and the last
    // element is the row blanked next.
    const auto tous = sessions().query().sortBy(SessionCaisseIsar::sortByDateOuvertureDesc()).findAll();
    ASSERT_EQ(tous.size(), 3u);
    EXPECT_EQ(tous[0].businessId, "c");
    EXPECT_EQ(tous[2].businessId, "a");

    // A row lacking its status or amounts (written before they existed):
    // their defaults, never NaN.
    st->withWriteConnection([&](SqliteConnection& conn) {
        conn.execute("UPDATE \"SessionCaisseIsar\" SET \"statut\" = NULL, \"totalCB\" = NULL, "
                     "\"totalMobileMoney\" = NULL WHERE id = ?",
                     {tous[2].id});
    });
    const auto nu = sessions().get(tous[2].id)->toDomain();
    EXPECT_EQ(nu.statut, StatutCaisse::ouverte);
    EXPECT_EQ(nu.totalCB, 0);
    EXPECT_EQ(nu.totalMobileMoney, 0);
}

}  // namespace
}  // namespace tavrin
