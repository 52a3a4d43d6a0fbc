#pragma once

#include <QDialog>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/expression_besoin/models/expression_besoin.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace tavrin::expression_besoin {

class EbPickerModel;

// One row of the picker: an article (sharing its stock with its variants)
// or a variant that keeps a stock of its own.
struct EbSelectRow {
    catalogue::Article article;
    std::optional<catalogue::ArticleVariante> variante;
    // "a_" + article id, or "v_" + the variant record's id (not a line key).
    std::string key() const;
    // The article's name, or "name — variant name".
    std::string displayName() const;
};

// The modal choice of a requisition's goods with their quantities and the
// stock of the user's working warehouse. "Appliquer" gives the lines of the
// ticked rows, in row order, hidden rows included.
class ExpressionBesoinArticlePicker : public QDialog {
    Q_OBJECT
public:
    ExpressionBesoinArticlePicker(const std::vector<catalogue::Article>& articles,
                                  const std::vector<LigneExpressionBesoin>& lignes,
                                  std::map<std::string, double> stockParArticle, QWidget* parent = nullptr);
    ~ExpressionBesoinArticlePicker() override;

    static std::vector<EbSelectRow> buildSelectRows(const std::vector<catalogue::Article>& articles);

    void setSearch(const QString& text);
    // From the tick box (with its value) or a tap on the row (none: toggles).
    void toggleSelection(const std::string& key, std::optional<bool> value = std::nullopt);
    void setQuantityText(const std::string& key, const QString& text);
    QString quantityText(const std::string& key) const;
    bool isSelected(const std::string& key) const { return selected_.count(key) > 0; }
    // Validates and closes with the lines; false (message shown) when a
    // ticked row's quantity is not a positive number.
    bool apply();

    const std::vector<EbSelectRow>& rows() const { return rows_; }
    std::vector<std::string> visibleKeys() const;
    double stockOf(const EbSelectRow& row) const;
    QString badgeText() const;
    // The lines given back on "Appliquer".
    const std::vector<LigneExpressionBesoin>& result() const { return result_; }
    // The form's lines that no listed article holds, kept first.
    const std::vector<LigneExpressionBesoin>& keptAside() const { return keptAside_; }

private:
    void refresh();

    std::vector<EbSelectRow> rows_;
    std::vector<LigneExpressionBesoin> keptAside_;
    std::set<std::string> selected_;
    std::map<std::string, QString> quantites_;
    std::map<std::string, double> stockParArticle_;
    QString query_;
    std::vector<LigneExpressionBesoin> result_;

    QLabel* badge_;
    QLineEdit* search_;
    QTableView* table_;
    EbPickerModel* model_;
    QLabel* empty_;
};

}  // namespace tavrin::expression_besoin
