/*
 * Reads the indicators of a period on a worker and shows them in tab pages that are built when
 * their tab is shown. Opening the screen, choosing a period and refreshing lead to loadAllData,
 * which gives load_ a task; its callback fills data_ and choices_ and then calls rebuild. rebuild
 * brings the header, filter panel, loading view and visible page in line with the members, so code
 * that changes the period, the filters or the data has to call it afterwards. Filters change only
 * what is displayed and start no load.
 */
#include "features/analytiques/screens/analytiques_screen.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::analytiques {
namespace {

constexpr const char* kAsRefus = "Vous n'avez pas la permission d'effectuer cette action";

// Converts to local time before taking the day, because an instant late in the UTC evening can
// already belong to the next local day.
QDate asDay(const DateTime& t) {
    const DateTime l = t.toLocal();
    return QDate(l.year(), l.month(), l.day());
}

// The two one-read operations side by side, each over its own readers; the
// first failure fails the load once both have ended.
AnalyticsData asFetchFromService(AnalyticsKpiService& service, const DateTime& debut, const DateTime& fin) {
    auto [ventes, stock] = kpiWaitBoth<AnalyticsIndicateurs, AnalyticsStockIndicateurs>(
        [&] { return service.getIndicateursForPeriod(debut, fin); },
        [&] { return service.getStockIndicateursForPeriod(debut, fin); });
    return dataFromIndicateurs(ventes, stock);
}

}  // namespace

std::array<AnalyticsTabBuilder, kAnalyticsTabCount>& AnalytiquesScreen::tabBuilders() {
    // A function-local static is created on the first call, so modules can register their builders
    // before a screen exists. Each screen in the process reads this same array.
    static std::array<AnalyticsTabBuilder, kAnalyticsTabCount> builders{};
    return builders;
}

AnalytiquesScreen::AnalytiquesScreen(QWidget* parent) : AnalytiquesScreen(Options{}, parent) {}

AnalytiquesScreen::AnalytiquesScreen(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName(QStringLiteral("analytiquesScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::page);
    setPalette(pal);
    // The default fetch captures the service pointer and not the screen, because it runs on a
    // worker that may still be reading after the screen has gone. A service passed in must
    // therefore outlive the loads.
    if (!options_.fetch)
        options_.fetch = [service = options_.service](const DateTime& debut, const DateTime& fin) {
            return asFetchFromService(service ? *service : AnalyticsKpiService::instance(), debut, fin);
        };
    if (!options_.currentUser) options_.currentUser = [] { return users::UserService::instance().signedInUser(); };

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    header_ = new AnalyticsHeader({.onBack = [this] { goBack(); },
                                   .onPeriodChanged = [this](PeriodType t) { choosePeriod(t); },
                                   .onRefresh = [this] { refresh(); },
                                   .onExport = [this](const QString& f) {
                                       if (onExport) onExport(f);
                                   },
                                   .onToggleFilters = [this] { toggleFilters(); }});
    v->addWidget(header_);
    filterHolder_ = new QWidget;
    filterHolder_->setObjectName(QStringLiteral("filterHolder"));
    filterHolderLayout_ = new QVBoxLayout(filterHolder_);
    filterHolderLayout_->setContentsMargins(0, 0, 0, 0);
    filterHolder_->setMaximumHeight(0);
    filterAnim_ = new QPropertyAnimation(filterHolder_, "maximumHeight", this);
    filterAnim_->setDuration(250);
    filterAnim_->setEasingCurve(QEasingCurve::InOutCubic);
    // The panel is dropped when the closing animation has ended, so it stays visible while it
    // folds. An animation that ended open leaves it in place.
    connect(filterAnim_, &QPropertyAnimation::finished, this, [this] {
        if (!showFilters_ && filterPanel_) {
            filterPanel_->deleteLater();
            filterPanel_ = nullptr;
        }
    });
    v->addWidget(filterHolder_);
    tabStrip_ = new TabStrip;
    v->addWidget(tabStrip_);
    outer_ = new QStackedWidget;
    loading_ = loadingOverlay();
    body_ = new QStackedWidget;
    body_->setObjectName(QStringLiteral("analyticsPages"));
    // Empty placeholders give each tab position a widget from the start, so the indexes of body_
    // match those of the tab bar and showCurrentPage can swap a page by index.
    for (int i = 0; i < kAnalyticsTabCount; ++i) {
        pages_[i] = nullptr;
        stale_[i] = true;
        body_->addWidget(new QWidget);
    }
    outer_->addWidget(loading_);
    outer_->addWidget(body_);
    v->addWidget(outer_, 1);
    connect(tabStrip_->bar(), &QTabBar::currentChanged, this, [this](int i) {
        body_->setCurrentIndex(i);
        showCurrentPage();
    });

    // The first load starts at once, so the first frame already shows the loading view.
    std::tie(debut_, fin_) = periodBounds(period_, DateTime::now());
    loadAllData();
}

AnalytiquesScreen::~AnalytiquesScreen() = default;

QString AnalytiquesScreen::periodLabel() const { return analytiques::periodLabel(period_, debut_, fin_); }

int AnalytiquesScreen::currentTab() const { return tabStrip_->bar()->currentIndex(); }

void AnalytiquesScreen::selectTab(int index) { tabStrip_->bar()->setCurrentIndex(index); }

QWidget* AnalytiquesScreen::tabPage(int index) const {
    return index >= 0 && index < kAnalyticsTabCount ? pages_[index] : nullptr;
}

void AnalytiquesScreen::choosePeriod(PeriodType type) {
    if (type == PeriodType::personnalise) {
        selectCustomDateRange();
        return;
    }
    // The same period chosen again recomputes its bounds from the clock and reloads.
    period_ = type;
    std::tie(debut_, fin_) = periodBounds(type, DateTime::now());
    rebuild();
    loadAllData();
}

// The picked days become whole local days, from 00:00:00 of the first to 23:59:59 of the last, so
// the same day picked twice covers that one day. Members change only after a confirmed pick; a
// cancelled one keeps the period and starts no load.
void AnalytiquesScreen::selectCustomDateRange() {
    DateRangePicker::Options o;
    o.firstDate = QDate(2020, 1, 1);
    // 365 days ahead, in seconds: on 15 March 2026 the last day offered is 15 March 2027.
    o.lastDate = asDay(DateTime::now() + std::chrono::seconds(31'536'000));
    o.initial = DateRange{asDay(debut_), asDay(fin_)};
    o.accent = colors::indigo;
    const auto picked = DateRangePicker::pick(this, o);
    if (!picked) return;
    period_ = PeriodType::personnalise;
    const QDate s = picked->start, e = picked->end;
    debut_ = DateTime::local(s.year(), s.month(), s.day());
    fin_ = DateTime::local(e.year(), e.month(), e.day(), 23, 59, 59);
    rebuild();
    loadAllData();
}

void AnalytiquesScreen::toggleFilters() {
    showFilters_ = !showFilters_;
    // The panel must exist before the animation is set up, since its size hint gives the end
    // height.
    if (showFilters_) rebuildFilterPanel();
    filterAnim_->stop();
    // Starting from the present height lets a toggle in mid-animation turn back without a jump.
    filterAnim_->setStartValue(filterHolder_->maximumHeight());
    filterAnim_->setEndValue(showFilters_ && filterPanel_ ? filterPanel_->sizeHint().height() : 0);
    filterAnim_->start();
}

void AnalytiquesScreen::setFilters(const FilterState& filters) {
    if (filters == filters_) return;
    filters_ = filters;
    rebuild();
}

void AnalytiquesScreen::loadAllData() {
    ++loadsStarted_;
    // Set to 1 and not counted up: of overlapping loads only the newest reports back, so a single
    // callback has to bring it to 0.
    loadsRunning_ = 1;
    rebuild();
    // The worker gets copies taken here, because the members may change while it reads.
    const DateTime debut = debut_, fin = fin_;
    // The module's "consulter" right is checked before anything is read;
    // an administrator holds it.
    const auto user = options_.currentUser();
    const bool allowed = user && user->hasFeaturePermission("analytiques", "consulter");
    auto fetch = options_.fetch;
    QPointer<AnalytiquesScreen> self(this);
    load_->start(
        [fetch, debut, fin, allowed, self]() -> std::function<void()> {
            // Throwing sends a refusal down the same path as a failed read, so it ends in the
            // message bar.
            if (!allowed) throw std::runtime_error(kAsRefus);
            auto data = std::make_shared<AnalyticsData>(fetch(debut, fin));
            return [self, data] {
                if (!self) return;
                self->data_ = std::move(*data);
                self->choices_ = filterChoicesOf(self->data_);
                self->loadsRunning_ = 0;
                self->rebuild();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // data_ and choices_ are left alone, so the figures of the last good load come back
            // into view.
            self->loadsRunning_ = 0;
            self->rebuild();
            showMessage(self, QStringLiteral("Erreur de chargement: ") + error, MessageKind::failure);
        });
}

void AnalytiquesScreen::rebuild() {
    header_->setState(periodLabel(), period_, isLoading(), filters_.activeCount());
    if (showFilters_) rebuildFilterPanel();
    outer_->setCurrentWidget(isLoading() ? loading_ : body_);
    // Pages are marked before the visible one is shown, since showCurrentPage skips a page that is
    // not stale.
    markPagesStale();
    if (!isLoading()) showCurrentPage();
}

void AnalytiquesScreen::rebuildFilterPanel() {
    auto* panel = new FilterPanel(
        filters_, choices_, [this](FilterState f) { setFilters(f); }, [this] { resetFilters(); });
    if (filterPanel_) {
        filterHolderLayout_->removeWidget(filterPanel_);
        // Deletion is deferred because a choice made in the old panel leads here through
        // setFilters, while that panel's own code is still running.
        filterPanel_->deleteLater();
    }
    filterPanel_ = panel;
    filterHolderLayout_->addWidget(panel);
    if (filterAnim_->state() != QAbstractAnimation::Running && showFilters_)
        filterHolder_->setMaximumHeight(panel->sizeHint().height());
}

void AnalytiquesScreen::markPagesStale() { stale_.fill(true); }

// Only the visible page is built; the others wait until they are shown, so a
// change of state never builds twelve pages at once.
void AnalytiquesScreen::showCurrentPage() {
    const int i = currentTab();
    if (i < 0 || i >= kAnalyticsTabCount || !stale_[i]) return;
    const auto& builder = tabBuilders()[i];
    TabScaffold* page = builder ? builder(*this) : nullptr;
    if (!page) page = new TabScaffold;
    page->setObjectName(QStringLiteral("analyticsPage%1").arg(i));
    QWidget* old = body_->widget(i);
    // Inserting first pushes the old page to i + 1; removing it then brings the later tabs back to
    // their own indexes. The current index is set again because both steps can move it.
    body_->insertWidget(i, page);
    body_->removeWidget(old);
    old->deleteLater();
    body_->setCurrentIndex(i);
    pages_[i] = page;
    stale_[i] = false;
}

void AnalytiquesScreen::goBack() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            stack->pop();
            return;
        }
    }
}

}  // namespace tavrin::analytiques
