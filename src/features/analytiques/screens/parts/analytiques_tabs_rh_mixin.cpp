#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/crm/tickets/models/ticket.h"
#include "core/theme/app_theme.h"

namespace tavrin::analytiques {

namespace {

std::string arhStd(const QString& s) { return s.toStdString(); }
QString arhNoDecimal(double v) { return QString::number(v, 'f', 0); }

// The priorities in the order their rows are listed.
constexpr crm::PrioriteTicket kArhOrder[] = {crm::PrioriteTicket::critique, crm::PrioriteTicket::urgent,
                                             crm::PrioriteTicket::eleve, crm::PrioriteTicket::normal,
                                             crm::PrioriteTicket::faible};

std::optional<crm::PrioriteTicket> arhPriority(const std::string& key) {
    for (auto p : kArhOrder)
        if (enumTable(p).names[static_cast<std::size_t>(p)] == key) return p;
    return std::nullopt;
}

QWidget* arhSection(const QString& title, const QString& subtitle, QWidget* block) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(sectionTitle(title, subtitle));
    v->addWidget(block);
    v->addStretch(1);
    return w;
}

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
    ArhAgentRow(int rank, const std::string& name, std::int64_t count, std::int64_t maxCount, double rate,
                std::function<void()> onTap)
        : onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("supportAgentRow"));
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(12);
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
        mid->addWidget(new FillBar(maxCount > 0 ? double(count) / double(maxCount) : 0.0, 4, colors::teal,
                                   colors::teal, colors::slate));
        const std::int64_t done = estimatedResolved(count, rate);
        auto* caption = styledLabel(QString::fromUtf8("%1 résolus · %2 en attente").arg(done).arg(count - done),
                                    TS::caption());
        caption->setObjectName(QStringLiteral("supportEstimate"));
        mid->addWidget(caption);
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
        auto* chevron = new QLabel(AppTheme::iconText("chevron_right_rounded"));
        chevron->setFont(AppTheme::iconFont(18));
        chevron->setStyleSheet(QStringLiteral("color: %1;").arg(colors::css(colors::mutedSlate)));
        h->addWidget(chevron);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        if (onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

std::int64_t estimatedResolved(std::int64_t count, double rate) { return std::llround(double(count) * rate / 100.0); }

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
    return 24;
}

AnalytiquesRows priorityRows(const KpiMap<std::string, double>& hours, bool withDifference) {
    auto position = [](const std::string& key) {
        const auto p = arhPriority(key);
        if (!p) return -1;
        return int(std::find(std::begin(kArhOrder), std::end(kArhOrder), *p) - std::begin(kArhOrder));
    };
    auto sorted = hours;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
    AnalytiquesRows rows;
    for (const auto& [key, mean] : sorted) {
        const double target = resolutionTargetHours(key);
        const auto p = arhPriority(key);
        AnalytiquesRow row{p ? std::string(crm::prioriteTicketLabel(*p)) : key,
                           arhStd(QString::number(mean, 'f', 1)), arhStd(arhNoDecimal(target))};
        if (withDifference) {
            const double diff = mean - target;
            row.push_back(arhStd((diff >= 0 ? QStringLiteral("+") : QString()) + QString::number(diff, 'f', 1)));
        }
        row.push_back(mean <= target ? "✓ OK" : "✗ Dépassé");
        rows.push_back(std::move(row));
    }
    return rows;
}

SupportFigures supportFigures(const AnalyticsData& d, const std::optional<std::string>& agent) {
    SupportFigures f;
    const auto all = orEmpty(d.ticketsParAgent);
    for (const auto& [k, n] : all) f.total += n;
    f.resolved = orEmpty(d.nombreTicketsResolved);
    f.rate = f.total < 1 ? 0.0 : double(f.resolved) * 100.0 / double(f.total);
    if (!agent) {
        f.agents = all;
    } else {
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

std::vector<KpiData> supportTiles(const SupportFigures& f, std::size_t agentCount) {
    auto tile = [](const char* label, QString value, std::string icon, QColor color, bool positive) {
        return KpiData{QString::fromUtf8(label), std::move(value), std::move(icon), color, {}, positive};
    };
    return {
        tile("Total Tickets", QString::number(f.total), "confirmation_number_rounded", colors::teal, f.total > 0),
        tile("Résolus", QString::number(f.resolved), "check_circle_rounded", colors::green, true),
        tile("Taux Résolution", fmtPercent(f.rate), "done_all_rounded", colors::sky, f.rate > 70),
        tile("En Attente", QString::number(f.total - f.resolved), "pending_actions_rounded", colors::amber, false),
        tile("Agents Support", QString::number(agentCount), "support_agent_rounded", colors::violet, true),
    };
}

void openTicketsByAgent(const AnalytiquesScreen& screen, const std::string& agent, double rate) {
    const auto& open = analyticsTabHooks().showDetailPage;
    if (!open) return;
    const AnalyticsData& d = screen.data();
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

void openResolutionByPriority(const AnalytiquesScreen& screen, const KpiMap<std::string, double>& hours, double rate) {
    const auto& open = analyticsTabHooks().showDetailPage;
    if (!open) return;
    ChartDetail page;
    page.title = QString::fromUtf8("Résolution par Priorité");
    page.subtitle = QStringLiteral("Temps moyen de traitement");
    page.accent = colors::sky;
    page.icon = "timer_rounded";
    DetailSection chart;
    chart.kind = DetailSection::Kind::widget;
    chart.make = [hours] { return resolutionTimeChart(hours); };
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

TabScaffold* buildSupportTab(const AnalytiquesScreen& screen) {
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    const SupportFigures f = supportFigures(d, screen.filters().agent);
    auto* page = new TabScaffold;
    page->add(new KpiGrid(supportTiles(f, orEmpty(d.ticketsParAgent).size()), [s](const KpiData& k) {
        if (const auto& open = analyticsTabHooks().showKpiDetail) open(*s, k);
    }));

    const auto agents = asReals(f.agents);
    const double rate = f.rate;
    const TapAction chartTap = [s, agents, rate] {
        const auto& open = analyticsTabHooks().showChartDetail;
        if (!open) return;
        AnalytiquesRows rows;
        const auto ranked = rankingRows(agents, true, arhNoDecimal);
        for (const auto& r : ranked) {
            const auto count = std::int64_t(std::stod(r[2]));
            rows.push_back({r[0], r[1], r[2], std::to_string(estimatedResolved(count, rate)), arhStd(fmtPercent(rate))});
        }
        ChartDetail detail;
        detail.title = QStringLiteral("Tickets par Agent");
        detail.accent = colors::teal;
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
    h->addWidget(arhSection(QStringLiteral("Tickets par Agent"), QString::fromUtf8("Volume assigné"),
                            personnelBarChart(agents, colors::teal, arhNoDecimal, chartTap)),
                 1, Qt::AlignTop);
    h->addWidget(arhSection(QString::fromUtf8("Temps Résolution / Priorité"), QStringLiteral("En heures"),
                            resolutionTimeChart(hours, [s, hours, rate] { openResolutionByPriority(*s, hours, rate); })),
                 1, Qt::AlignTop);
    page->add(columns);

    auto sorted = f.agents;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::int64_t maxCount = 0;
    for (const auto& [k, n] : sorted) maxCount = std::max(maxCount, n);
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string name = sorted[i].first;
        v->addWidget(new ArhAgentRow(int(i + 1), name, sorted[i].second, maxCount, rate,
                                     [s, name, rate] { openTicketsByAgent(*s, name, rate); }));
    }
    page->add(arhSection(QStringLiteral("Agents Support"), QStringLiteral("Tapez un agent pour voir son détail"),
                         new CardContainer(list)));
    return page;
}

void installAnalyticsRhTabs() { AnalytiquesScreen::tabBuilders()[8] = buildSupportTab; }

}  // namespace tavrin::analytiques
