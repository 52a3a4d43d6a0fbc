#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct AuditActionLabel {
    std::string_view module;
    std::string_view actionKey;
    std::string_view label;
};

// The French label of an action: the table's label for the module and action
// key, or the action key itself when the module or the key is not in the table.
std::string getAuditActionLabel(std::string_view module, std::string_view actionKey);

// The whole table, modules "auth", "pos" and "catalogue" in that order, each
// in its own order (87 rows).
const std::vector<AuditActionLabel>& auditActionLabels();

}  // namespace tavrin
