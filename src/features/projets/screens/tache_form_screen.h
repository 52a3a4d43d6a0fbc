#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/projets/models/projet_statut.h"
#include "features/projets/models/tache.h"
#include "features/projets/screens/projets_form_page.h"
#include "core/widgets/number_field.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace tavrin {
class FlowLayout;
}

namespace tavrin::projets {

// Null: the process-wide ones.
struct TacheFormServices {
    ProjetsService* store = nullptr;
    IsarDatabaseService* database = nullptr;  // the staff offered as assignees
};

// One task of a project created (at the top or under a parent) or edited as
// a full page. Nothing is written before "Enregistrer" succeeds; the page
// then ends with true, the back arrow with false. A task keeps its parent.
class TacheFormScreen : public ProjetsFormPage {
    Q_OBJECT
public:
    TacheFormScreen(std::string projetId, std::optional<Tache> tache, std::optional<std::string> parentId,
                    std::vector<ProjetStatut> statuts, TacheFormServices services = {}, QWidget* parent = nullptr);
    ~TacheFormScreen() override;

    void setJalon(bool on);
    void enregistrer() override;
    double progress() const { return progress_; }
    std::size_t predecessorChoices() const { return choices_.size(); }

    // "Avancement : 33 %": the fraction times 100, cut to a whole number.
    static QString progressLine(double fraction);

private:
    void rebuildChoices();
    void refreshDates() override;

    std::string projetId_;
    std::optional<Tache> tache_;
    std::optional<std::string> parentId_;
    PrioriteTache priorite_ = PrioriteTache::normale;
    std::vector<std::int64_t> assignes_;
    std::vector<std::string> predecesseurs_;
    double progress_ = 0;
    bool jalon_ = false;
    std::vector<Tache> choices_;

    QCheckBox* jalonSwitch_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QSlider* slider_ = nullptr;
    QComboBox* prioriteBox_ = nullptr;
    QLabel* predCaption_ = nullptr;
    FlowLayout* predChips_ = nullptr;
    NumberField* coutEstime_ = nullptr;
    NumberField* coutReel_ = nullptr;
    QVBoxLayout* assignBox_ = nullptr;
};

}  // namespace tavrin::projets
