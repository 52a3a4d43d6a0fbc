#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::clients {

// A named category of clients with a colour and an icon, and the price grid
// of the clients in it. Distinct from the catalogue's price groups.
struct Groupe {
    static constexpr std::string_view kCouleurDefaut = "#006699";
    static constexpr std::string_view kIconeDefaut = "label";
    static constexpr std::uint32_t kCouleurDefautArgb = 0xFF006699u;

    // The colours the group dialog offers, the default first.
    static constexpr std::array<std::string_view, 12> availableColors = {
        "#006699", "#00A09D", "#E7A33E", "#40A11E", "#EA6E1B", "#EF4444",
        "#EC4899", "#3B82F6", "#14B8A6", "#84CC16", "#F59E0B", "#10B981"};
    // The icon names the group dialog offers (standard rounded icons of the
    // toolkit); the screens draw them, the record keeps the name.
    static constexpr std::array<std::string_view, 17> availableIcons = {
        "label", "person", "group", "star", "favorite", "business", "work", "school", "home",
        "local_offer", "loyalty", "diamond", "verified", "emoji_events", "workspace_premium", "thumb_up",
        "handshake"};

    std::string id;  // "grp-<uuid>", or a millisecond count from the price-grid editor
    std::string nom;
    std::optional<std::string> description;
    std::string couleur = std::string(kCouleurDefaut);
    std::string iconeNom = std::string(kIconeDefaut);
    bool actif = true;
    DateTime createdAt;
    DateTime updatedAt;
    std::string createdBy;
    std::string createdByName;
    std::optional<std::string> updatedBy;
    std::optional<std::string> updatedByName;
    double pourcentageReduction = 0.0;  // percent, unbounded
    double remiseDefaut = 0.0;          // percent, unbounded
    std::int64_t ordre = 0;
    std::vector<std::string> articleIds;

    // 16 keys.
    Json toJson() const;
    // An absent creator name reads "Inconnu".
    static Groupe fromJson(const Json& j);

    // The colour as 0xAARRGGBB: "#RRGGBB" is opaque, "#AARRGGBB" keeps its
    // alpha; anything unreadable gives 0xFF006699.
    std::uint32_t couleurColor() const;
    // iconeNom when it is one of availableIcons (exact), else "label".
    std::string_view iconeData() const;
};

}  // namespace tavrin::clients
