#pragma once

#include <QWidget>

#include "features/clients/screens/client_detail_data.h"

class QScrollArea;

namespace tavrin::clients {

// "Historique": one card per transaction, newest first, with the lines,
// discount, total, loyalty points and payments of each sale.
class ClientDetailHistoriqueTab : public QWidget {
    Q_OBJECT
public:
    explicit ClientDetailHistoriqueTab(QWidget* parent = nullptr);
    void setData(const ClientDetailData& data);
    static QWidget* buildTransactionCard(const Transaction& t);

private:
    QScrollArea* scroll_;
};

}  // namespace tavrin::clients
