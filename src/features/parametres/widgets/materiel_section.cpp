/*
 * Builds the two cards that name the till and declare its peripherals, and saves edits through the
 * settings service. The constructor copies the stored record into working_, the widgets edit that
 * copy, and sauvegarder writes it back whole. Text fields save on commit while switches save at
 * once, so toggling a switch also stores text that was typed but not yet committed.
 */
#include "features/parametres/widgets/materiel_section.h"

#include <QVBoxLayout>

#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

MaterielSection::MaterielSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // Without stored general settings the form starts from defaut(); nothing is written until a
    // text is committed or a switch toggled.
    working_ = g ? g->materiel : ParametresMateriel::defaut();

    column()->addWidget(new SectionHeader("Matériel", "Équipements connectés à ce poste de caisse"));
    auto* ident = addCard("Identification de l'appareil", "badge", "identificationCard");
    code_ = new ParamTextInput({.label = "Code de l'appareil",
                                .value = QString::fromStdString(working_.codeAppareil),
                                .onChanged = [this](const QString& t) { working_.codeAppareil = t.toStdString(); },
                                .onCommit = [this] { sauvegarder(); }});
    code_->setObjectName("codeAppareil");
    ident->addWidget(code_);
    nom_ = new ParamTextInput({.label = "Nom de l'appareil",
                               .value = QString::fromStdString(working_.nomAppareil),
                               .onChanged = [this](const QString& t) { working_.nomAppareil = t.toStdString(); },
                               .onCommit = [this] { sauvegarder(); }});
    nom_->setObjectName("nomAppareil");
    ident->addWidget(nom_);
    // Shows the stored value; the platform this copy runs on never replaces it.
    os_ = new ParamTextInput(
        {.label = "Système d'exploitation", .value = QString::fromStdString(working_.os), .enabled = false});
    os_->setObjectName("os");
    ident->addWidget(os_);

    auto* equip = addCard("Équipements installés", "devices", "equipementsCard");
    const std::pair<const char*, bool ParametresMateriel::*> rows[] = {
        {"Tiroir caisse", &ParametresMateriel::tiroirCaisse},
        {"Journal d'ouvertures", &ParametresMateriel::journalOuvertures},
        {"Écran client", &ParametresMateriel::ecranClient},
        {"Douchette (lecteur code à barres)", &ParametresMateriel::douchette},
        {"Badgeuse", &ParametresMateriel::badgeuse},
        {"Caisse secondaire LAN", &ParametresMateriel::caisseSecondaireLAN},
    };
    // Parallel to rows: the i-th name goes to the i-th switch, so a row added or moved above needs
    // the same change here.
    static const char* const names[] = {"tiroirCaisse", "journalOuvertures", "ecranClient",
                                        "douchette",    "badgeuse",          "caisseSecondaireLAN"};
    int i = 0;
    for (const auto& [label, field] : rows) {
        // The init capture copies the member pointer, because field is a reference into the local
        // rows array and the handler runs after the constructor has returned.
        auto* s = new ParamSwitch({.label = QString::fromUtf8(label),
                                   .value = working_.*field,
                                   .onChanged = [this, field = field](bool v) {
                                       working_.*field = v;
                                       redraw();
                                       sauvegarder();
                                   }});
        s->setObjectName(names[i++]);
        equip->addWidget(s);
        switches_.emplace_back(s, field);
    }
}

// Pushes working_ back into the editable widgets. os_ is left out because nothing in this class
// changes working_.os.
void MaterielSection::redraw() {
    code_->setValue(QString::fromStdString(working_.codeAppareil));
    nom_->setValue(QString::fromStdString(working_.nomAppareil));
    for (auto& [s, field] : switches_) s->setValue(working_.*field);
}

void MaterielSection::sauvegarder() {
    // The edit replaces only g.materiel and reads record by reference, so it has to run before
    // this method returns.
    const ParametresMateriel record = working_;
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.materiel = record; });
}

}  // namespace tavrin::parametres
