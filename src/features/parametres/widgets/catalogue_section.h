#pragma once

#include <QString>
#include <QWidget>

#include <array>

#include "features/parametres/widgets/parametres_section.h"

class QPushButton;

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// How the catalogue screen lays out its products; stored by value name.
enum class DispositionCatalogue { grille, liste, chart };

// "Catalogue": the catalogue module's switch, description, layout and its
// four display options. Every change stores the module entry at once.
class CatalogueSection : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kModuleId = "catalogue";

    explicit CatalogueSection(ParametresService& service, QWidget* parent = nullptr);

    static DispositionCatalogue dispositionFromName(std::string_view name);
    static const char* dispositionName(DispositionCatalogue d);

    DispositionCatalogue disposition() const { return disposition_; }
    bool moduleActive() const { return moduleActive_; }
    QPushButton* dispositionTile(DispositionCatalogue d) const { return tiles_[static_cast<int>(d)]; }

private:
    void initializeModuleParams();
    void autoSave();
    void redraw();

    ParametresService& service_;
    bool moduleActive_ = false;
    QString moduleDescription_;
    DispositionCatalogue disposition_ = DispositionCatalogue::grille;
    bool gestionFamillesActive_ = true;
    bool gestionFormulesActive_ = false;
    bool formulesArborescenceActive_ = false;
    bool afficherMargeActive_ = false;

    ParamSwitch* activeSwitch_ = nullptr;
    ParamTextInput* description_ = nullptr;
    std::array<QPushButton*, 3> tiles_{};
    ParamSwitch* familles_ = nullptr;
    ParamSwitch* formules_ = nullptr;
    QWidget* arborescenceRow_ = nullptr;
    ParamSwitch* arborescence_ = nullptr;
    ParamSwitch* marge_ = nullptr;
};

}  // namespace tavrin::parametres
