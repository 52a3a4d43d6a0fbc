#pragma once

#include <QAbstractListModel>
#include <QDialog>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/stocks/models/article_selectionne.h"
#include "features/ventes/screens/cash_screen_support.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// One row offered by the addition dialog: an article alone, or one of its
// variants with its own stock.
struct SelectRow {
    const catalogue::Article* article = nullptr;
    std::optional<catalogue::ArticleVariante> variante;
    std::string key() const { return variante ? "v_" + variante->id : "a_" + article->id; }
    std::string displayName() const;
    double stock() const { return variante ? variante->stockActuel : article->stockActuel; }
};

// The rows of the articles: an article's own row when it has no variant, when
// one of its variants draws on its stock or none has its own; then one row per
// variant with its own stock.
std::vector<SelectRow> buildSelectRows(const std::vector<catalogue::Article>& articles,
                                       const std::map<std::string, std::vector<catalogue::ArticleVariante>>& variantes);

// "Ajouter des articles": the catalogue's articles and variants not yet on
// the page (for an exit, only those in stock), searched and ticked; accepted,
// result() holds one new line per ticked row, in row order.
class DialogAjoutArticles : public QDialog {
    Q_OBJECT
public:
    DialogAjoutArticles(const std::vector<catalogue::Article>& articles, std::set<std::string> excludedKeys,
                        bool isEntree, IsarDatabaseService* database, QWidget* parent = nullptr);
    ~DialogAjoutArticles() override;

    // The variants, read on a worker in one query and grouped by article,
    // then the rows; until then the list shows that it loads.
    void loadVariantes();
    bool isLoading() const { return loading_; }
    void setSearch(const QString& text);
    void toggle(const std::string& key);
    std::vector<const SelectRow*> filteredRows() const;
    std::vector<ArticleSelectionne> result() const;
    const std::set<std::string>& selectedKeys() const { return selected_; }

private:
    class RowsModel;
    void refresh();
    const std::vector<catalogue::Article>& articles_;
    std::set<std::string> excluded_;
    bool entree_;
    IsarDatabaseService* database_;
    std::vector<SelectRow> rows_;
    std::set<std::string> selected_;
    QString search_;
    RowsModel* model_;
    QListView* list_;
    QStackedWidget* stack_;
    QLabel* empty_;
    QLabel* selectedStrip_;
    QPushButton* clear_;
    QPushButton* ajouter_;
    bool loading_ = false;
    ventes::LatestLoad variantesLoad_{this};
};

}  // namespace tavrin::stocks
