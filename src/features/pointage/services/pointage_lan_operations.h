#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::pointage {

// One lot of a badge import, which a client machine has the server machine
// write once for its key: args {"pointages": [record...]}, result
// {"importes", "erreurs"}. The caller needs the import right.
inline constexpr const char* kOpImporterPointagesLot = "importerPointagesLot";

void registerPointageLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::pointage
