#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "features/messagerie/models/campagne.h"
#include "features/messagerie/screens/campagne_form_dialog.h"
#include "features/users/models/user.h"
#include "platform/subscription.h"

class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class MessagingService;
class ModuleScreenRegistry;
template <class T>
class PostedValueNotifier;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::messagerie {

class CampagneService;

// What the campaign screen uses; a null one is the process-wide one.
struct MessagerieScreenServices {
    IsarDatabaseService* database = nullptr;
    const MessagingService* messaging = nullptr;
    JournalOperationService* journal = nullptr;
    // The signed-in user, read once at opening; unset: the user service's.
    std::function<std::optional<users::User>()> currentUser{};
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
    std::function<DateTime()> nowMongo{};                // unset: the application clock
    // The campaign form; unset: CampagneFormDialog::run.
    std::function<std::optional<Campagne>(QWidget*, CampagneFormDialog::Input)> openForm{};
    // Answers a confirmation dialog (send, delete) built and filled but not
    // shown; unset: the dialog is shown and waited for.
    std::function<bool(QDialog&)> confirm{};
};

// The client campaigns: status tabs with counts, a search, one card per
// campaign with its channel, status, results and actions, the form for
// creating and editing, deletion, and the sending to every recipient,
// which runs on a worker with its progress and can be stopped.
class MessagerieScreen : public QWidget {
    Q_OBJECT
public:
    explicit MessagerieScreen(MessagerieScreenServices services = {}, QWidget* parent = nullptr);
    ~MessagerieScreen() override;

    void loadData();
    bool loading() const { return loading_; }
    bool sending() const { return static_cast<bool>(stop_); }
    const std::vector<Campagne>& campagnes() const { return campagnes_; }
    std::vector<Campagne> filteredCampagnes() const;
    int campagneCountByStatut(std::optional<StatutCampagne> statut) const;
    // Absent without a group; "Inconnu" for a group not loaded.
    std::optional<QString> groupeNom(const Campagne& c) const;
    void setSearchText(const QString& text);
    void setTab(int index);

    void createOrEditCampagne(const std::optional<Campagne>& campagne);
    void deleteCampagne(const Campagne& campagne);
    void sendCampagne(const Campagne& campagne);
    // Stops a send after the recipient in flight.
    void cancelSend();

    bool peutCreer() const { return peutCreer_; }
    bool peutModifier() const { return peutModifier_; }
    bool peutSupprimer() const { return peutSupprimer_; }
    bool peutEnvoyer() const { return peutEnvoyer_; }
    bool peutImporter() const { return peutImporter_; }

    QSize minimumSizeHint() const override { return {360, 400}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPermissions();
    void redraw();
    void rebuildCards();
    void placeFab();
    bool confirm(QDialog& dialog);
    // One stored change (create, edit, delete) with the list's progress
    // indicator: its success message and a reload, or "Erreur: " + message.
    // Runs change (which owns what it uses) on the screen's worker; the
    // message and the reload follow on the main thread.
    void applyChange(std::function<void(CampagneService&)> change, const QString& success);
    QString terme() const;
    QWidget* buildCard(const Campagne& c);

    MessagerieScreenServices services_;
    std::optional<users::User> currentUser_;
    std::vector<Campagne> campagnes_;
    std::vector<clients::Groupe> groupes_;
    std::vector<clients::Client> clients_;
    bool loading_ = true;
    QString search_;
    int tab_ = 0;
    bool peutCreer_ = false, peutModifier_ = false, peutSupprimer_ = false, peutEnvoyer_ = false,
         peutImporter_ = false;
    std::shared_ptr<std::atomic<bool>> stop_;

    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> send_;
    Subscription refresh_, terms_;

    QLabel* title_;
    QLabel* subtitle_;
    QLineEdit* searchField_;
    QTabBar* tabs_;
    std::vector<QLabel*> badges_;
    QStackedWidget* body_;
    QLabel* progressText_;
    QProgressBar* progressBar_;
    QPushButton* cancelSend_;
    QWidget* cardsHost_;
    QVBoxLayout* cardsLayout_;
    QLabel* emptyTitle_;
    QLabel* emptyLine_;
    QPushButton* fab_;
};

// "MessagerieScreen", the page of the entries "messagerie" and "crm_campagnes".
void registerMessagerieScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::messagerie
