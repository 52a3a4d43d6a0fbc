#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::fournisseurs {

// The four channels of an ARGB colour, each a fraction from 0 to 1 (sRGB).
struct CouleurCanaux {
    double alpha = 1.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    friend bool operator==(const CouleurCanaux&, const CouleurCanaux&) = default;
};

// A coloured category of suppliers. A system category cannot be deleted.
struct CategorieFournisseurModel {
    static constexpr std::int64_t kColorValueDefaut = 0xFF1565C0;  // opaque blue

    std::string id;  // "cat_<milliseconds>"
    std::string nom;
    std::optional<std::string> description;
    std::int64_t colorValue = kColorValueDefaut;  // 0xAARRGGBB
    std::optional<std::string> icone;  // carried, not shown
    std::int64_t ordre = 0;
    bool estSysteme = false;
    DateTime createdAt;

    // Keeps id, icone, ordre, estSysteme and createdAt; the description is
    // replaced only when one is given.
    CategorieFournisseurModel copyWith(std::string nom, std::int64_t colorValue,
                                       std::optional<std::string> description = std::nullopt) const;

    // Eight keys.
    Json toJson() const;
    // "colorValue" and "ordre" are read leniently and never fail (a real is
    // truncated, a text parsed, decimal or "0x" hexadecimal, anything else
    // gives the default); a "createdAt" that is not text gives the local time now.
    static CategorieFournisseurModel fromJson(const Json& j);

    // The low 32 bits of colorValue as channel fractions.
    CouleurCanaux color() const;
};

}  // namespace tavrin::fournisseurs
