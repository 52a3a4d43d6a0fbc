#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::personnel {

// Stores the department the form built; a refusal throws its French message.
using DepartmentSaveAction = std::function<void(const Department&)>;

// The creation or change form of one department. It builds the whole record
// it stores: "Aucun (racine)", "Aucun" and an emptied description clear
// their field. It closes once the save returned, and stays open with the
// refusal shown when it threw; an empty name does nothing.
class DepartmentDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kCouleurs[] = {0xFF006699, 0xFF0F7B0F, 0xFFD83B01, 0xFFC42B1C,
                                                   0xFF0078D4, 0xFF8764B8, 0xFF00B294, 0xFFE81123};

    DepartmentDialog(std::optional<Department> department, std::vector<Department> departments,
                     std::vector<Personnel> personnel, DepartmentSaveAction onSave, QWidget* parent = nullptr);

    void setNom(const QString& t);
    void setDescription(const QString& t);
    // none: "Aucun (racine)" / "Aucun".
    void setParent(std::optional<std::int64_t> id);
    void setResponsable(std::optional<std::int64_t> id);
    void setCouleur(std::uint32_t c);
    void save();
    Department built() const;

private:
    void paintSwatches();

    std::optional<Department> department_;
    DepartmentSaveAction onSave_;
    std::optional<std::int64_t> parentId_;
    std::optional<std::int64_t> responsableId_;
    std::uint32_t couleur_ = Department::couleurParDefaut;
    QLineEdit* nom_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* parentBox_ = nullptr;
    QComboBox* responsableBox_ = nullptr;
    std::vector<QPushButton*> swatches_;
    QLabel* error_ = nullptr;
};

}  // namespace tavrin::personnel
