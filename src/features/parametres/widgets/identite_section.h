#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "features/parametres/widgets/parametres_section.h"

class QLabel;
class QPushButton;

namespace tavrin::parametres {

class ParamTextInput;

// "Entreprise": the company name, address, contacts, legal numbers and logo.
class IdentiteSection : public ParametresSection {
    Q_OBJECT
public:
    explicit IdentiteSection(ParametresService& service, QWidget* parent = nullptr);
    // The file picker of the logo; the default asks with the platform's dialog.
    void setLogoPicker(std::function<std::optional<QString>()> pick) { pickLogo_ = std::move(pick); }
    void pickLogo();
    void supprimerLogo();
    QString logoValue() const { return logo_; }

private:
    void sauvegarder();
    void redrawLogo();

    ParametresService& service_;
    std::vector<std::pair<std::string IdentiteEntreprise::*, ParamTextInput*>> fields_;
    QString logo_;
    QLabel* preview_;
    QPushButton* remove_;
    std::function<std::optional<QString>()> pickLogo_;
};

}  // namespace tavrin::parametres
