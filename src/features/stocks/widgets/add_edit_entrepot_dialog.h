#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "features/stocks/models/entrepot.h"
#include "core/widgets/number_field.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::stocks {

// What the warehouse form hands to its save action: the name trimmed (never
// empty), the type, and the optional texts trimmed, none when left empty.
struct EntrepotFormValues {
    std::string nom;
    TypeEmplacement type = TypeEmplacement::entrepot;
    std::optional<std::string> adresse;
    std::optional<std::string> description;
    std::optional<double> capacite;
};

// The form in which a warehouse or point of sale is created or edited. It
// only collects and checks; the save action stores and answers through
// `done` (no message on success, the error's text on failure). The dialog
// closes itself after a successful save and shows a failure itself.
class AddEditEntrepotDialog : public QDialog {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QString> error)>;
    using SaveAction = std::function<void(const EntrepotFormValues& values, Done done)>;

    AddEditEntrepotDialog(std::optional<Entrepot> entrepot, SaveAction save, QWidget* parent = nullptr);

    bool isEdit() const { return entrepot_.has_value(); }
    bool isSaving() const { return saving_; }
    TypeEmplacement type() const { return type_; }
    void setType(TypeEmplacement type);
    void submit();

    // "150.0" for 150, "12.5" for 12.5: the shortest exact decimal with at least one decimal place.
    static QString capaciteText(double capacite);

private:
    void refreshType();
    void setSaving(bool saving);
    void finish(std::optional<QString> error);

    std::optional<Entrepot> entrepot_;
    SaveAction save_;
    TypeEmplacement type_ = TypeEmplacement::entrepot;
    bool saving_ = false;
    QLineEdit* nom_;
    QLabel* nomLabel_;
    QLabel* nomIcon_;
    QLabel* nomError_;
    QPlainTextEdit* adresse_;
    NumberField* capacite_;
    QPlainTextEdit* description_;
    QPushButton* cardEntrepot_;
    QPushButton* cardPdv_;
    QPushButton* cancel_;
    QPushButton* submit_;
    QPushButton* close_;
};

}  // namespace tavrin::stocks
