#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "features/personnel/models/conge.h"
#include "features/personnel/models/personnel.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::personnel {

// Stores the leave the form built; a refusal throws its French message.
using CongeSaveAction = std::function<void(const Conge&)>;

// Picks a day between two bounds, opening on `current`; none: dismissed.
using CongeDatePicker =
    std::function<std::optional<DateTime>(QWidget*, const DateTime& current, const DateTime& first, const DateTime& last)>;

// The form of one leave request, new or edited. It builds the record and
// hands it to the opener's save action; it closes once that returned, and
// stays open with its values, showing the refusal, when it threw.
class AddEditCongeDialog : public QDialog {
    Q_OBJECT
public:
    AddEditCongeDialog(std::optional<Conge> conge, std::vector<Personnel> personnel, CongeSaveAction onSave,
                       CongeDatePicker pickDate = {}, QWidget* parent = nullptr);

    void selectPersonnel(std::int64_t id);
    void setType(TypeConge t);
    void setMotif(const QString& text);
    // The two boxes' date picks, as the user makes them.
    void pickStart();
    void pickEnd();
    void save();

    std::optional<std::int64_t> personnelId() const { return personnelId_; }
    DateTime dateDebut() const { return debut_; }
    DateTime dateFin() const { return fin_; }
    // The record as saving would build it now.
    Conge built() const;

private:
    void refresh();

    std::optional<Conge> conge_;
    std::vector<Personnel> personnel_;
    CongeSaveAction onSave_;
    CongeDatePicker pickDate_;
    std::optional<std::int64_t> personnelId_;
    TypeConge type_ = TypeConge::congesPayes;
    DateTime debut_;
    DateTime fin_;
    bool validated_ = false;

    QComboBox* personnelBox_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QPushButton* debutBox_ = nullptr;
    QPushButton* finBox_ = nullptr;
    QLabel* jours_ = nullptr;
    QLabel* personnelError_ = nullptr;
    QLabel* saveError_ = nullptr;
    QPlainTextEdit* motif_ = nullptr;
};

}  // namespace tavrin::personnel
