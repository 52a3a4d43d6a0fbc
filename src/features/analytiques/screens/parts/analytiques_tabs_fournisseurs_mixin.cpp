/*
 * Builds the suppliers tab of the analytics screen and the detail pages that open from it. The tab
 * turns the loaded analytics data into a grid of figures and two ranked cards, and a click on a
 * figure, tile or button builds a DetailContext and passes it to one of the open functions. Those
 * functions assemble tables, tiles and share bars and hand them to afrOpen, which lays them out on
 * an AnalyticsDetailPage. Entry, article and sales tables get a loader that is called with a date
 * range, while rankings and shares are computed from data already in the context. The revenue page
 * works differently: its RevenuFournisseursList runs its own query and swaps a spinner for rows or
 * an error. The install function must run before the tab's builder is looked up.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_fournisseurs_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_formats.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::analytiques {

namespace {

using AfrContext = std::shared_ptr<const DetailContext>;

// Caps for the two cards of the tab. The button to the full ranking appears only when a list is
// longer than its cap, so exactly 8 suppliers or 5 volumes show no button.
constexpr std::size_t kAfrCardSuppliers = 8;
constexpr std::size_t kAfrCardVolumes = 5;

std::string afrStd(const QString& s) { return s.toStdString(); }
QString afrQ(const std::string& s) { return QString::fromStdString(s); }
// Expects a value on the 0 to 100 scale, not a fraction.
QString afrOneDecimal(double v) { return fmtPercent(v); }
QString afrCompact(double v) { return afrQ(fmtCompact(v)); }

QWidget* afrGap(int px) {
    auto* w = new QWidget;
    w->setFixedHeight(px);
    return w;
}

// A heading over its block.

// A column of widgets, for the inside of a card.
QWidget* afrColumn(const std::vector<QWidget*>& items, int spacing = 8) {
    // Adding a widget to the layout reparents it to the column, so the caller gives up ownership
    // of the items and holds just the returned widget. An empty list gives an empty column.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget* i : items) v->addWidget(i);
    return w;
}

QPushButton* afrTextButton(const QString& text, QColor color, const char* name, std::function<void()> onClick) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(TS::inter(13, 600));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; background: transparent; }"
                                    "QPushButton:hover { background: %2; border-radius: 8px; }")
                         .arg(colors::css(color), colors::css(colors::alpha(color, 0.08))));
    // The button is also the context object of the connection, so the callback is disconnected
    // when the button is destroyed. An empty onClick is accepted and the click then does nothing.
    QObject::connect(b, &QPushButton::clicked, b, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return b;
}

// The two cards side by side on a wide page, one under the other on a
// narrow one, so that neither heading widens the page past its window.
class AfrColumns : public QWidget {
public:
    AfrColumns(QWidget* left, QWidget* right) {
        setObjectName(QStringLiteral("fournisseursColumns"));
        // The direction chosen here is provisional: resizeEvent sets the real one as soon as the
        // widget gets a width.
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(16);
        for (QWidget* w : {left, right}) {
            // Ignored makes the layout disregard the width hint of the card, so a long heading
            // cannot push its column wider. With the equal stretch of 1 below, both cards share
            // the width evenly.
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            box_->addWidget(w, 1, Qt::AlignTop);
        }
    }
    // The width must exceed this value for two columns: at 900 px the cards are stacked, at 901 px
    // they sit side by side.
    static constexpr int kSideBySide = 900;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const auto direction = width() > kSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Sets the direction only on a change, since setting it invalidates the layout and a
        // resize can deliver many events on the same side of the threshold.
        if (box_->direction() != direction) box_->setDirection(direction);
    }

private:
    QBoxLayout* box_;
};

// A ranked row of the volume card and of the revenue page: the position
// badge, the name over a thin bar and a caption, the figure over its unit,
// a chevron. Without a tap action it does not react to the pointer.
class AfrRankRow : public QFrame {
public:
    AfrRankRow(const char* name, int rank, const QString& label, double fraction, const QString& caption,
               const QString& value, const QString& unit, QColor color, std::function<void()> onTap)
        : onTap_(std::move(onTap)) {
        setObjectName(QString::fromLatin1(name));
        // Tests the member and not the parameter, because onTap was already moved from in the
        // initialiser list. The property exposes to the outside whether the row reacts to a tap.
        setProperty("tappable", bool(onTap_));
        if (onTap_) setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(12);
        // Only rank 1 gets the accent colour on its badge; the other ranks are grey on white. The
        // value and the bar use the accent colour on each row.
        const bool first = rank == 1;
        auto* badge = styledLabel("#" + QString::number(rank), TS::label().withColor(first ? color : colors::greyText));
        badge->setObjectName(QStringLiteral("fournisseurRank"));
        badge->setFixedSize(32, 32);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; ").arg(colors::css(first ? color : colors::greyText)) +
                             QStringLiteral("background: %1; border-radius: 8px; border: 1px solid %2;")
                                 .arg(first ? colors::css(colors::alpha(color, 0.15)) : QStringLiteral("white"),
                                      colors::css(colors::slate)));
        h->addWidget(badge);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(4);
        auto* title = styledLabel(label, TS::body());
        title->setObjectName(QStringLiteral("fournisseurRowName"));
        // One line, cut with an ellipsis when the name is longer than the room.
        title->setMinimumWidth(40);
        // With Ignored the name takes whatever width the layout leaves it, down to the 40 px
        // minimum, instead of asking for its full text width. resizeEvent then cuts the text to
        // that width.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setText(label);
        // The tooltip is also the store of the uncut name: resizeEvent reads it back to compute
        // the visible text. Code that changes the name must change the tooltip too, or the next
        // resize brings the old name back.
        title->setToolTip(label);
        mid->addWidget(title);
        // The fraction is relative to the top entry of the ranking, so the first row is normally
        // full. It is not a share of the total.
        mid->addWidget(new FillBar(fraction, 4, color, color, colors::slate));
        auto* cap = styledLabel(caption, TS::caption());
        cap->setObjectName(QStringLiteral("fournisseurRowCaption"));
        mid->addWidget(cap);
        h->addLayout(mid, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        auto* v = styledLabel(value, TS::value().withColor(color));
        v->setObjectName(QStringLiteral("fournisseurRowValue"));
        v->setAlignment(Qt::AlignRight);
        right->addWidget(v);
        auto* u = styledLabel(unit, TS::caption());
        u->setAlignment(Qt::AlignRight);
        right->addWidget(u);
        h->addLayout(right);
        auto* chevron = new QLabel(AppTheme::iconText("chevron_right_rounded"));
        chevron->setFont(AppTheme::iconFont(18));
        chevron->setStyleSheet(QStringLiteral("color: %1;").arg(colors::css(colors::mutedSlate)));
        h->addWidget(chevron);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        // The handler runs last, after the base class has dealt with the event. Other mouse
        // buttons are ignored, and a row without a handler does nothing.
        if (onTap_ && e->button() == Qt::LeftButton) onTap_();
    }
    void resizeEvent(QResizeEvent* e) override {
        QFrame::resizeEvent(e);
        if (auto* title = findChild<QLabel*>(QStringLiteral("fournisseurRowName"))) {
            // Starts from the full name and not from the displayed text, which may already be cut.
            // Otherwise a row that was narrowed once could not show more of the name when widened
            // again.
            const QString full = title->toolTip();
            title->setText(title->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, title->width())));
        }
    }

private:
    std::function<void()> onTap_;
};

// One supplier's bar of a share card: the name and its share over a bar
// filled by the share.
QWidget* afrShareLine(const std::string& nom, double pourcentage, QColor color) {
    // The percentage is on the 0 to 100 scale for the label and is divided by 100 for the bar:
    // 37.5 is printed as a percentage and fills 0.375 of the bar. Here the bar shows a share of
    // the whole, unlike the bars of AfrRankRow.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("fournisseurShare"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* name = styledLabel(afrQ(nom), TS::body());
    name->setObjectName(QStringLiteral("fournisseurShareName"));
    top->addWidget(name, 1);
    auto* pct = styledLabel(afrOneDecimal(pourcentage), TS::label().withColor(color));
    pct->setObjectName(QStringLiteral("fournisseurSharePercent"));
    top->addWidget(pct);
    v->addLayout(top);
    v->addWidget(new FillBar(pourcentage / 100.0, 8, color, color, colors::alpha(color, 0.12)));
    return w;
}

// Reads the context once per page: the nested pages and rows share it.
AfrContext afrShare(const DetailContext& ctx) { return std::make_shared<DetailContext>(ctx); }

AnalyticsDetailPage* afrOpen(const DetailContext& ctx, const QString& title, const QString& subtitle, QColor color,
                             const char* icon, std::vector<QWidget*> sections,
                             AnalyticsDetailPage::SectionsBuilder builder = {}) {
    // Puts a 20 px gap between sections but none before the first or after the last: three
    // sections become five widgets. An empty list stays empty, which is the case when a builder
    // supplies the content.
    std::vector<QWidget*> spaced;
    for (QWidget* w : sections) {
        if (!spaced.empty()) spaced.push_back(afrGap(20));
        spaced.push_back(w);
    }
    // The designated initialisers must stay in the order in which the fields are declared. The
    // period of the context becomes the period of the page.
    return AnalyticsDetailPage::open(ctx.from, {.title = title,
                                                .subtitle = subtitle,
                                                .color = color,
                                                .icon = std::string(icon),
                                                .sections = std::move(spaced),
                                                .sectionsBuilder = std::move(builder),
                                                .debut = ctx.debut,
                                                .fin = ctx.fin});
}

// Uses the loaders carried by the context when there are some, else creates a default set. The
// result is never null, so the table loaders call it without a check.
std::shared_ptr<const AnalytiquesLoaders> afrLoaders(const DetailContext& ctx) {
    return ctx.loaders ? ctx.loaders : std::make_shared<AnalytiquesLoaders>();
}

// One supplier's stock entries for the page's period.
AsyncDetailTable* afrEntriesTable(const DetailContext& ctx, const std::string& nom, const QString& title, QColor color) {
    // The loader lambda keeps its own shared_ptr to the loaders and a copy of the name. It can
    // therefore run after ctx, which is just a reference here, has gone out of scope.
    auto loaders = afrLoaders(ctx);
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    auto* t = new AsyncDetailTable(
        {.loader = [loaders, nom](const DateTime& a, const DateTime& b) {
             // Queries with the dates passed to the loader, not with those of ctx, so the same
             // table can be filled for another period.
             return loaders->loadFournisseurApprovisRows(nom, a, b);
         },
         .title = title,
         .columns = {{QStringLiteral("Date"), 2, L}, {QString::fromUtf8("Référence"), 3, L},
                     {QStringLiteral("Articles"), 3, L}, {QString::fromUtf8("Qté"), 2, R},
                     {QStringLiteral("Montant"), 3, R}},
         .color = color});
    t->setObjectName(QStringLiteral("fournisseurEntriesTable"));
    return t;
}

// The articles received from one supplier in the page's period.
AsyncDetailTable* afrArticlesTable(const DetailContext& ctx, const std::string& nom, const QString& title,
                                   QColor color) {
    auto loaders = afrLoaders(ctx);
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    auto* t = new AsyncDetailTable(
        {.loader = [loaders, nom](const DateTime& a, const DateTime& b) {
             // The date range again comes from the caller of the loader. The cells of each row
             // have to follow the order of the six columns declared below.
             return loaders->loadArticlesApprovisParFournisseurRows(nom, a, b);
         },
         .title = title,
         .columns = {{QStringLiteral("Article"), 4, L}, {QString::fromUtf8("Qté tot."), 2, R},
                     {QStringLiteral("P.U. moy."), 3, R}, {QStringLiteral("Montant"), 3, R},
                     {QStringLiteral("Appros"), 1, R}, {QStringLiteral("Dern. appro."), 3, L}},
         .color = color});
    t->setObjectName(QStringLiteral("fournisseurArticlesTable"));
    return t;
}

// A supplier tile filled from the supplier's activity.
FournisseurListTile* afrActivityTile(const FournisseurActivite& f, bool showStatus, TapAction onTap) {
    // showStatus decides whether the tile displays the active flag. Callers pass false where the
    // list is a ranking or where each supplier in it is active anyway.
    return new FournisseurListTile({.name = afrQ(f.nom),
                                    .lastSupply = f.lastAppro,
                                    .amount = f.totalAchats,
                                    .supplyCount = f.nbAppros,
                                    .active = f.actifSurPeriode,
                                    .showStatus = showStatus,
                                    .color = colors::sky,
                                    .onTap = std::move(onTap)});
}

// The by-entries tiles, each opening its supplier's entries.
QWidget* afrByEntriesTiles(const AfrContext& ctx, const std::vector<FournisseurActivite>& list, std::size_t max) {
    std::vector<QWidget*> tiles;
    // Stops at the end of the list or at max, whichever comes first, so passing list.size() as max
    // means no cap.
    for (std::size_t i = 0; i < list.size() && i < max; ++i) {
        // The name is copied because the callback runs long after the list reference has expired.
        // The context is captured as a shared pointer for the same reason.
        const std::string nom = list[i].nom;
        tiles.push_back(afrActivityTile(list[i], false, [ctx, nom] { openFournisseurApprovisDetail(*ctx, nom); }));
    }
    return afrColumn(tiles);
}

// Looks a supplier up by exact name and returns the first match, or null when there is none. The
// pointer goes into the vector passed in, so it is valid only while that vector lives unchanged.
const FournisseurActivite* afrActivityOf(const std::vector<FournisseurActivite>& all, const std::string& nom) {
    for (const auto& f : all)
        if (f.nom == nom) return &f;
    return nullptr;
}

// Returns a copy in the original order, so the filter leaves the analytics data intact. Without a
// filter the whole list comes back; with one, only entries with exactly that name remain, possibly
// none.
std::vector<VolumeFournisseur> afrVolumesOf(const AnalyticsData& d, const std::optional<std::string>& only) {
    auto list = orEmpty(d.topFournisseursVolume);
    if (only) std::erase_if(list, [&](const VolumeFournisseur& v) { return v.nom != *only; });
    return list;
}

}  // namespace

// --- figures -----------------------------------------------------------------------------

double topVolumeShare(const AnalyticsData& d) {
    // The first record is taken as the largest, so the list must arrive sorted by volume. A leader
    // with 300 out of a total of 1200 gives 300 / 1200 * 100 = 25. An empty list or a total that
    // is not positive gives 0, which avoids a division by zero.
    const auto volumes = orEmpty(d.topFournisseursVolume);
    const double total = orEmpty(d.repartitionAchatsFournisseurs).totalVolume;
    const double first = volumes.empty() ? 0.0 : volumes.front().volumeAchat;
    return total > 0 ? first / total * 100.0 : 0.0;
}

// The labels below are more than display text: the click handler in buildFournisseursTab compares
// them to choose the page to open. Renaming a label here without changing it there leaves its tile
// without an action.
std::vector<KpiData> fournisseursTiles(const AnalyticsData& d) {
    const auto all = orEmpty(d.fournisseursAvecStats);
    const auto actifs = std::count_if(all.begin(), all.end(), [](const auto& f) { return f.actifSurPeriode; });
    const auto volumes = orEmpty(d.topFournisseursVolume);
    // Labels are decoded as UTF-8 because some of them contain accented letters.
    auto tile = [](const char* label, QString value, std::string icon, QColor color, QString trend) {
        return KpiData{QString::fromUtf8(label), std::move(value), std::move(icon), color, std::move(trend), true};
    };
    return {
        tile("Fournisseurs", QString::number(all.size()), "local_shipping_rounded", colors::sky,
             QStringLiteral("Voir la liste")),
        tile("Catégories", QString::number(orEmpty(d.nombreCategoriesFournisseurs)), "category_rounded",
             colors::indigo, QStringLiteral("Types fournisseurs")),
        tile("Actifs", QString::number(actifs), "check_circle_rounded", colors::green,
             QString::fromUtf8("Sur la période")),
        tile("Top Volume", volumes.empty() ? QString::fromUtf8("—") : afrQ(volumes.front().nom),
             "emoji_events_rounded", colors::amber,
             fmtPercent(topVolumeShare(d)) + QStringLiteral(" du total")),
        tile("Revenu Fournisseurs", afrCompact(orEmpty(d.revenuFournisseurs)), "trending_up_rounded", colors::violet,
             QString::fromUtf8("Articles vendus liés")),
        tile("Distribution Articles", QString::number(orEmpty(d.articlesDistributionFournisseurs).size()),
             "inventory_2_rounded", colors::teal, QStringLiteral("Fournisseurs actifs")),
    };
}

// Takes the list by value, so the caller's data keeps its order. The stable sort leaves suppliers
// with equal counts in their incoming order: A with 2, B with 5 and C with 2 become B, A, C.
std::vector<FournisseurActivite> fournisseursByAppros(std::vector<FournisseurActivite> list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.nbAppros > b.nbAppros; });
    return list;
}

// The plural starts at 2, as in French: 0 and 1 give the singular form, 2 gives "2 fournisseurs".
QString fournisseursCountText(std::size_t n) {
    return QString::number(n) + QStringLiteral(" fournisseur") + (n >= 2 ? QStringLiteral("s") : QString());
}

QString articlesVendusText(std::int64_t n) {
    return QString::number(n) + QStringLiteral(" article") + (n >= 2 ? QStringLiteral("s") : QString()) +
           QStringLiteral(" vendus");
}

// The rank is the position in the list plus one, so the input must already be sorted. The four
// cells match the four columns set up in openTopFournisseursVolume, and both have to change
// together.
AnalytiquesRows volumeRankRows(const std::vector<VolumeFournisseur>& volumes) {
    AnalytiquesRows rows;
    for (std::size_t i = 0; i < volumes.size(); ++i)
        rows.push_back({"#" + std::to_string(i + 1), volumes[i].nom, std::to_string(volumes[i].nbArticles),
                        fmt(volumes[i].volumeAchat)});
    return rows;
}

// Follows the order of top5 and produces as many rows as it holds, so fewer than five suppliers
// give a shorter table. The cells match the columns of openCategoriesRepartition.
AnalytiquesRows repartitionRows(const RepartitionAchats& repartition) {
    AnalytiquesRows rows;
    for (std::size_t i = 0; i < repartition.top5.size(); ++i) {
        const auto& p = repartition.top5[i];
        rows.push_back({"#" + std::to_string(i + 1), p.nom, fmt(p.volume), afrStd(afrOneDecimal(p.pourcentage))});
    }
    return rows;
}

// Keeps the first ten entries in the order received and drops the rest. With 14 suppliers the
// table has 10 rows, and the shares remain those of the full set because they are not recomputed.
AnalytiquesRows distributionRows(const std::vector<DistributionFournisseur>& distribution) {
    AnalytiquesRows rows;
    for (std::size_t i = 0; i < distribution.size() && i < 10; ++i)
        rows.push_back({distribution[i].nom, std::to_string(distribution[i].nombreArticles),
                        afrStd(afrOneDecimal(distribution[i].pourcentage))});
    return rows;
}

// --- pages -------------------------------------------------------------------------------

AnalyticsDetailPage* openFournisseursList(const DetailContext& ctx, bool activeOnly) {
    // The tiles outlive this call, whereas ctx may be a temporary of a click handler. Their
    // callbacks therefore hold a shared copy of the context.
    auto shared = afrShare(ctx);
    auto list = orEmpty(ctx.data.fournisseursAvecStats);
    // Filters before the tiles are made, so the count in the subtitle is that of the suppliers
    // actually listed.
    if (activeOnly) std::erase_if(list, [](const FournisseurActivite& f) { return !f.actifSurPeriode; });
    std::vector<QWidget*> tiles;
    for (const auto& f : list) {
        const std::string nom = f.nom;
        // The status is shown only in the full list; in the filtered list it would be the same on
        // each tile.
        tiles.push_back(afrActivityTile(f, !activeOnly, [shared, nom] {
            openFournisseurArticlesApprovisionnes(*shared, nom);
        }));
    }
    return afrOpen(ctx, activeOnly ? QStringLiteral("Fournisseurs Actifs") : QStringLiteral("Tous les Fournisseurs"),
                   fournisseursCountText(list.size()), colors::sky, "local_shipping_rounded",
                   {new CardContainer(afrColumn(tiles))});
}

AnalyticsDetailPage* openTopFournisseursAppros(const DetailContext& ctx) {
    // Sorts a copy of the full list and passes its size as the cap, so the page shows each
    // supplier where the card of the tab stops at eight.
    const auto list = fournisseursByAppros(orEmpty(ctx.data.fournisseursAvecStats));
    return afrOpen(ctx, QStringLiteral("Top Fournisseurs par Approvisionnement"),
                   QStringLiteral("Classement par nombre d'approvisionnements"), colors::sky, "local_shipping_rounded",
                   {new CardContainer(afrByEntriesTiles(afrShare(ctx), list, list.size()))});
}

AnalyticsDetailPage* openTopFournisseursVolume(const DetailContext& ctx) {
    auto shared = afrShare(ctx);
    const auto volumes = orEmpty(ctx.data.topFournisseursVolume);
    // Must be a named local: the pointers returned by afrActivityOf point into it during the loop
    // below.
    const auto activity = orEmpty(ctx.data.fournisseursAvecStats);
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    auto* table = new StaticDetailTable(QString::fromUtf8("Classement par volume d'achat"),
                                        {{QStringLiteral("Rang"), 1, L},
                                         {QStringLiteral("Fournisseur"), 4, L},
                                         {QStringLiteral("Articles"), 2, R},
                                         {QStringLiteral("Volume (FCFA)"), 3, R}},
                                        volumeRankRows(volumes), colors::amber);
    std::vector<QWidget*> tiles;
    for (const auto& v : volumes) {
        // The volume records carry no date: the supplier's latest entry stands in.
        const FournisseurActivite* a = afrActivityOf(activity, v.nom);
        const std::string nom = v.nom;
        // A supplier with no activity record gets an empty last date and is still listed. The
        // amount and entry count come from the volume record, not from the activity record.
        tiles.push_back(new FournisseurListTile({.name = afrQ(v.nom),
                                                 .lastSupply = a ? a->lastAppro : std::nullopt,
                                                 .amount = v.volumeAchat,
                                                 .supplyCount = v.nbAppros,
                                                 .active = true,
                                                 .showStatus = false,
                                                 .color = colors::amber,
                                                 .onTap = [shared, nom] { openFournisseurApprovisDetail(*shared, nom); }}));
    }
    return afrOpen(ctx, QStringLiteral("Top Fournisseurs par Volume"),
                   QString::fromUtf8("Classement achats sur la période"), colors::amber, "emoji_events_rounded",
                   {table, new CardContainer(afrColumn(tiles))});
}

// Shows entries first, then articles. openFournisseurArticlesApprovisionnes builds the same two
// tables in the reverse order, with other titles and colours.
AnalyticsDetailPage* openFournisseurApprovisDetail(const DetailContext& ctx, const std::string& nom) {
    return afrOpen(ctx, afrQ(nom), QStringLiteral("Approvisionnements"), colors::sky, "local_shipping_rounded",
                   {afrEntriesTable(ctx, nom, QStringLiteral("Approvisionnements"), colors::sky),
                    afrArticlesTable(ctx, nom, QString::fromUtf8("Articles approvisionnés"), colors::teal)});
}

// Opened from the plain supplier lists, where articles matter first; the rankings open
// openFournisseurApprovisDetail instead.
AnalyticsDetailPage* openFournisseurArticlesApprovisionnes(const DetailContext& ctx, const std::string& nom) {
    return afrOpen(ctx, afrQ(nom), QStringLiteral("Articles & Approvisionnements"), colors::sky, "inventory_rounded",
                   {afrArticlesTable(ctx, nom, QString::fromUtf8("Articles approvisionnés"), colors::sky),
                    afrEntriesTable(ctx, nom, QStringLiteral("Historique des approvisionnements"), colors::teal)});
}

AnalyticsDetailPage* openCategoriesRepartition(const DetailContext& ctx) {
    const auto repartition = orEmpty(ctx.data.repartitionAchatsFournisseurs);
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    // The table is created even without data, whereas the card of share bars is added only if
    // there is at least one supplier.
    std::vector<QWidget*> sections{new StaticDetailTable(QStringLiteral("Top Fournisseurs par volume"),
                                                         {{QStringLiteral("Rang"), 1, L},
                                                          {QStringLiteral("Fournisseur"), 4, L},
                                                          {QStringLiteral("Volume (FCFA)"), 3, R},
                                                          {QStringLiteral("Part %"), 2, R}},
                                                         repartitionRows(repartition), colors::indigo)};
    if (!repartition.top5.empty()) {
        std::vector<QWidget*> lines{styledLabel(QString::fromUtf8("Répartition des achats"), TS::h2())};
        // Bars and table read the same top5, so a supplier has the same share in both. The total
        // below comes from the repartition record and is not the sum of the listed lines.
        for (const auto& p : repartition.top5) lines.push_back(afrShareLine(p.nom, p.pourcentage, colors::indigo));
        auto* total = styledLabel(QStringLiteral("Volume total: ") + fmtAmount(repartition.totalVolume), TS::label());
        total->setObjectName(QStringLiteral("fournisseurVolumeTotal"));
        total->setAlignment(Qt::AlignRight);
        lines.push_back(total);
        sections.push_back(new CardContainer(afrColumn(lines, 12)));
    }
    return afrOpen(ctx, QString::fromUtf8("Répartition des Achats"),
                   QString::fromUtf8("Top 5 fournisseurs par volume d'achat"), colors::indigo, "category_rounded",
                   std::move(sections));
}

// Takes the list as an argument and does not read it from ctx.data: the tab passes the copy it
// captured when it was built.
AnalyticsDetailPage* openArticlesDistribution(const DetailContext& ctx, std::vector<DistributionFournisseur> list) {
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    std::vector<QWidget*> sections{new StaticDetailTable(QString::fromUtf8("Articles approvisionnés par fournisseur"),
                                                         {{QStringLiteral("Fournisseur"), 4, L},
                                                          {QStringLiteral("Nombre Articles"), 2, R},
                                                          {QStringLiteral("Part %"), 2, R}},
                                                         distributionRows(list), colors::teal)};
    if (!list.empty()) {
        std::vector<QWidget*> lines{styledLabel(QString::fromUtf8("Répartition visuelle"), TS::h2())};
        // The bars stop at five entries while the table above goes up to ten. The two limits are
        // independent.
        for (std::size_t i = 0; i < list.size() && i < 5; ++i)
            lines.push_back(afrShareLine(list[i].nom, list[i].pourcentage, colors::teal));
        sections.push_back(new CardContainer(afrColumn(lines, 12)));
    }
    return afrOpen(ctx, QStringLiteral("Distribution des Articles"),
                   QString::fromUtf8("Nombre d'articles approvisionnés par fournisseur"), colors::teal,
                   "inventory_2_rounded", std::move(sections));
}

// A value in only narrows the page to the supplier of that name; without one the whole ranking is
// shown.
AnalyticsDetailPage* openRevenuFournisseurs(const DetailContext& ctx, std::optional<std::string> only) {
    auto shared = afrShare(ctx);
    // A plain pointer that the builder and the query keep for later. A service supplied through
    // the context must therefore live as long as the page can reload; otherwise the shared
    // instance is used.
    const AnalyticsKpiService* kpi = ctx.kpi ? ctx.kpi : &AnalyticsKpiService::instance();
    // The list is asked again for each period the page shows.
    auto builder = [shared, kpi, only](const DateTime& debut, const DateTime& fin) -> std::vector<QWidget*> {
        // A new widget is made on each call, so a change of period begins again with the spinner
        // and a new query.
        auto* list = new RevenuFournisseursList(
            [kpi](const DateTime& a, const DateTime& b) { return kpi->getRevenusParFournisseurForPeriod(a, b); },
            debut, fin, only, [shared](const std::string& nom, const std::string& id) {
                openArticlesVendusParFournisseur(*shared, nom, id);
            });
        return {list};
    };
    // No fixed sections are passed: the builder is the only source of content for this page.
    return afrOpen(ctx, QStringLiteral("Revenu par Fournisseur"), QString::fromUtf8("Articles vendus liés"),
                   colors::violet, "trending_up_rounded", {}, builder);
}

AnalyticsDetailPage* openArticlesVendusParFournisseur(const DetailContext& ctx, const std::string& nom,
                                                      const std::optional<std::string>& fournisseurId) {
    // The name serves as the title only; the sales are looked up by fournisseurId. The id is an
    // optional and is handed to the loader as it is, even when empty.
    auto loaders = afrLoaders(ctx);
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    auto* table = new AsyncDetailTable(
        {.loader = [loaders, fournisseurId](const DateTime& a, const DateTime& b) {
             return loaders->loadArticlesVendusParFournisseurRows(fournisseurId, a, b);
         },
         .title = QStringLiteral("Articles vendus"),
         .columns = {{QStringLiteral("Article"), 5, L}, {QString::fromUtf8("Qté"), 2, R},
                     {QStringLiteral("P. achat"), 3, R}, {QStringLiteral("Revenu Sharing"), 4, R}},
         .color = colors::violet});
    table->setObjectName(QStringLiteral("fournisseurVendusTable"));
    return afrOpen(ctx, afrQ(nom), QString::fromUtf8("Articles vendus liés à ce fournisseur"), colors::violet,
                   "shopping_bag_rounded", {table});
}

// --- the revenue list --------------------------------------------------------------------

RevenuFournisseursList::RevenuFournisseursList(Query query, DateTime debut, DateTime fin,
                                               std::optional<std::string> only, Tap onTap, QWidget* parent)
    : QWidget(parent), only_(std::move(only)), onTap_(std::move(onTap)),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    // The constructor shows the spinner and then starts the query, so a new list is already
    // loading. The outcome reaches showList or showError, and both replace the body.
    setObjectName(QStringLiteral("revenuFournisseursList"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("revenuLoading"));
    auto* h = new QHBoxLayout(waiting);
    h->setContentsMargins(0, 40, 0, 40);
    h->addStretch(1);
    h->addWidget(new ProgressRing(colors::violet, 32));
    h->addStretch(1);
    // Has to come before the load starts, so that the result replaces the spinner and not the
    // other way round.
    setBody(waiting);
    // The first callable runs the query and returns a second one that updates the widget. Keep
    // widget code out of the first: it captures this only to hand it on.
    load_->start(
        [this, query = std::move(query), debut, fin]() -> std::function<void()> {
            // The rows are held by a shared pointer, so copying the returned std::function does
            // not copy them.
            auto list = std::make_shared<std::vector<RevenuFournisseur>>(query(debut, fin));
            return [this, list] { showList(*list); };
        },
        [this](const QString& error) { showError(error); });
}

// Defaulted here because LatestLoad is a complete type in this file, which a unique_ptr needs in
// order to delete it.
RevenuFournisseursList::~RevenuFournisseursList() = default;

// The single place where the content changes, used for the spinner, the rows and the error. It
// takes ownership of the new body through the layout.
void RevenuFournisseursList::setBody(QWidget* body) {
    if (body_) {
        layout_->removeWidget(body_);
        // Removing a widget from the layout does not hide it, and deleteLater waits for the event
        // loop. Without hide the old body could still be seen over the new one for a moment.
        body_->hide();
        body_->deleteLater();
    }
    body_ = body;
    layout_->addWidget(body_);
}

void RevenuFournisseursList::showList(const std::vector<RevenuFournisseur>& all) {
    loading_ = false;
    std::vector<RevenuFournisseur> list = all;
    // The filter comes before the top value is read, so a single filtered supplier gets rank 1 and
    // a full bar.
    if (only_) std::erase_if(list, [&](const RevenuFournisseur& r) { return r.nom != *only_; });
    // The query result is expected in descending order of revenue, since the first entry sets the
    // scale. Revenues of 800 and 200 give bars of 1.0 and 0.25; a top of 0 gives empty bars
    // without dividing by it.
    const double top = list.empty() ? 0.0 : list.front().revenu;
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& r = list[i];
        std::function<void()> tap;
        // A row is tappable only if its supplier has an id, because the sales page searches by id.
        // Name and id are copied into the callback, as list ends with this function.
        if (r.fournisseurId && onTap_) tap = [onTap = onTap_, nom = r.nom, id = *r.fournisseurId] { onTap(nom, id); };
        rows.push_back(new AfrRankRow("revenuRow", int(i + 1), afrQ(r.nom), top > 0 ? r.revenu / top : 0.0,
                                      articlesVendusText(r.nbArticlesVendus), afrCompact(r.revenu),
                                      QStringLiteral("Revenu Sharing"), colors::violet, std::move(tap)));
    }
    // An empty result shows a blank widget in place of an empty card, which also removes the
    // spinner.
    setBody(rows.empty() ? new QWidget : new CardContainer(afrColumn(rows, 4)));
}

// Ends the loading state as showList does, so a failed query does not leave the spinner turning.
void RevenuFournisseursList::showError(const QString& error) {
    loading_ = false;
    auto* text = styledLabel(QStringLiteral("Erreur: ") + error, TS::body().withColor(colors::red));
    text->setObjectName(QStringLiteral("revenuError"));
    text->setWordWrap(true);
    setBody(text);
}

// --- the tab -----------------------------------------------------------------------------

TabScaffold* buildFournisseursTab(const AnalytiquesScreen& screen) {
    // The callbacks keep this pointer and read the screen when clicked, so the screen must outlive
    // the tab.
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    const std::optional<std::string> only = screen.filters().fournisseur;
    auto* page = new TabScaffold;
    page->setObjectName(QStringLiteral("fournisseursTab"));

    const auto distribution = orEmpty(d.articlesDistributionFournisseurs);
    // The context is built at the moment of the click and so reflects the screen's state then. The
    // distribution and the supplier filter, in contrast, are the copies taken when the tab was
    // built.
    page->add(new KpiGrid(fournisseursTiles(d), [s, distribution, only](const KpiData& k) {
        const DetailContext ctx = detailContextOf(*s);
        if (k.label == QStringLiteral("Fournisseurs"))
            openFournisseursList(ctx, false);
        else if (k.label == QString::fromUtf8("Catégories"))
            openCategoriesRepartition(ctx);
        else if (k.label == QStringLiteral("Actifs"))
            openFournisseursList(ctx, true);
        else if (k.label == QStringLiteral("Top Volume"))
            openTopFournisseursVolume(ctx);
        else if (k.label == QStringLiteral("Revenu Fournisseurs"))
            openRevenuFournisseurs(ctx, only);
        else if (k.label == QStringLiteral("Distribution Articles"))
            openArticlesDistribution(ctx, distribution);
    }));

    // Restockings: most entries first, all dates.
    auto byAppros = fournisseursByAppros(orEmpty(d.fournisseursAvecStats));
    // Erasing after the sort keeps the order, and the cap and the button count below then apply to
    // the filtered list.
    if (only) std::erase_if(byAppros, [&](const FournisseurActivite& f) { return f.nom != *only; });
    std::vector<QWidget*> tiles;
    for (std::size_t i = 0; i < byAppros.size() && i < kAfrCardSuppliers; ++i) {
        const std::string nom = byAppros[i].nom;
        tiles.push_back(afrActivityTile(byAppros[i], false, [s, nom] {
            openFournisseurApprovisDetail(detailContextOf(*s), nom);
        }));
    }
    // The button counts the whole list, not the hidden remainder: with 12 suppliers the card shows
    // 8 tiles and the button says 12.
    if (byAppros.size() > kAfrCardSuppliers)
        tiles.push_back(afrTextButton(QStringLiteral("Voir tous les %1 fournisseurs").arg(byAppros.size()), colors::sky,
                                      "fournisseursApprosButton",
                                      [s] { openTopFournisseursAppros(detailContextOf(*s)); }));
    auto* approsCard = new CardContainer(afrColumn(tiles));
    approsCard->setObjectName(QStringLiteral("fournisseursApprosCard"));

    // Purchase volume of the period, largest first.
    const auto volumes = afrVolumesOf(d, only);
    // Scale of the bars on this card, read after filtering. If the first volume is 500, a supplier
    // with 125 gets a bar of 0.25; if it is 0, the bars stay empty.
    const double first = volumes.empty() ? 0.0 : volumes.front().volumeAchat;
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < volumes.size() && i < kAfrCardVolumes; ++i) {
        const auto& v = volumes[i];
        const std::string nom = v.nom;
        rows.push_back(new AfrRankRow(
            "fournisseurVolumeRow", int(i + 1), afrQ(v.nom), first > 0 ? v.volumeAchat / first : 0.0,
            QString::number(v.nbArticles) + QString::fromUtf8(" articles · ") + QString::number(v.nbAppros) +
                QStringLiteral(" appros"),
            afrCompact(v.volumeAchat), QStringLiteral("FCFA"), colors::amber,
            [s, nom] { openFournisseurApprovisDetail(detailContextOf(*s), nom); }));
    }
    // Strictly greater than the cap: five suppliers fill the card without a button, a sixth is
    // reachable only through it.
    if (volumes.size() > kAfrCardVolumes)
        rows.push_back(afrTextButton(QStringLiteral("Voir tous les fournisseurs"), colors::amber,
                                     "fournisseursVolumeButton",
                                     [s] { openTopFournisseursVolume(detailContextOf(*s)); }));
    auto* volumeCard = new CardContainer(afrColumn(rows, 4));
    volumeCard->setObjectName(QStringLiteral("fournisseursVolumeCard"));

    // Both sections go in as one block, so that AfrColumns can arrange them by the available
    // width.
    page->add(new AfrColumns(titledSection(QStringLiteral("Top Fournisseurs par Approvisionnement"),
                                        QStringLiteral("Classement par nombre d'approvisionnements"), approsCard),
                             titledSection(QStringLiteral("Top Fournisseurs par Volume"),
                                        QString::fromUtf8("Achats sur la période"), volumeCard)));
    return page;
}

void installAnalyticsFournisseursTabs() {
    // Registers the builder under the key of this tab. Calling it again just stores the same
    // function once more.
    AnalytiquesScreen::tabBuilders()[kAnalyticsFournisseursTab] = buildFournisseursTab;
}

}  // namespace tavrin::analytiques
