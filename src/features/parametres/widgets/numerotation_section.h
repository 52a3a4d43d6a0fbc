/*
 * Declares a section whose controls edit a local copy of the numbering, which is saved as a whole.
 */
#pragma once

#include <array>

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Numérotation": prefix, counter and yearly reset of four kinds of document.
class NumerotationSection : public ParametresSection {
    Q_OBJECT
public:
    explicit NumerotationSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresNumerotation& working() const { return working_; }

private:
    struct Kind {
        // Picks the record inside working_ that this row's three controls read and write.
        ConfigNumerotation ParametresNumerotation::*field;
        ParamTextInput* prefixe = nullptr;
        ParamTextInput* compteur = nullptr;
        ParamSwitch* reinitialisation = nullptr;
    };
    void sauvegarder();
    void redraw();

    // Held by reference, so the service must outlive the section.
    ParametresService& service_;
    ParametresNumerotation working_;
    std::array<Kind, 4> kinds_;
};

}  // namespace tavrin::parametres
