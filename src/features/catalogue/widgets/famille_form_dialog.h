#pragma once

#include <optional>

#include "features/catalogue/models/famille.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin::catalogue {

// Creates or edits one family: name (upper-cased as typed, stored trimmed),
// description (trimmed, none when empty) and active state; an edited one can
// also be deleted here, its categories keeping their family id. Writes
// through the data repository after checking that the signed-in user holds
// "gerer_familles"; journals nothing. exec() == QDialog::Accepted after a
// save or a deletion; savedFamille() then holds the stored record.
class FamilleFormDialog : public CatalogueFormDialog {
    Q_OBJECT
public:
    explicit FamilleFormDialog(QWidget* parent = nullptr, std::optional<Famille> famille = std::nullopt,
                               CatalogueFormServices services = {});

    const std::optional<Famille>& savedFamille() const { return saved_; }
    bool wasDeleted() const { return deleted_; }
    bool isEdit() const { return famille_.has_value(); }

protected:
    void save() override;
    void deleteRecord() override;

private:
    std::optional<Famille> famille_;
    std::optional<Famille> saved_;
    bool deleted_ = false;
    QLineEdit* nom_;
    QLabel* nomError_;
    QPlainTextEdit* description_;
    QCheckBox* actif_;
};

}  // namespace tavrin::catalogue
