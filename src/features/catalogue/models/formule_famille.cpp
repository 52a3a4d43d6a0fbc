/*
 * Copies set-menu families and categories and converts them to and from JSON through one set of
 * templates. The two structs share no base class; the templates rely on both having members of the
 * same names. Each public method deals with the identifier, and for a category its family, then
 * hands the remaining fields to a template. A field common to both groupings thus has to be added
 * to both structs and to the write and read templates.
 */
#include "features/catalogue/models/formule_famille.h"

#include "features/catalogue/models/catalogue_audit.h"

namespace tavrin::catalogue {

namespace {

// The keys the two groupings share, written after "id" (and the family of a category).
template <class G>
void formuleGroupeWriteCommon(const G& g, Json& j) {
    // The caller has already written the identifying keys, and the object keeps insertion order,
    // so calling this first would move them to the end.
    j["code"] = json::value(g.code);
    j["nom"] = json::value(g.nom);
    j["description"] = json::value(g.description);
    j["actif"] = json::value(g.actif);
    j["ordre"] = json::value(g.ordre);
    catalogueWriteAudit(g, j);
}

// Expects that the caller has checked that j is an object. A missing code, name or date throws,
// which abandons the caller's half-filled record.
template <class G>
void formuleGroupeReadCommon(const Json& j, G& g) {
    g.code = json::requireString(j, "code");
    g.nom = json::requireString(j, "nom");
    g.description = json::optString(j, "description");
    g.actif = json::boolOr(j, "actif", true);
    g.ordre = json::intOr(j, "ordre", 0);
    catalogueReadAudit(j, g);
}

// Copies the whole record first, so whatever has no parameter here, such as the identifier and the
// creation fields, is carried over.
template <class G>
G formuleGroupeCopy(const G& g, std::string code, std::string nom, bool actif, std::int64_t ordre,
                    const DateTime& updatedAt, std::optional<std::string> description,
                    std::optional<std::string> updatedBy, std::optional<std::string> updatedByName) {
    G out = g;
    out.code = std::move(code);
    out.nom = std::move(nom);
    out.actif = actif;
    out.ordre = ordre;
    out.updatedAt = updatedAt;
    // Tests presence, not content: an empty string replaces the old description, while none keeps
    // it. The field therefore cannot go back to none through a copy.
    if (description) out.description = std::move(description);
    if (updatedBy) out.updatedBy = std::move(updatedBy);
    if (updatedByName) out.updatedByName = std::move(updatedByName);
    return out;
}

}  // namespace

FormuleFamille FormuleFamille::copyWith(std::string codeValue, std::string nomValue, bool actifValue,
                                        std::int64_t ordreValue, const DateTime& updatedAtValue,
                                        std::optional<std::string> descriptionValue,
                                        std::optional<std::string> updatedByValue,
                                        std::optional<std::string> updatedByNameValue) const {
    // The strings and optionals came in by value, so they are moved on instead of being copied
    // again.
    return formuleGroupeCopy(*this, std::move(codeValue), std::move(nomValue), actifValue, ordreValue,
                             updatedAtValue, std::move(descriptionValue), std::move(updatedByValue),
                             std::move(updatedByNameValue));
}

// Twelve keys: the identifier, five common ones and six audit ones.
Json FormuleFamille::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    formuleGroupeWriteCommon(*this, j);
    return j;
}

FormuleFamille FormuleFamille::fromJson(const Json& j) {
    json::requireObject(j);
    FormuleFamille f;
    f.id = json::requireString(j, "id");
    formuleGroupeReadCommon(j, f);
    return f;
}

// No parameter carries the family, so a copy stays under the same one.
FormuleCategorie FormuleCategorie::copyWith(std::string codeValue, std::string nomValue, bool actifValue,
                                            std::int64_t ordreValue, const DateTime& updatedAtValue,
                                            std::optional<std::string> descriptionValue,
                                            std::optional<std::string> updatedByValue,
                                            std::optional<std::string> updatedByNameValue) const {
    return formuleGroupeCopy(*this, std::move(codeValue), std::move(nomValue), actifValue, ordreValue,
                             updatedAtValue, std::move(descriptionValue), std::move(updatedByValue),
                             std::move(updatedByNameValue));
}

Json FormuleCategorie::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    // Must come before the common keys to stay second in the output.
    j["formuleFamilleId"] = json::value(formuleFamilleId);
    formuleGroupeWriteCommon(*this, j);
    return j;
}

FormuleCategorie FormuleCategorie::fromJson(const Json& j) {
    json::requireObject(j);
    FormuleCategorie c;
    c.id = json::requireString(j, "id");
    // Required, so the JSON of a set-menu family is refused here instead of giving a category
    // without a parent.
    c.formuleFamilleId = json::requireString(j, "formuleFamilleId");
    formuleGroupeReadCommon(j, c);
    return c;
}

}  // namespace tavrin::catalogue
