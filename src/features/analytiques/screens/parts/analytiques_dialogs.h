#pragma once
// The drill-down to single articles and stock movements of the analytics
// screen: the page of every article with its stock value, the searchable
// ranking of the articles sold, the sales history of one article, one stock
// movement with its lines, and the movements of one article. Everything here
// only reads; each load runs on a worker and a result that arrives after its
// page or dialog closed is dropped. Lists are model/views.

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/screens/parts/analytiques_models.h"
#include "features/analytiques/services/analytics_kpi_service.h"

class QLabel;
class QLineEdit;
class QListView;
class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::analytiques {

class AdlgRankModel;

// --- every article ---------------------------------------------------------------------

// Each article (services included), and each active variant that keeps a
// stock of its own, with its stock value; highest value first. An article
// with own-stock variants is listed itself only while its own stock is above 0.
std::vector<ArticleStockItem> allArticlesItems(const std::vector<KpiArticle>& articles,
                                               const KpiMap<std::string, std::string>& categories);

// "Total des Articles": one card per entry; a tap hands the entry back.
class AllArticlesListPage : public QFrame {
    Q_OBJECT
public:
    using ArticleTap = std::function<void(const ArticleStockItem&)>;
    AllArticlesListPage(const AnalyticsKpiService& kpi, ArticleTap onArticleTap, QWidget* parent = nullptr);
    ~AllArticlesListPage() override;

    bool isLoading() const { return loading_; }
    const std::vector<ArticleStockItem>& items() const { return items_; }
    // The list; null while loading, on failure or without entries.
    QListView* list() const { return list_; }
    // The centred text in place of the list; null while there is none.
    QLabel* message() const { return message_; }

private:
    void showBody(QWidget* body);

    ArticleTap onArticleTap_;
    std::unique_ptr<ventes::LatestLoad> load_;
    bool loading_ = true;
    std::vector<ArticleStockItem> items_;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* message_ = nullptr;
};

// --- the searchable ranking ----------------------------------------------------------------

class SearchableArticleList : public QWidget {
    Q_OBJECT
public:
    using OpenSales = std::function<void(const std::string& articleId, const QString& articleNom,
                                         const DateTime& debut, const DateTime& fin)>;
    struct Options {
        std::vector<RankItem> items;
        QColor color;
        // The period used outside a detail page's period scope.
        DateTime debut;
        DateTime fin;
        OpenSales openSales;
    };
    explicit SearchableArticleList(Options options, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QListView* view() const { return view_; }
    // The shown lines: label, rank and whether the rank badge is green.
    int shownCount() const;
    QString shownLabel(int row) const;
    bool greenBadge(int row) const;
    // The period a tap opens the sales with: the page's, else the list's.
    DateTime periodDebut() const;
    DateTime periodFin() const;
    // A tap on a shown line.
    void tap(int row);

private:
    void queryChanged(const QString& text);

    Options options_;
    QLineEdit* search_ = nullptr;
    AdlgRankModel* model_ = nullptr;
    QListView* view_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* empty_ = nullptr;
};

// --- the sales history of one article ----------------------------------------------------------

// The texts of one sales line: Date, Vendeur, Qté, P.U. TTC, Remise, Total TTC,
// and "Motif: …" when the sale has notes (else empty).
struct DetailVenteCells {
    QString date, vendeur, quantite, prixUnitaire, remise, total, motif;
    bool discounted = false;
    bool operator==(const DetailVenteCells&) const = default;
};
DetailVenteCells detailVenteCells(const DetailVenteArticle& d);

// A modal dialog holding a title, a close button and a body that shows
// the loading state, then the result.
class AdlgDialogFrame : public QDialog {
    Q_OBJECT
public:
    bool isLoading() const { return loading_; }
    // The centred text in place of the content; null while there is none.
    QLabel* message() const { return message_; }

protected:
    AdlgDialogFrame(const std::string& icon, QColor iconColor, const QString& title, const QString& caption,
                    double widthShare, double heightShare, QWidget* parent);
    ~AdlgDialogFrame() override;
    void showEvent(QShowEvent* e) override;
    void showBody(QWidget* body);
    void showMessage(const QString& text, QColor color);
    std::unique_ptr<ventes::LatestLoad> load_;
    bool loading_ = true;
    // Only as tall as fitContent_, at most heightShare of the window.
    bool fitHeight_ = false;
    QWidget* fitContent_ = nullptr;

private:
    void fit();
    double widthShare_, heightShare_;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
};

class ArticleDetailDialog : public AdlgDialogFrame {
    Q_OBJECT
public:
    ArticleDetailDialog(const AnalyticsKpiService& kpi, std::string articleId, QString articleNom, DateTime debut,
                        DateTime fin, QWidget* parent = nullptr);
    const std::vector<DetailVenteArticle>& details() const { return details_; }
    // The table of the lines; null until lines are shown.
    QListView* table() const { return table_; }

private:
    std::vector<DetailVenteArticle> details_;
    QListView* table_ = nullptr;
};

// --- stock movements -----------------------------------------------------------------------------

// An entry counts as such; every other type, transfers included, as an exit.
bool mouvementIsEntree(const stocks::MouvementStock& m);
// The movement's lines: Article, Qté Avant, Qté Appr., Qté Après, P.U.
AnalytiquesRows mouvementLignesRows(const stocks::MouvementStock& m);

// One line of an article's movements.
struct ArticleMouvementLine {
    bool entree = false;
    QString reference;
    QString subtitle;  // "dd/MM/yyyy · Entrée|Sortie[ · motif]"
    QString quantite;  // "+3" or "-3"
    QString prix;      // "1 500 FCFA", empty when none
    bool operator==(const ArticleMouvementLine&) const = default;
};
// The quantity of the article's first line, else of all lines; the unit
// price only from a matching line priced above 0.
ArticleMouvementLine articleMouvementLine(const stocks::MouvementStock& m, const std::string& articleId);

class MouvementDetailDialog : public AdlgDialogFrame {
    Q_OBJECT
public:
    MouvementDetailDialog(const AnalyticsKpiService& kpi, std::string mouvementId, QWidget* parent = nullptr);
    const std::optional<stocks::MouvementStock>& mouvement() const { return mouvement_; }

private:
    std::optional<stocks::MouvementStock> mouvement_;
};

class ArticleMouvementsDialog : public AdlgDialogFrame {
    Q_OBJECT
public:
    ArticleMouvementsDialog(const AnalyticsKpiService& kpi, std::string articleId, QString articleNom,
                            QWidget* parent = nullptr);
    const std::vector<ArticleMouvementLine>& lines() const { return lines_; }
    QListView* list() const { return list_; }

private:
    std::vector<ArticleMouvementLine> lines_;
    QListView* list_ = nullptr;
};

// --- openers ---------------------------------------------------------------------------------------

// Pushes "Total des Articles" over the context's page stack; an entry's tap
// opens the article page (indigo) unless another action is given.
AllArticlesListPage* openAllArticlesPage(const DetailContext& ctx, AllArticlesListPage::ArticleTap onArticleTap = {});
// The dialogs, modal over the context's window; each returns at once.
ArticleDetailDialog* openArticleSalesDialog(const DetailContext& ctx, const std::string& articleId,
                                            const QString& articleNom, const DateTime& debut, const DateTime& fin);
MouvementDetailDialog* openMouvementDialog(const DetailContext& ctx, const std::string& mouvementId);
ArticleMouvementsDialog* openArticleMouvementsDialog(const DetailContext& ctx, const std::string& articleId,
                                                     const QString& articleNom);
// Sets the context's three dialog hooks to the openers above.
void attachDetailDialogs(DetailContext& ctx);

}  // namespace tavrin::analytiques
