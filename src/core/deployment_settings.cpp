/*
 * Reads each setting from the process environment at every call, through one helper that turns
 * unset and blank variables into none, so that both settings fall back to their defaults on the
 * same rule.
 */
#include "core/deployment_settings.h"

#include <cstdlib>
#include <optional>

#include "platform/text.h"

namespace tavrin {

namespace {

// The variable's value, none when unset or only white space.
std::optional<std::string> deploymentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || text::trim(value).empty()) return std::nullopt;
    // Handed back untrimmed: each caller decides whether outer spaces count.
    return std::string(value);
}

}  // namespace

std::string DeploymentSettings::adminEmail() {
    if (auto v = deploymentVariable(kAdminEmailVariable)) return text::toLower(text::trim(*v));
    return kDefaultAdminEmail;
}

std::string DeploymentSettings::adminInitialPassword() {
    return deploymentVariable(kAdminInitialPasswordVariable).value_or(kDefaultAdminInitialPassword);
}

}  // namespace tavrin
