/*
 * Builds a condition tree in memory and turns it into the text of an SQL WHERE clause. The
 * factories and operators make small nodes that need no schema. Property names are looked up only
 * when toSql walks the tree, so a misspelt one throws there and not where the filter was made. The
 * walk writes anonymous ? marks and appends their values to one shared list, so each branch must
 * push values in the order its marks appear in the text. For text compared without case, it
 * prefers the folded column that the schema keeps and falls back on the folding collation or
 * function.
 */
#include "core/database/store/filter.h"

#include "platform/text.h"

namespace tavrin::store {

struct Filter::Node {
    enum class Kind { cmp, between, isNull, isNotNull, textMatch, anyOf, keyEq, keyBetween, andOp, orOp, notOp };
    Kind kind;
    std::string property;
    // For cmp this goes into the SQL text as it stands, so it must only come from the fixed
    // strings the factories set, never from a caller.
    std::string op;  // =, <>, <, <=, >, >=  or starts/ends/contains
    // One value for cmp, textMatch and keyEq, lower then upper for between and keyBetween, any
    // number for anyOf, none for the other kinds.
    std::vector<SqlValue> values;
    bool caseSensitive = true;
    bool includeLower = true;
    bool includeUpper = true;
    // Operands of andOp and orOp; notOp uses a alone. Subtrees are shared between filters rather
    // than copied, which holds because a node is not changed once a Filter has it.
    std::shared_ptr<const Node> a, b;
};

namespace {
using FilterNode = Filter::Node;

std::shared_ptr<FilterNode> makeFilterNode(FilterNode::Kind k, std::string property) {
    auto n = std::make_shared<FilterNode>();
    n->kind = k;
    n->property = std::move(property);
    return n;
}

std::string filterColumn(const SchemaBase& schema, const std::string& property) {
    schema.column(property);  // throws on an undeclared name
    return quoteIdentifier(property);
}

bool filterIsText(const SchemaBase& schema, const std::string& property) {
    return schema.column(property).type == ColumnType::text;
}

// Case-insensitive text uses our Unicode folding collation.
std::string filterCollate(const SchemaBase& schema, const std::string& property, bool caseSensitive) {
    return (!caseSensitive && filterIsText(schema, property)) ? " COLLATE TAVRIN_FOLD" : "";
}

// The folded column that answers a case-insensitive comparison on the
// property, or null when the property keeps none (then the collation does).
const ColumnInfo* filterFolded(const SchemaBase& schema, const std::string& property, bool caseSensitive) {
    // The name is not looked up on this path; filterColumn checks it when the caller goes on to
    // the plain column.
    if (caseSensitive) return nullptr;
    const auto& col = schema.column(property);
    return col.hasFolded() ? &col : nullptr;
}

// A parameter compared with a folded column must be folded too, or "ABC" would never meet the
// stored "abc". Numbers and NULL pass through unchanged.
SqlValue filterFoldValue(const SqlValue& v) {
    if (auto s = std::get_if<std::string>(&v)) return text::foldCase(*s);
    return v;
}

// The smallest text above every text that starts with the prefix, in byte
// order: the prefix with its last byte raised by one (bytes 0xFF, never in
// UTF-8, are dropped first). None when no such text exists.
std::optional<std::string> filterPrefixEnd(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
    if (prefix.empty()) return std::nullopt;
    // "ab" gives "ac": "ab" and "abz" lie in the range from "ab" up to but excluding "ac", and
    // "ac" itself does not.
    prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

// Makes the LIKE wildcards and the escape character itself literal: 5%_a becomes 5\%\_a. It relies
// on the ESCAPE clause that filterNodeSql writes after the pattern.
std::string escapeLike(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
}  // namespace

Filter Filter::equalTo(std::string p, FilterValue v, bool cs) {
    auto n = makeFilterNode(Node::Kind::cmp, std::move(p));
    n->op = "=";
    n->values = {v.v};
    n->caseSensitive = cs;
    return Filter(n);
}
// Rows where the property is NULL are not returned, since NULL <> x is unknown in SQL; add isNull
// with || to include them.
Filter Filter::notEqualTo(std::string p, FilterValue v, bool cs) {
    auto n = makeFilterNode(Node::Kind::cmp, std::move(p));
    n->op = "<>";
    n->values = {v.v};
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::greaterThan(std::string p, FilterValue v, bool include, bool cs) {
    auto n = makeFilterNode(Node::Kind::cmp, std::move(p));
    n->op = include ? ">=" : ">";
    n->values = {v.v};
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::lessThan(std::string p, FilterValue v, bool include, bool cs) {
    auto n = makeFilterNode(Node::Kind::cmp, std::move(p));
    n->op = include ? "<=" : "<";
    n->values = {v.v};
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::between(std::string p, FilterValue lo, FilterValue hi, bool il, bool iu, bool cs) {
    auto n = makeFilterNode(Node::Kind::between, std::move(p));
    n->values = {lo.v, hi.v};
    n->includeLower = il;
    n->includeUpper = iu;
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::isNull(std::string p) { return Filter(makeFilterNode(Node::Kind::isNull, std::move(p))); }
Filter Filter::isNotNull(std::string p) { return Filter(makeFilterNode(Node::Kind::isNotNull, std::move(p))); }
Filter Filter::startsWith(std::string p, std::string s, bool cs) {
    auto n = makeFilterNode(Node::Kind::textMatch, std::move(p));
    n->op = "starts";
    n->values = {std::move(s)};
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::endsWith(std::string p, std::string s, bool cs) {
    auto n = makeFilterNode(Node::Kind::textMatch, std::move(p));
    n->op = "ends";
    n->values = {std::move(s)};
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::contains(std::string p, std::string s, bool cs) {
    auto n = makeFilterNode(Node::Kind::textMatch, std::move(p));
    n->op = "contains";
    n->values = {std::move(s)};
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::anyOf(std::string p, std::vector<FilterValue> vs, bool cs) {
    auto n = makeFilterNode(Node::Kind::anyOf, std::move(p));
    for (auto& v : vs) n->values.push_back(v.v);
    n->caseSensitive = cs;
    return Filter(n);
}
Filter Filter::keyEqualTo(std::int64_t key) {
    auto n = makeFilterNode(Node::Kind::keyEq, "id");
    n->values = {key};
    return Filter(n);
}
Filter Filter::keyBetween(std::int64_t lo, std::int64_t hi) {
    auto n = makeFilterNode(Node::Kind::keyBetween, "id");
    n->values = {lo, hi};
    return Filter(n);
}

// The operands keep their order, which decides the order of the parameters.
Filter operator&&(Filter a, Filter b) {
    auto n = std::make_shared<Filter::Node>();
    n->kind = Filter::Node::Kind::andOp;
    n->a = a.node_;
    n->b = b.node_;
    return Filter(n);
}
Filter operator||(Filter a, Filter b) {
    auto n = std::make_shared<Filter::Node>();
    n->kind = Filter::Node::Kind::orOp;
    n->a = a.node_;
    n->b = b.node_;
    return Filter(n);
}
Filter operator!(Filter a) {
    auto n = std::make_shared<Filter::Node>();
    n->kind = Filter::Node::Kind::notOp;
    n->a = a.node_;
    return Filter(n);
}

namespace {
// Appends to params and returns a parenthesised condition. If a name is unknown it throws, and
// params may by then hold values of the parts already visited, so the list is not to be reused
// after a failure.
std::string filterNodeSql(const FilterNode& n, const SchemaBase& schema, std::vector<SqlValue>& params) {
    using K = FilterNode::Kind;
    switch (n.kind) {
    case K::cmp: {
        if (const auto* f = filterFolded(schema, n.property, n.caseSensitive)) {
            params.push_back(filterFoldValue(n.values[0]));
            return "(" + quoteIdentifier(f->folded) + " " + n.op + " ?)";
        }
        params.push_back(n.values[0]);
        return "(" + filterColumn(schema, n.property) + " " + n.op + " ?" +
               filterCollate(schema, n.property, n.caseSensitive) + ")";
    }
    case K::between: {
        if (const auto* f = filterFolded(schema, n.property, n.caseSensitive)) {
            std::string col = quoteIdentifier(f->folded);
            params.push_back(filterFoldValue(n.values[0]));
            params.push_back(filterFoldValue(n.values[1]));
            return "(" + col + (n.includeLower ? " >= ?" : " > ?") + " AND " + col + (n.includeUpper ? " <= ?" : " < ?") +
                   ")";
        }
        std::string col = filterColumn(schema, n.property);
        std::string coll = filterCollate(schema, n.property, n.caseSensitive);
        params.push_back(n.values[0]);
        params.push_back(n.values[1]);  // lower mark first, then upper
        return "(" + col + (n.includeLower ? " >= ?" : " > ?") + coll + " AND " + col +
               (n.includeUpper ? " <= ?" : " < ?") + coll + ")";
    }
    case K::isNull: return "(" + filterColumn(schema, n.property) + " IS NULL)";
    case K::isNotNull: return "(" + filterColumn(schema, n.property) + " IS NOT NULL)";
    case K::textMatch: {
        std::string col = filterColumn(schema, n.property);
        const auto& s = std::get<std::string>(n.values[0]);
        // Every text contains the empty one, so only NULL is left out. The suffix form below could
        // not answer this: substr from position 0 gives the whole value, which equals the empty
        // text only when the value is empty itself.
        if (s.empty()) return "(" + col + " IS NOT NULL)";
        if (n.caseSensitive) {
            // Byte-exact: instr and substr, since LIKE ignores ASCII case.
            if (n.op == "contains") {
                params.push_back(s);
                return "(instr(" + col + ", ?) > 0)";
            }
            // Lengths are in bytes, hence the casts to BLOB below: on text, substr would count
            // characters. A suffix "né" is 3 bytes in UTF-8, so -3 takes the last three bytes of
            // the column. The number comes before the text because its mark does.
            params.push_back(n.op == "starts" ? std::int64_t(s.size()) : -std::int64_t(s.size()));
            params.push_back(s);
            if (n.op == "starts") return "(substr(CAST(" + col + " AS BLOB), 1, ?) = CAST(? AS BLOB))";
            return "(substr(CAST(" + col + " AS BLOB), ?) = CAST(? AS BLOB))";
        }
        if (const auto* f = filterFolded(schema, n.property, false)) {
            // Plain comparisons on the folded form: a prefix is a range of its index.
            std::string fcol = quoteIdentifier(f->folded);
            // Folded before anything is measured, since folding can change the byte length.
            std::string part = text::foldCase(s);
            if (n.op == "starts") {
                auto end = filterPrefixEnd(part);
                params.push_back(part);
                if (!end) return "(" + fcol + " >= ?)";
                params.push_back(*end);
                return "(" + fcol + " >= ? AND " + fcol + " < ?)";
            }
            if (n.op == "contains") {
                params.push_back(std::move(part));
                return "(instr(" + fcol + ", ?) > 0)";
            }
            // The size must be read before part is moved from on the next line.
            params.push_back(-std::int64_t(part.size()));
            params.push_back(std::move(part));
            return "(substr(CAST(" + fcol + " AS BLOB), ?) = CAST(? AS BLOB))";
        }
        // Reached when the property keeps no folded column. Escaping comes before the wildcards
        // are added, so that only those act as wildcards: contains "5%" gives %5\%%.
        std::string pattern = escapeLike(s);
        if (n.op == "contains") pattern = "%" + pattern + "%";
        else if (n.op == "starts") pattern += "%";
        else pattern = "%" + pattern;
        params.push_back(pattern);
        // Both sides are folded because LIKE by itself ignores case for ASCII letters only.
        return "(tavrin_fold(" + col + ") LIKE tavrin_fold(?) ESCAPE '\\')";
    }
    case K::anyOf: {
        // An empty list matches no row, and its negation matches every row, those with NULL
        // included.
        if (n.values.empty()) return "(0)";
        if (const auto* f = filterFolded(schema, n.property, n.caseSensitive)) {
            std::string out = "(" + quoteIdentifier(f->folded) + " IN (";
            for (std::size_t i = 0; i < n.values.size(); ++i) {
                out += i ? ", ?" : "?";
                params.push_back(filterFoldValue(n.values[i]));
            }
            return out + "))";
        }
        // The collation stands on the left operand because SQLite takes the one for IN from there,
        // not from the list.
        std::string out = "(" + filterColumn(schema, n.property) + filterCollate(schema, n.property, n.caseSensitive) + " IN (";
        for (std::size_t i = 0; i < n.values.size(); ++i) {
            out += i ? ", ?" : "?";
            params.push_back(n.values[i]);
        }
        return out + "))";
    }
    // The key is not among the schema's columns, and looking up "id" would throw, so its name is
    // written directly for both key kinds.
    case K::keyEq: params.push_back(n.values[0]); return "(\"id\" = ?)";
    case K::keyBetween:
        params.push_back(n.values[0]);
        params.push_back(n.values[1]);
        return "(\"id\" BETWEEN ? AND ?)";
    case K::andOp:
    case K::orOp: {
        // Left before right: the parameters follow the order of their marks.
        std::string left = filterNodeSql(*n.a, schema, params);
        std::string right = filterNodeSql(*n.b, schema, params);
        // The outer parentheses keep the tree's grouping whatever the precedence of AND and OR.
        // equalTo("a", 1) && greaterThan("b", 2) gives ((a = ?) AND (b > ?)), names quoted, with
        // parameters 1, 2.
        return "(" + left + (n.kind == K::andOp ? " AND " : " OR ") + right + ")";
    }
    // NOT of an unknown result stays unknown: !equalTo("a", 1) leaves out the rows where a is
    // NULL, just as notEqualTo does.
    case K::notOp: return "(NOT " + filterNodeSql(*n.a, schema, params) + ")";
    }
    // Each kind returns above. A new kind added without its case would end here and match every
    // row.
    return "(1)";
}
}  // namespace

// Values are added after those already in params, so the caller must place this text after the
// marks of the earlier ones.
std::string Filter::toSql(const SchemaBase& schema, std::vector<SqlValue>& params) const {
    return filterNodeSql(*node_, schema, params);
}

}  // namespace tavrin::store
