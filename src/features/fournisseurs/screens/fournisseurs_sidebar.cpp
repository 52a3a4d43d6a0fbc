/*
 * Builds the filter column as one disposable body widget, which refresh() throws away and
 * recreates from the screen's state. Each refresh reads the collapsed flag, the filter, the counts
 * and the chosen category through screen_ and turns them into sideEntry() buttons. Clicks change
 * nothing here: they call back into the screen, which holds that state. The width is handled apart
 * by animateTo(), so folding the column takes both calls, one for the width and one for the
 * contents.
 */
#include "features/fournisseurs/screens/fournisseurs_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"
#include "features/fournisseurs/screens/fournisseurs_views.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"

namespace tavrin::fournisseurs {

namespace {

const QColor kSideAccent(0x00, 0x66, 0x99);

// The button has no text of its own: icon, label and count are child labels in its layout, which a
// caller can extend. When replie is set only the icon is built. barre gives the category style,
// where a 4 pixel bar leads the chosen entry. The result has no parent until a layout adopts it.
QPushButton* sideEntry(const QString& name, const QString& icon, const QString& label, std::int64_t count,
                       QColor couleur, bool choisi, bool replie, bool barre) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(replie ? 0 : 10, 0, 8, 0);
    h->setSpacing(8);
    if (barre && choisi) {
        auto* bar = new QFrame;
        bar->setFixedWidth(4);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(couleur.name()));
        h->addWidget(bar);
    }
    auto* ic = new QLabel(icon);
    // Icon glyphs sit at 0xE000 and above and need the icon font; the category dot "●" is U+25CF,
    // below that limit, and keeps the ordinary font.
    if (icon.size() == 1 && icon.at(0).unicode() >= 0xE000) ic->setFont(AppTheme::iconFont(18));
    // The condition groups as (choisi || barre), so a category's dot keeps its colour at all
    // times, while a status icon stays grey until chosen.
    ic->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(choisi || barre ? couleur.name() : "#6B7280"));
    h->addWidget(ic, 0, replie ? Qt::AlignHCenter : Qt::AlignLeft);
    if (!replie) {
        auto* l = new QLabel(label);
        l->setObjectName("entryLabel");
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent; %2")
                             .arg(choisi ? couleur.name() : "#111827", choisi ? "font-weight: 600;" : ""));
        h->addWidget(l, 1);
        auto* n = new QLabel(QString::number(count));
        n->setObjectName("entryCount");
        n->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(choisi ? couleur.name() : "#6B7280"));
        h->addWidget(n);
    }
    // Alpha 28 out of 255 is about 11 percent. HexArgb below keeps it in the style sheet: #006699
    // becomes #1c006699, where a plain name() would drop the alpha.
    QColor teinte = couleur;
    teinte.setAlpha(28);
    b->setFixedHeight(38);
    // The selector carries the object name, so each entry's rule reaches that button alone. The
    // hover rule also wins over the tint of a chosen entry.
    b->setStyleSheet(QStringLiteral("QPushButton#%1 { text-align: left; border: none; border-radius: 8px; background: %2; }"
                                    "QPushButton#%1:hover { background: #F3F4F6; }")
                         .arg(name, choisi ? teinte.name(QColor::HexArgb) : QStringLiteral("transparent")));
    return b;
}

QLabel* sideSection(const QString& t) {
    auto* l = new QLabel(t);
    l->setStyleSheet("color: #9CA3AF; font-size: 11px; font-weight: 700; letter-spacing: 1px; padding: 8px 10px 4px 10px;");
    return l;
}

}  // namespace

FournisseursSidebar::FournisseursSidebar(FournisseursScreen* screen, QWidget* parent)
    : QFrame(parent), screen_(screen), width_(new QVariantAnimation(this)) {
    setObjectName("sidebar");
    setStyleSheet("QFrame#sidebar { background: white; border-right: 1px solid #E5E7EB; }");
    setFixedWidth(240);
    width_->setDuration(200);
    // not typed: an animation's value
    connect(width_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedWidth(v.toInt()); });
    // Must be installed before refresh(), which casts layout() back to this type and puts the body
    // in it.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Reads the screen at once, so its filter, statistics and lists must already be usable when
    // the sidebar is constructed.
    refresh();
}

// Starts from the current width rather than from 58 or 240, so reversing halfway does not jump:
// stopped at 150 while closing, it reopens from 150 to 240.
void FournisseursSidebar::animateTo(bool collapsed) {
    width_->stop();
    width_->setStartValue(width());
    width_->setEndValue(collapsed ? 58 : 240);
    width_->start();
}

void FournisseursSidebar::refresh() {
    auto* racine = static_cast<QVBoxLayout*>(layout());
    if (body_) {
        // Later: the tapped entry may be the one asking for this redraw.
        racine->removeWidget(body_);
        // Deletion waits for the event loop, so the old body is hidden and detached now; otherwise
        // it would linger under the sidebar beside its successor, with the same object names.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const bool replie = screen_->sidebarCollapsed();
    body_ = new QWidget;
    auto* v = new QVBoxLayout(body_);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(2);
    auto* haut = new QHBoxLayout;
    if (!replie) {
        auto* ic = new QLabel(AppTheme::iconText("tune"));
        ic->setFont(AppTheme::iconFont(18));
        ic->setStyleSheet("color: #006699;");
        haut->addWidget(ic);
        auto* t = new QLabel(QStringLiteral("Filtres"));
        t->setStyleSheet("font-weight: 600;");
        haut->addWidget(t, 1);
    }
    auto* chevron = new QToolButton;
    chevron->setObjectName("sidebarToggle");
    chevron->setAutoRaise(true);
    chevron->setIcon(AppTheme::icon(replie ? "chevron_right" : "chevron_left", QColor(0x6B, 0x72, 0x80), 20));
    connect(chevron, &QToolButton::clicked, this, [this] { screen_->setSidebarCollapsed(!screen_->sidebarCollapsed()); });
    haut->addWidget(chevron, 0, replie ? Qt::AlignHCenter : Qt::AlignRight);
    v->addLayout(haut);
    if (!replie) v->addWidget(sideSection(QStringLiteral("STATUT")));
    struct Statut {
        FournisseurFilter f;
        const char* nom;
        const char* icone;
        const char* label;
        const char* stat;
        QColor couleur;
    };
    // Each row ties a filter value to its look and to the key under which the screen's statistics
    // hold its count.
    const Statut statuts[] = {
        {FournisseurFilter::tous, "filterItem_tous", "business", "Tous", "total", kSideAccent},
        {FournisseurFilter::actifs, "filterItem_actifs", "check_circle_outline", "Actifs", "actifs", QColor(0x2E, 0x7D, 0x32)},
        {FournisseurFilter::inactifs, "filterItem_inactifs", "highlight_off", "Inactifs", "inactifs", QColor(0x75, 0x75, 0x75)},
    };
    for (const auto& s : statuts) {
        auto* b = sideEntry(s.nom, AppTheme::iconText(s.icone), s.label, screen_->stat(s.stat), s.couleur,
                            screen_->filter() == s.f, replie, false);
        // Copied because the lambda outlives the local table that s refers to.
        const FournisseurFilter f = s.f;
        connect(b, &QPushButton::clicked, this, [this, f] { screen_->setFilter(f); });
        v->addWidget(b);
    }
    // Categories exist only in the open form, so a collapsed refresh also skips the counting
    // below.
    if (!replie) {
        auto* regle = new QFrame;
        regle->setFrameShape(QFrame::HLine);
        regle->setStyleSheet("color: #E5E7EB;");
        v->addWidget(regle);
        auto* titre = new QHBoxLayout;
        titre->addWidget(sideSection(QStringLiteral("CATÉGORIES")), 1);
        auto* ajout = new QToolButton;
        ajout->setObjectName("sidebarAddCategorie");
        ajout->setAutoRaise(true);
        ajout->setIcon(AppTheme::icon("add", kSideAccent, 18));
        connect(ajout, &QToolButton::clicked, this, [this] { screen_->showAddCategorieDialog(); });
        titre->addWidget(ajout);
        v->addLayout(titre);
        auto* liste = new QWidget;
        auto* lv = new QVBoxLayout(liste);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(2);
        // An empty optional means that no category is chosen, which is what highlights the "all"
        // entry.
        const auto& sel = screen_->selectedCategorie();
        // Counts the whole list, including suppliers whose category id matches no entry: with 10
        // suppliers, 2 of them unmatched, this shows 10 while the entries below add up to 8.
        auto* toutes = sideEntry("categorieItem_all", AppTheme::iconText("category"), QStringLiteral("Toutes catégories"),
                                 static_cast<std::int64_t>(screen_->fournisseurs().size()), kSideAccent, !sel, false, true);
        connect(toutes, &QPushButton::clicked, this, [this] { screen_->selectCategorie(std::nullopt); });
        lv->addWidget(toutes);
        for (const auto& c : screen_->categories()) {
            std::int64_t n = 0;
            for (const auto& f : screen_->fournisseurs())
                if (f.categorieId == c.id) ++n;
            const QColor couleur = couleurCategorie(c);
            auto* b = sideEntry(QString::fromStdString("categorieItem_" + c.id), QStringLiteral("●"),
                                QString::fromStdString(c.nom), n, couleur, sel && *sel == c.id, false, true);
            // The click may come after the screen's category list has changed, so the id is
            // captured by value, not through c.
            const std::string id = c.id;
            connect(b, &QPushButton::clicked, this, [this, id] { screen_->selectCategorie(id); });
            // System categories get no menu button. For the others it sits inside the entry but
            // takes its own clicks, so opening the menu does not also select the category.
            if (!c.estSysteme) {
                auto* menu = new QToolButton;
                menu->setObjectName(QString::fromStdString("categorieMenu_" + c.id));
                menu->setAutoRaise(true);
                menu->setIcon(AppTheme::icon("more_vert", QColor(0x6B, 0x72, 0x80), 16));
                const CategorieFournisseurModel copie = c;
                connect(menu, &QToolButton::clicked, this, [this, menu, copie] {
                    screen_->openCategorieMenu(copie, menu->mapToGlobal(QPoint(0, menu->height())));
                });
                // The cast relies on sideEntry() having installed a QHBoxLayout; the button lands
                // after the count.
                static_cast<QHBoxLayout*>(b->layout())->addWidget(menu);
            }
            lv->addWidget(b);
        }
        lv->addStretch();
        auto* defil = new QScrollArea;
        defil->setFrameShape(QFrame::NoFrame);
        defil->setWidgetResizable(true);
        defil->setWidget(liste);
        v->addWidget(defil, 1);
    } else {
        // Takes the free height, so that the collapsed icons stay at the top.
        v->addStretch();
    }
    racine->addWidget(body_);
}

}  // namespace tavrin::fournisseurs
