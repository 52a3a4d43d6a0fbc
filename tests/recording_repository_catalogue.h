/*
 * Plays the catalogue side of the data repository from in-memory lists: a call is first written to
 * the shared log, then answered from the list the test filled. Adds, updates and deletes stop at
 * the log and never alter a list, so reads stay the same during a test unless the test itself
 * changes the data. Lookups walk the lists on each call, with no index to keep up to date. The
 * virtual bases let this part be joined with the other recording parts in one object that keeps
 * one log.
 */
#pragma once

#include "core/repository/data_repository_catalogue.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's catalogue part: every call is
// logged with its arguments; reads answer what the test put in (the lookups
// by identifier or article search those lists).
class RecordingRepositoryCatalogue : public virtual DataRepositoryCatalogue, public virtual RecordingLog {
public:
    // Public so that a test can fill or change it at any time; the next read sees the change,
    // since nothing is cached.
    std::vector<catalogue::Article> articles;
    std::vector<catalogue::Variante> variantes;
    // Linked to an article through articleId. Nothing checks that the article is present in
    // articles, so a test may fill this list alone.
    std::vector<catalogue::ArticleVariante> articleVariantes;
    std::vector<catalogue::Categorie> categories;
    std::vector<catalogue::Famille> familles;
    std::vector<catalogue::Formule> formules;
    std::vector<catalogue::FormuleFamille> formuleFamilles;
    std::vector<catalogue::FormuleCategorie> formuleCategories;
    // Serves the full read, the read of active promotions and the lookup by identifier, so one
    // filling covers all three.
    std::vector<catalogue::Promotion> promotions;
    std::vector<catalogue::GroupePrix> groupesPrix;
    // Linked to an article through articleId, in the same way as articleVariantes.
    std::vector<catalogue::ArticleGroupePrix> articleGroupesPrix;

    // Set to see the article read refused by the server.
    bool failGetArticles = false;

    std::vector<catalogue::Article> getArticles() override {
        record("getArticles");
        // Comes after the record, so the failed attempt counts in the log. The flag is not cleared
        // here: repeated reads keep failing until the test resets it. The other reads are not
        // affected by it.
        if (failGetArticles) throw std::runtime_error("Erreur serveur: 500");
        return articles;
    }
    // A test checks the added article in the log; getArticles will not show it unless the test
    // also puts it in articles.
    void addArticle(const catalogue::Article& a) override { record("addArticle", Json::array({a.toJson()})); }
    void updateArticle(const catalogue::Article& a) override { record("updateArticle", Json::array({a.toJson()})); }
    // Only the identifier is logged. Variants and prices tied to the article stay in their lists,
    // so a caller that must remove them has to make those calls itself, and they then show in the
    // log.
    void deleteArticle(const std::string& id) override { record("deleteArticle", Json::array({id})); }

    std::vector<catalogue::Variante> getVariantes() override {
        record("getVariantes");
        return variantes;
    }
    // The first match in list order is returned as a copy. With no match, or an empty list, the
    // answer is an empty optional.
    std::optional<catalogue::Variante> getVarianteById(const std::string& id) override {
        record("getVarianteById", Json::array({id}));
        for (const auto& v : variantes)
            if (v.id == id) return v;
        return std::nullopt;
    }
    void addVariante(const catalogue::Variante& v) override { record("addVariante", Json::array({v.toJson()})); }
    void updateVariante(const catalogue::Variante& v) override { record("updateVariante", Json::array({v.toJson()})); }
    void deleteVariante(const std::string& id) override { record("deleteVariante", Json::array({id})); }

    std::vector<catalogue::ArticleVariante> getArticleVariantes() override {
        record("getArticleVariantes");
        return articleVariantes;
    }
    // Compares articleId, not the link's own id. With links for articles a1, a2 and a1, asking for
    // a1 gives the first and the third in that order, and asking for a9 gives an empty list.
    std::vector<catalogue::ArticleVariante> getArticleVariantesByArticle(const std::string& articleId) override {
        record("getArticleVariantesByArticle", Json::array({articleId}));
        std::vector<catalogue::ArticleVariante> out;
        for (const auto& v : articleVariantes)
            if (v.articleId == articleId) out.push_back(v);
        return out;
    }
    // Here the link's own id is compared, so passing an article's or a variant's identifier finds
    // nothing unless the two happen to be equal.
    std::optional<catalogue::ArticleVariante> getArticleVarianteById(const std::string& id) override {
        record("getArticleVarianteById", Json::array({id}));
        for (const auto& v : articleVariantes)
            if (v.id == id) return v;
        return std::nullopt;
    }
    void addArticleVariante(const catalogue::ArticleVariante& v) override {
        record("addArticleVariante", Json::array({v.toJson()}));
    }
    void updateArticleVariante(const catalogue::ArticleVariante& v) override {
        record("updateArticleVariante", Json::array({v.toJson()}));
    }
    // Deleting a link that is not in the list is logged like any other delete, and deleting twice
    // gives two log entries.
    void deleteArticleVariante(const std::string& id) override { record("deleteArticleVariante", Json::array({id})); }

    std::vector<catalogue::Categorie> getCategories() override {
        record("getCategories");
        return categories;
    }
    void addCategorie(const catalogue::Categorie& c) override { record("addCategorie", Json::array({c.toJson()})); }
    void updateCategorie(const catalogue::Categorie& c) override {
        record("updateCategorie", Json::array({c.toJson()}));
    }
    // Articles that refer to the category are neither checked nor changed.
    void deleteCategorie(const std::string& id) override { record("deleteCategorie", Json::array({id})); }

    std::vector<catalogue::Famille> getFamilles() override {
        record("getFamilles");
        return familles;
    }
    void addFamille(const catalogue::Famille& f) override { record("addFamille", Json::array({f.toJson()})); }
    void updateFamille(const catalogue::Famille& f) override { record("updateFamille", Json::array({f.toJson()})); }
    void deleteFamille(const std::string& id) override { record("deleteFamille", Json::array({id})); }

    // Returns the formulas alone; their families and categories come from two separate reads, each
    // logged on its own, so the log also shows the order in which a caller loads them.
    std::vector<catalogue::Formule> getFormules() override {
        record("getFormules");
        return formules;
    }
    void addFormule(const catalogue::Formule& f) override { record("addFormule", Json::array({f.toJson()})); }
    void updateFormule(const catalogue::Formule& f) override { record("updateFormule", Json::array({f.toJson()})); }
    void deleteFormule(const std::string& id) override { record("deleteFormule", Json::array({id})); }

    std::vector<catalogue::FormuleFamille> getFormuleFamilles() override {
        record("getFormuleFamilles");
        return formuleFamilles;
    }
    // The link is logged without checking that its formula or family exists in the lists.
    void addFormuleFamille(const catalogue::FormuleFamille& f) override {
        record("addFormuleFamille", Json::array({f.toJson()}));
    }
    void updateFormuleFamille(const catalogue::FormuleFamille& f) override {
        record("updateFormuleFamille", Json::array({f.toJson()}));
    }
    void deleteFormuleFamille(const std::string& id) override { record("deleteFormuleFamille", Json::array({id})); }

    std::vector<catalogue::FormuleCategorie> getFormuleCategories() override {
        record("getFormuleCategories");
        return formuleCategories;
    }
    void addFormuleCategorie(const catalogue::FormuleCategorie& c) override {
        record("addFormuleCategorie", Json::array({c.toJson()}));
    }
    void updateFormuleCategorie(const catalogue::FormuleCategorie& c) override {
        record("updateFormuleCategorie", Json::array({c.toJson()}));
    }
    void deleteFormuleCategorie(const std::string& id) override {
        record("deleteFormuleCategorie", Json::array({id}));
    }

    std::vector<catalogue::Promotion> getPromotions() override {
        record("getPromotions");
        return promotions;
    }
    // Returns the whole list without looking at dates or flags, so a test puts in just the
    // promotions it wants treated as active. The separate name in the log tells this read from
    // getPromotions.
    std::vector<catalogue::Promotion> getPromotionsActives() override {
        record("getPromotionsActives");
        return promotions;
    }
    std::optional<catalogue::Promotion> getPromotionById(const std::string& id) override {
        record("getPromotionById", Json::array({id}));
        for (const auto& p : promotions)
            if (p.id == id) return p;
        return std::nullopt;
    }
    // One call serves both a new promotion and a changed one; the log does not tell them apart
    // except by the record's content.
    catalogue::Promotion savePromotion(const catalogue::Promotion& p) override {
        record("savePromotion", Json::array({p.toJson()}));
        // The record goes back exactly as received, with no identifier or other field filled in,
        // and is not added to promotions. A later getPromotionById finds it only if the test put
        // it there.
        return p;
    }
    void deletePromotion(const std::string& id) override { record("deletePromotion", Json::array({id})); }

    std::vector<catalogue::GroupePrix> getGroupesPrix() override {
        record("getGroupesPrix");
        return groupesPrix;
    }
    void addGroupePrix(const catalogue::GroupePrix& g) override { record("addGroupePrix", Json::array({g.toJson()})); }
    void updateGroupePrix(const catalogue::GroupePrix& g) override {
        record("updateGroupePrix", Json::array({g.toJson()}));
    }
    // Prices attached to the group remain in articleGroupesPrix.
    void deleteGroupePrix(const std::string& id) override { record("deleteGroupePrix", Json::array({id})); }

    std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrix() override {
        record("getArticleGroupesPrix");
        return articleGroupesPrix;
    }
    // Filters on articleId and keeps the list's order, so several prices for one article, one for
    // each group for example, all come back. No match gives an empty list.
    std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrixByArticle(const std::string& articleId) override {
        record("getArticleGroupesPrixByArticle", Json::array({articleId}));
        std::vector<catalogue::ArticleGroupePrix> out;
        for (const auto& p : articleGroupesPrix)
            if (p.articleId == articleId) out.push_back(p);
        return out;
    }
    void addArticleGroupePrix(const catalogue::ArticleGroupePrix& p) override {
        record("addArticleGroupePrix", Json::array({p.toJson()}));
    }
    void updateArticleGroupePrix(const catalogue::ArticleGroupePrix& p) override {
        record("updateArticleGroupePrix", Json::array({p.toJson()}));
    }
    // Does not search for an existing price and does not turn into an add or an update: the log
    // holds this one name whichever case applies, so a test must look for it and not for the other
    // two.
    void upsertArticleGroupePrix(const catalogue::ArticleGroupePrix& p) override {
        record("upsertArticleGroupePrix", Json::array({p.toJson()}));
    }
    // Takes the price record's own identifier, not that of the article or the group.
    void deleteArticleGroupePrix(const std::string& id) override {
        record("deleteArticleGroupePrix", Json::array({id}));
    }
};

}  // namespace tavrin::testing
