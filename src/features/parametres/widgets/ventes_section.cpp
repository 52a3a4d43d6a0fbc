/*
 * Builds the sales and point-of-sale page and keeps its edits in members between saves. The
 * constructor loads those members, creates the cards and fills the payment, consumption and zone
 * lists. Changes then take one of two paths: sauvegarder() replaces the sales block of the general
 * settings, while sauvegarderPos() updates the point-of-sale entry of the modules. List edits
 * change the vector first, rebuild the rows from it and then save, so the rows' handlers match the
 * current vector. The name for orders is the exception: it lives in its text field, where
 * working() reads it.
 */
#include "features/parametres/widgets/ventes_section.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/section_fade_in.h"
#include "features/parametres/widgets/ventes_section_dialogs.h"
#include "platform/date_time.h"

namespace tavrin::parametres {

namespace {
// A string_view need not end in a zero byte, so the size is passed along; without it the
// conversion could read past the end of the view.
QString ventesQs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Falls back both when the key is absent and when its value is not a JSON boolean: a stored text
// "true" gives the fallback, whereas a stored false is respected.
bool ventesBoolOr(const Json& params, const char* key, bool fallback) {
    const Json* v = json::find(params, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// The label has no parent yet; the layout it is added to provides one.
QLabel* ventesMuted(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(12));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    return l;
}

QLabel* ventesCaption(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(14, QFont::DemiBold));
    return l;
}

// Empties a layout so that a list can be rebuilt in it. Taking item 0 until none is left avoids
// index shifts, and the layout itself stays usable.
void ventesClear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (a row may be the sender of the click
            // being handled), deleted once control is back in the loop.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // A nested layout does not own the widgets placed in it, so they must be cleared before
        // the layout goes, or they would stay on screen.
        if (QLayout* l = item->layout()) ventesClear(l);
        // A taken item belongs to the caller. For a widget this frees only the layout's wrapper,
        // as the widget itself waits for deleteLater().
        delete item;
    }
}

// A caption with its add button on the right.
QPushButton* ventesHeaderRow(QVBoxLayout* card, const QString& caption, const QString& button, const char* name) {
    auto* row = new QHBoxLayout;
    // Either the caption or an empty stretch takes the spare width, which keeps the button at the
    // right edge in both cases.
    if (caption.isEmpty())
        row->addStretch(1);
    else
        row->addWidget(ventesCaption(caption), 1);
    auto* add = new QPushButton(AppTheme::icon("add", QColor::fromRgb(AppTheme::primary), 18), button);
    add->setObjectName(name);
    add->setProperty("variant", "outlined");
    row->addWidget(add);
    card->addLayout(row);
    return add;
}

// The row lists give these buttons the same object name, "supprimer", so a lookup by name has to
// start from the row and not from the section.
QPushButton* ventesDeleteButton(const QString& tooltip, const QString& name) {
    auto* b = new QPushButton(AppTheme::icon("delete_outline", QColor::fromRgb(AppTheme::failure), 20), {});
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Wall-clock milliseconds, used to build the ids of new payment modes, consumption modes and
// zones.
std::int64_t ventesNowMs() { return DateTime::now().millisecondsSinceEpoch(); }
}  // namespace

// Maps a stored icon name to one the page draws, merging aliases: "store" becomes "storefront" and
// "bag" becomes "shopping_bag". A missing, empty or unknown name gives "restaurant". The result
// views a string literal, never the argument, so it remains valid after the argument is gone.
std::string_view VentesSection::iconFor(const std::optional<std::string>& icone) {
    const std::string_view i = icone ? std::string_view(*icone) : std::string_view{};
    if (i == "table_restaurant") return "table_restaurant";
    if (i == "store" || i == "storefront") return "storefront";
    if (i == "shopping_bag" || i == "bag") return "shopping_bag";
    if (i == "shopping_cart") return "shopping_cart";
    if (i == "takeout_dining") return "takeout_dining";
    if (i == "local_shipping" || i == "delivery_dining") return "local_shipping";
    if (i == "directions_car") return "directions_car";
    if (i == "room_service") return "room_service";
    if (i == "home") return "home";
    return "restaurant";
}

// Loads the members first, because the controls take their starting values from them, then builds
// the cards from top to bottom. The list layouts have to exist before the rebuild calls at the
// end. A new sales setting needs its line here and its counterpart in working().
VentesSection::VentesSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    const auto g = service_.parametresGeneraux();
    const ParametresVentes v = g ? g->ventes : ParametresVentes::defaut();
    renduMonnaie_ = v.renduMonnaie;
    gestionAvoirs_ = v.gestionAvoirs;
    validiteAvoirs_ = v.validiteAvoirs;
    tauxTVA_ = v.tauxTVA;
    fondCaisse_ = v.fondCaisse;
    fraisPort_ = v.fraisPort;
    heureLimiteClitureCloture_ = QString::fromStdString(v.heureLimiteClitureCloture);
    modesPaiement_ = v.modesPaiement;
    zonesImpression_ = v.zonesImpression;
    typesCommande_ = v.typesCommande;
    griserArticlesRupture_ = v.griserArticlesRupture;
    clientObligatoire_ = v.clientObligatoire;
    autoriserVentesCredit_ = v.autoriserVentesCredit;
    autoriserAcomptes_ = v.autoriserAcomptes;
    venteMultiEntrepot_ = v.venteMultiEntrepot;
    commandeMultiEntrepot_ = v.commandeMultiEntrepot;

    // Stand-by entry for when the modules cannot be read or hold no point-of-sale entry. It lets
    // the card show something, with the module off, and sauvegarderPos() does not add it to the
    // stored modules.
    ParametreModule pos{.id = kPosModuleId,
                        .nom = "Point de Vente",
                        .description = "Gestion du point de vente",
                        .icone = "\U0001F4B3",
                        .active = false};
    if (const auto modules = service_.parametresModules()) {
        const auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                                     [](const auto& x) { return x.id == kPosModuleId; });
        if (it != modules->modules.end()) pos = *it;
    }
    posModuleActive_ = pos.active;
    posModuleDescription_ = QString::fromStdString(pos.description);
    gestionAssignationServices_ = ventesBoolOr(pos.parametresSpecifiques, "gestionAssignationServices", false);
    // The orders panel counts as on when nothing is stored for it, unlike the two options around
    // it, which start off.
    gestionCommandes_ = ventesBoolOr(pos.parametresSpecifiques, "gestionCommandes", true);
    gestionPrixEntrepot_ = ventesBoolOr(pos.parametresSpecifiques, "gestionPrixEntrepot", false);

    column()->addWidget(
        new SectionHeader("Ventes & POS", "Configuration du point de vente et des paramètres de vente"));

    // --- Gestion des ventes ---
    auto* ventes = addCard("Gestion des ventes", "point_of_sale", "gestionVentesCard");
    addSwitch(ventes, "renduMonnaie", "Rendu de monnaie", renduMonnaie_, {}, false, &renduMonnaie_);
    addSwitch(ventes, "gestionAvoirs", "Gestion des avoirs", gestionAvoirs_, {}, false, &gestionAvoirs_);
    addSwitch(ventes, "griserArticlesRupture", "Griser les articles en rupture de stock dans le POS",
              griserArticlesRupture_, {}, false, &griserArticlesRupture_);
    addSwitch(ventes, "clientObligatoire", "Client obligatoire pour valider une vente", clientObligatoire_,
              "Empêche la vente en \"contact de passage\" — un client doit être sélectionné", false,
              &clientObligatoire_);
    addSwitch(ventes, "autoriserVentesCredit", "Autoriser les ventes à crédit", autoriserVentesCredit_,
              "Permet de créer un mode de paiement de type \"Crédit\" — la vente génère une dette sur le compte du "
              "client",
              false, &autoriserVentesCredit_);
    addSwitch(ventes, "autoriserAcomptes", "Autoriser des acomptes", autoriserAcomptes_,
              "Affiche un bouton \"Acompte\" dans le POS pour enregistrer un paiement partiel sur une vente client",
              false, &autoriserAcomptes_);
    addDivider(ventes);
    ventes->addWidget(ventesCaption("Nom affiché pour les commandes"));
    ventes->addWidget(ventesMuted("Libellé utilisé dans le POS (bouton, panneau latéral…)"));
    // Has no change callback, because the text is read from the field at save time.
    nomCommandes_ = new ParamTextInput({.label = {},
                                        .value = QString::fromStdString(v.nomCommandes),
                                        .onCommit = [this] { sauvegarder(); },
                                        .keyboard = ParamTextInput::Keyboard::text});
    nomCommandes_->setObjectName("nomCommandes");
    // The placeholder matches the name that working() stores for a blank field, so an empty box
    // already shows the result.
    if (auto* edit = qobject_cast<QLineEdit*>(nomCommandes_->editor())) edit->setPlaceholderText("Commandes");
    if (auto* label = nomCommandes_->findChild<QLabel*>("inputLabel")) label->hide();  // the caption above says it
    ventes->addWidget(nomCommandes_);
    // Sits in the sales card but belongs to the module, hence the true that sends its save to
    // sauvegarderPos().
    addSwitch(ventes, "gestionCommandes", "Activer le panneau commandes", gestionCommandes_,
              "Affiche le panneau latéral de commandes dans le POS", true, &gestionCommandes_);
    addDivider(ventes);

    // Consumption modes: built-in types, then the custom ones.
    connect(ventesHeaderRow(ventes, "Modes de consommation", "Ajouter", "ajouterModeConsommation"),
            &QPushButton::clicked, this, [this] { ajouterModeConsommation(); });
    ventes->addWidget(ventesMuted("Activez les modes disponibles dans le POS lors de la création d'une commande."));
    builtinTypesList_ = new QVBoxLayout;
    builtinTypesList_->setSpacing(6);
    ventes->addLayout(builtinTypesList_);
    customTypesCaption_ = ventesCaption("Modes personnalisés");
    ventes->addWidget(customTypesCaption_);
    customTypesList_ = new QVBoxLayout;
    customTypesList_->setSpacing(6);
    ventes->addLayout(customTypesList_);
    addDivider(ventes);
    addNumberField(ventes, "validiteAvoirs", "Validité des avoirs (jours)", QString::number(validiteAvoirs_),
                   [this](const QString& t) {
                       // Text that is not an integer leaves the previous number of days, and the
                       // commit that follows saves that number.
                       if (const auto n = parseSettingsInteger(t)) validiteAvoirs_ = *n;
                   });

    // --- Financement ---
    auto* financement = addCard("Financement", "account_balance_wallet", "financementCard");
    // Makes a change callback for one decimal member. The pointer is copied into the callback,
    // which therefore outlives this local helper; text that does not parse leaves the member as it
    // was.
    auto decimal = [](double* target) {
        return [target](const QString& t) {
            if (const auto d = parseSettingsDecimal(t)) *target = *d;
        };
    };
    addNumberField(financement, "tauxTVA", "Taux de TVA (%)", settingsDecimalText(tauxTVA_, 2), decimal(&tauxTVA_));
    addNumberField(financement, "fondCaisse", "Fond de caisse", settingsDecimalText(fondCaisse_, 2),
                   decimal(&fondCaisse_));
    addNumberField(financement, "fraisPort", "Frais de port", settingsDecimalText(fraisPort_, 2),
                   decimal(&fraisPort_));

    // --- Autres paramètres ---
    auto* autres = addCard("Autres paramètres", "schedule", "autresCard");
    auto* heure = new ParamTextInput({.label = "Heure limite de clôture (HH:MM)",
                                      .value = heureLimiteClitureCloture_,
                                      .onChanged = [this](const QString& t) { heureLimiteClitureCloture_ = t; },
                                      .onCommit = [this] { sauvegarder(); },
                                      .keyboard = ParamTextInput::Keyboard::text});
    heure->setObjectName("heureLimiteClitureCloture");
    autres->addWidget(heure);

    // --- Vente multi-entrepôt ---
    auto* multi = addCard("Vente multi-entrepôt", "warehouse", "multiEntrepotCard");
    multi->addWidget(ventesMuted("Lorsque activé, les articles sont cherchés dans tous les entrepôts. Si un article "
                                 "n'est disponible que dans un autre entrepôt, un transfert en attente est créé "
                                 "automatiquement."));
    addSwitch(multi, "venteMultiEntrepot", "Activer pour les ventes directes", venteMultiEntrepot_,
              "Cherche le stock dans tous les entrepôts", false, &venteMultiEntrepot_);
    addSwitch(multi, "commandeMultiEntrepot", "Activer pour les commandes", commandeMultiEntrepot_,
              "Cherche le stock dans tous les entrepôts", false, &commandeMultiEntrepot_);

    // --- Modes de paiement ---
    auto* paiement = addCard("Modes de paiement", "payments", "modesPaiementCard");
    connect(ventesHeaderRow(paiement, {}, "Ajouter", "ajouterModePaiement"), &QPushButton::clicked,
            this, [this] { ajouterModePaiement(); });
    paiement->addWidget(ventesMuted("Configurez les modes disponibles dans la fenêtre de paiement"));
    modesPaiementList_ = new QVBoxLayout;
    modesPaiementList_->setSpacing(6);
    paiement->addLayout(modesPaiementList_);

    // --- Zones d'impression ---
    auto* zones = addCard("Zones d'impression", "print", "zonesImpressionCard");
    connect(ventesHeaderRow(zones, {}, "Ajouter une zone", "ajouterZone"), &QPushButton::clicked,
            this, [this] { ajouterZone(); });
    zonesList_ = new QVBoxLayout;
    zonesList_->setSpacing(6);
    zones->addLayout(zonesList_);

    // --- Module Point de Vente ---
    auto* module = addCard("Module Point de Vente", "storefront", "posModuleCard");
    module->addWidget(ventesMuted("Activation et options spécifiques au module POS"));
    addSwitch(module, "posModuleActive", "Activer le module", posModuleActive_,
              "Permet d'utiliser le module point de vente", true, &posModuleActive_);
    addSwitch(module, "gestionAssignationServices", "Gestion des assignations de services",
              gestionAssignationServices_, "Permet d'assigner des services aux prestataires", true,
              &gestionAssignationServices_);
    // Shown only: the per-warehouse prices are not ready to be switched here.
    auto* prix = new ParamSwitch(
        {.label = "Gestion des prix par entrepôt",
         .value = gestionPrixEntrepot_,
         .description = "Permet de définir des prix différents selon l'entrepôt (en cours de développement)"});
    prix->setObjectName("gestionPrixEntrepot");
    auto* half = new QGraphicsOpacityEffect(prix);
    half->setOpacity(0.5);
    // The effect works on the whole widget, so label, description and toggle fade together; the
    // widget takes ownership of it.
    prix->setGraphicsEffect(half);
    module->addWidget(prix);

    rebuildModesConsommation();
    rebuildModesPaiement();
    rebuildZones();
    startSectionFadeIn(this);
}

// Ties a switch to the boolean member behind target. A change writes the member first, then
// refreshes the switches and saves, since both steps read the members. The pos flag picks the
// destination: true for the module entry, false for the sales block. The target must live as long
// as the section, which holds for its own members.
ParamSwitch* VentesSection::addSwitch(QVBoxLayout* card, const char* name, const QString& label, bool value,
                                      const QString& subtitle, bool pos, bool* target) {
    auto* sw = new ParamSwitch({.label = label,
                                .value = value,
                                .onChanged =
                                    [this, target, pos](bool on) {
                                        *target = on;
                                        redraw();
                                        if (pos)
                                            sauvegarderPos();
                                        else
                                            sauvegarder();
                                    },
                                .description = subtitle});
    sw->setObjectName(name);
    card->addWidget(sw);
    // Registers the pair so that redraw() can push the member back into the switch; a switch left
    // out would not follow later changes of its member.
    switches_.emplace_back(target, sw);
    return sw;
}

// The caller's callback decides how text becomes a value, while the commit goes to sauvegarder().
// A field kept in the module entry would need another save path.
ParamTextInput* VentesSection::addNumberField(QVBoxLayout* card, const char* name, const QString& label,
                                              const QString& value, std::function<void(const QString&)> onText) {
    auto* input = new ParamTextInput({.label = label,
                                      .value = value,
                                      .onChanged = std::move(onText),
                                      .onCommit = [this] { sauvegarder(); },
                                      .keyboard = ParamTextInput::Keyboard::number});
    input->setObjectName(name);
    card->addWidget(input);
    return input;
}

// Assembles a complete sales block from the members and the name field. It starts from a default
// block, so a setting that is not copied here would be saved with its default and lose its stored
// value. It needs the name field, which the constructor creates.
ParametresVentes VentesSection::working() const {
    ParametresVentes v;
    v.renduMonnaie = renduMonnaie_;
    v.gestionAvoirs = gestionAvoirs_;
    v.validiteAvoirs = validiteAvoirs_;
    v.tauxTVA = tauxTVA_;
    v.modesPaiement = modesPaiement_;
    v.fondCaisse = fondCaisse_;
    v.fraisPort = fraisPort_;
    v.heureLimiteClitureCloture = heureLimiteClitureCloture_.toStdString();
    v.zonesImpression = zonesImpression_;
    v.griserArticlesRupture = griserArticlesRupture_;
    v.clientObligatoire = clientObligatoire_;
    v.autoriserVentesCredit = autoriserVentesCredit_;
    v.autoriserAcomptes = autoriserAcomptes_;
    v.typesCommande = typesCommande_;
    // Surrounding spaces are dropped and a blank name gets the standard one: "  Tables " is stored
    // as "Tables", and three spaces as "Commandes".
    const QString nom = nomCommandes_->text().trimmed();
    v.nomCommandes = nom.isEmpty() ? std::string("Commandes") : nom.toStdString();
    v.venteMultiEntrepot = venteMultiEntrepot_;
    v.commandeMultiEntrepot = commandeMultiEntrepot_;
    return v;
}

// Refreshes only the registered switches; text fields and list rows are not touched, so text still
// being typed is left alone.
void VentesSection::redraw() {
    for (const auto& [target, sw] : switches_) sw->setValue(*target);
}

void VentesSection::sauvegarder() {
    // Nothing loaded at all: the change stays on screen.
    if (!service_.parametresGeneraux()) return;
    // working() runs while the callback is being created, so the callback owns a snapshot and does
    // not read the controls later. The sales block is replaced as a whole and the other general
    // settings are left as they are.
    saveGeneraux(service_, [v = working()](ParametresGeneraux& g) { g.ventes = v; });
}

// Reads the modules again instead of keeping them from construction, then changes only the
// point-of-sale entry, so the other modules go back as they were just read.
void VentesSection::sauvegarderPos() {
    auto modules = service_.parametresModules();
    if (!modules) return;
    auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                           [](const auto& x) { return x.id == kPosModuleId; });
    if (it == modules->modules.end()) return;  // the fallback entry stores nothing
    it->description = posModuleDescription_.toStdString();
    it->active = posModuleActive_;
    // Assigning by key replaces these three options and keeps any other option stored in the
    // entry.
    it->parametresSpecifiques["gestionAssignationServices"] = gestionAssignationServices_;
    it->parametresSpecifiques["gestionCommandes"] = gestionCommandes_;
    it->parametresSpecifiques["gestionPrixEntrepot"] = gestionPrixEntrepot_;
    saveModules(service_, *modules);
}

// --- payment modes ---------------------------------------------------------------------------

void VentesSection::ajouterModePaiement() {
    // open() returns at once; the entry is added later, when the dialog calls back with a name and
    // a type.
    auto* dialog = new DialogAjouterMode(
        [this](const QString& name, ventes::TypePaiement type) {
            // The id joins the type name and the time: a type named "carte" added at 1700000000000
            // would get "carte_1700000000000". The new mode starts active.
            modesPaiement_.push_back({.id = std::string(enumName(type)) + "_" + std::to_string(ventesNowMs()),
                                      .nom = name.toStdString(),
                                      .type = type,
                                      .actif = true});
            rebuildModesPaiement();
            sauvegarder();
        },
        autoriserVentesCredit_, this);
    dialog->open();
}

// Switches one payment mode on or off by its position in the vector. A position outside the vector
// is ignored; the size is cast to int so that the comparison with a negative index stays signed.
void VentesSection::toggleModePaiement(int index) {
    if (index < 0 || index >= static_cast<int>(modesPaiement_.size())) return;
    auto& mode = modesPaiement_[static_cast<std::size_t>(index)];
    // The count includes the mode being toggled. With two active modes the first can go off, which
    // leaves a count of 1, and switching off the other is then refused. Switching a mode on is not
    // limited.
    const auto actifs = std::count_if(modesPaiement_.begin(), modesPaiement_.end(), [](const auto& m) { return m.actif; });
    // The last active mode stays on: the counter must always offer one.
    if (mode.actif && actifs <= 1) {
        // The click may already have moved the toggle, so the rows are redrawn from the unchanged
        // vector to show it on again. Nothing changed, hence no save.
        rebuildModesPaiement();
        return;
    }
    mode = mode.copyWith({.actif = !mode.actif});
    rebuildModesPaiement();
    sauvegarder();
}

// Applies the same rule as the toggle: with one active and one inactive mode, the inactive one can
// go and the active one cannot. No rebuild is needed on refusal, because a delete button has no
// state to restore.
void VentesSection::supprimerModePaiement(int index) {
    if (index < 0 || index >= static_cast<int>(modesPaiement_.size())) return;
    const auto actifs = std::count_if(modesPaiement_.begin(), modesPaiement_.end(), [](const auto& m) { return m.actif; });
    if (modesPaiement_[static_cast<std::size_t>(index)].actif && actifs <= 1) return;
    modesPaiement_.erase(modesPaiement_.begin() + index);
    rebuildModesPaiement();
    sauvegarder();
}

// Recreates the rows from the vector. Handlers capture positions, so this must follow each
// insertion or removal; otherwise a click could reach the wrong mode.
void VentesSection::rebuildModesPaiement() {
    ventesClear(modesPaiementList_);
    if (modesPaiement_.empty()) {
        auto* none = ventesMuted("Aucun mode configuré");
        none->setObjectName("aucunModePaiement");
        modesPaiementList_->addWidget(none);
        return;
    }
    const QColor accent = QColor::fromRgb(AppTheme::primary);
    for (std::size_t i = 0; i < modesPaiement_.size(); ++i) {
        const auto& m = modesPaiement_[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("modePaiement_%1").arg(i));
        QColor bg = accent;
        // Alpha runs from 0 to 255: an active row gets a tint of about 7 % and an inactive one no
        // background at all. The active border is softened to about 35 %, while the inactive
        // border keeps its plain colour.
        bg.setAlpha(m.actif ? 18 : 0);
        QColor border = m.actif ? accent : QColor::fromRgb(AppTheme::fieldBorder);
        if (m.actif) border.setAlpha(90);
        // Selecting by object name keeps the frame's border and background off the labels inside
        // it, which would inherit a rule without a selector.
        row->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2,%3,%4,%5); border: 1px solid rgba(%6,%7,%8,%9);"
                                          " border-radius: 10px; }")
                               .arg(row->objectName())
                               .arg(bg.red())
                               .arg(bg.green())
                               .arg(bg.blue())
                               .arg(bg.alpha())
                               .arg(border.red())
                               .arg(border.green())
                               .arg(border.blue())
                               .arg(border.alpha()));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 8, 8);
        auto* pict = new QLabel(AppTheme::iconText(ventes::typePaiementIcon(m.type)));
        pict->setObjectName("pictogramme");
        pict->setToolTip(QString::fromUtf8(ventes::typePaiementPictogram(m.type)));
        pict->setFont(AppTheme::iconFont(22));
        pict->setStyleSheet(QStringLiteral("color: %1;").arg(
            QColor::fromRgb(m.actif ? AppTheme::primary : AppTheme::mutedText).name()));
        h->addWidget(pict);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* nom = new QLabel(QString::fromStdString(m.nom));
        nom->setObjectName("nom");
        nom->setFont(AppTheme::textFont(14, m.actif ? QFont::DemiBold : QFont::Normal));
        nom->setStyleSheet(QStringLiteral("color: %1;").arg(
            QColor::fromRgb(m.actif ? AppTheme::onSurface : AppTheme::mutedText).name()));
        auto* type = ventesMuted(ventesQs(ventes::typePaiementLabel(m.type)));
        type->setObjectName("type");
        texts->addWidget(nom);
        texts->addWidget(type);
        h->addLayout(texts, 1);
        auto* toggle = new ParamSwitchToggle;
        toggle->setObjectName("actif");
        toggle->setValue(m.actif);
        // Captures the position by value, since the loop variable and the reference m are gone by
        // the time of the click.
        connect(toggle, &QAbstractButton::clicked, this, [this, i] { toggleModePaiement(static_cast<int>(i)); });
        h->addWidget(toggle);
        auto* del = ventesDeleteButton("Supprimer ce mode", "supprimer");
        connect(del, &QPushButton::clicked, this, [this, i] { supprimerModePaiement(static_cast<int>(i)); });
        h->addWidget(del);
        modesPaiementList_->addWidget(row);
    }
}

// --- consumption modes (order types) ---------------------------------------------------------

void VentesSection::ajouterModeConsommation() {
    // Works like the payment dialog: the callback adds the mode, redraws and saves after this
    // method has returned.
    auto* dialog = new DialogAjouterModeConsommation(
        [this](const QString& name) {
            typesCommande_.push_back({.id = settingsEntryId(name, ventesNowMs()).toStdString(),
                                      .libelle = name.toStdString(),
                                      .icone = std::nullopt,
                                      .actif = true,
                                      .estPersonnalise = true});
            rebuildModesConsommation();
            sauvegarder();
        },
        this);
    dialog->open();
}

// Takes the wanted state from the caller instead of inverting the stored one. Unlike payment
// modes, no minimum applies here, so the last active mode can be switched off too.
void VentesSection::toggleModeConsommation(int index, bool actif) {
    if (index < 0 || index >= static_cast<int>(typesCommande_.size())) return;
    auto& t = typesCommande_[static_cast<std::size_t>(index)];
    t = t.copyWith({.actif = actif});
    rebuildModesConsommation();
    sauvegarder();
}

// Checks again that the mode is not built in, although such rows get no delete button, so the rule
// also holds for other callers.
void VentesSection::supprimerModeConsommation(int index) {
    if (index < 0 || index >= static_cast<int>(typesCommande_.size())) return;
    if (typesCommande_[static_cast<std::size_t>(index)].estBuiltin()) return;  // built-ins only switch off
    typesCommande_.erase(typesCommande_.begin() + index);
    rebuildModesConsommation();
    sauvegarder();
}

// Splits one vector over two layouts while keeping its order within each. Both are emptied first,
// because a single pass fills them together.
void VentesSection::rebuildModesConsommation() {
    ventesClear(builtinTypesList_);
    ventesClear(customTypesList_);
    bool anyCustom = false;
    for (std::size_t i = 0; i < typesCommande_.size(); ++i) {
        const auto& t = typesCommande_[i];
        const bool builtin = t.estBuiltin();
        anyCustom = anyCustom || !builtin;
        auto* tile = new QFrame;
        // Named after the id and not the position, so a tile keeps its name when an entry before
        // it is removed.
        tile->setObjectName(QStringLiteral("typeCommande_%1").arg(QString::fromStdString(t.id)));
        tile->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 10px; }")
                                .arg(tile->objectName(), QColor::fromRgb(AppTheme::fieldBorder).name()));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(12, 6, 8, 6);
        auto* pict = new QLabel(AppTheme::iconText(iconFor(t.icone)));
        pict->setObjectName("pictogramme");
        // The label's text is an icon, so the mapped name is also kept as a property from which it
        // can be read.
        pict->setProperty("iconName", ventesQs(iconFor(t.icone)));
        pict->setFont(AppTheme::iconFont(22));
        pict->setStyleSheet(QStringLiteral("color: %1;").arg(
            QColor::fromRgb(t.actif ? AppTheme::primary : AppTheme::mutedText).name()));
        h->addWidget(pict);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* lib = new QLabel(QString::fromStdString(t.libelle));
        lib->setObjectName("libelle");
        lib->setFont(AppTheme::textFont(14, QFont::Medium));
        lib->setStyleSheet(QStringLiteral("color: %1;").arg(
            QColor::fromRgb(t.actif ? AppTheme::onSurface : AppTheme::mutedText).name()));
        texts->addWidget(lib);
        if (t.estPersonnalise) {
            auto* sub = ventesMuted("Personnalisé");
            sub->setObjectName("personnalise");
            texts->addWidget(sub);
        }
        h->addLayout(texts, 1);
        auto* toggle = new ParamSwitchToggle;
        toggle->setObjectName("actif");
        toggle->setValue(t.actif);
        connect(toggle, &QAbstractButton::clicked, this,
                [this, i, actif = t.actif] { toggleModeConsommation(static_cast<int>(i), !actif); });
        h->addWidget(toggle);
        if (!builtin) {
            auto* del = ventesDeleteButton("Supprimer", "supprimer");
            connect(del, &QPushButton::clicked, this, [this, i] { supprimerModeConsommation(static_cast<int>(i)); });
            h->addWidget(del);
        }
        (builtin ? builtinTypesList_ : customTypesList_)->addWidget(tile);
    }
    // Hides the heading when there are no custom modes. The caption was placed in its card before
    // the first call; showing a label without a parent would open it as a separate window.
    customTypesCaption_->setVisible(anyCustom);
}

// --- print zones -----------------------------------------------------------------------------

void VentesSection::ajouterZone() {
    auto* dialog = new DialogAjouterZone(
        [this](const QString& name, int count) {
            zonesImpression_.push_back(
                {.id = std::to_string(ventesNowMs()), .nom = name.toStdString(), .nombreArticles = count});
            rebuildZones();
            sauvegarder();
        },
        this);
    dialog->open();
}

// Removes by id, so the row does not depend on its position; an id that matches nothing leaves the
// vector unchanged, but the rows are still rebuilt and the settings saved. The reference must not
// point into zonesImpression_, since erasing moves its elements.
void VentesSection::supprimerZone(const std::string& id) {
    std::erase_if(zonesImpression_, [&](const auto& z) { return z.id == id; });
    rebuildZones();
    sauvegarder();
}

// Shows a notice instead of rows when there are no zones. That return comes after the clearing, so
// the row of a zone just removed does not linger.
void VentesSection::rebuildZones() {
    ventesClear(zonesList_);
    if (zonesImpression_.empty()) {
        auto* none = ventesMuted("Aucune zone d'impression configurée");
        none->setObjectName("aucuneZone");
        zonesList_->addWidget(none);
        return;
    }
    for (std::size_t i = 0; i < zonesImpression_.size(); ++i) {
        const auto& z = zonesImpression_[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("zone_%1").arg(i));
        row->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 10px; }")
                               .arg(row->objectName(), QColor::fromRgb(AppTheme::fieldBorder).name()));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 8, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* nom = new QLabel(QString::fromStdString(z.nom));
        nom->setObjectName("nom");
        nom->setFont(AppTheme::textFont(14, QFont::Medium));
        texts->addWidget(nom);
        // French keeps the singular below two: 0 gives "0 article", 1 gives "1 article" and 2
        // gives "2 articles".
        auto* count = ventesMuted(QString::number(z.nombreArticles) + " article" + (z.nombreArticles >= 2 ? "s" : ""));
        count->setObjectName("nombreArticles");
        texts->addWidget(count);
        h->addLayout(texts, 1);
        auto* del = ventesDeleteButton("Supprimer cette zone", "supprimer");
        // The handler owns a copy of the id. It remains valid while supprimerZone() erases the
        // zone and rebuilds the list, because the clicked button is deleted only later.
        connect(del, &QPushButton::clicked, this, [this, id = z.id] { supprimerZone(id); });
        h->addWidget(del);
        zonesList_->addWidget(row);
    }
}

}  // namespace tavrin::parametres
