#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tavrin {

// The seven categories under which the module home groups its tiles, in
// display order, with the module codes each one gathers. Hiding a category
// in the module settings goes by its hidden-category name, which is the
// category's own name but for the human-resources group ("RH", the title of
// that group in the shell's side bar). Both the home screen and the settings
// editor of hidden categories read this one table.
struct HomeCategory {
    std::string_view name;
    std::string_view hiddenName;
    std::vector<std::string_view> moduleCodes;
};

std::span<const HomeCategory> homeCategories();

// The hidden-category name of a category: "RH" for "Ressources Humaines",
// the name itself otherwise.
std::string_view hiddenCategoryName(std::string_view category);

}  // namespace tavrin
