/*
 * Builds the blue heading of the treasury pages and closes such a page from its back arrow. The
 * band paints its own shadow inside its height, so the layout margins and the painter share one
 * constant. The arrow calls fermerPageTresorerie, which climbs the parents at click time; the page
 * can therefore be pushed on a stack after its header is built.
 */
#include "features/tresorerie/widgets/tresorerie_page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/widgets/tresorerie_palette.h"

namespace tavrin::tresorerie {

namespace {

constexpr int kTphShadow = 6;

// The blue band with its shadow: painted, so long pages do not pay for an
// off-screen effect.
class TphBand : public QWidget {
public:
    // The attribute must stay off: the shadow rows are translucent and need the background painted
    // behind them.
    explicit TphBand(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect band(0, 0, width(), height() - kTphShadow);
        p.fillRect(band, QColor::fromRgba(palette::moduleBlue));
        // QRect::bottom() is the last row inside, hence the + 1. With a height of 60 the blue
        // fills rows 0 to 53 and the shadow fades over 54 to 59.
        QLinearGradient g(0, band.bottom() + 1, 0, height());
        g.setColorAt(0, QColor(0, 0, 0, 46));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRect(0, band.bottom() + 1, width(), kTphShadow), g);
    }
};

}  // namespace

void fermerPageTresorerie(QWidget* page) {
    if (!page) return;
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            // pop() takes whatever is on top, so it runs only when that is this page. The nearest
            // stack ends the search either way, and a page lying lower in it stays open.
            if (stack->top() == page) stack->pop();
            return;
        }
    page->close();
}

QWidget* buildTresoreriePageHeader(QWidget* context, std::string_view icon, const QString& subtitle,
                                   const QString& title, const QList<QWidget*>& actions) {
    // Created without a parent: the caller's layout adopts it, and the band in turn adopts the
    // widgets added to its row.
    auto* band = new TphBand;
    band->setObjectName("tresoreriePageHeader");
    band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(band);
    // The bottom margin adds the shadow's height, so the content is centred in the blue part.
    row->setContentsMargins(8, 10, 16, 10 + kTphShadow);
    row->setSpacing(10);

    auto* back = bandIconButton("backButton", "arrow_back", Qt::white, QStringLiteral("Retour"));
    // The page pointer is held as it is, so the page must live as long as the band, which it does
    // when it contains it. A null page makes the click do nothing.
    QObject::connect(back, &QPushButton::clicked, band, [context] { fermerPageTresorerie(context); });
    row->addWidget(back);

    auto* iconLabel = new QLabel(AppTheme::iconText(icon));
    iconLabel->setObjectName("headerIcon");
    iconLabel->setFont(AppTheme::iconFont(26));
    iconLabel->setStyleSheet("color: white; background: transparent;");
    iconLabel->setFixedHeight(26);
    row->addWidget(iconLabel);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName("headerTitle");
    titleLabel->setFont(AppTheme::textFont(20, QFont::DemiBold));
    titleLabel->setStyleSheet("color: white; background: transparent;");
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setObjectName("headerSubtitle");
    subtitleLabel->setFont(AppTheme::textFont(12));
    subtitleLabel->setStyleSheet("color: rgba(255, 255, 255, 179); background: transparent;");
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts);
    row->addStretch(1);
    // Null entries are skipped; the others become children of the band.
    for (QWidget* a : actions)
        if (a) row->addWidget(a);
    return band;
}

}  // namespace tavrin::tresorerie
