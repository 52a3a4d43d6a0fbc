/*
 * Turns an article into one flat stored row and back, and describes that row's columns and
 * indexes. Scalars are copied one to one, while variants and prices become JSON texts in two
 * string lists. Writing is strict: a non-finite real in a variant or price stops the conversion
 * before a row exists. Reading is lenient: an entry that fails to parse is set aside as raw text,
 * and the next write puts it back.
 */
#include "core/database/isar_models/catalogue/article_isar.h"

#include <cmath>
#include <stdexcept>

#include "platform/log.h"

namespace tavrin {

const store::CollectionSchema<ArticleIsar>& ArticleIsar::schema() {
    using namespace store;
    using A = ArticleIsar;
    // The order of this list does not set the property numbers, which follow the names. The extra
    // value on typeArticle is what a missing or unknown stored text reads as.
    // Index::uniqueReplace() on businessId keeps one row per article.
    static const CollectionSchema<A> s("ArticleIsar", &A::id, {
        prop("businessId", &A::businessId, Index::uniqueReplace()),
        prop("categorieId", &A::categorieId, Index::hash()),
        prop("code", &A::code, Index::hash()),
        prop("codeBarre", &A::codeBarre, Index::hash()),
        prop("codeProduit", &A::codeProduit),
        prop("nom", &A::nom, Index::value()),
        prop("description", &A::description),
        prop("prixAchat", &A::prixAchat),
        prop("prixVente", &A::prixVente),
        prop("tva", &A::tva),
        prop("unite", &A::unite),
        prop("stockMinimum", &A::stockMinimum),
        prop("stockActuel", &A::stockActuel),
        prop("image", &A::image),
        prop("actif", &A::actif, Index::value()),
        prop("typeArticle", &A::typeArticle, Index::none(), catalogue::TypeArticle::bien),
        prop("attribuablePrestataire", &A::attribuablePrestataire),
        prop("pointsFidelite", &A::pointsFidelite),
        prop("compteVenteId", &A::compteVenteId),
        prop("compteAchatId", &A::compteAchatId),
        prop("compteStockId", &A::compteStockId),
        prop("createdAt", &A::createdAt, Index::value()),
        prop("updatedAt", &A::updatedAt, Index::value()),
        prop("createdBy", &A::createdBy),
        prop("createdByName", &A::createdByName),
        prop("updatedBy", &A::updatedBy),
        prop("updatedByName", &A::updatedByName),
        prop("estDansZoneImpression", &A::estDansZoneImpression),
        prop("zoneImpressionId", &A::zoneImpressionId),
        prop("periodeActiviteDebut", &A::periodeActiviteDebut),
        prop("periodeActiviteFin", &A::periodeActiviteFin),
        prop("generePass", &A::generePass),
        prop("variantesJson", &A::variantesJson),
        prop("prixJson", &A::prixJson),
        prop("syncPending", &A::syncPending, Index::value()),
        prop("deletePending", &A::deletePending),
    });
    return s;
}

namespace {

// Names the article and the place in the message, since the exception leaves fromDomain without
// any other context.
void articleIsarRequireFinite(double v, const std::string& articleId, const char* what) {
    if (!std::isfinite(v))
        throw std::domain_error("Article " + articleId + " : valeur non finie dans " + what +
                                ", impossible à enregistrer");
}

// Reads the stored entries in order; one that does not read back is kept raw.
template <class T, class Read>
void articleIsarReadEntries(const std::vector<std::string>& texts, Read read, std::vector<T>& out,
                            std::vector<std::string>& unreadable, const std::string& articleId,
                            const char* what) {
    for (const std::string& text : texts) {
        // The try sits inside the loop so that one bad entry does not stop those after it. Parsing
        // and reading both finish before push_back, so a failure adds nothing to out.
        try {
            out.push_back(read(json::parseText(text)));
        } catch (const std::exception& e) {
            log::warning("ArticleIsar " + articleId + " : " + what + " illisible conservée telle quelle (" + e.what() +
                         ")");
            // Each list keeps its own order, but the positions between the two are lost: stored
            // v1, bad, v2 gives v1, v2 in out and bad in unreadable.
            unreadable.push_back(text);
        }
    }
}

}  // namespace

ArticleIsar ArticleIsar::fromDomain(const catalogue::Article& a) {
    // All checks come before the row is built, so a refusal leaves no half-filled result.
    for (const auto& v : a.variantes) {
        for (double d : {v.prixAchat, v.prixVente, v.tva, v.stockActuel, v.stockMinimum, v.pourcentageStock})
            articleIsarRequireFinite(d, a.id, "une variante");
        // Group prices sit in a map outside the fixed fields, so they need their own pass.
        for (const auto& entry : v.prixParGroupe) articleIsarRequireFinite(entry.second, a.id, "une variante");
    }
    for (const auto& p : a.prix) articleIsarRequireFinite(p.prix, a.id, "un prix");

    ArticleIsar r;
    // The storage key and both marks keep their defaults. A caller that wants a pending mark on
    // the row must set it after this call.
    r.businessId = a.id;
    r.categorieId = a.categorieId;
    r.code = a.code;
    r.codeBarre = a.codeBarre;
    r.codeProduit = a.codeProduit;
    r.nom = a.nom;
    r.description = a.description;
    r.prixAchat = a.prixAchat;
    r.prixVente = a.prixVente;
    r.tva = a.tva;
    r.unite = a.unite;
    r.stockMinimum = a.stockMinimum;
    r.stockActuel = a.stockActuel;
    r.image = a.image;
    r.actif = a.actif;
    r.typeArticle = a.typeArticle;
    r.attribuablePrestataire = a.attribuablePrestataire;
    r.pointsFidelite = a.pointsFidelite;
    r.compteVenteId = a.compteVenteId;
    r.compteAchatId = a.compteAchatId;
    r.compteStockId = a.compteStockId;
    r.createdAt = a.createdAt;
    r.updatedAt = a.updatedAt;
    r.createdBy = a.createdBy;
    r.createdByName = a.createdByName;
    r.updatedBy = a.updatedBy;
    r.updatedByName = a.updatedByName;
    r.estDansZoneImpression = a.estDansZoneImpression;
    r.zoneImpressionId = a.zoneImpressionId;
    r.periodeActiviteDebut = a.periodeActiviteDebut;
    r.periodeActiviteFin = a.periodeActiviteFin;
    r.generePass = a.generePass;
    for (const auto& v : a.variantes) r.variantesJson.push_back(json::dumpCompact(v.toJson()));
    // Raw entries go after the readable ones. A stored v1, bad, v2 comes back as v1, v2, bad on
    // the first rewrite and keeps that order on later ones.
    r.variantesJson.insert(r.variantesJson.end(), a.variantesIllisibles.begin(), a.variantesIllisibles.end());
    for (const auto& p : a.prix) r.prixJson.push_back(json::dumpCompact(p.toJson()));
    // Same rule as for variants; leaving this out would erase unreadable prices on the next save.
    r.prixJson.insert(r.prixJson.end(), a.prixIllisibles.begin(), a.prixIllisibles.end());
    return r;
}

catalogue::Article ArticleIsar::toDomain() const {
    catalogue::Article a;
    a.id = businessId;
    a.categorieId = categorieId;
    a.code = code;
    a.codeBarre = codeBarre;
    a.codeProduit = codeProduit;
    a.nom = nom;
    a.description = description;
    a.prixAchat = prixAchat;
    a.prixVente = prixVente;
    a.tva = tva;
    a.unite = unite;
    a.stockMinimum = stockMinimum;
    a.stockActuel = stockActuel;
    a.image = image;
    a.actif = actif;
    a.typeArticle = typeArticle;
    a.attribuablePrestataire = attribuablePrestataire;
    a.pointsFidelite = pointsFidelite;
    a.compteVenteId = compteVenteId;
    a.compteAchatId = compteAchatId;
    a.compteStockId = compteStockId;
    a.createdAt = createdAt;
    a.updatedAt = updatedAt;
    a.createdBy = createdBy;
    a.createdByName = createdByName;
    a.updatedBy = updatedBy;
    a.updatedByName = updatedByName;
    a.estDansZoneImpression = estDansZoneImpression;
    a.zoneImpressionId = zoneImpressionId;
    a.periodeActiviteDebut = periodeActiviteDebut;
    a.periodeActiviteFin = periodeActiviteFin;
    a.generePass = generePass;
    // Both target lists belong to the article just created, so they start empty and the helper can
    // simply append. businessId is passed only to name the article in the warning.
    articleIsarReadEntries(variantesJson, &catalogue::ArticleVariante::fromJson, a.variantes, a.variantesIllisibles,
                           businessId, "variante");
    articleIsarReadEntries(prixJson, &catalogue::Prix::fromJson, a.prix, a.prixIllisibles, businessId, "entrée de prix");
    return a;
}

}  // namespace tavrin
