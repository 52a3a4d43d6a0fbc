/*
 * Builds the page that creates or edits one task and hands the result to the store through the
 * save steps of ProjetsFormPage. The constructor copies an existing task into members, builds
 * widgets whose signals write back to those members, then starts a load of the staff and the
 * project's tasks. When that load completes, rebuildChoices draws the predecessor chips and
 * assignee ticks from the loaded lists and the ids already held. Name, description and costs are
 * read from their fields in enregistrer, while priority, progress, milestone and links come from
 * the members. The write runs on copies, so it does not depend on the page's members.
 */
#include "features/projets/screens/tache_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/projet_form_screen.h"
#include "features/projets/screens/projets_form_page.h"
#include "features/projets/screens/projets_widgets.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::projets {

namespace {

// One entry of the priority box. An entry's position in the table must equal the numeric value of
// its PrioriteTache, because the constructor selects the current entry by casting the enum to an
// index.
struct TfsPriorite {
    PrioriteTache value;
    const char* icon;
    QColor colour;
    const char* label;
};

// Built on the first call and kept until the program ends, so callers may hold the reference. A
// new priority needs its entry here, at the position of its enum value.
const std::vector<TfsPriorite>& tfsPriorites() {
    static const std::vector<TfsPriorite> p{{PrioriteTache::faible, "arrow_downward", QColor(0x9E, 0x9E, 0x9E), "Faible"},
                                            {PrioriteTache::normale, "remove", QColor(0x21, 0x96, 0xF3), "Normale"},
                                            {PrioriteTache::haute, "arrow_upward", QColor(0xFF, 0x98, 0x00), "Haute"},
                                            {PrioriteTache::critique, "priority_high", QColor(0xF4, 0x43, 0x36), "Critique"}};
    return p;
}

// The object name is the key by which findChild reaches the field. The style greys the field while
// it is read-only, so switching that state needs no further styling.
QLineEdit* tfsLine(const char* name, const QString& placeholder, const QString& text = {}) {
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    e->setStyleSheet(QString("QLineEdit { %1 } QLineEdit:read-only { background: #F3F4F6; }").arg(projetsFieldStyle()));
    return e;
}

// Same look as tfsLine, but on a NumberField set up for money, whose check and valueOr enregistrer
// relies on. The read-only grey shows on the real cost of a task not yet created.
NumberField* tfsNumber(const char* name, const QString& placeholder, const QString& text) {
    auto* e = new NumberField(NumberField::money());
    e->setText(text);
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    e->setStyleSheet(QString("QLineEdit { %1 } QLineEdit:read-only { background: #F3F4F6; }").arg(projetsFieldStyle()));
    return e;
}

}  // namespace

// Takes a fraction, not a percentage: 0.339 gives 33.9 and shows 33, 1.0 shows 100. The value is
// not clamped here.
QString TacheFormScreen::progressLine(double fraction) {
    // Cut, not rounded; the small margin keeps 0.35 (stored as 0.34999...) at 35.
    return QStringLiteral("Avancement : ") + QString::number(static_cast<long long>(std::floor(fraction * 100 + 1e-9))) +
           QStringLiteral(" %");
}

// The base is initialised first, so it reads the status id from the tache parameter before that
// parameter is moved into tache_. The body must use tache_ from then on. A new task passes no
// status id, and the base decides what that means.
TacheFormScreen::TacheFormScreen(std::string projetId, std::optional<Tache> tache, std::optional<std::string> parentId,
                                 std::vector<ProjetStatut> statuts, TacheFormServices services, QWidget* parent)
    : ProjetsFormPage(services.store, services.database, std::move(statuts),
                      tache ? std::optional<std::string>(tache->statutId) : std::nullopt,
                      {"tacheDebutPicker", "tacheFinPicker", QString::fromUtf8("Date d'échéance")}, parent),
      projetId_(std::move(projetId)),
      tache_(std::move(tache)),
      parentId_(std::move(parentId)) {
    // For a new task the defaults of the header stay: normal priority, no progress, no milestone,
    // no links.
    if (tache_) {
        priorite_ = tache_->priorite;
        dateDebut_ = tache_->dateDebut;
        dateFin_ = tache_->dateFin;
        assignes_ = tache_->assigneIds;
        predecesseurs_ = tache_->predecesseurIds;
        progress_ = tache_->pourcentageAcheve;
        jalon_ = tache_->estJalon;
    }

    // The task is tested before the parent, so editing wins over the sub-task title when both are
    // given.
    QVBoxLayout* v = beginPage("tacheFormScreen", "tacheFormBar",
                               tache_       ? QString::fromUtf8("Modifier la tâche")
                               : parentId_ ? QString::fromUtf8("Nouvelle sous-tâche")
                                           : QString::fromUtf8("Nouvelle tâche"));

    jalonSwitch_ = new QCheckBox(QStringLiteral("Jalon"));
    jalonSwitch_->setObjectName("jalon");
    // Set before the connection is made: a toggled signal here would run setJalon and refreshDates
    // before makeDateButtons has been called further down.
    jalonSwitch_->setChecked(jalon_);
    connect(jalonSwitch_, &QCheckBox::toggled, this, [this](bool on) { setJalon(on); });
    v->addWidget(jalonSwitch_);
    auto* jalonHint = new QLabel(QString::fromUtf8("Point de contrôle sans durée"));
    jalonHint->setStyleSheet("color: #6B7280; font-size: 11px; margin-left: 24px;");
    v->addWidget(jalonHint);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet("color: #E5E7EB;");
    v->addWidget(divider);

    v->addWidget(projetsSection(QStringLiteral("Informations")));
    nom_ = tfsLine("nom", QStringLiteral("Nom *"), tache_ ? QString::fromStdString(tache_->nom) : QString());
    v->addWidget(nom_);
    addNomError(v);
    addDescription(v, tache_ ? tache_->description : std::nullopt);
    progressLabel_ = new QLabel(progressLine(progress_));
    progressLabel_->setObjectName("avancement");
    v->addWidget(progressLabel_);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName("avancementSlider");
    // Twenty steps of 5 % each. A stored 0.339 gives 6.78 and puts the handle on step 7, while the
    // label still says 33 %. The value is set before connecting, so this rounding does not reach
    // progress_.
    slider_->setRange(0, 20);
    slider_->setValue(static_cast<int>(std::lround(progress_ * 20)));
    // Only a move sets the progress: an untouched slider keeps 0.339 as it is.
    connect(slider_, &QSlider::valueChanged, this, [this](int step) {
        // Step 7 gives 0.35. Dividing by 20.0 keeps the fraction, which an integer division would
        // cut to 0 for each step below 20.
        progress_ = step / 20.0;
        progressLabel_->setText(progressLine(progress_));
    });
    v->addWidget(slider_);
    auto* pair = new QHBoxLayout;
    pair->addWidget(makeStatutBox(), 1);
    prioriteBox_ = new QComboBox;
    prioriteBox_->setObjectName("priorite");
    prioriteBox_->setStyleSheet(projetsComboStyle());
    for (const auto& p : tfsPriorites()) prioriteBox_->addItem(AppTheme::icon(p.icon, p.colour, 16), QString::fromUtf8(p.label));
    // Index and enum value are the same number here, which holds as long as the table keeps the
    // enum's order.
    prioriteBox_->setCurrentIndex(static_cast<int>(priorite_));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so code that
    // changes the index must set priorite_ itself.
    connect(prioriteBox_, &QComboBox::activated, this,
            [this](int i) { priorite_ = tfsPriorites()[std::size_t(i)].value; });
    pair->addWidget(prioriteBox_, 1);
    v->addLayout(pair);

    v->addWidget(projetsSection(QStringLiteral("Planning")));
    v->addLayout(makeDateButtons());

    predCaption_ = new QLabel(QString::fromUtf8("Prédécesseurs"));
    predCaption_->setObjectName("predCaption");
    predCaption_->setStyleSheet("font-weight: 600; margin-top: 6px;");
    v->addWidget(predCaption_);
    auto* chipsHost = new QWidget;
    predChips_ = new FlowLayout(chipsHost, 6);
    v->addWidget(chipsHost);

    v->addWidget(projetsSection(QString::fromUtf8("Coûts")));
    auto* couts = new QHBoxLayout;
    coutEstime_ = tfsNumber("coutEstime", QString::fromUtf8("Coût estimé (€)"),
                            tache_ ? ProjetFormScreen::budgetText(tache_->coutEstime) : QString());
    coutReel_ = tfsNumber("coutReel", QString::fromUtf8("Coût réel (€)"),
                          tache_ ? ProjetFormScreen::budgetText(tache_->coutReel) : QString());
    // Creation carries no real cost, so the field opens for typing only once the task exists.
    coutReel_->setReadOnly(!tache_);
    couts->addWidget(coutEstime_, 1);
    couts->addWidget(coutReel_, 1);
    v->addLayout(couts);
    if (!tache_) {
        auto* note = new QLabel(QString::fromUtf8("Le coût réel est saisissable après création"));
        note->setObjectName("coutReelNote");
        note->setStyleSheet("color: #6B7280; font-size: 11px;");
        v->addWidget(note);
    }

    v->addWidget(projetsSection(QStringLiteral("Assignation")));
    assignBox_ = new QVBoxLayout;
    v->addLayout(assignBox_);
    endPage(v);

    // Both calls need the widgets built above. The lists are still empty at this point, so the
    // predecessor caption stays hidden until the load brings tasks in.
    refreshDates();
    rebuildChoices();

    // The job captures these copies instead of the page, which may be closed before the job ends.
    // The store and the database are plain pointers and must outlive it.
    ProjetsService* store = store_;
    IsarDatabaseService* db = database_;
    const std::string projet = projetId_;
    QPointer<TacheFormScreen> self(this);
    load_->start([store, db, projet, self]() -> std::function<void()> {
        // Held by shared pointers so that the returned function stays copyable, as std::function
        // requires, without copying the lists themselves.
        auto staff = std::make_shared<std::vector<std::pair<std::int64_t, QString>>>(projetsStaffNames(db));
        auto taches = std::make_shared<std::vector<Tache>>();
        // A failed read leaves the list empty and the form usable. Predecessors already chosen
        // stay in predecesseurs_ and are saved again.
        try {
            *taches = store->getTaches(projet);
        } catch (const std::exception&) {
        }
        return [self, staff, taches] {
            // The page may have been destroyed between the start of the load and this step.
            if (!self) return;
            self->staff_ = std::move(*staff);
            self->choices_.clear();
            // The edited task is left out, so it cannot be picked as its own predecessor.
            for (auto& t : *taches)
                if (!self->tache_ || t.id != self->tache_->id) self->choices_.push_back(std::move(t));
            self->rebuildChoices();
        };
    });
}

TacheFormScreen::~TacheFormScreen() = default;

// Draws chips and ticks afresh, taking their state from predecesseurs_ and assignes_, so a
// selection survives a redraw. An id without a matching task or staff member gets no widget but
// stays in its list: with assignees 1 and 12 and only 1 on the staff, 12 is kept on saving.
void TacheFormScreen::rebuildChoices() {
    projetsClearLayout(predChips_);
    projetsClearLayout(assignBox_);
    predCaption_->setVisible(!choices_.empty());
    for (const Tache& t : choices_) {
        auto* chip = new QPushButton(QString::fromStdString(t.nom));
        chip->setObjectName("predecesseur");
        chip->setProperty("tacheId", QString::fromStdString(t.id));
        chip->setCheckable(true);
        chip->setChecked(std::find(predecesseurs_.begin(), predecesseurs_.end(), t.id) != predecesseurs_.end());
        chip->setStyleSheet("QPushButton { border: 1px solid #C4C7CC; border-radius: 14px; padding: 4px 12px; background: white;"
                            " color: #1F2937; }"
                            " QPushButton:checked { background: rgba(0, 102, 153, 38); border-color: #006699; color: #006699; }");
        auto look = [chip] { chip->setIcon(chip->isChecked() ? AppTheme::icon("check", QColor(0x00, 0x66, 0x99), 14) : QIcon()); };
        look();
        // The handler keeps its own copy of the id, because choices_ can be replaced while the
        // chip exists.
        const std::string id = t.id;
        connect(chip, &QPushButton::toggled, this, [this, id, look](bool on) {
            // Erasing first keeps the id from appearing twice. A chip unticked and ticked again
            // moves to the end: a, b becomes b, a.
            std::erase(predecesseurs_, id);
            if (on) predecesseurs_.push_back(id);
            look();
        });
        predChips_->addWidget(chip);
    }
    for (const auto& [id, name] : staff_) {
        auto* tick = new QCheckBox(name);
        tick->setObjectName("assigne");
        tick->setChecked(std::find(assignes_.begin(), assignes_.end(), id) != assignes_.end());
        const std::int64_t sid = id;
        connect(tick, &QCheckBox::toggled, this, [this, sid](bool on) {
            std::erase(assignes_, sid);
            if (on) assignes_.push_back(sid);
        });
        assignBox_->addWidget(tick);
    }
}

void TacheFormScreen::refreshDates() {
    // The base runs first, so the milestone rule has the last word on whether the end date button
    // shows.
    ProjetsFormPage::refreshDates();
    // Hidden for a milestone, without forgetting the date it holds.
    fin_->setVisible(!jalon_);
}

// Serves both the checkbox and callers in code. When the box differs, setChecked comes back here
// through toggled; by then box and value agree, so the nested call stops at the refresh. The end
// date itself is not touched.
void TacheFormScreen::setJalon(bool on) {
    jalon_ = on;
    if (jalonSwitch_->isChecked() != on) jalonSwitch_->setChecked(on);
    refreshDates();
}

// Validates, takes a snapshot of the form, then queues a creation or a modification. Each early
// return leaves the store unwritten and the typed values in place.
void TacheFormScreen::enregistrer() {
    const QString nom = nom_->text().trimmed();
    // Both fields say what they cannot read, not only the first.
    const bool estimeLu = coutEstime_->check();
    const bool reelLu = coutReel_->check();
    if (!estimeLu || !reelLu) return;
    // Must come before statutId_ is dereferenced below: a form without a status is turned away
    // here with a message, and so is a second press during a save.
    if (!beginSave(nom)) return;
    const double coutEstime = coutEstime_->valueOr(0);
    const double coutReel = coutReel_->valueOr(0);
    const std::optional<std::string> description = descriptionText();
    // The date is dropped from the written task only. dateFin_ keeps it, so unticking the
    // milestone after a failed save brings it back.
    const std::optional<DateTime> fin = jalon_ ? std::nullopt : dateFin_;

    ProjetsService* store = store_;
    std::function<void()> write;
    if (!tache_) {
        const ProjetsService::NouvelleTache n{.projetId = projetId_,
                                              .parentId = parentId_,
                                              .nom = nom.toStdString(),
                                              .description = description,
                                              .statutId = *statutId_,
                                              .priorite = priorite_,
                                              .dateDebut = dateDebut_,
                                              .dateFin = fin,
                                              .assigneIds = assignes_,
                                              .predecesseurIds = predecesseurs_,
                                              .pourcentageAcheve = progress_,
                                              .coutEstime = coutEstime,
                                              .estJalon = jalon_};
        // The function owns its copy of the values, so later typing cannot change what is being
        // written.
        write = [store, n] { store->createTache(n); };
    } else {
        // Fields not named here, such as the id, come over from the task as it was opened.
        Tache t = tache_->copyWith({.nom = nom.toStdString(),
                                    .statutId = *statutId_,
                                    .priorite = priorite_,
                                    .assigneIds = assignes_,
                                    .predecesseurIds = predecesseurs_,
                                    .pourcentageAcheve = progress_,
                                    .coutEstime = coutEstime,
                                    .coutReel = coutReel,
                                    .estJalon = jalon_});
        // The copy keeps a field given as none: a cleared description or a
        // milestone's end date is set on it directly.
        t.description = description;
        t.dateDebut = dateDebut_;
        t.dateFin = fin;
        // Only what the form changed from the opened task is written: a drag
        // of its column or dates made meanwhile stays.
        write = [store, base = *tache_, t, session = patchSession_] { store->modifierTache(base, t, *session); };
    }
    // The outcome is handled by the base page, and saving() can still be true when this returns.
    runSave(std::move(write));
}

}  // namespace tavrin::projets
