/*
 * Declares the stored form of an article's prices in a warehouse, with its schema, conversions and
 * lookup filter.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/stocks/models/article_entrepot.h"
#include "platform/date_time.h"

namespace tavrin {

// Stored row of an article's prices in one warehouse ("article_entrepots").
struct ArticleEntrepotIsar {
    std::int64_t id = store::kAutoIncrement;
    // The record's own identifier, the value by which a put replaces an earlier row.
    std::string businessId;
    std::string articleId;
    std::string entrepotId;
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 0;
    std::string unite;
    DateTime createdAt;
    // Empty when the record carries no change time.
    std::optional<DateTime> updatedAt;

    static const store::CollectionSchema<ArticleEntrepotIsar>& schema();
    // Refuses (EmptyBusinessIdError) a record without identifier.
    static ArticleEntrepotIsar fromDomain(const stocks::ArticleEntrepot& a);
    stocks::ArticleEntrepot toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
};

}  // namespace tavrin
