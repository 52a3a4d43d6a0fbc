/*
 * Shows formula families as cards that unfold to their categories, and lets a permitted user
 * create, edit and delete both. loadData() reads the two lists through load_ and render() rebuilds
 * the page from them. The edit methods check the right, ask through FormuleNoeudDialog, then give
 * write() a function that makes the patch; once it is applied, loadData() runs again, so the lists
 * change through a new read and not by hand. Results can come back after the page is hidden or
 * destroyed, so callbacks check a QPointer first, and a read that ends while the page is hidden is
 * repeated when it shows.
 */
#include "features/catalogue/screens/formule_arborescence_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/catalogue_page_parts.h"
#include "features/catalogue/screens/formules_screen.h"
#include "features/users/services/user_service.h"
#include "platform/ids.h"

namespace tavrin::catalogue {

namespace {

const QColor kFaViolet(0x7B, 0x1F, 0xA2);

// The button has no parent yet: the layout it is added to gives it one, and with it an owner. The
// name becomes the object name, by which findChild() can reach the button.
QToolButton* faIconButton(const char* name, const char* icon, const QString& tip, const QColor& colour) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(AppTheme::icon(icon, colour, 18));
    b->setFixedSize(30, 30);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* faInactive() {
    auto* l = new QLabel("Inactive");
    l->setObjectName("inactiveBadge");
    l->setStyleSheet("color: #6B6B6B; background: #EEEEEE; border-radius: 8px; padding: 0 7px; font-size: 11px;");
    return l;
}

// A header of a family card: a tap folds or unfolds it.
class FaHeader : public FormuleCardFrame {
public:
    using FormuleCardFrame::FormuleCardFrame;
};

}  // namespace

// One form serves families and categories, to create or to modify: categorie picks the wording and
// the object name, while existing_ being set means a modification. The parameter has been moved
// from by the time the body runs, so the body must test existing_ and not existing.
FormuleNoeudDialog::FormuleNoeudDialog(bool categorie, std::optional<FormuleNoeudSaisie> existing, QWidget* parent)
    : QDialog(parent), existing_(std::move(existing)) {
    setObjectName(categorie ? "categorieDialog" : "familleDialog");
    const QString titre = categorie ? (existing_ ? QString::fromUtf8("Modifier la catégorie") : QString::fromUtf8("Nouvelle catégorie"))
                                    : (existing_ ? QString("Modifier la famille") : QString("Nouvelle famille"));
    setWindowTitle(titre);
    setFixedWidth(380);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 16);
    auto* t = new QLabel(titre);
    t->setObjectName("dialogTitle");
    t->setFont(AppTheme::textFont(17, QFont::DemiBold));
    v->addWidget(t);
    // Adds a caption and its line edit to the column and returns the edit, so the order of the
    // calls is the order on screen.
    auto field = [&](const char* name, const QString& label) {
        auto* l = new QLabel(label);
        l->setStyleSheet("color: #6B6B6B; font-size: 12px;");
        v->addWidget(l);
        auto* e = new QLineEdit;
        e->setObjectName(name);
        v->addWidget(e);
        return e;
    };
    nom_ = field("nomField", "Nom *");
    code_ = field("codeField", "Code (optionnel)");
    code_->setPlaceholderText(QString::fromUtf8("Généré depuis le nom si vide"));
    // This is a hint to input methods and does not change what a keyboard types, so submit()
    // converts the code to upper case itself.
    code_->setInputMethodHints(Qt::ImhUppercaseOnly);
    auto* dl = new QLabel("Description");
    dl->setStyleSheet("color: #6B6B6B; font-size: 12px;");
    v->addWidget(dl);
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionField");
    description_->setFixedHeight(56);
    v->addWidget(description_);
    actif_ = new QCheckBox("Active");
    actif_->setObjectName("actifSwitch");
    v->addWidget(actif_);
    // A missing description is shown as an empty field, and submit() turns an empty field back
    // into a missing one, so opening and confirming without a change keeps it missing.
    if (existing_) {
        nom_->setText(QString::fromStdString(existing_->nom));
        code_->setText(QString::fromStdString(existing_->code));
        description_->setPlainText(QString::fromStdString(existing_->description.value_or("")));
    }
    // A new node starts active.
    actif_->setChecked(existing_ ? existing_->actif : true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("cancelButton");
    auto* ok = new QPushButton(existing_ ? "Modifier" : QString::fromUtf8("Créer"));
    ok->setObjectName("submitButton");
    // Being the default button, it is also triggered by Enter in a line edit, which goes through
    // the same check in submit().
    ok->setDefault(true);
    ok->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 6px 14px; }");
    buttons->addWidget(annuler);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &FormuleNoeudDialog::submit);
    nom_->setFocus();
}

// Turns the fields into answer_ and closes the dialog with Accepted. answer_ is set before
// accept(), because the caller reads it as soon as exec() returns.
void FormuleNoeudDialog::submit() {
    const QString nom = nom_->text().trimmed();
    if (nom.isEmpty()) return;  // stays open, without a message
    QString code = code_->text().trimmed().toUpper();
    // A blank code is derived from the name: "Menu du midi" gives "MENU_DU_MIDI". A typed code is
    // trimmed and put in upper case but keeps its inner spaces, so "a b" becomes "A B".
    if (code.isEmpty()) code = nom.toUpper().replace(' ', '_');
    const QString desc = description_->toPlainText().trimmed();
    // The form has no field for ordre, so it is carried over from the existing node; without that,
    // each modification would put it back to 0. A new node gets 0.
    answer_ = FormuleNoeudSaisie{.code = code.toStdString(), .nom = nom.toStdString(),
                                 .description = desc.isEmpty() ? std::nullopt : std::optional<std::string>(desc.toStdString()),
                                 .actif = actif_->isChecked(), .ordre = existing_ ? existing_->ordre : 0};
    accept();
}

// Builds the fixed parts once: the top bar, a stack of three pages and the floating button. The
// cards are left to render(), which fills tree_ from what loadData() reads.
FormuleArborescenceScreen::FormuleArborescenceScreen(FormuleScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    QVBoxLayout* col = cataloguePageColumn(this, "formuleArborescenceScreen");
    QHBoxLayout* row = catalogueTopBar(col, QMargins(8, 8, 16, 8));
    auto* back = faIconButton("backButton", "arrow_back", "Retour", QColor(AppTheme::onSurface));
    // The page does not close itself; it tells its owner through closed().
    connect(back, &QToolButton::clicked, this, [this] { emit closed(); });
    auto* title = new QLabel("Arborescence des formules");
    title->setObjectName("title");
    title->setFont(AppTheme::textFont(18, QFont::DemiBold));
    auto* add = faIconButton("addFamilleButton", "add", "Nouvelle famille", QColor(AppTheme::primary));
    connect(add, &QToolButton::clicked, this, [this] { editFamille(nullptr); });
    row->addWidget(back);
    row->addWidget(title, 1);
    row->addWidget(add);

    // render() selects these pages by number, so the order they are added in matters: 0 is
    // loading, 1 is the empty state, 2 is the tree.
    body_ = new QStackedWidget;
    body_->addWidget(catalogueLoadingPage());
    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* ec = new QVBoxLayout(empty);
    auto* ic = new QLabel;
    ic->setAlignment(Qt::AlignCenter);
    ic->setPixmap(AppTheme::icon("account_tree", QColor(AppTheme::hint), 56).pixmap(56, 56));
    auto* et = new QLabel("Aucune famille");
    et->setObjectName("emptyTitle");
    et->setAlignment(Qt::AlignCenter);
    et->setFont(AppTheme::textFont(17, QFont::DemiBold));
    auto* es = new QLabel(QString::fromUtf8("Créez votre première famille en cliquant sur le bouton +"));
    es->setAlignment(Qt::AlignCenter);
    es->setStyleSheet("color: #8A8A8A;");
    ec->addStretch();
    ec->addWidget(ic);
    ec->addWidget(et);
    ec->addWidget(es);
    ec->addStretch();
    body_->addWidget(empty);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* treeHolder = new QWidget;
    treeHolder->setObjectName("tree");
    tree_ = new QVBoxLayout(treeHolder);
    // The bottom margin lets the last card scroll clear of the floating button: at its minimum
    // height of 44, placed 20 above the edge, the button covers the lowest 64 pixels, less than
    // the 80 kept free.
    tree_->setContentsMargins(16, 12, 16, 80);
    tree_->setSpacing(10);
    scroll->setWidget(treeHolder);
    body_->addWidget(scroll);
    col->addWidget(body_, 1);

    // A direct child of the page and in no layout, so that it floats over the stack. placeFab()
    // finds it by its object name and gives it its place, so the two names must stay the same.
    auto* fab = new QPushButton("Nouvelle famille", this);
    fab->setObjectName("nouvelleFamilleFab");
    fab->setIcon(AppTheme::icon("add", QColor(Qt::white), 18));
    fab->setMinimumHeight(44);
    fab->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 22px; padding: 0 18px;"
                       " font-weight: 600; }");
    connect(fab, &QPushButton::clicked, this, [this] { editFamille(nullptr); });
    fab->adjustSize();
    fab->raise();
    // Comes last because it calls render() at once, which needs body_ and the button to exist.
    loadData();
}

FormuleArborescenceScreen::~FormuleArborescenceScreen() = default;

// Switches to the loading page, then starts a read in two halves: the first function reads and
// sorts without touching the page, and the function it returns stores the lists and redraws.
// Called at construction, after a successful write, and from showEvent() when an earlier result
// was dropped.
void FormuleArborescenceScreen::loadData() {
    loading_ = true;
    render();
    // The database is taken as a plain pointer so that the read need not go through the page,
    // which may be destroyed meanwhile. The database itself has to outlive the read.
    IsarDatabaseService* db = &services_.db();
    QPointer<FormuleArborescenceScreen> self(this);
    load_.start(
        [db, self]() -> std::function<void()> {
            auto familles = db->getFormuleFamilles();
            auto categories = db->getFormuleCategories();
            // Done before the lists are handed over: render() and buildFamilleCard() keep the
            // order they find.
            catalogueTrierArbre(familles, categories);
            // mutable lets the captured lists be moved into the page; in a const closure std::move
            // would quietly copy them.
            return [self, familles = std::move(familles), categories = std::move(categories)]() mutable {
                if (!self) return;
                // A result that arrives while the page is hidden is dropped. loading_ stays true,
                // so the loading page remains until showEvent() starts a new read. This also
                // covers a first read that ends before the page has ever been shown.
                if (!self->isVisible()) {
                    self->reloadWhenShown_ = true;
                    return;
                }
                self->familles_ = std::move(familles);
                self->categories_ = std::move(categories);
                self->loading_ = false;
                self->render();
            };
        },
        [self](const QString&) {
            if (!self) return;
            if (!self->isVisible()) {
                self->reloadWhenShown_ = true;
                return;
            }
            // After a failed read no older list is kept. loading_ has to be cleared here as well,
            // or render() would stay on the loading page.
            self->familles_.clear();
            self->categories_.clear();
            self->loading_ = false;
            self->render();
        });
}

void FormuleArborescenceScreen::toggleExpanded(const std::string& id) {
    // erase() returns how many ids it removed: 1 means the card was open and is now folded, 0
    // means it was folded, so the id is added. Reloads leave expanded_ alone, so cards stay open
    // after an edit.
    if (!expanded_.erase(id)) expanded_.insert(id);
    render();
}

// Keeps the button 20 pixels from the right and bottom edges. On a page of 800 by 600, a button of
// 180 by 44 goes to x = 800 - 180 - 20 = 600 and y = 600 - 44 - 20 = 536. If the button does not
// exist yet, nothing happens.
void FormuleArborescenceScreen::placeFab() {
    if (auto* fab = findChild<QPushButton*>("nouvelleFamilleFab")) {
        // Sized first, since the position is worked out from its width and height.
        fab->adjustSize();
        fab->move(width() - fab->width() - 20, height() - fab->height() - 20);
        fab->raise();
    }
}

void FormuleArborescenceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

// Shows the page that fits the state. Loading is tested first, so lists left from an earlier read
// are not taken for current ones. The cards are rebuilt only on the way to the tree page; in the
// other two cases the old ones stay in the page that is not shown.
void FormuleArborescenceScreen::render() {
    placeFab();
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    if (familles_.empty()) {
        body_->setCurrentIndex(1);
        return;
    }
    // takeAt() hands the layout item over to the caller, who must delete it, but the widget still
    // belongs to its parent and is disposed of separately. The stretch added below the cards is an
    // item without a widget.
    while (QLayoutItem* item = tree_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();  // gone at once; deleted once its own signal has returned
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& f : familles_) tree_->addWidget(buildFamilleCard(f));
    // Takes up the spare height, so that a few cards stay together at the top instead of spreading
    // out.
    tree_->addStretch();
    body_->setCurrentIndex(2);
}

// Builds one card: a header that is always there, and the category rows only if the family's id is
// in expanded_. Nothing is updated in place later; a change of state goes through render(), which
// builds a new card.
QWidget* FormuleArborescenceScreen::buildFamilleCard(const FormuleFamille& f) {
    // Pointers into categories_, good for the time of this build only, because a reload replaces
    // the list. No click handler may capture them.
    std::vector<const FormuleCategorie*> cats;
    for (const auto& c : categories_)
        if (c.formuleFamilleId == f.id) cats.push_back(&c);
    const bool open = expanded_.count(f.id) > 0;
    auto* card = new QFrame;
    card->setObjectName("familleCard");
    card->setProperty("familleId", QString::fromStdString(f.id));
    card->setStyleSheet("#familleCard { background: white; border-radius: 12px; border: 1px solid #EEEEEE; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new FaHeader;
    head->setObjectName("familleHeader");
    head->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(14, 10, 8, 10);
    auto* ic = new QLabel;
    ic->setPixmap(AppTheme::icon("folder", QColor(AppTheme::primary), 22).pixmap(22, 22));
    h->addWidget(ic);
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(f.nom));
    nom->setObjectName("familleNom");
    nom->setFont(AppTheme::textFont(14, QFont::Bold));
    nameRow->addWidget(nom);
    if (!f.actif) nameRow->addWidget(faInactive());
    nameRow->addStretch();
    texts->addLayout(nameRow);
    // Inactive categories are counted too. 1 gives "1 catégorie", 3 gives "3 catégories".
    const int n = int(cats.size());
    auto* count = new QLabel(QString::number(n) + QString::fromUtf8(n == 1 ? " catégorie" : " catégories"));
    count->setObjectName("categoriesCount");
    count->setStyleSheet("color: #8A8A8A; font-size: 12px;");
    texts->addWidget(count);
    h->addLayout(texts, 1);
    auto* addCat = faIconButton("addCategorieButton", "add", QString::fromUtf8("Ajouter une catégorie"), QColor(AppTheme::primary));
    auto* edit = faIconButton("editFamilleButton", "edit", "Modifier la famille", QColor(AppTheme::primary));
    auto* del = faIconButton("deleteFamilleButton", "delete_outline", "Supprimer la famille", QColor(AppTheme::failure));
    auto* arrow = new QLabel;
    arrow->setPixmap(AppTheme::icon(open ? "expand_less" : "expand_more", QColor(AppTheme::mutedText), 22).pixmap(22, 22));
    h->addWidget(addCat);
    h->addWidget(edit);
    h->addWidget(del);
    h->addWidget(arrow);
    // The handlers run long after this method has returned, when f may be gone through a reload,
    // so they hold their own copies.
    const std::string id = f.id;
    const FormuleFamille copy = f;
    connect(addCat, &QToolButton::clicked, this, [this, id] { editCategorie(id, nullptr); });
    connect(edit, &QToolButton::clicked, this, [this, copy] { editFamille(&copy); });
    connect(del, &QToolButton::clicked, this, [this, copy] { deleteFamille(copy); });
    // render() then replaces this very card while its signal is still being delivered, which is
    // why old cards are deleted later and not on the spot.
    connect(head, &FormuleCardFrame::clicked, this, [this, id] { toggleExpanded(id); });
    v->addWidget(head);
    if (open) {
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet("background: #EEEEEE;");
        v->addWidget(line);
        if (cats.empty()) {
            auto* none = new QLabel(QString::fromUtf8("Aucune catégorie — cliquez + pour en ajouter"));
            none->setObjectName("aucuneCategorie");
            none->setStyleSheet("color: #8A8A8A; padding: 10px 0 10px 48px;");
            v->addWidget(none);
        }
        for (const FormuleCategorie* c : cats) v->addWidget(buildCategorieRow(*c));
    }
    return card;
}

// Builds the line of one category in an open card. As with the family card, the handlers work on a
// copy of the record as it was when the row was drawn.
QWidget* FormuleArborescenceScreen::buildCategorieRow(const FormuleCategorie& c) {
    auto* row = new QWidget;
    row->setObjectName("categorieRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(30, 6, 8, 6);
    auto* arrow = new QLabel;
    arrow->setPixmap(AppTheme::icon("subdirectory_arrow_right", QColor(AppTheme::hint), 18).pixmap(18, 18));
    auto* ic = new QLabel;
    ic->setPixmap(AppTheme::icon("label", kFaViolet, 18).pixmap(18, 18));
    h->addWidget(arrow);
    h->addWidget(ic);
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(c.nom));
    nom->setObjectName("categorieNom");
    nameRow->addWidget(nom);
    if (!c.actif) nameRow->addWidget(faInactive());
    nameRow->addStretch();
    texts->addLayout(nameRow);
    // A missing description and an empty one look the same: no second line is added.
    if (c.description && !c.description->empty()) {
        auto* d = new QLabel(QString::fromStdString(*c.description));
        d->setStyleSheet("color: #8A8A8A; font-size: 12px;");
        texts->addWidget(d);
    }
    h->addLayout(texts, 1);
    auto* edit = faIconButton("editCategorieButton", "edit", "Modifier", QColor(AppTheme::primary));
    auto* del = faIconButton("deleteCategorieButton", "delete_outline", "Supprimer", QColor(AppTheme::failure));
    h->addWidget(edit);
    h->addWidget(del);
    const FormuleCategorie copy = c;
    connect(edit, &QToolButton::clicked, this, [this, copy] { editCategorie(copy.formuleFamilleId, &copy); });
    connect(del, &QToolButton::clicked, this, [this, copy] { deleteCategorie(copy); });
    return row;
}

// Called first by the four methods that edit or delete, before a dialog opens. The right is asked
// for at each click and not when the buttons are built, so a change of user counts without a
// redraw. A refusal shows its own message, and the caller simply returns.
bool FormuleArborescenceScreen::allowed() {
    if (peutGererFormules(services_.userService().currentUser())) return true;
    showMessage(this, kFormuleDroitRefuse, MessageKind::failure);
    return false;
}

// Runs a change through action_. The caller passes a function that makes the patch, not a finished
// patch, because a modification needs the session to build it. After success the lists are read
// again; after a failure they stay as they are and the error is shown.
void FormuleArborescenceScreen::write(std::function<RecordPatch(const RecordPatchSession&)> patch) {
    IsarDatabaseService* db = &services_.db();
    QPointer<FormuleArborescenceScreen> self(this);
    // Copied into the closure so that the work does not reach the session through the page, which
    // may be destroyed before it ends.
    auto session = session_;
    action_.start(
        // The session is the worker's alone: the patch is made there too.
        [db, patch = std::move(patch), session, self]() -> std::function<void()> {
            session->appliquer(*db, {patch(*session)});
            return [self] {
                if (self) self->loadData();
            };
        },
        [self](const QString& error) {
            if (self) showMessage(self, "Erreur : " + error, MessageKind::failure);
        });
}

// Null creates a family, otherwise the given one is modified. Both paths share the right check and
// the dialog, then differ in the patch they ask write() for.
void FormuleArborescenceScreen::editFamille(const FormuleFamille* famille) {
    if (!allowed()) return;
    std::optional<FormuleNoeudSaisie> existing;
    // The values are given by position. code and nom are both strings, so swapping them would
    // still compile and would fill the wrong fields.
    if (famille) existing = FormuleNoeudSaisie{famille->code, famille->nom, famille->description, famille->actif, famille->ordre};
    FormuleNoeudDialog d(false, existing, this);
    // Cancelling or closing the dialog ends here, with nothing written.
    if (d.exec() != QDialog::Accepted || !d.answer()) return;
    const FormuleNoeudSaisie a = *d.answer();
    const auto& user = services_.userService().currentUser();
    const DateTime now = DateTime::now();
    if (!famille) {
        // The id is made once, here, and serves both as the patch's key and inside the record. One
        // reading of the clock gives both dates, so a new family has equal creation and update
        // times. Without a signed-in user the author's id is empty and the name is "Inconnu".
        FormuleFamille f{.id = "ffam_" + uuidV4(), .code = a.code, .nom = a.nom, .description = a.description,
                         .actif = a.actif, .ordre = a.ordre, .createdAt = now, .updatedAt = now,
                         .createdBy = user ? user->id : std::string(),
                         .createdByName = user ? user->fullName() : std::string("Inconnu")};
        // A creation carries the whole record and has no use for the session. f is captured by
        // value because the work can run after this method has returned.
        write([f](const RecordPatchSession&) { return RecordPatch::creation(patch_collections::kFormuleFamilles, f.id, f.toJson()); });
        return;
    }
    FormuleFamille f = famille->copyWith(a.code, a.nom, a.actif, a.ordre, now, std::nullopt,
                                         user ? std::optional<std::string>(user->id) : std::nullopt,
                                         user ? std::optional<std::string>(user->fullName()) : std::nullopt);
    f.description = a.description;  // an emptied field clears it
    // base is the record as the card showed it, and f the same record with the edits; vers()
    // receives both. base is turned to JSON now, since the pointer belongs to the click handler
    // and must not be followed later.
    write([f, base = famille->toJson()](const RecordPatchSession& s) {
        return s.vers(patch_collections::kFormuleFamilles, f.id, base, f.toJson());
    });
}

// Follows the same path as editFamille(). familleId is used for a creation only: a modification
// never passes it on, so this form cannot move a category to another family.
void FormuleArborescenceScreen::editCategorie(const std::string& familleId, const FormuleCategorie* categorie) {
    if (!allowed()) return;
    std::optional<FormuleNoeudSaisie> existing;
    if (categorie)
        existing = FormuleNoeudSaisie{categorie->code, categorie->nom, categorie->description, categorie->actif, categorie->ordre};
    FormuleNoeudDialog d(true, existing, this);
    if (d.exec() != QDialog::Accepted || !d.answer()) return;
    const FormuleNoeudSaisie a = *d.answer();
    const auto& user = services_.userService().currentUser();
    const DateTime now = DateTime::now();
    if (!categorie) {
        // ordre is 0 here, as the dialog had no existing node to take it from.
        FormuleCategorie c{.id = "fcat_" + uuidV4(), .formuleFamilleId = familleId, .code = a.code, .nom = a.nom,
                           .description = a.description, .actif = a.actif, .ordre = a.ordre, .createdAt = now,
                           .updatedAt = now, .createdBy = user ? user->id : std::string(),
                           .createdByName = user ? user->fullName() : std::string("Inconnu")};
        write([c](const RecordPatchSession&) { return RecordPatch::creation(patch_collections::kFormuleCategories, c.id, c.toJson()); });
        return;
    }
    FormuleCategorie c = categorie->copyWith(a.code, a.nom, a.actif, a.ordre, now, std::nullopt,
                                             user ? std::optional<std::string>(user->id) : std::nullopt,
                                             user ? std::optional<std::string>(user->fullName()) : std::nullopt);
    // copyWith() is not given the description, so it is set apart. A field left blank arrives as a
    // missing value and replaces the old text.
    c.description = a.description;
    write([c, base = categorie->toJson()](const RecordPatchSession& s) {
        return s.vers(patch_collections::kFormuleCategories, c.id, base, c.toJson());
    });
}

// The checks go from the cheapest to the one that disturbs the user: the right, then the contents,
// then the confirmation. A family that still has categories is refused before any question is
// asked.
void FormuleArborescenceScreen::deleteFamille(const FormuleFamille& famille) {
    if (!allowed()) return;
    // Looks at the categories of the last read, inactive ones included, so a family whose single
    // category is inactive is refused as well. The match is on formuleFamilleId, the same one that
    // puts rows in a card.
    if (std::any_of(categories_.begin(), categories_.end(), [&](const auto& c) { return c.formuleFamilleId == famille.id; })) {
        showMessage(this, QString::fromUtf8("Impossible : cette famille contient des catégories."), MessageKind::failure);
        return;
    }
    if (!confirmerSuppressionFormule(this, "Confirmer la suppression",
                                     "Supprimer la famille \"" + QString::fromStdString(famille.nom) +
                                         QString::fromUtf8("\" ? Cette action est irréversible.")))
        return;
    // The id is all a deletion needs, so the closure copies that and not the record.
    write([id = famille.id](const RecordPatchSession&) { return RecordPatch::suppression(patch_collections::kFormuleFamilles, id); });
}

// Unlike a family, a category is not checked for contents; the right and the confirmation are
// enough.
void FormuleArborescenceScreen::deleteCategorie(const FormuleCategorie& categorie) {
    if (!allowed()) return;
    if (!confirmerSuppressionFormule(this, "Confirmer la suppression",
                                     QString::fromUtf8("Supprimer la catégorie \"") + QString::fromStdString(categorie.nom) +
                                         QString::fromUtf8("\" ? Cette action est irréversible.")))
        return;
    write([id = categorie.id](const RecordPatchSession&) {
        return RecordPatch::suppression(patch_collections::kFormuleCategories, id);
    });
}

// Places the button for the current size, then makes up for a read whose result was dropped while
// the page was hidden.
void FormuleArborescenceScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeFab();
    // What was read while the page was covered is read again now that it shows.
    if (reloadWhenShown_) {
        // Cleared before the new read starts: if the page is hidden again before that one ends,
        // its callback sets the flag once more, and the next show reads again.
        reloadWhenShown_ = false;
        loadData();
    }
}

}  // namespace tavrin::catalogue
