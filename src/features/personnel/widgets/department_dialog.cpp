#include "features/personnel/widgets/department_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/personnel/widgets/personnel_dialog_foot.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

namespace {
constexpr qlonglong kDeptDlgAucun = -1;

QVariant deptDlgValue(std::optional<std::int64_t> id) { return QVariant::fromValue<qlonglong>(id ? *id : kDeptDlgAucun); }
}  // namespace

DepartmentDialog::DepartmentDialog(std::optional<Department> department, std::vector<Department> departments,
                                   std::vector<Personnel> personnel, DepartmentSaveAction onSave, QWidget* parent)
    : QDialog(parent), department_(std::move(department)), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("departmentDialog"));
    setModal(true);
    const bool edit = department_.has_value();
    setWindowTitle(edit ? QStringLiteral("Modifier le département") : QStringLiteral("Nouveau département"));
    resize(460, 480);
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle());
    titre->setObjectName(QStringLiteral("departmentDialogTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("Nom du département")));
    nom_ = new QLineEdit;
    nom_->setObjectName(QStringLiteral("departmentNom"));
    v->addWidget(nom_);
    v->addWidget(new QLabel(QStringLiteral("Description")));
    description_ = new QPlainTextEdit;
    description_->setObjectName(QStringLiteral("departmentDescription"));
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 16);
    v->addWidget(description_);
    v->addWidget(new QLabel(QStringLiteral("Département parent")));
    parentBox_ = new QComboBox;
    parentBox_->setObjectName(QStringLiteral("departmentParent"));
    parentBox_->addItem(QStringLiteral("Aucun (racine)"), deptDlgValue(std::nullopt));
    for (const auto& d : departments) {
        if (edit && d.id == department_->id) continue;  // its own sub-departments stay offered
        parentBox_->addItem(QString::fromStdString(d.nom), deptDlgValue(d.id));
    }
    connect(parentBox_, &QComboBox::activated, this, [this](int i) {
        const qlonglong id = parentBox_->itemData(i).toLongLong();
        parentId_ = id == kDeptDlgAucun ? std::nullopt : std::optional<std::int64_t>(id);
    });
    v->addWidget(parentBox_);
    v->addWidget(new QLabel(QStringLiteral("Responsable")));
    responsableBox_ = new QComboBox;
    responsableBox_->setObjectName(QStringLiteral("departmentResponsable"));
    responsableBox_->addItem(QStringLiteral("Aucun"), deptDlgValue(std::nullopt));
    for (const auto& p : personnel) responsableBox_->addItem(QString::fromStdString(p.fullName()), deptDlgValue(p.id));
    connect(responsableBox_, &QComboBox::activated, this, [this](int i) {
        const qlonglong id = responsableBox_->itemData(i).toLongLong();
        responsableId_ = id == kDeptDlgAucun ? std::nullopt : std::optional<std::int64_t>(id);
    });
    v->addWidget(responsableBox_);
    v->addWidget(new QLabel(QStringLiteral("Couleur")));
    auto* couleurs = new QHBoxLayout;
    for (std::uint32_t c : kCouleurs) {
        auto* b = new QPushButton;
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
    parentBox_->setCurrentIndex(parentBox_->findData(deptDlgValue(parentId_)));
    responsableBox_->setCurrentIndex(responsableBox_->findData(deptDlgValue(responsableId_)));
    paintSwatches();
}

void DepartmentDialog::setNom(const QString& t) { nom_->setText(t); }
void DepartmentDialog::setDescription(const QString& t) { description_->setPlainText(t); }
void DepartmentDialog::setParent(std::optional<std::int64_t> id) {
    parentId_ = id;
    parentBox_->setCurrentIndex(parentBox_->findData(deptDlgValue(id)));
}
void DepartmentDialog::setResponsable(std::optional<std::int64_t> id) {
    responsableId_ = id;
    responsableBox_->setCurrentIndex(responsableBox_->findData(deptDlgValue(id)));
}
void DepartmentDialog::setCouleur(std::uint32_t c) {
    couleur_ = c;
    paintSwatches();
}

void DepartmentDialog::paintSwatches() {
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        const QString c = QColor::fromRgba(kCouleurs[i]).name();
        const bool on = kCouleurs[i] == couleur_;
        swatches_[i]->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; border-radius: 16px; border: 3px solid white;"
                                                        " outline: 2px solid %1; }")
                                             .arg(c)
                                       : QStringLiteral("QPushButton { background: %1; border-radius: 16px; border: none; }").arg(c));
        swatches_[i]->setProperty("selected", on);
    }
}

Department DepartmentDialog::built() const {
    Department d = department_.value_or(Department{});
    d.nom = nom_->text().toStdString();
    d.description = description_->toPlainText().toStdString();
    d.responsableId = responsableId_;
    d.departementParentId = parentId_;
    d.couleur = couleur_;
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
    try {
        if (onSave_) onSave_(built());
    } catch (const std::exception& e) {
        error_->setText(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()));
        error_->show();
        return;
    }
    accept();
}

}  // namespace tavrin::personnel
