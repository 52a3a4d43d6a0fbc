/*
 * Lists the price groups as cards and lets users with the right create, edit and delete them. The
 * screen reads groups and articles on a worker, rebuilds its cards, and hands the dialog a copy of
 * the group plus the shared article source. The dialog keeps the chosen article ids in one list,
 * selection_, which feeds both the ticks and the chips. Saving or deleting checks the right again,
 * writes on a worker, and on success leads to a full reload. Results come back through a QPointer,
 * because the dialog or the screen may be gone by then.
 */
#include "features/catalogue/screens/groupes_prix_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/responsive/device_type.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/article_check_list.h"
#include "features/catalogue/screens/catalogue_page_parts.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/users/services/user_service.h"
#include "platform/ids.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {

// With nobody signed in the answer is no. Otherwise an effective administrator passes, and anyone
// else needs the feature permission of the catalogue module.
bool peutGererGroupesPrix(const PromotionScreenServices& services) {
    const auto& user = services.userService().currentUser();
    return user && (users::UserService::isEffectiveAdmin(*user) ||
                    user->hasFeaturePermission(kModuleCatalogue, kDroitGererGroupesPrix));
}

// Takes its number of decimals from the same percent settings that the dialog's fields are built
// with, so cards and fields agree on precision.
QString groupeNumberText(double v) { return QString::fromStdString(formatInput(v, NumberField::percent().decimals)); }

// The chips of the selection: one per id, its article's name or "Article supprimé".
class GroupeChipsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Labels and ids are parallel lists and must have the same length: rowCount() counts the
    // labels, while data() uses the same row to index the ids. Both change inside one reset, so
    // the view never sees one without the other.
    void setChips(QStringList labels, std::vector<std::string> ids) {
        beginResetModel();
        labels_ = std::move(labels);
        ids_ = std::move(ids);
        endResetModel();
    }
    // A flat list: a valid parent is itself a chip and has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(labels_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole) return labels_[index.row()];
        // The id travels with the row because the text cannot identify it: two articles may share
        // a name, and deleted ones all read "Article supprimé".
        if (role == Qt::UserRole) return QString::fromStdString(ids_[std::size_t(index.row())]);
        return {};
    }
    const QStringList& labels() const { return labels_; }

private:
    QStringList labels_;
    std::vector<std::string> ids_;
};

namespace {

// Height of the painted pill. The item is 6 px taller, and paint() takes 3 px off at the top and
// at the bottom.
constexpr int kGroupeChipH = 28;

QFont groupeChipFont() { return AppTheme::textFont(12); }

// Paints the whole chip, including its delete mark. The mark is a drawing and not a widget, so the
// dialog decides from the click position whether it was hit.
class GroupeChipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int w = QFontMetrics(groupeChipFont()).horizontalAdvance(index.data().toString());
        // Text counts for 260 px at most. A text of 100 px gives an item of 150 by 34, one of 400
        // px gives 310 by 34 and is cut with an ellipsis when painted.
        return {std::min(w, 260) + 50, kGroupeChipH + 6};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses the same painter for its other items, so pen, brush, fonts and the
        // antialiasing hint are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect).adjusted(2, 3, -2, -3);
        p->setPen(QPen(QColor(AppTheme::fieldBorder), 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p->setFont(groupeChipFont());
        p->setPen(QColor(AppTheme::onSurface));
        // Keeps 12 px free on the left and 26 px on the right for the mark. An item 310 wide
        // leaves 310 - 4 - 38 = 268 px, enough for the 260 that sizeHint() allows, so shorter
        // names are not cut.
        const QRectF text = r.adjusted(12, 0, -26, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(p->font()).elidedText(index.data().toString(), Qt::ElideRight, int(text.width())));
        p->setFont(AppTheme::iconFont(15));
        p->setPen(QColor(AppTheme::mutedText));
        p->drawText(QRectF(r.right() - 24, r.top(), 20, r.height()), Qt::AlignCenter, AppTheme::iconText("cancel"));
        p->restore();
    }
};

// Created without a parent, like the fields below; the layout it is added to gives it one, and
// with it an owner.
QLabel* groupeLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(13, QFont::Medium));
    return l;
}

QLineEdit* groupeField(const char* name, const QString& text, const QString& hint) {
    auto* f = new QLineEdit(text);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    return f;
}

}  // namespace

// --- the dialog -----------------------------------------------------------------------------------

GroupePrixDialog::GroupePrixDialog(std::optional<clients::Groupe> groupe, std::shared_ptr<const ArticleCheckSource> articles,
                                   std::int64_t ordre, PromotionScreenServices services, QWidget* parent)
    : QDialog(parent), groupe_(std::move(groupe)), ordre_(ordre), services_(services) {
    setObjectName("groupeDialog");
    // Whether groupe_ holds a value decides between editing and creating throughout the dialog:
    // titles, initial values, id and kind of write.
    setWindowTitle(groupe_ ? "Modifier la grille tarifaire" : "Nouvelle grille tarifaire");
    setFixedWidth(600);
    setMaximumHeight(700);
    // The loop over the names and the visibility test further down dereference the source, so a
    // null one is replaced by an empty one.
    if (!articles) articles = ArticleCheckSource::prepare({});
    // Names for the chips. They are looked up by id, since a selected article need not be among
    // the rows the search leaves in the list.
    for (const auto& a : articles->articles) noms_.emplace(a.id, a.nom);
    // Taken as stored, including ids whose article no longer exists. Those show as "Article
    // supprimé" and are saved back unless the user removes their chip.
    if (groupe_) selection_ = groupe_->articleIds;
    setStyleSheet("QLineEdit, QPlainTextEdit { border: 1px solid #D0D0D0; border-radius: 8px; padding: 6px 10px;"
                  " background: white; } QLineEdit:focus, QPlainTextEdit:focus { border-color: #006699; }");

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(8);
    auto* title = new QLabel(windowTitle());
    title->setObjectName("dialogTitle");
    title->setFont(AppTheme::textFont(18, QFont::DemiBold));
    col->addWidget(title);

    col->addWidget(groupeLabel("Nom *"));
    nom_ = groupeField("nomField", groupe_ ? QString::fromStdString(groupe_->nom) : QString(), "Ex: Tarif Grossiste");
    col->addWidget(nom_);
    col->addWidget(groupeLabel("Description"));
    description_ = new QPlainTextEdit(groupe_ && groupe_->description ? QString::fromStdString(*groupe_->description)
                                                                      : QString());
    description_->setObjectName("descriptionField");
    description_->setPlaceholderText(QString::fromUtf8("Description de la catégorie"));
    description_->setFixedHeight(56);
    description_->setTabChangesFocus(true);
    col->addWidget(description_);

    auto* numbers = new QHBoxLayout;
    // Builds one labelled percent field, adds it to the shared row with an equal share of the
    // width, and returns it so that the caller can keep the pointer for save(). A new group starts
    // at 0.
    auto numberColumn = [&](const QString& label, const char* name, double value, const QString& hint) {
        auto* c = new QVBoxLayout;
        c->addWidget(groupeLabel(label));
        auto* row = new QHBoxLayout;
        auto* f = new NumberField(groupe_ ? value : 0.0, NumberField::percent());
        f->setObjectName(name);
        f->setPlaceholderText(hint);
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        row->addWidget(f, 1);
        row->addWidget(new QLabel("%"));
        c->addLayout(row);
        numbers->addLayout(c, 1);
        return f;
    };
    reduction_ = numberColumn(QString::fromUtf8("Réduction (%)"), "reductionField",
                              groupe_ ? groupe_->pourcentageReduction : 0, "Ex: 10");
    remise_ = numberColumn(QString::fromUtf8("Remise par défaut (%)"), "remiseField", groupe_ ? groupe_->remiseDefaut : 0,
                           "Ex: 5");
    col->addLayout(numbers);
    actif_ = new QCheckBox("Actif");
    actif_->setObjectName("actifSwitch");
    actif_->setChecked(groupe_ ? groupe_->actif : true);
    col->addWidget(actif_);

    auto* heading = new QLabel(QString::fromUtf8("Articles de la catégorie"));
    heading->setFont(AppTheme::textFont(14, QFont::DemiBold));
    col->addWidget(heading);
    search_ = groupeField("searchField", {}, "Tapez le nom ou code");
    search_->setToolTip("Rechercher des articles");
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
    col->addWidget(search_);
    list_ = new ArticleCheckList;
    list_->setObjectName("articleList");
    list_->setMaximumHeight(150);
    list_->setMinimumHeight(150);
    // The list keeps no ticks of its own as far as the dialog is concerned: it asks this function,
    // so selection_ is the one place that says what is chosen. The price is a linear search for
    // each question.
    list_->articles()->setChecked(
        [this](const std::string& id) { return std::find(selection_.begin(), selection_.end(), id) != selection_.end(); });
    // Read before the next line, which moves the source away and leaves the local pointer null.
    list_->setVisible(!articles->articles.empty());
    list_->articles()->setSource(std::move(articles));
    connect(list_, &ArticleCheckList::toggled, this, &GroupePrixDialog::onToggled);
    // Filtering changes what is listed and not what is chosen: an article ticked earlier stays in
    // selection_, and its chip stays visible while the search hides its row.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        list_->articles()->setFilter({}, t);
        list_->setVisible(list_->articles()->rowCount() > 0);  // no text says nothing matched
    });
    col->addWidget(list_);

    chipsBox_ = new QWidget;
    chipsBox_->setObjectName("chipsBox");
    chipsBox_->setStyleSheet("#chipsBox { background: #F3F3F3; border-radius: 8px; }");
    auto* cb = new QVBoxLayout(chipsBox_);
    cb->setContentsMargins(6, 6, 6, 6);
    chips_ = new QListView;
    chips_->setObjectName("chips");
    chips_->setViewMode(QListView::IconMode);
    chips_->setFlow(QListView::LeftToRight);
    chips_->setWrapping(true);
    // Adjust lays the chips out again when the view changes width, so the wrapping follows it.
    chips_->setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the user drag the chips around.
    chips_->setMovement(QListView::Static);
    chips_->setSpacing(2);
    chips_->setFrameShape(QFrame::NoFrame);
    chips_->setStyleSheet("QListView { background: transparent; }");
    chips_->setMaximumHeight(110);
    chipsModel_ = new GroupeChipsModel(this);
    chips_->setModel(chipsModel_);
    chips_->setItemDelegate(new GroupeChipDelegate(chips_));
    // A click on a chip's delete mark takes its id out of the selection.
    connect(chips_, &QListView::clicked, this, [this](const QModelIndex& i) {
        // clicked() carries the index but no position, so the cursor is read and mapped into the
        // viewport. For a chip at x 0 that is 150 wide, x of 121 and more removes it, while the
        // mark itself is painted between 124 and 144; the rest of the chip does nothing.
        const QRect r = chips_->visualRect(i);
        const QPoint at = chips_->viewport()->mapFromGlobal(QCursor::pos());
        if (at.x() >= r.right() - 28) removeChip(i.data(Qt::UserRole).toString().toStdString());
    });
    cb->addWidget(chips_);
    col->addWidget(chipsBox_);
    col->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    // Keeps this button from taking over as default when it gets the focus; Enter stays with the
    // save button, which is made the default below.
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(groupe_ ? "Modifier" : QString::fromUtf8("Créer"));
    ok->setObjectName("saveButton");
    ok->setDefault(true);
    ok->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px;"
                      " padding: 8px 18px; font-weight: 600; }");
    connect(ok, &QPushButton::clicked, this, &GroupePrixDialog::save);
    buttons->addWidget(annuler);
    buttons->addWidget(ok);
    col->addLayout(buttons);
    // Comes last because it needs the chips' model, view and box, and it sets their first content,
    // height and visibility.
    refreshSelection();
}

GroupePrixDialog::~GroupePrixDialog() = default;

// New ids go to the end, so the chips stand in the order of ticking and the same order is saved.
// Unticking removes the id wherever it is. The list started this change, so it needs no
// checksChanged().
void GroupePrixDialog::onToggled(const std::string& id, bool checked) {
    if (checked)
        selection_.push_back(id);
    else
        std::erase(selection_, id);
    refreshSelection();
}

void GroupePrixDialog::removeChip(const std::string& id) {
    // The id must not refer to an element of selection_ itself, since erasing moves the elements
    // while it compares. The chip click passes a string of its own.
    std::erase(selection_, id);
    // The change came from outside the list, so it has to be told to ask for its ticks again,
    // after the id is gone from selection_.
    list_->articles()->checksChanged();
    refreshSelection();
}

void GroupePrixDialog::refreshSelection() {
    QStringList labels;
    for (const auto& id : selection_) {
        const auto it = noms_.find(id);
        // An id without a known name still gets a chip, which keeps labels and ids the same length
        // and gives the user a way to remove it.
        labels << (it == noms_.end() ? QString::fromUtf8("Article supprimé") : QString::fromStdString(it->second));
    }
    chipsModel_->setChips(labels, selection_);
    chipsBox_->setVisible(!selection_.empty());
    // As high as its rows of chips, up to three.
    const QFontMetrics fm(groupeChipFont());
    // The 60 px are the margins around the view: 24 on each side of the dialog and 6 on each side
    // of the box. At the fixed width of 600, 540 remain.
    const int available = std::max(1, width() - 60);
    int rows = 1, used = 0;
    for (const auto& l : labels) {
        // The item's width from sizeHint(), which is the text plus 50, and 4 more for the 2 px of
        // spacing on both sides. The two calculations have to change together, or the height no
        // longer fits the rows.
        const int w = std::min(fm.horizontalAdvance(l), 260) + 54;
        // Three texts of 200 px take 254 each: two fit in 540, and the third would reach 762 and
        // opens a second row. The test on used keeps a chip wider than the whole line from leaving
        // an empty row before it.
        if (used + w > available && used > 0) ++rows, used = 0;
        used += w;
    }
    // Each row takes 38 px, so two rows give 82 and three give 120. Further rows are reached by
    // scrolling.
    chips_->setFixedHeight(std::min(rows, 3) * (kGroupeChipH + 10) + 6);
}

QStringList GroupePrixDialog::chipLabels() const { return chipsModel_->labels(); }

// Checks in order the name, the numbers and the right, and stops at the first that fails, before
// an id is made or anything is written.
void GroupePrixDialog::save() {
    const QString nom = nom_->text().trimmed();
    if (nom.isEmpty()) {
        showMessage(this, "Le nom est requis", MessageKind::failure, std::chrono::seconds(4));
        return;
    }
    // Both results are taken before the test. Calling check() inside the || would skip the second
    // field whenever the first one fails.
    const bool reductionLue = reduction_->check();
    const bool remiseLue = remise_->check();
    if (!reductionLue || !remiseLue) return;
    // Asked again at the moment of writing, because the user or the rights may have changed since
    // the dialog opened.
    if (!peutGererGroupesPrix(services_)) {
        showMessage(this, kPromotionDroitRefuse, MessageKind::failure);
        return;
    }
    const DateTime now = DateTime::now();
    const auto& user = services_.userService().currentUser();
    clients::Groupe g;
    // The id of a new group is made once and kept. If the write fails and the user tries again,
    // the second attempt uses the same id and not a fresh one.
    if (!groupe_ && nouvelId_.empty()) nouvelId_ = generateId("grp");
    g.id = groupe_ ? groupe_->id : nouvelId_;
    g.nom = nom.toStdString();
    const QString description = description_->toPlainText().trimmed();
    // A blank description stays unset instead of being stored as an empty text, and the card then
    // has no line for it.
    if (!description.isEmpty()) g.description = description.toStdString();
    // The dialog offers no field for colour or icon, so an edit carries the old values over and a
    // new group gets the defaults. The same goes for the creation data and the rank.
    g.couleur = groupe_ ? groupe_->couleur : std::string(clients::Groupe::kCouleurDefaut);
    g.iconeNom = groupe_ ? groupe_->iconeNom : std::string(clients::Groupe::kIconeDefaut);
    g.actif = actif_->isChecked();
    g.createdAt = groupe_ ? groupe_->createdAt : now;
    g.updatedAt = now;
    g.createdBy = groupe_ ? groupe_->createdBy : (user ? user->id : "");
    g.createdByName = groupe_ ? groupe_->createdByName : (user ? user->fullName() : "Inconnu");
    if (user) {
        g.updatedBy = user->id;
        g.updatedByName = user->fullName();
    }
    g.pourcentageReduction = reduction_->valueOr(0);
    g.remiseDefaut = remise_->valueOr(0);
    // For a new group the screen passes the number of groups it has loaded: with three groups of
    // rank 0 to 2, the next one gets 3.
    g.ordre = groupe_ ? groupe_->ordre : ordre_;
    g.articleIds = selection_;
    // The write may cross the LAN: it runs on the screens' worker. A failure
    // leaves the dialog open with what was typed.
    IsarDatabaseService* db = &services_.db();
    QPointer<GroupePrixDialog> self(this);
    const bool edit = groupe_.has_value();
    // Only what the dialog changed is written: articles added to the group
    // elsewhere meanwhile stay in it.
    const Json base = edit ? groupe_->toJson() : Json();
    auto session = patchSession_;
    save_.start(
        [db, self, g, edit, base, session]() -> std::function<void()> {
            session->appliquer(*db, {edit ? session->vers(patch_collections::kGroupes, g.id, base, g.toJson())
                                          : RecordPatch::creation(patch_collections::kGroupes, g.id, g.toJson())});
            // The worker does not touch the dialog; it returns this function for that. accept()
            // ends exec() in showGroupeDialog() with Accepted, which makes the screen reload.
            return [self] {
                if (self) self->accept();
            };
        },
        [self](const QString& erreur) {
            if (self) showMessage(self, erreur, MessageKind::failure);
        });
}

// --- the screen ----------------------------------------------------------------------------------

GroupesPrixScreen::GroupesPrixScreen(PromotionScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    QVBoxLayout* col = cataloguePageColumn(this, "groupesPrixScreen");
    QHBoxLayout* row = catalogueTopBar(col, QMargins(16, 10, 16, 10));
    auto* icon = new QLabel(AppTheme::iconText("sell"));
    icon->setFont(AppTheme::iconFont(24));
    icon->setStyleSheet("color: #006699;");
    title_ = new QLabel("Tarifs");
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(20, QFont::DemiBold));
    add_ = new QPushButton;
    add_->setObjectName("addButton");
    add_->setToolTip("Nouvelle grille tarifaire");
    add_->setIcon(AppTheme::icon("add", QColor(AppTheme::primary), 24));
    add_->setFlat(true);
    add_->setFixedSize(40, 40);
    // A null group asks for the creation form; the cards pass a group to edit.
    connect(add_, &QPushButton::clicked, this, [this] { showGroupeDialog(nullptr); });
    row->addWidget(icon);
    row->addWidget(title_, 1);
    row->addWidget(add_);

    // The order of addWidget() fixes the page numbers that loadData() and rebuildCards() use: 0
    // for loading, 1 for the empty state, 2 for the cards. A page inserted between them would
    // shift those numbers.
    body_ = new QStackedWidget;
    body_->addWidget(catalogueLoadingPage());

    auto* empty = new QWidget;
    empty->setObjectName("emptyState");
    auto* ec = new QVBoxLayout(empty);
    ec->addStretch();
    auto* glyph = new QLabel(AppTheme::iconText("group"));
    glyph->setFont(AppTheme::iconFont(56));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setStyleSheet("color: #B0B0B0;");
    auto* et = new QLabel(QString::fromUtf8("Aucune catégorie"));
    et->setObjectName("emptyTitle");
    et->setFont(AppTheme::textFont(18, QFont::DemiBold));
    et->setAlignment(Qt::AlignCenter);
    auto* el = new QLabel(QString::fromUtf8("Créez des catégories pour gérer les clients et les tarifs"));
    el->setAlignment(Qt::AlignCenter);
    el->setStyleSheet("color: #8A8A8A;");
    create_ = new QPushButton(QString::fromUtf8("Créer une catégorie"));
    create_->setObjectName("createButton");
    create_->setIcon(AppTheme::icon("add", Qt::white, 18));
    create_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px;"
                           " padding: 10px 18px; font-weight: 600; }");
    connect(create_, &QPushButton::clicked, this, [this] { showGroupeDialog(nullptr); });
    ec->addWidget(glyph);
    ec->addWidget(et);
    ec->addWidget(el);
    ec->addSpacing(12);
    ec->addWidget(create_, 0, Qt::AlignHCenter);
    ec->addStretch();
    body_->addWidget(empty);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listBox = new QWidget;
    listBox->setObjectName("groupesList");
    cards_ = new QVBoxLayout(listBox);
    cards_->setContentsMargins(16, 16, 16, 16);
    cards_->setSpacing(10);
    scroll->setWidget(listBox);
    body_->addWidget(scroll);
    col->addWidget(body_, 1);

    // Start-up: the rights, then the load. The screen follows no refresh
    // counter: it reloads after its own saves and deletions.
    loadPermissions();
    loadData();
}

GroupesPrixScreen::~GroupesPrixScreen() = default;

// Hides the two ways to create a group when the right is missing. save() and deleteGroupe() still
// ask for the right themselves, so visibility is not the only barrier.
void GroupesPrixScreen::loadPermissions() {
    mayManage_ = peutGererGroupesPrix(services_);
    add_->setVisible(mayManage_);
    create_->setVisible(mayManage_);
    title_->setAlignment(isMobile(this) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

// Switches to the loading page at once, then reads on the worker. Members are changed in the two
// functions that come back, after each has checked that the screen still exists.
void GroupesPrixScreen::loadData() {
    loading_ = true;
    body_->setCurrentIndex(0);
    IsarDatabaseService* db = &services_.db();
    QPointer<GroupesPrixScreen> self(this);
    load_.start(
        [db, self]() -> std::function<void()> {
            auto groupes = db->getGroupes();
            // The articles are prepared once per load, still on the worker, and then shared with
            // each dialog opened until the next load.
            auto articles = ArticleCheckSource::prepare(db->getArticles());
            // mutable lets the captured results be moved into the screen; in a const closure the
            // same std::move would copy the whole list of groups.
            return [self, groupes = std::move(groupes), articles = std::move(articles)]() mutable {
                if (!self) return;
                self->groupes_ = std::move(groupes);
                self->articles_ = std::move(articles);
                self->loading_ = false;
                // Last, because it reads the groups and the loading flag set just before.
                self->rebuildCards();
            };
        },
        [self](const QString&) {
            // An unreadable store shows the empty state, without a message.
            if (!self) return;
            self->groupes_.clear();
            // Replaces the previous articles as well, so a dialog opened after a failed read does
            // not offer an outdated list.
            self->articles_ = ArticleCheckSource::prepare({});
            self->loading_ = false;
            self->rebuildCards();
        });
}

void GroupesPrixScreen::rebuildCards() {
    // takeAt() hands over the layout item but does not delete the card in it, so each is released
    // separately. The stretch at the end has no widget, hence the test. deleteLater() lets a card
    // finish an event it may still be handling.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Loading wins over empty, so the page inviting the user to create something does not appear
    // before the result is known.
    body_->setCurrentIndex(loading_ ? 0 : groupes_.empty() ? 1 : 2);
    for (const auto& g : groupes_) {
        auto* card = new QFrame;
        card->setObjectName("groupeCard");
        card->setProperty("groupeId", QString::fromStdString(g.id));
        card->setStyleSheet("#groupeCard { background: white; border: 1px solid #EBEBEB; border-radius: 12px; }");
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(14);
        auto* badge = new QLabel(AppTheme::iconText(g.iconeData()));
        badge->setFont(AppTheme::iconFont(22));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(44, 44);
        // A radius of 22 on a 44 px square makes a circle. The colour is written with its alpha,
        // which a plain #RRGGBB name would drop.
        badge->setStyleSheet(QString("color: white; background: %1; border-radius: 22px;")
                                 .arg(QColor::fromRgba(g.couleurColor()).name(QColor::HexArgb)));
        row->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* nom = new QLabel(QString::fromStdString(g.nom));
        nom->setObjectName("groupeNom");
        nom->setFont(AppTheme::textFont(15, QFont::DemiBold));
        texts->addWidget(nom);
        if (g.description) {
            auto* d = new QLabel(QString::fromStdString(*g.description));
            d->setObjectName("groupeDescription");
            d->setStyleSheet("color: #6B6B6B;");
            texts->addWidget(d);
        }
        // One value above zero is enough for the line, which then shows both: a reduction of 10
        // with no discount still prints the discount as zero. When both are zero the line is left
        // out.
        if (g.pourcentageReduction > 0 || g.remiseDefaut > 0) {
            auto* line = new QLabel(QString::fromUtf8("Réduction: ") + groupeNumberText(g.pourcentageReduction) +
                                    "% | Remise: " + groupeNumberText(g.remiseDefaut) + "%");
            line->setObjectName("groupeReduction");
            line->setStyleSheet("color: #2E7D32; font-size: 12px;");
            texts->addWidget(line);
        }
        if (!g.articleIds.empty()) {
            // Counts the stored ids, so articles deleted since are included, just as they still
            // have a chip in the dialog.
            auto* n = new QLabel(QString::number(g.articleIds.size()) + " article(s)");
            n->setObjectName("groupeArticles");
            n->setStyleSheet("color: #6B6B6B; font-size: 12px;");
            texts->addWidget(n);
        }
        row->addLayout(texts, 1);
        if (!g.actif) {
            auto* tag = new QLabel("Inactif");
            tag->setObjectName("groupeInactif");
            tag->setStyleSheet("background: #EFEFEF; color: #6B6B6B; border-radius: 6px; padding: 2px 8px;");
            tag->setFixedHeight(22);
            row->addWidget(tag, 0, Qt::AlignVCenter);
        }
        // Without the right the buttons are not created, so a change of mayManage_ takes effect on
        // the cards at the next rebuild.
        if (mayManage_) {
            auto* edit = new QPushButton;
            edit->setObjectName("editButton");
            edit->setToolTip("Modifier");
            edit->setIcon(AppTheme::icon("edit", QColor(AppTheme::primary), 20));
            edit->setFlat(true);
            edit->setFixedSize(36, 36);
            auto* del = new QPushButton;
            del->setObjectName("deleteButton");
            del->setToolTip("Supprimer");
            del->setIcon(AppTheme::icon("delete", QColor(AppTheme::failure), 20));
            del->setFlat(true);
            del->setFixedSize(36, 36);
            // The handlers own a copy because a reload replaces groupes_, and a reference into the
            // old list would then dangle. Each card acts on the group as it was displayed.
            const clients::Groupe copy = g;
            connect(edit, &QPushButton::clicked, this, [this, copy] { showGroupeDialog(&copy); });
            connect(del, &QPushButton::clicked, this, [this, copy] { deleteGroupe(copy); });
            row->addWidget(edit);
            row->addWidget(del);
        }
        cards_->addWidget(card);
    }
    // Keeps a few cards at the top instead of spreading them over the height. The next rebuild
    // takes it out along with the cards.
    cards_->addStretch();
}

// Null opens an empty form, anything else an edit of a copy, so nothing typed reaches groupes_
// directly. The list changes through the reload after Accepted; cancelling leaves the cards as
// they are.
void GroupesPrixScreen::showGroupeDialog(const clients::Groupe* groupe) {
    GroupePrixDialog dialog(groupe ? std::optional(*groupe) : std::nullopt, articles_, std::int64_t(groupes_.size()),
                            services_, this);
    if (dialog.exec() == QDialog::Accepted) loadData();
}

void GroupesPrixScreen::deleteGroupe(const clients::Groupe& groupe) {
    // Asked before the confirmation, so a user who has lost the right since the cards were built
    // is refused without being questioned.
    if (!peutGererGroupesPrix(services_)) {
        showMessage(this, kPromotionDroitRefuse, MessageKind::failure);
        return;
    }
    QDialog confirm(this);
    confirm.setObjectName("confirmDeleteDialog");
    confirm.setWindowTitle("Confirmer la suppression");
    auto* col = new QVBoxLayout(&confirm);
    col->setContentsMargins(24, 20, 24, 20);
    auto* t = new QLabel("Confirmer la suppression");
    t->setFont(AppTheme::textFont(17, QFont::DemiBold));
    auto* text = new QLabel(QString::fromUtf8("Voulez-vous supprimer la catégorie \"") + QString::fromStdString(groupe.nom) +
                            "\" ?");
    text->setObjectName("confirmText");
    text->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* non = new QPushButton("Annuler");
    non->setObjectName("annulerButton");
    auto* oui = new QPushButton("Supprimer");
    oui->setObjectName("supprimerButton");
    oui->setStyleSheet("QPushButton { background: #C62828; color: white; border: none; border-radius: 8px;"
                       " padding: 8px 18px; font-weight: 600; }");
    connect(non, &QPushButton::clicked, &confirm, &QDialog::reject);
    connect(oui, &QPushButton::clicked, &confirm, &QDialog::accept);
    row->addWidget(non);
    row->addWidget(oui);
    col->addLayout(row);
    // Closing the window or pressing Escape counts as a refusal too; nothing has been started up
    // to this point.
    if (confirm.exec() != QDialog::Accepted) return;
    IsarDatabaseService* db = &services_.db();
    JournalOperationService* journal = &services_.journalService();
    // Copied and not held by reference, since the task runs later and has to record the user who
    // confirmed, whoever is signed in by then.
    const auto user = services_.userService().currentUser();
    QPointer<GroupesPrixScreen> self(this);
    // The id is captured by value because groupe belongs to the card's click handler, which goes
    // away with its card when the list is rebuilt.
    action_.start(
        [db, journal, user, self, id = groupe.id, suppressions = suppressions_]() -> std::function<void()> {
            suppressions->executer(id, {}, [&] {
                // The grid is removed through the shared catalogue deletion, which also receives
                // the journal and the user, and not by a direct call on the database.
                supprimerDuCatalogue(*db, SuppressionCatalogue::grillePrix, id, *journal, user);
            });
            return [self] {
                if (!self) return;
                // The reload happens even if the user has moved to another page, so the list is
                // right on return. The message is shown only while the screen is visible.
                self->loadData();
                if (self->isVisible())
                    showMessage(self, QString::fromUtf8("Grille tarifaire supprimée"), MessageKind::success);
            };
        },
        [self](const QString& error) {
            // After a failure the cards stay as they are, without a reload. If the screen is
            // hidden by then, the error is not shown.
            if (self && self->isVisible())
                showMessage(self, "Erreur lors de la suppression: " + error, MessageKind::failure);
        });
}

}  // namespace tavrin::catalogue
