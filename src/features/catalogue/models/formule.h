#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/type_article.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// One line of a set menu: an article (optionally one of its variants), its
// quantity per set menu and, for goods, an optional stock allotment.
struct FormuleLigne {
    std::string id{};
    std::string formuleId{};
    std::string articleId{};
    std::string articleNom{};  // the article's name when the line was made
    std::optional<std::string> articleCode{};
    TypeArticle typeArticle = TypeArticle::bien;
    double quantite = 1;  // units of the article in one set menu
    std::optional<std::string> varianteId{};
    std::optional<std::string> varianteNom{};
    // Units of the article set aside for this set menu; none: the line draws
    // on the article's stock at the selling location.
    std::optional<std::int64_t> stockAlloue{};
    std::int64_t stockVendu = 0;  // units of the allotment already sold

    struct Changes {
        std::optional<std::int64_t> stockAlloue{};  // none keeps: the allotment cannot be cleared here
        std::optional<std::int64_t> stockVendu{};
    };
    // New stock counters; every other field is kept.
    FormuleLigne copyWith(const Changes& c) const;

    Json toJson() const;
    // Required: id, formuleId, articleId, articleNom.
    static FormuleLigne fromJson(const Json& j);

    friend bool operator==(const FormuleLigne&, const FormuleLigne&) = default;
};

// A set menu: a fixed-price bundle of articles sold as one item.
struct Formule {
    std::string id{};
    std::string code{};
    std::string nom{};
    std::optional<std::string> description{};
    std::optional<std::string> image{};  // file name
    double prixVente = 0;              // one set menu, VAT included, main currency
    double tva = 0;                    // percent
    bool actif = true;
    std::int64_t ordre = 0;
    std::vector<FormuleLigne> lignes{};
    bool useStockVirtuel = false;  // sales are limited to the virtual stock
    std::optional<std::string> formuleFamilleId{};
    std::optional<std::string> formuleCategorieId{};
    std::optional<DateTime> periodeActiviteDebut{};
    std::optional<DateTime> periodeActiviteFin{};
    std::string createdBy{};
    std::string createdByName = "Inconnu";
    std::optional<std::string> updatedBy{};
    std::optional<std::string> updatedByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    // Lines counted, not quantities.
    std::int64_t nbArticles() const;  // goods lines
    std::int64_t nbServices() const;  // service lines

    // Fields of a copy: a plain optional keeps the current value when none (so
    // description cannot be cleared here); a double optional clears the field
    // when given as none (e.g. .image = std::optional<std::string>{}).
    struct Changes {
        std::optional<std::string> nom{};
        std::optional<std::string> description{};
        std::optional<std::optional<std::string>> image{};
        std::optional<double> prixVente{};
        std::optional<double> tva{};
        std::optional<bool> actif{};
        std::optional<bool> useStockVirtuel{};
        std::optional<std::optional<std::string>> formuleFamilleId{};
        std::optional<std::optional<std::string>> formuleCategorieId{};
        std::optional<std::optional<DateTime>> periodeActiviteDebut{};
        std::optional<std::optional<DateTime>> periodeActiviteFin{};
        std::optional<std::string> updatedBy{};
        std::optional<std::string> updatedByName{};
        std::optional<DateTime> updatedAt{};
    };
    // The copy holds the given lines; id, code, ordre and the creation fields
    // are always kept.
    Formule copyWith(std::vector<FormuleLigne> lignes, const Changes& c) const;
    Formule copyWith(std::vector<FormuleLigne> lignes) const;

    Json toJson() const;
    // Required: id, code, nom, createdAt, updatedAt.
    static Formule fromJson(const Json& j);

    friend bool operator==(const Formule&, const Formule&) = default;
};

}  // namespace tavrin::catalogue
