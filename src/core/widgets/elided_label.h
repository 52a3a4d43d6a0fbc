#pragma once

#include <QLabel>
#include <QString>

class QEvent;
class QResizeEvent;

namespace tavrin {

// A text on one line, cut with an ellipsis ("…") to the width its layout
// gives it, however long the text; a cut text shows whole as the tooltip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // Whether the text shown is cut.
    bool elided() const { return text() != full_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void elide();
    QString full_;
};

}  // namespace tavrin
