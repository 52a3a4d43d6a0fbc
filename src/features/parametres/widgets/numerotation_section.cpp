/*
 * Builds one card per kind of document and keeps the edited numbering in working_, a copy separate
 * from the stored settings. Each control writes its change into working_ through a callback, and
 * sauvegarder() then puts the whole copy into the general settings. Text fields save when their
 * editing ends, the switch at once.
 */
#include "features/parametres/widgets/numerotation_section.h"

#include <QVBoxLayout>

#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

NumerotationSection::NumerotationSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // With no general settings to read, the fields start from the default numbering.
    working_ = g ? g->numerotation : ParametresNumerotation::defaut();

    column()->addWidget(new SectionHeader("Numérotation", "Préfixes et compteurs des documents"));
    using N = ParametresNumerotation;
    // Each title is tied to a pointer to member, so one loop body serves the four records. The
    // index also names the widgets: i = 1 gives "Facture POS", the tickets record, card_1 and
    // prefixe_1. kinds_ has exactly four places, so a new row needs a larger array there too.
    const std::array<std::pair<const char*, ConfigNumerotation N::*>, 4> table{{
        {"Factures", &N::factures},
        {"Facture POS", &N::tickets},
        {"Avoirs", &N::avoirs},
        {"Devis", &N::devis},
    }};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const char* title = table[i].first;
        ConfigNumerotation N::*field = table[i].second;
        Kind& k = kinds_[i];
        k.field = field;
        auto* card = addCard(title, "tag", QStringLiteral("card_%1").arg(i));
        k.prefixe = new ParamTextInput({.label = "Préfixe",
                                        .value = QString::fromStdString((working_.*field).prefixe),
                                        .onChanged = [this, field](const QString& t) {
                                            (working_.*field).prefixe = t.toStdString();
                                        },
                                        .onCommit = [this] { sauvegarder(); }});
        k.prefixe->setObjectName(QStringLiteral("prefixe_%1").arg(i));
        k.compteur = new ParamTextInput({.label = "Compteur",
                                         .value = QString::number((working_.*field).compteur),
                                         .onChanged =
                                             [this, field](const QString& t) {
                                                 // Text that gives no integer leaves the last
                                                 // readable counter in working_, and that is the one
                                                 // saved.
                                                 if (auto n = parseSettingsInteger(t)) (working_.*field).compteur = *n;
                                             },
                                         .onCommit = [this] { sauvegarder(); },
                                         .keyboard = ParamTextInput::Keyboard::number});
        k.compteur->setObjectName(QStringLiteral("compteur_%1").arg(i));
        k.reinitialisation = new ParamSwitch({.label = "Réinitialisation annuelle",
                                              .value = (working_.*field).reinitialisationAnnuelle,
                                              .onChanged = [this, field](bool v) {
                                                  (working_.*field).reinitialisationAnnuelle = v;
                                                  // The switch does not flip by itself on a click; it
                                                  // moves when redraw() hands it the new value from
                                                  // working_.
                                                  redraw();
                                                  sauvegarder();
                                              }});
        k.reinitialisation->setObjectName(QStringLiteral("reinitialisation_%1").arg(i));
        card->addWidget(k.prefixe);
        card->addWidget(k.compteur);
        card->addWidget(k.reinitialisation);
    }
}

// Copies working_ to the controls and never the other way. A text field that has the focus keeps
// what is being typed.
void NumerotationSection::redraw() {
    for (const Kind& k : kinds_) {
        k.prefixe->setValue(QString::fromStdString((working_.*k.field).prefixe));
        k.compteur->setValue(QString::number((working_.*k.field).compteur));
        k.reinitialisation->setValue((working_.*k.field).reinitialisationAnnuelle);
    }
}

void NumerotationSection::sauvegarder() {
    const ParametresNumerotation record = working_;
    // Only the numbering part of the general settings is replaced; the lambda leaves their other
    // fields as it finds them.
    saveGeneraux(service_, [&](ParametresGeneraux& g) { g.numerotation = record; });
}

}  // namespace tavrin::parametres
