/*
 * Builds the whole set of cash-desk services for each test and takes it down again. SetUp fixes
 * the clock, the settings and the database first, then creates the services in dependency order;
 * TearDown waits for running loads and releases them in reverse. Tests pass services() to a
 * screen, call settle() to let its loads arrive and read the labels with textOf. Dialogs that
 * block are answered by whenDialog, which has to be armed before the action that opens them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/print_preferences_service.h"
#include "database_service_fixture.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "gateway_stand_in.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {

// The cash-desk screens over a real database file with the default chart,
// the sales, cash, invoicing and treasury services wired as in the
// application, a cashier logged in, the messaging gateway's stand-in, the
// clock held at a local time and a refresh counter of the test's own.
class CashScreensTest : public DatabaseServiceTest {
protected:
    // The order is binding: each service takes references or pointers to ones built before it, and
    // all of them need the database that the base SetUp opens.
    void SetUp() override {
        // Set before anything else, so that no step below reads the real time.
        Clock::setInstance(clock);
        AppConstants::resetToDefaults();
        PrintPreferencesService::clearPrinterCache();
        // Documents go straight to the named printers, without a preview.
        ventes::setDocumentSettingsSource([] {
            auto p = parametres::ParametresGeneraux::defaut();
            p.impression.apercu = false;
            p.impression.imprimanteTicketParDefaut = "Ticket";
            p.impression.imprimanteA4ParDefaut = "Caisse-A4";
            return std::optional(p);
        });
        DatabaseServiceTest::SetUp();
        compta = std::make_unique<comptabilite::ComptabiliteService>(*service);
        compta->initialize();
        treso = std::make_unique<tresorerie::TresorerieService>(*service, *compta);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(caissier);
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = service.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        // Looks the user up at each call instead of keeping a copy, so a test that changes the
        // signed-in user changes who acts in the services already built.
        const ventes::ActingUser acting = [this] { return users->signedInUser(); };
        caisse = std::make_unique<ventes::CaisseService>(*service, *treso, *compta, *notices, acting);
        emplacements = std::make_unique<EmplacementSessionService>(*service);
        reservation = std::make_unique<ventes::StockReservationService>(*service, ventes::parametresStockes(*service));
        ventesService = std::make_unique<ventes::VentesService>(*service, ventes::parametresStockes(*service),
                                                                *emplacements, *reservation);
        // Passes bare pointers, so the invoicing, accounting and cash services must exist by now
        // and outlive the sales service.
        ventesService->setServicesAval({fs.get(), compta.get(), caisse.get()});
        ventesService->setActingUser(acting);
        commandes = std::make_unique<ventes::CommandesService>(*service, *reservation, ventes::parametresStockes(*service),
                                                               acting);
    }
    // Loads may still be using the services on a worker, so they are waited for before the first
    // reset. The resets then run from the last service built to the first, leaving none with a
    // dangling reference to another.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        commandes.reset();
        ventesService.reset();
        reservation.reset();
        emplacements.reset();
        caisse.reset();
        notices.reset();
        fs.reset();
        users.reset();
        treso.reset();
        compta.reset();
        // Comes after the resets because every service above was built on this database.
        DatabaseServiceTest::TearDown();
        // The settings source, printer cache and clock are process-wide; they are put back so that
        // the next test doesn't inherit them.
        ventes::setDocumentSettingsSource({});
        PrintPreferencesService::clearPrinterCache();
        Clock::setInstance(nullptr);
    }

    // The journal and ticket services are left null, so the screens fall back to the process-wide
    // ones. The struct owns nothing: a screen built from it must be gone before TearDown frees the
    // services.
    ventes::CashScreenServices services() {
        return {.database = service.get(), .caisse = caisse.get(), .ventes = ventesService.get(),
                .commandes = commandes.get(), .users = users.get(), .tresorerie = treso.get(),
                .refreshCounter = &refresh};
    }
    // Waits for the screens' loads and delivers them.
    static void settle() { ventes::LatestLoad::waitForTests(); }
    // A change elsewhere: the refresh counter moves on.
    void bumpRefresh() {
        // Adding one to the current value makes sure that the counter really changes.
        refresh.set(refresh.value() + 1);
        settle();
    }

    // Runs answer on the next modal dialog of that name once it shows
    // (dialogs run their own loop), then lets the test go on.
    static void whenDialog(const QString& name, std::function<void(QDialog*)> answer) {
        // A modal dialog holds up the code that opened it, so the answer has to come from a timer
        // that fires inside the dialog's own loop. It looks every 5 ms until a visible dialog has
        // the name.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (d && d->isVisible() && d->objectName() == name) {
                    // Stopped before the answer runs: the answer may start a loop of its own, in
                    // which a live timer would answer the same dialog twice.
                    timer->stop();
                    // Deletion is deferred because this code is running in the timer's own signal.
                    timer->deleteLater();
                    answer(d);
                    return;
                }
            }
        });
        timer->start();
    }
    static void clickIn(QDialog* d, const char* button) {
        auto* b = d->findChild<QPushButton*>(button);
        // A missing button fails the test but leaves just this helper; the calling test body goes
        // on.
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // A content that a reload replaced stays, hidden, until its deferred
    // deletion: the one shown is read first.
    template <class W>
    static QString textOf(QWidget* root, const char* name) {
        W* first = nullptr;
        for (W* w : root->findChildren<W*>(name)) {
            // Asks about visibility relative to root, so it works even when root itself isn't on
            // screen.
            if (w->isVisibleTo(root)) return w->text();
            if (!first) first = w;
        }
        // With no visible match the first hidden one is read. With no match at all the text names
        // the missing label, which makes a failed comparison readable.
        return first ? first->text() : QString("<absent %1>").arg(name);
    }

    // Numbers the payments p1, p2 and so on within one test, so their ids don't collide.
    ventes::Paiement paiement(ventes::TypePaiement type, double montant, std::optional<std::string> nomMode = {},
                              std::optional<std::string> reference = {}) {
        return ventes::Paiement{.id = "p" + std::to_string(++paiementNo), .type = type, .nomMode = std::move(nomMode),
                                .montant = montant, .reference = std::move(reference)};
    }
    // A stored sale of the cashier: one line per (name, quantity, unit price).
    ventes::Vente vente(const std::string& id, std::vector<std::tuple<std::string, double, double>> lignes,
                        std::vector<ventes::Paiement> paiements, DateTime date,
                        ventes::StatutVente statut = ventes::StatutVente::payee) {
        // Builds the sale in memory; storing it is up to the caller. The id runs through the
        // derived keys: "s1" gives the reference "TKT-s1" and the lines "s1-l1", "s1-l2".
        ventes::Vente v;
        v.id = id;
        v.reference = "TKT-" + id;
        v.date = date;
        v.createdAt = date;
        int n = 0;
        for (const auto& [nom, q, pu] : lignes) {
            ventes::LigneVente l;
            l.id = id + "-l" + std::to_string(++n);
            // Derived from the name, so two lines with the same name refer to the same article.
            l.articleId = "art-" + nom;
            l.articleNom = nom;
            l.quantite = q;
            l.prixUnitaireHT = pu;
            v.lignes.push_back(l);
        }
        v.paiements = std::move(paiements);
        v.createdBy = caissier.id;
        v.createdByName = caissier.fullName();
        // A draft has no validator; any other status, cancelled included, is marked as validated
        // by the cashier.
        if (statut != ventes::StatutVente::brouillon) {
            v.validatedBy = caissier.id;
            v.validatedByName = caissier.fullName();
        }
        v.statut = statut;
        return v;
    }

    // Declared before the clock, since members are initialised in this order and DateTime::local
    // needs the zone in force. 18:30 here is 17:30 UTC.
    ScopedTimeZone tz{"Africa/Brazzaville"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 12, 17, 18, 30));
    users::User caissier{.id = "caissier-1", .username = "awa", .firstName = "Awa", .lastName = "Diallo", .isAdmin = true};
    GatewayStandIn gateway;
    MessagingService messaging{MessagingService::Options{gateway.url(), "Pharmacie du Port", std::chrono::seconds(5)}};
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<tresorerie::TresorerieService> treso;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<ventes::CaisseNotices> notices;
    std::unique_ptr<ventes::CaisseService> caisse;
    std::unique_ptr<EmplacementSessionService> emplacements;
    std::unique_ptr<ventes::StockReservationService> reservation;
    std::unique_ptr<ventes::VentesService> ventesService;
    std::unique_ptr<ventes::CommandesService> commandes;
    int paiementNo = 0;
};

}  // namespace tavrin::testing
