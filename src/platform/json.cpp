/*
 * Reads typed values out of JSON objects and reports failures as a JsonReadError carrying a key
 * path and a problem text. The readers go through find, which treats an absent key and a null
 * alike, then through one converter per type that throws on a value of the wrong kind. The
 * require, opt and Or forms differ in what they do when find gives nothing: throw, return none or
 * return the default. Texts holding stored JSON are parsed first, with their errors renamed after
 * the property they came from.
 */
#include "platform/json.h"
#include "platform/number_format.h"

#include <cmath>
#include <limits>

namespace tavrin {

namespace {

// The problem brings its own leading space or separator: key "prix" with " manquante" gives Clé
// JSON "prix" manquante. An empty key stands for the document as a whole.
std::string jsonReadErrorText(const std::string& key, const std::string& problem) {
    if (key.empty()) return "Document JSON" + problem;
    return "Clé JSON \"" + key + "\"" + problem;
}

}  // namespace

// The base class is initialised before the members, so the message is built while key and problem
// are still intact; only then are they moved.
JsonReadError::JsonReadError(std::string key, std::string problem)
    : std::runtime_error(jsonReadErrorText(key, problem)),
      key_(std::move(key)),
      problem_(std::move(problem)) {}

JsonReadError JsonReadError::missing(std::string key) {
    return JsonReadError(std::move(key), " manquante");
}

// Adds the " : " separator, so callers pass the bare expectation, such as "texte attendu".
JsonReadError JsonReadError::expected(std::string key, std::string_view expected) {
    return JsonReadError(std::move(key), " : " + std::string(expected));
}

// Builds a new error with the parent path in front and the same problem. Parent "lignes[2]" and
// key "prix" give "lignes[2].prix"; a key starting with '[' is joined without a dot, and an empty
// key leaves the parent path alone.
JsonReadError JsonReadError::nestedIn(std::string_view parentPath) const {
    std::string path(parentPath);
    if (!key_.empty()) {
        if (key_.front() != '[') path += '.';
        path += key_;
    }
    return JsonReadError(std::move(path), problem_);
}

namespace json {

namespace {

constexpr std::string_view kJsonText = "texte attendu";
constexpr std::string_view kJsonNumber = "nombre attendu";
constexpr std::string_view kJsonFinite = "nombre fini attendu";
constexpr std::string_view kJsonInteger = "entier attendu";
constexpr std::string_view kJsonBool = "booléen attendu";
constexpr std::string_view kJsonObject = "objet attendu";
constexpr std::string_view kJsonList = "liste attendue";

std::string jsonString(const Json& v, std::string_view key) {
    if (!v.is_string()) throw JsonReadError::expected(std::string(key), kJsonText);
    return v.get<std::string>();
}

// A figure that is not finite (which JSON text cannot hold, but a value built
// in memory can) is no amount nor quantity: stored, it would read back null.
double jsonDouble(const Json& v, std::string_view key) {
    // Integers pass this test too, so 3 reads as 3.0.
    if (!v.is_number()) throw JsonReadError::expected(std::string(key), kJsonNumber);
    const double d = v.get<double>();
    if (!std::isfinite(d)) throw JsonReadError::expected(std::string(key), kJsonFinite);
    return d;
}

// Unsigned values are handled first because the library's is_number_integer is also true for them,
// and one above the signed maximum would otherwise come out wrong. A float is refused even when
// whole: 3.0 throws.
std::int64_t jsonInt(const Json& v, std::string_view key) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonReadError::expected(std::string(key), kJsonInteger);
        return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) throw JsonReadError::expected(std::string(key), kJsonInteger);
    return v.get<std::int64_t>();
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The range test is written as a
// negation so that NaN, for which both comparisons are false, is refused as well. Values that are
// already integers go through jsonInt and its limit.
std::int64_t jsonIntTruncated(const Json& v, std::string_view key) {
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throw JsonReadError::expected(std::string(key), kJsonInteger);
        return static_cast<std::int64_t>(d);
    }
    if (!v.is_number()) throw JsonReadError::expected(std::string(key), kJsonNumber);
    return jsonInt(v, key);
}

bool jsonBool(const Json& v, std::string_view key) {
    if (!v.is_boolean()) throw JsonReadError::expected(std::string(key), kJsonBool);
    return v.get<bool>();
}

DateTime jsonDateStrict(const Json& v, std::string_view key) {
    if (!v.is_string()) throw JsonReadError::expected(std::string(key), kJsonText);
    const auto& s = v.get_ref<const std::string&>();
    if (auto d = DateTime::tryParse(s)) return *d;
    throw JsonReadError(std::string(key), " : date invalide \"" + s + "\"");
}

// Tolerant of the text only: an unreadable date gives none, but a value that is not a string still
// throws.
std::optional<DateTime> jsonDateTolerant(const Json& v, std::string_view key) {
    if (!v.is_string()) throw JsonReadError::expected(std::string(key), kJsonText);
    return DateTime::tryParse(v.get_ref<const std::string&>());
}

const Json& jsonRequired(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) throw JsonReadError::missing(std::string(key));
    return *v;
}

// Hands each element to read with its own path, such as "tags[1]", so an error names the exact
// element. An absent or null list gives an empty vector, whereas a null inside the list reaches
// read like any other element.
template <class T, class Read>
std::vector<T> jsonPlainList(const Json& obj, std::string_view key, Read read) {
    std::vector<T> out;
    const Json* arr = detail::listAt(obj, key);
    if (arr == nullptr) return out;
    out.reserve(arr->size());
    std::size_t i = 0;
    for (const Json& element : *arr) out.push_back(read(element, detail::indexPath(key, i++)));
    return out;
}

}  // namespace

// The pointer refers into obj, so it must not outlive obj or a change to that member. When obj is
// not an object the error has an empty key, which lets nestedIn replace it with the parent path.
const Json* find(const Json& obj, std::string_view key) {
    if (!obj.is_object()) throw JsonReadError::expected("", kJsonObject);
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

void requireObject(const Json& j) {
    if (!j.is_object()) throw JsonReadError::expected("", kJsonObject);
}

std::string requireString(const Json& obj, std::string_view key) {
    return jsonString(jsonRequired(obj, key), key);
}
std::optional<std::string> optString(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonString(*v, key);
}
// The default covers only an absent or null value. One of the wrong type throws, so bad data is
// not hidden behind the default; the other Or readers on strict converters behave the same way.
std::string stringOr(const Json& obj, std::string_view key, std::string def) {
    const Json* v = find(obj, key);
    return v == nullptr ? std::move(def) : jsonString(*v, key);
}

double requireDouble(const Json& obj, std::string_view key) {
    return jsonDouble(jsonRequired(obj, key), key);
}
std::optional<double> optDouble(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonDouble(*v, key);
}
double doubleOr(const Json& obj, std::string_view key, double def) {
    const Json* v = find(obj, key);
    return v == nullptr ? def : jsonDouble(*v, key);
}

std::int64_t requireInt(const Json& obj, std::string_view key) {
    return jsonInt(jsonRequired(obj, key), key);
}
std::optional<std::int64_t> optInt(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonInt(*v, key);
}
std::int64_t intOr(const Json& obj, std::string_view key, std::int64_t def) {
    const Json* v = find(obj, key);
    return v == nullptr ? def : jsonInt(*v, key);
}

std::int64_t requireIntTruncated(const Json& obj, std::string_view key) {
    return jsonIntTruncated(jsonRequired(obj, key), key);
}
std::optional<std::int64_t> optIntTruncated(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonIntTruncated(*v, key);
}
std::int64_t intTruncatedOr(const Json& obj, std::string_view key, std::int64_t def) {
    const Json* v = find(obj, key);
    return v == nullptr ? def : jsonIntTruncated(*v, key);
}

bool requireBool(const Json& obj, std::string_view key) {
    return jsonBool(jsonRequired(obj, key), key);
}
std::optional<bool> optBool(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonBool(*v, key);
}
bool boolOr(const Json& obj, std::string_view key, bool def) {
    const Json* v = find(obj, key);
    return v == nullptr ? def : jsonBool(*v, key);
}

DateTime requireDate(const Json& obj, std::string_view key) {
    return jsonDateStrict(jsonRequired(obj, key), key);
}
std::optional<DateTime> optDate(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonDateStrict(*v, key);
}
DateTime dateOr(const Json& obj, std::string_view key, DateTime def) {
    const Json* v = find(obj, key);
    return v == nullptr ? def : jsonDateStrict(*v, key);
}
std::optional<DateTime> optDateTolerant(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v == nullptr) return std::nullopt;
    return jsonDateTolerant(*v, key);
}
// Falls back to def in two cases, an absent or null value and a text that is no date. A number or
// other non-string still throws.
DateTime dateTolerantOr(const Json& obj, std::string_view key, DateTime def) {
    const Json* v = find(obj, key);
    if (v == nullptr) return def;
    return jsonDateTolerant(*v, key).value_or(def);
}

std::string createdBy(const Json& obj) { return stringOr(obj, "createdBy", ""); }
// An empty string that is present is returned as it is; the default replaces only an absent or
// null name.
std::string createdByName(const Json& obj) { return stringOr(obj, "createdByName", "Inconnu"); }

namespace detail {

// Unlike the string readers, gives nullptr for a value that is not text instead of throwing, so
// callers cannot tell it from an absent one. The pointer refers to the string inside obj.
const std::string* enumText(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    return (v != nullptr && v->is_string()) ? &v->get_ref<const std::string&>() : nullptr;
}

// A null result means absent or null, never a wrong type, which throws. Callers can therefore
// treat nullptr as an empty list.
const Json* listAt(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v != nullptr && !v->is_array()) throw JsonReadError::expected(std::string(key), kJsonList);
    return v;
}

const Json* objectAt(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v != nullptr && !v->is_object())
        throw JsonReadError::expected(std::string(key), kJsonObject);
    return v;
}

// The key "lignes" and index 2 give "lignes[2]", counting from 0.
std::string indexPath(std::string_view key, std::size_t index) {
    std::string out(key);
    out += '[';
    out += std::to_string(index);
    out += ']';
    return out;
}

}  // namespace detail

std::vector<std::string> stringList(const Json& obj, std::string_view key) {
    return jsonPlainList<std::string>(obj, key, [](const Json& e, const std::string& path) {
        return jsonString(e, path);
    });
}

std::vector<double> doubleList(const Json& obj, std::string_view key) {
    return jsonPlainList<double>(obj, key, [](const Json& e, const std::string& path) {
        return jsonDouble(e, path);
    });
}

std::vector<std::int64_t> intList(const Json& obj, std::string_view key) {
    return jsonPlainList<std::int64_t>(obj, key, [](const Json& e, const std::string& path) {
        return jsonInt(e, path);
    });
}

std::string dumpCompact(const Json& j) {
    // An indent of -1 keeps everything on one line. The replace handler puts U+FFFD in place of
    // invalid UTF-8, where the library's default would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json parseText(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // The parser knows no key, so the error starts with an empty one and reads as concerning
        // the document; jsonParseStored puts the property name in later.
        throw JsonReadError("", " mal formé (octet " + std::to_string(e.byte) + ")");
    }
}

std::string textOf(const Json& j) {
    switch (j.type()) {
    // A string comes out without quotes or escapes, unlike in dumpCompact, so the text "12" and
    // the number 12 give the same result.
    case Json::value_t::string: return j.get<std::string>();
    case Json::value_t::number_integer: return std::to_string(j.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(j.get<std::uint64_t>());
    case Json::value_t::number_float: return formatDouble(j.get<double>());
    case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case Json::value_t::null: return "null";
    default: return dumpCompact(j);
    }
}

namespace {
// Rethrows a parse failure under the property's name, keeping the problem text: "Document JSON mal
// formé (octet 3)" becomes Clé JSON "tags" mal formé (octet 3).
Json jsonParseStored(std::string_view property, const std::string& text) {
    try {
        return parseText(text);
    } catch (const JsonReadError& e) {
        throw JsonReadError(std::string(property), e.problem());
    }
}
}  // namespace

Json parseStoredArray(std::string_view property, const std::string& text) {
    Json j = jsonParseStored(property, text);
    // Valid JSON may be a bare number or null at the top level, so the shape is checked after
    // parsing. A stored null is refused here, while listAt takes a null member as absent.
    if (!j.is_array()) throw JsonReadError::expected(std::string(property), "liste attendue");
    return j;
}

Json parseStoredObject(std::string_view property, const std::string& text) {
    Json j = jsonParseStored(property, text);
    if (!j.is_object()) throw JsonReadError::expected(std::string(property), "objet attendu");
    return j;
}

std::vector<std::string> readStoredStrings(std::string_view property, const std::string& text) {
    // The array is wrapped in a temporary object under the property's name so that stringList can
    // read it and report a bad element as, for example, "tags[1]".
    Json holder = Json::object();
    holder[std::string(property)] = parseStoredArray(property, text);
    return stringList(holder, property);
}

}  // namespace json
}  // namespace tavrin
