#pragma once

// What the local database service forwards to the data repository on a
// client machine for this family of record kinds. Declared on its own so
// that each family's forwarding reads in one place.

namespace tavrin {

class DataRepositoryCrm {
public:
    virtual ~DataRepositoryCrm() = default;
};

}  // namespace tavrin
