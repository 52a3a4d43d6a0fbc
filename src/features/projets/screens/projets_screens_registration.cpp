/*
 * Connects the projects list to the pages it opens and makes the list itself available by its id.
 * An opener builds its page and hands it to facturation::openPage with the callback to run on
 * closing. The openers are state shared by the lists, so they must be set before a list opens one
 * of these pages. The form alone reports whether it saved; the others report only that they
 * closed.
 */
#include "features/projets/screens/projets_screens_registration.h"

#include <QPointer>

#include "core/screens/module_screen_registry.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/equipes_projets_screen.h"
#include "features/projets/screens/projet_detail_screen.h"
#include "features/projets/screens/projet_form_screen.h"
#include "features/projets/screens/projets_screen.h"
#include "features/projets/screens/statuts_projets_screen.h"

namespace tavrin::projets {

void registerProjetsScreens(ModuleScreenRegistry& registry) {
    auto& o = ProjetsScreen::openers();
    o.form = [](QWidget* from, const std::optional<Projet>& projet, const std::vector<ProjetStatut>& statuts,
                std::function<void(bool)> closed) {
        auto* form = new ProjetFormScreen(projet, statuts);
        // The page tells its answer as it ends; the back arrow answers false.
        auto answered = std::make_shared<bool>(false);
        // ProjetFormScreen answers before it closes, so the flag is already true when the closing
        // callback runs. Without it, a save would report true and then false. The flag is shared
        // because both callbacks outlive this call.
        form->onFinished = [closed, answered](bool saved) {
            *answered = true;
            if (closed) closed(saved);
        };
        facturation::openPage(from, form, [closed, answered] {
            if (!*answered && closed) closed(false);
        });
    };
    o.detail = [](QWidget* from, const std::string& projetId, std::function<void()> closed) {
        facturation::openPage(from, new ProjetDetailScreen(projetId), std::move(closed));
    };
    o.equipes = [](QWidget* from, std::function<void()> closed) {
        facturation::openPage(from, new EquipesProjetsScreen, std::move(closed));
    };
    o.statuts = [](QWidget* from, std::function<void()> closed) {
        facturation::openPage(from, new StatutsProjetsScreen, std::move(closed));
    };
    registry.add({.screenId = "ProjetsScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ProjetsScreen; },
                  .settingsModuleCode = "projets"});
}

}  // namespace tavrin::projets
