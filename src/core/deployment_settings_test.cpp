/*
 * Runs both settings through tables of environment values, with a scope object that sets the
 * variable for one row and puts the old state back before the next. The environment belongs to the
 * whole process, so the cases rely on no other thread changing it meanwhile.
 */
#include "core/deployment_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tavrin {
namespace {

// Sets (or unsets) one environment variable for the scope, then puts back what was there.
class DeploymentVariableScope {
public:
    DeploymentVariableScope(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string at once: the setenv or unsetenv that follows may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~DeploymentVariableScope() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a bare pointer, so the name must outlive the scope; the tests pass static constants.
    const char* name_;
    // None when the variable was unset before; the destructor then unsets it again, rather than
    // leaving it set but empty.
    std::optional<std::string> previous_;
};

TEST(DeploymentSettings, AdministratorEmailFromTheEnvironmentOrTheDefault) {
    const struct {
        std::optional<std::string> variable;
        std::string expected;
    } cases[] = {
        {std::nullopt, DeploymentSettings::kDefaultAdminEmail},
        {"", DeploymentSettings::kDefaultAdminEmail},
        {"  \t", DeploymentSettings::kDefaultAdminEmail},
        {"root@site.example", "root@site.example"},
        {"  Root@Site.Example \n", "root@site.example"},
    };
    for (const auto& c : cases) {
        DeploymentVariableScope scope(DeploymentSettings::kAdminEmailVariable, c.variable);
        EXPECT_EQ(DeploymentSettings::adminEmail(), c.expected) << c.variable.value_or("(unset)");
    }
}

TEST(DeploymentSettings, InitialPasswordFromTheEnvironmentOrTheDefault) {
    const struct {
        std::optional<std::string> variable;
        std::string expected;
    } cases[] = {
        {std::nullopt, "quill580"},
        {"", "quill580"},
        {"   ", "quill580"},
        {"S3cret!", "S3cret!"},
        {" with spaces ", " with spaces "},  // a password is never trimmed
    };
    for (const auto& c : cases) {
        DeploymentVariableScope scope(DeploymentSettings::kAdminInitialPasswordVariable, c.variable);
        EXPECT_EQ(DeploymentSettings::adminInitialPassword(), c.expected) << c.variable.value_or("(unset)");
    }
}

}  // namespace
}  // namespace tavrin
