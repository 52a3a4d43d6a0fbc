#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/parametres/models/parametres_commandes_rdv.h"
#include "features/parametres/models/parametres_ventes.h"
#include "features/parametres/widgets/step_editor_dialog.h"

class QLineEdit;
class QVBoxLayout;

namespace tavrin::parametres {

// Moves one entry by the drop index a list reports, counted before the
// entry is taken out: one less when moving down.
template <class T>
void moveByDropIndex(std::vector<T>& list, std::size_t oldIndex, std::size_t dropIndex) {
    if (oldIndex >= list.size()) return;
    if (oldIndex < dropIndex) --dropIndex;
    if (dropIndex > list.size() - 1) dropIndex = list.size() - 1;
    T moved = std::move(list[oldIndex]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(oldIndex));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(dropIndex), std::move(moved));
}

// The handle at the left of a reorderable row: dragging it and letting go
// reports where it was let go, in global coordinates.
class ReorderHandle : public QLabel {
    Q_OBJECT
public:
    explicit ReorderHandle(QWidget* parent = nullptr);
    std::function<void(QPoint globalPos)> onDropped;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// The drop index, counted before removal, of a point let go over a column
// of rows: the first row whose middle lies below it, else the row count.
std::size_t dropIndexAmong(const std::vector<QWidget*>& rows, QPoint globalPos);

// The dialogs the workflow editors open, replaceable so that tests answer them.
struct StepDialogs {
    // step: the step to edit, or none to create; zones and step count as the section reads them.
    std::function<std::optional<StepCommande>(const StepCommande* step, const std::vector<ZoneImpression>& zones,
                                              std::size_t stepCount)>
        editStep;
    std::function<std::optional<ZoneImpression>(const std::vector<ZoneImpression>& offered)> pickZone;
    std::function<std::optional<ZoneStepCommande>(const ZoneWorkflowConfig& workflow, const ZoneStepCommande* zoneStep,
                                                  const QString& zoneName)>
        editZoneStep;

    // The real dialogs, opened over parent.
    static StepDialogs modal(QWidget* parent);
};

// "Nouvelle sous-étape · <zone>" / "Modifier sous-étape · <zone>".
class ZoneStepDialog : public StepDialogFrame {
    Q_OBJECT
public:
    ZoneStepDialog(const ZoneWorkflowConfig& workflow, const ZoneStepCommande* zoneStep, const QString& zoneName,
                   QWidget* parent = nullptr);
    const std::optional<ZoneStepCommande>& result() const { return result_; }

protected:
    void onPrimary() override;

private:
    void redraw();

    std::optional<ZoneStepCommande> edited_;
    std::size_t count_;
    QString zoneName_;
    std::string couleur_ = "#FF9800";
    std::string icone_ = "circle";
    bool auto_ = false;
    std::optional<ZoneStepCommande> result_;
    QLineEdit* nom_;
    StepColorPicker* colors_;
    StepIconPicker* icons_;
    StepPermChip* autoChip_;
};

// "Choisir une zone": one row per offered zone.
class PickZoneDialog : public QDialog {
    Q_OBJECT
public:
    PickZoneDialog(const std::vector<ZoneImpression>& offered, QWidget* parent = nullptr);
    const std::optional<ZoneImpression>& result() const { return result_; }

private:
    std::optional<ZoneImpression> result_;
};

// The panel under an order step's row: the step's zone workflows with their
// sub-steps. It holds no data: every change is handed back as the new step.
class ZoneSubstepPanel : public QWidget {
    Q_OBJECT
public:
    ZoneSubstepPanel(const StepCommande& step, const std::vector<ZoneImpression>& zones, const StepDialogs& dialogs,
                     std::function<void(const StepCommande&)> onStepChanged, QWidget* parent = nullptr);

    // The operations, as the buttons run them.
    void ajouterZoneWorkflow();
    void supprimerZoneWorkflow(const std::string& zoneId);
    void ajouterZoneStep(const std::string& zoneId);
    void editerZoneStep(const std::string& zoneId, const std::string& subStepId);
    void supprimerZoneStep(const std::string& zoneId, const std::string& subStepId);
    void onReorderZoneStep(const std::string& zoneId, std::size_t oldIndex, std::size_t dropIndex);

    QString zoneName(const std::string& zoneId) const;  // "Zone inconnue" when none has that id

private:
    QWidget* buildZoneWorkflow(const ZoneWorkflowConfig& workflow);
    QWidget* buildZoneStepTile(const ZoneWorkflowConfig& workflow, const ZoneStepCommande& sub, std::size_t position,
                               std::vector<QWidget*>& rows);
    const ZoneWorkflowConfig* workflow(const std::string& zoneId) const;
    void updateZoneWorkflow(const ZoneWorkflowConfig& next);

    StepCommande step_;
    std::vector<ZoneImpression> zones_;
    StepDialogs dialogs_;
    std::function<void(const StepCommande&)> onStepChanged_;
};

}  // namespace tavrin::parametres
