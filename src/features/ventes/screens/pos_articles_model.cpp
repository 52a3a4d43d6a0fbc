#include "features/ventes/screens/pos_articles_model.h"

namespace tavrin::ventes::pos {

void PosArticlesModel::setSource(const std::vector<catalogue::Article>* articles, std::vector<std::uint32_t> indices) {
    beginResetModel();
    articles_ = articles;
    indices_ = std::move(indices);
    endResetModel();
}

const catalogue::Article* PosArticlesModel::articleAt(int row) const {
    if (!articles_ || row < 0 || row >= static_cast<int>(indices_.size())) return nullptr;
    return &(*articles_)[indices_[static_cast<std::size_t>(row)]];
}

int PosArticlesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(indices_.size());
}

QVariant PosArticlesModel::data(const QModelIndex& index, int role) const {
    const auto* a = articleAt(index.row());
    if (!a) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QString::fromStdString(a->nom);
    if (role == kIndexRole) return static_cast<qulonglong>(indices_[static_cast<std::size_t>(index.row())]);
    return {};
}

void PosArticlesModel::rafraichir() {
    if (!indices_.empty()) emit dataChanged(this->index(0), this->index(rowCount() - 1));
}

}  // namespace tavrin::ventes::pos
