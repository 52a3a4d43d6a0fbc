#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_rights.h"

class QComboBox;
class QPushButton;

namespace tavrin {
class LumoTextField;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

class ProspectService;

// The manual creation form of a prospect; saves through the opener's
// prospect service and closes accepted.
class AddProspectForm : public QDialog {
    Q_OBJECT
public:
    // The lead form names its own road.
    explicit AddProspectForm(ProspectService& service, QWidget* parent = nullptr,
                             std::optional<CrmRight> road = std::nullopt);
    ~AddProspectForm() override;

    // Checks every rule, then stores on a worker.
    void saveProspect();
    static ProspectStatut parseStatut(const QString& label);

    const std::optional<Prospect>& lastBuilt() const { return lastBuilt_; }

private:
    LumoTextField* field(const char* name, const char* icon, const QString& label, bool required,
                         std::optional<int> keyboard, int lines);
    void setSaving(bool saving);

    ProspectService& service_;
    CrmRight road_;
    std::unique_ptr<ventes::LatestLoad> save_;
    bool saving_ = false;
    std::optional<Prospect> lastBuilt_;
    // Drawn at the first save and kept until one stores it: a save again
    // after a lost answer finds the prospect stored.
    std::string idCreation_;
    QWidget* body_ = nullptr;
    LumoTextField* prenom_ = nullptr;
    LumoTextField* nom_ = nullptr;
    LumoTextField* entreprise_ = nullptr;
    LumoTextField* email_ = nullptr;
    LumoTextField* telephone_ = nullptr;
    LumoTextField* adresse_ = nullptr;
    LumoTextField* ville_ = nullptr;
    LumoTextField* pays_ = nullptr;
    LumoTextField* secteur_ = nullptr;
    LumoTextField* valeur_ = nullptr;
    LumoTextField* score_ = nullptr;
    LumoTextField* notes_ = nullptr;
    QComboBox* statut_ = nullptr;
    QComboBox* source_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* create_ = nullptr;
};

}  // namespace tavrin::crm
