/*
 * Copies a tile with its texts replaced where given.
 */
#include "core/models/module_item.h"

namespace tavrin {

ModuleItem ModuleItem::copyWith(const Changes& c) const {
    ModuleItem m = *this;
    // An empty string counts as given and clears the title.
    if (c.title) m.title = *c.title;
    if (c.description) m.description = *c.description;
    return m;
}

}  // namespace tavrin
