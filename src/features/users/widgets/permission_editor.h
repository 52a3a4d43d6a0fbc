#pragma once

#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/users/models/app_module.h"
#include "features/users/models/permission_map.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavrin::users {

// The module-by-module permission editor of the user and group forms: one
// card per module, its head a check (enabling it grants all its features),
// its body one check tile per feature of its catalogue. The two forms
// differ in their select-all controls: the group form's work on the
// enabled flags, the account form's on complete grants.
class PermissionEditor : public QWidget {
    Q_OBJECT
public:
    enum class Flavour { group, account };
    explicit PermissionEditor(std::vector<AppModule> modules, QWidget* parent = nullptr, Flavour flavour = Flavour::group);

    // Enables every code of the map (an empty list too) with a copy of its keys.
    void setPermissions(const PermissionMap& permissions);
    void clear();
    // The modules enabled, in module order; an enabled module left without
    // feature grants "consulter" (or its catalogue's first key).
    PermissionMap permissions() const;

    bool moduleEnabled(const std::string& code) const { return enabled_.count(code) && enabled_.at(code); }
    std::vector<std::string> grantedKeys(const std::string& code) const;
    void setModuleEnabled(const std::string& code, bool enabled);
    void setFeature(const std::string& code, const std::string& key, bool granted);
    bool allModulesEnabled() const;
    bool moduleFullyChecked(const std::string& code) const;
    void toggleAllModules();
    void toggleAllFeaturesForModule(const std::string& code);
    // The account form: every module enabled with its whole catalogue
    // (false without modules), its toggle, and the per-module chip that
    // empties and disables a complete module, else completes it.
    bool allSelected() const;
    void toggleSelectAll();
    void toggleSelectAllForModule(const std::string& code);

signals:
    void changed();

private:
    struct Card {
        std::string code;
        QWidget* frame;
        QCheckBox* check;
        QLabel* icon;
        QLabel* name;
        QLabel* description;
        QPushButton* all;
        QWidget* features;
        std::vector<std::pair<std::string, QCheckBox*>> tiles;
    };
    void build();
    void refresh();
    void toggleModule(const std::string& code);
    static std::vector<std::string> catalogueKeys(const std::string& code);

    std::vector<AppModule> modules_;
    Flavour flavour_;
    std::map<std::string, bool> enabled_;
    std::map<std::string, std::vector<std::string>> granted_;
    std::vector<Card> cards_;
    QPushButton* toggleAll_;
    bool refreshing_ = false;
};

}  // namespace tavrin::users
