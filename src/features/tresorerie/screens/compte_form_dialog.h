#pragma once

#include <QDialog>

#include <optional>

#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/screens/operation_form_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

#include <memory>

#include "core/database/record_patch.h"
#include "platform/date_time.h"
#include "core/widgets/number_field.h"

namespace tavrin {
class LanActionEnAttente;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::tresorerie {

// The modal form of one treasury account, new or edited, with the fields of
// its type (bank, cash desk, mobile money). The service numbers a new
// account and checks the user's right before storing. Accepted after a
// successful save.
class CompteFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompteFormDialog(std::optional<CompteTresorerie> compte = std::nullopt,
                              TresorerieScreenServices services = {}, QWidget* parent = nullptr);
    ~CompteFormDialog() override;

    bool isEditing() const { return compte_.has_value(); }
    bool saving() const { return saving_; }
    TypeCompte type() const { return type_; }
    void setType(TypeCompte type);
    void save();

private:
    void redraw();

    std::optional<CompteTresorerie> compte_;
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    // A new account's id and key, drawn at the first press and kept until it
    // is stored: a press after a lost answer meets the account made. Its
    // creation time is drawn with them, so that a press again sends the same.
    std::string idNouveau_;
    std::optional<DateTime> nouveauLe_;
    std::shared_ptr<LanActionEnAttente> creation_;
    TresorerieScreenServices services_;
    TypeCompte type_ = TypeCompte::banque;
    bool estParDefaut_ = false;
    bool saving_ = false;

    ventes::LatestLoad* save_;
    QComboBox* typeCombo_;
    QLineEdit* nom_;
    QLabel* nomError_;
    QWidget* banqueFields_;
    QLineEdit* banque_;
    QLineEdit* numeroCompte_;
    QWidget* mobileFields_;
    QLineEdit* operateur_;
    QLineEdit* telephone_;
    QWidget* soldeRow_;
    NumberField* soldeInitial_;
    QPlainTextEdit* description_;
    QCheckBox* actif_;
    QLabel* actifSubtitle_;
    QCheckBox* encaisser_;
    QCheckBox* decaisser_;
    QPushButton* primaire_;
};

}  // namespace tavrin::tresorerie
