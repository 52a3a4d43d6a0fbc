#pragma once

namespace tavrin {

// Marks the executable so that its resources can be located; holds nothing.
class ResourceBundleClass {};

}  // namespace tavrin
