#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/screens/article_detail_cards.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/emplacement.h"
#include "core/repository/lan_operation_key.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class CommentaireThread;
class IsarDatabaseService;
class ImageSyncService;
class EmplacementSessionService;
class JournalOperationService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::users {
class UserService;
}
namespace tavrin::parametres {
class ParametresService;
}
namespace tavrin::stocks {
class EntrepotService;
class EmplacementService;
class ArticleEntrepotService;
}  // namespace tavrin::stocks
namespace tavrin::fournisseurs {
class FournisseurService;
}
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::catalogue {

// What the sheet reads and writes through; each null is the process-wide one.
struct ArticleDetailServices {
    IsarDatabaseService* db = nullptr;
    users::UserService* users = nullptr;
    parametres::ParametresService* parametres = nullptr;
    stocks::EntrepotService* entrepots = nullptr;
    stocks::EmplacementService* emplacements = nullptr;
    EmplacementSessionService* session = nullptr;
    stocks::ArticleEntrepotService* prixEntrepot = nullptr;
    fournisseurs::FournisseurService* fournisseurs = nullptr;
    facturation::FacturationService* facturation = nullptr;
    ImageSyncService* images = nullptr;
    JournalOperationService* journal = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// The article sheet: one article read-only as cards, and the way to edit,
// supply, copy and delete it. Opened on an article (from the catalogue, or
// from the variant form on the variant's article), it reads the stored copy
// of that article at each load and returns nothing to its opener:
//     openArticleDetail(opener, article);  // or push new ArticleDetailScreen(article)
class ArticleDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit ArticleDetailScreen(Article article, ArticleDetailServices services = {}, QWidget* parent = nullptr);
    ~ArticleDetailScreen() override;

    // Below this width the cards stand in one column.
    static constexpr int kLargeurEtroite = 600;
    static bool etroitPour(int largeur) { return largeur < kLargeurEtroite; }
    bool etroit() const;

    void loadData(bool silent = false);
    void loadAuditEntries();
    void navigateToEditArticle();
    void ouvrirApprovisionnement(const std::optional<ArticleVariante>& variante = std::nullopt);
    void duplicateArticle();
    void deleteArticle();
    void showSuccess(const QString& text);
    void showError(const QString& text);

    const ArticleFicheDonnees& donnees() const { return d_; }
    bool isLoading() const { return loading_; }
    bool isDuplicating() const { return duplicating_; }
    bool peutGerer() const { return peutGerer_; }
    CommentaireThread* commentaires() const { return thread_; }
    // The quick actions on display, by their texts.
    QStringList actionsRapides() const;

    // How the article form opens from the sheet; it answers true through
    // `done` once it saved. Not set: the article form, pushed as a page.
    using FormOpener = std::function<void(QWidget* sheet, const Article& article, std::function<void(bool)> done)>;
    static void setArticleFormOpener(FormOpener opener);

    // Tests: waits for the loads and actions and applies their results.
    static void waitForTests();

signals:
    // The form was opened on the copy just made.
    void copieOuverte(const std::string& articleId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildImageCard(int height);
    QWidget* buildActionsCard();
    void refreshHeader();
    void ouvrirFormulaire(const Article& article, std::function<void(bool)> done);

    Article article_;
    ArticleDetailServices s_;
    ArticleFicheDonnees d_;
    bool loading_ = true;
    bool duplicating_ = false;
    bool peutGerer_ = false;
    bool prixParEntrepot_ = false;
    bool etroitConstruit_ = false;
    std::vector<fournisseurs::Fournisseur> fournisseurs_;
    std::map<std::string, std::vector<stocks::Emplacement>> emplacementsParEntrepot_;
    std::optional<std::string> emplacementTravailId_, entrepotTravailId_;
    std::optional<ArticleEcriture> copieEnAttente_;
    std::string cleCopie_;

    QWidget* header_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* veil_ = nullptr;
    CommentaireThread* thread_ = nullptr;
    ventes::LatestLoad load_{this}, journalLoad_{this}, action_{this};
    // The deletion not yet through keeps its key for the next press.
    std::shared_ptr<LanActionsParDocument> suppression_ = std::make_shared<LanActionsParDocument>();
    Subscription refreshWatch_;
};

// Opens the sheet on an article above opener: pushed on opener's page
// stack, or in a window of its own over a modal dialog or outside a stack.
void openArticleDetail(QWidget* opener, const Article& article, ArticleDetailServices services = {});

}  // namespace tavrin::catalogue
