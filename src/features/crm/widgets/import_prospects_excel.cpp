/*
 * Lets the user choose a workbook, previews the prospects read from it and stores them as one
 * batch. A chosen path goes to a worker that reads and checks the file, then back to the dialog as
 * either a list or an error; confirming sends a copy of that list to a second worker, and the
 * service's list in memory grows once the store has succeeded. The file name, list, error and busy
 * flag are the whole state, and redraw derives the changing widgets from them, so a change to any
 * of these fields is followed by a redraw. Work that comes back late checks a QPointer before it
 * touches the dialog.
 */
#include "features/crm/widgets/import_prospects_excel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/crm/widgets/crm_screen_parts.h"
#include "core/widgets/message_bar.h"
#include "features/crm/services/prospect_import.h"
#include "features/crm/services/prospect_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/spreadsheet.h"

namespace tavrin::crm {

// road is the right checked before storing; without one it is the right to create a prospect. The
// constructor builds the widgets once and leaves the texts and visibility that depend on the state
// to redraw.
ImportProspectsExcel::ImportProspectsExcel(ProspectService& service, QWidget* parent, std::optional<CrmRight> road)
    : QDialog(parent),
      service_(service),
      road_(road.value_or(crmRightCreerProspect())),
      read_(std::make_unique<ventes::LatestLoad>(this)),
      // A store outlives a dialog closed meanwhile: its batch still joins the
      // opener's list, without a message.
      store_(std::make_unique<ventes::LatestLoad>(parent ? static_cast<QObject*>(parent) : this)) {
    setObjectName("importProspectsExcel");
    setWindowTitle(QStringLiteral("Importer depuis Excel"));
    setFixedWidth(600);
    setMaximumHeight(700);
    // The selector names this dialog, so the white background does not spill over to its child
    // widgets.
    setStyleSheet("QDialog#importProspectsExcel { background: white; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    QLayout* entete = crmDialogHeader(this, "upload_file", "#D1FAE5", "#10B981", QStringLiteral("Importer depuis Excel"),
                                      "importClose");
    entete->setContentsMargins(24, 18, 16, 8);
    racine->addLayout(entete);

    // Everything between the header and the buttons scrolls, so the buttons stay in reach when the
    // content is taller than the 700 px limit.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* v = new QVBoxLayout(corps);
    v->setContentsMargins(24, 4, 24, 12);
    v->setSpacing(12);

    auto* instructions = new QFrame;
    instructions->setObjectName("importInstructions");
    instructions->setStyleSheet("QFrame#importInstructions { background: #EFF6FF; border: 1px solid #BFDBFE; border-radius: 10px; }"
                                " QLabel { background: transparent; }");
    auto* iv = new QVBoxLayout(instructions);
    auto* ih = new QHBoxLayout;
    auto* ii = new QLabel(AppTheme::iconText("info"));
    ii->setFont(AppTheme::iconFont(18));
    ii->setStyleSheet("color: #3B82F6;");
    ih->addWidget(ii);
    auto* it = new QLabel(QStringLiteral("Format du fichier Excel"));
    it->setStyleSheet("font-weight: 700; color: #1E40AF;");
    ih->addWidget(it, 1);
    iv->addLayout(ih);
    iv->addWidget(new QLabel(QStringLiteral("Votre fichier Excel doit contenir les colonnes suivantes:")));
    // The headers wrap over several lines as small white labels.
    auto* grille = new QWidget;
    auto* gv = new QVBoxLayout(grille);
    gv->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* ligne = nullptr;
    // Width already used in the current row, each label counting 6 px more for the spacing.
    int largeur = 0;
    for (const auto& h : prospectImportHeaders()) {
        auto* l = new QLabel(QString::fromStdString(h));
        l->setStyleSheet("background: white; border: 1px solid #DBEAFE; border-radius: 4px; padding: 2px 6px; font-size: 11px;");
        const int w = l->sizeHint().width() + 6;
        // The first label opens a row, and so does one that would pass 520 px. Labels of 200, 180
        // and 170 px count as 206, 186 and 176: the first two make 392, the third would make 568
        // and starts the next row. A label wider than the limit gets a row to itself.
        if (!ligne || largeur + w > 520) {
            // A finished row ends with a stretch so that its labels stay packed to the left.
            if (ligne) ligne->addStretch();
            ligne = new QHBoxLayout;
            ligne->setSpacing(6);
            gv->addLayout(ligne);
            largeur = 0;
        }
        ligne->addWidget(l);
        largeur += w;
    }
    if (ligne) ligne->addStretch();
    iv->addWidget(grille);
    auto* note = new QLabel(QStringLiteral("Note: Les colonnes marquées d'un * sont obligatoires."));
    note->setStyleSheet("color: #6B7280; font-style: italic;");
    iv->addWidget(note);
    v->addWidget(instructions);

    // Border, glyph, file name and button text are left unset here, since they differ before and
    // after a file is chosen.
    fileBox_ = new QFrame;
    fileBox_->setObjectName("importFileBox");
    auto* fv = new QVBoxLayout(fileBox_);
    fv->setContentsMargins(16, 16, 16, 16);
    fileIcon_ = new QLabel;
    fileIcon_->setFont(AppTheme::iconFont(48));
    fileIcon_->setAlignment(Qt::AlignCenter);
    fv->addWidget(fileIcon_, 0, Qt::AlignHCenter);
    fileLabel_ = new QLabel;
    fileLabel_->setObjectName("importFileName");
    fileLabel_->setAlignment(Qt::AlignCenter);
    fv->addWidget(fileLabel_, 0, Qt::AlignHCenter);
    fileButton_ = new QPushButton(AppTheme::icon("folder_open", QColor(0x10, 0xB9, 0x81), 18), QString());
    fileButton_->setObjectName("importChooseFile");
    connect(fileButton_, &QPushButton::clicked, this, [this] { pickFile(); });
    fv->addWidget(fileButton_, 0, Qt::AlignHCenter);
    v->addWidget(fileBox_);

    errorBox_ = new QFrame;
    errorBox_->setObjectName("importErrorBox");
    errorBox_->setStyleSheet("QFrame#importErrorBox { background: #FEF2F2; border: 1px solid #FECACA; border-radius: 10px; }"
                             " QLabel { background: transparent; color: #B91C1C; }");
    auto* eh = new QHBoxLayout(errorBox_);
    auto* ei = new QLabel(AppTheme::iconText("error"));
    ei->setFont(AppTheme::iconFont(18));
    eh->addWidget(ei, 0, Qt::AlignTop);
    errorLabel_ = new QLabel;
    errorLabel_->setObjectName("importError");
    errorLabel_->setWordWrap(true);
    eh->addWidget(errorLabel_, 1);
    v->addWidget(errorBox_);

    previewBox_ = new QFrame;
    previewBox_->setObjectName("importPreview");
    previewBox_->setStyleSheet("QFrame#importPreview { background: #ECFDF5; border: 1px solid #A7F3D0; border-radius: 10px; }"
                               " QLabel { background: transparent; }");
    auto* pv = new QVBoxLayout(previewBox_);
    auto* ph = new QHBoxLayout;
    auto* pi = new QLabel(AppTheme::iconText("preview"));
    pi->setFont(AppTheme::iconFont(18));
    pi->setStyleSheet("color: #10B981;");
    ph->addWidget(pi);
    auto* pt = new QLabel(QStringLiteral("Aperçu"));
    pt->setStyleSheet("font-weight: 700;");
    ph->addWidget(pt, 1);
    previewCount_ = new QLabel;
    previewCount_->setObjectName("importPreviewCount");
    previewCount_->setStyleSheet("color: #047857; font-weight: 600;");
    ph->addWidget(previewCount_);
    pv->addLayout(ph);
    pv->addWidget(new QLabel(QStringLiteral("Les prospects suivants seront importés:")));
    // The preview lines have a container of their own, so redraw can empty its layout without
    // touching the title or the count.
    auto* lignes = new QWidget;
    lignes->setMaximumHeight(200);
    previewLines_ = new QVBoxLayout(lignes);
    previewLines_->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(lignes);
    previewMore_ = new QLabel;
    previewMore_->setObjectName("importPreviewMore");
    previewMore_->setStyleSheet("color: #6B7280; font-style: italic;");
    pv->addWidget(previewMore_);
    v->addWidget(previewBox_);
    v->addStretch();
    scroll->setWidget(corps);
    racine->addWidget(scroll, 1);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(24, 8, 24, 18);
    pied->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annuler"));
    cancel_->setObjectName("importCancel");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(cancel_);
    import_ = new QPushButton(QStringLiteral("Importer"));
    import_->setObjectName("importConfirm");
    import_->setStyleSheet("QPushButton { background: #10B981; color: white; border-radius: 8px; padding: 8px 20px; }"
                           "QPushButton:disabled { background: #A7F3D0; }");
    connect(import_, &QPushButton::clicked, this, [this] { importProspects(); });
    pied->addWidget(import_);
    racine->addLayout(pied);
    resize(600, 640);
    // Comes last because redraw uses the widget pointers set above, which are null until then.
    redraw();
}

// Defined here because the header only declares LatestLoad, and unique_ptr needs the complete type
// to delete it.
ImportProspectsExcel::~ImportProspectsExcel() = default;

QString ImportProspectsExcel::errorText() const { return error_.value_or(QString()); }

// The earlier list and error go before the chooser opens, so a cancelled choice leaves nothing to
// import.
void ImportProspectsExcel::pickFile() {
    error_.reset();
    prospects_.reset();
    redraw();
    QPointer<ImportProspectsExcel> moi(this);
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choisir un fichier"), QString(),
                                                      QStringLiteral("Fichiers Excel (*.xlsx *.xls *.csv)"));
    // The chooser runs its own event loop, during which this dialog can be destroyed; moi is
    // tested before any member is used. An empty path means the user cancelled.
    if (!moi || path.isEmpty()) return;
    parseFile(path);
}

// Ends with either prospects_ or error_ set, not both. Clearing the two first keeps the preview of
// an earlier file from being imported while the new one is read.
void ImportProspectsExcel::parseFile(const QString& path) {
    error_.reset();
    prospects_.reset();
    filePath_ = path;
    fileName_ = QFileInfo(path).fileName();
    busy_ = true;
    redraw();
    // The worker gets copies and a plain pointer to the service instead of reading the dialog's
    // fields. The service therefore has to outlive a read that is still running.
    const std::string chemin = path.toStdString();
    ProspectService* service = &service_;
    QPointer<ImportProspectsExcel> moi(this);
    read_->start(
        [chemin, service, moi]() -> std::function<void()> {
            std::vector<xlsx::Sheet> sheets;
            std::optional<QString> erreur;
            // A failure to open or decode the file becomes erreur here; an exception from the
            // later steps reaches the error function at the end, which gives it the same opening
            // words.
            try {
                sheets = xlsx::read(chemin);
            } catch (const std::exception& e) {
                erreur = QStringLiteral("Erreur lors de la lecture du fichier: ") + QString::fromUtf8(e.what());
            }
            std::vector<Prospect> lus;
            std::vector<std::string> refus;
            if (!erreur)
                lus = prospectsFromSheets(sheets, [service] { return service->generateNewId(); }, DateTime::now(), &refus);
            if (!erreur && !refus.empty()) {
                // The file is corrected and chosen again: nothing of it is imported meanwhile.
                QString dit;
                // The separator goes before each refusal except the first, so two refusals read as
                // two lines with no blank line above them.
                for (const auto& r : refus) dit += (dit.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(r);
                erreur = dit;
            }
            // Runs back on the dialog's side, where widgets may be touched. It is mutable so that
            // the list can be moved into prospects_ rather than copied again.
            return [moi, erreur, lus = std::move(lus)]() mutable {
                if (!moi) return;
                moi->busy_ = false;
                if (erreur)
                    moi->error_ = erreur;
                else if (lus.empty())
                    moi->error_ = QString::fromUtf8(kProspectImportAucun);
                else
                    moi->prospects_ = std::move(lus);
                moi->redraw();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            moi->busy_ = false;
            moi->error_ = QStringLiteral("Erreur lors de la lecture du fichier: ") + e;
            moi->redraw();
        });
}

// The method is public, so it repeats the conditions that redraw uses to enable the button. The
// busy test also keeps a second call from storing the same batch twice while the first is running.
void ImportProspectsExcel::importProspects() {
    if (busy_ || !prospects_ || prospects_->empty()) return;
    try {
        // Checked before any worker starts: a refusal is shown at once, nothing is stored and the
        // preview stays.
        service_.checkRight(road_);
    } catch (const std::exception& e) {
        error_ = QStringLiteral("Erreur lors de l'import: ") + QString::fromUtf8(e.what());
        redraw();
        return;
    }
    busy_ = true;
    redraw();
    // A copy, so that prospects_ is still there for another try if the store fails, and the worker
    // does not share a list the dialog may clear.
    const std::vector<Prospect> lot = *prospects_;
    ProspectService* service = &service_;
    QPointer<ImportProspectsExcel> moi(this);
    store_->start(
        [service, lot, moi]() -> std::function<void()> {
            // If this throws, the closure below is never made, so the list in memory does not gain
            // prospects that were not stored.
            service->storeProspects(lot);
            return [service, lot, moi] {
                // Comes before the test of moi because the batch is already stored and the
                // service's list has to show it even when the dialog is gone.
                service->appendProspects(lot);
                if (!moi) return;
                // Read before accept(), whose end may lead the owner to delete the dialog; after
                // that call the code uses only its own copies.
                QWidget* opener = moi->parentWidget();
                moi->busy_ = false;
                moi->accept();
                if (opener)
                    showMessage(opener, QString::number(lot.size()) + QStringLiteral(" prospect(s) importé(s) avec succès"),
                                MessageKind::success);
            };
        },
        [moi](const QString& e) {
            // prospects_ is left alone, so clearing busy_ makes the import button usable again for
            // the same batch.
            if (!moi) return;
            moi->busy_ = false;
            moi->error_ = QStringLiteral("Erreur lors de l'import: ") + e;
            moi->redraw();
        });
}

// Computes the look from the state alone, so it can be called at any time after construction and
// as often as needed.
void ImportProspectsExcel::redraw() {
    const bool choisi = fileName_.has_value();
    fileBox_->setStyleSheet(QStringLiteral("QFrame#importFileBox { border: 2px %1 %2; border-radius: 12px; background: white; }"
                                           " QLabel { background: transparent; }")
                                .arg(choisi ? "solid" : "dashed", choisi ? "#10B981" : "#D1D5DB"));
    fileIcon_->setText(AppTheme::iconText(choisi ? "check_circle" : "cloud_upload"));
    fileIcon_->setStyleSheet(choisi ? "color: #10B981;" : "color: #9CA3AF;");
    fileLabel_->setText(choisi ? *fileName_ : QStringLiteral("Aucun fichier sélectionné"));
    fileLabel_->setStyleSheet(choisi ? "color: #10B981; font-weight: 600;" : "color: #6B7280;");
    fileButton_->setText(choisi ? QStringLiteral("Changer de fichier") : QStringLiteral("Choisir un fichier"));
    fileButton_->setEnabled(!busy_);
    errorBox_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    previewBox_->setVisible(prospects_.has_value());
    // takeAt hands over the layout item, which must be deleted here, but not the label it points
    // to. That label goes through deleteLater and so lives until the event loop runs again.
    while (QLayoutItem* item = previewLines_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Without a list the count and the "more" line keep their old texts, unseen inside the hidden
    // box.
    if (prospects_) {
        previewCount_->setText(QString::number(prospects_->size()) + QStringLiteral(" prospect(s) trouvé(s)"));
        // At most five lines are shown. Twelve prospects give five lines and "Et 7 autre(s)...";
        // exactly five give no extra line.
        for (std::size_t i = 0; i < prospects_->size() && i < 5; ++i) {
            const Prospect& p = (*prospects_)[i];
            auto* l = new QLabel(QStringLiteral("👤 ") + QString::fromStdString(p.prenom + " " + p.nom + " - " + p.entreprise));
            l->setObjectName("importPreviewLine");
            previewLines_->addWidget(l);
        }
        previewMore_->setVisible(prospects_->size() > 5);
        previewMore_->setText(prospects_->size() > 5
                                  ? QStringLiteral("Et ") + QString::number(prospects_->size() - 5) + QStringLiteral(" autre(s)...")
                                  : QString());
    }
    cancel_->setEnabled(!busy_);
    // The same conditions as the guard in importProspects; the two have to change together.
    import_->setEnabled(!busy_ && prospects_ && !prospects_->empty());
    import_->setText(busy_ ? QStringLiteral("…") : QStringLiteral("Importer"));
}

}  // namespace tavrin::crm
