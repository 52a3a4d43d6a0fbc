/*
 * Declares a settings section that edits its own copy of the restaurant record and saves it
 * through the given service.
 */
#pragma once

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Restaurant": dining-room and take-away options.
class RestaurantSection : public ParametresSection {
    Q_OBJECT
public:
    explicit RestaurantSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresRestaurant& working() const { return working_; }

private:
    void sauvegarder();
    void redraw();

    // Held by reference, so the service has to outlive the section.
    ParametresService& service_;
    ParametresRestaurant working_;
    ParamSwitch* ventesExport_;
    ParamTextInput* couverts_;
    ParamSwitch* venteEmporter_;
};

}  // namespace tavrin::parametres
