#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/article_variante.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of one article variant, in a collection of its own beside
// the copies that the article's row carries, so that a variant can be found
// by its identifier and the variants of an article by the article's.
struct ArticleVarianteIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string articleId{};
    std::string varianteId{};
    std::optional<std::string> varianteNom{};
    std::optional<std::string> code{};
    std::optional<std::string> codeBarre{};
    std::optional<std::string> image{};
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 0;
    double stockActuel = 0;
    double stockMinimum = 0;
    bool stockLieAuProduit = false;
    double pourcentageStock = 1;
    bool actif = true;
    DateTime createdAt{};
    DateTime updatedAt{};
    bool syncPending = false;
    bool deletePending = false;
    // The prices per group as a compact JSON object ({"G1":12.5}); none when
    // there are none. Rows written before hold "G1:12.5,G2:8.0", still read.
    std::optional<std::string> prixParGroupeJson{};

    static const store::CollectionSchema<ArticleVarianteIsar>& schema();

    // A new row (no storage key, both marks false).
    static ArticleVarianteIsar fromDomain(const catalogue::ArticleVariante& v);
    catalogue::ArticleVariante toDomain() const;

    // The stored text of a price map, and back. Reading never fails: a JSON
    // object is read as such (a value that is no number reads 0); any other
    // text as the older pair list, where a piece that is not exactly
    // "id:price" is skipped and a price that is no number reads 0. A later
    // entry of one group replaces the earlier one.
    static std::optional<std::string> encodePrixParGroupe(const catalogue::PrixParGroupe& prix);
    static catalogue::PrixParGroupe decodePrixParGroupe(const std::optional<std::string>& stored);

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter articleIdEqualTo(const std::string& v) { return store::Filter::equalTo("articleId", v); }
};

}  // namespace tavrin
