/*
 * Shows a member's photo through a SyncedImageWidget and gives it a factory that draws the
 * initials when there is no image to show. The constructor settles the colours and the size first,
 * because the factory reads them from the stored options each time it runs.
 */
#include "features/personnel/widgets/personnel_avatar.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "core/theme/app_theme.h"
#include "core/widgets/synced_image_widget.h"
#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

namespace {

// The first character of a UTF-8 text, whole ("É" is two bytes).
QString persAvFirstChar(const std::string& s) {
    const QString q = QString::fromStdString(s);
    if (q.isEmpty()) return {};
    // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji, takes
    // two; cutting after the first would leave half a character.
    return q.at(0).isHighSurrogate() && q.size() > 1 ? q.left(2) : q.left(1);
}

}  // namespace

QString PersonnelAvatar::initials(const std::optional<Personnel>& personnel) {
    if (!personnel) return QStringLiteral("?");
    // "Ana" and "Durand" give "AD"; an empty first name gives "D".
    const QString t = persAvFirstChar(personnel->prenom) + persAvFirstChar(personnel->nom);
    return t.isEmpty() ? QStringLiteral("?") : t;
}

PersonnelAvatar::PersonnelAvatar(std::optional<Personnel> personnel, Options options, QWidget* parent)
    : QWidget(parent), personnel_(std::move(personnel)), options_(options) {
    setObjectName(QStringLiteral("personnelAvatar"));
    // Both colours are filled in here because makePlaceholder dereferences them without a check.
    if (!options_.backgroundColor) {
        QColor c = QColor::fromRgba(palette::accent);
        c.setAlphaF(0.10f);
        options_.backgroundColor = c;
    }
    if (!options_.textColor) options_.textColor = QColor::fromRgba(palette::accent);
    // The size is a radius: 28 gives a side of 56 pixels.
    const int side = static_cast<int>(std::lround(2 * options_.size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    photo_ = new SyncedImageWidget(this);
    photo_->setCategory("personnel");
    photo_->setImageSize(side, side);
    photo_->setFit(SyncedImageWidget::Fit::cover);
    photo_->setBorderRadius(options_.square ? 4.0 : options_.size);
    // Set before the image, so the widget already has its fallback when the member has no photo.
    photo_->setPlaceholder([this](QWidget* host) { return makePlaceholder(host); });
    photo_->setImage(personnel_ ? personnel_->avatar : std::nullopt);
    layout->addWidget(photo_);
}

QWidget* PersonnelAvatar::makePlaceholder(QWidget* parent) const {
    auto* label = new QLabel(initialsText(), parent);
    label->setObjectName(QStringLiteral("personnelAvatarInitials"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = AppTheme::textFont(10, QFont::Bold);
    // Qt needs a pixel size above zero, hence the floor of 1. A size of 20 gives 14 pixels, and 28
    // gives 19.6, rounded to 20.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontPixelSize()))));
    label->setFont(f);
    const int radius = options_.square ? 4 : static_cast<int>(std::lround(options_.size));
    // HexArgb keeps the alpha, without which the 10 % tint would turn into the solid accent.
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                             .arg(options_.textColor->name(QColor::HexArgb),
                                  options_.backgroundColor->name(QColor::HexArgb))
                             .arg(radius));
    return label;
}

}  // namespace tavrin::personnel
