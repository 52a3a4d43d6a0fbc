#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/clients/screens/client_detail_data.h"

class QDialog;
class QScrollArea;

namespace tavrin::clients {

// "EEEE dd MMMM yyyy" in French, from a fixed table of day and month names
// (the system's locale data may lack them): "dimanche 01 mars 2026".
QString clientDetailJourTexte(const DateTime& d);

// "Calendrier": the client's activities day by day, earliest day first, and
// the way to add one through the activity form.
class ClientDetailCalendrierTab : public QWidget {
    Q_OBJECT
public:
    ClientDetailCalendrierTab(Client client, ClientDetailServices services, QWidget* parent = nullptr);
    void setData(const ClientDetailData& data);
    // Runs once an activity was stored through the form.
    void setOnAdded(std::function<void()> fn) { onAdded_ = std::move(fn); }
    void ouvrirAjout();
    QDialog* ajoutOuvert() const { return ajout_.data(); }

private:
    Client client_;
    ClientDetailServices services_;
    std::function<void()> onAdded_;
    QPointer<QDialog> ajout_;
    QScrollArea* scroll_;
};

}  // namespace tavrin::clients
