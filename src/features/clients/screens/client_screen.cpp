/*
 * Drives the client directory page: it loads clients, groups, purchases and restaurant tables into
 * members, and every change ends in redraw(), which brings the widgets in line with them. The
 * constructor builds the frame first, then takes rights and settings, subscribes to changes, and
 * starts loadTables(), which goes on to loadData() when the client file is enabled. Each load is a
 * reading function that returns a second one, and members are assigned only in that second one,
 * after checking that the page still exists. View and field choices are written back to the
 * "clients" settings module.
 */
#include "features/clients/screens/client_screen.h"

#include "features/clients/models/client_rights.h"

#include <QApplication>
#include <QDialog>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/currency/app_constants.h"
#include "features/clients/screens/client_detail_transactions.h"
#include "features/clients/screens/client_filter_dropdown.h"
#include "features/clients/screens/client_list_view.h"
#include "features/clients/screens/client_search_field.h"
#include "features/clients/widgets/client_palette.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "core/widgets/screen_work.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "platform/preferences.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

QString csText(const std::string& s) { return QString::fromStdString(s); }

void csConsole(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

using CsAchats = std::shared_ptr<const std::unordered_map<std::string, double>>;

// The list shows without its purchases (the previous ones kept) rather than not at all.
CsAchats csAchats(IsarDatabaseService& db) {
    try {
        return std::make_shared<const std::unordered_map<std::string, double>>(achatsDesClients(db));
    } catch (const std::exception& e) {
        csConsole(std::string("Achats des clients illisibles: ") + e.what());
        // Null is the signal for "unreadable": callers assign achats_ only from a non-null
        // pointer, whereas an empty map would reset every client's purchases to 0.
        return nullptr;
    }
}

}  // namespace

ClientScreenOpeners& ClientScreen::openers() {
    // One set for the whole process, created on first use and handed out by reference, so the
    // application fills it in once and every directory page sees the same openers.
    static ClientScreenOpeners o;
    return o;
}

ClientScreen::ClientScreen(ClientScreenServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName("clientScreen");
    setFocusPolicy(Qt::StrongFocus);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the rule set below would have no visible effect.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#clientScreen { background: %1; }").arg(pal::css(pal::background)));
    buildFrame();

    currentUser_ = services_.currentUser ? services_.currentUser() : users::UserService::instance().currentUser();
    if (!currentUser_) {
        isLoading_ = false;
        redraw();
        QPointer<ClientScreen> self(this);
        // Runs once control is back in the event loop, so the page is not closed while its own
        // constructor is still executing. The QPointer covers the page being deleted before then.
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            showMessage(self, QString::fromUtf8("Utilisateur non connecté"), MessageKind::failure, std::chrono::seconds(4));
            facturation::closePage(self);
        });
        // Without a user the constructor stops here: the rights keep their false defaults, nothing
        // is subscribed and no load starts.
        return;
    }
    loadPermissions();
    applyDefaultViewFromParams();
    setupRealtimeSync();
    QPointer<ClientScreen> self(this);
    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // A silent reload: the current list stays visible while the new one is read, with neither the
    // loading state nor the entrance animation.
    refreshWatch_ = counter.listen([self](const int&) {
        if (self) self->loadData(true);
    });
    termsWatch_ = AppTerminologyService::instance().changeCounter().addListener([self](const int&) {
        if (self) self->redraw();
    });
    redraw();
    // Both documents are needed: the modules give the stored view and fields, the general settings
    // give the switches read by loadTables().
    if (params().parametresModules() && params().parametresGeneraux()) {
        loadTables();
        return;
    }
    // Settings not read yet (the shell reads them at start): their round
    // trip runs on a worker, and the page applies them once they are in.
    parametres::ParametresService* settings = &params();
    // The worker gets the service pointer rather than the page, which may be closed during the
    // round trip. The default view is applied again afterwards because the first call found no
    // complete settings to read.
    runOnScreenWorkers([settings] { settings->initialize(); },
                       [self] {
                           if (!self) return;
                           self->applyDefaultViewFromParams();
                           self->redraw();
                           self->loadTables();
                       });
}

ClientScreen::~ClientScreen() {
    // The drop-down is a child of the window, not of this page, so it would outlive the page. The
    // QPointer is already null if the window deleted it first.
    if (dropdown_) delete dropdown_.data();
}

IsarDatabaseService& ClientScreen::db() const {
    return services_.database ? *services_.database : IsarDatabaseService::instance();
}

parametres::ParametresService& ClientScreen::params() const {
    return services_.parametres ? *services_.parametres : parametres::ParametresService::instance();
}

// Preferences are reached through db(), so a database given in the services also decides where
// saved searches are read.
Preferences& ClientScreen::prefs() const { return db().machinePreferences(); }

bool ClientScreen::isMobileLayout() const { return deviceTypeOf(this) == DeviceType::mobile; }

// --- life cycle ------------------------------------------------------------------------

void ClientScreen::loadPermissions() {
    if (!currentUser_) return;
    const users::User& u = *currentUser_;
    const bool admin = u.isAdmin;
    canCreate_ = mayOnClients(u, "creer");
    canEdit_ = mayOnClients(u, "modifier");
    canDelete_ = mayOnClients(u, "supprimer");
    canImport_ = mayOnClients(u, "importer");
    canExport_ = mayOnClients(u, "exporter");
    // From here on the administrator shortcut is tested in place; the five rights above leave the
    // whole decision to mayOnClients.
    canSendMessage_ = admin || u.hasFeaturePermission("clients", "envoyer_message");
    hasTiersPayantsAccess_ = admin || u.hasAccessToModule("tiers_payants");
    canManageGroupes_ = admin || u.hasFeaturePermission("clients", "gerer_groupes");
}

void ClientScreen::applyDefaultViewFromParams() {
    const auto modules = params().parametresModules();
    if (!modules) return;
    const auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                                 [](const parametres::ParametreModule& m) { return m.id == "clients"; });
    if (it == modules->modules.end()) return;
    const Json& sp = it->parametresSpecifiques;
    std::string affichage;
    if (sp.is_object())
        if (auto a = sp.find("affichage"); a != sp.end() && a->is_string()) affichage = a->get<std::string>();
    // A missing or non-text value leaves affichage empty, and viewModeFromStored settles that case
    // too. When the module itself is absent, the function has already returned and the current
    // view stays.
    viewMode_ = viewModeFromStored(affichage);
    // Keeps text entries only, in stored order and without repeats: ["a", 3, "a", "b"] gives a, b.
    // An empty array, or one with no text in it, leaves the current fields in place, so a fresh
    // page then shows its defaults.
    if (sp.is_object())
        if (auto c = sp.find("champsAffichage"); c != sp.end() && c->is_array() && !c->empty()) {
            std::vector<std::string> keys;
            for (const Json& k : *c)
                if (k.is_string() && std::find(keys.begin(), keys.end(), k.get<std::string>()) == keys.end())
                    keys.push_back(k.get<std::string>());
            if (!keys.empty()) displayFields_ = std::move(keys);
        }
    loadChampsFromParams();
}

void ClientScreen::loadChampsFromParams() {
    const auto modules = params().parametresModules();
    // The custom fields are replaced only when a list comes back; otherwise those already held
    // remain.
    if (auto champs = champsFromModules(modules ? &*modules : nullptr)) champsPersonnalises_ = std::move(*champs);
}

void ClientScreen::setupRealtimeSync() {
    csConsole("📡 ClientScreen: _setupRealtimeSync() - Subscribe to streams");
    DataRepositoryChannels& ch = services_.channels ? *services_.channels : DataRepository::instance().channels();
    QPointer<ClientScreen> self(this);
    clientsSubscription_ = ch.clients.listen([self](const std::vector<Client>& list) {
        if (!self) return;
        // The search index of a long list is built off the main thread.
        // A client's record changes with each of its sales: its purchases are read again.
        self->streamLoad_.start([self, database = &self->db(), copy = list,
                                 groupes = self->groupes_]() mutable -> std::function<void()> {
            // Must come before the next line, which moves copy into the index and leaves nothing
            // dependable to count. The groups are those held when the list was delivered.
            auto stats = computeClientStats(copy, groupes);
            auto index = std::make_shared<const ClientDirectoryIndex>(std::move(copy));
            auto achatsLus = csAchats(*database);
            return [self, index, achatsLus, stats = std::move(stats)]() mutable {
                if (!self) return;
                self->index_ = index;
                if (achatsLus) self->achats_ = achatsLus;
                self->stats_ = std::move(stats);
                self->redraw();
            };
        });
    });
    groupesSubscription_ = ch.groupes.listen([self](const std::vector<Groupe>& list) {
        if (!self) return;
        self->groupes_ = list;
        // New groups change the counts although the clients are the same, so they are recomputed
        // from the index in place, or from an empty list before the first load.
        self->stats_ = computeClientStats(self->clients(), self->groupes_);
        self->redraw();
    });
    champsSubscription_ = ch.champsPersonnalises.listen([self](const std::vector<ChampPersonnalise>&) {
        if (!self) return;
        // The delivered list is ignored: the fields are read again from the settings, the same
        // source as at opening, so both paths give the same result.
        self->loadChampsFromParams();
        self->redraw();
    });
}

// Reads the tables and then, with the client file on, the clients as well. That load is not
// silent, so coming back to the page shows the loading state again.
void ClientScreen::pageShownAgain() { loadTables(); }

void ClientScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the keyboard focus so that Escape reaches keyPressEvent as soon as the page is
    // visible.
    setFocus(Qt::OtherFocusReason);
}

void ClientScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The drop-down floats over the window: it goes with the field it hangs from.
    if (filterMenuOpen_) closeFilterMenu();
}

// --- loading -------------------------------------------------------------------------------

const std::vector<Client>& ClientScreen::clients() const {
    // A shared empty list lets the method return a reference before the first load. Otherwise the
    // reference belongs to the current index and should not be kept beyond the next load.
    static const std::vector<Client> none;
    return index_ ? index_->clients() : none;
}

void ClientScreen::loadData(bool silent) {
    if (!silent) {
        isLoading_ = true;
        redraw();
    }
    IsarDatabaseService* database = &db();
    // Read here, before the load starts, so that the reading function needs nothing from the page;
    // it only passes self on to the function it returns.
    const bool lan = services_.lanConnected ? services_.lanConnected() : DataRepository::instance().isConnected();
    csConsole("🔍 CLIENT SCREEN - Diagnostic:");
    csConsole(std::string("   Connexion serveur LAN: ") + (lan ? "true" : "false"));
    csConsole(std::string("   IsarDatabaseService.isInitialized: ") + (database->isInitialized() ? "true" : "false"));
    QPointer<ClientScreen> self(this);
    load_.start(
        [database, self, silent, lan]() -> std::function<void()> {
            auto clients = database->getClientsModel();
            auto groupes = database->getGroupes();
            // The counts need the clients, and the index takes them by move two steps later, so
            // this order has to stay.
            auto stats = computeClientStats(clients, groupes);
            auto achatsLus = csAchats(*database);
            auto index = std::make_shared<const ClientDirectoryIndex>(std::move(clients));
            const bool initialised = database->isInitialized();
            return [self, silent, lan, initialised, index, achatsLus, groupes = std::move(groupes),
                    stats = std::move(stats)]() mutable {
                if (!self) return;
                csConsole("   ✅ Clients chargés: " + std::to_string(index->clients().size()));
                csConsole("   ✅ Groupes chargés: " + std::to_string(groupes.size()));
                // A new index object is enough to make filteredClients() recompute, since its memo
                // compares index pointers and not contents.
                self->index_ = index;
                if (achatsLus) self->achats_ = achatsLus;
                self->groupes_ = std::move(groupes);
                self->loadChampsFromParams();
                self->stats_ = std::move(stats);
                if (index->clients().empty()) {
                    csConsole("⚠️ ATTENTION: Aucun client chargé!");
                    if (!initialised && !lan) {
                        csConsole("   Ni la base locale ni le serveur LAN ne sont disponibles");
                        csConsole("   → Impossible de récupérer les données");
                    }
                }
                // The entrance is prepared before the loading state ends, so the panel is already
                // transparent when redraw() brings it up. A silent reload skips it, as the list is
                // already in view.
                if (!silent) self->playEntrance();
                self->isLoading_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            csConsole("❌ ERREUR de chargement: " + error.toStdString());
            self->failure("Erreur de chargement: " + error);
            // After a failure the previous clients, groups and counts stay as they were; only the
            // loading state is lifted. The message appears for silent reloads too.
            self->isLoading_ = false;
            self->redraw();
        });
}

void ClientScreen::loadTables() {
    // The switches are read from the settings in memory: the shell loads
    // them at start and every save keeps them current.
    const auto generaux = params().parametresGeneraux();
    // With no general settings in memory the page falls back to client file on and table
    // management off.
    fichierClientsEnabled_ = generaux ? generaux->clients.fichierClients : true;
    gestionTablesEnabled_ = generaux ? generaux->clients.gestionTables : false;
    // With the client file off, the table plan is the view left to show. The member is set
    // directly and not through changeViewMode(), so the user's stored view is not overwritten.
    if (!fichierClientsEnabled_ && viewAvailable(ViewMode::tables) && viewMode_ != ViewMode::tables)
        viewMode_ = ViewMode::tables;
    isLoadingTables_ = true;
    IsarDatabaseService* database = &db();
    QPointer<ClientScreen> self(this);
    // Shared by success and failure: a failed read of the tables must not keep the clients from
    // loading.
    auto then = [self] {
        if (!self) return;
        if (self->fichierClientsEnabled_) {
            self->loadData();
        } else {
            // isLoading_ starts true and loadData() is not called in this case, so nothing else
            // would end the loading state.
            self->isLoading_ = false;
            self->redraw();
        }
    };
    tablesLoad_.start(
        [database, self, then]() -> std::function<void()> {
            auto tables = database->getTablesSalle();
            return [self, then, tables = std::move(tables)]() mutable {
                if (!self) return;
                self->tables_ = std::move(tables);
                self->isLoadingTables_ = false;
                then();
            };
        },
        [self, then](const QString& error) {
            if (!self) return;
            csConsole("❌ Tables: " + error.toStdString());
            self->isLoadingTables_ = false;
            then();
        });
    redraw();
}

const std::vector<const Client*>& ClientScreen::filteredClients() const {
    // Stands in for a missing index, so the filter has an object to work on and the memo a
    // non-null pointer to compare. memoIndex_ starts null, which makes the first call compute.
    static const auto empty = std::make_shared<const ClientDirectoryIndex>(std::vector<Client>{});
    // The memo holds its list, so that a new list can never take its place unseen.
    const auto& index = index_ ? index_ : empty;
    if (memoIndex_ != index || !(memoFilters_ == filters_)) {
        // Runs only when the index object or the filters changed, so repeated calls during one
        // redraw cost a comparison. The result is handed out by reference and rewritten here: a
        // caller must not hold it across a load or a filter change.
        memo_ = filterClients(*index, filters_);
        memoIndex_ = index;
        memoFilters_ = filters_;
        ++filterComputations_;
    }
    return memo_;
}

std::string ClientScreen::getFieldValue(const Client& c, const std::string& key) const {
    // The stored running total drifts from the documents; the list shows what
    // the client file counts.
    if (key == kChampAchats) return AppConstants::formatCurrency(achats(c));
    return fieldValue(c, key, groupes_, champsPersonnalises_);
}

double ClientScreen::achats(const Client& c) const {
    if (!achats_) return 0;
    const auto it = achats_->find(c.id);
    // A client absent from the map counts as 0, the same as before any purchases were read.
    return it == achats_->end() ? 0 : it->second;
}

// --- filters ---------------------------------------------------------------------------------

void ClientScreen::setSearchText(const QString& text) {
    filters_.searchQuery = text.toStdString();
    // The field is written only when its text differs, so a call carrying the field's own text
    // leaves it untouched. The filter is set first, so a call coming back from setText finds it up
    // to date.
    if (searchField_ && searchField_->text() != text) searchField_->setText(text);
    redraw();
}

void ClientScreen::setFilterState(const std::function<void(ClientFilterState&)>& change) {
    change(filters_);
    if (searchField_ && searchField_->text() != csText(filters_.searchQuery)) searchField_->setText(csText(filters_.searchQuery));
    redraw();
    // Comes after the change so that an open drop-down shows the new filters, including those
    // changed from outside it.
    if (dropdown_) dropdown_->rebuild();
}

void ClientScreen::clearSearchAndFilters() {
    setFilterState([](ClientFilterState& f) {
        f.searchQuery.clear();
        f.clearFilters();
    });
}

void ClientScreen::toggleFilterMenu() {
    if (filterMenuOpen_) return closeFilterMenu();
    // The drop-down is positioned against the search field, so it does not open when that field is
    // missing or not visible.
    if (!searchField_ || !searchField_->isVisible() || !window()) return;
    // Parented to the window so that it can float over the whole page. The page therefore has to
    // remove it itself: on closing, on hiding and in the destructor.
    dropdown_ = new ClientFilterDropdown(this, window());
    dropdown_->place(searchField_);
    dropdown_->show();
    filterMenuOpen_ = true;
    redraw();
}

void ClientScreen::closeFilterMenu() {
    if (dropdown_) {
        dropdown_->hide();
        // Deferred so that a handler of the drop-down that led here can finish before the object
        // goes. The pointer is cleared at once, which lets the next toggle create a new one.
        dropdown_->deleteLater();
        dropdown_ = nullptr;
    }
    filterMenuOpen_ = false;
    redraw();
}

std::vector<ClientSavedSearch> ClientScreen::savedSearches() const {
    std::vector<ClientSavedSearch> out;
    // The key depends on the user's id, so each user has a separate list. Entries that cannot be
    // parsed are left out of the result without touching the stored list.
    const auto list = prefs().getStringList(clientSavedSearchesKey(currentUser_ ? std::optional(currentUser_->id) : std::nullopt));
    if (!list) return out;
    for (const auto& text : *list)
        if (auto s = clientSavedSearchFromText(text)) out.push_back(std::move(*s));
    return out;
}

void ClientScreen::applySavedSearch(const ClientSavedSearch& s) {
    // Copies these five criteria one by one; anything else held in the filter state keeps its
    // present value.
    setFilterState([&](ClientFilterState& f) {
        f.searchQuery = s.filters.searchQuery;
        f.filterActif = s.filters.filterActif;
        f.filterAbonne = s.filters.filterAbonne;
        f.selectedGroupe = s.filters.selectedGroupe;
        f.selectedGroupes = s.filters.selectedGroupes;
    });
}

// --- views ------------------------------------------------------------------------------------

bool ClientScreen::viewAvailable(ViewMode mode) const {
    // Every mode is built; the view controls offer the table plan only with
    // table management on, and the client views only with the client file.
    return mode == ViewMode::grid || mode == ViewMode::list || mode == ViewMode::kanban || mode == ViewMode::tables;
}

void ClientScreen::changeViewMode(ViewMode mode) {
    if (mode == viewMode_ || !viewAvailable(mode)) return;
    // The screen changes first and the choice is stored afterwards, so a failure to save costs
    // only the memory of the choice, not the view itself.
    viewMode_ = mode;
    redraw();
    persistViewMode(mode);
}

void ClientScreen::persistViewMode(ViewMode mode) {
    try {
        const auto modules = params().parametresModules();
        if (!modules) return;
        const auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                                     [](const parametres::ParametreModule& m) { return m.id == "clients"; });
        if (it == modules->modules.end()) return;
        parametres::ParametreModule m = *it;
        // Setting a text key on a JSON array, string or number throws, so a value of another type
        // is replaced by an empty object. An existing object keeps its other keys.
        if (!m.parametresSpecifiques.is_object()) m.parametresSpecifiques = Json::object();
        m.parametresSpecifiques["affichage"] = viewModeStored(mode);
        storeClientsModule(std::move(m));
    } catch (const std::exception& e) {
        csConsole(std::string("❌ ClientScreen: vue non enregistrée: ") + e.what());
    }
}

void ClientScreen::storeClientsModule(parametres::ParametreModule module) {
    // In memory now, so that the next choice builds on it; stored by a
    // worker, as the document's round trip would hold the window.
    auto modules = params().parametresModules();
    if (!modules) return;
    auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                           [](const parametres::ParametreModule& m) { return m.id == "clients"; });
    if (it == modules->modules.end()) return;
    *it = std::move(module);
    // Must precede the worker call, whose capture moves the module list away. A second quick
    // choice then starts from this one instead of from older settings.
    params().makeCurrent(*modules);
    parametres::ParametresService* settings = &params();
    // Nothing here refers to the page, so the write goes on even when the page closes right after
    // the choice.
    runOnScreenWorkers(
        [settings, edited = std::move(*modules)] {
            try {
                settings->storeCurrentModules(edited);
            } catch (const std::exception& e) {
                // The choice stays on screen; the next opening reads what was stored.
                csConsole(std::string("❌ ClientScreen: vue non enregistrée: ") + e.what());
            }
        },
        {});
}

void ClientScreen::toggleDisplayField(const std::string& key) {
    const auto it = std::find(displayFields_.begin(), displayFields_.end(), key);
    if (it == displayFields_.end())
        displayFields_.push_back(key);
    else
        displayFields_.erase(it);
    redraw();
    saveDisplayFields();
}

void ClientScreen::saveDisplayFields() {
    try {
        const auto modules = params().parametresModules();
        if (!modules) return;
        const auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                                     [](const parametres::ParametreModule& m) { return m.id == "clients"; });
        if (it == modules->modules.end()) return;
        parametres::ParametreModule m = *it;
        if (!m.parametresSpecifiques.is_object()) m.parametresSpecifiques = Json::object();
        m.parametresSpecifiques["champsAffichage"] = displayFields_;
        storeClientsModule(std::move(m));
    } catch (const std::exception&) {
        // The choice stays on screen; the next opening reads what was stored.
    }
}

double ClientScreen::gridCardHeight() const {
    const std::size_t n = displayFields_.size();
    // The base height covers zero or one field and each further one adds 24: three fields give 240
    // + 2 × 24 = 288. The test on n keeps the unsigned subtraction from wrapping around when no
    // field is chosen.
    return 240.0 + 24.0 * static_cast<double>(n > 1 ? n - 1 : 0);
}

int ClientScreen::gridColumnsFor(int width) {
    // Each bound belongs to the wider layout: 499 gives one column, 500 gives two, 1099 gives
    // three and 1100 gives four.
    if (width < 500) return 1;
    if (width < 800) return 2;
    if (width < 1100) return 3;
    return 4;
}

int ClientScreen::gridColumns() const { return gridColumnsFor(listPage_ ? listPage_->width() : width()); }

// --- rows and cards ----------------------------------------------------------------------------

void ClientScreen::tapClient(const Client& c) {
    if (selectionMode_) return toggleSelection(c);
    navigateToClientDetail(c);
}

void ClientScreen::longPressClient(const Client& c) {
    if (selectionMode_) return;
    enterSelectionMode(c);
}

void ClientScreen::navigateToClientForm(const std::optional<Client>& client) {
    if (!openers().form) return;
    QPointer<ClientScreen> self(this);
    // Worked out now because the callback runs when the form reports back, at which point the
    // client reference may no longer be valid.
    const bool nouveau = !client;
    QWidget* page = openers().form(client, [self, nouveau](bool saved) {
        if (!self || !saved) return;
        self->success(nouveau ? "Client cree" : "Client modifie");
        self->loadData();
    });
    openPage(page);
}

void ClientScreen::navigateToClientDetail(const Client& c) {
    if (!openers().detail) return;
    QPointer<ClientScreen> self(this);
    openPage(openers().detail(c, [self](bool reload) {
        if (self && reload) self->loadData();
    }));
}

void ClientScreen::showMessageHistory(const Client& c) {
    if (!openers().historique) return;
    QPointer<ClientScreen> self(this);
    // The directory reloads however the dialog was closed, since openDialog() listens to finished,
    // which follows both acceptance and rejection.
    openDialog(openers().historique(c), [self] {
        if (self) self->pageShownAgain();
    });
}

void ClientScreen::openCompte(const Client& c) {
    if (openers().compte) openPage(openers().compte(c));
}

void ClientScreen::openDepot(const Client& c) {
    if (!openers().depot) return;
    QPointer<ClientScreen> self(this);
    openDialog(openers().depot(c), [self] {
        if (self) self->pageShownAgain();
    });
}

void ClientScreen::openPage(QWidget* page, std::function<void()> onClosed) {
    if (!page) return;
    QPointer<ClientScreen> self(this);
    // Told by the stack only when the directory is itself one of its pages.
    bool inStack = false;
    for (QWidget* w = parentWidget(); w && !inStack; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w))
            for (int i = 0; i < stack->depth(); ++i)
                if (stack->pageAt(i) == this) inStack = true;
    // A page stack tells the directory when it shows again; a page in a
    // window of its own does so when it goes.
    facturation::openPage(this, page, [self, inStack, onClosed] {
        if (!self) return;
        if (onClosed) onClosed();
        // In a page stack, pageShownAgain() comes from the stack itself; calling it here as well
        // would load everything twice.
        if (!inStack) self->pageShownAgain();
    });
}

void ClientScreen::openDialog(QDialog* dialog, std::function<void()> onClosed) {
    if (!dialog) return;
    QPointer<ClientScreen> self(this);
    // Connected before the dialog is shown, so that no early closing is missed.
    connect(dialog, &QDialog::finished, this, [self, onClosed](int) {
        if (self && onClosed) onClosed();
    });
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            // The nearest enclosing page stack takes over the dialog; the steps below apply only
            // when there is none.
            stack->openDialog(dialog);
            return;
        }
    // The flags are passed again because setParent() with a parent alone clears the window flags,
    // and the dialog would be embedded as an ordinary child widget.
    if (!dialog->parentWidget()) dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, so the outcome comes through the finished signal. With the attribute above,
    // the dialog is deleted when it closes.
    dialog->open();
}

// --- selection --------------------------------------------------------------------------------

bool ClientScreen::isSelected(const std::string& id) const {
    return std::find(selectedIds_.begin(), selectedIds_.end(), id) != selectedIds_.end();
}

void ClientScreen::enterSelectionMode(const std::optional<Client>& c) {
    selectionMode_ = true;
    // Ids are kept unique here and in selectAll(); a repeated one would survive a single press of
    // toggleSelection(), which erases just one entry.
    if (c && !isSelected(c->id)) selectedIds_.push_back(c->id);
    redraw();
}

void ClientScreen::toggleSelection(const Client& c) {
    const auto it = std::find(selectedIds_.begin(), selectedIds_.end(), c.id);
    if (it != selectedIds_.end()) {
        selectedIds_.erase(it);
        // Unticking the last client leaves selection mode, whereas deselectAll() empties the
        // selection and stays in it.
        if (selectedIds_.empty()) selectionMode_ = false;
    } else {
        selectedIds_.push_back(c.id);
    }
    redraw();
}

void ClientScreen::exitSelectionMode() {
    selectionMode_ = false;
    selectedIds_.clear();
    redraw();
}

void ClientScreen::selectAll() {
    // Adds the filtered clients to the selection; those picked earlier under another filter remain
    // selected.
    for (const Client* c : filteredClients())
        if (!isSelected(c->id)) selectedIds_.push_back(c->id);
    redraw();
}

void ClientScreen::deselectAll() {
    selectedIds_.clear();
    redraw();
}

bool ClientScreen::allShownSelected() const {
    const auto& shown = filteredClients();
    return !shown.empty() && selectedIds_.size() == shown.size();
}

void ClientScreen::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed only while selecting. Otherwise the base class gets the key, and it can
    // travel on to the parent widgets.
    if (event->key() == Qt::Key_Escape && selectionMode_) {
        exitSelectionMode();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- messages and terms ------------------------------------------------------------------------

void ClientScreen::success(const QString& text) { showMessage(this, text, MessageKind::success); }

void ClientScreen::failure(const QString& text) { showMessage(this, text, MessageKind::failure); }

std::string ClientScreen::userTerm() const { return AppTerminologyService::instance().singularLower("crm_clients", "client"); }

std::string ClientScreen::pluralTerm() const { return AppTerminologyService::instance().plural("crm_clients", "Clients"); }

void ClientScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The number of grid columns and the layout depend on the width, so they are worked out again
    // before the floating parts are repositioned.
    redraw();
    if (dropdown_ && searchField_) dropdown_->place(searchField_);
    if (fab_ && fab_->isVisible()) placeFab();
}

void ClientScreen::playEntrance() {
    if (!mainPanel_) return;
    // The animation and its connections are made once and reused; creating them on each load would
    // stack up handlers.
    if (!entrance_) {
        entrance_ = new QVariantAnimation(this);
        entrance_->setStartValue(0.0);
        entrance_->setEndValue(1.0);
        entrance_->setDuration(600);
        connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // not typed: an animation's value
            const double t = v.toDouble();
            // The effect is looked up at each step rather than captured, because every run
            // installs a new one and the end of a run removes it.
            if (auto* fx = qobject_cast<QGraphicsOpacityEffect*>(mainPanel_->graphicsEffect()))
                fx->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
            // The rise takes the first 400 ms of the fade.
            const double rise = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::min(1.0, t * 600.0 / 400.0));
            // The top margin starts 2% of the page height too large and shrinks to 12: on a page
            // 800 high it goes from 28 down to 12.
            if (mainHost_) mainHost_->setContentsMargins(12, 12 + int(height() * 0.02 * (1.0 - rise)), 12, 12);
        });
        connect(entrance_, &QVariantAnimation::finished, this, [this] {
            // Removing the effect also deletes it, and the panel is painted directly again instead
            // of through an offscreen image.
            mainPanel_->setGraphicsEffect(nullptr);
            if (mainHost_) mainHost_->setContentsMargins(12, 12, 12, 12);
        });
    }
    // Stopping halfway does not emit finished, so an interrupted run can leave its effect on the
    // panel; installing the new one below deletes it.
    entrance_->stop();
    auto* fx = new QGraphicsOpacityEffect(mainPanel_);
    // Set before the effect is installed, so the panel is not painted once at the default opacity
    // before the fade starts.
    fx->setOpacity(0);
    mainPanel_->setGraphicsEffect(fx);
    entrance_->start();
}

}  // namespace tavrin::clients

namespace tavrin::clients {

// Defined here because converting to the base class needs the full definition of ClientView, which
// the header only declares.
QListView* ClientScreen::clientView() const { return view_; }

}  // namespace tavrin::clients
