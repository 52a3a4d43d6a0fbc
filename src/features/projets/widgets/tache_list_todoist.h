#pragma once

#include <QWidget>

#include <functional>

#include "features/projets/widgets/projet_outline.h"

class QListView;
class QStackedLayout;

namespace tavrin::projets {

class TodoistModel;

// The "liste" view: every task as a to-do item indented by its depth, with
// its check mark, due day and resources; painted rows in one list.
class TacheListTodoist : public QWidget {
    Q_OBJECT
public:
    explicit TacheListTodoist(QWidget* parent = nullptr);
    ~TacheListTodoist() override;
    void setOutline(ProjetOutlineView outline);
    QListView* list() const { return list_; }
    // Where an item's check mark sits, in the list's viewport.
    QRect checkRect(int row) const;

    // "Aujourd'hui", else "5/3".
    static QString dueText(const DateTime& due, const QDate& today);
    // Red before today, orange today, green after: done or not.
    static QColor dueColour(const DateTime& due, const QDate& today);
    // The ring of an open task by its priority.
    static QColor ringColour(PrioriteTache p);

    std::function<void(const Tache&)> onSelect;
    std::function<void(const Tache&)> onEdit;
    std::function<void(const Tache&)> onComplete;

private:
    ProjetOutlineView outline_;
    TodoistModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

}  // namespace tavrin::projets
