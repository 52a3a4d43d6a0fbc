/*
 * Builds the form that creates or changes one department and hands the finished record to a save
 * callback. Name and description live in their widgets, while parent, manager and colour are held
 * in members that the boxes and swatches show. The constructor lays out the widgets first and then
 * fills them from the given department, so both modes share one layout. save() passes on the
 * record that built() assembles, and the error label from the dialog foot goes along for a
 * refusal.
 */
#include "features/personnel/widgets/department_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/personnel/widgets/personnel_dialog_foot.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

DepartmentDialog::DepartmentDialog(std::optional<Department> department, std::vector<Department> departments,
                                   std::vector<Personnel> personnel, DepartmentSaveAction onSave, QWidget* parent)
    : QDialog(parent), department_(std::move(department)), onSave_(std::move(onSave)) {
    const bool edit = department_.has_value();
    QVBoxLayout* v = personnelDialogHead(
        this, "departmentDialog", edit ? QStringLiteral("Modifier le département") : QStringLiteral("Nouveau département"),
        QSize(460, 480));
    nom_ = personnelDialogLine(v, QStringLiteral("Nom du département"), "departmentNom");
    description_ = personnelDialogText(v, QStringLiteral("Description"), "departmentDescription");
    std::vector<std::pair<std::int64_t, QString>> parents;
    for (const auto& d : departments) {
        if (edit && d.id == department_->id) continue;  // its own sub-departments stay offered
        parents.emplace_back(d.id, QString::fromStdString(d.nom));
    }
    parentBox_ = personnelDialogIdChoice(v, QStringLiteral("Département parent"), "departmentParent",
                                         QStringLiteral("Aucun (racine)"), parents, &parentId_);
    std::vector<std::pair<std::int64_t, QString>> staff;
    for (const auto& p : personnel) staff.emplace_back(p.id, QString::fromStdString(p.fullName()));
    responsableBox_ = personnelDialogIdChoice(v, QStringLiteral("Responsable"), "departmentResponsable",
                                              QStringLiteral("Aucun"), staff, &responsableId_);
    v->addWidget(new QLabel(QStringLiteral("Couleur")));
    auto* couleurs = new QHBoxLayout;
    for (std::uint32_t c : kCouleurs) {
        auto* b = new QPushButton;
        // The size is read before the push, so the names run from swatch_0 to swatch_7 and each
        // number is the colour's index in kCouleurs.
        b->setObjectName(QStringLiteral("swatch_%1").arg(swatches_.size()));
        b->setFixedSize(32, 32);
        connect(b, &QPushButton::clicked, this, [this, c] { setCouleur(c); });
        swatches_.push_back(b);
        couleurs->addWidget(b);
    }
    couleurs->addStretch();
    v->addLayout(couleurs);
    error_ = addPersonnelDialogFoot(this, v, QStringLiteral("department"), edit, &DepartmentDialog::save);

    if (edit) {
        nom_->setText(QString::fromStdString(department_->nom));
        description_->setPlainText(QString::fromStdString(department_->description.value_or("")));
        // A parent or manager no longer offered stays until another is picked.
        parentId_ = department_->departementParentId;
        responsableId_ = department_->responsableId;
        couleur_ = department_->couleur;
    }
    // Runs in both modes, once the ids are settled: a new department still has neither, so both
    // boxes are given an empty id.
    personnelDialogSelectId(parentBox_, parentId_);
    personnelDialogSelectId(responsableBox_, responsableId_);
    paintSwatches();
}

void DepartmentDialog::setNom(const QString& t) { nom_->setText(t); }
void DepartmentDialog::setDescription(const QString& t) { description_->setPlainText(t); }
// built() reads the member, not the box, so an id that the box does not list is still stored.
void DepartmentDialog::setParent(std::optional<std::int64_t> id) {
    parentId_ = id;
    personnelDialogSelectId(parentBox_, id);
}
void DepartmentDialog::setResponsable(std::optional<std::int64_t> id) {
    responsableId_ = id;
    personnelDialogSelectId(responsableBox_, id);
}
void DepartmentDialog::setCouleur(std::uint32_t c) {
    couleur_ = c;
    paintSwatches();
}

void DepartmentDialog::paintSwatches() {
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        // name() drops the alpha, so 0xFF006699 becomes "#006699" in the style.
        const QString c = QColor::fromRgba(kCouleurs[i]).name();
        // Compares the whole value, alpha included. A stored colour outside kCouleurs marks no
        // swatch, yet stays in couleur_ and is saved again unless a swatch is clicked.
        const bool on = kCouleurs[i] == couleur_;
        swatches_[i]->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; border-radius: 16px; border: 3px solid white;"
                                                        " outline: 2px solid %1; }")
                                             .arg(c)
                                       : QStringLiteral("QPushButton { background: %1; border-radius: 16px; border: none; }").arg(c));
        swatches_[i]->setProperty("selected", on);
    }
}

Department DepartmentDialog::built() const {
    // Starts from the given record, so its id and whatever the form does not show pass through a
    // change untouched.
    Department d = department_.value_or(Department{});
    d.nom = nom_->text().toStdString();
    d.description = description_->toPlainText().toStdString();
    d.responsableId = responsableId_;
    d.departementParentId = parentId_;
    d.couleur = couleur_;
    // A new department starts as "actif" with no creation date; on a change both keep the values
    // of the copied record.
    if (!department_) {
        d.statut = "actif";
        d.dateCreation.reset();
    } else if (d.description->empty()) {
        d.description.reset();  // emptied: no description
    }
    return d;
}

void DepartmentDialog::save() {
    if (nom_->text().isEmpty()) return;
    // The callback and the record are copied here, at the moment of saving, so the work does not
    // read the form's fields later.
    personnelDialogSave(this, error_, [save = onSave_, built = built()] {
        if (save) save(built);
    });
}

}  // namespace tavrin::personnel
