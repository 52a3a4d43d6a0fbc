/*
 * Filters the module's catalogue against the granted keys once, in the constructor, then builds
 * the head and a two-column grid of tiles from that one list, so the badge and the tiles cannot
 * disagree. The widget keeps the count but neither the module nor the keys, so other grants need a
 * new card. The card's surface is drawn in paintEvent, behind the child widgets.
 */
#include "features/users/widgets/permission_cards.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/users/screens/screen_text.h"
#include "features/users/widgets/admin_list_scaffold.h"

namespace tavrin::users {

ModulePermissionCard::ModulePermissionCard(const AppModule& module, const std::vector<std::string>& granted, QWidget* parent)
    : QWidget(parent) {
    setObjectName(qs("module:" + module.code));
    const QColor color = QColor::fromRgba(module.colorValue);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    // The loop runs over the catalogue and not over the granted keys, so a key granted twice still
    // gives one tile: a catalogue of a, b, c with b, a, a granted shows a, b and counts 2.
    std::vector<ModuleFeature> shown;
    for (const auto& f : AppModule::getFeaturesForModule(module.code))
        if (std::find(granted.begin(), granted.end(), f.key) != granted.end()) shown.push_back(f);
    shown_ = static_cast<int>(shown.size());

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(iconLabel(module.icon.empty() ? "apps" : module.icon.c_str(), color, 24), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(textLabel(qs(module.name), 14, QFont::Bold, QColor(AppTheme::onSurface)));
    auto* d = textLabel(qs(module.description), 11, QFont::Normal, QColor(AppTheme::mutedText));
    d->setWordWrap(true);
    texts->addWidget(d);
    head->addLayout(texts, 1);
    auto* badge = new LumoBadge(QString::number(shown_) + plural(shown_, " permission"), {.color = color});
    badge->setObjectName("permissionCount");
    head->addWidget(badge, 0, Qt::AlignTop);
    v->addLayout(head);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int i = 0;
    for (const auto& f : shown) {
        auto* tile = new QWidget;
        tile->setObjectName("featureTile");
        tile->setAttribute(Qt::WA_StyledBackground);
        QColor tint = color;
        tint.setAlphaF(0.06);
        // HexArgb keeps the 6 % alpha in the colour's text; the default format of name() would
        // drop it and give a full-strength tile.
        tile->setStyleSheet(QString("#featureTile { background: %1; border-radius: 8px; }").arg(tint.name(QColor::HexArgb)));
        auto* t = new QHBoxLayout(tile);
        t->setContentsMargins(8, 6, 8, 6);
        t->setSpacing(8);
        t->addWidget(iconLabel(f.icon.empty() ? "check_circle" : f.icon.c_str(), color, 18), 0, Qt::AlignTop);
        auto* tv = new QVBoxLayout;
        tv->setSpacing(0);
        tv->addWidget(textLabel(qs(f.label), 12, QFont::DemiBold, QColor(AppTheme::onSurface)));
        auto* fd = textLabel(qs(f.description), 10, QFont::Normal, QColor(AppTheme::mutedText));
        fd->setWordWrap(true);
        tv->addWidget(fd);
        t->addLayout(tv, 1);
        // Fills row by row: the third tile (i = 2) lands in row 1, column 0.
        grid->addWidget(tile, i / 2, i % 2);
        ++i;
    }
    v->addLayout(grid);
}

void ModulePermissionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppTheme::cardBorder), 1));
    p.setBrush(QColor(0xFFFAFBFC));
    // The half-pixel inset keeps the 1 px pen, which is centred on the outline, inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace tavrin::users
