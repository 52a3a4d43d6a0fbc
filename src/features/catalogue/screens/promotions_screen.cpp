/*
 * Shows the stored promotions in four tabs by state, with counters above them, and lets users who
 * hold the right create, edit, switch or delete them. promotions_ keeps the full list as last
 * read, and applyList() derives the tabs, counters and empty pages from it. Reads and writes run
 * on a worker, which hands back a function that updates the screen; after a successful change the
 * list is read again instead of being patched in place. These functions hold the screen through a
 * QPointer, since it may be gone when they run.
 */
#include "features/catalogue/screens/promotions_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "core/responsive/device_type.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/screens/catalogue_page_parts.h"
#include "features/catalogue/screens/promotion_card.h"
#include "features/catalogue/screens/promotion_form_screen.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/users/services/user_service.h"
#include "features/users/widgets/admin_list_scaffold.h"

namespace tavrin::catalogue {

// A null pointer in the services means the shared instance, so a caller sets just those it wants
// to replace.
IsarDatabaseService& PromotionScreenServices::db() const { return database ? *database : IsarDatabaseService::instance(); }
PromotionService& PromotionScreenServices::promotionService() const {
    return promotions ? *promotions : PromotionService::instance();
}
users::UserService& PromotionScreenServices::userService() const {
    return users ? *users : users::UserService::instance();
}
JournalOperationService& PromotionScreenServices::journalService() const {
    return journal ? *journal : JournalOperationService::instance();
}

// Returns the nearest enclosing stack. The search starts at the parent, so w itself is not
// considered, and a null w gives null.
PageStack* promotionPageStackOf(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p)) return stack;
    return nullptr;
}

namespace {

// The button has no parent yet: the caller must put it in a layout or set a parent, which then
// owns it.
QPushButton* promosBarButton(const char* name, const char* icon, const QString& text, bool primary) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setIcon(AppTheme::icon(icon, primary ? QColor(Qt::white) : QColor(AppTheme::primary), 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    if (primary)
        b->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px;"
                         " padding: 0 14px; font-weight: 600; } QPushButton:hover { background: #00557F; }");
    else
        b->setStyleSheet("QPushButton { background: transparent; border: none; border-radius: 18px; }"
                         " QPushButton:hover { background: #E6F0F5; }");
    return b;
}

}  // namespace

PromotionsScreen::PromotionsScreen(PromotionScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("promotionsScreen");
    // Makes Qt paint the widget with the Window colour of its palette, which is set just below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(AppTheme::pageBackground));
    setPalette(pal);

    // Start-up: follow the refresh counter, the tabs, the rights, then the first load.
    refresh_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadPromotions(true); });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName("topBar");
    bar->setStyleSheet("#topBar { background: white; border-bottom: 1px solid #EBEBEB; }");
    buildTopBar(bar);
    col->addWidget(bar);

    statsBox_ = new QWidget;
    statsBox_->setObjectName("statsBar");
    // The order matters: applyList() writes the total to the first counter and the count of tab i
    // to counter i + 1.
    stats_[0] = new PromotionMiniStat("statTotal", "Total", QColor(AppTheme::primary), "local_offer");
    stats_[1] = new PromotionMiniStat("statActives", "Actives", QColor(0x0F, 0x7B, 0x0F), "check_circle");
    stats_[2] = new PromotionMiniStat("statAVenir", QString::fromUtf8("À venir"), QColor(0x00, 0x78, 0xD4), "schedule");
    stats_[3] = new PromotionMiniStat("statTerminees", QString::fromUtf8("Terminées"), QColor(0x8A, 0x8A, 0x8A), "history");
    // Left empty here; relayoutStats() places the four counters according to the width class.
    auto* grid = new QGridLayout(statsBox_);
    grid->setContentsMargins(16, 14, 16, 6);
    grid->setSpacing(10);
    col->addWidget(statsBox_);

    tabBar_ = new QTabBar;
    tabBar_->setObjectName("tabBar");
    tabBar_->setDrawBase(false);
    tabBar_->setStyleSheet("QTabBar::tab { padding: 10px 18px; color: #6B6B6B; border: none;"
                           " border-bottom: 2px solid transparent; }"
                           " QTabBar::tab:selected { color: #006699; border-bottom: 2px solid #006699; font-weight: 600; }");
    // The tabs start without text because applyList() writes each label together with its count.
    for (int i = 0; i < 4; ++i) tabBar_->addTab(QString());
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(tabBar_);
    col->addLayout(tabRow);

    body_ = new QStackedWidget;
    body_->setObjectName("body");
    // Page 0 is the loading page and page 1, added further down, holds the tabs; applyList() picks
    // between them by these indexes.
    body_->addWidget(catalogueLoadingPage());
    pages_ = new QStackedWidget;
    pages_->setObjectName("tabPages");
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget;
        tabStacks_[std::size_t(i)] = new QStackedLayout(page);
        empties_[std::size_t(i)] = new PromotionEmptyState(kTabs[std::size_t(i)]);
        lists_[std::size_t(i)] = new PromotionCardList;
        lists_[std::size_t(i)]->setObjectName(QString("list_") + kTabs[std::size_t(i)]);
        // The empty state must go in first: index 0 means nothing to show, both for applyList()
        // and for emptyState().
        tabStacks_[std::size_t(i)]->addWidget(empties_[std::size_t(i)]);
        tabStacks_[std::size_t(i)]->addWidget(lists_[std::size_t(i)]);
        auto* list = lists_[std::size_t(i)];
        connect(list, &PromotionCardList::toggleRequested, this, [this](const Promotion& p) { togglePromotion(p); });
        connect(list, &PromotionCardList::editRequested, this, [this](const Promotion& p) { navigateToForm(&p); });
        connect(list, &PromotionCardList::deleteRequested, this, [this](const Promotion& p) { deletePromotion(p); });
        pages_->addWidget(page);
    }
    body_->addWidget(pages_);
    col->addWidget(body_, 1);
    // Connected after the pages exist. Adding the first tab already emits currentChanged, and the
    // handler would then have used pages_ before it was created.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) {
        pages_->setCurrentIndex(i);
        applyList();  // the states move with time: worked out again at each showing
    });

    fab_ = promosBarButton("nouvelleFab", "add", "Nouvelle promotion", true);
    // Floats above the content, outside the layout, so relayoutStats() has to place it by hand.
    fab_->setParent(this);
    fab_->hide();
    connect(fab_, &QPushButton::clicked, this, [this] { navigateToForm(nullptr); });

    // Rights come before the layout, because relayoutStats() reads mayManage_ to decide which
    // create button to show.
    loadPermissions();
    relayoutStats();
    applyList();
    loadPromotions();
}

PromotionsScreen::~PromotionsScreen() = default;

void PromotionsScreen::buildTopBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto* icon = new QLabel(AppTheme::iconText("local_offer"));
    icon->setFont(AppTheme::iconFont(24));
    icon->setStyleSheet("color: #006699;");
    title_ = new QLabel("Promotions");
    title_->setObjectName("title");
    title_->setFont(AppTheme::textFont(20, QFont::DemiBold));
    row->addWidget(icon);
    row->addWidget(title_);
    row->addStretch();
    auto* refresh = promosBarButton("refreshButton", "refresh", QString(), false);
    refresh->setToolTip("Actualiser");
    refresh->setFixedSize(36, 36);
    // A click shows the loading page, unlike a change of the refresh counter, which reloads
    // silently.
    connect(refresh, &QPushButton::clicked, this, [this] { loadPromotions(); });
    row->addWidget(refresh);
    nouvelle_ = promosBarButton("nouvelleButton", "add", "Nouvelle promotion", true);
    connect(nouvelle_, &QPushButton::clicked, this, [this] { navigateToForm(nullptr); });
    row->addWidget(nouvelle_);
}

// Without a signed-in user nothing may be managed. The result stays in mayManage_, which the
// cards, the create buttons, togglePromotion() and deletePromotion() go by.
void PromotionsScreen::loadPermissions() {
    const auto& user = services_.userService().currentUser();
    mayManage_ = user && (users::UserService::isEffectiveAdmin(*user) || user->hasFeaturePermission(kModuleCatalogue, kDroitGererPromotions));
    for (auto* l : lists_) l->setManage(mayManage_);
}

void PromotionsScreen::relayoutStats() {
    auto* grid = static_cast<QGridLayout*>(statsBox_->layout());
    const bool mobile = isMobile(this);
    for (int i = 0; i < 4; ++i) {
        // Takes the counter out of its former cell without deleting it, so it can be placed again
        // when the width class changes.
        grid->removeWidget(stats_[std::size_t(i)]);
        // On a narrow screen the counters form two rows of two: counter 2 goes to row 1, column 0.
        // Otherwise it sits in row 0, column 2.
        if (mobile)
            grid->addWidget(stats_[std::size_t(i)], i / 2, i % 2);
        else
            grid->addWidget(stats_[std::size_t(i)], 0, i);
    }
    title_->setAlignment(mobile ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    tabBar_->setExpanding(!mobile);
    tabBar_->setUsesScrollButtons(mobile);
    nouvelle_->setVisible(mayManage_ && !mobile);
    fab_->setVisible(mayManage_ && mobile);
    // False until the screen itself is shown, so the call from the constructor does not place the
    // button; showEvent() does it once the real size is known.
    if (fab_->isVisible()) {
        fab_->adjustSize();
        // Keeps 16 pixels from the right and bottom edges: on a screen 400 wide, a button 180 wide
        // starts at x = 204.
        fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
        fab_->raise();
    }
}

// Both the size and the time may have moved since the last showing, so the layout and the states
// are worked out again.
void PromotionsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayoutStats();
    applyList();
}

std::vector<Promotion> PromotionsScreen::tabList(int tab, const DateTime& now) const {
    std::vector<Promotion> out;
    for (const auto& p : promotions_) {
        // Both bounds are part of the period: at the exact instant of dateDebut or dateFin a
        // promotion is neither to come nor ended.
        const bool avenir = now < p.dateDebut, terminee = now > p.dateFin;
        // The actif flag matters for tab 0 alone. A promotion switched off within its dates
        // appears in the last tab and in no other, while one switched off before its start still
        // counts as to come.
        const bool keep = tab == 0 ? (p.actif && !avenir && !terminee) : tab == 1 ? avenir : tab == 2 ? terminee : true;
        if (keep) out.push_back(p);
    }
    return out;
}

// Works from promotions_ without reading the database, so it is cheap enough to call at each tab
// change. During a visible reload the tabs are still filled, behind the loading page.
void PromotionsScreen::applyList() {
    body_->setCurrentIndex(loading_ ? 0 : 1);
    // One instant for the whole redraw: a promotion sits in one state only.
    const DateTime now = DateTime::now();
    static const char* const kLabels[] = {"Actives (", "À venir (", "Terminées (", "Toutes ("};
    std::array<int, 4> sizes{};
    for (int i = 0; i < 4; ++i) {
        auto list = tabList(i, now);
        // Read before the list is moved away two lines below.
        sizes[std::size_t(i)] = int(list.size());
        tabStacks_[std::size_t(i)]->setCurrentIndex(list.empty() ? 0 : 1);
        lists_[std::size_t(i)]->setPromotions(std::move(list));
        tabBar_->setTabText(i, QString::fromUtf8(kLabels[i]) + QString::number(sizes[std::size_t(i)]) + ")");
    }
    // The total comes from the full list, not from adding the other counters: with five
    // promotions, one of them switched off within its dates, the total is 5 while the three others
    // add up to 4.
    stats_[0]->setValue(int(promotions_.size()));
    for (int i = 0; i < 3; ++i) stats_[std::size_t(i + 1)]->setValue(sizes[std::size_t(i)]);
}

PromotionEmptyState* PromotionsScreen::emptyState(int tab) const {
    // Gives null when the tab has promotions to show, so a caller can tell the two cases apart.
    return tabStacks_[std::size_t(tab)]->currentIndex() == 0 ? empties_[std::size_t(tab)] : nullptr;
}

QString PromotionsScreen::tabText(int tab) const { return tabBar_->tabText(tab); }

// A silent load leaves the current cards in place until the new list arrives; otherwise the
// loading page covers them.
void PromotionsScreen::loadPromotions(bool silent) {
    if (!silent) {
        loading_ = true;
        applyList();
    }
    // Taken here, so that the worker uses the service directly and does not reach through the
    // screen.
    PromotionService* service = &services_.promotionService();
    QPointer<PromotionsScreen> self(this);
    load_.start(
        [service, self]() -> std::function<void()> {
            // Runs on the worker. The function returned below touches widgets and therefore runs
            // later on the interface thread; it is mutable so that the list can be moved out of
            // it.
            auto list = service->getPromotions();
            return [self, list = std::move(list)]() mutable {
                if (!self) return;
                self->promotions_ = std::move(list);
                self->loading_ = false;
                self->applyList();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // After a failure the promotions read earlier stay on display, and the loading page is
            // removed so the screen remains usable.
            self->loading_ = false;
            self->applyList();
            if (self->isVisible()) showError(self, error);
        });
}

void PromotionsScreen::togglePromotion(const Promotion& p) {
    // Refused before any work is started, whatever the cards offer.
    if (!mayManage_) {
        showMessage(this, kPromotionDroitRefuse, MessageKind::failure);
        return;
    }
    // The write may cross the LAN: it runs on the screens' worker.
    PromotionService* service = &services_.promotionService();
    QPointer<PromotionsScreen> self(this);
    // Taken from the card that was clicked. It decides both the value written and the message: an
    // active promotion is stored as inactive and reported as "désactivée".
    const bool etaitActive = p.actif;
    // A copy of the shared session goes with the work, which can then finish even if the screen
    // has been closed.
    auto session = bascule_;
    action_.start(
        [service, self, p, etaitActive, session]() -> std::function<void()> {
            service->basculer(p, !etaitActive, *session);
            return [self, etaitActive] {
                if (!self) return;
                // Comes before the visibility test: a hidden screen still reloads, it just shows
                // no message.
                self->loadPromotions();
                if (self->isVisible())
                    showMessage(self, etaitActive ? QString::fromUtf8("Promotion désactivée")
                                                  : QString::fromUtf8("Promotion activée"),
                                MessageKind::success);
            };
        },
        [self](const QString& error) {
            if (self && self->isVisible()) showError(self, error);
        });
}

void PromotionsScreen::deletePromotion(const Promotion& p) {
    if (!mayManage_) {
        showMessage(this, kPromotionDroitRefuse, MessageKind::failure);
        return;
    }
    PromotionDeleteConfirmDialog dialog(QString::fromStdString(p.nom), this);
    // exec() waits for the answer, and anything other than acceptance leaves the promotion
    // untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    PromotionService* service = &services_.promotionService();
    JournalOperationService* journal = &services_.journalService();
    QPointer<PromotionsScreen> self(this);
    action_.start(
        [service, journal, self, p, suppressions = suppressions_]() -> std::function<void()> {
            // The inner function captures by reference, so it is valid only while this call lasts:
            // executer must run it before returning.
            suppressions->executer(p.id, {}, [&] { service->deletePromotion(p.id, *journal); });
            return [self] {
                if (!self) return;
                self->loadPromotions();
                if (self->isVisible())
                    showMessage(self, QString::fromUtf8("Promotion supprimée"), MessageKind::success,
                                std::chrono::seconds(4));
            };
        },
        [self](const QString& error) {
            if (self && self->isVisible()) showError(self, error);
        });
}

// A null p opens an empty form. Otherwise the form gets its own copy, which a later reload of the
// list does not alter.
void PromotionsScreen::navigateToForm(const Promotion* p) {
    auto* form = new PromotionFormScreen(p ? std::optional<Promotion>(*p) : std::nullopt, services_);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PromotionsScreen> self(this);
    // Only a stored promotion reloads the list.
    connect(form, &PromotionFormScreen::finished, this, [self](bool saved) {
        if (self && saved) self->loadPromotions();
    });
    // Inside a page stack the form becomes a page and finished() pops it, whether it saved or not.
    // Without a stack it opens as a window of its own.
    if (PageStack* stack = promotionPageStackOf(this)) {
        connect(form, &PromotionFormScreen::finished, stack, [stack] { stack->pop(); });
        stack->push(form);
    } else {
        // Closing also deletes the form, through the WA_DeleteOnClose attribute set above.
        connect(form, &PromotionFormScreen::finished, form, &QWidget::close);
        // A screen that has no size yet would give an empty window, hence the fallback size.
        form->resize(size().isEmpty() ? QSize(1280, 800) : size());
        form->show();
    }
    // Sent last, when the form is already on display and connected.
    emit formOpened(form);
}

}  // namespace tavrin::catalogue
