#pragma once

#include "features/parametres/widgets/parametres_section.h"

class QLabel;

namespace tavrin::parametres {

class ParamSwitch;

// "Comptabilité": the accounting module's switch, copied onto the module list.
class ComptabiliteSection : public ParametresSection {
    Q_OBJECT
public:
    explicit ComptabiliteSection(ParametresService& service, QWidget* parent = nullptr);
    bool comptabiliteActive() const { return active_; }

private:
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    bool active_ = true;
    ParamSwitch* switch_;
    QLabel* status_;
};

}  // namespace tavrin::parametres
