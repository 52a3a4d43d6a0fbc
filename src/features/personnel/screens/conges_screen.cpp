/*
 * Shows staff leaves as cards under counters and filters, and lets the user add, edit, notify,
 * cancel or delete them. A load fills the two services, then hands copies of their lists to the
 * screen, and redraw() filters those copies and builds the cards again. After a successful write
 * the screen loads again instead of patching a card. Callbacks can run after the screen is gone,
 * so they reach it through a QPointer and check it before use.
 */
#include "features/personnel/screens/conges_screen.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_card.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/widgets/conge_labels.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_confirm_dialog.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/text.h"

namespace tavrin::personnel {

// Returns the leaves that pass the filters, latest creation first, and leaves its input untouched.
// With afficherAnnules off only the status actif passes, so leaves with the status termine are
// hidden along with the cancelled ones.
std::vector<Conge> congesFiltered(const std::vector<Conge>& all, const std::vector<Personnel>& personnel,
                                  const CongeFilters& filters) {
    // Folded once here, and the names are folded the same way in the loop, so that case plays no
    // part in the match.
    const std::string query = text::foldCase(filters.search);
    std::vector<Conge> out;
    for (const auto& c : all) {
        if (!filters.afficherAnnules && c.statut != StatutConge::actif) continue;
        if (filters.type && c.type != *filters.type) continue;
        if (!filters.search.empty()) {
            auto p = std::find_if(personnel.begin(), personnel.end(), [&](const Personnel& m) { return m.id == c.personnelId; });
            // A leave whose staff member is not in the list has no name to match, so it drops out
            // while a search is typed and comes back when the field is empty.
            if (p == personnel.end() || text::foldCase(p->fullName()).find(query) == std::string::npos) continue;
        }
        out.push_back(c);
    }
    // Stable, so leaves created at the same instant keep the order they were loaded in and do not
    // swap places between redraws.
    std::stable_sort(out.begin(), out.end(),
                     [](const Conge& a, const Conge& b) { return a.dateCreation.isAfter(b.dateCreation); });
    return out;
}

namespace {

constexpr QRgb kCongesTotal = 0xFFD83B01;

// icon points at a string literal, so a badge can be copied and returned by value with nothing to
// free.
struct CongesBadge {
    QString text;
    const char* icon;
    QRgb colour;
};

// The stored status is tested before the dates: a cancelled leave reads "Annulé" even if its
// period includes today. What remains at the end is active but not estEnCours(), and reads
// "Planifié".
CongesBadge congesBadgeOf(const Conge& c) {
    if (c.statut == StatutConge::annule) return {QStringLiteral("Annulé"), "block", palette::gris};
    if (c.statut == StatutConge::termine) return {QStringLiteral("Terminé"), "history", palette::grisFonce};
    if (c.estEnCours()) return {QStringLiteral("En cours"), "beach_access", palette::actif};
    return {QStringLiteral("Planifié"), "event_available", palette::accent};
}

// Adds a tile to the row and returns only its number label, which redraw() fills in later. The
// tile has no parent yet; it gets one when the row's layout joins the page, and the label is then
// owned through the tile.
QLabel* congesCounter(QHBoxLayout* row, const char* icon, QRgb colour, const QString& caption, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("congesCounter"));
    QColor tint = QColor::fromRgba(colour);
    tint.setAlphaF(0.1f);
    // The selector names this frame because QLabel is itself a QFrame: a plain QFrame rule would
    // also style the labels inside. HexArgb keeps the transparency, which the default colour name
    // leaves out.
    f->setStyleSheet(QStringLiteral("QFrame#congesCounter { background: %1; border-radius: 10px; }").arg(tint.name(QColor::HexArgb)));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(2);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(22));
    i->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(personnelCss(colour)));
    v->addWidget(i, 0, Qt::AlignHCenter);
    auto* n = new QLabel(QStringLiteral("0"));
    n->setObjectName(name);
    n->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: 700; background: transparent;").arg(personnelCss(colour)));
    v->addWidget(n, 0, Qt::AlignHCenter);
    auto* l = new QLabel(caption);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(personnelCss(colour)));
    v->addWidget(l, 0, Qt::AlignHCenter);
    row->addWidget(f, 1);
    return n;
}

// Returned without a parent; the card layout it is added to takes it over.
QWidget* congesColumn(const QString& caption, const QString& value, const char* name) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* c = new QLabel(caption);
    c->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris)));
    v->addWidget(c);
    auto* l = new QLabel(value);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(l);
    return w;
}

}  // namespace

// Builds the widgets once and starts the first load. redraw() uses the counters, both stacks, the
// list and the floating button without checking them, so it may run only after all of them have
// been created. The services begin with empty lists.
CongesScreen::CongesScreen(PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      service_(std::make_unique<CongeService>(std::vector<Conge>{}, services_.db())),
      personnel_(std::make_unique<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    QVBoxLayout* racine = nullptr;
    QHBoxLayout* bh = personnelAppBar(this, "congesScreen", "congesAppBar",
                                      QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px 8px; }"),
                                      QMargins(16, 10, 16, 10), &racine);
    auto* titre = new QLabel(QStringLiteral("Gestion des Congés"));
    titre->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bh->addWidget(titre, 1);
    bh->addWidget(personnelRefreshAction(this, [this] { loadData(false); }));

    page_ = new QStackedWidget;
    // Index 0 is the loading page and index 1 the content, the numbers redraw() uses; the order of
    // the two addWidget() calls must stay.
    page_->addWidget(personnelLoadingPage(QStringLiteral("congesLoading")));

    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 12, 16, 0);
    v->setSpacing(12);
    auto* compteurs = new QHBoxLayout;
    compteurs->setSpacing(12);
    enCours_ = congesCounter(compteurs, "beach_access", palette::actif, QStringLiteral("En cours"), "countEnCours");
    planifies_ = congesCounter(compteurs, "event_available", palette::accent, QStringLiteral("Planifiés"), "countPlanifies");
    termines_ = congesCounter(compteurs, "history", palette::grisFonce, QStringLiteral("Terminés"), "countTermines");
    total_ = congesCounter(compteurs, "calendar_month", kCongesTotal, QStringLiteral("Total"), "countTotal");
    v->addLayout(compteurs);

    auto* filtres = new QHBoxLayout;
    searchField_ = new LumoTextField({.hint = QStringLiteral("Rechercher par employé..."),
                                      .prefixIcon = "search",
                                      .onChanged = [this](const QString& t) {
                                          filters_.search = t.toStdString();
                                          redraw();
                                      }});
    searchField_->setObjectName(QStringLiteral("congesSearch"));
    filtres->addWidget(searchField_, 2);
    typeBox_ = new QComboBox;
    typeBox_->setObjectName(QStringLiteral("congesTypeFilter"));
    typeBox_->setPlaceholderText(QStringLiteral("Type de congé"));
    // -1 stands for "no type filter". The handler below treats a negative value that way, so the
    // values of TypeConge must not be negative.
    typeBox_->addItem(QStringLiteral("Tous les types"), -1);
    for (TypeConge t : kCongeTypes) typeBox_->addItem(congeTypeLabel(t), static_cast<int>(t));
    // No selection, so the placeholder shows until a choice is made. Choosing "Tous les types"
    // later selects item 0, with the same effect on the filter.
    typeBox_->setCurrentIndex(-1);
    // activated is emitted for a choice made by the user and not for setCurrentIndex(), so
    // setTypeFilter() can move the box without calling itself again.
    connect(typeBox_, &QComboBox::activated, this, [this](int i) {
        // not typed: a list item's own type
        const int t = typeBox_->itemData(i).toInt();
        setTypeFilter(t < 0 ? std::nullopt : std::optional<TypeConge>(static_cast<TypeConge>(t)));
    });
    filtres->addWidget(typeBox_, 1);
    annulesChip_ = new QPushButton(QStringLiteral("Afficher annulés"));
    annulesChip_->setObjectName(QStringLiteral("congesAfficherAnnules"));
    annulesChip_->setCheckable(true);
    QColor choisi = QColor::fromRgba(palette::accent);
    choisi.setAlphaF(0.2f);
    annulesChip_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #D0D0D0; border-radius: 14px; padding: 4px 12px;"
                                               " background: white; color: #333333; min-width: 120px; } QPushButton:checked { background: %1; }")
                                    .arg(choisi.name(QColor::HexArgb)));
    // toggled is also emitted when code checks the button, hence the comparison in
    // setAfficherAnnules().
    connect(annulesChip_, &QPushButton::toggled, this, [this](bool on) { setAfficherAnnules(on); });
    filtres->addWidget(annulesChip_);
    v->addLayout(filtres);

    body_ = new QStackedWidget;
    auto* vide = new QWidget;
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    auto* vi = new QLabel(AppTheme::iconText("beach_access"));
    vi->setFont(AppTheme::iconFont(72));
    vi->setStyleSheet(QStringLiteral("color: #C8C8C8;"));
    vv->addWidget(vi, 0, Qt::AlignHCenter);
    auto* vt = new QLabel(QStringLiteral("Aucun congé trouvé"));
    vt->setObjectName(QStringLiteral("congesEmpty"));
    vt->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(personnelCss(palette::gris)));
    vv->addWidget(vt, 0, Qt::AlignHCenter);
    vv->addStretch();
    // Index 0 is the empty message and index 1 the list, as redraw() expects.
    body_->addWidget(vide);
    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("congesList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    body_->addWidget(list_);
    v->addWidget(body_, 1);
    page_->addWidget(contenu);
    racine->addWidget(page_, 1);

    // A child of the screen outside any layout, so that it floats over the list; placeFab()
    // therefore has to position it.
    fab_ = new QPushButton(QStringLiteral("Nouveau congé"), this);
    fab_->setObjectName(QStringLiteral("addCongeFab"));
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 24px; padding: 12px 20px;"
                                       " font-weight: 600; }")
                            .arg(personnelCss(palette::accent)));
    connect(fab_, &QPushButton::clicked, this, [this] { showAddDialog(); });

    // Loads silently, so a refresh coming from elsewhere leaves the cards in view instead of
    // switching to the loading page.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(true); });
    redraw();
    loadData(false);
}

CongesScreen::~CongesScreen() = default;

// Reloads leaves and staff. When not silent, the loading page replaces the content until the
// result arrives; when silent, the current cards stay until then.
void CongesScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        redraw();
    }
    // Shared with the load: it may end after the screen closed.
    auto conges = service_;
    auto staff = personnel_;
    // Tested only in the closure returned below, not during the load itself, which works on the
    // services alone.
    QPointer<CongesScreen> moi(this);
    // Both loads absorb their failures: an empty list then shows.
    load_->start([conges, staff, moi]() -> std::function<void()> {
        conges->loadConges();
        staff->loadPersonnel();
        // The lists are captured by value, so the screen receives its own snapshot. mutable is
        // needed because the captured lists are then moved out; without it the moves would copy.
        return [moi, list = conges->conges(), people = staff->personnel()]() mutable {
            if (!moi) return;
            moi->conges_ = std::move(list);
            moi->staff_ = std::move(people);
            // Has to come before redraw(), which otherwise shows the loading page again and
            // returns before building the cards.
            moi->loading_ = false;
            moi->redraw();
        };
    });
}

// Stores the filter itself as well as filling the field, so the result does not depend on the
// field reporting a text set by code. The comparison avoids rewriting a text that is already
// there.
void CongesScreen::setSearch(const QString& text) {
    if (searchField_->text() != text) searchField_->setText(text);
    filters_.search = text.toStdString();
    redraw();
}

void CongesScreen::setTypeFilter(std::optional<TypeConge> type) {
    filters_.type = type;
    // Keeps the box in step when the filter is set by code: no type selects item 0, "Tous les
    // types". A type missing from kCongeTypes would give -1, which shows the placeholder.
    typeBox_->setCurrentIndex(type ? typeBox_->findData(static_cast<int>(*type)) : 0);
    redraw();
}

void CongesScreen::setAfficherAnnules(bool on) {
    filters_.afficherAnnules = on;
    // setChecked() emits toggled, which calls this method again; by then the button already has
    // the value, so the second call goes no deeper.
    if (annulesChip_->isChecked() != on) annulesChip_->setChecked(on);
    redraw();
}

// Returns a copy, so the caller's value stays usable when a load replaces staff_. Empty when no
// staff member has this identifier.
std::optional<Personnel> CongesScreen::member(std::int64_t id) const {
    for (const auto& p : staff_)
        if (p.id == id) return p;
    return std::nullopt;
}

// Brings the widgets in line with the loaded data and the filters. It is called after each change
// to either, and rebuilds the cards from scratch.
void CongesScreen::redraw() {
    page_->setCurrentIndex(loading_ ? 0 : 1);
    // The counters count what was loaded, whatever the filters.
    enCours_->setText(QString::number(service_->congesEnCours()));
    planifies_->setText(QString::number(service_->congesPlanifies()));
    termines_->setText(QString::number(service_->congesTermines()));
    total_->setText(QString::number(service_->totalConges()));
    shown_ = congesFiltered(conges_, staff_, filters_);
    placeFab();
    // The cards are left alone during a visible load; the load's closure resets loading_ and calls
    // redraw() again.
    if (loading_) return;
    if (shown_.empty()) {
        body_->setCurrentIndex(0);
        return;
    }
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    // The 80 pixels at the bottom leave room to scroll the last card up from under the floating
    // button.
    v->setContentsMargins(0, 0, 0, 80);
    v->setSpacing(10);
    for (const auto& c : shown_) v->addWidget(buildCard(c));
    v->addStretch();
    // setWidget() deletes the widget it held before, and the old cards and their menus with it, so
    // no pointer to a card may be kept across a redraw.
    list_->setWidget(contenu);
    body_->setCurrentIndex(1);
}

// Builds one card from the leave and its staff member. The member may be unknown, in which case
// the head receives an empty optional and the rest of the card is built as usual.
QWidget* CongesScreen::buildCard(const Conge& c) {
    const auto p = member(c.personnelId);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("congeCard_%1").arg(c.id));
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    QHBoxLayout* tete = personnelCardHead(p, QStringLiteral("conge"));
    const CongesBadge b = congesBadgeOf(c);
    auto* badge = new LumoBadge(b.text, {.color = QColor::fromRgba(b.colour), .icon = b.icon});
    badge->setObjectName(QStringLiteral("congeBadge"));
    tete->addWidget(badge);
    // Only active leaves get the menu: a cancelled or ended one offers no edit, notice,
    // cancellation or deletion here.
    if (c.statut == StatutConge::actif) {
        auto* menuButton = new QToolButton;
        menuButton->setObjectName(QStringLiteral("congeMenu"));
        menuButton->setIcon(AppTheme::icon("more_vert", QColor::fromRgba(palette::gris), 20));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
        auto* menu = new QMenu(menuButton);
        QPointer<CongesScreen> moi(this);
        // Adds one menu entry. The actions passed in capture the bare screen pointer, so the
        // wrapper tests moi before running them.
        auto entry = [&](const char* name, const char* icon, QRgb colour, const QString& label, std::function<void()> run) {
            QAction* a = menu->addAction(AppTheme::icon(icon, QColor::fromRgba(colour), 18), label);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [moi, run] {
                if (moi) run();
            });
        };
        // The leave or its identifier is captured by value: c refers to an element of shown_,
        // which the next redraw replaces.
        entry("edit", "edit", palette::texte, QStringLiteral("Modifier"), [this, c] { showEditDialog(c); });
        entry("notify", "notifications", palette::texte, QStringLiteral("Notifier"), [this, c] { notify(c); });
        entry("cancel", "cancel", 0xFFD83B01, QStringLiteral("Annuler"), [this, id = c.id] { cancelConge(id); });
        entry("delete", "delete", palette::rouge, QStringLiteral("Supprimer"), [this, id = c.id] { deleteConge(id); });
        menuButton->setMenu(menu);
        tete->addWidget(menuButton);
    }
    v->addLayout(tete);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
    v->addWidget(trait);
    auto* colonnes = new QHBoxLayout;
    colonnes->addWidget(congesColumn(QStringLiteral("Type"), congeTypeLabel(c.type), "congeType"), 1);
    colonnes->addWidget(congesColumn(QStringLiteral("Période"),
                                     congeDayMonthText(c.dateDebut) + QStringLiteral(" → ") + congeDateText(c.dateFin),
                                     "congePeriode"),
                        1);
    colonnes->addWidget(congesColumn(QStringLiteral("Durée"),
                                     QString::number(c.nombreJours(), 'f', 0) + QStringLiteral(" jour(s)"), "congeDuree"),
                        1);
    v->addLayout(colonnes);
    // An absent reason and an empty one are treated alike, so no empty box appears.
    if (c.motif && !c.motif->empty()) {
        auto* boite = new QFrame;
        boite->setObjectName(QStringLiteral("congeMotifBox"));
        boite->setStyleSheet(QStringLiteral("QFrame#congeMotifBox { background: #F3F3F3; border-radius: 6px; }"));
        auto* h = new QHBoxLayout(boite);
        auto* i = new QLabel(AppTheme::iconText("comment"));
        i->setFont(AppTheme::iconFont(16));
        i->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
        h->addWidget(i);
        auto* m = new QLabel(QString::fromStdString(*c.motif));
        m->setObjectName(QStringLiteral("congeMotif"));
        m->setWordWrap(true);
        m->setStyleSheet(QStringLiteral("font-style: italic; color: %1;").arg(personnelCss(palette::texte)));
        h->addWidget(m, 1);
        v->addWidget(boite);
    }
    if (c.notificationEnvoyee) {
        // Only the exact text "email" selects the email icon and wording; any other channel, or
        // none, is shown as WhatsApp.
        const bool email = c.notificationChannel == std::optional<std::string>("email");
        auto* boite = new QFrame;
        boite->setObjectName(QStringLiteral("congeNoticeBox"));
        QColor vert = QColor::fromRgba(palette::actif);
        vert.setAlphaF(0.1f);
        boite->setStyleSheet(QStringLiteral("QFrame#congeNoticeBox { background: %1; border-radius: 6px; }").arg(vert.name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(boite);
        auto* i = new QLabel(AppTheme::iconText(email ? "email" : "chat"));
        i->setFont(AppTheme::iconFont(16));
        i->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::actif)));
        h->addWidget(i);
        // The notice time is converted to local time before it is formatted; when there is none,
        // an empty text takes its place.
        auto* t = new QLabel(QStringLiteral("Notifié par ") + (email ? QStringLiteral("Email") : QStringLiteral("WhatsApp")) +
                             QStringLiteral(" le ") +
                             (c.notificationDate ? congeDateTimeText(c.notificationDate->toLocal()) : QString()));
        t->setObjectName(QStringLiteral("congeNotice"));
        t->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::actif)));
        h->addWidget(t, 1);
        v->addWidget(boite);
    }
    auto* card = new LumoCard(inner);
    card->setObjectName(QStringLiteral("congeCard"));
    // Stored as qlonglong, so the full 64-bit identifier can be read back from the card's
    // property.
    card->setProperty("congeId", QVariant::fromValue<qlonglong>(c.id));
    return card;
}

// Opens the dialog and returns at once. The pointer is valid only until the dialog closes, because
// WA_DeleteOnClose then deletes it.
AddEditCongeDialog* CongesScreen::showAddDialog() {
    QPointer<CongesScreen> moi(this);
    // Shared by the save callback, which puts the created leave here, and the accepted handler,
    // which reads it; both run after this function has returned, so a local variable would not do.
    auto stored = std::make_shared<std::optional<Conge>>();
    auto* dialog = new AddEditCongeDialog(
        std::nullopt, staff_,
        // One identifier and key for the dialog's presses, until one goes through.
        [service = service_, stored, creation = std::make_shared<CreationEnAttente>()](const Conge& c) {
            *stored = service->addConge(c, *creation);
        },
        pickDate_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [moi, stored] {
        // Accepted without a leave: the first press's values were stored.
        if (!moi) return;
        moi->loadData(false);
        if (!*stored) return;
        // The notice is offered for the leave that addConge() returned, not for the values typed.
        // If its staff member is not in the loaded list, no notice is offered.
        if (auto p = moi->member((*stored)->personnelId)) moi->runNotice(*p, **stored);
    });
    dialog->open();
    return dialog;
}

AddEditCongeDialog* CongesScreen::showEditDialog(const Conge& c) {
    QPointer<CongesScreen> moi(this);
    // One key for the dialog's saves: a press again after a lost answer
    // (even with a field corrected) applies once; closing it ends the action.
    auto action = std::make_shared<LanActionEnAttente>();
    auto* dialog = new AddEditCongeDialog(
        c, staff_,
        [service = service_, action, base = c](const Conge& built) {
            action->executer({"conge/" + std::to_string(base.id)}, [&] { service->modifierConge(base, built); });
        },
        pickDate_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [moi] {
        if (moi) moi->loadData(false);
    });
    dialog->open();
    return dialog;
}

void CongesScreen::notify(const Conge& c) {
    // Does nothing when the staff member is not in the loaded list.
    if (auto p = member(c.personnelId)) runNotice(*p, c);
}

// Hands the member and the leave to notice_, then records the channel it reports. Without a
// notice_ function nothing happens, and without a channel in the answer the leave is not marked.
void CongesScreen::runNotice(const Personnel& p, const Conge& c) {
    if (!notice_) return;
    QPointer<CongesScreen> moi(this);
    // Only the identifier is kept for the answer, which may come after c has ceased to exist.
    notice_(this, p, c, [moi, id = c.id](std::optional<std::string> channel) {
        if (!moi || !channel) return;
        personnelRunWrite(
            moi,
            [service = moi->service_, actions = moi->actions_, id, canal = *channel] {
                actions->executer("conge/" + std::to_string(id) + "/notification", canal,
                                  [&] { service->marquerNotificationEnvoyee(id, canal); });
            },
            [moi] {
                if (moi) moi->loadData(false);
            },
            [moi](const QString& e) {
                if (moi) showError(moi, e);
            });
    });
}

// Asks before running an action: run is called only on the confirming button, and its result is
// not used. The refusing label is fixed at "Non", which keeps it distinct from a confirming label
// such as "Annuler le congé".
QWidget* CongesScreen::confirm(const QString& title, const QString& text, const QString& ok, std::function<bool()> run) {
    return personnelConfirm(this, {.objectName = QStringLiteral("congeConfirm"),
                                   .title = title,
                                   .text = text,
                                   .cancelLabel = QStringLiteral("Non"),
                                   .okLabel = ok,
                                   .onYes = [run = std::move(run)] { run(); }});
}

// Returns the question; the leave is changed only after a yes. For leave 12 the action is
// "conge/12/annuler", a different name from the edit's "conge/12", so the two are not taken for
// the same action.
QWidget* CongesScreen::cancelConge(std::int64_t id) {
    QPointer<CongesScreen> moi(this);
    return confirm(QStringLiteral("Annuler ce congé ?"), QStringLiteral("Cette action marquera le congé comme annulé."),
                   QStringLiteral("Annuler le congé"), [moi, id] {
                       // The screen may have closed while the question was open; then nothing is
                       // written.
                       if (!moi) return false;
                       personnelRunWrite(
                           moi,
                           [service = moi->service_, actions = moi->actions_, id] {
                               actions->executer("conge/" + std::to_string(id) + "/annuler", {},
                                                 [&] { service->annulerConge(id); });
                           },
                           [moi] {
                               if (!moi) return;
                               moi->loadData(false);
                               showMessage(moi, QStringLiteral("Congé annulé"), MessageKind::failure);
                           },
                           [moi](const QString& e) {
                               if (moi) showError(moi, e);
                           });
                       return true;
                   });
}

// Asks first, then logs and deletes the leave. Unlike the cancellation, which keeps the record
// with another status, this removes it.
QWidget* CongesScreen::deleteConge(std::int64_t id) {
    QPointer<CongesScreen> moi(this);
    return confirm(QStringLiteral("Supprimer ce congé ?"), QStringLiteral("Cette action est irréversible."),
                   QStringLiteral("Supprimer"), [moi, id] {
                       if (!moi) return false;
                       // A plain pointer, so the journal service must outlive the write that uses
                       // it.
                       JournalOperationService* journal = &moi->services_.journalService();
                       // Read at the moment of the yes and captured as text, so the entry names
                       // the user who confirmed even if the current user changes before the write
                       // runs.
                       const std::string userId = AuditService::currentUserId(), userName = AuditService::currentUserName();
                       personnelRunWrite(
                           moi,
                           [service = moi->service_, journal, id, userId, userName] {
                               // Logged before the deletion: if logging throws, deleteConge() is
                               // not reached and the leave stays.
                               journal->logDelete("conges", std::to_string(id), userId, userName);
                               service->deleteConge(id);
                           },
                           [moi] {
                               if (!moi) return;
                               moi->loadData(false);
                               showMessage(moi, QStringLiteral("Congé supprimé"), MessageKind::failure);
                           },
                           [moi](const QString& e) {
                               if (moi) showError(moi, e);
                           });
                       return true;
                   });
}

void CongesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the floating button, so it has to be placed again at each new size.
    placeFab();
}

void CongesScreen::placeFab() {
    // The size must be settled first, since the position is computed from it. With a screen of
    // 1000 by 700 and a button of 160 by 44, the corner goes to x = 1000 - 160 - 24 = 816 and y =
    // 700 - 44 - 24 = 632.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    // Keeps the button above the page, which fills the same area and would otherwise be able to
    // cover it.
    fab_->raise();
}

}  // namespace tavrin::personnel
