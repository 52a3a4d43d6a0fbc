/*
 * Returns at once for a non-empty id; for an empty one, logs the message before throwing an
 * exception that carries the same text.
 */
#include "core/database/isar_models/business_id_check.h"

#include <string>

#include "platform/log.h"

namespace tavrin {

void requireBusinessId(std::string_view collectionClass, std::string_view businessId) {
    if (!businessId.empty()) return;
    std::string message(collectionClass);
    message += " : identifiant vide, enregistrement refusé (businessId \"\")";
    log::warning(message);
    throw EmptyBusinessIdError(message);
}

}  // namespace tavrin
