#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "core/widgets/commentaire_thread.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/widgets/add_edit_entrepot_dialog.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class AppTerminologyService;
template <class T>
class PostedValueNotifier;
class RefreshFollower;
}  // namespace tavrin

namespace tavrin::stocks {

class EntrepotService;
class EmplacementService;

// What the warehouses page reads, writes and follows; each null is the process-wide one.
struct EntrepotsScreenServices {
    EntrepotService* entrepots = nullptr;
    EmplacementService* emplacements = nullptr;
    CommentaireThreadServices comments{};
    AppTerminologyService* terms = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // null: the change feed's
    // The location tree of a warehouse; null: the location stock screen.
    std::function<QWidget*(const std::string& entrepotId)> locationScreen{};
    // The modal questions and the form; tests answer them. Null: real dialogs.
    std::function<bool(const Entrepot&)> confirmDelete{};
    std::function<void(AddEditEntrepotDialog*)> openForm{};
    // Where the clean-up page goes; null: pushed on the enclosing page stack.
    std::function<void(QWidget*)> pushPage{};

    EntrepotService& entrepotService() const;
    EmplacementService& emplacementService() const;
    AppTerminologyService& terminology() const;
};

enum class EntrepotFilter { all, pdv, depot, active, inactive };

// The warehouses in the left column, as the painted tiles show them.
class EntrepotListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntrepotIdRole = Qt::UserRole + 1, SelectedRole };
    using QAbstractListModel::QAbstractListModel;
    void setEntrepots(std::vector<Entrepot> list, std::string selectedId);
    const std::vector<Entrepot>& entrepots() const { return list_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const Entrepot& at(int row) const { return list_[std::size_t(row)]; }
    const std::string& selectedId() const { return selected_; }

private:
    std::vector<Entrepot> list_;
    std::string selected_;
};

class EntrepotRightPanel;

// The page of the module "entrepot_emplacement": every warehouse and point
// of sale in a left column with counts, filters and a search, and the
// selected one on the right with its actions, location tree and comments.
class EntrepotsScreen : public QWidget {
    Q_OBJECT
public:
    explicit EntrepotsScreen(EntrepotsScreenServices services = {}, QWidget* parent = nullptr);
    ~EntrepotsScreen() override;

    // The warehouses the left column lists for the current search and filter.
    std::vector<Entrepot> listeAffichee();
    void setFilter(EntrepotFilter filter);
    void setSearchText(const QString& text);
    void select(const std::string& id);
    void showAdd();
    void showEdit();
    void toggleSelected();
    void deleteSelected();
    void showCleanup();
    void reload();

    bool isLoading() const { return loading_; }
    EntrepotFilter filter() const { return filter_; }
    const std::optional<Entrepot>& selected() const { return selected_; }
    EntrepotRightPanel* rightPanel() const { return panel_; }
    EntrepotListModel* listModel() const { return model_; }

    // The capacity rounded, halves away from zero.
    static long long capaciteArrondie(double capacite);

private:
    void refreshView();
    void refreshPanel();
    void runAction(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError);
    void openForm(AddEditEntrepotDialog* dialog);

    EntrepotsScreenServices services_;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad action_{this};
    // The active switch's presses: a press again after a lost answer keeps its key.
    std::shared_ptr<RecordPatchSession> bascule_ = std::make_shared<RecordPatchSession>();
    RefreshFollower* follower_ = nullptr;
    Subscription termsWatch_;
    QString searchText_;
    EntrepotFilter filter_ = EntrepotFilter::all;
    std::optional<Entrepot> selected_;
    bool loading_ = true;

    QStackedWidget* body_;   // loading | content
    QStackedWidget* right_;  // empty | panel
    QLabel* title_;
    QLabel* chipTotal_;
    QLabel* chipActifs_;
    QLabel* chipPdv_;
    QLineEdit* search_;
    QPushButton* clearSearch_;
    std::vector<QPushButton*> tabs_;
    QLabel* resultCount_;
    QStackedWidget* listStack_;  // list | no results
    QLabel* noResultsDetail_;
    QListView* list_;
    EntrepotListModel* model_;
    QPushButton* add_;
    EntrepotRightPanel* panel_ = nullptr;
};

// The selected warehouse: header card with details and actions, its
// location tree and its comments. Built anew for each warehouse selected.
class EntrepotRightPanel : public QWidget {
    Q_OBJECT
public:
    EntrepotRightPanel(const Entrepot& entrepot, const EntrepotsScreenServices& services, QWidget* parent = nullptr);
    void setEntrepot(const Entrepot& entrepot);
    const Entrepot& entrepot() const { return entrepot_; }
    // The details row as shown ("PDV-001", "Point de vente", "13 u.", …).
    QStringList details() const;
    CommentaireThread* comments() const { return comments_; }
    QWidget* locationScreen() const { return locations_; }

signals:
    void editRequested();
    void toggleRequested();
    void deleteRequested();

private:
    Entrepot entrepot_;
    QLabel* icon_;
    QLabel* nom_;
    QLabel* status_;
    QWidget* details_;
    QVBoxLayout* detailsLayout_;
    QLabel* description_;
    QPushButton* toggle_;
    QWidget* locations_;
    CommentaireThread* comments_;
};

}  // namespace tavrin::stocks
