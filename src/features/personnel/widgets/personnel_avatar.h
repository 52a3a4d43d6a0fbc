#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/personnel/models/personnel.h"

namespace tavrin {
class SyncedImageWidget;
}

namespace tavrin::personnel {

// A staff member's photo, or the initials on a tint when there is none (or it
// does not resolve): a circle of radius `size`, or a square of side 2 × size
// with corners rounded by 4.
class PersonnelAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double size = 20;
        std::optional<QColor> backgroundColor{};  // the accent at 10 % when absent
        std::optional<QColor> textColor{};        // the accent when absent
        bool square = false;
    };

    explicit PersonnelAvatar(std::optional<Personnel> personnel, Options options, QWidget* parent = nullptr);

    // The first character of the first and of the last name, as stored; "?"
    // without a member. A missing name gives no character of its own, and
    // both missing give "?".
    static QString initials(const std::optional<Personnel>& personnel);
    QString initialsText() const { return initials(personnel_); }
    double fontPixelSize() const { return options_.size * 0.7; }
    SyncedImageWidget* photo() const { return photo_; }

private:
    QWidget* makePlaceholder(QWidget* parent) const;

    std::optional<Personnel> personnel_;
    Options options_;
    SyncedImageWidget* photo_;
};

}  // namespace tavrin::personnel
