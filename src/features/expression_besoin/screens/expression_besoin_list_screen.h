#pragma once

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/expression_besoin/screens/expression_besoin_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::expression_besoin {

class ExpressionBesoinListModel;

// The requisitions of one kind at a time on two tabs, with a search, a
// status filter, the counts by status and a card per requisition whose menu
// opens, edits, validates or deletes it. Loads run on a worker: only the
// latest applies; the refresh counter reloads silently while shown.
class ExpressionBesoinListScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionBesoinListScreen(ExpressionBesoinScreenServices services = {}, QWidget* parent = nullptr);
    ~ExpressionBesoinListScreen() override;

    void loadData(bool silent = false);
    void selectKind(TypeExpressionBesoin kind);
    void setSearchText(const QString& text);
    void setStatusFilter(std::optional<StatutExpressionBesoin> statut);

    TypeExpressionBesoin selectedKind() const { return kind_; }
    const std::vector<ExpressionBesoin>& shown() const { return shown_; }
    bool loading() const { return loading_; }
    // The card menu's entries ("view", "edit", "validate", "delete") for a requisition.
    QStringList menuKeys(const ExpressionBesoin& e) const;
    void handleMenuAction(const QString& key, const ExpressionBesoin& e);
    // The count of a key of the last counts, 0 when absent.
    std::int64_t statInt(const std::string& key) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void applyFilters();
    void refreshView();
    void rebuildTerms();
    void openForm(const std::optional<ExpressionBesoin>& e);
    void openDetail(const ExpressionBesoin& e);
    void confirmValidation(const ExpressionBesoin& e);
    void confirmDelete(const ExpressionBesoin& e);

    ExpressionBesoinScreenServices services_;
    std::optional<users::User> user_;
    bool mayCreate_ = false, mayModify_ = false, mayDelete_ = false, mayValidate_ = false;
    std::vector<ExpressionBesoin> all_;
    std::vector<ExpressionBesoin> shown_;
    std::map<std::string, std::int64_t> counts_;
    TypeExpressionBesoin kind_ = TypeExpressionBesoin::articles;
    bool loading_ = true;
    QString search_;
    std::optional<StatutExpressionBesoin> filter_;
    Subscription refresh_;
    Subscription terms_;
    ventes::LatestLoad* load_;

    QLabel* title_;
    QLabel* totalBadge_;
    QLineEdit* searchField_;
    QToolButton* clearSearch_;
    QWidget* searchBox_;
    QHBoxLayout* row1_;
    QHBoxLayout* row2_;
    QPushButton* tabs_[2];
    std::vector<QLabel*> statChips_;
    QWidget* statsBar_;
    QLabel* resultCount_;
    QPushButton* filterChip_;
    QComboBox* statusFilter_;
    QStackedWidget* body_;
    QListView* list_;
    ExpressionBesoinListModel* model_;
    QLabel* emptyTitle_;
    QLabel* emptySubtitle_;
    QPushButton* fab_;
};

}  // namespace tavrin::expression_besoin
