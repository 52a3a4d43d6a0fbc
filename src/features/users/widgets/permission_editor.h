#pragma once

#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/users/models/app_module.h"
#include "features/users/models/permission_map.h"

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace tavrin::users {

// The module-by-module permission editor of the user and group forms: a
// check per module (enabling it grants all its features) and one per
// feature of its catalogue.
class PermissionEditor : public QWidget {
    Q_OBJECT
public:
    explicit PermissionEditor(std::vector<AppModule> modules, QWidget* parent = nullptr);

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

signals:
    void changed();

private:
    void refresh();
    static std::vector<std::string> catalogueKeys(const std::string& code);

    std::vector<AppModule> modules_;
    std::map<std::string, bool> enabled_;
    std::map<std::string, std::vector<std::string>> granted_;
    QTreeWidget* tree_;
    QPushButton* toggleAll_;
    bool refreshing_ = false;
};

}  // namespace tavrin::users
