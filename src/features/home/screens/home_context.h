#pragma once

#include <functional>

#include "core/repository/posted_value_notifier.h"

namespace tavrin {
class AppTerminologyService;
class IsarDatabaseService;
class ModuleScreenRegistry;
class Preferences;
namespace users {
class UserService;
}
namespace parametres {
class ParametresService;
}
}  // namespace tavrin

namespace tavrin::home {

struct FigureSources;

// What the two home pages work with. The application's pages take the
// process-wide services; tests give their own.
struct HomeContext {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    parametres::ParametresService* parametres = nullptr;
    Preferences* preferences = nullptr;
    AppTerminologyService* terminology = nullptr;
    const ModuleScreenRegistry* screens = nullptr;
    const FigureSources* sources = nullptr;
    // Every tick reruns the page's whole load; null: no refresh.
    PostedValueNotifier<int>* refreshCounter = nullptr;
    // Runs blocking work off the main thread; the pages post the outcome back.
    std::function<void(std::function<void()>)> worker;
};

HomeContext processHomeContext();

}  // namespace tavrin::home
