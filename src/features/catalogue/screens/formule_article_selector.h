#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"

class QLabel;
class QLineEdit;
class QListView;
class QImage;
class QPushButton;
class QStackedWidget;

namespace tavrin::catalogue {

class CatalogueImageCache;

// One entry the selector hands back: the article alone (no variants) or the
// chosen variants of it, in the order of the variant list.
struct ArticleVarianteChoice {
    Article article;
    std::vector<ArticleVariante> variantes;
};

// The selection of the set-menu selector, kept apart from the rows so that a
// filter never loses a tick. Each collection keeps the order of first ticking.
class FormuleSelection {
public:
    bool plain(const std::string& articleId) const;
    bool sansVariante(const std::string& articleId) const;
    bool variante(const std::string& articleId, const std::string& varianteId) const;
    void togglePlain(const std::string& articleId);
    // Ticking it drops every ticked variant of the article.
    void toggleSansVariante(const std::string& articleId);
    // Refused while the article is ticked without a specific variant.
    void toggleVariante(const std::string& articleId, const std::string& varianteId);
    // Ticks of one article (its variants, plus one without a specific variant).
    int count(const std::string& articleId) const;
    int total() const;
    std::vector<ArticleVarianteChoice> result(const std::vector<Article>& articles,
                                              const std::vector<ArticleVariante>& variantes) const;

private:
    std::vector<std::string> plain_;
    std::vector<std::string> sansVariante_;
    std::vector<std::pair<std::string, std::vector<std::string>>> variantes_;
};

// The selector's rows over the filtered articles: plain, header,
// "Sans variante spécifique" and variant rows; painted by a delegate.
class FormuleSelectorModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { plain, header, sansVariante, variante };
    struct Row {
        int article;        // index in the offered articles
        int variante = -1;  // index in the offered variants
        Kind kind = Kind::plain;
    };
    enum Roles { KindRole = Qt::UserRole + 1, BadgeRole, SubtitleRole, GreyRole, ImageRole, GoodRole };

    FormuleSelectorModel(const std::vector<Article>& articles, const std::vector<std::string>& existing,
                         const std::vector<ArticleVariante>& variantes, FormuleSelection& selection,
                         QObject* parent = nullptr);

    void applyFilter(const QString& text);
    const Row& row(int i) const { return rows_[std::size_t(i)]; }
    // A tap on a row; header rows and greyed variant rows do nothing.
    void toggle(int i);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const std::vector<Article>& articles_;
    const std::vector<ArticleVariante>& variantes_;
    FormuleSelection& selection_;
    std::vector<char> existing_;  // per article: already in the set menu
    // Lower-cased name and code per article, made once: a keystroke only searches.
    std::vector<std::string> nomsBas_, codesBas_;
    std::unordered_map<std::string, std::vector<int>> activeVariantes_;  // article id -> indexes, list order
    std::vector<Row> rows_;
};

// The modal dialog through which the set-menu form picks articles, variants
// and services; a list over every article behind a search filter.
class FormuleArticleSelectorDialog : public QDialog {
    Q_OBJECT
public:
    // The lists are read, not copied: they outlive the dialog.
    FormuleArticleSelectorDialog(const std::vector<Article>& articles, const std::vector<std::string>& existingArticleIds,
                                 const std::vector<ArticleVariante>& variantes, QWidget* parent = nullptr);
    ~FormuleArticleSelectorDialog() override;

    int totalSelections() const { return selection_.total(); }
    // Filled by the confirm button.
    const std::vector<ArticleVarianteChoice>& result() const { return result_; }
    FormuleSelectorModel* model() const { return model_; }
    QListView* view() const { return view_; }
    void setSearch(const QString& text);
    void toggleRow(int row);
    // The picture an article's row shows for its image text, null until it
    // is resolved (or when it cannot be shown: the type tile then stays).
    const QImage* picture(const QString& image) const;

private:
    void refreshCount();
    void confirm();

    const std::vector<Article>& articles_;
    const std::vector<ArticleVariante>& variantes_;
    FormuleSelection selection_;
    FormuleSelectorModel* model_;
    std::vector<ArticleVarianteChoice> result_;
    QLineEdit* search_;
    QListView* view_;
    QStackedWidget* body_;
    QLabel* badge_;
    QPushButton* confirm_;
    // The rows' pictures, each resolved once and drawn from the cache.
    CatalogueImageCache* images_;
};

}  // namespace tavrin::catalogue
