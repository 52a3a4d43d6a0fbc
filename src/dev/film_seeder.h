#pragma once

#include <string>
#include <string_view>

#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::dev {

// Fills a database with a ready-made bar catalogue for demonstrations: the
// warehouse "Bar" with three zones, 8 families, 12 categories, the shared
// variants glass and bottle, 67 drinks with their opening stock. Every record
// has an identifier derived from a fixed text, so a run creates only what is
// missing and a run that failed half-way can simply be repeated.
class FilmSeeder {
public:
    // {"articles": created by this run, "stocks": stock rows created}.
    // Nothing is caught: the first failing write reaches the caller, what
    // was stored before it stays.
    static Json run(IsarDatabaseService& db);

    // "seed-" and the two hashes of the text, 8 hexadecimal digits each.
    static std::string stableId(std::string_view text);
    // The picture address of a picture key.
    static std::string imageUrl(std::string_view key);
};

}  // namespace tavrin::dev
