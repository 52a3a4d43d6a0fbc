/*
 * Builds the Support and RH tabs of the analytics screen and the detail pages opened from them.
 * Pure helpers first turn AnalyticsData into totals, ranks and table rows; the two tab builders
 * then lay these out as tiles, charts and agent rows. Taps go through the functions held by
 * analyticsTabHooks(), and a tap whose hook is unset does nothing. Callbacks keep a raw pointer to
 * the screen, which must outlive them, along with copies of the maps and rates they need. The
 * builders reach the screen through installAnalyticsRhTabs, which puts them in its shared builder
 * table.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_formats.h"
#include "features/crm/tickets/models/ticket.h"
#include "core/theme/app_theme.h"

namespace tavrin::analytiques {

namespace {

// Table cells are std::string while the formatters mostly return QString, so cells pass through
// here.
std::string arhStd(const QString& s) { return s.toStdString(); }
// Gives plain digits with no grouping sign or unit, so 12.0 becomes "12". buildSupportTab reads
// such text back as a number, so this format has to stay parseable.
QString arhNoDecimal(double v) { return QString::number(v, 'f', 0); }

// The priorities in the order their rows are listed.
constexpr crm::PrioriteTicket kArhOrder[] = {crm::PrioriteTicket::critique, crm::PrioriteTicket::urgent,
                                             crm::PrioriteTicket::eleve, crm::PrioriteTicket::normal,
                                             crm::PrioriteTicket::faible};

// Finds the priority whose stored name equals the key by trying each entry of kArhOrder. The enum
// value serves as the index into the names table, so the two must stay in step. An unknown key
// gives nullopt, which callers handle as a priority of its own kind and not as an error.
std::optional<crm::PrioriteTicket> arhPriority(const std::string& key) {
    for (auto p : kArhOrder)
        if (enumTable(p).names[static_cast<std::size_t>(p)] == key) return p;
    return std::nullopt;
}


// Leaves the section's kind at its default, unlike arhVentes, which sets it. Rows are stored as
// they come, so callers must give the cells in the order of the columns.
DetailSection arhTable(const QString& title, QColor color, std::vector<DetailColumn> columns, AnalytiquesRows rows) {
    DetailSection s;
    s.title = title;
    s.color = color;
    s.columns = std::move(columns);
    s.rows = std::move(rows);
    return s;
}

// One agent row of the Support card: rank, name, bar, estimate, count, chevron.
class ArhAgentRow : public QFrame {
public:
    // The rank starts at 1. maxCount is the largest count in the list, so the bar compares agents
    // with each other and not with the team total: 6 tickets against a maximum of 8 fills 0.75 of
    // it.
    ArhAgentRow(int rank, const std::string& name, std::int64_t count, std::int64_t maxCount, double rate,
                std::function<void()> onTap)
        : onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("supportAgentRow"));
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(12);
        // Only the first rank gets the teal text and tinted ground; the other ranks are grey on
        // white.
        const bool first = rank == 1;
        auto* badge = styledLabel("#" + QString::number(rank),
                                  TS::label().withColor(first ? colors::teal : colors::greyText));
        badge->setObjectName(QStringLiteral("supportRank"));
        badge->setFixedSize(32, 32);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; border: 1px solid %2;")
                                 .arg(first ? colors::css(colors::alpha(colors::teal, 0.12)) : QStringLiteral("white"),
                                      colors::css(colors::slate)));
        h->addWidget(badge);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(4);
        mid->addWidget(styledLabel(QString::fromStdString(name), TS::body()));
        // A list where no agent has a ticket has a maximum of 0, so the division is skipped and
        // the bar stays empty.
        mid->addWidget(new FillBar(maxCount > 0 ? double(count) / double(maxCount) : 0.0, 4, colors::teal,
                                   colors::teal, colors::slate));
        // Pending is count minus the rounded estimate rather than a second rounding, so the two
        // figures always add up to the count. With 7 tickets at 75 %, 5.25 rounds to 5 and leaves
        // 2 pending.
        const std::int64_t done = estimatedResolved(count, rate);
        auto* caption = styledLabel(QString::fromUtf8("%1 résolus · %2 en attente").arg(done).arg(count - done),
                                    TS::caption());
        caption->setObjectName(QStringLiteral("supportEstimate"));
        mid->addWidget(caption);
        // The stretch of 1 lets the name and bar take the spare width, while the badge, count and
        // chevron keep their own size.
        h->addLayout(mid, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        auto* n = styledLabel(QString::number(count), TS::value().withColor(colors::teal));
        n->setObjectName(QStringLiteral("supportCount"));
        n->setAlignment(Qt::AlignRight);
        right->addWidget(n);
        auto* word = styledLabel(QStringLiteral("tickets"), TS::caption());
        word->setAlignment(Qt::AlignRight);
        right->addWidget(word);
        h->addLayout(right);
        // The chevron is a glyph of the icon font, so its text shows properly only with the font
        // set on the next line.
        auto* chevron = new QLabel(AppTheme::iconText("chevron_right_rounded"));
        chevron->setFont(AppTheme::iconFont(18));
        chevron->setStyleSheet(QStringLiteral("color: %1;").arg(colors::css(colors::mutedSlate)));
        h->addWidget(chevron);
    }

protected:
    // The base class handles the event before the callback runs. The test is needed because
    // calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        if (onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

// Applies a percentage to a count, for want of a resolved count per agent. llround rounds halves
// away from zero: 5 tickets at 50 % give 2.5, hence 3.
std::int64_t estimatedResolved(std::int64_t count, double rate) { return std::llround(double(count) * rate / 100.0); }

// Target in hours for a priority key. Urgent and eleve share 8 hours, and a key that matches no
// priority gets 24, the same as normal.
double resolutionTargetHours(const std::string& priority) {
    const auto p = arhPriority(priority);
    if (!p) return 24;
    switch (*p) {
        case crm::PrioriteTicket::critique: return 4;
        case crm::PrioriteTicket::urgent:
        case crm::PrioriteTicket::eleve: return 8;
        case crm::PrioriteTicket::normal: return 24;
        case crm::PrioriteTicket::faible: return 72;
    }
    // Reached only if the enum holds a value without a case above; it gives the same 24 hours as
    // an unknown key.
    return 24;
}

// Makes one row per priority: label, mean, target, optionally the difference, then the state.
// withDifference must match the caller's columns, four without it and five with it, or the state
// lands under the wrong heading. A mean of 9.5 hours for urgent, against a target of 8, has a
// difference of 1.5, gets a plus sign and is marked as exceeded.
AnalytiquesRows priorityRows(const KpiMap<std::string, double>& hours, bool withDifference) {
    // Index of the key in kArhOrder, from 0 for critique to 4 for faible. Unknown keys get -1 and
    // so come before critique, in the order they had in the data because the sort is stable.
    auto position = [](const std::string& key) {
        const auto p = arhPriority(key);
        if (!p) return -1;
        return int(std::find(std::begin(kArhOrder), std::end(kArhOrder), *p) - std::begin(kArhOrder));
    };
    // Sorts a copy, since the caller's map is const and is also used for the chart.
    auto sorted = hours;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
    AnalytiquesRows rows;
    for (const auto& [key, mean] : sorted) {
        const double target = resolutionTargetHours(key);
        // A key that matches no priority is shown as it stands instead of being dropped.
        const auto p = arhPriority(key);
        AnalytiquesRow row{p ? std::string(crm::prioriteTicketLabel(*p)) : key,
                           fmtOneDecimal(mean), arhStd(arhNoDecimal(target))};
        if (withDifference) {
            // A negative difference brings its own minus sign, so only zero and above need the
            // plus added.
            const double diff = mean - target;
            row.push_back(arhStd((diff >= 0 ? QStringLiteral("+") : QString()) + QString::fromStdString(fmtOneDecimal(diff))));
        }
        // A mean equal to the target still counts as met.
        row.push_back(mean <= target ? "✓ OK" : "✗ Dépassé");
        rows.push_back(std::move(row));
    }
    return rows;
}

// Gathers the figures of the Support tab. The agent filter narrows only the agents list; total,
// resolved and rate stay those of the whole team. With 40 tickets and 30 resolved the rate is 75
// %, whichever agent is selected, and that rate then feeds the per-agent estimates.
SupportFigures supportFigures(const AnalyticsData& d, const std::optional<std::string>& agent) {
    SupportFigures f;
    const auto all = orEmpty(d.ticketsParAgent);
    for (const auto& [k, n] : all) f.total += n;
    f.resolved = orEmpty(d.nombreTicketsResolved);
    // Without tickets the rate is 0 rather than the result of a division by zero.
    f.rate = f.total < 1 ? 0.0 : double(f.resolved) * 100.0 / double(f.total);
    if (!agent) {
        f.agents = all;
    } else {
        // A selected agent who is not in the data keeps a count of 0, so the list still shows one
        // row for them.
        std::int64_t n = 0;
        for (const auto& [k, v] : all)
            if (k == *agent) {
                n = v;
                break;
            }
        f.agents = {{*agent, n}};
    }
    return f;
}

// agentCount is passed apart from the figures because f.agents may hold only the filtered agent,
// while the tile counts the team.
std::vector<KpiData> supportTiles(const SupportFigures& f, std::size_t agentCount) {
    auto tile = [](const char* label, QString value, std::string icon, QColor color, bool positive) {
        return KpiData{QString::fromUtf8(label), std::move(value), std::move(icon), color, {}, positive};
    };
    // The last argument of each tile is its positive flag. The resolution rate must exceed 70, so
    // exactly 70 is not positive, and the pending tile never is.
    return {
        tile("Total Tickets", QString::number(f.total), "confirmation_number_rounded", colors::teal, f.total > 0),
        tile("Résolus", QString::number(f.resolved), "check_circle_rounded", colors::green, true),
        tile("Taux Résolution", fmtPercent(f.rate), "done_all_rounded", colors::sky, f.rate > 70),
        tile("En Attente", QString::number(f.total - f.resolved), "pending_actions_rounded", colors::amber, false),
        tile("Agents Support", QString::number(agentCount), "support_agent_rounded", colors::violet, true),
    };
}

// Opens an agent's support page. The assigned count is read from the screen at the time of the
// tap, while the rate is the one the tab was built with. Resolved and pending are therefore
// estimates, made as in the agent's row.
void openTicketsByAgent(const AnalytiquesScreen& screen, const std::string& agent, double rate) {
    const auto& open = analyticsTabHooks().showDetailPage;
    if (!open) return;
    const AnalyticsData& d = screen.data();
    // Stays 0 if the agent is no longer in the data, and the page then opens with zeros.
    std::int64_t assigned = 0;
    for (const auto& [k, v] : orEmpty(d.ticketsParAgent))
        if (k == agent) {
            assigned = v;
            break;
        }
    const std::int64_t done = estimatedResolved(assigned, rate);
    ChartDetail page;
    page.title = QString::fromStdString(agent);
    page.subtitle = QString::number(assigned) + " tickets · Support";
    page.accent = colors::teal;
    page.icon = "support_agent_rounded";
    // The second table asks for rows without the difference, to fit its four columns.
    page.sections = {
        arhTable(QString::fromUtf8("Indicateurs Support — ") + QString::fromStdString(agent), colors::teal,
                 {{QStringLiteral("Indicateur"), 4, false}, {QStringLiteral("Valeur"), 3, true}},
                 {{"Tickets assignés", std::to_string(assigned)},
                  {"Tickets résolus", std::to_string(done)},
                  {"Tickets en attente", std::to_string(assigned - done)},
                  {"Taux de résolution", arhStd(fmtPercent(rate))}}),
        arhTable(QString::fromUtf8("Temps de résolution par priorité"), colors::sky,
                 {{QString::fromUtf8("Priorité"), 3, false}, {QStringLiteral("Temps moy. (h)"), 3, true},
                  {QStringLiteral("Cible (h)"), 2, true}, {QString::fromUtf8("État"), 2, false}},
                 priorityRows(orEmpty(d.tempsResolutionParPriorite), false))};
    open(screen, page);
}

// Opens the page behind the resolution time chart. It works on the hours and rate handed to it, so
// it shows the same values as the chart that was tapped.
void openResolutionByPriority(const AnalytiquesScreen& screen, const KpiMap<std::string, double>& hours, double rate) {
    const auto& open = analyticsTabHooks().showDetailPage;
    if (!open) return;
    ChartDetail page;
    page.title = QString::fromUtf8("Résolution par Priorité");
    page.subtitle = QStringLiteral("Temps moyen de traitement");
    page.accent = colors::sky;
    page.icon = "timer_rounded";
    DetailSection chart;
    // A widget section brings a function that makes its content instead of rows. The function
    // holds its own copy of the hours, because it may run after this call has returned.
    chart.kind = DetailSection::Kind::widget;
    chart.make = [hours] { return resolutionTimeChart(hours); };
    // The first table has five columns, including the difference, so priorityRows is called with
    // true here.
    page.sections = {
        chart,
        arhTable(QString::fromUtf8("Temps de résolution par priorité"), colors::sky,
                 {{QString::fromUtf8("Priorité"), 3, false}, {QStringLiteral("Temps moy. (h)"), 3, true},
                  {QStringLiteral("Cible (h)"), 2, true}, {QString::fromUtf8("Écart (h)"), 2, true},
                  {QString::fromUtf8("État"), 2, false}},
                 priorityRows(hours, true)),
        arhTable(QString::fromUtf8("Taux de résolution global"), colors::green,
                 {{QStringLiteral("Indicateur"), 4, false}, {QStringLiteral("Valeur"), 3, true},
                  {QStringLiteral("Cible"), 2, true}},
                 {{"Taux de résolution", arhStd(fmtPercent(rate)), "70%"}})};
    open(screen, page);
}

// Lays out tiles, two charts and the agent list from top to bottom. The page has no parent when
// returned, so the caller must place it. The screen's data is read once here; the chart callbacks
// keep copies of what they need.
TabScaffold* buildSupportTab(const AnalytiquesScreen& screen) {
    // The callbacks copy this pointer. Capturing the reference parameter by reference instead
    // would tie them to a name that ends with this call.
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    const SupportFigures f = supportFigures(d, screen.filters().agent);
    auto* page = new TabScaffold;
    // The tile count comes from the full ticket map, not from f.agents, so the agent filter does
    // not turn it into 1.
    page->add(new KpiGrid(supportTiles(f, orEmpty(d.ticketsParAgent).size()), [s](const KpiData& k) {
        if (const auto& open = analyticsTabHooks().showKpiDetail) open(*s, k);
    }));

    // The chart and rankingRows work on doubles, so the integer counts are converted once and
    // shared.
    const auto agents = asReals(f.agents);
    const double rate = f.rate;
    // The table rows and the page are built at the tap, not with the tab, and only if the hook is
    // set.
    const TapAction chartTap = [s, agents, rate] {
        const auto& open = analyticsTabHooks().showChartDetail;
        if (!open) return;
        AnalytiquesRows rows;
        // rankingRows returns text cells, read here as rank, agent and total to match the first
        // three headings below. The third cell is parsed back to a number, which works because
        // arhNoDecimal writes bare digits: stod stops at the first sign it cannot read, so a
        // grouped number would be cut short.
        const auto ranked = rankingRows(agents, true, arhNoDecimal);
        for (const auto& r : ranked) {
            // not typed: a count the database computed
            const auto count = std::int64_t(std::stod(r[2]));
            rows.push_back({r[0], r[1], r[2], std::to_string(estimatedResolved(count, rate)), arhStd(fmtPercent(rate))});
        }
        ChartDetail detail;
        detail.title = QStringLiteral("Tickets par Agent");
        detail.accent = colors::teal;
        // Makes a new chart for the page, without the tap action given to the one in the tab.
        detail.chart = [agents] { return personnelBarChart(agents, colors::teal, arhNoDecimal); };
        detail.sections = {arhTable(QStringLiteral("Classement Tickets par Agent"), colors::teal,
                                    {{QStringLiteral("Rang"), 1, false},
                                     {QStringLiteral("Agent"), 4, false},
                                     {QStringLiteral("Total"), 2, true},
                                     {QString::fromUtf8("Résolus"), 2, true},
                                     {QStringLiteral("Taux"), 2, true}},
                                    std::move(rows))};
        open(*s, detail);
    };
    const auto hours = orEmpty(d.tempsResolutionParPriorite);
    auto* columns = new QWidget;
    auto* h = new QHBoxLayout(columns);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(titledSection(QStringLiteral("Tickets par Agent"), QString::fromUtf8("Volume assigné"),
                            personnelBarChart(agents, colors::teal, arhNoDecimal, chartTap)),
                 1, Qt::AlignTop);
    h->addWidget(titledSection(QString::fromUtf8("Temps Résolution / Priorité"), QStringLiteral("En heures"),
                            resolutionTimeChart(hours, [s, hours, rate] { openResolutionByPriority(*s, hours, rate); })),
                 1, Qt::AlignTop);
    page->add(columns);

    // Ranks the agents by ticket count, highest first. Equal counts keep the order of the data yet
    // get successive ranks, since the rank is just the position in this list.
    auto sorted = f.agents;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Starting at 0 covers an empty list; the rows use this maximum to scale their bars.
    std::int64_t maxCount = 0;
    for (const auto& [k, n] : sorted) maxCount = std::max(maxCount, n);
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // The callback captures this name by value, as it can run long after the sorted list is
        // gone.
        const std::string name = sorted[i].first;
        v->addWidget(new ArhAgentRow(int(i + 1), name, sorted[i].second, maxCount, rate,
                                     [s, name, rate] { openTicketsByAgent(*s, name, rate); }));
    }
    page->add(titledSection(QStringLiteral("Agents Support"), QStringLiteral("Tapez un agent pour voir son détail"),
                         new CardContainer(list)));
    return page;
}

// --- RH ------------------------------------------------------------------------------

namespace {

QString arhAmount(double v) { return fmtAmount(v); }
QString arhCompact(double v) { return QString::fromStdString(fmtCompact(v)); }

// Returns the value of the first matching key, or V{} if there is none, which is 0 for the numbers
// used here. A missing agent thus looks the same as one with a stored 0; arhHas tells them apart.
template <class V>
V arhFind(const KpiMap<std::string, V>& map, const std::string& key) {
    for (const auto& [k, v] : map)
        if (k == key) return v;
    return V{};
}

// Needed where a stored 0 must not be mistaken for a missing entry, as for the average ticket in
// agentFigures.
template <class V>
bool arhHas(const KpiMap<std::string, V>& map, const std::string& key) {
    return std::any_of(map.begin(), map.end(), [&](const auto& e) { return e.first == key; });
}

// Takes the map by value, so the caller's order is untouched. Largest value first, with ties in
// the order of the data, so equal agents get the same ranks wherever the same map is sorted.
template <class V>
KpiMap<std::string, V> arhSorted(KpiMap<std::string, V> map) {
    std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return map;
}

// Describes a sales table without giving it rows: it carries only the kind, the columns and the
// filters. An unset agent means no restriction to one seller, as in the team's transactions, and
// annulationsOnly limits the table to cancelled sales.
DetailSection arhVentes(const QString& title, QColor color, std::vector<DetailColumn> columns,
                        std::optional<std::string> agent = std::nullopt, bool annulationsOnly = false) {
    DetailSection s;
    s.kind = DetailSection::Kind::ventesTable;
    s.title = title;
    s.color = color;
    s.columns = std::move(columns);
    s.agent = std::move(agent);
    s.annulationsOnly = annulationsOnly;
    return s;
}

// Wraps a page description into a tap action. describe runs only on a tap with the hook set, so
// building the tab does not pay for the tables behind its charts.
TapAction arhChartTap(const AnalytiquesScreen* screen, std::function<ChartDetail()> describe) {
    return [screen, describe = std::move(describe)] {
        if (const auto& open = analyticsTabHooks().showChartDetail) open(*screen, describe());
    };
}

// The gap between two rows of the team list.
constexpr int kArhStaffSpacing = 4;

// One agent of the team list: position, name over its share of the best
// turnover and its figures, the turnover on the right, a chevron. A team
// can be long: the row paints its texts and bar itself, and only the
// position badge is a label of its own (the trophy's accessible name).
class ArhStaffRow : public QWidget {
public:
    // Shared by the layout, the painting and the placeholder height in buildRHTab. A change must
    // still leave room for name, bar and caption.
    static constexpr int kHeight = 58;

    // Prepares the texts and the bar fraction once, so that painting only has to draw them. With a
    // turnover of 300 against a best of 1200 the bar is 0.25 full; a negative turnover is clamped
    // to 0. An agent without sales gets an average ticket of 0 instead of a division by zero.
    ArhStaffRow(int position, const std::string& name, double ca, double topCa, std::int64_t ventes,
                std::int64_t annulations, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent),
          onTap_(std::move(onTap)),
          name_(QString::fromStdString(name)),
          caption_(QString::number(ventes) + QString::fromUtf8(" ventes · ticket moy. ") +
                   arhCompact(ventes < 1 ? 0.0 : ca / double(ventes)) + QString::fromUtf8(" · ") +
                   QString::number(annulations) + QStringLiteral(" annul.")),
          value_(arhCompact(ca)),
          fraction_(topCa > 0 ? std::clamp(ca / topCa, 0.0, 1.0) : 0.0),
          first_(position == 1) {
        setObjectName(QStringLiteral("rhAgentRow"));
        setCursor(Qt::PointingHandCursor);
        // buildRHTab counts on this height to size the block before any row exists.
        setFixedHeight(kHeight);
        setMinimumWidth(240);
        badge_ = new QLabel(this);
        badge_->setObjectName(QStringLiteral("rhRank"));
        badge_->setAlignment(Qt::AlignCenter);
        badge_->setGeometry(0, (kHeight - 32) / 2, 32, 32);
        badge_->setProperty("trophy", first_);
        // The row paints the badge's text itself: a shown label per row, styled
        // under a style sheet of the list, cost most of the tab's build. The
        // label keeps what the badge says for its readers.
        badge_->hide();
        if (first_) {
            // No colour-emoji face is installed: the trophy comes from the
            // icon font, the pictogram kept as what the badge says.
            badge_->setText(AppTheme::iconText("emoji_events"));
            // paintEvent takes both text and font from the badge, so the glyph and the icon font
            // have to be set together.
            badge_->setFont(AppTheme::iconFont(20));
            badge_->setAccessibleName(QString::fromUtf8("🏆"));
            badge_->setToolTip(QString::fromUtf8("🏆"));
        } else {
            badge_->setText("#" + QString::number(position));
            badge_->setFont(TS::label().font);
            badge_->setAccessibleName(badge_->text());
        }
        setAccessibleName(name_);
        // What the row paints, readable by its users.
        setProperty("agentName", name_);
        setProperty("agentCaption", caption_);
        setProperty("agentValue", value_);
        setProperty("barFraction", fraction_);
    }

    QSize sizeHint() const override { return {480, kHeight}; }

protected:
    // Draws the row from left to right: badge, name block, turnover, chevron. Only the name block
    // gives way as the width changes. At a width of 480 with a 60 pixel turnover, the turnover
    // starts at 390 and the name block runs for 334 pixels from 44.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The badge's ground under its label.
        const QRectF badge(0.5, (kHeight - 32) / 2 + 0.5, 31, 31);
        if (first_) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors::alpha(colors::amber, 0.15));
        } else {
            p.setPen(QPen(colors::slate, 1));
            p.setBrush(Qt::white);
        }
        // The half pixel offset keeps the one pixel outline sharp and inside the 32 pixel badge: a
        // line centred on 0.5 covers exactly the first pixel, and one on 31.5 the last.
        p.drawRoundedRect(badge, 8, 8);
        // A hidden label keeps its font, geometry and text, so it still serves as the source for
        // what is drawn here.
        p.setFont(badge_->font());
        p.setPen(first_ ? colors::amber : colors::greyText);
        p.drawText(badge_->geometry(), Qt::AlignCenter, badge_->text());

        const int chevronW = 18, gap = 12;
        const int left = 32 + gap;
        const QFont valueFont = TS::value().font, unitFont = TS::caption().font;
        // The wider of the amount and its unit sets the column, so both can be aligned to the same
        // right edge without being cut.
        const int rightW = std::max(QFontMetrics(valueFont).horizontalAdvance(value_),
                                    QFontMetrics(unitFont).horizontalAdvance(QStringLiteral("FCFA")));
        const int rightX = width() - chevronW - gap - rightW;
        // In a very narrow row the subtraction can go below zero, hence the floor.
        const int midW = std::max(0, rightX - gap - left);

        const QFont nameFont = TS::body().font, captionFont = TS::caption().font;
        const QFontMetrics nm(nameFont), cm(captionFont);
        // Centres the stack of name, gap, bar, gap and caption, where the three 4s are the two
        // gaps and the bar. With text heights of 18 and 14 the stack is 44 high and starts at 7.
        int y = (kHeight - (nm.height() + 4 + 4 + 4 + cm.height())) / 2;
        p.setFont(nameFont);
        p.setPen(TS::body().color);
        p.drawText(QRect(left, y, midW, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(name_, Qt::ElideRight, midW));
        y += nm.height() + 4;
        p.setPen(Qt::NoPen);
        p.setBrush(colors::slate);
        p.drawRoundedRect(QRectF(left, y, midW, 4), 2, 2);
        // The grey track is already drawn at full width; an empty share leaves it uncovered.
        if (fraction_ > 0) {
            p.setBrush(colors::orange);
            p.drawRoundedRect(QRectF(left, y, midW * fraction_, 4), 2, 2);
        }
        y += 4 + 4;
        p.setFont(captionFont);
        p.setPen(TS::caption().color);
        p.drawText(QRect(left, y, midW, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   cm.elidedText(caption_, Qt::ElideRight, midW));

        const QFontMetrics vm(valueFont), um(unitFont);
        // The amount and unit are centred as a block of their own, independently of the name
        // block.
        const int rightY = (kHeight - (vm.height() + um.height())) / 2;
        p.setFont(valueFont);
        p.setPen(colors::orange);
        p.drawText(QRect(rightX, rightY, rightW, vm.height()), Qt::AlignRight | Qt::AlignVCenter, value_);
        p.setFont(unitFont);
        p.setPen(TS::caption().color);
        p.drawText(QRect(rightX, rightY + vm.height(), rightW, um.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("FCFA"));

        p.setFont(AppTheme::iconFont(18));
        p.setPen(colors::mutedSlate);
        p.drawText(QRect(width() - chevronW, 0, chevronW, kHeight), Qt::AlignCenter,
                   AppTheme::iconText("chevron_right_rounded"));
    }
    // The widget that took the press also receives the release when the pointer has moved off it.
    // The position test lets a user cancel a tap by dragging out of the row.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QWidget::mouseReleaseEvent(e);
        if (onTap_ && rect().contains(e->position().toPoint())) onTap_();
    }

private:
    std::function<void()> onTap_;
    QString name_, caption_, value_;
    double fraction_;
    bool first_;
    // Child of the row, which deletes it. It is never shown, but paintEvent depends on it, so it
    // must exist before the first paint.
    QLabel* badge_ = nullptr;
};

// Shared by the two sales tables of an agent's page. There is no seller column, since both are
// filtered to that one agent.
std::vector<DetailColumn> arhAgentSalesColumns() {
    return {{QStringLiteral("Date"), 2, false},
            {QString::fromUtf8("Référence"), 3, false},
            {QStringLiteral("Client"), 3, false},
            {QStringLiteral("Montant"), 3, true},
            {QStringLiteral("Statut"), 2, false}};
}

}  // namespace

// Agents by turnover, best first. The best agent, the ranks and the team list all follow this
// order, so they agree with one another.
KpiMap<std::string, double> caRanking(const AnalyticsData& d) { return arhSorted(orEmpty(d.caByPersonnel)); }

// Collects one agent's figures from the separate maps; an agent missing from a map gets 0 there.
// With 6 sales and 3 cancellations the cancellation rate is 50 %, and without sales it is 0.
AgentFigures agentFigures(const AnalyticsData& d, const std::string& agent) {
    AgentFigures f;
    f.ca = arhFind(orEmpty(d.caByPersonnel), agent);
    f.ventes = arhFind(orEmpty(d.nbVentesByPersonnel), agent);
    const auto tickets = orEmpty(d.camoyenByPersonnel);
    // The average ticket found in the data wins, even when it is 0. Only if the agent has no entry
    // is it computed from turnover and sales: 90000 over 6 sales gives 15000.
    f.ticket = arhHas(tickets, agent) ? arhFind(tickets, agent) : f.ventes < 1 ? 0.0 : f.ca / double(f.ventes);
    f.annulations = arhFind(orEmpty(d.annulationsParAgent), agent);
    f.sessions = arhFind(orEmpty(d.ouverturesParAgent), agent);
    f.tauxAnnulation = f.ventes < 1 ? 0.0 : double(f.annulations) / double(f.ventes) * 100.0;
    // The rank is the position in the turnover ranking, counted from 1. An agent without a
    // turnover entry keeps the default rank of AgentFigures.
    const auto ranking = caRanking(d);
    for (std::size_t i = 0; i < ranking.size(); ++i)
        if (ranking[i].first == agent) {
            f.rank = int(i + 1);
            break;
        }
    return f;
}

// Agents are counted from the turnover map, which is also the divisor of the mean, while total
// sales are summed from the sales map. Someone present only in the latter adds to the sales but
// not to the number of agents.
std::vector<KpiData> rhTiles(const AnalyticsData& d) {
    const auto ca = orEmpty(d.caByPersonnel);
    double total = 0;
    for (const auto& [k, v] : ca) total += v;
    std::int64_t ventes = 0;
    for (const auto& [k, n] : orEmpty(d.nbVentesByPersonnel)) ventes += n;
    const auto ranking = arhSorted(ca);
    // Guards the two calls to front(), which is undefined on an empty ranking; the tile then shows
    // a dash and no amount.
    const bool best = !ranking.empty();
    // buildRHTab recognises the best agent tile by its label text, so a change to that label has
    // to be made in both places.
    return {
        {QStringLiteral("Agents Actifs"), QString::number(ca.size()), "badge_rounded", colors::orange, {}, true},
        {QStringLiteral("CA Moyen/Agent"), arhAmount(ca.empty() ? 0.0 : total / double(ca.size())),
         "person_outline_rounded", colors::green, {}, true},
        {QStringLiteral("Meilleur Agent"),
         best ? QString::fromStdString(ranking.front().first) : QString::fromUtf8("—"), "emoji_events_rounded",
         colors::amber, best ? arhAmount(ranking.front().second) : QString(), true},
        {QStringLiteral("Ventes Totales"), QString::number(ventes), "receipt_rounded", colors::indigo, {}, true},
    };
}

// Opens an agent's full page, reached from the best agent tile, the ranking and the team list. The
// figures are computed from the screen's data at the time of the tap, not from copies made with
// the tab.
void openAgentDetail(const AnalytiquesScreen& screen, const std::string& agent) {
    const auto& open = analyticsTabHooks().showDetailPage;
    if (!open) return;
    const AgentFigures f = agentFigures(screen.data(), agent);
    const QString name = QString::fromStdString(agent);
    ChartDetail page;
    page.title = name;
    page.subtitle = QStringLiteral("Rang #") + QString::number(f.rank) + QString::fromUtf8(" · ") + arhAmount(f.ca) +
                    QStringLiteral(" CA");
    page.accent = colors::orange;
    page.icon = "badge_rounded";
    // Only turnover has a rank within the team, so the other rows put this dash in the third
    // column.
    const std::string dash = "—";
    page.sections = {
        arhTable(QString::fromUtf8("Performance — ") + name, colors::orange,
                 {{QStringLiteral("Indicateur"), 4, false}, {QStringLiteral("Valeur"), 3, true},
                  {QString::fromUtf8("Rang équipe"), 2, true}},
                 {{"CA Total", arhStd(arhAmount(f.ca)), "#" + std::to_string(f.rank)},
                  {"Nb Ventes", std::to_string(f.ventes), dash},
                  {"Ticket Moyen", arhStd(arhAmount(f.ticket)), dash},
                  {"Annulations", std::to_string(f.annulations), dash},
                  {"Taux Annulation", fmtRate(f.tauxAnnulation), dash},
                  {"Sessions Caisse", std::to_string(f.sessions), dash}}),
        arhVentes(QStringLiteral("Toutes les ventes"), colors::orange, arhAgentSalesColumns(), agent)};
    // Shown by the screen period's count: the page's own period does not decide it.
    if (f.annulations > 0)
        page.sections.push_back(arhVentes(QString::fromUtf8("Ventes annulées (") + QString::number(f.annulations) + ")",
                                          colors::red, arhAgentSalesColumns(), agent, true));
    open(screen, page);
}

// Lays out tiles, two rows of paired blocks and the team list. The chart pages use copies of the
// maps taken here, whereas openAgentDetail goes back to the screen for current data. The returned
// page has no parent, so the caller must place it.
TabScaffold* buildRHTab(const AnalytiquesScreen& screen) {
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    auto* page = new TabScaffold;
    const auto ranking = caRanking(d);
    // Holds a copy of the name for the tile's callback, and stays empty when there is no ranking.
    const std::optional<std::string> best =
        ranking.empty() ? std::nullopt : std::optional<std::string>(ranking.front().first);
    // The callback receives just the tile's data, so the label is what identifies it. The best
    // agent tile leads to that agent's page; without a best agent it falls through to the general
    // detail like the other tiles.
    page->add(new KpiGrid(rhTiles(d), [s, best](const KpiData& k) {
        if (k.label == QStringLiteral("Meilleur Agent") && best) {
            openAgentDetail(*s, *best);
            return;
        }
        if (const auto& open = analyticsTabHooks().showKpiDetail) open(*s, k);
    }));

    const auto ca = orEmpty(d.caByPersonnel);
    const auto counts = orEmpty(d.nbVentesByPersonnel);
    const auto tickets = orEmpty(d.camoyenByPersonnel);
    const auto cancels = orEmpty(d.annulationsParAgent);
    // The chart needs doubles; the integer map is kept as well for the exact figures in the
    // tables.
    const auto countsReal = asReals(counts);

    // The average ticket in this table is turnover divided by the sales count, not the stored
    // average used by the average ticket chart. An agent without sales gets a dash.
    auto caDetail = [ca, ranking, counts] {
        AnalytiquesRows rows;
        for (std::size_t i = 0; i < ranking.size(); ++i) {
            const auto& [name, v] = ranking[i];
            const std::int64_t n = arhFind(counts, name);
            rows.push_back({"#" + std::to_string(i + 1), name, std::to_string(n), arhStd(arhAmount(v)),
                            n < 1 ? std::string("—") : arhStd(arhAmount(v / double(n)))});
        }
        // The braces fill ChartDetail by position, with empty ones for the fields left at nothing,
        // so the values must follow the order of its fields.
        return ChartDetail{
            QStringLiteral("CA par Vendeur"), {}, colors::orange,
            [ca] { return personnelBarChart(ca, colors::orange, arhAmount); },
            {},
            {arhTable(QString::fromUtf8("Classement CA — Équipe"), colors::orange,
                      {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Agent"), 4, false},
                       {QStringLiteral("Nb Ventes"), 2, true}, {QStringLiteral("CA (FCFA)"), 3, true},
                       {QStringLiteral("Ticket moy."), 3, true}},
                      std::move(rows)),
             arhVentes(QStringLiteral("Transactions"), colors::orange,
                       {{QStringLiteral("Date"), 2, false}, {QString::fromUtf8("Référence"), 3, false},
                        {QStringLiteral("Client"), 3, false}, {QStringLiteral("Vendeur"), 2, false},
                        {QStringLiteral("Montant"), 2, true}, {QStringLiteral("Statut"), 2, false}})}};
    };
    // Ranks by number of sales, so an agent's rank here can differ from their rank by turnover.
    auto countsDetail = [countsReal, counts, ca] {
        AnalytiquesRows rows;
        const auto sorted = arhSorted(counts);
        for (std::size_t i = 0; i < sorted.size(); ++i)
            rows.push_back({"#" + std::to_string(i + 1), sorted[i].first, std::to_string(sorted[i].second),
                            arhStd(arhAmount(arhFind(ca, sorted[i].first)))});
        return ChartDetail{
            QStringLiteral("Nb Ventes par Vendeur"), {}, colors::indigo,
            [countsReal] { return personnelBarChart(countsReal, colors::indigo, arhNoDecimal); },
            {},
            {arhTable(QString::fromUtf8("Classement Nb Ventes — Équipe"), colors::indigo,
                      {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Agent"), 4, false},
                       {QStringLiteral("Nb Ventes"), 2, true}, {QStringLiteral("CA (FCFA)"), 3, true}},
                      std::move(rows))}};
    };
    // Ranks by the stored average ticket, so agents without one in the data do not appear.
    auto ticketsDetail = [tickets, counts] {
        AnalytiquesRows rows;
        const auto sorted = arhSorted(tickets);
        for (std::size_t i = 0; i < sorted.size(); ++i)
            rows.push_back({"#" + std::to_string(i + 1), sorted[i].first, arhStd(arhAmount(sorted[i].second)),
                            std::to_string(arhFind(counts, sorted[i].first))});
        return ChartDetail{
            QStringLiteral("Ticket Moyen par Agent"), {}, colors::teal,
            [tickets] { return personnelBarChart(tickets, colors::teal, arhAmount); },
            {},
            {arhTable(QStringLiteral("Ticket Moyen par Agent"), colors::teal,
                      {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Agent"), 4, false},
                       {QStringLiteral("Ticket moy."), 3, true}, {QStringLiteral("Nb Ventes"), 2, true}},
                      std::move(rows))}};
    };

    // Equal stretch gives both blocks half the width, and the top alignment keeps the shorter one
    // from being stretched to the height of its neighbour.
    auto row = [](QWidget* left, QWidget* right) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(16);
        h->addWidget(left, 1, Qt::AlignTop);
        h->addWidget(right, 1, Qt::AlignTop);
        return w;
    };
    page->add(row(titledSection(QStringLiteral("CA par Vendeur"), QStringLiteral("Contribution totale"),
                             personnelBarChart(ca, colors::orange, arhAmount, arhChartTap(s, caDetail))),
                  titledSection(QStringLiteral("Nb Ventes par Vendeur"), QStringLiteral("Volume"),
                             personnelBarChart(countsReal, colors::indigo, arhNoDecimal, arhChartTap(s, countsDetail)))));

    std::vector<RankItem> items;
    items.reserve(ranking.size());
    // The name is given twice: once as displayed text and once as the id that the tap callback
    // uses to open the agent's page.
    for (const auto& [name, v] : ranking)
        items.push_back({QString::fromStdString(name), arhAmount(v),
                         QString::number(arhFind(counts, name)) + QStringLiteral(" ventes"), name});
    page->add(row(titledSection(QStringLiteral("Ticket Moyen par Agent"), QStringLiteral("Panier moyen"),
                             personnelBarChart(tickets, colors::teal, arhAmount, arhChartTap(s, ticketsDetail))),
                  titledSection(QStringLiteral("Classement Agents"), QStringLiteral("Par CA total"),
                             rankList(items, colors::orange, QStringLiteral("Classement complet des agents"), 8,
                                      [s](const QString&, const std::optional<std::string>& id) {
                                          // An item without an id has no agent to open, so the tap
                                          // is ignored.
                                          if (id) openAgentDetail(*s, *id);
                                      }))));

    // The team list sits below the fold: made when first scrolled to, in a
    // placeholder of the card's height (its rows have a fixed height).
    auto team = [s, ranking, counts, cancels] {
        // The ranking is sorted, so its first entry is the largest turnover and the full length of
        // the bars. The 1 only stands in when there are no agents.
        double topCa = 1;
        if (!ranking.empty()) topCa = ranking.front().second;
        auto* list = new QWidget;
        auto* v = new QVBoxLayout(list);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(kArhStaffSpacing);
        for (std::size_t i = 0; i < ranking.size(); ++i) {
            const std::string name = ranking[i].first;
            v->addWidget(new ArhStaffRow(int(i + 1), name, ranking[i].second, topCa, arhFind(counts, name),
                                         arhFind(cancels, name), [s, name] { openAgentDetail(*s, name); }, list));
        }
        return new CardContainer(list);
    };
    const int rows = int(ranking.size());
    // Must equal the height of the card that team builds, or the page would shift when the
    // placeholder is replaced. Five agents need 5 × 58 for the rows and 4 × 4 for the gaps, 306 in
    // all, plus the card's two margins. With no agents, max keeps the number of gaps from becoming
    // -1.
    const int teamHeight =
        2 * CardContainer::kMargin + rows * ArhStaffRow::kHeight + std::max(0, rows - 1) * kArhStaffSpacing;
    page->add(titledSection(QString::fromUtf8("Équipe de Vente"), QStringLiteral("Tapez un agent pour son bilan complet"),
                            new DeferredBlock(teamHeight, team)));
    return page;
}

// Puts the two builders into the table shared through AnalytiquesScreen. The indexes 8 and 9 must
// match the positions of the Support and RH tabs, and any builder already held there is replaced.
void installAnalyticsRhTabs() {
    auto& b = AnalytiquesScreen::tabBuilders();
    b[8] = buildSupportTab;
    b[9] = buildRHTab;
}

}  // namespace tavrin::analytiques
