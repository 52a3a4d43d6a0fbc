#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractListModel>

#include "features/catalogue/models/article.h"

namespace tavrin::ventes::pos {

// The shown articles as a list model over the counter's article list: a row
// is an index into that list, so a keystroke replaces a vector of integers
// and copies no article.
class PosArticlesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kIndexRole = Qt::UserRole + 1;

    explicit PosArticlesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setSource(const std::vector<catalogue::Article>* articles, std::vector<std::uint32_t> indices);
    const catalogue::Article* articleAt(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Redraws every row (prices or stock changed, same rows).
    void rafraichir();

private:
    const std::vector<catalogue::Article>* articles_ = nullptr;
    std::vector<std::uint32_t> indices_;
};

}  // namespace tavrin::ventes::pos
