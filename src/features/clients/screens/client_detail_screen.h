#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/responsive/device_type.h"
#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/screens/client_detail_data.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace tavrin {
class CommentaireThread;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::clients {

class ClientDetailCompteTab;
class ClientDetailInfoTab;
class ClientDetailFacturationTab;
class ClientDetailMessagerieTab;
class ClientDetailCalendrierTab;
class ClientDetailHistoriqueTab;
class ClientDetailStatistiquesTab;

// The client file: everything known about one client in seven tabs ("Infos",
// "Facturation", "Messagerie", "Calendrier", "Historique", "Statistiques",
// "Compte"). Loads on a worker, at opening and at each change of the data
// repository's refresh counter; a reload keeps the tabs on the previous data
// until its result is in, and a result overtaken by a newer load is dropped.
// The header and the information tab show the client as it was passed in.
class ClientDetailScreen : public QWidget {
    Q_OBJECT
public:
    enum Onglet { infos, facturation, messagerie, calendrier, historique, statistiques, compte };

    // `onClosed(true)` when the client was edited through the file (the
    // opener reloads), `onClosed(false)` when the user simply went back.
    ClientDetailScreen(Client client, std::vector<ChampPersonnalise> champs = {}, ClientDetailServices services = {},
                       std::function<void(bool reload)> onClosed = {}, QWidget* parent = nullptr);
    ~ClientDetailScreen() override;

    const Client& client() const { return client_; }
    // The client as last re-read, else the one passed in.
    const Client& clientFresh() const { return data_.freshClient ? *data_.freshClient : client_; }
    const ClientDetailData& data() const { return data_; }
    bool isLoading() const { return isLoading_; }
    bool canEdit() const { return canEdit_; }
    bool canSendMessage() const { return canSendMessage_; }
    int loads() const { return loads_; }

    void loadData();
    void selectTab(Onglet o);
    Onglet currentTab() const;
    void editClient();
    // Closes the file; the opener reloads when `reload`.
    void closeFile(bool reload);

    ClientDetailInfoTab* infoTab() const { return info_; }
    ClientDetailFacturationTab* facturationTab() const { return facturation_; }
    ClientDetailMessagerieTab* messagerieTab() const { return messagerie_; }
    ClientDetailCalendrierTab* calendrierTab() const { return calendrier_; }
    ClientDetailHistoriqueTab* historiqueTab() const { return historique_; }
    ClientDetailStatistiquesTab* statistiquesTab() const { return statistiques_; }
    ClientDetailCompteTab* compteTab() const { return compte_; }
    CommentaireThread* commentaires() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void loadPermissions();
    void redraw();
    void refreshHeader();
    void showError(const QString& text);

    Client client_;
    std::vector<ChampPersonnalise> champs_;
    ClientDetailServices services_;
    std::function<void(bool)> onClosed_;
    ClientDetailData data_;
    bool isLoading_ = true;
    bool canEdit_ = false;
    bool canSendMessage_ = false;
    bool closing_ = false;
    int loads_ = 0;
    DeviceType device_ = DeviceType::desktop;
    Subscription refreshSub_;
    Subscription terminologySub_;
    std::unique_ptr<ventes::LatestLoad> load_;

    QLabel* titre_;
    QPushButton* modifier_;
    QLabel* avatar_;
    QLabel* nom_;
    QWidget* badges_;
    QLabel* nbVentes_;
    QLabel* totalAchats_;
    QLabel* nbActivites_;
    QStackedWidget* corps_;  // the loading view, or the tab bar over the tabs
    QTabBar* tabBar_;
    QStackedWidget* pages_;
    ClientDetailInfoTab* info_;
    ClientDetailFacturationTab* facturation_;
    ClientDetailMessagerieTab* messagerie_;
    ClientDetailCalendrierTab* calendrier_;
    ClientDetailHistoriqueTab* historique_;
    ClientDetailStatistiquesTab* statistiques_;
    ClientDetailCompteTab* compte_;
};

}  // namespace tavrin::clients
