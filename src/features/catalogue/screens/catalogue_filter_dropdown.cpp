/*
 * Builds the catalogue's filter popup from the filter state, the lists and the saved searches, and
 * turns taps into callbacks. The constructor sets up the frame, its style sheet and an empty
 * scroll area; rebuild() fills that area with a fresh widget tree and sets the height, and
 * openUnder() places and shows the window. A filter line does not edit the state it was drawn
 * from: its tap hands actions_.change a function that edits the state it is given, and the marks
 * change at the next rebuild(). Call rebuild() before openUnder(), since content and height come
 * from there.
 */
#include "features/catalogue/screens/catalogue_filter_dropdown.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"
#include "core/widgets/rounded_window.h"

namespace tavrin::catalogue {

namespace {

// Created without a parent: the caller must add it to a layout, whose widget then owns it.
QFrame* catDropdownDivider(bool vertical) {
    auto* d = new QFrame;
    d->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    d->setStyleSheet("color: #E6E8EB;");
    return d;
}

// The label is rich text because the icon and the words need different fonts on one line. The
// words are therefore HTML-escaped, so that an ampersand or angle bracket shows as itself.
QLabel* catDropdownTitle(const char* icon, const QString& text, int px) {
    auto* t = new QLabel(QString("<span style=\"font-family:'%1'; color:#006699;\">%2</span>&nbsp;&nbsp;%3")
                             .arg(AppTheme::iconFontFamily(), AppTheme::iconText(icon), text.toHtmlEscaped()));
    t->setFont(AppTheme::textFont(px, QFont::Bold));
    return t;
}

}  // namespace

CatalogueFilterDropdown::CatalogueFilterDropdown(QWidget* parent, Actions actions)
    : QFrame(parent, Qt::Popup), actions_(std::move(actions)) {
    // The #filterDropdown rule in the sheet below matches this name; renaming one alone loses the
    // background and border.
    setObjectName("filterDropdown");
    roundWindowCorners(this, 10);
    // One sheet for the whole drop-down: lines differ only by their properties.
    setStyleSheet("#filterDropdown { background: white; border: 1px solid #D6D9DD; border-radius: 10px; }"
                  " QScrollArea, #dropdownContent { background: white; border: none; }"
                  " QPushButton { text-align: left; border: none; padding: 5px 8px; background: transparent;"
                  " margin-left: 16px; }"
                  " QPushButton[indent=\"true\"] { margin-left: 28px; }"
                  " QPushButton[selected=\"true\"] { color: #006699; font-weight: 700; background: #E6F0F5; }");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("dropdownScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(scroll_);
}

// Builds a new tree rather than updating lines in place. The pointers in the content are
// dereferenced here and must not be null.
void CatalogueFilterDropdown::rebuild(const Content& c) {
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto* host = new QWidget;
    host->setObjectName("dropdownContent");
    // The cast gives both branches of the conditional a common type; two different layout pointers
    // would not compile.
    QBoxLayout* sections = c.stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(host)) : new QHBoxLayout(host);
    sections->setContentsMargins(6, 6, 6, 6);
    sections->setSpacing(4);
    // Adds a section and returns its column for the caller to fill. The divider goes in before a
    // section that has a predecessor, so none leads or trails, and it is vertical when the
    // sections sit side by side.
    const auto section = [&](const char* icon, const QString& titre) {
        if (sections->count() > 0) sections->addWidget(catDropdownDivider(!c.stacked));
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(4, 4, 4, 4);
        v->setSpacing(0);
        v->addWidget(catDropdownTitle(icon, titre, 13));
        sections->addWidget(w, 1);
        return v;
    };
    const auto subTitle = [](QVBoxLayout* v, const QString& text, const char* icon = nullptr) {
        auto* l = icon ? catDropdownTitle(icon, text, 12) : new QLabel(text);
        if (!icon) l->setFont(AppTheme::textFont(12, QFont::DemiBold));
        l->setContentsMargins(0, 6, 0, 2);
        v->addWidget(l);
    };
    // Both properties are set before the button is first styled, so the sheet's [selected] and
    // [indent] rules apply without a repolish.
    const auto line = [this](QVBoxLayout* v, const QString& label, bool selected, Change tap, bool indent = false) {
        auto* b = new QPushButton((selected ? QString::fromUtf8("✓ ") : QString()) + label);
        b->setObjectName("filterItem");
        b->setProperty("selected", selected);
        b->setProperty("indent", indent);
        // Later: the tap rebuilds the drop-down, this button included.
        connect(b, &QPushButton::clicked, this, [this, tap] { QTimer::singleShot(0, this, [this, tap] { actions_.change(tap); }); });
        v->addWidget(b);
    };
    // Makes the tap for one value of an optional field. Tapping the value already set clears the
    // filter, the other value replaces it: with filterActif at true, Actif unsets it and Inactif
    // sets it to false.
    const auto flip = [](std::optional<bool> CatalogueFilterState::*field, bool value) {
        return [field, value](CatalogueFilterState& s) {
            if (s.*field == value) (s.*field).reset();
            else s.*field = value;
        };
    };
    const CatalogueFilterState& f = *c.filter;
    QVBoxLayout* filtres = section("filter_list", "Filtres");
    // An unset optional equals neither true nor false, so with no choice made both Actif and
    // Inactif stay unmarked.
    line(filtres, "Actif", f.filterActif == true, flip(&CatalogueFilterState::filterActif, true));
    line(filtres, "Inactif", f.filterActif == false, flip(&CatalogueFilterState::filterActif, false));
    line(filtres, "Stock faible", f.filterStockBas, [](CatalogueFilterState& s) { s.filterStockBas = !s.filterStockBas; });
    // Offers the true side only: a stored false leaves the line unmarked, and a tap then sets true
    // rather than clearing.
    line(filtres, "Avec variantes", f.filterAVariantes == true, flip(&CatalogueFilterState::filterAVariantes, true));
    for (TypeArticle t : {TypeArticle::bien, TypeArticle::service})
        line(filtres, t == TypeArticle::bien ? "Type: Bien" : "Type: Service", f.filterTypeArticle == t, [t](CatalogueFilterState& s) {
            if (s.filterTypeArticle == t) s.filterTypeArticle.reset();
            else s.filterTypeArticle = t;
        });
    line(filtres, "Zone de traitement", f.filterZoneImpression == true, flip(&CatalogueFilterState::filterZoneImpression, true));
    line(filtres, QString::fromUtf8("Pass entrée"), f.filterGenerePass == true, flip(&CatalogueFilterState::filterGenerePass, true));
    filtres->addWidget(catDropdownDivider(false));
    subTitle(filtres, QString::fromUtf8("Période d'activité"), "date_range");
    for (FilterPeriodeActivite p : {FilterPeriodeActivite::enCours, FilterPeriodeActivite::passee, FilterPeriodeActivite::aVenir,
                                    FilterPeriodeActivite::definie})
        line(filtres, periodeLabel(p), f.filterPeriodeActivite == p, [p](CatalogueFilterState& s) {
            if (s.filterPeriodeActivite == p) s.filterPeriodeActivite.reset();
            else s.filterPeriodeActivite = p;
        });
    filtres->addWidget(catDropdownDivider(false));
    line(filtres, "Effacer les filtres", false, [](CatalogueFilterState& s) { s.clearFilters(); });
    filtres->addStretch(1);

    QVBoxLayout* par = section("layers", "Filtrer par");
    // The family lines keep this pointer and read the categories when tapped, so the lists must
    // outlive the buttons built here.
    const std::vector<Categorie>* cats = &c.lists->categories;
    if (c.gestionFamillesActive && !c.lists->familles.empty()) {
        subTitle(par, "Familles");
        for (const Famille& fam : c.lists->familles) {
            const std::string id = fam.id;
            const bool sel = std::find(f.selectedFamilleIds.begin(), f.selectedFamilleIds.end(), id) != f.selectedFamilleIds.end();
            line(par, QString::fromStdString(fam.nom), sel, [id, cats](CatalogueFilterState& s) { toggleFamille(s, id, *cats); }, true);
        }
    }
    // With no family selected, the whole category list is shown; otherwise just the categories
    // whose family is selected. gestionFamillesActive is not consulted, so a family selection
    // narrows this list even when the family lines are hidden.
    std::vector<const Categorie*> shown;
    for (const Categorie& cat : c.lists->categories)
        if (f.selectedFamilleIds.empty() ||
            std::find(f.selectedFamilleIds.begin(), f.selectedFamilleIds.end(), cat.familleId) != f.selectedFamilleIds.end())
            shown.push_back(&cat);
    if (!shown.empty()) {
        subTitle(par, QString::fromUtf8("Catégories"));
        for (const Categorie* cat : shown) {
            const std::string id = cat->id;
            const bool sel =
                std::find(f.selectedCategorieIds.begin(), f.selectedCategorieIds.end(), id) != f.selectedCategorieIds.end();
            line(par, QString::fromStdString(cat->nom), sel, [id](CatalogueFilterState& s) { toggleId(s.selectedCategorieIds, id); }, true);
        }
    }
    par->addStretch(1);

    QVBoxLayout* fav = section("star", "Favoris");
    auto* save = new QPushButton(AppTheme::icon("add", QColor::fromRgba(palette::accent), 16), "Enregistrer la recherche");
    save->setObjectName("saveSearchButton");
    // Runs inside the click, without the timer the other buttons use, once the popup is hidden.
    connect(save, &QPushButton::clicked, this, [this] {
        hide();
        actions_.save();
    });
    fav->addWidget(save);
    if (!c.saved->empty()) fav->addWidget(catDropdownDivider(false));
    for (const SavedSearch& s : *c.saved) {
        auto* row = new QHBoxLayout;
        auto* apply = new QPushButton(AppTheme::icon("history", QColor(0x64, 0x74, 0x8B), 16), QString::fromStdString(s.name));
        apply->setObjectName("savedSearch");
        const SavedSearch copy = s;
        // Deferred like the filter lines. The drop-down is the timer's context, so a pending call
        // is dropped if the drop-down is destroyed first.
        connect(apply, &QPushButton::clicked, this, [this, copy] { QTimer::singleShot(0, this, [this, copy] { actions_.apply(copy); }); });
        auto* del = new QPushButton(QString::fromUtf8("✕"));
        del->setObjectName("deleteSavedSearch");
        del->setFixedWidth(28);
        // Cancels the shared sheet's 16 px left margin, which would leave 12 of the 28 px, less
        // than the 16 px of side padding.
        del->setStyleSheet("margin-left: 0;");
        const std::string id = s.id;
        connect(del, &QPushButton::clicked, this, [this, id] { QTimer::singleShot(0, this, [this, id] { actions_.remove(id); }); });
        row->addWidget(apply, 1);
        row->addWidget(del);
        fav->addLayout(row);
    }
    fav->addStretch(1);

    scroll_->setWidget(host);  // the previous content goes with its host
    maxHeight_ = c.stacked ? 480 : 400;
    // The extra 2 px are the outer layout's top and bottom margins. Side by side, content of 300
    // px gives 302, while 600 px stops at 400 and scrolls.
    setFixedHeight(std::min(host->sizeHint().height() + 2, maxHeight_));
    // Done last, once the new content and height are set; the bar clamps a value beyond its range.
    scroll_->verticalScrollBar()->setValue(scrolled);
}

// A popup is a window of its own, so move() needs screen coordinates. The height stays as the last
// rebuild() set it.
void CatalogueFilterDropdown::openUnder(QWidget* anchor, int width) {
    setFixedWidth(width);
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
}

}  // namespace tavrin::catalogue
