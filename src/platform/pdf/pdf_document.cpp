/*
 * Builds a PDF from a tree of layout blocks and returns it as bytes. Factory functions such as
 * para, row and table wrap content in Block objects that hold no position; a parent asks a child
 * for its natural width and height, then paints it at coordinates the parent works out. Document
 * only stores sections until save, which first plans the pages by measuring blocks and then paints
 * the plan. Measuring and painting share one Context, whose device is the PDF writer, so both see
 * the same font metrics. A block must be painted with the width it was measured with, or its
 * height no longer matches.
 */
#include "platform/pdf/pdf_document.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "platform/pdf/pdf_codes.h"

namespace tavrin::pdf {

namespace pdfdoc_detail {

// The compiled-in face for the symbols the text faces lack (the check mark),
// registered once; empty when it cannot be.
const QString& pdfSymbolFamily() {
    // A failed load is kept as well: the family then stays empty for the life of the process and
    // Context::font adds no fallback.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/tavrin/fonts/DejaVuSans-Bold.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

}  // namespace pdfdoc_detail

// Builds the Qt font for a style. Bold wins over italic when picking the face, so a bold italic
// style uses the bold face with the italic flag set on top. A missing face falls back to the
// regular one, and without that Qt's default family is used.
QFont Context::font(const Style& s) const {
    QFont f;
    if (faces) {
        // The three faces share one family; weight and slant pick the face.
        const std::optional<QString>& face = s.bold ? faces->bold : s.italic ? faces->italic : faces->regular;
        const std::optional<QString>& family = face ? face : faces->regular;
        if (family) {
            f = QFont(*family);
            // The symbol face comes second in the list, so Qt turns to it only for characters the
            // text face lacks.
            if (const QString& symbols = pdfdoc_detail::pdfSymbolFamily(); !symbols.isEmpty())
                f.setFamilies({*family, symbols});
        }
    }
    f.setPointSizeF(s.size);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setKerning(true);
    // No ligatures: "fi" and "ff" stay two letters in the text a reader
    // copies or searches.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

namespace pdfdoc_detail {

// The result of layOut: lines and widths run in parallel, and every line has the same height and
// ascent.
struct LaidText {
    std::vector<QString> lines;
    std::vector<double> widths;
    double lineHeight = 0;
    double ascent = 0;
};

// Breaks text into lines, each newline starting a new paragraph. A maxLines of 0 or less means no
// limit; otherwise the text past the limit is dropped with no mark. The device must be the one
// painted on, since the metrics depend on its resolution.
LaidText layOut(const QString& s, const QFont& font, QPaintDevice* dev, double width, int maxLines) {
    LaidText out;
    const QFontMetricsF fm(font, dev);
    out.lineHeight = fm.height();
    out.ascent = fm.ascent();
    // A zero, negative or infinite width turns wrapping off, in effect, by giving a line more room
    // than text will fill.
    const double lineWidth = width > 0 && std::isfinite(width) ? width : 1e9;
    const QStringList paragraphs = s.split(QLatin1Char('\n'));
    for (const QString& par : paragraphs) {
        if (maxLines > 0 && static_cast<int>(out.lines.size()) >= maxLines) break;
        // An empty paragraph still takes a line, so "a\n\nb" gives three lines and "a\n" gives
        // two.
        if (par.isEmpty()) {
            out.lines.emplace_back();
            out.widths.push_back(0);
            continue;
        }
        QTextLayout layout(par, font, dev);
        QTextOption opt;
        // Breaks between words where it can, and inside a word only when the word alone is wider
        // than the line.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The line gets its text only once its width is set, so textStart and textLength must
            // be read after this.
            line.setLineWidth(lineWidth);
            QString piece = par.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
            out.lines.push_back(piece);
            out.widths.push_back(fm.horizontalAdvance(piece));
            // Leaves only the inner loop, so endLayout still runs; the check at the top of the
            // outer loop then stops the remaining paragraphs.
            if (maxLines > 0 && static_cast<int>(out.lines.size()) >= maxLines) break;
        }
        layout.endLayout();
    }
    return out;
}

// Returns the left edge that places something inner wide within width. With x 10, width 100 and
// inner 40, left gives 10, center 40 and right 70.
double alignedX(Align a, double x, double width, double inner) {
    switch (a) {
        case Align::center: return x + (width - inner) / 2;
        case Align::right: return x + width - inner;
        case Align::left: break;
    }
    return x;
}

// Text in a single style. height and paint both lay the text out afresh with the same font, wrap
// width and line limit, which is what keeps the measured height equal to the painted one.
class TextBlock final : public Block {
public:
    TextBlock(std::string s, Style st, Align a, int maxLines)
        : text_(QString::fromStdString(s)), style_(st), align_(a), maxLines_(maxLines) {}
    double height(double width, const Context& ctx) const override {
        if (text_.isEmpty()) return 0;
        const LaidText t = layOut(text_, ctx.font(style_), ctx.device, wrapWidth(width, ctx), maxLines_);
        return t.lineHeight * static_cast<double>(t.lines.size());
    }
    double naturalWidth(const Context& ctx) const override {
        if (text_.isEmpty()) return 0;
        const QFontMetricsF fm(ctx.font(style_), ctx.device);
        double w = 0;
        for (const QString& par : text_.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(par));
        // Rounds up to the next hundredth and adds another, so a parent that hands this width back
        // never gives less than the text needs: 50.123 becomes 50.13, then 50.14.
        return std::ceil(w * 100) / 100 + 0.01;
    }
    // A text given about its own width keeps to one line per paragraph:
    // the wrapping engine's measure can exceed the advance by a hair.
    double wrapWidth(double width, const Context& ctx) const {
        // The half point is slack: with a natural width of 50.14, a width of 49.7 still counts as
        // enough and the text stays on one line, while 49 makes it wrap.
        return width + 0.5 >= naturalWidth(ctx) ? 1e9 : width;
    }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        if (text_.isEmpty()) return;
        const QFont f = ctx.font(style_);
        const LaidText t = layOut(text_, f, ctx.device, wrapWidth(width, ctx), maxLines_);
        p.setFont(f);
        p.setPen(style_.color);
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
            const double lx = alignedX(align_, x, width, t.widths[i]);
            // drawText takes the baseline, not the top of the line, hence the ascent added to each
            // line's top.
            p.drawText(QPointF(lx, y + t.lineHeight * static_cast<double>(i) + t.ascent), t.lines[i]);
        }
    }

private:
    QString text_;
    Style style_;
    Align align_;
    int maxLines_;
};

class GapBlock final : public Block {
public:
    explicit GapBlock(double h) : h_(h) {}
    double height(double, const Context&) const override { return h_; }
    double naturalWidth(const Context&) const override { return 0; }
    void paint(QPainter&, double, double, double, const Context&) const override {}

private:
    double h_;
};

// A filled bar across the width it is given. It has no natural width, so it shows only under a
// parent that passes its own width down, such as a stretching column.
class RuleBlock final : public Block {
public:
    RuleBlock(double t, QColor c) : t_(t), c_(c) {}
    double height(double, const Context&) const override { return t_; }
    double naturalWidth(const Context&) const override { return 0; }
    void paint(QPainter& p, double x, double y, double width, const Context&) const override {
        p.fillRect(QRectF(x, y, width, t_), c_);
    }

private:
    double t_;
    QColor c_;
};

// Stacks children downwards. With stretch each child gets the full width; without it a child gets
// at most its natural width and is placed by align. Null children are skipped and take no height.
class ColumnBlock final : public Block {
public:
    ColumnBlock(std::vector<BlockPtr> c, Align a, bool stretch) : children_(std::move(c)), align_(a), stretch_(stretch) {}
    double childWidth(const Block& b, double width, const Context& ctx) const {
        return stretch_ ? width : std::min(width, b.naturalWidth(ctx));
    }
    double height(double width, const Context& ctx) const override {
        double h = 0;
        for (const auto& c : children_)
            if (c) h += c->height(childWidth(*c, width, ctx), ctx);
        return h;
    }
    double naturalWidth(const Context& ctx) const override {
        double w = 0;
        for (const auto& c : children_)
            if (c) w = std::max(w, c->naturalWidth(ctx));
        return w;
    }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        for (const auto& c : children_) {
            if (!c) continue;
            // The same width must go to paint and to height, or the next child would start at the
            // wrong y.
            const double w = childWidth(*c, width, ctx);
            c->paint(p, alignedX(align_, x, width, w), y, w, ctx);
            y += c->height(w, ctx);
        }
    }

private:
    std::vector<BlockPtr> children_;
    Align align_;
    bool stretch_;
};

// Places items side by side. Both height and paint take the item widths from widths(), so a block
// is always measured and painted at the same width. The row is as high as its highest block.
class RowBlock final : public Block {
public:
    RowBlock(std::vector<RowItem> items, VAlign v) : items_(std::move(items)), valign_(v) {}
    // Shares out the width in three steps: fixed items first, then natural ones, then flex items
    // by weight. With width 300, a fixed item of 50, a natural one of 100 and flex weights 1 and
    // 2, the 150 left over splits into 50 and 100. Fixed widths are not reduced when they exceed
    // the row.
    std::vector<double> widths(double width, const Context& ctx) const {
        std::vector<double> w(items_.size(), 0);
        double used = 0;
        double weights = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const RowItem& it = items_[i];
            if (it.kind == RowItem::Kind::fixed) {
                w[i] = it.value;
                used += w[i];
            } else if (it.kind == RowItem::Kind::flex) {
                weights += it.value;
            }
        }
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].kind != RowItem::Kind::natural || !items_[i].block) continue;
            // Natural items are served from left to right, each limited to what is still free, so
            // a late one may be squeezed down to 0.
            w[i] = std::min(std::max(0.0, width - used), items_[i].block->naturalWidth(ctx));
            used += w[i];
        }
        const double rest = std::max(0.0, width - used);
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].kind == RowItem::Kind::flex && weights > 0) w[i] = rest * items_[i].value / weights;
        return w;
    }
    double height(double width, const Context& ctx) const override {
        const auto w = widths(width, ctx);
        double h = 0;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].block) h = std::max(h, items_[i].block->height(w[i], ctx));
        return h;
    }
    // The width at which no item has to shrink: flex items count with the natural width of their
    // block, not with their weight.
    double naturalWidth(const Context& ctx) const override {
        double w = 0;
        for (const auto& it : items_) {
            if (it.kind == RowItem::Kind::fixed)
                w += it.value;
            else if (it.block)
                w += it.block->naturalWidth(ctx);
        }
        return w;
    }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        const auto w = widths(width, ctx);
        const double h = height(width, ctx);
        double cx = x;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].block) {
                // Each block keeps its own height and is shifted within the row by valign; in a
                // row 40 high, a block of 10 starts 15 down when centred and 30 down at the
                // bottom.
                const double ch = items_[i].block->height(w[i], ctx);
                double cy = y;
                if (valign_ == VAlign::center) cy = y + (h - ch) / 2;
                if (valign_ == VAlign::bottom) cy = y + h - ch;
                items_[i].block->paint(p, cx, cy, w[i], ctx);
            }
            // An item without a block still moves the position on, so fixed or flex items can
            // serve as spacing.
            cx += w[i];
        }
    }

private:
    std::vector<RowItem> items_;
    VAlign valign_;
};

// Surrounds an optional child with padding, a background and a border. The border takes up space:
// with padding 8 and border 1, a box 200 wide leaves its child 182 and is 18 higher than it.
class BoxBlock final : public Block {
public:
    BoxBlock(BlockPtr c, BoxStyle st) : child_(std::move(c)), st_(st) {}
    // A negative paddingH means it is not set, and the general padding then applies to the sides
    // too.
    double padH() const { return st_.paddingH >= 0 ? st_.paddingH : st_.padding; }
    double height(double width, const Context& ctx) const override {
        const double inner = std::max(0.0, width - 2 * (padH() + st_.borderWidth));
        return (child_ ? child_->height(inner, ctx) : 0) + 2 * (st_.padding + st_.borderWidth);
    }
    double naturalWidth(const Context& ctx) const override {
        return (child_ ? child_->naturalWidth(ctx) : 0) + 2 * (padH() + st_.borderWidth);
    }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        const double h = height(width, ctx);
        if (st_.radius > 0) {
            paintRounded(p, QRectF(x, y, width, h));
        } else {
            if (st_.background) p.fillRect(QRectF(x, y, width, h), *st_.background);
        }
        // The width test matters because Qt draws a pen of width 0 as a hairline rather than as
        // nothing.
        if (st_.borderWidth > 0 && st_.radius <= 0) {
            QPen pen(st_.borderColor);
            pen.setWidthF(st_.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A stroke is centred on its path, so the rectangle is drawn half a border inside and
            // the outer edge of the stroke falls exactly on the box's bounds.
            const double b = st_.borderWidth / 2;
            p.drawRect(QRectF(x + b, y + b, width - st_.borderWidth, h - st_.borderWidth));
        }
        if (child_) {
            const double off = padH() + st_.borderWidth;
            child_->paint(p, x + off, y + st_.padding + st_.borderWidth, std::max(0.0, width - 2 * off), ctx);
        }
    }

private:
    void paintRounded(QPainter& p, const QRectF& r) const {
        // Save and restore keep the pen, brush and render hint set here from reaching the child,
        // which is painted afterwards.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const double b = st_.borderWidth / 2;
        const QRectF inner = r.adjusted(b, b, -b, -b);
        if (st_.borderWidth > 0) {
            QPen pen(st_.borderColor);
            pen.setWidthF(st_.borderWidth);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        p.setBrush(st_.background ? QBrush(*st_.background) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(inner, st_.radius, st_.radius);
        p.restore();
    }

    BlockPtr child_;
    BoxStyle st_;
};

// Reserves a fixed slot of w by h and fits the image inside it. The slot keeps its size even when
// the image is null and nothing is drawn.
class ImageBlock final : public Block {
public:
    ImageBlock(QImage img, double w, double h) : img_(std::move(img)), w_(w), h_(h) {}
    double height(double, const Context&) const override { return h_; }
    double naturalWidth(const Context&) const override { return w_; }
    void paint(QPainter& p, double x, double y, double width, const Context&) const override {
        if (img_.isNull() || img_.width() <= 0 || img_.height() <= 0) return;
        // The smaller ratio keeps the proportions and the whole image visible: 200 by 100 pixels
        // in a 50 by 50 slot gives a scale of 0.25, so 50 by 25 with 12.5 free above and below.
        const double scale = std::min(w_ / img_.width(), h_ / img_.height());
        const double iw = img_.width() * scale;
        const double ih = img_.height() * scale;
        const double bx = x + (width - w_) / 2;
        p.drawImage(QRectF(bx + (w_ - iw) / 2, y + (h_ - ih) / 2, iw, ih), img_);
    }

private:
    QImage img_;
    double w_;
    double h_;
};

// Encodes the data once, on construction. If the text cannot be encoded the matrix has size 0 and
// nothing is painted, but the square still takes its space.
class QrBlock final : public Block {
public:
    QrBlock(std::string data, double size) : matrix_(qrMatrix(data)), size_(size) {}
    double height(double, const Context&) const override { return size_; }
    double naturalWidth(const Context&) const override { return size_; }
    void paint(QPainter& p, double x, double y, double width, const Context&) const override {
        if (matrix_.size == 0) return;
        const double bx = x + std::max(0.0, width - size_) / 2;
        const double m = size_ / matrix_.size;
        p.save();
        // With antialiasing on, neighbouring modules would show faint seams where their edges fall
        // between pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int r = 0; r < matrix_.size; ++r)
            for (int c = 0; c < matrix_.size; ++c)
                if (matrix_.dark(r, c)) p.fillRect(QRectF(bx + c * m, y + r * m, m, m), Qt::black);
        p.restore();
    }

private:
    QrMatrix matrix_;
    double size_;
};

// A Code 128 barcode in a fixed slot, with the text under the bars when a style is given. The text
// line is taken from the slot's height, not added to it.
class BarcodeBlock final : public Block {
public:
    // modules_ is built from data_, not from the moved parameter. Members are initialized in the
    // order they are declared, so data_ must stay declared before modules_.
    BarcodeBlock(std::string data, double w, double h, std::optional<Style> st)
        : data_(std::move(data)), modules_(code128Modules(data_)), w_(w), h_(h), style_(st) {}
    double height(double, const Context&) const override { return h_; }
    double naturalWidth(const Context&) const override { return w_; }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        const QFont f = ctx.font(style_.value_or(Style{}));
        const QFontMetricsF fm(f, ctx.device);
        const double textH = style_ ? fm.height() + 1 : 0;
        // Bars keep a height of at least 1 even when the text line would fill the whole slot.
        const double barsH = std::max(1.0, h_ - textH);
        const double bx = x + std::max(0.0, width - w_) / 2;
        if (!modules_.empty()) {
            // The modules include the quiet zones, so w_ covers bars and margins together.
            const double m = w_ / static_cast<double>(modules_.size());
            p.save();
            p.setRenderHint(QPainter::Antialiasing, false);
            std::size_t i = 0;
            while (i < modules_.size()) {
                if (!modules_[i]) {
                    ++i;
                    continue;
                }
                // Adjacent bar modules are merged into one rectangle, so a wide bar has no inner
                // edges: the modules 1101 give one rectangle two modules wide and another of one.
                std::size_t j = i;
                while (j < modules_.size() && modules_[j]) ++j;
                p.fillRect(QRectF(bx + m * static_cast<double>(i), y, m * static_cast<double>(j - i), barsH),
                           Qt::black);
                i = j;
            }
            p.restore();
        }
        if (!style_) return;
        const QString t = QString::fromStdString(data_);
        p.setFont(f);
        p.setPen(style_->color);
        const double tw = fm.horizontalAdvance(t);
        p.drawText(QPointF(bx + (w_ - tw) / 2, y + barsH + 1 + fm.ascent()), t);
    }

private:
    std::string data_;
    std::vector<bool> modules_;
    double w_;
    double h_;
    std::optional<Style> style_;
};

// Gives the child no more than its natural width and places it within the available width. The
// height is measured at that same reduced width.
class AlignedBlock final : public Block {
public:
    AlignedBlock(BlockPtr c, Align a) : child_(std::move(c)), align_(a) {}
    double height(double width, const Context& ctx) const override {
        return child_->height(std::min(width, child_->naturalWidth(ctx)), ctx);
    }
    double naturalWidth(const Context& ctx) const override { return child_->naturalWidth(ctx); }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        const double w = std::min(width, child_->naturalWidth(ctx));
        child_->paint(p, alignedX(align_, x, width, w), y, w, ctx);
    }

private:
    BlockPtr child_;
    Align align_;
};

// Caps the child's width at w_ and reports w_ as its natural width, so parents that size by
// natural width reserve that much.
class SizedBlock final : public Block {
public:
    SizedBlock(BlockPtr c, double w) : child_(std::move(c)), w_(w) {}
    double height(double width, const Context& ctx) const override { return child_->height(std::min(width, w_), ctx); }
    double naturalWidth(const Context&) const override { return w_; }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        child_->paint(p, x, y, std::min(width, w_), ctx);
    }

private:
    BlockPtr child_;
    double w_;
};

// A marker that changes nothing in the layout; save finds it by its type when it plans page
// breaks. A table wrapped in it is no longer seen as a table, so it is placed whole and not cut
// between rows.
class KeepWithNextBlock final : public Block {
public:
    explicit KeepWithNextBlock(BlockPtr c) : child_(std::move(c)) {}
    double height(double width, const Context& ctx) const override { return child_->height(width, ctx); }
    double naturalWidth(const Context& ctx) const override { return child_->naturalWidth(ctx); }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        child_->paint(p, x, y, width, ctx);
    }

private:
    BlockPtr child_;
};

}  // namespace pdfdoc_detail

// Tables are known to the page flow, which cuts them between rows.
class TableBlock final : public Block {
public:
    explicit TableBlock(Table t) : t_(std::move(t)) {}

    // Column widths depend only on the table, not on its cells, so each part of a table cut over
    // several pages lines up. Fixed columns come first and the rest is shared by weight.
    std::vector<double> widths(double width) const {
        std::vector<double> w(t_.columns.size(), 0);
        double used = 0;
        double weights = 0;
        for (std::size_t i = 0; i < t_.columns.size(); ++i) {
            if (t_.columns[i].fixed) {
                w[i] = t_.columns[i].value;
                used += w[i];
            } else {
                weights += t_.columns[i].value;
            }
        }
        const double rest = std::max(0.0, width - used);
        for (std::size_t i = 0; i < t_.columns.size(); ++i)
            if (!t_.columns[i].fixed && weights > 0) w[i] = rest * t_.columns[i].value / weights;
        return w;
    }
    // Height of one row, including the rule at its bottom: the heading rule on the last heading
    // row, the row rule on each body row. A highest cell of 12, padding 3 and a rule of 0.5 give
    // 18.5. Cells beyond the last column are ignored.
    double rowHeight(std::size_t r, const std::vector<double>& w, const Context& ctx) const {
        double h = 0;
        const auto& cells = t_.rows[r];
        for (std::size_t c = 0; c < cells.size() && c < w.size(); ++c)
            if (cells[c]) h = std::max(h, cells[c]->height(std::max(0.0, w[c] - 2 * t_.cellPaddingH), ctx));
        h += 2 * t_.cellPaddingV;
        if (static_cast<int>(r) == t_.headingRows - 1) h += t_.headingRule;
        if (static_cast<int>(r) >= t_.headingRows) h += t_.rowRule;
        return h;
    }
    // Limited to the rows that exist, so loops over the heading stay within t_.rows.
    int headingRows() const { return std::min<int>(t_.headingRows, static_cast<int>(t_.rows.size())); }
    int rowCount() const { return static_cast<int>(t_.rows.size()); }
    bool repeatHeading() const { return t_.repeatHeading; }
    double headingHeight(double width, const Context& ctx) const {
        const auto w = widths(width);
        double h = 0;
        for (int r = 0; r < headingRows(); ++r) h += rowHeight(static_cast<std::size_t>(r), w, ctx);
        return h;
    }

    double height(double width, const Context& ctx) const override {
        const auto w = widths(width);
        double h = 0;
        for (std::size_t r = 0; r < t_.rows.size(); ++r) h += rowHeight(r, w, ctx);
        return h + 2 * t_.borderWidth;
    }
    // A parent that sizes children by natural width would give a table no width at all; it needs
    // one that passes its own width down.
    double naturalWidth(const Context&) const override { return 0; }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        // The range already starts at row 0, heading rows included, so asking for the heading as
        // well would paint it twice.
        paintRows(p, x, y, width, ctx, 0, rowCount(), false);
    }
    // Paints rows [from, to), preceded by the heading when withHeading.
    double paintRows(QPainter& p, double x, double y, double width, const Context& ctx, int from, int to,
                     bool withHeading) const {
        const auto w = widths(width);
        const double top = y;
        y += t_.borderWidth;
        auto paintRow = [&](int r) {
            const double h = rowHeight(static_cast<std::size_t>(r), w, ctx);
            const bool heading = r < t_.headingRows;
            if (heading && t_.headingBackground) p.fillRect(QRectF(x, y, width, h), *t_.headingBackground);
            // Keyed by the row's index in the whole table, heading rows counted, so a row keeps
            // its colour whichever page it lands on. It is painted over the heading background.
            if (const auto bg = t_.rowBackgrounds.find(r); bg != t_.rowBackgrounds.end())
                p.fillRect(QRectF(x, y, width, h), bg->second);
            double cx = x;
            const auto& cells = t_.rows[static_cast<std::size_t>(r)];
            for (std::size_t c = 0; c < w.size(); ++c) {
                if (c < cells.size() && cells[c])
                    cells[c]->paint(p, cx + t_.cellPaddingH, y + t_.cellPaddingV,
                                    std::max(0.0, w[c] - 2 * t_.cellPaddingH), ctx);
                cx += w[c];
            }
            if (r == t_.headingRows - 1 && t_.headingRule > 0)
                p.fillRect(QRectF(x, y + h - t_.headingRule, width, t_.headingRule), t_.headingRuleColor);
            if (!heading && t_.rowRule > 0)
                p.fillRect(QRectF(x, y + h - t_.rowRule, width, t_.rowRule), t_.rowRuleColor);
            if (t_.borderWidth > 0) {
                QPen pen(t_.borderColor);
                pen.setWidthF(t_.borderWidth);
                p.setPen(pen);
                double sx = x;
                // Written as c + 1 < size because size - 1 would wrap around for a table without
                // columns.
                for (std::size_t c = 0; c + 1 < w.size(); ++c) {
                    sx += w[c];
                    p.drawLine(QPointF(sx, y), QPointF(sx, y + h));
                }
                p.drawLine(QPointF(x, y + h), QPointF(x + width, y + h));
            }
            y += h;
        };
        if (withHeading)
            for (int r = 0; r < headingRows(); ++r) paintRow(r);
        for (int r = from; r < to; ++r) paintRow(r);
        if (t_.borderWidth > 0) {
            QPen pen(t_.borderColor);
            pen.setWidthF(t_.borderWidth);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(x, top, width, y - top + t_.borderWidth));
        }
        // y began one border below top, so this adds the lower one: rows of 40 with a border of 1
        // return 42, as height does for the whole table.
        return y - top + t_.borderWidth;
    }

private:
    Table t_;
};

using namespace pdfdoc_detail;

// The factories return shared pointers. Since painting a block does not change it, the same one
// may be placed several times or on several pages.
BlockPtr para(std::string s, Style st, Align align, int maxLines) {
    return std::make_shared<TextBlock>(std::move(s), st, align, maxLines);
}
BlockPtr gap(double h) { return std::make_shared<GapBlock>(h); }
BlockPtr rule(double thickness, QColor color) { return std::make_shared<RuleBlock>(thickness, color); }
BlockPtr column(std::vector<BlockPtr> children, Align align, bool stretch) {
    return std::make_shared<ColumnBlock>(std::move(children), align, stretch);
}
BlockPtr row(std::vector<RowItem> items, VAlign valign) { return std::make_shared<RowBlock>(std::move(items), valign); }
// The value takes its natural width first, up to the whole row, and the label wraps in what is
// left.
BlockPtr labelValue(std::string label, Style labelStyle, std::string value, Style valueStyle) {
    return row({flex(para(std::move(label), labelStyle)), natural(para(std::move(value), valueStyle, Align::right))});
}
BlockPtr box(BlockPtr child, BoxStyle st) { return std::make_shared<BoxBlock>(std::move(child), st); }
BlockPtr image(QImage img, double w, double h) { return std::make_shared<ImageBlock>(std::move(img), w, h); }
BlockPtr qrCode(std::string data, double size) { return std::make_shared<QrBlock>(std::move(data), size); }
BlockPtr barcode128(std::string data, double width, double height, std::optional<Style> textStyle) {
    return std::make_shared<BarcodeBlock>(std::move(data), width, height, textStyle);
}
BlockPtr aligned(BlockPtr child, Align align) { return std::make_shared<AlignedBlock>(std::move(child), align); }
BlockPtr keepWithNext(BlockPtr child) { return std::make_shared<KeepWithNextBlock>(std::move(child)); }
BlockPtr sized(BlockPtr child, double width) { return std::make_shared<SizedBlock>(std::move(child), width); }
BlockPtr table(Table t) { return std::make_shared<TableBlock>(std::move(t)); }

// ---------------------------------------------------------------- document

Document::Document(FontFaces faces) : faces_(std::move(faces)) {}

// Stores a section of exactly one page. Null content gives a blank page, and growToContent may
// raise the page height but never the width.
void Document::addPage(const PdfPageFormat& format, BlockPtr content, bool growToContent) {
    sections_.push_back(Section{format, {std::move(content)}, false, growToContent, {}, {}});
}

// Stores blocks to be spread over as many pages as they need. An empty header or footer reserves
// no space, and a flow without blocks still yields one page.
void Document::addFlow(const PdfPageFormat& format, std::vector<BlockPtr> blocks, PageDecoration header,
                       PageDecoration footer) {
    sections_.push_back(Section{format, std::move(blocks), true, false, std::move(header), std::move(footer)});
}

namespace pdfdoc_detail {

// One block at its final place on a page. When table is set it points into block, which keeps it
// alive, and only the given rows are painted; otherwise the block is painted whole.
struct Placed {
    BlockPtr block;
    double x = 0;
    double y = 0;
    double width = 0;
    // A part of a table: rows [from, to), with its heading in front.
    const TableBlock* table = nullptr;
    int from = 0;
    int to = 0;
    bool withHeading = false;
};

struct PlannedPage {
    double width = 0;
    double height = 0;
    std::vector<Placed> items;
};

}  // namespace pdfdoc_detail

// Plans all the pages of all the sections before painting any, because headers and footers show
// the page count, known only once a section is laid out. Throws if painting on the writer cannot
// start.
std::string Document::save(const std::string& title) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit is one point, so page sizes, margins and font metrics
    // share the same unit.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Tavrin ERP"));
    if (!title.empty()) writer.setTitle(QString::fromStdString(title));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const Context ctx{&faces_, &writer};

    std::vector<PlannedPage> pages;
    for (const Section& s : sections_) {
        const PdfPageFormat& f = s.format;
        const double innerW = std::max(0.0, f.width - f.marginLeft - f.marginRight);
        if (!s.flow) {
            PlannedPage page{f.width, f.height, {}};
            const BlockPtr& content = s.blocks.front();
            const double h = content ? content->height(innerW, ctx) : 0;
            // The format's height is a minimum: content of 700.2 with margins of 40 above and
            // below makes a page of 781 if the format is lower.
            if (s.grow) page.height = std::max(f.height, std::ceil(h + f.marginTop + f.marginBottom));
            if (content) page.items.push_back(Placed{content, f.marginLeft, f.marginTop, innerW});
            pages.push_back(std::move(page));
            continue;
        }
        // Decorations are measured once: their height does not depend on
        // the page numbers they show.
        const double headerH = s.header ? s.header(1, 1)->height(innerW, ctx) : 0;
        const double footerH = s.footer ? s.footer(1, 1)->height(innerW, ctx) : 0;
        const double bodyTop = f.marginTop + headerH;
        const double bodyBottom = f.height - f.marginBottom - footerH;
        // Remembers where this section starts, so its pages are numbered from 1 whatever came
        // before.
        const std::size_t first = pages.size();
        pages.push_back(PlannedPage{f.width, f.height, {}});
        double y = bodyTop;
        auto newPage = [&] {
            pages.push_back(PlannedPage{f.width, f.height, {}});
            y = bodyTop;
        };
        // The least of a block that must share a page with what keeps with
        // it: a table's heading and first row, any other block whole.
        auto leastOf = [&](const BlockPtr& b) {
            if (const auto* t = dynamic_cast<const TableBlock*>(b.get())) {
                const auto w = t->widths(innerW);
                double h = t->headingHeight(innerW, ctx);
                if (t->rowCount() > t->headingRows())
                    h += t->rowHeight(static_cast<std::size_t>(t->headingRows()), w, ctx);
                return h;
            }
            return b->height(innerW, ctx);
        };
        for (std::size_t bi = 0; bi < s.blocks.size(); ++bi) {
            const BlockPtr& b = s.blocks[bi];
            if (!b) continue;
            const auto* t = dynamic_cast<const TableBlock*>(b.get());
            if (!t) {
                const double h = b->height(innerW, ctx);
                double need = h;
                // A chain of blocks kept with the next ends at the first other block.
                for (std::size_t k = bi; k < s.blocks.size() && s.blocks[k] &&
                                         dynamic_cast<const KeepWithNextBlock*>(s.blocks[k].get());
                     ++k)
                    if (k + 1 < s.blocks.size() && s.blocks[k + 1]) need += leastOf(s.blocks[k + 1]);
                // A chain higher than an empty page can never stay together, so only the block's
                // own height counts then.
                if (need > bodyBottom - bodyTop) need = h;
                // The 0.01 absorbs rounding in the summed heights. The test on y prevents a blank
                // page before a block too high for any page; such a block is placed at the top and
                // runs over.
                if (y + need > bodyBottom + 0.01 && y > bodyTop) newPage();
                pages.back().items.push_back(Placed{b, f.marginLeft, y, innerW});
                y += h;
                continue;
            }
            const auto w = t->widths(innerW);
            const int heading = t->headingRows();
            const double headingH = t->headingHeight(innerW, ctx);
            int r = heading;
            bool firstPart = true;
            // A table starts on a new page when not even its heading and first row fit.
            if (t->rowCount() > heading) {
                const double need = headingH + t->rowHeight(static_cast<std::size_t>(heading), w, ctx);
                if (y + need > bodyBottom + 0.01 && y > bodyTop) newPage();
            }
            // Runs at least once, so a table with only heading rows is still placed.
            do {
                const bool withHeading = firstPart || t->repeatHeading();
                double h = withHeading ? headingH : 0;
                const int from = r;
                while (r < t->rowCount()) {
                    const double rh = t->rowHeight(static_cast<std::size_t>(r), w, ctx);
                    // The first row of a part is accepted even if it does not fit, otherwise a row
                    // higher than the page would loop for ever. With the bottom at 800, y at 700,
                    // a heading of 20 and rows of 30, rows end at 750 and 780; the third would
                    // reach 810 and goes to the next page.
                    if (y + h + rh > bodyBottom + 0.01 && r > from) break;
                    h += rh;
                    ++r;
                }
                Placed part{b, f.marginLeft, y, innerW, t, from, r, withHeading};
                pages.back().items.push_back(part);
                y += h;
                firstPart = false;
                if (r < t->rowCount()) newPage();
            } while (r < t->rowCount());
        }
        // The section's page count is final here, so the decorations are now built again with
        // their real numbers.
        const int count = static_cast<int>(pages.size() - first);
        for (int i = 0; i < count; ++i) {
            PlannedPage& page = pages[first + static_cast<std::size_t>(i)];
            if (s.header) page.items.push_back(Placed{s.header(i + 1, count), f.marginLeft, f.marginTop, innerW});
            if (s.footer)
                page.items.push_back(
                    Placed{s.footer(i + 1, count), f.marginLeft, f.height - f.marginBottom - footerH, innerW});
        }
    }
    // A document without sections still gets one blank A4 page.
    if (pages.empty()) pages.push_back(PlannedPage{PdfPageFormat::a4().width, PdfPageFormat::a4().height, {}});

    QPainter painter;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PlannedPage& page = pages[i];
        // The writer's pages are whole points: A4 comes out 595 × 842.
        writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
        if (i == 0) {
            if (!painter.begin(&writer)) throw std::runtime_error("Impossible de créer le document PDF");
        } else {
            writer.newPage();
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        for (const Placed& it : page.items) {
            if (it.table)
                it.table->paintRows(painter, it.x, it.y, it.width, ctx, it.from, it.to, it.withHeading);
            else
                it.block->paint(painter, it.x, it.y, it.width, ctx);
        }
    }
    // Ending the painter writes out the rest of the PDF, so it must come before the buffer is
    // closed and the bytes are copied.
    painter.end();
    buffer.close();
    return bytes.toStdString();
}

}  // namespace tavrin::pdf
