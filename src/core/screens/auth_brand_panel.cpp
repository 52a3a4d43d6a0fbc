/*
 * Paints a branded panel in a wide or a compact form and switches between them in place. The
 * constructor creates the labels once, and applyForm then sets everything that depends on the form
 * or the logo size, both at the start and after setCompact. The layout centres the tile and texts,
 * while the version label stays outside it and is placed by resizeEvent. Painting reads the tile's
 * laid-out geometry, so the shadow follows it.
 */
#include "core/screens/auth_brand_panel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/pattern_painter.h"
#include "platform/build_info.h"

namespace tavrin {

AuthBrandPanel::AuthBrandPanel(int logoSize, bool compact, QString subtitle, QWidget* parent)
    : QWidget(parent), logoSize_(logoSize), compact_(compact) {
    setObjectName(QStringLiteral("authBrandPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    tile_ = new QLabel(AppTheme::iconText("business"), this);
    tile_->setObjectName(QStringLiteral("brandLogoTile"));
    tile_->setAlignment(Qt::AlignCenter);
    layout->addWidget(tile_, 0, Qt::AlignHCenter);
    gap_ = new QSpacerItem(0, 32, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(gap_);
    name_ = new QLabel(QStringLiteral("TavrinERP"), this);
    name_->setObjectName(QStringLiteral("brandName"));
    name_->setAlignment(Qt::AlignCenter);
    layout->addWidget(name_, 0, Qt::AlignHCenter);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("brandSubtitle"));
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setFont(AppTheme::textFont(16));
    // Alpha runs to 255, so 204 is 80% white; the version's 153 is 60%.
    subtitle_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,204); background: transparent;"));
    layout->addWidget(subtitle_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    version_ = new QLabel(QString::fromLatin1(applicationVersion()), this);
    version_->setObjectName(QStringLiteral("brandVersion"));
    version_->setFont(AppTheme::textFont(12));
    version_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153); background: transparent;"));
    // Must come last, since it touches every label and the gap created above.
    applyForm();
}

void AuthBrandPanel::setCompact(bool compact, int logoSize) {
    if (compact == compact_ && logoSize == logoSize_) return;
    compact_ = compact;
    logoSize_ = logoSize;
    applyForm();
}

void AuthBrandPanel::applyForm() {
    tile_->setFixedSize(logoSize_, logoSize_);
    // Sizes follow the tile: a logoSize_ of 100 gives a 50 pixel icon and a corner radius of 20.
    tile_->setFont(AppTheme::iconFont(logoSize_ / 2));
    tile_->setStyleSheet(QStringLiteral("font-family: \"%1\"; ").arg(AppTheme::iconFontFamily()) + QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                             .arg(QColor(AppTheme::surface).name(), QColor(AppTheme::primary).name())
                             .arg(logoSize_ / 5));
    QFont nameFont = AppTheme::textFont(compact_ ? 26 : 36, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    name_->setFont(nameFont);
    name_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    layout()->setSpacing(0);
    layout()->setContentsMargins(0, 0, 0, 0);
    // The gap between the tile and the name.
    gap_->changeSize(0, compact_ ? 16 : 32, QSizePolicy::Minimum, QSizePolicy::Fixed);
    name_->setContentsMargins(0, 0, 0, compact_ ? 0 : 8);
    // A spacer's changeSize does not make the layout recompute by itself; without this the old gap
    // could remain.
    layout()->invalidate();
    subtitle_->setVisible(!compact_);
    version_->setVisible(!compact_);
    if (compact_) {
        setFixedHeight(kCompactHeight);
    } else {
        // setFixedHeight pinned both the minimum and the maximum, so both must be released for the
        // wide form to stretch again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    update();
}

void AuthBrandPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout sizes this label, so it takes its text's size first; its height then sets the
    // position. In a panel 600 high, a label of 16 lands at y = 560.
    version_->adjustSize();
    version_->move(24, height() - 24 - version_->height());
}

void AuthBrandPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    const QColor primary(AppTheme::primary);
    gradient.setColorAt(0, primary.lighter(115));
    gradient.setColorAt(1, primary.darker(135));
    p.fillRect(rect(), gradient);
    PatternPainter::paint(p, QSizeF(size()));
    // The tile's soft shadow.
    const QRect tile = tile_->geometry();
    // Six faint layers, each a pixel larger all round and moved 4 down, add up to a soft edge. The
    // last reaches 2 pixels above the tile and 10 below. Where all six overlap, the black is about
    // 21%. The tile is a child widget, so it is drawn over them.
    for (int i = 1; i <= 6; ++i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(tile).adjusted(-i, -i + 4, i, i + 4), logoSize_ / 5.0 + i, logoSize_ / 5.0 + i);
        p.fillPath(path, QColor(0, 0, 0, 10));
    }
}

}  // namespace tavrin
