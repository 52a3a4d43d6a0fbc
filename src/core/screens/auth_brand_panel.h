#pragma once

#include <QWidget>

class QLabel;
class QSpacerItem;

namespace tavrin {

// The coloured half of the sign-in and password screens: the brand
// gradient with its faint discs, the application's logo tile and name; the
// wide form adds a subtitle line and the version in the bottom-left corner.
class AuthBrandPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactHeight = 200;

    // subtitle: the line under the name in the wide form (the sign-in and
    // the password screens spell it differently).
    AuthBrandPanel(int logoSize, bool compact, QString subtitle, QWidget* parent = nullptr);
    void setCompact(bool compact, int logoSize);
    bool compact() const { return compact_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyForm();

    int logoSize_;
    bool compact_;
    QLabel* tile_;
    QSpacerItem* gap_;
    QLabel* name_;
    QLabel* subtitle_;
    QLabel* version_;
};

}  // namespace tavrin
