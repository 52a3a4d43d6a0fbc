#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin::parametres {

class ParamSwitch;

// What the cloud configuration form holds, as typed.
struct MongodbFormInput {
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
    bool enabled = false;
    bool pullAuditLogs = false;
};

// The messages shown under the fields; empty where a field is valid.
struct MongodbFormErrors {
    QString host;
    QString port;
    QString database;
    bool ok() const { return host.isEmpty() && port.isEmpty() && database.isEmpty(); }
};

// The configuration built from the inputs: texts trimmed but the password,
// the port 27017 when its text is no whole number.
struct MongodbFormValues {
    std::string host;
    std::int64_t port = 27017;
    std::string database;
    std::string user;
    std::string password;
    bool enabled = false;
    bool pullAuditLogs = false;
};

// "Champ requis" for a blank host or database, "Port invalide" for anything
// but a whole number from 1 to 65535.
MongodbFormErrors validateMongodbForm(const MongodbFormInput& input);
MongodbFormValues buildMongodbConfig(const MongodbFormInput& input);

// The configuration card of the cloud synchronisation: the two switches,
// host and port, database, user, a masked password, and the test and save
// buttons, which run only on a valid form.
class MongodbConfigForm : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const MongodbFormValues&)> onTest{};
        std::function<void(const MongodbFormValues&)> onSave{};
    };
    explicit MongodbConfigForm(Actions actions, QWidget* parent = nullptr);

    void setValues(const MongodbFormValues& values);
    MongodbFormInput input() const;
    // Validates and shows the messages; true when the form is valid.
    bool validate();
    void setTesting(bool testing);
    void setBusy(bool busy);
    QPushButton* testButton() const { return test_; }
    QPushButton* saveButton() const { return save_; }
    QLineEdit* passwordField() const { return password_; }

private:
    Actions actions_;
    bool enabled_ = false;
    bool pullAuditLogs_ = false;
    ParamSwitch* enabledSwitch_;
    ParamSwitch* auditSwitch_;
    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* database_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* hostError_;
    QLabel* portError_;
    QLabel* databaseError_;
    QPushButton* test_;
    QPushButton* save_;
};

}  // namespace tavrin::parametres
