#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/screens/catalogue_filter.h"

namespace tavrin {
class ImageSyncService;
}

namespace tavrin::catalogue {

// The article pictures of the painted views, resolved as the picture
// widget resolves them (web address, managed file name, local path) and
// scaled off the main thread once per picture, then drawn from a bounded
// cache: no widget per card.
class CatalogueImageCache : public QObject {
public:
    enum class State { loading, ready, unavailable };
    explicit CatalogueImageCache(QObject* parent = nullptr, ImageSyncService* service = nullptr);
    // The picture of an image text in its image category once ready (null
    // otherwise); the first ask starts its resolution, whose end calls `changed`.
    const QImage* image(const std::string& text, State* state, const std::string& category = "articles");
    std::function<void()> changed;

private:
    ImageSyncService* service_;
    std::unordered_map<std::string, State> states_;
    std::unordered_map<std::string, QImage> images_;
    std::vector<std::string> order_;  // oldest first, to bound the cache
};

// What the painted article views read: the loaded lists, the filtered
// positions, the lookups built once per load and the screen's flags. Owned
// by the screen; the views only point at it.
struct CatalogueViewContext {
    const CatalogueLists* lists = nullptr;
    const std::vector<std::uint32_t>* rows = nullptr;  // filtered positions in lists->articles
    std::unordered_map<std::string, std::size_t> categorieIndex;  // category id -> position
    std::unordered_map<std::string, std::size_t> familleIndex;    // family id -> position
    bool afficherMarge = false;
    bool impressionPass = false;
    bool prixParEntrepot = false;
    bool mobile = false;
    bool desktop = true;
    QString stockLabel = "Stock";
    CatalogueImageCache* images = nullptr;  // null: no pictures, the icons only

    const Article& article(std::size_t row) const { return lists->articles[(*rows)[row]]; }
    const Categorie* categorieOf(const Article& a) const;
    const Famille* familleOf(const Article& a) const;
    QString categorieNom(const Article& a) const;
    QColor categorieColour(const Article& a) const;
    QColor accentOf(const Article& a) const;
    // The sale price shown: the working warehouse's when the setting is on and it is above 0.
    double prixOf(const Article& a) const;
};

// Card texts, kept apart so that the three views and their tests agree.
QString catalogueMontant(double amount);                 // "1 250 FCFA"
QString catalogueGridStock(double stock);                // with its decimals: 5.5 -> "5,5"
QString catalogueRoundedStock(double stock);             // the same, in the list's chip
// The card's margin line: none without the setting, with variants or without a purchase price.
struct CatalogueMarge {
    double marge = 0;
    QString text;  // "20 (20.0%)"
    bool positive = false;
};
std::optional<CatalogueMarge> catalogueMarge(const CatalogueViewContext& c, const Article& a);

// The card grid: each model row is one line of cards, so that only the
// lines in view are painted. Taps name the card and whether its menu
// button was hit.
class CatalogueGridView : public QListView {
    Q_OBJECT
public:
    CatalogueGridView(const CatalogueViewContext* context, QWidget* parent = nullptr);
    void refresh();
    int columns() const { return columns_; }
    // The card of an article position in the filtered list, in viewport coordinates.
    QRect cardRect(std::size_t index) const;
    QRect menuButtonRect(std::size_t index) const;
    // Cards of the first paint after this fade in, the first 20 staggered;
    // cards built later show at once.
    void startEntrance();
    double cardOpacity(std::size_t index) const;

signals:
    void cardTapped(int index);
    void menuTapped(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CatalogueGridDelegate;
    const CatalogueViewContext* context_;
    QAbstractListModel* model_;
    int columns_ = 2;
    int cardHeight_ = 200;
    QElapsedTimer entrance_;
    std::size_t entranceCards_ = 0;
};

// The list of rows (a card per article on a phone).
class CatalogueListView : public QListView {
    Q_OBJECT
public:
    CatalogueListView(const CatalogueViewContext* context, QWidget* parent = nullptr);
    void refresh();

signals:
    void rowTapped(int index);

private:
    const CatalogueViewContext* context_;
    QAbstractListModel* model_;
};

// One kanban column's cards.
class CatalogueKanbanList : public QListView {
    Q_OBJECT
public:
    CatalogueKanbanList(const CatalogueViewContext* context, std::vector<std::size_t> indices, QWidget* parent = nullptr);
    const std::vector<std::size_t>& indices() const { return indices_; }

signals:
    void cardTapped(int index);  // position in the filtered list

private:
    const CatalogueViewContext* context_;
    std::vector<std::size_t> indices_;
};

// The kanban's columns: one per category met walking the filtered list,
// in the order first met; articles of no loaded category share "Inconnu".
struct KanbanColumn {
    QString titre;
    std::vector<std::size_t> indices;  // positions in the filtered list
};
std::vector<KanbanColumn> kanbanColumns(const CatalogueViewContext& c);

}  // namespace tavrin::catalogue
