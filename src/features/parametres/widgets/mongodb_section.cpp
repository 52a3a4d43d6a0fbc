/*
 * Builds the settings page of the MongoDB synchronisation and keeps its widgets in step with the
 * service. Tests, saves and transfers set a flag, call redraw(), run the slow call through
 * runInBackground() and clear the flag in both end callbacks, so a failure does not leave the page
 * locked. redraw() derives the banner, the test result and the buttons from those flags and the
 * service's current status; a status listener calls it too. The constructor therefore creates the
 * widgets before the listener and the first redraw, and loads the saved configuration last.
 */
#include "features/parametres/widgets/mongodb_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/widgets/mongodb_config_form.h"
#include "features/parametres/widgets/param_controls.h"
#include "platform/plugins/plugins.h"
#include "platform/plugins/secure_key_store.h"
#include "core/widgets/page_stack.h"
#include "features/parametres/screens/sync_conflicts_screen.h"
#include "features/parametres/widgets/mongodb_monitor_cards.h"

namespace tavrin::parametres {

namespace {
// Converts to the machine's time zone before formatting: 2 March 2026 11:05:09 UTC, seen at UTC+1,
// gives "02/03/2026 à 12:05:09" with seconds and "02/03/2026 12:05" without.
QString mongodbTime(const DateTime& utc, bool withSeconds) {
    const DateTime t = utc.toLocal();
    return withSeconds ? QString::asprintf("%02d/%02d/%04d à %02d:%02d:%02d", t.day(), t.month(), t.year(), t.hour(),
                                           t.minute(), t.second())
                       : QString::asprintf("%02d/%02d/%04d %02d:%02d", t.day(), t.month(), t.year(), t.hour(),
                                           t.minute());
}

// Test and save both build their configuration here, so a new form field has to be added in this
// function, and in loadConfig() for the way back. Designated initialisers must keep the order in
// which the struct declares its fields.
MongoSyncConfig mongodbConfigOf(const MongodbFormValues& v) {
    return MongoSyncConfig{.host = v.host,
                           .port = v.port,
                           .database = v.database,
                           .user = v.user,
                           .password = v.password,
                           .enabled = v.enabled,
                           .pullAuditLogs = v.pullAuditLogs};
}
}  // namespace

MongodbSection::MongodbSection() : MongodbSection(Services{}) {}

// s_ is filled before the body runs, which matters because sync() reads it from here on. A null
// service or key store falls back to the shared one, and an empty confirm to a message box.
MongodbSection::MongodbSection(Services services, QWidget* parent) : ParametresSection(parent), s_(std::move(services)) {
    column()->addWidget(new SectionHeader("MongoDB", "Synchronisation bidirectionnelle avec une base MongoDB distante"));

    banner_ = new QLabel;
    banner_->setObjectName("mongoStatus");
    banner_->setWordWrap(true);
    column()->addWidget(banner_);

    auto* config = new QWidget;
    auto* configLayout = new QVBoxLayout(config);
    configLayout->setContentsMargins(0, 0, 0, 0);
    form_ = new MongodbConfigForm({.onTest = [this](const MongodbFormValues& v) { testConnection(v); },
                                   .onSave = [this](const MongodbFormValues& v) { save(v); }});
    configLayout->addWidget(form_);
    resultBox_ = new QLabel;
    resultBox_->setObjectName("mongoTestResult");
    resultBox_->setWordWrap(true);
    configLayout->addWidget(resultBox_);
    shownConfig_ = new QLabel;
    shownConfig_->setObjectName("mongoShownConfig");
    shownConfig_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    configLayout->addWidget(shownConfig_);
    // Without a persistent key store the password lasts this session only.
    storeNotice_ = new QLabel;
    storeNotice_->setObjectName("mongoStoreNotice");
    storeNotice_->setWordWrap(true);
    storeNotice_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::warning).name()));
    SecureKeyStore& store = s_.secureStore ? *s_.secureStore : plugins::secureKeyStore();
    storeNotice_->setText(QString::fromStdString(store.statusMessage()));
    storeNotice_->setVisible(!store.persistent());
    configLayout->addWidget(storeNotice_);
    column()->addWidget(new settings::LumoCard(config));

    auto* actions = addCard("Actions", "bolt", "mongoActions");
    auto* row = new QHBoxLayout;
    syncNow_ = new QPushButton("Synchroniser maintenant");
    syncNow_->setObjectName("mongoSyncNow");
    fullSync_ = new QPushButton("Sync complète");
    fullSync_->setObjectName("mongoFullSync");
    disconnect_ = new QPushButton(AppTheme::icon("link_off", QColor::fromRgb(AppTheme::failure), 16), "Déconnecter");
    disconnect_->setObjectName("mongoDisconnect");
    for (auto* b : {syncNow_, fullSync_, disconnect_}) row->addWidget(b, 1);
    actions->addLayout(row);
    const QString local = QString::fromUtf8(kLocalDatabaseName);
    push_ = new QPushButton("Transférer " + local + " → MongoDB");
    push_->setObjectName("mongoPushAll");
    pull_ = new QPushButton("Transférer MongoDB → " + local);
    pull_->setObjectName("mongoPullAll");
    actions->addWidget(push_);
    actions->addWidget(pull_);
    lastSync_ = new QLabel;
    lastSync_->setObjectName("mongoLastSync");
    actions->addWidget(lastSync_);

    // The empty title makes runOperation() skip the question. Waiting with get() inside the work
    // keeps busy_ set until the synchronisation has ended.
    connect(syncNow_, &QPushButton::clicked, this,
            [this] { runOperation({}, {}, &busy_, [](MongoSyncService& s) { s.syncNow().get(); }); });
    connect(fullSync_, &QPushButton::clicked, this, [this] {
        runOperation("Sync complète",
                     "Ceci va effacer la date de dernière sync et récupérer toutes les données depuis MongoDB (peut "
                     "être long).\n\nContinuer ?",
                     &busy_, [](MongoSyncService& s) { s.resetAndSync().get(); });
    });
    connect(push_, &QPushButton::clicked, this, [this] {
        runOperation(push_->text(),
                     "Ceci va pousser toutes les données locales vers MongoDB.\nLes documents déjà présents seront mis "
                     "à jour (upsert).\n\nContinuer ?",
                     &pushing_, [](MongoSyncService& s) { s.pushAllToMongo().get(); });
    });
    connect(pull_, &QPushButton::clicked, this, [this, local] {
        runOperation(pull_->text(),
                     "Ceci va récupérer toutes les données depuis MongoDB et les écrire dans la base locale (" + local +
                         ").\nLes données locales existantes seront écrasées par les versions MongoDB.\n\nContinuer ?",
                     &pulling_, [](MongoSyncService& s) { s.pullAllFromMongo().get(); });
    });
    connect(disconnect_, &QPushButton::clicked, this, [this] {
        MongoSyncService* svc = &sync();
        runInBackground([svc] { svc->stop(true).get(); }, [this] { redraw(); },
                        [this](const QString& e) { showMessage(this, "Erreur : " + e, MessageKind::failure); });
    });

    column()->addWidget(new MongodbMonitorCards(sync(), QString::fromUtf8(kLocalDatabaseName), [this] { openConflicts(); }));

    // Only the status is watched. The last sync date and the error text are read during the
    // redraw, so the service has to set them before the status that shows them.
    statusWatch_ = sync().statusNotifier.addListener([this](const MongoSyncStatus&) { redraw(); });
    redraw();
    loadConfig();
}

// Climbs the parent chain to the nearest page stack and shows the viewer there as a page, which
// the back action pops. With no stack above, the viewer gets its own window and the back action
// closes it.
void MongodbSection::openConflicts() {
    auto* page = new SyncConflictsScreen([svc = &sync()](std::int64_t offset) { return svc->getConflicts(offset); });
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            page->setBackAction([stack] { stack->pop(); });
            stack->push(page);
            return;
        }
    // Outside a shell: a window of its own.
    page->setAttribute(Qt::WA_DeleteOnClose);
    // Changing the parent hides a widget, hence the show() at the end. Qt::Window keeps it a
    // separate window while the section still owns it, so it goes away with the section if it was
    // not closed first.
    page->setParent(this, Qt::Window);
    page->setBackAction([page] { page->close(); });
    page->resize(1280, 800);
    page->show();
}

// The code here reaches the service through this method, so an injected one replaces the shared
// instance throughout.
MongoSyncService& MongodbSection::sync() const { return s_.sync ? *s_.sync : MongoSyncService::instance(); }

QString MongodbSection::bannerText() const {
    switch (sync().statusNotifier.value()) {
        case MongoSyncStatus::disconnected: return "Non connecté";
        case MongoSyncStatus::connecting: return "Connexion en cours...";
        case MongoSyncStatus::connected: {
            const auto& last = sync().lastSyncNotifier.value();
            return last ? "Connecté · Change Streams · Dernière sync : " + mongodbTime(*last, false)
                        : QStringLiteral("Connecté à MongoDB · Change Streams actifs");
        }
        case MongoSyncStatus::syncing: return "Synchronisation en cours...";
        case MongoSyncStatus::error: {
            // An error with no text, or an empty one, still gets a generic sentence.
            const auto& e = sync().lastErrorNotifier.value();
            return e && !e->empty() ? QString::fromStdString(*e) : QStringLiteral("Erreur de synchronisation");
        }
        case MongoSyncStatus::reconnecting: return "Connexion perdue — reconnexion automatique en cours...";
    }
    // The switch has no default, so a status without a case ends here with an empty text.
    return {};
}

void MongodbSection::loadConfig() {
    // The shared pointer carries the result from the work to the completion callback and lives as
    // long as either holds it. The preferences and key store pointers go to load() as they are,
    // null included.
    auto config = std::make_shared<MongoSyncConfig>();
    Preferences* prefs = s_.preferences;
    SecureKeyStore* secure = s_.secureStore;
    runInBackground([config, prefs, secure] { *config = MongoSyncConfig::load(prefs, secure); },
                    [this, config] {
                        form_->setValues({.host = config->host,
                                          .port = config->port,
                                          .database = config->database,
                                          .user = config->user,
                                          .password = config->password,
                                          .enabled = config->enabled,
                                          .pullAuditLogs = config->pullAuditLogs});
                        shownConfig_->setText(config->host.empty() ? QString()
                                                                   : QString::fromStdString(config->displayString()));
                    },
                    [this](const QString& e) { showMessage(this, "Erreur : " + e, MessageKind::failure); });
}

// Tries the values as typed in the form, without saving them here. Clearing tested_ hides the
// previous result during the new test, since the result box needs tested_ set and testing_ clear.
void MongodbSection::testConnection(const MongodbFormValues& values) {
    testing_ = true;
    tested_ = false;
    redraw();
    auto ok = std::make_shared<bool>(false);
    MongoSyncService* svc = &sync();
    const MongoSyncConfig config = mongodbConfigOf(values);
    // Serves as both end callbacks. ok starts false and is set only by an answer from the service,
    // so an exception ends in the same failure text as a refused connection.
    auto finish = [this, ok] {
        testing_ = false;
        tested_ = true;
        testFailed_ = !*ok;
        testMessage_ = *ok ? QStringLiteral("Connexion réussie ! MongoDB accessible.")
                           : QStringLiteral("Connexion échouée. Vérifiez l'hôte, le port et les identifiants.");
        redraw();
    };
    runInBackground([svc, ok, config] { *ok = svc->testConnection(config).get(); }, finish,
                    [finish](const QString&) { finish(); });
}

void MongodbSection::save(const MongodbFormValues& values) {
    busy_ = true;
    redraw();
    MongoSyncService* svc = &sync();
    const MongoSyncConfig config = mongodbConfigOf(values);
    Preferences* prefs = s_.preferences;
    SecureKeyStore* secure = s_.secureStore;
    runInBackground(
        [svc, config, prefs, secure] {
            // Saving comes first, so an exception there leaves the service as it was. A disabled
            // configuration stops the service instead of starting it.
            config.save(prefs, secure);
            if (config.enabled)
                svc->start(config).get();
            else
                svc->stop(true).get();
        },
        [this, config] {
            busy_ = false;
            shownConfig_->setText(QString::fromStdString(config.displayString()));
            redraw();
            showMessage(this, "Configuration MongoDB sauvegardée", MessageKind::success, std::chrono::seconds(2));
        },
        [this](const QString& e) {
            busy_ = false;
            redraw();
            showSaveError(e);
        });
}

bool MongodbSection::ask(const QString& title, const QString& text) {
    if (s_.confirm) return s_.confirm(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, this);
    box.addButton("Annuler", QMessageBox::RejectRole);
    QPushButton* ok = box.addButton("Confirmer", QMessageBox::AcceptRole);
    box.exec();
    // Leaving the dialog with Escape or the title bar does not click Confirmer, so it counts as a
    // refusal.
    return box.clickedButton() == ok;
}

// flag points to a member of this section (busy_, pushing_ or pulling_) and is written again when
// the work ends, so it must not point to a local variable.
void MongodbSection::runOperation(const QString& confirmTitle, const QString& confirmText, bool* flag,
                                  std::function<void(MongoSyncService&)> operation) {
    // The dialog runs its own event loop, during which the section may have been hidden; the
    // operation is then dropped even if confirmed. Without a title neither check is made.
    if (!confirmTitle.isEmpty() && (!ask(confirmTitle, confirmText) || !isVisible())) return;
    *flag = true;
    redraw();
    MongoSyncService* svc = &sync();
    runInBackground([svc, operation] { operation(*svc); },
                    [this, flag] {
                        *flag = false;
                        redraw();
                    },
                    [this, flag](const QString& e) {
                        *flag = false;
                        redraw();
                        showMessage(this, "Erreur : " + e, MessageKind::failure);
                    });
}

// Reads the state afresh and changes no flag, so it can be called repeatedly, and has to be called
// after a flag changes.
void MongodbSection::redraw() {
    const MongoSyncStatus status = sync().statusNotifier.value();
    QRgb tone = AppTheme::mutedText;
    std::string_view icon = "cloud_off";
    switch (status) {
        case MongoSyncStatus::disconnected: break;
        case MongoSyncStatus::connecting:
        case MongoSyncStatus::syncing: tone = AppTheme::primary; icon = "autorenew"; break;
        case MongoSyncStatus::connected: tone = AppTheme::success; icon = "check_circle"; break;
        case MongoSyncStatus::error: tone = AppTheme::failure; icon = "error_outline"; break;
        case MongoSyncStatus::reconnecting: tone = AppTheme::warning; icon = "autorenew"; break;
    }
    banner_->setText(AppTheme::iconText(icon) + "  " + bannerText());
    banner_->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 8px; padding: 10px; }")
                               .arg(QColor::fromRgb(tone).name()));

    form_->setTesting(testing_);
    form_->setBusy(busy_);
    resultBox_->setVisible(tested_ && !testing_);
    resultBox_->setText(AppTheme::iconText(testFailed_ ? "cancel" : "check_circle") + "  " + testMessage_);
    resultBox_->setStyleSheet(QStringLiteral("color: %1;").arg(
        QColor::fromRgb(testFailed_ ? AppTheme::failure : AppTheme::success).name()));

    // False during syncing as well, so new synchronisations and transfers are locked then, while
    // Déconnecter stays usable.
    const bool connected = status == MongoSyncStatus::connected;
    syncNow_->setEnabled(connected);
    fullSync_->setEnabled(connected);
    disconnect_->setEnabled(connected || status == MongoSyncStatus::syncing);
    // Either transfer locks both buttons: with pushing_ set, push_ reads "Transfert en cours..."
    // and pull_ keeps its usual label but is disabled.
    const bool transfers = connected && !pushing_ && !pulling_;
    push_->setEnabled(transfers);
    pull_->setEnabled(transfers);
    const QString local = QString::fromUtf8(kLocalDatabaseName);
    push_->setText(pushing_ ? QStringLiteral("Transfert en cours...") : "Transférer " + local + " → MongoDB");
    pull_->setText(pulling_ ? QStringLiteral("Récupération en cours...") : "Transférer MongoDB → " + local);
    const auto& last = sync().lastSyncNotifier.value();
    lastSync_->setVisible(last.has_value());
    if (last) lastSync_->setText("Dernière synchronisation : " + mongodbTime(*last, true));
}

}  // namespace tavrin::parametres
