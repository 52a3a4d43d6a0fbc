#include "features/users/widgets/permission_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrin::users {

namespace {
constexpr int kCodeRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;
}  // namespace

PermissionEditor::PermissionEditor(std::vector<AppModule> modules, QWidget* parent)
    : QWidget(parent), modules_(std::move(modules)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel("Permissions");
    title->setStyleSheet("font-weight: bold;");
    head->addWidget(title);
    head->addStretch();
    toggleAll_ = new QPushButton;
    toggleAll_->setObjectName("toggleAllModules");
    toggleAll_->setProperty("variant", "text");
    head->addWidget(toggleAll_);
    layout->addLayout(head);
    tree_ = new QTreeWidget;
    tree_->setObjectName("permissionTree");
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(2);
    tree_->header()->setStretchLastSection(true);
    layout->addWidget(tree_);
    connect(toggleAll_, &QPushButton::clicked, this, [this] { toggleAllModules(); });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (refreshing_ || column != 0) return;
        const std::string code = item->data(0, kCodeRole).toString().toStdString();
        const bool on = item->checkState(0) == Qt::Checked;
        if (item->parent()) {
            setFeature(code, item->data(0, kKeyRole).toString().toStdString(), on);
        } else {
            setModuleEnabled(code, on);
        }
    });
    refresh();
}

std::vector<std::string> PermissionEditor::catalogueKeys(const std::string& code) {
    std::vector<std::string> keys;
    for (const auto& f : AppModule::getFeaturesForModule(code)) keys.push_back(f.key);
    return keys;
}

std::vector<std::string> PermissionEditor::grantedKeys(const std::string& code) const {
    const auto it = granted_.find(code);
    return it == granted_.end() ? std::vector<std::string>{} : it->second;
}

void PermissionEditor::setPermissions(const PermissionMap& permissions) {
    enabled_.clear();
    granted_.clear();
    for (const auto& [code, keys] : permissions) {
        enabled_[code] = true;
        granted_[code] = keys;
    }
    refresh();
}

void PermissionEditor::clear() { setPermissions({}); }

void PermissionEditor::setModuleEnabled(const std::string& code, bool enabled) {
    enabled_[code] = enabled;
    granted_[code] = enabled ? catalogueKeys(code) : std::vector<std::string>{};
    refresh();
}

void PermissionEditor::setFeature(const std::string& code, const std::string& key, bool granted) {
    auto& list = granted_[code];
    const auto it = std::find(list.begin(), list.end(), key);
    if (granted && it == list.end()) list.push_back(key);
    if (!granted && it != list.end()) list.erase(it);
    refresh();
}

bool PermissionEditor::allModulesEnabled() const {
    return std::all_of(modules_.begin(), modules_.end(), [&](const AppModule& m) { return moduleEnabled(m.code); });
}

bool PermissionEditor::moduleFullyChecked(const std::string& code) const {
    const auto granted = grantedKeys(code);
    for (const auto& k : catalogueKeys(code))
        if (std::find(granted.begin(), granted.end(), k) == granted.end()) return false;
    return true;
}

void PermissionEditor::toggleAllModules() {
    const bool all = allModulesEnabled();
    for (const auto& m : modules_) {
        enabled_[m.code] = !all;
        granted_[m.code] = all ? std::vector<std::string>{} : catalogueKeys(m.code);
    }
    refresh();
}

void PermissionEditor::toggleAllFeaturesForModule(const std::string& code) {
    granted_[code] = moduleFullyChecked(code) ? std::vector<std::string>{} : catalogueKeys(code);
    refresh();
}

PermissionMap PermissionEditor::permissions() const {
    PermissionMap out;
    for (const auto& m : modules_) {
        if (!moduleEnabled(m.code)) continue;
        std::vector<std::string> keys = grantedKeys(m.code);
        if (keys.empty()) {
            const auto catalogue = catalogueKeys(m.code);
            const bool hasConsulter = std::find(catalogue.begin(), catalogue.end(), "consulter") != catalogue.end();
            keys = {hasConsulter || catalogue.empty() ? std::string("consulter") : catalogue.front()};
        }
        out.set(m.code, std::move(keys));
    }
    return out;
}

void PermissionEditor::refresh() {
    refreshing_ = true;
    tree_->clear();
    for (const auto& m : modules_) {
        const bool on = moduleEnabled(m.code);
        auto* item = new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(m.name));
        item->setText(1, QString::fromStdString(m.description));
        item->setData(0, kCodeRole, QString::fromStdString(m.code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        item->setForeground(0, on ? QColor(m.colorValue) : QColor(Qt::gray));
        if (!on) continue;
        const auto granted = grantedKeys(m.code);
        for (const auto& f : AppModule::getFeaturesForModule(m.code)) {
            auto* child = new QTreeWidgetItem(item);
            child->setText(0, QString::fromStdString(f.label));
            child->setText(1, QString::fromStdString(f.description));
            child->setData(0, kCodeRole, QString::fromStdString(m.code));
            child->setData(0, kKeyRole, QString::fromStdString(f.key));
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            const bool has = std::find(granted.begin(), granted.end(), f.key) != granted.end();
            child->setCheckState(0, has ? Qt::Checked : Qt::Unchecked);
        }
        item->setExpanded(true);
    }
    toggleAll_->setText(allModulesEnabled() && !modules_.empty() ? "Tout désélectionner" : "Tout sélectionner");
    refreshing_ = false;
    emit changed();
}

}  // namespace tavrin::users
