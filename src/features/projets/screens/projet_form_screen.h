#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/projets/models/equipe_projet.h"
#include "features/projets/models/projet.h"
#include "features/projets/models/projet_statut.h"
#include "features/projets/screens/projets_form_page.h"
#include "core/widgets/number_field.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tavrin::projets {

// Null: the process-wide ones.
struct ProjetFormServices {
    ProjetsService* store = nullptr;
    IsarDatabaseService* database = nullptr;  // the staff offered as project lead
};

// One project created or edited as a full page: its general information,
// planning and budget, lead and teams. Nothing is written before
// "Enregistrer" succeeds; the page then ends with true. The back arrow ends
// it with false and writes nothing.
class ProjetFormScreen : public ProjetsFormPage {
    Q_OBJECT
public:
    ProjetFormScreen(std::optional<Projet> projet, std::vector<ProjetStatut> statuts, ProjetFormServices services = {},
                     QWidget* parent = nullptr);
    ~ProjetFormScreen() override;

    void enregistrer() override;

    // "1234.57" for a budget above 0, else empty.
    static QString budgetText(double budget);

private:
    void rebuildChoices();

    std::optional<Projet> projet_;
    std::optional<std::int64_t> chefProjetId_;
    std::vector<std::string> equipeIds_;
    std::vector<EquipeProjet> equipes_;

    QLineEdit* nom_ = nullptr;
    NumberField* budget_ = nullptr;
    QComboBox* chef_ = nullptr;
    QLabel* equipesCaption_ = nullptr;
    QVBoxLayout* equipesBox_ = nullptr;
};

}  // namespace tavrin::projets
