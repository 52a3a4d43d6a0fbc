#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class EmplacementSessionService;
}  // namespace tavrin

namespace tavrin::stocks {

// The working location chosen right after sign-in. Every step may read over
// the LAN: callers run it away from the main thread.
class EmplacementConnexion {
public:
    struct Options {
        IsarDatabaseService& db;
        EmplacementSessionService& session;
        // Reloads the settings and answers the warehouse-management switch
        // (absent settings: off).
        std::function<bool()> gestionEntrepots;
    };
    explicit EmplacementConnexion(Options options) : options_(std::move(options)) {}

    // Sets the working location, or, when the user may work at two or more
    // active points of sale, answers every accessible warehouse for the
    // user to choose among.
    std::optional<std::vector<Entrepot>> naviguerVersApp(const users::User& user);
    // The first active warehouse's location; nothing without one.
    void selectionnerEmplacementDefaultEntrepot(const std::string& userId);
    void selectionnerEmplacementDeEntrepot(const std::string& userId, const std::string& entrepotId);

    // The first active default location, else the first active one, in the
    // order given; none without an active location.
    static std::optional<Emplacement> emplacementDeTravail(const std::vector<Emplacement>& lieux);

private:
    Options options_;
};

}  // namespace tavrin::stocks
