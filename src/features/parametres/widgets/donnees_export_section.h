#pragma once

#include <functional>
#include <vector>

#include "platform/json.h"

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

class QPushButton;

namespace tavrin::parametres {

class ParamSwitch;

// "Données & Export": the data-generation and export switches, and the
// insertion of the demo bar catalogue.
class DonneesExportSection : public ParametresSection {
    Q_OBJECT
public:
    // The demo catalogue's insertion: {"articles", "stocks"} created.
    using Seeder = std::function<Json()>;

    explicit DonneesExportSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresDonneesExport& working() const { return working_; }
    // The process-wide database's seeder unless set.
    void setSeeder(Seeder seeder) { seeder_ = std::move(seeder); }

private:
    void sauvegarder();
    void insererCarteBar();
    void montrerInsertion(bool enCours);

    Seeder seeder_;
    QPushButton* seedButton_ = nullptr;
    bool seeding_ = false;

    ParametresService& service_;
    ParametresDonneesExport working_;
    std::vector<std::pair<ParamSwitch*, bool ParametresDonneesExport::*>> switches_;
};

}  // namespace tavrin::parametres
