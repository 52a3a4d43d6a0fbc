#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "features/parametres/widgets/parametres_section.h"

class QPushButton;

namespace tavrin {
class ImageSyncService;
class SyncedImageWidget;
}  // namespace tavrin

namespace tavrin::parametres {

class ParamTextInput;

// "Entreprise": the company name, address, contacts, legal numbers and logo.
class IdentiteSection : public ParametresSection {
    Q_OBJECT
public:
    // images: the picture store the logo goes into; null: the process-wide one.
    explicit IdentiteSection(ParametresService& service, QWidget* parent = nullptr, ImageSyncService* images = nullptr);
    // The file picker of the logo; the default asks with the platform's dialog.
    void setLogoPicker(std::function<std::optional<QString>()> pick) { pickLogo_ = std::move(pick); }
    // The picked file shows at once; each save imports it into the picture
    // store ("logos") until that succeeds, and then keeps its managed name, so
    // that every machine and every document finds it.
    void pickLogo();
    void supprimerLogo();
    QString logoValue() const { return logo_; }

private:
    void sauvegarder();
    void importPendingLogo();
    void redrawLogo();

    ImageSyncService& images() const;

    ParametresService& service_;
    ImageSyncService* images_;
    std::vector<std::pair<std::string IdentiteEntreprise::*, ParamTextInput*>> fields_;
    QString logo_;
    bool logoPending_ = false;  // picked, not yet in the picture store
    SyncedImageWidget* preview_;
    QPushButton* remove_;
    std::function<std::optional<QString>()> pickLogo_;
};

}  // namespace tavrin::parametres
