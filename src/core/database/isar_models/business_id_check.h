#pragma once

#include <stdexcept>
#include <string_view>

namespace tavrin {

// A row refused because its record has no identifier. Readers give records
// read without "id" an empty one, and every such row would share businessId ""
// and silently replace the others under the replacing index.
class EmptyBusinessIdError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Every conversion that builds a row to be stored calls this first: an empty
// businessId is logged (standard error) and refused with EmptyBusinessIdError,
// whose French message names the collection class:
//   UserIsar : identifiant vide, enregistrement refusé (businessId "")
void requireBusinessId(std::string_view collectionClass, std::string_view businessId);

}  // namespace tavrin
