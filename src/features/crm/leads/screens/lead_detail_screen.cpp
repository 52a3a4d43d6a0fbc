/*
 * Shows one lead with a header, an actions bar and three tabs, and turns clicks into pipeline
 * operations. Handlers such as changeStatus pass a function to runOperation, which runs it through
 * jobs_ on the shared pipeline_; the pipeline's callback posts the changed lead to deliverUpdate,
 * which replaces current_, redraws and tells the caller. reloadLead takes another path: it loads
 * the leads again, hands the one found to the pipeline and redraws. The drawing methods read
 * current_, so it has to be set before redraw(). Closures that may outlive the screen hold a
 * QPointer and test it first.
 */
#include "features/crm/leads/screens/lead_detail_screen.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/crm/leads/screens/lead_presentation.h"
#include "features/crm/leads/screens/lead_screen_support.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/screens/calendrier_screen.h"
#include "features/users/services/user_service.h"

namespace tavrin::crm {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString leadDetText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
// Replaces the colour's own alpha and gives the "#AARRGGBB" form that style sheets accept. For
// example 0xFF006699 with alpha 26 becomes "#1a006699", a tint of about 10%.
QString leadDetTint(QRgb c, int alpha) { return QColor(qRed(c), qGreen(c), qBlue(c), alpha).name(QColor::HexArgb); }
constexpr QRgb kLeadDetPrimary = AppTheme::primary;
constexpr QRgb kLeadDetGrey = 0xFF666666;

// Gives the order of the status menu as well as its content: a status missing from this list could
// still be displayed by the chip but not chosen.
constexpr LeadStatus kLeadDetStatuses[] = {LeadStatus::nouveau,     LeadStatus::contactEtabli, LeadStatus::qualifie,
                                           LeadStatus::negociation, LeadStatus::factureEmise,  LeadStatus::gagne,
                                           LeadStatus::perdu,       LeadStatus::reporte};
constexpr LeadPriority kLeadDetPriorities[] = {LeadPriority::basse, LeadPriority::moyenne, LeadPriority::haute,
                                               LeadPriority::urgente};
// The constructor tests these names one by one and stores those granted in rights_. A name passed
// to may() has to be spelled as it is here, and a new feature has to be added here before it can
// be granted.
constexpr const char* kLeadDetFeatures[] = {"creer", "modifier", "supprimer", "changer_statut", "convertir_devis", "assigner"};

// Builds an unparented frame with its title and returns the layout for the content through body,
// overwriting whatever body held. The caller must put the frame into a layout, which gives it a
// parent. The style selector uses the object name because QLabel is itself a QFrame and would
// otherwise take the card's border too.
QFrame* leadDetCard(const QString& title, QVBoxLayout*& body) {
    auto* f = new QFrame;
    f->setObjectName("leadDetailCard");
    f->setStyleSheet("QFrame#leadDetailCard { background: white; border-radius: 12px; border: 1px solid #EEF0F3; }");
    body = new QVBoxLayout(f);
    body->setContentsMargins(16, 12, 16, 12);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 15px; font-weight: 700; color: #1A1A1A; border: none;");
    body->addWidget(t);
    return f;
}

// The name goes on the value label, not on the row, so the displayed value can be found directly.
QWidget* leadDetRow(const QString& label, const QString& value, const QString& name) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #6B7280;");
    h->addWidget(l);
    h->addStretch();
    auto* v = new QLabel(value);
    v->setObjectName(name);
    v->setStyleSheet("font-weight: 600;");
    h->addWidget(v);
    return w;
}

QPushButton* leadDetButton(const QString& text, const char* name, bool filled) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setStyleSheet(filled ? "QPushButton { background: #006699; color: white; border-radius: 8px; padding: 7px 14px; }"
                            : "QPushButton { color: #006699; border: 1px solid #006699; border-radius: 8px; padding: 7px 14px;"
                              " background: white; }");
    return b;
}

// Removes the items from index keep onwards; with keep = 0 the layout ends up empty. Taking at the
// same index works because the later items move down by one. Nested layouts are emptied first, by
// recursion.
void leadDetClear(QLayout* layout, int keep = 0) {
    while (layout->count() > keep) {
        QLayoutItem* item = layout->takeAt(keep);
        // A layout item does not own its widget, so the widget has to be deleted separately.
        // deleteLater() lets a click handler of that very widget finish before it goes.
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) leadDetClear(l);
        // For a nested layout the item is the layout object itself, so this also frees the layout
        // that the line above has just emptied.
        delete item;
    }
}

// A confirmation with "Annuler" and a second button; true when that one was used.
bool leadDetConfirm(QWidget* parent, const char* name, const QString& title, const QString& text, const QString& ok,
                    bool danger) {
    // The dialog lives on the stack and owns its children through the layouts, so they go when the
    // function returns.
    QDialog d(parent);
    d.setObjectName(name);
    d.setWindowTitle(title);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto* corps = new QLabel(text);
    corps->setObjectName("confirmText");
    corps->setWordWrap(true);
    v->addWidget(corps);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("confirmCancel");
    auto* confirmer = new QPushButton(ok);
    confirmer->setObjectName("confirmOk");
    confirmer->setStyleSheet(danger ? "QPushButton { background: #C62828; color: white; border-radius: 6px; padding: 6px 14px; }"
                                    : "QPushButton { background: #006699; color: white; border-radius: 6px; padding: 6px 14px; }");
    h->addWidget(annuler);
    h->addWidget(confirmer);
    v->addLayout(h);
    QObject::connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(confirmer, &QPushButton::clicked, &d, &QDialog::accept);
    // exec() runs a nested event loop, so other events are handled while the question is open.
    // That is why callers test their QPointer again after this returns. Closing the window or
    // pressing Escape ends in reject() and counts as "Annuler".
    return d.exec() == QDialog::Accepted;
}

// Not dismissable: Escape does nothing; it goes once the answer is in.
class LeadDetProgress : public QDialog {
public:
    using QDialog::QDialog;
    // QDialog's close event also goes through reject(), so closing the window has no effect
    // either. The code that shows this dialog has to remove it on success and on failure, as
    // accepterDevis does with deleteLater().
    void reject() override {}
};

}  // namespace

// Fills in the services the caller left out, reads the rights, creates the pipeline, builds the
// fixed widgets and draws the lead once. The order matters: the pipeline receives
// services_.pipeline as it stands then, so currentUser must be filled in before, and redraw() uses
// the labels, chips and tab layouts created above it.
LeadDetailScreen::LeadDetailScreen(Lead lead, std::function<void(const Lead&)> onUpdated, std::function<void()> onDeleted,
                                   LeadDetailServices services, QWidget* parent)
    : QWidget(parent),
      current_(std::move(lead)),
      onUpdated_(std::move(onUpdated)),
      onDeleted_(std::move(onDeleted)),
      services_(std::move(services)),
      jobs_(std::make_unique<LeadJobQueue>(this)) {
    setObjectName("leadDetailScreen");
    // Done first, since the next statement may ask this service for the current user.
    if (!services_.users) services_.users = &users::UserService::instance();
    // Rights are read once, when the screen opens; the operations check the same user.
    const std::optional<users::User> user =
        services_.pipeline.currentUser ? services_.pipeline.currentUser() : services_.users->currentUser();
    // Freezes the user found at opening. Without it a later change of session could give the
    // operations another user than the one whose rights decided which controls exist.
    if (!services_.pipeline.currentUser) services_.pipeline.currentUser = [user] { return user; };
    for (const char* f : kLeadDetFeatures)
        if (crmUserHolds(user, crmLeadRight(f))) rights_.insert(f);
    // With no lead service supplied, the screen creates one on the same database, notifications,
    // user and clock as the pipeline. ownService_ holds it and services_.leads merely points to
    // it; when the caller supplies a service, ownService_ stays null and the caller's object must
    // outlive its use here.
    if (!services_.leads) {
        ownService_ = std::make_shared<LeadService>(LeadService::Options{.database = services_.pipeline.database,
                                                                         .notifications = services_.pipeline.notifications,
                                                                         .currentUser = services_.pipeline.currentUser,
                                                                         .appClock = services_.pipeline.appClock});
        services_.leads = ownService_.get();
    }
    // Captured by the callbacks below in place of this: it turns null when the screen is
    // destroyed, so a late event finds nothing to update.
    QPointer<LeadDetailScreen> moi(this);
    pipeline_ = std::make_shared<LeadPipeline>(
        current_,
        [moi](const Lead& l) {
            // Called on the worker: the change reaches the caller on the main thread, in order.
            QMetaObject::invokeMethod(
                qApp, [moi, l] { if (moi) moi->deliverUpdate(l); }, Qt::QueuedConnection);
        },
        services_.pipeline);

    // A plain QWidget subclass does not paint the background of its style sheet without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QWidget#leadDetailScreen { background: #F4F6FA; }");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // The bar's style sheet also sets the colour of the labels and tool buttons inside it, so
    // those created below need no colour of their own.
    auto* barre = new QFrame;
    barre->setObjectName("leadDetailTopBar");
    barre->setStyleSheet("QFrame#leadDetailTopBar { background: #006699; } QLabel { color: white; }"
                         "QToolButton { color: white; border: none; background: transparent; }"
                         "QToolButton::menu-indicator { image: none; }");
    auto* bh = new QHBoxLayout(barre);
    bh->setContentsMargins(8, 10, 12, 10);
    // Makes a tool button whose text is an icon glyph, which is why the icon font must be set
    // along with the text. The button has no parent until it is added to the bar's layout.
    auto outil = [&](const char* nom, const char* icon, const QString& tip) {
        auto* b = new QToolButton;
        b->setObjectName(nom);
        b->setText(AppTheme::iconText(icon));
        b->setFont(AppTheme::iconFont(22));
        b->setToolTip(tip);
        return b;
    };
    auto* retour = outil("leadDetailBack", "arrow_back", QStringLiteral("Retour"));
    connect(retour, &QToolButton::clicked, this, [this] { leadClosePage(this); });
    bh->addWidget(retour);
    auto* ampoule = new QLabel(AppTheme::iconText("lightbulb"));
    ampoule->setFont(AppTheme::iconFont(22));
    bh->addWidget(ampoule);
    auto* titres = new QVBoxLayout;
    auto* t = new QLabel(QStringLiteral("Détails du Lead"));
    t->setStyleSheet("font-size: 18px; font-weight: 700;");
    titres->addWidget(t);
    auto* st = new QLabel(QStringLiteral("Informations complètes"));
    st->setStyleSheet("font-size: 12px; color: rgba(255,255,255,0.8);");
    titres->addWidget(st);
    bh->addLayout(titres, 1);
    // The button is created only for a user with the right, so there is no disabled state to
    // maintain. Rights are not read again later, so the bar keeps this shape while the screen is
    // open.
    if (may("modifier")) {
        auto* edit = outil("leadDetailEdit", "edit", QStringLiteral("Modifier"));
        connect(edit, &QToolButton::clicked, this, [this] {
            showMessage(this, QStringLiteral("Édition du lead en développement..."), MessageKind::info, std::chrono::seconds(4));
        });
        bh->addWidget(edit);
    }
    // The menu itself is present for all users because "Dupliquer" needs no right; "Supprimer" is
    // added to it conditionally.
    auto* plus = outil("leadDetailMenu", "more_vert", QString());
    plus->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(plus);
    menu->addAction(QStringLiteral("Dupliquer"), this, [this] {
        showMessage(this, QStringLiteral("Duplication du lead en développement..."), MessageKind::info, std::chrono::seconds(4));
    });
    if (may("supprimer")) {
        QAction* sup = menu->addAction(AppTheme::icon("delete", QColor(0xC6, 0x28, 0x28), 18), QStringLiteral("Supprimer"));
        sup->setObjectName("leadDetailDelete");
        connect(sup, &QAction::triggered, this, [this] { confirmDelete(); });
    }
    plus->setMenu(menu);
    bh->addWidget(plus);
    racine->addWidget(barre);

    // The header: title, prospect, amount and badge; status, priority, agent; the actions bar.
    auto* entete = new QFrame;
    entete->setObjectName("leadDetailHeader");
    entete->setStyleSheet("QFrame#leadDetailHeader { background: white; border-bottom: 1px solid #E5E7EB; }");
    // From here on the widgets kept in members are created without text. redraw() fills them, so a
    // changed lead needs no new header.
    auto* ev = new QVBoxLayout(entete);
    ev->setContentsMargins(20, 14, 20, 12);
    auto* l1 = new QHBoxLayout;
    auto* bulbe = new QLabel(AppTheme::iconText("lightbulb"));
    bulbe->setFont(AppTheme::iconFont(26));
    bulbe->setFixedSize(48, 48);
    bulbe->setAlignment(Qt::AlignCenter);
    bulbe->setStyleSheet(QStringLiteral("background: %1; color: #006699; border-radius: 12px;").arg(leadDetTint(kLeadDetPrimary, 26)));
    l1->addWidget(bulbe, 0, Qt::AlignTop);
    auto* tv = new QVBoxLayout;
    titre_ = new QLabel;
    titre_->setObjectName("leadDetailTitle");
    titre_->setWordWrap(true);
    titre_->setStyleSheet("font-size: 20px; font-weight: 700; color: #1A1A1A;");
    tv->addWidget(titre_);
    prospectChip_ = new QLabel;
    prospectChip_->setObjectName("leadDetailProspect");
    prospectChip_->setStyleSheet("background: #F3F4F6; color: #374151; border-radius: 10px; padding: 3px 10px;");
    tv->addWidget(prospectChip_, 0, Qt::AlignLeft);
    l1->addLayout(tv, 1);
    auto* mv = new QVBoxLayout;
    montant_ = new QLabel;
    montant_->setObjectName("leadDetailAmount");
    montant_->setStyleSheet("font-size: 22px; font-weight: 800; color: #006699;");
    mv->addWidget(montant_, 0, Qt::AlignRight);
    badge_ = new QLabel;
    badge_->setObjectName("leadDetailBadge");
    mv->addWidget(badge_, 0, Qt::AlignRight);
    l1->addLayout(mv);
    ev->addLayout(l1);
    auto* l2 = new QHBoxLayout;
    statusChip_ = new QToolButton;
    statusChip_->setObjectName("leadStatusChip");
    statusChip_->setPopupMode(QToolButton::InstantPopup);
    // Without the right the chip gets no menu and just displays the status. redraw() looks at
    // menu() to decide whether to add the arrow.
    if (may("changer_statut")) {
        auto* m = new QMenu(statusChip_);
        for (const LeadStatus s : kLeadDetStatuses) {
            QAction* a = m->addAction(AppTheme::icon("circle", QColor::fromRgba(leadStatusColor(s)), 12),
                                      leadDetText(leadStatusLabel(s)));
            a->setObjectName(QStringLiteral("status_") + leadDetText(enumName(s)));
            // The status is captured by value, as the loop variable is gone when the entry is
            // chosen. The chip is not changed here: it follows once the changed lead comes back
            // through deliverUpdate().
            connect(a, &QAction::triggered, this, [this, s] { changeStatus(s); });
        }
        statusChip_->setMenu(m);
    }
    l2->addWidget(statusChip_);
    priorityChip_ = new QToolButton;
    priorityChip_->setObjectName("leadPriorityChip");
    priorityChip_->setPopupMode(QToolButton::InstantPopup);
    if (may("modifier")) {
        auto* m = new QMenu(priorityChip_);
        for (const LeadPriority p : kLeadDetPriorities) {
            QAction* a = m->addAction(AppTheme::icon("flag", QColor::fromRgba(leadPriorityColor(p)), 16),
                                      leadDetText(leadPriorityLabel(p)));
            a->setObjectName(QStringLiteral("priority_") + leadDetText(enumName(p)));
            // The tick shows the current priority and is set by redraw(), which finds the action
            // by the object name given just above. Both places must build that name the same way.
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this, p] { changePriority(p); });
        }
        priorityChip_->setMenu(m);
    }
    l2->addWidget(priorityChip_);
    l2->addStretch();
    // Groups the caption, avatar and name in one widget so that redraw() can hide them together
    // when the lead has no agent name.
    agentBlock_ = new QWidget;
    agentBlock_->setObjectName("leadDetailAgentBlock");
    auto* ah = new QHBoxLayout(agentBlock_);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* resp = new QLabel(QStringLiteral("Responsable"));
    resp->setStyleSheet("color: #6B7280; font-size: 11px;");
    ah->addWidget(resp);
    agentAvatar_ = new QLabel;
    agentAvatar_->setFixedSize(28, 28);
    agentAvatar_->setAlignment(Qt::AlignCenter);
    agentAvatar_->setStyleSheet("background: #006699; color: white; border-radius: 14px; font-weight: 700;");
    ah->addWidget(agentAvatar_);
    agentName_ = new QLabel;
    agentName_->setObjectName("leadDetailAgent");
    agentName_->setStyleSheet("font-weight: 600;");
    ah->addWidget(agentName_);
    l2->addWidget(agentBlock_);
    ev->addLayout(l2);
    actionsBar_ = new QFrame;
    actionsBar_->setObjectName("leadActionsBar");
    actionsBar_->setStyleSheet("QFrame#leadActionsBar { background: #F8FAFC; border-radius: 10px; }");
    auto* abh = new QHBoxLayout(actionsBar_);
    abh->setContentsMargins(12, 6, 12, 6);
    auto* eclair = new QLabel(AppTheme::iconText("bolt"));
    eclair->setFont(AppTheme::iconFont(18));
    eclair->setStyleSheet("color: #FF9800;");
    abh->addWidget(eclair);
    abh->addWidget(new QLabel(QStringLiteral("Actions :")));
    // A separate inner layout, so rebuildActions() can clear the buttons without removing the bolt
    // icon and the "Actions :" caption beside it.
    actionsButtons_ = new QHBoxLayout;
    abh->addLayout(actionsButtons_);
    abh->addStretch();
    ev->addWidget(actionsBar_);
    racine->addWidget(entete);

    tabs_ = new QTabWidget;
    tabs_->setObjectName("leadDetailTabs");
    // Adds a scrollable tab and hands back the layout of its page through the reference. The
    // rebuild methods clear and refill that layout, while the page and the scroll area stay, so
    // the selected tab survives a redraw.
    auto onglet = [&](const QString& nom, QVBoxLayout*& layout) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setObjectName("leadTabPage");
        page->setStyleSheet("QWidget#leadTabPage { background: #F4F6FA; }");
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(20, 14, 20, 14);
        layout->setSpacing(12);
        scroll->setWidget(page);
        tabs_->addTab(scroll, nom);
    };
    onglet(QStringLiteral("Détails"), detailsLayout_);
    onglet(QStringLiteral("Activités"), activitiesLayout_);
    onglet(QStringLiteral("Historique"), historyLayout_);
    racine->addWidget(tabs_, 1);

    // A counter supplied by the caller takes precedence over the shared one of the data feed.
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // The return value is kept in refresh_ for as long as the screen exists. A screen that is
    // hidden when the counter changes does not reload, and that change is not made up for when it
    // is shown again.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->reloadLead();
    });
    // Has to stay last: it dereferences the widgets and layouts created above.
    redraw();
}

// Destroying jobs_ needs the complete LeadJobQueue type, which the includes of this source file
// supply.
LeadDetailScreen::~LeadDetailScreen() = default;

// Converts to local time first, so day and hour agree with each other. Day, month, hour and minute
// are padded to two digits: 2 April 2024 at 9:05 local time gives "02/04/2024 09:05".
QString LeadDetailScreen::formatDate(const DateTime& t) {
    const DateTime l = t.toLocal();
    auto d2 = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    return d2(l.day()) + "/" + d2(l.month()) + "/" + QString::number(l.year()) + " " + d2(l.hour()) + ":" + d2(l.minute());
}

// Decides on the bar as a whole; rebuildActions() then applies its own condition to each button.
// One of the three ids is enough, whatever the status.
bool LeadDetailScreen::shouldShowActions(const Lead& l) {
    return l.status == LeadStatus::qualifie || l.devisId || l.commandeId || l.factureId;
}

// Merges the recorded events and the activities into one list, newest first. An event dated 4
// April thus comes before an activity dated 3 April, although they come from different vectors. An
// activity planned for the future ends up above past events, as the sort looks at the date alone.
std::vector<LeadHistoryEntry> LeadDetailScreen::historyEntries(const Lead& l) {
    std::vector<LeadHistoryEntry> out;
    for (const auto& e : l.history) {
        // Starts with neutral values, so an action name not recognised below still gives an entry,
        // with the "info" icon, grey colour and its own description. The badge stays empty for
        // events, and rebuildHistory() then draws none.
        LeadHistoryEntry h{.icon = "info", .color = 0xFF999999, .title = QString::fromStdString(e.description), .date = e.date};
        if (e.action == "created") h.icon = "add_circle", h.color = kLeadDetPrimary;
        else if (e.action == "status_changed") h.icon = "swap_horiz", h.color = kLeadDetPrimary;
        else if (e.action == "priority_changed") h.icon = "flag", h.color = kLeadDetGrey;
        else if (e.action == "assigned") h.icon = "person_add", h.color = kLeadDetGrey;
        else if (e.action == "activity_added") h.icon = "event_available", h.color = kLeadDetPrimary;
        if (e.userName) h.person = QString::fromStdString(*e.userName);
        out.push_back(std::move(h));
    }
    for (const auto& a : l.activites) {
        // Activities do carry a badge, chosen from terminee. rebuildHistory() compares this text
        // with "Terminée" to pick the colours, so the two literals have to change together.
        out.push_back({.icon = leadDetText(activityTypeIcon(a.type)),
                       .color = activityTypeColor(a.type),
                       .title = (a.terminee ? QStringLiteral("✓ ") : QString()) + leadDetText(activityTypeLabel(a.type)) + ": " +
                                QString::fromStdString(a.titre),
                       .date = a.date,
                       .badge = a.terminee ? QStringLiteral("Terminée") : QStringLiteral("Planifiée"),
                       .person = a.agentNom ? QString::fromStdString(*a.agentNom) : QString()});
    }
    // A lead with neither events nor activities still shows one line, made from its creation date.
    // It is not added when there is any other entry.
    if (out.empty())
        out.push_back({.icon = "add_circle", .color = kLeadDetPrimary, .title = QStringLiteral("Lead créé"), .date = l.dateCreation});
    // The sort is stable: entries with the same date keep the order in which they were added, so
    // events come before activities.
    std::stable_sort(out.begin(), out.end(), [](const LeadHistoryEntry& a, const LeadHistoryEntry& b) { return a.date > b.date; });
    return out;
}

// Brings the whole screen in line with current_. The header widgets are updated in place, while
// the actions and tab contents are thrown away and rebuilt. It reads nothing from the database and
// does not call onUpdated_, so it can be called after any change to current_.
void LeadDetailScreen::redraw() {
    const Lead& l = current_;
    titre_->setText(QString::fromStdString(l.titre));
    prospectChip_->setVisible(l.prospectNom.has_value());
    if (l.prospectNom) prospectChip_->setText(QStringLiteral("🏢 ") + QString::fromStdString(*l.prospectNom));
    montant_->setText(QString::fromStdString(leadAmountText(l.montantEstime)));
    // The flag chooses between two complete styles and is also stored as a widget property, so the
    // state can be read without parsing the style.
    const bool haut = leadBadgeHighlighted(l.probabilite);
    badge_->setText(QString::number(l.probabilite) + QStringLiteral("% de succès"));
    badge_->setProperty("highlighted", haut);
    badge_->setStyleSheet(haut ? QStringLiteral("background: %1; color: #006699; border-radius: 9px; padding: 2px 10px; font-weight: 600;")
                                     .arg(leadDetTint(kLeadDetPrimary, 26))
                               : QStringLiteral("background: #EEEEEE; color: #757575; border-radius: 9px; padding: 2px 10px;"));
    const QRgb sc = leadStatusColor(l.status);
    statusChip_->setText(QStringLiteral("● ") + leadDetText(leadStatusLabel(l.status)) + (statusChip_->menu() ? QStringLiteral("  ▾") : QString()));
    // One colour gives three strengths: opaque for the text, alpha 26 (about 10%) for the
    // background and alpha 77 (about 30%) for the border.
    statusChip_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                                              " padding: 5px 12px; font-weight: 600; } QToolButton::menu-indicator { image: none; }")
                                   .arg(QColor::fromRgba(sc).name(), leadDetTint(sc, 26), leadDetTint(sc, 77)));
    const QRgb pc = leadPriorityColor(l.priorite);
    priorityChip_->setText(QStringLiteral("⚑ ") + leadDetText(leadPriorityLabel(l.priorite)) +
                           (priorityChip_->menu() ? QStringLiteral("  ▾") : QString()));
    priorityChip_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                                                " padding: 5px 12px; font-weight: 600; } QToolButton::menu-indicator { image: none; }")
                                     .arg(QColor::fromRgba(pc).name(), leadDetTint(pc, 26), leadDetTint(pc, 77)));
    // The menu is absent without the "modifier" right. The actions are not in an exclusive group,
    // so all of them are set here: the one matching the lead's priority is ticked and the others
    // are cleared.
    if (QMenu* m = priorityChip_->menu())
        for (QAction* a : m->actions()) a->setChecked(a->objectName() == QStringLiteral("priority_") + leadDetText(enumName(l.priorite)));
    // Depends on the name, not the id. An agent known just by id is left out of the header but
    // still appears in the details tab, as "Agent".
    agentBlock_->setVisible(l.agentNom.has_value());
    if (l.agentNom) {
        const QString nom = QString::fromStdString(*l.agentNom);
        // front() must not be called on an empty string, and an agent name may be present but
        // empty; the avatar then stays blank.
        agentAvatar_->setText(nom.isEmpty() ? QString() : QString(nom.front()).toUpper());
        agentName_->setText(nom);
    }
    rebuildActions();
    rebuildDetails();
    rebuildActivities();
    rebuildHistory();
}

// Rebuilds the buttons from status, document ids and rights. For example, a lead in negociation
// with a quote and an order, seen by a user with "convertir_devis", gets "Accepter devis", "Voir
// commande" and "Marquer livrée". In factureEmise with an order and an invoice, "Voir facture"
// alone remains.
void LeadDetailScreen::rebuildActions() {
    const Lead& l = current_;
    actionsBar_->setVisible(shouldShowActions(l));
    leadDetClear(actionsButtons_);
    // Three conditions together: the status allows it, there is a quote to accept, and the user
    // may convert quotes.
    if (leadStatusPeutAccepterDevis(l.status) && l.devisId && may("convertir_devis")) {
        auto* b = leadDetButton(QStringLiteral("Accepter devis"), "accepterDevis", true);
        connect(b, &QPushButton::clicked, this, [this] { accepterDevis(); });
        actionsButtons_->addWidget(b);
    }
    // The four stages before an invoice or an outcome. In factureEmise, gagne, perdu and reporte
    // the order button is dropped even if commandeId is set.
    const bool ouvert = l.status == LeadStatus::nouveau || l.status == LeadStatus::contactEtabli ||
                        l.status == LeadStatus::qualifie || l.status == LeadStatus::negociation;
    if (l.commandeId && ouvert) {
        auto* b = leadDetButton(QStringLiteral("Voir commande"), "voirCommande", false);
        connect(b, &QPushButton::clicked, this, [this] {
            showMessage(this, QStringLiteral("Affichage de la commande - En cours de développement"), MessageKind::info,
                        std::chrono::seconds(4));
        });
        actionsButtons_->addWidget(b);
    }
    if (l.status == LeadStatus::negociation && l.commandeId) {
        auto* b = leadDetButton(QStringLiteral("Marquer livrée"), "marquerLivree", true);
        connect(b, &QPushButton::clicked, this, [this] { marquerCommandeLivree(); });
        actionsButtons_->addWidget(b);
    }
    // The invoice button depends on the id alone, so it also remains on won, lost or postponed
    // leads.
    if (l.factureId) {
        auto* b = leadDetButton(QStringLiteral("Voir facture"), "voirFacture", false);
        connect(b, &QPushButton::clicked, this, [this] {
            showMessage(this, QStringLiteral("Affichage de la facture - En cours de développement"), MessageKind::info,
                        std::chrono::seconds(4));
        });
        actionsButtons_->addWidget(b);
    }
}

// Rebuilds the tab card by card. The pointer c is reused: leadDetCard() redirects it to the body
// of the newest card, so rows must be added before the next card is created or they would land in
// the wrong one.
void LeadDetailScreen::rebuildDetails() {
    const Lead& l = current_;
    leadDetClear(detailsLayout_);
    QVBoxLayout* c = nullptr;
    detailsLayout_->addWidget(leadDetCard(QStringLiteral("Informations générales"), c));
    c->addWidget(leadDetRow(QStringLiteral("Date de création"), formatDate(l.dateCreation), "detailCreated"));
    c->addWidget(leadDetRow(QStringLiteral("Source"), leadDetText(leadSourceLabel(l.source)), "detailSource"));
    c->addWidget(leadDetRow(QStringLiteral("Probabilité de succès"), QString::number(l.probabilite) + "%", "detailProbability"));
    // The row is left out, rather than shown empty, for a lead without a closing date.
    if (l.dateCloture) c->addWidget(leadDetRow(QStringLiteral("Date de clôture"), formatDate(*l.dateCloture), "detailClosing"));
    detailsLayout_->addWidget(leadDetCard(QStringLiteral("Description"), c));
    auto* d = new QLabel(l.description ? QString::fromStdString(*l.description) : QStringLiteral("Aucune description"));
    d->setObjectName("detailDescription");
    d->setWordWrap(true);
    d->setStyleSheet("border: none;");
    c->addWidget(d);
    detailsLayout_->addWidget(leadDetCard(QStringLiteral("Prospect associé"), c));
    // The id decides whether a prospect is linked; the name is optional and replaced by "Prospect"
    // when absent. With no id and no "modifier" right the card shows its title alone.
    if (!l.prospectId) {
        if (may("modifier")) {
            auto* b = leadDetButton(QStringLiteral("Associer un prospect"), "associateProspect", false);
            connect(b, &QPushButton::clicked, this, [this] { associateProspect(); });
            c->addWidget(b, 0, Qt::AlignLeft);
        }
    } else {
        auto* r = new QLabel(QStringLiteral("🏢  ") + (l.prospectNom ? QString::fromStdString(*l.prospectNom) : QStringLiteral("Prospect")) +
                             QStringLiteral("\nID: ") + QString::fromStdString(*l.prospectId));
        r->setObjectName("detailProspect");
        r->setStyleSheet("border: none;");
        c->addWidget(r);
    }
    detailsLayout_->addWidget(leadDetCard(QStringLiteral("Agent assigné"), c));
    // The same rule as for the prospect: the id decides and the name is a display detail. Someone
    // with the "assigner" right can open the dialog in both states, through a text button when
    // there is no agent and a pencil when there is one.
    if (!l.agentId) {
        if (may("assigner")) {
            auto* b = leadDetButton(QStringLiteral("Assigner un agent"), "assignAgent", false);
            connect(b, &QPushButton::clicked, this, [this] { showAssignAgentDialog(); });
            c->addWidget(b, 0, Qt::AlignLeft);
        }
    } else {
        auto* h = new QHBoxLayout;
        const QString nom = l.agentNom ? QString::fromStdString(*l.agentNom) : QString();
        // The empty test covers both a missing name and an empty one, since nom is empty in both
        // cases.
        auto* av = new QLabel(nom.isEmpty() ? QString() : QString(nom.front()).toUpper());
        av->setFixedSize(34, 34);
        av->setAlignment(Qt::AlignCenter);
        av->setStyleSheet("background: #006699; color: white; border-radius: 17px; font-weight: 700;");
        h->addWidget(av);
        auto* r = new QLabel((l.agentNom ? nom : QStringLiteral("Agent")) + QStringLiteral("\nID: ") + QString::fromStdString(*l.agentId));
        r->setObjectName("detailAgent");
        r->setStyleSheet("border: none;");
        h->addWidget(r, 1);
        if (may("assigner")) {
            auto* e = new QToolButton;
            e->setObjectName("editAgent");
            e->setIcon(AppTheme::icon("edit", QColor::fromRgba(kLeadDetPrimary), 20));
            e->setToolTip(QStringLiteral("Modifier"));
            e->setStyleSheet("QToolButton { border: none; background: transparent; }");
            connect(e, &QToolButton::clicked, this, [this] { showAssignAgentDialog(); });
            h->addWidget(e);
        }
        c->addLayout(h);
    }
    // Unlike the description card, this one is omitted altogether when there is nothing to show.
    if (!l.tags.empty()) {
        detailsLayout_->addWidget(leadDetCard(QStringLiteral("Tags"), c));
        auto* h = new QHBoxLayout;
        for (const auto& t : l.tags) {
            auto* chip = new QLabel(QString::fromStdString(t));
            chip->setStyleSheet("background: #E0F2FE; color: #006699; border-radius: 10px; padding: 3px 10px;");
            h->addWidget(chip);
        }
        h->addStretch();
        c->addLayout(h);
    }
    // Takes up the spare height so that the cards stay at the top at their natural size.
    // leadDetClear() removes it again at the next rebuild.
    detailsLayout_->addStretch();
}

// Rebuilds the tab as a heading with the count, then either a placeholder or one card per
// activity, in the order of the lead's own vector. Unlike the history tab, nothing is sorted here.
void LeadDetailScreen::rebuildActivities() {
    const Lead& l = current_;
    leadDetClear(activitiesLayout_);
    auto* h = new QHBoxLayout;
    auto* n = new QLabel(QString::number(l.activites.size()) + QStringLiteral(" activité(s)"));
    n->setObjectName("activitiesCount");
    n->setStyleSheet("font-size: 15px; font-weight: 700;");
    h->addWidget(n);
    h->addStretch();
    if (may("modifier")) {
        auto* b = leadDetButton(QStringLiteral("Nouvelle activité"), "newActivity", true);
        connect(b, &QPushButton::clicked, this, [this] { addActivity(); });
        h->addWidget(b);
    }
    activitiesLayout_->addLayout(h);
    if (l.activites.empty()) {
        auto* vide = new QLabel(AppTheme::iconText("event_busy"));
        vide->setFont(AppTheme::iconFont(56));
        vide->setStyleSheet("color: #C0C0C0;");
        activitiesLayout_->addWidget(vide, 0, Qt::AlignHCenter);
        auto* t = new QLabel(QStringLiteral("Aucune activité"));
        t->setObjectName("activitiesEmpty");
        activitiesLayout_->addWidget(t, 0, Qt::AlignHCenter);
        if (may("modifier")) {
            auto* b = new QPushButton(QStringLiteral("Ajouter une activité"));
            b->setObjectName("addActivity");
            b->setFlat(true);
            b->setStyleSheet("QPushButton { color: #006699; border: none; }");
            connect(b, &QPushButton::clicked, this, [this] { addActivity(); });
            activitiesLayout_->addWidget(b, 0, Qt::AlignHCenter);
        }
    }
    // Taken once, so the cards are all compared with the same instant.
    const DateTime now = DateTime::now();
    for (const auto& a : l.activites) {
        auto* f = new QFrame;
        f->setObjectName("activityCard");
        f->setStyleSheet(QStringLiteral("QFrame#activityCard { background: white; border-radius: 10px; border: 1px solid %1; }")
                             .arg(a.terminee ? QStringLiteral("#006699") : QStringLiteral("#EEF0F3")));
        auto* fh = new QHBoxLayout(f);
        auto* ic = new QLabel(AppTheme::iconText(activityTypeIcon(a.type)));
        ic->setFont(AppTheme::iconFont(22));
        ic->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(QColor::fromRgba(activityTypeColor(a.type)).name()));
        fh->addWidget(ic, 0, Qt::AlignTop);
        auto* fv = new QVBoxLayout;
        auto* tt = new QLabel(QString::fromStdString(a.titre) + (a.terminee ? QStringLiteral("  ✔") : QString()));
        tt->setObjectName("activityTitle");
        tt->setStyleSheet(QStringLiteral("font-weight: 600; border: none; %1").arg(a.terminee ? "text-decoration: line-through;" : ""));
        fv->addWidget(tt);
        auto* ty = new QLabel(leadDetText(activityTypeLabel(a.type)));
        ty->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; border: none;").arg(QColor::fromRgba(activityTypeColor(a.type)).name()));
        fv->addWidget(ty);
        if (a.description) {
            auto* d = new QLabel(QString::fromStdString(*a.description));
            d->setWordWrap(true);
            d->setStyleSheet("color: #4B5563; border: none;");
            fv->addWidget(d);
        }
        // The first symbol depends on the date alone: an overdue activity gets the same "past"
        // mark as a finished one. Completion is shown by the tick, the struck-out title and the
        // border.
        auto* when = new QLabel((a.date < now ? QStringLiteral("⏮ ") : QStringLiteral("🕒 ")) + formatDate(a.date) +
                                (a.agentNom ? QStringLiteral("   👤 ") + QString::fromStdString(*a.agentNom) : QString()));
        when->setStyleSheet("color: #6B7280; font-size: 11px; border: none;");
        fv->addWidget(when);
        fh->addLayout(fv, 1);
        if (may("modifier")) {
            auto* m = new QToolButton;
            m->setObjectName("activityMenu");
            m->setText(AppTheme::iconText("more_vert"));
            m->setFont(AppTheme::iconFont(18));
            m->setPopupMode(QToolButton::InstantPopup);
            m->setStyleSheet("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }");
            auto* menu = new QMenu(m);
            QAction* bascule = menu->addAction(a.terminee ? QStringLiteral("Marquer incomplète") : QStringLiteral("Marquer terminée"));
            bascule->setObjectName("activityToggle");
            // The lambda copies the whole activity. A reference into current_ would dangle once
            // deliverUpdate() or reloadLead() replaces the lead while the menu still exists.
            connect(bascule, &QAction::triggered, this, [this, a] { toggleActivityCompletion(a); });
            QAction* sup = menu->addAction(AppTheme::icon("delete", QColor(0xC6, 0x28, 0x28), 16), QStringLiteral("Supprimer"));
            sup->setObjectName("activityDelete");
            connect(sup, &QAction::triggered, this, [this, a] { deleteActivity(a); });
            m->setMenu(menu);
            fh->addWidget(m, 0, Qt::AlignTop);
        }
        activitiesLayout_->addWidget(f);
    }
    activitiesLayout_->addStretch();
}

// Draws either a busy bar or the merged list, depending on reloading_. reloadLead() sets that flag
// and must clear it before the next call, otherwise the bar would stay.
void LeadDetailScreen::rebuildHistory() {
    leadDetClear(historyLayout_);
    if (reloading_) {
        auto* barre = new QProgressBar;
        barre->setObjectName("historyLoading");
        // An equal minimum and maximum puts the bar in busy mode, without a percentage.
        barre->setRange(0, 0);
        barre->setMaximumWidth(200);
        historyLayout_->addWidget(barre, 0, Qt::AlignHCenter);
        historyLayout_->addStretch();
        return;
    }
    // The list is computed again at each rebuild from current_, so there is no second copy to keep
    // in step.
    for (const auto& e : historyEntries(current_)) {
        auto* f = new QFrame;
        f->setObjectName("historyEntry");
        f->setStyleSheet("QFrame#historyEntry { background: white; border-radius: 10px; }");
        auto* h = new QHBoxLayout(f);
        auto* ic = new QLabel(AppTheme::iconText(e.icon.toStdString()));
        ic->setFont(AppTheme::iconFont(20));
        ic->setFixedSize(38, 38);
        ic->setAlignment(Qt::AlignCenter);
        ic->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 19px;")
                              .arg(leadDetTint(e.color, 30), QColor::fromRgba(e.color).name()));
        h->addWidget(ic, 0, Qt::AlignTop);
        auto* v = new QVBoxLayout;
        auto* t = new QLabel(e.title);
        t->setObjectName("historyTitle");
        t->setWordWrap(true);
        t->setStyleSheet("font-weight: 600;");
        v->addWidget(t);
        auto* ligne = new QHBoxLayout;
        auto* d = new QLabel(QStringLiteral("🕒 ") + formatDate(e.date));
        d->setStyleSheet("color: #6B7280; font-size: 11px;");
        ligne->addWidget(d);
        if (!e.badge.isEmpty()) {
            auto* b = new QLabel(e.badge);
            // Recognises a finished activity by the badge text that historyEntries() wrote, as the
            // entry has no separate flag for it.
            const bool fini = e.badge == QStringLiteral("Terminée");
            b->setStyleSheet(fini ? QStringLiteral("background: %1; color: #006699; border-radius: 8px; padding: 1px 8px; font-size: 11px;")
                                        .arg(leadDetTint(kLeadDetPrimary, 26))
                                  : QStringLiteral("background: #EEEEEE; color: #666666; border-radius: 8px; padding: 1px 8px; font-size: 11px;"));
            ligne->addWidget(b);
        }
        ligne->addStretch();
        v->addLayout(ligne);
        if (!e.person.isEmpty()) {
            auto* p = new QLabel(e.person);
            p->setStyleSheet("color: #6B7280; font-style: italic; font-size: 11px;");
            v->addWidget(p);
        }
        h->addLayout(v, 1);
        historyLayout_->addWidget(f);
    }
    historyLayout_->addStretch();
}

// Receives a lead changed by the pipeline, through the event posted by the constructor's callback.
// current_ and the widgets are updated before the caller is told, and onUpdated_ comes last, so no
// member is used after it returns.
void LeadDetailScreen::deliverUpdate(const Lead& l) {
    current_ = l;
    redraw();
    if (onUpdated_) onUpdated_(l);
}

// Common path for the pipeline operations that need no progress dialog. The new state does not
// come back through here: it arrives by the pipeline's callback and deliverUpdate(), while this
// method handles just the message and the errors. op must therefore not touch widgets or this, and
// should capture what it needs by value.
void LeadDetailScreen::runOperation(std::function<std::optional<LeadPipelineMessage>(LeadPipeline&)> op) {
    // The job holds its own shared pointer, so the pipeline stays alive until the job ends, even
    // if the screen is closed in between.
    auto pipeline = pipeline_;
    QPointer<LeadDetailScreen> moi(this);
    jobs_->run(
        [pipeline, op, moi]() -> std::function<void()> {
            // op runs in the job itself; whatever concerns widgets is put in the function returned
            // below. An operation that returns nullopt finishes without a message.
            const auto message = op(*pipeline);
            return [moi, message] {
                if (moi && message)
                    showMessage(moi, QString::fromStdString(message->text),
                                message->erreur ? MessageKind::failure : MessageKind::success, std::chrono::seconds(3));
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            showError(moi, e);
            // A refusal means the lead changed meanwhile: show it as it stands now.
            moi->reloadLead(false);
        });
}

// Passes on the pipeline's own message, unlike changePriority(), which succeeds silently.
void LeadDetailScreen::changeStatus(LeadStatus status) {
    runOperation([status](LeadPipeline& p) { return p.changeStatus(status); });
}

// Returns nullopt, so the sole visible sign of success is the redrawn lead. An exception is still
// reported by runOperation().
void LeadDetailScreen::changePriority(LeadPriority priorite) {
    runOperation([priorite](LeadPipeline& p) -> std::optional<LeadPipelineMessage> {
        p.changePriority(priorite);
        return std::nullopt;
    });
}

// The user is copied into the operation, because the reference comes from the dialog's local
// variable and is gone when the job runs.
void LeadDetailScreen::assignAgent(const users::User& agent) {
    runOperation([agent](LeadPipeline& p) -> std::optional<LeadPipelineMessage> { return p.assignAgent(agent); });
}

// Passes the activity as it was when its card was drawn, not as it stands when the job runs.
void LeadDetailScreen::toggleActivityCompletion(const LeadActivity& a) {
    runOperation([a](LeadPipeline& p) -> std::optional<LeadPipelineMessage> {
        p.toggleActivityCompletion(a);
        return std::nullopt;
    });
}

void LeadDetailScreen::deleteActivity(const LeadActivity& a) {
    runOperation([a](LeadPipeline& p) -> std::optional<LeadPipelineMessage> {
        p.deleteActivity(a);
        return std::nullopt;
    });
}

// Opens the dialog at once with a busy bar and fills it when the users have been loaded. The stack
// has three pages, addressed by index: 0 is the busy bar, 1 the list and 2 the "no user" text, so
// the order of the addWidget() calls must not change.
void LeadDetailScreen::showAssignAgentDialog() {
    QDialog d(this);
    d.setObjectName("assignAgentDialog");
    d.setWindowTitle(QStringLiteral("Assigner un agent"));
    d.resize(420, 460);
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel(QStringLiteral("Assigner un agent"));
    t->setStyleSheet("font-size: 16px; font-weight: 700;");
    v->addWidget(t);
    auto* pile = new QStackedWidget;
    auto* barre = new QProgressBar;
    barre->setRange(0, 0);
    pile->addWidget(barre);
    auto* list = new QListWidget;
    list->setObjectName("agentList");
    pile->addWidget(list);
    auto* aucun = new QLabel(QStringLiteral("Aucun utilisateur disponible"));
    aucun->setObjectName("agentNone");
    pile->addWidget(aucun);
    v->addWidget(pile, 1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("agentCancel");
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    v->addWidget(annuler, 0, Qt::AlignRight);
    // Shared between the loading closures and the click handler. It holds the active users in the
    // order in which they are added to the list.
    auto actifs = std::make_shared<std::vector<users::User>>();
    users::UserService* users = services_.users;
    // The dialog may be closed before the load ends. pile and list are plain pointers to its
    // children, so they may be used only after this pointer has been tested.
    QPointer<QDialog> dialogue(&d);
    ventes::LatestLoad(&d).start(
        [users, dialogue, actifs, pile, list]() -> std::function<void()> {
            auto data = users->fetchData();
            return [users, dialogue, actifs, pile, list, data = std::move(data)]() mutable {
                if (!dialogue) return;
                // applyData() comes before users() is read, so that the list is made from the data
                // just fetched. If the dialog is gone, the fetched data is dropped.
                users->applyData(std::move(data));
                // Inactive accounts are left out. If nobody remains, page 2 is shown instead of an
                // empty list.
                for (const auto& u : users->users())
                    if (u.isActive) actifs->push_back(u);
                for (const auto& u : *actifs)
                    list->addItem(QString::fromStdString(u.initials() + "   " + u.fullName() + "\n" +
                                                         u.groupName.value_or("Sans groupe")));
                pile->setCurrentIndex(actifs->empty() ? 2 : 1);
            };
        },
        [dialogue, pile](const QString&) {
            // A failed load shows the same page as an empty result; the error text is not used.
            if (dialogue) pile->setCurrentIndex(2);
        });
    std::optional<users::User> choisi;
    connect(list, &QListWidget::itemClicked, &d, [&](QListWidgetItem* item) {
        // The row number serves as index into actifs: row 2 is the third active user. This holds
        // as long as the list is not sorted or filtered and both are filled in the same order.
        choisi = actifs->at(static_cast<std::size_t>(list->row(item)));
        d.accept();
    });
    QPointer<LeadDetailScreen> moi(this);
    d.exec();
    // choisi is still empty after "Annuler" or Escape, so nothing is assigned then. The operation
    // starts after the dialog has closed, and its outcome appears on the screen itself.
    if (moi && choisi) assignAgent(*choisi);
}

void LeadDetailScreen::associateProspect() {
    QDialog d(this);
    d.setObjectName("associateProspectDialog");
    d.setWindowTitle(QStringLiteral("Associer un prospect"));
    auto* v = new QVBoxLayout(&d);
    v->addWidget(new QLabel(QStringLiteral("Liste des prospects disponibles (à implémenter)")));
    auto* fermer = new QPushButton(QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(fermer, 0, Qt::AlignRight);
    d.exec();
}

// Asks first, then runs the acceptance under a modal progress dialog. It uses jobs_ directly
// instead of runOperation(), because the dialog has to be removed on both the success and the
// error path.
void LeadDetailScreen::accepterDevis() {
    QPointer<LeadDetailScreen> moi(this);
    if (!leadDetConfirm(this, "acceptQuoteConfirm", QStringLiteral("Confirmer l'acceptation du devis"),
                        QStringLiteral("Le devis sera marqué comme accepté.\n\nVoulez-vous continuer ?"),
                        QStringLiteral("Confirmer"), false) ||
        !moi)
        return;
    // Created on the heap because show() returns at once and the dialog has to last until the job
    // answers. Being modal, it blocks further clicks on the screen meanwhile.
    auto* progress = new LeadDetProgress(this);
    progress->setObjectName("acceptQuoteProgress");
    progress->setModal(true);
    progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* pv = new QVBoxLayout(progress);
    auto* barre = new QProgressBar;
    barre->setRange(0, 0);
    pv->addWidget(barre);
    pv->addWidget(new QLabel(QStringLiteral("Acceptation du devis...")));
    progress->show();
    // The dialog is a child of the screen and goes with it, so the closures below test this
    // pointer as well as moi.
    QPointer<QDialog> p(progress);
    auto pipeline = pipeline_;
    jobs_->run(
        [pipeline, moi, p]() -> std::function<void()> {
            const auto message = pipeline->accepterDevis();
            return [moi, p, message] {
                // The dialog is removed before the screen is tested and before a message is shown,
                // so it cannot stay in front of the result.
                if (p) p->deleteLater();
                if (!moi) return;
                showMessage(moi, QString::fromStdString(message.text),
                            message.erreur ? MessageKind::failure : MessageKind::success);
                // There are two kinds of failure: one returned as a message with erreur set, and
                // one that reaches the error handler below. Neither triggers a reload; a success
                // does, to display the state as stored.
                if (!message.erreur) moi->reloadLead();
            };
        },
        [moi, p](const QString& e) {
            if (p) p->deleteLater();
            if (moi) showError(moi, e);
        });
}

void LeadDetailScreen::marquerCommandeLivree() {
    QPointer<LeadDetailScreen> moi(this);
    if (!leadDetConfirm(this, "deliveryConfirm", QStringLiteral("Confirmer la livraison"),
                        QStringLiteral("La commande sera marquée comme livrée et une facture sera créée automatiquement.\n\n"
                                       "Voulez-vous continuer ?"),
                        QStringLiteral("Confirmer"), false) ||
        !moi)
        return;
    showMessage(this, QStringLiteral("Fonctionnalité en cours de développement"), MessageKind::warning);
    reloadLead();
}

// The screen deletes nothing itself: after confirmation it calls onDeleted_, and the caller does
// the work.
void LeadDetailScreen::confirmDelete() {
    QPointer<LeadDetailScreen> moi(this);
    if (!leadDetConfirm(this, "deleteLeadConfirm", QStringLiteral("Supprimer le lead"),
                        QStringLiteral("Êtes-vous sûr de vouloir supprimer ce lead ?"), QStringLiteral("Supprimer"), true) ||
        !moi)
        return;
    if (onDeleted_) onDeleted_();
    // The callback may already have closed and destroyed the screen, so the pointer is tested
    // again before the page is closed here.
    if (moi) leadClosePage(this);
}

// Opens the calendar for this lead, with the same services, user and clock as this screen, and
// returns the new page. The lead's id and title are copied when it opens, so a later reload here
// does not affect them.
QWidget* LeadDetailScreen::addActivity() {
    auto* calendrier = new CalendrierScreen(
        CalendrierServices{.activites = services_.activites, .users = services_.users, .refreshCounter = services_.refreshCounter},
        CalendrierLeadParams{.leadId = current_.id,
                             .leadTitre = current_.titre,
                             .onActiviteAjoutee = {},
                             .leadOptions = LeadService::Options{.database = services_.pipeline.database,
                                                                 .notifications = services_.pipeline.notifications,
                                                                 .currentUser = services_.pipeline.currentUser,
                                                                 .appClock = services_.pipeline.appClock}});
    QPointer<LeadDetailScreen> moi(this);
    // Reloads when the calendar page is destroyed, whether or not an activity was added, which is
    // why onActiviteAjoutee can stay empty. The lambda does not touch the calendar, which is
    // already being torn down when destroyed is emitted.
    connect(calendrier, &QObject::destroyed, this, [moi] {
        if (moi) moi->reloadLead();
    });
    leadOpenPage(this, calendrier);
    return calendrier;
}

// Loads the leads again and shows this one as stored. While the job runs, the history tab shows a
// busy bar and the rest of the screen keeps the old data. onUpdated_ is not called, as this is a
// read and not a change made here. announce controls the short confirmation.
void LeadDetailScreen::reloadLead(bool announce) {
    reloading_ = true;
    rebuildHistory();
    LeadService* service = services_.leads;
    auto pipeline = pipeline_;
    // Copied now, so the job does not read current_ while the screen may be replacing it.
    const std::string id = current_.id;
    QPointer<LeadDetailScreen> moi(this);
    // service is a plain pointer, and when the screen created the service itself this copy keeps
    // it alive until the job has ended. It is null when the caller supplied the service.
    std::shared_ptr<LeadService> keep = ownService_;
    jobs_->run(
        [service, pipeline, id, moi, keep, announce]() -> std::function<void()> {
            service->loadLeads();
            const auto found = service->getLeadById(id);
            // The pipeline keeps a lead of its own, which has to be replaced too. Otherwise the
            // next operation would start from the old version while the screen shows the new one.
            if (found) pipeline->replaceLead(*found);
            return [moi, found, announce] {
                if (!moi) return;
                // Cleared before redraw(), which calls rebuildHistory() and would otherwise draw
                // the busy bar again.
                moi->reloading_ = false;
                // If the lead is no longer found, the last known version stays on screen and no
                // confirmation is shown; redraw() still has to run to remove the busy bar.
                if (found) moi->current_ = *found;
                moi->redraw();
                if (found && announce) showMessage(moi, QStringLiteral("Lead mis à jour"), MessageKind::info, std::chrono::seconds(1));
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            moi->reloading_ = false;
            // current_ has not changed on this path, so restoring the history tab is enough.
            moi->rebuildHistory();
            showMessage(moi, QStringLiteral("Erreur lors du rechargement: ") + e, MessageKind::failure);
        });
}

}  // namespace tavrin::crm
