#pragma once

#include <QString>

#include <functional>

#include "features/parametres/widgets/parametres_section.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;

namespace tavrin {
class MongoSyncService;
class Preferences;
class SecureKeyStore;
}  // namespace tavrin

namespace tavrin::parametres {

class MongodbConfigForm;
struct MongodbFormValues;

// "MongoDB": this machine's cloud synchronisation. The configuration lives in
// the machine's preferences, its password in the secure key store only; the
// section tests it, stores it, starts or stops the service and launches the
// manual operations, with buttons that follow the service's status.
class MongodbSection : public ParametresSection {
    Q_OBJECT
public:
    struct Services {
        MongoSyncService* sync = nullptr;     // null: the process-wide service
        Preferences* preferences = nullptr;   // null: the platform's
        SecureKeyStore* secureStore = nullptr;  // null: the platform's
        // The questions before the full, push and pull operations (title,
        // text); null: dialogs.
        std::function<bool(const QString&, const QString&)> confirm{};
    };
    static constexpr const char* kLocalDatabaseName = "SQLite local";

    // Over the process-wide service and the platform's stores.
    MongodbSection();
    explicit MongodbSection(Services services, QWidget* parent = nullptr);

    MongodbConfigForm* form() const { return form_; }
    const QString& testMessage() const { return testMessage_; }
    bool testFailed() const { return testFailed_; }
    bool busy() const { return busy_; }
    bool testing() const { return testing_; }
    QString bannerText() const;

private:
    MongoSyncService& sync() const;
    void openConflicts();
    void loadConfig();
    void testConnection(const MongodbFormValues& values);
    void save(const MongodbFormValues& values);
    void runOperation(const QString& confirmTitle, const QString& confirmText, bool* flag,
                      std::function<void(MongoSyncService&)> operation);
    bool ask(const QString& title, const QString& text);
    void redraw();

    Services s_;
    bool busy_ = false;
    bool testing_ = false;
    bool pushing_ = false;
    bool pulling_ = false;
    QString testMessage_;
    bool testFailed_ = false;
    bool tested_ = false;

    QLabel* banner_;
    QLabel* storeNotice_;
    MongodbConfigForm* form_;
    QLabel* resultBox_;
    QPushButton* syncNow_;
    QPushButton* fullSync_;
    QPushButton* disconnect_;
    QPushButton* push_;
    QPushButton* pull_;
    QLabel* lastSync_;
    QLabel* shownConfig_;
    Subscription statusWatch_;
};

}  // namespace tavrin::parametres
