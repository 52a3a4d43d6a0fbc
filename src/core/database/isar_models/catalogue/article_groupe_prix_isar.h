/*
 * Declares the stored row for a group price, with its schema, its two conversions and the equality
 * filters for looking rows up.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of an article's price for one group (no sync marks).
struct ArticleGroupePrixIsar {
    // fromDomain leaves this at the auto-increment marker, so identity across a conversion rests
    // on businessId alone.
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string articleId{};
    std::string groupePrixId{};
    std::string groupePrixNom{};
    double prixVente = 0;
    std::optional<double> prixAchat{};  // NaN is stored as none
    DateTime createdAt{};
    DateTime updatedAt{};

    static const store::CollectionSchema<ArticleGroupePrixIsar>& schema();

    static ArticleGroupePrixIsar fromDomain(const catalogue::ArticleGroupePrix& p);
    catalogue::ArticleGroupePrix toDomain() const;

    // The text must match the property name given in schema(), which the compiler cannot check.
    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter articleIdEqualTo(const std::string& v) { return store::Filter::equalTo("articleId", v); }
};

}  // namespace tavrin
