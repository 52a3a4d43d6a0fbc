#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::catalogue {

// Sale price per client-group identifier, in insertion order. Setting a group
// that is already there replaces its price in place.
class PrixParGroupe {
public:
    using Entry = std::pair<std::string, double>;

    PrixParGroupe() = default;
    PrixParGroupe(std::initializer_list<Entry> entries);

    void set(const std::string& groupeId, double prix);
    std::optional<double> get(std::string_view groupeId) const;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    // {groupeId: price, ...} in insertion order, prices as reals.
    Json toJson() const;
    // An object whose values are numbers; anything else fails with JsonReadError.
    static PrixParGroupe fromJson(const Json& obj, std::string_view key);

    friend bool operator==(const PrixParGroupe&, const PrixParGroupe&) = default;

private:
    std::vector<Entry> entries_{};
};

// One variant of an article: the article combined with a shared variant
// (Variante), with its own codes, prices, stock and prices per client group.
struct ArticleVariante {
    std::string id{};
    std::string articleId{};
    std::string varianteId{};                 // the shared variant it applies
    std::optional<std::string> varianteNom{};  // that shared variant's name
    std::optional<std::string> code{};
    std::optional<std::string> codeBarre{};
    std::optional<std::string> image{};        // file name
    double prixAchat = 0;
    double prixVente = 0;
    double tva = 0;
    double stockActuel = 0;
    double stockMinimum = 0;
    bool stockLieAuProduit = false;  // its stock is a share of the article's stock
    double pourcentageStock = 1;     // that share as a fraction, 1 for the whole
    bool actif = true;
    DateTime createdAt{};
    DateTime updatedAt{};
    PrixParGroupe prixParGroupe{};

    struct Changes {
        std::optional<std::string> id{};
        std::optional<std::string> articleId{};
        std::optional<double> stockActuel{};
        std::optional<DateTime> createdAt{};
        std::optional<DateTime> updatedAt{};
    };
    // Only these five can change; the price map and everything else is kept.
    ArticleVariante copyWith(const Changes& c) const;

    // The 18 keys in field order, "prixParGroupe" as an object.
    Json toJson() const;
    // No key is required. A missing "createdAt" is the device's local time, a
    // missing "updatedAt" the application clock.
    static ArticleVariante fromJson(const Json& j);

    // "ArticleVariante(id: AV1, articleId: A1, varianteId: V1)"
    std::string toString() const;

    // What one unit of it costs as the stock values it: a variant holding
    // its own goods at its own purchase price (its article's when it has
    // none); one whose stock is its article's at the share of the article's
    // unit it takes out, at the article's price.
    double coutUnitaire(double prixAchatArticle) const;

    friend bool operator==(const ArticleVariante&, const ArticleVariante&) = default;
};

}  // namespace tavrin::catalogue
