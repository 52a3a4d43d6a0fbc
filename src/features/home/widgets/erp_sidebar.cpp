/*
 * Builds the desktop side bar from one set of inputs: a header, quick access items, module
 * categories and a fixed group of entries at the bottom. New inputs that change what is displayed,
 * or a width crossing 80 px, rebuild the whole body. An expanded category lists its modules
 * inline; a collapsed one opens a flyout panel over the window, closed by a timer that hovering
 * cancels. Clicks leave through callbacks, and since these can cause a rebuild while the clicked
 * button is still at work, old widgets are hidden and deleted later.
 */
#include "features/home/widgets/erp_sidebar.h"

#include <algorithm>

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "features/home/widgets/shell_palette.h"
#include "features/home/widgets/shell_style.h"
#include "platform/clock.h"

namespace tavrin::home {
namespace {

QString sidebarText(const std::string& s) { return QString::fromStdString(s); }

// Takes red, green and blue from c and ignores its own alpha: white with 0.10 gives
// "rgba(255,255,255,0.1)".
QString sidebarRgba(QRgb c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(alpha);
}

QString sidebarHex(QRgb c) { return QColor(c).name(); }

// A flat row of the side bar: translucent white when hovered, light
// blue-grey text turning white.
QPushButton* sideButton(const QString& text, const std::string& icon, bool centred, QWidget* parent) {
    auto* b = new QPushButton(plainButtonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setIcon(AppTheme::icon(icon, QColor(ShellPalette::sidebarText), 20));
    b->setIconSize({20, 20});
    b->setFont(AppTheme::textFont(13, QFont::Medium));
    // 38 px is also the least height that CategoryFlyout::eventFilter() keeps for a row whose
    // title wraps.
    b->setMinimumHeight(38);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 8px;"
                                    " text-align: %2; padding: 0 10px; }"
                                    "QPushButton:hover { color: white; background: %3; }")
                         .arg(sidebarHex(ShellPalette::sidebarText), centred ? "center" : "left", sidebarRgba(0xFFFFFFFF, 0.10)));
    return b;
}

}  // namespace

// --- flyout panel -----------------------------------------------------------------

FlyoutPanel::FlyoutPanel(const SideCategory& category, QPoint topLeft, std::function<void(const ModuleItem&)> select,
                         std::function<void()> entered, std::function<void()> left, QWidget* window)
    : QWidget(window), entered_(std::move(entered)), left_(std::move(left)) {
    // The panel is a child of the window, not of the side bar, so it can lie over the page beside
    // the bar. topLeft is therefore in window coordinates.
    setObjectName(QStringLiteral("flyoutPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(2);

    const QColor colour(category.color);
    auto* head = new QHBoxLayout;
    auto* tile = new QLabel(AppTheme::iconText(category.icon), this);
    tile->setFont(AppTheme::iconFont(16));
    tile->setFixedSize(28, 28);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                            .arg(colour.name(), sidebarRgba(category.color, 0.10)) + glyphCss(16));
    auto* title = new QLabel(sidebarText(category.title), this);
    title->setObjectName(QStringLiteral("flyoutTitle"));
    title->setFont(AppTheme::textFont(13, QFont::Bold));
    // Beside the tile and the count a long title goes onto two lines rather
    // than under the count.
    title->setWordWrap(true);
    // Ignored makes the layout disregard the title's own preferred width: it gets what the tile
    // and the count leave, and wraps within that.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    auto* count = new QLabel(QString::number(category.modules.size()), this);
    count->setObjectName(QStringLiteral("flyoutCount"));
    count->setFont(AppTheme::textFont(11, QFont::DemiBold));
    count->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 7px;")
                             .arg(colour.name(), sidebarRgba(category.color, 0.10)));
    head->addWidget(tile, 0, Qt::AlignVCenter);
    head->addWidget(title, 1, Qt::AlignVCenter);
    head->addWidget(count, 0, Qt::AlignVCenter);
    col->addLayout(head);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(sidebarHex(ShellPalette::flyoutBorder)));
    col->addWidget(line);

    for (const auto& item : category.modules) {
        auto* row = new QPushButton(this);
        row->setObjectName(QStringLiteral("flyoutItem"));
        row->setProperty("moduleCode", sidebarText(item.moduleCode));
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(48);
        // The row is a button without text, holding its own layout of labels; its hover colour is
        // the module's own background colour.
        row->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                                          "QPushButton:hover { background: %1; }")
                               .arg(QColor(item.bgColor).name()));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(6, 4, 6, 4);
        auto* icon = new QLabel(AppTheme::iconText(item.icon), row);
        icon->setFont(AppTheme::iconFont(17));
        icon->setFixedSize(30, 30);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                                .arg(QColor(item.color).name(), QColor(item.bgColor).name()) + glyphCss(17));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* t = new QLabel(row);
        // The text is cut to 160 px using the same font the label gets on the next line. Change
        // both together, or the cut no longer fits what is drawn.
        t->setText(QFontMetrics(AppTheme::textFont(13, QFont::DemiBold)).elidedText(sidebarText(item.title), Qt::ElideRight, 160));
        t->setFont(AppTheme::textFont(13, QFont::DemiBold));
        t->setStyleSheet(QStringLiteral("color: %1;").arg(sidebarHex(ShellPalette::flyoutTitle)));
        auto* d = new QLabel(QFontMetrics(AppTheme::textFont(11)).elidedText(sidebarText(item.description), Qt::ElideRight, 160), row);
        d->setFont(AppTheme::textFont(11));
        d->setStyleSheet(QStringLiteral("color: %1;").arg(sidebarHex(ShellPalette::flyoutDescription)));
        texts->addWidget(t);
        texts->addWidget(d);
        // The labels cover most of the row. Letting the mouse through them makes hover and click
        // work on the whole button.
        for (auto* l : {icon, t, d}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(icon);
        r->addLayout(texts, 1);
        // The handler keeps its own copies of select and item, so the category passed in needs to
        // live only as long as this constructor.
        connect(row, &QPushButton::clicked, this, [select, item] { select(item); });
        col->addWidget(row);
    }

    // The height is estimated from the number of modules, because the position has to be settled
    // before the panel is first shown.
    const int height = estimatedHeight(category.modules.size());
    int top = topLeft.y();
    // Moves the panel up so that it ends 16 px above the window's bottom. In a 600 px window a 300
    // px panel wanted at 400 would reach 700, past 584, so it starts at 284.
    if (window && top + height > window->height() - 16) top = window->height() - height - 16;
    setGeometry(topLeft.x(), top, 230, height);
    raise();

    // Entrance: fades in and slides from 4 % of its width to the left.
    auto* fade = new QGraphicsOpacityEffect(this);
    // Starts invisible, so the panel does not flash at full strength before the first animation
    // step.
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    auto* opacity = new QPropertyAnimation(fade, "opacity", this);
    opacity->setDuration(175);
    opacity->setEasingCurve(QEasingCurve::OutCubic);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    // The effect is needed only for the fade. Setting null deletes it, and the panel paints
    // directly from then on.
    connect(opacity, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(175);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // Integer arithmetic: 230 * 4 / 100 is 9, so the panel starts 9 px left of its final place.
    slide->setStartValue(QPoint(topLeft.x() - 230 * 4 / 100, top));
    slide->setEndValue(QPoint(topLeft.x(), top));
    opacity->start(QAbstractAnimation::DeleteWhenStopped);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    show();
}

// Reports the pointer's arrival so that the owner can cancel a pending dismissal. Either callback
// may be empty.
void FlyoutPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (entered_) entered_();
}

// The owner starts its delay here instead of closing at once. Moving onto a row is not a leave,
// because rows are children of the panel.
void FlyoutPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (left_) left_();
}

void FlyoutPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 px inset leaves a rim for the shadow and the border. The shadow goes first, so the
    // white fill covers the part of it under the box.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    Lumo::paintShadows(p, box, 12, Lumo::shadowMedium());
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, QColor(Qt::white));
    p.setPen(QColor(ShellPalette::flyoutBorder));
    p.drawPath(path);
}

// --- category -----------------------------------------------------------------------

CategoryFlyout::CategoryFlyout(SideCategory category, bool expanded, bool open, std::function<void(bool)> openChanged,
                               OpenScreenAction navigate, QWidget* parent)
    : QWidget(parent),
      category_(std::move(category)),
      expanded_(expanded),
      open_(open),
      openChanged_(std::move(openChanged)),
      navigate_(std::move(navigate)) {
    setObjectName(QStringLiteral("category"));
    setProperty("categoryTitle", sidebarText(category_.title));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* b = sideButton(QString(), category_.icon, !expanded_, this);
    b->setObjectName(QStringLiteral("categoryButton"));
    // Kept so that setOpen() can put the open look on top of the plain style and later return to
    // it.
    baseStyle_ = b->styleSheet();
    // A collapsed row shows only its icon, so the tooltip is what names the category before the
    // flyout opens.
    if (!expanded_) b->setToolTip(sidebarText(category_.title));
    if (expanded_) {
        // The title is a label of its own, wrapped onto a second line when
        // it is too long for one: an elided or clipped title under the
        // chevron left "Comptabilité & Finance" unreadable.
        b->setIcon(QIcon());
        auto* row = new QHBoxLayout(b);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(8);
        icon_ = new QLabel(b);
        icon_->setObjectName(QStringLiteral("categoryIcon"));
        icon_->setFixedSize(20, 20);
        title_ = new QLabel(sidebarText(category_.title), b);
        title_->setObjectName(QStringLiteral("categoryTitle"));
        title_->setFont(AppTheme::textFont(14, QFont::DemiBold));
        title_->setWordWrap(true);
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The title is watched for resizes, since its width decides how many lines it needs and so
        // how tall the row must be.
        title_->installEventFilter(this);
        chevron_ = new QLabel(b);
        chevron_->setObjectName(QStringLiteral("categoryChevron"));
        chevron_->setFixedWidth(16);
        for (auto* l : {icon_, title_, chevron_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        row->addWidget(title_, 1, Qt::AlignVCenter);
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
        // Only an expanded category reacts to a click. A collapsed one works by hovering, through
        // the event filter below.
        connect(b, &QPushButton::clicked, this, [this] { setOpen(!open_, true); });
    }
    b->installEventFilter(this);
    col->addWidget(b);

    if (expanded_) {
        inlineList_ = new QWidget(this);
        inlineList_->setObjectName(QStringLiteral("inlineModules"));
        auto* list = new QVBoxLayout(inlineList_);
        list->setContentsMargins(22, 2, 0, 4);
        list->setSpacing(0);
        for (const auto& item : category_.modules) {
            auto* row = sideButton(QStringLiteral("•  ") + sidebarText(item.title), "", false, inlineList_);
            row->setObjectName(QStringLiteral("inlineModule"));
            row->setProperty("moduleCode", sidebarText(item.moduleCode));
            row->setIcon(QIcon());
            row->setMinimumHeight(32);
            row->setFont(AppTheme::textFont(12));
            // Inline rows and flyout rows both end in choose(), so navigation behaves the same in
            // either form.
            connect(row, &QPushButton::clicked, this, [this, item] { choose(item); });
            list->addWidget(row);
        }
        col->addWidget(inlineList_);
    }
    button_ = b;
    // Has to come last, as setOpen() uses the button, the labels and the list. The value equals
    // open_, so the look is applied without reporting a change.
    setOpen(open_, false);
}

void CategoryFlyout::setOpen(bool open, bool animate) {
    // A collapsed category has no chevron, title label or inline list, so nothing below may run
    // for it.
    if (!expanded_) return;
    const bool changed = open != open_;
    open_ = open;
    chevron_->setText(AppTheme::iconText(open_ ? "expand_more" : "chevron_right"));
    // A row closed by a click usually still has the pointer on it, so it keeps the white hover
    // colour.
    light(open_ || button_->underMouse());
    // Always composed from baseStyle_, so repeated toggling does not pile up rules. The added rule
    // comes later in the sheet and so replaces the plain colours.
    static_cast<QPushButton*>(button_)->setStyleSheet(
        open_ ? baseStyle_ + QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2; }")
                                 .arg(sidebarRgba(0xFFFFFFFF, 0.10), sidebarRgba(0xFFFFFFFF, 0.16))
              : baseStyle_);
    // The module list grows and shrinks in place; closed, it takes no space.
    const int full = inlineList_->sizeHint().height();
    // The full height comes from the list's layout, whatever its present maximum. Two rows at
    // their 32 px minimum plus margins of 2 and 4 px make 70. Without animation the maximum is set
    // directly, as during construction.
    if (!animate) {
        inlineList_->setMaximumHeight(open_ ? full : 0);
        inlineList_->setVisible(open_);
    } else {
        // The list has to be visible while it shrinks as well as while it grows. It is hidden only
        // when the animation ends.
        inlineList_->setVisible(true);
        auto* grow = new QVariantAnimation(this);
        grow->setDuration(200);
        grow->setEasingCurve(QEasingCurve::InOutCubic);
        grow->setStartValue(inlineList_->height());
        grow->setEndValue(open_ ? full : 0);
        connect(grow, &QVariantAnimation::valueChanged, inlineList_,
                // not typed: an animation's value
                [list = inlineList_](const QVariant& v) { list->setMaximumHeight(v.toInt()); });
        // Reads open_ when the animation ends, not when it started, so the latest state decides
        // whether the list stays visible.
        connect(grow, &QVariantAnimation::finished, inlineList_, [this] { inlineList_->setVisible(open_); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Reported only for a real change, and last, once the row already shows its new state. The
    // side bar stores the value to restore it after a rebuild.
    if (changed && openChanged_) openChanged_(open_);
}

// The panel belongs to the window, so it would outlive the category while its callbacks still
// point here. It is deleted at once for that reason, after the timer, whose callback also uses
// this object.
CategoryFlyout::~CategoryFlyout() {
    dismissTimer_.reset();
    if (panel_) delete panel_.data();
}

void CategoryFlyout::light(bool lit) {
    // The row's texts are labels: they follow the button's hover and open
    // colours themselves.
    const QColor colour = lit ? QColor(Qt::white) : QColor(ShellPalette::sidebarText);
    // A pixmap does not follow a style sheet, so the icon is drawn again in the new colour. The
    // three labels exist only in an expanded category, and callers make sure of that.
    icon_->setPixmap(AppTheme::icon(category_.icon, colour, 20).pixmap(20, 20));
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    chevron_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()) + glyphCss(16));
}

bool CategoryFlyout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && button_ && event->type() == QEvent::Resize) {
        // A wrapped title makes the row taller; one line keeps the rows' height.
        const int needed = title_->heightForWidth(title_->width()) + 10;
        // The 10 px added to the title's height are the row's margins, 5 above and 5 below. A
        // title of 40 px makes a row of 50, while one of 20 gives 30 and stays at 38.
        button_->setMinimumHeight(std::max(38, needed));
    }
    if (watched == button_ && expanded_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        light(open_ || event->type() == QEvent::Enter);
    // Collapsed, the pointer alone drives the flyout: entering shows it, leaving only starts the
    // delay so that the pointer can travel to the panel.
    if (watched == button_ && !expanded_) {
        if (event->type() == QEvent::Enter) showFlyout();
        if (event->type() == QEvent::Leave) scheduleDismiss();
    }
    // The events are only observed. They still go on to the button, which needs them for its own
    // hover state.
    return QWidget::eventFilter(watched, event);
}

void CategoryFlyout::showFlyout() {
    // Cancelled before the check for an open panel, so returning to the button keeps the panel
    // that is already there.
    cancelDismiss();
    if (panel_) return;
    QWidget* win = window();
    if (!win || !button_->isVisible()) return;
    // The panel is placed in the window's coordinates, 4 px to the right of the button and level
    // with its top.
    const QPoint at = button_->mapTo(win, QPoint(0, 0));
    // The panel shares the button's timer: entering it cancels the dismissal and leaving it starts
    // a new one. The flyout thus stays open while the pointer is on either.
    panel_ = new FlyoutPanel(
        category_, QPoint(at.x() + button_->width() + 4, at.y()), [this](const ModuleItem& item) { choose(item); },
        [this] { cancelDismiss(); }, [this] { scheduleDismiss(); }, win);
}

// Each call drops the previous timer, so at most one is pending and the delay counts from the last
// time the pointer left.
void CategoryFlyout::scheduleDismiss() {
    cancelDismiss();
    dismissPending_ = true;
    dismissTimer_ = Clock::instance().startTimer(std::chrono::milliseconds(kDismissDelayMs), false, [this] {
        dismissPending_ = false;
        hideFlyout();
    });
}

void CategoryFlyout::cancelDismiss() {
    dismissPending_ = false;
    dismissTimer_.reset();
}

// Can run from a click on one of the panel's own rows, so the panel is hidden now and deleted
// later, after that click is handled. Clearing panel_ lets the next hover build a new one.
void CategoryFlyout::hideFlyout() {
    cancelDismiss();
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
}

// item lives in the clicked row's handler. It is still valid after hideFlyout(), which only
// schedules the deletion of the panel.
void CategoryFlyout::choose(const ModuleItem& item) {
    hideFlyout();
    // The shell rebuilds the side bar (and this category) on navigation: copy first.
    const auto navigate = navigate_;
    if (navigate) navigate(item.screenId, sidebarText(item.title));
}

// --- side bar -------------------------------------------------------------------------

ErpSidebar::ErpSidebar(QWidget* parent) : QWidget(parent) {
    // Starts empty: the content comes with the first setInputs(), and until then resizeEvent()
    // builds nothing.
    setObjectName(QStringLiteral("erpSidebar"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
}

void ErpSidebar::setInputs(SidebarInputs inputs) {
    // Compares only what changes the display. Functions cannot be compared, but whether
    // onAnalytics is set decides if its entry exists, so that much counts.
    const bool same = built_ && inputs.expanded == inputs_.expanded && inputs.companyName == inputs_.companyName &&
                      inputs.quickAccessItems == inputs_.quickAccessItems && inputs.categories == inputs_.categories &&
                      inputs.showUsers == inputs_.showUsers && inputs.showAudit == inputs_.showAudit &&
                      bool(inputs.onAnalytics) == bool(inputs_.onAnalytics);
    // Stored even when nothing visible changed, because the navigation, home, toggle and settings
    // handlers look up their callback here at the moment of the click.
    inputs_ = std::move(inputs);
    if (!same) rebuild();
}

// Finds a category by its displayed title, null when there is none. The pointer is good only until
// the next rebuild, which replaces all category widgets.
CategoryFlyout* ErpSidebar::category(const std::string& title) const {
    for (auto* c : categoryWidgets_)
        if (c->property("categoryTitle").toString() == sidebarText(title)) return c;
    return nullptr;
}

void ErpSidebar::resizeEvent(QResizeEvent* event) {
    // A rebuild happens only when the width crosses 80 px, not on each animation step: going from
    // 70 to 78 keeps the body, 78 to 90 replaces it.
    QWidget::resizeEvent(event);
    // The header and items follow the width as the shell animates it.
    if (built_ && (width() > 80) != wide_) rebuild();
}

void ErpSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(ShellPalette::sidebarTop));
    g.setColorAt(1, QColor(ShellPalette::sidebarBottom));
    p.fillRect(rect(), g);
}

QWidget* ErpSidebar::sectionLabel(const QString& text) {
    // While the width is animated, the expanded flag can be ahead of it. A text label needs both;
    // otherwise a thin line separates the sections.
    if (!wide_ || !inputs_.expanded) {
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("sidebarDivider"));
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1; margin: 0 14px;").arg(sidebarRgba(0xFFFFFFFF, 0.14)));
        return line;
    }
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("sectionLabel"));
    label->setFont(AppTheme::textFont(10, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: %1; padding: 4px 14px; letter-spacing: 1px;").arg(sidebarRgba(0xFFFFFFFF, 0.7)));
    return label;
}

QWidget* ErpSidebar::navItem(const char* objectName, const char* icon, const QString& label,
                             std::function<void()> action) {
    // Icon and label need the expanded flag and enough width, as for the section labels. In any
    // other state the label moves to the tooltip.
    const bool wide = inputs_.expanded && wide_;
    auto* b = sideButton(wide ? label : QString(), icon, !wide, nullptr);
    b->setObjectName(QString::fromLatin1(objectName));
    if (!wide) b->setToolTip(label);
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

QWidget* ErpSidebar::quickItem(const ModuleItem& item) {
    // Quick items go by the width alone, unlike the entries made by navItem().
    auto* b = sideButton(wide_ ? sidebarText(item.title) : QString(), item.icon, !wide_, nullptr);
    b->setObjectName(QStringLiteral("quickAccessItem"));
    b->setProperty("moduleCode", sidebarText(item.moduleCode));
    b->setIcon(AppTheme::icon(item.icon, QColor(Qt::white), 18));
    if (!wide_) b->setToolTip(sidebarText(item.title));
    connect(b, &QPushButton::clicked, this, [this, item] {
        // Copied before the call: navigating can bring new inputs, which would replace the stored
        // function while it runs. The other handlers that read inputs_ do the same.
        const auto navigate = inputs_.onNavigate;
        if (navigate) navigate(item.screenId, sidebarText(item.title));
    });
    return b;
}

QWidget* ErpSidebar::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("sidebarHeader"));
    auto logo = [this](int size) {
        auto* b = new QPushButton;
        b->setObjectName(QStringLiteral("sidebarLogo"));
        b->setToolTip(QStringLiteral("Accueil"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(size, size);
        // Both sizes derive from the button's, in integers: 36 gives an icon of 21 px and a radius
        // of 9, 30 gives 18 and 7.
        b->setIcon(AppTheme::icon("business", QColor(ShellPalette::sidebarTop), size * 3 / 5));
        b->setIconSize({size * 3 / 5, size * 3 / 5});
        b->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; border-radius: %1px; }")
                             .arg(size / 4));
        connect(b, &QPushButton::clicked, this, [this] {
            const auto home = inputs_.onHome;
            if (home) home();
        });
        return b;
    };
    auto* toggle = new QPushButton;
    toggle->setObjectName(QStringLiteral("toggleBtn"));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setFlat(true);
    toggle->setFixedSize(28, 28);
    // Tooltip and arrow follow the expanded flag, while the arrangement further down follows the
    // width, so the two can differ briefly during the animation.
    toggle->setToolTip(inputs_.expanded ? QStringLiteral("Réduire") : QStringLiteral("Agrandir"));
    toggle->setIcon(AppTheme::icon(inputs_.expanded ? "keyboard_double_arrow_left" : "keyboard_double_arrow_right",
                                   QColor(ShellPalette::sidebarText), 18));
    toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; background: transparent; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(sidebarRgba(0xFFFFFFFF, 0.12)));
    connect(toggle, &QPushButton::clicked, this, [this] {
        const auto onToggle = inputs_.onToggle;
        if (onToggle) onToggle();
    });
    // Wide, the header is one row of logo, names and toggle. Narrow, the toggle stands above a
    // smaller logo and the names are left out.
    if (wide_) {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(12, 16, 8, 12);
        row->addWidget(logo(36));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = new QLabel(QStringLiteral("TavrinERP"));
        title->setFont(AppTheme::textFont(16, QFont::Bold));
        title->setStyleSheet(QStringLiteral("color: white;"));
        auto* company = new QLabel;
        company->setObjectName(QStringLiteral("sidebarCompany"));
        company->setFont(AppTheme::textFont(11));
        company->setStyleSheet(QStringLiteral("color: %1;").arg(sidebarHex(ShellPalette::sidebarText)));
        // Cut to 120 px as measured with the label's own font, which is why the font is set first.
        company->setText(QFontMetrics(company->font()).elidedText(inputs_.companyName, Qt::ElideRight, 120));
        texts->addWidget(title);
        texts->addWidget(company);
        row->addLayout(texts, 1);
        row->addWidget(toggle);
    } else {
        auto* col = new QVBoxLayout(header);
        col->setContentsMargins(0, 12, 0, 10);
        col->setSpacing(8);
        col->addWidget(toggle, 0, Qt::AlignHCenter);
        col->addWidget(logo(30), 0, Qt::AlignHCenter);
    }
    return header;
}

void ErpSidebar::rebuild() {
    built_ = true;
    // Remembers which side of 80 px this body is made for; resizeEvent() compares the current
    // width with it.
    wide_ = width() > 80;
    // These pointers lead into the old body, so they are dropped before it is given up for
    // deletion.
    categoryWidgets_.clear();
    if (body_) {
        // A rebuild can start from a click inside this body, so it may not be deleted yet. Hidden,
        // it takes no space in the layout beside the new one.
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);
    col->addWidget(buildHeader());

    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }") +
                          thinScrollBarCss(QColor(255, 255, 255, 70)));
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(8, 4, 8, 4);
    list->setSpacing(2);
    // The entry is offered only when there is something to call.
    if (inputs_.onAnalytics)
        list->addWidget(navItem("navAnalytiques", "bar_chart", QStringLiteral("Analytiques"), inputs_.onAnalytics));
    list->addSpacing(8);
    list->addWidget(sectionLabel(QStringLiteral("ACCÈS RAPIDES")));
    for (const auto& item : inputs_.quickAccessItems) list->addWidget(quickItem(item));
    list->addSpacing(8);
    list->addWidget(sectionLabel(QStringLiteral("MODULES")));
    for (const auto& category : inputs_.categories) {
        const std::string title = category.title;
        // A title met for the first time gets a new entry set to false and so starts closed. Known
        // titles reopen as the user left them, because openCategories_ outlives the widgets.
        auto* c = new CategoryFlyout(
            category, inputs_.expanded, openCategories_[title],
            [this, title](bool open) { openCategories_[title] = open; },
            [this](const std::string& screenId, const QString& t) {
                const auto navigate = inputs_.onNavigate;
                if (navigate) navigate(screenId, t);
            },
            content);
        categoryWidgets_.push_back(c);
        list->addWidget(c);
    }
    // Categories gone from the list forget their open state.
    for (auto it = openCategories_.begin(); it != openCategories_.end();) {
        // Goes by title, so a renamed category counts as gone. erase() returns the following
        // position, which keeps the loop valid while entries are removed.
        const bool present = std::ranges::any_of(inputs_.categories, [&](const auto& c) { return c.title == it->first; });
        it = present ? std::next(it) : openCategories_.erase(it);
    }
    list->addStretch();
    scroll->setWidget(content);
    // The scroll area takes all spare height, so a long list of modules scrolls while the entries
    // below it stay in place.
    col->addWidget(scroll, 1);

    auto* line = new QFrame(body_);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; margin: 0 12px;").arg(sidebarRgba(0xFFFFFFFF, 0.14)));
    col->addWidget(line);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(8, 6, 8, 0);
    bottom->setSpacing(2);
    // Users and audit depend on their flags and open a screen by its identifier. Settings is
    // always listed and has a callback of its own.
    if (inputs_.showUsers)
        bottom->addWidget(navItem("navUtilisateurs", "admin_panel_settings", QStringLiteral("Utilisateurs"), [this] {
            const auto navigate = inputs_.onNavigate;
            if (navigate) navigate("UsersManagementScreen", QStringLiteral("Utilisateurs"));
        }));
    if (inputs_.showAudit)
        bottom->addWidget(navItem("navAudit", "history", QStringLiteral("Journal d'audit"), [this] {
            const auto navigate = inputs_.onNavigate;
            if (navigate) navigate("AuditLogScreen", QStringLiteral("Journal d'audit"));
        }));
    bottom->addWidget(navItem("navParametres", "settings", QStringLiteral("Paramètres"), [this] {
        const auto settings = inputs_.onSettings;
        if (settings) settings();
    }));
    col->addLayout(bottom);
    layout()->addWidget(body_);
    // A widget created under a parent that is already visible stays hidden until it is shown, so
    // the new body asks for it itself.
    body_->show();
    followParentsUpdates();
}

// A side bar hidden behind the dashboard home gets its pending resize (and
// so a rebuild) while the toolkit draws the window with the hidden part's
// updates switched off, and it leaves them off: the entries were laid out
// but never painted, an empty rail once the side bar shows. Its parent's
// state is the one to follow, after a rebuild and whenever it shows.
void ErpSidebar::followParentsUpdates() {
    // Only ever switches updates on, and only when the parent has them on, so a deliberate pause
    // of the parent is respected. Without a parent nothing changes.
    if (parentWidget() && parentWidget()->updatesEnabled() && !updatesEnabled()) setUpdatesEnabled(true);
}

void ErpSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Covers a bar that was rebuilt while hidden: at that time the parent's updates may still have
    // been off, so the call in rebuild() could not help.
    followParentsUpdates();
}

}  // namespace tavrin::home
