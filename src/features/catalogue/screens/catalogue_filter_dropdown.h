#pragma once

#include <QFrame>

#include <functional>
#include <string>
#include <vector>

#include "features/catalogue/screens/catalogue_filter.h"

class QScrollArea;

namespace tavrin::catalogue {

// The filter drop-down: a popup (a click outside closes it) holding the
// "Filtres", "Filtrer par" and "Favoris" sections side by side on a desktop
// and stacked on a phone or tablet, in a scroll area of bounded height.
class CatalogueFilterDropdown : public QFrame {
    Q_OBJECT
public:
    using Change = std::function<void(CatalogueFilterState&)>;
    struct Actions {
        std::function<void(Change)> change;  // every toggle line, through the screen's one entry point
        std::function<void()> save;          // "Enregistrer la recherche"
        std::function<void(const SavedSearch&)> apply;
        std::function<void(const std::string& id)> remove;
    };
    struct Content {
        const CatalogueFilterState* filter;
        const CatalogueLists* lists;
        bool gestionFamillesActive;
        const std::vector<SavedSearch>* saved;
        bool stacked;  // phone or tablet
    };

    CatalogueFilterDropdown(QWidget* parent, Actions actions);
    // Drawn again from the state; the scroll position is kept.
    void rebuild(const Content& content);
    // Opens under the anchor's bottom-left corner, as wide as given.
    void openUnder(QWidget* anchor, int width);

private:
    Actions actions_;
    QScrollArea* scroll_;
    int maxHeight_ = 400;
};

}  // namespace tavrin::catalogue
