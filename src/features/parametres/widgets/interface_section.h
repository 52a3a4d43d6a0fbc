#pragma once

#include <QString>

#include <vector>

#include "features/parametres/widgets/parametres_section.h"

class QLabel;

namespace tavrin::parametres {

class ParamDropdown;
class ParamSwitch;
class ParamTextInput;

// A layout tile of the home view.
class InterfaceLayoutTile : public QWidget {
    Q_OBJECT
public:
    InterfaceLayoutTile(const QString& key, const QString& title, const QString& description,
                        std::function<void(const QString&)> onTap, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString key() const { return key_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString key_;
    bool selected_ = false;
    bool hovered_ = false;
    QLabel* title_;
    std::function<void(const QString&)> onTap_;
};

// "Interface": the home layout, the theme name, the decimals and three
// switches; for administrators also the card of hidden home categories and
// module codes. Another user changes the layout and the theme only: the
// decimals and the switches apply to every machine.
class InterfaceSection : public ParametresSection {
    Q_OBJECT
public:
    InterfaceSection(ParametresService& service, bool admin, QWidget* parent = nullptr);
    QString layoutAccueil() const { return layoutAccueil_; }
    long long affichageDecimales() const { return affichageDecimales_; }

private:
    void sauvegarder();
    void redraw();
    void buildVisibilityCard();
    void redrawVisibility();

    ParametresService& service_;
    bool admin_;
    QString themeSelected_;
    bool choixPrestataires_ = true;
    long long affichageDecimales_ = 2;
    bool affichageMarges_ = true;
    bool multiDevises_ = false;
    QString layoutAccueil_;
    std::vector<InterfaceLayoutTile*> tiles_;
    ParamDropdown* theme_ = nullptr;
    ParamTextInput* decimales_ = nullptr;
    ParamSwitch* prestataires_ = nullptr;
    ParamSwitch* marges_ = nullptr;
    ParamSwitch* devises_ = nullptr;
    // The visibility card: one switch per category, then per module code.
    std::vector<std::pair<QString, ParamSwitch*>> categorySwitches_;
    std::vector<std::pair<QString, ParamSwitch*>> codeSwitches_;
};

}  // namespace tavrin::parametres
