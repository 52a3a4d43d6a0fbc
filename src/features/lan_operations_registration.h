#pragma once

namespace tavrin {

class LanOperationRegistry;

// Every module's operations and reads the client machines may ask of this
// machine's LAN server, each with the right it needs: the list the
// application registers when it serves the network.
void registerApplicationLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin
