/*
 * Paints and fills the dashboard's top bar: logo and titles, a scrolling row of tabs, the settings
 * button, the bell and the user chip. setInputs() is the entry point; it stores the inputs and
 * rebuilds the whole content from them, so nothing is updated in place. A tab with modules opens a
 * floating panel on hover, and two flags, one for the pointer over the tab and one for the panel,
 * decide when it closes. Choosing a module closes the panel first and then calls the openModule
 * callback given in the inputs.
 */
#include "features/home/widgets/dashboard_topbar.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/widgets/synced_image_widget.h"
#include "features/home/widgets/erp_avatar.h"
#include "features/home/widgets/home_cards.h"
#include "features/notifications/widgets/notification_bell.h"
#include "features/notifications/widgets/notification_palette.h"
#include "platform/clock.h"

namespace tavrin::home {

namespace {

const QColor tbBrand(AppTheme::primary);
const QColor tbGrey(0x9C, 0xA3, 0xAF);
const QColor tbDark(0x11, 0x18, 0x27);

QLabel* tbLabel(const QString& text, int px, QFont::Weight w, QColor c, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(px, w));
    // HexArgb writes the colour as #AARRGGBB, so a translucent colour keeps its alpha in the style
    // sheet; the default name() would drop it.
    l->setStyleSheet(QString("color:%1;").arg(c.name(QColor::HexArgb)));
    return l;
}

// One module of a drop-down: icon tile, title and description.
class DropdownEntry : public QWidget {
public:
    DropdownEntry(const ModuleItem& m, bool last, std::function<void()> choose, QWidget* parent)
        : QWidget(parent), choose_(std::move(choose)) {
        setObjectName(QString::fromStdString("dropdownEntry_" + m.moduleCode));
        setCursor(Qt::PointingHandCursor);
        // WA_Hover makes Qt repaint the entry when the pointer enters or leaves, which
        // paintEvent() relies on to draw and remove its hover background.
        setAttribute(Qt::WA_Hover);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(iconTile(m.icon, argb(m.color), 32, this));
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(tbLabel(QString::fromStdString(m.title), 13, QFont::DemiBold, tbDark, this));
        if (!m.description.empty())
            text->addWidget(tbLabel(QString::fromStdString(m.description), 11, QFont::Normal, tbGrey, this));
        row->addLayout(text, 1);
        col->addLayout(row);
        // The last entry gets no line, so separators appear between entries only: three modules
        // give two lines.
        if (!last) {
            auto* div = new QFrame(this);
            div->setObjectName("divider");
            div->setFixedHeight(1);
            div->setStyleSheet("background:#F3F4F6;");
            col->addWidget(div);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) return;
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF9, 0xFA, 0xFB));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The icon and labels handle no clicks themselves, so Qt passes the release up to this
        // widget and the whole row acts as one target.
        if (e->button() == Qt::LeftButton && choose_) choose_();
    }

private:
    std::function<void()> choose_;
};

}  // namespace

// The tab's width is fixed here from the same measures paintEvent() draws with, so both must
// change together. For a label 60 px wide: 14 + 20 + 6 + 60 + 14 = 114, plus 30 for a count pill
// and 20 for the arrow, which makes 164.
DashTabItem::DashTabItem(DashTab tab, bool selected, std::vector<ModuleItem> modules,
                         std::function<void(const ModuleItem&)> open, QWidget* parent)
    : QWidget(parent), tab_(std::move(tab)), selected_(selected), modules_(std::move(modules)), open_(std::move(open)) {
    setObjectName(QString::fromStdString("tab_" + tab_.label));
    setFixedHeight(64);
    if (!modules_.empty()) setCursor(Qt::PointingHandCursor);
    // The selected tab is drawn in bold, which is wider, so it has to be measured with that weight
    // or its label would overrun the reserved space.
    const QFontMetrics fm(AppTheme::textFont(13, selected_ ? QFont::Bold : QFont::Medium));
    int w = 14 + 20 + 6 + fm.horizontalAdvance(QString::fromStdString(tab_.label)) + 14;
    if (tab_.count > 0) w += 30;
    if (!modules_.empty()) w += 20;
    setFixedWidth(w);
}

// The panel is a child of the window, not of the tab, so Qt would not delete it along with the
// tab; it has to be removed here.
DashTabItem::~DashTabItem() { hideDropdown(); }

// Draws from left to right, with x as the running position. With a 60 px label the icon starts at
// 14, the text at 40, the pill at 106 and the arrow at 136; without a count the arrow takes the
// pill's place at 106.
void DashTabItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = selected_ ? tbBrand : overTab_ ? QColor(0, 0x66, 0x99, 166) : tbGrey;
    int x = 14;
    p.setPen(c);
    p.setFont(AppTheme::iconFont(20));
    p.drawText(QRect(x, 0, 20, height()), Qt::AlignCenter, AppTheme::iconText(tab_.icon));
    x += 26;
    const QFont f = AppTheme::textFont(13, selected_ ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    const QString text = QString::fromStdString(tab_.label);
    const int tw = QFontMetrics(f).horizontalAdvance(text);
    p.drawText(QRect(x, 0, tw, height()), Qt::AlignVCenter, text);
    x += tw + 6;
    // A count of zero or less draws no pill, matching the constructor, which reserves the 30 px
    // (24 for the pill, 6 for the gap) under the same test.
    if (tab_.count > 0) {
        const QRectF pill(x, height() / 2.0 - 9, 24, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(selected_ ? QColor(0, 0x66, 0x99, 31) : QColor(0xF3, 0xF4, 0xF6));
        p.drawRoundedRect(pill, 9, 9);
        p.setPen(selected_ ? tbBrand : tbGrey);
        p.setFont(AppTheme::textFont(10, QFont::Bold));
        p.drawText(pill, Qt::AlignCenter, QString::number(tab_.count));
        x += 30;
    }
    if (!modules_.empty()) {
        p.setPen(c);
        p.setFont(AppTheme::iconFont(18));
        p.drawText(QRect(x, 0, 18, height()), Qt::AlignCenter, AppTheme::iconText("keyboard_arrow_down"));
    }
    if (selected_) p.fillRect(QRectF(0, height() - 2.5, width(), 2.5), tbBrand);
}

void DashTabItem::enterEvent(QEnterEvent*) {
    overTab_ = true;
    hideTimer_ = {};
    // A tab without modules never opens a panel, and one whose panel is still up, as when the
    // pointer comes back from it, keeps that panel instead of stacking a second.
    if (!modules_.empty() && !dropdown_) showDropdown();
    update();
}

void DashTabItem::leaveEvent(QEvent*) {
    overTab_ = false;
    // The panel is not closed at once: moving from the tab down to it also leaves the tab, and the
    // delay gives the pointer time to arrive there.
    scheduleHide();
    update();
}

// Follows the pointer over the panel, which is a separate widget whose enter and leave events do
// not reach the tab. The events are only observed: the base result is returned, so the panel still
// handles them.
bool DashTabItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dropdown_) {
        if (event->type() == QEvent::Enter) {
            overDropdown_ = true;
            hideTimer_ = {};
        } else if (event->type() == QEvent::Leave) {
            overDropdown_ = false;
            scheduleHide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds a new panel each time it is called, one entry per module. The caller must have checked
// that dropdown_ is null, since the pointer is overwritten at the end.
void DashTabItem::showDropdown() {
    // The panel floats over the page, in the window, 48 px below the tab's top.
    QWidget* host = window();
    auto* panel = new QFrame(host);
    panel->setObjectName("moduleDropdown");
    panel->setStyleSheet("#moduleDropdown { background: white; border: 1px solid #E5E7EB; border-radius: 12px; }");
    panel->setFixedWidth(280);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(1, 6, 1, 6);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The entries live in the window's panel, so their callbacks hold a guarded pointer to the tab
    // and a copy of the module rather than a reference into modules_.
    QPointer<DashTabItem> self(this);
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        const ModuleItem m = modules_[i];
        col->addWidget(new DropdownEntry(m, i + 1 == modules_.size(), [self, m] {
            if (self) self->choose(m);
        }, list));
    }
    scroll->setWidget(list);
    outer->addWidget(scroll);
    // The 14 px cover the 6 px margins above and below, with 2 px to spare. A list 150 px high
    // gives a 164 px panel; one of 500 px is capped at 400 and scrolls inside it.
    const int h = std::min(400, list->sizeHint().height() + 14);
    panel->setFixedHeight(h);
    // The tab is 64 px high, so a panel placed at 48 overlaps its last 16 px and the pointer
    // crosses no gap on the way down.
    panel->move(mapTo(host, QPoint(0, 48)));
    panel->installEventFilter(this);
    panel->show();
    panel->raise();
    dropdown_ = panel;
}

// Both flags are read when the timer fires, not when it is started, so a pointer that has moved
// onto the panel or back onto the tab in the meantime keeps the panel open.
void DashTabItem::scheduleHide() {
    QPointer<DashTabItem> self(this);
    hideTimer_ = Clock::instance().startTimer(std::chrono::milliseconds(150), false, [self] {
        if (!self) return;
        if (!self->overTab_ && !self->overDropdown_) self->hideDropdown();
    });
}

// Can be called at any time: with no panel it only resets the timer handle. Otherwise it leaves
// dropdown_ null and the panel flag false, ready for the next showDropdown().
void DashTabItem::hideDropdown() {
    hideTimer_ = {};
    if (!dropdown_) return;
    dropdown_->removeEventFilter(this);
    // Deletion is deferred because choose() gets here from the mouse handler of an entry inside
    // this very panel; deleting it at once would destroy the widget whose code is still running.
    dropdown_->deleteLater();
    dropdown_ = nullptr;
    // The filter is already removed, so no Leave event will clear this flag; left true, it would
    // stop the next panel from closing.
    overDropdown_ = false;
}

void DashTabItem::choose(const ModuleItem& item) {
    hideDropdown();
    if (open_) open_(item);
}

DashboardTopbar::DashboardTopbar(QWidget* parent) : QWidget(parent) {
    setObjectName("dashboardTopbar");
    setFixedHeight(64);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void DashboardTopbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE5, 0xE7, 0xEB));
}

// Repeats the labels of the menu that the gear button builds on click, under the same openUsers
// condition; a new menu entry has to be added in both places.
QStringList DashboardTopbar::settingsEntries() const {
    QStringList out{QString::fromUtf8("Paramètres")};
    if (in_.openUsers) out << "Utilisateurs";
    return out;
}

// Replaces the whole content on each call. Pointers obtained earlier from tabItems() must not be
// kept, since the tabs they refer to are deleted with the old content.
void DashboardTopbar::setInputs(DashboardTopbarInputs inputs) {
    in_ = std::move(inputs);
    // Deferred, because a callback started from a widget in the old content, such as a tab or the
    // logout button, may lead back here while that widget is still handling its event.
    if (content_) content_->deleteLater();
    tabs_.clear();
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(24, 0, 20, 0);
    row->setSpacing(0);

    // Captures nothing, so the same function can serve directly when there is no logo path and be
    // handed to the image widget as its placeholder.
    auto placeholder = [](QWidget* parent) -> QWidget* {
        auto* l = new QLabel(AppTheme::iconText("bar_chart_rounded"), parent);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(AppTheme::iconFont(22));
        l->setStyleSheet("color:white;border-radius:10px;"
                         "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #0EA5E9,stop:1 #006699);");
        return l;
    };
    if (in_.logoPath.isEmpty()) {
        QWidget* logo = placeholder(content_);
        logo->setObjectName("logoPlaceholder");
        logo->setFixedSize(38, 38);
        row->addWidget(logo);
    } else {
        auto* logo = new SyncedImageWidget(content_);
        logo->setObjectName("logo");
        logo->setCategory("logos");
        logo->setFit(SyncedImageWidget::Fit::cover);
        logo->setBorderRadius(10);
        logo->setPlaceholder(placeholder);
        logo->setImage(in_.logoPath.toStdString());
        logo->setFixedSize(38, 38);
        row->addWidget(logo);
    }
    row->addSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(tbLabel("TavrinERP", 16, QFont::Bold, tbBrand, content_));
    if (!in_.companyName.isEmpty()) {
        auto* company = tbLabel(in_.companyName, 11, QFont::Normal, tbGrey, content_);
        company->setObjectName("companyName");
        company->setMaximumWidth(180);
        titles->addWidget(company);
    }
    row->addLayout(titles);
    row->addSpacing(28);
    auto* sep = new QFrame(content_);
    sep->setFixedSize(1, 28);
    sep->setStyleSheet("background:#E5E7EB;");
    row->addWidget(sep);
    row->addSpacing(28);

    auto* tabScroll = new QScrollArea(content_);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tabs that do not fit scroll sideways (wheel or drag), without a bar in the way.
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setWidgetResizable(true);
    tabScroll->setFixedHeight(64);
    auto* tabRow = new QWidget(tabScroll);
    tabRow->setObjectName("tabRow");
    auto* tl = new QHBoxLayout(tabRow);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(4);
    for (const DashTab& t : in_.tabs) {
        // A label without a group gives a null pointer, hence an empty module list: the tab is
        // shown, but with no arrow, hand cursor or drop-down.
        const std::vector<ModuleItem>* group = findGroup(in_.grouped, t.label);
        auto* item = new DashTabItem(t, t.label == in_.selectedTab, group ? *group : std::vector<ModuleItem>{},
                                     in_.openModule, tabRow);
        tl->addWidget(item);
        tabs_.push_back(item);
    }
    tl->addStretch();
    tabScroll->setWidget(tabRow);
    // At 1280 px the categories may not all fit: arrows on both sides of the
    // row bring the others into view, shown only while some are out of it.
    const auto fleche = [&](const char* name, const char* icon, const QString& tip, int pas) {
        auto* b = new QToolButton(content_);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setFixedSize(28, 36);
        b->setIcon(AppTheme::icon(icon, tbGrey, 20));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        // Starts hidden; the scroll bar's signals reveal it once the row turns out wider than its
        // view.
        b->hide();
        QScrollBar* barre = tabScroll->horizontalScrollBar();
        // QScrollBar clamps the value to its range, so a full step near an end is harmless: with a
        // maximum of 300, two clicks to the right go to 240 and then 300, not 480.
        connect(b, &QToolButton::clicked, b, [barre, pas] { barre->setValue(barre->value() + pas); });
        return b;
    };
    auto* gauche = fleche("tabsLeft", "chevron_left", QString::fromUtf8("Catégories précédentes"), -240);
    auto* droite = fleche("tabsRight", "chevron_right", QString::fromUtf8("Catégories suivantes"), 240);
    QScrollBar* barre = tabScroll->horizontalScrollBar();
    // The bar's maximum is the width that does not fit: a 900 px row in a 700 px view gives 200.
    // Both arrows appear or vanish together, and the one with nothing left on its side is only
    // disabled, so the layout does not shift while scrolling.
    const auto montrer = [gauche, droite, barre] {
        gauche->setVisible(barre->maximum() > 0);
        droite->setVisible(barre->maximum() > 0);
        gauche->setEnabled(barre->value() > barre->minimum());
        droite->setEnabled(barre->value() < barre->maximum());
    };
    // The range changes when the bar is resized or filled, the value when it is scrolled; both
    // affect the arrows. Using the left arrow as context ends the connections when it is deleted.
    connect(barre, &QScrollBar::rangeChanged, gauche, montrer);
    connect(barre, &QScrollBar::valueChanged, gauche, montrer);
    row->addWidget(gauche);
    row->addWidget(tabScroll, 1);
    row->addWidget(droite);
    row->addSpacing(12);

    auto* gear = new QToolButton(content_);
    gear->setObjectName("settingsButton");
    gear->setToolTip(QString::fromUtf8("Paramètres"));
    gear->setFixedSize(36, 36);
    gear->setIcon(AppTheme::icon("settings_outlined", tbGrey, 20));
    gear->setAutoRaise(true);
    gear->setCursor(Qt::PointingHandCursor);
    // The callbacks are copied into the click handler, so it does not read in_, which a later
    // setInputs() replaces.
    auto settings = in_.openSettings;
    auto users = in_.openUsers;
    connect(gear, &QToolButton::clicked, gear, [gear, settings, users] {
        QMenu menu(gear);
        menu.addAction(AppTheme::icon("settings_outlined", tbGrey, 18), QString::fromUtf8("Paramètres"))->setData("params");
        if (users) menu.addAction(AppTheme::icon("manage_accounts", tbGrey, 18), "Utilisateurs")->setData("users");
        // The menu opens 42 px below the button's top, 6 px under its 36 px height. exec() blocks
        // until a choice is made and returns null when the menu is dismissed.
        QAction* chosen = menu.exec(gear->mapToGlobal(QPoint(0, 42)));
        if (!chosen) return;
        // The choice is recognised by the data attached to the action, not by its text, so labels
        // can change without touching this test.
        if (chosen->data() == "params" && settings) settings();
        if (chosen->data() == "users" && users) users();
    });
    row->addWidget(gear);
    row->addSpacing(8);
    // Without a user id there is no bell, and its spacing is left out too.
    if (in_.userId) {
        row->addWidget(notifications::notificationBellBox(*in_.userId, notifications::NotificationPalette::dashboardBell,
                                                          content_));
        row->addSpacing(8);
    }

    auto* chip = new QWidget(content_);
    chip->setObjectName("userChip");
    auto* cl = new QHBoxLayout(chip);
    cl->setContentsMargins(8, 0, 0, 0);
    cl->addWidget(new ErpAvatar(in_.avatar, in_.initials, 28, chip));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(tbLabel(in_.firstName, 13, QFont::Bold, tbDark, chip));
    if (!in_.groupName.isEmpty()) names->addWidget(tbLabel(in_.groupName, 10, QFont::Normal, tbGrey, chip));
    cl->addLayout(names);
    auto* out = new QToolButton(chip);
    out->setObjectName("logoutButton");
    out->setToolTip(QString::fromUtf8("Se déconnecter"));
    out->setFixedSize(28, 28);
    out->setAutoRaise(true);
    out->setIcon(AppTheme::icon("logout", tbGrey, 16));
    out->setStyleSheet("QToolButton:hover { background: rgba(220,38,38,26); border: 1px solid rgba(220,38,38,56);"
                       " border-radius: 8px; }");
    auto logout = in_.logout;
    connect(out, &QToolButton::clicked, out, [logout] {
        if (logout) logout();
    });
    cl->addWidget(out);
    row->addWidget(chip);
}

}  // namespace tavrin::home
