#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/prix.h"
#include "features/catalogue/models/type_article.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// A sellable item of the catalogue: goods or a service, with its codes,
// prices, VAT rate, unit, stock levels, variants and prices per client group.
// Built with designated initialisers: id, categorieId, code, nom, prixAchat,
// prixVente, createdAt, updatedAt, createdBy and createdByName are always
// given; the defaults below stand for the others. Nothing is checked here.
struct Article {
    std::string id{};
    std::string categorieId{};
    std::string code{};
    std::optional<std::string> codeBarre{};
    std::optional<std::string> codeProduit{};
    std::string nom{};
    std::optional<std::string> description{};
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 20;  // percent
    std::string unite = "pièce";
    double stockMinimum = 0;
    double stockActuel = 0;
    std::optional<std::string> image{};  // file name
    bool actif = true;
    TypeArticle typeArticle = TypeArticle::bien;
    bool attribuablePrestataire = false;  // can be assigned to a service provider
    std::vector<ArticleVariante> variantes{};
    std::int64_t pointsFidelite = 0;
    std::vector<Prix> prix{};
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
    bool generePass = false;  // selling it produces a pass

    // Entries of the article's local row that could not be read back, kept as
    // their raw text so that saving the article again does not lose them (and
    // does not take an unreadable variant for a deleted one). Local only:
    // never part of the JSON form.
    std::vector<std::string> variantesIllisibles{};
    std::vector<std::string> prixIllisibles{};

    struct Changes {
        std::optional<double> stockActuel{};
        std::optional<std::vector<ArticleVariante>> variantes{};
        std::optional<std::vector<Prix>> prix{};
        std::optional<DateTime> updatedAt{};
    };
    // Only these four can change (none can be cleared); the last modifier is
    // kept even when updatedAt changes.
    Article copyWith(const Changes& c) const;

    // True when one of its variants takes its stock from the article's.
    bool varLieProd() const;

    // Whether the article still holds the variant with this identifier,
    // counting its unreadable stored entries: one whose identifier cannot be
    // made out might be any variant, so it holds them all. Whoever brings the
    // stored variants in line with the article marks a variant deleted only
    // when this is false.
    bool conserveVariante(const std::string& varianteId) const;

    // The 34 keys of the exchanged form.
    Json toJson() const;
    // Required: id, categorieId, code, nom, prixAchat, prixVente, createdAt,
    // updatedAt; the defaults above for the others. One bad variant or price
    // fails the whole read.
    static Article fromJson(const Json& j);

    friend bool operator==(const Article&, const Article&) = default;
};

}  // namespace tavrin::catalogue
