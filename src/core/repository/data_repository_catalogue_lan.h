#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/repository/data_repository_catalogue.h"
#include "core/repository/data_repository_channels.h"
#include "core/repository/data_repository_core.h"

namespace tavrin {

// Keeps one record per id, in the order of first appearance: the copy with
// the strictly latest updatedAt wins, the first one on a tie. True when a
// copy was dropped.
template <class T>
bool keepLatestById(std::vector<T>& records) {
    std::vector<T> kept;
    kept.reserve(records.size());
    std::map<std::string, std::size_t> position;
    for (T& r : records) {
        const auto [it, fresh] = position.try_emplace(r.id, kept.size());
        if (fresh) {
            kept.push_back(std::move(r));
        } else if (kept[it->second].updatedAt < r.updatedAt) {
            kept[it->second] = std::move(r);
        }
    }
    const bool dropped = kept.size() != records.size();
    records = std::move(kept);
    return dropped;
}

// The display read of a document whose records may hold one id twice (two
// machines added the same record): the duplicates are left out, and the
// shortened list is written back over the very copy it came from, so that
// it never overtakes a later save (on a conflict it is dropped). A read that
// skipped a record saves nothing. Never raises.
template <class T>
std::vector<T> readWithoutDuplicates(DataRepositoryCore& core, const std::string& file, const std::string& key) {
    std::vector<T> records = core.readAll<T>(file, key);
    if (!keepLatestById(records)) return records;
    try {
        LanListRead<T> read = core.readListForWrite<T>(file, key, &T::fromJson);
        if (keepLatestById(read.records))
            core.saveListIfUnchanged<T>(file, key, read.records, [](const T& r) { return r.toJson(); }, read.rev);
        return std::move(read.records);
    } catch (const std::exception& e) {
        log::warning("Doublons de " + file + " non retirés du serveur LAN: " + e.what());
    }
    return records;
}

// Articles and their variants, shared variants, categories, families, set
// menus with their groupings, promotions and price groups over the server's
// collection documents; articles, categories and families take the local
// database when it is open (the server machine). Over the documents only
// reads remain: every add, edit and removal throws LanWriteError, since a
// client machine's screens send patches and keyed operations the server
// applies to what it stores.
class LanCatalogueOperations : public virtual DataRepositoryCatalogue {
public:
    explicit LanCatalogueOperations(DataRepositoryCore& core) : core_(core) {}

    std::vector<catalogue::Article> getArticles() override;
    void addArticle(const catalogue::Article& a) override;
    void updateArticle(const catalogue::Article& a) override;
    void deleteArticle(const std::string& id) override;

    std::vector<catalogue::Variante> getVariantes() override;
    std::optional<catalogue::Variante> getVarianteById(const std::string& id) override;
    void addVariante(const catalogue::Variante& v) override;
    void updateVariante(const catalogue::Variante& v) override;
    void deleteVariante(const std::string& id) override;

    std::vector<catalogue::ArticleVariante> getArticleVariantes() override;
    std::vector<catalogue::ArticleVariante> getArticleVariantesByArticle(const std::string& articleId) override;
    std::optional<catalogue::ArticleVariante> getArticleVarianteById(const std::string& id) override;
    void addArticleVariante(const catalogue::ArticleVariante& v) override;
    void updateArticleVariante(const catalogue::ArticleVariante& v) override;
    void deleteArticleVariante(const std::string& id) override;

    std::vector<catalogue::Categorie> getCategories() override;
    void addCategorie(const catalogue::Categorie& c) override;
    void updateCategorie(const catalogue::Categorie& c) override;
    void deleteCategorie(const std::string& id) override;

    std::vector<catalogue::Famille> getFamilles() override;
    void addFamille(const catalogue::Famille& f) override;
    void updateFamille(const catalogue::Famille& f) override;
    void deleteFamille(const std::string& id) override;

    std::vector<catalogue::Formule> getFormules() override;
    void addFormule(const catalogue::Formule& f) override;
    void updateFormule(const catalogue::Formule& f) override;
    void deleteFormule(const std::string& id) override;

    std::vector<catalogue::FormuleFamille> getFormuleFamilles() override;
    void addFormuleFamille(const catalogue::FormuleFamille& f) override;
    void updateFormuleFamille(const catalogue::FormuleFamille& f) override;
    void deleteFormuleFamille(const std::string& id) override;

    std::vector<catalogue::FormuleCategorie> getFormuleCategories() override;
    void addFormuleCategorie(const catalogue::FormuleCategorie& c) override;
    void updateFormuleCategorie(const catalogue::FormuleCategorie& c) override;
    void deleteFormuleCategorie(const std::string& id) override;

    std::vector<catalogue::Promotion> getPromotions() override;
    std::vector<catalogue::Promotion> getPromotionsActives() override;
    std::optional<catalogue::Promotion> getPromotionById(const std::string& id) override;
    catalogue::Promotion savePromotion(const catalogue::Promotion& p) override;
    void deletePromotion(const std::string& id) override;

    std::vector<catalogue::GroupePrix> getGroupesPrix() override;
    void addGroupePrix(const catalogue::GroupePrix& g) override;
    void updateGroupePrix(const catalogue::GroupePrix& g) override;
    void deleteGroupePrix(const std::string& id) override;

    std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrix() override;
    std::vector<catalogue::ArticleGroupePrix> getArticleGroupesPrixByArticle(const std::string& articleId) override;
    void addArticleGroupePrix(const catalogue::ArticleGroupePrix& p) override;
    void updateArticleGroupePrix(const catalogue::ArticleGroupePrix& p) override;
    void upsertArticleGroupePrix(const catalogue::ArticleGroupePrix& p) override;
    void deleteArticleGroupePrix(const std::string& id) override;

    // Counts kept by no document: an empty map on every machine.
    std::map<std::string, std::int64_t> getCatalogueStats() { return {}; }

private:
    // Changes the articles document, on its list without duplicate ids.

    DataRepositoryCore& core_;
};

}  // namespace tavrin
