#include "features/analytiques/screens/parts/analytiques_lists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {
namespace {

QString alMoney(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }

QLabel* alText(const QString& text, QFont font, QColor color, const char* name = nullptr) {
    auto* l = new ToneLabel(text);
    TextStyle{font, color}.applyTo(l);
    if (name) l->setObjectName(QString::fromUtf8(name));
    return l;
}

QLabel* alIconBox(const std::string& icon, QColor color, int box, int px, double tint, int radius) {
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(px));
    l->setFixedSize(box, box);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                         .arg(colors::css(color), colors::css(colors::alpha(color, tint)))
                         .arg(radius));
    return l;
}

QWidget* alColumn(int spacing) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return w;
}

// A rank row that calls back when it carries an id and a tap action.
class AlRankRow : public QWidget {
public:
    explicit AlRankRow(std::function<void()> tap) : tap_(std::move(tap)) {
        if (tap_) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (tap_ && e->button() == Qt::LeftButton) tap_();
    }

private:
    std::function<void()> tap_;
};

}  // namespace

FillBar::FillBar(double fraction, int height, QColor from, QColor to, std::optional<QColor> track, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), from_(from), to_(to), track_(track) {
    setFixedHeight(height);
    setObjectName(QStringLiteral("fillBar"));
}

void FillBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    if (track_) {
        p.setBrush(*track_);
        p.drawRoundedRect(rect(), r, r);
    }
    if (fraction_ <= 0) return;
    const QRectF fill(0, 0, width() * fraction_, height());
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, from_);
    g.setColorAt(1, to_);
    p.setBrush(g);
    p.drawRoundedRect(fill, r, r);
}

QWidget* rankList(const std::vector<RankItem>& items, QColor color, std::optional<QString> fullListTitle, int maxItems,
                  std::function<void(const QString&, const std::optional<std::string>&)> onItemTap) {
    if (items.empty()) return emptyChart(QString::fromUtf8("Aucun élément"));
    const std::size_t shown =
        fullListTitle && int(items.size()) > maxItems ? std::size_t(std::max(0, maxItems)) : items.size();
    QWidget* col = alColumn(10);
    auto* v = static_cast<QVBoxLayout*>(col->layout());
    for (std::size_t i = 0; i < shown; ++i) {
        const RankItem& it = items[i];
        std::function<void()> tap;
        if (it.id && onItemTap) tap = [onItemTap, it] { onItemTap(it.label, it.id); };
        auto* row = new AlRankRow(tap);
        row->setObjectName(QStringLiteral("rankRow"));
        row->setProperty("tappable", bool(tap));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        const int r = int(i) + 1;
        auto* badge = alText(QString::number(r), TS::inter(11, 800), r <= 3 ? color : colors::mutedSlate, "rankBadge");
        badge->setFixedSize(26, 26);
        badge->setAlignment(Qt::AlignCenter);
        const QColor badgeBg = r <= 3 ? colors::alpha(color, 0.2) : colors::alpha(colors::slate, 0.5);
        badge->setStyleSheet(QStringLiteral("color: %1; ").arg(colors::css(r <= 3 ? color : colors::mutedSlate)) + QStringLiteral("background: %1; border-radius: 7px;").arg(colors::css(badgeBg)));
        badge->setProperty("tinted", r <= 3);
        h->addWidget(badge);
        QWidget* texts = alColumn(1);
        auto* label = styledLabel(it.label, TS::body().withSize(11));
        label->setObjectName(QStringLiteral("rankLabel"));
        texts->layout()->addWidget(label);
        if (!it.subtitle.isEmpty()) {
            auto* sub = styledLabel(it.subtitle, TS::caption().withSize(10));
            sub->setObjectName(QStringLiteral("rankSubtitle"));
            texts->layout()->addWidget(sub);
        }
        h->addWidget(texts, 1);
        if (!it.value.isEmpty()) {
            auto* value = alText(it.value, TS::inter(12, 800), color, "rankValue");
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMaximumWidth(100);
            h->addWidget(value);
        }
        v->addWidget(row);
    }
    return new CardContainer(col);
}

QWidget* funnelWidget(const std::vector<FunnelStage>& stages, TapAction onTap) {
    std::int64_t max = 0;
    for (const auto& s : stages) max = std::max(max, s.count);
    QWidget* col = alColumn(0);
    auto* v = static_cast<QVBoxLayout*>(col->layout());
    for (const auto& s : stages) {
        auto* row = new QHBoxLayout;
        row->addWidget(styledLabel(s.label, TS::body().withSize(12)), 1);
        row->addWidget(alText(QString::number(s.count), TS::inter(13, 800), s.color, "funnelCount"));
        v->addLayout(row);
        v->addSpacing(6);
        const double fraction = max < 1 ? 0 : double(s.count) / double(max);
        auto* bar = new FillBar(fraction, 8, colors::alpha(s.color, 0.7), s.color);
        bar->setObjectName(QStringLiteral("funnelBar"));
        v->addWidget(bar);
        v->addSpacing(12);
    }
    return new CardContainer(col, std::move(onTap));
}

QWidget* conversionGauges(const std::vector<Gauge>& gauges, TapAction onTap) {
    QWidget* col = alColumn(0);
    auto* v = static_cast<QVBoxLayout*>(col->layout());
    for (const auto& g : gauges) {
        auto* row = new QHBoxLayout;
        row->addWidget(styledLabel(g.label, TS::body().withSize(12)), 1);
        row->addWidget(alText(fmtPercent(g.percentage), TS::inter(12, 700), g.color, "gaugeValue"));
        v->addLayout(row);
        v->addSpacing(6);
        auto* bar = new FillBar(g.percentage / 100, 6, colors::alpha(g.color, 0.8), g.color, colors::slate);
        bar->setObjectName(QStringLiteral("gaugeBar"));
        v->addWidget(bar);
        v->addSpacing(14);
    }
    return new CardContainer(col, std::move(onTap));
}

QWidget* alertRow(const std::string& icon, const QString& label, const QString& value, QColor color) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("alertRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(alIconBox(icon, color, 30, 14, 0.15, 8));
    auto* l = styledLabel(label, TS::caption().withSize(11));
    l->setObjectName(QStringLiteral("alertLabel"));
    h->addWidget(l, 1);
    h->addWidget(alText(value, TS::inter(12, 700), color, "alertValue"));
    w->setProperty("colour", color.name());
    return w;
}

QWidget* stockAlertCard(std::int64_t outOfStock, std::int64_t lowStock, double stockValue, ValueFormatter formatter,
                        TapAction onTap) {
    QWidget* col = alColumn(12);
    col->layout()->addWidget(alertRow("error_rounded", QStringLiteral("Articles en rupture"),
                                      QString::number(outOfStock) + " articles", colors::red));
    col->layout()->addWidget(alertRow("warning_rounded", QStringLiteral("Stock bas (<min)"),
                                      QString::number(lowStock) + " articles", colors::amber));
    col->layout()->addWidget(alertRow("inventory_2_rounded", QStringLiteral("Valeur totale stock"), formatter(stockValue),
                                      colors::green));
    return new CardContainer(col, std::move(onTap));
}

QWidget* alertBanner(const QString& message, QColor color) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("alertBanner"));
    box->setStyleSheet(QStringLiteral("#alertBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(colors::css(colors::alpha(color, 0.10)), colors::css(colors::alpha(color, 0.30))));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(10);
    auto* icon = alText(AppTheme::iconText("warning_amber_rounded"), AppTheme::iconFont(16), color);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* text = alText(message, TS::inter(12, 600), color, "bannerText");
    text->setWordWrap(true);
    h->addWidget(text, 1);
    return box;
}

std::vector<std::pair<std::string, double>> ecartRowsKept(const KpiMap<std::string, double>& variances) {
    std::vector<std::pair<std::string, double>> rows(variances.begin(), variances.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.second) > std::abs(b.second); });
    if (rows.size() > 8) rows.resize(8);
    return rows;
}

QString ecartText(double p) { return (p >= 0 ? QStringLiteral("+") : QString()) + fmtPercent(p); }

QWidget* ecartCaisseList(const KpiMap<std::string, double>& variancesByAgent, TapAction onTap) {
    if (variancesByAgent.empty()) return emptyChart(QString::fromUtf8("Aucune donnée"));
    QWidget* col = alColumn(10);
    for (const auto& [name, p] : ecartRowsKept(variancesByAgent)) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("ecartRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* n = styledLabel(QString::fromStdString(name), TS::body().withSize(12));
        n->setObjectName(QStringLiteral("ecartName"));
        h->addWidget(n, 1);
        const QColor c = p >= 0 ? colors::green : colors::red;
        auto* pill = alText(ecartText(p), TS::inter(11, 700), c, "ecartPill");
        pill->setStyleSheet(QStringLiteral("color: %1; ").arg(colors::css(c)) + QStringLiteral("background: %1; border-radius: 10px; padding: 3px 8px;")
                                                     .arg(colors::css(colors::alpha(c, 0.15))));
        pill->setProperty("colour", c.name());
        h->addWidget(pill);
        col->layout()->addWidget(row);
    }
    return new CardContainer(col, std::move(onTap));
}

QWidget* caisseAnalysisCard(double averageVariance, std::int64_t sessionCount, const QString& averageOpeningTime,
                            const QString& averageClosingTime, ValueFormatter formatter, TapAction onTap) {
    const bool positive = averageVariance >= 0;
    QWidget* col = alColumn(10);
    col->layout()->addWidget(alertRow("compare_arrows_rounded", QString::fromUtf8("Écart moyen caisse"),
                                      (positive ? QStringLiteral("+") : QString()) + formatter(std::abs(averageVariance)),
                                      positive ? colors::green : colors::red));
    col->layout()->addWidget(alertRow("open_in_new", QStringLiteral("Nombre de sessions"),
                                      QString::number(sessionCount) + " sessions", colors::sky));
    col->layout()->addWidget(alertRow("schedule_rounded", QStringLiteral("Heure ouverture moyenne"), averageOpeningTime,
                                      colors::amber));
    col->layout()->addWidget(alertRow("access_time_filled", QStringLiteral("Heure fermeture moyenne"), averageClosingTime,
                                      colors::violet));
    if (!positive) {
        auto* v = static_cast<QVBoxLayout*>(col->layout());
        v->addSpacing(4);
        auto* notice = new QFrame;
        notice->setObjectName(QStringLiteral("caisseNotice"));
        notice->setStyleSheet(QStringLiteral("#caisseNotice { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(colors::css(colors::alpha(colors::red, 0.08)), colors::css(colors::alpha(colors::red, 0.2))));
        auto* h = new QHBoxLayout(notice);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(8);
        h->addWidget(alText(AppTheme::iconText("warning_amber_rounded"), AppTheme::iconFont(14), colors::red));
        auto* t = alText(QString::fromUtf8("Des écarts négatifs ont été détectés. Vérifier les sessions concernées."),
                         TS::inter(11, 500), colors::red, "caisseNoticeText");
        t->setWordWrap(true);
        h->addWidget(t, 1);
        v->addWidget(notice);
    }
    return new CardContainer(col, std::move(onTap));
}

QString fournisseurSupplyLine(const std::optional<DateTime>& lastSupply, std::int64_t supplyCount) {
    return QStringLiteral("Dernier appro: ") + (lastSupply ? fmtDay(*lastSupply) : QStringLiteral("Jamais")) +
           QString::fromUtf8(" · ") + QString::number(supplyCount) + " appros";
}

FournisseurListTile::FournisseurListTile(Fields f, QWidget* parent) : QFrame(parent), onTap_(std::move(f.onTap)) {
    setObjectName(QStringLiteral("fournisseurTile"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#fournisseurTile { background: white; border: 1px solid %1; border-radius: 10px; }")
                      .arg(colors::css(colors::slate)));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    h->addWidget(alIconBox("local_shipping_rounded", f.color, 36, 18, 0.12, 10));
    QWidget* texts = alColumn(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* name = styledLabel(f.name, TS::body());
    name->setObjectName(QStringLiteral("fournisseurName"));
    first->addWidget(name);
    if (f.showStatus) {
        const QColor c = f.active ? colors::green : colors::red;
        auto* chip = alText(f.active ? QStringLiteral("Actif") : QStringLiteral("Inactif"), TS::inter(10, 600), c,
                            "fournisseurStatus");
        chip->setStyleSheet(QStringLiteral("color: %1; ").arg(colors::css(c)) + QStringLiteral("background: %1; border-radius: 6px; padding: 2px 6px;")
                                                     .arg(colors::css(colors::alpha(c, 0.12))));
        first->addWidget(chip);
    }
    first->addStretch(1);
    static_cast<QVBoxLayout*>(texts->layout())->addLayout(first);
    auto* line = styledLabel(fournisseurSupplyLine(f.lastSupply, f.supplyCount), TS::caption());
    line->setObjectName(QStringLiteral("fournisseurLine"));
    texts->layout()->addWidget(line);
    h->addWidget(texts, 1);
    h->addSpacing(8);
    if (f.amount > 0) h->addWidget(alText(alMoney(f.amount), TS::value().withSize(12).font, f.color, "fournisseurAmount"));
    h->addSpacing(4);
    h->addWidget(alText(AppTheme::iconText("chevron_right_rounded"), AppTheme::iconFont(16), colors::mutedSlate));
}

void FournisseurListTile::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (onTap_ && e->button() == Qt::LeftButton) onTap_();
}

QWidget* detailRow(const QString& label, const QString& value) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("detailRow"));
    w->setProperty("label", label);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 8);
    h->addWidget(alText(label, TS::inter(14, 500), colors::greyText, "detailLabel"), 1);
    h->addWidget(alText(value, TS::inter(14, 600), colors::ink, "detailValue"));
    return w;
}

double articleMarginRate(double prixAchat, double prixVente) {
    return prixAchat > 0 ? (prixVente - prixAchat) / prixAchat * 100 : 0;
}

ArticleDetailPage::ArticleDetailPage(const ArticleStockItem& a, QColor color, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("articleDetailPage"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("articleDetailBar"));
    bar->setStyleSheet(QStringLiteral("#articleDetailBar { background: %1; }").arg(colors::css(color)));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("articleDetailBack"));
    back->setFont(AppTheme::iconFont(20));
    back->setText(AppTheme::iconText("arrow_back"));
    back->setAutoRaise(true);
    back->setStyleSheet(QStringLiteral("color: white;"));
    connect(back, &QToolButton::clicked, this, [this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* stack = qobject_cast<PageStack*>(w)) {
                stack->pop();
                return;
            }
        close();
    });
    bh->addWidget(back);
    bh->addWidget(alText(QString::fromUtf8("Détails Article"), TS::inter(18, 600), Qt::white));
    bh->addStretch(1);
    v->addWidget(bar);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(16, 16, 16, 16);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("articleDetailCard"));
    card->setStyleSheet(QStringLiteral("#articleDetailCard { background: white; border-radius: 12px; }"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 16, 16, 16);
    cv->setSpacing(0);
    cv->addWidget(alText(QString::fromStdString(a.nom), TS::inter(20, 700), colors::ink, "articleDetailName"));
    cv->addSpacing(16);
    auto divider = [cv] {
        cv->addSpacing(11);
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(colors::css(colors::slate)));
        cv->addWidget(line);
        cv->addSpacing(12);
    };
    cv->addWidget(detailRow(QString::fromUtf8("Catégorie"), QString::fromStdString(a.categorie.value_or(""))));
    divider();
    cv->addWidget(detailRow(QStringLiteral("Stock Actuel"), QString::number(a.stockActuel, 'f', 2) + QString::fromUtf8(" unités")));
    cv->addWidget(detailRow(QStringLiteral("Valeur du Stock"), alMoney(a.valeurStock)));
    divider();
    cv->addWidget(detailRow(QStringLiteral("Prix d'Achat (Unitaire)"), alMoney(a.prixAchat)));
    cv->addWidget(detailRow(QStringLiteral("Prix de Vente (Unitaire)"), alMoney(a.prixVente)));
    cv->addWidget(detailRow(QStringLiteral("Marge Unitaire"), alMoney(a.prixVente - a.prixAchat)));
    cv->addWidget(detailRow(QStringLiteral("Taux de Marge"), fmtPercent(articleMarginRate(a.prixAchat, a.prixVente))));
    hv->addWidget(card);
    hv->addStretch(1);
    scroll->setWidget(holder);
    v->addWidget(scroll, 1);
}

QString ArticleDetailPage::valueOf(const QString& label) const {
    for (auto* row : findChildren<QWidget*>(QStringLiteral("detailRow")))
        if (row->property("label").toString() == label)
            if (auto* v = row->findChild<QLabel*>(QStringLiteral("detailValue"))) return v->text();
    return {};
}

}  // namespace tavrin::analytiques
