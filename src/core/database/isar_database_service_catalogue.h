#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on the catalogue: articles (with
// their variant rows kept in step), shared variants, article variants,
// categories, families, set menus and their groupings, promotions, price
// groups and group prices; IsarDatabaseService inherits them.
class IsarCatalogueOperations {
public:
    using Watcher = std::function<void()>;

    Subscription watchArticles(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::Article> getArticles();
    std::int64_t countArticles();
    // The first `limit` served articles in the order of their names, letter
    // case ignored, ties in storage order: read through the name index, for a
    // screen's first page while the whole list loads.
    std::vector<catalogue::Article> getArticlesParNom(std::int64_t limit);
    std::vector<catalogue::Article> getArticlesActifs();
    std::optional<catalogue::Article> getArticleById(const std::string& id);
    // Exact match, letter case included.
    std::optional<catalogue::Article> getArticleByCode(const std::string& code);
    // The article row, its variant rows and its change event are stored
    // together or not at all.
    void addArticle(const catalogue::Article& a);
    void updateArticle(const catalogue::Article& a);
    void deleteArticle(const std::string& id);

    Subscription watchVariantes(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::Variante> getVariantes();
    std::int64_t countVariantes();
    std::optional<catalogue::Variante> getVarianteById(const std::string& id);
    void addVariante(const catalogue::Variante& v);
    void updateVariante(const catalogue::Variante& v);
    void deleteVariante(const std::string& id);

    Subscription watchArticleVariantes(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::ArticleVariante> getArticleVariantes();
    std::int64_t countArticleVariantes();
    // Rows marked deleted by the article's last save included.
    std::vector<catalogue::ArticleVariante> getArticleVariantesByArticle(const std::string& articleId);
    std::optional<catalogue::ArticleVariante> getArticleVarianteById(const std::string& id);
    void addArticleVariante(const catalogue::ArticleVariante& v);
    void updateArticleVariante(const catalogue::ArticleVariante& v);
    void deleteArticleVariante(const std::string& id);

    Subscription watchCategories(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::Categorie> getCategories();
    std::int64_t countCategories();
    std::optional<catalogue::Categorie> getCategorieById(const std::string& id);
    void addCategorie(const catalogue::Categorie& c);
    void updateCategorie(const catalogue::Categorie& c);
    void deleteCategorie(const std::string& id);

    Subscription watchFamilles(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::Famille> getFamilles();
    std::int64_t countFamilles();
    void addFamille(const catalogue::Famille& f);
    void updateFamille(const catalogue::Famille& f);
    void deleteFamille(const std::string& id);

    Subscription watchFormules(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::Formule> getFormules();
    std::optional<catalogue::Formule> getFormuleById(const std::string& id);
    void addFormule(const catalogue::Formule& f);
    void updateFormule(const catalogue::Formule& f);
    void deleteFormule(const std::string& id);
    // How many set menus the stock at the location still allows; none when
    // the set menu has no line that holds stock.
    std::optional<std::int64_t> calculerStockVirtuelFormule(const catalogue::Formule& f,
                                                            const std::string& emplacementId);

    Subscription watchFormuleFamilles(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::FormuleFamille> getFormuleFamilles();
    void addFormuleFamille(const catalogue::FormuleFamille& f);
    void updateFormuleFamille(const catalogue::FormuleFamille& f);
    void deleteFormuleFamille(const std::string& id);

    Subscription watchFormuleCategories(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::FormuleCategorie> getFormuleCategories();
    void addFormuleCategorie(const catalogue::FormuleCategorie& c);
    void updateFormuleCategorie(const catalogue::FormuleCategorie& c);
    void deleteFormuleCategorie(const std::string& id);

    Subscription watchPromotions(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::Promotion> getPromotions();
    std::int64_t countPromotions();
    // In force now: active, started and not ended (both bounds included).
    std::vector<catalogue::Promotion> getPromotionsActives();
    std::optional<catalogue::Promotion> getPromotionById(const std::string& id);
    // Inserts or replaces; returns the promotion stored.
    catalogue::Promotion savePromotion(const catalogue::Promotion& p);
    void deletePromotion(const std::string& id);

    Subscription watchGroupesPrix(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::GroupePrix> getGroupesPrix();
    std::int64_t countGroupesPrix();
    void addGroupePrix(const catalogue::GroupePrix& g);
    void updateGroupePrix(const catalogue::GroupePrix& g);
    void deleteGroupePrix(const std::string& id);

    Subscription watchArticleGroupesPrix(Watcher fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrix();
    std::int64_t countArticleGroupesPrix();
    std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrixByArticle(const std::string& articleId);
    std::optional<catalogue::ArticleGroupePrix> getArticleGroupePrixById(const std::string& id);
    void addArticleGroupePrix(const catalogue::ArticleGroupePrix& p);
    void updateArticleGroupePrix(const catalogue::ArticleGroupePrix& p);
    void upsertArticleGroupePrix(const catalogue::ArticleGroupePrix& p);
    void deleteArticleGroupePrix(const std::string& id);

protected:
    IsarCatalogueOperations() = default;
    ~IsarCatalogueOperations() = default;

private:
    // The stock operations change an article's own stock without touching its variant rows.
    friend class IsarStocksOperations;

    IsarDatabaseService& service();
    // Brings the article's variant rows in line with its variant list, in the
    // caller's transaction.
    void syncArticleVariantes(const catalogue::Article& a);
    void writeArticle(const catalogue::Article& a, bool lookUp, bool withVariantes = true);
};

}  // namespace tavrin
