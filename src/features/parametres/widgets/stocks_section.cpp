/*
 * Edits the stock settings through a private copy, working_, using a table of switches and a price
 * coefficient field. A switch saves as soon as it is flipped, the coefficient when its entry is
 * committed. Saving first updates the service's current settings, then stores them in the
 * background and brings the related modules into line with the stock management switch.
 */
#include "features/parametres/widgets/stocks_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/section_fade_in.h"

namespace tavrin::parametres {

StocksSection::StocksSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    // Without loaded settings the page shows the defaults given by defaut(). They can be changed
    // on screen, but sauvegarder refuses to store them until settings are available.
    working_ = g ? g->stocks : ParametresStocks::defaut();

    column()->addWidget(new SectionHeader("Stocks", "Gestion des stocks, dépôts et tarification"));
    auto* card = addCard("Paramètres de Stocks", "inventory", "stocksCard");
    // The pointer to member ties a row to the field it edits, so one loop can build the switches
    // and one callback can serve them all. A new switch needs only a new row.
    struct SwitchRow {
        bool ParametresStocks::*field;
        const char* name;
        const char* label;
        const char* description;
        const char* icon;
    };
    const SwitchRow rows[] = {
        {&ParametresStocks::gestionStocks, "gestionStocks", "Gestion des stocks",
         "Activer la gestion des stocks dans le système", "inventory_2"},
        {&ParametresStocks::stocksNegatifs, "stocksNegatifs", "Stocks négatifs autorisés",
         "Permettre les stocks négatifs dans le système", "remove_shopping_cart"},
        {&ParametresStocks::masquageProduitEpuises, "masquageProduitEpuises", "Masquage des produits épuisés",
         "Masquer les produits sans stock dans les listes", "visibility_off"},
        {&ParametresStocks::miseAJourCommande, "miseAJourCommande", "Mise à jour automatique des commandes",
         "Mettre à jour automatiquement les stocks lors des commandes", "sync"},
        {&ParametresStocks::gestionEntrepots, "gestionEntrepots", "Gestion des entrepôts",
         "Activer la gestion multi-entrepôts et les transferts de stock", "warehouse"},
    };
    bool first = true;
    for (const auto& row : rows) {
        // Dividers go between rows only, so five rows get four.
        if (!first) addDivider(card);
        first = false;
        auto* sw = new ParamSwitch({.label = row.label,
                                    .value = working_.*(row.field),
                                    .onChanged =
                                        [this, field = row.field](bool v) {
                                            // field is captured by value, as rows and the loop
                                            // variable no longer exist when the switch is used.
                                            working_.*field = v;
                                            redraw();
                                            sauvegarder();
                                        },
                                    .description = row.description,
                                    .icon = row.icon});
        sw->setObjectName(row.name);
        card->addWidget(sw);
        // redraw uses this pair to find the value for each switch.
        switches_.emplace_back(row.field, sw);
    }

    auto* tarif = addCard("Configuration Tarifaire", "price_change", "tarifCard");
    auto* heading = new QLabel("Coefficient de prix");
    heading->setFont(AppTheme::textFont(14, QFont::DemiBold));
    auto* line = new QLabel("Multiplicateur appliqué aux prix de base");
    line->setFont(AppTheme::textFont(12));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    tarif->addWidget(heading);
    tarif->addWidget(line);
    coefficient_ = new ParamTextInput({.label = {},
                                       .value = settingsDecimalText(working_.prixCoefficient, 2),
                                       .onChanged =
                                           [this](const QString& t) {
                                               // A text that doesn't parse leaves the last accepted
                                               // coefficient in working_, and a commit then saves
                                               // that one.
                                               if (const auto v = parseSettingsDecimal(t)) working_.prixCoefficient = *v;
                                           },
                                       .onCommit = [this] { sauvegarder(); },
                                       .keyboard = ParamTextInput::Keyboard::number});
    coefficient_->setObjectName("prixCoefficient");
    // The cast gives null if the editor is not a line edit; the placeholder and the icon are then
    // left out.
    if (auto* edit = qobject_cast<QLineEdit*>(coefficient_->editor())) {
        edit->setPlaceholderText("1.00");
        edit->addAction(AppTheme::icon("percent", QColor::fromRgb(AppTheme::mutedText), 18),
                        QLineEdit::TrailingPosition);
    }
    if (auto* label = coefficient_->findChild<QLabel*>("inputLabel")) label->hide();  // the heading above says it
    tarif->addWidget(coefficient_);
    startSectionFadeIn(this);
}

// Refreshes the switches only, so a coefficient being typed is not overwritten.
void StocksSection::redraw() {
    for (const auto& [field, sw] : switches_) sw->setValue(working_.*field);
}

void StocksSection::sauvegarder() {
    // Reads the general settings afresh and replaces only their stocks part, so changes made by
    // other sections since this page opened are kept.
    auto current = service_.parametresGeneraux();
    if (!current) {
        // The user's edits remain in working_ after this error, so a later change tries to save
        // them again.
        showSaveError(QString::fromUtf8(ParametresService::kNotLoaded));
        return;
    }
    current->stocks = working_;
    service_.makeCurrent(*current);
    // The background function gets the service pointer, a copy of the record and the flag, but not
    // this, so it does not touch the widget or see later edits.
    ParametresService* svc = &service_;
    const bool active = working_.gestionStocks;
    // The modules follow only once the general settings are stored; a
    // failure of either is reported the same way.
    saveInBackground([svc, record = *current, active] {
        svc->storeCurrentGeneraux(record);
        auto modules = svc->parametresModules();
        // The general settings are already stored at this point; without modules there is simply
        // nothing more to update.
        if (!modules) return;
        // Both modules take the value of gestionStocks: turning it off makes "stocks" and
        // "fournisseurs" inactive together. For each code the first match is changed, and a code
        // that isn't in the list is skipped.
        for (const char* code : {"stocks", "fournisseurs"}) {
            for (auto& m : modules->modules) {
                if (m.id != code) continue;
                m.active = active;
                break;
            }
        }
        svc->sauvegarderParametresModules(*modules);
    });
}

}  // namespace tavrin::parametres
