#pragma once

// Declares the stored form of a collection class once, as a list of
// properties, from which the store derives the table, its indexes, the row
// reads and writes, and the JSON text of embedded objects.
//
//   struct VenteIsar {
//       std::int64_t id = store::kAutoIncrement;
//       std::string businessId;
//       std::optional<std::string> clientId;
//       DateTime date;
//       StatutVente statut = StatutVente::brouillon;
//       std::vector<LigneVenteEmbedded> lignes;
//       static const store::CollectionSchema<VenteIsar>& schema();
//   };
//
//   const store::CollectionSchema<VenteIsar>& VenteIsar::schema() {
//       using namespace store;
//       static const CollectionSchema<VenteIsar> s("VenteIsar", &VenteIsar::id, {
//           prop("businessId", &VenteIsar::businessId, Index::uniqueReplace()),
//           prop("clientId", &VenteIsar::clientId, Index::hash()),
//           prop("date", &VenteIsar::date, Index::value()),
//           prop("statut", &VenteIsar::statut, Index::hash(), StatutVente::brouillon),
//           prop("lignes", &VenteIsar::lignes),
//       });
//       return s;
//   }
//
// Embedded objects (lines, payments...) declare `static const
// store::EmbeddedSchema<T>& schema()` the same way, without key or indexes.
//
// Supported property types: std::string, bool, std::int64_t, double,
// DateTime, named enums, embedded objects, std::vector of any of these, and
// std::optional of any of these. What a stored row lacks (NULL) reads as:
// "" for text, none for an optional, an empty list, false, the 1970 epoch as a
// local value for a date-time, the smallest 64-bit integer for an integer,
// the value a fresh object holds for a double (a row written before the
// number existed reads its default, never NaN: no sum nor comparison of
// amounts meets one), the given fallback (else the first value) for an enum.
// A NaN double is stored as NULL, so it reads back as that default too. An
// optional integer holding the smallest 64-bit integer and an optional
// double holding NaN are stored as NULL and read back as none.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/sqlite.h"

namespace tavrin::store {

using StoreJson = nlohmann::ordered_json;

// The key of an object that the store has not stored yet: put assigns the next free key.
inline constexpr std::int64_t kAutoIncrement = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kNullInt = std::numeric_limits<std::int64_t>::min();

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write refused because it would give two objects one value of a unique,
// non-replacing index. Nothing of the refused write is stored.
class UniqueViolationError : public StoreError {
public:
    using StoreError::StoreError;
};

enum class ColumnType { integer, real, text };

struct Index {
    enum class Type { none, hash, value };
    Type type = Type::none;
    bool unique = false;
    bool replace = false;        // a put with a used value replaces the object holding it
    bool caseSensitive = true;   // for text: value indexes fold letter case unless told otherwise

    // Exact, case-sensitive equality look-ups.
    static constexpr Index hash() { return {Type::hash, false, false, true}; }
    // Ordered; text compared ignoring letter case (Unicode-aware).
    static constexpr Index value() { return {Type::value, false, false, false}; }
    static constexpr Index valueCaseSensitive() { return {Type::value, false, false, true}; }
    // Unique and refusing: a second object with the value is an error.
    static constexpr Index uniqueHash() { return {Type::hash, true, false, true}; }
    // Unique and replacing: the store's identity index (businessId).
    static constexpr Index uniqueReplace() { return {Type::hash, true, true, true}; }
    static constexpr Index none() { return {}; }
    bool exists() const { return type != Type::none; }
};

// ---------------------------------------------------------------------------
// Codecs: one per property type, between the C++ value, its column value and
// its JSON form inside an embedded object.

template <class T>
struct StoreCodec;

template <class T>
concept EmbeddedObject = requires { T::schema().embeddedMarker(); };

namespace detail {
inline StoreJson sqlToJson(const SqlValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}
inline SqlValue jsonToSql(const StoreJson& j) {
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_boolean()) return std::int64_t(j.get<bool>() ? 1 : 0);
    if (j.is_object() || j.is_array()) return j.dump();
    return std::monostate{};
}
// "No fallback", as a lasting object: a temporary empty optional per call
// makes g++ 12 see uninitialised members that are never read.
template <class T>
const std::optional<T>& noFallback() {
    static const std::optional<T> none;
    return none;
}
inline std::optional<StoreJson> parseStoredJson(const SqlValue& v) {
    auto s = std::get_if<std::string>(&v);
    if (!s) return std::nullopt;
    auto j = StoreJson::parse(*s, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}
}  // namespace detail

// Scalar codecs give toSql/fromSql; the JSON form follows from the column value.
template <class T>
struct ScalarCodecBase {
    static StoreJson toJson(const T& v) { return detail::sqlToJson(StoreCodec<T>::toSql(v)); }
    static T fromJson(const StoreJson& j, const std::optional<T>& fallback) {
        return StoreCodec<T>::fromSql(detail::jsonToSql(j), fallback);
    }
};

template <>
struct StoreCodec<std::string> : ScalarCodecBase<std::string> {
    static constexpr ColumnType column = ColumnType::text;
    static SqlValue toSql(const std::string& v) { return v; }
    static std::string fromSql(const SqlValue& v, const std::optional<std::string>& fb) {
        if (auto s = std::get_if<std::string>(&v)) return *s;
        if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        return fb ? *fb : std::string();
    }
};

template <>
struct StoreCodec<bool> : ScalarCodecBase<bool> {
    static constexpr ColumnType column = ColumnType::integer;
    static SqlValue toSql(bool v) { return std::int64_t(v ? 1 : 0); }
    static bool fromSql(const SqlValue& v, const std::optional<bool>& fb) {
        if (auto i = std::get_if<std::int64_t>(&v)) return *i != 0;
        return fb ? *fb : false;
    }
};

template <>
struct StoreCodec<std::int64_t> : ScalarCodecBase<std::int64_t> {
    static constexpr ColumnType column = ColumnType::integer;
    static SqlValue toSql(std::int64_t v) { return v; }
    static std::int64_t fromSql(const SqlValue& v, const std::optional<std::int64_t>& fb) {
        if (auto i = std::get_if<std::int64_t>(&v)) return *i;
        if (auto d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<std::int64_t>(*d) : kNullInt;
        return fb ? *fb : kNullInt;
    }
};

template <>
struct StoreCodec<double> : ScalarCodecBase<double> {
    static constexpr ColumnType column = ColumnType::real;
    // SQLite stores NaN as NULL; NULL reads back as the property's default
    // (NaN only where no property names one).
    static SqlValue toSql(double v) { return std::isnan(v) ? SqlValue{} : SqlValue{v}; }
    static double fromSql(const SqlValue& v, const std::optional<double>& fb) {
        if (auto d = std::get_if<double>(&v)) return *d;
        if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        return fb ? *fb : std::numeric_limits<double>::quiet_NaN();
    }
};

template <>
struct StoreCodec<DateTime> : ScalarCodecBase<DateTime> {
    static constexpr ColumnType column = ColumnType::integer;
    // Stored as the instant in microseconds; read back as a local value.
    static SqlValue toSql(const DateTime& v) { return v.microsecondsSinceEpoch(); }
    static DateTime fromSql(const SqlValue& v, const std::optional<DateTime>& fb) {
        if (auto i = std::get_if<std::int64_t>(&v)) return DateTime::fromMicrosecondsSinceEpoch(*i, false);
        return fb ? *fb : DateTime::fromMicrosecondsSinceEpoch(0, false);
    }
};

template <NamedEnum E>
struct StoreCodec<E> : ScalarCodecBase<E> {
    static constexpr ColumnType column = ColumnType::text;
    static SqlValue toSql(E v) { return std::string(enumName(v)); }
    static E fromSql(const SqlValue& v, const std::optional<E>& fb) {
        E fallback = fb ? *fb : static_cast<E>(0);
        if (auto s = std::get_if<std::string>(&v)) return enumFromNameOr<E>(*s, fallback);
        return fallback;
    }
};

// std::optional<T> of a scalar: NULL is none; a NaN double and the smallest
// integer are null markers and are stored as NULL.
template <class T>
    requires(!EmbeddedObject<T>)
struct StoreCodec<std::optional<T>> {
    static constexpr ColumnType column = StoreCodec<T>::column;
    static SqlValue toSql(const std::optional<T>& v) {
        if (!v) return std::monostate{};
        if constexpr (std::is_same_v<T, std::int64_t>) {
            if (*v == kNullInt) return std::monostate{};
        }
        return StoreCodec<T>::toSql(*v);
    }
    static std::optional<T> fromSql(const SqlValue& v, const std::optional<std::optional<T>>& fb) {
        if (isNull(v)) return fb ? *fb : std::nullopt;
        if constexpr (NamedEnum<T>) {
            auto s = std::get_if<std::string>(&v);
            return s ? enumFromName<T>(*s) : std::nullopt;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            auto r = StoreCodec<T>::fromSql(v, detail::noFallback<T>());
            return r == kNullInt ? std::nullopt : std::optional<T>(r);
        } else {
            return StoreCodec<T>::fromSql(v, detail::noFallback<T>());
        }
    }
    static StoreJson toJson(const std::optional<T>& v) { return detail::sqlToJson(toSql(v)); }
    static std::optional<T> fromJson(const StoreJson& j, const std::optional<std::optional<T>>& fb) {
        return fromSql(detail::jsonToSql(j), fb);
    }
};

template <class T>
class EmbeddedSchema;

// Embedded object: a JSON object with one member per property, in name order.
template <EmbeddedObject E>
struct StoreCodec<E> {
    static constexpr ColumnType column = ColumnType::text;
    static StoreJson toJson(const E& v) { return E::schema().toJson(v); }
    static E fromJson(const StoreJson& j, const std::optional<E>& fb) {
        if (!j.is_object()) return fb ? *fb : E{};
        return E::schema().fromJson(j);
    }
    static SqlValue toSql(const E& v) { return toJson(v).dump(); }
    static E fromSql(const SqlValue& v, const std::optional<E>& fb) {
        auto j = detail::parseStoredJson(v);
        return j ? fromJson(*j, fb) : (fb ? *fb : E{});
    }
};

template <EmbeddedObject E>
struct StoreCodec<std::optional<E>> {
    static constexpr ColumnType column = ColumnType::text;
    static StoreJson toJson(const std::optional<E>& v) { return v ? E::schema().toJson(*v) : StoreJson(nullptr); }
    static std::optional<E> fromJson(const StoreJson& j, const std::optional<std::optional<E>>&) {
        if (!j.is_object()) return std::nullopt;
        return E::schema().fromJson(j);
    }
    static SqlValue toSql(const std::optional<E>& v) { return v ? SqlValue{toJson(v).dump()} : SqlValue{}; }
    static std::optional<E> fromSql(const SqlValue& v, const std::optional<std::optional<E>>& fb) {
        auto j = detail::parseStoredJson(v);
        return j ? fromJson(*j, fb) : std::nullopt;
    }
};

// Lists: a JSON array in a text column; NULL or unreadable text is an empty list.
template <class T>
struct StoreCodec<std::vector<T>> {
    static constexpr ColumnType column = ColumnType::text;
    static StoreJson toJson(const std::vector<T>& v) {
        StoreJson arr = StoreJson::array();
        for (const auto& e : v) arr.push_back(StoreCodec<T>::toJson(e));
        return arr;
    }
    static std::vector<T> fromJson(const StoreJson& j, const std::optional<std::vector<T>>& fb) {
        std::vector<T> out;
        if (!j.is_array()) return fb ? *fb : out;
        out.reserve(j.size());
        for (const auto& e : j) out.push_back(StoreCodec<T>::fromJson(e, detail::noFallback<T>()));
        return out;
    }
    static SqlValue toSql(const std::vector<T>& v) { return toJson(v).dump(); }
    static std::vector<T> fromSql(const SqlValue& v, const std::optional<std::vector<T>>& fb) {
        auto j = detail::parseStoredJson(v);
        return j ? fromJson(*j, fb) : (fb ? *fb : std::vector<T>{});
    }
};

template <class T>
struct StoreCodec<std::optional<std::vector<T>>> {
    static constexpr ColumnType column = ColumnType::text;
    static StoreJson toJson(const std::optional<std::vector<T>>& v) {
        return v ? StoreCodec<std::vector<T>>::toJson(*v) : StoreJson(nullptr);
    }
    static std::optional<std::vector<T>> fromJson(const StoreJson& j, const std::optional<std::optional<std::vector<T>>>&) {
        if (!j.is_array()) return std::nullopt;
        return StoreCodec<std::vector<T>>::fromJson(j, detail::noFallback<std::vector<T>>());
    }
    static SqlValue toSql(const std::optional<std::vector<T>>& v) {
        return v ? StoreCodec<std::vector<T>>::toSql(*v) : SqlValue{};
    }
    static std::optional<std::vector<T>> fromSql(const SqlValue& v, const std::optional<std::optional<std::vector<T>>>& fb) {
        auto j = detail::parseStoredJson(v);
        return j ? fromJson(*j, fb) : std::nullopt;
    }
};

// ---------------------------------------------------------------------------
// Properties.

template <class T>
class PropertyBase {
public:
    PropertyBase(std::string name, ColumnType column, Index index)
        : name_(std::move(name)), column_(column), index_(index) {}
    virtual ~PropertyBase() = default;
    const std::string& name() const { return name_; }
    ColumnType column() const { return column_; }
    const Index& index() const { return index_; }

    virtual SqlValue get(const T& obj) const = 0;
    virtual void set(T& obj, const SqlValue& v) const = 0;
    virtual StoreJson getJson(const T& obj) const = 0;
    virtual void setJson(T& obj, const StoreJson& j) const = 0;

private:
    std::string name_;
    ColumnType column_;
    Index index_;
};

template <class T, class V>
class MemberProperty final : public PropertyBase<T> {
public:
    MemberProperty(std::string name, V T::*member, Index index, std::optional<V> absent)
        : PropertyBase<T>(std::move(name), StoreCodec<V>::column, index), member_(member), absent_(std::move(absent)) {}
    SqlValue get(const T& obj) const override { return StoreCodec<V>::toSql(obj.*member_); }
    void set(T& obj, const SqlValue& v) const override { obj.*member_ = StoreCodec<V>::fromSql(v, absent_); }
    StoreJson getJson(const T& obj) const override { return StoreCodec<V>::toJson(obj.*member_); }
    void setJson(T& obj, const StoreJson& j) const override { obj.*member_ = StoreCodec<V>::fromJson(j, absent_); }

private:
    V T::*member_;
    std::optional<V> absent_;
};

template <class T>
using PropertyPtr = std::shared_ptr<const PropertyBase<T>>;

// Declares one stored property. `absent` is what a row lacking the property
// reads as, when it must differ from the type's default (an enum's fallback).
template <class T, class V>
PropertyPtr<T> prop(std::string name, V T::*member, Index index = Index::none(),
                    std::type_identity_t<std::optional<V>> absent = std::nullopt) {
    if constexpr (std::is_same_v<V, double>)
        if (!absent) absent = T{}.*member;
    return std::make_shared<MemberProperty<T, V>>(std::move(name), member, index, std::move(absent));
}

namespace detail {
template <class T>
std::vector<PropertyPtr<T>> sortedByName(std::vector<PropertyPtr<T>> props) {
    std::sort(props.begin(), props.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    for (std::size_t i = 1; i < props.size(); ++i)
        if (props[i]->name() == props[i - 1]->name())
            throw StoreError("Propriété déclarée deux fois : " + props[i]->name());
    return props;
}
[[noreturn]] inline void unknownProperty(long long id) {
    throw StoreError("Unknown property with id " + std::to_string(id));
}
}  // namespace detail

template <class T>
class EmbeddedSchema {
public:
    EmbeddedSchema(std::string name, std::vector<PropertyPtr<T>> props)
        : name_(std::move(name)), props_(detail::sortedByName(std::move(props))) {}
    void embeddedMarker() const {}
    const std::string& name() const { return name_; }
    const std::vector<PropertyPtr<T>>& properties() const { return props_; }

    StoreJson toJson(const T& obj) const {
        StoreJson o = StoreJson::object();
        for (const auto& p : props_) o[p->name()] = p->getJson(obj);
        return o;
    }
    T fromJson(const StoreJson& j) const {
        T obj{};
        static const StoreJson kNull = nullptr;
        for (const auto& p : props_) {
            auto it = j.find(p->name());
            p->setJson(obj, it == j.end() ? kNull : *it);
        }
        return obj;
    }
    // The property reader: the value of property `id` (0-based, in name order).
    SqlValue readProperty(const T& obj, long long id) const {
        if (id < 0 || id >= static_cast<long long>(props_.size())) detail::unknownProperty(id);
        return props_[static_cast<std::size_t>(id)]->get(obj);
    }

private:
    std::string name_;
    std::vector<PropertyPtr<T>> props_;
};

struct ColumnInfo {
    std::string name;
    ColumnType type;
    Index index;
    // Text with a case-insensitive index keeps its folded form beside it, in
    // this column (empty: none), written with the row. Its plain byte order is
    // the order of the folding collation, so one ordinary index serves
    // case-insensitive equality, ranges, prefixes and sorting.
    std::string folded;
    bool hasFolded() const { return !folded.empty(); }
};

// The SQL text the store runs for a collection, built once with its schema.
struct SchemaSql {
    std::string table;          // quoted table name
    std::string selectColumns;  // "id", then every property in name order
    // Insert with the properties (then the folded columns) as parameters; the
    // key is that of the object holding the replacing value, if any, else new.
    // (No RETURNING: its result table costs more than the insert's own work.)
    std::string insert;
    // The same with the key as first parameter, replacing what it holds.
    std::string upsertByKey;
    std::string holderOfValue;  // key of another object holding the replacing value
    std::string deleteByKey;
    // The written columns (properties in name order, then the folded ones),
    // quoted, and the stored values of them for one key: an update of a
    // stored object sets only those that changed (see detail::putRow).
    std::vector<std::string> writtenColumns;
    std::string writtenByKey;
    // The key and the same values of the object holding a replacing value.
    std::string writtenByIdentity;
};

// An ordered index over several properties, in the given order (for example
// "synced_createdAt" on synced then createdAt). Text is compared exactly
// unless caseSensitive is false. Such an index never replaces.
struct CompositeIndex {
    std::string name;
    std::vector<std::string> properties;
    bool unique = false;
    bool caseSensitive = true;
};

// What the store needs of a collection without knowing its C++ type.
class SchemaBase {
public:
    virtual ~SchemaBase() = default;
    const std::string& name() const { return name_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    // Position of a property in name order (its id), or -1.
    int propertyId(std::string_view name) const {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].name == name) return static_cast<int>(i);
        return -1;
    }
    const ColumnInfo& column(std::string_view name) const {
        int i = propertyId(name);
        if (i < 0) throw StoreError("Propriété inconnue " + std::string(name) + " dans " + name_);
        return columns_[static_cast<std::size_t>(i)];
    }
    // The unique replacing property (the business identifier), or -1.
    int replaceColumn() const { return replaceColumn_; }
    const std::vector<CompositeIndex>& compositeIndexes() const { return composites_; }
    const SchemaSql& sql() const { return sql_; }
    // Positions of the columns that keep a folded form, in column order.
    const std::vector<std::size_t>& foldedColumns() const { return folded_; }

protected:
    // Called by the derived constructor once columns_ is complete.
    void finishColumns() {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            auto& c = columns_[i];
            if (c.type != ColumnType::text || !c.index.exists() || c.index.caseSensitive) continue;
            c.folded = c.name + "$folded";
            folded_.push_back(i);
        }
        for (std::size_t i : folded_)
            for (const auto& other : columns_)
                if (other.name == columns_[i].folded)
                    throw StoreError("Propriété réservée au stockage : " + other.name + " dans " + name_);
        checkComposites();
        buildSql();
    }
    void buildSql() {
        sql_.table = quoteIdentifier(name_);
        sql_.selectColumns = "\"id\"";
        std::vector<std::string> cols;
        for (const auto& c : columns_) {
            sql_.selectColumns += ", " + quoteIdentifier(c.name);
            cols.push_back(quoteIdentifier(c.name));
        }
        for (std::size_t i : folded_) cols.push_back(quoteIdentifier(columns_[i].folded));
        // Numbered marks: ?1 is the first value given, whatever its place.
        auto marks = [&](std::size_t first) {
            std::string out;
            for (std::size_t i = 0; i < cols.size(); ++i) out += ", ?" + std::to_string(first + i);
            return out;
        };
        std::string names, updates;
        for (const auto& q : cols) {
            names += ", " + q;
            updates += (updates.empty() ? "" : ", ") + q + " = excluded." + q;
        }
        const std::string conflict = updates.empty() ? " ON CONFLICT(\"id\") DO NOTHING"
                                                     : " ON CONFLICT(\"id\") DO UPDATE SET " + updates;
        sql_.upsertByKey = "INSERT INTO " + sql_.table + " (\"id\"" + names + ") VALUES (?1" + marks(2) + ")" + conflict;
        if (replaceColumn_ >= 0) {
            // The key comes from the identity index inside the statement itself:
            // a used value updates its object under its own key, and no key is
            // spent on it.
            const std::string rc = quoteIdentifier(columns_[static_cast<std::size_t>(replaceColumn_)].name);
            sql_.insert = "INSERT INTO " + sql_.table + " (\"id\"" + names + ") VALUES ((SELECT \"id\" FROM " +
                          sql_.table + " WHERE " + rc + " = ?" + std::to_string(replaceColumn_ + 1) + ")" + marks(1) +
                          ")" + conflict;
            sql_.holderOfValue = "SELECT \"id\" FROM " + sql_.table + " WHERE " + rc + " = ? AND \"id\" <> ?";
            sql_.writtenByIdentity = "SELECT \"id\"" + names + " FROM " + sql_.table + " WHERE " + rc + " = ?";
        } else if (cols.empty()) {
            sql_.insert = "INSERT INTO " + sql_.table + " DEFAULT VALUES";
        } else {
            sql_.insert = "INSERT INTO " + sql_.table + " (" + names.substr(2) + ") VALUES (" + marks(1).substr(2) + ")";
        }
        sql_.deleteByKey = "DELETE FROM " + sql_.table + " WHERE \"id\" = ?";
        sql_.writtenColumns = cols;
        sql_.writtenByKey =
            cols.empty() ? std::string() : "SELECT " + names.substr(2) + " FROM " + sql_.table + " WHERE \"id\" = ?";
    }

    void checkComposites() const {
        for (const auto& c : composites_) {
            if (c.properties.size() < 2) throw StoreError("Index composé " + c.name + " : deux propriétés au moins");
            for (const auto& p : c.properties) column(p);
        }
    }
    std::string name_;
    std::vector<ColumnInfo> columns_;
    int replaceColumn_ = -1;
    std::vector<CompositeIndex> composites_;
    std::vector<std::size_t> folded_;
    SchemaSql sql_;
};

template <class T>
class CollectionSchema : public SchemaBase {
public:
    CollectionSchema(std::string name, std::int64_t T::*key, std::vector<PropertyPtr<T>> props,
                     std::vector<CompositeIndex> composites = {})
        : key_(key), props_(detail::sortedByName(std::move(props))) {
        name_ = std::move(name);
        composites_ = std::move(composites);
        for (std::size_t i = 0; i < props_.size(); ++i) {
            const auto& p = props_[i];
            if (p->name() == "id") throw StoreError("La propriété id est la clé de stockage de " + name_);
            columns_.push_back({p->name(), p->column(), p->index(), {}});
            if (p->index().unique && p->index().replace) {
                if (replaceColumn_ >= 0) throw StoreError("Un seul index remplaçant par collection : " + name_);
                replaceColumn_ = static_cast<int>(i);
            }
        }
        finishColumns();
    }
    const std::vector<PropertyPtr<T>>& properties() const { return props_; }
    std::int64_t key(const T& obj) const { return obj.*key_; }
    void setKey(T& obj, std::int64_t k) const { obj.*key_ = k; }

    // The property reader: the value of property `id` (0-based, in name order).
    SqlValue readProperty(const T& obj, long long id) const {
        if (id < 0 || id >= static_cast<long long>(props_.size())) detail::unknownProperty(id);
        return props_[static_cast<std::size_t>(id)]->get(obj);
    }

private:
    std::int64_t T::*key_;
    std::vector<PropertyPtr<T>> props_;
};

template <class T>
concept StoredCollection = requires(const T& t) {
    { T::schema() } -> std::convertible_to<const CollectionSchema<T>&>;
};

// ---------------------------------------------------------------------------
// Values given to filters, converted the way the column stores them.

struct FilterValue {
    SqlValue v;
    FilterValue() = default;
    FilterValue(SqlValue x) : v(std::move(x)) {}
    FilterValue(const std::string& s) : v(s) {}
    FilterValue(std::string_view s) : v(std::string(s)) {}
    FilterValue(const char* s) : v(std::string(s)) {}
    FilterValue(std::int64_t i) : v(i) {}
    FilterValue(int i) : v(std::int64_t(i)) {}
    FilterValue(long long i) : v(std::int64_t(i)) {}
    FilterValue(double d) : v(StoreCodec<double>::toSql(d)) {}
    FilterValue(bool b) : v(std::int64_t(b ? 1 : 0)) {}
    FilterValue(const DateTime& d) : v(d.microsecondsSinceEpoch()) {}
    template <NamedEnum E>
    FilterValue(E e) : v(std::string(enumName(e))) {}
    template <class X>
    FilterValue(const std::optional<X>& o) : v(o ? FilterValue(*o).v : SqlValue{}) {}
};

}  // namespace tavrin::store
