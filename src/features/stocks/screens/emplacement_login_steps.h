#pragma once

#include <functional>

#include "core/screens/login_screen.h"

namespace tavrin {
class EmplacementSessionService;
class IsarDatabaseService;
}  // namespace tavrin

namespace tavrin::stocks {

// The sign-in's working-location steps for the login road: the location is
// set on the worker, or the choice of the point of sale takes the login's place.
struct EmplacementLoginStepsOptions {
    IsarDatabaseService* db = nullptr;             // null: the process-wide one
    EmplacementSessionService* session = nullptr;  // null: the process-wide one
    // Reloads the settings and answers the warehouse-management switch; null: the settings service's.
    std::function<bool()> gestionEntrepots{};
    // Handed to the choice screen for its own reads and store; null: a thread.
    LoginScreen::WorkerRunner worker{};
};
LoginScreen::LocationSteps emplacementLoginSteps(EmplacementLoginStepsOptions options = {});

}  // namespace tavrin::stocks
