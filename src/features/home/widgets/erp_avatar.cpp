/*
 * Shows a user's photo in a circle, with the initials as its placeholder. The gradient disc is
 * painted by the avatar itself, underneath the photo widget, which calls back makeInitials() for
 * its placeholder.
 */
#include "features/home/widgets/erp_avatar.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

#include "core/theme/app_theme.h"
#include "core/widgets/synced_image_widget.h"

namespace tavrin::home {

ErpAvatar::ErpAvatar(std::optional<std::string> avatar, QString initials, int size, QWidget* parent)
    : QWidget(parent), initials_(std::move(initials)), size_(size) {
    setFixedSize(size_, size_);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    photo_ = new SyncedImageWidget(this);
    photo_->setCategory("personnel");
    photo_->setImageSize(size_, size_);
    photo_->setFit(SyncedImageWidget::Fit::cover);
    // Half the side as radius turns the square photo into a circle.
    photo_->setBorderRadius(size_ / 2.0);
    photo_->setPlaceholder([this](QWidget* host) { return makeInitials(host); });
    photo_->setImage(std::move(avatar));
    layout->addWidget(photo_);
}

void ErpAvatar::setAvatar(std::optional<std::string> avatar, QString initials) {
    // Compared before the move below overwrites the old value. A placeholder label holds a copy of
    // the text, so new initials need the placeholder set again.
    const bool initialsChanged = initials != initials_;
    initials_ = std::move(initials);
    if (initialsChanged) photo_->setPlaceholder([this](QWidget* host) { return makeInitials(host); });
    photo_->setImage(std::move(avatar));
}

QWidget* ErpAvatar::makeInitials(QWidget* parent) const {
    auto* label = new QLabel(initials_, parent);
    label->setObjectName(QStringLiteral("erpAvatarInitials"));
    label->setAlignment(Qt::AlignCenter);
    // The font is two fifths of the side, at least 8: a side of 28 gives 11, while 16 would give 6
    // and is raised to 8.
    label->setFont(AppTheme::textFont(qMax(8, size_ * 2 / 5), QFont::ExtraBold));
    // The transparent background lets the painted disc show behind the letters.
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

void ErpAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), height());
    const QColor primary = QColor::fromRgba(AppTheme::primary);
    gradient.setColorAt(0, primary.lighter(125));
    gradient.setColorAt(1, primary);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, gradient);
}

}  // namespace tavrin::home
