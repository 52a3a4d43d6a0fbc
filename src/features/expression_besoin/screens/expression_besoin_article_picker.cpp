/*
 * Lets the user tick catalogue articles or variants, type a quantity for each, and turns the
 * ticked rows into requisition lines. The dialog owns the state: the rows, the set of selected
 * keys and the quantity texts, the last two tied to a row by its key. The table model holds just
 * the keys that pass the search, reads everything else from the dialog and sends ticks and typed
 * text back to it. Quantities stay plain text until apply reads them, so filtering or unticking
 * loses nothing.
 */
#include "features/expression_besoin/screens/expression_besoin_article_picker.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/widgets/message_bar.h"
#include "features/expression_besoin/screens/expression_besoin_screen_support.h"
#include "core/widgets/number_field.h"

namespace tavrin::expression_besoin {

namespace {
QString ebpQ(const std::string& s) { return QString::fromStdString(s); }
// Built from 24-bit RGB values; QColor ignores the alpha byte in this form, so the colours are
// opaque.
const QColor kEbpViolet(0x7B1FA2), kEbpVert(0x2E7D32), kEbpOrange(0xEF6C00);
}  // namespace

// The prefix keeps the two kinds of id apart: article 7 gives "a_7" and variant 7 gives "v_7". The
// constructor builds the same form from existing lines, so both places must change together. This
// is not the key that ExpressionBesoin::ligneKey makes.
std::string EbSelectRow::key() const { return variante ? "v_" + variante->id : "a_" + article.id; }

std::string EbSelectRow::displayName() const {
    return variante ? article.nom + " — " + variante->varianteNom.value_or("") : article.nom;
}

// The visible rows: name (ticked when selected), unit and stock, quantity.
class EbPickerModel : public QAbstractTableModel {
public:
    // The dialog is also the Qt parent, so it deletes the model and nobody else should.
    explicit EbPickerModel(ExpressionBesoinArticlePicker* picker) : QAbstractTableModel(picker), picker_(picker) {}
    // The number of rows may change, so the keys must be swapped between the begin and end calls;
    // the view then drops its current cell and reads everything again.
    void setKeys(std::vector<std::string> keys) {
        beginResetModel();
        keys_ = std::move(keys);
        endResetModel();
    }
    // For a change of content with the same rows. It spans the three columns because a tick also
    // alters the colour of the quantity cell and whether it can be edited.
    void changed() { emit dataChanged(index(0, 0), index(rowCount() - 1, 2)); }
    // Goes through the key because a position in the filtered view is not a position in rows().
    // With a filter leaving only the fifth row, view row 0 must give that fifth one. An index
    // outside keys_ throws from at().
    const EbSelectRow* row(int i) const {
        for (const auto& r : picker_->rows())
            if (r.key() == keys_.at(static_cast<std::size_t>(i))) return &r;
        return nullptr;
    }
    // A valid parent means a cell, and cells have no children in a flat table.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(keys_.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 3; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* h[] = {"Article", "Stock", "Quantité"};
        return QString::fromUtf8(h[section]);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.column() == 0) f |= Qt::ItemIsUserCheckable;
        // An unselected row has a quantity too, shown in grey, but it can be changed only once the
        // row is ticked.
        if (i.column() == 2 && picker_->isSelected(keys_.at(static_cast<std::size_t>(i.row())))) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& i, int role) const override {
        const EbSelectRow* r = row(i.row());
        if (!r) return {};
        const std::string key = r->key();
        if (i.column() == 0) {
            // The diamond marks a variant row. A variant without a name shows that of its article,
            // so the cell is not blank.
            if (role == Qt::DisplayRole)
                return r->variante ? QStringLiteral("◆ ") + ebpQ(r->variante->varianteNom.value_or(r->article.nom))
                                   : ebpQ(r->article.nom);
            if (role == Qt::CheckStateRole) return picker_->isSelected(key) ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::ForegroundRole && r->variante) return kEbpViolet;
        } else if (i.column() == 1) {
            const double s = picker_->stockOf(*r);
            if (role == Qt::DisplayRole)
                return ebpQ(r->article.unite) + QStringLiteral(" · Stock : ") + ebFormatQuantite(s);
            // Zero and negative stock are both orange.
            if (role == Qt::ForegroundRole) return s > 0 ? kEbpVert : kEbpOrange;
        } else {
            // Display and edit share the stored text, so the editor opens on exactly what was
            // typed before, even if it is not a number.
            if (role == Qt::DisplayRole || role == Qt::EditRole) return picker_->quantityText(key);
            if (role == Qt::ForegroundRole && !picker_->isSelected(key)) return QColor(0xAAAAAA);
        }
        return {};
    }
    // The view's edits end here and are handed to the dialog, which keeps the state. A tick is
    // announced to the view by toggleSelection itself. The quantity is stored unchecked.
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        const EbSelectRow* r = row(i.row());
        if (!r) return false;
        if (i.column() == 0 && role == Qt::CheckStateRole) {
            // not typed: a check state
            picker_->toggleSelection(r->key(), v.toInt() == Qt::Checked);
            return true;
        }
        if (i.column() == 2 && role == Qt::EditRole) {
            picker_->setQuantityText(r->key(), v.toString());
            return true;
        }
        return false;
    }

private:
    ExpressionBesoinArticlePicker* picker_;
    std::vector<std::string> keys_;
};

// One row for each stock that can be counted. An article without variants gives one row; variants
// tied to the product's stock share a single article row; each other variant gets its own. With
// variants S tied and M and L separate, the rows are the article, M and L.
std::vector<EbSelectRow> ExpressionBesoinArticlePicker::buildSelectRows(const std::vector<catalogue::Article>& articles) {
    std::vector<EbSelectRow> rows;
    for (const auto& a : articles) {
        if (a.variantes.empty()) {
            rows.push_back({a, std::nullopt});
            continue;
        }
        const bool partage = std::any_of(a.variantes.begin(), a.variantes.end(),
                                         [](const catalogue::ArticleVariante& v) { return v.stockLieAuProduit; });
        if (partage) rows.push_back({a, std::nullopt});
        for (const auto& v : a.variantes)
            if (!v.stockLieAuProduit) rows.push_back({a, v});
    }
    return rows;
}

ExpressionBesoinArticlePicker::ExpressionBesoinArticlePicker(const std::vector<catalogue::Article>& articles,
                                                             const std::vector<LigneExpressionBesoin>& lignes,
                                                             std::map<std::string, double> stockParArticle,
                                                             QWidget* parent)
    : QDialog(parent), rows_(buildSelectRows(articles)), stockParArticle_(std::move(stockParArticle)) {
    setObjectName("articlePicker");
    setWindowTitle(QStringLiteral("Sélectionner les articles"));
    // Ids of the articles offered, to tell which existing lines can be shown as rows.
    std::set<std::string> listes;
    for (const auto& a : articles) listes.insert(a.id);
    std::map<std::string, double> quantiteParCle;
    for (const auto& l : lignes) {
        if (!listes.count(l.articleId)) {
            // A line whose article is not offered has no row to tick. It is remembered here, and
            // apply does not put it in result_.
            keptAside_.push_back(l);
            continue;
        }
        const std::string cle = l.varianteId ? "v_" + *l.varianteId : "a_" + l.articleId;
        selected_.insert(cle);
        // If two lines share a key, the later quantity replaces the earlier one and a single row
        // is ticked.
        quantiteParCle[cle] = l.quantite;
    }
    // Each row gets a text from the start: the quantity of its existing line, or "1", so that
    // ticking a fresh row gives a valid entry at once.
    for (const auto& r : rows_) {
        const auto it = quantiteParCle.find(r.key());
        quantites_[r.key()] = it == quantiteParCle.end() ? QStringLiteral("1") : ebFormatQuantite(it->second);
    }

    resize(640, 560);
    auto* v = new QVBoxLayout(this);
    auto* haut = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Sélectionner les articles"));
    titre->setStyleSheet("font-size: 17px; font-weight: 700;");
    haut->addWidget(titre);
    haut->addStretch();
    badge_ = new QLabel;
    badge_->setObjectName("selectedBadge");
    badge_->setStyleSheet("background: #006699; color: white; border-radius: 10px; padding: 2px 10px;");
    haut->addWidget(badge_);
    v->addLayout(haut);
    search_ = new QLineEdit;
    search_->setObjectName("pickerSearch");
    search_->setPlaceholderText(QStringLiteral("Rechercher par nom ou code..."));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    v->addWidget(search_);
    table_ = new QTableView;
    table_->setObjectName("pickerRows");
    model_ = new EbPickerModel(this);
    table_->setModel(model_);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->setColumnWidth(2, 100);
    table_->verticalHeader()->hide();
    // A quantity cell opens for typing as soon as it becomes current, without a double click; the
    // flags of the model keep the other cells closed.
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // A click on the stock column toggles the row. The other two are left out: the tick box
    // already reports through setData, and a second toggle would undo it, while a click on the
    // quantity is meant for typing.
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) toggleSelection(model_->row(i.row())->key());
    });
    v->addWidget(table_, 1);
    empty_ = new QLabel(QStringLiteral("Aucun article ne correspond"));
    empty_->setObjectName("pickerEmpty");
    empty_->setAlignment(Qt::AlignCenter);
    v->addWidget(empty_);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("pickerCancel");
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    bas->addWidget(annuler);
    auto* appliquer = new QPushButton(QStringLiteral("Appliquer"));
    appliquer->setObjectName("pickerApply");
    appliquer->setStyleSheet("QPushButton { background: #006699; color: white; border-radius: 6px; padding: 6px 16px; }");
    connect(appliquer, &QPushButton::clicked, this, [this] { apply(); });
    bas->addWidget(appliquer);
    v->addLayout(bas);
    // Must come last: it uses the model, the table, the badge and the empty label created above.
    refresh();
}

ExpressionBesoinArticlePicker::~ExpressionBesoinArticlePicker() = default;

// A variant row carries its own stock; an article row looks it up by id, and an article absent
// from the map counts as 0.
double ExpressionBesoinArticlePicker::stockOf(const EbSelectRow& row) const {
    if (row.variante) return row.variante->stockActuel;
    const auto it = stockParArticle_.find(row.article.id);
    return it == stockParArticle_.end() ? 0 : it->second;
}

// An article's name or code brings in its variant rows as well, while a variant's name brings in
// that variant alone. Case and outer spaces are ignored, and a blank search shows everything. Rows
// filtered out stay selected.
std::vector<std::string> ExpressionBesoinArticlePicker::visibleKeys() const {
    const QString q = query_.trimmed().toLower();
    std::vector<std::string> keys;
    for (const auto& r : rows_) {
        const bool ok = q.isEmpty() || ebpQ(r.article.nom).toLower().contains(q) ||
                        ebpQ(r.article.code).toLower().contains(q) ||
                        (r.variante && ebpQ(r.variante->varianteNom.value_or("")).toLower().contains(q));
        if (ok) keys.push_back(r.key());
    }
    return keys;
}

QString ExpressionBesoinArticlePicker::badgeText() const {
    const std::size_t n = selected_.size();
    // French takes the plural from 2 on: "1 sélectionné", "2 sélectionnés".
    return QString::number(n) + QStringLiteral(" sélectionné") + (n >= 2 ? QStringLiteral("s") : QString());
}

void ExpressionBesoinArticlePicker::setSearch(const QString& text) {
    query_ = text;
    // When the call comes from typing, the field already holds the text and is left alone, which
    // keeps the cursor in place. When it comes from code, signals are blocked during setText, or
    // textChanged would call this method again.
    if (search_->text() != text) {
        QSignalBlocker b(search_);
        search_->setText(text);
    }
    refresh();
}

// Without a value the row flips; with one it takes that state, so repeating the call changes
// nothing more.
void ExpressionBesoinArticlePicker::toggleSelection(const std::string& key, std::optional<bool> value) {
    const bool nouveau = value.value_or(!isSelected(key));
    if (nouveau) {
        selected_.insert(key);
        // A blank quantity would be refused by apply, so it becomes 1. Unticking keeps the text,
        // and ticking again brings it back.
        if (quantites_[key].trimmed().isEmpty()) quantites_[key] = QStringLiteral("1");
    } else {
        selected_.erase(key);
    }
    badge_->setText(badgeText());
    badge_->setVisible(!selected_.empty());
    // The visible rows are the same, so a refresh of the cells is enough and the view keeps its
    // place, which a reset would not.
    model_->changed();
}

void ExpressionBesoinArticlePicker::setQuantityText(const std::string& key, const QString& text) { quantites_[key] = text; }

QString ExpressionBesoinArticlePicker::quantityText(const std::string& key) const {
    const auto it = quantites_.find(key);
    return it == quantites_.end() ? QString() : it->second;
}

// Goes through rows_ rather than the visible keys, so ticked rows hidden by the search are
// included, and the lines follow the catalogue order, not that of ticking. The first bad quantity
// stops everything: the message names the row, the dialog stays open and result_ is unchanged.
bool ExpressionBesoinArticlePicker::apply() {
    std::vector<LigneExpressionBesoin> lignes;
    for (const auto& r : rows_) {
        if (!isSelected(r.key())) continue;
        const auto lue = readTypedNumber(quantityText(r.key()).toStdString(), NumberField::quantity()).value;
        const double q = lue.value_or(0);
        // Refuses a text that gives no number, and also zero and negatives. Written as !(q > 0) so
        // that a NaN is refused as well, which q <= 0 would let through.
        if (!lue || !(q > 0)) {
            showMessage(this, QStringLiteral("Quantité invalide pour ") + ebpQ(r.displayName()), MessageKind::failure);
            return false;
        }
        // Price and order number are not set: each line is built anew from the catalogue row.
        lignes.push_back(LigneExpressionBesoin{.articleId = r.article.id,
                                               .articleCode = r.article.code,
                                               .articleNom = r.article.nom,
                                               .varianteId = r.variante ? std::optional(r.variante->id) : std::nullopt,
                                               .varianteNom = r.variante ? r.variante->varianteNom : std::nullopt,
                                               .unite = r.article.unite,
                                               .quantite = q});
    }
    // Stored before accept(), whose signals may lead a listener to read the result.
    result_ = std::move(lignes);
    accept();
    return true;
}

// Rebuilds the visible rows after a search. The table gives way to the empty label when nothing
// matches, while the badge still counts selected rows that are hidden.
void ExpressionBesoinArticlePicker::refresh() {
    const auto keys = visibleKeys();
    model_->setKeys(keys);
    empty_->setVisible(keys.empty());
    table_->setVisible(!keys.empty());
    badge_->setText(badgeText());
    badge_->setVisible(!selected_.empty());
}

}  // namespace tavrin::expression_besoin
