#pragma once

#include <map>
#include <string>

namespace tavrin {

class IsarDatabaseService;
class LanOperationRegistry;

// The names an administrator gives the modules (title, description,
// singular), kept per module and per entry by the server machine: a rename
// changes only the entries of its own module on the labels as stored now, so
// that two machines renaming two modules keep both names.
namespace home {

using ModuleLabelMap = std::map<std::string, std::map<std::string, std::string>>;

inline constexpr const char* kOpLireLibellesModules = "modules.libelles";
inline constexpr const char* kOpRenommerModule = "modules.renommer";
void registerModuleLabelsLanOperations(LanOperationRegistry& registry);

// The stored labels, on this machine's database or the server machine's.
ModuleLabelMap lireLibellesModules(IsarDatabaseService& db);

// Sets the module's title, description and singular (trimmed; an empty text
// removes the entry) on the stored labels, the other modules as they are
// stored. On a client machine the server applies it once for the action's
// key. Throws a French message when the module code or a text is refused.
void renommerModule(IsarDatabaseService& db, const std::string& code, const std::string& titre,
                    const std::string& description, const std::string& singulier);

}  // namespace home

}  // namespace tavrin
