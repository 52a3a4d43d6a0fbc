/*
 * Edits one position in a form that serves both creation and change, depending on whether a record
 * was given. The constructor builds the fields and fills them from the record; save then has
 * built() turn them back into a whole Poste and hands it to the save action on the dialog's
 * worker. The chosen superior lives in superieurId_, not in the box, so it can hold an id that the
 * box does not list.
 */
#include "features/personnel/widgets/poste_dialog.h"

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

PosteDialog::PosteDialog(std::optional<Poste> poste, std::int64_t departementId, std::vector<Poste> postes,
                         PosteSaveAction onSave, QWidget* parent)
    : QDialog(parent), poste_(std::move(poste)), departementId_(departementId), onSave_(std::move(onSave)) {
    const bool edit = poste_.has_value();
    QVBoxLayout* v = personnelDialogHead(this, "posteDialog",
                                         edit ? QStringLiteral("Modifier le poste") : QStringLiteral("Nouveau poste"),
                                         QSize(440, edit ? 400 : 340));
    titre_ = personnelDialogLine(v, QStringLiteral("Titre du poste *"), "posteTitre");
    description_ = personnelDialogText(v, QStringLiteral("Description"), "posteDescription");
    std::vector<std::pair<std::int64_t, QString>> superieurs;
    for (const auto& p : postes) {
        // A position must not be offered as its own superior.
        if (edit && p.id == poste_->id) continue;
        superieurs.emplace_back(p.id, QString::fromStdString(p.titre));
    }
    // The box writes the user's picks straight into superieurId_, a member and so alive as long as
    // the box.
    superieurBox_ = personnelDialogIdChoice(v, QStringLiteral("Poste supérieur"), "posteSuperieur",
                                            QStringLiteral("Aucun (racine)"), superieurs, &superieurId_);
    // In creation statutBox_ stays null; setStatut and built both test for that.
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
    // Comes after the record was read. In creation superieurId_ is still empty, which selects the
    // "Aucun (racine)" line.
    personnelDialogSelectId(superieurBox_, superieurId_);
}

void PosteDialog::setTitre(const QString& t) { titre_->setText(t); }
void PosteDialog::setDescription(const QString& t) { description_->setPlainText(t); }
void PosteDialog::setSuperieur(std::optional<std::int64_t> id) {
    // Set by hand, since selecting from code does not trigger the box's pick handler.
    superieurId_ = id;
    personnelDialogSelectId(superieurBox_, id);
}
void PosteDialog::setStatut(const std::string& statut) {
    // An unknown status makes findData return -1, which max raises to 0, the "Actif" line.
    if (statutBox_) statutBox_->setCurrentIndex(std::max(0, statutBox_->findData(QString::fromStdString(statut))));
}

Poste PosteDialog::built() const {
    // Starting from the edited record keeps its id and whatever else the form does not show; a new
    // one starts with the department alone.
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
    // The record is built here, on the main thread, because the worker must not read widgets. The
    // lambda owns copies of the action and the record, so it does not depend on the dialog.
    personnelDialogSave(this, error_, [save = onSave_, built = built()] {
        if (save) save(built);
    });
}

}  // namespace tavrin::personnel
