#pragma once

// Shared by the tests of the stock and requisition collections.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/store/store.h"

namespace tavrin::testing {

// Writes a raw column value (NULL by default) into a stored row, as an older
// file or another writer would have left it.
inline void stockIsarSetColumn(store::Store& st, const std::string& table, const std::string& column,
                               std::int64_t key, SqlValue value = {}) {
    st.withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"" + table + "\" SET \"" + column + "\" = ? WHERE id = ?", {std::move(value), key});
    });
}

// The properties are numbered 0.. in the order given, and the next number is unknown.
template <class T>
void expectStockIsarPropertyIds(const T& row, const std::vector<std::string>& names) {
    const auto& s = T::schema();
    ASSERT_EQ(s.columns().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.propertyId(names[i]), static_cast<int>(i)) << names[i];
    try {
        s.readProperty(row, static_cast<long long>(names.size()));
        ADD_FAILURE() << "no error for an unknown property";
    } catch (const store::StoreError& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown property with id " + std::to_string(names.size()));
    }
}

}  // namespace tavrin::testing
