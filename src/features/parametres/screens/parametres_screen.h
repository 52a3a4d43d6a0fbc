#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/parametres/screens/parametres_sidebar.h"
#include "core/repository/posted_value_notifier.h"
#include "platform/subscription.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::parametres {

class ParametresService;

// The settings screen: a top bar, the sidebar of the sections the current
// user may see, and the selected section. Every load reloads the settings
// (on a worker), rebuilds the menu and chooses the section again.
class ParametresScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> moduleCode{};
        std::optional<QString> initialSection{};
        std::function<void()> onBack{};
        // A back arrow in the top bar that runs onBack: for the settings shown
        // without a shell around them (from the sign-in screen), whose only
        // other way out would be Escape.
        bool backButton = false;
        // Null: the process-wide service.
        ParametresService* service = nullptr;
        // Is the current user an administrator; none: nobody is.
        std::function<bool()> isAdmin{};
        // Subscribes to the data repository's refresh counter; none: no silent reloads.
        std::function<Subscription(std::function<void()>)> watchRefresh{};
        // Builds the section of a key; none: the settings' own sections.
        std::function<QWidget*(const std::string& key, ParametresService& service, bool admin)> createSection{};
    };

    // A watcher of a refresh counter for Options::watchRefresh; null: the data
    // repository's own counter (looked up when the screen is first shown).
    static std::function<Subscription(std::function<void()>)> refreshWatcher(PostedValueNotifier<int>* counter = nullptr);

    // The keys every user sees.
    static const std::vector<std::string>& nonAdminKeys();
    // The section key a calling screen's module code opens.
    static std::string sectionKeyForModuleCode(const std::string& code);
    // The visible menu for an administrator or not, with the module switches.
    static std::vector<SectionRow> visibleMenu(bool admin, const ParametresService& service);

    explicit ParametresScreen(Options options, QWidget* parent = nullptr);
    ~ParametresScreen() override;

    bool isLoading() const { return loading_; }
    bool watchesRefresh() const { return static_cast<bool>(options_.watchRefresh); }
    int selectedPosition() const { return selected_; }
    const std::vector<SectionRow>& menu() const { return menu_; }
    std::string selectedKey() const;
    QWidget* currentSection() const { return section_; }
    ParametresSidebar* sidebar() const { return sidebar_; }
    void select(int position);
    // Reloads; a silent load shows no loading view.
    void reload(bool silent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ParametresService& service() const;
    void applyLoad();
    void chooseSection();
    void showSection();

    Options options_;
    std::vector<SectionRow> menu_;
    int selected_ = 0;
    bool loading_ = true;
    std::uint64_t generation_ = 0;
    QStackedWidget* stack_;
    ParametresSidebar* sidebar_;
    QVBoxLayout* sectionArea_;
    QWidget* section_ = nullptr;
    std::string sectionKey_;
    Subscription refresh_;
};

// The sections of the settings, by key.
QWidget* createParametresSection(const std::string& key, ParametresService& service, bool admin);

}  // namespace tavrin::parametres
