#pragma once

#include <string_view>

#include "platform/enum_table.h"

namespace tavrin::catalogue {

// What an article is: goods, which have a stock, or a service.
enum class TypeArticle { bien, service };

constexpr auto enumTable(TypeArticle) {
    return EnumTable<TypeArticle, 2>{"TypeArticle", {"bien", "service"}};
}

struct TypeArticleExtension {
    // Lenient reading of the kind received from peers: "service" in any letter
    // case is a service, every other text (or none) is goods.
    static TypeArticle fromString(std::string_view text);
};

}  // namespace tavrin::catalogue
