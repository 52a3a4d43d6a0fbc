/*
 * Builds the function the login runs for a signed-in user: it resolves the services, lets
 * EmplacementConnexion do the work and returns either nothing or a factory for the choice screen.
 * Null options are resolved at each sign-in, not when the function is built.
 */
#include "features/stocks/screens/emplacement_login_steps.h"

#include "core/database/isar_database_service_native.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/screens/emplacement_selection_screen.h"
#include "features/stocks/services/emplacement_connexion.h"
#include "features/stocks/services/emplacement_session_service.h"

namespace tavrin::stocks {

LoginScreen::LocationSteps emplacementLoginSteps(EmplacementLoginStepsOptions options) {
    return [options](const users::User& user) -> LoginScreen::LocationChoiceScreen {
        IsarDatabaseService& db = options.db ? *options.db : IsarDatabaseService::instance();
        EmplacementSessionService& session =
            options.session ? *options.session : EmplacementSessionService::instance();
        auto gestion = options.gestionEntrepots ? options.gestionEntrepots : [] {
            auto& settings = parametres::ParametresService::instance();
            settings.initialize();
            const auto g = settings.parametresGeneraux();
            // Missing settings count as switched off.
            return g && g->stocks.gestionEntrepots;
        };
        EmplacementConnexion steps({.db = db, .session = session, .gestionEntrepots = gestion});
        auto aChoisir = steps.naviguerVersApp(user);
        // An empty function means there is no choice to show.
        if (!aChoisir) return {};
        // The factory runs after this call has returned, so it keeps its own copies of the user
        // and the warehouses.
        return [options, user, entrepots = std::move(*aChoisir)](std::function<void()> openNext) -> QWidget* {
            return new EmplacementSelectionScreen({.user = user,
                                                   .entrepots = entrepots,
                                                   .openNext = std::move(openNext),
                                                   .db = options.db,
                                                   .session = options.session,
                                                   .worker = options.worker});
        };
    };
}

}  // namespace tavrin::stocks
