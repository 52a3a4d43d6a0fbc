#pragma once

#include <QWidget>

#include <vector>

#include "features/parametres/models/parametres_ventes.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::parametres {
class ParametresService;
}
namespace tavrin::users {
class UserService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::tresorerie {

struct ModesPaiementServices {
    parametres::ParametresService* parametres = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// The payment modes offered at the point of sale, switched on and off,
// added and deleted; each change saves the general settings at once with
// only this list replaced. Point-of-sale settings are the administrators':
// others see the list with its controls disabled.
class ModesPaiementScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModesPaiementScreen(ModesPaiementServices services = {}, QWidget* parent = nullptr);
    ~ModesPaiementScreen() override;

    const std::vector<parametres::ModePaiementConfig>& modes() const { return modes_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool peutModifier() const { return peutModifier_; }

    void loadData();
    void toggleMode(int index);
    void supprimerMode(int index);
    // Opens the add dialog ("dialogAjouterMode").
    void ajouterMode();
    void ajouter(const std::string& nom, ventes::TypePaiement type);

private:
    bool regleDernierActif(int index);
    void sauvegarder();
    void redraw();

    ModesPaiementServices services_;
    std::vector<parametres::ModePaiementConfig> modes_;
    bool loading_ = true;
    bool saving_ = false;
    bool peutModifier_ = false;

    Subscription refresh_;
    ventes::LatestLoad* save_;
    QLabel* subtitle_ = nullptr;
    QWidget* spinner_;
    QPushButton* nouveau_;
    QStackedWidget* body_;
    QVBoxLayout* rows_;
    QPushButton* ajouterVide_;
};

// The symbol and label of a payment type: "💵" "Espèces", ...
QString mpSymbole(ventes::TypePaiement type);
QString mpLibelle(ventes::TypePaiement type);

}  // namespace tavrin::tresorerie
