/*
 * Declares an abstract interface, with no state and no code beyond a defaulted destructor, through
 * which callers read and change catalogue records without knowing where these are stored. Lists,
 * single records and optionals come back by value, so editing a result changes nothing in the
 * store until it is passed to a write operation. Records refer to each other by string ids, and
 * removals need just the id. LanCatalogueOperations implements it over JSON documents or, for
 * articles, categories and families, an open local database; a write that can't go to that
 * database throws there, so callers must be ready for an exception.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/catalogue/models/formule.h"
#include "features/catalogue/models/formule_famille.h"
#include "features/catalogue/models/groupe_prix.h"
#include "features/catalogue/models/promotion.h"
#include "features/catalogue/models/variante.h"

namespace tavrin {

// What the local database service forwards to the data repository on a
// client machine for the catalogue: articles and their variants, shared
// variants, categories, families, set menus with their groupings,
// promotions, price groups and the prices of articles in them. Same
// arguments and results as the service's operations of the same names.
class DataRepositoryCatalogue {
public:
    // Virtual so that deleting an implementation through a pointer to this interface runs the
    // derived destructor too.
    virtual ~DataRepositoryCatalogue() = default;

    // Not always a pure read: the LAN implementation, on finding one id twice, also tries to save
    // the shortened list back to the server.
    virtual std::vector<catalogue::Article> getArticles() = 0;
    virtual void addArticle(const catalogue::Article& a) = 0;
    virtual void updateArticle(const catalogue::Article& a) = 0;
    virtual void deleteArticle(const std::string& id) = 0;

    virtual std::vector<catalogue::Variante> getVariantes() = 0;
    // The optional tells an absent record apart from one with default values, so test it before
    // use.
    virtual std::optional<catalogue::Variante> getVarianteById(const std::string& id) = 0;
    virtual void addVariante(const catalogue::Variante& v) = 0;
    virtual void updateVariante(const catalogue::Variante& v) = 0;
    virtual void deleteVariante(const std::string& id) = 0;

    virtual std::vector<catalogue::ArticleVariante> getArticleVariantes() = 0;
    // Matches on the variant's articleId, not on its own id; an article without variants gives an
    // empty list.
    virtual std::vector<catalogue::ArticleVariante> getArticleVariantesByArticle(const std::string& articleId) = 0;
    virtual std::optional<catalogue::ArticleVariante> getArticleVarianteById(const std::string& id) = 0;
    virtual void addArticleVariante(const catalogue::ArticleVariante& v) = 0;
    virtual void updateArticleVariante(const catalogue::ArticleVariante& v) = 0;
    virtual void deleteArticleVariante(const std::string& id) = 0;

    virtual std::vector<catalogue::Categorie> getCategories() = 0;
    virtual void addCategorie(const catalogue::Categorie& c) = 0;
    virtual void updateCategorie(const catalogue::Categorie& c) = 0;
    virtual void deleteCategorie(const std::string& id) = 0;

    virtual std::vector<catalogue::Famille> getFamilles() = 0;
    virtual void addFamille(const catalogue::Famille& f) = 0;
    virtual void updateFamille(const catalogue::Famille& f) = 0;
    virtual void deleteFamille(const std::string& id) = 0;

    virtual std::vector<catalogue::Formule> getFormules() = 0;
    virtual void addFormule(const catalogue::Formule& f) = 0;
    virtual void updateFormule(const catalogue::Formule& f) = 0;
    virtual void deleteFormule(const std::string& id) = 0;

    virtual std::vector<catalogue::FormuleFamille> getFormuleFamilles() = 0;
    virtual void addFormuleFamille(const catalogue::FormuleFamille& f) = 0;
    virtual void updateFormuleFamille(const catalogue::FormuleFamille& f) = 0;
    virtual void deleteFormuleFamille(const std::string& id) = 0;

    virtual std::vector<catalogue::FormuleCategorie> getFormuleCategories() = 0;
    virtual void addFormuleCategorie(const catalogue::FormuleCategorie& c) = 0;
    virtual void updateFormuleCategorie(const catalogue::FormuleCategorie& c) = 0;
    virtual void deleteFormuleCategorie(const std::string& id) = 0;

    virtual std::vector<catalogue::Promotion> getPromotions() = 0;
    // The result depends on the current time as well as on the stored records, so two calls can
    // differ with no write between them.
    virtual std::vector<catalogue::Promotion> getPromotionsActives() = 0;
    virtual std::optional<catalogue::Promotion> getPromotionById(const std::string& id) = 0;
    // The one write here that returns a record, and a single operation where the other record
    // kinds have separate add and update.
    virtual catalogue::Promotion savePromotion(const catalogue::Promotion& p) = 0;
    virtual void deletePromotion(const std::string& id) = 0;

    virtual std::vector<catalogue::GroupePrix> getGroupesPrix() = 0;
    virtual void addGroupePrix(const catalogue::GroupePrix& g) = 0;
    virtual void updateGroupePrix(const catalogue::GroupePrix& g) = 0;
    virtual void deleteGroupePrix(const std::string& id) = 0;

    virtual std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrix() = 0;
    // Like the variants by article, selects on articleId and gives an empty list when nothing
    // matches.
    virtual std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrixByArticle(const std::string& articleId) = 0;
    virtual void addArticleGroupePrix(const catalogue::ArticleGroupePrix& p) = 0;
    // The article editor saves group prices from a client machine too: these
    // reach the server rather than being dropped.
    virtual void updateArticleGroupePrix(const catalogue::ArticleGroupePrix& p) = 0;
    virtual void upsertArticleGroupePrix(const catalogue::ArticleGroupePrix& p) = 0;
    virtual void deleteArticleGroupePrix(const std::string& id) = 0;
};

}  // namespace tavrin
