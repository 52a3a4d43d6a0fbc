/*
 * Draws the floating filter panel of the client directory and turns taps into changes of the
 * directory's state. The panel keeps no filter of its own: each build reads the screen's filters,
 * groups and saved searches, and each tap calls back into the screen. Check marks are part of the
 * button texts, so a changed state shows only after rebuild() has replaced the columns. The screen
 * is held through a guarded pointer that handlers test before use, because the panel belongs to
 * the host widget and not to the screen.
 */
#include "features/clients/screens/client_filter_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/widgets/client_palette.h"

namespace tavrin::clients {

namespace pal = client_palette;

namespace {

QString cfdText(const std::string& s) { return QString::fromStdString(s); }

// An on/off line: a check mark and the accent colour while on.
QPushButton* cfdFilterItem(const QString& label, bool selected) {
    // The mark is fixed text in front of the label, and the off state uses spaces to keep labels
    // roughly aligned. A click toggles the button's checked look but not this text, which is set
    // again when the panel is rebuilt.
    auto* b = new QPushButton((selected ? QString::fromUtf8("✓  ") : QString("     ")) + label);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString("QPushButton { text-align: left; border: none; border-radius: 6px; padding: 7px 10px;"
                             " color: %1; background: transparent; }"
                             " QPushButton:checked { background: rgba(0,102,153,20); color: %2; font-weight: 600; }")
                         .arg(pal::css(pal::darkText), pal::css(pal::accent)));
    return b;
}

// A line with a tick box, one step in when indented.
QPushButton* cfdMultiSelectItem(const QString& label, bool selected, bool indent = false) {
    auto* b = new QPushButton((selected ? QString::fromUtf8("☑  ") : QString::fromUtf8("☐  ")) + label);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    // %1 and %2 are filled by the two-string arg() call and %3, the left padding, by the next one:
    // 26 pixels for an indented line, 10 for a plain one.
    b->setStyleSheet(QString("QPushButton { text-align: left; border: none; border-radius: 6px; padding: 7px 10px 7px %3px;"
                             " color: %1; background: transparent; }"
                             " QPushButton:checked { background: rgba(0,102,153,20); color: %2; font-weight: 600; }")
                         .arg(pal::css(pal::darkText), pal::css(pal::accent))
                         .arg(indent ? 26 : 10));
    return b;
}

QFrame* cfdRule(Qt::Orientation o) {
    auto* f = new QFrame;
    f->setFrameShape(o == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    f->setStyleSheet(QString("color: %1;").arg(pal::css(pal::border)));
    return f;
}

}  // namespace

ClientFilterDropdown::ClientFilterDropdown(ClientScreen* screen, QWidget* host) : QFrame(host), screen_(screen) {
    setObjectName("filterDropdown");
    // The rule names this frame by its id, so the border and rounded corners are not inherited by
    // the frames and labels inside it; the object name must stay the same as in the selector.
    setStyleSheet(QString("#filterDropdown { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(pal::css(pal::border)));
    columns_ = new QHBoxLayout(this);
    columns_->setContentsMargins(8, 8, 8, 8);
    columns_->setSpacing(6);
    rebuild();
}

// Wraps a finished body in a titled column whose body scrolls by itself, so a long group list does
// not stretch the panel. The scroll area takes ownership of the body, and the returned column has
// no parent until the caller adds it to a layout.
QWidget* ClientFilterDropdown::column(const char* icon, const QString& title, QWidget* body) {
    auto* col = new QWidget;
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(6, 2, 6, 4);
    auto* ic = new QLabel;
    ic->setPixmap(AppTheme::icon(icon, QColor::fromRgba(pal::greyText), 16).pixmap(16, 16));
    auto* t = new QLabel(title);
    t->setStyleSheet(QString("color: %1; font-weight: 600;").arg(pal::css(pal::greyText)));
    h->addWidget(ic);
    h->addWidget(t, 1);
    v->addWidget(header);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    body->setObjectName("dropdownColumnBody");
    body->setStyleSheet("#dropdownColumnBody { background: white; }");
    scroll->setStyleSheet("QScrollArea { background: white; }");
    scroll->setWidget(body);
    v->addWidget(scroll, 1);
    return col;
}

QWidget* ClientFilterDropdown::filtresColumn() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    const ClientFilterState& f = screen_->filters();
    auto* actif = cfdFilterItem("Actif", f.filterActif);
    actif->setObjectName("dropdownActif");
    auto* abonne = cfdFilterItem(QString::fromUtf8("Abonné"), f.filterAbonne);
    abonne->setObjectName("dropdownAbonne");
    auto* effacer = new QPushButton("Effacer les filtres");
    effacer->setObjectName("dropdownEffacer");
    effacer->setCursor(Qt::PointingHandCursor);
    effacer->setStyleSheet(QString("QPushButton { text-align: left; border: none; padding: 7px 10px; color: %1; background: transparent; }")
                               .arg(pal::css(pal::danger)));
    // The handlers copy a guarded pointer and flip the state held by the screen rather than read
    // the button, so the screen's filter state stays the one source of what is on.
    QPointer<ClientScreen> s = screen_;
    connect(actif, &QPushButton::clicked, this, [s] {
        if (s) s->setFilterState([](ClientFilterState& st) { st.filterActif = !st.filterActif; });
    });
    connect(abonne, &QPushButton::clicked, this, [s] {
        if (s) s->setFilterState([](ClientFilterState& st) { st.filterAbonne = !st.filterAbonne; });
    });
    connect(effacer, &QPushButton::clicked, this, [s] {
        if (s) s->setFilterState([](ClientFilterState& st) { st.clearFilters(); });
    });
    v->addWidget(actif);
    v->addWidget(abonne);
    v->addWidget(cfdRule(Qt::Horizontal));
    v->addWidget(effacer);
    v->addStretch(1);
    return body;
}

QWidget* ClientFilterDropdown::groupesColumn() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    const ClientFilterState& f = screen_->filters();
    QPointer<ClientScreen> s = screen_;
    // Ticked only when neither kind of group choice is present: the ticked groups live in
    // selectedGroupes, the "without group" choice in selectedGroupe. The handler therefore empties
    // both.
    auto* tous = cfdMultiSelectItem("Tous les clients", f.selectedGroupes.empty() && !f.selectedGroupe);
    tous->setObjectName("dropdownTous");
    connect(tous, &QPushButton::clicked, this, [s] {
        if (s)
            s->setFilterState([](ClientFilterState& st) {
                st.selectedGroupe.reset();
                st.selectedGroupes.clear();
            });
    });
    v->addWidget(tous);
    auto* sans = cfdMultiSelectItem("Sans grille tarifaire", f.selectedGroupe == std::optional<std::string>(kSansGroupe), true);
    sans->setObjectName("dropdownSansGroupe");
    connect(sans, &QPushButton::clicked, this, [s] {
        // Assigns the marker value and does not toggle it: a second tap leaves the choice on, and
        // "Tous les clients" resets it.
        if (s) s->setFilterState([](ClientFilterState& st) { st.selectedGroupe = kSansGroupe; });
    });
    v->addWidget(sans);
    if (!screen_->groupes().empty()) v->addWidget(cfdRule(Qt::Horizontal));
    for (const Groupe& g : screen_->groupes()) {
        const bool ticked = std::find(f.selectedGroupes.begin(), f.selectedGroupes.end(), g.id) != f.selectedGroupes.end();
        auto* b = cfdMultiSelectItem(cfdText(g.nom), ticked, true);
        b->setObjectName(cfdText("dropdownGroupe_" + g.id));
        // The id is copied into the handler, since the screen's group list may be replaced while
        // this button still exists.
        const std::string id = g.id;
        connect(b, &QPushButton::clicked, this, [s, id] {
            if (s) s->setFilterState([id](ClientFilterState& st) { st.toggleGroupe(id); });
        });
        v->addWidget(b);
    }
    v->addStretch(1);
    return body;
}

QWidget* ClientFilterDropdown::favorisColumn() {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    QPointer<ClientScreen> s = screen_;
    auto* save = new QPushButton("+  Enregistrer la recherche");
    save->setObjectName("dropdownEnregistrer");
    save->setCursor(Qt::PointingHandCursor);
    save->setStyleSheet(QString("QPushButton { text-align: left; border: none; padding: 7px 10px; color: %1; font-weight: 600;"
                                    " background: transparent; }")
                            .arg(pal::css(pal::accent)));
    connect(save, &QPushButton::clicked, this, [s] {
        if (!s) return;
        // The menu is closed before the search is saved, so the panel no longer covers the screen
        // when the saving step starts.
        s->closeFilterMenu();
        s->saveCurrentSearch();
    });
    v->addWidget(save);
    const auto searches = screen_->savedSearches();
    if (!searches.empty()) v->addWidget(cfdRule(Qt::Horizontal));
    int i = 0;
    for (const auto& search : searches) {
        auto* b = cfdFilterItem(cfdText(search.name), false);
        b->setObjectName(QString("savedSearch_%1").arg(i++));
        // The saved search is captured by value: the list it comes from is a local of this method
        // and is gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [s, search] {
            if (s) s->applySavedSearch(search);
        });
        v->addWidget(b);
    }
    v->addStretch(1);
    return body;
}

void ClientFilterDropdown::rebuild() {
    // Without the screen there is nothing to read, so the old columns are left as they are.
    if (!screen_) return;
    // takeAt() hands over the layout item but not its widget, so each is released separately. The
    // old widgets are hidden at once because their deletion waits for the event loop, and they
    // would otherwise stay visible with the new columns.
    while (QLayoutItem* item = columns_->takeAt(0)) {
        // The tapped line is among them: it goes once its click is over.
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    columns_->addWidget(column("filter_list", "Filtres", filtresColumn()), 1);
    columns_->addWidget(cfdRule(Qt::Vertical));
    columns_->addWidget(column("layers", "Regrouper par", groupesColumn()), 1);
    columns_->addWidget(cfdRule(Qt::Vertical));
    columns_->addWidget(column("star", "Favoris", favorisColumn()), 1);
}

void ClientFilterDropdown::place(QWidget* anchor) {
    QWidget* host = parentWidget();
    if (!host || !anchor) return;
    const QPoint topLeft = anchor->mapTo(host, QPoint(0, anchor->height() + 8));
    // A host 1000 wide gives a width of 960 and a left edge held between 0 and 40, so an anchor at
    // 300 puts the panel at 40. The inner max keeps the clamp's bounds in order when the host is
    // narrower than 200.
    const int width = std::max(200, host->width() - 40);
    const int left = std::clamp(topLeft.x(), 0, std::max(0, host->width() - width));
    // The height is what remains below the top edge less 8, held between 120 and 450: in a host
    // 800 high with the top at 100, 692 becomes 450; in one 400 high with the top at 200, it is
    // 192.
    const int height = std::min(450, std::max(120, host->height() - topLeft.y() - 8));
    setGeometry(left, topLeft.y(), width, height);
    // The panel is placed by geometry and not by a layout, so it has to be raised above its
    // siblings.
    raise();
}

}  // namespace tavrin::clients
