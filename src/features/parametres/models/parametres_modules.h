#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace tavrin::parametres {

// The settings of one application module.
struct ParametreModule {
    std::string id;  // the module code ("pos", "crm"...)
    std::string nom{};
    std::string description{};
    std::string icone{};  // as a rule one emoji
    bool active = false;
    bool hasPermission = true;
    // The module's own settings by name, values as stored (flags, numbers,
    // texts, lists, lists of objects), in stored order.
    Json parametresSpecifiques = Json::object();

    Json toJson() const;
    // No key is required: texts fall back to "", "active" to false,
    // "hasPermission" to true, "parametresSpecifiques" to {} (a present one
    // must be an object).
    static ParametreModule fromJson(const Json& j);
    bool operator==(const ParametreModule&) const = default;
};

// The module settings document: the modules in display order and what the
// home screen and the navigation hide.
struct ParametresModules {
    std::vector<ParametreModule> modules{};
    std::vector<std::string> hiddenCategories{};
    std::vector<std::string> hiddenModuleCodes{};

    // The 27 modules of a new installation, every one active; "depenses"
    // comes twice. Built anew at each call (the accounting year is the
    // machine's current year).
    static ParametresModules defaut();

    // Whole-code comparison: with "crm" hidden, "crm_leads" is not.
    bool isModuleCodeHidden(std::string_view code) const;

    Json toJson() const;
    static ParametresModules fromJson(const Json& j);
    bool operator==(const ParametresModules&) const = default;
};

}  // namespace tavrin::parametres
