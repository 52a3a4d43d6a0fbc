#pragma once

#include <string>
#include <vector>

namespace tavrin {

// The collections whose records their forms make by patch (a till's new
// record of one of them is stamped as its type declares).
const std::vector<std::string>& recordPatchCollectionsMadeByForms();

}  // namespace tavrin
