#pragma once
// What the analytics tab tests share: a month of a small shop written into a
// real database (March 2026, read on the 15th at 10:00), and the check of a
// page's tiles against a table of expected tiles.

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::testing {

inline DateTime analyticsMonthAt(int y, int mo, int d, int h = 0, int mi = 0) {
    return DateTime::local(y, mo, d, h, mi, 0);
}

// March 2026: three paid sales (Alice 2 500 and 1 500, bob 1 000) with their
// purchase prices at half, Client Un buying twice; Alice and Carl
// (who sold nothing) cancel one each; one paid sale on 14 February.
// Two cash sessions (Alice short by 500, bob over by 1 500), three tickets
// (two for Ali, one unassigned; two resolved), two quotes (one converted).
inline void fillAnalyticsMonth(IsarDatabaseService& db) {
    auto vente = [&](std::string id, DateTime date, ventes::StatutVente statut, std::string vendeur, std::string client,
                     double prix) {
        ventes::Vente v;
        v.id = id;
        v.reference = "T-" + id;
        v.date = date;
        v.createdAt = date;
        v.statut = statut;
        v.createdByName = vendeur;
        v.clientNom = client;
        v.clientId = "c-" + client;
        v.lignes = {{.id = id + "-l", .articleId = "a-" + id, .articleNom = "Art " + id, .quantite = 1,
                     .prixUnitaireHT = prix, .prixAchat = prix / 2}};
            db.addVente(v);
    };
    using V = ventes::StatutVente;
    vente("v1", analyticsMonthAt(2026, 3, 2, 10), V::payee, "bob", "Client Un", 1000);
    vente("v2", analyticsMonthAt(2026, 3, 5, 11), V::payee, "Alice", "Client Deux", 2500);
    vente("v3", analyticsMonthAt(2026, 3, 9, 15), V::payee, "Alice", "Client Un", 1500);
    vente("v4", analyticsMonthAt(2026, 3, 10, 9), V::annulee, "Alice", "Client Deux", 800);
    vente("v5", analyticsMonthAt(2026, 3, 11, 16), V::annulee, "Carl", "Client Trois", 300);
    vente("v0", analyticsMonthAt(2026, 2, 14, 12), V::payee, "bob", "Client Un", 4000);

    auto session = [&](std::string id, DateTime ouverture, DateTime fermeture, std::string caissier, double fond,
                       double ecart) {
        db.addSessionCaisse({.id = id, .reference = "POS-" + id, .dateOuverture = ouverture, .fondCaisseInitial = fond,
                             .caissierNom = caissier, .dateFermeture = fermeture, .ecartCaisse = ecart});
    };
    session("x1", analyticsMonthAt(2026, 3, 2, 9), analyticsMonthAt(2026, 3, 2, 18), "Alice", 10000, -500);
    session("x2", analyticsMonthAt(2026, 3, 3, 10), analyticsMonthAt(2026, 3, 3, 19), "bob", 5000, 1500);

    auto ticket = [&](std::string id, DateTime creation, crm::StatutTicket statut, crm::PrioriteTicket priorite,
                      std::optional<std::string> agent, std::optional<DateTime> resolution) {
        db.addTicket({.id = id, .numero = "TK-" + id, .sujet = "Sujet", .priorite = priorite, .statut = statut,
                      .agentNom = agent, .dateCreation = creation, .dateModification = creation,
                      .dateResolution = resolution});
    };
    using T = crm::StatutTicket;
    using P = crm::PrioriteTicket;
    ticket("t1", analyticsMonthAt(2026, 3, 4, 9), T::resolu, P::critique, "Ali", analyticsMonthAt(2026, 3, 4, 15));
    ticket("t2", analyticsMonthAt(2026, 3, 6, 9), T::enCours, P::normal, "Ali", std::nullopt);
    ticket("t3", analyticsMonthAt(2026, 3, 7, 9), T::resolu, P::normal, std::nullopt, analyticsMonthAt(2026, 3, 8, 9));

    auto devis = [&](std::string id, DateTime date, devis::StatutDevis statut, double ht) {
        devis::Devis d;
        d.id = id;
        d.numero = "DEV-" + id;
        d.dateDevis = date;
        d.statut = statut;
        d.createdByName = "Alice";
        d.lignes.push_back({.id = id + "-l", .quantite = 1, .prixUnitaireHT = ht, .tauxTva = 0});
        db.addDevis(d);
    };
    devis("d1", analyticsMonthAt(2026, 3, 3), devis::StatutDevis::converti, 1000);
    devis("d2", analyticsMonthAt(2026, 3, 4), devis::StatutDevis::refuse, 300);
}

// One expected tile: label, value, badge text (empty: no badge), badge green, tile colour.
struct AnalyticsTileRow {
    const char* label;
    const char* value;
    const char* trend;
    bool green;
    QColor color;
};

inline void expectAnalyticsTiles(const std::vector<analytiques::KpiCard*>& cards,
                                 const std::vector<AnalyticsTileRow>& expected, const std::string& what) {
    ASSERT_EQ(cards.size(), expected.size()) << what;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const analytiques::KpiData& k = cards[i]->data();
        const AnalyticsTileRow& e = expected[i];
        SCOPED_TRACE(what + " tile " + std::to_string(i + 1));
        EXPECT_EQ(k.label, QString::fromUtf8(e.label));
        EXPECT_EQ(k.value, QString::fromUtf8(e.value));
        EXPECT_EQ(k.trend, QString::fromUtf8(e.trend));
        EXPECT_EQ(cards[i]->badge() != nullptr, *e.trend != 0);
        if (*e.trend) {
            EXPECT_EQ(k.positive, e.green);
        }
        EXPECT_EQ(k.color, e.color);
    }
}

}  // namespace tavrin::testing
