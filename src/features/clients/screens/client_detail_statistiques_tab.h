#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include "core/responsive/device_type.h"
#include "features/clients/screens/client_detail_data.h"

class QScrollArea;

namespace tavrin::clients {

// The figures of "Statistiques".
struct ClientDetailStatistiques {
    double montantTotal = 0;  // the sales and validated invoices (Transaction::achat)
    int nombreTotal = 0;      // every transaction, quotes included
    double moyenne = 0;       // montantTotal per purchase; 0 without any
    // Paid sales after their global discount, and paid invoices that are not
    // one of those sales (an invoice numbered as a sale's reference is the
    // same purchase): quotes never count.
    double montantPaye = 0;
    struct Part {
        QString cle;  // the kind ("vente", "facture", "devis") or the status label
        int nombre = 0;
        double pourcentage = 0;
    };
    std::vector<Part> parType;    // in order of first occurrence
    std::vector<Part> parStatut;  // in order of first occurrence
    // The five articles bought most (whole quantities added per name), largest first.
    std::vector<std::pair<QString, long long>> articles;
    bool aDesLignes = false;
};
ClientDetailStatistiques clientDetailStatistiques(const ClientDetailData& d);
// "1 (33,3%)"
QString clientDetailPartTexte(const ClientDetailStatistiques::Part& p);

// "Statistiques": four figures, the split by kind and by status, and the
// articles bought most.
class ClientDetailStatistiquesTab : public QWidget {
    Q_OBJECT
public:
    explicit ClientDetailStatistiquesTab(QWidget* parent = nullptr);
    void setData(const ClientDetailData& data, DeviceType device);

private:
    QScrollArea* scroll_;
};

}  // namespace tavrin::clients
