#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "features/personnel/models/poste.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin::personnel {

// Stores the position the form built; a refusal throws its French message.
using PosteSaveAction = std::function<void(const Poste&)>;

// The creation or change form of one position of a department. It builds
// the whole record it stores: "Aucun (racine)" and an emptied description
// clear their field. It closes once the save returned and stays open with
// the refusal shown when it threw; an empty title does nothing (spaces are
// a title).
class PosteDialog : public QDialog {
    Q_OBJECT
public:
    // `postes`: the department's positions of any status, offered as superiors
    // (the edited one left out).
    PosteDialog(std::optional<Poste> poste, std::int64_t departementId, std::vector<Poste> postes, PosteSaveAction onSave,
                QWidget* parent = nullptr);

    void setTitre(const QString& t);
    void setDescription(const QString& t);
    // none: "Aucun (racine)".
    void setSuperieur(std::optional<std::int64_t> id);
    // "actif" or "inactif"; only the change form shows the choice.
    void setStatut(const std::string& statut);
    void save();
    Poste built() const;

private:
    std::optional<Poste> poste_;
    std::int64_t departementId_;
    PosteSaveAction onSave_;
    std::optional<std::int64_t> superieurId_;
    QLineEdit* titre_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* superieurBox_ = nullptr;
    QComboBox* statutBox_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace tavrin::personnel
