#pragma once

#include <QWidget>

#include <vector>

#include "features/clients/screens/client_detail_data.h"

class QScrollArea;
class QVBoxLayout;

namespace tavrin::clients {

// "Historique": one card per transaction, newest first, with the lines,
// discount, total, loyalty points and payments of each sale.
class ClientDetailHistoriqueTab : public QWidget {
    Q_OBJECT
public:
    explicit ClientDetailHistoriqueTab(QWidget* parent = nullptr);
    void setData(const ClientDetailData& data);
    static QWidget* buildTransactionCard(const Transaction& t);
    // Cards are built a page at a time as the list scrolls down, so a client
    // with thousands of transactions opens the tab at once.
    static constexpr int kCartesParPage = 40;
    int cartesConstruites() const { return construites_; }
    void construireSuite();

private:
    QScrollArea* scroll_;
    std::vector<Transaction> transactions_;
    int construites_ = 0;
    QVBoxLayout* cartes_ = nullptr;
};

}  // namespace tavrin::clients
