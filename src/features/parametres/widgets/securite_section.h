#pragma once

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Sécurité": automatic locking and e-mail notifications, changed by
// administrators only (they apply to every machine); another user sees them.
class SecuriteSection : public ParametresSection {
    Q_OBJECT
public:
    SecuriteSection(ParametresService& service, bool admin, QWidget* parent = nullptr);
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
