#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "features/users/models/app_module.h"

namespace tavrin::users {

// What one module grants, read-only: its icon in its colour, name and
// description, a badge counting the catalogue features among the granted
// keys, and one tile per such feature in catalogue order. Keys outside the
// catalogue are neither shown nor counted.
class ModulePermissionCard : public QWidget {
    Q_OBJECT
public:
    ModulePermissionCard(const AppModule& module, const std::vector<std::string>& granted, QWidget* parent = nullptr);
    int shownCount() const { return shown_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int shown_ = 0;
};

}  // namespace tavrin::users
