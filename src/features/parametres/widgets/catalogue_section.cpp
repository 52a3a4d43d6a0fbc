/*
 * Lets the user edit the catalogue module's settings and stores each change at once, without a
 * save button. The member fields hold the current settings: they are filled from the stored module
 * first, and the controls are then created from them. A change made in a control runs through a
 * callback that updates its field, usually calls redraw to bring the controls in line, and then
 * calls autoSave. Saving builds the module list from the fields, not from the widgets, so a field
 * must be set before autoSave runs.
 */
#include "features/parametres/widgets/catalogue_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/section_fade_in.h"
#include "features/parametres/widgets/section_parts.h"

namespace tavrin::parametres {

namespace {
constexpr ChoiceButtonLook kTileLook{.radius = 10,
                                     .padding = "14px",
                                     .idleBackground = AppTheme::pageBackground,
                                     .idleText = AppTheme::mutedText,
                                     .boldSelected = true};
}  // namespace

// Reads the names that dispositionName writes, so the two must change together or a stored choice
// will not survive a reload. A name that is not recognised gives grille, the default layout.
DispositionCatalogue CatalogueSection::dispositionFromName(std::string_view name) {
    if (name == "liste") return DispositionCatalogue::liste;
    if (name == "chart") return DispositionCatalogue::chart;
    return DispositionCatalogue::grille;
}

// The result is both the stored value and part of the tile's object name, so it must stay stable
// even if the visible label changes. Grille leaves the switch and shares the final return, which
// also covers a value outside the enumeration.
const char* CatalogueSection::dispositionName(DispositionCatalogue d) {
    switch (d) {
    case DispositionCatalogue::liste: return "liste";
    case DispositionCatalogue::chart: return "chart";
    case DispositionCatalogue::grille: break;
    }
    return "grille";
}

CatalogueSection::CatalogueSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    // Must come before the controls are built, because each takes its initial value from a field
    // set here.
    initializeModuleParams();
    column()->addWidget(new SectionHeader("Catalogue", "Gestion du catalogue de produits"));

    auto* moduleCard = addCard("Module", "inventory_2", "moduleCard");
    // Switching the module off changes this one field; the layout, families, formulas and margin
    // settings keep their values and are saved along with it.
    activeSwitch_ = moduleActiveSwitch(moduleActive_, "Permet d'utiliser le module de gestion du catalogue", [this](bool v) {
        moduleActive_ = v;
        redraw();
        autoSave();
    });
    moduleCard->addWidget(activeSwitch_);

    auto* config = addCard("Configuration", "settings", "configurationCard");
    // The callback leaves out redraw, as no other control depends on this text, and redraw does
    // not touch the description field. Each reported change is saved.
    description_ = new ParamTextInput({.label = "Description du module",
                                       .value = moduleDescription_,
                                       .onChanged =
                                           [this](const QString& t) {
                                               moduleDescription_ = t;
                                               autoSave();
                                           },
                                       .keyboard = ParamTextInput::Keyboard::multiline,
                                       .lines = 3});
    description_->setObjectName("moduleDescription");
    config->addWidget(description_);

    auto* display = addCard("Paramètres d'Affichage", "tune", "affichageCard");
    display->addWidget(sectionCaption("Disposition de l'affichage"));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    struct TileChoice {
        DispositionCatalogue value;
        const char* label;
        const char* icon;
    };
    constexpr TileChoice kTiles[] = {{DispositionCatalogue::grille, "Grille", "grid_view"},
                                   {DispositionCatalogue::liste, "Liste", "view_list"},
                                   {DispositionCatalogue::chart, "Mosaïque", "view_module"}};
    for (const auto& row : kTiles) {
        auto* tile = new QPushButton(row.label);
        tile->setObjectName(QStringLiteral("disposition_%1").arg(dispositionName(row.value)));
        // The icon's name is kept on the button because redraw has to create the icon again in
        // another colour whenever the selection changes.
        tile->setProperty("iconName", row.icon);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(64);
        // The value is copied into the callback, since row and the local table are gone by the
        // time a click arrives.
        connect(tile, &QPushButton::clicked, this, [this, value = row.value] {
            disposition_ = value;
            redraw();
            autoSave();
        });
        // The slot is the numeric value of the layout, not its place in the table above. Redraw
        // compares the same number with its loop index, so the layouts must keep the values 0 to
        // 2.
        tiles_[static_cast<int>(row.value)] = tile;
        tiles->addWidget(tile, 1);
    }
    display->addLayout(tiles);
    addDivider(display);

    familles_ = new ParamSwitch({.label = "Activer la gestion des familles",
                                 .value = gestionFamillesActive_,
                                 .onChanged =
                                     [this](bool v) {
                                         gestionFamillesActive_ = v;
                                         redraw();
                                         autoSave();
                                     },
                                 .description = "Permet d'organiser les produits par familles",
                                 .icon = "category"});
    familles_->setObjectName("gestionFamillesActive");
    display->addWidget(familles_);
    formules_ = new ParamSwitch(
        {.label = "Activer la gestion des formules",
         .value = gestionFormulesActive_,
         .onChanged =
             [this](bool v) {
                 gestionFormulesActive_ = v;
                 // The tree option means nothing without formulas.
                 if (!v) formulesArborescenceActive_ = false;
                 // Runs after the reset above, so the tree switch shows the cleared value as its
                 // row is hidden. Turning formulas off while the tree option is on therefore saves
                 // both as false, and turning them on again brings the row back with the option
                 // off.
                 redraw();
                 autoSave();
             },
         .description =
             "Permet de créer des offres groupées (articles + services) avec un prix global et déstockage automatique",
         .icon = "functions"});
    formules_->setObjectName("gestionFormulesActive");
    display->addWidget(formules_);
    // The switch sits in a container of its own so that the indent, which marks it as a sub-option
    // of formulas, is shown and hidden together with it.
    arborescenceRow_ = new QWidget;
    auto* indent = new QHBoxLayout(arborescenceRow_);
    indent->setContentsMargins(32, 0, 0, 0);
    arborescence_ = new ParamSwitch({.label = "Gérer par arborescence (Famille / Catégorie)",
                                     .value = formulesArborescenceActive_,
                                     .onChanged =
                                         [this](bool v) {
                                             formulesArborescenceActive_ = v;
                                             redraw();
                                             autoSave();
                                         },
                                     .description = "Organise les formules en Familles et Catégories dédiées",
                                     .icon = "account_tree"});
    arborescence_->setObjectName("formulesArborescenceActive");
    indent->addWidget(arborescence_);
    display->addWidget(arborescenceRow_);
    marge_ = new ParamSwitch({.label = "Afficher la marge de bénéfice",
                              .value = afficherMargeActive_,
                              .onChanged =
                                  [this](bool v) {
                                      afficherMargeActive_ = v;
                                      redraw();
                                      autoSave();
                                  },
                              .description = "Affiche la différence entre le prix de vente et le prix d'achat",
                              .icon = "trending_up"});
    marge_->setObjectName("afficherMarge");
    display->addWidget(marge_);

    // The first call gives the tiles their style and icon, which they were created without, and
    // hides the tree row if formulas are off. It belongs after the last control, because redraw
    // uses the pointers to all the switches and tiles without checking them.
    redraw();
    startSectionFadeIn(this);
}

// Fills the fields from the module's stored entry and creates no widgets. The name, description,
// icon and inactive state given here describe the module to storedModule, along with its id.
void CatalogueSection::initializeModuleParams() {
    const ParametreModule m = storedModule(service_, {.id = kModuleId,
                                                      .nom = "Module Catalogue",
                                                      .description = "Gestion du catalogue de produits",
                                                      .icone = "\U0001F4E6",
                                                      .active = false});
    moduleActive_ = m.active;
    moduleDescription_ = QString::fromStdString(m.description);
    const Json& p = m.parametresSpecifiques;
    const Json* d = json::find(p, "disposition");
    // The value is used only if it is present and is a string; anything else matches no known name
    // and ends as grille. The pointer has to be tested first, since the key may be missing.
    disposition_ = dispositionFromName(d && d->is_string() ? d->get<std::string>() : std::string{});
    gestionFamillesActive_ = moduleBoolOption(p, "gestionFamillesActive", true);
    gestionFormulesActive_ = moduleBoolOption(p, "gestionFormulesActive", false);
    formulesArborescenceActive_ = moduleBoolOption(p, "formulesArborescenceActive", false);
    afficherMargeActive_ = moduleBoolOption(p, "afficherMarge", false);
}

// Copies the fields to the controls and never the other way, so callers set their field first. It
// saves nothing itself, which is why the callbacks call autoSave separately.
void CatalogueSection::redraw() {
    activeSwitch_->setValue(moduleActive_);
    for (int i = 0; i < 3; ++i) {
        // Exactly one tile matches as long as the layout's number is 0, 1 or 2. With number 1, for
        // example, the tile in slot 1 gets the selected style and a white icon, and the other two
        // get the idle style and muted icons.
        const bool selected = static_cast<int>(disposition_) == i;
        tiles_[i]->setStyleSheet(choiceButtonStyle(selected, kTileLook));
        tiles_[i]->setIcon(AppTheme::icon(tiles_[i]->property("iconName").toString().toStdString(),
                                          selected ? QColor(Qt::white) : QColor::fromRgb(AppTheme::mutedText), 22));
        tiles_[i]->setProperty("selected", selected);
    }
    familles_->setValue(gestionFamillesActive_);
    formules_->setValue(gestionFormulesActive_);
    // The whole row goes, indent included, so no empty strip remains when formulas are off.
    arborescenceRow_->setVisible(gestionFormulesActive_);
    arborescence_->setValue(formulesArborescenceActive_);
    marge_->setValue(afficherMargeActive_);
}

// Builds the full module list with this module's entry updated from the fields, then hands it to
// saveModules. Every setting is written each time, whichever control changed.
void CatalogueSection::autoSave() {
    const auto modules = modulesWithEntry(service_, kModuleId, moduleDescription_, moduleActive_, [this](Json& params) {
        // Exactly these five keys: what the module carried besides is not written again.
        params = Json::object();
        // The layout is stored by name rather than by number, in the form dispositionFromName
        // reads back.
        params["disposition"] = dispositionName(disposition_);
        params["gestionFamillesActive"] = gestionFamillesActive_;
        params["gestionFormulesActive"] = gestionFormulesActive_;
        params["formulesArborescenceActive"] = formulesArborescenceActive_;
        params["afficherMarge"] = afficherMargeActive_;
    });
    // Without a list there is nothing to write, so the method ends with neither a save nor a
    // success message.
    if (!modules) return;
    // The message appears only when saveModules calls back, not as soon as the save is requested.
    // The callback uses this section as the message's parent, so the section must still exist at
    // that moment.
    saveModules(service_, *modules, [this] {
        showMessage(this, "Module catalogue mis à jour avec succès", MessageKind::success, std::chrono::seconds(3));
    });
}

}  // namespace tavrin::parametres
