#pragma once

#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/home/screens/home_context.h"
#include "features/home/screens/home_figures.h"
#include "features/home/screens/home_registry.h"
#include "features/home/widgets/home_views.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "platform/subscription.h"

namespace tavrin {
class LanActionsParDocument;
}

class QScrollArea;
class QVBoxLayout;
class QStackedWidget;

namespace tavrin::home {

// The module home: the day's figures for the user's role, quick access and
// the modules the user may open, grouped by category, in one of three
// layouts ("classique", "compact", "dashboard").
class HomeScreen : public HomeView {
public:
    HomeScreen(const HomeScreenInputs& inputs, HomeContext context, QWidget* parent = nullptr);
    ~HomeScreen() override;

    void setInputs(const HomeScreenInputs& inputs) override;

    // The whole load: settings, users, preferences, rights, then figures.
    void reload();

    bool isReady() const { return ready_; }
    bool kpisLoaded() const { return kpisLoaded_; }
    bool isAdmin() const { return isAdmin_; }
    bool hasPos() const { return hasPos_; }
    const Figures& figures() const { return figures_; }
    const std::vector<std::string>& categoryOrder() const { return catOrder_; }
    const std::map<std::string, std::vector<std::string>>& moduleOrders() const { return moduleOrders_; }
    const CustomLabels& labels() const { return labels_; }
    // The categories the sections show, in order.
    const std::vector<std::string>& visibleCategories() const { return visible_; }
    QScrollArea* scrollArea() const { return scroll_; }

    void onCatReorder(const std::vector<std::string>& visible, int from, int to);
    void onOrderChanged(const std::string& category, const std::vector<std::string>& codes);
    void onRenameModule(const std::string& code, const QString& title, const QString& desc, const QString& singular);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void startFigures(std::uint64_t generation);
    void applyFigures(std::uint64_t generation, Figures f);
    void loadPrefs(const std::optional<ModuleLabelMap>& stored);
    void rebuild();
    void buildClassique(QVBoxLayout* col, const Grouped& grouped, const QString& text);
    void buildCompact(QVBoxLayout* col, const Grouped& grouped, const QString& text);
    void buildDashboard(QVBoxLayout* col, const Grouped& grouped, const QString& text);
    void addReorderableSections(QVBoxLayout* col, const Grouped& grouped, const QString& text);
    void addModuleSections(QVBoxLayout* col, bool rows);
    QWidget* chartsRow();
    QWidget* chart();
    QWidget* donut();
    std::vector<ModuleItem> quickAccess() const;
    void openModule(const ModuleItem& item, const QString& title);
    bool moduleActive(const std::string& code) const;
    GroupingInputs groupingInputs() const;

    HomeScreenInputs inputs_;
    HomeContext ctx_;
    Subscription refreshSub_;
    std::uint64_t generation_ = 0;

    bool ready_ = false;
    bool kpisLoaded_ = false;
    bool isAdmin_ = false;
    bool hasPos_ = false;
    ModuleFlags flags_;
    bool expanded_ = false;
    bool animated_ = false;
    int builtForType_ = -1;  // the device type of the last build
    Figures figures_;
    std::vector<std::string> catOrder_;
    std::map<std::string, std::vector<std::string>> moduleOrders_;
    CustomLabels labels_;
    // One rename per module keeps its key until the server took it.
    std::shared_ptr<LanActionsParDocument> renames_;
    std::vector<std::string> visible_;

    // The settings the last grouping read (the grouping points into them).
    mutable std::optional<parametres::ParametresModules> modulesSnap_;
    mutable std::optional<parametres::ParametresGeneraux> generauxSnap_;

    QStackedWidget* stack_;
    QScrollArea* scroll_;
    QWidget* body_ = nullptr;
};

}  // namespace tavrin::home
