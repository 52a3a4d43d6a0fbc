/*
 * Builds the form for a family and turns its fields into the record that gets written. The
 * constructor fills the fields from famille_, the copy that was opened, or starts a blank, active
 * one; the same optional later decides in save() which values are kept and which are generated.
 * save() and deleteRecord() leave stamping, confirming and writing to shared helpers, and their
 * outcome lands in saved_ and deleted_ for the caller to read.
 */
#include "features/catalogue/widgets/famille_form_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/repository/data_repository_catalogue.h"
#include "core/repository/data_repository_core.h"
#include "core/theme/app_theme.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

QLabel* familleHeading(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(13, QFont::DemiBold));
    l->setStyleSheet("color: #3A3A3A;");
    return l;
}

}  // namespace

// The base frame is built before famille_, so its title and id still read the parameter, which is
// moved from only afterwards; the body has to use famille_.
FamilleFormDialog::FamilleFormDialog(QWidget* parent, std::optional<Famille> famille, CatalogueFormServices services)
    : CatalogueFormDialog(Frame{.icon = "library_books",
                                .title = famille ? QString("Modifier la famille") : QString("Créer une famille"),
                                .recordId = famille ? std::optional(famille->id) : std::nullopt,
                                .widthShare = 0.6,
                                .maxWidth = 600,
                                .heightShare = 0.8,
                                .right = kGererFamilles,
                                .spinnerWhileSaving = false},
                          services, parent),
      famille_(std::move(famille)) {
    setObjectName("familleFormDialog");
    // Appended, because setStyleSheet replaces the whole sheet and would drop what the dialog
    // already carries.
    setStyleSheet(styleSheet() + kCatalogueFieldStyle);
    form()->setSpacing(8);
    form()->addWidget(familleHeading("Nom de la famille"));
    nom_ = new QLineEdit;
    nom_->setObjectName("nomField");
    nom_->setValidator(new UpperCaseValidator(nom_));
    if (famille_) nom_->setText(QString::fromStdString(famille_->nom));
    form()->addWidget(nom_);
    nomError_ = new QLabel("Le nom est requis");
    nomError_->setObjectName("nomError");
    nomError_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(QColor(palette::red).name()));
    nomError_->hide();
    form()->addWidget(nomError_);
    form()->addSpacing(8);
    form()->addWidget(familleHeading("Description"));
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionField");
    if (famille_ && famille_->description) description_->setPlainText(QString::fromStdString(*famille_->description));
    const int line = description_->fontMetrics().lineSpacing();
    // Keeps the box between three and five text lines, plus 24 px: with 16 px lines, from 72 to
    // 104 px.
    description_->setMinimumHeight(3 * line + 24);
    description_->setMaximumHeight(5 * line + 24);
    form()->addWidget(description_);
    form()->addSpacing(8);
    actif_ = new QCheckBox("Actif");
    actif_->setObjectName("actifSwitch");
    actif_->setChecked(famille_ ? famille_->actif : true);
    form()->addWidget(actif_);
    form()->addStretch(1);
    resize(width(), std::min(480, maximumHeight()));
}

void FamilleFormDialog::save() {
    if (isSaving()) return;
    if (nom_->text().isEmpty()) {
        nomError_->show();
        nom_->setFocus();
        return;
    }
    nomError_->hide();
    const std::optional<users::User> user = actingUser();
    if (!user) return;
    const DateTime now = DateTime::now();
    // An edit starts from the opened copy, so that what the dialog does not
    // show (the image) is no change of the user's.
    Famille f = famille_ ? *famille_ : Famille{};
    f.id = famille_ ? famille_->id : DataRepositoryCore::generateId("fam");
    // Derived from the name at creation only; renaming a family leaves its code unchanged.
    f.code = famille_ ? famille_->code : codeFromName(nom_->text().toStdString());
    f.nom = text::trim(nom_->text().toStdString());
    const std::string description = description_->toPlainText().toStdString();
    // f may still hold the old description, so without this reset an emptied field would bring the
    // former text back.
    f.description.reset();
    if (!description.empty()) f.description = text::trim(description);
    f.actif = actif_->isChecked();
    f.ordre = famille_ ? famille_->ordre : 0;
    stampAuthors(f, famille_, *user, now);
    writeRecord(f, famille_, patch_collections::kFamilles, saved_);
}

void FamilleFormDialog::deleteRecord() {
    // The guard also protects the dereferences below: a new family has no name or id to delete by.
    if (!famille_ || isSaving()) return;
    deleteAfterConfirm("Supprimer la famille", famille_->nom, removal(patch_collections::kFamilles, famille_->id), [this] {
        saved_.reset();
        deleted_ = true;
    });
}

}  // namespace tavrin::catalogue
