#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include "features/ventes/screens/pos_state.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace tavrin {
class ImageSyncService;
}
namespace tavrin::catalogue {
class CatalogueImageCache;
}

namespace tavrin::ventes::pos {

class PosArticlesModel;
class PosArticleDelegate;
class PosClientBar;
class PosTableBar;

// What an article's card or row shows, decided from the state's figures;
// the delegate paints exactly this.
struct PosArticleApparence {
    bool service = false;
    bool variantes = false;
    double stock = 0;      // the stock shown: 0 for a service or an article with variants
    bool stockBas = false;  // below 5, for goods without variants
    bool rupture = false;   // shown out of stock: goods, stock control on, none left
    double opacite = 1;     // 0.45 when shown out of stock with greying on
    // The stock badge of the card; empty for a service.
    QString badge;
    QColor fondBadge;
    bool promo = false;
    QString prix;  // "..." for an article with variants
    QColor couleurPrix;
    // The base price struck through under a lower promotion price; empty otherwise.
    QString prixBarre;
    bool ajoutable = false;
};
PosArticleApparence posApparence(const PosState& s, const catalogue::Article& a);

// Where a card (grid) or a row (list, kanban) of the given cell shows its picture.
QRectF posZoneImage(const QRect& cellule, bool grille, bool kanban = false);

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
    // images: the store the pictures come from; null, the process-wide one.
    PosArticleZone(PosState& state, Actions actions, QWidget* parent = nullptr, ImageSyncService* images = nullptr);

    // Redraws what the kinds of change touch.
    void actualiser(unsigned changes);
    QLineEdit* searchField() const { return search_; }
    PosClientBar* clientBar() const { return clientBar_; }
    QListView* articleView() const;
    PosArticlesModel* model() const { return model_; }
    // The card or row of an article was tapped (grid, list or kanban).
    void taper(const catalogue::Article& a);
    // The grid's columns for the width its cards share.
    static int colonnesGrille(int largeur);
    static constexpr int kLargeurCarteMin = 160;
    QListView* grille() const { return grille_; }
    QListView* liste() const { return liste_; }
    catalogue::CatalogueImageCache* images() const { return images_; }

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
    PosClientBar* clientBar_;
    PosTableBar* table_;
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
    QWidget* videPage_;
    QLabel* vide_;
    QWidget* squelette_;
    PosArticlesModel* model_;
    PosArticleDelegate* delegate_;
    catalogue::CatalogueImageCache* images_;
    std::vector<PosArticlesModel*> kanbanModels_;
};

}  // namespace tavrin::ventes::pos
