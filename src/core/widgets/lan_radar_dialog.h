#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/services/lan_discovery_service.h"
#include "platform/subscription.h"

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace tavrin {

// The radar: halo, rings, the turning sweep and one blip per server heard.
class RadarPainter : public QWidget {
    Q_OBJECT
public:
    explicit RadarPainter(QWidget* parent = nullptr);

    void setSweepAngle(qreal radians);
    void setPulse(qreal pulse);
    void setServerCount(std::size_t count);
    std::size_t serverCount() const { return servers_; }

    // Where the blips of `count` servers sit in a radar of this radius around
    // `centre`: drawn from a generator seeded anew with 42, so the n-th
    // server keeps its place whatever follows it.
    static std::vector<QPointF> blipCentres(std::size_t count, qreal radius, QPointF centre);
    // The blips of the current servers in this widget.
    std::vector<QPointF> blipCentres() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal sweepAngle_ = 0;
    qreal pulse_ = 0;
    std::size_t servers_ = 0;
};

// Three dots; the bright one steps from left to right once a second.
class ScanDots : public QWidget {
    Q_OBJECT
public:
    explicit ScanDots(QWidget* parent = nullptr);
    void setSweep(qreal sweep);
    int brightDot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal sweep_ = 0;
};

// One server heard: its name over its address, and "Se connecter"; a click,
// Enter or Space chooses it.
class ServerCard : public QWidget {
    Q_OBJECT
public:
    explicit ServerCard(QWidget* parent = nullptr);
    void setServer(const LanServerInfo& server);
    const LanServerInfo& server() const { return server_; }
    bool isHovered() const { return hovered_; }

signals:
    void selected(const LanServerInfo& server);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovered(bool hovered);

    LanServerInfo server_;
    bool hovered_ = false;
    qreal hoverAmount_ = 0;
    QVariantAnimation* hoverAnimation_;
    QLabel* name_;
    QLabel* address_;
    QLabel* connect_;
};

// The choice of the site's server among those heard on the LAN, over a dark
// barrier. It listens while it is open and stops the listener when it
// closes, whatever the cause; a card closes it with its server.
class LanRadarDialog : public QDialog {
    Q_OBJECT
public:
    explicit LanRadarDialog(LanDiscoveryService& discovery, QWidget* parent = nullptr);
    ~LanRadarDialog() override;

    // "Analyse du réseau local", or "N serveur(s) TavrinERP détecté(s)".
    static QString statusText(std::size_t servers);
    std::optional<LanServerInfo> chosenServer() const { return chosen_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showServers(const std::vector<LanServerInfo>& servers);
    void onPulse(qreal pulse);
    void stopAll();

    LanDiscoveryService& discovery_;
    QVariantAnimation* sweepCtrl_;
    QVariantAnimation* pulseCtrl_;
    QWidget* panel_;
    QWidget* topIcon_;
    ScanDots* scanDots_;
    QLabel* status_;
    RadarPainter* radar_;
    QWidget* emptyNote_;
    QWidget* serverList_;
    QVBoxLayout* cardsLayout_;
    std::vector<ServerCard*> cards_;
    Subscription serversSubscription_;
    std::optional<LanServerInfo> chosen_;
    qreal pulse_ = 0;
    bool listening_ = false;
};

// Shows the dialog modally; the server chosen, or none when it was closed.
std::optional<LanServerInfo> showLanRadarDialog(QWidget* parent,
                                                LanDiscoveryService& discovery = LanDiscoveryService::instance());

}  // namespace tavrin
