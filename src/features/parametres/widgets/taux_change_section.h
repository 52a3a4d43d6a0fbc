#pragma once

#include <QString>

#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamDropdown;
class ParamSwitch;
class ParamTextInput;

// "Taux de Change": the main currency (kept in the identity), two further
// currencies with their rates, and the decimals of amounts.
class TauxChangeSection : public ParametresSection {
    Q_OBJECT
public:
    explicit TauxChangeSection(ParametresService& service, QWidget* parent = nullptr);
    QString devisePrincipale() const { return devisePrincipale_; }
    double tauxDevise2() const { return tauxDevise2_; }
    ParamDropdown* deviseList() const { return deviseList_; }

private:
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    QString devisePrincipale_;
    QString devise2_;
    double tauxDevise2_ = 0;
    QString devise3_;
    double tauxDevise3_ = 0;
    bool afficherDecimales_ = false;
    ParamDropdown* deviseList_;
    ParamTextInput* devise2Input_;
    ParamTextInput* taux2Input_;
    ParamTextInput* devise3Input_;
    ParamTextInput* taux3Input_;
    ParamSwitch* decimales_;
};

}  // namespace tavrin::parametres
