#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"

namespace tavrin::catalogue {

// The articles of a tick list with their lower-cased names and codes, made
// once, off the main thread by the loads, and shared by the lists that show them.
struct ArticleCheckSource {
    std::vector<Article> articles;
    std::vector<QString> lowerNom, lowerCode;
    static std::shared_ptr<const ArticleCheckSource> prepare(std::vector<Article> articles);
};

// The tick list of articles the promotion form and the price-grid dialog
// pick from: every article behind a filter, painted rows (picture, name,
// line under it, tick box), so that a catalogue of any size stays one view.
class ArticleCheckModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int SubtitleRole = Qt::UserRole + 2;
    static constexpr int ImageRole = Qt::UserRole + 3;
    using QAbstractListModel::QAbstractListModel;

    // The line under the name of a row.
    void setSubtitle(std::function<QString(const Article&)> subtitle) { subtitle_ = std::move(subtitle); }
    // Whether a row is ticked (the owner keeps the selection).
    void setChecked(std::function<bool(const std::string&)> checked) { checked_ = std::move(checked); }
    void setArticles(std::vector<Article> articles) { setSource(ArticleCheckSource::prepare(std::move(articles))); }
    void setSource(std::shared_ptr<const ArticleCheckSource> source);
    // Rows shown: those the predicate keeps (none: all) whose lower-cased
    // name or code holds the search text; in loaded order.
    void setFilter(std::function<bool(const Article&)> keep, const QString& search);
    const Article& shown(int row) const { return source_->articles[std::size_t(shown_[std::size_t(row)])]; }
    std::vector<std::string> shownIds() const;
    // Ticks changed elsewhere: repaint.
    void checksChanged();

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const ArticleCheckSource> source_ = std::make_shared<ArticleCheckSource>();
    std::vector<int> shown_;
    std::function<QString(const Article&)> subtitle_;
    std::function<bool(const std::string&)> checked_;
};

class ArticleCheckList : public QListView {
    Q_OBJECT
public:
    explicit ArticleCheckList(QWidget* parent = nullptr);
    ArticleCheckModel* articles() const { return model_; }
    // The small picture of an article (resolved off the main thread, then
    // repainted); null until there is one.
    QImage thumbnail(const QString& image);
    // A click on a row, as the user's.
    void toggleRow(int row);

signals:
    void toggled(const std::string& id, bool checked);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ArticleCheckModel* model_;
    QHash<QString, QImage> thumbs_;
    QSet<QString> pending_;
};

}  // namespace tavrin::catalogue
