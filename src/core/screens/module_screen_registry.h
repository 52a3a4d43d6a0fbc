#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/module_item.h"

class QWidget;

namespace tavrin {

// How a module screen opens another module in the shell, under a title (the
// payer-organisation list opens the client screens this way).
using OpenModuleAction = std::function<void(QWidget* screen, const QString& title)>;

// Builds a fresh screen each time the module is opened.
using ModuleScreenFactory = std::function<QWidget*(const OpenModuleAction& openModule)>;

struct ModuleScreenEntry {
    std::string screenId{};            // as ModuleItem::screenId holds it: "PosScreen"
    ModuleScreenFactory factory{};
    std::string settingsModuleCode{};  // the module the settings open on from this screen; may be empty
    bool handlesEscape = false;        // the screen reads Esc itself; the shell leaves it alone
};

// The screens the shells can open, by screen name. Each module registers its
// screens once at start-up, from a function of its own that the application
// entry calls:
//
//     void registerVentesScreens(ModuleScreenRegistry& r) {
//         r.add({.screenId = "PosScreen",
//                .factory = [](const OpenModuleAction&) { return new PosScreen; },
//                .settingsModuleCode = "pos",
//                .handlesEscape = true});
//     }
//
// The shells and homes list only entries whose screen is registered, so a
// module that has not landed yet shows nothing rather than a dead tile.
class ModuleScreenRegistry {
public:
    // The process-wide registry the application fills.
    static ModuleScreenRegistry& instance();

    // Registers a screen; a second registration of one name is a programming
    // error and throws std::logic_error, as does an entry without a factory.
    void add(ModuleScreenEntry entry);

    const ModuleScreenEntry* find(std::string_view screenId) const;
    bool contains(std::string_view screenId) const { return find(screenId) != nullptr; }
    // A new screen for the name; none for a name nobody registered.
    QWidget* create(std::string_view screenId, const OpenModuleAction& openModule) const;
    std::optional<std::string> settingsModuleCode(std::string_view screenId) const;
    bool handlesEscape(std::string_view screenId) const;

    // The entries of `items` whose screen is registered, in their order.
    std::vector<ModuleItem> registeredOnly(const std::vector<ModuleItem>& items) const;

    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::string, ModuleScreenEntry, std::less<>> entries_;
};

}  // namespace tavrin
