/*
 * Builds the client settings page over two separate stores: the client part of the general
 * settings, and the "clients" entry in the module list. The constructor copies both into member
 * fields and builds the widgets from them. A widget callback then typically updates its field,
 * refreshes the page with redraw() and saves to the store that field belongs to, through
 * sauvegarderClientsGeneraux() or sauvegarder(). Loading must therefore come before the widgets
 * are built, and the widgets must exist before the first redraw(). The payer-kind dialog keeps no
 * list; it passes its text to a callback of the section, which checks, adds and saves.
 */
#include "features/parametres/widgets/clients_section.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "features/clients/models/tiers_payant.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/section_fade_in.h"
#include "features/parametres/widgets/section_parts.h"

namespace tavrin::parametres {

namespace {
// Used both as the display time of a success message and as the delay before a follow-up one, so
// the second starts when the first runs out.
constexpr auto kClientsSuccessDuration = std::chrono::seconds(3);

// Shown only as the placeholder of the empty message field. It is not part of the field's text, so
// saving an empty field stores no message rather than this one.
const char* const kClientsMessageHint =
    "Bonjour !\n"
    "Votre compte a bien ete cree au nom de *{nom}*.\n"
    "Pour vos prochaines visites, communiquez votre code client *{code}* pour faciliter votre prise en charge.\n"
    "Merci de votre confiance !";

constexpr ChoiceButtonLook kViewLook{
    .radius = 8, .padding = "8px 12px", .idleBackground = AppTheme::surface, .idleText = AppTheme::onSurface};

// Ignores case but not accents: "mutuelle" matches "Mutuelle", while "securite sociale" does not
// match "Sécurité sociale". It guards additions by the user; loadTypesOrganismes() compares
// exactly.
bool clientsContainsFolded(const QStringList& list, const QString& text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& k) { return k.compare(text, Qt::CaseInsensitive) == 0; });
}
}  // namespace

// --- payer-kind dialog -----------------------------------------------------------------------

TypeOrganismeDialog::TypeOrganismeDialog(std::function<QString(const QString&)> onAdd, QWidget* parent)
    : QDialog(parent), onAdd_(std::move(onAdd)) {
    setObjectName("typeOrganismeDialog");
    setWindowTitle("Ajouter un type d'organisme");
    // The dialog deletes itself once closed, so a pointer kept by a caller must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogTitle("Ajouter un type d'organisme"));
    layout->addWidget(sectionCaption("Libellé"));
    libelle_ = new QLineEdit;
    libelle_->setObjectName("libelle");
    libelle_->setPlaceholderText("Ex: Entreprise partenaire");
    layout->addWidget(libelle_);
    addDialogButtons(this, layout, [this] { submit(); });
    libelle_->setFocus();
}

// The callback does the adding as well as the checking, and an empty string back from it means the
// kind was taken. The text is trimmed here, so a label of spaces reaches the callback as empty.
// With no callback set the dialog simply closes.
void TypeOrganismeDialog::submit() {
    const QString error = onAdd_ ? onAdd_(libelle_->text().trimmed()) : QString();
    if (!error.isEmpty()) {
        showMessage(this, error, MessageKind::failure);
        return;
    }
    accept();
}

// --- the section -----------------------------------------------------------------------------

const QStringList& ClientsSection::builtinTypesOrganismes() {
    // Created on the first call and kept until the program ends, so callers may hold the
    // reference. The spelling matters: stored kinds are normalised and then compared with these
    // strings exactly.
    static const QStringList kinds{"Mutuelle", "Assurance", "Sécurité sociale", "Entreprise", "Autre"};
    return kinds;
}

// A stored list of "securite_sociale", "Cantine", null, "cantine" and 12 gives the five built-ins
// followed by "Cantine", "cantine" and "12": the first entry normalises to a built-in and null
// adds nothing. A missing value or one that is not an array gives the built-ins alone.
QStringList ClientsSection::loadTypesOrganismes(const Json* stored) {
    QStringList list = builtinTypesOrganismes();
    if (!stored || !stored->is_array()) return list;
    for (const Json& e : *stored) {
        // Entries that are not strings are read leniently instead of failing the whole list: null
        // counts as empty text, and others use their JSON text, so the number 12 becomes "12".
        const std::string text = e.is_string() ? e.get<std::string>() : e.is_null() ? std::string() : e.dump();
        const QString kind = QString::fromStdString(clients::TypeOrganismeHelper::normalize(text));
        // The comparison is case-sensitive and covers the built-ins too, since the list starts
        // with them.
        if (kind.isEmpty() || list.contains(kind)) continue;
        list.push_back(kind);
    }
    return list;
}

ClientsSection::ClientsSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service) {
    // Must run first: the widgets below take their initial values from the fields it fills.
    initializeModuleParams();
    column()->addWidget(new SectionHeader("Clients", "Gestion des clients et fonctionnalités associées"));

    // --- general client options ---
    auto* general = addCard("Paramètres généraux clients", "people", "generalCard");
    general->addWidget(sectionMutedLine("Options générales liées à la gestion des clients"));
    // This switch belongs to the module entry and so goes through sauvegarder(); the account and
    // the five switches below it belong to the general settings.
    activeSwitch_ = moduleActiveSwitch(moduleActive_, "Permet d'utiliser le module de gestion des clients", [this](bool v) {
        moduleActive_ = v;
        redraw();
        sauvegarder();
    });
    general->addWidget(activeSwitch_);
    QStringList comptes{"Client Standard", "Client Premium", "Client Bronze", "Client Argent", "Client Or"};
    // A stored account outside the five stays selectable until changed.
    if (!comptes.contains(compteClientDefaut_)) comptes.push_back(compteClientDefaut_);
    compte_ = new ParamDropdown({.label = "Compte client par défaut",
                                 .value = compteClientDefaut_,
                                 .choices = comptes,
                                 .onChanged =
                                     [this](const QString& v) {
                                         compteClientDefaut_ = v;
                                         redraw();
                                         sauvegarderClientsGeneraux();
                                     }});
    compte_->setObjectName("compteClientDefaut");
    general->addWidget(compte_);
    // Ties a switch to the bool member it edits. The callback writes through the pointer and
    // redraw() reads through it, so a new option needs a row here plus its lines in the load and
    // save methods.
    struct SwitchRow {
        bool* target;
        const char* name;
        const char* label;
        const char* description;
    };
    const SwitchRow rows[] = {
        {&fichierClients_, "fichierClients", "Fichier clients",
         "Activer la base de données clients (contacts, historique)"},
        {&portefeuillesClients_, "portefeuillesClients", "Portefeuilles clients",
         "Gérer les portefeuilles et groupes de clients"},
        {&fidelisation_, "fidelisation", "Programme de fidélisation",
         "Activer le système de points et récompenses pour les clients"},
        {&reclamations_, "reclamations", "Gestion des réclamations",
         "Permettre aux clients de soumettre et suivre leurs réclamations"},
        {&gestionTables_, "gestionTables", "Gestion des tables",
         "Activer la création et gestion visuelle des tables (forme, places)"},
    };
    // The callback captures the member pointer, not the row, because the rows array is gone when
    // the constructor returns.
    for (const auto& row : rows) {
        auto* sw = new ParamSwitch({.label = row.label,
                                    .value = *row.target,
                                    .onChanged =
                                        [this, target = row.target](bool v) {
                                            *target = v;
                                            redraw();
                                            sauvegarderClientsGeneraux();
                                        },
                                    .description = row.description});
        sw->setObjectName(row.name);
        general->addWidget(sw);
        switches_.emplace_back(row.target, sw);
    }
    addDivider(general);
    general->addWidget(sectionCaption("Message de bienvenue"));
    general->addWidget(
        sectionMutedLine("Envoyé automatiquement par WhatsApp et notification lors de la création d'un client."));
    auto* chips = new QHBoxLayout;
    // Each chip copies its placeholder text into its callback and hands it to insertVariable().
    for (const auto& [text, tip, name] : {std::tuple{"{nom}", "Nom du client", "variable_nom"},
                                         std::tuple{"{code}", "4 derniers chiffres du code", "variable_code"}}) {
        auto* chip = new QPushButton(text);
        chip->setObjectName(name);
        chip->setToolTip(tip);
        chip->setFocusPolicy(Qt::NoFocus);  // the message keeps its cursor
        chip->setProperty("variant", "outlined");
        connect(chip, &QPushButton::clicked, this, [this, v = QString(text)] { insertVariable(v); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    general->addLayout(chips);
    message_ = new QPlainTextEdit(messageInitial_);
    message_->setObjectName("messageCreationController");
    message_->setPlaceholderText(kClientsMessageHint);
    message_->setFixedHeight(6 * 20 + 18);
    // Tab moves on to the next widget instead of typing a tab character into the message.
    message_->setTabChangesFocus(true);
    message_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 6px; }")
                                .arg(QColor::fromRgb(AppTheme::fieldBorder).name()));
    // Lets eventFilter() notice the first focus, which decides where insertVariable() puts its
    // text.
    message_->installEventFilter(this);
    general->addWidget(message_);
    auto* messageButtons = new QHBoxLayout;
    messageButtons->addStretch(1);
    auto* reset = new QPushButton("Réinitialiser");
    reset->setObjectName("reinitialiserMessage");
    reset->setProperty("variant", "text");
    auto* save = new QPushButton("Enregistrer");
    save->setObjectName("enregistrerMessage");
    // Takes effect at once: the emptied field is saved as "no message", and the placeholder
    // becomes visible again.
    connect(reset, &QPushButton::clicked, this, [this] {
        message_->clear();
        sauvegarderClientsGeneraux();
    });
    // Typing in the message does not save it. The text is stored by this button, or along with the
    // next change to another general option.
    connect(save, &QPushButton::clicked, this, [this] { sauvegarderClientsGeneraux(); });
    messageButtons->addWidget(reset);
    messageButtons->addWidget(save);
    general->addLayout(messageButtons);

    // --- Configuration ---
    auto* config = addCard("Configuration", "settings", "configurationCard");
    // No redraw() in this callback, as redraw() does not touch the description field.
    auto* description = new ParamTextInput({.label = "Description du module",
                                            .value = moduleDescription_,
                                            .onChanged =
                                                [this](const QString& t) {
                                                    moduleDescription_ = t;
                                                    sauvegarder();
                                                },
                                            .keyboard = ParamTextInput::Keyboard::multiline,
                                            .lines = 3});
    description->setObjectName("moduleDescription");
    config->addWidget(description);
    config->addWidget(sectionCaption("Mode d'affichage des clients"));
    auto* views = new QHBoxLayout;
    struct ViewChoice {
        const char* value;
        const char* label;
        const char* icon;
    };
    // The value is what is stored under "affichage"; label and icon are for display only. The
    // number of entries must stay equal to the loop bound below and to the size of viewButtons_.
    constexpr ViewChoice kViews[] = {
        {"grille", "Grille", "grid_view"}, {"liste", "Liste", "view_list"}, {"kanban", "Kanban", "view_kanban"}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* b = new QPushButton(kViews[i].label);
        b->setObjectName(QStringLiteral("affichage_%1").arg(kViews[i].value));
        // redraw() reads this property and the icon name back from the button to work out its
        // look, so no parallel table is needed there.
        b->setProperty("value", kViews[i].value);
        b->setProperty("iconName", kViews[i].icon);
        connect(b, &QPushButton::clicked, this, [this, v = QString(kViews[i].value)] {
            affichageMode_ = v;
            redraw();
            sauvegarder();
        });
        viewButtons_[i] = b;
        views->addWidget(b, 1);
    }
    config->addLayout(views);

    // --- Champs Personnalisés ---
    auto* champs = addCard("Champs Personnalisés", "text_fields", "champsCard");
    // The card edits the section's own champs_, so its callback has only to save them, with the
    // message that fits the action.
    champsCard_ = new ChampsPersonnalisesCard(champs_, [this](const QString& message) { sauvegarder(message); });
    champsCard_->setObjectName("champsPersonnalises");
    champs->addWidget(champsCard_);

    // --- Tiers Payant ---
    auto* tiers = addCard("Tiers Payant", "health_and_safety", "tiersPayantCard");
    auto* tiersHead = new QHBoxLayout;
    tiersHead->addWidget(
        sectionMutedLine("Ajoutez les types d'organisme ou d'entreprise proposés dans le formulaire de tiers payant."), 1);
    auto* addType = new QPushButton(AppTheme::icon("add", QColor::fromRgb(AppTheme::primary), 18), "Ajouter un type");
    addType->setObjectName("ajouterType");
    addType->setProperty("variant", "outlined");
    connect(addType, &QPushButton::clicked, this, [this] { ajouterTypeOrganisme(); });
    tiersHead->addWidget(addType);
    tiers->addLayout(tiersHead);
    // Left empty here; rebuildTypes() fills it, now and after each added or removed kind.
    typesGrid_ = new QGridLayout;
    typesGrid_->setSpacing(8);
    tiers->addLayout(typesGrid_);

    // The view buttons get their style, icon and selected state here for the first time. redraw()
    // dereferences the switches, the dropdown and the buttons, so it cannot be called any earlier.
    redraw();
    rebuildTypes();
    startSectionFadeIn(this);
}

// Fills the fields from storage without writing anything back. Values that are missing or of the
// wrong type leave a default in place, and what is defaulted here reaches storage with the next
// save of the module.
void ClientsSection::initializeModuleParams() {
    const ParametreModule m = storedModule(service_, {.id = kModuleId,
                                                      .nom = "Module Clients",
                                                      .description = "Gestion des clients",
                                                      .icone = "\U0001F465",
                                                      .active = false});
    moduleActive_ = m.active;
    moduleDescription_ = QString::fromStdString(m.description);
    const Json& p = m.parametresSpecifiques;
    // Any string is accepted, even one that matches no view button. "tables", for example, selects
    // none of them and is written back as it is until a view is clicked.
    if (const Json* a = json::find(p, "affichage"); a && a->is_string())
        affichageMode_ = QString::fromStdString(a->get<std::string>());
    bool anyReadable = false;
    if (const Json* list = json::find(p, "champsPersonnalises"); list && list->is_array()) {
        for (const Json& e : *list) {
            // One definition that cannot be read must not cost the user the others. Its raw JSON
            // is kept in the list at its own position, so that a later save can write it back
            // unchanged.
            try {
                champs_.push_back(ChampEntry{.champ = clients::ChampPersonnalise::fromJson(e), .stored = {}});
                anyReadable = true;
            } catch (const std::exception&) {
                champs_.push_back(ChampEntry{.champ = std::nullopt, .stored = e});
            }
        }
    }
    // Also true for an empty stored list, so the defaults come back when no readable field is
    // left. They are placed ahead of any unreadable entries, which stay in the list.
    if (!anyReadable) {
        auto defaults = defaultChampsPersonnalises(DateTime::now());
        champs_.insert(champs_.begin(), defaults.begin(), defaults.end());
    }
    types_ = loadTypesOrganismes(json::find(p, "typesOrganismesTiersPayant"));

    // Without general settings to read, the client defaults stand in for them.
    const auto g = service_.parametresGeneraux();
    const ParametresClients c = g ? g->clients : ParametresClients::defaut();
    compteClientDefaut_ = QString::fromStdString(c.compteClientDefaut);
    fichierClients_ = c.fichierClients;
    portefeuillesClients_ = c.portefeuillesClients;
    fidelisation_ = c.fidelisation;
    reclamations_ = c.reclamations;
    gestionTables_ = c.gestionTables;
    // Having no stored message shows as an empty field, the reverse of what
    // sauvegarderClientsGeneraux() does.
    messageInitial_ = c.messageCreationClient ? QString::fromStdString(*c.messageCreationClient) : QString();
}

// Brings the switches, the dropdown and the view buttons in line with the fields. It saves
// nothing, and leaves the message, the description and the payer kinds alone.
void ClientsSection::redraw() {
    activeSwitch_->setValue(moduleActive_);
    compte_->setValue(compteClientDefaut_);
    for (const auto& [target, sw] : switches_) sw->setValue(*target);
    for (auto* b : viewButtons_) {
        // Compared by stored value, so at most one button is selected, and none for an unknown
        // mode.
        const bool selected = b->property("value").toString() == affichageMode_;
        b->setStyleSheet(choiceButtonStyle(selected, kViewLook));
        b->setProperty("selected", selected);
        b->setIcon(AppTheme::icon(b->property("iconName").toString().toStdString(),
                                  selected ? QColor(Qt::white) : QColor::fromRgb(AppTheme::mutedText), 18));
    }
}

// Empties the grid and builds every chip again from types_, which keeps positions free of gaps
// after a removal. Call it after each change to types_.
void ClientsSection::rebuildTypes() {
    clearRebuiltLayout(typesGrid_);
    const QStringList& builtins = builtinTypesOrganismes();
    for (qsizetype i = 0; i < types_.size(); ++i) {
        const QString kind = types_.at(i);
        auto* chip = new QFrame;
        chip->setObjectName("type_" + kind);
        chip->setProperty("chip", true);
        // The selector asks for the chip property because QLabel is itself a QFrame: a plain
        // QFrame rule would draw a border around the label inside the chip as well.
        chip->setStyleSheet(QStringLiteral("QFrame[chip=\"true\"] { border: 1px solid %1; border-radius: 14px; }")
                                .arg(QColor::fromRgb(AppTheme::fieldBorder).name()));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 4, 4, 4);
        auto* label = new QLabel(kind);
        label->setObjectName("libelle");
        h->addWidget(label, 1);
        if (!builtins.contains(kind)) {
            auto* remove = new QPushButton(AppTheme::icon("close", QColor::fromRgb(AppTheme::failure), 14), {});
            remove->setObjectName("supprimer");
            remove->setFlat(true);
            remove->setToolTip("Supprimer");
            // Captures the kind by value rather than its index, which would shift when another
            // kind is removed.
            connect(remove, &QPushButton::clicked, this, [this, kind] { supprimerTypeOrganisme(kind); });
            h->addWidget(remove);
        }
        // Four chips to a row: the sixth kind, at index 5, lands in row 1, column 1.
        typesGrid_->addWidget(chip, static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
}

// The callback runs while the dialog is still open, and an error text it returns keeps it open.
// open() does not block, so the caller gets the dialog back while the user is still typing.
TypeOrganismeDialog* ClientsSection::ajouterTypeOrganisme() {
    auto* dialog = new TypeOrganismeDialog(
        [this](const QString& kind) -> QString {
            if (kind.isEmpty()) return "Veuillez saisir un libellé";
            if (clientsContainsFolded(types_, kind)) return "Ce type existe déjà";
            // Kept as typed apart from the trimming; normalising happens only when a stored list
            // is loaded.
            types_.push_back(kind);
            rebuildTypes();
            sauvegarder("Type d'organisme ajouté avec succès");
            return {};
        },
        this);
    dialog->open();
    return dialog;
}

// Built-in kinds are refused here too, not just left without a button, as the method is public. An
// unknown kind changes nothing and causes no save.
void ClientsSection::supprimerTypeOrganisme(const QString& kind) {
    if (builtinTypesOrganismes().contains(kind)) return;
    if (types_.removeAll(kind) == 0) return;
    // kind may refer to the text held by the clicked chip's callback, and that chip is replaced
    // here, so it is not read after this point.
    rebuildTypes();
    sauvegarder("Type d'organisme supprimé");
}

// Only takes note of the focus; the event still goes on to the base class and the field.
bool ClientsSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == message_ && event->type() == QEvent::FocusIn) messageTouched_ = true;
    return ParametresSection::eventFilter(watched, event);
}

// Before the field has had focus, "Bienvenue " plus {nom} gives "Bienvenue {nom}", although the
// cursor still sits at the start. After that the text goes to the cursor or replaces the
// selection.
void ClientsSection::insertVariable(const QString& variable) {
    QTextCursor cursor = message_->textCursor();
    // Without a cursor placed by the user the variable goes at the end.
    if (!messageTouched_) cursor.movePosition(QTextCursor::End);
    cursor.insertText(variable);  // replaces the selection
    // textCursor() returns a copy, so the moved cursor has to be set back. A second variable then
    // follows the first.
    message_->setTextCursor(cursor);
    messageTouched_ = true;
}

// Rebuilds the whole client part from the fields and the message editor, so text typed but not yet
// saved is stored whichever general option triggered the save.
void ClientsSection::sauvegarderClientsGeneraux() {
    ParametresClients c;
    c.compteClientDefaut = compteClientDefaut_.toStdString();
    c.fichierClients = fichierClients_;
    c.portefeuillesClients = portefeuillesClients_;
    c.fidelisation = fidelisation_;
    c.reclamations = reclamations_;
    c.gestionTables = gestionTables_;
    // A message of nothing but blanks counts as none.
    const QString text = message_->toPlainText().trimmed();
    c.messageCreationClient = text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
    // Replaces just the clients member and leaves the rest of the general settings as handed in.
    saveGeneraux(service_, [c](ParametresGeneraux& g) { g.clients = c; });
}

// Sets three keys of the module's parameters and leaves its other keys alone, so data kept there
// by other features survives. The payer kinds are written with the built-ins included, which
// loading then drops as duplicates.
void ClientsSection::sauvegarder(const QString& successMessage) {
    const auto modules = modulesWithEntry(service_, kModuleId, moduleDescription_, moduleActive_, [this](Json& p) {
        p["affichage"] = affichageMode_.toStdString();
        Json champs = Json::array();
        for (const auto& e : champs_) champs.push_back(e.toJson());
        p["champsPersonnalises"] = champs;
        Json types = Json::array();
        for (const auto& k : types_) types.push_back(k.toStdString());
        p["typesOrganismesTiersPayant"] = types;
    });
    // With no module list to work on, nothing is saved and no success message is shown.
    if (!modules) return;
    saveModules(service_, *modules, [this, successMessage] {
        showMessage(this, successMessage, MessageKind::success, kClientsSuccessDuration);
        // An action's own message comes first; the module's follows it.
        if (successMessage == QString::fromUtf8(kModuleSaved)) return;
        // Passing this as context cancels the timer if the section is destroyed first. An added
        // kind thus shows its own message for three seconds and then the module's, unless the page
        // is hidden by then.
        QTimer::singleShot(kClientsSuccessDuration, this, [this] {
            if (isVisible())
                showMessage(this, QString::fromUtf8(kModuleSaved), MessageKind::success, kClientsSuccessDuration);
        });
    });
}

}  // namespace tavrin::parametres
