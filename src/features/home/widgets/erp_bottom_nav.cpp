/*
 * Draws the bottom navigation bar, with one button per entry of a fixed list. The constructor
 * builds the buttons in list order, and the rest of the code pairs entry and button by index. A
 * tap only calls back; the highlight moves when setCurrentCode() is called, which restyles every
 * button.
 */
#include "features/home/widgets/erp_bottom_nav.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/home/widgets/shell_style.h"

namespace tavrin::home {

const std::vector<BottomNavItem>& ErpBottomNav::items() {
    // Built once and kept for the whole run, so references to its entries, such as the one
    // selected() returns, stay valid.
    static const std::vector<BottomNavItem> all = {
        {"home", QStringLiteral("Accueil"), "home_outlined", "home"},
        {"pos", QStringLiteral("Ventes"), "point_of_sale_outlined", "point_of_sale"},
        {"stocks", QStringLiteral("Stocks"), "inventory_2_outlined", "inventory_2"},
        {"crm_clients", QStringLiteral("Clients"), "people_outline", "people"},
        {"menu", QStringLiteral("Menu"), "grid_view_outlined", "grid_view"},
    };
    return all;
}

ErpBottomNav::ErpBottomNav(std::function<void(const BottomNavItem&)> onTap, std::function<void()> onMenu,
                           QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), onMenu_(std::move(onMenu)) {
    setObjectName(QStringLiteral("erpBottomNav"));
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    for (const auto& item : items()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("bottomNav_") + QString::fromStdString(item.code));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* col = new QVBoxLayout(b);
        col->setContentsMargins(0, 4, 0, 4);
        col->setSpacing(2);
        auto* icon = new QLabel(b);
        icon->setObjectName(QStringLiteral("navIcon"));
        icon->setAlignment(Qt::AlignCenter);
        icon->setFont(AppTheme::iconFont(22));
        auto* label = new QLabel(item.label, b);
        label->setObjectName(QStringLiteral("navLabel"));
        label->setAlignment(Qt::AlignCenter);
        // The labels cover the button, so they let mouse events through; otherwise they could keep
        // clicks and hover from reaching it.
        for (auto* l : {icon, label}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(icon);
        col->addWidget(label);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(b, &QPushButton::clicked, this, [this, item] {
            // The menu entry is not a destination: it goes to its own callback, and onTap_ never
            // receives it.
            if (item.code == "menu") {
                if (onMenu_) onMenu_();
            } else if (onTap_) {
                // Run from a local copy, so the function stays alive until it returns even if it
                // causes this bar to be destroyed.
                const auto tap = onTap_;
                tap(item);
            }
        });
        buttons_.push_back(b);
        row->addWidget(b);
    }
    // Has to come after the loop, since restyle() expects a button for each entry; it also gives
    // the icons their first glyph.
    restyle();
}

void ErpBottomNav::setCurrentCode(const std::string& code) {
    currentCode_ = code;
    restyle();
}

// Falls back to the first entry when the current code matches none: a page with a code such as
// "invoices" leaves "home" highlighted.
const BottomNavItem& ErpBottomNav::selected() const {
    for (const auto& item : items())
        if (item.code == currentCode_) return item;
    return items().front();
}

// Returns null for a code that is not in the list, so callers have to check.
QWidget* ErpBottomNav::button(const std::string& code) const {
    const auto& all = items();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].code == code) return buttons_[i];
    return nullptr;
}

void ErpBottomNav::restyle() {
    const std::string chosen = selected().code;
    const auto& all = items();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool on = all[i].code == chosen;
        // The labels are found by the object names set in the constructor; the result is used
        // without a null test, so the names must stay the same in both places.
        auto* icon = buttons_[i]->findChild<QLabel*>(QStringLiteral("navIcon"));
        auto* label = buttons_[i]->findChild<QLabel*>(QStringLiteral("navLabel"));
        icon->setText(AppTheme::iconText(on ? all[i].selectedIcon : all[i].icon));
        const QString colour = on ? QStringLiteral("white") : QStringLiteral("rgba(255,255,255,0.5)");
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(colour) + glyphCss(22));
        label->setFont(AppTheme::textFont(11, on ? QFont::Bold : QFont::Normal));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        // Records the state as a dynamic property, readable from outside without inspecting
        // colours or fonts.
        buttons_[i]->setProperty("selected", on);
    }
}

void ErpBottomNav::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(AppTheme::primary));
}

}  // namespace tavrin::home
