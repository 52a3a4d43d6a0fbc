#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "features/comptabilite/models/compte.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrin::comptabilite {

// The chart screen's form of one account, new or existing. It stores
// nothing: "Enregistrer" checks the fields and hands the finished record
// back through result().
class CompteFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompteFormDialog(std::optional<Compte> compte, QWidget* parent = nullptr);

    // The record to store once accepted; none when cancelled.
    const std::optional<Compte>& result() const { return result_; }

    // Chooses a class as the drop-down does.
    void choisirClasse(ClasseCompte classe);
    ClasseCompte classe() const { return classe_; }
    // Runs the checks and, when they pass, builds the record and accepts.
    void enregistrer();

private:
    bool valider();

    std::optional<Compte> compte_;
    std::optional<Compte> result_;
    ClasseCompte classe_;
    QLineEdit* numero_;
    QLineEdit* libelle_;
    QLabel* numeroErreur_;
    QLabel* libelleErreur_;
    QComboBox* classeBox_;
    QComboBox* typeBox_;
    QCheckBox* actif_;
    QCheckBox* lettrable_;
};

// Which built-in chart to load and whether it replaces the chart.
struct ModeleChoix {
    std::string modele = "ohada";  // "ohada" or "pcg"
    bool remplacer = false;
};

class ModeleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModeleDialog(QWidget* parent = nullptr);
    // The choice once applied; none when cancelled.
    const std::optional<ModeleChoix>& result() const { return result_; }

private:
    void montrerRemplacement();

    std::optional<ModeleChoix> result_;
    QRadioButton* ohada_;
    QRadioButton* pcg_;
    QCheckBox* remplacer_;
    QLabel* remplacerSousTitre_;
    QFrame* avertissement_;
};

}  // namespace tavrin::comptabilite
