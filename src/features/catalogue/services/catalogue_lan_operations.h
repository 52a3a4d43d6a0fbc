#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::catalogue {

// The catalogue's operations a client machine asks the server to apply once
// for its key: an imported row, a supply, an article saved or deleted, a set menu deleted, a new variant's opening stock.
void registerCatalogueLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::catalogue
