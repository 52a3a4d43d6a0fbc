#pragma once

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Sécurité": automatic locking and e-mail notifications.
class SecuriteSection : public ParametresSection {
    Q_OBJECT
public:
    explicit SecuriteSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresSecurite& working() const { return working_; }

private:
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    ParametresSecurite working_;
    ParamSwitch* verrouillage_;
    ParamTextInput* delai_;
    ParamSwitch* notifications_;
    ParamTextInput* email_;
};

}  // namespace tavrin::parametres
