/*
 * Offers articles and variants as tickable rows and turns the ticked ones into new lines. Data
 * goes from loadVariantes() through buildSelectRows() into rows_, then through filteredRows() to
 * the list model, which holds only pointers into rows_. Whatever refills rows_ must therefore call
 * refresh() before the view reads the model again. Ticks live apart in selected_, as keys, so they
 * survive a search or a reload. The rows point into the caller's article vector, which must stay
 * alive and unchanged as long as the dialog.
 */
#include "features/stocks/screens/dialog_ajout_articles.h"

#include <QPointer>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/database/isar_database_service_native.h"
#include "features/stocks/widgets/article_row_widget.h"
#include "features/stocks/widgets/quantite_stepper.h"

namespace tavrin::stocks {

// A variant without a name shows its id: article "Riz" with unnamed variant "v7" gives "Riz — v7".
std::string SelectRow::displayName() const {
    if (!variante) return article->nom;
    return article->nom + " — " + variante->varianteNom.value_or(variante->id);
}

// The rows point to the elements of articles but hold their own copies of the variants, so the map
// may go away afterwards and the vector may not.
std::vector<SelectRow> buildSelectRows(const std::vector<catalogue::Article>& articles,
                                       const std::map<std::string, std::vector<catalogue::ArticleVariante>>& variantes) {
    std::vector<SelectRow> rows;
    for (const catalogue::Article& a : articles) {
        const auto it = variantes.find(a.id);
        if (it == variantes.end() || it->second.empty()) {
            rows.push_back({&a, std::nullopt});
            continue;
        }
        // With one linked variant and one with its own stock, the article gets a row and so does
        // the second variant. If both have their own stock, only the two variant rows remain; if
        // both are linked, only the article's.
        bool lie = false, propre = false;
        for (const auto& v : it->second) (v.stockLieAuProduit ? lie : propre) = true;
        if (lie || !propre) rows.push_back({&a, std::nullopt});
        // A linked variant gets no row, since its stock is the article's and would be offered
        // twice.
        for (const auto& v : it->second)
            if (!v.stockLieAuProduit) rows.push_back({&a, v});
    }
    return rows;
}

// Flat list model over the filtered rows. It keeps no tick state: the check role looks the row's
// key up in the dialog's selected_ at each read.
class DialogAjoutArticles::RowsModel : public QAbstractListModel {
public:
    explicit RowsModel(DialogAjoutArticles* d) : QAbstractListModel(d), d_(d) {}
    void reset(std::vector<const SelectRow*> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    void changed() { emit dataChanged(index(0), index(rowCount() - 1)); }
    // A valid parent is a row of this flat list, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const SelectRow& r = *rows_[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            // A variant's row is indented and shows its own stock, but the article's code and
            // purchase price.
            return QString::fromStdString((r.variante ? "    " : "") + r.displayName()) + "  ·  " +
                   QString::fromStdString(r.article->code) + "  ·  " + stockMontantText(r.article->prixAchat) +
                   "  ·  Stock: " + wholeText(r.stock());
        case Qt::CheckStateRole:
            return d_->selected_.count(r.key()) ? Qt::Checked : Qt::Unchecked;
        // The key is what the list's click handler passes to toggle().
        case Qt::UserRole:
            return QString::fromStdString(r.key());
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Only makes the box appear: setData() is not overridden, so ticking goes through the
        // list's clicked signal and toggle().
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

private:
    DialogAjoutArticles* d_;
    std::vector<const SelectRow*> rows_;
};

DialogAjoutArticles::DialogAjoutArticles(const std::vector<catalogue::Article>& articles, std::set<std::string> excludedKeys,
                                         bool isEntree, IsarDatabaseService* database, QWidget* parent)
    : QDialog(parent), articles_(articles), excluded_(std::move(excludedKeys)), entree_(isEntree), database_(database) {
    setObjectName("dialogAjoutArticles");
    setWindowTitle("Ajouter des articles");
    resize(600, 500);
    auto* v = new QVBoxLayout(this);
    auto* search = new QLineEdit;
    search->setObjectName("searchController");
    search->setPlaceholderText("Rechercher un article...");
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    v->addWidget(search);
    auto* strip = new QHBoxLayout;
    selectedStrip_ = new QLabel;
    selectedStrip_->setObjectName("selectedStrip");
    clear_ = new QPushButton(QString::fromUtf8("Tout désélectionner"));
    clear_->setObjectName("clearSelection");
    clear_->setFlat(true);
    connect(clear_, &QPushButton::clicked, this, [this] {
        // Also drops ticks on rows the current search hides.
        selected_.clear();
        refresh();
    });
    strip->addWidget(selectedStrip_, 1);
    strip->addWidget(clear_);
    v->addLayout(strip);
    stack_ = new QStackedWidget;
    model_ = new RowsModel(this);
    list_ = new QListView;
    list_->setObjectName("rowsList");
    list_->setModel(model_);
    list_->setUniformItemSizes(true);
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& i) { toggle(i.data(Qt::UserRole).toString().toStdString()); });
    empty_ = new QLabel;
    empty_->setObjectName("emptyText");
    empty_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    v->addWidget(stack_, 1);
    auto* actions = new QHBoxLayout;
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("annulerBtn");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ajouter_ = new QPushButton;
    ajouter_->setObjectName("ajouterBtn");
    // Enter in the search field presses this button, but not while refresh() keeps it disabled for
    // want of a tick.
    ajouter_->setDefault(true);
    connect(ajouter_, &QPushButton::clicked, this, &QDialog::accept);
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(ajouter_);
    v->addLayout(actions);
    // Comes last because it ends in refresh(), which uses the model and widgets created above.
    loadVariantes();
}

DialogAjoutArticles::~DialogAjoutArticles() = default;

void DialogAjoutArticles::loadVariantes() {
    bool any = false;
    // The variants listed on the articles only tell whether a query is worthwhile; the rows use
    // those read from the database. With none listed, or a null database, the articles stand
    // alone.
    for (const auto& a : articles_) any = any || !a.variantes.empty();
    if (!any || !database_) {
        rows_ = buildSelectRows(articles_, {});
        refresh();
        return;
    }
    loading_ = true;
    // Emptied before refresh() so that the model lets go of its pointers and the loading text
    // takes the list's place.
    rows_.clear();
    refresh();
    // The worker gets the database pointer by value and never touches the dialog. Only the
    // function it returns does, after checking that the dialog still exists.
    IsarDatabaseService* database = database_;
    QPointer<DialogAjoutArticles> self(this);
    variantesLoad_.start(
        [database, self]() -> std::function<void()> {
            // One query for the whole catalogue, grouped here, not one per article.
            std::map<std::string, std::vector<catalogue::ArticleVariante>> byArticle;
            // The article id is used as the map key before push_back() moves the variant's
            // contents out.
            for (auto& v : database->getArticleVariantes()) byArticle[v.articleId].push_back(std::move(v));
            return [self, byArticle = std::move(byArticle)] {
                if (!self) return;
                self->loading_ = false;
                self->rows_ = buildSelectRows(self->articles_, byArticle);
                self->refresh();
            };
        },
        [self](const QString& error) {
            if (!self) return;
            // rows_ is still empty here, so the message panel is showing. The error must be set
            // after refresh(), which writes its own text there.
            self->loading_ = false;
            self->refresh();
            self->empty_->setText(QString::fromUtf8("Erreur de chargement: ") + error);
        });
}

void DialogAjoutArticles::setSearch(const QString& text) {
    search_ = text;
    refresh();
}

void DialogAjoutArticles::toggle(const std::string& key) {
    // erase() returns 0 when the key was not ticked, and only then is it inserted.
    if (!selected_.erase(key)) selected_.insert(key);
    model_->changed();
    refresh();
}

// The pointers returned are valid until rows_ is next changed.
std::vector<const SelectRow*> DialogAjoutArticles::filteredRows() const {
    const QString needle = search_.toLower();
    std::vector<const SelectRow*> out;
    for (const SelectRow& r : rows_) {
        if (excluded_.count(r.key())) continue;
        // An exit leaves out zero and negative stock; an entry offers rows whatever their stock.
        if (!entree_ && !(r.stock() > 0)) continue;
        if (!needle.isEmpty()) {
            // A variant also matches on its article's name or code, so searching an article brings
            // up its variant rows too.
            const bool hit = QString::fromStdString(r.article->nom).toLower().contains(needle) ||
                             QString::fromStdString(r.article->code).toLower().contains(needle) ||
                             (r.variante && r.variante->varianteNom &&
                              QString::fromStdString(*r.variante->varianteNom).toLower().contains(needle));
            if (!hit) continue;
        }
        out.push_back(&r);
    }
    return out;
}

std::vector<ArticleSelectionne> DialogAjoutArticles::result() const {
    std::vector<ArticleSelectionne> out;
    // Walks rows_, not the filtered rows: an article ticked before a new search hid it is still
    // returned. The order is that of the rows, not of the ticking.
    for (const SelectRow& r : rows_) {
        if (!selected_.count(r.key())) continue;
        // A variant's line keeps the article's id, name and prices, with the variant's id and name
        // in fields of their own. The quantity starts at 1.
        out.push_back({.articleId = r.article->id,
                       .nom = r.article->nom,
                       .code = r.article->code,
                       .prixAchat = r.article->prixAchat,
                       .prixVente = r.article->prixVente,
                       .stockDisponible = r.stock(),
                       .quantite = 1,
                       .varianteId = r.variante ? std::optional<std::string>(r.variante->id) : std::nullopt,
                       .varianteNom = r.variante ? r.variante->varianteNom : std::nullopt});
    }
    return out;
}

// Brings the list, message and buttons into line with rows_, search_, selected_ and loading_; call
// it after changing one of them.
void DialogAjoutArticles::refresh() {
    const auto rows = filteredRows();
    model_->reset(rows);
    // Page 0 is the list and page 1 the message, in the order the constructor added them.
    stack_->setCurrentIndex(rows.empty() ? 1 : 0);
    // Loading is tested first, since rows_ is empty then whatever the search says.
    empty_->setText(loading_           ? QString("Chargement des variantes...")
                    : search_.isEmpty() ? QString::fromUtf8("Tous les articles sont déjà ajoutés")
                                        : QString::fromUtf8("Aucun article trouvé"));
    selectedStrip_->setVisible(!selected_.empty());
    clear_->setVisible(!selected_.empty());
    selectedStrip_->setText(QString::number(selected_.size()) + QString::fromUtf8(" sélectionné(s)"));
    // Counts all ticks, including those on rows hidden by the search, as result() does.
    ajouter_->setText("Ajouter (" + QString::number(selected_.size()) + ")");
    ajouter_->setEnabled(!selected_.empty());
}

}  // namespace tavrin::stocks
