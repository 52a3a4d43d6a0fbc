#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

namespace tavrin {
// What a LumoBadge takes from its caller; every field is optional.
struct LumoBadgeOptions {
    std::optional<QColor> color{};  // the accent when absent
    std::string icon{};
};

// A small tinted label: the colour at 12 % behind the text and icon drawn in
// the colour itself.
class LumoBadge : public QWidget {
    Q_OBJECT
public:
    using Options = LumoBadgeOptions;

    explicit LumoBadge(const QString& label, Options options = {}, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QColor color_;
    std::string icon_;
};

}  // namespace tavrin
