/*
 * Exercises the discovery dialog end to end: beacons travel as real UDP datagrams to a loopback
 * service, and the dialog's labels, cards and radar blips are read back through object names. Time
 * and the main-thread queue are manual, so a list reaches the dialog when a test drains the
 * dispatcher, and a silent server ages when the clock is advanced. The dialogs borrow the
 * fixture's service: showing one starts the listener, closing it stops the listener.
 */
#include "core/widgets/lan_radar_dialog.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "loopback_udp.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

// A real listener on loopback behind the dialog; the lists it publishes reach
// the dialog when the test drains the main-thread dispatcher.
class LanRadarDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<ManualClock>();
        Clock::setInstance(clock);
        main = std::make_shared<ManualDispatcher>();
        Dispatcher::setMain(main);
        port = testing::freeUdpPort();
        discovery = std::make_unique<LanDiscoveryService>(
            LanDiscoveryService::Options{.port = port, .listenAddress = "127.0.0.1"});
    }
    void TearDown() override {
        // The service goes first, while the manual clock and dispatcher are still installed; the
        // drain then runs what is left in the queue before both are withdrawn.
        discovery.reset();
        main->drain();
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    void beacon(const std::string& machineId, const std::string& name) {
        // The counter is raised while the beacon is built, so the first beacon carries last octet
        // 1 and the wait below expects 1 datagram. A failed ASSERT leaves this helper but not the
        // calling test.
        testing::sendUdpDatagram(port,
                                 LanDiscoveryService::encodeBeacon("192.168.1." + std::to_string(++heard), 8080,
                                                                   name, machineId));
        ASSERT_TRUE(discovery->waitForDatagrams(static_cast<std::uint64_t>(heard), 5s));
        main->drain();
    }
    static QString text(const LanRadarDialog& d, const char* name) {
        return d.findChild<QLabel*>(name)->text();
    }
    static std::vector<ServerCard*> cards(const LanRadarDialog& d) {
        std::vector<ServerCard*> out;
        // findChildren returns hidden cards as well, so a size check shows that a dropped server's
        // card has left the tree rather than been hidden.
        for (auto* c : d.findChildren<ServerCard*>()) out.push_back(c);
        return out;
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualDispatcher> main;
    int port = 0;
    // Beacons sent so far: both the last octet of the next sender's address and the datagram total
    // to wait for, so it must go up by one per datagram.
    int heard = 0;
    std::unique_ptr<LanDiscoveryService> discovery;
};

TEST_F(LanRadarDialogTest, StatusTextsTakeThePluralFromTwoServers) {
    // Zero has a sentence of its own instead of a count; from 2 on, noun and participle both take
    // the plural.
    EXPECT_EQ(LanRadarDialog::statusText(0), "Analyse du réseau local");
    EXPECT_EQ(LanRadarDialog::statusText(1), "1 serveur TavrinERP détecté");
    EXPECT_EQ(LanRadarDialog::statusText(2), "2 serveurs TavrinERP détectés");
    EXPECT_EQ(LanRadarDialog::statusText(12), "12 serveurs TavrinERP détectés");
}

TEST_F(LanRadarDialogTest, FollowsTheServersHeardAndKeepsEachBlipInPlace) {
    LanRadarDialog dialog(*discovery);
    dialog.show();
    EXPECT_TRUE(discovery->isListening());
    auto* radar = dialog.findChild<RadarPainter*>("radar");
    EXPECT_EQ(text(dialog, "status"), "Analyse du réseau local");
    EXPECT_TRUE(dialog.findChild<QWidget*>("emptyNote")->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>("serverList")->isVisible());
    EXPECT_EQ(text(dialog, "emptyNoteText"),
              "Assurez-vous que le mode Serveur est activé\nsur la machine principale du réseau.");
    EXPECT_EQ(radar->serverCount(), 0u);
    dialog.grab().save("/tmp/lan-radar-dialog-empty.png");

    beacon("m-1", "caisse-centrale");
    EXPECT_EQ(text(dialog, "status"), "1 serveur TavrinERP détecté");
    EXPECT_FALSE(dialog.findChild<QWidget*>("emptyNote")->isVisible());
    EXPECT_EQ(text(dialog, "serversHeading"), "SERVEURS DISPONIBLES");
    ASSERT_EQ(radar->blipCentres().size(), 1u);
    const QPointF first = radar->blipCentres()[0];

    beacon("m-2", "bureau");
    EXPECT_EQ(text(dialog, "status"), "2 serveurs TavrinERP détectés");
    ASSERT_EQ(radar->blipCentres().size(), 2u);
    EXPECT_EQ(radar->blipCentres()[0], first) << "the first blip keeps its place";
    // Blips stay in a ring around the widget's centre. With a width of 208, r is 208 / 2 - 4 =
    // 100, so a blip lies 28 to 76 from the centre; the 1e-9 absorbs floating-point rounding.
    const QPointF centre(radar->width() / 2.0, radar->height() / 2.0);
    for (const QPointF& b : radar->blipCentres()) {
        const qreal d = std::hypot(b.x() - centre.x(), b.y() - centre.y());
        const qreal r = radar->width() / 2.0 - 4;
        EXPECT_GE(d, 0.28 * r - 1e-9);
        EXPECT_LE(d, 0.76 * r + 1e-9);
    }
    auto shown = cards(dialog);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->findChild<QLabel*>("serverName")->text(), "caisse-centrale");
    // The card shows the name with the port; the numeric address appears in the chosen server's
    // url, checked further down.
    EXPECT_EQ(shown[0]->findChild<QLabel*>("serverAddress")->text(), "caisse-centrale:8080");
    EXPECT_EQ(shown[1]->findChild<QLabel*>("serverName")->text(), "bureau");
    EXPECT_TRUE(shown[1]->isVisible());
    dialog.grab().save("/tmp/lan-radar-dialog.png");

    // A server heard again keeps its card; the silent one goes after 8 s.
    clock->advance(5s);
    beacon("m-2", "bureau");
    clock->advance(4s);  // the 9 s sweep: m-1 heard 9 s ago
    main->drain();
    EXPECT_EQ(text(dialog, "status"), "1 serveur TavrinERP détecté");
    // Fetched again because the earlier list still points to m-1's card, which the sweep has
    // removed.
    shown = cards(dialog);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->server().machineId, "m-2");
    EXPECT_EQ(radar->blipCentres()[0], first) << "the remaining server takes the first place";

    // Choosing the card closes with its server and stops the listener.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent straight to the card, so the hover state does not depend on where the real pointer is.
    QApplication::sendEvent(shown[0], &enter);
    EXPECT_TRUE(shown[0]->isHovered());
    QTest::mouseClick(shown[0], Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.chosenServer().has_value());
    // The third beacon came from last octet 3 under the same machine id, so the address last heard
    // replaces the earlier 2.
    EXPECT_EQ(dialog.chosenServer()->url(), "http://192.168.1.3:8080");
    EXPECT_FALSE(discovery->isListening());
    // The service forgets its servers on closing, yet the dialog still holds the chosen one.
    EXPECT_TRUE(discovery->servers().empty());
}

// Any device on the network may send a beacon: its name is text, never markup.
TEST_F(LanRadarDialogTest, ABeaconsNameIsShownAsPlainText) {
    LanRadarDialog dialog(*discovery);
    dialog.show();
    const std::string spoofed = R"(<b>Serveur</b><img src="http://192.168.1.66/x.png">)";
    beacon("m-x", spoofed);
    const auto shown = cards(dialog);
    ASSERT_EQ(shown.size(), 1u);
    for (const char* label : {"serverName", "serverAddress"}) {
        auto* l = shown[0]->findChild<QLabel*>(label);
        // QLabel::text() returns the raw string whatever the format, so the text comparison below
        // would pass even if the tags were rendered. The format check is what proves they are not.
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << label;
    }
    EXPECT_EQ(shown[0]->findChild<QLabel*>("serverName")->text().toStdString(), spoofed);
}

TEST_F(LanRadarDialogTest, TheBarrierTheCloseButtonAndEscapeCloseWithoutAServer) {
    for (const std::string how : {"barrier", "close", "escape"}) {
        LanRadarDialog dialog(*discovery);
        dialog.resize(800, 900);
        dialog.show();
        beacon("m-" + how, "poste");
        // One card in each round also shows that the server of the round before is not carried
        // over.
        ASSERT_EQ(cards(dialog).size(), 1u);
        if (how == "barrier")
            QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else if (how == "close")
            QTest::mouseClick(dialog.findChild<QToolButton*>("closeButton"), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        // Rejected is 0, also the result of a QDialog that was never closed; the stopped listener
        // is what shows that the gesture had its effect.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << how;
        EXPECT_FALSE(dialog.chosenServer().has_value()) << how;
        EXPECT_FALSE(discovery->isListening()) << how;
        // The next round opens a new dialog, and its beacon is awaited as datagram 1 again.
        heard = 0;
    }
}

}  // namespace
}  // namespace tavrin
