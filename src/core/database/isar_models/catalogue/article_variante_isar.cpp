/*
 * Converts an article variant to its own stored row and back, and describes that row to the store.
 * Scalars are copied directly, while the prices per group are packed into one optional text. That
 * text is written as JSON, but reading also accepts a plain "id:price,id:price" list. Decoding
 * does not reject a text as a whole: malformed pairs are skipped and unreadable prices become 0.
 */
#include "core/database/isar_models/catalogue/article_variante_isar.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace tavrin {

const store::CollectionSchema<ArticleVarianteIsar>& ArticleVarianteIsar::schema() {
    using namespace store;
    using V = ArticleVarianteIsar;
    // Only businessId is unique, so many rows may share an articleId or a varianteId.
    static const CollectionSchema<V> s("ArticleVarianteIsar", &V::id, {
        prop("businessId", &V::businessId, Index::uniqueReplace()),
        prop("articleId", &V::articleId, Index::hash()),
        prop("varianteId", &V::varianteId, Index::hash()),
        prop("varianteNom", &V::varianteNom),
        prop("code", &V::code),
        prop("codeBarre", &V::codeBarre),
        prop("image", &V::image),
        prop("prixAchat", &V::prixAchat),
        prop("prixVente", &V::prixVente),
        prop("tva", &V::tva),
        prop("stockActuel", &V::stockActuel),
        prop("stockMinimum", &V::stockMinimum),
        prop("stockLieAuProduit", &V::stockLieAuProduit),
        prop("pourcentageStock", &V::pourcentageStock),
        prop("actif", &V::actif),
        prop("createdAt", &V::createdAt, Index::value()),
        prop("updatedAt", &V::updatedAt, Index::value()),
        prop("syncPending", &V::syncPending, Index::value()),
        prop("deletePending", &V::deletePending),
        prop("prixParGroupeJson", &V::prixParGroupeJson),
    });
    return s;
}

namespace {

// Empty pieces are kept and the result has at least one entry: "A:1:2" gives three parts, "B:"
// gives "B" and an empty one. The views point into text, which must outlive them.
std::vector<std::string_view> articleVarianteSplit(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

double articleVarianteParsePrice(std::string_view text) {
    // The trimmed string needs a name, because v and the pointers taken from it refer to its
    // characters.
    std::string s = text::trim(text);
    std::string_view v = s;
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double out = 0;
    // not typed: a stored record's key
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be used up: "12.5" gives 12.5, but "12x" stops early and gives 0, as do
    // an empty text and a number out of range.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return 0;
    return out;
}

}  // namespace

std::optional<std::string> ArticleVarianteIsar::encodePrixParGroupe(const catalogue::PrixParGroupe& prix) {
    if (prix.empty()) return std::nullopt;
    // JSON, not a bare "id:price" list: a group identifier from a peer may hold ':' or ','.
    return json::dumpCompact(prix.toJson());
}

catalogue::PrixParGroupe ArticleVarianteIsar::decodePrixParGroupe(const std::optional<std::string>& stored) {
    catalogue::PrixParGroupe out;
    if (!stored || stored->empty()) return out;
    // With exceptions turned off, a text that is not JSON gives a discarded value. That is not an
    // object, so control falls through to the pair form.
    Json j = Json::parse(*stored, nullptr, false);
    if (j.is_object()) {
        // A group whose price is not a number keeps its entry with 0 instead of disappearing.
        for (auto it = j.begin(); it != j.end(); ++it) out.set(it.key(), it->is_number() ? it->get<double>() : 0.0);
        return out;
    }
    for (std::string_view piece : articleVarianteSplit(*stored, ',')) {
        auto parts = articleVarianteSplit(piece, ':');
        // Requires exactly one colon, so "G3" and "A:1:2" are both left out.
        if (parts.size() != 2) continue;
        // When an identifier occurs twice, the later price replaces the earlier one.
        out.set(std::string(parts[0]), articleVarianteParsePrice(parts[1]));
    }
    return out;
}

ArticleVarianteIsar ArticleVarianteIsar::fromDomain(const catalogue::ArticleVariante& v) {
    ArticleVarianteIsar r;
    r.businessId = v.id;
    r.articleId = v.articleId;
    r.varianteId = v.varianteId;
    r.varianteNom = v.varianteNom;
    r.code = v.code;
    r.codeBarre = v.codeBarre;
    r.image = v.image;
    r.prixAchat = v.prixAchat;
    r.prixVente = v.prixVente;
    r.tva = v.tva;
    r.stockActuel = v.stockActuel;
    r.stockMinimum = v.stockMinimum;
    r.stockLieAuProduit = v.stockLieAuProduit;
    r.pourcentageStock = v.pourcentageStock;
    r.actif = v.actif;
    r.createdAt = v.createdAt;
    r.updatedAt = v.updatedAt;
    r.prixParGroupeJson = encodePrixParGroupe(v.prixParGroupe);
    return r;
}

catalogue::ArticleVariante ArticleVarianteIsar::toDomain() const {
    catalogue::ArticleVariante v;
    v.id = businessId;
    v.articleId = articleId;
    v.varianteId = varianteId;
    v.varianteNom = varianteNom;
    v.code = code;
    v.codeBarre = codeBarre;
    v.image = image;
    v.prixAchat = prixAchat;
    v.prixVente = prixVente;
    v.tva = tva;
    v.stockActuel = stockActuel;
    v.stockMinimum = stockMinimum;
    v.stockLieAuProduit = stockLieAuProduit;
    v.pourcentageStock = pourcentageStock;
    v.actif = actif;
    v.createdAt = createdAt;
    v.updatedAt = updatedAt;
    v.prixParGroupe = decodePrixParGroupe(prixParGroupeJson);
    return v;
}

}  // namespace tavrin
