#pragma once

#include <filesystem>

namespace tavrin {

// Where the application keeps its files. The documents folder holds the
// database, the preferences and the images; TAVRIN_DATA_DIR moves everything
// (tests and portable installs use it). Both folders are created on demand.
std::filesystem::path documentsDirectory();
std::filesystem::path temporaryDirectory();

}  // namespace tavrin
