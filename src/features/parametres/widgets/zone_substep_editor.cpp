/*
 * Builds the panel that lists a step's zone workflows and their sub-steps, with the dialogs and
 * drag handles it uses. A button or a drop calls one of the panel's operations with ids, not
 * references; the operation looks the workflow up in step_, asks a dialog where it needs an
 * answer, edits a copy, stores it in step_ and hands it to onStepChanged_. The widgets are built
 * once, in the constructor, and the operations leave them as they are, so showing the new step is
 * up to the callback. Dialogs answer with an optional, and an empty one means that nothing
 * changes.
 */
#include "features/parametres/widgets/zone_substep_editor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/widgets/parametres_palette.h"

namespace tavrin::parametres {

namespace {

// The button is made without a parent; the layout it is added to gives it one, and with that its
// owner. The glyph is text drawn in the icon font, so the colour comes from the style sheet and
// not from a QIcon.
QToolButton* zoneIconButton(std::string_view glyph, const QString& tooltip, QRgb color, const char* name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setText(AppTheme::iconText(glyph));
    parametresIconFont(b, 18);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    parametresIconFont(b, 18, QStringLiteral("QToolButton { color: %1; border: none; }").arg(QColor::fromRgb(color).name()));
    return b;
}

}  // namespace

// --- reordering --------------------------------------------------------------------------

ReorderHandle::ReorderHandle(QWidget* parent) : QLabel(parent) {
    setText(AppTheme::iconText("drag_indicator"));
    setCursor(Qt::OpenHandCursor);
    parametresIconFont(this, 20, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::grey).name()));
    setToolTip("Glisser pour réordonner");
}

void ReorderHandle::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep QLabel's handling. The accepted left press stays with the handle, and Qt
    // then sends it the release even when the cursor has left it, which is what makes a drop on
    // another row arrive here.
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    pressed_ = true;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ReorderHandle::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts as a drop only after a left press on this same handle.
    if (!pressed_ || event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    pressed_ = false;
    setCursor(Qt::OpenHandCursor);
    event->accept();
    // The position is relative to the handle and may lie far outside it, so it is mapped to global
    // coordinates before it is compared with other rows. The callback comes last, once pressed_
    // and the cursor are reset, and the handle touches none of its own state after it.
    if (onDropped) onDropped(mapToGlobal(event->position().toPoint()));
}

// Rows must be given from top to bottom, since the first match wins. Only the height of the point
// counts, so a drop to the left or right of the column still finds its place. With no rows the
// answer is 0.
std::size_t dropIndexAmong(const std::vector<QWidget*>& rows, QPoint globalPos) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row 40 pixels high whose top is at 100 covers 100 to 139 and has its centre at 119: a
        // drop at 118 goes before it, a drop at 119 goes on to the next row.
        const QRect r(rows[i]->mapToGlobal(QPoint(0, 0)), rows[i]->size());
        if (globalPos.y() < r.center().y()) return i;
    }
    return rows.size();
}

// --- dialogs -----------------------------------------------------------------------------

StepDialogs StepDialogs::modal(QWidget* parent) {
    // The three functions keep the bare parent pointer, so parent has to outlive every call made
    // through them. Each call blocks in exec() until its dialog closes.
    StepDialogs d;
    d.editStep = [parent](const StepCommande* step, const std::vector<ZoneImpression>& zones,
                          std::size_t count) -> std::optional<StepCommande> {
        StepEditorDialog dialog(step, zones, count, parent);
        dialog.exec();
        return dialog.result();
    };
    // The return value of exec() is not needed: result_ is set only just before accept(), so a
    // cancelled dialog leaves it empty. The result() read here is the dialog's own, which hides
    // the integer one of QDialog.
    d.pickZone = [parent](const std::vector<ZoneImpression>& offered) -> std::optional<ZoneImpression> {
        PickZoneDialog dialog(offered, parent);
        dialog.exec();
        return dialog.result();
    };
    d.editZoneStep = [parent](const ZoneWorkflowConfig& wf, const ZoneStepCommande* sub,
                              const QString& zoneName) -> std::optional<ZoneStepCommande> {
        ZoneStepDialog dialog(wf, sub, zoneName, parent);
        dialog.exec();
        return dialog.result();
    };
    return d;
}

ZoneStepDialog::ZoneStepDialog(const ZoneWorkflowConfig& workflow, const ZoneStepCommande* zoneStep,
                               const QString& zoneName, QWidget* parent)
    : StepDialogFrame(480, 0.80, zoneStep ? "Enregistrer" : "Ajouter", parent), count_(workflow.steps.size()),
      zoneName_(zoneName) {
    // Without a sub-step to edit, the colour, icon and print flag keep the defaults of their
    // fields. The copy has to be made before the widgets below are built and drawn from those
    // fields.
    if (zoneStep) {
        edited_ = *zoneStep;
        couleur_ = zoneStep->couleur;
        icone_ = zoneStep->icone;
        auto_ = zoneStep->impressionAuChangement;
    }
    nom_ = addNameAndLook(zoneStep ? QString::fromStdString(zoneStep->libelle) : QString(), "Nom de la sous-étape",
                          "nomSousEtape", colors_, icons_, couleur_, icone_, [this] { redraw(); });
    autoChip_ = new StepPermChip("Imprimer automatiquement à l'entrée dans ce sous-step", "print");
    autoChip_->setObjectName("chip_impressionAuChangement");
    content()->addWidget(autoChip_);
    // The state lives in auto_, not in the chip; a click flips the field and redraw() pushes it
    // back to the chip.
    connect(autoChip_, &QAbstractButton::clicked, this, [this] {
        auto_ = !auto_;
        redraw();
    });
    content()->addStretch();
    redraw();
}

// The one place that brings header, pickers and chip in line with the fields. The colour goes to
// the icon picker as well as to the colour picker, so a change of colour has to come through here
// to reach both.
void ZoneStepDialog::redraw() {
    header()->set((edited_ ? "Modifier sous-étape · " : "Nouvelle sous-étape · ") + zoneName_, icone_, couleur_);
    colors_->setCurrent(couleur_);
    icons_->setCurrent(icone_, couleur_);
    autoChip_->setValue(auto_);
}

void ZoneStepDialog::onPrimary() {
    const QString name = nom_->text().trimmed();
    // A name of blanks alone leaves the dialog open and result_ empty.
    if (name.isEmpty()) return;
    ZoneStepCommande s;
    // An edit keeps id, ordre and actif, which this dialog does not show; editerZoneStep finds the
    // entry to replace by that id. A new sub-step gets an id made from its name and the current
    // time, and takes as ordre the number of steps counted at opening: 3 when there are already
    // three.
    s.id = edited_ ? edited_->id : parametresEntryId(name, nowMs());
    s.libelle = name.toStdString();
    s.couleur = couleur_;
    s.icone = icone_;
    s.impressionAuChangement = auto_;
    s.ordre = edited_ ? edited_->ordre : static_cast<std::int64_t>(count_);
    s.actif = edited_ ? edited_->actif : true;
    result_ = std::move(s);
    accept();
}

PickZoneDialog::PickZoneDialog(const std::vector<ZoneImpression>& offered, QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowTitle("Choisir une zone");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("Choisir une zone");
    title->setFont(AppTheme::textFont(17, QFont::Bold));
    layout->addWidget(title);
    for (const auto& zone : offered) {
        auto* row = new QPushButton;
        row->setObjectName(QString::fromStdString("pick_" + zone.id));
        row->setProperty("variant", "text");
        row->setMinimumHeight(52);
        auto* h = new QHBoxLayout(row);
        auto* icon = new QLabel(AppTheme::iconText("print"));
        parametresIconFont(icon, 20);
        // The labels lie on top of the button and would take the clicks themselves; letting the
        // mouse through makes the whole row clickable.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The label shows rich text, so the name is escaped; otherwise a "<" in it would be read
        // as markup.
        auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span style='color:%2'>%3 articles</span>")
                                    .arg(QString::fromStdString(zone.nom).toHtmlEscaped(),
                                         QColor::fromRgb(AppTheme::mutedText).name())
                                    .arg(zone.nombreArticles));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(icon);
        h->addWidget(text, 1);
        // The zone is captured as a copy, so the row does not depend on the loop's reference into
        // offered.
        connect(row, &QPushButton::clicked, this, [this, zone] {
            result_ = zone;
            accept();
        });
        layout->addWidget(row);
    }
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setProperty("variant", "text");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    layout->addLayout(footer);
}

// --- panel -------------------------------------------------------------------------------

ZoneSubstepPanel::ZoneSubstepPanel(const StepCommande& step, const std::vector<ZoneImpression>& zones,
                                   const StepDialogs& dialogs, std::function<void(const StepCommande&)> onStepChanged,
                                   QWidget* parent)
    : QWidget(parent), step_(step), zones_(zones), dialogs_(dialogs), onStepChanged_(std::move(onStepChanged)) {
    // The object name carries the step id, which tells the panels of several steps apart.
    setObjectName(QString::fromStdString("zonePanel_" + step.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 4, 8, 8);
    layout->setSpacing(8);
    for (const auto& wf : step_.zoneWorkflows) layout->addWidget(buildZoneWorkflow(wf));
    // With no zone configured the button stays visible but disabled, and its text gives the
    // reason.
    auto* add = new QPushButton(zones_.empty() ? "Aucune zone configurée dans Ventes" : "Ajouter une zone à ce step");
    add->setObjectName("ajouterZone");
    add->setProperty("variant", "outlined");
    add->setIcon(AppTheme::icon("add_link", QColor::fromRgb(zones_.empty() ? palette::grey : AppTheme::primary), 18));
    add->setEnabled(!zones_.empty());
    connect(add, &QPushButton::clicked, this, [this] { ajouterZoneWorkflow(); });
    layout->addWidget(add, 0, Qt::AlignLeft);
}

QString ZoneSubstepPanel::zoneName(const std::string& zoneId) const {
    for (const auto& z : zones_)
        if (z.id == zoneId) return QString::fromStdString(z.nom);
    return "Zone inconnue";
}

// The pointer leads into step_ and is void as soon as step_ is assigned. Callers therefore look
// the workflow up again after a dialog, and copy its steps before they change them.
const ZoneWorkflowConfig* ZoneSubstepPanel::workflow(const std::string& zoneId) const {
    for (const auto& wf : step_.zoneWorkflows)
        if (wf.zoneId == zoneId) return &wf;
    return nullptr;
}

QWidget* ZoneSubstepPanel::buildZoneWorkflow(const ZoneWorkflowConfig& wf) {
    auto* box = new QFrame;
    box->setObjectName(QString::fromStdString("zoneWorkflow_" + wf.zoneId));
    // The selector names this one box: QLabel derives from QFrame, so a plain QFrame rule would
    // draw the border round the labels inside too.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; background: %3; }")
                           .arg(box->objectName(), QColor::fromRgb(AppTheme::fieldBorder).name(),
                                QColor::fromRgb(AppTheme::pageBackground).name()));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(10, 8, 10, 8);
    auto* head = new QHBoxLayout;
    auto* printer = new QLabel(AppTheme::iconText("print"));
    parametresIconFont(printer, 18);
    auto* name = new QLabel(zoneName(wf.zoneId));
    name->setObjectName("zoneName");
    name->setFont(AppTheme::textFont(13, QFont::DemiBold));
    head->addWidget(printer);
    head->addWidget(name, 1);
    auto* add = zoneIconButton("add", "Ajouter une sous-étape", AppTheme::primary, "ajouterSousEtape");
    // The id is captured by value because wf refers to an entry that the next change replaces.
    connect(add, &QToolButton::clicked, this, [this, id = wf.zoneId] { ajouterZoneStep(id); });
    auto* unlink = zoneIconButton("link_off", "Retirer cette zone du step", palette::red, "retirerZone");
    connect(unlink, &QToolButton::clicked, this, [this, id = wf.zoneId] { supprimerZoneWorkflow(id); });
    head->addWidget(add);
    head->addWidget(unlink);
    v->addLayout(head);
    if (wf.steps.empty()) {
        auto* empty = new QLabel("Aucune sous-étape — appuyez sur + pour en ajouter");
        empty->setObjectName("aucuneSousEtape");
        empty->setStyleSheet(
            QStringLiteral("color: %1; font-style: italic; border: none;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
        v->addWidget(empty);
    } else {
        // All handles of this workflow share one list of tiles, which the callbacks keep alive
        // after this function returns. Its order is the order of wf.steps, so index i means the
        // same row in both.
        auto rows = std::make_shared<std::vector<QWidget*>>();
        for (std::size_t i = 0; i < wf.steps.size(); ++i) v->addWidget(buildZoneStepTile(wf, wf.steps[i], i, *rows));
        for (std::size_t i = 0; i < rows->size(); ++i) {
            auto* handle = (*rows)[i]->findChild<ReorderHandle*>();
            // The indexes are those of the rows as built. With three rows, dragging the first to
            // between the middles of the second and third gives i = 0 and drop index 2, which
            // onReorderZoneStep turns into the second place.
            handle->onDropped = [this, rows, i, id = wf.zoneId](QPoint at) {
                onReorderZoneStep(id, i, dropIndexAmong(*rows, at));
            };
        }
    }
    return box;
}

QWidget* ZoneSubstepPanel::buildZoneStepTile(const ZoneWorkflowConfig& wf, const ZoneStepCommande& sub,
                                             std::size_t position, std::vector<QWidget*>& rows) {
    const QColor c = parametresStoredColor(sub.couleur);
    auto* tile = new QFrame;
    tile->setObjectName(QString::fromStdString("zoneStep_" + sub.id));
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }")
                            .arg(tile->objectName(), parametresRgba(c, 64), QColor::fromRgb(AppTheme::surface).name()));
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(8, 4, 4, 4);
    // Positions count from 0 inside and from 1 on screen.
    auto* disc = new QLabel(QString::number(position + 1));
    disc->setObjectName("position");
    // The fixed size of 22 and the radius of 11 in the style sheet belong together: half the side
    // makes the square a circle.
    disc->setFixedSize(22, 22);
    disc->setAlignment(Qt::AlignCenter);
    disc->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 11px; border: none; font-weight: 600; }")
                            .arg(c.name(), parametresRgba(c, 40)));
    h->addWidget(disc);
    h->addWidget(new ReorderHandle);
    auto* glyph = new QLabel(AppTheme::iconText(StepCommande::iconDataFromName(sub.icone)));
    parametresIconFont(glyph, 18);
    parametresIconFont(glyph, 18, QStringLiteral("color: %1; border: none;").arg(c.name()));
    h->addWidget(glyph);
    auto* name = new QLabel(QString::fromStdString(sub.libelle));
    name->setObjectName("libelle");
    name->setStyleSheet("border: none;");
    h->addWidget(name, 1);
    if (sub.impressionAuChangement) {
        auto* tag = new QLabel("🖨 Auto");
        tag->setObjectName("autoTag");
        const QColor o = QColor::fromRgb(palette::deepOrange);
        tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 1px 6px; border: none; }")
                               .arg(o.name(), parametresRgba(o, 30)));
        h->addWidget(tag);
    }
    auto* edit = zoneIconButton("edit", "Modifier", AppTheme::mutedText, "editerSousEtape");
    connect(edit, &QToolButton::clicked, this, [this, zid = wf.zoneId, sid = sub.id] { editerZoneStep(zid, sid); });
    auto* del = zoneIconButton("close", "Supprimer", palette::red, "supprimerSousEtape");
    connect(del, &QToolButton::clicked, this, [this, zid = wf.zoneId, sid = sub.id] { supprimerZoneStep(zid, sid); });
    h->addWidget(edit);
    h->addWidget(del);
    // Tiles are appended in call order; the reorder callbacks rely on a tile's place in rows being
    // its position.
    rows.push_back(tile);
    return tile;
}

// Replaces the workflow that has the same zone id and reports the whole step. When no workflow has
// that id nothing is replaced, yet the callback still runs with the step as it was.
void ZoneSubstepPanel::updateZoneWorkflow(const ZoneWorkflowConfig& next) {
    StepCommande changed = step_;
    for (auto& wf : changed.zoneWorkflows)
        if (wf.zoneId == next.zoneId) wf = next;
    // step_ is brought up to date before the callback, so an operation started from within it sees
    // the new state. The callback is given the local copy, which stays valid even if step_ is
    // assigned again meanwhile.
    step_ = changed;
    if (onStepChanged_) onStepChanged_(changed);
}

void ZoneSubstepPanel::ajouterZoneWorkflow() {
    std::vector<ZoneImpression> offered;
    // Only zones without a workflow are offered: with zones A, B and C and a workflow for A, the
    // choice is B or C. This keeps zone ids unique within the step, on which the lookups by id
    // depend.
    for (const auto& z : zones_)
        if (!workflow(z.id)) offered.push_back(z);
    if (offered.empty()) {
        showMessage(this, "Toutes les zones sont déjà configurées pour ce step", MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    // An unset pickZone counts as a cancelled dialog.
    const auto chosen = dialogs_.pickZone ? dialogs_.pickZone(offered) : std::nullopt;
    if (!chosen) return;
    // The copy is taken after the dialog has closed, so it includes whatever happened to step_
    // while the dialog was open.
    StepCommande changed = step_;
    changed.zoneWorkflows.push_back(ZoneWorkflowConfig{.zoneId = chosen->id, .steps = {}});
    step_ = changed;
    if (onStepChanged_) onStepChanged_(changed);
}

// The workflow goes together with its sub-steps, and no question is asked first. An unknown id
// removes nothing but is still reported.
void ZoneSubstepPanel::supprimerZoneWorkflow(const std::string& zoneId) {
    StepCommande changed = step_;
    std::erase_if(changed.zoneWorkflows, [&](const ZoneWorkflowConfig& wf) { return wf.zoneId == zoneId; });
    step_ = changed;
    if (onStepChanged_) onStepChanged_(changed);
}

void ZoneSubstepPanel::ajouterZoneStep(const std::string& zoneId) {
    const auto* wf = workflow(zoneId);
    if (!wf || !dialogs_.editZoneStep) return;
    // When the zone is not known the title reads "Nouvelle sous-étape · Zone" rather than showing
    // the fallback name.
    const auto sub = dialogs_.editZoneStep(*wf, nullptr, zoneName(zoneId) == "Zone inconnue" ? "Zone" : zoneName(zoneId));
    if (!sub) return;
    // The dialog runs its own event loop, in which step_ may be replaced and the earlier pointer
    // become void. A workflow that has gone in the meantime drops the answer.
    wf = workflow(zoneId);
    if (!wf) return;
    auto steps = wf->steps;
    steps.push_back(*sub);
    updateZoneWorkflow(wf->copyWith({.steps = steps}));
}

void ZoneSubstepPanel::editerZoneStep(const std::string& zoneId, const std::string& subStepId) {
    const auto* wf = workflow(zoneId);
    if (!wf || !dialogs_.editZoneStep) return;
    const auto it = std::find_if(wf->steps.begin(), wf->steps.end(), [&](const auto& s) { return s.id == subStepId; });
    if (it == wf->steps.end()) return;
    // A copy, so that the pointer given to the dialog does not lead into step_.
    const ZoneStepCommande current = *it;
    const auto sub =
        dialogs_.editZoneStep(*wf, &current, zoneName(zoneId) == "Zone inconnue" ? "Zone" : zoneName(zoneId));
    if (!sub) return;
    wf = workflow(zoneId);
    if (!wf) return;
    auto steps = wf->steps;
    // Matching by id again, not by the earlier position, puts the answer in the right place even
    // if the order changed while the dialog was open.
    for (auto& s : steps)
        if (s.id == subStepId) s = *sub;
    updateZoneWorkflow(wf->copyWith({.steps = steps}));
}

void ZoneSubstepPanel::supprimerZoneStep(const std::string& zoneId, const std::string& subStepId) {
    const auto* wf = workflow(zoneId);
    if (!wf) return;
    auto steps = wf->steps;
    std::erase_if(steps, [&](const ZoneStepCommande& s) { return s.id == subStepId; });
    updateZoneWorkflow(wf->copyWith({.steps = steps}));
}

// Both indexes count the rows before the move. An oldIndex outside the list moves nothing, and an
// empty list is left alone, but the workflow is still reported.
void ZoneSubstepPanel::onReorderZoneStep(const std::string& zoneId, std::size_t oldIndex, std::size_t dropIndex) {
    const auto* wf = workflow(zoneId);
    if (!wf) return;
    auto steps = wf->steps;
    // For A, B, C, D, moving index 0 to drop index 2 gives B, A, C, D, as taking A out shifts the
    // target to 1; moving index 3 to drop index 1 needs no shift and gives A, D, B, C.
    moveByDropIndex(steps, oldIndex, dropIndex);
    // Each ordre is rewritten from the new position, so the values run from 0 without gaps
    // whatever they were before.
    for (std::size_t i = 0; i < steps.size(); ++i) steps[i].ordre = static_cast<std::int64_t>(i);
    updateZoneWorkflow(wf->copyWith({.steps = steps}));
}

}  // namespace tavrin::parametres
