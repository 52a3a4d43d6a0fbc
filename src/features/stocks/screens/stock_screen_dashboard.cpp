/*
 * Draws the stock screen's dashboard: four indicator cards, a button that shows or hides the
 * charts, and a band holding either the charts or a short note. buildDashboard makes the widgets
 * and wires the clicks; refreshDashboard then fills them from data_, stats_, filters_ and
 * showCharts_, and can run again at each redraw. The two share the order of kSsdKpis, the object
 * names built from it and the page numbers of the two stacks, so a change in one must be carried
 * to the other. Building has to come first, since refreshing uses the widgets without checking
 * them.
 */
#include "features/stocks/screens/stock_screen.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/responsive/device_type.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/catalogue_views.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/widgets/quantite_stepper.h"
#include "features/stocks/widgets/sel_item.h"
#include "features/stocks/screens/stock_article_texts.h"
#include "features/stocks/widgets/stock_cross_fade.h"
#include "features/stocks/widgets/stock_palette.h"
#include "features/users/services/user_service.h"


namespace tavrin::stocks {

namespace pal = stock_palette;

// --- dashboard ----------------------------------------------------------------------------

namespace {

// One indicator of the dashboard, by the object names its parts carry.
struct SsdKpi {
    // Object name of the figure's label; the card, caption and dot add "Card", "Label" and "Dot"
    // to it. The style sheets and findChild calls in refreshDashboard rely on these names.
    const char* name;
    const char* label;
    const char* icon;
    QRgb colour;
};
// The order is fixed: 1 is the low stock card, 2 the out of stock card and 3 the amount with a
// currency. The click wiring and the figures array in refreshDashboard address the cards by these
// positions.
constexpr SsdKpi kSsdKpis[] = {{"statTotal", "Total articles", "inventory_2", pal::accent},
                               {"statLow", "Stock bas", "warning", pal::statutBas},
                               {"statOut", "Rupture", "remove_shopping_cart", pal::rupture},
                               {"statValue", "Valeur stock", "account_balance_wallet", pal::enStock}};

QString ssdCurrency() { return QString::fromStdString(AppConstants::currencySymbol); }

// The chart area's change between its open and closed forms.
constexpr int kSsdChartsFadeMs = 220;

// A redraw runs at every keystroke: a style sheet set again restyles its
// widget, so only a changed one is set.
void ssdStyle(QWidget* w, const QString& css) {
    if (w->styleSheet() != css) w->setStyleSheet(css);
}

// Style sheet form of a colour with its own alpha, on a scale of 0 to 255: 36 gives a tint of
// about 14 %, and 255 is opaque. The alpha held in c is ignored.
QString ssdRgba(QRgb c, int alpha) {
    const QColor q = QColor::fromRgba(c);
    return QString("rgba(%1,%2,%3,%4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(alpha);
}

// A white card with its title after a short bar in the accent colour.
QFrame* ssdChartCard(const char* name, QRgb accent, QLabel* title, QWidget* body) {
    // The layouts reparent title and body to the card, which then owns them; a caller may keep the
    // pointers to change them later, as is done with priceTitle_. The selector uses the object
    // name so that the white background and the rounding stay off the labels inside.
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(QString("#%1 { background: white; border-radius: 12px; }").arg(name));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 8);
    auto* row = new QHBoxLayout;
    auto* bar = new QFrame;
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(QString("background: %1; border-radius: 2px;").arg(pal::css(accent)));
    title->setStyleSheet("font-weight: 700;");
    row->addWidget(bar);
    row->addWidget(title, 1);
    v->addLayout(row);
    v->addWidget(body, 1);
    return card;
}

}  // namespace

QWidget* StockScreen::buildDashboard() {
    // Created without a parent, so the caller has to put the returned widget into one. The hint,
    // the toggle and the price title have no text until refreshDashboard runs.
    dashboard_ = new QWidget;
    dashboard_->setObjectName("dashboard");
    auto* v = new QVBoxLayout(dashboard_);
    v->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel("Vue rapide du stock");
    title->setObjectName("dashboardTitle");
    title->setStyleSheet("font-size: 15px; font-weight: 700;");
    dashboardHint_ = new QLabel;
    dashboardHint_->setObjectName("dashboardHint");
    dashboardHint_->setWordWrap(true);
    dashboardHint_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(pal::css(pal::greyText)));
    texts->addWidget(title);
    texts->addWidget(dashboardHint_);
    chartsToggle_ = new QPushButton;
    chartsToggle_->setObjectName("chartsToggle");
    chartsToggle_->setFlat(true);
    chartsToggle_->setCursor(Qt::PointingHandCursor);
    connect(chartsToggle_, &QPushButton::clicked, this, [this] { toggleCharts(); });
    header->addLayout(texts, 1);
    header->addWidget(chartsToggle_, 0, Qt::AlignTop);
    v->addLayout(header);

    kpiGrid_ = new QGridLayout;
    for (const SsdKpi& k : kSsdKpis) {
        // A button holding labels: a tap anywhere on the card reaches it.
        auto* card = new QPushButton;
        card->setObjectName(QString(k.name) + "Card");
        // Without focus, a click on a card leaves the keyboard where it was, for example in a text
        // field.
        card->setFocusPolicy(Qt::NoFocus);
        card->setMinimumHeight(64);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(12, 8, 12, 8);
        auto* icon = new QLabel;
        icon->setPixmap(AppTheme::icon(k.icon, QColor::fromRgba(k.colour), 26).pixmap(26, 26));
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        auto* value = new QLabel("0");
        value->setObjectName(k.name);
        auto* label = new QLabel(k.label);
        label->setObjectName(QString(k.name) + "Label");
        col->addWidget(value);
        col->addWidget(label);
        auto* dot = new QLabel;
        dot->setObjectName(QString(k.name) + "Dot");
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(pal::css(k.colour)));
        h->addWidget(icon);
        h->addLayout(col, 1);
        h->addWidget(dot, 0, Qt::AlignTop);
        // Qt's hit test skips widgets with this attribute, so the button itself gets the press,
        // the release and the hover, and its cursor applies over the labels too.
        for (QWidget* w : std::initializer_list<QWidget*>{icon, value, label, dot})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        kpiCards_.push_back(card);
    }
    // The low stock and out of stock cards act as filter switches. The total and the value are
    // buttons of the same build but have no click handler, so they keep the normal cursor.
    kpiCards_[1]->setCursor(Qt::PointingHandCursor);
    kpiCards_[2]->setCursor(Qt::PointingHandCursor);
    connect(kpiCards_[1], &QPushButton::clicked, this, [this] { toggleLowStockFilter(); });
    connect(kpiCards_[2], &QPushButton::clicked, this, [this] { toggleOutOfStockFilter(); });
    for (int i = 0; i < 4; ++i) kpiGrid_->addWidget(kpiCards_[i], 0, i);
    v->addLayout(kpiGrid_);

    chartArea_ = new QStackedWidget;
    chartArea_->setObjectName("chartArea");
    // Child of the band it resizes, and the band is also the context of the connection below, so
    // neither the animation nor its handler outlives it.
    chartsHeight_ = new QVariantAnimation(chartArea_);
    chartsHeight_->setDuration(kSsdChartsFadeMs);
    chartsHeight_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(chartsHeight_, &QVariantAnimation::valueChanged, chartArea_,
            // not typed: an animation's value
            [this](const QVariant& v) { chartArea_->setFixedHeight(v.toInt()); });
    // First page added, so index 0 is the open form and the note added further down is index 1.
    // refreshDashboard selects them by number.
    auto* open = new QWidget;
    auto* row = new QHBoxLayout(open);
    row->setContentsMargins(0, 0, 0, 0);
    donut_ = new StockDonutChart;
    donut_->setFixedHeight(150);
    familleCard_ = ssdChartCard("familleChartCard", pal::chartColor(0).rgba(), new QLabel("Repartition par famille"), donut_);
    bars_ = new StockBarChart;
    bars_->setFixedHeight(150);
    // Page 0 holds the bars and page 1 the "no data" text, in the order they are added here.
    priceBody_ = new QStackedWidget;
    priceBody_->addWidget(bars_);
    auto* noData = new QLabel(QString::fromUtf8("Aucune donnée disponible"));
    noData->setObjectName("priceNoData");
    noData->setAlignment(Qt::AlignCenter);
    noData->setStyleSheet(QString("color: %1;").arg(pal::css(pal::greyText)));
    priceBody_->addWidget(noData);
    priceTitle_ = new QLabel;
    priceTitle_->setObjectName("priceChartTitle");
    // Stretches of 5 and 7 share the width; on a 1200 px row the family card gets about 500 px.
    // When it is hidden, the price card takes the whole row.
    row->addWidget(familleCard_, 5);
    row->addWidget(ssdChartCard("priceChartCard", pal::chartColor(2).rgba(), priceTitle_, priceBody_), 7);
    chartArea_->addWidget(open);
    auto* closed = new QFrame;
    closed->setObjectName("chartsClosed");
    closed->setStyleSheet(QString("#chartsClosed { background: %1; border-radius: 12px; }").arg(pal::css(pal::tintedBackground)));
    auto* ch = new QHBoxLayout(closed);
    auto* insights = new QLabel;
    insights->setPixmap(AppTheme::icon("insights", QColor::fromRgba(pal::greyText), 20).pixmap(20, 20));
    chartsClosedText_ = new QLabel;
    chartsClosedText_->setObjectName("chartsClosedText");
    chartsClosedText_->setWordWrap(true);
    chartsClosedText_->setStyleSheet(QString("color: %1;").arg(pal::css(pal::greyText)));
    ch->addWidget(insights);
    ch->addWidget(chartsClosedText_, 1);
    chartArea_->addWidget(closed);
    v->addWidget(chartArea_);
    return dashboard_;
}

void StockScreen::refreshDashboard() {
    // The grouping walks the loaded articles, so its result is kept until the data or the family
    // setting changes. A search or a card filter leaves both keys equal and reuses it. Code that
    // alters data_ must also change dataGeneration_, or the charts keep showing the old groups.
    if (chartsGeneration_ != dataGeneration_ || chartsFamilles_ != filters_.gestionFamilles) {
        byFamille_ = articlesParFamille(data_, filters_.gestionFamilles);
        byPrice_ = articlesParPrix(data_);
        chartsGeneration_ = dataGeneration_;
        chartsFamilles_ = filters_.gestionFamilles;
    }
    const bool familyChart = filters_.gestionFamilles && !byFamille_.empty();
    // The price ranges can be present with a count of zero, so an empty check would not do: one
    // range has to hold an article for the chart to count as having data.
    const bool anyPrice = std::any_of(byPrice_.begin(), byPrice_.end(), [](const auto& b) { return b.second > 0; });
    const bool hasCharts = familyChart || anyPrice;

    dashboardHint_->setText(!hasCharts   ? "Les indicateurs essentiels restent visibles en permanence."
                            : showCharts_ ? "Les graphiques sont affiches par defaut pour offrir une vue rapide complete."
                                          : "Les graphiques sont masques. Vous pouvez les reafficher a tout moment.");
    chartsToggle_->setText(showCharts_ ? "Masquer les graphiques" : "Afficher les graphiques");
    // With nothing to draw the button is greyed and disabled, but showCharts_ is left as it is, so
    // the charts come back by themselves once data arrives.
    chartsToggle_->setEnabled(hasCharts);
    const QRgb tint = hasCharts ? pal::accent : pal::lightGrey;
    // Packs the two flags into one number from 1 to 4: charts shown with data gives 1 + 1 + 2 = 4.
    // An unset property reads as 0, so the first refresh sets the icon, and later ones make a new
    // icon after a flag has changed.
    const int toggleLook = 1 + (showCharts_ ? 1 : 0) + (hasCharts ? 2 : 0);  // never 0, the unset value
    // not typed: a button's own look
    if (chartsToggle_->property("look").toInt() != toggleLook) {
        chartsToggle_->setProperty("look", toggleLook);
        chartsToggle_->setIcon(AppTheme::icon(showCharts_ ? "visibility_off" : "bar_chart", QColor::fromRgba(tint), 18));
    }
    ssdStyle(chartsToggle_, QString("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; }").arg(pal::css(tint)));

    // Two rows of two on a narrow window, one row of four otherwise.
    if (kpiMobile_ != mobile_) {
        kpiMobile_ = mobile_;
        // Qt takes a widget out of its layout before placing it again, so this moves the cards. On
        // a narrow window card 2 goes to row 2 / 2 = 1, column 2 % 2 = 0; on a wide one it returns
        // to row 0, column 2.
        for (int i = 0; i < 4; ++i) kpiGrid_->addWidget(kpiCards_[i], mobile_ ? i / 2 : 0, mobile_ ? i % 2 : i);
    }
    // Same order as kSsdKpis, since the loop below pairs the two by index.
    const double figures[] = {stats_["total"], stats_["low"], stats_["out"], stats_["value"]};
    for (int i = 0; i < 4; ++i) {
        const SsdKpi& k = kSsdKpis[i];
        // A switched-on filter wins over the alert look. With 3 low articles the card has a faint
        // tint and a 1 px border; with the filter on, a stronger tint and a 2 px border. The
        // selected look does not depend on the count, so a filter that finds nothing can still be
        // seen and switched off.
        const bool selected = (i == 1 && filters_.lowStock) || (i == 2 && filters_.outOfStock);
        const bool alert = (i == 1 || i == 2) && figures[i] > 0;
        QPushButton* card = kpiCards_[i];
        // The selector names the card, because a bare border rule would also reach the labels
        // inside it.
        ssdStyle(card, QString("#%1Card { background: %2; border: %3px solid %4; border-radius: 12px; text-align: left; }")
                                .arg(k.name)
                                .arg(selected ? ssdRgba(k.colour, 36) : alert ? ssdRgba(k.colour, 14) : QString("white"))
                                .arg(selected ? 2 : 1)
                                .arg(selected ? ssdRgba(k.colour, 255) : alert ? ssdRgba(k.colour, 90) : pal::css(pal::lightGrey)));
        // Looked up by the names given in buildDashboard; the result is used unchecked, so the
        // names must match in both places.
        auto* value = card->findChild<QLabel*>(k.name);
        value->setText(i == 3 ? fmtFull(figures[i]) + " " + ssdCurrency() : fmtN(figures[i]));
        ssdStyle(value, QString("color: %1; font-size: 20px; font-weight: 700;")
                                 .arg(selected || alert ? pal::css(k.colour) : QString("#1F2937")));
        auto* label = card->findChild<QLabel*>(QString(k.name) + "Label");
        ssdStyle(label, selected ? QString("color: %1; font-weight: 600;").arg(pal::css(k.colour))
                                      : QString("color: %1;").arg(pal::css(pal::greyText)));
        card->findChild<QLabel*>(QString(k.name) + "Dot")->setVisible(selected || alert);
    }

    // No chart area on a narrow window.
    chartArea_->setVisible(!mobile_);
    // The wish to see charts is not enough: without data the band shows the note even if
    // showCharts_ is set.
    const bool open = showCharts_ && hasCharts;
    // The band keeps its own height (the article views take the rest); on
    // screen it grows or shrinks to it along the fade.
    const int page = open ? 0 : 1;
    // The open height has to hold the 150 px chart, 18 px of card margins and the title line; the
    // closed one holds the note.
    const int height = open ? 200 : 44;
    // isVisible is false when a parent is hidden too, so a switch made out of sight goes straight
    // to the new page and height.
    if (chartsOnScreen_ && chartArea_->isVisible() && chartArea_->currentIndex() != page) {
        crossFadeStack(chartArea_, page, kSsdChartsFadeMs);
        chartsHeight_->stop();
        // Starts from the present height, so a second click half way turns back smoothly: at 120
        // px while opening, it runs from 120 to 44.
        chartsHeight_->setStartValue(chartArea_->height());
        chartsHeight_->setEndValue(height);
        chartsHeight_->start();
    } else {
        chartArea_->setCurrentIndex(page);
        // not typed: an animation's value
        const bool toHeight = chartsHeight_->state() == QAbstractAnimation::Running && chartsHeight_->endValue().toInt() == height;
        if (!toHeight) {
            chartsHeight_->stop();
            chartArea_->setFixedHeight(height);
        }
    }
    chartsClosedText_->setText(hasCharts ? "Les graphiques restent disponibles a la demande pour garder cette page plus lisible."
                                         : "Aucune donnee analytique exploitable pour le moment.");
    familleCard_->setVisible(familyChart);
    // The second argument is the number of loaded articles, not the sum of the parts. A hidden
    // chart keeps its former parts until it is shown again.
    if (familyChart) donut_->setParts(byFamille_, static_cast<int>(data_.articles.size()));
    priceTitle_->setText("Distribution par tranche de prix (" + ssdCurrency() + ")");
    priceBody_->setCurrentIndex(anyPrice ? 0 : 1);
    bars_->setParts(byPrice_);
}


}  // namespace tavrin::stocks
