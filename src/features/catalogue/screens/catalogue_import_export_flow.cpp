/*
 * Walks the user through writing the catalogue to a CSV or XLSX file and through reading one back
 * in, as two entry points sharing the rights, the callbacks and the screen pointer. Both ask their
 * questions on the main thread, then hand the database work to a worker through
 * horsDuFilGraphique. An import's worker posts its progress back to the main thread, where
 * setImportProgress stores it and a signal redraws the progress dialog. Cancelling the file,
 * format or mapping dialog ends the run without a message, while a caught std::exception becomes
 * an error message.
 */
#include "features/catalogue/screens/catalogue_import_export_flow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/import_column_mapping_dialog.h"
#include "features/catalogue/services/catalogue_csv_service.h"
#include "features/catalogue/services/catalogue_export_xlsx_service.h"
#include "features/catalogue/services/catalogue_xlsx_import_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "platform/csv.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

// A dialog that neither a tap outside nor the back action closes.
class ImportProgressDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // QDialog's own Escape and close handling both end in reject(), so doing nothing here keeps
    // the dialog up. hide() does not pass through it, which is how the flow still takes the dialog
    // down.
    void reject() override {}
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return;
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// Runs work on a thread of its own while the main thread keeps handling
// events (the import's progress among them), and answers its result or
// throws its error.
template <typename Resultat>
Resultat horsDuFilGraphique(const std::function<Resultat()>& work) {
    // Resultat must be default constructible and assignable. The worker writes out and erreur
    // without a lock because this thread reads them after join(), which orders the writes before
    // the reads.
    Resultat out;
    std::optional<std::string> erreur;
    QEventLoop attente;
    // Should the loop end early for another reason, this function may return before the posted
    // quit runs; the quit then finds null instead of a destroyed loop.
    QPointer<QEventLoop> garde(&attente);
    std::thread travail([&, garde] {
        try {
            out = work();
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the program through
            // std::terminate. Just the text crosses over: the caller gets a std::runtime_error,
            // whatever the type was.
            erreur = e.what();
        } catch (...) {
            erreur = "erreur inconnue";
        }
        // Posted to the application object, so the quit runs on the main thread. Work that ends
        // before exec() starts does not lose it, as the call stays queued until events are
        // handled. Progress posted earlier by the same thread to the same object is delivered
        // first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [garde] {
                if (garde) garde->quit();
            },
            Qt::QueuedConnection);
    });
    attente.exec();
    // Must come before the return or the throw: the thread uses work and the locals by reference,
    // and destroying a joinable std::thread terminates the program.
    travail.join();
    if (erreur) throw std::runtime_error(*erreur);
    return out;
}

// Answers "csv" or "xlsx", which the export also uses as the file's extension. Dismissing the
// dialog leaves choix empty, and the caller takes that as a cancel.
std::optional<QString> chooseExportFormat(QWidget* parent) {
    QDialog d(parent);
    d.setObjectName("formatExportDialog");
    d.setWindowTitle(QString::fromUtf8("Format d'export"));
    auto* col = new QVBoxLayout(&d);
    auto* titre = new QLabel(QString::fromUtf8("Format d'export"));
    titre->setFont(AppTheme::textFont(16, QFont::DemiBold));
    col->addWidget(titre);
    std::optional<QString> choix;
    for (const auto& [nom, texte, icone, valeur] :
         {std::tuple{"formatCsv", "CSV", "table_chart", "csv"},
          std::tuple{"formatXlsx", "Excel (XLSX)", "grid_on", "xlsx"}}) {
        auto* b = new QPushButton(AppTheme::icon(icone, QColor(AppTheme::primary), 20), QString::fromUtf8(texte));
        b->setObjectName(nom);
        b->setProperty("variant", "text");
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &choix, v = QString(valeur)] {
            choix = v;
            d.accept();
        });
        col->addWidget(b);
    }
    d.exec();
    return choix;
}

}  // namespace

// Fills in the dialogs the screen left unset. The screen becomes the QObject parent and so deletes
// the flow. database, entrepots and emplacements have no fallback and must be given, while session
// may be null.
CatalogueImportExportFlow::CatalogueImportExportFlow(QWidget* screen, Options options)
    : QObject(screen), screen_(screen), options_(std::move(options)) {
    if (!options_.saveFile) {
        options_.saveFile = [this](const QString& suggested, const QString& ext) -> std::optional<QString> {
            const QString p = QFileDialog::getSaveFileName(screen_, QString::fromUtf8("Exporter le catalogue"),
                                                           suggested, ext.toUpper() + " (*." + ext + ")");
            if (p.isEmpty()) return std::nullopt;
            return p;
        };
    }
    if (!options_.openFile) {
        options_.openFile = [this]() -> std::optional<QString> {
            const QString p = QFileDialog::getOpenFileName(screen_, QString(), QString(),
                                                           "Catalogue (*.csv *.xlsx *.xls)");
            if (p.isEmpty()) return std::nullopt;
            return p;
        };
    }
    if (!options_.mapColumns) {
        options_.mapColumns = [](QWidget* context, const ImportFilePreviewData& preview, const std::string& name) {
            return ImportColumnMappingDialog::show(context, catalogueImportFields(), preview.headers, name,
                                                   preview.sampleRows, kMappingTitle);
        };
    }
}

void CatalogueImportExportFlow::message(const QString& text, bool isError) const {
    if (screen_ && options_.showSnackBar) options_.showSnackBar(text, isError);
}

// Builds the whole file in memory before asking where to save it. A failing build therefore never
// opens the save dialog, and a cancelled save drops the bytes without touching the disk.
void CatalogueImportExportFlow::exportCatalogue() {
    if (!canExport_) {
        message(QString::fromUtf8("Vous n'avez pas le droit d'exporter le catalogue"), true);
        return;
    }
    const auto busy = [this](bool on) {
        if (screen_ && options_.setExporting) options_.setExporting(on);
    };
    busy(true);
    // Lifts the overlay on cancels and errors too. Declared outside the try, it is destroyed after
    // the message of success or failure has been sent.
    struct Fin {
        std::function<void()> f;
        ~Fin() { f(); }
    } fin{[&] { busy(false); }};
    try {
        const auto format = chooseExportFormat(screen_);
        if (!format) return;
        // The catalogue is read (from the server, on a client machine) on a
        // thread of its own while the window keeps drawing.
        IsarDatabaseService* db = options_.database;
        const bool xlsx = *format == "xlsx";
        const std::string bytes = horsDuFilGraphique<std::string>([db, xlsx] {
            if (!xlsx) return CatalogueCsvService(*db).buildCsvContent();
            const auto b = CatalogueExportXlsxService(*db).buildXlsxBytes();
            // A workbook without bytes is no export: never reported as done.
            if (!b) throw std::runtime_error("le classeur produit est vide");
            return *b;
        });
        const QString nom = "catalogue_" + QString::number(MongoSyncService::now().millisecondsSinceEpoch()) + "." +
                            *format;
        const auto chemin = options_.saveFile(nom, *format);
        if (!chemin) return;
        csv::writeFileBytes(chemin->toStdString(), bytes);
        message(QString::fromUtf8("Catalogue exporté avec succès"), false);
    } catch (const std::exception& e) {
        message(QString::fromUtf8("Erreur lors de l'export: ") + QString::fromStdString(e.what()), true);
    }
}

// Asks for the file, the column mapping and the stock destination first, then imports on the
// worker and reports. Leaving the destination dialog is no cancel: the import goes on without a
// location.
void CatalogueImportExportFlow::importCatalogue() {
    if (!canImport_) {
        message(QString::fromUtf8("Vous n'avez pas le droit d'importer le catalogue"), true);
        return;
    }
    // Takes the progress dialog down on returns and errors alike, and does nothing if it was never
    // shown. It outlives the try block, so the dialog is still up while the result message and the
    // reload run.
    struct Fin {
        CatalogueImportExportFlow* self;
        ~Fin() {
            if (self->screen_) self->closeImportProgressDialog();
        }
    } fin{this};
    try {
        const auto fichier = options_.openFile();
        if (!fichier) return;
        const std::filesystem::path chemin = fichier->toStdString();
        const std::string nom = chemin.filename().string();
        // Serves the extension test alone, so CATALOGUE.CSV counts as .csv; the file itself is
        // opened through chemin, in its own case.
        const std::string bas = text::toLower(chemin.string());

        const ImportFilePreviewData apercu = ImportFileReader::readHeadersAndPreview(chemin);
        if (!screen_) return;
        if (apercu.headers.empty()) {
            message(QString::fromUtf8("Impossible de lire les colonnes du fichier"), true);
            return;
        }
        const auto mapping = options_.mapColumns(screen_, apercu, nom);
        if (!mapping || !screen_) return;
        const auto destination = askStockDestination();
        if (!screen_) return;

        // Tested after the questions, so a .txt file with readable columns is mapped first and
        // refused here. csvFichier also picks the service below: .xlsx and .xls share the workbook
        // import.
        const bool csvFichier = bas.ends_with(".csv");
        if (!csvFichier && !bas.ends_with(".xlsx") && !bas.ends_with(".xls")) {
            message(QString::fromUtf8("Format de fichier non supporte"), true);
            return;
        }
        // Set before the dialog exists, so that it opens on this run's step and not on what an
        // earlier import left in progress_ and step_.
        setImportProgress(0.01, QString::fromUtf8("Preparation de l'import..."));
        showImportProgressDialog();

        // What the worker needs from the main thread, taken here.
        const CatalogueImportContexte contexte = CatalogueImportContexte::courant();
        const std::optional<std::string> emplacementId =
            destination ? std::optional(destination->emplacementId) : std::nullopt;
        IsarDatabaseService* db = options_.database;
        QPointer<CatalogueImportExportFlow> self(this);
        // Called from the worker, so it changes nothing itself: it copies the value and the text
        // into a call queued for the main thread, and self is tested there.
        const CatalogueImportProgress progression = [self](double f, const std::string& texte) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, f, t = QString::fromStdString(texte)] {
                    if (self) self->setImportProgress(f, t);
                },
                Qt::QueuedConnection);
        };
        const Json r = horsDuFilGraphique<Json>([=, mapping = *mapping] {
            return csvFichier ? CatalogueCsvService(*db).importCatalogueFromPath(chemin, mapping, progression,
                                                                                 emplacementId, contexte)
                              : CatalogueXlsxImportService(*db).importCatalogueFromXlsxPath(chemin, mapping, progression,
                                                                                          emplacementId, contexte);
        });
        // The progress posted last arrives before the end.
        QCoreApplication::processEvents();
        if (!screen_) return;
        // A result without "success" counts as a failure. Rows in error do not: one good and one
        // refused row still report "1 crees, 0 modifies, 1 erreurs" as a success, and the causes
        // go to the console.
        if (r.value("success", false)) {
            const auto messages = r.value("errorMessages", Json::array());
            if (messages.is_array() && !messages.empty()) {
                std::cout << "[Catalogue Import] " << messages.size() << " erreur(s) detectee(s)" << std::endl;
                for (const auto& m : messages) std::cout << "[Catalogue Import] " << m.get<std::string>() << std::endl;
            }
            message(QString::fromUtf8("Import reussi: ") + QString::fromStdString(r.value("imported", Json(0)).dump()) +
                        " crees, " + QString::fromStdString(r.value("updated", Json(0)).dump()) + " modifies, " +
                        QString::fromStdString(r.value("errors", Json(0)).dump()) + " erreurs",
                    false);
            if (options_.reload) options_.reload();
        } else {
            message(r.contains("message") ? QString::fromStdString(r["message"].get<std::string>())
                                          : QString::fromUtf8("Erreur lors de l'import"),
                    true);
        }
    } catch (const std::exception& e) {
        message(QString::fromUtf8("Erreur lors de l'import: ") + QString::fromStdString(e.what()), true);
    }
}

std::vector<stocks::Emplacement> CatalogueImportExportFlow::leafEmplacements(const std::string& entrepotId) const {
    return options_.emplacements->getEmplacementsRecevables(entrepotId);
}

std::optional<CatalogueImportExportFlow::StockDestination> CatalogueImportExportFlow::askStockDestination() {
    options_.entrepots->initialize();
    options_.emplacements->initialize();
    const auto entrepots = options_.entrepots->entrepotsActifs();
    if (entrepots.empty() || !screen_) return std::nullopt;
    // The first warehouse stays selected when there is no session, no active location, or its
    // warehouse is not listed. With W1 and W2 listed and an active location in W2, preselection
    // becomes 1.
    std::size_t preselection = 0;
    if (options_.session) {
        if (const auto& actif = options_.session->emplacementActif()) {
            for (std::size_t i = 0; i < entrepots.size(); ++i)
                if (entrepots[i].id == actif->entrepotId) preselection = i;
        }
    }

    QDialog d(screen_);
    d.setObjectName("destinationStockDialog");
    d.setFixedWidth(480);
    d.setWindowTitle(QString::fromUtf8("Destination du stock"));
    auto* col = new QVBoxLayout(&d);
    auto* tete = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText("warehouse"));
    icone->setFont(AppTheme::iconFont(28));
    icone->setStyleSheet(QString("color: %1;").arg(QColor(AppTheme::primary).name()));
    tete->addWidget(icone);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel(QString::fromUtf8("Destination du stock"));
    titre->setFont(AppTheme::textFont(16, QFont::DemiBold));
    titres->addWidget(titre);
    titres->addWidget(new QLabel(QString::fromUtf8("Où affecter le stock importé ?")));
    tete->addLayout(titres, 1);
    col->addLayout(tete);
    col->addWidget(new QLabel(QString::fromUtf8("Entrepôt")));
    auto* choixEntrepot = new QComboBox;
    choixEntrepot->setObjectName("entrepot");
    for (const auto& e : entrepots) choixEntrepot->addItem(QString::fromStdString(e.nom), QString::fromStdString(e.id));
    col->addWidget(choixEntrepot);
    auto* labelEmplacement = new QLabel(QString::fromUtf8("Emplacement"));
    labelEmplacement->setObjectName("emplacementLabel");
    col->addWidget(labelEmplacement);
    auto* choixEmplacement = new QComboBox;
    choixEmplacement->setObjectName("emplacement");
    col->addWidget(choixEmplacement);
    auto* info = new QLabel(QString::fromUtf8(
        "Les articles avec un stock > 0 dans le fichier seront affectés à cet emplacement. "
        "Les articles sans stock ne sont pas concernés."));
    info->setWordWrap(true);
    info->setStyleSheet("color: #6B6B6B;");
    col->addWidget(info);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* ignorer = new QPushButton(QString::fromUtf8("Ignorer le stock"));
    ignorer->setObjectName("ignorerStock");
    ignorer->setProperty("variant", "text");
    auto* confirmer = new QPushButton(QString::fromUtf8("Confirmer"));
    confirmer->setObjectName("confirmerDestination");
    boutons->addWidget(ignorer);
    boutons->addWidget(confirmer);
    col->addLayout(boutons);

    // Rebuilds the locations for the chosen warehouse; without clear() the previous ones would
    // stay on offer. With no leaf, the list and its label are hidden and Confirmer is disabled,
    // which keeps an empty emplacementId out of the answer.
    const auto remplir = [&, this] {
        choixEmplacement->clear();
        const std::string entrepotId = choixEntrepot->currentData().toString().toStdString();
        for (const auto& e : leafEmplacements(entrepotId))
            choixEmplacement->addItem(QString::fromStdString(options_.emplacements->getBreadcrumb(e.id)),
                                      QString::fromStdString(e.id));
        const bool feuilles = choixEmplacement->count() > 0;
        choixEmplacement->setVisible(feuilles);
        labelEmplacement->setVisible(feuilles);
        confirmer->setEnabled(feuilles && choixEntrepot->currentIndex() >= 0);
    };
    // Index 0 may already be current, and the signal is connected later, so no signal can be
    // counted on here; the first fill is an explicit call.
    choixEntrepot->setCurrentIndex(static_cast<int>(preselection));
    remplir();
    QObject::connect(choixEntrepot, &QComboBox::currentIndexChanged, &d, [&](int) { remplir(); });

    std::optional<StockDestination> reponse;
    QObject::connect(ignorer, &QPushButton::clicked, &d, [&] { d.reject(); });
    // Reads the boxes at the click, before they die with d. emplacementNom receives the breadcrumb
    // shown in the list, such as "Allée 10 → Bac 2", not the location's own name.
    QObject::connect(confirmer, &QPushButton::clicked, &d, [&] {
        reponse = StockDestination{
            .emplacementId = choixEmplacement->currentData().toString().toStdString(),
            .emplacementNom = choixEmplacement->currentText().toStdString(),
            .entrepotId = choixEntrepot->currentData().toString().toStdString(),
        };
        d.accept();
    });
    d.exec();
    return reponse;
}

// Stores both values before emitting, so a slot sees a matching pair. Must run on the main thread,
// since the connected slot writes to widgets. Values out of range are clamped: 1.2 becomes 1.0.
void CatalogueImportExportFlow::setImportProgress(double value, const QString& step) {
    progress_ = std::clamp(value, 0.0, 1.0);
    step_ = step;
    emit importProgressChanged();
}

void CatalogueImportExportFlow::showImportProgressDialog() {
    if (progressDialog_ || !screen_) return;
    auto* d = new ImportProgressDialog(screen_);
    d->setObjectName("importProgressDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    d->setWindowTitle(QString::fromUtf8("Import en cours"));
    d->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* col = new QVBoxLayout(d);
    auto* titre = new QLabel(QString::fromUtf8("Import en cours"));
    titre->setFont(AppTheme::textFont(16, QFont::DemiBold));
    col->addWidget(titre);
    auto* etape = new QLabel;
    etape->setObjectName("importStep");
    col->addWidget(etape);
    auto* barre = new QProgressBar;
    barre->setObjectName("importProgress");
    barre->setRange(0, 1000);
    barre->setTextVisible(false);
    col->addWidget(barre);
    auto* pourcent = new QLabel;
    pourcent->setObjectName("importPercent");
    col->addWidget(pourcent);
    // The bar counts in thousandths and the label in whole percent: 0.456 gives 456 on the bar and
    // "46%" beneath it.
    const auto suivre = [this, etape, barre, pourcent] {
        etape->setText(step_);
        barre->setValue(static_cast<int>(std::lround(progress_ * 1000)));
        pourcent->setText(QString::number(std::lround(std::clamp(progress_ * 100, 0.0, 100.0))) + "%");
    };
    // The current step was signalled before this dialog was connected, so it is drawn once by
    // hand.
    suivre();
    connect(this, &CatalogueImportExportFlow::importProgressChanged, d, suivre);
    progressDialog_ = d;
    d->show();
}

void CatalogueImportExportFlow::closeImportProgressDialog() {
    if (!progressDialog_) return;
    // The dialog refuses the user's close; the flow deletes it.
    progressDialog_->hide();
    progressDialog_->deleteLater();
    // Cleared at once because deleteLater() waits for the event loop: until then
    // showImportProgressDialog would find the old pointer set and open nothing for a new import.
    progressDialog_ = nullptr;
}

}  // namespace tavrin::catalogue
