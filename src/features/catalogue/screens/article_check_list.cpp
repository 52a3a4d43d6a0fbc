/*
 * Shows articles as a painted tick list that can be filtered, without a widget per row.
 * ArticleCheckSource holds the articles and their lower-cased texts; the model keeps only the
 * indexes of the shown rows into it, and the delegate paints each row from the model's roles. The
 * ticks are not stored here: the model asks its owner through a callback, and the list emits
 * toggled so that the owner changes its selection. Pictures are loaded on the global thread pool
 * and handed back to the main thread, where the list caches them and repaints.
 */
#include "features/catalogue/screens/article_check_list.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThreadPool>

#include <filesystem>

#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"

namespace tavrin::catalogue {
namespace {

// The parts of a row are placed by hand to fit this height: 56 - 40 leaves 8 pixels above and
// below the picture, the name takes pixels 8 to 28 and the line under it 28 to 46. Changing one of
// the two constants means revisiting the offsets in paint.
constexpr int kCheckRowHeight = 56;
constexpr int kCheckThumb = 40;

// Only paints: clicks and keys are handled by the list. The list is both its Qt parent and the
// cache of pictures it draws from.
class ArticleCheckDelegate : public QStyledItemDelegate {
public:
    explicit ArticleCheckDelegate(ArticleCheckList* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kCheckRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QPainter& p = *painter;
        // The view uses one painter for all its rows, so the pen, font and clip set here must be
        // undone by the restore at the end.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_MouseOver) p.fillRect(r, QColor(0xF5, 0xF9, 0xFB));
        // not typed: a check state
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Tick box.
        const QRectF box(r.left() + 12, r.center().y() - 9, 18, 18);
        p.setPen(QPen(checked ? QColor(AppTheme::primary) : QColor(0x9E, 0x9E, 0x9E), 1.5));
        p.setBrush(checked ? QColor(AppTheme::primary) : QColor(Qt::white));
        p.drawRoundedRect(box, 3, 3);
        if (checked) {
            p.setFont(AppTheme::iconFont(16));
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, AppTheme::iconText("check"));
        }
        // Picture, or the light-blue square with the inventory icon.
        const QRectF thumb(box.right() + 14, r.center().y() - kCheckThumb / 2.0, kCheckThumb, kCheckThumb);
        const QString image = index.data(ArticleCheckModel::ImageRole).toString();
        // A null image covers three cases alike: no picture, one still loading, and one that could
        // not be loaded. Asking for it starts the load, and the list repaints when it ends.
        const QImage picture = image.isEmpty() ? QImage() : list_->thumbnail(image);
        QPainterPath clip;
        clip.addRoundedRect(thumb, 6, 6);
        if (!picture.isNull()) {
            p.setClipPath(clip);
            // Cropped to fill the square.
            const QSizeF s = picture.size();
            // The largest centred square of the picture is drawn: for 120 x 80 the side is 80 and
            // the source starts at x = 20, y = 0.
            const qreal side = std::min(s.width(), s.height());
            p.drawImage(thumb, picture, QRectF((s.width() - side) / 2, (s.height() - side) / 2, side, side));
            // Without this the texts that follow would be clipped to the thumbnail and vanish.
            p.setClipping(false);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xE3, 0xF2, 0xFD));
            p.drawPath(clip);
            p.setFont(AppTheme::iconFont(20));
            p.setPen(QColor(AppTheme::primary));
            p.drawText(thumb, Qt::AlignCenter, AppTheme::iconText("inventory_2"));
        }
        const qreal x = thumb.right() + 12;
        const qreal w = r.right() - 12 - x;
        p.setPen(QColor(AppTheme::onSurface));
        p.setFont(AppTheme::textFont(14, QFont::Medium));
        p.drawText(QRectF(x, r.top() + 8, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(index.data().toString(), Qt::ElideRight, int(w)));
        p.setPen(QColor(AppTheme::mutedText));
        p.setFont(AppTheme::textFont(12));
        p.drawText(QRectF(x, r.top() + 28, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(index.data(ArticleCheckModel::SubtitleRole).toString(),
                                                     Qt::ElideRight, int(w)));
        p.setPen(QColor(AppTheme::divider));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.restore();
    }

private:
    ArticleCheckList* list_;
};

}  // namespace

// The lower-cased texts share the articles' indexes, which setFilter relies on. The articles are
// moved in last, because the loop still reads them. The result is const, so several lists can
// share it without copying.
std::shared_ptr<const ArticleCheckSource> ArticleCheckSource::prepare(std::vector<Article> articles) {
    auto source = std::make_shared<ArticleCheckSource>();
    source->lowerNom.reserve(articles.size());
    source->lowerCode.reserve(articles.size());
    for (const auto& a : articles) {
        source->lowerNom.push_back(QString::fromStdString(a.nom).toLower());
        source->lowerCode.push_back(QString::fromStdString(a.code).toLower());
    }
    source->articles = std::move(articles);
    return source;
}

// A null source becomes an empty one, so source_ can be dereferenced everywhere without a check.
// Every article is shown afterwards: an earlier filter is forgotten and has to be set again.
void ArticleCheckModel::setSource(std::shared_ptr<const ArticleCheckSource> source) {
    beginResetModel();
    source_ = source ? std::move(source) : std::make_shared<ArticleCheckSource>();
    shown_.resize(source_->articles.size());
    for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = int(i);
    endResetModel();
}

// Both conditions must hold. The search is lower-cased like the stored texts, so "JUS" finds the
// article "Jus"; an empty search keeps every row the predicate accepts.
void ArticleCheckModel::setFilter(std::function<bool(const Article&)> keep, const QString& search) {
    const QString needle = search.toLower();
    const auto& s = *source_;
    beginResetModel();
    shown_.clear();
    for (std::size_t i = 0; i < s.articles.size(); ++i) {
        if (keep && !keep(s.articles[i])) continue;
        if (!needle.isEmpty() && !s.lowerNom[i].contains(needle) && !s.lowerCode[i].contains(needle)) continue;
        shown_.push_back(int(i));
    }
    endResetModel();
}

std::vector<std::string> ArticleCheckModel::shownIds() const {
    std::vector<std::string> out;
    out.reserve(shown_.size());
    for (int i : shown_) out.push_back(source_->articles[std::size_t(i)].id);
    return out;
}

void ArticleCheckModel::checksChanged() {
    // With no row shown, index(rowCount() - 1) would be invalid, so nothing is emitted.
    if (!shown_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

QVariant ArticleCheckModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Article& a = shown(index.row());
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(a.nom);
        case IdRole: return QString::fromStdString(a.id);
        case SubtitleRole: return subtitle_ ? subtitle_(a) : QString::fromStdString(a.code);
        case ImageRole: return a.image ? QString::fromStdString(*a.image) : QString();
        // Asked from the owner at each paint; without a callback the rows appear unticked.
        case Qt::CheckStateRole: return (checked_ && checked_(a.id)) ? Qt::Checked : Qt::Unchecked;
        default: return {};
    }
}

ArticleCheckList::ArticleCheckList(QWidget* parent) : QListView(parent), model_(new ArticleCheckModel(this)) {
    setModel(model_);
    setItemDelegate(new ArticleCheckDelegate(this));
    // Lets the view measure one row instead of all of them, which holds because the delegate gives
    // each the same height.
    setUniformItemSizes(true);
    // Without mouse tracking the hover colour would not follow the pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet("QListView { border: 1px solid #E5E5E5; border-radius: 8px; background: white; }");
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { toggleRow(i.row()); });
}

// The owner is told first and the row repainted after: the model reads the tick back from the
// owner, so the opposite order could paint the old state. Rows out of range are ignored.
void ArticleCheckList::toggleRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex i = model_->index(row);
    // not typed: a check state
    const bool nowChecked = i.data(Qt::CheckStateRole).toInt() != Qt::Checked;
    emit toggled(model_->shown(row).id, nowChecked);
    emit model_->dataChanged(i, i, {Qt::CheckStateRole});
}

void ArticleCheckList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && currentIndex().isValid()) {
        toggleRow(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

// Called while painting, so it returns at once. The cache and the pending set are touched on the
// main thread only and need no lock. A failed load is cached as a null image, so a broken picture
// is tried once per list and not at each repaint.
QImage ArticleCheckList::thumbnail(const QString& image) {
    if (auto it = thumbs_.constFind(image); it != thumbs_.constEnd()) return *it;
    if (pending_.contains(image)) return {};
    pending_.insert(image);
    // The list may be closed during the load. The worker merely carries this pointer; it is tested
    // on the main thread, where the list is destroyed.
    QPointer<ArticleCheckList> self(this);
    QThreadPool::globalInstance()->start([self, image] {
        QImage loaded;
        try {
            const std::string text = image.toStdString();
            std::optional<std::filesystem::path> file;
            auto& sync = ImageSyncService::instance();
            // Three forms of reference: a web address, a managed file name, and otherwise a path
            // used as it stands.
            if (ImageSyncService::isWebUrl(text))
                file = sync.resolveUrl("articles", text);
            else if (ImageSyncService::isManagedFilename(text))
                file = sync.resolveImage("articles", text);
            else
                file = std::filesystem::path(text);
            if (file) loaded = QImage(QString::fromStdString(file->string()));
            // Twice the 40 pixels drawn, for dense screens. Expanding makes the shorter side 80,
            // so 400 x 200 becomes 160 x 80 and the square crop in paint still has enough pixels.
            if (!loaded.isNull()) loaded = loaded.scaled(80, 80, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        } catch (...) {
            // An exception must not leave a pool task; the picture counts as failed instead.
            loaded = QImage();
        }
        // Posted through the application object, which lives on the main thread, and not through
        // the list, which may be gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, image, loaded] {
            if (!self) return;
            self->thumbs_.insert(image, loaded);
            self->viewport()->update();
        });
    });
    return {};
}

}  // namespace tavrin::catalogue
