#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/responsive/device_type.h"
#include "core/widgets/commentaire_thread.h"
#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/screens/client_detail_data.h"

class QScrollArea;
class QVBoxLayout;

namespace tavrin::clients {

// Texts of the information tab, from the client as it was passed in.
using ClientDetailPaires = std::vector<std::pair<QString, QString>>;
// A custom value as its definition's kind says (none: by the value's kind).
QString clientDetailFormatCustomValue(const ValeurChamp& v, const ChampPersonnalise* definition);
QString clientDetailFormatPercentValue(const ValeurChamp& v);
QString clientDetailFormatMontantValue(const ValeurChamp& v);
std::optional<DateTime> clientDetailParseDateValue(const ValeurChamp& v);
// The ordinary custom values that have a text, labelled and ordered by their definitions.
ClientDetailPaires clientDetailChampsVisibles(const Client& c, const std::vector<ChampPersonnalise>& champs);
ClientDetailPaires clientDetailEmails(const Client& c);
ClientDetailPaires clientDetailTelephones(const Client& c);
ClientDetailPaires clientDetailAdresses(const Client& c);
std::optional<QString> clientDetailRemiseIndividuelle(const Client& c);

// "Infos": the overview card with its four chips, the contact, address and
// discount cards, the comments and the timeline of the account movements.
class ClientDetailInfoTab : public QWidget {
    Q_OBJECT
public:
    ClientDetailInfoTab(Client client, std::vector<ChampPersonnalise> champs, CommentaireThreadServices comments,
                        QWidget* parent = nullptr);

    void setData(const ClientDetailData& data, DeviceType device);
    void selectOverview(int index);
    int selectedOverview() const { return selectedOverview_; }
    CommentaireThread* commentaires() const { return thread_; }

private:
    void rebuild();
    QWidget* buildOverview();
    QWidget* buildOverviewRows();
    QWidget* buildTimeline();

    Client client_;
    std::vector<ChampPersonnalise> champs_;
    const ClientDetailData* data_ = nullptr;
    ClientDetailData empty_;
    DeviceType device_ = DeviceType::desktop;
    int selectedOverview_ = 0;
    CommentaireThread* thread_;
    QScrollArea* scroll_;
    QWidget* overviewRows_ = nullptr;
    QVBoxLayout* overviewLayout_ = nullptr;
};

}  // namespace tavrin::clients
