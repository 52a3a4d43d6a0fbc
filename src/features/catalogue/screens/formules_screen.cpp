/*
 * Shows the set menus as a grid, a list, two status columns or a tree of families, with search,
 * editing and deletion. loadData reads the database, filterFormules copies the matches from
 * formules_ into filtered_, and render rebuilds the shown page from filtered_. A search runs the
 * last two steps and a change of mode only the last. A saved form, a closed tree page and a
 * completed deletion start again from loadData instead of patching the lists. A result that
 * arrives while the screen is hidden is dropped, and showEvent reads again.
 */
#include "features/catalogue/screens/formules_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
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

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/synced_image_widget.h"
#include "features/catalogue/screens/catalogue_page_parts.h"
#include "features/catalogue/screens/formule_arborescence_screen.h"
#include "features/catalogue/screens/promotions_screen.h"
#include "features/users/services/user_service.h"

namespace tavrin::catalogue {

namespace {

// In the badges blue marks the goods count and violet the services count. kFlViolet, with the same
// value, colours the category headers of the tree.
const QColor kFlGoods(0x19, 0x76, 0xD2);
const QColor kFlService(0x7B, 0x1F, 0xA2);
const QColor kFlViolet(0x7B, 0x1F, 0xA2);

// Writes the colour as #AARRGGBB, a form style sheets accept, to get a pale background from a
// strong colour. With the default alpha of 28 (hex 1c), kFlGoods becomes "#1c1976d2".
QString flTint(const QColor& c, int alpha = 28) { return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb); }

QLabel* flBadge(const char* icon, const QString& text, const QColor& colour, const char* name) {
    // The three values go through one arg call, which substitutes them in a single pass, so a "%1"
    // inside the text is left alone. The text is escaped because the label is rich text.
    auto* l = new QLabel(QString("<span style='font-family:\"%1\"'>%2</span> %3")
                             .arg(AppTheme::iconFontFamily(), AppTheme::iconText(icon), text.toHtmlEscaped()));
    l->setObjectName(name);
    l->setTextFormat(Qt::RichText);
    l->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 1px 6px; font-size: 11px;")
                         .arg(colour.name(), flTint(colour)));
    return l;
}

QLabel* flStatus(bool actif) {
    auto* l = new QLabel(actif ? "Active" : "Inactive");
    l->setObjectName("statusChip");
    const QColor c = actif ? QColor(AppTheme::success) : QColor(AppTheme::mutedText);
    // An active chip gets a tint of its own colour, an inactive one a plain opaque grey.
    l->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 1px 8px; font-size: 11px; font-weight: 600;")
                         .arg(c.name(), actif ? flTint(c, 36) : QString("#EEEEEE")));
    return l;
}

QString flPrice(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }

QLabel* flSectionHeader(const QString& title, const char* icon, const QColor& colour, const char* name) {
    // Titles come from family names typed by users, hence the escaping: a name such as "A & B" or
    // "<b>" must show as written.
    auto* l = new QLabel(QString("<span style='font-family:\"%1\"; font-size:18px'>%2</span>&nbsp;&nbsp;<b>%3</b>")
                             .arg(AppTheme::iconFontFamily(), AppTheme::iconText(icon), title.toHtmlEscaped()));
    l->setObjectName(name);
    l->setTextFormat(Qt::RichText);
    l->setStyleSheet(QString("color: %1; font-size: 15px; padding: 10px 0 4px 0; border-bottom: 1px solid %2;")
                         .arg(colour.name(), flTint(colour, 60)));
    return l;
}

// A formula's name in bold over its code, in grey.
QVBoxLayout* flNomCode(const Formule& f) {
    // The layout is returned without a parent. The caller must add it to its own layout, which
    // then takes ownership of it and gives the labels their parent.
    auto* texts = new QVBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(f.nom));
    nom->setFont(AppTheme::textFont(13, QFont::Bold));
    auto* code = new QLabel(QString::fromStdString(f.code));
    code->setStyleSheet("color: #8A8A8A; font-size: 11px;");
    texts->addWidget(nom);
    texts->addWidget(code);
    return texts;
}

}  // namespace

void FormuleCardFrame::mouseReleaseEvent(QMouseEvent* event) {
    // Counts as a click only if the left button is released inside the card, so dragging off the
    // card before letting go cancels it. The delete button handles its own mouse events, so
    // pressing it does not also open the form.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QFrame::mouseReleaseEvent(event);
}

// Flattens the tree into sections in display order: each family, then its categories, and at the
// end the formulas without a family. With family F holding A directly and B in category C, the
// result is F with A, then C with B. Families and categories keep the order they are given in, and
// formulas keep the order of filtered within a section.
std::vector<FormuleTreeSection> formuleTreeSections(const std::vector<Formule>& filtered,
                                                    const std::vector<FormuleFamille>& familles,
                                                    const std::vector<FormuleCategorie>& categories) {
    std::vector<FormuleTreeSection> out;
    for (const auto& fam : familles) {
        FormuleTreeSection head{FormuleTreeSection::Kind::famille, fam.id, QString::fromStdString(fam.nom), {}};
        // A formula that also has a category is left out here, because it is listed under that
        // category and would otherwise appear twice.
        for (const auto& f : filtered)
            if (f.formuleFamilleId == fam.id && !f.formuleCategorieId) head.formules.push_back(f);
        // The family section is kept even when it is empty, so its header still stands above the
        // categories that follow.
        out.push_back(std::move(head));
        for (const auto& cat : categories) {
            if (cat.formuleFamilleId != fam.id) continue;
            FormuleTreeSection s{FormuleTreeSection::Kind::categorie, cat.id, QString::fromStdString(cat.nom), {}};
            for (const auto& f : filtered)
                if (f.formuleCategorieId == cat.id) s.formules.push_back(f);
            // Unlike a family, a category with no matching formula gets no section, so a search
            // does not leave bare category headers.
            if (!s.formules.empty()) out.push_back(std::move(s));
        }
    }
    FormuleTreeSection rest{FormuleTreeSection::Kind::nonClassees, {}, QString::fromUtf8("Non classées"), {}};
    // Only the absence of a family counts here; the category is not looked at.
    for (const auto& f : filtered)
        if (!f.formuleFamilleId) rest.formules.push_back(f);
    if (!rest.formules.empty()) out.push_back(std::move(rest));
    return out;
}

// The thresholds are inclusive: 800 pixels gives 4 columns, 799 gives 3. There are never fewer
// than 2.
int FormulesGrid::columnsFor(int width) { return width >= 1100 ? 5 : width >= 800 ? 4 : width >= 500 ? 3 : 2; }

void FormulesGrid::addCard(QWidget* card) {
    card->setParent(this);
    cards_.push_back(card);
    // Cards are not in a Qt layout, so each one added is positioned by hand. This also updates the
    // minimum height.
    place();
}

// Computes the height place() will need at width w. For 10 cards at 800 pixels: 4 columns, cards
// 192 wide ((800 - 30) / 4) and 266 high (192 / 0.72), 3 rows, so 3 * 266 + 2 * 10 = 818. The
// 10-pixel gap and the 0.72 ratio must stay equal to those in place(), or the last row would be
// cut off or followed by a blank.
int FormulesGrid::heightForWidth(int w) const {
    const int cols = columnsFor(w);
    const int cardW = std::max(1, (w - 10 * (cols - 1)) / cols);
    const int cardH = int(cardW / 0.72);
    // Rounds up so that a partly filled last row counts; without cards it gives 0, and so does the
    // height.
    const int rows = (int(cards_.size()) + cols - 1) / cols;
    return rows == 0 ? 0 : rows * cardH + (rows - 1) * 10;
}

// A nominal width of 800 serves for the hint; the real height follows from place() once the width
// is known.
QSize FormulesGrid::sizeHint() const { return {800, heightForWidth(800)}; }

void FormulesGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FormulesGrid::place() {
    const int w = width();
    const int cols = columns();
    const int cardW = std::max(1, (w - 10 * (cols - 1)) / cols);
    const int cardH = int(cardW / 0.72);
    for (int i = 0; i < int(cards_.size()); ++i) {
        // Fills row by row. At 800 pixels the card at index 6 is in column 2 of row 1, at x = 2 *
        // 202 = 404 and y = 276.
        cards_[std::size_t(i)]->setGeometry((i % cols) * (cardW + 10), (i / cols) * (cardH + 10), cardW, cardH);
        // A widget given a new parent is hidden until it is shown explicitly.
        cards_[std::size_t(i)]->show();
    }
    // The surrounding scroll area learns how far to scroll from this minimum. It depends on the
    // width alone, so the change of height it causes does not lead to another value.
    setMinimumHeight(heightForWidth(w));
}

// Builds the fixed parts once: top bar, search and mode buttons, the three body pages and the
// floating button. Only the content of the scroll area is rebuilt later, by render.
FormulesScreen::FormulesScreen(bool arborescenceActive, FormuleScreenServices services, QWidget* parent)
    : QWidget(parent), arborescence_(arborescenceActive), services_(std::move(services)) {
    QVBoxLayout* col = cataloguePageColumn(this, "formulesScreen");
    // Must come before the buttons are made, since their visibility is set from mayManage_.
    loadPermissions();

    QHBoxLayout* row = catalogueTopBar(col, QMargins(16, 8, 16, 8));
    auto* title = new QLabel("Formules");
    title->setObjectName("title");
    title->setAlignment(Qt::AlignCenter);
    title->setFont(AppTheme::textFont(18, QFont::DemiBold));
    auto barButton = [](const char* name, const char* icon, const QString& tip) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(AppTheme::icon(icon, QColor(AppTheme::primary), 22));
        b->setIconSize(QSize(22, 22));
        b->setFixedSize(38, 38);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    // Balances the 80-pixel box of actions on the right, so the title stays centred in the bar.
    row->addSpacing(80);
    row->addWidget(title, 1);
    auto* actions = new QHBoxLayout;
    arboButton_ = barButton("arborescenceButton", "account_tree", QString::fromUtf8("Gérer l'arborescence"));
    addButton_ = barButton("addButton", "add", "Nouvelle formule");
    arboButton_->setVisible(arborescence_ && mayManage_);
    addButton_->setVisible(mayManage_);
    actions->addWidget(arboButton_);
    actions->addWidget(addButton_);
    auto* actionsBox = new QWidget;
    actionsBox->setFixedWidth(80);
    actionsBox->setLayout(actions);
    actions->setContentsMargins(0, 0, 0, 0);
    row->addWidget(actionsBox);
    connect(arboButton_, &QToolButton::clicked, this, &FormulesScreen::openArborescence);
    connect(addButton_, &QToolButton::clicked, this, [this] { openFormuleForm(nullptr); });

    auto* tools = new QWidget;
    tools->setObjectName("toolbar");
    auto* tr = new QHBoxLayout(tools);
    tr->setContentsMargins(16, 12, 16, 8);
    search_ = new QLineEdit;
    search_->setObjectName("searchField");
    search_->setPlaceholderText("Rechercher une formule...");
    search_->setClearButtonEnabled(true);
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(38);
    search_->setStyleSheet("QLineEdit { background: white; border: 1px solid #E5E5E5; border-radius: 10px; padding: 0 8px; }");
    // Filters on each change of the text, typed, cleared or set from code, against the formulas
    // already in memory. The database is not read again.
    connect(search_, &QLineEdit::textChanged, this, [this] { filterFormules(); });
    tr->addWidget(search_, 1);
    const char* names[3] = {"gridMode", "listMode", "kanbanMode"};
    const char* icons[3] = {"grid_view", "view_list", "view_kanban"};
    const char* tips[3] = {"Grille", "Liste", "Kanban"};
    // The index is cast to ViewMode in the click handler, so these three arrays must follow the
    // order of its values.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(names[i]);
        b->setToolTip(tips[i]);
        b->setCheckable(true);
        b->setFixedSize(38, 38);
        b->setIcon(AppTheme::icon(icons[i], QColor(AppTheme::primary), 20));
        b->setStyleSheet("QToolButton { border: none; border-radius: 8px; } QToolButton:checked { background: #D9EAF2; }");
        connect(b, &QToolButton::clicked, this, [this, i] { setViewMode(ViewMode(i)); });
        modeButtons_[i] = b;
        tr->addWidget(b);
    }
    modeButtons_[0]->setChecked(true);
    col->addWidget(tools);

    body_ = new QStackedWidget;
    body_->setObjectName("body");
    // The pages are chosen by index in render: 0 for loading, 1 for the empty state, 2 for the
    // scrolled content. Adding or moving a page here means changing those numbers.
    body_->addWidget(catalogueLoadingPage());
    auto* emptyPage = new QWidget;
    emptyPage->setObjectName("emptyState");
    auto* ec = new QVBoxLayout(emptyPage);
    emptyIcon_ = new QLabel;
    emptyIcon_->setAlignment(Qt::AlignCenter);
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName("emptyTitle");
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setFont(AppTheme::textFont(17, QFont::DemiBold));
    emptyText_ = new QLabel;
    emptyText_->setObjectName("emptyText");
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setStyleSheet("color: #8A8A8A;");
    ec->addStretch();
    ec->addWidget(emptyIcon_);
    ec->addWidget(emptyTitle_);
    ec->addWidget(emptyText_);
    ec->addStretch();
    body_->addWidget(emptyPage);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("content");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    body_->addWidget(scroll_);
    col->addWidget(body_, 1);

    // A direct child of the screen, outside the layout, so that it floats over the content.
    // placeFab gives it its position.
    fab_ = new QPushButton("Nouvelle formule", this);
    fab_->setObjectName("nouvelleFab");
    fab_->setIcon(AppTheme::icon("add", QColor(Qt::white), 18));
    fab_->setMinimumHeight(44);
    fab_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 22px; padding: 0 18px;"
                        " font-weight: 600; }");
    fab_->setVisible(mayManage_);
    connect(fab_, &QPushButton::clicked, this, [this] { openFormuleForm(nullptr); });

    // Needs every widget above, because render uses the body, the search field and the floating
    // button.
    render();
    loadData();
}

FormulesScreen::~FormulesScreen() = default;

// Stores the right so that building cards does not ask the user service for each one.
// deleteFormule asks again at the moment of deletion.
void FormulesScreen::loadPermissions() { mayManage_ = peutGererFormules(services_.userService().currentUser()); }

// Reads the lists in the first function passed to start and applies them in the function it
// returns. The reading part uses only copies of db and arbo; the screen's fields are touched in
// the returned part alone, after self has been checked.
void FormulesScreen::loadData() {
    // The loading page replaces the content until a result is applied. If that result is dropped
    // because the screen is hidden, the flag stays set and the loading page is what shows until
    // the next read.
    loading_ = true;
    render();
    IsarDatabaseService* db = &services_.db();
    const bool arbo = arborescence_;
    QPointer<FormulesScreen> self(this);
    load_.start(
        [db, arbo, self]() -> std::function<void()> {
            auto formules = db->getFormules();
            // Compares bytes, so capitals sort before small letters. Formulas with the same name
            // keep the order the database returned them in. Filtering keeps this order, so no view
            // sorts again.
            std::stable_sort(formules.begin(), formules.end(), [](const Formule& a, const Formule& b) { return a.nom < b.nom; });
            std::vector<FormuleFamille> familles;
            std::vector<FormuleCategorie> categories;
            // Without the tree, families and categories stay empty, and the form opened from here
            // receives them empty too.
            if (arbo) {
                familles = db->getFormuleFamilles();
                categories = db->getFormuleCategories();
                catalogueTrierArbre(familles, categories);
            }
            return [self, formules = std::move(formules), familles = std::move(familles),
                    categories = std::move(categories)]() mutable {
                if (!self) return;
                // Building cards for a hidden page would be wasted and the data may be stale by
                // the time it shows, so the result is dropped and showEvent starts a new read.
                // This also covers a first read that ends before the screen is shown.
                if (!self->isVisible()) {
                    self->reloadWhenShown_ = true;
                    return;
                }
                self->formules_ = std::move(formules);
                self->familles_ = std::move(familles);
                self->categories_ = std::move(categories);
                self->loading_ = false;
                // Applies whatever is in the search field now, so text typed during the read is
                // taken into account.
                self->filterFormules();
            };
        },
        [self](const QString&) {
            // A failed read lists nothing, without a message; the tree keeps what it held.
            if (!self) return;
            // Same rule as for a successful read: nothing changes while hidden, and the read is
            // tried again on showing.
            if (!self->isVisible()) {
                self->reloadWhenShown_ = true;
                return;
            }
            self->formules_.clear();
            self->loading_ = false;
            self->filterFormules();
        });
}

// Goes through the field so that its change signal does the filtering; setting the text it already
// holds does nothing.
void FormulesScreen::setSearchText(const QString& text) { search_->setText(text); }

// Rebuilds filtered_ from formules_ as copies. Case is ignored by lowering both sides, and a match
// anywhere in the name, the code or the description is enough. The text is not trimmed, so a space
// typed at the end must match too.
void FormulesScreen::filterFormules() {
    const QString q = search_->text().toLower();
    filtered_.clear();
    for (const auto& f : formules_) {
        // An empty search keeps everything. A formula without a description can still match by its
        // name or code.
        if (q.isEmpty() || QString::fromStdString(f.nom).toLower().contains(q) ||
            QString::fromStdString(f.code).toLower().contains(q) ||
            (f.description && QString::fromStdString(*f.description).toLower().contains(q)))
            filtered_.push_back(f);
    }
    render();
}

void FormulesScreen::setViewMode(ViewMode mode) {
    mode_ = mode;
    // A click has already toggled the checkable button, so the three states are set again from the
    // mode. Clicking the current mode therefore leaves it checked instead of unchecking it.
    for (int i = 0; i < 3; ++i) modeButtons_[i]->setChecked(int(mode) == i);
    render();
}

// Returns the formula's picture, or an icon on a tinted background when it has none. A width of 0
// means the layout decides the width; the height is fixed in both cases.
QWidget* FormulesScreen::picture(const Formule& f, int w, int h, int radius) {
    // Captures its sizes by value because it is also handed to the image widget, which can call it
    // after this method has returned.
    auto placeholder = [w, h, radius](QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setObjectName("iconBg");
        l->setAlignment(Qt::AlignCenter);
        // Half the shorter side, with 16 as the minimum: a 40 by 40 picture gets a 20-pixel icon.
        // When the width is left open there is no shorter side to go by, and 48 is used.
        const int px = w > 0 ? std::max(16, std::min(w, h) / 2) : 48;
        l->setPixmap(AppTheme::icon("receipt_long", QColor(AppTheme::primary), px).pixmap(px, px));
        l->setStyleSheet(QString("background: %1; border-radius: %2px;").arg(flTint(QColor(AppTheme::primary), 20)).arg(radius));
        return l;
    };
    QWidget* out = nullptr;
    if (f.image && !f.image->empty()) {
        auto* img = new SyncedImageWidget(SyncedImageWidget::Options{.service = services_.images});
        img->setObjectName("formulePicture");
        img->setCategory("formules");
        img->setFit(SyncedImageWidget::Fit::cover);
        img->setBorderRadius(radius);
        img->setPlaceholder(placeholder);
        img->setImage(f.image);
        out = img;
    } else {
        out = placeholder(nullptr);
    }
    if (w > 0) out->setFixedWidth(w);
    out->setFixedHeight(h);
    return out;
}

QToolButton* FormulesScreen::deleteIcon(const Formule& f) {
    auto* b = new QToolButton;
    b->setObjectName("deleteButton");
    b->setToolTip("Supprimer");
    b->setIcon(AppTheme::icon("delete_outline", QColor(AppTheme::failure), 18));
    b->setFixedSize(28, 28);
    b->setStyleSheet("QToolButton { background: white; border: 1px solid #F2C4C4; border-radius: 14px; }");
    // Keeps its own copy of the formula, since f refers to an element of filtered_, which the next
    // search replaces.
    connect(b, &QToolButton::clicked, this, [this, f] { deleteFormule(f); });
    return b;
}

// Frame shared by the four kinds of card. The formuleId property lets a card be traced back to its
// formula.
FormuleCardFrame* FormulesScreen::formuleCard(const Formule& f, const char* name, const char* look) {
    auto* card = new FormuleCardFrame;
    card->setObjectName(name);
    card->setProperty("formuleId", QString::fromStdString(f.id));
    // The rule is limited to the object name so that the background and border do not spread to
    // the labels inside the card.
    card->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QLatin1String(name), QLatin1String(look)));
    // The copy in the handler outlives filtered_ being rebuilt, and openFormuleForm copies it once
    // more into the form. The right is checked at the click, so a user without it can see the card
    // but not open it.
    connect(card, &FormuleCardFrame::clicked, this, [this, f] {
        if (mayManage_) openFormuleForm(&f);
    });
    return card;
}

QWidget* FormulesScreen::buildGridCard(const Formule& f) {
    auto* card = formuleCard(f, "gridCard", "background: white; border-radius: 12px; border: 1px solid #EEEEEE;");
    if (mayManage_) card->setCursor(Qt::PointingHandCursor);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 10);
    v->setSpacing(6);
    auto* top = new QWidget;
    auto* g = new QGridLayout(top);
    g->setContentsMargins(0, 0, 0, 0);
    // The height of 10 is only a filler: picture() fixes the height, and the lines below lift both
    // the minimum and the maximum so the picture can grow with the card.
    QWidget* pic = picture(f, 0, 10, 12);
    pic->setMinimumHeight(0);
    pic->setMaximumHeight(QWIDGETSIZE_MAX);
    pic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    g->addWidget(pic, 0, 0);
    auto* overlay = new QHBoxLayout;
    overlay->setContentsMargins(8, 8, 8, 8);
    if (mayManage_) overlay->addWidget(deleteIcon(f), 0, Qt::AlignTop);
    overlay->addStretch();
    overlay->addWidget(flStatus(f.actif), 0, Qt::AlignTop);
    // Goes into the same grid cell as the picture. It is added after it, so the delete button and
    // the status chip lie on top.
    g->addLayout(overlay, 0, 0);
    v->addWidget(top, 5);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 0);
    auto* nom = new QLabel(QString::fromStdString(f.nom));
    nom->setObjectName("nom");
    nom->setWordWrap(true);
    nom->setMaximumHeight(36);
    nom->setFont(AppTheme::textFont(13, QFont::Bold));
    bottom->addWidget(nom);
    bottom->addStretch();
    auto* prix = new QLabel(flPrice(f.prixVente));
    prix->setObjectName("prix");
    prix->setStyleSheet("color: #006699; font-weight: 700;");
    bottom->addWidget(prix);
    auto* badges = new QHBoxLayout;
    badges->addWidget(flBadge("inventory_2", QString::number(f.nbArticles()), kFlGoods, "articlesBadge"));
    badges->addWidget(flBadge("miscellaneous_services", QString::number(f.nbServices()), kFlService, "servicesBadge"));
    badges->addStretch();
    bottom->addLayout(badges);
    // The picture area and the texts share the card's height in a 5 to 4 ratio, as the grid fixes
    // the height of the whole card.
    v->addLayout(bottom, 4);
    return card;
}

// Has no status chip, since the column it stands in already tells whether the formula is active.
QWidget* FormulesScreen::buildKanbanCard(const Formule& f) {
    auto* card = formuleCard(f, "kanbanCard", "background: white; border-radius: 12px; border: 1px solid #EEEEEE;");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 10);
    v->setSpacing(6);
    // Here the height is really fixed at 110 while the width follows the column.
    v->addWidget(picture(f, 0, 110, 12));
    auto* nom = new QLabel(QString::fromStdString(f.nom));
    nom->setWordWrap(true);
    nom->setMaximumHeight(36);
    nom->setFont(AppTheme::textFont(13, QFont::DemiBold));
    nom->setContentsMargins(10, 0, 10, 0);
    v->addWidget(nom);
    auto* prix = new QLabel(flPrice(f.prixVente));
    prix->setStyleSheet("font-weight: 700; padding: 0 10px;");
    v->addWidget(prix);
    auto* badges = new QHBoxLayout;
    badges->setContentsMargins(10, 0, 10, 0);
    badges->addWidget(flBadge("inventory_2", QString::number(f.nbArticles()) + " art.", kFlGoods, "articlesBadge"));
    badges->addWidget(flBadge("miscellaneous_services", QString::number(f.nbServices()) + " svc", kFlService, "servicesBadge"));
    badges->addStretch();
    if (mayManage_) badges->addWidget(deleteIcon(f));
    v->addLayout(badges);
    return card;
}

// The row used under the headers of the tree: small picture, name over code, price and status,
// without the article and service counts.
QWidget* FormulesScreen::buildCompactCard(const Formule& f) {
    auto* card = formuleCard(f, "compactCard", "background: white; border-radius: 10px; border: 1px solid #EEEEEE;");
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(8, 6, 10, 6);
    h->addWidget(picture(f, 40, 40, 8));
    QVBoxLayout* texts = flNomCode(f);
    h->addLayout(texts, 1);
    h->addWidget(new QLabel(flPrice(f.prixVente)));
    h->addWidget(flStatus(f.actif), 0, Qt::AlignVCenter);
    if (mayManage_) h->addWidget(deleteIcon(f), 0, Qt::AlignVCenter);
    return card;
}

// One row of the list. The picture's 44 pixels, the 3 to 2 stretch and the fixed widths of 110,
// 110 and 80 are repeated in the header of buildListView; change both together or the columns no
// longer line up.
QWidget* FormulesScreen::buildListTile(const Formule& f) {
    auto* row = formuleCard(f, "listRow", "background: white; border-bottom: 1px solid #F0F0F0;");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 12, 6);
    h->addWidget(picture(f, 44, 44, 8));
    QVBoxLayout* texts = flNomCode(f);
    h->addLayout(texts, 3);
    // A dash stands in for a missing description, so the column is not left blank.
    auto* desc = new QLabel(f.description ? QString::fromStdString(*f.description) : QString::fromUtf8("—"));
    desc->setObjectName("description");
    desc->setWordWrap(true);
    desc->setMaximumHeight(34);
    desc->setStyleSheet("color: #6B6B6B;");
    h->addWidget(desc, 2);
    auto* badges = new QHBoxLayout;
    badges->addWidget(flBadge("inventory_2", QString::number(f.nbArticles()), kFlGoods, "articlesBadge"));
    badges->addWidget(flBadge("miscellaneous_services", QString::number(f.nbServices()), kFlService, "servicesBadge"));
    auto* bw = new QWidget;
    bw->setLayout(badges);
    bw->setFixedWidth(110);
    h->addWidget(bw);
    auto* prix = new QLabel(flPrice(f.prixVente));
    prix->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    prix->setFixedWidth(110);
    h->addWidget(prix);
    auto* st = new QWidget;
    st->setFixedWidth(80);
    auto* sl = new QHBoxLayout(st);
    sl->setContentsMargins(8, 0, 0, 0);
    sl->addWidget(flStatus(f.actif), 0, Qt::AlignVCenter);
    h->addWidget(st);
    if (mayManage_) {
        auto* del = deleteIcon(f);
        h->addWidget(del);
    }
    return row;
}

QWidget* FormulesScreen::buildListView() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    // The 80 pixels at the bottom let the last row scroll clear of the floating button, which is
    // at least 44 high and sits 20 from the edge. The other views leave the same room.
    v->setContentsMargins(16, 4, 16, 80);
    v->setSpacing(0);
    auto* head = new QWidget;
    head->setObjectName("listHeader");
    head->setStyleSheet("#listHeader { background: #F7F7F7; } QLabel { color: #6B6B6B; font-size: 11px; font-weight: 700; }");
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(12, 8, 12, 8);
    // Stands for the 44-pixel picture of the rows and the gap after it. The gap is added by hand
    // because a box layout puts no spacing of its own around a spacer.
    h->addSpacing(44 + h->spacing());
    h->addWidget(new QLabel("FORMULE"), 3);
    h->addWidget(new QLabel("DESCRIPTION"), 2);
    auto fixed = [&](const char* t, int width, Qt::Alignment a = Qt::AlignLeft) {
        auto* l = new QLabel(t);
        l->setFixedWidth(width);
        l->setAlignment(a | Qt::AlignVCenter);
        h->addWidget(l);
    };
    fixed("ARTICLES", 110);
    fixed("PRIX", 110, Qt::AlignRight);
    fixed("STATUT", 80, Qt::AlignRight);
    // Room for the 28-pixel delete button, which the rows have under the same condition.
    if (mayManage_) h->addSpacing(28 + h->spacing());
    v->addWidget(head);
    for (const auto& f : filtered_) v->addWidget(buildListTile(f));
    v->addStretch();
    return w;
}

// Splits filtered_ into two columns, active then inactive. Both are always drawn, so a search
// whose matches are all active still shows the other column, with a count of 0 and a line saying
// it is empty.
QWidget* FormulesScreen::buildKanbanView() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 4, 16, 80);
    h->setSpacing(16);
    for (int c = 0; c < 2; ++c) {
        const bool actives = c == 0;
        const QColor colour = actives ? QColor(AppTheme::success) : QColor(AppTheme::mutedText);
        auto* column = new QFrame;
        column->setObjectName(actives ? "kanbanActives" : "kanbanInactives");
        // With fixed columns the view needs 16 + 240 + 16 + 240 + 16 = 528 pixels. This is why
        // render allows a horizontal scroll bar in this mode.
        column->setFixedWidth(240);
        column->setStyleSheet(QString("#%1 { background: #ECEFF1; border-radius: 12px; }").arg(column->objectName()));
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(8, 10, 8, 10);
        // Points into filtered_, which does not change while the view is being built. The cards
        // make their own copies for their click handlers.
        std::vector<const Formule*> list;
        for (const auto& f : filtered_)
            if (f.actif == actives) list.push_back(&f);
        auto* head = new QHBoxLayout;
        auto* t = new QLabel(actives ? "Actives" : "Inactives");
        t->setStyleSheet(QString("color: %1; font-weight: 700;").arg(colour.name()));
        auto* n = new QLabel(QString::number(list.size()));
        n->setObjectName("kanbanCount");
        n->setStyleSheet(QString("color: %1; background: %2; border-radius: 8px; padding: 0 7px;").arg(colour.name(), flTint(colour, 40)));
        head->addWidget(t);
        head->addWidget(n);
        head->addStretch();
        v->addLayout(head);
        if (list.empty()) {
            auto* e = new QLabel("Aucune formule");
            e->setObjectName("kanbanEmpty");
            e->setAlignment(Qt::AlignCenter);
            e->setStyleSheet("color: #8A8A8A; padding: 16px;");
            v->addWidget(e);
        }
        for (const Formule* f : list) v->addWidget(buildKanbanCard(*f));
        v->addStretch();
        h->addWidget(column);
    }
    h->addStretch();
    return w;
}

// Turns the sections of formuleTreeSections into headers followed by compact cards. It is called
// only when at least one formula matches, so a search without results shows the empty page and not
// a column of bare family headers.
QWidget* FormulesScreen::buildArborescenceView() {
    auto* w = new QWidget;
    w->setObjectName("arborescenceView");
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(16, 4, 16, 80);
    v->setSpacing(6);
    bool first = true;
    for (const auto& s : formuleTreeSections(filtered_, familles_, categories_)) {
        switch (s.kind) {
            case FormuleTreeSection::Kind::famille:
                // The gap separates a family from what precedes it, so the first section goes
                // without.
                if (!first) v->addSpacing(10);
                v->addWidget(flSectionHeader(s.titre, "folder", QColor(AppTheme::primary), "familleHeader"));
                break;
            case FormuleTreeSection::Kind::categorie: {
                auto* l = new QLabel(QString("<span style='font-family:\"%1\"'>%2 %3</span>&nbsp;%4")
                                         .arg(AppTheme::iconFontFamily(), AppTheme::iconText("subdirectory_arrow_right"),
                                              AppTheme::iconText("label"), s.titre.toHtmlEscaped()));
                l->setObjectName("categorieHeader");
                l->setTextFormat(Qt::RichText);
                l->setStyleSheet(QString("color: %1; font-weight: 600; padding: 4px 0 0 18px;").arg(kFlViolet.name()));
                v->addWidget(l);
                break;
            }
            case FormuleTreeSection::Kind::nonClassees:
                v->addSpacing(10);
                v->addWidget(flSectionHeader(s.titre, "help_outline", QColor(AppTheme::mutedText), "nonClasseesHeader"));
                break;
        }
        first = false;
        for (const auto& f : s.formules) {
            QWidget* c = buildCompactCard(f);
            if (s.kind == FormuleTreeSection::Kind::categorie) c->setContentsMargins(18, 0, 0, 0);
            v->addWidget(c);
        }
    }
    v->addStretch();
    return w;
}

// Picks the page from the state: loading first, then the empty state, then the content. The tree,
// when active, takes precedence over the chosen mode. Content is built from scratch each time and
// nothing is updated in place, so callers only have to set the fields and call this.
void FormulesScreen::render() {
    // The grid belongs to the content that may be replaced below, so the pointer is cleared first
    // and set again only when a new grid is built.
    grid_ = nullptr;
    if (loading_) {
        body_->setCurrentIndex(0);
    } else if (filtered_.empty()) {
        // The empty page serves two cases. With text in the search field it says that nothing
        // matches; without, that there is no formula yet.
        const bool searching = !search_->text().isEmpty();
        const int px = 56;
        emptyIcon_->setPixmap(AppTheme::icon(searching ? "search_off" : "receipt_long", QColor(AppTheme::hint), px).pixmap(px, px));
        emptyTitle_->setText(searching ? QString::fromUtf8("Aucun résultat") : QString("Aucune formule"));
        emptyText_->setText(searching ? QString::fromUtf8("Essayez avec d'autres mots-clés")
                                      : QString::fromUtf8("Créez votre première formule en cliquant sur le bouton +"));
        body_->setCurrentIndex(1);
    } else {
        QWidget* content = nullptr;
        if (arborescence_) {
            content = buildArborescenceView();
        } else if (mode_ == ViewMode::grille) {
            auto* holder = new QWidget;
            auto* v = new QVBoxLayout(holder);
            v->setContentsMargins(16, 4, 16, 80);
            grid_ = new FormulesGrid;
            grid_->setObjectName("grid");
            for (const auto& f : filtered_) grid_->addCard(buildGridCard(f));
            v->addWidget(grid_);
            v->addStretch();
            content = holder;
        } else if (mode_ == ViewMode::liste) {
            content = buildListView();
        } else {
            content = buildKanbanView();
        }
        // The other views adapt to the width they are given, so a horizontal bar would serve no
        // purpose there.
        scroll_->setHorizontalScrollBarPolicy(!arborescence_ && mode_ == ViewMode::kanban ? Qt::ScrollBarAsNeeded
                                                                                          : Qt::ScrollBarAlwaysOff);
        // takeWidget hands the old content over to the caller, which has to delete it. Its cards
        // go with it, along with the formulas copied in their handlers.
        delete scroll_->takeWidget();
        scroll_->setWidget(content);
        body_->setCurrentIndex(2);
    }
    placeFab();
}

void FormulesScreen::placeFab() {
    // No layout manages the button, so it takes its own preferred size before that size is used to
    // place it 20 pixels from the right and bottom edges. In a screen 800 high, a 44-pixel button
    // lands at y = 736.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 20, height() - fab_->height() - 20);
    // Keeps it above the body, which covers the same area.
    fab_->raise();
}

void FormulesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

// Opens the page in the stack that holds this screen or, when there is none, as a window of its
// own. The callers look up the same stack to know how to close the page again.
void FormulesScreen::pushPage(QWidget* page, std::function<void()> onClose) {
    (void)onClose;
    if (PageStack* stack = promotionPageStackOf(this)) {
        stack->push(page);  // the stack deletes it once popped
    } else {
        // A separate window has no stack to delete it, so closing it must do so.
        page->setAttribute(Qt::WA_DeleteOnClose);
        // A screen that has no size yet would give an empty window, hence the fallback of 1280 by
        // 800.
        page->resize(size().isEmpty() ? QSize(1280, 800) : size());
        page->show();
    }
}

// A null pointer opens an empty form for a new formula. Otherwise the formula is copied into the
// form, so the pointer need only be valid during this call.
void FormulesScreen::openFormuleForm(const Formule* formule) {
    if (!mayManage_) return;
    auto* form = new FormuleFormScreen(formule ? std::optional<Formule>(*formule) : std::nullopt, arborescence_, familles_,
                                       categories_, services_);
    QPointer<FormulesScreen> self(this);
    PageStack* stack = promotionPageStackOf(this);
    // Closing follows the way the page was opened: popped from the stack, or closed as a window.
    // The lists are read again only after a save; leaving the form without saving keeps what is
    // shown.
    connect(form, &FormuleFormScreen::finished, this, [self, form, stack](bool saved) {
        if (stack)
            stack->pop();
        else
            form->close();
        // self is tested after the page has gone, since closing it can run code that removes this
        // screen.
        if (self && saved) self->loadData();
    });
    pushPage(form, {});
    // Sent once the page is in place, so a listener receives a form that is already open.
    emit formOpened(form);
}

// Does nothing without the right to manage or when the tree is switched off. It closes like the
// form, but without a saved flag to look at.
void FormulesScreen::openArborescence() {
    if (!mayManage_ || !arborescence_) return;
    auto* screen = new FormuleArborescenceScreen(services_);
    QPointer<FormulesScreen> self(this);
    PageStack* stack = promotionPageStackOf(this);
    // Whatever happened there, the list reads the tree again.
    connect(screen, &FormuleArborescenceScreen::closed, this, [self, screen, stack] {
        if (stack)
            stack->pop();
        else
            screen->close();
        if (self) self->loadData();
    });
    pushPage(screen, {});
    emit arborescenceOpened(screen);
}

// Checks the right, asks for confirmation, deletes, then reads the lists again. The row stays on
// screen until then; it is not removed ahead of the result.
void FormulesScreen::deleteFormule(const Formule& f) {
    // Asks about the current user at this moment instead of relying on mayManage_, so a right
    // withdrawn since the screen was built is refused with a message.
    if (!peutGererFormules(services_.userService().currentUser())) {
        showMessage(this, kFormuleDroitRefuse, MessageKind::failure);
        return;
    }
    if (!confirmerSuppressionFormule(this, "Supprimer la formule",
                                     "Voulez-vous supprimer \"" + QString::fromStdString(f.nom) +
                                         QString::fromUtf8("\" ? Cette action est irréversible.")))
        return;
    IsarDatabaseService* db = &services_.db();
    QPointer<FormulesScreen> self(this);
    // The id, the name and suppressions_ are captured by value, so the deletion itself does not
    // need the screen. self is used only afterwards, to show the outcome.
    action_.start(
        [db, id = f.id, nom = f.nom, suppressions = suppressions_, self]() -> std::function<void()> {
            suppressions->executer(id, {}, [&] { supprimerFormule(*db, id); });
            return [self, nom] {
                if (!self) return;
                // The message is for a visible screen only, but the read starts in both cases: if
                // the screen is hidden, its result is dropped and showEvent repeats it.
                if (self->isVisible())
                    showMessage(self, QString::fromUtf8("Formule \"%1\" supprimée").arg(QString::fromStdString(nom)),
                                MessageKind::success);
                self->loadData();
            };
        },
        [self](const QString& error) {
            // After a failure the lists are left as they were, without a new read.
            if (self) showMessage(self, "Erreur lors de la suppression : " + error, MessageKind::failure);
        });
}

void FormulesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeFab();
    // What was read while the page was covered is read again now that it shows.
    if (reloadWhenShown_) {
        // Cleared before loadData, because a result that finds the screen hidden again must be
        // able to set it anew.
        reloadWhenShown_ = false;
        loadData();
    }
}

}  // namespace tavrin::catalogue
