#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/repository/lan_http.h"
#include "core/repository/posted_value_notifier.h"

namespace tavrin {

class Preferences;
class SecureKeyStore;

// This machine's connection to the LAN document server: the base URL, the
// credentials of the connection, whether it is established, and the saved
// connection settings. Thread-safe: the repository's workers read the
// endpoint while the shell pings.
class DadudService {
public:
    static constexpr const char* kUrlPreference = "couchdb_url";
    static constexpr const char* kUserPreference = "couchdb_user";
    static constexpr const char* kPasswordSecret = "couchdb_pass";
    static constexpr const char* kLastServerPreference = "couchdb_last_server_machine_id";
    // The administrator who joined this machine (a name, never a password):
    // the one asked to type the password again when the key store lost the
    // machine's credential.
    static constexpr const char* kJoinedByPreference = "couchdb_joined_by";
    static constexpr const char* kOlderServer =
        "Ce serveur ne sait pas encore faire rejoindre un poste : mettez à jour l'application sur le serveur";
    static constexpr const char* kClientModeLockedPreference = "client_mode_locked";
    static constexpr const char* kServerEnabledPreference = "embedded_server_enabled";
    static constexpr const char* kConnectFailed = "Connexion echouee - verifiez le serveur et les identifiants";
    static constexpr const char* kUserNameRequired = "Nom d'utilisateur requis";
    static constexpr const char* kLocalServerUrl = "http://localhost:8080";

    struct Options {
        // Null: the platform's.
        Preferences* preferences = nullptr;
        SecureKeyStore* secrets = nullptr;
        // The machine's own server.
        std::string localUrl = kLocalServerUrl;
        std::chrono::milliseconds connectTimeout{10000};
        std::chrono::milliseconds pingTimeout{5000};
    };

    static DadudService& instance();
    explicit DadudService(Options options);
    ~DadudService();
    DadudService(const DadudService&) = delete;
    DadudService& operator=(const DadudService&) = delete;

    // Connects with the saved settings unless already connected.
    bool initialize();
    // Connects to a LAN server; saves nothing. The account must be one a
    // machine connects with (an administrator's): the server refuses the
    // others, and lastError() then carries its reason.
    bool connect(const std::string& url, const std::string& userName, const std::string& password);
    // Connects to this machine's own server with the loopback credential
    // that server made at its start (empty when it checks none).
    bool connectLocal(const std::string& userName = {}, const std::string& password = {});
    // Joins this machine to a server with an administrator's name and
    // password, sent once: the server records the machine and gives it a
    // credential of its own, which is what is saved (in the key store) and
    // used from then on. A machine's own credential (the saved one, at a new
    // address of the same server) connects as it is. On success, saves the
    // settings and locks this machine as a LAN client.
    bool saveAndConnect(const std::string& url, const std::string& userName, const std::string& password,
                        const std::optional<std::string>& serverMachineId = std::nullopt);
    // Whether the user name is a joined machine's own credential.
    static bool isMachineCredential(const std::string& userName);

    // Where this machine stands with the server it is connected to, asked
    // of that server (a network round trip: from a worker).
    // - ok: nothing to do (its own credential, this machine's own server, or
    //   an administrator's with a server of an earlier version, which knows
    //   no other road);
    // - rejoinRequired: it connects with an administrator's credential, as an
    //   earlier version joined it, to a server that joins machines: it must
    //   join again before anyone sells at it;
    // - removed: the server no longer knows this machine.
    enum class Standing { ok, rejoinRequired, removed };
    Standing standing();
    static constexpr const char* kRejoinRequired =
        "Ce poste doit être rejoint à nouveau au serveur : il se connecte encore avec les identifiants d'un "
        "administrateur. Un administrateur le fait depuis Paramètres, Synchronisation, « Rejoindre à nouveau » ; "
        "aucune vente ne peut se faire sur ce poste d'ici là.";
    static constexpr const char* kRemoved =
        "Ce poste a été retiré du serveur : un administrateur doit le faire rejoindre à nouveau depuis Paramètres, "
        "Synchronisation, « Rejoindre à nouveau ».";
    // Whether an answer of the server said this machine was removed from it
    // (since the last connection that succeeded); set by the requests that
    // meet that answer.
    bool removedFromServer() const { return removed_.load(); }
    void noteRemovedFromServer() { removed_.store(true); }
    // Whether an answer's body is the server's "machine removed".
    static bool saysRemoved(int status, const std::string& body);
    // What a till says of a wait the server imposes after wrong passwords.
    static std::string waitText(std::int64_t seconds);

    // The session of the user signed in at this machine, held in memory
    // only and sent with every request until it ends.
    void setSession(std::string token);
    bool hasSession() const;
    // Forgets the session now and answers the round trip that ends it on
    // the server (none when there was none), for a worker to run.
    std::function<void()> beginEndSession();
    // Asks the server whether the session still stands (a round trip: from
    // a worker; the heartbeat's). An ended one is told as below.
    void checkSession();
    // The server said the session this machine holds has ended: forgotten
    // here, and its reason told (on the main thread) to whoever signs the
    // user out. A session renewed by its user's own password change is not
    // ended for this machine.
    void noteSessionEnded(const std::string& token, const std::string& reason, bool renewed);
    // The reason of the latest ended session; set to empty by the listener
    // once handled.
    PostedValueNotifier<std::string>& sessionEndedNotifier() { return sessionEnded_; }
    // Forgets the connection and the saved settings.
    void disconnect();
    // Is the server answering (any status below 500).
    bool ping();
    std::optional<std::string> getLastServerMachineId() const;
    // The saved LAN user name and password (empty when none).
    std::string savedUserName() const;
    // The saved server URL: the address this machine was paired at.
    std::string savedUrl() const;
    std::string savedPasswordForReconnect() const { return savedPassword(); }
    // A saved connection whose password this machine no longer holds (a key
    // store that keeps secrets for the session only, after a restart): the
    // user must type it again.
    bool savedPasswordMissing() const;
    // Connects to the saved server with the saved user and this password
    // (held by the connection for the session); false (see lastError) when
    // refused. Safe from a worker.
    bool reconnectWithPassword(const std::string& password);

    // True while a connection is established.
    bool isInitialized() const;
    std::optional<std::string> baseUrl() const;
    std::optional<std::string> lastError() const;
    // The server's reason when the last connect reached it and it refused the
    // account for the document API (403); none otherwise.
    std::optional<std::string> lastRefusal() const;
    std::string userName() const;
    // The base URL and credentials of the connection, read together; none while not connected.
    std::optional<LanEndpoint> endpoint() const;
    PostedValueNotifier<bool>& connectedNotifier() { return connected_; }
    // The base URL of the connection, empty while none: the change feed
    // leaves a server's long poll as soon as this machine joins another.
    PostedValueNotifier<std::string>& serverUrlNotifier() { return serverUrl_; }

    // The URL of the server information request: a "/" appended when missing.
    // Credentials are never put in it.
    static std::string buildInfoUrl(const std::string& url);

private:
    Preferences& preferences() const;
    SecureKeyStore& secrets() const;
    // GETs the server information; true when it is an object with texts "uuid" and "version".
    // waitSeconds: set when the server makes the address wait (wrong
    // passwords): no verdict on the credential. failure: set to what the
    // check met short of the expected answer (a status, or the transport's
    // own failure), for the caller's warning.
    bool askServerInfo(const LanEndpoint& endpoint, bool* unauthorized, std::int64_t* waitSeconds = nullptr,
                       std::string* failure = nullptr) const;
    bool askDocumentAccess(const LanEndpoint& endpoint, std::string* reason, std::string* failure) const;
    std::string savedPassword() const;
    // Asks the server for this machine's own credential with an
    // administrator's; none (lastError set) when refused.
    // olderServer: set when the server knows no joining (an earlier version).
    std::optional<std::pair<std::string, std::string>> join(const std::string& url, const std::string& adminName,
                                                            const std::string& adminPassword,
                                                            bool* olderServer = nullptr);

    Options options_;
    mutable std::mutex mutex_;
    std::optional<LanEndpoint> endpoint_;
    std::string session_;
    std::optional<std::string> lastError_;
    std::optional<std::string> lastRefusal_;
    PostedValueNotifier<bool> connected_{false};
    mutable std::atomic<bool> removed_{false};
    PostedValueNotifier<std::string> serverUrl_;
    PostedValueNotifier<std::string> sessionEnded_;
    // Work posted to the main thread runs only while this lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tavrin
