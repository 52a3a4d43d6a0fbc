#pragma once

#include <vector>

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;

// "Données & Export": the data-generation and export switches.
class DonneesExportSection : public ParametresSection {
    Q_OBJECT
public:
    explicit DonneesExportSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresDonneesExport& working() const { return working_; }

private:
    void sauvegarder();

    ParametresService& service_;
    ParametresDonneesExport working_;
    std::vector<std::pair<ParamSwitch*, bool ParametresDonneesExport::*>> switches_;
};

}  // namespace tavrin::parametres
