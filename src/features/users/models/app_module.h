#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/parametres/models/parametres_modules.h"
#include "platform/json.h"

namespace tavrin::users {

// One grantable feature of a module. Its key only means something together
// with the module code ("creer" is a feature of several modules).
struct ModuleFeature {
    std::string key{};
    std::string label{};
    std::string description{};
    std::string icon{};  // icon name, shown beside the label

    bool operator==(const ModuleFeature&) const = default;
};

// A module as offered to the permission editor. Permissions are keyed by code.
struct AppModule {
    std::string id{};
    std::string name{};
    std::string code{};
    std::string description{};
    std::string icon{};  // icon name of the icon set
    std::uint32_t colorValue = 0xFF006699;  // ARGB
    bool requiresCreate = true;
    bool requiresRead = true;
    bool requiresUpdate = true;
    bool requiresDelete = true;  // the module offers a delete feature
    std::vector<ModuleFeature> features{};  // empty: no feature table row

    // The modules offered for permissions, derived from the loaded module
    // settings (those of a fresh installation when there are none, no
    // module in them, or they cannot be read): the active modules in order ("crm" expands
    // into its seven sub-modules), then "analytiques", "tpe" and
    // "chat_interne" when missing. A code active twice is listed twice.
    static std::vector<AppModule> getAvailableModules(const std::optional<parametres::ParametresModules>& settings);
    // The code's row of the feature table, else consulter, creer, modifier
    // and, unless the module has no delete feature, supprimer.
    static std::vector<ModuleFeature> getFeaturesForModule(std::string_view code);

    // Colour, icon and delete feature of a module code, from the catalogue
    // (0xFF006699, the grid icon and true for a code it does not list).
    static std::uint32_t colorFor(std::string_view code);
    static std::string_view iconFor(std::string_view code);
    static bool hasDeleteFeature(std::string_view code);

    // consulter, creer, modifier, and supprimer when requiresDelete.
    std::vector<ModuleFeature> defaultCrudFeatures() const;
    // The code point of the icon in the icon font (0 when the font has none).
    std::uint32_t iconCodePoint() const;

    // "id", "name", "code", "description", "iconCodePoint", "colorValue",
    // the four "requires" flags; no features.
    Json toJson() const;
    bool operator==(const AppModule&) const = default;
};

}  // namespace tavrin::users
