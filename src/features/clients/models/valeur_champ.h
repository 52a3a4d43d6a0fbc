#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::clients {

class ValeurChamp;

// A client's custom-field values: label to value, in insertion order (the
// first telephone entered is the one shown when none is marked principal).
class MapChamps {
public:
    using Entree = std::pair<std::string, ValeurChamp>;

    MapChamps() = default;
    MapChamps(std::initializer_list<Entree> entrees);

    // nullptr when the key is not held.
    const ValeurChamp* find(std::string_view cle) const;
    // Replaces the value of a held key in place, else appends.
    void set(std::string cle, ValeurChamp valeur);
    bool erase(std::string_view cle);

    bool empty() const;
    std::size_t size() const;
    std::vector<Entree>::const_iterator begin() const;
    std::vector<Entree>::const_iterator end() const;

    // Every value written by ValeurChamp::toJson: date-times become ISO text.
    Json toJson() const;
    // Throws JsonReadError when j is not an object.
    static MapChamps fromJson(const Json& j);

    friend bool operator==(const MapChamps& a, const MapChamps& b);

private:
    std::vector<Entree> entrees_;
};

// One value of the custom-field map: null, boolean, integer, real, text,
// date-time, list or nested map. Date-times are accepted as the screens put
// them and travel as ISO-8601 text; nothing parses them back.
class ValeurChamp {
public:
    using Liste = std::vector<ValeurChamp>;
    using Variant = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, DateTime, Liste, MapChamps>;

    ValeurChamp() : v_(nullptr) {}
    ValeurChamp(std::nullptr_t) : v_(nullptr) {}
    ValeurChamp(bool b) : v_(b) {}
    template <class I>
        requires std::is_integral_v<I> && (!std::is_same_v<I, bool>)
    ValeurChamp(I i) : v_(static_cast<std::int64_t>(i)) {}
    ValeurChamp(double d) : v_(d) {}
    ValeurChamp(std::string s) : v_(std::move(s)) {}
    ValeurChamp(std::string_view s) : v_(std::string(s)) {}
    ValeurChamp(const char* s) : v_(std::string(s)) {}
    ValeurChamp(DateTime d) : v_(d) {}
    ValeurChamp(Liste l) : v_(std::move(l)) {}
    ValeurChamp(MapChamps m) : v_(std::move(m)) {}

    const Variant& variant() const { return v_; }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v_); }
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const DateTime* asDateTime() const { return std::get_if<DateTime>(&v_); }
    const Liste* asListe() const { return std::get_if<Liste>(&v_); }
    const MapChamps* asMap() const { return std::get_if<MapChamps>(&v_); }
    std::optional<bool> asBool() const;
    // An integer or a real, as a double.
    std::optional<double> asNumber() const;

    // JSON value: a date-time as its ISO-8601 text, lists and maps converted
    // element by element; a non-finite real is written null.
    Json toJson() const;
    // Any JSON value; texts stay texts (a date written earlier is not parsed).
    static ValeurChamp fromJson(const Json& j);

    friend bool operator==(const ValeurChamp& a, const ValeurChamp& b) { return a.v_ == b.v_; }

private:
    Variant v_;
};

inline bool MapChamps::empty() const { return entrees_.empty(); }
inline std::size_t MapChamps::size() const { return entrees_.size(); }
inline std::vector<MapChamps::Entree>::const_iterator MapChamps::begin() const { return entrees_.begin(); }
inline std::vector<MapChamps::Entree>::const_iterator MapChamps::end() const { return entrees_.end(); }

}  // namespace tavrin::clients
