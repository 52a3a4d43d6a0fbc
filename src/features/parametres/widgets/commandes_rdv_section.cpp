/*
 * Shows the order and appointment settings as a card of switches and a card with the vertical
 * order workflow, and writes edits back to the settings service. The members hold the working
 * state: a switch, button or drag changes them first, then calls redraw and finally sauvegarder,
 * so the screen follows the edit without waiting for the save. redraw throws away the whole step
 * column and rebuilds it from steps_, which means widget pointers into that column don't survive
 * an edit. sauvegarder puts the members into the service's current record and stores it in the
 * background, and a failed save shows a message without undoing the edit.
 */
#include "features/parametres/widgets/commandes_rdv_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/parametres/widgets/parametres_palette.h"

namespace tavrin::parametres {

namespace {

// The fixed size policy keeps the tag as wide as its text instead of letting the row stretch it.
// One colour serves for both the text and, at low opacity, the background.
QLabel* commandesTag(const QString& text, QColor color, const char* name) {
    auto* tag = new QLabel(text);
    tag->setObjectName(name);
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 1px 6px; "
                                      "font-size: 11px; border: none; }")
                           .arg(color.name(), parametresRgba(color, 30)));
    return tag;
}

// The glyph is set as the button's text and drawn with the icon font, so a caller can swap the
// icon later with setText alone, as the zones button does.
QToolButton* commandesIconButton(std::string_view glyph, const QString& tooltip, QRgb color, const char* name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setText(AppTheme::iconText(glyph));
    parametresIconFont(b, 20);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    parametresIconFont(b, 20, QStringLiteral("QToolButton { color: %1; border: none; }").arg(QColor::fromRgb(color).name()));
    return b;
}

// The left margin of 36 pixels sets the short line in from the edge of the column, and the stretch
// after it stops the layout from centring it. The caller puts the returned holder in a layout,
// which gives it a parent.
QWidget* commandesConnector() {
    auto* line = new QFrame;
    line->setFixedSize(2, 14);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgb(AppTheme::fieldBorder).name()));
    auto* holder = new QWidget;
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(36, 0, 0, 0);
    h->addWidget(line);
    h->addStretch();
    return holder;
}

}  // namespace

// The section keeps a reference to the service, so the service must outlive it. If no settings are
// loaded, the defaults are shown and can be edited, but sauvegarder then refuses to store them.
// zonesBar_ and flow_ have no initial value, so they must be created before the redraw at the end.
CommandesRdvSection::CommandesRdvSection(ParametresService& service, QWidget* parent)
    : ParametresSection(parent), service_(service), dialogs_(StepDialogs::modal(this)) {
    const auto g = service_.parametresGeneraux();
    const ParametresCommandesRDV record = g ? g->commandesRdv : ParametresCommandesRDV::defaut();
    gestionCommandes_ = record.gestionCommandes;
    agendaRDV_ = record.agendaRDV;
    notificationsInternes_ = record.notificationsInternes;
    commandeObligatoireAvantFacture_ = record.commandeObligatoireAvantFacture;
    steps_ = StepCommande::mergeWithDefaults(record.stepsCommande);

    column()->addWidget(new SectionHeader("Commandes & RDV", "Gestion du flux de commandes et rendez-vous"));
    auto* options = addCard("Gestion des commandes", "assignment", "optionsCard");
    // Each row ties a label and an object name to the member it edits. The object name is also the
    // key by which a switch can be looked up with findChild.
    const std::tuple<const char*, const char*, bool*> rows[] = {
        {"Gestion des commandes", "gestionCommandes", &gestionCommandes_},
        {"Agenda RDV", "agendaRDV", &agendaRDV_},
        {"Notifications internes", "notificationsInternes", &notificationsInternes_},
        {"Commande obligatoire avant facturation", "commandeObligatoireAvantFacture", &commandeObligatoireAvantFacture_},
    };
    for (const auto& [label, name, value] : rows) {
        // The callback copies the pointer to the member, not the loop variable or the array, since
        // both are gone when the constructor returns. The pointer stays good as long as the
        // section, which also owns the switch.
        auto* s = new ParamSwitch({.label = QString::fromUtf8(label), .value = *value, .onChanged = [this, v = value](bool on) {
                                       *v = on;
                                       redraw();
                                       sauvegarder();
                                   }});
        s->setObjectName(name);
        options->addWidget(s);
        // Remembered so that redraw can set each switch from its member again.
        switches_.emplace_back(s, value);
    }

    // The workflow card has its own heading row with the add button.
    auto* body = new QWidget;
    auto* card = new QVBoxLayout(body);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel("Flux de commande");
    title->setFont(AppTheme::textFont(16, QFont::Bold));
    auto* line = new QLabel("Configurez l'ordre des étapes · Associez des zones d'impression à chaque step · "
                            "Glissez pour réordonner");
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    titles->addWidget(title);
    titles->addWidget(line);
    head->addLayout(titles, 1);
    auto* add = new QPushButton("Ajouter un step");
    add->setObjectName("ajouterStep");
    add->setIcon(AppTheme::icon("add", QColor::fromRgb(AppTheme::onPrimary), 18));
    connect(add, &QPushButton::clicked, this, [this] { ajouterStep(); });
    head->addWidget(add, 0, Qt::AlignTop);
    card->addLayout(head);
    zonesBar_ = new QLabel;
    zonesBar_->setObjectName("zonesDisponibles");
    zonesBar_->setWordWrap(true);
    const QColor info = QColor::fromRgb(palette::blue);
    zonesBar_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 8px; }")
                                 .arg(info.name(), parametresRgba(info, 24)));
    card->addWidget(zonesBar_);
    flow_ = new QVBoxLayout;
    flow_->setSpacing(0);
    card->addLayout(flow_);
    auto* framed = new settings::LumoCard(body);
    framed->setObjectName("workflowCard");
    column()->addWidget(framed);
    redraw();
}

void CommandesRdvSection::setDialogs(StepDialogs dialogs) {
    dialogs_ = std::move(dialogs);
    redraw();  // the zone panels open the new dialogs
}

// Without loaded settings the list is empty, which callers treat just like settings with no zone:
// the bar is hidden and the panels get nothing to offer.
std::vector<ZoneImpression> CommandesRdvSection::zones() const {
    const auto g = service_.parametresGeneraux();
    return g ? g->ventes.zonesImpression : std::vector<ZoneImpression>{};
}

// Returns the holder, not the label, so the object name given by redraw belongs to the holder. The
// stretch keeps the pill at the width of its text.
QWidget* CommandesRdvSection::endNode(const QString& text, bool accent) {
    auto* node = new QLabel(text);
    const QColor c = accent ? QColor::fromRgb(AppTheme::primary) : QColor::fromRgb(palette::grey);
    node->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 18px; "
                                       "padding: 8px 16px; font-weight: 600; }")
                            .arg(c.name(), parametresRgba(c, 20), parametresRgba(c, 100)));
    auto* holder = new QWidget;
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(node);
    h->addStretch();
    return holder;
}

// Must run after a change to steps_ or to a switch member and before the save. It reads the
// members and the service's zones but stores nothing, so it can be called freely, as setDialogs
// does.
void CommandesRdvSection::redraw() {
    for (auto& [s, v] : switches_) s->setValue(*v);
    const auto zs = zones();
    QStringList names;
    for (const auto& z : zs) names << QString::fromStdString(z.nom);
    zonesBar_->setText("Zones disponibles : " + names.join(" · "));
    zonesBar_->setVisible(!zs.empty());

    // The rows are made anew; the old ones go once the event that changed them is over.
    if (stepsBox_) {
        // Out of the tree at once (a lookup never finds the old rows), deleted
        // once the event that asked for the redraw is over.
        stepsBox_->hide();
        // A widget without a parent counts as a window of its own, which is why it is hidden
        // before it is taken out. From here on nothing owns it, so the deleteLater below is what
        // frees it.
        stepsBox_->setParent(nullptr);
        stepsBox_->deleteLater();
    }
    stepsBox_ = new QWidget;
    stepsBox_->setObjectName("stepsFlow");
    auto* v = new QVBoxLayout(stepsBox_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* start = endNode("Accueil POS", true);
    start->setObjectName("accueilPos");
    v->addWidget(start);
    // Panels opened or closed by hand fall back to the rule in the loop: open if the step has at
    // least one zone workflow. A panel opened on a step without zones is therefore closed again by
    // the next redraw.
    open_.clear();
    // The drop callbacks outlive this function and need the full list of rows, so they share
    // ownership of the vector. The callbacks belong to handles inside stepsBox_, so the list goes
    // away with the box.
    auto rows = std::make_shared<std::vector<QWidget*>>();
    for (const auto& step : steps_) {
        v->addWidget(commandesConnector());
        // This has to come before buildGlobalStepNode, which looks in open_ to decide whether the
        // panel starts out visible.
        if (!step.zoneWorkflows.empty()) open_.insert(step.id);
        v->addWidget(buildGlobalStepNode(step, *rows));
    }
    v->addWidget(commandesConnector());
    auto* end = endNode("Retour Accueil POS", false);
    end->setObjectName("retourAccueilPos");
    v->addWidget(end);
    // rows holds just the step nodes, without the connectors and the two end nodes, so index i
    // here is also the index in steps_. A new kind of row must not be pushed into it, or drags
    // would move the wrong step.
    for (std::size_t i = 0; i < rows->size(); ++i) {
        auto* handle = (*rows)[i]->findChild<ReorderHandle*>("handle");
        handle->onDropped = [this, rows, i](QPoint at) { onReorder(i, dropIndexAmong(*rows, at)); };
    }
    flow_->addWidget(stepsBox_);
}

QWidget* CommandesRdvSection::buildGlobalStepNode(const StepCommande& step, std::vector<QWidget*>& rows) {
    const QColor c = parametresStoredColor(step.couleur);
    const QColor off = QColor::fromRgb(palette::grey);
    auto* node = new QWidget;
    node->setObjectName(QString::fromStdString("step_" + step.id));
    auto* outer = new QVBoxLayout(node);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* row = new QFrame;
    row->setObjectName("stepRow");
    // QLabel derives from QFrame and style sheets reach down to child widgets, so the rule is
    // bound to the object name. A plain QFrame rule would draw this border around the labels in
    // the row as well.
    row->setStyleSheet(QStringLiteral("QFrame#stepRow { border: 1px solid %1; border-radius: 12px; background: %2; }")
                           .arg(step.actif ? parametresRgba(c, 102) : QColor::fromRgb(AppTheme::fieldBorder).name(),
                                QColor::fromRgb(AppTheme::surface).name()));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 8, 8, 8);
    auto* handle = new ReorderHandle;
    handle->setObjectName("handle");
    h->addWidget(handle);
    auto* icon = new QLabel(AppTheme::iconText(StepCommande::iconDataFromName(step.icone)));
    icon->setObjectName("stepIcon");
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    parametresIconFont(icon, 20);
    parametresIconFont(icon, 20, 
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; border: none; }")
            .arg(step.actif ? c.name() : off.name(),
                 step.actif ? parametresRgba(c, 38) : QColor::fromRgb(palette::lightGrey).name()));
    h->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameRow = new QHBoxLayout;
    auto* name = new QLabel(QString::fromStdString(step.libelle));
    name->setObjectName("libelle");
    name->setFont(AppTheme::textFont(14, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color: %1; border: none;")
                            .arg(step.actif ? QColor::fromRgb(palette::darkText).name() : off.name()));
    nameRow->addWidget(name);
    if (step.estBuiltin) nameRow->addWidget(commandesTag("Intégré", off, "integre"));
    nameRow->addStretch();
    texts->addLayout(nameRow);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(4);
    if (step.peutImprimer) tags->addWidget(commandesTag("Imprimer", QColor::fromRgb(palette::blue), "tagImprimer"));
    if (step.peutEncaisser) tags->addWidget(commandesTag("Encaisser", QColor::fromRgb(palette::green), "tagEncaisser"));
    if (step.impressionAuChangement)
        tags->addWidget(commandesTag("Auto-impression", QColor::fromRgb(palette::deepOrange), "tagAuto"));
    // The tag is left out at zero; one workflow gives "1 zone" and two give "2 zones".
    if (const auto n = step.zoneWorkflows.size(); n > 0)
        tags->addWidget(commandesTag(QString::number(n) + " zone" + (n >= 2 ? "s" : ""), QColor::fromRgb(palette::purple),
                                     "tagZones"));
    tags->addStretch();
    texts->addLayout(tags);
    h->addLayout(texts, 1);

    auto* actif = new ParamSwitchToggle;
    actif->setObjectName("actif");
    actif->setValue(step.actif);
    // The id and the state are copied because step refers into steps_, which may be changed or
    // reallocated before the click. The copied state can't go stale: toggling redraws, and the new
    // button captures the new value.
    connect(actif, &QAbstractButton::clicked, this, [this, id = step.id, on = step.actif] { toggleStepActif(id, !on); });
    h->addWidget(actif);
    auto* edit = commandesIconButton("edit", "Modifier", AppTheme::mutedText, "modifier");
    connect(edit, &QToolButton::clicked, this, [this, id = step.id] { editerStep(id); });
    h->addWidget(edit);
    // Built-in steps get no delete button; supprimerStep checks again for calls that don't come
    // from it.
    if (!step.estBuiltin) {
        auto* del = commandesIconButton("delete_outline", "Supprimer", palette::red, "supprimer");
        connect(del, &QToolButton::clicked, this, [this, id = step.id] { supprimerStep(id); });
        h->addWidget(del);
    }
    const bool open = open_.count(step.id) > 0;
    auto* panelButton = commandesIconButton(open ? "expand_less" : "account_tree", open ? "Masquer les zones" : "Voir les zones",
                                            palette::purple, "zonesToggle");
    h->addWidget(panelButton);
    outer->addWidget(row);

    // An edit in the panel comes back through replaceStep, whose redraw retires this very panel.
    // It is still inside its own handler at that moment, so the deferred deletion in redraw is
    // essential here.
    auto* panel = new ZoneSubstepPanel(step, zones(), dialogs_, [this](const StepCommande& s) { replaceStep(s); });
    panel->setVisible(open);
    outer->addWidget(panel);
    // Opening or closing a panel belongs to the drawing: it saves nothing.
    connect(panelButton, &QToolButton::clicked, this, [this, panel, panelButton, id = step.id] {
        // The new state comes from the widget, and open_ is then brought in line with it so that
        // isZonePanelOpen answers correctly. The raw pointers are fine because the panel and its
        // button sit under the same node and are deleted together.
        const bool nowOpen = !panel->isVisible();
        panel->setVisible(nowOpen);
        if (nowOpen) open_.insert(id);
        else open_.erase(id);
        panelButton->setToolTip(nowOpen ? "Masquer les zones" : "Voir les zones");
        panelButton->setText(AppTheme::iconText(nowOpen ? "expand_less" : "account_tree"));
    });
    // The whole node is recorded, not just the framed row, so an open panel counts as part of its
    // step when a drop position is worked out.
    rows.push_back(node);
    return node;
}

void CommandesRdvSection::ajouterStep() {
    if (!dialogs_.editStep) return;
    auto step = dialogs_.editStep(nullptr, zones(), steps_.size());
    if (!step) return;
    // Whatever order number the dialog chose is replaced by the position at the end: with five
    // steps present, the new one gets 5.
    step->ordre = static_cast<std::int64_t>(steps_.size());
    steps_.push_back(*step);
    redraw();
    sauvegarder();
}

void CommandesRdvSection::editerStep(const std::string& id) {
    if (!dialogs_.editStep) return;
    const auto it = std::find_if(steps_.begin(), steps_.end(), [&](const auto& s) { return s.id == id; });
    if (it == steps_.end()) return;
    // The dialog receives a pointer to a copy, which stays valid even if steps_ changes while the
    // dialog is open. The result is matched by id in replaceStep, so the dialog has to keep the
    // id.
    const StepCommande current = *it;
    const auto step = dialogs_.editStep(&current, zones(), steps_.size());
    if (!step) return;
    replaceStep(*step);
}

// Takes results from both the step dialog and the zone panels. An unknown id leaves steps_ as it
// is, though the redraw and the save still happen.
void CommandesRdvSection::replaceStep(const StepCommande& step) {
    for (auto& s : steps_)
        if (s.id == step.id) s = step;
    redraw();
    sauvegarder();
}

void CommandesRdvSection::supprimerStep(const std::string& id) {
    const auto it = std::find_if(steps_.begin(), steps_.end(), [&](const auto& s) { return s.id == id; });
    if (it == steps_.end() || it->estBuiltin) return;  // built-in steps stay
    // The id is compared while elements are being moved, so it must not refer to a string inside
    // steps_. The delete button passes the copy held by its own callback.
    std::erase_if(steps_, [&](const StepCommande& s) { return s.id == id; });
    redraw();
    sauvegarder();
}

void CommandesRdvSection::toggleStepActif(const std::string& id, bool actif) {
    for (auto& s : steps_)
        if (s.id == id) s = s.copyWith({.actif = actif});
    redraw();
    sauvegarder();
}

// dropIndex counts the gaps between rows before the dragged one is taken out. Moving index 1 to
// gap 4 therefore ends at index 3, because the removal shifts the later rows up by one.
void CommandesRdvSection::onReorder(std::size_t oldIndex, std::size_t dropIndex) {
    moveByDropIndex(steps_, oldIndex, dropIndex);
    redraw();
    sauvegarder();
}

void CommandesRdvSection::sauvegarder() {
    std::vector<StepCommande> ordered = steps_;
    // The position in the list is what counts, and ordre is derived from it on a copy. steps_
    // itself keeps its old numbers until the store has succeeded.
    for (std::size_t i = 0; i < ordered.size(); ++i) ordered[i].ordre = static_cast<std::int64_t>(i);
    ParametresCommandesRDV record{.gestionCommandes = gestionCommandes_,
                                  .agendaRDV = agendaRDV_,
                                  .notificationsInternes = notificationsInternes_,
                                  .commandeObligatoireAvantFacture = commandeObligatoireAvantFacture_,
                                  .stepsCommande = ordered};
    // The record is read again at save time and only its commandesRdv part is replaced, so other
    // settings changed since the section was built are not overwritten.
    auto current = service_.parametresGeneraux();
    // Nothing loaded means there is no record to put the section into. The edit stays in the
    // members and on screen, and the user is told that it was not saved.
    if (!current) {
        showMessage(this, QString::fromUtf8(kErrorPrefix) + QString::fromUtf8(ParametresService::kNotLoaded),
                    MessageKind::failure);
        return;
    }
    current->commandesRdv = record;
    // The service gets the new record before the background store starts, so a second edit made
    // meanwhile builds on this one. The work captures the service pointer and its own copy of the
    // record, not the section.
    service_.makeCurrent(*current);
    ParametresService* svc = &service_;
    runInBackground([svc, g = *current] { svc->storeCurrentGeneraux(g); },
                    [this] {
                        // This numbers steps_ as it stands when the store finishes, which may
                        // already include a later edit; numbering by position is right for that
                        // list too.
                        for (std::size_t i = 0; i < steps_.size(); ++i) steps_[i].ordre = static_cast<std::int64_t>(i);
                    },
                    [this](const QString& e) { showMessage(this, QString::fromUtf8(kErrorPrefix) + e, MessageKind::failure); });
}

}  // namespace tavrin::parametres
