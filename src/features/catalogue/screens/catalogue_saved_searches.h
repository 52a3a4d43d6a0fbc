#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/screens/catalogue_filter.h"

class QWidget;

namespace tavrin {
class Preferences;
}

namespace tavrin::catalogue {

// The favourite searches of this machine, kept in its preferences under
// "catalogue_saved_searches"; unreadable entries are dropped on reading.
class CatalogueSavedSearches {
public:
    explicit CatalogueSavedSearches(std::function<Preferences&()> preferences) : preferences_(std::move(preferences)) {}
    void load();
    const std::vector<SavedSearch>& list() const { return searches_; }
    // Appends the state under the trimmed name, its id from the clock's
    // milliseconds; a blank name saves nothing (false).
    bool add(const CatalogueFilterState& state, const QString& name);
    void remove(const std::string& id);

private:
    void save();
    std::function<Preferences&()> preferences_;
    std::vector<SavedSearch> searches_;
};

// Asks for the favourite's name ("Nom du favori"); none when cancelled.
std::optional<QString> askSavedSearchName(QWidget* parent);

}  // namespace tavrin::catalogue
