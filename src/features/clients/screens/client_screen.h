#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "core/database/record_patch.h"
#include "core/widgets/import_column_mapping.h"
#include "core/widgets/import_file_reader.h"
#include "core/widgets/page_stack.h"
#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "features/clients/models/table_salle.h"
#include "features/clients/screens/client_groupes.h"
#include "features/clients/screens/client_screen_state.h"
#include "features/users/models/user.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

class QDialog;
class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QVariantAnimation;

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class Preferences;
struct DataRepositoryChannels;
template <class T>
class PostedValueNotifier;
namespace parametres {
class ParametresService;
struct ParametreModule;
}
}  // namespace tavrin

namespace tavrin::clients {

class ClientListModel;
class ClientView;
class ClientItemDelegate;
class ClientsSearchField;
class ClientFilterDropdown;
class ClientKanbanView;
class ClientTablesView;

// What the directory reads, writes and follows; a null or empty one is the
// process-wide one.
struct ClientScreenServices {
    IsarDatabaseService* database = nullptr;
    parametres::ParametresService* parametres = nullptr;
    std::function<std::optional<users::User>()> currentUser{};
    PostedValueNotifier<int>* refreshCounter = nullptr;
    DataRepositoryChannels* channels = nullptr;
    JournalOperationService* journal = nullptr;
    // Whether this machine is connected to a LAN server (for the console).
    std::function<bool()> lanConnected{};
    // The file choices and the column mapping of the import and the export;
    // the platform's dialogs and the shared mapping dialog unless set.
    std::function<std::optional<QString>()> chooseImportFile{};
    std::function<std::optional<QString>(const QString& proposedName)> chooseExportPath{};
    std::function<std::optional<ImportColumnMapping>(const std::vector<ImportFieldDef>& fields,
                                                     const ImportFilePreviewData& preview, const std::string& fileName)>
        mapColumns{};
};

// The pages and dialogs the directory opens that other parts of the
// application provide. An unset one hides the entries that would use it.
struct ClientScreenOpeners {
    // The client form, for a client or a new one; `done(true)` after a save.
    std::function<QWidget*(const std::optional<Client>&, std::function<void(bool saved)> done)> form;
    // The client file; `done(true)` asks the directory to reload.
    std::function<QWidget*(const Client&, std::function<void(bool reload)> done)> detail;
    std::function<QWidget*(const Client&)> compte;      // the client's account movements
    std::function<QDialog*(const Client&)> depot;       // a deposit on the client's account
    std::function<QDialog*(const Client&)> historique;  // the messages sent to the client
    std::function<QWidget*()> tiersPayants;             // the payer organisations
};

struct ClientScreenImportEnAttente;

// The client directory: the clients loaded with their groups and custom
// fields, counted, searched and filtered, shown as a list or a grid of
// painted cards, with selection and deletion.
class ClientScreen : public QWidget, public PageStackAware {
    Q_OBJECT
public:
    explicit ClientScreen(ClientScreenServices services = {}, QWidget* parent = nullptr);
    ~ClientScreen() override;

    static ClientScreenOpeners& openers();

    // --- data
    void loadData(bool silent = false);
    void loadTables();
    const std::vector<const Client*>& filteredClients() const;
    const std::vector<Client>& clients() const;
    const std::vector<Groupe>& groupes() const { return groupes_; }
    const std::map<std::string, std::int64_t>& stats() const { return stats_; }
    const std::vector<ChampPersonnalise>& champsPersonnalises() const { return champsPersonnalises_; }
    std::vector<SelectableField> allSelectableFields() const { return selectableFields(champsPersonnalises_); }
    std::string getFieldValue(const Client& c, const std::string& key) const;
    // What the client bought, as its file counts it (0 before the first load).
    double achats(const Client& c) const;
    bool isLoading() const { return isLoading_; }
    bool isLoadingTables() const { return isLoadingTables_; }
    const std::vector<TableSalle>& tables() const { return tables_; }
    bool fichierClientsEnabled() const { return fichierClientsEnabled_; }
    bool gestionTablesEnabled() const { return gestionTablesEnabled_; }
    // How many times the filtered list was computed (the memo's proof).
    int filterComputations() const { return filterComputations_; }

    // --- filters and search
    const ClientFilterState& filters() const { return filters_; }
    void setSearchText(const QString& text);
    void setFilterState(const std::function<void(ClientFilterState&)>& change);
    void clearSearchAndFilters();
    void toggleFilterMenu();
    void closeFilterMenu();
    bool filterMenuOpen() const { return filterMenuOpen_; }
    void saveCurrentSearch();
    std::vector<ClientSavedSearch> savedSearches() const;
    void applySavedSearch(const ClientSavedSearch& s);

    // --- views and display fields
    ViewMode viewMode() const { return viewMode_; }
    void changeViewMode(ViewMode mode);
    bool viewAvailable(ViewMode mode) const;
    const std::vector<std::string>& displayFields() const { return displayFields_; }
    void toggleDisplayField(const std::string& key);
    void showFieldSelectionPanel();
    double gridCardHeight() const;
    int gridColumns() const;
    static int gridColumnsFor(int width);

    // --- rows and cards
    void tapClient(const Client& c);
    void longPressClient(const Client& c);
    void navigateToClientForm(const std::optional<Client>& client = std::nullopt);
    void navigateToClientDetail(const Client& c);
    void showMessageHistory(const Client& c);
    void showFidelityInfo(const Client& c);
    void openCompte(const Client& c);
    void openDepot(const Client& c);
    // Puts the client in that group (none: out of any) when it is elsewhere.
    // Stores a group (a new one when `existing` is none) with its members, or
    // deletes one after a confirmation, its clients left without group.
    void saveGroupe(const std::optional<Groupe>& existing, const GroupeDraft& draft, std::function<void()> saved = {});
    // The dialog that creates (none) or edits a group.
    void showGroupeDialog(const std::optional<Groupe>& groupe = std::nullopt);
    // Every group with its count, leading to creation, editing and deletion.
    void showGroupesSheet();
    void deleteGroupe(const Groupe& g);
    void moveClientToCategorie(const Client& c, const std::optional<std::string>& groupeId);

    // --- restaurant tables
    // The table form, for a table or a new one; the directory stores what it
    // returns and reads the tables again.
    void showTableDialog(const std::optional<TableSalle>& table = std::nullopt);
    void confirmDeleteTable(const TableSalle& table);
    ClientTablesView* tablesView() const { return tablesView_; }

    // --- import and export
    // A file's rows as new clients, each with a fresh code, after the user
    // tied the file's columns to the client fields; a progress dialog follows.
    void importClients();
    // The filtered clients (every loaded one when none is left) to a workbook.
    void exportClients();
    double importProgress() const { return importProgress_; }
    const QString& importProgressLabel() const { return importProgressLabel_; }
    bool importDialogOpen() const { return importDialog_ != nullptr; }
    bool canImport() const { return canImport_; }
    bool canExport() const { return canExport_; }

    // --- selection and deletion
    bool selectionMode() const { return selectionMode_; }
    const std::vector<std::string>& selectedIds() const { return selectedIds_; }
    bool isSelected(const std::string& id) const;
    void enterSelectionMode(const std::optional<Client>& c = std::nullopt);
    void toggleSelection(const Client& c);
    void exitSelectionMode();
    void selectAll();
    void deselectAll();
    bool allShownSelected() const;
    void deleteSelected();
    void deleteClient(const Client& c);

    // --- rights
    bool canCreate() const { return canCreate_; }
    bool canEdit() const { return canEdit_; }
    bool canDelete() const { return canDelete_; }
    bool canSendMessage() const { return canSendMessage_; }
    bool canManageGroupes() const { return canManageGroupes_; }

    bool isMobileLayout() const;

    // Tests: the models behind the views.
    QListView* clientView() const;
    ClientItemDelegate* delegate() const { return delegate_; }
    ClientKanbanView* kanbanView() const { return kanban_; }

    void pageShownAgain() override;
    void pageCovered() override { closeFilterMenu(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    IsarDatabaseService& db() const;
    parametres::ParametresService& params() const;
    Preferences& prefs() const;
    void loadPermissions();
    void applyDefaultViewFromParams();
    void loadChampsFromParams();
    void setupRealtimeSync();
    void persistViewMode(ViewMode mode);
    void saveDisplayFields();
    void storeClientsModule(parametres::ParametreModule module);
    void runDeletion(std::vector<std::string> ids, bool bulk);
    void setImportProgress(const QString& label, double value);
    void showImportProgressDialog();
    void closeImportProgressDialog();
    void showImportDetails(const std::vector<std::string>& errors);
    void writeTable(std::function<void(IsarDatabaseService&)> write);

    void buildFrame();
    QWidget* buildTopBar();
    QWidget* buildMobileBar();
    QWidget* buildViewControlsBar();
    QWidget* buildSearchBar();
    QWidget* buildEmptyState();
    void buildOverflowMenu(class QMenu* menu);
    void redraw();
    void refreshBars();
    void placeFab();
    void refreshTags();
    void refreshViewButtons();
    void refreshContent();
    void refreshListHeader();
    void playEntrance();
    void openPage(QWidget* page, std::function<void()> onClosed = {});
    void openDialog(QDialog* dialog, std::function<void()> onClosed = {});
    void success(const QString& text);
    void failure(const QString& text);
    std::string userTerm() const;
    std::string pluralTerm() const;

    ClientScreenServices services_;
    std::optional<users::User> currentUser_;

    // Data.
    std::shared_ptr<const ClientDirectoryIndex> index_;
    std::vector<Groupe> groupes_;
    std::map<std::string, std::int64_t> stats_;
    std::shared_ptr<const std::unordered_map<std::string, double>> achats_;
    std::vector<TableSalle> tables_;
    std::vector<ChampPersonnalise> champsPersonnalises_;
    bool isLoading_ = true;
    bool isLoadingTables_ = false;
    bool fichierClientsEnabled_ = true;
    bool gestionTablesEnabled_ = false;

    // Filters, views, selection.
    ClientFilterState filters_;
    bool filterMenuOpen_ = false;
    ViewMode viewMode_ = ViewMode::list;
    std::vector<std::string> displayFields_{kChampGrille, kChampAchats};
    bool selectionMode_ = false;
    std::vector<std::string> selectedIds_;

    // Rights.
    bool canCreate_ = false;
    bool canEdit_ = false;
    bool canDelete_ = false;
    bool canImport_ = false;
    bool canExport_ = false;
    bool canSendMessage_ = false;
    bool hasTiersPayantsAccess_ = false;
    bool canManageGroupes_ = false;

    // Memo of the visible list: the list object and the filters it was made for.
    mutable std::shared_ptr<const ClientDirectoryIndex> memoIndex_;
    mutable ClientFilterState memoFilters_;
    mutable std::vector<const Client*> memo_;
    mutable int filterComputations_ = 0;

    // Widgets.
    QStackedWidget* body_ = nullptr;          // loading, main panel
    QWidget* topBar_ = nullptr;               // wide screens
    QWidget* normalBar_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QLabel* countsLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    QPushButton* selectAllBtn_ = nullptr;
    QPushButton* bulkDeleteBtn_ = nullptr;
    QToolButton* groupesBtn_ = nullptr;
    QToolButton* importBtn_ = nullptr;
    QToolButton* exportBtn_ = nullptr;
    QPushButton* nouveauBtn_ = nullptr;
    QWidget* mobileBar_ = nullptr;            // narrow and medium screens
    QLabel* mobileTitle_ = nullptr;
    QPushButton* mobileNouveau_ = nullptr;
    QToolButton* overflowBtn_ = nullptr;
    QWidget* mobileSelectionActions_ = nullptr;
    QPushButton* mobileSelectAll_ = nullptr;
    QToolButton* mobileDelete_ = nullptr;
    QPushButton* fab_ = nullptr;
    QWidget* mainPanel_ = nullptr;
    QVBoxLayout* mainHost_ = nullptr;
    QPushButton* tiersPayantsBtn_ = nullptr;
    QPushButton* champsBtn_ = nullptr;
    std::map<ViewMode, QPushButton*> viewButtons_;
    QWidget* searchBar_ = nullptr;
    ClientsSearchField* searchField_ = nullptr;
    QWidget* tagsRow_ = nullptr;
    QHBoxLayout* tagsLayout_ = nullptr;
    QPointer<ClientFilterDropdown> dropdown_;
    QStackedWidget* content_ = nullptr;       // list/grid, empty state
    QWidget* listPage_ = nullptr;
    QWidget* listHeader_ = nullptr;
    ClientView* view_ = nullptr;
    ClientListModel* model_ = nullptr;
    ClientItemDelegate* delegate_ = nullptr;
    ClientKanbanView* kanban_ = nullptr;
    ClientTablesView* tablesView_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyLine_ = nullptr;
    QPushButton* emptyAdd_ = nullptr;
    QVariantAnimation* entrance_ = nullptr;
    QString laidOutAs_;  // the view mode, layout and cell the items were last laid out for

    Subscription refreshWatch_;
    Subscription termsWatch_;
    Subscription clientsSubscription_;
    Subscription groupesSubscription_;
    Subscription champsSubscription_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad tablesLoad_{this};
    ventes::LatestLoad streamLoad_{this};
    ventes::LatestLoad deletion_{this};
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();
    ventes::LatestLoad move_{this};
    ventes::LatestLoad groupeWrite_{this};
    // A group's save or deletion keeps its key until it goes through.
    std::shared_ptr<LanActionsParDocument> groupeActions_ = std::make_shared<LanActionsParDocument>();
    std::shared_ptr<RecordPatchSession> groupeSession_;
    std::string groupeSessionId_;
    // The group whose save is not through yet, with the stamp its presses send.
    std::optional<std::pair<std::string, DateTime>> groupeHorodatage_;
    ventes::LatestLoad import_{this};
    // One file's import is one action until it goes through: imported again
    // after a lost answer, the server answers its first import.
    std::shared_ptr<LanActionsParDocument> importAction_ = std::make_shared<LanActionsParDocument>();
    // What that import sent, sent again by a run on the same rows (made on first use).
    std::shared_ptr<ClientScreenImportEnAttente> importEnAttente_;
    ventes::LatestLoad tableWrite_{this};
    // The table creation not yet through: the next creation is that same
    // table (its id and key), so that a lost answer never makes two tables.
    std::optional<TableSalle> tableEnCreation_;
    std::shared_ptr<LanActionsParDocument> tableCreations_ = std::make_shared<LanActionsParDocument>();

    // Import progress, followed by its dialog.
    double importProgress_ = 0.0;
    QString importProgressLabel_ = QString::fromUtf8("Préparation...");
    QPointer<QDialog> importDialog_;
};

}  // namespace tavrin::clients
