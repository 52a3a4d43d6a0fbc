#pragma once

#include <QWidget>

#include <vector>

#include "features/catalogue/screens/catalogue_filter.h"

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace tavrin::catalogue {

// The search field with its drop-down arrow and, under it, the row of
// filter tags. The whole bar anchors the filter drop-down.
class CatalogueSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueSearchBar(QWidget* parent = nullptr);
    QLineEdit* field() const { return search_; }
    // Sets the text without telling anyone.
    void setText(const QString& text);
    void setTags(const std::vector<FilterTag>& tags);
    // The arrow points up while the drop-down is open.
    void setMenuOpen(bool open);

signals:
    void textEdited(const QString& text);
    // The clear button: the text and every filter with it.
    void cleared();
    void toggleClicked();
    void tagRemoved(const FilterTag& tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* search_;
    QToolButton* toggle_;
    QScrollArea* tagsArea_;
    QHBoxLayout* tags_;
};

}  // namespace tavrin::catalogue
