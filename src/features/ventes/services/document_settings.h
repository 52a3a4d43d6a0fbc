#pragma once

#include <functional>
#include <optional>

#include "features/parametres/models/parametres_generaux.h"
#include "platform/pdf/pdf_resources.h"

// What every printed document of the sales module reads at each generation:
// the loaded general settings (none while they are not loaded) and the
// image cache's lookups for managed logos. Set once at start-up.
namespace tavrin::ventes {

using GeneralSettingsSource = std::function<std::optional<parametres::ParametresGeneraux>()>;

void setDocumentSettingsSource(GeneralSettingsSource source);
std::optional<parametres::ParametresGeneraux> documentSettings();

// The image cache of the application unless a test sets its own.
void setDocumentManagedImages(pdf::ManagedImages images);
pdf::ManagedImages documentManagedImages();

}  // namespace tavrin::ventes
