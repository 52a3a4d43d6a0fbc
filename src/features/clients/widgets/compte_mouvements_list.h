#pragma once

#include <QStackedWidget>

#include <vector>

#include "features/clients/models/mouvement_compte_client.h"

class QListView;

namespace tavrin::clients {

class CompteMouvementsModel;

// A client's account movements, newest first as given: one painted tile per
// movement (origin badge, title, note, date, signed amount in green or red,
// balance after), or "Aucun mouvement" when there are none. The client
// account screen and the client file's account tab both show this list.
class CompteMouvementsList : public QStackedWidget {
    Q_OBJECT
public:
    explicit CompteMouvementsList(QWidget* parent = nullptr);
    void setMouvements(std::vector<MouvementCompteClient> mouvements);
    // The tiles' texts as painted, one line per movement: title, note, date, amount, balance.
    QStringList shownTexts() const;
    QListView* view() const { return vue_; }

private:
    QListView* vue_;
    CompteMouvementsModel* model_;
};

}  // namespace tavrin::clients
