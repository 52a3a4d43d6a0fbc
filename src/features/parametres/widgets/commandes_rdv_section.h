#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_commandes_rdv.h"
#include "features/parametres/models/parametres_ventes.h"
#include "features/parametres/widgets/parametres_section.h"
#include "features/parametres/widgets/zone_substep_editor.h"

class QLabel;
class QVBoxLayout;

namespace tavrin::parametres {

class ParamSwitch;

// "Commandes & RDV": the order and appointment options and the order
// workflow, its steps and each step's per-zone sub-steps.
class CommandesRdvSection : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kErrorPrefix = "Erreur sauvegarde: ";

    explicit CommandesRdvSection(ParametresService& service, QWidget* parent = nullptr);

    const std::vector<StepCommande>& steps() const { return steps_; }
    // The print zones of the sales settings, read at every redraw.
    std::vector<ZoneImpression> zones() const;
    // Tests answer the dialogs through these.
    void setDialogs(StepDialogs dialogs);

    // The operations, as the buttons and the drag run them.
    void ajouterStep();
    void editerStep(const std::string& id);
    void supprimerStep(const std::string& id);
    void toggleStepActif(const std::string& id, bool actif);
    void onReorder(std::size_t oldIndex, std::size_t dropIndex);
    void replaceStep(const StepCommande& step);
    bool isZonePanelOpen(const std::string& id) const { return open_.count(id) > 0; }

private:
    void sauvegarder();
    void redraw();
    QWidget* buildGlobalStepNode(const StepCommande& step, std::vector<QWidget*>& rows);
    QWidget* endNode(const QString& text, bool accent);

    ParametresService& service_;
    bool gestionCommandes_ = true;
    bool agendaRDV_ = true;
    bool notificationsInternes_ = true;
    bool commandeObligatoireAvantFacture_ = false;
    std::vector<StepCommande> steps_;
    std::set<std::string> open_;  // zone panels shown, reset at every redraw
    StepDialogs dialogs_;

    std::vector<std::pair<ParamSwitch*, bool*>> switches_;
    QLabel* zonesBar_;
    QVBoxLayout* flow_;
    QWidget* stepsBox_ = nullptr;
};

}  // namespace tavrin::parametres
