/*
 * Stores custom-field values as a tagged union and their map as a flat list of pairs, and converts
 * both to and from JSON. The two types recurse into each other: a map converts each of its values,
 * and a value that is a list or a map converts its own content, so nesting is followed to any
 * depth.
 */
#include "features/clients/models/valeur_champ.h"

namespace tavrin::clients {

// Going through set means a repeated key keeps its first position and takes its last value.
MapChamps::MapChamps(std::initializer_list<Entree> entrees) {
    for (const auto& e : entrees) set(e.first, e.second);
}

// A linear scan. The pointer leads into the vector, so a later set or erase can invalidate it.
const ValeurChamp* MapChamps::find(std::string_view cle) const {
    for (const auto& e : entrees_)
        if (e.first == cle) return &e.second;
    return nullptr;
}

void MapChamps::set(std::string cle, ValeurChamp valeur) {
    for (auto& e : entrees_) {
        if (e.first == cle) {
            e.second = std::move(valeur);
            return;
        }
    }
    entrees_.emplace_back(std::move(cle), std::move(valeur));
}

bool MapChamps::erase(std::string_view cle) {
    for (auto it = entrees_.begin(); it != entrees_.end(); ++it) {
        if (it->first == cle) {
            // Erasing invalidates the iterator, so the loop must stop here; set keeps keys unique,
            // so there is no second match to look for.
            entrees_.erase(it);
            return true;
        }
    }
    return false;
}

Json MapChamps::toJson() const {
    Json j = Json::object();
    for (const auto& [cle, valeur] : entrees_) j[cle] = valeur.toJson();
    return j;
}

MapChamps MapChamps::fromJson(const Json& j) {
    json::requireObject(j);
    MapChamps m;
    // Appends without the lookup in set, since the keys of a JSON object are already unique.
    for (auto it = j.begin(); it != j.end(); ++it) m.entrees_.emplace_back(it.key(), ValeurChamp::fromJson(it.value()));
    return m;
}

// Compares pair by pair, so the same entries in another order are not equal.
bool operator==(const MapChamps& a, const MapChamps& b) { return a.entrees_ == b.entrees_; }

std::optional<bool> ValeurChamp::asBool() const {
    if (auto b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<double> ValeurChamp::asNumber() const {
    // Integers beyond 2^53 may lose their last digits as a double.
    if (auto i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

Json ValeurChamp::toJson() const {
    return std::visit(
        [](const auto& x) -> Json {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::nullptr_t>) {
                return Json(nullptr);
            } else if constexpr (std::is_same_v<X, Liste>) {
                Json arr = Json::array();
                for (const auto& e : x) arr.push_back(e.toJson());
                return arr;
            } else if constexpr (std::is_same_v<X, MapChamps>) {
                return x.toJson();
            } else {
                return json::value(x);
            }
        },
        v_);
}

ValeurChamp ValeurChamp::fromJson(const Json& j) {
    switch (j.type()) {
    case Json::value_t::boolean: return ValeurChamp(j.get<bool>());
    case Json::value_t::number_integer: return ValeurChamp(j.get<std::int64_t>());
    // The parser gives non-negative integers this type, so an ordinary 5 arrives here and becomes
    // a signed 5. Only values above INT64_MAX, from 9223372036854775808 on, fall back to a double
    // and may be rounded.
    case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return ValeurChamp(static_cast<std::int64_t>(u));
        return ValeurChamp(static_cast<double>(u));
    }
    case Json::value_t::number_float: return ValeurChamp(j.get<double>());
    case Json::value_t::string: return ValeurChamp(j.get<std::string>());
    case Json::value_t::array: {
        Liste l;
        l.reserve(j.size());
        for (const auto& e : j) l.push_back(fromJson(e));
        return ValeurChamp(std::move(l));
    }
    case Json::value_t::object: return ValeurChamp(MapChamps::fromJson(j));
    // JSON null lands here and becomes the null value.
    default: return ValeurChamp();
    }
}

}  // namespace tavrin::clients
