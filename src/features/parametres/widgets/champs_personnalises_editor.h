#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/champ_personnalise.h"
#include "platform/json.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace tavrin::parametres {

// One stored custom client field. A definition that cannot be read stays
// out of the editor and is written back as it was stored.
struct ChampEntry {
    std::optional<clients::ChampPersonnalise> champ;
    Json stored{};

    Json toJson() const { return champ ? champ->toJson() : stored; }
};

// The four fields of a client form that has none configured yet.
std::vector<ChampEntry> defaultChampsPersonnalises(const DateTime& now);
// "champ_" + six digits, one above the largest such identifier of the list
// (unreadable definitions included), or "champ_000001".
QString nextChampId(const std::vector<ChampEntry>& list);

// The field editor: label, type, width, position, choice options and the
// two flags. It hands the built record to onAccept and closes.
class ChampPersonnaliseDialog : public QDialog {
    Q_OBJECT
public:
    ChampPersonnaliseDialog(std::optional<clients::ChampPersonnalise> edited, QString newId, std::int64_t newOrdre,
                            std::function<void(const clients::ChampPersonnalise&)> onAccept,
                            QWidget* parent = nullptr);

    QLineEdit* labelField() const { return label_; }
    QComboBox* typeCombo() const { return type_; }
    QComboBox* largeurCombo() const { return largeur_; }
    QSlider* ordreSlider() const { return ordreSlider_; }
    QLineEdit* optionField() const { return optionField_; }
    QCheckBox* obligatoireBox() const { return obligatoire_; }
    QCheckBox* actifBox() const { return actif_; }
    const std::vector<std::string>& options() const { return options_; }
    void addOption();
    void submit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redrawOptions();
    void redrawOrdre();

    std::optional<clients::ChampPersonnalise> edited_;
    QString newId_;
    std::int64_t ordre_ = 0;
    std::vector<std::string> options_;
    std::function<void(const clients::ChampPersonnalise&)> onAccept_;
    QLineEdit* label_;
    QComboBox* type_;
    QComboBox* largeur_;
    QSlider* ordreSlider_;
    QLabel* ordreValue_;
    QLabel* ordreNote_;
    QWidget* optionsBlock_;
    QLineEdit* optionField_;
    QVBoxLayout* optionChips_;
    QCheckBox* obligatoire_;
    QCheckBox* actif_;
};

// The card "Champs Personnalisés": one row per readable field, sorted by
// position, each with its edit button, and "Ajouter un champ". A change of
// the list is handed to onChanged with the action's success message.
class ChampsPersonnalisesCard : public QWidget {
    Q_OBJECT
public:
    ChampsPersonnalisesCard(std::vector<ChampEntry>& list, std::function<void(const QString&)> onChanged,
                            QWidget* parent = nullptr);
    // Opens the editor on the field at index of the working list, or on a new field.
    ChampPersonnaliseDialog* ajouterOuModifierChamp(std::optional<std::size_t> index = std::nullopt);
    void rebuild();

private:
    std::vector<ChampEntry>& list_;
    std::function<void(const QString&)> onChanged_;
    QVBoxLayout* rows_;
};

}  // namespace tavrin::parametres
