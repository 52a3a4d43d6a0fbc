#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "features/crm/tickets/screens/ticket_presentation.h"
#include "features/crm/tickets/widgets/ticket_form_dialog.h"
#include "core/widgets/page_stack.h"
#include "platform/subscription.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

class QVariantAnimation;

namespace tavrin {
class LumoTextField;
class RefreshFollower;
template <class T>
class PostedValueNotifier;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

class TicketListModel;

// The support tickets: the figures of the whole list, a search with status
// chips, and the matching tickets as cards, highest priority first. A card
// opens its detail page; users who may create get the "Nouveau" button.
class TicketsScreen : public QWidget, public PageStackAware {
    Q_OBJECT
public:
    explicit TicketsScreen(TicketScreensServices services = {}, PostedValueNotifier<int>* refreshCounter = nullptr,
                           QWidget* parent = nullptr);
    ~TicketsScreen() override;

    // Reloads the service's list on a worker; a silent one keeps the list on screen.
    void loadTickets(bool silent = false);
    void setSearch(const QString& text);
    void setStatusFilter(std::optional<StatutTicket> statut);
    std::vector<Ticket> shownTickets() const;
    bool isLoading() const { return loading_; }
    // How far the card at that position has come in (0 to 1): each card
    // fades in and rises from 20 px below over 300 ms plus 50 ms per position.
    double cardEntry(int position) const;
    // How far the status chips' colours have gone to the selection (0 to 1, over 200 ms).
    double chipsChange() const { return chipsChange_; }
    bool mayCreate() const { return mayCreate_; }

    void showTicketForm();
    // Pushes the detail page; the list reloads once it closes.
    void openTicketDetail(const std::string& ticketId);

    // Back from the detail page: the list reloads, its filters kept.
    void pageShownAgain() override { loadTickets(false); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFilters();
    void redraw();
    void placeFab();

    TicketScreensServices services_;
    PostedValueNotifier<int>* refreshCounter_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;  // a child of the screen
    Subscription terminology_;
    TicketSearchRows all_;
    std::vector<std::size_t> shown_;
    std::optional<StatutTicket> statut_;
    QString search_;
    bool loading_ = true;
    bool mayCreate_ = false;

    QLabel* title_ = nullptr;
    QLabel* statTotal_ = nullptr;
    QLabel* statActifs_ = nullptr;
    QLabel* statCritiques_ = nullptr;
    QLabel* statResolus_ = nullptr;
    LumoTextField* searchField_ = nullptr;
    std::vector<QPushButton*> chips_;
    QStackedWidget* body_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QListView* list_ = nullptr;
    TicketListModel* model_ = nullptr;
    QPushButton* fab_ = nullptr;
    // The cards' entry: milliseconds since the shown list changed.
    QVariantAnimation* cardsEntry_ = nullptr;
    std::vector<std::size_t> enteredList_;
    // The chips' colour change, from the previous selection to this one.
    QVariantAnimation* chipsAnim_ = nullptr;
    std::optional<std::optional<StatutTicket>> chipsFrom_;
    double chipsChange_ = 1;
    void styleChips();
};

}  // namespace tavrin::crm
