/*
 * Builds a throwaway database on disk and fills it with generated documents for benchmarks to
 * read. KpiBenchFile owns the folder and the open service; KpiBenchShop derives from it and writes
 * its rows in its constructor, so a shop is complete as soon as it exists. Names, amounts,
 * statuses and dates are worked out from loop indexes, which makes the data repeatable from run to
 * run at the same scale. The two accessor functions at the end each keep one shop for the life of
 * the process, so the filling is paid for once.
 */
#pragma once
// The busy year the analytics benchmarks read: 200 000 three-line sales by
// 50 sellers for 5 000 clients, 1 000 cash sessions, and leads, prospects,
// tickets and quotes in proportion, in a server machine's file of its own.

#include <filesystem>
#include <memory>
#include <string>

#include "bench_essai.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/sync_change_log_service.h"
#include "platform/preferences.h"

namespace tavrin::analytiques {

// A busy year's sales (a thousandth of them in a smoke run).
inline const std::int64_t kKpiBenchSales = banc::echelle<std::int64_t>(200000);

// A server machine's database in a folder of its own under the system's
// temporary folder, emptied before and removed after; the benchmark's shop
// fills it.
struct KpiBenchFile {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    // Declared after prefs and changeLog because it is handed the addresses of both. Members are
    // destroyed in reverse order, so the service also goes first when a constructor throws and the
    // destructor below does not run.
    std::unique_ptr<IsarDatabaseService> service;
    const DateTime debut = DateTime::local(2025, 1, 1);
    const DateTime fin = DateTime::local(2025, 12, 31, 23, 59, 59);

    // The folder is wiped at once, so two live objects must not be given the same folder name.
    explicit KpiBenchFile(const std::string& folder) : dir(std::filesystem::temp_directory_path() / folder) {
        // Clears what an interrupted run may have left; a folder that does not exist is not an
        // error here.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
    }
    // The service is let go before its folder is removed, so no files are deleted beneath a live
    // service.
    ~KpiBenchFile() {
        service->switchToClientMode();
        service.reset();
        std::filesystem::remove_all(dir);
    }
    // A copy would name the same folder, and the first of the two to be destroyed would delete it
    // under the other. Declaring these also leaves the type without a move, so the address of
    // changeLog given to the service stays valid.
    KpiBenchFile(const KpiBenchFile&) = delete;
    KpiBenchFile& operator=(const KpiBenchFile&) = delete;
};

struct KpiBenchShop : KpiBenchFile {
    // The file holds this many years of the same busy shop (centred on 2025,
    // the year read), to see how a year's figures grow with the file.
    int years = 1;

    // The folder name carries the number of years when it is not 1, so shops of different sizes
    // can be open together. fill() runs in the body, once years is set, because the dates and the
    // number of sales depend on it.
    explicit KpiBenchShop(int years_ = 1)
        : KpiBenchFile(years_ == 1 ? std::string("tavrin-bench-analytics") : "tavrin-bench-analytics-" + std::to_string(years_)),
          years(years_) {
        fill();
    }

    // With years = 3 the span runs from 1 January 2024 to the end of 2026. An even count puts the
    // extra year after 2025: years = 2 covers 2025 and 2026.
    DateTime first() const { return DateTime::local(2025 - (years - 1) / 2, 1, 1); }
    DateTime last() const { return DateTime::local(2025 + years / 2, 12, 31, 23, 59, 59); }
    // Spreads n items evenly from first(), item 0 falling exactly on it; n must not be zero.
    // Dividing before multiplying keeps the product within the span: for three years, about 9.5e13
    // microseconds times an index near 600 000 would overflow 64 bits. At full size, one year's
    // sales fall about 158 seconds apart.
    DateTime at(std::int64_t i, std::int64_t n) const {
        const std::int64_t span = last().microsecondsSinceEpoch() - first().microsecondsSinceEpoch();
        return DateTime::fromMicrosecondsSinceEpoch(first().microsecondsSinceEpoch() + span / n * i);
    }

    // Filled as a shop's data is imported: one transaction, the sales
    // summaries set aside and rebuilt once from the documents after, not
    // moved by a trigger run per sale.
    void fill() {
        store::Store& db = service->isar();
        summaries::rewriteWithSummariesRebuilt(db, VenteIsar::schema().name(), [&] { fillDocuments(db); });
    }

    void fillDocuments(store::Store& db) {
        db.writeTxn([&] {
            auto ventesCol = db.collection<VenteIsar>();
            // Only the sales grow with years. Sessions, leads, prospects, tickets and quotes keep
            // their number and are spread thinner over the longer span.
            const std::int64_t sales = kKpiBenchSales * years;
            for (std::int64_t i = 0; i < sales; ++i) {
                ventes::Vente v;
                v.id = "v" + std::to_string(i);
                v.reference = "T-" + std::to_string(i);
                v.date = at(i, sales);
                v.createdAt = v.date;
                // One sale in twenty is cancelled. As 20 shares factors with 50 and 5000, the
                // cancellations fall only on sellers 0, 10, 20, 30 and 40, and a client whose
                // number is a multiple of 20 has nothing but cancelled sales. Changing a modulus
                // changes these counts.
                v.statut = i % 20 == 0 ? ventes::StatutVente::annulee : ventes::StatutVente::payee;
                v.createdByName = "Vendeur " + std::to_string(i % 50);
                v.clientId = "cli-" + std::to_string(i % 5000);
                v.clientNom = "Client " + std::to_string(i % 5000);
                // The three lines take neighbouring articles, wrapping at 300: sale 299 holds
                // a299, a0 and a1. Only the third has a discount, so lines with and without one
                // both occur.
                for (int l = 0; l < 3; ++l)
                    v.lignes.push_back({.id = v.id + "-" + std::to_string(l),
                                        .articleId = "a" + std::to_string((i + l) % 300),
                                        .articleNom = "Article " + std::to_string((i + l) % 300),
                                        .quantite = 1.0 + l, .prixUnitaireHT = 500.0 + l * 100,
                                        .prixAchat = 300.0 + l * 50, .remise = l == 2 ? 10.0 : 0.0});
                v.paiements.push_back({.id = v.id + "-p", .type = ventes::TypePaiement::especes, .montant = 1400});
                auto row = VenteIsar::fromDomain(v);
                ventesCol.put(row);
            }
            auto sessionsCol = db.collection<SessionCaisseIsar>();
            const std::int64_t sessions = banc::echelle<std::int64_t>(1000);
            for (std::int64_t i = 0; i < sessions; ++i) {
                ventes::SessionCaisse s{.id = "s" + std::to_string(i), .reference = "POS-" + std::to_string(i),
                                        .dateOuverture = at(i, sessions), .fondCaisseInitial = 10000,
                                        .caissierNom = "Vendeur " + std::to_string(i % 50)};
                s.dateFermeture = s.dateOuverture + std::chrono::hours(9);
                // Runs from -300 to 300 in steps of 100, so the variances include shortages,
                // surpluses and exact counts.
                s.ecartCaisse = static_cast<double>(i % 7) * 100 - 300;
                auto row = SessionCaisseIsar::fromDomain(s);
                sessionsCol.put(row);
            }
            auto leadsCol = db.collection<LeadIsar>();
            auto prospectsCol = db.collection<ProspectIsar>();
            auto ticketsCol = db.collection<TicketIsar>();
            auto devisCol = db.collection<DevisIsar>();
            const std::int64_t pieces = banc::echelle<std::int64_t>(2000);
            for (std::int64_t i = 0; i < pieces; ++i) {
                const DateTime d = at(i, pieces);
                const std::string n = std::to_string(i);
                // The status is cast straight from the index, so the modulus must not exceed the
                // number of values in the enum; the same goes for the casts below.
                auto lead = LeadIsar::fromDomain({.id = "l" + n, .titre = "Lead " + n, .montantEstime = 1000,
                                                  .status = static_cast<crm::LeadStatus>(i % 8),
                                                  .agentNom = "Vendeur " + std::to_string(i % 50), .dateCreation = d});
                leadsCol.put(lead);
                auto prospect = ProspectIsar::fromDomain(
                    {.id = "p" + n, .nom = "P" + n, .statut = static_cast<crm::ProspectStatut>(i % 4),
                     .dateCreation = d, .derniereActivite = d});
                prospectsCol.put(prospect);
                // Each ticket gets a resolution date 95 minutes after its creation, whatever its
                // status, so a resolution-time rule has to filter on the status itself. Moduli 5
                // and 6 have no common factor, so 30 tickets in a row meet each pairing of
                // priority and status.
                auto ticket = TicketIsar::fromDomain(
                    {.id = "t" + n, .numero = "TK-" + n, .sujet = "Sujet", .priorite = static_cast<crm::PrioriteTicket>(i % 5),
                     .statut = static_cast<crm::StatutTicket>(i % 6), .dateCreation = d, .dateModification = d,
                     .dateResolution = d + std::chrono::minutes(95)});
                ticketsCol.put(ticket);
                devis::Devis q;
                q.id = "d" + n;
                q.numero = "DEV-" + n;
                q.dateDevis = d;
                q.statut = static_cast<devis::StatutDevis>(i % 6);
                q.createdByName = "Vendeur " + std::to_string(i % 50);
                q.lignes.push_back({.id = q.id + "-l", .quantite = 2, .prixUnitaireHT = 5000});
                auto row = DevisIsar::fromDomain(q);
                devisCol.put(row);
            }
        });
    }
};

// Built on the first call, which therefore bears the whole filling time; call it before timing
// starts. Callers share the one object, so anything written to it is seen by later benchmarks.
inline KpiBenchShop& kpiBenchShop() {
    static KpiBenchShop shop;
    return shop;
}

// Three times the sales of the shop above, with 2025 in the middle. Its own folder lets both exist
// in one process.
inline KpiBenchShop& kpiBenchShopThreeYears() {
    static KpiBenchShop shop(3);
    return shop;
}

}  // namespace tavrin::analytiques
