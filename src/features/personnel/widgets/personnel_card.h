#pragma once

#include <QWidget>

#include <functional>

#include "features/personnel/models/personnel.h"

namespace tavrin::personnel {

// One staff member in the directory's grid: avatar and actions, the place
// number and the name, the status badge, the position, e-mail and phone.
// The edit and delete buttons exist only when their action is given.
class PersonnelCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onView;
        std::function<void()> onEdit{};
        std::function<void()> onDelete{};
    };

    PersonnelCard(const Personnel& personnel, int position, Actions actions, QWidget* parent = nullptr);

    const Personnel& personnel() const { return personnel_; }

private:
    Personnel personnel_;
};

}  // namespace tavrin::personnel
