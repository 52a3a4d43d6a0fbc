#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "features/stocks/services/entrepot_service.h"
#include "features/ventes/screens/cash_screen_support.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::stocks {

// What the clean-up page works with; null: the process-wide one.
struct DuplicateCleanupServices {
    EmplacementService* emplacements = nullptr;
    // The confirmation of a deletion of n locations; tests answer it. Null: a dialog.
    std::function<bool(int count)> confirmDelete{};
};

// Duplicate locations grouped as the detection finds them (several defaults
// of a warehouse, a code shared in one warehouse): the user ticks those to
// delete, confirms and they go; nothing is preselected.
class DuplicateEmplacementsCleanupScreen : public QWidget {
    Q_OBJECT
public:
    explicit DuplicateEmplacementsCleanupScreen(DuplicateCleanupServices services = {}, QWidget* parent = nullptr);

    void setBackAction(std::function<void()> back) { back_ = std::move(back); }
    void loadDoublons();
    void setTicked(const std::string& id, bool ticked);
    void supprimerSelection();

    const std::vector<DoublonGroup>& doublons() const { return doublons_; }
    // The ticked ids in display order.
    std::vector<std::string> selection() const;
    bool isDeleting() const { return deleting_; }
    // "2024-03-05 14:07:09", local time.
    static QString dateCreation(const DateTime& t);

private:
    void refreshView();
    void rebuildGroups();
    EmplacementService& service() const;

    DuplicateCleanupServices services_;
    std::function<void()> back_;
    std::vector<DoublonGroup> doublons_;
    std::map<std::string, bool> selection_;
    bool loading_ = true;
    bool deleting_ = false;
    ventes::LatestLoad deletion_{this};

    QStackedWidget* body_;  // loading | none | groups
    QWidget* groupsHost_;
    QVBoxLayout* groupsLayout_;
    QWidget* bottomBar_;
    QLabel* selectedCount_;
    QPushButton* delete_;
    QWidget* deleteRing_ = nullptr;
};

}  // namespace tavrin::stocks
