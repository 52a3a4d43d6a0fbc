#pragma once

#include <QMainWindow>

namespace tavrin {

class PluginRegistry;

// The main window: it holds the application's root view and gives the
// plug-ins their window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 800;

    explicit MainWindow(QWidget* parent = nullptr);
    // The plug-ins go to the given registry (tests use their own).
    MainWindow(PluginRegistry& registry, QWidget* parent = nullptr);

    QWidget* rootView() const { return centralWidget(); }

private:
    void setUp(PluginRegistry& registry);
};

}  // namespace tavrin
