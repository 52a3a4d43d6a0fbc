#pragma once

// The controls of the staff form, shared by its frame and its tab files.

#include <QString>

#include <map>
#include <string>
#include <vector>

#include "core/theme/lumo_text_field.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tavrin {
class SyncedImageWidget;
}

namespace tavrin::personnel {

class AddEditPersonnelDialog::Fields {
public:
    // Text fields by controller name ("nomController").
    std::map<std::string, LumoTextField*> text;
    // Date boxes by name, with the form's value each shows.
    std::map<std::string, QPushButton*> dates;
    std::map<std::string, std::optional<DateTime>*> dateValues;

    QComboBox* sexe = nullptr;
    QComboBox* situation = nullptr;
    QComboBox* typeContrat = nullptr;
    QComboBox* statut = nullptr;
    QComboBox* motif = nullptr;
    QComboBox* niveau = nullptr;
    QComboBox* departement = nullptr;
    QComboBox* poste = nullptr;
    QWidget* departementLoading = nullptr;
    QWidget* posteLoading = nullptr;
    QCheckBox* offrePrestations = nullptr;
    QCheckBox* tempsPartiel = nullptr;
    QWidget* dateFinContratBox = nullptr;
    QWidget* pourcentageBox = nullptr;
    QWidget* motifBox = nullptr;
    std::map<std::string, QPushButton*> days;

    SyncedImageWidget* photo = nullptr;
    QPushButton* photoRemove = nullptr;
    QLabel* photoHint = nullptr;

    QVBoxLayout* primesRows = nullptr;
    std::map<std::string, QWidget*> listChips;  // "diplomes", "certifications", "documents"

    QFrame* banner = nullptr;
    QCheckBox* compteSwitch = nullptr;
    QLabel* switchOffHint = nullptr;
    QWidget* switchOnPart = nullptr;

    QPushButton* confirm = nullptr;
    QPushButton* cancel = nullptr;

    QString value(const char* name) const;
    // What a number field reads: none when empty or refused.
    std::optional<double> number(const char* name) const;
};

// Builders of the form's pieces.
namespace form {
QWidget* sectionTitle(const QString& text);
// A caption above a one-line theme field whose hint repeats the caption.
QWidget* textField(AddEditPersonnelDialog::Fields& f, const char* name, const QString& label, const QString& start,
                   LumoKeyboardType keyboard = LumoKeyboardType::text, int lines = 1, const QString& hint = {});
// The same for a number, read and shown under rule.
QWidget* numberField(AddEditPersonnelDialog::Fields& f, const char* name, const QString& label,
                     std::optional<double> start, const NumberRule& rule);
QWidget* labelled(const QString& label, QWidget* control);
// "Non défini" (no value) first, then the options.
QComboBox* dropdownNullable(const char* name, const std::vector<std::string>& options,
                            const std::optional<std::string>& current);
QComboBox* dropdown(const char* name, const std::vector<std::string>& options, const std::string& current);
QString dateText(const std::optional<DateTime>& d);
}  // namespace form

}  // namespace tavrin::personnel
