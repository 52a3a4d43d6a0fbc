/*
 * Lets the user tick articles and their variants in a searchable list and returns the choice as
 * articles with their variants. The dialog holds the selection; the model turns articles into rows
 * and the delegate paints them from the model's roles. A click goes through toggleRow() to the
 * model, which changes the selection and signals the rows to repaint, and refreshCount() then
 * updates the badge and the confirm button. The selection is kept apart from the rows, so ticks
 * survive a new search. confirm() turns it into the result before closing the dialog.
 */
#include "features/catalogue/screens/formule_article_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/catalogue/screens/catalogue_views.h"

namespace tavrin::catalogue {

namespace {

template <class C>
bool selHas(const C& c, const std::string& v) {
    return std::find(c.begin(), c.end(), v) != c.end();
}
// Adds v at the end when absent, else removes it, so a list never holds an id twice and keeps the
// order of the ticks.
template <class C>
void selFlip(C& c, const std::string& v) {
    auto it = std::find(c.begin(), c.end(), v);
    if (it == c.end())
        c.push_back(v);
    else
        c.erase(it);
}

// Lower case as Qt gives it; plain ASCII texts without the round trip.
std::string selLower(const std::string& s) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for ASCII. One such byte sends the whole text to Qt, which also lowers accented
    // letters.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out = s;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }
    return QString::fromStdString(s).toLower().toStdString();
}

const QColor kSelGoods(0x19, 0x76, 0xD2);
const QColor kSelService(0x7B, 0x1F, 0xA2);

// Paints the selector's rows: the type tile, the texts, the tick box and the
// header's count badge; no widget per row.
class FormuleSelectorDelegate : public QStyledItemDelegate {
public:
    FormuleSelectorDelegate(const FormuleArticleSelectorDialog* dialog, QObject* parent)
        : QStyledItemDelegate(parent), dialog_(dialog) {}

    // Article rows are 54 pixels high; the indented rows take 46 with a price under the title and
    // 38 without. paint() centres on the real row height, so the heights can change here, but a
    // subtitle needs room for two lines.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // not typed: a model's row kind
        const auto kind = FormuleSelectorModel::Kind(index.data(FormuleSelectorModel::KindRole).toInt());
        if (kind == FormuleSelectorModel::Kind::plain || kind == FormuleSelectorModel::Kind::header) return {200, 54};
        return {200, index.data(FormuleSelectorModel::SubtitleRole).toString().isEmpty() ? 38 : 46};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        using Kind = FormuleSelectorModel::Kind;
        // not typed: a model's row kind
        const auto kind = Kind(index.data(FormuleSelectorModel::KindRole).toInt());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (kind == Kind::header) p->fillRect(r, QColor(0xF5, 0xF7, 0xFA));
        else if (option.state & QStyle::State_MouseOver) p->fillRect(r, QColor(0xF0, 0xF6, 0xFA));
        const bool grey = index.data(FormuleSelectorModel::GreyRole).toBool();
        int x = r.left() + 12;
        if (kind == Kind::plain || kind == Kind::header) {
            const bool good = index.data(FormuleSelectorModel::GoodRole).toBool();
            const QColor c = good ? kSelGoods : kSelService;
            QRect tile(x, r.top() + (r.height() - 36) / 2, 36, 36);
            QPainterPath path;
            path.addRoundedRect(tile, 8, 8);
            // The article's picture when it has one that can be shown, else its type tile.
            const QString image = index.data(FormuleSelectorModel::ImageRole).toString();
            const QImage* picture = image.isEmpty() || !dialog_ ? nullptr : dialog_->picture(image);
            if (picture) {
                // Inner save, so the rounded clip ends with the picture and does not cut the texts
                // drawn later.
                p->save();
                p->setClipPath(path);
                // Scaled to cover 72 x 72, twice the tile's side, then cropped to the middle: a
                // 200 x 100 picture becomes 144 x 72 and source starts at x = 36.
                const QImage fit = picture->scaled(tile.size() * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                const QRect source((fit.width() - tile.width() * 2) / 2, (fit.height() - tile.height() * 2) / 2,
                                   tile.width() * 2, tile.height() * 2);
                p->drawImage(tile, fit, source);
                p->restore();
            } else {
                p->fillPath(path, QColor(c.red(), c.green(), c.blue(), 28));
                p->setPen(c);
                p->setFont(AppTheme::iconFont(20));
                p->drawText(tile, Qt::AlignCenter, AppTheme::iconText(good ? "inventory_2" : "miscellaneous_services"));
            }
            x += 48;
        } else {
            x += 44;
        }
        // The 44 pixels left free at the right keep the title clear of the tick box, which starts
        // 32 pixels from the edge.
        QRect text(x, r.top(), r.right() - x - 44, r.height());
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString sub = index.data(FormuleSelectorModel::SubtitleRole).toString();
        if (kind == Kind::variante) {
            // not typed: a check state
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            p->setFont(AppTheme::iconFont(16));
            p->setPen(on ? QColor(AppTheme::primary) : QColor(AppTheme::mutedText));
            p->drawText(QRect(x, r.top(), 20, r.height()), Qt::AlignVCenter, AppTheme::iconText("style"));
            text.setLeft(x + 24);
        }
        p->setPen(grey ? QColor(AppTheme::hint) : QColor(AppTheme::onSurface));
        p->setFont(AppTheme::textFont(13, kind == Kind::header ? QFont::Bold : QFont::Normal));
        if (sub.isEmpty()) {
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
        } else {
            // With a subtitle the row is split in two: at a height of 54 the title ends at 29,
            // aligned to the bottom, and the subtitle starts at 29, aligned to the top, so both
            // lines meet near the middle.
            QRect top = text.adjusted(0, 2, 0, -text.height() / 2 + 2);
            p->drawText(top, Qt::AlignBottom | Qt::AlignLeft, p->fontMetrics().elidedText(title, Qt::ElideRight, top.width()));
            p->setFont(AppTheme::textFont(11));
            p->setPen(QColor(AppTheme::mutedText));
            QRect bottom = text.adjusted(0, text.height() / 2 + 2, 0, 0);
            p->drawText(bottom, Qt::AlignTop | Qt::AlignLeft, p->fontMetrics().elidedText(sub, Qt::ElideRight, bottom.width()));
        }
        const QString badge = index.data(FormuleSelectorModel::BadgeRole).toString();
        if (!badge.isEmpty()) {
            p->setFont(AppTheme::textFont(11, QFont::DemiBold));
            const int w = p->fontMetrics().horizontalAdvance(badge) + 14;
            QRect b(r.right() - w - 12, r.top() + (r.height() - 20) / 2, w, 20);
            QPainterPath path;
            path.addRoundedRect(b, 10, 10);
            p->fillPath(path, QColor(0xE6, 0xF0, 0xF5));
            p->setPen(QColor(AppTheme::primary));
            p->drawText(b, Qt::AlignCenter, badge);
        }
        // An invalid value, as the model gives for headers, means no box at all; unticked is a
        // valid value and draws the outline.
        const QVariant check = index.data(Qt::CheckStateRole);
        if (check.isValid()) {
            // not typed: a check state
            const bool on = check.toInt() == Qt::Checked;
            QRect box(r.right() - 32, r.top() + (r.height() - 18) / 2, 18, 18);
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            if (on) {
                p->fillPath(path, QColor(AppTheme::primary));
                p->setPen(Qt::white);
                p->setFont(AppTheme::iconFont(14));
                p->drawText(box, Qt::AlignCenter, AppTheme::iconText("check"));
            } else {
                p->setPen(QPen(grey ? QColor(AppTheme::fieldBorder) : QColor(AppTheme::mutedText), 1.5));
                p->drawPath(path);
            }
        }
        p->setPen(QColor(AppTheme::divider));
        p->drawLine(r.left() + 12, r.bottom(), r.right() - 12, r.bottom());
        p->restore();
    }

private:
    const FormuleArticleSelectorDialog* dialog_;
};

}  // namespace

bool FormuleSelection::plain(const std::string& id) const { return selHas(plain_, id); }
bool FormuleSelection::sansVariante(const std::string& id) const { return selHas(sansVariante_, id); }
// At most one entry exists per article, since toggleVariante() adds a variant to the entry it
// finds, so the first match decides.
bool FormuleSelection::variante(const std::string& articleId, const std::string& varianteId) const {
    for (const auto& [a, set] : variantes_)
        if (a == articleId) return selHas(set, varianteId);
    return false;
}
void FormuleSelection::togglePlain(const std::string& id) { selFlip(plain_, id); }
// Ticking "without variant" drops the article's ticked variants, as the two exclude each other.
// Unticking it does not bring them back.
void FormuleSelection::toggleSansVariante(const std::string& id) {
    selFlip(sansVariante_, id);
    if (selHas(sansVariante_, id))
        std::erase_if(variantes_, [&](const auto& e) { return e.first == id; });
}
// Does nothing while the article is ticked without variant, which keeps the exclusion from this
// side too.
void FormuleSelection::toggleVariante(const std::string& articleId, const std::string& varianteId) {
    if (sansVariante(articleId)) return;
    for (auto it = variantes_.begin(); it != variantes_.end(); ++it) {
        if (it->first != articleId) continue;
        selFlip(it->second, varianteId);
        // An entry left empty is removed, so every entry holds at least one variant. erase() makes
        // the iterator invalid, hence the return straight after.
        if (it->second.empty()) variantes_.erase(it);
        return;
    }
    variantes_.push_back({articleId, {varianteId}});
}
// Ticks under one article, for its header badge: 1 for the choice without variant, else the number
// of its ticked variants. Plain articles are not counted, having no header.
int FormuleSelection::count(const std::string& articleId) const {
    int n = sansVariante(articleId) ? 1 : 0;
    for (const auto& [a, set] : variantes_)
        if (a == articleId) n += int(set.size());
    return n;
}
// Counts ticks, not articles: two plain articles, one without variant and one with three variants
// give 6.
int FormuleSelection::total() const {
    int n = int(plain_.size() + sansVariante_.size());
    for (const auto& e : variantes_) n += int(e.second.size());
    return n;
}

// Builds one choice per article, plain ones first, then those without variant, then those with
// variants. The first two groups carry an empty variant list. An id not found in articles is left
// out. The size can be below total(): three variants of one article count 3 there but make one
// choice here.
std::vector<ArticleVarianteChoice> FormuleSelection::result(const std::vector<Article>& articles,
                                                            const std::vector<ArticleVariante>& variantes) const {
    auto find = [&](const std::string& id) -> const Article* {
        for (const auto& a : articles)
            if (a.id == id) return &a;
        return nullptr;
    };
    std::vector<ArticleVarianteChoice> out;
    for (const auto* group : {&plain_, &sansVariante_})
        for (const auto& id : *group)
            if (const Article* a = find(id)) out.push_back({*a, {}});
    for (const auto& [id, set] : variantes_) {
        const Article* a = find(id);
        if (!a || set.empty()) continue;
        ArticleVarianteChoice c{*a, {}};
        // Walks variantes rather than the ticks, so the variants come in the list's order,
        // whatever order they were ticked in.
        for (const auto& v : variantes)
            if (v.articleId == id && selHas(set, v.varianteId)) c.variantes.push_back(v);
        out.push_back(std::move(c));
    }
    return out;
}

// existing_, nomsBas_ and codesBas_ run parallel to articles_: entry i of each belongs to article
// i. Names and codes are lowered once here, so a search only compares texts.
FormuleSelectorModel::FormuleSelectorModel(const std::vector<Article>& articles, const std::vector<std::string>& existing,
                                           const std::vector<ArticleVariante>& variantes, FormuleSelection& selection,
                                           QObject* parent)
    : QAbstractListModel(parent), articles_(articles), variantes_(variantes), selection_(selection) {
    std::unordered_map<std::string, char> known;
    for (const auto& id : existing) known[id] = 1;
    existing_.reserve(articles.size());
    nomsBas_.reserve(articles.size());
    codesBas_.reserve(articles.size());
    for (const auto& a : articles) {
        existing_.push_back(known.count(a.id) ? 1 : 0);
        nomsBas_.push_back(selLower(a.nom));
        codesBas_.push_back(selLower(a.code));
    }
    // Holds indexes into variantes, grouped by article. Only active variants enter, so an article
    // whose variants are all inactive gets no entry and becomes a plain row.
    for (int i = 0; i < int(variantes.size()); ++i)
        if (variantes[std::size_t(i)].actif) activeVariantes_[variantes[std::size_t(i)].articleId].push_back(i);
}

// Rebuilds the rows for one search text, matched anywhere in the name or the code; an empty text
// matches all. Variant names are not searched. The selection is not touched, so a ticked article
// hidden by the search still counts and is still returned.
void FormuleSelectorModel::applyFilter(const QString& text) {
    const std::string needle = text.toLower().toStdString();
    beginResetModel();
    rows_.clear();
    for (int i = 0; i < int(articles_.size()); ++i) {
        if (existing_[std::size_t(i)]) continue;
        const Article& a = articles_[std::size_t(i)];
        if (!needle.empty() && nomsBas_[std::size_t(i)].find(needle) == std::string::npos &&
            codesBas_[std::size_t(i)].find(needle) == std::string::npos)
            continue;
        auto it = activeVariantes_.find(a.id);
        if (it == activeVariantes_.end()) {
            rows_.push_back({i});
            continue;
        }
        // An article with two active variants gives four rows: header, without variant, and one
        // per variant. They stay adjacent, which toggle() relies on.
        rows_.push_back({i, -1, Kind::header});
        rows_.push_back({i, -1, Kind::sansVariante});
        for (int v : it->second) rows_.push_back({i, v, Kind::variante});
    }
    endResetModel();
}

// A row out of range, a header, or a variant greyed by the choice without variant changes nothing
// and sends no signal.
void FormuleSelectorModel::toggle(int i) {
    if (i < 0 || i >= int(rows_.size())) return;
    const Row& r = rows_[std::size_t(i)];
    const std::string& id = articles_[std::size_t(r.article)].id;
    switch (r.kind) {
        case Kind::plain: selection_.togglePlain(id); break;
        case Kind::header: return;
        case Kind::sansVariante: selection_.toggleSansVariante(id); break;
        case Kind::variante:
            if (selection_.sansVariante(id)) return;
            selection_.toggleVariante(id, variantes_[std::size_t(r.variante)].varianteId);
            break;
    }
    // The article's header, its rows and their ticks all move together.
    int first = i, last = i;
    while (first > 0 && rows_[std::size_t(first - 1)].article == r.article) --first;
    while (last + 1 < int(rows_.size()) && rows_[std::size_t(last + 1)].article == r.article) ++last;
    // Clicking the second variant in a block of rows 4 to 7 signals 4 to 7: the badge, the grey
    // state and the ticks all come from selection_, so rows not clicked can change as well.
    emit dataChanged(index(first), index(last));
}

int FormuleSelectorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant FormuleSelectorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& r = rows_[std::size_t(index.row())];
    const Article& a = articles_[std::size_t(r.article)];
    // Null except on variant rows, the only ones built with an index of 0 or more there.
    const ArticleVariante* v = r.variante >= 0 ? &variantes_[std::size_t(r.variante)] : nullptr;
    switch (role) {
        case KindRole: return int(r.kind);
        case GoodRole: return a.typeArticle == TypeArticle::bien;
        case ImageRole: return a.image ? QString::fromStdString(*a.image) : QString();
        case Qt::DisplayRole:
            if (r.kind == Kind::sansVariante) return QString::fromUtf8("Sans variante spécifique");
            if (v) return QString::fromStdString(v->varianteNom.value_or(v->varianteId));
            return QString::fromStdString(a.nom);
        case SubtitleRole:
            if (r.kind == Kind::plain || r.kind == Kind::header)
                return QString::fromStdString(a.code) + QString::fromUtf8(" • ") +
                       (a.typeArticle == TypeArticle::bien ? "Bien" : "Service");
            // A variant priced 0 gets no subtitle, so its row is the low one in sizeHint().
            if (v && v->prixVente > 0) return QString::fromStdString(AppConstants::formatCurrency(v->prixVente));
            return {};
        case BadgeRole:
            if (r.kind == Kind::header) {
                const int n = selection_.count(a.id);
                if (n > 0) return QString::number(n) + QString::fromUtf8(" sél.");
            }
            return {};
        case GreyRole: return r.kind == Kind::variante && selection_.sansVariante(a.id);
        case Qt::CheckStateRole: {
            bool on = false;
            switch (r.kind) {
                case Kind::plain: on = selection_.plain(a.id); break;
                case Kind::header: return {};
                case Kind::sansVariante: on = selection_.sansVariante(a.id); break;
                case Kind::variante: on = selection_.variante(a.id, v->varianteId); break;
            }
            return on ? Qt::Checked : Qt::Unchecked;
        }
        default: return {};
    }
}

FormuleArticleSelectorDialog::FormuleArticleSelectorDialog(const std::vector<Article>& articles,
                                                           const std::vector<std::string>& existingArticleIds,
                                                           const std::vector<ArticleVariante>& variantes, QWidget* parent)
    : QDialog(parent), articles_(articles), variantes_(variantes) {
    setObjectName("articleSelectorDialog");
    setWindowTitle("Ajouter des articles / services");
    setFixedSize(480, 580);
    model_ = new FormuleSelectorModel(articles_, existingArticleIds, variantes_, selection_, this);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel("Ajouter des articles / services");
    title->setObjectName("selectorTitle");
    title->setFont(AppTheme::textFont(17, QFont::DemiBold));
    badge_ = new QLabel;
    badge_->setObjectName("selectionBadge");
    badge_->setStyleSheet("background: #006699; color: white; border-radius: 10px; padding: 2px 8px; font-weight: 600;");
    head->addWidget(title);
    head->addWidget(badge_);
    head->addStretch();
    col->addLayout(head);

    search_ = new QLineEdit;
    search_->setObjectName("searchField");
    search_->setPlaceholderText("Rechercher...");
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(38);
    col->addWidget(search_);

    body_ = new QStackedWidget;
    view_ = new QListView;
    view_->setObjectName("selectorList");
    view_->setModel(model_);
    view_->setItemDelegate(new FormuleSelectorDelegate(this, view_));
    // A picture is resolved off the main thread when its row first paints;
    // the rows repaint when it comes.
    images_ = new CatalogueImageCache(this);
    // The guarded pointer turns null when the viewport goes, so a picture arriving late touches no
    // dead widget. The repaint runs paint() again, which then asks for the picture anew.
    images_->changed = [v = QPointer<QWidget>(view_->viewport())] {
        if (v) v->update();
    };
    view_->setUniformItemSizes(false);
    view_->setMouseTracking(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* empty = new QLabel("Aucun article disponible");
    empty->setObjectName("emptyLabel");
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet("color: #8A8A8A;");
    // Page 0 is the list and page 1 the empty message; setSearch() picks by these numbers.
    body_->addWidget(view_);
    body_->addWidget(empty);
    col->addWidget(body_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    confirm_ = new QPushButton;
    confirm_->setObjectName("confirmButton");
    confirm_->setDefault(true);
    confirm_->setStyleSheet("QPushButton { background: #006699; color: white; border: none; border-radius: 8px; padding: 8px 16px;"
                            " font-weight: 600; } QPushButton:disabled { background: #D6D6D6; color: #8A8A8A; }");
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    col->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &FormuleArticleSelectorDialog::confirm);
    connect(search_, &QLineEdit::textChanged, this, &FormuleArticleSelectorDialog::setSearch);
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& i) { toggleRow(i.row()); });
    // Fills the list for the first time. The field is empty, so the texts match and the filter
    // runs at once; badge_, confirm_ and body_ must exist by now.
    setSearch(QString());
    search_->setFocus();
}

// Null when there is no picture to draw, and the delegate then paints the type tile. The state is
// asked for but not used here.
const QImage* FormuleArticleSelectorDialog::picture(const QString& image) const {
    CatalogueImageCache::State etat;
    return images_->image(image.toStdString(), &etat);
}

FormuleArticleSelectorDialog::~FormuleArticleSelectorDialog() = default;

// One path for typing and for calls from code. A text that differs from the field is put there
// first, and textChanged calls back with equal texts; the return keeps the filter from running
// twice.
void FormuleArticleSelectorDialog::setSearch(const QString& text) {
    if (search_->text() != text) {
        search_->setText(text);  // comes back through textChanged
        return;
    }
    model_->applyFilter(text);
    body_->setCurrentIndex(model_->rowCount() == 0 ? 1 : 0);
    refreshCount();
}

void FormuleArticleSelectorDialog::toggleRow(int row) {
    model_->toggle(row);
    refreshCount();
}

// Shows the ticks of the whole selection, also those hidden by the search. 0 hides the badge and
// disables the button, 1 gives "1 ligne" and "Ajouter (1)", 2 gives "2 lignes".
void FormuleArticleSelectorDialog::refreshCount() {
    const int n = selection_.total();
    badge_->setVisible(n > 0);
    badge_->setText(QString::number(n) + (n >= 2 ? " lignes" : " ligne"));
    confirm_->setEnabled(n > 0);
    confirm_->setText(n > 0 ? QString("Ajouter (%1)").arg(n) : QString::fromUtf8("Sélectionner"));
}

// The guard repeats the disabled button's rule for calls made from code.
void FormuleArticleSelectorDialog::confirm() {
    if (selection_.total() == 0) return;
    // Stored before accept(), so that it is ready when the dialog reports its end.
    result_ = selection_.result(articles_, variantes_);
    accept();
}

}  // namespace tavrin::catalogue
