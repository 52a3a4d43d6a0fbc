#pragma once

#include "core/database/store/store.h"

namespace tavrin::store {

// Whether this store holds T's collection. A store opened without it (a
// test's, a file of an earlier version) holds none of T, which readers that
// look across collections take as nothing stored rather than an error.
template <class T>
bool tenue(Store& s) {
    try {
        s.requireSchema(T::schema());
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tavrin::store
