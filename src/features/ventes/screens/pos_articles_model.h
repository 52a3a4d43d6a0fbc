#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractListModel>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/formule.h"

namespace tavrin::ventes::pos {

// The shown set menus, then the shown articles, as a list model over the
// counter's lists: an article row is an index into the article list, so a
// keystroke replaces a vector of integers and copies no article.
class PosArticlesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kIndexRole = Qt::UserRole + 1;

    explicit PosArticlesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setSource(const std::vector<catalogue::Article>* articles, std::vector<std::uint32_t> indices,
                   std::vector<const catalogue::Formule*> formules = {});
    const catalogue::Article* articleAt(int row) const;
    const catalogue::Formule* formuleAt(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Redraws every row (prices or stock changed, same rows).
    void rafraichir();

private:
    const std::vector<catalogue::Article>* articles_ = nullptr;
    std::vector<std::uint32_t> indices_;
    std::vector<const catalogue::Formule*> formules_;
};

}  // namespace tavrin::ventes::pos
