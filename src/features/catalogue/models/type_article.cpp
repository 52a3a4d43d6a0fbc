/*
 * Compares the whole lower-cased text with one word: "SERVICE" is a service, "services" is goods.
 */
#include "features/catalogue/models/type_article.h"

#include "platform/text.h"

namespace tavrin::catalogue {

TypeArticle TypeArticleExtension::fromString(std::string_view text) {
    return text::toLower(text) == "service" ? TypeArticle::service : TypeArticle::bien;
}

}  // namespace tavrin::catalogue
