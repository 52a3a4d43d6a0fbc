#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/catalogue/models/article.h"
#include "platform/date_time.h"

namespace tavrin {

// The stored form of an article, one row per article. Its variants and
// prices travel inside the row as one JSON text each.
struct ArticleIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string categorieId{};
    std::string code{};
    std::optional<std::string> codeBarre{};
    std::optional<std::string> codeProduit{};
    std::string nom{};
    std::optional<std::string> description{};
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 0;
    std::string unite{};
    double stockMinimum = 0;
    double stockActuel = 0;
    std::optional<std::string> image{};
    bool actif = true;
    catalogue::TypeArticle typeArticle = catalogue::TypeArticle::bien;
    bool attribuablePrestataire = false;
    std::int64_t pointsFidelite = 0;
    std::optional<std::string> compteVenteId{};
    std::optional<std::string> compteAchatId{};
    std::optional<std::string> compteStockId{};
    DateTime createdAt{};
    DateTime updatedAt{};
    std::string createdBy{};
    std::string createdByName{};
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};
    bool estDansZoneImpression = false;
    std::optional<std::string> zoneImpressionId{};
    std::optional<DateTime> periodeActiviteDebut{};
    std::optional<DateTime> periodeActiviteFin{};
    bool generePass = false;
    std::vector<std::string> variantesJson{};  // one compact JSON object per variant, in order
    std::vector<std::string> prixJson{};       // one compact JSON object per price, in order
    bool syncPending = false;    // a local change not yet pushed to the cloud
    bool deletePending = false;  // deleted here; kept until the cloud has the removal

    static const store::CollectionSchema<ArticleIsar>& schema();

    // A new row (no storage key, both marks false). The article's unreadable
    // stored entries are written back as they were, after the readable ones.
    // Throws std::domain_error when a variant or a price holds a real that is
    // not finite, which its JSON form cannot carry: nothing is to be stored then.
    static ArticleIsar fromDomain(const catalogue::Article& a);
    // Never fails: an entry that does not read back is kept raw in the
    // article's variantesIllisibles / prixIllisibles (and reported on the
    // error stream) instead of being dropped.
    catalogue::Article toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& v) { return store::Filter::equalTo("businessId", v); }
    static store::Filter codeEqualTo(const std::string& v) { return store::Filter::equalTo("code", v); }
    static store::Filter actifEqualTo() { return store::Filter::equalTo("actif", true); }
    static store::Filter syncPendingEqualTo() { return store::Filter::equalTo("syncPending", true); }
    static store::Filter deletePendingEqualTo() { return store::Filter::equalTo("deletePending", true); }
};

}  // namespace tavrin
