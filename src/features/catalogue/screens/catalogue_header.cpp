/*
 * Builds the two header strips of the catalogue: the coloured bar with title, entries and create
 * button, and the content row with count, sort menu and view mode buttons. Neither strip sorts,
 * filters or navigates; clicks leave as signals, and what is shown comes in through the setters.
 * An entry's label is also its key: it selects the object name and icon and is the value emitted.
 */
#include "features/catalogue/screens/catalogue_header.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <tuple>
#include <utility>

#include "core/theme/app_theme.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"

namespace tavrin::catalogue {

namespace {

// Labels are compared as exact strings. One that matches no branch gets the last name, so a new
// entry needs a branch here and in catHeaderEntryIcon, or it shares the name and icon of the
// fallback entry.
const char* catHeaderEntryName(const QString& label) {
    if (label == "Importer") return "entryImporter";
    if (label == "Exporter") return "entryExporter";
    if (label == "Formules") return "entryFormules";
    if (label == "Tarifs") return "entryTarifs";
    if (label == "Promos") return "entryPromos";
    if (label == "Actualiser") return "entryActualiser";
    return "entryFamillesCategories";
}

const char* catHeaderEntryIcon(const QString& label) {
    if (label == "Importer") return "upload_file";
    if (label == "Exporter") return "download";
    if (label == "Formules") return "restaurant_menu";
    if (label == "Tarifs") return "price_change";
    if (label == "Promos") return "local_offer";
    if (label == "Actualiser") return "refresh";
    return "account_tree";
}

// The order matters: the menu's actions are created from this list and setSort finds the sort of
// action i at index i. The list is built once, so the returned reference stays valid.
const std::vector<std::pair<CatalogueSort, QString>>& catHeaderSorts() {
    static const std::vector<std::pair<CatalogueSort, QString>> sorts = {
        {CatalogueSort::nom, "Nom"}, {CatalogueSort::prix, "Prix"}, {CatalogueSort::stock, "Stock"}, {CatalogueSort::date, "Date"}};
    return sorts;
}

}  // namespace

// The button is returned without a parent; adding it to a laid out widget, as the top bar does,
// gives it an owner.
QPushButton* cataloguePrimaryButton(const char* name, const QString& text) {
    auto* b = new QPushButton(AppTheme::icon("add", Qt::white, 18), text);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    b->setStyleSheet("QPushButton { background: #0F7B0F; color: white; border: none; border-radius: 10px;"
                     " padding: 0 14px; font-size: 13px; font-weight: 600; }");
    return b;
}

// --- top bar -------------------------------------------------------------------------------------

CatalogueTopBar::CatalogueTopBar(QWidget* parent) : QFrame(parent) {
    // The style sheet below selects by this name, which keeps the blue background on the bar
    // itself instead of spreading it to the child widgets. Renaming one means renaming the other.
    setObjectName("topBar");
    setFixedHeight(56);
    setStyleSheet("#topBar { background: #006699; }");
    auto* bh = new QHBoxLayout(this);
    bh->setContentsMargins(16, 0, 12, 0);
    bh->setSpacing(8);
    auto* icon = new QLabel(AppTheme::iconText("inventory_2"));
    icon->setFont(AppTheme::iconFont(18));
    icon->setFixedSize(30, 30);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet("background: white; color: #006699; border-radius: 6px;");
    bh->addWidget(icon);
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(18, QFont::Bold));
    title_->setStyleSheet("color: white;");
    bh->addWidget(title_, 1);
    // The entries have a layout of their own, so setEntries can empty it without touching the
    // title, the create button or the overflow button.
    entries_ = new QHBoxLayout;
    entries_->setSpacing(4);
    bh->addLayout(entries_);
    overflow_ = new QToolButton;
    overflow_->setObjectName("overflowMenu");
    overflow_->setIcon(AppTheme::icon("more_vert", Qt::white, 20));
    overflow_->setPopupMode(QToolButton::InstantPopup);
    overflow_->setStyleSheet("QToolButton { border: none; background: transparent; } QToolButton::menu-indicator { image: none; }");
    overflow_->setMenu(new QMenu(overflow_));
    nouveau_ = cataloguePrimaryButton("nouveauButton", "Nouveau");
    connect(nouveau_, &QPushButton::clicked, this, &CatalogueTopBar::nouveauClicked);
    bh->addWidget(nouveau_);
    bh->addWidget(overflow_);
}

void CatalogueTopBar::setTitle(const QString& title) { title_->setText(title); }

void CatalogueTopBar::setEntries(const QStringList& labels, bool desktop) {
    // takeAt only detaches the layout item and deleting that item leaves its widget alive, so the
    // button is deleted first, separately.
    while (QLayoutItem* item = entries_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The buttons and the menu are both emptied whatever the mode, so going from desktop to the
    // narrow layout leaves no entry behind in the other place.
    overflow_->menu()->clear();
    for (const QString& label : labels) {
        // An ampersand of a label is shown, not read as a shortcut mark.
        const QString shown = QString(label).replace('&', "&&");
        if (desktop) {
            auto* b = new QToolButton;
            b->setObjectName(catHeaderEntryName(label));
            b->setText(shown);
            b->setToolTip(label);
            b->setIcon(AppTheme::icon(catHeaderEntryIcon(label), Qt::white, 18));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet("QToolButton { color: white; border: none; background: transparent; padding: 6px 8px;"
                             " font-size: 13px; } QToolButton:hover { background: rgba(255,255,255,0.15); border-radius: 8px; }");
            // The signal carries the label as it was given, not the escaped text: for "A & B" the
            // button's text is "A && B" and listeners still receive "A & B".
            connect(b, &QToolButton::clicked, this, [this, label] { emit entryChosen(label); });
            entries_->addWidget(b);
        } else {
            overflow_->menu()->addAction(AppTheme::icon(catHeaderEntryIcon(label), QColor::fromRgba(palette::accent), 18), shown,
                                         this, [this, label] { emit entryChosen(label); });
        }
    }
    // In desktop mode the menu has just been left empty, so its button is hidden.
    overflow_->setVisible(!desktop);
}

// --- content header --------------------------------------------------------------------------------

CatalogueContentHeader::CatalogueContentHeader(QWidget* parent) : QWidget(parent) {
    auto* header = new QHBoxLayout(this);
    header->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel("Tous les produits");
    title_->setObjectName("contentTitle");
    title_->setFont(AppTheme::textFont(16, QFont::Bold));
    header->addWidget(title_);
    count_ = new QLabel("0");
    count_->setObjectName("countBadge");
    count_->setStyleSheet("background: #E6F0F5; color: #006699; border-radius: 9px; padding: 1px 8px; font-weight: 600;");
    header->addWidget(count_);
    header->addStretch(1);
    sort_ = new QToolButton;
    sort_->setObjectName("sortMenu");
    sort_->setToolTip("Trier");
    sort_->setPopupMode(QToolButton::InstantPopup);
    sortMenu_ = new QMenu(sort_);
    sortMenu_->setObjectName("sortEntries");
    for (const auto& [key, label] : catHeaderSorts()) {
        // The lambda runs long after this loop, so it captures its own copy of the sort key.
        const CatalogueSort k = key;
        sortMenu_->addAction(label, this, [this, k] { emit sortChosen(k); });
    }
    sort_->setMenu(sortMenu_);
    header->addWidget(sort_);
    // The order must follow the numeric values of CatalogueViewMode, because setViewMode compares
    // a button's position with the mode cast to int.
    const std::vector<std::tuple<CatalogueViewMode, const char*, QString, const char*>> modes = {
        {CatalogueViewMode::grid, "grid_view", "Grille", "modeGrille"},
        {CatalogueViewMode::list, "view_list", "Liste", "modeListe"},
        {CatalogueViewMode::kanban, "view_kanban", "Kanban", "modeKanban"}};
    for (const auto& [mode, ic, tip, name] : modes) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(AppTheme::icon(ic, QColor::fromRgba(palette::accent), 18));
        // The buttons are in no exclusive group, so a click toggles only the one pressed, and
        // pressing the current mode unchecks it. setViewMode is what restores a single checked
        // button, so it has to be called after a click even when the mode stays the same.
        b->setCheckable(true);
        const CatalogueViewMode m = mode;
        connect(b, &QToolButton::clicked, this, [this, m] { emit viewModeChosen(m); });
        header->addWidget(b);
        modeButtons_.push_back(b);
    }
    // Runs last because setSort needs the sort button and walks the menu's actions, which must
    // already exist to receive their icons.
    setSort(CatalogueSort::nom, true);
}

void CatalogueContentHeader::setCount(std::size_t count) { count_->setText(QString::number(count)); }

// Shows the current sort without emitting sortChosen, so a listener may call it in answer to that
// signal.
void CatalogueContentHeader::setSort(CatalogueSort sort, bool ascending) {
    // Drawing the icons costs more than a keystroke's filtering: only on a change.
    if (shownSort_ == std::pair(sort, ascending)) return;
    shownSort_ = std::pair(sort, ascending);
    const QColor accent = QColor::fromRgba(palette::accent);
    const char* arrow = ascending ? "arrow_upward" : "arrow_downward";
    sort_->setIcon(AppTheme::icon(arrow, accent, 18));
    const auto actions = sortMenu_->actions();
    // Action i stands for entry i of catHeaderSorts. With prix descending, index 1 turns bold with
    // an accent downward arrow, while 0, 2 and 3 return to the normal weight and the grey "sort"
    // icon.
    for (int i = 0; i < actions.size(); ++i) {
        const bool current = catHeaderSorts()[static_cast<std::size_t>(i)].first == sort;
        QFont f = actions[i]->font();
        f.setBold(current);
        actions[i]->setFont(f);
        actions[i]->setIcon(AppTheme::icon(current ? arrow : "sort", current ? accent : QColor(0x64, 0x74, 0x8B), 16));
    }
}

// Every button is set, not just the chosen one, which clears the previous mode. setChecked does
// not emit clicked, so viewModeChosen is not sent again.
void CatalogueContentHeader::setViewMode(CatalogueViewMode mode) {
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) modeButtons_[i]->setChecked(static_cast<int>(i) == static_cast<int>(mode));
}

// Only the title's font size changes, 14 against 16; the rest of the row is the same in both
// layouts.
void CatalogueContentHeader::setMobile(bool mobile) { title_->setFont(AppTheme::textFont(mobile ? 14 : 16, QFont::Bold)); }

}  // namespace tavrin::catalogue
