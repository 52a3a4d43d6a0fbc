/*
 * Builds the CRM and Conversions tabs of the analytics screen and the detail pages opened from
 * them. crmFigures and conversionFigures first reduce the screen's data to plain figures, and
 * tiles, charts, table rows and pages are all derived from those copies. Tap handlers keep a bare
 * pointer to the screen, so the screen must outlive the tabs. A tap either goes through
 * analyticsTabHooks, read at that moment and skipped when unset, or calls an open function that
 * puts a page over the screen. installAnalyticsCrmTabs registers both builders with the screen.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_crm_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/theme/app_theme.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tabs_rh_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {

namespace {

// Table cells are std::string while the format helpers give QString, hence this bridge.
std::string acrmStd(const QString& s) { return s.toStdString(); }
QString acrmNoDecimal(double v) { return QString::number(v, 'f', 0); }
// The accented literals are UTF-8 bytes and must be decoded as such to reach the labels intact.
QString acrmU(const char* s) { return QString::fromUtf8(s); }

// A share of a sum in percent, "—" when the sum is not above 0.
std::string acrmShare(double value, double sum) { return sum > 0 ? acrmStd(fmtPercent(value / sum * 100)) : "—"; }

// The base of the percentage columns. An empty map gives 0, which acrmShare turns into a dash.
double acrmSum(const KpiMap<std::string, double>& m) {
    double s = 0;
    for (const auto& [k, v] : m) s += v;
    return s;
}
// Totals are taken from the per-agent counts, so a total agrees with the rows listed beside it. An
// empty map gives 0.
std::int64_t acrmCount(const KpiMap<std::string, std::int64_t>& m) {
    std::int64_t s = 0;
    for (const auto& [k, v] : m) s += v;
    return s;
}

// Sorts its own copy from largest to smallest and leaves the caller's map in order. The sort is
// stable, so equal values keep their order in the map and a ranking doesn't shuffle between two
// builds.
template <class V>
KpiMap<std::string, V> acrmByValue(KpiMap<std::string, V> m) {
    std::stable_sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return m;
}

// A section whose rows are already computed: it shows the figures as they were when the section
// was made, whatever happens to the data later.
DetailSection acrmTable(const QString& title, QColor color, std::vector<DetailColumn> columns, AnalytiquesRows rows) {
    DetailSection s;
    s.kind = DetailSection::Kind::staticTable;
    s.title = title;
    s.color = color;
    s.columns = std::move(columns);
    s.rows = std::move(rows);
    return s;
}

// Only the recipe is stored. The widget comes into being when make is called, so everything the
// recipe needs must be captured by value.
DetailSection acrmWidget(std::function<QWidget*()> make) {
    DetailSection s;
    s.kind = DetailSection::Kind::widget;
    s.make = std::move(make);
    return s;
}

// Built once and shared by the lead status table behind the donut and, through tableColumns, by
// the one on an agent's page. The order must match the cells made by leadStatusRows.
const std::vector<DetailColumn>& acrmStatusColumns() {
    static const std::vector<DetailColumn> cols{
        {QStringLiteral("Statut"), 4, false}, {QStringLiteral("Nb Leads"), 2, true}, {QStringLiteral("Part %"), 2, true}};
    return cols;
}

// The sales table of a detail page, for the period the page hands its
// builder; with an agent, that seller's sales without the seller column.
using AcmLoaders = std::shared_ptr<const AnalytiquesLoaders>;

AsyncDetailTable* acrmSalesTable(const AcmLoaders& loaders, const QString& title, QColor color,
                                std::vector<TableCol> columns, const DateTime& debut, const DateTime& fin,
                                std::optional<std::string> agent = std::nullopt) {
    // The same optional decides both the filter given to the loader and the removal of the seller
    // cell, so the two can't drift apart. The caller must then pass five columns instead of six.
    const bool dropSeller = agent.has_value();
    return new AsyncDetailTable({.loader =
                                     [loaders, agent, dropSeller](const DateTime& a, const DateTime& b) {
                                         // A context without loaders gives an empty table rather
                                         // than a null dereference.
                                         if (!loaders) return AnalytiquesRows{};
                                         AnalytiquesRows rows = loaders->loadVentesRows(a, b, agent);
                                         // Rows come as date, reference, client, seller, amount,
                                         // status, so the seller is at index 3. With it erased,
                                         // the amount moves from index 4 to 3 and lines up with
                                         // the five columns. Rows of three cells or fewer are left
                                         // alone.
                                         if (dropSeller)
                                             for (auto& r : rows)
                                                 if (r.size() > 3) r.erase(r.begin() + 3);
                                         return rows;
                                     },
                                 .title = title,
                                 .columns = std::move(columns),
                                 .color = color,
                                 .debut = debut,
                                 .fin = fin});
}

// A page of its own over the screen, on the screen's period; its sections
// stand 20 apart.
AnalyticsDetailPage* acrmOpen(const DetailContext& ctx, QString title, QString subtitle, QColor color,
                             std::string icon, AnalyticsDetailPage::SectionsBuilder builder) {
    // Wraps the caller's builder so that it can be run for any period the page passes. The builder
    // is moved into the closure because it has to live as long as the page may call it.
    auto spaced = [builder = std::move(builder)](const DateTime& debut, const DateTime& fin) {
        std::vector<QWidget*> out;
        for (QWidget* w : builder(debut, fin)) {
            // A gap goes in before each section except the first, so three sections give five
            // widgets and there is no stray space at the top or the bottom.
            if (!out.empty()) {
                auto* gap = new QWidget;
                gap->setFixedHeight(20);
                out.push_back(gap);
            }
            out.push_back(w);
        }
        return out;
    };
    // The period passed here is the one held by the context; the builder gets its dates from the
    // page, not from the context.
    return AnalyticsDetailPage::open(ctx.from, {.title = std::move(title),
                                                .subtitle = std::move(subtitle),
                                                .color = color,
                                                .icon = std::move(icon),
                                                .sectionsBuilder = std::move(spaced),
                                                .debut = ctx.debut,
                                                .fin = ctx.fin});
}


// Equal stretch gives both sides the same width, and top alignment keeps the shorter one from
// being centred or stretched against the taller. The layout makes the returned widget the parent
// of both, so deleting it deletes them.
QWidget* acrmHalves(QWidget* left, QWidget* right) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(left, 1, Qt::AlignTop);
    h->addWidget(right, 1, Qt::AlignTop);
    return w;
}

// The text is a glyph of the icon font, so the font must be set with it or the label would show
// the wrong character.
QLabel* acrmChevron() {
    auto* chevron = new QLabel(AppTheme::iconText("chevron_right_rounded"));
    chevron->setFont(AppTheme::iconFont(18));
    chevron->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors::css(colors::mutedSlate)));
    return chevron;
}

// Shared by both tabs. The hook is looked up when a tile is tapped, not when the grid is built, so
// it may be installed after the tab; while it is unset, a tap does nothing.
KpiGrid* acrmGrid(const AnalytiquesScreen* screen, std::vector<KpiData> tiles) {
    return new KpiGrid(std::move(tiles), [screen](const KpiData& k) {
        if (const auto& open = analyticsTabHooks().showKpiDetail) open(*screen, k);
    });
}

}  // namespace

// Painted in one go: a card lists every agent of the period, and a row of
// labels each styled on its own costs a frame's time for a few dozen agents.
CrmAgentRow::CrmAgentRow(int rank, const std::string& name, std::int64_t count, std::int64_t maxCount,
                         const CrmFigures& f, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      onTap_(std::move(onTap)),
      rank_(rank),
      name_(QString::fromStdString(name)),
      count_(count),
      fraction_(maxCount >= 1 ? std::clamp(double(count) / double(maxCount), 0.0, 1.0) : 0.0),
      caption_(QString::number(estimatedResolved(count, f.rate)) + acrmU(" qualifiés · valeur ~") +
               QString::fromStdString(fmtCompact(crmPipelineShare(f, count)))) {
    setObjectName(QStringLiteral("crmAgentRow"));
    setCursor(Qt::PointingHandCursor);
    // The offsets in paintEvent are chosen for this height: the caption, the lowest text of the
    // middle part, ends at 36 + 18 = 54.
    setFixedHeight(60);
    // The painted name is cut with an ellipsis when it is too long, so the tooltip carries it in
    // full.
    setToolTip(name_);
}

QString CrmAgentRow::rankText() const { return "#" + QString::number(rank_); }

// Space is shared out from both edges and the middle takes the rest. At a width of 400 the chevron
// starts at 378, the count block at 378 - 8 - 72 = 298, and the name and bar get 298 - 12 - 44 =
// 242. On a very narrow row that middle width stops at 0 instead of going negative.
void CrmAgentRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int h = height();
    const bool first = rank_ == 1;
    // The rank badge.
    const QRectF badge(0.5, (h - 32) / 2.0 + 0.5, 31, 31);
    // The badge sits on half pixels, so its outline, one pixel wide, covers whole pixels and stays
    // crisp. With the pen added, its 31 units fill the 32 that were centred.
    p.setPen(QPen(colors::slate, 1));
    p.setBrush(first ? colors::alpha(colors::red, 0.15) : QColor(Qt::white));
    p.drawRoundedRect(badge, 8, 8);
    p.setFont(TS::label().font);
    p.setPen(first ? colors::red : colors::greyText);
    p.drawText(badge, Qt::AlignCenter, rankText());
    // The count over "prospects", then the chevron, at the right.
    const int chevronW = 22, rightW = 72;
    const QRect chevron(width() - chevronW, 0, chevronW, h);
    p.setFont(AppTheme::iconFont(18));
    p.setPen(colors::mutedSlate);
    p.drawText(chevron, Qt::AlignCenter, AppTheme::iconText("chevron_right_rounded"));
    // The count and the word under it share this one rectangle, one aligned to its top and the
    // other to its bottom, so neither needs a baseline of its own.
    const QRect right(chevron.left() - 8 - rightW, 8, rightW, h - 16);
    p.setFont(TS::value().font);
    p.setPen(colors::red);
    p.drawText(right, Qt::AlignRight | Qt::AlignTop, QString::number(count_));
    p.setFont(TS::caption().font);
    p.setPen(TS::caption().color);
    p.drawText(right, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("prospects"));
    // The name, its bar and its estimate between them.
    const int left = 44, midW = std::max(0, right.left() - 12 - left);
    p.setFont(TS::body().font);
    p.setPen(TS::body().color);
    // The metrics must come from the font the painter uses, or the name would be cut too early or
    // run into the count.
    const QFontMetrics nameMetrics(TS::body().font);
    p.drawText(QRect(left, 6, midW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(name_, Qt::ElideRight, midW));
    const QRectF track(left, 29, midW, 3);
    // The pen stays off for the track and for the fill. An outline would thicken a bar only 3
    // high.
    p.setPen(Qt::NoPen);
    p.setBrush(colors::slate);
    p.drawRoundedRect(track, 1.5, 1.5);
    // The constructor keeps fraction_ between 0 and 1, and leaves it at 0 when the largest count
    // is below 1. The fill is skipped then, so no rounded sliver shows for an agent without
    // prospects.
    if (fraction_ > 0) {
        p.setBrush(colors::red);
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction_, track.height()), 1.5, 1.5);
    }
    p.setFont(TS::caption().font);
    // The pen was switched off for the bar, and text drawn without a pen would not appear.
    p.setPen(TS::caption().color);
    const QFontMetrics captionMetrics(TS::caption().font);
    p.drawText(QRect(left, 36, midW, 18), Qt::AlignLeft | Qt::AlignVCenter,
               captionMetrics.elidedText(caption_, Qt::ElideRight, midW));
}

void CrmAgentRow::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    // A row may be made without a callback, and calling an empty std::function would throw.
    if (onTap_) onTap_();
}

namespace {

// The bar of a target row: a track, a fill from the left within the bar and
// the target's mark at its share of the bar's own width.
class AcmTargetBar : public QWidget {
public:
    // The fraction is expected between 0 and 1, already clamped by the caller, while the target is
    // in percent.
    AcmTargetBar(double fraction, QColor fill, double target) : fraction_(fraction), fill_(fill), target_(target) {
        setFixedHeight(6);
        setObjectName(QStringLiteral("conversionBar"));
    }
    double fraction() const { return fraction_; }
    QColor fill() const { return fill_; }
    // Follows the current width, so the value is meaningful only once the bar has been laid out. A
    // target of 30 on a bar 200 wide gives 60.
    double markX() const { return target_ / 100.0 * width(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::slate);
        p.drawRoundedRect(rect(), 3, 3);
        // A rate of 0 leaves the bare track.
        if (fraction_ > 0) {
            p.setBrush(fill_);
            p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3, 3);
        }
        p.setBrush(colors::greyText);
        // The mark is 2 wide and drawn from its left edge. A target of 100 would put it just past
        // the end, so on a bar 200 wide it is held at 198. It is painted last to stay visible over
        // the fill.
        p.drawRect(QRectF(std::min(markX(), double(width()) - 2), 0, 2, height()));
    }

private:
    double fraction_;
    QColor fill_;
    double target_;
};

}  // namespace

// --- CRM ------------------------------------------------------------------------------

CrmFigures crmFigures(const AnalyticsData& d) {
    CrmFigures f;
    f.agents = orEmpty(d.prospectsParAgent);
    f.statuses = orEmpty(d.leadStatusDistribution);
    // Summed from the agents rather than read from a total of its own, so the shares and rankings
    // below add up to it.
    f.prospects = acrmCount(f.agents);
    f.rate = orEmpty(d.tauxConversionProspect);
    f.pipeline = orEmpty(d.montantEstimeProspects);
    // Estimated on the whole count, not by adding the estimates of the agents. The two can differ
    // slightly through rounding.
    f.qualified = estimatedResolved(f.prospects, f.rate);
    return f;
}

// Only the conversion rate is judged against a target, and it must be strictly above it to count
// as positive. The other tiles are plain quantities and are marked positive whatever their value.
std::vector<KpiData> crmTiles(const CrmFigures& f) {
    auto tile = [](const char* label, QString value, std::string icon, QColor color, bool positive) {
        return KpiData{acrmU(label), std::move(value), std::move(icon), color, {}, positive};
    };
    return {
        tile("Prospects", QString::number(f.prospects), "person_add_rounded", colors::red, true),
        tile("Taux Conv.", fmtPercent(f.rate), "trending_up_rounded", colors::green, f.rate > kTargetProspect),
        tile("Valeur Pipeline", fmtAmount(f.pipeline), "waterfall_chart_rounded", colors::amber, true),
        tile("Agents CRM", QString::number(f.agents.size()), "group_rounded", colors::sky, true),
        tile("Qualifiés", QString::number(f.qualified), "star_rounded", colors::violet, true),
    };
}

// The one ranking used by the tab's list and by the ranking table, so an agent has the same place
// in both.
KpiMap<std::string, std::int64_t> crmAgentsRanked(const CrmFigures& f) { return acrmByValue(f.agents); }

// Spreads the pipeline evenly over the prospects, since the figures hold no amount per agent: 3 of
// 12 prospects in a pipeline of 6000 stand for 1500. With no prospects the divisor becomes 1,
// which avoids a division by zero.
double crmPipelineShare(const CrmFigures& f, std::int64_t n) {
    return double(n) * f.pipeline / double(std::max<std::int64_t>(1, f.prospects));
}

// Value and sum are weights, and n is split in proportion: 10 leads at 25 out of 40 make 6.25, so
// 6. Each status is rounded by itself and the counts may miss n, as three equal statuses of 10
// leads give 3 + 3 + 3 = 9. A sum of 0 gives 0.
std::int64_t estimatedStatusLeads(std::int64_t n, double value, double sum) {
    return sum > 0 ? std::llround(double(n) * value / sum) : 0;
}

// The distribution covers the whole pipeline and n sets the scale: the tab passes all prospects,
// an agent's page only that agent's. The percentages are therefore the same in both places and
// only the counts change.
AnalytiquesRows leadStatusRows(const KpiMap<std::string, double>& statuses, std::int64_t n) {
    const double sum = acrmSum(statuses);
    AnalytiquesRows rows;
    for (const auto& [label, value] : acrmByValue(statuses))
        rows.push_back({label, std::to_string(estimatedStatusLeads(n, value, sum)), acrmShare(value, sum)});
    return rows;
}

// The rank is the position after sorting, so two agents with equal counts still get different
// ranks.
AnalytiquesRows prospectRankingRows(const CrmFigures& f) {
    AnalytiquesRows rows;
    const auto ranked = crmAgentsRanked(f);
    for (std::size_t i = 0; i < ranked.size(); ++i)
        rows.push_back({"#" + std::to_string(i + 1), ranked[i].first, std::to_string(ranked[i].second),
                        std::to_string(estimatedResolved(ranked[i].second, f.rate))});
    return rows;
}

// The indicators and statuses are computed here, once, from the figures passed in. Of the three
// sections only the sales table depends on the period the page hands to its builder.
AnalyticsDetailPage* openProspectsByAgent(const DetailContext& ctx, const CrmFigures& f, const std::string& agent) {
    // A name that isn't in the figures keeps 0, and the page opens with empty counts instead of
    // failing.
    std::int64_t n = 0;
    for (const auto& [k, v] : f.agents)
        if (k == agent) {
            n = v;
            break;
        }
    const QString name = QString::fromStdString(agent);
    // The conversion rate is the global one, as there is none per agent; the qualified count
    // applies it to this agent's prospects.
    const AnalytiquesRows indicators{
        {"Prospects assignés", std::to_string(n)},
        {"Qualifiés (estimé)", std::to_string(estimatedResolved(n, f.rate))},
        {"Taux de conversion", acrmStd(fmtPercent(f.rate))},
        {"Valeur pipeline", fmt(f.prospects < 1 ? 0.0 : crmPipelineShare(f, n))}};
    // Estimated by applying the global status split to this agent's count, hence the word pipeline
    // in the table's title.
    const AnalytiquesRows statuses = leadStatusRows(f.statuses, n);
    // The builder may run after this function has returned, so it holds copies and no reference to
    // f or ctx.
    return acrmOpen(
        ctx, name, QString::number(n) + acrmU(" prospects · Pipeline CRM"), colors::red, "person_add_rounded",
        [loaders = ctx.loaders, name, agent, indicators, statuses](const DateTime& debut, const DateTime& fin) {
            const auto L = Qt::AlignLeft, R = Qt::AlignRight;
            // Passing the agent to the sales table drops the seller cell, which is why only five
            // columns are named for it.
            return std::vector<QWidget*>{
                new StaticDetailTable(acrmU("Indicateurs CRM — ") + name,
                                      {{QStringLiteral("Indicateur"), 4, L}, {QStringLiteral("Valeur"), 3, R}},
                                      indicators, colors::red),
                new StaticDetailTable(acrmU("Statuts Leads — pipeline"), tableColumns(acrmStatusColumns()), statuses,
                                      colors::violet),
                acrmSalesTable(loaders, acrmU("Ventes converties (prospects → clients)"), colors::red,
                              {{QStringLiteral("Date"), 2, L},
                               {acrmU("Référence"), 3, L},
                               {QStringLiteral("Client"), 3, L},
                               {QStringLiteral("Montant"), 3, R},
                               {QStringLiteral("Statut"), 2, L}},
                              debut, fin, agent)};
        });
}

TabScaffold* buildCRMTab(const AnalytiquesScreen& screen) {
    // The handlers below run long after this call, so they capture the pointer and not the
    // reference parameter.
    const AnalytiquesScreen* s = &screen;
    // Taken once for the whole tab. The tiles, charts, list and tap handlers all work from this
    // copy, so they agree with one another, and new data shows only in a newly built tab.
    const CrmFigures f = crmFigures(screen.data());
    auto* page = new TabScaffold;
    page->add(acrmGrid(s, crmTiles(f)));

    // The chart takes real numbers while the agents hold whole counts; acrmNoDecimal prints them
    // back without decimals.
    const auto values = asReals(f.agents);
    // Opens the chart again above its ranking table. Everything it shows is captured by value
    // because the figures are local to this build.
    const TapAction barTap = [s, values, f] {
        const auto& open = analyticsTabHooks().showChartDetail;
        if (!open) return;
        ChartDetail detail;
        detail.title = QStringLiteral("Prospects par Agent");
        detail.accent = colors::red;
        // A factory and not a widget: each call makes a new chart, here without a tap action, so
        // the enlarged chart doesn't open itself again.
        detail.chart = [values] { return personnelBarChart(values, colors::red, acrmNoDecimal); };
        detail.sections = {acrmTable(QStringLiteral("Classement Prospects par Agent"), colors::red,
                                    {{QStringLiteral("Rang"), 1, false},
                                     {QStringLiteral("Agent"), 4, false},
                                     {QStringLiteral("Prospects"), 2, true},
                                     {acrmU("Conv. estimée"), 3, true}},
                                    prospectRankingRows(f))};
        open(*s, detail);
    };
    // Copied out of the figures so that the donut's handler carries just the two values it needs.
    const auto statuses = f.statuses;
    const std::int64_t prospects = f.prospects;
    const TapAction donutTap = [s, statuses, prospects] {
        const auto& open = analyticsTabHooks().showChartDetail;
        if (!open) return;
        ChartDetail detail;
        detail.title = QStringLiteral("Statuts Leads");
        detail.accent = colors::violet;
        detail.chart = [statuses] { return donutChart(statuses); };
        detail.sections = {acrmTable(acrmU("Répartition par statut"), colors::violet, acrmStatusColumns(),
                                    leadStatusRows(statuses, prospects))};
        // The detail goes to the hook together with the screen; what is shown and where is the
        // hook's business.
        open(*s, detail);
    };
    page->add(acrmHalves(titledSection(QStringLiteral("Prospects par Agent"), acrmU("Leads assignés"),
                                   personnelBarChart(values, colors::red, acrmNoDecimal, barTap)),
                        titledSection(QStringLiteral("Statuts Leads"), acrmU("Répartition pipeline"),
                                   donutChart(statuses, donutTap))));

    page->add(sectionTitle(QStringLiteral("Agents CRM"), QStringLiteral("Tapez un agent pour voir son pipeline")));
    const auto ranked = crmAgentsRanked(f);
    std::int64_t maxCount = 0;
    // The longest bar belongs to the largest count, and the others are drawn relative to it: 5
    // against a maximum of 20 fills a quarter. With no agents it stays 0 and no row is made.
    for (const auto& [k, n] : ranked) maxCount = std::max(maxCount, n);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("crmAgentList"));
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    // One copy shared by all the rows, as each handler needs the full figures and a copy per row
    // would repeat the maps for every agent.
    const auto shared = std::make_shared<const CrmFigures>(f);
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const std::string name = ranked[i].first;
        // The context is asked for at the tap, so the page opens with what the screen holds then,
        // while the figures remain those of the build.
        v->addWidget(new CrmAgentRow(int(i + 1), name, ranked[i].second, maxCount, f,
                                     [s, shared, name] { openProspectsByAgent(detailContextOf(*s), *shared, name); }));
    }
    page->add(new CardContainer(list));
    return page;
}

// --- Conversions ----------------------------------------------------------------------

ConversionFigures conversionFigures(const AnalyticsData& d) {
    ConversionFigures f;
    f.devis = orEmpty(d.tauxConversionDevis);
    f.prospect = orEmpty(d.tauxConversionProspect);
    f.fidelite = orEmpty(d.tauxFidelite);
    // As for the prospects, the total is the sum over the agents.
    f.ticketCount = acrmCount(orEmpty(d.ticketsParAgent));
    f.ticketsResolved = orEmpty(d.nombreTicketsResolved);
    // A rate in percent: 45 resolved out of 60 give 75. Without tickets it is 0 rather than a
    // division by zero.
    f.tickets = f.ticketCount < 1 ? 0.0 : double(f.ticketsResolved) / double(f.ticketCount) * 100;
    // What is missing to 100 from the mean of the three commercial rates: 50, 30 and 40 average 40
    // and leave 60. Tickets don't enter into it. The lower bound of 0 matters when the mean passes
    // 100, as the donut has no use for a negative part.
    f.lost = std::max(0.0, 100 - (f.devis + f.prospect + f.fidelite) / 3);
    f.clientsUniques = orEmpty(d.nombreClientsUniques);
    // The tab itself doesn't show these; the quote and prospect pages build their agent tables and
    // amounts from them.
    f.devisParAgent = orEmpty(d.devisParAgent);
    f.montantTotalDevis = orEmpty(d.montantTotalDevis);
    f.prospectsParAgent = orEmpty(d.prospectsParAgent);
    f.montantEstimeProspects = orEmpty(d.montantEstimeProspects);
    return f;
}

// The colour of each tile is fixed, and only the positive flag depends on the target. A rate
// exactly on its target isn't flagged positive here.
std::vector<KpiData> conversionTiles(const ConversionFigures& f) {
    auto tile = [](const char* label, double rate, double target, std::string icon, QColor color) {
        return KpiData{acrmU(label), fmtPercent(rate), std::move(icon), color, {}, rate > target};
    };
    return {
        tile("Conv. Devis", f.devis, kTargetDevis, "request_quote_rounded", colors::amber),
        tile("Conv. Prospect", f.prospect, kTargetProspect, "person_add_rounded", colors::green),
        tile("Fidélité", f.fidelite, kTargetFidelite, "favorite_rounded", colors::red),
        tile("Tickets Résolus", f.tickets, kTargetTickets, "done_all_rounded", colors::teal),
    };
}

// These are four separate rates, not parts of one whole, so their sum is usually not 100: 50, 30
// and 40 with 60 lost make 180.
KpiMap<std::string, double> conversionShares(const ConversionFigures& f) {
    return {{"Devis conv.", f.devis}, {"Prospect conv.", f.prospect}, {"Fidèles", f.fidelite}, {"Perdus", f.lost}};
}

// That sum is why the rate and the share are two columns: a rate of 50 among parts adding up to
// 180 is a share of about 27.8 percent. The rows keep the order of the map and aren't ranked.
AnalytiquesRows conversionShareRows(const KpiMap<std::string, double>& shares) {
    const double sum = acrmSum(shares);
    AnalytiquesRows rows;
    for (const auto& [label, value] : shares) rows.push_back({label, acrmStd(fmtPercent(value)), acrmShare(value, sum)});
    return rows;
}

// The gap is signed and counted in points: a rate of 42 against a target of 50 gives -8. The state
// comes from targetReached, the same test that colours the target rows.
AnalytiquesRows conversionMetricRows(const ConversionFigures& f) {
    auto row = [](const char* label, double rate, double target) {
        return AnalytiquesRow{label, acrmStd(fmtPercent(rate)), acrmStd(acrmNoDecimal(target) + "%"),
                              acrmStd(fmtPercent(rate - target)), targetReached(rate, target) ? "✓ OK" : "✗ Bas"};
    };
    return {row("Devis → Vente", f.devis, kTargetDevis), row("Prospect → Client", f.prospect, kTargetProspect),
            row("Taux de fidélité", f.fidelite, kTargetFidelite), row("Tickets résolus", f.tickets, kTargetTickets)};
}

ConversionTargetRow::ConversionTargetRow(const QString& label, QColor color, const std::string& icon,
                                         std::function<void()> onTap, double value, double target, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)), reached_(targetReached(value, target)) {
    // reached_ was settled in the initialiser list, before the body uses it for the colour of the
    // text and of the bar.
    setObjectName(QStringLiteral("conversionRow"));
    setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(12);
    auto* box = new QLabel(AppTheme::iconText(icon));
    box->setFont(AppTheme::iconFont(18));
    box->setFixedSize(36, 36);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px;")
                           .arg(colors::css(color), colors::css(colors::alpha(color, 0.12))));
    h->addWidget(box);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(6);
    auto* line = new QHBoxLayout;
    auto* name = styledLabel(label, TS::body());
    name->setObjectName(QStringLiteral("conversionRowLabel"));
    line->addWidget(name, 1);
    // Rate and target stand side by side, and the colour tells whether the target is reached even
    // when the bar is too short to judge by.
    value_ = styledLabel(fmtPercent(value) + " / " + acrmNoDecimal(target) + "%",
                         TS::body().withSize(12).withWeight(700).withColor(reached_ ? colors::green : colors::red));
    value_->setObjectName(QStringLiteral("conversionRowValue"));
    line->addWidget(value_);
    mid->addLayout(line);
    // The rate is clamped for drawing only, so 120 fills the bar completely while the text still
    // says 120. The row's own colour is kept for a reached target; below it the bar turns red.
    bar_ = new AcmTargetBar(std::clamp(value / 100.0, 0.0, 1.0), reached_ ? color : colors::red, target);
    mid->addWidget(bar_);
    h->addLayout(mid, 1);
    h->addWidget(acrmChevron());
}

// The constructor puts an AcmTargetBar in bar_, and the casts of these three accessors rely on it.
// Another kind of widget there would make them undefined behaviour.
double ConversionTargetRow::fillFraction() const { return static_cast<AcmTargetBar*>(bar_)->fraction(); }
QColor ConversionTargetRow::fillColor() const { return static_cast<AcmTargetBar*>(bar_)->fill(); }
// Given in the bar's own coordinates, and so it changes with the width of the row.
double ConversionTargetRow::markX() const { return static_cast<AcmTargetBar*>(bar_)->markX(); }

void ConversionTargetRow::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (onTap_) onTap_();
}

// The row is created without a parent; the caller must add it to a layout, which then takes charge
// of it.
QWidget* buildConversionRow(const QString& label, QColor color, const std::string& icon, std::function<void()> onTap,
                            double value, double target) {
    return new ConversionTargetRow(label, color, icon, std::move(onTap), value, target);
}

namespace {

// Shared by the tab and the full analysis page, so both show the four rates in the same order and
// colours. The arguments go in as quote, prospect, loyalty and ticket rates; being all doubles, a
// swap would compile unnoticed.
std::vector<Gauge> acrmGauges(double d, double r, double l, double k) {
    return {{acrmU("Devis → Vente"), d, colors::amber},
            {acrmU("Prospect → Client"), r, colors::green},
            {acrmU("Taux de fidélité"), l, colors::indigo},
            {acrmU("Tickets résolus"), k, colors::teal}};
}

// The six columns follow the order of the cells in a loaded sales row, seller included, so they
// suit the table made without an agent. The parameter only sets how much width the amount gets.
std::vector<TableCol> acrmSalesCols(int amountFlex) {
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    return {{QStringLiteral("Date"), 2, L},    {acrmU("Référence"), 3, L},           {QStringLiteral("Client"), 3, L},
            {QStringLiteral("Vendeur"), 2, L}, {QStringLiteral("Montant"), amountFlex, R}, {QStringLiteral("Statut"), 2, L}};
}

QWidget* acrmDivider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors::css(colors::slate)));
    return line;
}

}  // namespace

// Takes bare rates, so the four are put into a set of figures just to reuse conversionMetricRows.
// That function reads no other field, and the rest can stay at their defaults.
AnalyticsDetailPage* openConversionsDetail(const DetailContext& ctx, double d, double r, double l, double k) {
    ConversionFigures f;
    f.devis = d;
    f.prospect = r;
    f.fidelite = l;
    f.tickets = k;
    const AnalytiquesRows metrics = conversionMetricRows(f);
    return acrmOpen(ctx, QStringLiteral("Analyse Conversions"), QStringLiteral("Toutes les métriques de conversion"),
                   colors::amber, "swap_horiz_rounded",
                   [loaders = ctx.loaders, d, r, l, k, metrics](const DateTime& debut, const DateTime& fin) {
                       const auto L = Qt::AlignLeft, R = Qt::AlignRight;
                       return std::vector<QWidget*>{
                           conversionGauges(acrmGauges(d, r, l, k)),
                           new StaticDetailTable(acrmU("Toutes les métriques de conversion"),
                                                 {{acrmU("Métrique"), 4, L},
                                                  {QStringLiteral("Taux"), 2, R},
                                                  {QStringLiteral("Cible"), 2, R},
                                                  {acrmU("Écart"), 2, R},
                                                  {acrmU("État"), 2, L}},
                                                 metrics, colors::amber),
                           acrmSalesTable(loaders, acrmU("Transactions de la période"), colors::amber, acrmSalesCols(2),
                                         debut, fin)};
                   });
}

AnalyticsDetailPage* openConversionDevisDetail(const DetailContext& ctx, const ConversionFigures& f) {
    const double d = f.devis;
    const std::int64_t n = acrmCount(f.devisParAgent);
    // An average amount per quote, because the figures hold no amount per agent: 40 quotes
    // totalling 20000 average 500, and an agent with 6 of them is shown at 3000. Without quotes it
    // is 0.
    const double mean = n < 1 ? 0.0 : f.montantTotalDevis / double(n);
    // Only the first stage is a count. The second is a fixed 78 percent of it, so 50 quotes give
    // 39, and the third is estimated from the conversion rate.
    const std::vector<FunnelStage> stages{{acrmU("Devis créés"), n, colors::amber},
                                          {acrmU("Devis envoyés"), std::llround(double(n) * 78 / 100), colors::sky},
                                          {QStringLiteral("Convertis"), estimatedResolved(n, d), colors::green}};
    // Ranked by number of quotes. As every quote is worth the same mean, the estimated amounts
    // fall in the same order.
    AnalytiquesRows agents;
    for (const auto& [name, count] : acrmByValue(f.devisParAgent))
        agents.push_back({name, std::to_string(count), std::to_string(estimatedResolved(count, d)),
                          fmt(double(count) * mean)});
    return acrmOpen(ctx, acrmU("Conversion Devis → Vente"), fmtPercent(d) + acrmU(" · cible 50%"),
                   colors::amber, "request_quote_rounded",
                   [loaders = ctx.loaders, stages, agents](const DateTime& debut, const DateTime& fin) {
                       const auto L = Qt::AlignLeft, R = Qt::AlignRight;
                       return std::vector<QWidget*>{
                           funnelWidget(stages),
                           new StaticDetailTable(acrmU("Devis par agent — performance"),
                                                 {{QStringLiteral("Agent"), 4, L},
                                                  {QStringLiteral("Devis"), 2, R},
                                                  {QStringLiteral("Convertis"), 2, R},
                                                  {acrmU("Montant est."), 3, R}},
                                                 agents, colors::amber),
                           acrmSalesTable(loaders, acrmU("Ventes converties"), colors::amber, acrmSalesCols(3), debut, fin)};
                   });
}

AnalyticsDetailPage* openConversionProspectDetail(const DetailContext& ctx, const ConversionFigures& f) {
    const double r = f.prospect;
    const std::int64_t p = acrmCount(f.prospectsParAgent);
    const double e = f.montantEstimeProspects;
    // The last row applies the rate to the pipeline's value: 20000 at 30 percent makes 6000. It is
    // an estimate and not a sum of sales.
    const AnalytiquesRows pipeline{{"Total prospects", std::to_string(p)},
                                   {"Convertis en clients", std::to_string(estimatedResolved(p, r))},
                                   {"Taux actuel", acrmStd(fmtPercent(r))},
                                   {"Cible", "30%"},
                                   {"Valeur pipeline", fmt(e)},
                                   {"Revenu converti", fmt(e * r / 100)}};
    // The share is taken over the summed count p, so the column adds up to 100 apart from
    // rounding: 3 of 12 prospects are 25 percent. The dash stands in when there are no prospects
    // to divide by.
    AnalytiquesRows agents;
    for (const auto& [name, count] : acrmByValue(f.prospectsParAgent))
        agents.push_back({name, std::to_string(count), std::to_string(estimatedResolved(count, r)),
                          p < 1 ? std::string("—") : acrmStd(fmtPercent(double(count) / double(p) * 100))});
    // The builder ignores its dates: both tables come from the captured figures and the page has
    // no sales table, so another period would show the same content.
    return acrmOpen(ctx, acrmU("Conversion Prospect → Client"), fmtPercent(r) + acrmU(" · cible 30%"),
                   colors::green, "person_add_rounded", [pipeline, agents](const DateTime&, const DateTime&) {
                       const auto L = Qt::AlignLeft, R = Qt::AlignRight;
                       return std::vector<QWidget*>{
                           new StaticDetailTable(QStringLiteral("Pipeline prospects"),
                                                 {{QStringLiteral("Indicateur"), 4, L}, {QStringLiteral("Valeur"), 3, R}},
                                                 pipeline, colors::green),
                           new StaticDetailTable(QStringLiteral("Prospects par agent"),
                                                 {{QStringLiteral("Agent"), 4, L},
                                                  {QStringLiteral("Prospects"), 2, R},
                                                  {QStringLiteral("Conv. est."), 2, R},
                                                  {QStringLiteral("Part %"), 2, R}},
                                                 agents, colors::green)};
                   });
}

TabScaffold* buildConversionsTab(const AnalytiquesScreen& screen) {
    const AnalytiquesScreen* s = &screen;
    const ConversionFigures f = conversionFigures(screen.data());
    auto* page = new TabScaffold;
    page->add(acrmGrid(s, conversionTiles(f)));

    // Plain copies, so that the handlers that need only the rates don't carry the maps of the
    // figures with them.
    const double d = f.devis, r = f.prospect, l = f.fidelite, k = f.tickets;
    const auto shares = conversionShares(f);
    // The shares are captured once and feed the small donut, the enlarged one and the table, which
    // therefore can't disagree.
    const TapAction donutTap = [s, shares] {
        const auto& open = analyticsTabHooks().showChartDetail;
        if (!open) return;
        ChartDetail detail;
        detail.title = QStringLiteral("Répartition Conversions");
        detail.accent = colors::green;
        detail.chart = [shares] { return donutChart(shares); };
        detail.sections = {acrmTable(QStringLiteral("Répartition par type"), colors::green,
                                    {{QStringLiteral("Type"), 4, false},
                                     {QStringLiteral("Taux"), 2, true},
                                     {QStringLiteral("Part %"), 2, true}},
                                    conversionShareRows(shares))};
        open(*s, detail);
    };
    // Tapping the gauges opens the full analysis page directly, whereas tapping the donut goes
    // through the chart hook.
    page->add(acrmHalves(
        titledSection(QStringLiteral("Taux de Conversion"), acrmU("Toutes métriques"),
                   conversionGauges(acrmGauges(d, r, l, k),
                                    [s, d, r, l, k] { openConversionsDetail(detailContextOf(*s), d, r, l, k); })),
        titledSection(acrmU("Répartition Conversions"), QStringLiteral("Par type"), donutChart(shares, donutTap))));

    const std::int64_t clients = f.clientsUniques;
    // Loyalty has no page of its own. Its card goes through showCardDetail with an icon in place
    // of a chart.
    const auto loyaltyTap = [s, l, clients] {
        const auto& open = analyticsTabHooks().showCardDetail;
        if (!open) return;
        ChartDetail detail;
        detail.title = acrmU("Taux de Fidélité");
        detail.accent = colors::red;
        detail.icon = "favorite_rounded";
        // The column is created inside the recipe, when the card asks for it, and is handed over
        // within its container.
        detail.sections = {acrmWidget([l, clients] {
            auto* col = new QWidget;
            auto* v = new QVBoxLayout(col);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(12);
            v->addWidget(alertRow("favorite_rounded", QStringLiteral("Taux actuel"), fmtPercent(l),
                                  targetReached(l, kTargetFidelite) ? colors::green : colors::red));
            v->addWidget(alertRow("flag_rounded", QStringLiteral("Cible"), fmtPercent(40), colors::greyText));
            v->addWidget(alertRow("people_alt_rounded", QStringLiteral("Clients actifs"), QString::number(clients),
                                  colors::violet));
            return new CardContainer(col);
        })};
        open(*s, detail);
    };
    // The raw counts go to the card along with the rate, so that it can show what the percentage
    // is made of.
    const std::int64_t total = f.ticketCount, resolved = f.ticketsResolved;
    const auto ticketTap = [s, total, resolved, k] {
        const auto& open = analyticsTabHooks().showCardDetail;
        if (!open) return;
        ChartDetail detail;
        detail.title = acrmU("Résolution Tickets");
        detail.accent = colors::teal;
        detail.icon = "done_all_rounded";
        // Waiting tickets are the difference of the two counts: 60 in total with 45 resolved leave
        // 15.
        detail.sections = {acrmTable(acrmU("Métriques support"), colors::teal,
                                    {{QStringLiteral("Indicateur"), 4, false}, {QStringLiteral("Valeur"), 3, true}},
                                    {{"Tickets total", std::to_string(total)},
                                     {"Tickets résolus", std::to_string(resolved)},
                                     {"Tickets en attente", std::to_string(total - resolved)},
                                     {"Taux de résolution", acrmStd(fmtPercent(k))},
                                     {"Cible", "70,0 %"}})};
        open(*s, detail);
    };

    page->add(sectionTitle(acrmU("Objectifs & Réalité"), acrmU("Tapez pour voir l'historique")));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("conversionTargets"));
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The first two rows open full pages and need the whole figures for their agent tables. The
    // loyalty and ticket rows below use the card handlers made above. Each bar gets the rate and
    // the target of its own metric.
    v->addWidget(buildConversionRow(acrmU("Devis → Vente"), colors::amber, "request_quote_rounded",
                                    [s, f] { openConversionDevisDetail(detailContextOf(*s), f); }, d, kTargetDevis));
    v->addWidget(acrmDivider());
    v->addWidget(buildConversionRow(acrmU("Prospect → Client"), colors::green, "person_add_rounded",
                                    [s, f] { openConversionProspectDetail(detailContextOf(*s), f); }, r,
                                    kTargetProspect));
    v->addWidget(acrmDivider());
    v->addWidget(buildConversionRow(acrmU("Taux de Fidélité"), colors::red, "favorite_rounded", loyaltyTap, l,
                                    kTargetFidelite));
    v->addWidget(acrmDivider());
    v->addWidget(buildConversionRow(acrmU("Tickets Résolus"), colors::teal, "done_all_rounded", ticketTap, k,
                                    kTargetTickets));
    // The rows and dividers belong to the list by now, and the card wraps them as one block.
    page->add(new CardContainer(list));
    return page;
}

// Has to run before the screen looks up a builder for these two tabs. Calling it again just
// assigns the same functions to the same keys.
void installAnalyticsCrmTabs() {
    auto& b = AnalytiquesScreen::tabBuilders();
    b[kAnalyticsCrmTab] = buildCRMTab;
    b[kAnalyticsConversionsTab] = buildConversionsTab;
}

}  // namespace tavrin::analytiques
