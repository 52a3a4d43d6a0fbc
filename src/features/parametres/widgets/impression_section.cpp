/*
 * Builds the printing settings page from a working copy of the stored values and writes that copy
 * back after edits. Switch and printer callbacks change working_, call redraw to bring switches,
 * printer lists and hints into line, then call sauvegarder; text inputs change working_ while the
 * user types and save on commit. The two format switches go through mettreAJourFormats instead,
 * which can refuse a change. Printer names come from a background job, so the lists start from the
 * stored choices and are completed when the job reports back.
 */
#include "features/parametres/widgets/impression_section.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

namespace {
// Used as choiceLabel by the printer dropdowns, so the text on screen can differ from the value
// that the rest of the class compares with kDemander.
QString impressionPrinterLabel(const QString& value) {
    return value == ImpressionSection::kDemander ? QStringLiteral("Demander lors de l'impression") : value;
}
}  // namespace

// Lists a name once and keeps a stored printer selectable after the system has stopped reporting
// it. With printers {"Caisse", "Caisse", "Bureau"}, ticket "Ancienne" and a4 "demander", the
// result is {"demander", "Caisse", "Bureau", "Ancienne"}.
QStringList ImpressionSection::printerItems(const QStringList& printers, const QString& ticket, const QString& a4) {
    QStringList items{kDemander};
    for (const QString& p : printers)
        if (!items.contains(p)) items << p;
    for (const QString& v : {ticket, a4})
        if (v != kDemander && !items.contains(v)) items << v;
    return items;
}

// Reduces the two format switches to one stored word. Ticket wins when both are on: (true, true)
// gives "ticket", (false, true) gives "a4".
std::string ImpressionSection::formatImpressionOf(bool ticket, bool a4) { return a4 && !ticket ? "a4" : "ticket"; }

ImpressionSection::ImpressionSection(ParametresService& service, std::function<std::vector<std::string>()> listPrinters,
                                     QWidget* parent)
    : ParametresSection(parent), service_(service) {
    // Without stored settings the page starts from the defaults, so working_ is filled before the
    // widgets below read their first values from it.
    const auto generaux = service_.parametresGeneraux();
    working_ = generaux ? generaux->impression : ParametresImpression::defaut();

    column()->addWidget(new SectionHeader("Impression", "Configuration des documents et options d'impression"));

    // The pointer to member tells one shared callback which field of working_ to change. The
    // callback captures it by value because it runs after the constructor's locals are gone. The
    // pair kept in switches_ lets redraw reset the switch later.
    auto addSwitch = [this](QVBoxLayout* layout, const QString& label, bool ParametresImpression::*field,
                            const QString& description = {}) {
        auto* sw = new ParamSwitch({.label = label,
                                    .value = working_.*field,
                                    .onChanged =
                                        [this, field](bool v) {
                                            working_.*field = v;
                                            // Needed as well as the save, since a switch can
                                            // affect other widgets: impressionPass shows or hides
                                            // passBlock_.
                                            redraw();
                                            sauvegarder();
                                        },
                                    .description = description});
        switches_.emplace_back(sw, field);
        layout->addWidget(sw);
        return sw;
    };
    // Typing changes working_ alone and the save waits for onCommit. A switch changed in the
    // meantime saves the whole of working_, including the text typed so far. redraw does not touch
    // these inputs.
    auto addText = [this](QVBoxLayout* layout, const QString& label, std::string ParametresImpression::*field, int lines,
                          const char* emptyValue = nullptr) {
        auto* input = new ParamTextInput({.label = label,
                                          .value = QString::fromStdString(working_.*field),
                                          .onChanged =
                                              [this, field, emptyValue](const QString& t) {
                                                  // Clearing the pass title stores "PASS D'ENTREE"; an
                                                  // input without an emptyValue stores the empty
                                                  // string. The callback keeps the bare pointer, so
                                                  // emptyValue must outlive the page, as a string
                                                  // literal does.
                                                  working_.*field = t.isEmpty() && emptyValue ? emptyValue
                                                                                               : t.toStdString();
                                              },
                                          .onCommit = [this] { sauvegarder(); },
                                          .keyboard = lines > 1 ? ParamTextInput::Keyboard::multiline
                                                                : ParamTextInput::Keyboard::text,
                                          .lines = lines});
        layout->addWidget(input);
        return input;
    };

    auto* documents = addCard("Impression des documents", "print", "documentsCard");
    addSwitch(documents, "Impression automatique apres chaque vente", &ParametresImpression::impressionConditionnelle);
    addSwitch(documents, "Facture electronique", &ParametresImpression::factureElectronique);
    // Separate from addSwitch, whose callback would write the field before the two formats could
    // be checked together.
    auto formatSwitch = [&](const QString& label, bool ticket, const QString& description) {
        auto* sw = new ParamSwitch({.label = label,
                                    .value = ticket ? working_.formatTicketActif : working_.formatA4Actif,
                                    .onChanged =
                                        [this, ticket](bool v) {
                                            // Sends the new value of this format with the current
                                            // value of the other. Turning Ticket off while A4 is
                                            // off calls mettreAJourFormats(false, false), which is
                                            // refused.
                                            mettreAJourFormats(ticket ? v : working_.formatTicketActif,
                                                               ticket ? working_.formatA4Actif : v);
                                        },
                                    .description = description});
        sw->setObjectName(ticket ? "formatTicket" : "formatA4");
        // Registered like the plain switches, so that redraw can put this one back after a
        // refusal.
        switches_.emplace_back(sw, ticket ? &ParametresImpression::formatTicketActif
                                          : &ParametresImpression::formatA4Actif);
        documents->addWidget(sw);
    };
    formatSwitch("Format Ticket", true,
                 "Active l'impression au format ticket. Si Ticket et A4 sont actifs, le choix se fera au moment "
                 "d'imprimer.");
    formatSwitch("Format A4", false,
                 "Active l'impression au format A4. Si Ticket et A4 sont actifs, le choix se fera au moment "
                 "d'imprimer.");

    auto* options = addCard("Options d'impression", "tune", "optionsCard");
    addSwitch(options, "Codes a barres", &ParametresImpression::codesBarres);
    addSwitch(options, "Apercu avant impression", &ParametresImpression::apercu);
    // hint refers to the member pointer itself, which is filled here for redraw to use. The single
    // choice given at first is replaced by the full printerItems list on the first redraw.
    auto printer = [&](const QString& label, std::string ParametresImpression::*field, QLabel*& hint) {
        auto* dd = new ParamDropdown({.label = label,
                                      .value = QString::fromStdString(working_.*field),
                                      .choices = {kDemander},
                                      .onChanged =
                                          [this, field](const QString& v) {
                                              // An empty value is not a printer choice: it leaves
                                              // the stored name as it is and saves nothing.
                                              if (v.isEmpty()) return;
                                              working_.*field = v.toStdString();
                                              redraw();
                                              sauvegarder();
                                          },
                                      .choiceLabel = impressionPrinterLabel});
        hint = new QLabel;
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        options->addWidget(hint);
        options->addWidget(dd);
        return dd;
    };
    ticketPrinter_ = printer("Imprimante par defaut Ticket", &ParametresImpression::imprimanteTicketParDefaut, ticketHint_);
    a4Printer_ = printer("Imprimante par defaut A4", &ParametresImpression::imprimanteA4ParDefaut, a4Hint_);
    addSwitch(options, "Double exemplaire", &ParametresImpression::doubleExemplaire);
    addSwitch(options, "Bons de preparation", &ParametresImpression::bonsPreparation);
    addSwitch(options, "Impression par zones", &ParametresImpression::impressionParZones);
    addSwitch(options, "Bon de service", &ParametresImpression::bonService);
    addSwitch(options, "Pass d'entree", &ParametresImpression::impressionPass,
              "Imprime automatiquement un pass d'entree avec QR code et code barre apres chaque ticket de caisse")
        ->setObjectName("impressionPass");
    // The pass settings share one parent widget so that redraw can hide them together. Hiding them
    // does not clear them: their values stay in working_ and are saved with the rest.
    passBlock_ = new QWidget;
    passBlock_->setObjectName("passBlock");
    auto* pass = new QVBoxLayout(passBlock_);
    pass->setContentsMargins(24, 0, 0, 0);
    addText(pass, "Titre du pass", &ParametresImpression::titrePass, 1, "PASS D'ENTREE")->setObjectName("titrePass");
    addSwitch(pass, "Un pass par unite", &ParametresImpression::passParQuantite,
              "Imprime autant de passes que la quantite totale des articles (ex : 3 billets achetes = 3 passes)");
    addText(pass, "Texte N.B.", &ParametresImpression::nbPass, 3);
    addText(pass, "Mentions du pass", &ParametresImpression::mentionsPass, 4);
    options->addWidget(passBlock_);

    auto* textes = addCard("Textes personnalises", "text_fields", "textesCard");
    addText(textes, "En-tete du ticket", &ParametresImpression::enTeteTicket, 3);
    addText(textes, "Mentions", &ParametresImpression::mentions, 3);
    addText(textes, "Pied de page", &ParametresImpression::piedPage, 3);

    // redraw dereferences both dropdowns, both hints and passBlock_, so it must not run before all
    // of them exist. The same holds for chargerImprimantes, which calls it.
    redraw();
    chargerImprimantes(std::move(listPrinters));
}

void ImpressionSection::chargerImprimantes(std::function<std::vector<std::string>()> listPrinters) {
    loading_ = true;
    redraw();
    // The job fills this vector and the success callback reads it; shared ownership keeps it alive
    // for both. The job itself uses no member or widget of the section.
    auto names = std::make_shared<std::vector<std::string>>();
    if (!listPrinters)
        listPrinters = [] {
            std::vector<std::string> out;
            for (const auto& p : PrintPreferencesService::listPrinters()) out.push_back(p.name);
            return out;
        };
    runInBackground([names, listPrinters] { *names = listPrinters(); },
                    [this, names] {
                        // Cleared first, so that another load would replace the names instead of
                        // adding to them.
                        printers_.clear();
                        for (const auto& n : *names) printers_ << QString::fromStdString(n);
                        loading_ = false;
                        redraw();
                    },
                    [this](const QString&) {
                        // A failed load shows no message and leaves printers_ unchanged. The lists
                        // still offer kDemander and the stored printers, and the hints leave their
                        // loading text.
                        loading_ = false;
                        redraw();
                    });
}

// Changes both formats together or not at all. A request to turn both off leaves working_
// untouched and saves nothing.
void ImpressionSection::mettreAJourFormats(bool ticket, bool a4) {
    if (!ticket && !a4) {
        showMessage(this, "Au moins un format doit rester actif: Ticket ou A4.", MessageKind::warning,
                    std::chrono::seconds(4));
        redraw();  // the switch goes back to its position
        return;
    }
    working_.formatTicketActif = ticket;
    working_.formatA4Actif = a4;
    redraw();
    sauvegarder();
}

void ImpressionSection::sauvegarder() {
    // formatImpression is derived on this copy at each save. The one inside working_ is not
    // updated, so it can lag behind the two switches.
    ParametresImpression next = working_;
    next.formatImpression = formatImpressionOf(next.formatTicketActif, next.formatA4Actif);
    // The logo is not edited here: it goes back as loaded.
    saveGeneraux(service_, [next](ParametresGeneraux& g) { g.impression = next; });
}

void ImpressionSection::redraw() {
    for (auto& [sw, field] : switches_) sw->setValue(working_.*field);
    const QString ticket = QString::fromStdString(working_.imprimanteTicketParDefaut);
    const QString a4 = QString::fromStdString(working_.imprimanteA4ParDefaut);
    const QStringList items = printerItems(printers_, ticket, a4);
    // Choices go in before values, so that the stored printer is already in the list when it is
    // selected.
    ticketPrinter_->setChoices(items);
    a4Printer_->setChoices(items);
    ticketPrinter_->setValue(ticket);
    a4Printer_->setValue(a4);
    // Loading comes before the value: until the job ends, even a stored printer gets the loading
    // text.
    auto hint = [this](const QString& value, const char* chosen) -> QString {
        if (loading_) return "Chargement des imprimantes disponibles...";
        if (value == kDemander) return "Le systeme demandera l'imprimante au moment d'imprimer.";
        return QString::fromUtf8(chosen);
    };
    ticketHint_->setText(hint(ticket, "Les impressions Ticket utiliseront cette imprimante."));
    a4Hint_->setText(hint(a4, "Les impressions A4 utiliseront cette imprimante."));
    passBlock_->setVisible(working_.impressionPass);
}

}  // namespace tavrin::parametres
