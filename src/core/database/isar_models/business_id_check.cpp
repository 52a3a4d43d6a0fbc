#include "core/database/isar_models/business_id_check.h"

#include <iostream>
#include <string>

namespace tavrin {

void requireBusinessId(std::string_view collectionClass, std::string_view businessId) {
    if (!businessId.empty()) return;
    std::string message(collectionClass);
    message += " : identifiant vide, enregistrement refusé (businessId \"\")";
    std::clog << "[tavrin] " << message << std::endl;
    throw EmptyBusinessIdError(message);
}

}  // namespace tavrin
