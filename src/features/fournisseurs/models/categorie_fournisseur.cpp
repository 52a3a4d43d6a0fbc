/*
 * Turns a supplier category into JSON and back, copies it with edits, and splits its colour into
 * channels. Reading fails on a missing id or nom, whereas the colour and the rank go through one
 * lenient reader that puts a default in place of what it cannot read. Writing gives absent
 * optional fields as null, and reading takes null back as absent, so a written category can be
 * read again.
 */
#include "features/fournisseurs/models/categorie_fournisseur.h"

#include <cmath>

#include "features/clients/models/texte_tiers.h"

namespace tavrin::fournisseurs {

namespace {

// The category's lenient integer rule: never fails, the default stands in
// for whatever does not read as an integer.
std::int64_t categorieFournisseurInt(const Json& j, std::string_view key, std::int64_t def) {
    const Json* v = json::find(j, key);
    if (v == nullptr) return def;
    // An unsigned value also counts as an integer for the library, so it is left to the next test,
    // which casts it only up to INT64_MAX.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(v->get<std::uint64_t>());
    if (v->is_number_float()) {
        // Truncation goes toward zero: 2.9 gives 2 and -1.5 gives -1. The range is checked before
        // the cast because casting a double outside it is undefined; 1e30 therefore gives the
        // default.
        const double d = std::trunc(v->get<double>());
        // Within the 64-bit range only; 2^63 itself is already outside.
        if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        return def;
    }
    return clients::lireEntierSouple(json::textOf(*v)).value_or(def);
}

}  // namespace

CategorieFournisseurModel CategorieFournisseurModel::copyWith(std::string nouveauNom, std::int64_t nouvelleCouleur,
                                                              std::optional<std::string> nouvelleDescription) const {
    CategorieFournisseurModel c = *this;
    c.nom = std::move(nouveauNom);
    c.colorValue = nouvelleCouleur;
    // Passing nothing leaves the copied description in place, so this method cannot remove one.
    if (nouvelleDescription) c.description = std::move(nouvelleDescription);
    return c;
}

Json CategorieFournisseurModel::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["colorValue"] = json::value(colorValue);
    j["icone"] = json::value(icone);
    j["ordre"] = json::value(ordre);
    j["estSysteme"] = json::value(estSysteme);
    j["createdAt"] = json::value(createdAt);
    return j;
}

CategorieFournisseurModel CategorieFournisseurModel::fromJson(const Json& j) {
    json::requireObject(j);
    CategorieFournisseurModel c;
    c.id = json::requireString(j, "id");
    c.nom = json::requireString(j, "nom");
    c.description = json::optString(j, "description");
    c.colorValue = categorieFournisseurInt(j, "colorValue", kColorValueDefaut);
    c.icone = json::optString(j, "icone");
    c.ordre = categorieFournisseurInt(j, "ordre", 0);
    c.estSysteme = json::boolOr(j, "estSysteme", false);
    const Json* created = json::find(j, "createdAt");
    // Only a value that is not text falls back to the clock. Text must be a date: "hier" raises an
    // error instead of giving now.
    c.createdAt = (created && created->is_string()) ? json::requireDate(j, "createdAt") : DateTime::now();
    return c;
}

CouleurCanaux CategorieFournisseurModel::color() const {
    // Going through unsigned keeps the bit pattern of a negative value. The default 0xFF1565C0
    // splits into 255, 21, 101 and 192, each then divided by 255.
    const auto argb = static_cast<std::uint32_t>(static_cast<std::uint64_t>(colorValue) & 0xFFFFFFFFu);
    auto channel = [argb](int shift) { return static_cast<double>((argb >> shift) & 0xFFu) / 255.0; };
    return CouleurCanaux{.alpha = channel(24), .red = channel(16), .green = channel(8), .blue = channel(0)};
}

}  // namespace tavrin::fournisseurs
