#pragma once

#include <chrono>
#include <exception>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "platform/json.h"
#include "platform/subscription.h"

namespace tavrin {
class DadudService;
class IsarDatabaseService;
}  // namespace tavrin

namespace tavrin::parametres {

// The one owner of the two settings documents of an installation. It loads
// them (creating the defaults on a first start and completing an old module
// list), keeps the current records for every module, saves either one and
// publishes the currency settings to AppConstants.
//
// Where the documents live is decided at every load and save: on the LAN
// server's document API while this machine holds a LAN connection or has no
// open database, in the local database otherwise.
//
// Operations block (a LAN request waits up to the time-out): screens call
// them from a worker. The records are guarded, so readers on any thread see
// whole records. Saves of one document are queued in order, and a save that
// waits behind another stores the newest record then, so the record of the
// later save is the one that ends up stored. Listeners are called on the
// main thread: a load or save on a worker queues their call to it.
class ParametresService {
public:
    static constexpr const char* kGenerauxDocument = "parametres_generaux.json";
    static constexpr const char* kModulesDocument = "parametres_modules.json";
    static constexpr const char* kUrlIntrouvable = "URL serveur introuvable";
    static constexpr const char* kNotLoaded =
        "Paramètres non chargés: réessayez une fois la connexion rétablie (rien n'a été enregistré)";

    struct Options {
        // Null: the process-wide instances.
        IsarDatabaseService* database = nullptr;
        DadudService* connection = nullptr;
        std::chrono::milliseconds timeout{8000};
        // Tests only: runs just before a document is written (with its name).
        std::function<void(const std::string&)> beforeWriteForTests{};
    };

    static ParametresService& instance();
    explicit ParametresService(Options options);
    ParametresService(const ParametresService&) = delete;
    ParametresService& operator=(const ParametresService&) = delete;

    [[nodiscard]] Subscription addListener(std::function<void()> listener);
    void notifyListeners();

    // Notifies, loads, notifies again; never fails.
    void initialize();
    // Never fails: a failed load leaves the defaults in memory, marked as a
    // fallback so that no save writes them over the stored documents.
    void chargerParametres();

    // Make the record current, store it, notify. Throw the storage error
    // (the record stays current).
    void sauvegarderParametresGeneraux(const ParametresGeneraux& g);
    void sauvegarderParametresModules(const ParametresModules& m);

    // Makes a record current without storing it: a screen that saves on a
    // worker calls this first on its own thread, so that the next section's
    // save builds on it even before the worker has started.
    void makeCurrent(const ParametresGeneraux& g);
    void makeCurrent(const ParametresModules& m);
    // The worker's half of such a save: stores the current record (newer
    // than `edited` when another save came since) and notifies; `edited` is
    // what the caller made current, for a save after a failed load.
    void storeCurrentGeneraux(const ParametresGeneraux& edited);
    void storeCurrentModules(const ParametresModules& edited);

    // Moves the print zones' article counts (zone id -> articles added, or
    // taken off when negative) where the settings are stored, the one road
    // by which they change; the records held here take the stored counts.
    // Throws the storage error.
    void compterZones(const std::map<std::string, int>& ecarts);

    // Each does nothing while no module settings are loaded.
    void mettreAJourModule(const std::string& moduleId, const ParametreModule& module);
    void toggleModuleCodeVisibility(const std::string& code, bool hidden);
    void toggleCategoryVisibility(const std::string& category, bool hidden);
    void syncComptabiliteModuleStatus();

    std::optional<ParametresGeneraux> parametresGeneraux() const;
    std::optional<ParametresModules> parametresModules() const;
    // True while the records are the defaults of a failed load.
    bool isFallback() const;

    bool isModuleActive(std::string_view moduleId) const;
    // The point-of-sale module.
    std::optional<ParametreModule> getModule() const;
    bool isPrixParEntrepotActive() const;
    bool isComptabiliteActive() const;

    // The headers of a request to the LAN server: "Content-Type" and, with a
    // LAN user, the connection's "Authorization". Reads no secret itself.
    std::map<std::string, std::string> buildAuthHeaders() const;

    // Test support: forgets the records, as a fresh process would.
    void resetForTests();

private:
    struct Loaded {
        std::optional<ParametresGeneraux> generaux;
        std::optional<ParametresModules> modules;
    };
    struct DocumentQueue {
        std::mutex write;        // one write of the document at a time
        std::uint64_t made = 0;  // records made current so far
        std::uint64_t stored = 0;
    };

    IsarDatabaseService& database() const;
    DadudService& connection() const;
    bool useRemote() const;
    Json fetchRemoteDoc(const std::string& name);
    // Stores what changed from the stored copy `base` (none: the document is
    // not stored yet) to `edited`, on the server machine's database, here or
    // through its operation, and answers the document as written. A section
    // changed meanwhile on another machine and changed here too throws
    // RecordPatchConflict.
    Json storeDocument(const std::string& name, const std::optional<Json>& base, const Json& edited);
    // After a refused save: the document as stored becomes the current record
    // and the listeners show it; throws the refusal's French message.
    [[noreturn]] void reloadAfterConflict(const std::string& name, const std::exception_ptr& conflict);
    Loaded readDocuments();
    void ajouterModulesManquants();
    void publishCurrency(const ParametresGeneraux& g);

    // Steps of a load that may fail; the caller decides about the fallback.
    void loadOrThrow();
    // Reloads when the records are a fallback; throws kNotLoaded when that fails.
    void reloadIfFallback(bool& reloaded);
    void storeGeneraux();
    void storeModules();
    // Applies edit to a copy of the current module settings and saves it;
    // false (nothing saved) when none are loaded or edit declines.
    bool editModules(const std::function<bool(ParametresModules&)>& edit);

    Options options_;
    mutable std::mutex mutex_;
    std::optional<ParametresGeneraux> generaux_;
    std::optional<ParametresModules> modules_;
    // The documents as last read from or written to their storage: the base of
    // the next save's patch, so that it carries only what this machine changed.
    std::optional<ParametresGeneraux> storedGeneraux_;
    std::optional<ParametresModules> storedModules_;
    bool fallback_ = false;
    // The defaults a failed load put in memory: what a section changed is
    // told apart from them.
    ParametresGeneraux fallbackGeneraux_{};
    ParametresModules fallbackModules_{};
    DocumentQueue generauxQueue_;
    DocumentQueue modulesQueue_;
    std::mutex loadMutex_;
    struct Listeners;
    std::shared_ptr<Listeners> listeners_;
};

}  // namespace tavrin::parametres
