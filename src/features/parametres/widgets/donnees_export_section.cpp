#include "features/parametres/widgets/donnees_export_section.h"

#include <QVBoxLayout>

#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

DonneesExportSection::DonneesExportSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    working_ = g ? g->donneesExport : ParametresDonneesExport::defaut();

    column()->addWidget(new SectionHeader("Données & Export", "Génération de données de test et export"));
    struct Row {
        const char* label;
        const char* name;
        bool ParametresDonneesExport::* field;
    };
    auto addSwitches = [this](QVBoxLayout* card, std::initializer_list<Row> rows) {
        for (const auto& row : rows) {
            auto* s = new ParamSwitch({.label = QString::fromUtf8(row.label),
                                       .value = working_.*row.field,
                                       .onChanged = [this, field = row.field](bool v) {
                                           working_.*field = v;
                                           for (auto& [sw, f] : switches_) sw->setValue(working_.*f);
                                           sauvegarder();
                                       }});
            s->setObjectName(row.name);
            card->addWidget(s);
            switches_.emplace_back(s, row.field);
        }
    };
    addSwitches(addCard("Génération de données", "auto_awesome", "generationCard"),
                {{"Génération de cartes", "generationCartes", &ParametresDonneesExport::generationCartes},
                 {"Génération de codes QR", "generationQR", &ParametresDonneesExport::generationQR}});
    addSwitches(addCard("Exports disponibles", "file_download", "exportsCard"),
                {{"Export des produits", "exportProduits", &ParametresDonneesExport::exportProduits},
                 {"Export des clients", "exportClients", &ParametresDonneesExport::exportClients}});
}

void DonneesExportSection::sauvegarder() {
    const ParametresDonneesExport record = working_;
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.donneesExport = record; });
}

}  // namespace tavrin::parametres
