#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/models/module_item.h"

namespace tavrin {
class ModuleScreenRegistry;
namespace users {
struct User;
}
namespace parametres {
struct ParametresModules;
struct ParametresGeneraux;
}  // namespace parametres
}  // namespace tavrin

namespace tavrin::home {

// An insertion-ordered list of category name -> modules, as the home and the
// dashboard group them.
using Grouped = std::vector<std::pair<std::string, std::vector<ModuleItem>>>;

const std::vector<ModuleItem>* findGroup(const Grouped& g, std::string_view category);

// What the groupings read; every pointer may be null (no user, settings not
// loaded yet).
struct GroupingInputs {
    const users::User* user = nullptr;
    const parametres::ParametresModules* modules = nullptr;
    const parametres::ParametresGeneraux* generaux = nullptr;
    // Modules whose screen nobody registered are never shown; null shows all.
    const ModuleScreenRegistry* screens = nullptr;
};

// ---- module home -----------------------------------------------------------------

// The 30 modules of the module home, in their order. Categories and codes
// follow the shared category table; titles and colours are the home's own.
const std::vector<ModuleItem>& homeRegistry();
const ModuleItem* homeRegistryItem(std::string_view code);

// The seven categories the home layouts show, in default order, with their
// icon and colour.
struct HomeCategoryLook {
    std::string name;
    std::string icon;
    std::uint32_t color;
};
const std::vector<HomeCategoryLook>& homeCategoryLooks();
const HomeCategoryLook* homeCategoryLook(std::string_view name);
std::vector<std::string> defaultCategoryOrder();

Grouped groupHomeModules(const GroupingInputs& in);

// The stored category order: known categories in the stored order, then the
// missing ones in default order; unreadable text gives the default order.
std::vector<std::string> parseCategoryOrder(const std::optional<std::string>& stored);
// The stored module orders; unreadable text gives none.
std::map<std::string, std::vector<std::string>> parseModuleOrders(const std::optional<std::string>& stored);
std::string categoryOrderJson(const std::vector<std::string>& order);
std::string moduleOrdersJson(const std::map<std::string, std::vector<std::string>>& orders);

std::vector<ModuleItem> applyOrder(const std::vector<std::string>* saved, const std::vector<ModuleItem>& modules);
// Moves visible[from] so that it lands before visible[to] (to counted before
// the removal); categories not visible keep their places in full.
std::vector<std::string> reorderCategories(std::vector<std::string> full, const std::vector<std::string>& visible,
                                           int from, int to);

// The two search filters: sections read custom titles, compact rows do not.
// `text` is already lower-cased.
bool sectionMatches(const ModuleItem& m, const std::map<std::string, std::string>& customTitles,
                    const QString& text);
bool compactMatches(const ModuleItem& m, const QString& text);

// The shell's access rule: administrators, a right on the tile's module, or a
// right on the module the tile belongs to (the room plan is the counter's;
// the client list and the payer organisations the Clients module's; the
// locations the stock's).
bool userCanAccessModule(const users::User* user, std::string_view code);
// Quick access: the pinned codes the user may open (the access rule, the
// hidden module codes, "parametres" open to everyone), in pinning order.
std::vector<ModuleItem> quickAccessItems(const std::vector<ModuleItem>& registry,
                                         const std::vector<std::string>& codes, const GroupingInputs& in);

// ---- custom labels -----------------------------------------------------------------

using ModuleLabelMap = std::map<std::string, std::map<std::string, std::string>>;

// The three label maps in first-set order (a plain map would lose the order
// the stored document keeps).
struct CustomLabels {
    std::vector<std::pair<std::string, std::string>> titles;
    std::vector<std::pair<std::string, std::string>> descs;
    std::vector<std::pair<std::string, std::string>> singulars;

    std::optional<std::string> title(std::string_view code) const;
    std::optional<std::string> desc(std::string_view code) const;
    std::optional<std::string> singular(std::string_view code) const;
    std::map<std::string, std::string> titleMap() const;
    bool empty() const { return titles.empty() && descs.empty() && singulars.empty(); }

    // Trimmed; an empty text removes the label.
    void rename(const std::string& code, const std::string& title, const std::string& desc,
                const std::string& singular);
    ModuleLabelMap toLabels() const;
    static CustomLabels fromLabels(const ModuleLabelMap& labels);
};

// ---- dashboard -----------------------------------------------------------------

const std::vector<ModuleItem>& dashboardRegistry();
const std::vector<std::pair<std::string, std::string>>& dashboardTabs();  // label, icon
Grouped groupDashboardModules(const GroupingInputs& in);
// The selected tab kept when still present, else the first present tab of
// the fixed order, else the first group, else "".
std::string selectTab(const Grouped& grouped, const std::string& current);

}  // namespace tavrin::home
