#include "features/personnel/widgets/poste_dialog.h"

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
constexpr qlonglong kPosteDlgAucun = -1;

QVariant posteDlgValue(std::optional<std::int64_t> id) { return QVariant::fromValue<qlonglong>(id ? *id : kPosteDlgAucun); }
}  // namespace

PosteDialog::PosteDialog(std::optional<Poste> poste, std::int64_t departementId, std::vector<Poste> postes,
                         PosteSaveAction onSave, QWidget* parent)
    : QDialog(parent), poste_(std::move(poste)), departementId_(departementId), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("posteDialog"));
    setModal(true);
    const bool edit = poste_.has_value();
    setWindowTitle(edit ? QStringLiteral("Modifier le poste") : QStringLiteral("Nouveau poste"));
    resize(440, edit ? 400 : 340);
    auto* v = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle());
    titre->setObjectName(QStringLiteral("posteDialogTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    v->addWidget(titre);
    v->addWidget(new QLabel(QStringLiteral("Titre du poste *")));
    titre_ = new QLineEdit;
    titre_->setObjectName(QStringLiteral("posteTitre"));
    v->addWidget(titre_);
    v->addWidget(new QLabel(QStringLiteral("Description")));
    description_ = new QPlainTextEdit;
    description_->setObjectName(QStringLiteral("posteDescription"));
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 16);
    v->addWidget(description_);
    v->addWidget(new QLabel(QStringLiteral("Poste supérieur")));
    superieurBox_ = new QComboBox;
    superieurBox_->setObjectName(QStringLiteral("posteSuperieur"));
    superieurBox_->addItem(QStringLiteral("Aucun (racine)"), posteDlgValue(std::nullopt));
    for (const auto& p : postes) {
        if (edit && p.id == poste_->id) continue;
        superieurBox_->addItem(QString::fromStdString(p.titre), posteDlgValue(p.id));
    }
    connect(superieurBox_, &QComboBox::activated, this, [this](int i) {
        const qlonglong id = superieurBox_->itemData(i).toLongLong();
        superieurId_ = id == kPosteDlgAucun ? std::nullopt : std::optional<std::int64_t>(id);
    });
    v->addWidget(superieurBox_);
    if (edit) {
        v->addWidget(new QLabel(QStringLiteral("Statut")));
        statutBox_ = new QComboBox;
        statutBox_->setObjectName(QStringLiteral("posteStatut"));
        statutBox_->addItem(QStringLiteral("Actif"), QStringLiteral("actif"));
        statutBox_->addItem(QStringLiteral("Inactif"), QStringLiteral("inactif"));
        v->addWidget(statutBox_);
    }
    error_ = addPersonnelDialogFoot(this, v, QStringLiteral("poste"), edit, &PosteDialog::save);

    if (edit) {
        titre_->setText(QString::fromStdString(poste_->titre));
        description_->setPlainText(QString::fromStdString(poste_->description.value_or("")));
        // A superior no longer offered stays until another is picked.
        superieurId_ = poste_->superieurPosteId;
        setStatut(poste_->statut);
    }
    superieurBox_->setCurrentIndex(superieurBox_->findData(posteDlgValue(superieurId_)));
}

void PosteDialog::setTitre(const QString& t) { titre_->setText(t); }
void PosteDialog::setDescription(const QString& t) { description_->setPlainText(t); }
void PosteDialog::setSuperieur(std::optional<std::int64_t> id) {
    superieurId_ = id;
    superieurBox_->setCurrentIndex(superieurBox_->findData(posteDlgValue(id)));
}
void PosteDialog::setStatut(const std::string& statut) {
    if (statutBox_) statutBox_->setCurrentIndex(std::max(0, statutBox_->findData(QString::fromStdString(statut))));
}

Poste PosteDialog::built() const {
    Poste p = poste_.value_or(Poste{.departementId = departementId_});
    p.titre = titre_->text().toStdString();
    const std::string description = description_->toPlainText().toStdString();
    p.description = description.empty() ? std::nullopt : std::optional<std::string>(description);
    p.superieurPosteId = superieurId_;
    p.statut = statutBox_ ? statutBox_->currentData().toString().toStdString() : std::string("actif");
    return p;
}

void PosteDialog::save() {
    if (titre_->text().isEmpty()) return;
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
