#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::stocks {
class ArticleEntrepotService;
}

namespace tavrin::catalogue {

struct JournalActeur;

// Journals the stored article's deletion for acteur, then deletes the listed
// variants and the article (marked deleted), in the caller's transaction.
// Its empty stock rows and its prices stay. An article already gone is no
// fault and journals nothing. ArticleSaveRefused (kArticleAvecStock), before
// anything is written, while the article or a listed variant holds goods.
inline constexpr const char* kArticleAvecStock =
    "Cet article a encore du stock : sortez-le du stock avant de le supprimer";
void appliquerSuppressionArticle(IsarDatabaseService& db, const std::string& articleId,
                                 const std::vector<std::string>& varianteIds, JournalOperationService& journal,
                                 const JournalActeur& acteur);

// The deletion a client machine has the server machine apply once for its key.
inline constexpr const char* kOpSupprimerArticle = "catalogue.supprimerArticle";
// The deletion as a screen asks for it: in one transaction on the server
// machine, journalled in journal; else the server's operation under this
// thread's action key, journalled by the server in its own journal for the
// account that asked, once however often the press is repeated.
void supprimerArticle(IsarDatabaseService& db, const std::string& articleId, const std::vector<std::string>& varianteIds,
                      JournalOperationService& journal, const std::optional<users::User>& acteur);
void registerArticleFicheLanOperations(LanOperationRegistry& registry);

// The article sheet's two writing actions: a whole copy of an article and
// its deletion. Both run on a worker; on the server machine each is one
// transaction, on a client machine one keyed operation of the server.
class ArticleFicheService {
public:
    struct Deps {
        IsarDatabaseService& db;
        stocks::ArticleEntrepotService& prixEntrepot;
        // Null: the documents folder's journal.
        JournalOperationService* journal = nullptr;
        // Null: the application clock.
        std::function<DateTime()> now{};
    };

    explicit ArticleFicheService(Deps deps) : d_(std::move(deps)) {}

    // An administrator, or a holder of the catalogue's article right.
    static bool peutGerer(const std::optional<users::User>& user);

    // The write of a copy of the stored source under identite: its variants
    // with new ids, its article rows and own-stock variant rows at the same
    // locations, its group prices and per-warehouse prices.
    ArticleEcriture preparerCopie(const Article& source, const users::User& user, const ArticleIdentite& identite,
                                  const DateTime& now);

    // Stores the copy and answers it. copie is the caller's: prepared on the
    // first attempt and kept for a retry, so that a retried copy is the same
    // write (a client's key meets the same arguments). Throws
    // ArticleSaveRefused without a user or the right (nothing stored),
    // std::runtime_error on a failure (nothing stored either).
    Article dupliquer(const Article& source, const std::optional<users::User>& user,
                      std::optional<ArticleEcriture>& copie);

    // Journals the deletion, then deletes the variants and the article
    // together. Throws ArticleSaveRefused without the right.
    void supprimer(const Article& article, const std::vector<ArticleVariante>& variantes,
                   const std::optional<users::User>& user);

private:
    DateTime now() const;
    Deps d_;
};

}  // namespace tavrin::catalogue
