#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/module_item.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/users/models/user.h"

namespace tavrin {
class ModuleScreenRegistry;
class Preferences;
}  // namespace tavrin

namespace tavrin::home {

// One category of the desktop side bar: its title (also the name by which
// the module settings hide it), icon, colour and modules in display order.
struct SideCategory {
    std::string title{};
    std::string icon{};
    std::uint32_t color = 0;
    std::vector<ModuleItem> modules{};

    bool operator==(const SideCategory&) const = default;
};

// The user-chosen module labels: module code -> {"title", "desc", ...}.
using ModuleLabelMap = std::map<std::string, std::map<std::string, std::string>>;

// The full table of side-bar categories and their 27 modules, built anew at
// each call so that nothing stale survives a change of user or settings.
std::vector<SideCategory> sideCategories();

// Whether a user may open a module: an administrator always; otherwise a
// non-empty feature list for the code; "tiers_payants" also with "clients".
bool userCanAccessModule(const std::optional<users::User>& user, std::string_view moduleCode);

// The item with the user's title and description when they chose any.
ModuleItem applyLabel(const ModuleItem& item, const ModuleLabelMap& labels);

// What the side bar shows: the categories the settings do not hide, each
// with the modules the settings do not hide, the user may open and whose
// screen is registered, relabelled; empty categories are dropped.
std::vector<SideCategory> filteredSideCategories(const std::optional<users::User>& user,
                                                 const std::optional<parametres::ParametresModules>& modules,
                                                 const ModuleLabelMap& labels, const ModuleScreenRegistry& registry);

// The quick-access entries: for each code in order, the first visible
// module with that code; codes without one give nothing.
std::vector<ModuleItem> quickAccessItems(const std::vector<SideCategory>& visible,
                                         const std::vector<std::string>& codes);

// The quick-access codes, an insertion-ordered set, and their preference.
class QuickAccessCodes {
public:
    static constexpr const char* kPreference = "quick_access_codes";
    // The list of a machine that never saved one.
    static std::vector<std::string> defaults();

    QuickAccessCodes() = default;
    explicit QuickAccessCodes(const std::vector<std::string>& codes);
    // The stored list (a repeated code counts once); the defaults when the key is absent.
    static QuickAccessCodes load(const Preferences& preferences);
    void save(Preferences& preferences) const;

    // Removes a present code, else appends it.
    void toggle(const std::string& code);
    bool contains(std::string_view code) const;
    const std::vector<std::string>& codes() const { return codes_; }

private:
    std::vector<std::string> codes_;
};

}  // namespace tavrin::home
