/*
 * Turns a category record into JSON and back, and resolves its stored icon name to a glyph.
 * fromJson reads each field under the key toJson writes, and both leave the six audit keys to the
 * shared helpers, so a field added to one side must be added to the other for a round trip to
 * compare equal. The icon text is kept as read; it is checked against the table when iconeData is
 * called.
 */
#include "features/catalogue/models/categorie.h"

#include <array>

#include "features/catalogue/models/catalogue_audit.h"

namespace tavrin::catalogue {

namespace {

// The icons offered for categories, each drawn by the glyph of the same name.
constexpr std::array<std::string_view, 42> kCategorieIcones = {
    "category",          "shopping_bag",        "restaurant",            "local_cafe",
    "fastfood",          "local_bar",           "cake",                  "icecream",
    "local_pizza",       "lunch_dining",        "bakery_dining",         "ramen_dining",
    "set_meal",          "sports_bar",          "wine_bar",              "liquor",
    "local_drink",       "coffee",              "emoji_food_beverage",   "inventory_2",
    "checkroom",         "dry_cleaning",        "iron",                  "local_laundry_service",
    "spa",               "self_improvement",    "fitness_center",        "sports",
    "build",             "handyman",            "plumbing",              "electrical_services",
    "construction",      "home_repair_service", "cleaning_services",     "devices",
    "phone_android",     "computer",            "tv",                    "headphones",
    "watch",             "camera_alt",
};

}  // namespace

// Returns the table's own entry rather than a view into icone, so the result stays valid after
// this record is changed or destroyed.
std::optional<std::string_view> Categorie::iconeData() const {
    if (!icone || icone->empty()) return std::nullopt;
    for (std::string_view name : kCategorieIcones)
        if (name == *icone) return name;
    // "rocket" or "RESTAURANT" ends here and gives "category", which must therefore stay first in
    // the table.
    return kCategorieIcones.front();
}

// Key order is part of the output, with familleId second. Empty optionals are written as null, not
// left out, so the object has 17 keys whatever the record holds.
Json Categorie::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["familleId"] = json::value(familleId);
    j["code"] = json::value(code);
    j["nom"] = json::value(nom);
    j["description"] = json::value(description);
    j["image"] = json::value(image);
    j["actif"] = json::value(actif);
    j["ordre"] = json::value(ordre);
    j["couleur"] = json::value(couleur);
    j["icone"] = json::value(icone);
    j["visibleAuPos"] = json::value(visibleAuPos);
    catalogueWriteAudit(*this, j);
    return j;
}

Categorie Categorie::fromJson(const Json& j) {
    json::requireObject(j);
    Categorie c;
    c.id = json::requireString(j, "id");
    c.familleId = json::requireString(j, "familleId");
    c.code = json::requireString(j, "code");
    c.nom = json::requireString(j, "nom");
    c.description = json::optString(j, "description");
    c.image = json::optString(j, "image");
    // An absent key gives the same value as the member's initialiser in the struct; keep the two
    // in step.
    c.actif = json::boolOr(j, "actif", true);
    c.ordre = json::intOr(j, "ordre", 0);
    c.couleur = json::optString(j, "couleur");
    c.icone = json::optString(j, "icone");
    c.visibleAuPos = json::boolOr(j, "visibleAuPos", true);
    catalogueReadAudit(j, c);
    return c;
}

}  // namespace tavrin::catalogue
