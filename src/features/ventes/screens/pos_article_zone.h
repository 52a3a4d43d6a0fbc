#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "features/ventes/screens/pos_state.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace tavrin::ventes::pos {

class PosArticlesModel;
class PosArticleDelegate;

// The counter's middle column: search field, layout switch, active filter
// tags, category bar, saved searches, tabs and the articles in a grid, a list
// or kanban columns. It reads the state and forwards every choice to it.
class PosArticleZone : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const catalogue::Article&)> detail;
        std::function<void()> sauverRecherche;
        std::function<void()> table;
    };
    PosArticleZone(PosState& state, Actions actions, QWidget* parent = nullptr);

    // Redraws what the kinds of change touch.
    void actualiser(unsigned changes);
    QLineEdit* searchField() const { return search_; }
    QListView* articleView() const;
    PosArticlesModel* model() const { return model_; }
    // The card or row of an article was tapped (grid, list or kanban).
    void taper(const catalogue::Article& a);
    // The grid's columns for the width it has.
    static int colonnesGrille(int largeur);
    QListView* grille() const { return grille_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construireCategories();
    void construireRecherches();
    void construireKanban();
    void construireTags();
    void actualiserOnglets();
    void actualiserVue();
    void ajusterGrille();

    PosState& s_;
    Actions a_;
    QLineEdit* search_;
    QPushButton* table_;
    std::vector<QPushButton*> vues_;
    QWidget* tags_;
    QHBoxLayout* tagsLayout_;
    QWidget* categories_;
    QWidget* recherches_;
    std::vector<QPushButton*> onglets_;
    QStackedWidget* pile_;
    QListView* grille_;
    QListView* liste_;
    QScrollArea* kanban_;
    QLabel* vide_;
    QWidget* squelette_;
    PosArticlesModel* model_;
    PosArticleDelegate* delegate_;
    std::vector<PosArticlesModel*> kanbanModels_;
};

}  // namespace tavrin::ventes::pos
