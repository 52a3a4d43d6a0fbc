#pragma once

// The full nlohmann header, not json_fwd.hpp: nearly every record reads and
// writes its JSON form through these helpers, so a forward declaration would
// spare no compile time and would keep the templates below out of reach.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"

namespace tavrin {

// Keys keep the writer's order; integers and reals stay distinct.
using Json = nlohmann::ordered_json;

// The one error of every JSON reader. key() is the path of the faulty value
// from the record being read ("lignes[2].quantite"); the text is French:
//   Clé JSON "quantite" : entier attendu
//   Clé JSON "clientId" manquante
class JsonReadError : public std::runtime_error {
public:
    // problem follows the quoted key: " manquante", " : entier attendu"...
    JsonReadError(std::string key, std::string problem);

    static JsonReadError missing(std::string key);
    // " : " + expected, e.g. expected("quantite", "entier attendu").
    static JsonReadError expected(std::string key, std::string_view expected);

    const std::string& key() const { return key_; }
    const std::string& problem() const { return problem_; }

    // The same error seen from the record that holds the faulty value under
    // parentPath ("lignes[2]"): the key becomes "lignes[2].quantite".
    JsonReadError nestedIn(std::string_view parentPath) const;

private:
    std::string key_;
    std::string problem_;
};

namespace json {

// ---- reading ---------------------------------------------------------------
//
// Missing and null are the same. A required key that is missing, null or of
// another JSON type throws; an optional key of another JSON type throws too.

// The value under key, or nullptr when the key is missing or null. Throws
// when obj is not an object.
const Json* find(const Json& obj, std::string_view key);
// Throws when j is not a JSON object (the first step of each record reader).
void requireObject(const Json& j);

std::string requireString(const Json& obj, std::string_view key);
std::optional<std::string> optString(const Json& obj, std::string_view key);
std::string stringOr(const Json& obj, std::string_view key, std::string def);

// Any JSON number, integer or real, and finite (NaN and infinities fail).
double requireDouble(const Json& obj, std::string_view key);
std::optional<double> optDouble(const Json& obj, std::string_view key);
double doubleOr(const Json& obj, std::string_view key, double def);

// A JSON integer only: 3.0 fails, and so does an unsigned above INT64_MAX.
std::int64_t requireInt(const Json& obj, std::string_view key);
std::optional<std::int64_t> optInt(const Json& obj, std::string_view key);
std::int64_t intOr(const Json& obj, std::string_view key, std::int64_t def);

// Any JSON number, a real truncated toward zero (3.9 -> 3, -3.9 -> -3); a real
// beyond the 64-bit range fails.
std::int64_t requireIntTruncated(const Json& obj, std::string_view key);
std::optional<std::int64_t> optIntTruncated(const Json& obj, std::string_view key);
std::int64_t intTruncatedOr(const Json& obj, std::string_view key, std::int64_t def);

bool requireBool(const Json& obj, std::string_view key);
std::optional<bool> optBool(const Json& obj, std::string_view key);
bool boolOr(const Json& obj, std::string_view key, bool def);

// Dates are ISO-8601 text; a zone designator gives a UTC value, none a local one.
// Strict readers fail on text that is no date (the empty text included).
DateTime requireDate(const Json& obj, std::string_view key);
std::optional<DateTime> optDate(const Json& obj, std::string_view key);
DateTime dateOr(const Json& obj, std::string_view key, DateTime def);
// Tolerant readers: bad or empty text gives none (or def); a value that is
// not text still fails.
std::optional<DateTime> optDateTolerant(const Json& obj, std::string_view key);
DateTime dateTolerantOr(const Json& obj, std::string_view key, DateTime def);

// "" when missing or null; "Inconnu" when missing or null.
std::string createdBy(const Json& obj);
std::string createdByName(const Json& obj);

// Enumerations never fail a read: a missing, null, unknown or non-text value
// gives the fallback (or none).
namespace detail {
const std::string* enumText(const Json& obj, std::string_view key);
const Json* listAt(const Json& obj, std::string_view key);  // nullptr when missing or null
const Json* objectAt(const Json& obj, std::string_view key);  // nullptr when missing or null
std::string indexPath(std::string_view key, std::size_t index);
}  // namespace detail

template <NamedEnum E>
E enumOr(const Json& obj, std::string_view key, E fallback) {
    const std::string* s = detail::enumText(obj, key);
    return s ? enumFromNameOr<E>(*s, fallback) : fallback;
}

template <NamedEnum E>
std::optional<E> optEnum(const Json& obj, std::string_view key) {
    const std::string* s = detail::enumText(obj, key);
    return s ? enumFromName<E>(*s) : std::nullopt;
}

// A nested list read element by element: reader is T(const Json&). A missing
// or null list reads empty, a non-array fails, and an error in an element
// fails the whole read with the element's path ("lignes[2].quantite").
// T may be given (listOf<LigneVente>(...)) or deduced from the reader.
template <class T = void, class F>
auto listOf(const Json& obj, std::string_view key, F reader) {
    using R = std::conditional_t<std::is_void_v<T>,
                                 std::decay_t<std::invoke_result_t<F&, const Json&>>, T>;
    std::vector<R> out;
    const Json* arr = detail::listAt(obj, key);
    if (arr == nullptr) return out;
    out.reserve(arr->size());
    std::size_t i = 0;
    for (const Json& element : *arr) {
        try {
            out.push_back(reader(element));
        } catch (const JsonReadError& e) {
            throw e.nestedIn(detail::indexPath(key, i));
        }
        ++i;
    }
    return out;
}

// Lists of plain values; an element of another JSON type fails ("tags[1]").
std::vector<std::string> stringList(const Json& obj, std::string_view key);
std::vector<double> doubleList(const Json& obj, std::string_view key);
std::vector<std::int64_t> intList(const Json& obj, std::string_view key);

// A nested record (an object) read by its reader, errors prefixed with the key.
template <class F>
auto recordOf(const Json& obj, std::string_view key, F reader) {
    const Json* o = detail::objectAt(obj, key);
    if (o == nullptr) throw JsonReadError::missing(std::string(key));
    try {
        return reader(*o);
    } catch (const JsonReadError& e) {
        throw e.nestedIn(key);
    }
}

template <class F>
auto optRecordOf(const Json& obj, std::string_view key, F reader)
    -> std::optional<std::decay_t<std::invoke_result_t<F&, const Json&>>> {
    const Json* o = detail::objectAt(obj, key);
    if (o == nullptr) return std::nullopt;
    try {
        return reader(*o);
    } catch (const JsonReadError& e) {
        throw e.nestedIn(key);
    }
}

// ---- JSON text held in a stored property -----------------------------------
//
// Collections keep lists and maps as JSON text. These read such a text under
// its property's name: text that is not JSON (the empty text included) and
// JSON of another shape both fail with a JsonReadError naming the property,
// and an element's error names it too ("lignesJson[2].quantite").

Json parseStoredArray(std::string_view property, const std::string& text);
Json parseStoredObject(std::string_view property, const std::string& text);

// The elements of a stored array, each read by reader (T(const Json&)).
template <class F>
auto readStoredList(std::string_view property, const std::string& text, F reader) {
    Json holder = Json::object();
    holder[std::string(property)] = parseStoredArray(property, text);
    return listOf(holder, property, reader);
}

// A stored array of texts; an element that is not text fails ("tagsJson[1]").
std::vector<std::string> readStoredStrings(std::string_view property, const std::string& text);

// ---- writing ---------------------------------------------------------------

template <class T>
Json value(const std::optional<T>& v);
template <class T>
Json value(const std::vector<T>& list);

inline Json value(const std::string& s) { return Json(s); }
inline Json value(std::string_view s) { return Json(std::string(s)); }
inline Json value(const char* s) { return Json(std::string(s)); }
inline Json value(bool b) { return Json(b); }
// A real is always written as a real (3.0 stays "3.0"); NaN and infinities,
// which JSON cannot hold, are written null.
inline Json value(double d) { return std::isfinite(d) ? Json(d) : Json(nullptr); }
template <class T>
    requires std::is_floating_point_v<T> && (!std::is_same_v<T, double>)
Json value(T d) {
    return value(static_cast<double>(d));
}
template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
Json value(T i) {
    return Json(i);
}
// ISO-8601 text of the value as held: "...Z" for UTC, no designator for local.
inline Json value(const DateTime& d) { return Json(d.toIso8601String()); }
template <NamedEnum E>
Json value(E e) {
    return Json(std::string(enumName(e)));
}
inline Json value(const Json& j) { return j; }

template <class T>
Json value(const std::optional<T>& v) {
    return v ? value(*v) : Json(nullptr);
}

template <class T>
Json value(const std::vector<T>& list) {
    Json out = Json::array();
    for (const T& item : list) out.push_back(value(item));
    return out;
}

// A list of records, each written by writer (Json(const T&)).
template <class T, class F>
Json listValue(const std::vector<T>& list, F writer) {
    Json out = Json::array();
    for (const T& item : list) out.push_back(writer(item));
    return out;
}

// An optional record: null for none, writer(value) otherwise.
template <class T, class F>
Json optValue(const std::optional<T>& v, F writer) {
    return v ? Json(writer(*v)) : Json(nullptr);
}

// ---- text ------------------------------------------------------------------

// Any JSON value as text, the way the records that accept "any value" keep
// it: a text as is, 3 as "3", 3.0 as "3.0", true as "true", null as "null",
// an object or a list as its compact JSON text.
std::string textOf(const Json& j);

// Compact text, independent of the process locale; never throws (malformed
// UTF-8 in a string is replaced rather than failing the write).
std::string dumpCompact(const Json& j);
// Throws JsonReadError on malformed text.
Json parseText(std::string_view text);

}  // namespace json
}  // namespace tavrin
