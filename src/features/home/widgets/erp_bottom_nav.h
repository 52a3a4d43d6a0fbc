#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace tavrin::home {

struct BottomNavItem {
    std::string code;
    QString label;
    std::string icon;
    std::string selectedIcon;
};

// The narrow shell's bottom bar: four fixed destinations and "Menu", which
// opens the drawer. It shows the destination of the current code selected.
class ErpBottomNav : public QWidget {
    Q_OBJECT
public:
    static const std::vector<BottomNavItem>& items();

    ErpBottomNav(std::function<void(const BottomNavItem&)> onTap, std::function<void()> onMenu,
                 QWidget* parent = nullptr);
    void setCurrentCode(const std::string& code);
    // The destination shown selected: the first of the code, else "Accueil".
    const BottomNavItem& selected() const;
    QWidget* button(const std::string& code) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    std::function<void(const BottomNavItem&)> onTap_;
    std::function<void()> onMenu_;
    std::string currentCode_ = "home";
    std::vector<QWidget*> buttons_;
};

}  // namespace tavrin::home
