#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/stocks/widgets/emplacement_tree_view.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace tavrin {
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
class RefreshFollower;
class LanOperationAppliedOtherwise;
}  // namespace tavrin

namespace tavrin::stocks {

class EntrepotService;
class EmplacementService;

// What the location tree reads and writes; each null is the process-wide one.
struct StockEmplacementServices {
    EmplacementService* emplacements = nullptr;
    EntrepotService* entrepots = nullptr;
    IsarDatabaseService* database = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // null: the change feed's
    // Shows a dialog of the screen (its buttons carry on); tests take it. Null: opened window-modal.
    std::function<void(QDialog*)> openDialog{};

    EmplacementService& emplacementService() const;
    EntrepotService& entrepotService() const;
    IsarDatabaseService& db() const;
};

// One level of a branch built at once: `count` locations under each parent,
// named prefix + label, each with the child levels below it.
struct QuickCreateLevel {
    QString prefix;
    int count = 5;
    bool alphabetic = false;  // A, B … Z, AA, AB …; else 1, 2, 3 …
    std::optional<std::string> type;
    std::vector<QuickCreateLevel> children;

    // The label of the i-th location (from 1).
    static QString label(int i, bool alphabetic);
    // The name of the i-th location: the trimmed prefix, a blank and the label, or the label alone.
    QString name(int i) const;
};

// Creates the level's locations under parentId, then the child levels below
// each of them in creation order; gives the last location made by a level
// without child levels, or none when nothing was made there. actionKey,
// when given, names the locations after it and their place in the order of
// creation, so that the same action pressed again after a lost answer makes
// none of them twice.
std::optional<std::string> createHierarchy(EmplacementService& emplacements, const std::string& entrepotId,
                                           const QuickCreateLevel& level, const std::optional<std::string>& parentId,
                                           const std::optional<std::string>& actionKey = std::nullopt);

// The articles the add dialog offers for a location holding `rows`: active
// ones not placed there yet, or with an own-stock variant not placed there.
std::vector<catalogue::Article> articlesOfferts(const std::vector<catalogue::Article>& articles,
                                                const std::vector<catalogue::ArticleVariante>& variantes,
                                                const std::vector<StockEmplacement>& rows);

// The location tree of one warehouse with the stock rows held at its
// locations: searched by article name, opened and closed, rows added,
// removed and moved (by a dialog or by dragging onto another location).
// Only stock rows change here: no movement, voucher or article figure.
class StockEmplacementScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockEmplacementScreen(std::optional<std::string> entrepotId, StockEmplacementServices services = {},
                                    QWidget* parent = nullptr);
    ~StockEmplacementScreen() override;

    // Reloads the rows of the shown warehouse; `after` runs once they are shown.
    void loadDataForEntrepot(std::function<void()> after = {});
    void refreshSilently();
    void setSearchText(const QString& text);
    void toggle(const std::string& emplacementId);

    // Drag and drop steps (the view calls them; tests may too).
    bool dragOver(const std::string& emplacementId, const StockDragData& payload);
    void dragLeave();
    // The hover timer's end: the hovered closed location opens.
    void hoverExpandElapsed();
    void onStockDropped(const StockDragData& payload, const std::string& emplacementId);

    void showAddArticleDialog(const Emplacement& emplacement);
    void showRemoveArticleDialog(const StockEmplacement& row);
    void showTransferDialog(const StockEmplacement& row);

    // The location dialogs: add (at the root or under a parent, whose rows
    // then move to the new child), edit, and delete with the whole branch.
    void showAddEmplacementDialog(const std::optional<Emplacement>& parent = std::nullopt);
    void showEditEmplacementDialog(const Emplacement& emplacement);
    void showDeleteEmplacementDialog(const Emplacement& emplacement);
    // The whole-branch dialog, at the warehouse's root or under a location.
    void showQuickCreateDialog(const std::optional<Emplacement>& parent = std::nullopt);
    // The location types offered, after "(aucun type)".
    static const std::vector<std::string>& typesEmplacement();

    bool isLoading() const { return isLoading_; }
    const std::optional<Entrepot>& selectedEntrepot() const { return selected_; }
    const std::set<std::string>& expandedIds() const { return expanded_; }
    void expand(const std::string& emplacementId) { expanded_.insert(emplacementId); redraw(); }
    const std::optional<std::string>& dragHoverId() const { return dragHoverId_; }
    QTimer* hoverExpandTimer() const { return hoverTimer_; }
    const std::vector<EmplacementTreeLine>& lines() const;
    EmplacementTreeView* treeView() const { return tree_; }
    const std::unordered_map<std::string, std::vector<StockEmplacement>>& stocksByEmplacement() const {
        return stocks_;
    }

    std::optional<catalogue::Article> getArticle(const std::string& articleId) const;
    bool isLeaf(const std::string& emplacementId) const;
    // The branch's stock summed unit by unit ("12,5 kg · 70 pcs").
    QString totalStockInBranch(const std::string& emplacementId) const;
    void addBranchStock(const std::string& emplacementId, std::map<std::string, double>& byUnit) const;
    bool emplacementHasMatch(const std::string& emplacementId) const;
    // Active storage leaves of the warehouse other than the row's location, natural order.
    std::vector<Emplacement> destinationsOf(const StockEmplacement& row) const;
    // The row's label, or none when its article is unknown (the row is not drawn).
    std::optional<QString> rowLabel(const StockEmplacement& row) const;

    // A typed number: blanks around removed; anything else but a number is none.
    static std::optional<double> parseNombre(const QString& text);

private:
    void redraw();
    void rebuildIndex();
    bool rowMatches(const StockEmplacement& row) const;
    void addNode(std::vector<EmplacementTreeLine>& out, const Emplacement& e, int depth) const;
    std::vector<Emplacement> visibleChildren(const std::string& id) const;
    void onTap(int row, EmplacementTreeView::Hit hit);
    void showDropTransferDialog(const StockDragData& payload, const Emplacement& source, const Emplacement& target);
    // One keyed transfer; `done` gets none on success, else the message to show.
    void doTransfer(const StockEmplacement& source, const Emplacement& destination, double quantite,
                    std::function<void(std::optional<QString>)> done);
    // A transfer dialog's confirmation: its button greyed while the transfer
    // runs; a refusal shows in the dialog and gives the button back, a
    // success closes it with the transfer's summary.
    void transferFromDialog(QDialog* dialog, QPushButton* ok, const StockEmplacement& source, const Emplacement& target,
                            double quantite, const QString& articleNom);
    void openDialog(QDialog* dialog);
    void afterChange(QDialog* dialog, QPointer<QWidget> guard, const QString& message);
    // What the screen does once a press meets its action made with other values.
    static std::function<void()> dejaFaitAutrement(QPointer<StockEmplacementScreen> self,
                                                   const LanOperationAppliedOtherwise& e,
                                                   std::function<void(std::optional<QString>)> dire);

    std::optional<std::string> entrepotId_;
    StockEmplacementServices services_;
    bool isLoading_ = true;
    std::vector<Entrepot> entrepots_;
    std::optional<Entrepot> selected_;
    std::vector<catalogue::Article> articles_;
    std::unordered_map<std::string, std::size_t> articleIndex_;
    std::vector<catalogue::ArticleVariante> variantesOrder_;
    std::unordered_map<std::string, catalogue::ArticleVariante> variantesById_;
    std::unordered_map<std::string, std::vector<StockEmplacement>> stocks_;
    std::set<std::string> expanded_;
    std::vector<std::function<void()>> afterRows_;
    std::optional<std::string> dragHoverId_;
    std::string searchQuery_;

    // Rebuilt once per redraw from the location service's list.
    std::vector<Emplacement> emplacements_;
    std::unordered_map<std::string, std::vector<const Emplacement*>> children_;
    std::unordered_map<std::string, const Emplacement*> byId_;
    mutable std::unordered_map<std::string, bool> matchMemo_;

    ventes::LatestLoad load_{this};
    ventes::LatestLoad rows_{this};
    ventes::LatestLoad write_{this};
    RefreshFollower* follower_ = nullptr;
    Subscription emplacementWatch_;
    Subscription entrepotWatch_;
    std::atomic<std::uint64_t> emplacementTicks_{0};
    std::atomic<std::uint64_t> entrepotTicks_{0};

    QWidget* searchBar_;
    QLineEdit* search_;
    QPushButton* clearSearch_;
    QPushButton* quickCreate_;
    QPushButton* newEmplacement_;
    QStackedWidget* body_;  // loading | empty | tree
    QLabel* emptyTitle_;
    QLabel* emptyHint_;
    EmplacementTreeModel* model_;
    EmplacementTreeView* tree_;
    QTimer* hoverTimer_;
    std::string hoverTimerTarget_;
};

}  // namespace tavrin::stocks
