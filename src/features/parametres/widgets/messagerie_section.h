#pragma once

#include <QString>

#include <functional>

#include "features/parametres/widgets/parametres_section.h"

class QLabel;
class QPushButton;
class QSlider;

namespace tavrin::parametres {

class ParamSwitch;

// "Messagerie": the internal messaging module's switch, sound alerts,
// retention and file-size limits, and its removal.
class MessagerieSectionModule : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kModuleId = "messagerie";

    // The switch and the removal act for every user: an administrator's, shown
    // disabled to others (the server refuses them too).
    explicit MessagerieSectionModule(ParametresService& service, bool admin = false, QWidget* parent = nullptr);

    // The question before a removal; the default asks with a dialog.
    void setConfirmer(std::function<bool()> confirm) { confirm_ = std::move(confirm); }
    void supprimerModule();

    bool moduleActive() const { return moduleActive_; }
    int conservationMessages() const { return conservation_; }
    int tailleFichierMax() const { return taille_; }
    QSlider* conservationSlider() const { return conservationSlider_; }
    QSlider* tailleSlider() const { return tailleSlider_; }

    // The retention slider's day count at a stop (0 to 71).
    static int conservationAtStop(int stop);

private:
    void initializeModuleParams();
    // The messaging gateway's address, and a warning for plain http off this machine.
    void addGatewayCard();
    void autoSave();
    void redraw();

    ParametresService& service_;
    bool admin_ = false;
    bool moduleActive_ = false;
    QString moduleDescription_;
    bool notificationsSonores_ = true;
    int conservation_ = 90;
    int taille_ = 10;
    ParamSwitch* activeSwitch_;
    ParamSwitch* sonSwitch_;
    QSlider* conservationSlider_;
    QSlider* tailleSlider_;
    QLabel* conservationBadge_;
    QLabel* tailleBadge_;
    std::function<bool()> confirm_;
};

}  // namespace tavrin::parametres
