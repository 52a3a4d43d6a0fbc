/*
 * Shows one project as an indented task list or as a task sheet beside a Gantt chart, with a
 * toolbar to add, nest, link and complete tasks. load() reads the project, its columns, the staff
 * and the tasks, and splits the tasks into top-level ones and children by parent. redraw() turns
 * that into rows with flatOutline() and feeds the view in use. Changes to a task go through
 * write(), which stores them and then loads again, so the rows reflect the store and not a local
 * edit. Selection, unfolded tasks and the chosen view live in the page and survive a reload.
 */
#include "features/projets/screens/projet_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/projets/screens/projets_widgets.h"
#include "features/projets/screens/tache_form_screen.h"
#include "features/projets/services/projets_service.h"
#include "features/projets/widgets/gantt_widget.h"
#include "features/projets/widgets/project_task_sheet.h"
#include "features/projets/widgets/tache_list_todoist.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {

namespace {

QToolButton* pdsIconButton(const char* name, std::string_view icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, QColor(0x37, 0x41, 0x51), 20));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

ProjetDetailScreen::ProjetDetailScreen(std::string projetId, ProjetDetailServices services, QWidget* parent)
    : QWidget(parent),
      projetId_(std::move(projetId)),
      services_(services),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    if (!services_.store) services_.store = &ProjetsService::instance();
    if (!services_.database) services_.database = &IsarDatabaseService::instance();
    setObjectName("projetDetailScreen");
    // A QWidget subclass doesn't paint a style sheet background by itself; without this attribute
    // the grey below would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#projetDetailScreen { background: #F5F6F8; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // redraw() selects these pages by number, so they must be added in this order: 0 loading, 1
    // project not found, 2 the project itself.
    body_ = new QStackedWidget;
    root->addWidget(body_);

    body_->addWidget(projetsLoadingPage("detailLoading"));

    auto* missing = new QLabel(QStringLiteral("Projet introuvable"));
    missing->setObjectName("projetIntrouvable");
    missing->setAlignment(Qt::AlignCenter);
    missing->setStyleSheet("font-size: 16px; color: #6B7280;");
    body_->addWidget(missing);

    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    // The toolbar, 64 px high.
    auto* bar = new QFrame;
    bar->setObjectName("projectToolbar");
    bar->setFixedHeight(64);
    bar->setStyleSheet("#projectToolbar { background: white; border-bottom: 1px solid #E5E7EB; }");
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 8, 12, 8);
    auto* back = pdsIconButton("backButton", "arrow_back", QStringLiteral("Retour"));
    connect(back, &QToolButton::clicked, this, [this] { facturation::closePage(this); });
    h->addWidget(back);
    title_ = new QLabel;
    title_->setObjectName("projetTitre");
    title_->setStyleSheet("font-size: 18px; font-weight: 700;");
    title_->setMinimumWidth(80);
    h->addWidget(title_, 1);
    // The two view buttons aren't in an exclusive group; redraw() sets both checked states from
    // vue_.
    auto segment = [](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setStyleSheet("QPushButton { border: 1px solid #C4C7CC; padding: 6px 12px; background: white; color: #1F2937; }"
                         " QPushButton:checked { background: #006699; color: white; border-color: #006699; }");
        return b;
    };
    planningButton_ = segment("vuePlanning", QStringLiteral("Planning"));
    listeButton_ = segment("vueListe", QStringLiteral("Liste"));
    connect(planningButton_, &QPushButton::clicked, this, [this] { setVue(Vue::planning); });
    connect(listeButton_, &QPushButton::clicked, this, [this] { setVue(Vue::liste); });
    h->addWidget(planningButton_);
    h->addWidget(listeButton_);
    h->addSpacing(8);
    auto* add = new QPushButton(AppTheme::icon("add", Qt::white, 18), QStringLiteral("Ajouter"));
    add->setObjectName("ajouter");
    add->setToolTip(QStringLiteral("Ajouter"));
    add->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 6px; padding: 6px 12px; }");
    connect(add, &QPushButton::clicked, this, [this] { ajouter(); });
    h->addWidget(add);
    auto* sub = new QPushButton(QString::fromUtf8("Sous-tâche"));
    sub->setObjectName("sousTache");
    sub->setToolTip(QString::fromUtf8("Sous-tâche"));
    sub->setStyleSheet("QPushButton { border: 1px solid #006699; color: #006699; border-radius: 6px; padding: 6px 12px;"
                       " background: white; }");
    connect(sub, &QPushButton::clicked, this, [this] { ajouterSousTache(); });
    h->addWidget(sub);
    auto* indent = pdsIconButton("indenter", "format_indent_increase", QStringLiteral("Indenter"));
    connect(indent, &QToolButton::clicked, this, [this] { indenter(); });
    h->addWidget(indent);
    auto* outdent = pdsIconButton("outdenter", "format_indent_decrease", QStringLiteral("Outdenter"));
    connect(outdent, &QToolButton::clicked, this, [this] { outdenter(); });
    h->addWidget(outdent);
    auto* link = pdsIconButton("lier", "link", QStringLiteral("Lier"));
    connect(link, &QToolButton::clicked, this, [this] { lier(); });
    h->addWidget(link);
    auto* unfold = pdsIconButton("toutDeplier", "unfold_more", QString::fromUtf8("Tout déplier"));
    connect(unfold, &QToolButton::clicked, this, [this] { toutDeplier(); });
    h->addWidget(unfold);
    auto* fold = pdsIconButton("toutReplier", "unfold_less", QStringLiteral("Tout replier"));
    connect(fold, &QToolButton::clicked, this, [this] { toutReplier(); });
    h->addWidget(fold);
    auto* save = new QPushButton(AppTheme::icon("save", QColor(0x00, 0x66, 0x99), 18), QStringLiteral("Sauver"));
    save->setObjectName("sauver");
    save->setStyleSheet("QPushButton { background: #E6F0F5; color: #006699; border: none; border-radius: 6px; padding: 6px 12px; }");
    // This starts a reload and writes nothing itself: the toolbar's changes are stored as they are
    // made.
    connect(save, &QPushButton::clicked, this, [this] { load(); });
    h->addWidget(save);
    pv->addWidget(bar);

    // Index 0 is the list and 1 the sheet with the chart, as redraw() expects.
    views_ = new QStackedWidget;
    todo_ = new TacheListTodoist;
    views_->addWidget(todo_);
    auto* planning = new QWidget;
    auto* ph = new QHBoxLayout(planning);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(0);
    auto* sheetPanel = new QFrame;
    sheetPanel->setObjectName("sheetPanel");
    sheetPanel->setFixedWidth(500);
    sheetPanel->setStyleSheet("#sheetPanel { border-right: 1px solid #D1D5DB; }");
    auto* sv = new QVBoxLayout(sheetPanel);
    // The 1 px on the right leaves the panel's border uncovered by the sheet.
    sv->setContentsMargins(0, 0, 1, 0);
    sheet_ = new ProjectTaskSheet;
    sv->addWidget(sheet_);
    ph->addWidget(sheetPanel);
    gantt_ = new GanttWidget;
    ph->addWidget(gantt_, 1);
    views_->addWidget(planning);
    pv->addWidget(views_, 1);
    body_->addWidget(page);

    // One vertical position for both sides: row n of the sheet stands beside row n of the chart.
    connect(sheet_->verticalScrollBar(), &QScrollBar::valueChanged, gantt_->verticalScrollBar(), &QScrollBar::setValue);
    // The two connections don't loop, as a scroll bar emits valueChanged only when its value
    // really changes. They do rely on equal ranges: if the sheet went to 320 and the chart stopped
    // at 300, the chart would send 300 back and pull the sheet up.
    connect(gantt_->verticalScrollBar(), &QScrollBar::valueChanged, sheet_->verticalScrollBar(), &QScrollBar::setValue);
    // Both sides reach the same last row, whatever each viewport's height.
    auto sameRange = [this] {
        QScrollBar* a = sheet_->verticalScrollBar();
        QScrollBar* b = gantt_->verticalScrollBar();
        const int top = std::max(a->maximum(), b->maximum());
        // Raises the lower maximum to the higher one: 300 and 340 become 340 and 340. setMaximum()
        // fires rangeChanged and so calls this again; the comparisons end that, since the second
        // pass finds both equal.
        if (a->maximum() != top) a->setMaximum(top);
        if (b->maximum() != top) b->setMaximum(top);
    };
    connect(sheet_->verticalScrollBar(), &QScrollBar::rangeChanged, this, sameRange);
    connect(gantt_->verticalScrollBar(), &QScrollBar::rangeChanged, this, sameRange);

    auto selectTask = [this](const Tache& t) { select(t.id); };
    auto editTask = [this](const Tache& t) { editer(t); };
    todo_->onSelect = selectTask;
    todo_->onEdit = editTask;
    todo_->onComplete = [this](const Tache& t) { toggleComplete(t); };
    sheet_->onSelect = selectTask;
    sheet_->onEdit = editTask;
    sheet_->onToggle = [this](const Tache& t) { toggleExpand(t.id); };
    gantt_->onSelect = selectTask;
    gantt_->onEdit = editTask;

    redraw();
    load();
}

ProjetDetailScreen::~ProjetDetailScreen() = default;

// Shows the loading page, reads everything into one Loaded object, then hands it to the page in a
// single step, so that redraw() never sees tasks of one load with columns of another.
void ProjetDetailScreen::load() {
    loading_ = true;
    redraw();
    ProjetsService* store = services_.store;
    IsarDatabaseService* db = services_.database;
    const std::string id = projetId_;
    QPointer<ProjetDetailScreen> self(this);
    load_->start(
        [store, db, id, self]() -> std::function<void()> {
            struct Loaded {
                std::optional<Projet> projet;
                std::vector<ProjetStatut> statuts;
                ProjetsStaffChoices staff;
                std::vector<Tache> taches;
            };
            auto l = std::make_shared<Loaded>();
            l->projet = store->getProjet(id);
            l->statuts = store->getStatuts();
            for (const auto& p : db->getPersonnels()) l->staff.emplace_back(p.id, QString::fromStdString(p.prenom + " " + p.nom));
            // An unknown project id leaves the task list empty, and redraw() then shows the
            // not-found page.
            if (l->projet) l->taches = store->getTaches(id);
            return [self, l] {
                if (!self) return;
                self->projet_ = l->projet;
                self->statuts_ = std::move(l->statuts);
                self->staff_ = std::move(l->staff);
                // Both must be emptied first, or a reload would add each task a second time. Tasks
                // keep the store's order within their group: one with parentId "a" is appended to
                // subTasks_["a"], one without goes to topLevel_.
                self->topLevel_.clear();
                self->subTasks_.clear();
                for (auto& t : l->taches) {
                    if (t.parentId) self->subTasks_[*t.parentId].push_back(t);
                    else self->topLevel_.push_back(t);
                }
                self->loading_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // The data of the last successful load is untouched, so after a failed reload that
            // project is drawn again beneath the error.
            self->loading_ = false;
            self->redraw();
            showError(self, error);
        });
}

// Walks the tasks depth first, a parent directly before its children, and records the depth of
// each row. Top-level A with child A1, then B, gives A, A1, B at levels 0, 1, 0 when A is
// unfolded, and A, B when it is folded. indenter() and lier() rely on this order to find the row
// above.
ProjetOutlineView ProjetDetailScreen::flatOutline() const {
    ProjetOutlineView o;
    std::set<std::string> seen;
    std::function<void(const Tache&, int)> visit = [&](const Tache& t, int depth) {
        // A damaged file could make a task its own ancestor: visit each once.
        if (!seen.insert(t.id).second) return;
        o.tasks.push_back(t);
        o.levels[t.id] = depth;
        // The list view shows children whatever expanded_ says; folding affects the planning view
        // alone.
        if (vue_ == Vue::liste || expanded_.count(t.id)) {
            const auto it = subTasks_.find(t.id);
            if (it != subTasks_.end())
                for (const Tache& s : it->second) visit(s, depth + 1);
        }
    };
    for (const Tache& t : topLevel_) visit(t, 0);
    o.subTasks = subTasks_;
    o.expanded = expanded_;
    o.selected = selected_;
    o.staff = staff_;
    return o;
}

void ProjetDetailScreen::redraw() {
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (!projet_) {
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    // The name is cut with an ellipsis at 360 px, not at the label's current width, so resizing
    // the window doesn't change it.
    title_->setText(title_->fontMetrics().elidedText(QString::fromStdString(projet_->nom), Qt::ElideRight, 360));
    // A click on a checkable button flips it, so pressing the active view's button would leave
    // neither checked. Setting both from vue_ puts that right.
    planningButton_->setChecked(vue_ == Vue::planning);
    listeButton_->setChecked(vue_ == Vue::liste);
    ProjetOutlineView o = flatOutline();
    if (vue_ == Vue::liste) {
        views_->setCurrentIndex(0);
        todo_->setOutline(std::move(o));
    } else {
        views_->setCurrentIndex(1);
        // Must stay ahead of the setOutline() call, which moves o away. The chart gets the same
        // rows as the sheet, so the lines of both match.
        gantt_->setData(o.tasks, statuts_, projet_->dateDebut, projet_->dateFin, selected_);
        // The position is read before the sheet gets its new rows and put back after, so that a
        // selection or a fold doesn't make the view jump.
        const int v = sheet_->verticalScrollBar()->value();
        sheet_->setOutline(std::move(o));
        sheet_->verticalScrollBar()->setValue(v);
    }
}

void ProjetDetailScreen::setVue(Vue v) {
    vue_ = v;
    redraw();
}

// The id is copied into selected_ before redraw() replaces the outline that the reference may
// point into.
void ProjetDetailScreen::select(const std::string& tacheId) {
    selected_ = tacheId;
    redraw();
}

// Runs change, then on success after, then a reload; a failure skips both and shows the error. The
// functions passed as change hold the store and copies of values, not the page, which may close
// before they finish.
void ProjetDetailScreen::write(std::function<void()> change, std::function<void()> after) {
    QPointer<ProjetDetailScreen> self(this);
    // Each write on a runner of its own: a second change starting meanwhile
    // must not drop the first one's follow-up step or its failure.
    auto tache = std::make_shared<ventes::LatestLoad>(this);
    // Both lambdas hold tache, so the runner isn't destroyed when this method returns.
    tache->start(
        [change = std::move(change), after = std::move(after), self, tache]() -> std::function<void()> {
            change();
            return [self, after, tache] {
                if (!self) return;
                // Before load(), so that what after changes in the page, such as an unfolded
                // parent, is in place when the new rows are drawn.
                if (after) after();
                self->load();
            };
        },
        [self, tache](const QString& error) {
            // Nothing changed on screen: the outline stays as it was.
            if (self) showError(self, error);
        });
}

TacheFormScreen* ProjetDetailScreen::lastForm() const { return lastForm_.data(); }

// Opens the form for an existing task, or for a new one when t is empty; parentId then makes it a
// subtask. The page reloads when the form reports a save, and leaves its rows alone otherwise.
void ProjetDetailScreen::openForm(const std::optional<Tache>& t, const std::optional<std::string>& parentId) {
    auto* form = new TacheFormScreen(projetId_, t, parentId, statuts_, {.store = services_.store, .database = services_.database});
    lastForm_ = form;
    QPointer<ProjetDetailScreen> self(this);
    form->onFinished = [self](bool saved) {
        if (self && saved) self->load();
    };
    facturation::openPage(this, form);
}

void ProjetDetailScreen::ajouter() { openForm(std::nullopt, std::nullopt); }

// The parent is the selected task, else the first top-level one. In a project without tasks there
// is no parent to offer, and the click does nothing.
void ProjetDetailScreen::ajouterSousTache() {
    std::optional<std::string> parent;
    if (!selected_.empty()) parent = selected_;
    else if (!topLevel_.empty()) parent = topLevel_.front().id;
    if (!parent) return;
    openForm(std::nullopt, parent);
}

// Makes the selected task a child of the row directly above it in the current view. With A, A1, B
// on screen, B goes under A1; with A folded, the row above is A and B goes under A. Descendants
// come after their ancestor in the rows, so the new parent isn't one of the task's own
// descendants.
void ProjetDetailScreen::indenter() {
    if (selected_.empty()) return;
    const auto o = flatOutline();
    const auto it = std::find_if(o.tasks.begin(), o.tasks.end(), [&](const Tache& t) { return t.id == selected_; });
    // The selected task may be hidden inside a folded parent, and the first row has nothing above
    // it; std::prev() would be invalid in either case.
    if (it == o.tasks.end() || it == o.tasks.begin()) return;
    const std::string parent = std::prev(it)->id;
    Tache moved = *it;
    moved.parentId = parent;
    moved.updatedAt = DateTime::now();
    ProjetsService* store = services_.store;
    QPointer<ProjetDetailScreen> self(this);
    // Only the parent moves: the list's copy may be older than the stored task.
    write([store, base = *it, moved] {
              RecordPatchSession unique;
              store->modifierTache(base, moved, unique);
          },
          [self, parent] {
              // The new parent opens so that the task stays in view.
              if (self) self->expanded_.insert(parent);
          });
}

// Moves the selected task up one level by giving it its parent's own parent. If C is under B and B
// under A, C goes under A; if B is top-level, its empty parentId makes C top-level too. The stored
// tasks are read here and not the rows, so this also works while the task is folded out of sight.
void ProjetDetailScreen::outdenter() {
    if (selected_.empty()) return;
    ProjetsService* store = services_.store;
    const std::string projet = projetId_, id = selected_;
    write([store, projet, id] {
        const auto all = store->getTaches(projet);
        const auto self = std::find_if(all.begin(), all.end(), [&](const Tache& t) { return t.id == id; });
        // Returning here ends the write without a change, for a deleted task or one already at the
        // top; the page still reloads.
        if (self == all.end() || !self->parentId) return;
        const auto parent = std::find_if(all.begin(), all.end(), [&](const Tache& t) { return t.id == *self->parentId; });
        if (parent == all.end()) return;
        Tache moved = *self;
        moved.parentId = parent->parentId;
        moved.updatedAt = DateTime::now();
        RecordPatchSession unique;
        store->modifierTache(*self, moved, unique);
    });
}

// Adds the row directly above as a predecessor of the selected task, after those it already has.
// As in indenter(), that row depends on the view and on what is unfolded.
void ProjetDetailScreen::lier() {
    if (selected_.empty()) return;
    const auto o = flatOutline();
    const auto it = std::find_if(o.tasks.begin(), o.tasks.end(), [&](const Tache& t) { return t.id == selected_; });
    if (it == o.tasks.end() || it == o.tasks.begin()) return;
    const std::string above = std::prev(it)->id;
    // Already linked: returning avoids a duplicate id and a needless write.
    if (std::find(it->predecesseurIds.begin(), it->predecesseurIds.end(), above) != it->predecesseurIds.end()) return;
    Tache linked = *it;
    linked.predecesseurIds.push_back(above);
    ProjetsService* store = services_.store;
    write([store, base = *it, linked] {
        RecordPatchSession unique;
        store->modifierTache(base, linked, unique);
    });
}

void ProjetDetailScreen::toggleComplete(const Tache& t) {
    // The share runs from 0.0 to 1.0, and the click knows two results: a finished task goes back
    // to 0.0, and one at 0.4 goes to 1.0. The partial value isn't remembered, so a second click
    // gives 0.0, not 0.4.
    Tache changed = t.copyWith({.pourcentageAcheve = t.pourcentageAcheve >= 1.0 ? 0.0 : 1.0});
    ProjetsService* store = services_.store;
    write([store, base = t, changed] {
        RecordPatchSession unique;
        store->modifierTache(base, changed, unique);
    });
}

void ProjetDetailScreen::editer(const Tache& t) { openForm(t, std::nullopt); }

// Covers parents at every depth, not just the visible ones, since subTasks_ holds them all.
void ProjetDetailScreen::toutDeplier() {
    for (const auto& [parent, children] : subTasks_)
        if (!children.empty()) expanded_.insert(parent);
    redraw();
}

// The selection is kept even if its row disappears. indenter() and lier() then do nothing, while
// outdenter() and ajouterSousTache() still act on it.
void ProjetDetailScreen::toutReplier() {
    expanded_.clear();
    redraw();
}

void ProjetDetailScreen::toggleExpand(const std::string& tacheId) {
    // erase() returns 0 when the id wasn't there, which means the task was folded and must now be
    // unfolded.
    if (!expanded_.erase(tacheId)) expanded_.insert(tacheId);
    redraw();
}

}  // namespace tavrin::projets
