#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace tavrin {
class SyncedImageWidget;
}

namespace tavrin::home {

// The round picture of a user: the staff photo when it can be shown, the
// initials in white on the primary colour otherwise.
class ErpAvatar : public QWidget {
public:
    ErpAvatar(std::optional<std::string> avatar, QString initials, int size = 28, QWidget* parent = nullptr);

    void setAvatar(std::optional<std::string> avatar, QString initials);

    const QString& initials() const { return initials_; }
    // The photo's view; it shows its own placeholder (the initials) while
    // the photo is missing, loading or unreadable.
    SyncedImageWidget* photo() const { return photo_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeInitials(QWidget* parent) const;

    QString initials_;
    int size_;
    SyncedImageWidget* photo_ = nullptr;
};

}  // namespace tavrin::home
