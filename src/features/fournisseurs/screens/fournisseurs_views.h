#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QListView>
#include <QStackedWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/fournisseurs/models/categorie_fournisseur.h"
#include "features/fournisseurs/models/fournisseur.h"

class QScrollArea;
class QHBoxLayout;

namespace tavrin::fournisseurs {

enum class FournisseurVue;

// Grid geometry for the width the grid has.
struct GrilleColonnes {
    int colonnes;
    double ratio;  // width over height of a card
    int ecart;     // between columns
};
GrilleColonnes grilleColonnesPour(int largeur);

// The category a supplier shows: the first loaded category with its id,
// else "Autre" in the accent colour.
struct CategorieAffichee {
    QString nom;
    QColor couleur;
};
CategorieAffichee categorieAffichee(const Fournisseur& f, const std::vector<CategorieFournisseurModel>& categories);
// telephone1, or telephone2 when telephone1 is absent; empty: no phone.
QString telephoneAffiche(const Fournisseur& f);
QColor couleurCategorie(const CategorieFournisseurModel& c);

// The suppliers one view shows, in the order given, with the loaded
// categories (for badges) and the logos read on the load's worker.
class FournisseursModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void set(std::vector<Fournisseur> rows, std::vector<CategorieFournisseurModel> categories,
             std::shared_ptr<const std::map<std::string, QImage>> logos);
    const Fournisseur& at(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    const std::vector<CategorieFournisseurModel>& categories() const { return categories_; }
    const QImage* logo(const std::string& id) const;
    // Whether a supplier's menu has any entry (its mark is drawn then).
    void setMenuVisible(std::function<bool(const Fournisseur&)> fn) { menuVisible_ = std::move(fn); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Fournisseur> rows_;
    std::vector<CategorieFournisseurModel> categories_;
    std::shared_ptr<const std::map<std::string, QImage>> logos_;
    std::function<bool(const Fournisseur&)> menuVisible_;
};

struct FournisseursViewsActions {
    std::function<void(const Fournisseur&)> ouvrir;
    std::function<void(const Fournisseur&, const QPoint&)> menu;
    std::function<bool(const Fournisseur&)> aUnMenu;
    std::function<void(const CategorieFournisseurModel&, const QPoint&)> menuCategorie;
    std::function<void()> ajouterCategorie;
};

// A painted list of suppliers (grid cards, list rows or kanban cards): a tap
// on a card opens it, a tap on its "more" mark (or a right click) its menu.
class FournisseursListe : public QListView {
public:
    enum class Forme { carte, ligneDesktop, ligneMobile, kanban };
    FournisseursListe(Forme forme, FournisseursViewsActions* actions, QWidget* parent = nullptr);
    FournisseursModel* fournisseursModel() const { return model_; }
    void setForme(Forme f);
    Forme forme() const { return forme_; }
    void setCouleur(QColor c) { couleur_ = c; }
    QColor couleur() const { return couleur_; }
    // The rectangle of the menu mark inside an item's rectangle.
    static QRect menuRect(Forme forme, const QRect& item);
    // The grid's current geometry (cards only).
    GrilleColonnes grille() const { return grille_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void placerGrille();
    Forme forme_;
    FournisseursViewsActions* actions_;
    FournisseursModel* model_;
    QColor couleur_;
    GrilleColonnes grille_{1, 2.4, 0};
};

// The three views of the directory over one filtered list.
class FournisseursViews : public QStackedWidget {
public:
    explicit FournisseursViews(FournisseursViewsActions actions, QWidget* parent = nullptr);
    void setData(const std::vector<Fournisseur>& filtered, const std::vector<CategorieFournisseurModel>& categories,
                 std::shared_ptr<const std::map<std::string, QImage>> logos, bool mobile, const QString& termeVide);
    void setVue(FournisseurVue v);
    FournisseursListe* grid() const { return grid_; }
    FournisseursListe* list() const { return list_; }
    QWidget* kanban() const;
    // One per loaded category, in order.
    const std::vector<FournisseursListe*>& kanbanColumns() const { return colonnes_; }

private:
    void rebuildKanban(const std::vector<Fournisseur>& filtered, const std::vector<CategorieFournisseurModel>& categories,
                       std::shared_ptr<const std::map<std::string, QImage>> logos, const QString& termeVide);
    FournisseursViewsActions actions_;
    FournisseursListe* grid_;
    FournisseursListe* list_;
    QScrollArea* kanban_;
    std::vector<FournisseursListe*> colonnes_;
};

}  // namespace tavrin::fournisseurs
