#pragma once

#include <vector>

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Matériel": how this till is named and which peripherals it declares.
// The values are declarations for the whole site; nothing drives a device.
class MaterielSection : public ParametresSection {
    Q_OBJECT
public:
    explicit MaterielSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresMateriel& working() const { return working_; }

private:
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    ParametresMateriel working_;
    ParamTextInput* code_;
    ParamTextInput* nom_;
    ParamTextInput* os_;
    std::vector<std::pair<ParamSwitch*, bool ParametresMateriel::*>> switches_;
};

}  // namespace tavrin::parametres
