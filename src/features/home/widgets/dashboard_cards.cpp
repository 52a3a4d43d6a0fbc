/*
 * Builds the dashboard's widgets: the greeting banner, figure cards, the revenue chart, the two
 * rankings, the day's payments and the stock alerts. Each public function receives figures already
 * computed, creates its widgets under the given parent and returns the finished root, which then
 * no longer follows the data: new figures need a new widget. Small painted classes draw
 * backgrounds, gradients and bars, while labels and layouts carry the content. The object names
 * set along the way serve to find the parts again, and some also serve as style sheet selectors.
 */
#include "features/home/widgets/dashboard_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "features/home/widgets/home_cards.h"
#include "features/home/widgets/home_charts.h"
#include "platform/number_format.h"

namespace tavrin::home {

namespace {

const QColor dcDark(0x0F, 0x17, 0x2A);
const QColor dcGrey(0x64, 0x74, 0x8B);

// A quantity as the stock screens write it: 7,5 (kg) keeps its decimals.
QString dcQuantite(double q) { return QString::fromStdString(formatInput(q, 3)); }

QLabel* dcLabel(const QString& text, int px, QFont::Weight w, QColor c, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QString("color:%1;background:transparent;").arg(c.name(QColor::HexArgb)));
    return l;
}

// Works on its own copy, so the shared colour constants are left as they are.
QColor dcAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

// The dashboard's card: white, rounded, a thin border and two soft shadows.
class DashCard : public QWidget {
public:
    // The border defaults to light grey; the stock alert card passes an amber one.
    explicit DashCard(QWidget* parent, QColor border = QColor(0xE2, 0xE8, 0xF0)) : QWidget(parent), border_(border) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is smaller than the widget because a widget cannot paint outside its own
        // rectangle: the free pixels, more of them at the bottom, hold the shadows. Layout margins
        // in the cards are counted from the widget's edge, so they must stay larger than these
        // insets.
        const QRectF box = QRectF(rect()).adjusted(3, 1, -3, -5);
        Lumo::paintShadows(p, box, 16, Lumo::shadowSmall());
        p.setPen(QPen(border_, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 16, 16);
    }

private:
    QColor border_;
};

class GradientSquare : public QWidget {
public:
    GradientSquare(std::string_view icon, QColor from, QColor to, int size, QWidget* parent)
        : QWidget(parent), icon_(AppTheme::iconText(icon)), from_(from), to_(to) {
        // The fixed square also settles the icon's size, which paintEvent takes as half the width:
        // 40 gives an icon of 20.
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from the left corner to the right corner at the top, so the colour changes
        // horizontally only.
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, from_);
        g.setColorAt(1, to_);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 10, 10);
        p.setPen(Qt::white);
        p.setFont(AppTheme::iconFont(width() / 2));
        p.drawText(rect(), Qt::AlignCenter, icon_);
    }

private:
    QString icon_;
    QColor from_, to_;
};

class Banner : public QWidget {
public:
    explicit Banner(QWidget* parent) : QWidget(parent) { setFixedHeight(152); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -5);
        // Shadows are painted before the clip is set; they lie outside the rounded box and would
        // otherwise be cut away.
        Lumo::paintShadows(p, box, 20, Lumo::shadowMedium());
        QPainterPath clip;
        clip.addRoundedRect(box, 20, 20);
        p.setClipPath(clip);
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, QColor(0x0B, 0x1E, 0x4A));
        g.setColorAt(0.55, QColor(0x0F, 0x3B, 0x7A));
        g.setColorAt(1, QColor(0x00, 0x66, 0x99));
        p.fillRect(box, g);
        // Glow orbs, partly outside the banner and clipped.
        auto orb = [&](QPointF c, double d, QColor col) {
            QRadialGradient r(c, d / 2);
            r.setColorAt(0, dcAlpha(col, 0.35));
            r.setColorAt(1, dcAlpha(col, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(r);
            p.drawEllipse(c, d / 2, d / 2);
        };
        orb(QPointF(box.right() - 60, box.top() - 20), 180, QColor(0x3B, 0x82, 0xF6));
        orb(QPointF(box.left() + box.width() * 0.45, box.bottom() + 40), 200, QColor(0x0E, 0xA5, 0xE9));
        orb(QPointF(box.left() + 20, box.top() + 10), 120, QColor(0x8B, 0x5C, 0xF6));
    }
};

}  // namespace

// weekday() and month() count from 1, with Monday as 1, hence the two subtractions. Weekday 1, day
// 3 and month 3 give "Lundi 3 mars" followed by the year.
QString frenchLongDate(const DateTime& d) {
    static const char* days[] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
    static const char* months[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    return QString::fromUtf8(days[d.weekday() - 1]) + " " + QString::number(d.day()) + " " +
           QString::fromUtf8(months[d.month() - 1]) + " " + QString::number(d.year());
}

// The text column takes the free width and the stat tiles, fixed at 162 each, line up on its
// right. With no stats the text has the whole banner.
QWidget* heroBanner(const QString& firstName, const std::vector<HeroStatValue>& stats, QWidget* parent) {
    auto* b = new Banner(parent);
    b->setObjectName("heroBanner");
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(28, 18, 28, 22);
    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    // The date is read once, when the banner is built; a page left open past midnight shows the
    // old day until it is built again.
    auto* date = dcLabel(frenchLongDate(DateTime::now()), 11, QFont::DemiBold, Qt::white, b);
    date->setObjectName("heroDate");
    date->setStyleSheet("color:white;background:rgba(255,255,255,38);border-radius:10px;padding:3px 10px;");
    col->addWidget(date, 0, Qt::AlignLeft);
    // The waving hand from the icon font: the bundled faces have no emoji.
    auto* greetingRow = new QHBoxLayout;
    greetingRow->setSpacing(8);
    auto* hello = dcLabel("Bonjour, " + firstName, 24, QFont::Bold, Qt::white, b);
    hello->setObjectName("greeting");
    greetingRow->addWidget(hello);
    auto* wave = dcLabel(AppTheme::iconText("waving_hand"), 24, QFont::Normal, Qt::white, b);
    wave->setObjectName("greetingWave");
    // Replaces the text font set by dcLabel: the hand is a glyph of the icon font and would not be
    // drawn properly with the text face.
    wave->setFont(AppTheme::iconFont(24));
    greetingRow->addWidget(wave);
    greetingRow->addStretch();
    col->addLayout(greetingRow);
    col->addWidget(dcLabel(QString::fromUtf8("Voici un aperçu de votre activité aujourd'hui."), 13, QFont::Normal,
                         dcAlpha(Qt::white, 0.75), b));
    col->addStretch();
    row->addLayout(col, 1);
    for (const HeroStatValue& s : stats) {
        auto* tile = new QWidget(b);
        tile->setObjectName("heroStat");
        tile->setFixedWidth(162);
        // The #heroStat selector keeps the border and background on the tile itself. Without a
        // selector the rule would also apply to the labels inside it.
        tile->setStyleSheet("#heroStat{background:rgba(255,255,255,26);border:1px solid rgba(255,255,255,38);"
                            "border-radius:14px;}");
        auto* tl = new QVBoxLayout(tile);
        tl->setContentsMargins(12, 10, 12, 10);
        auto* head = new QHBoxLayout;
        head->addWidget(iconTile(s.icon, s.color, 30, tile));
        head->addWidget(dcLabel(s.label, 11, QFont::Medium, dcAlpha(Qt::white, 0.6), tile), 1);
        tl->addLayout(head);
        auto* v = dcLabel(s.value, 15, QFont::Bold, Qt::white, tile);
        v->setObjectName("heroStatValue");
        tl->addWidget(v);
        row->addWidget(tile);
    }
    return b;
}

// The two optional parts are left out in different ways: an empty subLabel adds no line, whereas
// the badge depends on the optional being set, so a badge holding an empty string would still draw
// its pill.
QWidget* kpiCard(std::string_view icon, QColor from, QColor to, const QString& text, const QString& value,
                 const QString& subLabel, const std::optional<QString>& badge, QWidget* parent) {
    auto* card = new DashCard(parent);
    card->setObjectName("kpiCard");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 18);
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(new GradientSquare(icon, from, to, 40, card));
    // Pushes the badge to the right edge, away from the icon; without a badge the icon simply
    // stays on the left.
    top->addStretch();
    if (badge) {
        auto* b = dcLabel(*badge, 11, QFont::Bold, QColor(0x05, 0x96, 0x69), card);
        b->setObjectName("trendBadge");
        b->setStyleSheet("color:#059669;background:#D1FAE5;border-radius:9px;padding:2px 8px;");
        top->addWidget(b, 0, Qt::AlignTop);
    }
    col->addLayout(top);
    col->addSpacing(6);
    auto* v = dcLabel(value, 22, QFont::Bold, dcDark, card);
    v->setObjectName("kpiValue");
    col->addWidget(v);
    auto* l = dcLabel(text, 12, QFont::DemiBold, QColor(0x33, 0x41, 0x55), card);
    l->setObjectName("kpiLabel");
    col->addWidget(l);
    if (!subLabel.isEmpty()) col->addWidget(dcLabel(subLabel, 11, QFont::Normal, dcGrey, card));
    return card;
}

// Lays out one module's figures under a coloured heading. The title is part of the object name, so
// two sections with the same title on one page could not be told apart by name.
QWidget* dashModuleKpiRow(const KpiSection& s, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromStdString("dashModuleKpi_" + s.title));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile(s.icon, argb(s.color), 26, w));
    head->addWidget(dcLabel(QString::fromStdString(s.title), 14, QFont::Bold, argb(s.color), w));
    // A one pixel frame used as a rule: it takes the rest of the heading's width, in the section's
    // colour at 0.3 opacity.
    auto* line = new QFrame(w);
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background:%1;").arg(dcAlpha(argb(s.color), 0.3).name(QColor::HexArgb)));
    head->addWidget(line, 1);
    col->addLayout(head);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    for (const auto& it : s.items)
        row->addWidget(kpiCard(it.icon, argb(it.color), dcAlpha(argb(it.color), 0.7), QString::fromStdString(it.label),
                               QString::fromStdString(it.value), {}, std::nullopt, w),
                       1);
    // Fills the row up to four equal columns, so that a card keeps the same width from one section
    // to the next: two items get two empty columns and take a quarter each. With more than four
    // items nothing is added and the cards share the width.
    for (std::size_t i = s.items.size(); i < 4; ++i) row->addStretch(1);
    col->addLayout(row);
    return w;
}

namespace {

// A card with an icon square, a title and a sub-title over its content.
QVBoxLayout* analyticsCard(QWidget* card, const QString& title, const QString& sub, std::string_view icon,
                           QColor accent) {
    // Installs the layout on the card and returns it with the heading in place, so the caller just
    // adds its content underneath.
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile(icon, accent, 32, card));
    auto* t = new QVBoxLayout;
    t->setSpacing(0);
    t->addWidget(dcLabel(title, 14, QFont::Bold, dcDark, card));
    t->addWidget(dcLabel(sub, 11, QFont::Normal, dcGrey, card));
    head->addLayout(t, 1);
    col->addLayout(head);
    return col;
}

// Shown in place of a list or chart without data, so the card keeps its heading and says why it is
// empty.
QWidget* emptyState(const QString& text, QWidget* parent) {
    auto* l = dcLabel(text, 12, QFont::Normal, QColor(0x94, 0xA3, 0xB8), parent);
    l->setObjectName("emptyState");
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(0, 20, 0, 20);
    return l;
}

// A thin track with a filled part. The fraction is expected between 0 and 1; rankRow clamps it
// before creating the bar.
class Bar : public QWidget {
public:
    Bar(double fraction, QColor color, QWidget* parent) : QWidget(parent), f_(fraction), c_(color) {
        setFixedHeight(5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF1, 0xF5, 0xF9));
        p.drawRoundedRect(rect(), 2.5, 2.5);
        // Leaves the grey track alone when there is nothing to fill.
        if (f_ <= 0) return;
        p.setBrush(c_);
        p.drawRoundedRect(QRectF(0, 0, width() * f_, height()), 2.5, 2.5);
    }

private:
    double f_;
    QColor c_;
};

// One ranking line: the badge on the left, then the name and value above a bar. The badge arrives
// without a parent and is given to the row here, which then owns it.
QWidget* rankRow(QWidget* badge, const QString& name, const QString& value, QColor color, double fraction,
                 QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("rankRow");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    badge->setParent(w);
    row->addWidget(badge);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* line = new QHBoxLayout;
    auto* n = dcLabel(name, 12, QFont::DemiBold, dcDark, w);
    n->setObjectName("rankName");
    // An explicit minimum overrides the label's own, which is the full length of its text. A long
    // name is then cut short instead of widening the card or pushing the value out.
    n->setMinimumWidth(20);
    line->addWidget(n, 1);
    auto* v = dcLabel(value, 12, QFont::Bold, color, w);
    v->setObjectName("rankValue");
    line->addWidget(v);
    col->addLayout(line);
    col->addWidget(new Bar(std::clamp(fraction, 0.0, 1.0), color, w));
    row->addLayout(col, 1);
    return w;
}

QLabel* roundBadge(const QString& text, QColor color, int size) {
    auto* l = new QLabel(text);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(AppTheme::textFont(size / 2, QFont::Bold));
    // The corner radius comes out at 7 for both sizes in use: 22 gives 11 - 4, and 28 gives 14 -
    // 7. The gradient goes from a slightly lighter tone to the colour itself.
    l->setStyleSheet(QString("color:white;border-radius:%1px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                             "stop:0 %2,stop:1 %3);")
                         .arg(size / 2 - (size > 24 ? size / 4 : 4))
                         .arg(color.lighter(115).name(), color.name()));
    return l;
}

}  // namespace

// labels go with values by position, one for each point. The sub-title is a fixed text announcing
// six months, so the series passed in has to cover that period. An empty title falls back to the
// revenue heading.
QWidget* dashCaChart(const std::vector<double>& values, const std::vector<std::string>& labels, const QString& title,
                     const QString& legend, std::function<QString(double)> formatter, QWidget* parent) {
    auto* card = new DashCard(parent);
    card->setObjectName("dashCaChart");
    card->setFixedHeight(268);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 12);
    auto* head = new QHBoxLayout;
    auto* t = new QVBoxLayout;
    t->setSpacing(0);
    t->addWidget(dcLabel(title.isEmpty() ? QString::fromUtf8("Évolution du chiffre d'affaires") : title, 14,
                       QFont::Bold, dcDark, card));
    t->addWidget(dcLabel("6 derniers mois", 11, QFont::Normal, dcGrey, card));
    head->addLayout(t, 1);
    auto* chip = dcLabel(QString::fromUtf8("●  ") + legend, 11, QFont::DemiBold, QColor(0x0E, 0xA5, 0xE9), card);
    chip->setObjectName("legendChip");
    chip->setStyleSheet("color:#0EA5E9;background:#F0F9FF;border-radius:10px;padding:3px 10px;");
    head->addWidget(chip, 0, Qt::AlignTop);
    col->addLayout(head);
    // The heading and legend are already in place at this point, so a card without data keeps the
    // same height and look as a filled one.
    if (values.empty()) {
        col->addWidget(emptyState(QString::fromUtf8("Aucune donnée"), card), 1);
        return card;
    }
    auto* chart = new LineChart({.line = QColor(0x0E, 0xA5, 0xE9), .axisFactor = 1.3, .smoothness = 0.4}, card);
    chart->setObjectName("lineChart");
    std::vector<QString> l;
    for (const auto& s : labels) l.push_back(QString::fromStdString(s));
    // Used when the caller passes no formatter. It asks for the amount format each time a value is
    // written, instead of keeping the one in force when the chart was built.
    if (!formatter) formatter = [](double v) { return QString::fromStdString(AppConstants::montantFormat().format(v)); };
    chart->setData(values, l, std::move(formatter));
    col->addWidget(chart, 1);
    return card;
}

// Expects the articles sorted with the largest quantity first: the order gives the rank number,
// and the first quantity is the full length of the bars. Quantities of 40 and 10 give bars of 1
// and 0.25.
QWidget* topArticlesCard(const std::vector<TopArticle>& top, QWidget* parent) {
    auto* card = new DashCard(parent);
    card->setObjectName("topArticlesCard");
    QVBoxLayout* col = analyticsCard(card, "Top articles", QString::fromUtf8("Cette année — par quantité"),
                                     "inventory_2_outlined", QColor(0x63, 0x66, 0xF1));
    if (top.empty()) {
        col->addWidget(emptyState(QString::fromUtf8("Aucune vente enregistrée"), card));
        return card;
    }
    static const QColor colors[] = {QColor(0x63, 0x66, 0xF1), QColor(0x0E, 0xA5, 0xE9), QColor(0x14, 0xB8, 0xA6),
                                    QColor(0x8B, 0x5C, 0xF6), QColor(0x06, 0xB6, 0xD4)};
    const double ref = top.front().quantity;
    for (std::size_t i = 0; i < top.size(); ++i) {
        // The five colours start again from the sixth row, so a longer list still gets a colour
        // for each rank.
        const QColor c = colors[i % 5];
        col->addWidget(rankRow(roundBadge(QString::number(i + 1), c, 22), QString::fromStdString(top[i].name),
                               dcQuantite(top[i].quantity) + " u.", c,
                               ref > 0 ? top[i].quantity / ref : 0, card));
    }
    col->addStretch();
    return card;
}

// Follows the same pattern as the article ranking, with revenue as the measure: the list must come
// with the highest revenue first. The badge carries the client's initial instead of a rank.
QWidget* topClientsCard(const std::vector<TopClient>& top, QWidget* parent) {
    auto* card = new DashCard(parent);
    card->setObjectName("topClientsCard");
    QVBoxLayout* col = analyticsCard(card, "Top clients", QString::fromUtf8("Cette année — par CA"), "people_outline",
                                     QColor(0x0E, 0xA5, 0xE9));
    if (top.empty()) {
        col->addWidget(emptyState("Aucune vente avec client", card));
        return card;
    }
    static const QColor colors[] = {QColor(0x0E, 0xA5, 0xE9), QColor(0x14, 0xB8, 0xA6), QColor(0x10, 0xB9, 0x81),
                                    QColor(0x63, 0x66, 0xF1), QColor(0x06, 0xB6, 0xD4)};
    const double ref = top.front().revenue;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const QColor c = colors[i % 5];
        const QString name = QString::fromStdString(top[i].name);
        // A client without a name still gets a visible badge, with a question mark.
        const QString letter = name.isEmpty() ? "?" : name.left(1).toUpper();
        col->addWidget(rankRow(roundBadge(letter, c, 28), name, QString::fromStdString(formatAmount(top[i].revenue)), c,
                               ref > 0 ? top[i].revenue / ref : 0, card));
    }
    col->addStretch();
    return card;
}

// Takes one of three forms. With payments it shows the ring and its legend, followed by the
// treasury part if there is one. With a zero total but treasury operations, the treasury part
// stands alone. With neither, a large dash fills the space.
QWidget* dashDonutCard(const std::map<PaymentMode, double>& payments, QWidget* parent,
                       const std::optional<TresorerieDuJour>& tresorerie) {
    // Treasury figures without operations are treated as if none had been passed, as far as the
    // added section goes; the sub-title receives them either way.
    const bool treso = tresorerie && tresorerie->operations > 0;
    auto* card = new DashCard(parent);
    card->setObjectName("dashDonutCard");
    double total = 0;
    std::vector<std::pair<PaymentMode, double>> entries;
    for (const auto& [t, v] : payments) {
        total += v;
        entries.emplace_back(t, v);
    }
    // The largest share comes first, in the ring, the legend and the centre. Equal amounts keep
    // the order of the map, so the display does not change from one refresh to the next.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->addWidget(dcLabel("Paiements du jour", 14, QFont::Bold, dcDark, card));
    auto* sub = dcLabel(homeDonutSubtitle(total, tresorerie), 11, QFont::Normal, dcGrey, card);
    sub->setObjectName("donutSubtitle");
    col->addWidget(sub);
    // Tested before the plain zero case below, which would otherwise hide the treasury part behind
    // the dash.
    if (total == 0 && treso) {
        homeTresorerieDuJour(col, *tresorerie, card);
        col->addStretch();
        return card;
    }
    if (total == 0) {
        auto* dash = dcLabel(QString::fromUtf8("—"), 36, QFont::Bold, QColor(0xCB, 0xD5, 0xE1), card);
        dash->setObjectName("donutPlaceholder");
        dash->setAlignment(Qt::AlignCenter);
        dash->setFixedHeight(80);
        col->addWidget(dash);
        col->addStretch();
        return card;
    }
    auto* ring = new PieChart(0.62, false, card);
    ring->setObjectName("paymentRing");
    ring->setFixedHeight(120);
    std::vector<PieChart::Entry> e;
    for (const auto& [t, v] : entries) {
        // Mobile money and credit get an empty label in the ring unless tiersPayant is set. The
        // legend underneath does not use this test and writes a label for each mode.
        const bool known = t.tiersPayant || (t.type != ventes::TypePaiement::mobileMoney && t.type != ventes::TypePaiement::credit);
        e.push_back({known ? QString::fromStdString(paymentLabel(t)) : QString(), v, argb(dashboardPaymentColor(t))});
    }
    // The total is not zero here, so entries has a first element and the division is defined.
    // Payments of 30 and 15 put 67% in the centre, while the legend gives the same share with one
    // decimal.
    const QString centre = QString::number(std::lround(entries.front().second / total * 100)) + "%";
    // Copied before the vector is moved on the next line; e must not be read after that. It stays
    // empty when the leading mode has no ring label.
    const QString centreLabel = e.front().label;
    ring->setEntries(std::move(e), centre, centreLabel);
    col->addWidget(ring);
    for (const auto& [t, v] : entries) {
        auto* row = new QHBoxLayout;
        const QColor c = argb(dashboardPaymentColor(t));
        row->addWidget(dcLabel(QString::fromUtf8("●"), 11, QFont::Bold, c, card));
        auto* name = dcLabel(QString::fromStdString(paymentLabel(t)), 12, QFont::Medium, dcDark, card);
        name->setObjectName("legendName");
        row->addWidget(name, 1);
        row->addWidget(dcLabel(QString::fromStdString(MontantFormat{.decimals = 1}.format(v / total * 100)) + "%", 12, QFont::Bold, c, card));
        col->addLayout(row);
    }
    if (treso) homeTresorerieDuJour(col, *tresorerie, card);
    col->addStretch();
    return card;
}

// Shows the articles in the order received and does not filter them: choosing which ones count as
// alerts, and which come first, is up to the caller.
QWidget* alerteStockCard(const std::vector<catalogue::Article>& articles, QWidget* parent) {
    auto* card = new DashCard(parent, QColor(0xFD, 0xE6, 0x8A));
    card->setObjectName("alerteStockCard");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(iconTile("warning_rounded", QColor(0xF5, 0x9E, 0x0B), 32, card, Qt::white));
    auto* t = new QVBoxLayout;
    t->setSpacing(0);
    t->addWidget(dcLabel("Alertes stock", 14, QFont::Bold, dcDark, card));
    t->addWidget(dcLabel(QString::number(articles.size()) + " article(s)", 11, QFont::Normal, dcGrey, card));
    head->addLayout(t, 1);
    col->addLayout(head);
    // At most six rows are drawn, though the heading counts the whole list: nine articles give "9
    // article(s)", six rows and "+3 autres".
    for (std::size_t i = 0; i < articles.size() && i < 6; ++i) {
        const auto& a = articles[i];
        // Zero and negative stock are both shown as "Rupture" in red, without the number. A
        // positive quantity is written out in amber, with its decimals.
        const bool out = a.stockActuel <= 0;
        const QColor c = out ? QColor(0xF4, 0x3F, 0x5E) : QColor(0xF5, 0x9E, 0x0B);
        auto* row = new QHBoxLayout;
        row->addWidget(dcLabel(QString::fromUtf8("●"), 10, QFont::Bold, c, card));
        row->addWidget(dcLabel(QString::fromStdString(a.nom), 12, QFont::Medium, dcDark, card), 1);
        auto* pill = dcLabel(out ? QString("Rupture") : dcQuantite(a.stockActuel), 11, QFont::Bold, c,
                           card);
        pill->setObjectName("stockPill");
        pill->setStyleSheet(QString("color:%1;background:%2;border-radius:9px;padding:1px 8px;")
                                .arg(c.name(), dcAlpha(c, 0.12).name(QColor::HexArgb)));
        row->addWidget(pill);
        col->addLayout(row);
    }
    // The test also protects the subtraction: size() is unsigned, so a shorter list would wrap
    // round to a huge number.
    if (articles.size() > 6) {
        auto* more = dcLabel("+" + QString::number(articles.size() - 6) + " autres", 11, QFont::DemiBold, dcGrey, card);
        more->setObjectName("moreArticles");
        col->addWidget(more);
    }
    // Takes up the spare height, so the rows stay together at the top when the card is stretched
    // beside a taller one.
    col->addStretch();
    return card;
}

}  // namespace tavrin::home
