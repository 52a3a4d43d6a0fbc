/*
 * Edits and checks the MongoDB connection settings, then hands them to callbacks supplied by the
 * owner; the form itself neither connects nor stores. Typed text flows from input() through
 * validateMongodbForm, which fills the error labels, and only a valid form goes on to
 * buildMongodbConfig and the chosen action. setValues goes the other way, from a configuration
 * into the fields. Both conversion functions work on plain structs, so they can be used without a
 * widget.
 */
#include "features/parametres/widgets/mongodb_config_form.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

// Checks the three fields that must be right; user and password are optional and not looked at.
// The texts are trimmed as in buildMongodbConfig, so " 27017 " passes and a host made of spaces
// counts as missing.
MongodbFormErrors validateMongodbForm(const MongodbFormInput& input) {
    MongodbFormErrors e;
    if (input.host.trimmed().isEmpty()) e.host = "Champ requis";
    if (input.database.trimmed().isEmpty()) e.database = "Champ requis";
    const auto port = parseSettingsInteger(input.port.trimmed());
    // The parse result is tested before it is dereferenced, since text that is no integer yields
    // no value. Both bounds are allowed: 1 and 65535 pass, 0 and 65536 do not.
    if (!port || *port < 1 || *port > 65535) e.port = "Port invalide";
    return e;
}

// Does no range check: "65536" would be passed on as 65536, and only text without a number falls
// back to 27017. Callers are expected to validate first, as both buttons do.
MongodbFormValues buildMongodbConfig(const MongodbFormInput& input) {
    MongodbFormValues v;
    v.host = input.host.trimmed().toStdString();
    v.port = parseSettingsInteger(input.port.trimmed()).value_or(27017);
    v.database = input.database.trimmed().toStdString();
    v.user = input.user.trimmed().toStdString();
    // Not trimmed, because leading or trailing spaces can be part of a password.
    v.password = input.password.toStdString();
    v.enabled = input.enabled;
    v.pullAuditLogs = input.pullAuditLogs;
    return v;
}

namespace {
// Hidden explicitly, so showing the form does not reveal it; a hidden label also takes no room in
// its layout.
QLabel* mongodbErrorLabel() {
    auto* l = new QLabel;
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::failure).name()));
    l->hide();
    return l;
}
// The returned layout has no parent yet. The caller must add it to the form's layout, which also
// gives the widgets inside it their parent.
QVBoxLayout* mongodbField(const QString& label, QLineEdit* edit, QLabel* error = nullptr) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    auto* l = new QLabel(label);
    l->setFont(AppTheme::textFont(13, QFont::Medium));
    box->addWidget(l);
    box->addWidget(edit);
    if (error) box->addWidget(error);
    return box;
}
void mongodbShowError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}
}  // namespace

MongodbConfigForm::MongodbConfigForm(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A switch changes only the working value; it takes effect on save.
    enabledSwitch_ = new ParamSwitch({.label = "Activer la synchronisation MongoDB",
                                      .onChanged =
                                          [this](bool v) {
                                              enabled_ = v;
                                              enabledSwitch_->setValue(v);
                                          },
                                      .description = "Streaming bidirectionnel via MongoDB Change Streams"});
    enabledSwitch_->setObjectName("mongoEnabled");
    auditSwitch_ = new ParamSwitch({.label = "Synchroniser les journaux d'audit (Pull)",
                                    .onChanged =
                                        [this](bool v) {
                                            pullAuditLogs_ = v;
                                            auditSwitch_->setValue(v);
                                        },
                                    .description = "Désactiver pour réduire la charge sur ce terminal"});
    auditSwitch_->setObjectName("mongoPullAuditLogs");
    layout->addWidget(enabledSwitch_);
    layout->addWidget(auditSwitch_);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setProperty("divider", true);
    layout->addWidget(line);

    host_ = new QLineEdit;
    host_->setObjectName("mongoHost");
    host_->setPlaceholderText("192.168.1.10 ou mongo.exemple.com");
    port_ = new QLineEdit;
    port_->setObjectName("mongoPort");
    port_->setPlaceholderText("27017");
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    database_ = new QLineEdit;
    database_->setObjectName("mongoDatabase");
    database_->setPlaceholderText("tavrin_erp");
    user_ = new QLineEdit;
    user_->setObjectName("mongoUser");
    user_->setPlaceholderText("admin");
    password_ = new QLineEdit;
    password_->setObjectName("mongoPassword");
    password_->setEchoMode(QLineEdit::Password);
    auto* eye = password_->addAction(AppTheme::icon("visibility", QColor::fromRgb(AppTheme::mutedText), 18),
                                     QLineEdit::TrailingPosition);
    // Flips between masked and readable text; the field starts masked.
    connect(eye, &QAction::triggered, this, [this] {
        password_->setEchoMode(password_->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    hostError_ = mongodbErrorLabel();
    hostError_->setObjectName("mongoHostError");
    portError_ = mongodbErrorLabel();
    portError_->setObjectName("mongoPortError");
    databaseError_ = mongodbErrorLabel();
    databaseError_->setObjectName("mongoDatabaseError");

    auto* hostRow = new QHBoxLayout;
    hostRow->setSpacing(12);
    hostRow->addLayout(mongodbField("Hôte", host_, hostError_), 3);
    hostRow->addLayout(mongodbField("Port", port_, portError_), 1);
    layout->addLayout(hostRow);
    layout->addLayout(mongodbField("Base de données", database_, databaseError_));
    layout->addLayout(mongodbField("Utilisateur (optionnel)", user_));
    layout->addLayout(mongodbField("Mot de passe (optionnel)", password_));

    auto* buttons = new QHBoxLayout;
    test_ = new QPushButton("Tester la connexion");
    test_->setObjectName("mongoTest");
    test_->setProperty("variant", "outlined");
    save_ = new QPushButton("Sauvegarder");
    save_->setObjectName("mongoSave");
    buttons->addWidget(test_);
    buttons->addWidget(save_, 1);
    layout->addLayout(buttons);
    // validate() comes first so that the messages are refreshed on each click, even when no action
    // is set. An empty std::function would throw if called, hence the second test.
    connect(test_, &QPushButton::clicked, this, [this] {
        if (validate() && actions_.onTest) actions_.onTest(buildMongodbConfig(input()));
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (validate() && actions_.onSave) actions_.onSave(buildMongodbConfig(input()));
    });
    // Real text rather than only the placeholder, so an untouched port passes validation.
    port_->setText("27017");
}

// Loads a configuration without checking it: a port of 65536 is shown as it is and refused by the
// next validate(). The two flags are copied to both the members and the switches, because input()
// reads the members.
void MongodbConfigForm::setValues(const MongodbFormValues& v) {
    host_->setText(QString::fromStdString(v.host));
    port_->setText(QString::number(v.port));
    database_->setText(QString::fromStdString(v.database));
    user_->setText(QString::fromStdString(v.user));
    password_->setText(QString::fromStdString(v.password));
    enabled_ = v.enabled;
    pullAuditLogs_ = v.pullAuditLogs;
    enabledSwitch_->setValue(enabled_);
    auditSwitch_->setValue(pullAuditLogs_);
}

// Positional, so the order must follow the fields of MongodbFormInput. The first five are all
// QString, and swapping two of them would still compile.
MongodbFormInput MongodbConfigForm::input() const {
    return {host_->text(), port_->text(), database_->text(), user_->text(), password_->text(), enabled_, pullAuditLogs_};
}

// Writes all three labels each time, so a message disappears once its field has been corrected.
bool MongodbConfigForm::validate() {
    const MongodbFormErrors e = validateMongodbForm(input());
    mongodbShowError(hostError_, e.host);
    mongodbShowError(portError_, e.port);
    mongodbShowError(databaseError_, e.database);
    return e.ok();
}

// Changes the test button only; saving stays possible while a test runs.
void MongodbConfigForm::setTesting(bool testing) {
    test_->setEnabled(!testing);
    test_->setText(testing ? "Test en cours..." : "Tester la connexion");
}

void MongodbConfigForm::setBusy(bool busy) {
    save_->setEnabled(!busy);
    save_->setText(busy ? "Sauvegarde..." : "Sauvegarder");
}

}  // namespace tavrin::parametres
