#pragma once

#include <memory>
#include <vector>

#include "core/database/store/store.h"
#include "temp_dir.h"

namespace tavrin::testing {

// A real SQLite store in a fresh folder, opened with the given collections.
// Its file is thrown away, so commits are not synced one by one.
class TempStore {
public:
    explicit TempStore(std::vector<const store::SchemaBase*> schemas)
        : store_(store::Store::open(dir_.file("test.sqlite"), std::move(schemas),
                                    {.durability = store::Store::Durability::relaxedForTests})) {}
    ~TempStore() { store_->close(); }
    store::Store& operator*() { return *store_; }
    store::Store* operator->() { return store_.get(); }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::shared_ptr<store::Store> store_;
};

}  // namespace tavrin::testing
