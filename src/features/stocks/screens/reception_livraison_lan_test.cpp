// The delivery reception of a client machine against the LAN server on
// loopback, through a proxy that can throw the server's answer away after
// the server applied the request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/screens/reception_livraison_screen.h"
#include "features/stocks/services/bon_reception_pdf_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"
#include "lan_lossy_proxy.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "features/stocks/services/stock_lan_test_fixture.h"

namespace tavrin::stocks::recep_lan_testing {
namespace {

using namespace tavrin::testing;
using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

// GoogleTest builds a new fixture object for each test, so each one starts with its own server
// depot. The client machine is made in the test body instead, because it needs the proxy's address
// and the server's credential from serveur.
class ReceptionLan : public ::testing::Test {
protected:
    using DepotServeur = tavrin::testing::stock_lan::DepotServeur;
    using PosteClient = tavrin::testing::stock_lan::PosteClient;
    static void SetUpTestSuite() {
        // The operations go into a shared registry instance, so one registration before the first
        // test serves the whole suite.
        registerStocksLanOperations(LanOperationRegistry::instance());
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
    }
    void attendre() {
        // One round may not be enough: an event delivered by processEvents can start another load,
        // which must then be waited for and have its own result delivered. Four rounds leave room
        // for such chains and still end.
        for (int i = 0; i < 4; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    void valider(ReceptionLivraisonScreen* s) {
        // The timer has to be running before validerReception is called: the confirmation is modal
        // and holds that call in an event loop of its own, where a timer can still fire and click
        // the button.
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [t] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                // Stopped before the click, so that no later tick presses a button in whatever
                // modal window comes next.
                t->stop();
                t->deleteLater();
                QTest::mouseClick(w->findChild<QPushButton*>("confirmationOk"), Qt::LeftButton);
            }
        });
        t->start();
        s->validerReception();
        attendre();
    }
    DepotServeur serveur;
};

TEST_F(ReceptionLan, AValidationRetriedAfterALostAnswerRecordsTheDeliveryOnce) {
    PosteClient p(serveur.proxy->url(), serveur.server->localCredential());
    ASSERT_TRUE(p.connected);
    EntrepotService entrepots(p.db);
    EmplacementService emplacements(p.db);
    PostedValueNotifier<int> refresh{0};
    // The request the screen opens on, read before any window shows.
    auto eb = *p.expressions.getById("eb1");
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    auto* s = new ReceptionLivraisonScreen(eb, {.stock = &p.stock,
                                                .entrepots = &entrepots,
                                                .emplacements = &emplacements,
                                                .bons = &BonReceptionPdfService::instance(),
                                                .refreshCounter = &refresh,
                                                .printer = [](auto&&...) {}});
    // Keeps each value given to the close callback, so that the last check proves both the value
    // and that there was a single call.
    std::vector<bool> fermetures;
    s->setOnClose([&](bool r) { fermetures.push_back(r); });
    pile.push(s);
    attendre();
    // The server applies the first validation but its answer never arrives.
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    valider(s);
    // The scenario proves nothing unless an answer was really lost. How often the client tries is
    // its own matter, so only a minimum is asked.
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    EXPECT_TRUE(MessageBar::of(&pile)->text().startsWith("Erreur: ")) << MessageBar::of(&pile)->text().toStdString();
    EXPECT_EQ(pile.top(), s) << "the screen stays for a retry";
    // The retry comes from the same screen object, with nothing re-entered between the two
    // attempts.
    valider(s);
    EXPECT_TRUE(qobject_cast<BonReceptionPreviewScreen*>(pile.top())) << "the retry meets the first result";
    // No line was sent elsewhere: the goods are received at the warehouse's default location.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", Emplacement::defaultIdFor("W1")), 10) << "one credit";
    // The other location still holds its 500, so the credit did not land there.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 500);
    // This count and the two below would go beyond 1 if the retry had been applied as a new
    // delivery.
    EXPECT_EQ(serveur.db.getExpressionBesoinById("eb1")->receptions.size(), 1u);
    EXPECT_EQ(serveur.db.getMouvementsStock().size(), 1u);
    EXPECT_EQ(serveur.db.getSequenceFacturation("BR"), 1) << "one number";
    // Going back from the preview closes the reception with true, although the first attempt
    // reported an error.
    QTest::mouseClick(pile.top()->findChild<QPushButton*>("receptionBack"), Qt::LeftButton);
    attendre();
    EXPECT_EQ(fermetures, std::vector<bool>{true});
}

}  // namespace
}  // namespace tavrin::stocks::recep_lan_testing
