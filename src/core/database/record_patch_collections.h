#pragma once

#include <string>
#include <vector>

namespace tavrin {

// The collections whose records their forms make by patch (a till's new
// record of one of them is stamped as its type declares).
const std::vector<std::string>& recordPatchCollectionsMadeByForms();

// The record type a patch collection holds, as the operations writing it and
// its declaration of server fields name it ("comptesTresorerie" holds
// "comptes_tresorerie"); most name it alike.
std::string recordPatchRecordType(const std::string& collection);

}  // namespace tavrin
