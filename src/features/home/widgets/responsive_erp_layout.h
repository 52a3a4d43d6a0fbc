#pragma once

#include <QWidget>

#include <functional>

#include "features/home/widgets/erp_shell_common.h"

namespace tavrin {
class ResponsiveBuilder;
}

namespace tavrin::home {

// The main layout after sign-in: the desktop shell on a window at least
// 1024 px wide, the narrow shell otherwise. Crossing 1024 px throws the shown
// shell away and builds the other one from scratch.
class ResponsiveErpLayout : public QWidget {
    Q_OBJECT
public:
    // backToLogin runs after a confirmed logout (the user is signed out by then).
    explicit ResponsiveErpLayout(std::function<void()> backToLogin, QWidget* parent = nullptr,
                                 ShellOptions options = {});

    // The shell shown now (an ErpShell or an ErpShellMobile), none before the first show.
    QWidget* shell() const;
    bool showsDesktop() const;

private:
    ResponsiveBuilder* builder_;
};

}  // namespace tavrin::home
