#pragma once

#include <string>

namespace tavrin {

// Values chosen once per installation by whoever deploys it, not by users
// in the settings screen. Each has a built-in default and can be replaced by
// an environment variable of the application's process (set by the
// installer, a service unit or a launcher script):
//
//   TAVRIN_ADMIN_EMAIL             the built-in administrator's e-mail address
//                                  (default "admin@tavrin-erp.local")
//   TAVRIN_ADMIN_INITIAL_PASSWORD  the password the built-in administrator
//                                  account is created with on a fresh
//                                  database (default "quill580")
//
// An unset or blank variable means the default. The initial password only
// matters on the first start of a new database: it is hashed into the
// account and never stored, shown, logged or sent in clear; changing the
// variable later changes no existing account.
struct DeploymentSettings {
    static constexpr const char* kAdminEmailVariable = "TAVRIN_ADMIN_EMAIL";
    static constexpr const char* kAdminInitialPasswordVariable = "TAVRIN_ADMIN_INITIAL_PASSWORD";
    static constexpr const char* kDefaultAdminEmail = "admin@tavrin-erp.local";
    static constexpr const char* kDefaultAdminInitialPassword = "quill580";

    // Trimmed and lower-cased, so that the account's e-mail and the test that
    // recognises the built-in account compare equal whatever was typed.
    static std::string adminEmail();
    // Exactly as given (a password keeps its spaces); the default when blank.
    static std::string adminInitialPassword();
};

}  // namespace tavrin
