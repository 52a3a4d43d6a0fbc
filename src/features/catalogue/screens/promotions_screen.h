#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "core/database/record_patch.h"
#include "core/repository/lan_operation_key.h"
#include "features/catalogue/models/promotion.h"
#include "features/ventes/screens/cash_screen_support.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QTabBar;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class PageStack;
template <class T>
class PostedValueNotifier;
class RefreshFollower;
namespace users {
class UserService;
}  // namespace users
}  // namespace tavrin

namespace tavrin::catalogue {

class PromotionCardList;
class PromotionEmptyState;
class PromotionMiniStat;
class PromotionService;

// The services the promotion and price-grid screens use; a null one is the
// process-wide one.
struct PromotionScreenServices {
    IsarDatabaseService* database = nullptr;
    PromotionService* promotions = nullptr;
    users::UserService* users = nullptr;
    JournalOperationService* journal = nullptr;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;

    IsarDatabaseService& db() const;
    PromotionService& promotionService() const;
    users::UserService& userService() const;
    JournalOperationService& journalService() const;
};

// The page stack a screen sits on, if any.
PageStack* promotionPageStackOf(QWidget* w);

// The promotions by state: counters, four tabs of cards (in force, coming,
// ended, all), switching, deleting and the promotion form.
class PromotionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PromotionsScreen(PromotionScreenServices services = {}, QWidget* parent = nullptr);
    ~PromotionsScreen() override;

    // The tab keys, in tab order.
    static constexpr std::array<const char*, 4> kTabs{"active", "aVenir", "terminee", "toutes"};

    bool isLoading() const { return loading_; }
    bool mayManage() const { return mayManage_; }
    const std::vector<Promotion>& promotions() const { return promotions_; }
    PromotionCardList* list(int tab) const { return lists_[std::size_t(tab)]; }
    // What a tab shows: its list, or its empty panel (null while the list shows).
    PromotionEmptyState* emptyState(int tab) const;
    QString tabText(int tab) const;
    std::uint64_t loadGeneration() const { return load_.generation(); }

    void loadPromotions(bool silent = false);
    void togglePromotion(const Promotion& p);
    void deletePromotion(const Promotion& p);
    // Opens the form; a null promotion creates one.
    void navigateToForm(const Promotion* p);

signals:
    // The form this screen opened (tests drive it).
    void formOpened(QWidget* form);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadPermissions();
    void buildTopBar(QWidget* bar);
    void applyList();
    void relayoutStats();
    std::vector<Promotion> tabList(int tab, const DateTime& now) const;

    PromotionScreenServices services_;
    std::vector<Promotion> promotions_;
    bool loading_ = true;
    bool mayManage_ = false;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad action_{this};  // the user's switch or deletion
    // A deletion not yet through keeps its key for the next press.
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();
    // The switch's presses: a press again after a lost answer keeps its key.
    std::shared_ptr<RecordPatchSession> bascule_ = std::make_shared<RecordPatchSession>();
    RefreshFollower* refresh_ = nullptr;

    QPushButton* nouvelle_ = nullptr;
    QPushButton* fab_ = nullptr;
    QLabel* title_ = nullptr;
    std::array<PromotionMiniStat*, 4> stats_{};
    QWidget* statsBox_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QStackedWidget* body_ = nullptr;     // progress ring or the tab pages
    QStackedWidget* pages_ = nullptr;    // one page per tab
    std::array<QStackedLayout*, 4> tabStacks_{};
    std::array<PromotionCardList*, 4> lists_{};
    std::array<PromotionEmptyState*, 4> empties_{};
};

}  // namespace tavrin::catalogue
