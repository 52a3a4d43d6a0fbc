/*
 * Shows the dashboard and keeps it current through a load in two steps, each run by the context's
 * worker and posted back to the page's thread. reload() numbers the load and runs the blocking
 * initializers, afterInit() works out the user's rights and asks for the figures, and
 * applyFigures() merges them and redraws. A result whose number is no longer the current
 * generation is dropped. Nothing is updated in place: the top bar receives a complete new set of
 * inputs, and the body is built afresh from the stored figures and swapped in.
 */
#include "features/home/screens/dashboard_home_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/screens/module_screen_registry.h"
#include "features/home/widgets/dashboard_cards.h"
#include "features/home/widgets/home_cards.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::home {

namespace {

QString dqs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The bar and the scroll area must exist before rebuildTop() and rebuildBody(), which use both
// without a test. These two draw the page without figures first; reload(false) then starts the
// load that fills it.
DashboardHomeScreen::DashboardHomeScreen(const DashboardHomeInputs& inputs, HomeContext context, QWidget* parent)
    : DashboardHomeView(parent), inputs_(inputs), ctx_(std::move(context)) {
    setObjectName("dashboardHomeScreen");
    // A child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xFA));
    setPalette(pal);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    topbar_ = new DashboardTopbar(this);
    col->addWidget(topbar_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("dashboardBody");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The body stays transparent until the first load ends.
    auto* effect = new QGraphicsOpacityEffect(scroll_);
    effect->setOpacity(0);
    // The scroll area owns the effect from here on and deletes it when another effect, or null, is
    // set.
    scroll_->setGraphicsEffect(effect);
    col->addWidget(scroll_, 1);
    if (ctx_.refreshCounter) {
        QPointer<DashboardHomeScreen> self(this);
        // A tick of the counter is a silent reload: the figures change under the reader and the
        // body does not fade in again.
        refreshSub_ = ctx_.refreshCounter->listen([self](const int&) {
            if (self) self->reload(true);
        });
    }
    rebuildTop();
    rebuildBody();
    // The outcome comes back by a queued call, so even a worker that ran the job at once could not
    // reach the page before the constructor has returned.
    reload(false);
}

DashboardHomeScreen::~DashboardHomeScreen() = default;

// Redraws from the figures already held and starts no load, so the rights, the groups and the
// chosen tab stay as the last load left them.
void DashboardHomeScreen::setInputs(const DashboardHomeInputs& inputs) {
    inputs_ = inputs;
    rebuildTop();
    rebuildBody();
}

// The order is that of dashboardTabs(), not of the groups; a label without a group gets no tab,
// and the number is the group's count of modules.
std::vector<DashTab> DashboardHomeScreen::tabs() const {
    std::vector<DashTab> out;
    for (const auto& [label, icon] : dashboardTabs())
        if (const auto* g = findGroup(grouped_, label))
            out.push_back({label, icon, static_cast<int>(g->size())});
    return out;
}

// Starts a load and makes the ones still running obsolete. With two calls in a row the generation
// goes from 1 to 2; when the first outcome arrives, 1 no longer equals 2 and afterInit() or
// applyFigures() returns at once.
void DashboardHomeScreen::reload(bool silent) {
    const std::uint64_t gen = ++generation_;
    QPointer<DashboardHomeScreen> self(this);
    // The job gets copies of the pointers instead of reading ctx_ through the page; the services
    // behind them have to outlive the job.
    parametres::ParametresService* params = ctx_.parametres;
    const FigureSources* sources = ctx_.sources;
    ctx_.worker([self, params, sources, gen, silent] {
        bool ok = true;
        try {
            params->initialize();
            for (const auto& init : sources->dashboardInitializers) init();
        } catch (const std::exception&) {
            // One failing initializer ends the loop, so those after it do not run, and afterInit()
            // then asks for no figures.
            ok = false;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, gen, silent, ok] {
                if (self) self->afterInit(gen, silent, ok);
            },
            Qt::QueuedConnection);
    });
}

// Second step of a load, back on the page's thread. After a failed first step it returns before
// touching rights, groups or figures, so a page that was already filled keeps what it shows.
void DashboardHomeScreen::afterInit(std::uint64_t gen, bool silent, bool initOk) {
    if (gen != generation_) return;
    if (!initOk) {
        // Whatever failed, the page shows: what is not loaded looks not loaded.
        if (!silent) fadeIn();
        return;
    }
    ctx_.users->initialize();
    const auto& user = ctx_.users->currentUser();
    isAdmin_ = users::UserService::isEffectiveAdmin(user);
    // False for an administrator and when nobody is signed in. An administrator's module flags are
    // thus all false, whatever rights are stored for the account.
    auto has = [&](const char* code) { return user && !isAdmin_ && ctx_.users->userHasAccessToModule(*user, code); };
    hasPos_ = has("pos");
    flags_ = {.catalogue = has("catalogue"),
              .stocks = has("stocks"),
              .tresorerie = has("tresorerie"),
              .fournisseurs = has("fournisseurs"),
              .personnel = has("personnel"),
              .pointage = has("pointage"),
              .clients = has("crm_clients")};
    grouped_ = groupDashboardModules({user ? &*user : nullptr, nullptr, nullptr, ctx_.screens});
    // The former choice is passed in with the new groups, as a change of rights may have taken its
    // tab away.
    selectedTab_ = selectTab(grouped_, selectedTab_);
    // The tabs need only the groups, so the bar is redrawn now and does not wait for the figures.
    rebuildTop();

    QPointer<DashboardHomeScreen> self(this);
    IsarDatabaseService* db = ctx_.database;
    const FigureSources* sources = ctx_.sources;
    // The request is a copy taken here: the worker sees one set of rights and one instant, from
    // which every period is derived, even if midnight passes during the load.
    const FigureRequest req{.admin = isAdmin_, .pos = hasPos_, .flags = flags_, .dashboard = true,
                            .now = DateTime::now()};
    ctx_.worker([self, db, sources, req, gen, silent] {
        // No try block is needed for the usual errors: loadFigures() catches standard exceptions
        // itself and reports them through complete and error.
        Figures f = loadFigures(*db, *sources, req);
        QMetaObject::invokeMethod(
            self.data(),
            [self, gen, silent, f = std::move(f)]() mutable {
                if (self) self->applyFigures(gen, silent, std::move(f));
            },
            Qt::QueuedConnection);
    });
}

// Merges what the load brought over what is held. If a refresh fails while reading the sales,
// f.admin is empty and complete is false: the earlier administrator figures stay on screen and
// loaded_ stays true.
void DashboardHomeScreen::applyFigures(std::uint64_t gen, bool silent, Figures f) {
    // An older load that a newer one overtook stores nothing.
    if (gen != generation_) return;
    if (f.admin) figures_.admin = std::move(f.admin);
    if (f.pos) figures_.pos = std::move(f.pos);
    figures_.modules.mergeFrom(f.modules);
    // Set by a complete load and not reset afterwards, so the cards do not vanish when a later
    // load fails.
    if (f.complete) loaded_ = true;
    rebuildBody();
    if (!silent) fadeIn();
}

// Runs once in the life of the page: fadeStarted_ blocks a second start, and the missing effect
// would too once the fade has ended.
void DashboardHomeScreen::fadeIn() {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(scroll_->graphicsEffect());
    if (fadeStarted_ || !effect) return;
    fadeStarted_ = true;
    auto* anim = new QPropertyAnimation(effect, "opacity", this);
    anim->setDuration(600);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QScrollArea> area(scroll_);
    // Setting null deletes the effect, after which the area paints directly instead of through an
    // off-screen picture.
    connect(anim, &QPropertyAnimation::finished, this, [area] {
        if (area) area->setGraphicsEffect(nullptr);
    });
    // fade_ is a QPointer, so it turns null by itself when DeleteWhenStopped has deleted the
    // animation.
    fade_ = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Does nothing without a navigate callback or a registry, or when the registry returns no screen.
// The new screen is handed over to navigate; the dashboard keeps no pointer to it.
void DashboardHomeScreen::openModule(const ModuleItem& item) {
    if (!inputs_.navigate || !ctx_.screens) return;
    QWidget* screen = ctx_.screens->create(item.screenId, inputs_.navigate);
    if (screen) inputs_.navigate(screen, dqs(item.title));
}

// Must run after each change to inputs_, grouped_ or selectedTab_, since the bar is handed their
// present values here.
void DashboardHomeScreen::rebuildTop() {
    QPointer<DashboardHomeScreen> self(this);
    topbar_->setInputs({
        .logoPath = inputs_.logoPath,
        .companyName = inputs_.companyName,
        .tabs = tabs(),
        .selectedTab = selectedTab_,
        .grouped = grouped_,
        .openModule = [self](const ModuleItem& m) {
            if (self) self->openModule(m);
        },
        .openSettings = inputs_.openParametres,
        .openUsers = inputs_.openUtilisateurs,
        .userId = inputs_.userId,
        .avatar = inputs_.avatar,
        .initials = inputs_.initials,
        .firstName = inputs_.firstName,
        .groupName = inputs_.groupName,
        .logout = inputs_.logout,
    });
}

// Builds a complete page beside the one shown and swaps the two at the end. The pointers a and p
// look into figures_, which must not change while the page is being built.
void DashboardHomeScreen::rebuildBody() {
    const int scrollPos = scroll_->verticalScrollBar()->value();
    auto* body = new QWidget;
    body->setObjectName("dashboardPage");
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(28, 22, 28, 28);
    col->setSpacing(12);

    // figures_ may still hold a part from an earlier load under another role, so the present role
    // is tested as well as the figures. At most one of a and p is set.
    const AdminFigures* a = isAdmin_ && figures_.admin ? &*figures_.admin : nullptr;
    const PosFigures* p = !isAdmin_ && hasPos_ && figures_.pos ? &*figures_.pos : nullptr;
    std::vector<HeroStatValue> stats;
    if (loaded_ && a) {
        // The amount under "Transactions" is the day's payments added over all modes: 1 000 in
        // cash and 500 by card give 1 500.
        double total = 0;
        for (const auto& [t, v] : a->paymentTotals) total += v;
        if (a->caToday)
            stats.push_back({"trending_up_rounded", QColor(0x10, 0xB9, 0x81), "CA aujourd'hui", dqs(formatAmount(*a->caToday))});
        if (a->stockValue)
            stats.push_back({"inventory_2_outlined", QColor(0x0E, 0xA5, 0xE9), "Valeur stock", dqs(formatAmount(*a->stockValue))});
        stats.push_back({"payments_outlined", QColor(0x8B, 0x5C, 0xF6), "Transactions", dqs(formatAmount(total))});
    }
    col->addWidget(heroBanner(inputs_.firstName, stats, body));

    // Until a load has completed there are no cards at all, as cards of zeros would look like real
    // figures.
    if (!loaded_) {
        col->addSpacing(90);
    } else {
        auto* cards = new QHBoxLayout;
        cards->setSpacing(14);
        int count = 0;
        auto add = [&](QWidget* w) {
            cards->addWidget(w, 1);
            ++count;
        };
        const QColor green1(0x10, 0xB9, 0x81), green2(0x05, 0x96, 0x69);
        if (a) {
            // An empty optional means the figure was not available and gives no card; a figure of
            // 0 does get its card.
            if (a->caMonth)
                add(kpiCard("trending_up_rounded", green1, green2, "CA du mois", dqs(formatAmount(*a->caMonth)),
                            "Chiffre d'affaires", [&]() -> std::optional<QString> {
                                if (auto t = monthTrend(a->caByMonth)) return dqs(*t);
                                return std::nullopt;
                            }(),
                            body));
            if (a->ventesMonth)
                add(kpiCard("receipt_outlined", QColor(0x0E, 0xA5, 0xE9), QColor(0x02, 0x84, 0xC7), "Ventes ce mois",
                            QString::number(*a->ventesMonth), "Transactions", std::nullopt, body));
            if (a->soldeTresorerie)
                add(kpiCard("account_balance_wallet", QColor(0x8B, 0x5C, 0xF6), QColor(0x7C, 0x3A, 0xED),
                            QString::fromUtf8("Solde trésorerie"), dqs(formatAmount(*a->soldeTresorerie)), "Tous comptes",
                            std::nullopt, body));
            if (a->lowStockCount) {
                // 0 articles give the green check mark, 1 or more the orange warning.
                const bool ok = *a->lowStockCount < 1;
                add(kpiCard(ok ? "check_circle" : "warning_rounded", ok ? green1 : QColor(0xF5, 0x9E, 0x0B),
                            ok ? green2 : QColor(0xD9, 0x77, 0x06), "Stock bas", QString::number(*a->lowStockCount),
                            "Articles en alerte", std::nullopt, body));
            }
        }
        if (p) {
            // On an empty list max_element returns end, shown as a dash. The card gives the number
            // of sales of the best month, not the month's name.
            const auto best = std::max_element(p->ventesByMonth.begin(), p->ventesByMonth.end());
            add(kpiCard("receipt_long", green1, green2, "Ventes du jour", QString::number(p->payees), QString::fromUtf8("Ventes payées"),
                        std::nullopt, body));
            add(kpiCard("cancel_outlined", QColor(0xEF, 0x44, 0x44), QColor(0xDC, 0x26, 0x26), QString::fromUtf8("Ventes annulées"),
                        QString::number(p->annulees), "Aujourd'hui", std::nullopt, body));
            add(kpiCard("assignment_turned_in", QColor(0x0E, 0xA5, 0xE9), QColor(0x02, 0x84, 0xC7), "Commandes",
                        QString::number(p->jour), QString::fromUtf8("Enregistrées"), std::nullopt, body));
            add(kpiCard("show_chart", QColor(0xF9, 0x73, 0x16), QColor(0xEA, 0x58, 0x0C), "Meilleur mois",
                        best == p->ventesByMonth.end() ? QString::fromUtf8("—") : QString::number(*best), "Nb ventes",
                        std::nullopt, body));
        }
        if (count > 0) {
            // Stretches stand in for the missing cards: two cards and two stretches leave each
            // card about a quarter of the row instead of half.
            for (int i = count; i < 4; ++i) cards->addStretch(1);
            col->addLayout(cards);
        }
        if (!isAdmin_)
            for (const KpiSection& s : dashboardModuleSections(flags_, figures_.modules)) {
                col->addSpacing(12);
                col->addWidget(dashModuleKpiRow(s, body));
            }
        if (a) {
            auto* row = new QHBoxLayout;
            row->setSpacing(14);
            auto* left = new QVBoxLayout;
            left->setSpacing(14);
            left->addWidget(dashCaChart(a->caByMonth, a->monthLabels, {}, "CA TTC", {}, body));
            auto* tops = new QHBoxLayout;
            tops->setSpacing(14);
            tops->addWidget(topArticlesCard(a->topArticles, body), 1);
            tops->addWidget(topClientsCard(a->topClients, body), 1);
            left->addLayout(tops);
            row->addLayout(left, 7);
            auto* right = new QVBoxLayout;
            right->setSpacing(14);
            QWidget* donut = dashDonutCard(a->paymentTotals, body, a->tresorerieJour);
            donut->setFixedWidth(268);
            right->addWidget(donut);
            // No alert card either way: when the list was not available and when it is empty.
            if (a->lowStock && !a->lowStock->empty()) {
                QWidget* alert = alerteStockCard(*a->lowStock, body);
                alert->setFixedWidth(268);
                right->addWidget(alert);
            }
            right->addStretch();
            row->addLayout(right);
            col->addLayout(row);
        }
        if (p) {
            auto* row = new QHBoxLayout;
            row->setSpacing(14);
            std::vector<double> values;
            // The chart draws doubles, so the counts are converted, and ventesCountLabel() turns
            // them back into whole numbers for its texts.
            for (auto v : p->ventesByMonth) values.push_back(static_cast<double>(v));
            row->addWidget(dashCaChart(values, p->monthLabels, "Ventes", "CA TTC",
                                       [](double v) { return dqs(ventesCountLabel(v)); }, body),
                           7);
            QWidget* donut = dashDonutCard(p->paymentTotals, body, p->tresorerieJour);
            donut->setFixedWidth(268);
            row->addWidget(donut, 0, Qt::AlignTop);
            col->addLayout(row);
        }
    }
    col->addStretch();
    // setWidget() would delete the former page on the spot. Taking it out first and using
    // deleteLater() lets an event handler still running inside it finish.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(body);
    if (old) old->deleteLater();
    // Puts the reader back where they were; the scroll bar clamps the value if the new page is
    // shorter.
    scroll_->verticalScrollBar()->setValue(scrollPos);
}

}  // namespace tavrin::home
