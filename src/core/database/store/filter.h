#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/database/store/schema.h"

namespace tavrin::store {

// A condition on a collection's properties, named by property and checked
// against the schema when the query runs. Values are always bound as
// parameters. Text comparisons are exact unless caseSensitive is false, in
// which case letter case is ignored the Unicode way ("é" equals "É").
// NULL (none) matches no comparison; use isNull for it.
class Filter {
public:
    static Filter equalTo(std::string property, FilterValue value, bool caseSensitive = true);
    static Filter notEqualTo(std::string property, FilterValue value, bool caseSensitive = true);
    static Filter greaterThan(std::string property, FilterValue value, bool include = false, bool caseSensitive = true);
    static Filter lessThan(std::string property, FilterValue value, bool include = false, bool caseSensitive = true);
    static Filter between(std::string property, FilterValue lower, FilterValue upper, bool includeLower = true,
                          bool includeUpper = true, bool caseSensitive = true);
    static Filter isNull(std::string property);
    static Filter isNotNull(std::string property);
    static Filter startsWith(std::string property, std::string prefix, bool caseSensitive = true);
    static Filter endsWith(std::string property, std::string suffix, bool caseSensitive = true);
    static Filter contains(std::string property, std::string part, bool caseSensitive = true);
    static Filter anyOf(std::string property, std::vector<FilterValue> values, bool caseSensitive = true);
    // On the storage key.
    static Filter keyEqualTo(std::int64_t key);
    static Filter keyBetween(std::int64_t lower, std::int64_t upper);

    friend Filter operator&&(Filter a, Filter b);
    friend Filter operator||(Filter a, Filter b);
    friend Filter operator!(Filter a);

    // SQL text for the WHERE clause, appending its parameters.
    std::string toSql(const SchemaBase& schema, std::vector<SqlValue>& params) const;

    struct Node;

private:
    explicit Filter(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
    std::shared_ptr<const Node> node_;
};

struct Sort {
    std::string property;  // "id" sorts by storage key
    bool descending = false;
    // None: ignore letter case where the property has a case-insensitive
    // value index, else compare exactly.
    std::optional<bool> caseSensitive;

    static Sort asc(std::string p, std::optional<bool> cs = std::nullopt) { return {std::move(p), false, cs}; }
    static Sort desc(std::string p, std::optional<bool> cs = std::nullopt) { return {std::move(p), true, cs}; }
};

}  // namespace tavrin::store
