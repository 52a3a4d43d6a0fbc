/*
 * Shows the projects as cards and keeps them in step with the store. load() reads projects and
 * statuses in the background into projets_ and statuts_, and redraw() then rebuilds the status
 * choices and the cards from those copies, so searching and filtering need no new read. Archiving
 * and deleting go through runWrite(), which reloads after success; the list is not edited in
 * place. Other pages are reached through the shared openers, which should be set before a screen
 * is constructed because some buttons are decided there. Callbacks that may come late hold a
 * QPointer and do nothing once the screen is gone.
 */
#include "features/projets/screens/projets_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/record_patch.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/projets/screens/projets_widgets.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {

namespace {

const QColor kPrsGrey(0x8A, 0x8A, 0x8A);

// A card that opens its project on a click outside its menu button.
class PrsCard : public QFrame {
public:
    // May stay unset, in which case a click on the card does nothing.
    std::function<void()> onTap;

protected:
    // Acts on release, and only inside the card: Qt sends the release to the widget that was
    // pressed, so dragging out before letting go cancels the tap. The menu button handles its own
    // clicks, so they do not open the project.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap) onTap();
        QFrame::mouseReleaseEvent(e);
    }
};

}  // namespace

// One set for the whole process. The constructor reads it once for the top menu and the creation
// buttons, whereas buildCard() reads it at each redraw, so an opener set late would appear on the
// cards but not at the top.
ProjetsScreenOpeners& ProjetsScreen::openers() {
    static ProjetsScreenOpeners o;
    return o;
}

// The first column with the id wins. A project whose column was removed still gets a readable
// badge: "statut_efface" without a match shows that very text in grey.
std::pair<QString, QColor> ProjetsScreen::statusLook(const std::vector<ProjetStatut>& statuts, const std::string& statutId) {
    for (const auto& s : statuts)
        if (s.id == statutId) return {QString::fromStdString(s.nom), QColor::fromRgba(s.couleur)};
    return {QString::fromStdString(statutId), kPrsGrey};
}

ProjetsScreen::ProjetsScreen(ProjetsService* store, QWidget* parent)
    : QWidget(parent),
      store_(store ? store : &ProjetsService::instance()),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      write_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("projetsScreen");
    // Without this attribute a QWidget subclass does not paint the background given by its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#projetsScreen { background: #F5F6F8; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(12);

    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Projets"));
    title->setObjectName("title");
    title->setStyleSheet("font-size: 20px; font-weight: 700;");
    bar->addWidget(title, 1);
    auto* menuButton = new QToolButton;
    menuButton->setObjectName("projetsMenu");
    menuButton->setIcon(AppTheme::icon("more_vert", QColor(0x37, 0x41, 0x51), 22));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet("QToolButton::menu-indicator { image: none; }");
    auto* menu = new QMenu(menuButton);
    QPointer<ProjetsScreen> self(this);
    if (openers().statuts)
        menu->addAction(QString::fromUtf8("Gérer les statuts"), this, [this, self] {
            // The cards show status names and colours, so closing that page reloads the list. The
            // guarded pointer matters because the callback is handed to another page and may be
            // called after this screen is destroyed.
            openers().statuts(this, [self] {
                if (self) self->load();
            });
        })->setObjectName("gererStatuts");
    // Nothing on a card depends on the teams, so closing that page needs no reload.
    if (openers().equipes)
        menu->addAction(QString::fromUtf8("Gérer les équipes"), this, [this] { openers().equipes(this, [] {}); })
            ->setObjectName("gererEquipes");
    menuButton->setMenu(menu);
    // With neither opener set the menu would open empty, so its button is hidden.
    menuButton->setVisible(!menu->actions().isEmpty());
    bar->addWidget(menuButton);
    auto* nouveau = new QPushButton(AppTheme::icon("add", Qt::white, 18), QStringLiteral("Nouveau"));
    nouveau->setObjectName("nouveauProjet");
    nouveau->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 8px 16px;"
                           " font-weight: 600; }");
    nouveau->setVisible(bool(openers().form));
    connect(nouveau, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    bar->addWidget(nouveau);
    root->addLayout(bar);

    auto* filters = new QHBoxLayout;
    searchField_ = new QLineEdit;
    searchField_->setObjectName("projetsSearch");
    searchField_->setPlaceholderText(QString::fromUtf8("Rechercher…"));
    searchField_->setClearButtonEnabled(true);
    searchField_->addAction(AppTheme::icon("search", QColor(0x6B, 0x72, 0x80), 18), QLineEdit::LeadingPosition);
    searchField_->setMinimumHeight(36);
    // Also fires when the text is set by code or cleared with the button, so search_ follows the
    // field in each case.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& t) {
        search_ = t;
        redraw();
    });
    filters->addWidget(searchField_, 1);
    statusBox_ = new QComboBox;
    statusBox_->setObjectName("projetsStatut");
    statusBox_->setPlaceholderText(QStringLiteral("Statut"));
    statusBox_->setMinimumWidth(180);
    // activated comes only from a choice by the user, so the index set by redraw() does not come
    // back here as a new filter.
    connect(statusBox_, &QComboBox::activated, this, [this](int i) {
        const QString id = statusBox_->itemData(i).toString();
        // "Tous" carries an empty id, which removes the filter.
        statusFilter_ = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
        redraw();
    });
    filters->addWidget(statusBox_);
    root->addLayout(filters);

    // The order in which pages are added is used by redraw(), which selects them by number: 0 for
    // loading, 1 for the cards, 2 for the empty page. A page inserted between them would shift
    // those numbers.
    body_ = new QStackedWidget;
    body_->addWidget(projetsLoadingPage("projetsLoading"));

    auto* scroll = new QScrollArea;
    scroll->setObjectName("projetsList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    // Lets the screen's own background show through; the viewport would otherwise fill itself with
    // the palette colour.
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setObjectName("projetsCards");
    list->setAutoFillBackground(false);
    list->setStyleSheet("#projetsCards { background: transparent; }");
    cards_ = new QVBoxLayout(list);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(8);
    scroll->setWidget(list);
    body_->addWidget(scroll);

    auto* empty = new QWidget;
    empty->setObjectName("projetsEmpty");
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* icon = new QLabel(AppTheme::iconText("folder_open"));
    icon->setFont(AppTheme::iconFont(56));
    icon->setStyleSheet("color: #9CA3AF;");
    icon->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    auto* none = new QLabel(QStringLiteral("Aucun projet"));
    none->setObjectName("emptyText");
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet("font-size: 16px; color: #6B7280;");
    ev->addWidget(none);
    auto* create = new QPushButton(QString::fromUtf8("Créer un projet"));
    create->setObjectName("creerProjet");
    create->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 8px 16px; }");
    create->setVisible(bool(openers().form));
    connect(create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    ev->addWidget(create, 0, Qt::AlignCenter);
    ev->addStretch();
    body_->addWidget(empty);
    root->addWidget(body_, 1);

    // These calls come last because redraw() uses statusBox_, cards_ and body_ without checking
    // them.
    redraw();
    load();
}

// Defined here because the header only declares LatestLoad, and unique_ptr needs the complete type
// to delete it.
ProjetsScreen::~ProjetsScreen() = default;

// Replaces the cards with the loading page until the read ends. The filters are kept and apply to
// the new data.
void ProjetsScreen::load() {
    loading_ = true;
    redraw();
    // The background step gets the store pointer by copy, so it does not have to reach through the
    // screen, which may be destroyed meanwhile.
    ProjetsService* store = store_;
    QPointer<ProjetsScreen> self(this);
    load_->start(
        [store, self]() -> std::function<void()> {
            // Shared pointers keep the returned function copyable, as std::function requires, and
            // spare copying both lists. Their contents are moved out when it is applied, so it is
            // meant to run once.
            auto projets = std::make_shared<std::vector<Projet>>(store->getProjets());
            auto statuts = std::make_shared<std::vector<ProjetStatut>>(store->getStatuts());
            return [self, projets, statuts] {
                if (!self) return;
                // Both lists are replaced together before the redraw, so cards are not drawn with
                // statuses from an earlier read.
                self->projets_ = std::move(*projets);
                self->statuts_ = std::move(*statuts);
                self->loading_ = false;
                self->redraw();
            };
        },
        [self](const QString& error) {
            // The list shows what it had, and says why it has nothing newer.
            if (!self) return;
            // Cleared on failure too; otherwise redraw() would stay on the loading page and hide
            // the projects already held.
            self->loading_ = false;
            self->redraw();
            showError(self, error);
        });
}

// Goes through the field, whose signal updates search_ and redraws, so the visible text and the
// filter cannot differ. Setting the text it already has does nothing.
void ProjetsScreen::setSearch(const QString& text) { searchField_->setText(text); }

// Sets the filter directly, and redraw() then moves the drop-down to match. An id that is not
// among the loaded statuses still filters, but the box shows no choice.
void ProjetsScreen::setStatusFilter(const std::optional<std::string>& statutId) {
    statusFilter_ = statutId;
    redraw();
}

// A project must pass both filters. The search ignores case and outer spaces: " CAISSE " finds
// "Caisse centrale". The text may be in the name or the description, and a project without a
// description is judged by its name alone.
std::vector<Projet> ProjetsScreen::filtered() const {
    std::vector<Projet> out;
    const QString q = search_.trimmed().toLower();
    for (const Projet& p : projets_) {
        if (statusFilter_ && p.statutId != *statusFilter_) continue;
        if (!q.isEmpty()) {
            const bool inName = QString::fromStdString(p.nom).toLower().contains(q);
            const bool inDescription = p.description && QString::fromStdString(*p.description).toLower().contains(q);
            if (!inName && !inDescription) continue;
        }
        out.push_back(p);
    }
    // Swapping the operands puts the latest change first. The stable sort keeps projects with the
    // same time in the store's order, so they do not change places between redraws.
    std::stable_sort(out.begin(), out.end(), [](const Projet& a, const Projet& b) { return b.updatedAt.isBefore(a.updatedAt); });
    return out;
}

// Rebuilds everything from the members, so it can be called after any change to them.
void ProjetsScreen::redraw() {
    // The status choices follow the loaded columns; the choice stays.
    statusBox_->blockSignals(true);
    statusBox_->clear();
    statusBox_->addItem(QStringLiteral("Tous"), QString());
    for (const auto& s : statuts_) statusBox_->addItem(projetsDisc(QColor::fromRgba(s.couleur)), QString::fromStdString(s.nom), QString::fromStdString(s.id));
    // Index -1 shows the placeholder "Statut". That is the look without a filter, so choosing
    // "Tous" ends there too, and also the look for a filter whose status no longer exists.
    const int at = statusFilter_ ? statusBox_->findData(QString::fromStdString(*statusFilter_)) : -1;
    statusBox_->setCurrentIndex(at);
    statusBox_->blockSignals(false);

    // The layout also holds the final stretch, which has no widget; for it only the item is
    // deleted. takeAt() hands over ownership, so each item must be deleted here.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Deletion waits for the event loop, so a redraw reached from a card's own click or
            // menu does not destroy the card while its handler is running.
            w->deleteLater();
        }
        delete item;
    }
    // Tested after the old cards are gone, so none of them can be clicked while a read is in
    // progress.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    const auto visible = filtered();
    // Also reached when projects exist but none passes the filters.
    if (visible.empty()) {
        body_->setCurrentIndex(2);
        return;
    }
    for (const Projet& p : visible) cards_->addWidget(buildCard(p));
    // Takes the spare height, so a few cards stay at the top at their natural size.
    cards_->addStretch();
    body_->setCurrentIndex(1);
}

// The card is created without a parent and gets one when redraw() adds it to the layout. Its
// actions capture the project by value, because the list it comes from is gone once redraw()
// returns.
QWidget* ProjetsScreen::buildCard(const Projet& p) {
    auto* card = new PrsCard;
    card->setObjectName("projetCard");
    card->setProperty("projetId", QString::fromStdString(p.id));
    card->setStyleSheet("#projetCard { background: white; border: 1px solid #E5E7EB; border-radius: 10px; }"
                        " QLabel { background: transparent; border: none; }");
    card->setCursor(Qt::PointingHandCursor);
    // Without a detail opener the card stays inert.
    if (openers().detail) card->onTap = [this, p] { openDetail(p); };
    const auto [statusName, colour] = statusLook(statuts_, p.statutId);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(0, 0, 8, 0);
    auto* strip = new QFrame;
    strip->setFixedWidth(5);
    strip->setStyleSheet(QStringLiteral("background: %1; border: none; border-top-left-radius: 10px; border-bottom-left-radius: 10px;")
                             .arg(colour.name()));
    h->addWidget(strip);
    auto* col = new QVBoxLayout;
    col->setContentsMargins(10, 10, 6, 10);
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* name = new QLabel(QString::fromStdString(p.nom));
    name->setObjectName("projetNom");
    name->setStyleSheet("font-size: 15px; font-weight: 600;");
    top->addWidget(name);
    auto* badge = new QLabel(statusName);
    badge->setObjectName("projetStatut");
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // The tint is written with its alpha, which plain name() would drop, turning the pale
    // background into the full colour of the text.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: 11px;")
                             .arg(colour.name(), tint.name(QColor::HexArgb)));
    badge->setProperty("couleur", colour.name());
    top->addWidget(badge);
    top->addStretch();
    col->addLayout(top);
    if (p.description && !p.description->empty()) {
        auto* d = new QLabel;
        d->setObjectName("projetDescription");
        d->setStyleSheet("color: #6B7280;");
        // Cut to 700 pixels whatever the window's width. The text is set after the label exists
        // because the label's own font metrics are used to measure it.
        d->setText(d->fontMetrics().elidedText(QString::fromStdString(*p.description), Qt::ElideRight, 700));
        col->addWidget(d);
    }
    // The start date decides whether there is a date line; the end date is only added to it. The
    // archive mark joins this line when there is one and otherwise gets its own.
    if (p.dateDebut) {
        auto* line = new QHBoxLayout;
        auto* cal = new QLabel(AppTheme::iconText("calendar_today"));
        cal->setFont(AppTheme::iconFont(14));
        cal->setStyleSheet("color: #6B7280;");
        line->addWidget(cal);
        QString dates = projetsDayText(*p.dateDebut);
        if (p.dateFin) dates += QString::fromUtf8(" → ") + projetsDayText(*p.dateFin);
        auto* dl = new QLabel(dates);
        dl->setObjectName("projetDates");
        dl->setStyleSheet("color: #6B7280; font-size: 12px;");
        line->addWidget(dl);
        if (!p.actif) {
            auto* arch = new QLabel(QString::fromUtf8("Archivé"));
            arch->setObjectName("projetArchive");
            arch->setStyleSheet("color: #B45309; font-size: 12px; font-weight: 600;");
            line->addWidget(arch);
        }
        line->addStretch();
        col->addLayout(line);
    } else if (!p.actif) {
        auto* arch = new QLabel(QString::fromUtf8("Archivé"));
        arch->setObjectName("projetArchive");
        arch->setStyleSheet("color: #B45309; font-size: 12px; font-weight: 600;");
        col->addWidget(arch);
    }
    h->addLayout(col, 1);
    auto* more = new QToolButton;
    more->setObjectName("projetMenu");
    more->setIcon(AppTheme::icon("more_vert", QColor(0x6B, 0x72, 0x80), 20));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet("QToolButton::menu-indicator { image: none; }");
    // Owned by the button, so it goes away with the card.
    auto* menu = new QMenu(more);
    if (openers().form) menu->addAction(QStringLiteral("Modifier"), this, [this, p] { openForm(p); })->setObjectName("modifier");
    // The label names what the click will do, so an active project offers "Archiver" and an
    // archived one "Désarchiver".
    menu->addAction(p.actif ? QStringLiteral("Archiver") : QString::fromUtf8("Désarchiver"), this, [this, p] { toggleArchive(p); })
        ->setObjectName("archiver");
    menu->addAction(AppTheme::icon("delete", QColor(0xC4, 0x2B, 0x1C), 18), QStringLiteral("Supprimer"), this,
                    [this, p] { askDelete(p); })
        ->setObjectName("supprimer");
    more->setMenu(menu);
    h->addWidget(more, 0, Qt::AlignTop);
    return card;
}

// Passes only the id, so the detail page does not receive the list's possibly older copy. The list
// reloads whenever that page closes, as its callback does not say whether anything changed.
void ProjetsScreen::openDetail(const Projet& p) {
    if (!openers().detail) return;
    QPointer<ProjetsScreen> self(this);
    openers().detail(this, p.id, [self] {
        if (self) self->load();
    });
}

// An empty project means a new one. The form gets the statuses held by the list, so one opened
// before the first load ends is offered none. The list reloads only after a save.
void ProjetsScreen::openForm(const std::optional<Projet>& p) {
    if (!openers().form) return;
    QPointer<ProjetsScreen> self(this);
    openers().form(this, p, statuts_, [self](bool saved) {
        if (self && saved) self->load();
    });
}

// Shared by archiving and deleting. Success reloads the list; failure shows the error and leaves
// the cards as they were, which is still right because they were not changed in advance.
void ProjetsScreen::runWrite(std::function<void()> write) {
    QPointer<ProjetsScreen> self(this);
    write_->start(
        [write = std::move(write), self]() -> std::function<void()> {
            write();
            // The returned step runs after the write has succeeded, so the reload reads the new
            // state.
            return [self] {
                if (self) self->load();
            };
        },
        [self](const QString& error) {
            // The error is dropped when the screen is gone, as there is nowhere left to show it.
            if (self) showError(self, error);
        });
}

void ProjetsScreen::toggleArchive(const Projet& p) {
    ProjetsService* store = store_;
    // The two copies differ in one field: an active project gives a base with actif true and a
    // changed copy with false. Their difference is the patch, so a name changed in the store since
    // the last load is kept.
    const Projet changed = p.copyWith({.actif = !p.actif});
    // Only the archive flag changes: the list's copy may be older than the stored project.
    runWrite([store, base = p, changed] {
        // A new session for each toggle, so nothing remembered from an earlier attempt affects
        // this one.
        RecordPatchSession unique;
        store->modifierProjet(base, changed, unique);
    });
}

// Returns while the dialog is still open, so nothing has been deleted yet when the caller gets the
// pointer. Only the id is kept for the deletion; the name serves the question alone.
QDialog* ProjetsScreen::askDelete(const Projet& p) {
    ProjetsService* store = store_;
    const std::string id = p.id;
    QPointer<ProjetsScreen> self(this);
    return projetsConfirmDelete(this, QStringLiteral("Supprimer le projet"),
                                QStringLiteral("Supprimer \"") + QString::fromStdString(p.nom) +
                                    QString::fromUtf8("\" et toutes ses tâches ?"),
                                [self, store, id] {
                                    // The deletion starts only if the screen still exists, since
                                    // runWrite() belongs to it and reports through it.
                                    if (self) self->runWrite([store, id] { store->deleteProjet(id); });
                                });
}

}  // namespace tavrin::projets
