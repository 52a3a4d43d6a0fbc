#include "core/repository/data_repository_catalogue_lan.h"

#include "core/database/isar_database_service_native.h"
#include "platform/date_time.h"

namespace tavrin {

namespace {
const std::string kCatalogueLanArticlesFile = "articles.json";
const std::string kCatalogueLanArticlesKey = "articles";
const std::string kCatalogueLanVariantesFile = "variantes.json";
const std::string kCatalogueLanVariantesKey = "variantes";
const std::string kCatalogueLanArticleVariantesFile = "article_variantes.json";
const std::string kCatalogueLanArticleVariantesKey = "article_variantes";
const std::string kCatalogueLanCategoriesFile = "categories.json";
const std::string kCatalogueLanCategoriesKey = "categories";
const std::string kCatalogueLanFamillesFile = "familles.json";
const std::string kCatalogueLanFamillesKey = "familles";
const std::string kCatalogueLanFormulesFile = "formules.json";
const std::string kCatalogueLanFormulesKey = "formules";
const std::string kCatalogueLanFormuleFamillesFile = "formule_familles.json";
const std::string kCatalogueLanFormuleFamillesKey = "formule_familles";
const std::string kCatalogueLanFormuleCategoriesFile = "formule_categories.json";
const std::string kCatalogueLanFormuleCategoriesKey = "formule_categories";
const std::string kCatalogueLanPromotionsFile = "promotions.json";
const std::string kCatalogueLanPromotionsKey = "promotions";
const std::string kCatalogueLanGroupesPrixFile = "groupes_prix.json";
const std::string kCatalogueLanGroupesPrixKey = "groupes_prix";
const std::string kCatalogueLanArticleGroupesPrixFile = "article_groupes_prix.json";
const std::string kCatalogueLanArticleGroupesPrixKey = "article_groupes_prix";

template <class T>
std::vector<T> catalogueLanWhere(std::vector<T> all, const std::function<bool(const T&)>& keep) {
    std::erase_if(all, [&](const T& r) { return !keep(r); });
    return all;
}
}  // namespace

using catalogue::Article;
using catalogue::ArticleGroupePrix;
using catalogue::ArticleVariante;
using catalogue::Categorie;
using catalogue::Famille;
using catalogue::Formule;
using catalogue::FormuleCategorie;
using catalogue::FormuleFamille;
using catalogue::GroupePrix;
using catalogue::Promotion;
using catalogue::Variante;

// --- articles ---------------------------------------------------------------------------------

std::vector<Article> LanCatalogueOperations::getArticles() {
    if (auto* db = core_.openDatabase()) return db->getArticles();
    return readWithoutDuplicates<Article>(core_, kCatalogueLanArticlesFile, kCatalogueLanArticlesKey);
}

void LanCatalogueOperations::modifyArticles(const std::function<void(std::vector<Article>&)>& change) {
    core_.modifyList<Article>(kCatalogueLanArticlesFile, kCatalogueLanArticlesKey, &Article::fromJson,
                              [](const Article& a) { return a.toJson(); }, [&](std::vector<Article>& list) {
                                  keepLatestById(list);
                                  change(list);
                                  return true;
                              });
}

void LanCatalogueOperations::addArticle(const Article& a) {
    if (auto* db = core_.openDatabase()) return db->addArticle(a);
    updateArticle(a);  // an article with the same id is replaced, not kept twice
}

void LanCatalogueOperations::updateArticle(const Article& a) {
    if (auto* db = core_.openDatabase()) return db->updateArticle(a);
    modifyArticles([&](std::vector<Article>& list) {
        for (auto& r : list) {
            if (r.id == a.id) {
                r = a;
                return;
            }
        }
        list.push_back(a);
    });
}

void LanCatalogueOperations::deleteArticle(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteArticle(id);
    modifyArticles([&](std::vector<Article>& list) { std::erase_if(list, [&](const Article& r) { return r.id == id; }); });
}

// --- shared variants ------------------------------------------------------------------------------

std::vector<Variante> LanCatalogueOperations::getVariantes() {
    return core_.readAll<Variante>(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey);
}
std::optional<Variante> LanCatalogueOperations::getVarianteById(const std::string& id) {
    return core_.findById<Variante>(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey, id);
}
void LanCatalogueOperations::addVariante(const Variante& v) {
    core_.guardedAdd(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey, v);
}
void LanCatalogueOperations::updateVariante(const Variante& v) {
    core_.upsert(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey, v);
}
void LanCatalogueOperations::deleteVariante(const std::string& id) {
    core_.deleteById<Variante>(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey, id);
}

// --- variants of an article -------------------------------------------------------------------------

std::vector<ArticleVariante> LanCatalogueOperations::getArticleVariantes() {
    return core_.readAll<ArticleVariante>(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey);
}
std::vector<ArticleVariante> LanCatalogueOperations::getArticleVariantesByArticle(const std::string& articleId) {
    return catalogueLanWhere<ArticleVariante>(getArticleVariantes(),
                                              [&](const ArticleVariante& v) { return v.articleId == articleId; });
}
std::optional<ArticleVariante> LanCatalogueOperations::getArticleVarianteById(const std::string& id) {
    return core_.findById<ArticleVariante>(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey, id);
}
void LanCatalogueOperations::addArticleVariante(const ArticleVariante& v) {
    core_.guardedAdd(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey, v);
}
void LanCatalogueOperations::updateArticleVariante(const ArticleVariante& v) {
    core_.upsert(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey, v);
}
void LanCatalogueOperations::deleteArticleVariante(const std::string& id) {
    core_.deleteById<ArticleVariante>(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey, id);
}

// --- categories and families --------------------------------------------------------------------------

std::vector<Categorie> LanCatalogueOperations::getCategories() {
    if (auto* db = core_.openDatabase()) return db->getCategories();
    return core_.readAll<Categorie>(kCatalogueLanCategoriesFile, kCatalogueLanCategoriesKey);
}
void LanCatalogueOperations::addCategorie(const Categorie& c) {
    if (auto* db = core_.openDatabase()) return db->addCategorie(c);
    core_.upsert(kCatalogueLanCategoriesFile, kCatalogueLanCategoriesKey, c);
}
void LanCatalogueOperations::updateCategorie(const Categorie& c) {
    if (auto* db = core_.openDatabase()) return db->updateCategorie(c);
    core_.upsert(kCatalogueLanCategoriesFile, kCatalogueLanCategoriesKey, c);
}
void LanCatalogueOperations::deleteCategorie(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteCategorie(id);
    core_.deleteById<Categorie>(kCatalogueLanCategoriesFile, kCatalogueLanCategoriesKey, id);
}

std::vector<Famille> LanCatalogueOperations::getFamilles() {
    if (auto* db = core_.openDatabase()) return db->getFamilles();
    return core_.readAll<Famille>(kCatalogueLanFamillesFile, kCatalogueLanFamillesKey);
}
void LanCatalogueOperations::addFamille(const Famille& f) {
    if (auto* db = core_.openDatabase()) return db->addFamille(f);
    core_.upsert(kCatalogueLanFamillesFile, kCatalogueLanFamillesKey, f);
    if (channels_) channels_->familles.publish(getFamilles());
}
void LanCatalogueOperations::updateFamille(const Famille& f) {
    if (auto* db = core_.openDatabase()) return db->updateFamille(f);
    core_.upsert(kCatalogueLanFamillesFile, kCatalogueLanFamillesKey, f);
    if (channels_) channels_->familles.publish(getFamilles());
}
void LanCatalogueOperations::deleteFamille(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteFamille(id);
    core_.deleteById<Famille>(kCatalogueLanFamillesFile, kCatalogueLanFamillesKey, id);
}

// --- set menus ------------------------------------------------------------------------------------------

std::vector<Formule> LanCatalogueOperations::getFormules() {
    return core_.readAll<Formule>(kCatalogueLanFormulesFile, kCatalogueLanFormulesKey);
}
void LanCatalogueOperations::addFormule(const Formule& f) {
    core_.appendAdd(kCatalogueLanFormulesFile, kCatalogueLanFormulesKey, f);
}
void LanCatalogueOperations::updateFormule(const Formule& f) {
    core_.upsert(kCatalogueLanFormulesFile, kCatalogueLanFormulesKey, f);
}
void LanCatalogueOperations::deleteFormule(const std::string& id) {
    core_.deleteById<Formule>(kCatalogueLanFormulesFile, kCatalogueLanFormulesKey, id);
}

std::vector<FormuleFamille> LanCatalogueOperations::getFormuleFamilles() {
    return core_.readAll<FormuleFamille>(kCatalogueLanFormuleFamillesFile, kCatalogueLanFormuleFamillesKey);
}
void LanCatalogueOperations::addFormuleFamille(const FormuleFamille& f) {
    core_.appendAdd(kCatalogueLanFormuleFamillesFile, kCatalogueLanFormuleFamillesKey, f);
}
void LanCatalogueOperations::updateFormuleFamille(const FormuleFamille& f) {
    core_.upsert(kCatalogueLanFormuleFamillesFile, kCatalogueLanFormuleFamillesKey, f);
}
void LanCatalogueOperations::deleteFormuleFamille(const std::string& id) {
    core_.deleteById<FormuleFamille>(kCatalogueLanFormuleFamillesFile, kCatalogueLanFormuleFamillesKey, id);
}

std::vector<FormuleCategorie> LanCatalogueOperations::getFormuleCategories() {
    return core_.readAll<FormuleCategorie>(kCatalogueLanFormuleCategoriesFile, kCatalogueLanFormuleCategoriesKey);
}
void LanCatalogueOperations::addFormuleCategorie(const FormuleCategorie& c) {
    core_.appendAdd(kCatalogueLanFormuleCategoriesFile, kCatalogueLanFormuleCategoriesKey, c);
}
void LanCatalogueOperations::updateFormuleCategorie(const FormuleCategorie& c) {
    core_.upsert(kCatalogueLanFormuleCategoriesFile, kCatalogueLanFormuleCategoriesKey, c);
}
void LanCatalogueOperations::deleteFormuleCategorie(const std::string& id) {
    core_.deleteById<FormuleCategorie>(kCatalogueLanFormuleCategoriesFile, kCatalogueLanFormuleCategoriesKey, id);
}

// --- promotions -------------------------------------------------------------------------------------------

std::vector<Promotion> LanCatalogueOperations::getPromotions() {
    return core_.readAll<Promotion>(kCatalogueLanPromotionsFile, kCatalogueLanPromotionsKey);
}

std::vector<Promotion> LanCatalogueOperations::getPromotionsActives() {
    const DateTime now = DateTime::now();
    // Both bounds count: a promotion ending at this very instant is still on.
    return catalogueLanWhere<Promotion>(getPromotions(), [&](const Promotion& p) {
        return p.actif && !(now < p.dateDebut) && !(p.dateFin < now);
    });
}

std::optional<Promotion> LanCatalogueOperations::getPromotionById(const std::string& id) {
    return core_.findById<Promotion>(kCatalogueLanPromotionsFile, kCatalogueLanPromotionsKey, id);
}

Promotion LanCatalogueOperations::savePromotion(const Promotion& p) {
    core_.upsert(kCatalogueLanPromotionsFile, kCatalogueLanPromotionsKey, p);
    return p;
}

void LanCatalogueOperations::deletePromotion(const std::string& id) {
    core_.deleteById<Promotion>(kCatalogueLanPromotionsFile, kCatalogueLanPromotionsKey, id);
}

// --- price groups -------------------------------------------------------------------------------------------

std::vector<GroupePrix> LanCatalogueOperations::getGroupesPrix() {
    return core_.readAll<GroupePrix>(kCatalogueLanGroupesPrixFile, kCatalogueLanGroupesPrixKey);
}
void LanCatalogueOperations::addGroupePrix(const GroupePrix& g) {
    core_.guardedAdd(kCatalogueLanGroupesPrixFile, kCatalogueLanGroupesPrixKey, g);
}
void LanCatalogueOperations::updateGroupePrix(const GroupePrix& g) {
    core_.upsert(kCatalogueLanGroupesPrixFile, kCatalogueLanGroupesPrixKey, g);
}
void LanCatalogueOperations::deleteGroupePrix(const std::string& id) {
    core_.deleteById<GroupePrix>(kCatalogueLanGroupesPrixFile, kCatalogueLanGroupesPrixKey, id);
}

std::vector<ArticleGroupePrix> LanCatalogueOperations::getArticleGroupesPrix() {
    return core_.readAll<ArticleGroupePrix>(kCatalogueLanArticleGroupesPrixFile, kCatalogueLanArticleGroupesPrixKey);
}
std::vector<ArticleGroupePrix> LanCatalogueOperations::getArticleGroupesPrixByArticle(const std::string& articleId) {
    return catalogueLanWhere<ArticleGroupePrix>(getArticleGroupesPrix(),
                                                [&](const ArticleGroupePrix& p) { return p.articleId == articleId; });
}
void LanCatalogueOperations::addArticleGroupePrix(const ArticleGroupePrix& p) {
    core_.guardedAdd(kCatalogueLanArticleGroupesPrixFile, kCatalogueLanArticleGroupesPrixKey, p);
}
// The service's update and upsert both replace the price with that id or add
// it; over the document they are one upsert.
void LanCatalogueOperations::updateArticleGroupePrix(const ArticleGroupePrix& p) {
    core_.upsert(kCatalogueLanArticleGroupesPrixFile, kCatalogueLanArticleGroupesPrixKey, p);
}
void LanCatalogueOperations::upsertArticleGroupePrix(const ArticleGroupePrix& p) {
    core_.upsert(kCatalogueLanArticleGroupesPrixFile, kCatalogueLanArticleGroupesPrixKey, p);
}
void LanCatalogueOperations::deleteArticleGroupePrix(const std::string& id) {
    core_.deleteById<ArticleGroupePrix>(kCatalogueLanArticleGroupesPrixFile, kCatalogueLanArticleGroupesPrixKey, id);
}

}  // namespace tavrin
