/*
 * Draws a catalogue of articles as a card grid, a list and kanban columns, all from one shared
 * context that must outlive the views. The models report only a row count; the delegates turn a
 * row number into an article through the context and paint it by hand. When the context's rows
 * change, refresh() makes the grid or list read the count again. Pictures are read on pool threads
 * by the image cache, which hands them back through the application's event loop and then calls
 * its changed callback. Taps are reported as positions in the context's rows, not as article ids.
 */
#include "features/catalogue/screens/catalogue_views.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

#include <QPointer>
#include <QThreadPool>

#include <filesystem>

#include "core/currency/app_constants.h"
#include "core/services/image_sync_service.h"
#include "core/theme/app_theme.h"
#include "features/catalogue/widgets/catalogue_form_frame.h"
#include "platform/number_format.h"

namespace tavrin::catalogue {

namespace {

constexpr int kCatGridPad = 12;
constexpr int kCatGridGap = 10;
// Only the cards before this position fade in; it also sets how long the entrance timer runs.
constexpr std::size_t kCatEntranceCards = 20;
constexpr QRgb kCatRed = 0xFFEF4444;
constexpr QRgb kCatPaleRed = 0xFFFEE2E2;
constexpr QRgb kCatDarkRed = 0xFFD32F2F;
constexpr QRgb kCatListRed = 0xFFFFEBEE;
constexpr QRgb kCatGreen = 0xFF388E3C;
constexpr QRgb kCatPaleGreen = 0xFFE8F5E9;
constexpr QRgb kCatMargeGreen = 0xFF10B981;
constexpr QRgb kCatViolet = 0xFF7C3AED;
constexpr QRgb kCatSlate = 0xFF475569;
constexpr QRgb kCatMuted = 0xFF64748B;
constexpr std::array<QRgb, 8> kCatAccents = {0xFF006699, 0xFF0088CC, 0xFF004D73, 0xFF00A3CC,
                                             0xFF005580, 0xFF007ACC, 0xFF003D5C, 0xFF0099B3};


// Icons are text in an icon font, so px is a font size. The painter keeps that font and pen
// afterwards, so text drawn next has to set its own.
void catGlyph(QPainter& p, const QRect& r, std::string_view name, const QColor& colour, int px) {
    p.setFont(AppTheme::iconFont(px));
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, AppTheme::iconText(name));
}

// Draws a single line, shortened with an ellipsis when it is wider than r. The font is set first
// because the elision measures with the painter's current font.
void catText(QPainter& p, const QRect& r, const QString& t, int px, QFont::Weight w, const QColor& colour,
             int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(AppTheme::textFont(px, w));
    p.setPen(colour);
    p.drawText(r, flags, p.fontMetrics().elidedText(t, Qt::ElideRight, r.width()));
}

// A rounded chip with its text; returns its width.
int catChip(QPainter& p, QPoint at, const QString& t, QRgb bg, QRgb fg, bool alignRight = false) {
    p.setFont(AppTheme::textFont(11, QFont::DemiBold));
    // Seven points of padding on each side. With alignRight, at is the top right corner: a text 30
    // wide at x = 200 gives a chip 44 wide that starts at 156.
    const int w = p.fontMetrics().horizontalAdvance(t) + 14;
    const QRect r(alignRight ? at.x() - w : at.x(), at.y(), w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(bg));
    p.drawRoundedRect(r, 10, 10);
    p.setPen(QColor::fromRgba(fg));
    p.drawText(r, Qt::AlignCenter, t);
    return w;
}

// rightTop is the chip's top right corner, so the chip grows to the left as the number gets
// longer. Red marks what isStockBas() reports, green the rest.
void catStockChip(QPainter& p, const CatalogueViewContext& c, const Article& a, QPoint rightTop) {
    const bool bas = c.lists->isStockBas(a);
    catChip(p, rightTop, catalogueRoundedStock(c.lists->stockOf(a.id)), bas ? kCatListRed : kCatPaleGreen,
            bas ? kCatDarkRed : kCatGreen, true);
}

void catPictureBox(QPainter& p, const QRect& r, const QColor& accent, const char* icon) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF1, 0xF5, 0xF9));
    p.drawRoundedRect(r, 8, 8);
    QColor c = accent;
    c.setAlphaF(0.5);
    catGlyph(p, r, icon, c, std::min(r.width(), r.height()) / 2);
}

// Draws the article's picture over r, cropped to cover it, with rounded
// corners; true when drawn. A picture that cannot be shown draws the grey
// picture-unavailable box; one still resolving leaves the icon to the caller.
bool catPicture(QPainter& p, const CatalogueViewContext& c, const Article& a, const QRect& r, double radius,
                const QColor& accent) {
    // False means nothing was drawn, and the caller then paints its own icon in the same place.
    if (!c.images || !a.image || a.image->empty()) return false;
    CatalogueImageCache::State state;
    const QImage* img = c.images->image(*a.image, &state);
    if (state == CatalogueImageCache::State::loading) return false;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(r), radius, radius);
    p.save();
    // Intersecting keeps a clip the painter already has; replacing it could let the picture spill
    // outside the area being painted.
    p.setClipPath(clip, Qt::IntersectClip);
    if (img) {
        // Scaled until both sides cover r, then centred, with the clip cutting the excess. A
        // square picture in a 100 by 60 box becomes 100 by 100 and loses about 20 at the top and
        // at the bottom.
        const QSizeF scaled = QSizeF(img->size()).scaled(QSizeF(r.size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(r.center().x() - scaled.width() / 2.0, r.center().y() - scaled.height() / 2.0, scaled.width(),
                            scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *img);
    } else {
        p.fillRect(r, QColor(0xF1, 0xF5, 0xF9));
        QColor half = accent;
        half.setAlphaF(0.5);
        catGlyph(p, r, "hide_image", half, std::max(12, std::min(r.width(), r.height()) / 3));
    }
    p.restore();
    return true;
}

// A flat model that knows only how many rows there are. The delegates draw from the context, so
// data() has nothing to give.
class CatalogueRowsModel : public QAbstractListModel {
public:
    CatalogueRowsModel(std::function<int()> count, QObject* parent) : QAbstractListModel(parent), count_(std::move(count)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_(); }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    // The count is worked out afresh at each call and not stored, so a change in it goes unnoticed
    // by the view until this reset makes it lay out its rows again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    std::function<int()> count_;
};

void catViewLook(QListView* v) {
    v->setFrameShape(QFrame::NoFrame);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and use that size for the rest, which holds because each
    // delegate here gives the same size for all its rows. A size that depends on the article would
    // break the layout.
    v->setUniformItemSizes(true);
    v->setMouseTracking(true);
    v->setStyleSheet("QListView { background: transparent; border: none; }");
    v->viewport()->setAutoFillBackground(false);
}

}  // namespace

// --- pictures -------------------------------------------------------------------------------------

namespace {
// Counts finished pictures only; entries still loading or unavailable are not part of the limit.
constexpr std::size_t kCatImagesKept = 400;
constexpr int kCatImageSide = 360;
}  // namespace

CatalogueImageCache::CatalogueImageCache(QObject* parent, ImageSyncService* service) : QObject(parent), service_(service) {}

// Answers at once from what is known and starts a background read on the first request for a key.
// state must not be null and is set on both paths. The picture returned belongs to the cache and
// can be evicted later, so it should be used straight away and not kept. The maps are used without
// a lock, so calls belong on the application's thread.
const QImage* CatalogueImageCache::image(const std::string& text, State* state, const std::string& category) {
    // The same name may stand in two categories' folders.
    const std::string key = category + '/' + text;
    if (const auto it = states_.find(key); it != states_.end()) {
        *state = it->second;
        // There is a state without a picture while the read is running and after it has failed;
        // both give null, and state tells them apart.
        const auto img = images_.find(key);
        return img == images_.end() ? nullptr : &img->second;
    }
    *state = State::loading;
    // Recorded before the task starts, so that the repaints in the meantime find the key and do
    // not queue the same read again.
    states_.emplace(key, State::loading);
    // The task gets its own copies and does not reach into the cache from the pool thread. A
    // service passed in has to stay alive until the queued reads have finished.
    ImageSyncService* images = service_;
    // The cache may be destroyed during a read. This pointer then turns null, and the result is
    // dropped when it arrives.
    QPointer<CatalogueImageCache> self(this);
    QThreadPool::globalInstance()->start([self, images, text, key, category] {
        QImage img;
        try {
            std::optional<std::filesystem::path> file;
            // The text can be a web address, a managed file name or a plain path. The first two go
            // through the service, which may come back without a file; the last is used as it
            // stands.
            if (ImageSyncService::isWebUrl(text)) file = (images ? *images : ImageSyncService::instance()).resolveUrl(category, text);
            else if (ImageSyncService::isManagedFilename(text))
                file = (images ? *images : ImageSyncService::instance()).resolveImage(category, text);
            else file = std::filesystem::path(text);
            // With an error code, a failing existence check counts as a missing file instead of
            // throwing.
            std::error_code error;
            // The shorter side becomes 360 and the longer one follows, so 1440 by 720 turns into
            // 720 by 360. A missing or unreadable file leaves the image null, which is reported
            // below as unavailable.
            if (file && std::filesystem::exists(*file, error) && img.load(QString::fromStdString(file->string())))
                img = img.scaled(kCatImageSide, kCatImageSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        } catch (const std::exception&) {
            img = QImage();  // shown as unavailable
        }
        // The result is queued to the application object, so the maps change on its thread and not
        // on the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, img = std::move(img)]() mutable {
                if (!self) return;
                // An unavailable entry is not added to order_, so eviction passes it by and later
                // requests get the same answer without reading the file again.
                self->states_[key] = img.isNull() ? State::unavailable : State::ready;
                if (!img.isNull()) {
                    self->images_[key] = std::move(img);
                    // The queue follows the order of arrival; being drawn again does not move a
                    // picture back in it.
                    self->order_.push_back(key);
                    // The oldest pictures go first; asked again, they are read again.
                    while (self->order_.size() > kCatImagesKept) {
                        // order_ gives up the key last, because the two erasures before it still
                        // read the key from its front. The state has to go along with the picture,
                        // or the next request would find it ready with nothing to show.
                        self->images_.erase(self->order_.front());
                        self->states_.erase(self->order_.front());
                        self->order_.erase(self->order_.begin());
                    }
                }
                // Called after failures too, so that a view can replace its waiting icon with the
                // unavailable box.
                if (self->changed) self->changed();
            },
            Qt::QueuedConnection);
    });
    return nullptr;
}

// --- context -----------------------------------------------------------------------------------

const Categorie* CatalogueViewContext::categorieOf(const Article& a) const {
    // The index maps an id to a position in lists->categories, so the two must be rebuilt
    // together. The pointer refers into that vector and lasts only as long as the vector is left
    // unchanged. An unknown id gives null.
    const auto it = categorieIndex.find(a.categorieId);
    return it == categorieIndex.end() ? nullptr : &lists->categories[it->second];
}
const Famille* CatalogueViewContext::familleOf(const Article& a) const {
    // The family is reached through the category, so an article with an unknown category has no
    // family either.
    const Categorie* c = categorieOf(a);
    if (!c) return nullptr;
    const auto it = familleIndex.find(c->familleId);
    return it == familleIndex.end() ? nullptr : &lists->familles[it->second];
}
QString CatalogueViewContext::categorieNom(const Article& a) const {
    const Categorie* c = categorieOf(a);
    return c ? QString::fromStdString(c->nom) : QStringLiteral("Inconnu");
}
QColor CatalogueViewContext::categorieColour(const Article& a) const {
    const Categorie* c = categorieOf(a);
    return catalogueHexToColor(c ? c->couleur : std::nullopt);
}
QColor CatalogueViewContext::accentOf(const Article& a) const {
    const Categorie* c = categorieOf(a);
    if (!c) return QColor::fromRgba(kCatAccents[0]);
    const auto it = familleIndex.find(c->familleId);
    // The colour follows the family's position in the list and repeats after eight: position 10
    // takes colour 2. An unknown category or family gets the first colour, and reordering the
    // families changes their colours.
    return QColor::fromRgba(it == familleIndex.end() ? kCatAccents[0] : kCatAccents[it->second % kCatAccents.size()]);
}
double CatalogueViewContext::prixOf(const Article& a) const {
    if (!prixParEntrepot) return a.prixVente;
    const auto it = lists->prixEntrepot.find(a.id);
    // An entry of zero or less counts as no price. With a sale price of 100, an entry of 90 gives
    // 90, while an entry of 0 or none at all gives 100.
    return it != lists->prixEntrepot.end() && it->second > 0 ? it->second : a.prixVente;
}

QString catalogueMontant(double amount) {
    return QString::fromStdString(AppConstants::montantFormat().format(amount) + " " + AppConstants::currencySymbol);
}
QString catalogueGridStock(double stock) { return QString::fromStdString(formatInput(stock, 3)); }
QString catalogueRoundedStock(double stock) { return QString::fromStdString(formatInput(stock, 3)); }

std::optional<CatalogueMarge> catalogueMarge(const CatalogueViewContext& c, const Article& a) {
    // Articles with variants show no price of their own, so they get no margin. Requiring a
    // purchase price above zero also keeps the division below from dividing by zero.
    if (!c.afficherMarge || !a.variantes.empty() || !(a.prixAchat > 0)) return std::nullopt;
    const double marge = c.prixOf(a) - a.prixAchat;
    // The rate is relative to the purchase price, not the sale price: bought at 80 and sold at 100
    // gives a margin of 20 and a rate of 25 percent.
    const double taux = marge / a.prixAchat * 100.0;
    return CatalogueMarge{marge,
                          QString::fromStdString(AppConstants::montantFormat().format(marge)) + " (" +
                              QString::fromStdString(MontantFormat{.decimals = 1}.format(taux)) + "%)",
                          marge > 0};
}

// Groups the rows by category in one pass. Columns stand in the order in which their first article
// turns up, and each holds positions in c.rows: rows of categories B, A, B give B with 0 and 2,
// then A with 1. A category without rows gets no column.
std::vector<KanbanColumn> kanbanColumns(const CatalogueViewContext& c) {
    std::vector<KanbanColumn> cols;
    const auto& categories = c.lists->categories;
    // Holds the column number for each category, or -1 while it has none.
    std::vector<std::int32_t> columnOf(categories.size(), -1);  // by category position
    std::optional<std::size_t> inconnu;
    // The positions worked out with the load spare a look-up per article.
    const bool positioned = c.lists->categoriePositions.size() == c.lists->articles.size();
    for (std::size_t i = 0; i < c.rows->size(); ++i) {
        std::int32_t p;
        if (positioned) {
            // The positions run parallel to lists->articles, so they are read with the article's
            // position there and not with the row number i. A negative value means no known
            // category.
            p = c.lists->categoriePositions[(*c.rows)[i]];
        } else {
            const Categorie* cat = c.categorieOf(c.article(i));
            // categorieOf() points into this same vector, so the pointer difference is the
            // category's position.
            p = cat ? static_cast<std::int32_t>(cat - categories.data()) : -1;
        }
        std::size_t col;
        if (p < 0) {
            if (!inconnu) {
                // Created at the first article without a known category, so this column stands
                // wherever that article falls and not necessarily last.
                inconnu = cols.size();
                cols.push_back({"Inconnu", {}});
            }
            col = *inconnu;
        } else if (columnOf[static_cast<std::size_t>(p)] >= 0) {
            col = static_cast<std::size_t>(columnOf[static_cast<std::size_t>(p)]);
        } else {
            col = cols.size();
            // The size before the push is the index the new column will have, so it is noted
            // first.
            columnOf[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(col);
            cols.push_back({QString::fromStdString(categories[static_cast<std::size_t>(p)].nom), {}});
        }
        cols[col].indices.push_back(i);
    }
    return cols;
}

// --- grid ---------------------------------------------------------------------------------------

class CatalogueGridDelegate : public QStyledItemDelegate {
public:
    explicit CatalogueGridDelegate(CatalogueGridView* view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The gap below the cards is part of the row height; cardRect() gives the card only
        // cardHeight_ of it.
        return {100, view_->cardHeight_ + kCatGridGap};
    }
    // One model row is a whole row of cards. With 4 columns, row 2 holds cards 8 to 11, and with
    // 11 articles it stops after card 10.
    void paint(QPainter* p, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const CatalogueViewContext& c = *view_->context_;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const std::size_t first = static_cast<std::size_t>(index.row()) * static_cast<std::size_t>(view_->columns_);
        for (std::size_t i = first; i < std::min(first + static_cast<std::size_t>(view_->columns_), c.rows->size()); ++i) {
            p->setOpacity(view_->cardOpacity(i));
            // The place comes from cardRect(), which the mouse handling uses too, so clicks land
            // on what is drawn.
            paintCard(*p, view_->cardRect(i), c, c.article(i));
        }
        p->restore();
    }

private:
    static void paintCard(QPainter& p, const QRect& r, const CatalogueViewContext& c, const Article& a) {
        const QColor accent = c.accentOf(a);
        QPainterPath card;
        // The half point puts the one-point outline on pixel centres, which keeps it sharp under
        // antialiasing.
        card.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.setPen(QPen(QColor::fromRgba(palette::lightBorder), 1));
        p.setBrush(Qt::white);
        p.drawPath(card);
        const QRect pic(r.left(), r.top(), r.width(), r.height() * 3 / 5);
        p.save();
        // Cuts the square corners of the wash to the card's rounded ones. The clip is dropped
        // again before the picture, which sets its own.
        p.setClipPath(card);
        QLinearGradient wash(pic.topLeft(), pic.bottomRight());
        QColor a8 = accent, a3 = accent;
        a8.setAlphaF(0.08);
        a3.setAlphaF(0.03);
        wash.setColorAt(0, a8);
        wash.setColorAt(1, a3);
        p.fillRect(pic, wash);
        p.restore();
        // One point in from the card and a radius smaller by one, so the picture does not cover
        // the outline.
        if (!catPicture(p, c, a, pic.adjusted(1, 1, -1, 0), 11, accent)) {
            QColor half = accent;
            half.setAlphaF(0.5);
            catGlyph(p, pic, a.variantes.empty() ? "inventory_2" : "local_offer", half, pic.height() / 3);
        }
        // Menu button, top left.
        const QRect menu(r.left() + 8, r.top() + 8, 28, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(menu, 8, 8);
        catGlyph(p, menu, "more_horiz", QColor::fromRgba(kCatSlate), 18);
        // Stock badge, top right, goods only.
        if (a.typeArticle != TypeArticle::service) {
            const bool bas = c.lists->isStockBas(a);
            p.setFont(AppTheme::textFont(11, QFont::Bold));
            const QString t = catalogueGridStock(c.lists->stockOf(a.id));
            // Of the 30 extra points, 22 on the left are for the icon and 6 are the right margin,
            // which leaves 2 to spare.
            const int w = p.fontMetrics().horizontalAdvance(t) + 30;
            const QRect badge(r.right() - 8 - w, r.top() + 8, w, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(bas ? kCatPaleRed : 0xFFFFFFFF));
            p.drawRoundedRect(badge, 12, 12);
            const QColor ink = QColor::fromRgba(bas ? kCatRed : kCatSlate);
            catGlyph(p, QRect(badge.left() + 6, badge.top(), 16, badge.height()), "inventory_2", ink, 13);
            // Set a second time because catGlyph() left the icon font on the painter.
            p.setFont(AppTheme::textFont(11, QFont::Bold));
            p.setPen(ink);
            p.drawText(badge.adjusted(22, 0, -6, 0), Qt::AlignCenter, t);
        }
        if (a.generePass && c.impressionPass)
            catChip(p, QPoint(r.left() + 8, pic.bottom() - 28), "PASS", 0xFF8B5CF6, 0xFFFFFFFF);
        // Text area.
        const int x = r.left() + 12;
        const int w = r.width() - 24;
        int y = pic.bottom() + 8;
        catText(p, QRect(x, y, w, 20), QString::fromStdString(a.nom), 13, QFont::Bold, QColor::fromRgba(AppTheme::onSurface));
        y += 20;
        catText(p, QRect(x, y, w, 16), c.categorieNom(a), 11, QFont::Normal, QColor::fromRgba(kCatMuted));
        const auto marge = catalogueMarge(c, a);
        const int bottom = r.bottom() - 8;
        // An article with variants shows dots in place of a price and is finished here.
        if (!a.variantes.empty()) {
            catText(p, QRect(x, bottom - 22, w, 20), "...", 14, QFont::Bold, accent);
            return;
        }
        // The price sits at the bottom of the card and moves up 16 points when a margin line has
        // to fit beneath it.
        const int priceTop = marge ? bottom - 38 : bottom - 22;
        catText(p, QRect(x, priceTop, w, 20), catalogueMontant(c.prixOf(a)), 14, QFont::Bold, accent);
        if (marge) {
            // A margin of exactly zero is not positive and is drawn in red.
            const QColor ink = QColor::fromRgba(marge->positive ? kCatMargeGreen : kCatRed);
            catGlyph(p, QRect(x, bottom - 16, 14, 16), "trending_up", ink, 13);
            catText(p, QRect(x + 16, bottom - 16, w - 16, 16), marge->text, 11, QFont::DemiBold, ink);
        }
    }

    CatalogueGridView* view_;
};

CatalogueGridView::CatalogueGridView(const CatalogueViewContext* context, QWidget* parent)
    : QListView(parent), context_(context) {
    setObjectName("gridView");
    model_ = new CatalogueRowsModel(
        [this] {
            const auto n = static_cast<int>(context_->rows->size());
            // Rounds up so that a part-filled last row counts: 11 articles in 4 columns give (11 +
            // 3) / 4 = 3 rows. columns_ must be at least 1.
            return (n + columns_ - 1) / columns_;
        },
        this);
    setModel(model_);
    setItemDelegate(new CatalogueGridDelegate(this));
    catViewLook(this);
    // Only the top padding is a viewport margin; the side padding is part of the arithmetic in
    // cardRect().
    setViewportMargins(0, kCatGridPad, 0, 0);
}

// Works out columns and card size from the viewport width. At 1000 wide with 4 columns, a card is
// (1000 - 24 - 30) / 4 = 236 wide and 236 / 0.65 = 363 high. The reset comes last, because it
// makes the view ask for row count and height again, and both depend on the new values.
void CatalogueGridView::refresh() {
    const int width = viewport()->width();
    columns_ = catalogueGridColumns(width);
    const int cardWidth = (width - 2 * kCatGridPad - (columns_ - 1) * kCatGridGap) / columns_;
    cardHeight_ = std::max(120, static_cast<int>(cardWidth / 0.65));
    static_cast<CatalogueRowsModel*>(model_)->reset();
}

QRect CatalogueGridView::cardRect(std::size_t index) const {
    const int width = viewport()->width();
    // The same formula as in refresh(); changing one without the other would leave the width out
    // of step with the height.
    const int cardWidth = (width - 2 * kCatGridPad - (columns_ - 1) * kCatGridGap) / columns_;
    const QRect row = visualRect(model_->index(static_cast<int>(index / static_cast<std::size_t>(columns_)), 0));
    const int col = static_cast<int>(index % static_cast<std::size_t>(columns_));
    // In the 1000 wide example, card 9 is in row 2, column 1, and starts at 12 + 246 = 258. The
    // top comes from the view's own row rectangle and so follows the scrolling.
    return {kCatGridPad + col * (cardWidth + kCatGridGap), row.top(), cardWidth, cardHeight_};
}

QRect CatalogueGridView::menuButtonRect(std::size_t index) const {
    const QRect r = cardRect(index);
    // Must match the button drawn by paintCard(), or taps would miss what the user sees.
    return {r.left() + 8, r.top() + 8, 28, 28};
}

void CatalogueGridView::startEntrance() {
    entrance_.start();
    // The cards of the first page stagger in; any card further down, built
    // while scrolling, is not kept waiting.
    entranceCards_ = std::min(kCatEntranceCards, context_->rows->size());
    // Repaints about every 16 ms and removes itself after 300 + 50 * 20 = 1300 ms. The last fading
    // card is done at 1250 ms, so a later paint shows it fully opaque.
    auto* tick = new QTimer(this);
    tick->setInterval(16);
    connect(tick, &QTimer::timeout, this, [this, tick] {
        viewport()->update();
        if (entrance_.elapsed() > 300 + 50 * static_cast<qint64>(kCatEntranceCards)) tick->deleteLater();
    });
    tick->start();
}

double CatalogueGridView::cardOpacity(std::size_t index) const {
    if (!entrance_.isValid() || index >= entranceCards_) return 1.0;
    // The cards start together, but later ones take longer: card 0 needs 300 ms, card 19 needs
    // 1250 ms. At 150 ms card 0 has t = 0.5 and opacity 1 - 0.125 = 0.875.
    const double t = std::clamp(entrance_.elapsed() / (300.0 + 50.0 * static_cast<double>(index)), 0.0, 1.0);
    return 1.0 - std::pow(1.0 - t, 3);  // ease out cubic
}

void CatalogueGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Column count and card size depend on the viewport width, so they are worked out again at
    // each resize.
    refresh();
}

void CatalogueGridView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex row = indexAt(pos);
    if (!row.isValid()) return;
    const std::size_t first = static_cast<std::size_t>(row.row()) * static_cast<std::size_t>(columns_);
    for (std::size_t i = first; i < std::min(first + static_cast<std::size_t>(columns_), context_->rows->size()); ++i) {
        // Tested before the card because the button lies inside it; the other way round, the card
        // would take the tap. A release in the gap between cards emits nothing.
        if (menuButtonRect(i).contains(pos)) {
            emit menuTapped(static_cast<int>(i));
            return;
        }
        if (cardRect(i).contains(pos)) {
            emit cardTapped(static_cast<int>(i));
            return;
        }
    }
}

// --- list -----------------------------------------------------------------------------------------

namespace {

// Paints one article as a small card on mobile, or else as a table row. The desktop row has eight
// columns; the narrower one leaves out family, category and purchase price.
class CatalogueListDelegate : public QStyledItemDelegate {
public:
    CatalogueListDelegate(const CatalogueViewContext* c, QObject* parent) : QStyledItemDelegate(parent), c_(c) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, c_->mobile ? 72 : 60}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const CatalogueViewContext& c = *c_;
        const Article& a = c.article(static_cast<std::size_t>(index.row()));
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = c.mobile ? option.rect.adjusted(8, 4, -8, -4) : option.rect;
        if (c.mobile) {
            p->setPen(QPen(QColor::fromRgba(palette::lightBorder), 1));
            p->setBrush(Qt::white);
            p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        } else {
            p->setPen(QColor::fromRgba(palette::lightBorder));
            p->drawLine(r.bottomLeft(), r.bottomRight());
        }
        const QRect box(r.left() + 10, r.center().y() - 22, 44, 44);
        if (!catPicture(*p, c, a, box, 8, c.accentOf(a))) catPictureBox(*p, box, c.accentOf(a), "inventory_2");
        // Ten points of margin, the 44-point picture and a gap of 12.
        const int x = r.left() + 66;
        const QString prix = a.variantes.empty() ? catalogueMontant(c.prixOf(a)) : QString();
        if (c.mobile) {
            const int right = r.right() - 10;
            catText(*p, QRect(x, r.top() + 10, right - x - 110, 20), QString::fromStdString(a.nom), 13, QFont::DemiBold,
                    QColor::fromRgba(AppTheme::onSurface));
            p->setPen(Qt::NoPen);
            p->setBrush(c.categorieColour(a));
            const int y = r.top() + 40;
            catText(*p, QRect(x, y - 8, 80, 16), QString::fromStdString(a.code), 11, QFont::Normal, QColor::fromRgba(kCatMuted));
            p->setPen(Qt::NoPen);
            p->setBrush(c.categorieColour(a));
            p->drawEllipse(QRect(x + 84, y - 3, 6, 6));
            catText(*p, QRect(x + 94, y - 8, right - x - 210, 16), c.categorieNom(a), 11, QFont::Normal, QColor::fromRgba(kCatMuted));
            if (a.variantes.empty())
                catText(*p, QRect(right - 110, r.top() + 10, 110, 20), prix, 13, QFont::Bold, QColor::fromRgba(palette::accent),
                        Qt::AlignRight | Qt::AlignVCenter);
            else catChip(*p, QPoint(right, r.top() + 10), "Variantes", 0xFFEDE9FE, kCatViolet, true);
            if (a.typeArticle != TypeArticle::service) catStockChip(*p, c, a, QPoint(right, r.top() + 38));
            p->restore();
            return;
        }
        // Columns: article, [famille, catégorie], type, [prix achat], prix vente, stock, statut.
        const std::vector<int> widths = listColumnWidths(r.width());
        int cx = x;
        // Each call takes the next column and moves cx past it, so the calls have to run from left
        // to right without leaving one out. Eight points of each column stay empty as a gap.
        const auto next = [&](int i) {
            const QRect cell(cx, r.top(), widths[static_cast<std::size_t>(i)] - 8, r.height());
            cx += widths[static_cast<std::size_t>(i)];
            return cell;
        };
        QRect cell = next(0);
        catText(*p, cell.adjusted(0, 10, 0, -28), QString::fromStdString(a.nom), 13, QFont::DemiBold, QColor::fromRgba(AppTheme::onSurface));
        catText(*p, cell.adjusted(0, 32, 0, -8), QString::fromStdString(a.code), 11, QFont::Normal, QColor::fromRgba(kCatMuted));
        // Counting on from here lets the same code serve both layouts, as the type column is
        // number 3 on desktop and number 1 otherwise.
        int col = 1;
        if (c.desktop) {
            const Famille* f = c.familleOf(a);
            catText(*p, next(col++), f ? QString::fromStdString(f->nom) : QString("-"), 12, QFont::Normal, QColor::fromRgba(kCatSlate));
            cell = next(col++);
            p->setPen(Qt::NoPen);
            p->setBrush(c.categorieColour(a));
            p->drawEllipse(QRect(cell.left(), cell.center().y() - 4, 8, 8));
            catText(*p, cell.adjusted(14, 0, 0, 0), c.categorieNom(a), 12, QFont::Normal, QColor::fromRgba(kCatSlate));
        }
        cell = next(col++);
        catChip(*p, QPoint(cell.left(), cell.center().y() - 10), a.typeArticle == TypeArticle::service ? "Service" : "Bien",
                0xFFF1F5F9, kCatSlate);
        if (c.desktop)
            catText(*p, next(col++), catalogueMontant(a.prixAchat), 12, QFont::Normal, QColor::fromRgba(kCatSlate),
                    Qt::AlignRight | Qt::AlignVCenter);
        cell = next(col++);
        if (a.variantes.empty())
            catText(*p, cell, prix, 13, QFont::Bold, QColor::fromRgba(palette::accent), Qt::AlignRight | Qt::AlignVCenter);
        else catChip(*p, QPoint(cell.right(), cell.center().y() - 10), "Variantes", 0xFFEDE9FE, kCatViolet, true);
        cell = next(col++);
        if (a.typeArticle != TypeArticle::service) catStockChip(*p, c, a, QPoint(cell.right(), cell.center().y() - 10));
        cell = next(col++);
        catChip(*p, QPoint(cell.left(), cell.center().y() - 10), a.actif ? "Actif" : "Inactif",
                a.actif ? kCatPaleGreen : 0xFFF1F5F9, a.actif ? kCatGreen : kCatMuted);
        p->restore();
    }

    std::vector<int> listColumnWidths(int total) const {
        // Stretch factors of the columns after the 66-point picture box.
        const std::vector<int> f = c_->desktop ? std::vector<int>{26, 12, 14, 8, 11, 11, 10, 8} : std::vector<int>{34, 12, 16, 14, 12};
        int sum = 0;
        for (int v : f) sum += v;
        std::vector<int> w;
        // The 76 points are the picture area plus 10 on the right. On desktop the factors add up
        // to 100, so a total of 1076 gives the article column 1000 * 26 / 100 = 260. Rounding down
        // keeps the columns from running past the total.
        for (int v : f) w.push_back((total - 76) * v / sum);
        return w;
    }

private:
    const CatalogueViewContext* c_;
};

// Paints one kanban card. The row number goes through indices_ to a position in the context's
// rows, and from there to the article.
class CatalogueKanbanDelegate : public QStyledItemDelegate {
public:
    CatalogueKanbanDelegate(const CatalogueViewContext* c, const std::vector<std::size_t>* indices, QObject* parent)
        : QStyledItemDelegate(parent), c_(c), indices_(indices) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {180, 210}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const CatalogueViewContext& c = *c_;
        const Article& a = c.article((*indices_)[static_cast<std::size_t>(index.row())]);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 4, -4, -4);
        p->setPen(QPen(QColor::fromRgba(palette::lightBorder), 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QRect strip(r.left() + 1, r.top() + 1, r.width() - 2, 100);
        if (!catPicture(*p, c, a, strip, 9, c.accentOf(a))) catPictureBox(*p, strip, c.accentOf(a), "inventory_2");
        int y = r.top() + 106;
        p->setFont(AppTheme::textFont(12, QFont::DemiBold));
        p->setPen(QColor::fromRgba(AppTheme::onSurface));
        p->drawText(QRect(r.left() + 8, y, r.width() - 16, 34), Qt::AlignLeft | Qt::TextWordWrap, QString::fromStdString(a.nom));
        y += 36;
        catText(*p, QRect(r.left() + 8, y, r.width() - 16, 14), QString::fromStdString(a.code), 10, QFont::Normal, QColor::fromRgba(kCatMuted));
        y += 18;
        if (a.variantes.empty())
            catText(*p, QRect(r.left() + 8, y, r.width() / 2, 20), catalogueMontant(c.prixOf(a)), 12, QFont::Bold,
                    QColor::fromRgba(palette::accent));
        else catChip(*p, QPoint(r.left() + 8, y), "Variantes", 0xFFEDE9FE, kCatViolet);
        catStockChip(*p, c, a, QPoint(r.right() - 8, y));
        if (a.pointsFidelite > 0) {
            // Fits the fixed height: the line starts 184 points down and ends at 200, inside a
            // card of 202.
            y += 24;
            catGlyph(*p, QRect(r.left() + 8, y, 14, 16), "star", QColor(0xF5, 0x9E, 0x0B), 13);
            catText(*p, QRect(r.left() + 24, y, r.width() - 32, 16), QString::number(a.pointsFidelite) + " points", 11,
                    QFont::Normal, QColor::fromRgba(kCatMuted));
        }
        p->restore();
    }

private:
    const CatalogueViewContext* c_;
    const std::vector<std::size_t>* indices_;
};

}  // namespace

CatalogueListView::CatalogueListView(const CatalogueViewContext* context, QWidget* parent)
    : QListView(parent), context_(context) {
    setObjectName("listView");
    // Here one model row is one article, so row numbers and positions in the context's rows are
    // the same.
    model_ = new CatalogueRowsModel([this] { return static_cast<int>(context_->rows->size()); }, this);
    setModel(model_);
    setItemDelegate(new CatalogueListDelegate(context_, this));
    catViewLook(this);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { emit rowTapped(i.row()); });
}

void CatalogueListView::refresh() { static_cast<CatalogueRowsModel*>(model_)->reset(); }

// Keeps its column's positions itself. They point into the context's rows, so once those are
// rebuilt they may stand for other articles.
CatalogueKanbanList::CatalogueKanbanList(const CatalogueViewContext* context, std::vector<std::size_t> indices, QWidget* parent)
    : QListView(parent), context_(context), indices_(std::move(indices)) {
    setModel(new CatalogueRowsModel([this] { return static_cast<int>(indices_.size()); }, this));
    // The delegate keeps the address of the member, which lives as long as the view; the
    // constructor's parameter has been moved from and ends with the call.
    setItemDelegate(new CatalogueKanbanDelegate(context_, &indices_, this));
    catViewLook(this);
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& i) { emit cardTapped(static_cast<int>(indices_[static_cast<std::size_t>(i.row())])); });
}

}  // namespace tavrin::catalogue
