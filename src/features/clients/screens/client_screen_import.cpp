// The directory's import of clients from a file and its export to a
// workbook: the file choices, the column mapping, the progress dialog and
// the result, around the work done on a worker.
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/import_column_mapping_dialog.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/clients/screens/client_export.h"
#include "features/clients/screens/client_import.h"
#include "features/clients/screens/client_screen.h"
#include "platform/dispatcher.h"
#include "platform/text.h"

namespace tavrin::clients {

// One import at a time with the run not heard back.
struct ClientScreenImportEnAttente {
    // The worker holds this for the whole of its executer call, so a second import on the same
    // object waits, then finds in run whatever the first one left there.
    std::mutex mutex;
    // Empty until an import leaves something in it. It belongs to the screen's shared object and
    // not to a single press, so what runClientImport writes through the pointer is still there at
    // the next press.
    std::optional<ClientImportEnAttente> run;
};

namespace {

constexpr const char* kCsiRefused = "Vous n'avez pas la permission d'effectuer cette action";

QString csiText(const std::string& s) { return QString::fromStdString(s); }

// Neither a click outside nor the back action closes it; the import does.
class CsiProgressDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // QDialog's own cancel paths end in reject(), so with an empty body none of them hides the
    // dialog. It has to be taken down with hide(), as closeImportProgressDialog does.
    void reject() override {}
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(e);
    }
    // An ignored close event leaves the window open, so calling close() on this dialog has no
    // effect either.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

// Runs on the UI thread only, since it touches widgets; the worker reaches it through the
// dispatcher. The label and value are kept even with no dialog open, which lets importClients set
// the first step before the dialog exists.
void ClientScreen::setImportProgress(const QString& label, double value) {
    importProgressLabel_ = label;
    importProgress_ = std::clamp(value, 0.0, 1.0);
    if (!importDialog_) return;
    if (auto* l = importDialog_->findChild<QLabel*>("importStep")) l->setText(importProgressLabel_);
    // The bar counts in thousandths and the label in whole percent: 0.256 puts the bar at 256 and
    // the text at 26%.
    if (auto* b = importDialog_->findChild<QProgressBar*>("importProgress"))
        b->setValue(static_cast<int>(std::lround(importProgress_ * 1000)));
    if (auto* p = importDialog_->findChild<QLabel*>("importPercent"))
        p->setText(QString::number(std::lround(std::clamp(importProgress_ * 100, 0.0, 100.0))) + "%");
}

void ClientScreen::showImportProgressDialog() {
    if (importDialog_) return;
    auto* d = new CsiProgressDialog(this);
    d->setObjectName("importProgressDialog");
    d->setModal(true);
    d->setWindowTitle("Import en cours");
    d->setWindowFlag(Qt::WindowCloseButtonHint, false);
    d->setMinimumWidth(360);
    auto* col = new QVBoxLayout(d);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    auto* title = new QLabel("Import en cours");
    title->setFont(AppTheme::textFont(16, QFont::DemiBold));
    col->addWidget(title);
    auto* step = new QLabel;
    // setImportProgress finds the label, the bar and the percentage by these object names. A name
    // changed here alone would stop that widget from updating, with no error, because a failed
    // lookup is skipped.
    step->setObjectName("importStep");
    col->addWidget(step);
    auto* bar = new QProgressBar;
    bar->setObjectName("importProgress");
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    col->addWidget(bar);
    auto* percent = new QLabel;
    percent->setObjectName("importPercent");
    percent->setAlignment(Qt::AlignRight);
    col->addWidget(percent);
    // The pointer must be set before the next call, which returns early without it; the stored
    // label and value then fill the widgets before the dialog is first seen.
    importDialog_ = d;
    setImportProgress(importProgressLabel_, importProgress_);
    // show() returns at once, unlike exec(), so importClients can go on to start the worker while
    // the modal dialog blocks input to the screen.
    d->show();
}

// Harmless when no dialog is open, so the error paths call it without knowing how far the import
// got.
void ClientScreen::closeImportProgressDialog() {
    if (!importDialog_) return;
    importDialog_->hide();
    importDialog_->deleteLater();
    // A progress message that arrives after this only updates the stored values, since
    // setImportProgress stops on a null pointer.
    importDialog_ = nullptr;
}

void ClientScreen::showImportDetails(const std::vector<std::string>& errors) {
    auto* d = new QDialog;
    d->setObjectName("importDetailsDialog");
    d->setWindowTitle(QString::fromUtf8("Détails de l'importation"));
    auto* col = new QVBoxLayout(d);
    auto* title = new QLabel(QString::fromUtf8("Détails de l'importation"));
    title->setFont(AppTheme::textFont(16, QFont::DemiBold));
    col->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    for (const auto& e : errors) {
        auto* l = new QLabel(QString::fromUtf8("• ") + csiText(e));
        l->setObjectName("importError");
        l->setWordWrap(true);
        lines->addWidget(l);
    }
    // Takes up the spare height so that a few short errors stay together at the top.
    lines->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("importDetailsOk");
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    col->addWidget(ok, 0, Qt::AlignRight);
    openDialog(d);
}

void ClientScreen::importClients() {
    // The right is checked where the import runs: a hidden button is no guard.
    if (!canImport_) {
        failure(kCsiRefused);
        return;
    }
    // The file and mapping dialogs run their own event loops, during which the screen can be
    // destroyed. This pointer then turns null, and it is tested after each of those steps before a
    // member is used again.
    QPointer<ClientScreen> self(this);
    try {
        std::optional<QString> chosen;
        if (services_.chooseImportFile) {
            chosen = services_.chooseImportFile();
        } else {
            const QString p = QFileDialog::getOpenFileName(this, "Importer", QString(), "Clients (*.xlsx *.csv)");
            // The file dialog returns an empty string on cancel; leaving chosen unset gives both
            // ways of choosing a file the same cancel result.
            if (!p.isEmpty()) chosen = p;
        }
        if (!chosen || !self) return;
        const std::filesystem::path path = chosen->toStdString();
        const ImportFilePreviewData preview = ImportFileReader::readHeadersAndPreview(path);
        if (!self) return;
        const auto fields = buildClientImportFields(champsPersonnalises_);
        const std::string fileName = path.filename().string();
        std::optional<ImportColumnMapping> mapping;
        if (services_.mapColumns) {
            mapping = services_.mapColumns(fields, preview, fileName);
        } else {
            mapping = ImportColumnMappingDialog::show(this, fields, preview.headers, fileName, preview.sampleRows,
                                                      "Correspondance des colonnes — Clients");
        }
        if (!mapping || !self) return;
        const ClientImportColumns columns = clientImportColumns(*mapping, preview.headers);
        const auto nonStockees = clientImportColonnesNonStockees(preview.headers);
        const auto ignorees = clientImportColonnesIgnorees(preview.headers, *mapping);

        setImportProgress("Lecture du fichier...", 0.02);
        showImportProgressDialog();

        // The groups, fields and user are copied here on the UI thread, so the worker reads none
        // of the screen's members. With no current user, the id and name keep their defaults.
        ClientImportContext ctx;
        ctx.groupes = groupes_;
        ctx.champs = champsPersonnalises_;
        if (currentUser_) {
            ctx.userId = currentUser_->id;
            ctx.userName = currentUser_->fullName();
        }
        // The worker uses this raw pointer, so the database must outlive the run even if the
        // screen does not.
        IsarDatabaseService* database = &db();
        // Called on the worker. The label is converted to its own QString before posting, because
        // the reference may be gone when the main thread handles it; the screen is tested there,
        // just before use.
        const auto progress = [self](const std::string& label, double value) {
            Dispatcher::main().post([self, label = csiText(label), value] {
                if (self) self->setImportProgress(label, value);
            });
        };
        // Made by the first import and reused by later ones. The worker holds its own share, so
        // the mutex and the pending run survive the screen.
        if (!importEnAttente_) importEnAttente_ = std::make_shared<ClientScreenImportEnAttente>();
        import_.start(
            [=, action = importAction_, enAttente = importEnAttente_]() mutable -> std::function<void()> {
                std::shared_ptr<ClientImportResult> result;
                try {
                    // Released on leaving the try block, so the lock is not held while the
                    // returned function updates the screen.
                    const std::lock_guard unSeul(enAttente->mutex);
                    action->executer(path.string(), {}, [&] {
                        result = std::make_shared<ClientImportResult>(
                            runClientImport(*database, std::move(ctx), columns, path, progress, &enAttente->run));
                    });
                } catch (const LanOperationAppliedOtherwise& e) {
                    // The file changed since a run whose answer was lost: that
                    // run's clients are the ones stored, which the list shows.
                    return [self, raison = QString::fromUtf8(e.what())] {
                        // The reason was copied into this function because the exception no longer
                        // exists when it runs.
                        if (!self) return;
                        self->closeImportProgressDialog();
                        self->loadData(true);
                        self->failure(QString::fromUtf8("Erreur lors de l'importation: ") + raison);
                    };
                }
                return [self, result, nonStockees, ignorees] {
                    if (!self) return;
                    self->setImportProgress(QString::fromUtf8("Import terminé"), 1.0);
                    self->closeImportProgressDialog();
                    // The groups made by the import join the list at once; the next import copies
                    // its known groups from there.
                    self->groupes_.insert(self->groupes_.end(), result->createdGroupes.begin(), result->createdGroupes.end());
                    self->loadData(true);
                    const std::size_t errors = result->errors.size();
                    const QString summary = csiText(clientImportSummary(result->imported, errors, nonStockees, ignorees));
                    // Shown as a failure only when nothing came in: 0 imported with 3 errors
                    // fails, while 2 imported with 3 errors is a success whose summary is given
                    // the error count.
                    if (errors > 0 && result->imported == 0)
                        self->failure(summary);
                    else
                        self->success(summary);
                    // One to five errors are listed one by one; from six on, only the summary is
                    // shown.
                    if (errors >= 1 && errors <= 5) self->showImportDetails(result->errors);
                };
            },
            [self](const QString& error) {
                if (!self) return;
                self->closeImportProgressDialog();
                self->failure(QString::fromUtf8("Erreur lors de l'importation: ") + error);
            });
    } catch (const std::exception& e) {
        // Reached when reading the file, mapping the columns or starting the worker throws on this
        // thread. If the screen was destroyed meanwhile, there is nothing left to close or to
        // report on.
        if (!self) return;
        closeImportProgressDialog();
        failure(QString::fromUtf8("Erreur lors de l'importation: ") + QString::fromUtf8(e.what()));
    }
}

void ClientScreen::exportClients() {
    if (!canExport_) {
        failure(kCsiRefused);
        return;
    }
    // The list as shown now; the filters may change while the file is written.
    std::vector<Client> list;
    const auto& shown = filteredClients();
    // With no client shown, the whole directory is exported: a search matching 0 of 40 clients
    // writes 40 rows. Otherwise the pointed-to clients are copied, so the worker owns its data
    // whatever happens to the screen's list.
    if (!shown.empty()) {
        list.reserve(shown.size());
        for (const Client* c : shown) list.push_back(*c);
    } else {
        list = clients();
    }
    // "Total Achats" is the figure the list shows (the client's sales and
    // invoices), not the running total stored on the record.
    for (Client& c : list) c.totalAchats = achats(c);
    const QString proposed = csiText(clientExportFileName(MongoSyncService::now()));
    std::optional<QString> chosen;
    if (services_.chooseExportPath) {
        chosen = services_.chooseExportPath(proposed);
    } else {
        const QString p = QFileDialog::getSaveFileName(this, "Enregistrer l'export", proposed, "Excel (*.xlsx)");
        if (!p.isEmpty()) chosen = p;
    }
    if (!chosen) return;
    const std::filesystem::path path = chosen->toStdString();
    // The amount format and the groups are read before the worker starts and passed by value, like
    // the list.
    const MontantFormat montant = AppConstants::montantFormat();
    const std::vector<Groupe> groupes = groupes_;
    QPointer<ClientScreen> self(this);
    // The file is written on a worker from the list as shown; the screen says
    // so and its export button waits until it is done.
    BusyPress::of(this)->run(
        [self, path, list = std::move(list), groupes, montant]() -> std::function<void()> {
            writeClientExport(path, list, groupes, montant);
            // Only the count goes back with the reply, so the list need not be copied into it.
            const std::size_t n = list.size();
            return [self, n] {
                if (self) self->success(QString::number(n) + QString::fromUtf8(" client(s) exporté(s) avec succès"));
            };
        },
        [self](const QString& error) {
            if (self) self->failure(QString::fromUtf8("Erreur lors de l'exportation: ") + error);
        },
        QString::fromUtf8("Exportation en cours..."), {exportBtn_});
}

}  // namespace tavrin::clients
