#pragma once

#include <optional>
#include <string>

namespace tavrin::stocks {

// One article, or one variant of an article, picked with a quantity for an
// exit or a supply request. A value kept in memory only; holders that must
// see a quantity changed in place share one record.
struct ArticleSelectionne {
    std::string articleId;
    std::string nom;  // the article's name, never the variant's
    std::string code;
    double prixAchat = 0;
    double prixVente = 0;
    double stockDisponible = 0;  // when picked: the upper bound of an exit's quantity
    double quantite = 1;
    std::optional<std::string> varianteId;  // the variant record's own id
    std::optional<std::string> varianteNom;

    // Tells the lines of one movement apart: "v_" + variant id, else "a_" + article id.
    std::string key() const { return varianteId ? "v_" + *varianteId : "a_" + articleId; }
};

}  // namespace tavrin::stocks
