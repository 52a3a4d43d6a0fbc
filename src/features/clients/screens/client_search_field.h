#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tavrin::clients {

// The directory's search field: a search mark, the text, a clear button
// while it holds text or filters are on, and the arrow that opens the
// filter drop-down (turned up and coloured while it is open).
class ClientsSearchField : public QFrame {
    Q_OBJECT
public:
    explicit ClientsSearchField(QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without telling `changed`.
    void setText(const QString& text);
    void setFilterOpen(bool open);
    void setHasActiveFilters(bool active);
    bool hasText() const { return hasText_; }
    bool isFocused() const { return isFocused_; }
    QLineEdit* edit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* arrowButton() const { return arrow_; }

signals:
    void changed(const QString& text);
    void cleared();
    void filterTapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearField();
    void refresh();

    QLabel* icon_;
    QLineEdit* edit_;
    QToolButton* clear_;
    QFrame* separator_;
    QToolButton* arrow_;
    bool hasText_ = false;
    bool isFocused_ = false;
    bool filterOpen_ = false;
    bool hasActiveFilters_ = false;
};

}  // namespace tavrin::clients
