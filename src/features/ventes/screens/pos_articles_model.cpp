/*
 * Rows come in two blocks, the formules first and the articles after them. data() tries formuleAt,
 * then articleAt, and each returns null for a row outside its own block. The model borrows the
 * article vector and the formules, so they must stay alive until setSource replaces them.
 */
#include "features/ventes/screens/pos_articles_model.h"

namespace tavrin::ventes::pos {

void PosArticlesModel::setSource(const std::vector<catalogue::Article>* articles, std::vector<std::uint32_t> indices,
                                 std::vector<const catalogue::Formule*> formules) {
    // The three members change inside one reset, so a view never pairs old rows with new indices.
    beginResetModel();
    articles_ = articles;
    indices_ = std::move(indices);
    formules_ = std::move(formules);
    endResetModel();
}

const catalogue::Article* PosArticlesModel::articleAt(int row) const {
    // With 2 formules, row 3 gives i = 1, the second entry of indices_; row 1 gives -1 and so
    // null.
    const int i = row - static_cast<int>(formules_.size());
    if (!articles_ || i < 0 || i >= static_cast<int>(indices_.size())) return nullptr;
    return &(*articles_)[indices_[static_cast<std::size_t>(i)]];
}

const catalogue::Formule* PosArticlesModel::formuleAt(int row) const {
    if (row < 0 || row >= static_cast<int>(formules_.size())) return nullptr;
    return formules_[static_cast<std::size_t>(row)];
}

int PosArticlesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(formules_.size() + indices_.size());
}

QVariant PosArticlesModel::data(const QModelIndex& index, int role) const {
    if (const auto* f = formuleAt(index.row())) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QString::fromStdString(f->nom);
        return {};
    }
    const auto* a = articleAt(index.row());
    if (!a) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QString::fromStdString(a->nom);
    if (role == kIndexRole)
        return static_cast<qulonglong>(indices_[static_cast<std::size_t>(index.row()) - formules_.size()]);
    return {};
}

void PosArticlesModel::rafraichir() {
    // An empty model has no last row to name in the signal.
    if (rowCount() > 0) emit dataChanged(this->index(0), this->index(rowCount() - 1));
}

}  // namespace tavrin::ventes::pos
