/*
 * Shows the stored campaigns as filterable cards and lets a permitted user create, edit, delete
 * and send them. loadData reads campaigns, groups and clients in a worker, whose returned function
 * stores them in the members; rebuildCards then makes the cards and redraw brings labels, badges
 * and the visible page in line with the state. Edits and deletions go through applyChange and
 * sends through sendCampagne, and on success both end in loadData, so the cards come from the
 * database again. stop_ is set exactly while this screen follows a send, and together with
 * loading_ it decides whether the progress page is shown. Background functions reach the screen
 * through a QPointer and give up when it is gone.
 */
#include "features/messagerie/screens/messagerie_screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/messagerie/services/campagne_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/text.h"

namespace tavrin::messagerie {

namespace {

// The icon is a name looked up by AppTheme, and the colour is written as 0xAARRGGBB.
struct ScreenCanal {
    const char* icon;
    QRgb color;
};
// The switch has no default, so a compiler can warn when a channel is added to the enum. The
// return after it covers a value outside the enum and gives the same look as whatsapp.
ScreenCanal screenCanal(CanalDiffusion c) {
    switch (c) {
    case CanalDiffusion::whatsapp: return {"chat", 0xFF25D366};
    case CanalDiffusion::email: return {"email", 0xFFEA4335};
    case CanalDiffusion::sms: return {"sms", 0xFF2196F3};
    case CanalDiffusion::notification: return {"notifications", 0xFFFFB300};
    }
    return {"chat", 0xFF25D366};
}

struct ScreenStatut {
    const char* label;
    const char* icon;
    QRgb color;
};
// Built like screenCanal, with the draft's look as the fallback. The label is drawn on the card as
// it stands, while the card may replace the icon and colour.
ScreenStatut screenStatut(StatutCampagne s) {
    switch (s) {
    case StatutCampagne::brouillon: return {"Brouillon", "note", 0xFF757575};
    case StatutCampagne::programmee: return {"Programmee", "schedule", 0xFF1E88E5};
    case StatutCampagne::envoyee: return {"Envoyee", "check_circle", 0xFF2E7D32};
    case StatutCampagne::annulee: return {"Annulee", "cancel", 0xFFC62828};
    }
    return {"Brouillon", "note", 0xFF757575};
}

// Gives a style sheet colour with the wanted opacity out of 255, ignoring the alpha of the input.
// For example 0xFF2196F3 with 28 gives rgba(33,150,243,28).
QString screenTint(QRgb color, int alpha) {
    QColor c = QColor::fromRgba(color);
    c.setAlpha(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The label has no parent yet. The caller must add it to a layout, which hands it to the widget
// holding that layout. Text and border take the full colour and the background a faint tint of the
// same one.
QLabel* screenChip(const QString& text, QRgb color, const char* icon = nullptr) {
    auto* l = new QLabel((icon ? AppTheme::iconText(icon) + QStringLiteral(" ") : QString()) + text);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; }")
                         .arg(QColor::fromRgba(color).name(), screenTint(color, 28)));
    return l;
}

// A confirmation's frame: its title, the lines the caller adds to `body`,
// then "Annuler" and the answer button at its foot.
struct ScreenConfirm {
    QVBoxLayout* body;
    QPushButton* ok;
};
// Both returned pointers belong to the dialog and are valid as long as it lives. The caller adds
// its lines to `body` after this returns, and they still appear above the buttons because the
// empty layout has already taken its place.
ScreenConfirm screenConfirm(QDialog& dialog, const char* name, const QString& title, const QString& okText,
                            const QString& okColour, const QIcon& okIcon = {}) {
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    auto* l = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(title);
    heading->setFont(AppTheme::textFont(17, QFont::Bold));
    l->addWidget(heading);
    auto* body = new QVBoxLayout;
    l->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    auto* ok = new QPushButton(okIcon, okText);
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 16px; }")
                          .arg(okColour));
    // The two buttons end the dialog with the standard results, which confirm() compares with
    // Accepted.
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    l->addLayout(buttons);
    return {body, ok};
}

}  // namespace

// Creates every widget before looking at the user, because redraw() touches them all, even when
// nobody is logged in. The order of the tabs and of the pages in body_ matters: other methods
// refer to them by number.
MessagerieScreen::MessagerieScreen(MessagerieScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      send_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("messagerieScreen");
    const QColor accent = QColor::fromRgb(AppTheme::primary);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("campaign", accent, 32).pixmap(32, 32));
    auto* titles = new QVBoxLayout;
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(22, QFont::Bold));
    subtitle_ = new QLabel;
    subtitle_->setObjectName("countText");
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    searchField_ = new QLineEdit;
    searchField_->setObjectName("searchController");
    searchField_->setPlaceholderText(QStringLiteral("Rechercher..."));
    searchField_->setMaximumWidth(320);
    connect(searchField_, &QLineEdit::textChanged, this, &MessagerieScreen::setSearchText);
    auto* refresh = new QToolButton;
    refresh->setObjectName("refreshButton");
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setIcon(AppTheme::icon("refresh", accent, 22));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &MessagerieScreen::loadData);
    header->addWidget(icon);
    header->addLayout(titles, 1);
    header->addWidget(searchField_, 1);
    header->addWidget(refresh);
    root->addLayout(header);

    // Status tabs with their counts.
    tabs_ = new QTabBar;
    tabs_->setObjectName("tabController");
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    // The positions are a contract: 0 is every status, 1 drafts, 2 scheduled, 3 sent.
    // filteredCampagnes tests these numbers and redraw lists the statuses in the same order, so a
    // new tab has to be added in all three places.
    for (const char* label : {"Toutes", "Brouillons", "Programmées", "Envoyées"}) {
        const int i = tabs_->addTab(QString::fromUtf8(label));
        auto* badge = new QLabel(QStringLiteral("0"));
        badge->setObjectName(QStringLiteral("tabBadge%1").arg(i));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(28, 18);
        badges_.push_back(badge);
        tabs_->setTabButton(i, QTabBar::RightSide, badge);
    }
    // Connected after the tabs exist, because adding the first one already emits currentChanged.
    // setTab would then run while the list and the stacked pages are not yet built.
    connect(tabs_, &QTabBar::currentChanged, this, &MessagerieScreen::setTab);
    root->addWidget(tabs_);

    // List area: progress, cards or the empty state.
    body_ = new QStackedWidget;
    body_->setObjectName("body");
    auto* progress = new QWidget;
    auto* pl = new QVBoxLayout(progress);
    pl->addStretch(1);
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName("progressIndicator");
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, used for loads whose
    // length is unknown. A send replaces it with a real range.
    progressBar_->setRange(0, 0);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(320);
    progressText_ = new QLabel;
    progressText_->setObjectName("progressText");
    progressText_->setAlignment(Qt::AlignCenter);
    cancelSend_ = new QPushButton(AppTheme::icon("stop", QColor::fromRgb(AppTheme::failure), 18),
                                  QStringLiteral("Annuler l'envoi"));
    cancelSend_->setObjectName("cancelSendButton");
    connect(cancelSend_, &QPushButton::clicked, this, &MessagerieScreen::cancelSend);
    pl->addWidget(progressBar_, 0, Qt::AlignHCenter);
    pl->addWidget(progressText_, 0, Qt::AlignHCenter);
    pl->addWidget(cancelSend_, 0, Qt::AlignHCenter);
    pl->addStretch(1);
    body_->addWidget(progress);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    cardsHost_ = new QWidget;
    cardsHost_->setObjectName("cardsHost");
    cardsLayout_ = new QVBoxLayout(cardsHost_);
    // The 72 pixels at the bottom let the last card scroll clear of the floating button.
    cardsLayout_->setContentsMargins(0, 0, 0, 72);
    cardsLayout_->setSpacing(10);
    // This stretch stays the last item of the layout and pushes the cards to the top. rebuildCards
    // relies on it being there.
    cardsLayout_->addStretch(1);
    scroll->setWidget(cardsHost_);
    body_->addWidget(scroll);

    auto* empty = new QWidget;
    auto* el = new QVBoxLayout(empty);
    el->addStretch(1);
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(AppTheme::icon("campaign", QColor::fromRgb(AppTheme::mutedText), 64).pixmap(64, 64));
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName("emptyTitle");
    emptyTitle_->setFont(AppTheme::textFont(18, QFont::DemiBold));
    emptyLine_ = new QLabel;
    emptyLine_->setObjectName("emptyLine");
    emptyLine_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    el->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    el->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    el->addWidget(emptyLine_, 0, Qt::AlignHCenter);
    el->addStretch(1);
    body_->addWidget(empty);
    root->addWidget(body_, 1);

    // A direct child of the screen and in no layout, so that it can float over the list. placeFab
    // has to set its position.
    fab_ = new QPushButton(this);
    fab_->setObjectName("fab");
    fab_->setIcon(AppTheme::icon("add", Qt::white, 20));
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 24px;"
                                       " padding: 12px 20px; font-weight: 600; }")
                            .arg(accent.name()));
    connect(fab_, &QPushButton::clicked, this, [this] { createOrEditCampagne(std::nullopt); });

    QPointer<MessagerieScreen> self(this);
    // A counter handed in with the services replaces the application's shared one.
    PostedValueNotifier<int>& counter =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // A change signal reloads the list if the screen is visible and has a user; a hidden screen
    // lets it pass.
    refresh_ = counter.listen([self](const int&) {
        if (self && self->isVisible() && self->currentUser_) self->loadData();
    });
    // New terms need a redraw and no new cards, since the words from the terminology service
    // appear in the title, the empty state and the button, not on the cards.
    terms_ = AppTerminologyService::instance().changeCounter().addListener([self](const int&) {
        if (self) self->redraw();
    });

    currentUser_ = services_.currentUser ? services_.currentUser() : users::UserService::instance().currentUser();
    if (!currentUser_) {
        loading_ = false;
        redraw();
        // Runs once the event loop is reached. Inside the constructor the caller does not hold the
        // page yet, so there would be nothing to close.
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            showMessage(self, QStringLiteral("Utilisateur non connecté"), MessageKind::failure, std::chrono::seconds(4));
            facturation::closePage(self);
        });
        return;
    }
    // Rights come first: redraw needs them for the floating button and buildCard for the actions
    // of each card.
    loadPermissions();
    redraw();
    loadData();
}

MessagerieScreen::~MessagerieScreen() {
    // A send in flight goes on to its last recipient and stores its whole
    // counts (its worker owns what it uses); only its message to this screen
    // is dropped. Stopping it here would store the campaign sent with part of
    // its recipients, and a resend would reach the first ones twice.
}

// Gives the singular, lower-case word for a campaign, with "campagne" as the fallback handed to
// the service.
QString MessagerieScreen::terme() const {
    return QString::fromStdString(AppTerminologyService::instance().singularLower("crm_campagnes", "campagne"));
}

// Asks for each right once and keeps the answers, so the cards do not query them again. Without a
// user a null pointer is passed on. The answers date from construction, so a right changed later
// does not show on an open screen.
void MessagerieScreen::loadPermissions() {
    const users::User* u = currentUser_ ? &*currentUser_ : nullptr;
    peutCreer_ = CampagneService::peut(u, "creer_campagne");
    peutModifier_ = CampagneService::peut(u, "modifier_campagne");
    peutSupprimer_ = CampagneService::peut(u, "supprimer_campagne");
    peutEnvoyer_ = CampagneService::peut(u, "envoyer_campagne");
    peutImporter_ = CampagneService::peut(u, "importer_destinataires");
}

// Reloads the three lists together, so that cards, group names and recipient counts come from the
// same pass. The progress page is shown at once; the old lists stay in the members until the new
// ones arrive.
void MessagerieScreen::loadData() {
    loading_ = true;
    redraw();
    IsarDatabaseService* db = services_.database ? services_.database : &IsarDatabaseService::instance();
    QPointer<MessagerieScreen> self(this);
    // The work is in two steps: the outer function reads the database and touches no widget, and
    // the function it returns moves the results into the screen. That inner one is mutable because
    // its captures would otherwise be const and the moves would become copies.
    load_->start(
        [db, self]() -> std::function<void()> {
            auto campagnes = db->getCampagnes();
            auto groupes = db->getGroupes();
            auto clients = db->getClientsModel();
            return [self, campagnes = std::move(campagnes), groupes = std::move(groupes),
                    clients = std::move(clients)]() mutable {
                if (!self) return;
                self->campagnes_ = std::move(campagnes);
                self->groupes_ = std::move(groupes);
                self->clients_ = std::move(clients);
                // A send in flight keeps its progress page.
                self->loading_ = static_cast<bool>(self->stop_);
                // The cards are rebuilt before redraw switches pages, so the list is already
                // current when it appears.
                self->rebuildCards();
                self->redraw();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            showMessage(self, QStringLiteral("Erreur lors du chargement: ") + error, MessageKind::failure);
            // A failed load leaves the previous lists and cards in place, and redraw brings them
            // back into view unless a send is running.
            self->loading_ = static_cast<bool>(self->stop_);
            self->redraw();
        });
}

// Applies the search, then the tab, then sorts by latest update. The search ignores case and
// accepts a match in the name or the subject. A cancelled campaign passes no status test, so it
// appears under the first tab alone. The result is a list of copies, independent of later reloads.
std::vector<Campagne> MessagerieScreen::filteredCampagnes() const {
    std::vector<Campagne> out;
    const std::string needle = text::toLower(search_.toStdString());
    for (const auto& c : campagnes_) {
        if (!needle.empty() && text::toLower(c.nom).find(needle) == std::string::npos &&
            text::toLower(c.objet).find(needle) == std::string::npos)
            continue;
        if (tab_ == 1 && c.statut != StatutCampagne::brouillon) continue;
        if (tab_ == 2 && c.statut != StatutCampagne::programmee) continue;
        if (tab_ == 3 && c.statut != StatutCampagne::envoyee) continue;
        out.push_back(c);
    }
    // The sort is stable, so campaigns with the same update time keep the order in which the
    // database gave them and do not swap places between redraws.
    std::stable_sort(out.begin(), out.end(), [](const Campagne& a, const Campagne& b) {
        return a.updatedAt.microsecondsSinceEpoch() > b.updatedAt.microsecondsSinceEpoch();
    });
    return out;
}

// Counts over all loaded campaigns, whatever the search or tab, so the badges do not move while
// typing. No status means the total. Cancelled campaigns are in the total and under no other
// badge: with 2 drafts, 1 sent and 1 cancelled the badges read 4, 2, 0 and 1.
int MessagerieScreen::campagneCountByStatut(std::optional<StatutCampagne> statut) const {
    if (!statut) return static_cast<int>(campagnes_.size());
    return static_cast<int>(
        std::count_if(campagnes_.begin(), campagnes_.end(), [&](const Campagne& c) { return c.statut == *statut; }));
}

// Tells apart two cases that a card must word differently: no value when the campaign has no
// group, and "Inconnu" when it names a group that is not in the loaded list.
std::optional<QString> MessagerieScreen::groupeNom(const Campagne& c) const {
    if (!c.groupeId) return std::nullopt;
    for (const auto& g : groupes_)
        if (g.id == *c.groupeId) return QString::fromStdString(g.nom);
    return QStringLiteral("Inconnu");
}

// Serves both the field's signal and calls from code. Setting the field emits textChanged and
// enters here again, but by then the texts are equal, so the second call goes no deeper.
void MessagerieScreen::setSearchText(const QString& text) {
    search_ = text;
    if (searchField_->text() != text) searchField_->setText(text);
    rebuildCards();
    redraw();
}

void MessagerieScreen::setTab(int index) {
    tab_ = index;
    // As with the search field, the comparison ends the loop between the tab bar's signal and this
    // method.
    if (tabs_->currentIndex() != index) tabs_->setCurrentIndex(index);
    rebuildCards();
    redraw();
}

// Derives all labels, badges and visibility from the members and changes none of that state, so it
// can be called after any change. It does not touch the cards; a change to the list or its filter
// needs rebuildCards first.
void MessagerieScreen::redraw() {
    auto& terms = AppTerminologyService::instance();
    title_->setText(QString::fromStdString(terms.plural("crm_campagnes", "Campagnes")));
    subtitle_->setText(QStringLiteral("%1 campagne(s) - %2 clients").arg(campagnes_.size()).arg(clients_.size()));
    // Same order as the tabs. The loop below runs over the badges, so there must be an entry here
    // for each badge.
    const std::optional<StatutCampagne> statuts[] = {std::nullopt, StatutCampagne::brouillon,
                                                     StatutCampagne::programmee, StatutCampagne::envoyee};
    for (std::size_t i = 0; i < badges_.size(); ++i) {
        const int n = campagneCountByStatut(statuts[i]);
        badges_[i]->setText(QString::number(n));
        badges_[i]->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 9px;"
                                                 " font-size: 11px; }")
                                      .arg(n == 0 ? QStringLiteral("#BDBDBD") : QColor::fromRgb(AppTheme::primary).name()));
    }
    const QString t = terme();
    emptyTitle_->setText(QStringLiteral("Aucune ") + t + (search_.isEmpty() ? QString() : QStringLiteral(" trouvée")));
    emptyLine_->setText(QStringLiteral("Créez votre première ") + t);
    fab_->setText(QStringLiteral("Nouvelle ") + t);
    fab_->setVisible(peutCreer_ && currentUser_);
    const bool sendingNow = static_cast<bool>(stop_);
    progressText_->setVisible(sendingNow);
    cancelSend_->setVisible(sendingNow);
    // During a send the maximum is the number of recipients and has to be kept. Otherwise the
    // range goes back to 0 to 0, which turns the bar into the moving one for plain loads.
    progressBar_->setRange(0, sendingNow ? progressBar_->maximum() : 0);
    // A send holds the progress page even when loading_ is false. When neither applies, an empty
    // filtered list shows page 2, which also covers a search without a match.
    if (loading_ || sendingNow) body_->setCurrentIndex(0);
    else body_->setCurrentIndex(filteredCampagnes().empty() ? 2 : 1);
    // The button's text may just have changed its width, so its place is worked out again.
    placeFab();
}

void MessagerieScreen::rebuildCards() {
    // Stops at one item, the stretch at the end. takeAt hands the layout item over to this loop,
    // which must delete it; the widget it held is a separate object.
    while (cardsLayout_->count() > 1) {
        QLayoutItem* item = cardsLayout_->takeAt(0);
        // Deletion waits for the event loop, because a rebuild can be started while an event of
        // one of these cards is still being handled.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    int at = 0;
    // Inserting at a rising index keeps the sorted order and leaves the stretch behind the last
    // card.
    for (const auto& c : filteredCampagnes()) cardsLayout_->insertWidget(at++, buildCard(c));
}

// Builds one card from a campaign, with the actions the user's rights allow. The click handlers
// keep their own copy of `c`, since a reload replaces campagnes_.
QWidget* MessagerieScreen::buildCard(const Campagne& c) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("campagneCard_") + QString::fromStdString(c.id));
    // eventFilter reads this property to find which campaign was clicked.
    card->setProperty("campagneId", QString::fromStdString(c.id));
    // The selector names this one frame. A rule for all frames would also draw the border around
    // the labels inside, as QLabel derives from QFrame.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E0E0;"
                                       " border-radius: 12px; }")
                            .arg(card->objectName()));
    card->installEventFilter(this);
    if (peutModifier_) card->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);

    auto* top = new QHBoxLayout;
    const ScreenCanal canal = screenCanal(c.canal);
    auto* badge = new QLabel;
    badge->setObjectName("canalBadge");
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppTheme::icon(canal.icon, QColor::fromRgba(canal.color), 24).pixmap(24, 24));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(screenTint(canal.color, 30)));
    auto* names = new QVBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(c.nom));
    nom->setObjectName("campagneNom");
    nom->setFont(AppTheme::textFont(15, QFont::Bold));
    auto* objet = new QLabel;
    objet->setObjectName("campagneObjet");
    objet->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    // Cuts a long subject at 520 pixels with an ellipsis, so that one campaign cannot stretch the
    // page. The tooltip keeps the whole text.
    objet->setText(objet->fontMetrics().elidedText(QString::fromStdString(c.objet), Qt::ElideRight, 520));
    objet->setToolTip(QString::fromStdString(c.objet));
    names->addWidget(nom);
    names->addWidget(objet);
    ScreenStatut statut = screenStatut(c.statut);
    // Needs both no success and at least one error. With 0 sent and 3 errors the chip turns red;
    // with 1 sent and 3 errors it keeps the normal look, and the error chip below tells the rest.
    if (c.statut == StatutCampagne::envoyee && c.envoyesCount == 0 && c.erreursCount > 0) {
        statut.icon = "error_outline";  // sent to nobody: its status, shown as the failure it is
        statut.color = 0xFFC62828;
    }
    auto* chip = screenChip(QString::fromUtf8(statut.label), statut.color, statut.icon);
    chip->setObjectName("statusChip");
    top->addWidget(badge);
    top->addLayout(names, 1);
    top->addWidget(chip, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* row = new QHBoxLayout;
    QString destinataires;
    // An explicit client list comes before the group, and the group before everyone. A group that
    // no longer exists therefore reads "Inconnu" and not "Tous les clients".
    if (!c.clientIds.empty()) destinataires = QStringLiteral("%1 clients").arg(c.clientIds.size());
    else if (auto g = groupeNom(c)) destinataires = *g;
    else destinataires = QStringLiteral("Tous les clients");
    auto* dest = screenChip(destinataires, 0xFF616161, "people");
    dest->setObjectName("recipientsChip");
    row->addWidget(dest);
    row->addWidget(screenChip(QString::fromUtf8(std::string(c.canalLabel()).c_str()), canal.color, canal.icon));
    if (c.statut == StatutCampagne::envoyee) {
        auto* sent = screenChip(QStringLiteral("%1 envoyé(s)").arg(c.envoyesCount), 0xFF2E7D32);
        sent->setObjectName("sentChip");
        row->addWidget(sent);
        if (c.erreursCount > 0) {
            auto* errors = screenChip(QStringLiteral("%1 erreur(s)").arg(c.erreursCount), 0xFFC62828);
            errors->setObjectName("errorsChip");
            row->addWidget(errors);
        }
    }
    row->addStretch(1);
    // Adds one flat button to the row. The lambda captures by reference and is used up before
    // buildCard returns; `run` outlives it because it is moved into the connection. Having the
    // screen as context ends the connection when the screen is destroyed.
    const auto action = [&](const char* name, const QString& text, const char* icon, QRgb color,
                            std::function<void()> run) {
        auto* b = new QPushButton(AppTheme::icon(icon, QColor::fromRgba(color), 18), text);
        b->setObjectName(name);
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
        connect(b, &QPushButton::clicked, this, std::move(run));
        row->addWidget(b);
    };
    // A missing right leaves the button out instead of disabling it. A campaign already sent gets
    // the word for sending again, and sendCampagne then adds its own warning.
    if (peutEnvoyer_)
        action("sendButton", c.statut == StatutCampagne::envoyee ? QStringLiteral("Renvoyer") : QStringLiteral("Envoyer"),
               "send", AppTheme::primary, [this, c] { sendCampagne(c); });
    if (peutModifier_)
        action("editButton", QStringLiteral("Modifier"), "edit", AppTheme::primary, [this, c] { createOrEditCampagne(c); });
    if (peutSupprimer_)
        action("deleteButton", QStringLiteral("Supprimer"), "delete", AppTheme::failure, [this, c] { deleteCampagne(c); });
    layout->addLayout(row);
    return card;
}

// Makes the whole card act as an edit button. A release on one of its buttons is taken by that
// button and does not arrive here as a card click. Without the right to edit, or when the id is no
// longer in the list, the event goes on as usual.
bool MessagerieScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && peutModifier_) {
        const QString id = watched->property("campagneId").toString();
        if (!id.isEmpty()) {
            for (const auto& c : campagnes_)
                if (QString::fromStdString(c.id) == id) {
                    const Campagne copie = c;
                    // The form opens after this event has been dealt with, not from inside the
                    // filter. It gets a copy because a reload may replace campagnes_ before the
                    // timer fires.
                    QTimer::singleShot(0, this, [this, copie] { createOrEditCampagne(copie); });
                    return true;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A function supplied with the services answers in place of the modal dialog, so the confirmations
// can run without a user. Closing the dialog in any way other than the answer button counts as no.
bool MessagerieScreen::confirm(QDialog& dialog) {
    if (services_.confirm) return services_.confirm(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// Handles both cases: no campaign means creation, and a campaign means editing it. The form gets
// copies of the loaded groups and clients, and an empty result means that it was cancelled and
// nothing is stored.
void MessagerieScreen::createOrEditCampagne(const std::optional<Campagne>& campagne) {
    CampagneFormDialog::Input input{
        .campagne = campagne, .groupes = groupes_, .clients = clients_, .peutImporter = peutImporter_};
    QPointer<MessagerieScreen> self(this);
    const std::optional<Campagne> result =
        services_.openForm ? services_.openForm(this, std::move(input)) : CampagneFormDialog::run(this, std::move(input));
    // The form runs its own event loop, during which this screen may be destroyed, so `self` is
    // checked before any member is used.
    if (!result || !self) return;
    // Everything is captured by value, since the change runs after this method has returned. The
    // campaign as it was opened goes along with the edited one so that the service can tell which
    // fields differ.
    applyChange(
        [base = campagne, user = currentUser_, edited = *result](CampagneService& service) {
            const users::User* actor = user ? &*user : nullptr;
            // Only what the form changed, on the campaign as stored now.
            if (base) service.modifier(actor, *base, edited);
            else service.creer(actor, edited);
        },
        campagne ? QStringLiteral("Campagne mise à jour") : QStringLiteral("Campagne créée avec succès"));
}

// Common path for create, edit and delete: show progress, run the change in the background, then
// report. The caller supplies just the change and the success message.
void MessagerieScreen::applyChange(std::function<void(CampagneService&)> change, const QString& success) {
    loading_ = true;
    redraw();
    // The options are gathered here, before the work starts, so the worker does not read the
    // screen's members.
    const CampagneService::Options options{.database = services_.database, .messaging = services_.messaging,
                                           .journal = services_.journal, .nowMongo = services_.nowMongo};
    QPointer<MessagerieScreen> self(this);
    BusyPress::of(this)->run(
        [options, change = std::move(change), self, success]() -> std::function<void()> {
            CampagneService service(options);
            change(service);
            return [self, success] {
                if (!self) return;
                showMessage(self, success, MessageKind::success);
                // loading_ is still true here; the reload clears it when the new list arrives.
                self->loadData();
            };
        },
        [self](const QString& erreur) {
            if (!self) return;
            showMessage(self, QStringLiteral("Erreur: ") + erreur, MessageKind::failure);
            // No reload follows a failure, so the flag has to be cleared here or the progress page
            // would stay.
            self->loading_ = false;
            self->redraw();
        });
}

// Asks first, naming the campaign, then removes it through applyChange. The copy taken by the
// lambda is the campaign as the card showed it.
void MessagerieScreen::deleteCampagne(const Campagne& campagne) {
    QDialog dialog(this);
    const ScreenConfirm frame = screenConfirm(dialog, "deleteConfirmDialog", QStringLiteral("Supprimer la campagne"),
                                              QStringLiteral("Supprimer"), QColor::fromRgb(AppTheme::failure).name());
    frame.ok->setObjectName("confirmDeleteButton");
    auto* text = new QLabel(QStringLiteral("Voulez-vous vraiment supprimer la campagne \"") +
                            QString::fromStdString(campagne.nom) + QStringLiteral("\" ?"));
    text->setObjectName("deleteText");
    text->setWordWrap(true);
    frame.body->addWidget(text);
    QPointer<MessagerieScreen> self(this);
    if (!confirm(dialog) || !self) return;
    // The service receives a null user when nobody is logged in.
    applyChange([user = currentUser_, campagne](CampagneService& service) { service.supprimer(user ? &*user : nullptr, campagne); },
                QStringLiteral("Campagne supprimée"));
}

// Sends one campaign in three stages: find the recipients, have the user confirm, then run the
// send in a worker while the progress page follows it. stop_ stays empty until the user confirms,
// so a refusal leaves the screen as it was.
void MessagerieScreen::sendCampagne(const Campagne& campagne) {
    if (stop_) return;  // one send at a time
    // Worked out once from the loaded clients. The number confirmed in the dialog and the people
    // written to come from this same list, even if the client list is reloaded meanwhile.
    const std::vector<clients::Client> destinataires = destinatairesCampagne(campagne, clients_);
    if (destinataires.empty()) {
        showMessage(this, QString::fromUtf8(kAucunDestinataire), MessageKind::failure);
        return;
    }
    // A campaign already sent can be sent again, but with its own wording, an orange button and a
    // warning, because its recipients may get the message twice.
    const bool renvoi = campagne.statut == StatutCampagne::envoyee;
    QDialog dialog(this);
    const ScreenConfirm frame =
        screenConfirm(dialog, "sendConfirmDialog", QStringLiteral("Envoyer la campagne"),
                      renvoi ? QStringLiteral("Renvoyer") : QStringLiteral("Envoyer"),
                      renvoi ? QStringLiteral("#FB8C00") : QColor::fromRgb(AppTheme::primary).name(),
                      AppTheme::icon("send", Qt::white, 18));
    frame.ok->setObjectName("confirmSendButton");
    QVBoxLayout* l = frame.body;
    if (renvoi) {
        auto* warning = new QLabel(AppTheme::iconText("warning_amber") +
                                   QStringLiteral("  Cette campagne a déjà été envoyée. Voulez-vous la renvoyer ?"));
        warning->setObjectName("resendWarning");
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("QLabel { background: #FFF3E0; color: #E65100; border-radius: 8px;"
                                              " padding: 8px; }"));
        l->addWidget(warning);
    }
    // Adds a line of text with an object name by which it can be looked up in the dialog.
    const auto line = [&](const QString& text, const char* name) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        l->addWidget(label);
    };
    line(QStringLiteral("Campagne: ") + QString::fromStdString(campagne.nom), "confirmNom");
    line(QStringLiteral("Canal: ") + QString::fromUtf8(std::string(campagne.canalLabel()).c_str()), "confirmCanal");
    line(QStringLiteral("Destinataires: %1 client(s)").arg(destinataires.size()), "confirmDestinataires");
    // Any opening pair of braces brings up this line, without checking that it forms a complete
    // token.
    if (campagne.message.find("{{") != std::string::npos)
        line(AppTheme::iconText("info_outline") + QStringLiteral("  Les paramètres seront remplacés pour chaque client"),
             "confirmParametres");
    line(renvoi ? QStringLiteral("Voulez-vous renvoyer cette campagne ?")
                : QStringLiteral("Voulez-vous envoyer cette campagne maintenant ?"),
         "confirmQuestion");
    QPointer<MessagerieScreen> self(this);
    if (!confirm(dialog) || !self) return;

    // Shared by the screen, which sets it, and the worker, which reads it from another thread,
    // hence atomic. The worker holds its own reference, so the flag lives on if the screen is
    // destroyed during the send.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    loading_ = true;
    const int total = static_cast<int>(destinataires.size());
    // The range must be set before redraw, which keeps the current maximum while a send is
    // running.
    progressBar_->setRange(0, total);
    progressBar_->setValue(0);
    progressText_->setText(QStringLiteral("Envoi 0 / %1").arg(total));
    // cancelSend disables this button, so each new send has to enable it again.
    cancelSend_->setEnabled(true);
    redraw();

    // The gateway client is made here, on the main thread: it reads its key from the key store.
    const MessagingService* gateway = services_.messaging ? services_.messaging : &MessagingService::instance();
    auto service = std::make_shared<CampagneService>(CampagneService::Options{.database = services_.database,
                                                                              .messaging = gateway,
                                                                              .journal = services_.journal,
                                                                              .nowMongo = services_.nowMongo});
    // A copy for the worker, which then does not depend on the screen's own user.
    const users::User user = *currentUser_;
    send_->start(
        [service, user, campagne, destinataires, stop, self]() -> std::function<void()> {
            // Called from the worker for recipient i of n. It posts the update to the application
            // object and not to the screen, as the screen may be destroyed while the send goes on.
            const auto progress = [self](int i, int n) {
                // Told on the main thread, where the screen may be gone.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, i, n] {
                        // An update may still be queued when the send has finished. By then stop_
                        // is empty, and the late value is dropped.
                        if (!self || !self->stop_) return;
                        self->progressBar_->setValue(i);
                        self->progressText_->setText(QStringLiteral("Envoi %1 / %2").arg(i).arg(n));
                    },
                    Qt::QueuedConnection);
            };
            // Runs in the worker until the recipients are done or the stop flag ends it early. The
            // pointer to the user refers to the lambda's own copy, which lasts for the whole call.
            const EnvoiCampagneResultat r = service->envoyer(&user, campagne, destinataires, progress, *stop);
            return [self, r] {
                if (!self) return;
                // Must come before loadData, which sets loading_ from stop_ when it finishes;
                // otherwise the progress page would stay up after the send.
                self->stop_.reset();
                // An interrupted send also tells how many recipients were left out. A finished one
                // is shown as a failure when nothing got through: 0 successes and 5 errors is a
                // failure, 1 success and 4 errors still a success.
                if (r.interrompu)
                    showMessage(self,
                                QStringLiteral("Envoi interrompu: %1 succès, %2 erreurs, %3 non traités")
                                    .arg(r.succes)
                                    .arg(r.erreurs)
                                    .arg(r.nonTraites()),
                                MessageKind::warning);
                else
                    // Nothing delivered (no gateway, every send refused): the same words, told as a failure.
                    showMessage(self, QStringLiteral("Campagne envoyée: %1 succès, %2 erreurs").arg(r.succes).arg(r.erreurs),
                                r.succes == 0 && r.erreurs > 0 ? MessageKind::failure : MessageKind::success);
                // Brings in the campaign as stored after the send, with its new status and counts.
                self->loadData();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // Both flags are cleared by hand, since no reload follows here and either one alone
            // would hold the progress page.
            self->stop_.reset();
            showMessage(self, QStringLiteral("Erreur lors de l'envoi: ") + error, MessageKind::failure);
            self->loading_ = false;
            self->redraw();
        });
}

// Asks the worker to stop and returns at once. The progress page stays until the worker reports
// back, and stop_ is kept until then so that a second send cannot start. The disabled button shows
// that the request was taken.
void MessagerieScreen::cancelSend() {
    if (!stop_) return;
    stop_->store(true);
    cancelSend_->setEnabled(false);
}

// The floating button is in no layout, so a resize has to move it explicitly.
void MessagerieScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
}

// The size is adjusted first because the position depends on it. At a width of 1000 a button 180
// wide goes to x = 796, leaving 24 pixels to the edge. It is then raised so that the list does not
// cover it.
void MessagerieScreen::placeFab() {
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 24, height() - fab_->height() - 24);
    fab_->raise();
}

// Makes the screen available under its id. The factory ignores the opening action and returns a
// new screen without a parent and with default services, so its caller has to take ownership.
void registerMessagerieScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "MessagerieScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new MessagerieScreen; },
                  .settingsModuleCode = "messagerie"});
}

}  // namespace tavrin::messagerie
