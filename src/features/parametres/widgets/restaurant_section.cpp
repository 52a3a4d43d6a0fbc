/*
 * Builds a card with two switches and a number field over a working copy of the restaurant
 * settings. A control's callback changes the working copy first; a switch then redraws the
 * controls and saves at once, while the number field saves only on commit. Each save writes the
 * whole working copy into the general settings.
 */
#include "features/parametres/widgets/restaurant_section.h"

#include <QVBoxLayout>

#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

RestaurantSection::RestaurantSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // When the general settings cannot be read, the section opens on the defaults.
    working_ = g ? g->restaurant : ParametresRestaurant::defaut();

    column()->addWidget(new SectionHeader("Restaurant", "Paramètres du service en salle et à emporter"));
    auto* card = addCard("Gestion du restaurant", "restaurant", "restaurantCard");
    ventesExport_ = new ParamSwitch({.label = "Ventes à l'export", .value = working_.ventesExport, .onChanged = [this](bool v) {
                                         // The copy must change before redraw, which pushes it
                                         // back into the controls and would otherwise undo the
                                         // flip.
                                         working_.ventesExport = v;
                                         redraw();
                                         sauvegarder();
                                     }});
    ventesExport_->setObjectName("ventesExport");
    card->addWidget(ventesExport_);
    couverts_ = new ParamTextInput({.label = "Nombre de couverts",
                                    .value = QString::number(working_.nombreCouverts),
                                    .onChanged =
                                        [this](const QString& t) {
                                            // Text that does not parse keeps the previous number.
                                            // There is no redraw here, since it would rewrite the
                                            // field while the user is typing.
                                            if (auto n = parseSettingsInteger(t)) working_.nombreCouverts = *n;
                                        },
                                    .onCommit = [this] { sauvegarder(); },
                                    .keyboard = ParamTextInput::Keyboard::number});
    couverts_->setObjectName("nombreCouverts");
    card->addWidget(couverts_);
    venteEmporter_ = new ParamSwitch({.label = "Vente à emporter", .value = working_.venteEmporter, .onChanged = [this](bool v) {
                                          working_.venteEmporter = v;
                                          redraw();
                                          sauvegarder();
                                      }});
    venteEmporter_->setObjectName("venteEmporter");
    card->addWidget(venteEmporter_);
}

void RestaurantSection::redraw() {
    ventesExport_->setValue(working_.ventesExport);
    couverts_->setValue(QString::number(working_.nombreCouverts));
    venteEmporter_->setValue(working_.venteEmporter);
}

void RestaurantSection::sauvegarder() {
    const ParametresRestaurant record = working_;
    // Only the restaurant part is replaced. The record holds all three values, so flipping a
    // switch also stores a count typed but not yet committed.
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.restaurant = record; });
}

}  // namespace tavrin::parametres
