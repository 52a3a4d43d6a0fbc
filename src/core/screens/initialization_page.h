#pragma once

#include <QWidget>

class QLabel;

namespace tavrin {

// The page shown while the application starts: the application's title and,
// as the start-up sequence runs, the step it is at.
class InitializationPage : public QWidget {
    Q_OBJECT
public:
    explicit InitializationPage(QWidget* parent = nullptr);

    void setStepText(const QString& text);
    QString stepText() const;

private:
    QLabel* title_;
    QLabel* step_;
};

}  // namespace tavrin
