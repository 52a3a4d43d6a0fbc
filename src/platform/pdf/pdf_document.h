#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf_page_format.h"

class QPainter;
class QPaintDevice;

// The document layer every printed document of the application is built
// with: a small tree of blocks laid out top to bottom in points (the writer
// runs at 72 dots per inch, so one unit is one point) and painted through
// QPdfWriter. Blocks are measured for a width, then painted in a box of that
// width; a flow of blocks is cut into pages, tables row by row.
namespace tavrin::pdf {

// Which faces a document has at hand. A face missing means the writer's
// default font for that style; with no face at all every text is in it.
struct FontFaces {
    std::optional<QString> regular;
    std::optional<QString> bold;
    std::optional<QString> italic;

    bool empty() const { return !regular && !bold && !italic; }
};

struct Style {
    double size = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

inline Style style(double size, bool bold = false, bool italic = false, QColor color = Qt::black) {
    return Style{size, bold, italic, color};
}

enum class Align { left, center, right };

// What a block needs while it is measured and painted.
struct Context {
    const FontFaces* faces = nullptr;
    QPaintDevice* device = nullptr;  // the writer: its resolution gives the metrics

    QFont font(const Style& s) const;
};

class Block {
public:
    virtual ~Block() = default;
    // Height the block takes when given this width.
    virtual double height(double width, const Context& ctx) const = 0;
    // Width the block would take with no limit (rows place such children).
    virtual double naturalWidth(const Context& ctx) const = 0;
    virtual void paint(QPainter& p, double x, double y, double width, const Context& ctx) const = 0;
};

using BlockPtr = std::shared_ptr<const Block>;

// ---- building blocks

// Text wrapped at the width, on at most maxLines lines (0: no limit). Line
// breaks in the text start new lines.
BlockPtr para(std::string s, Style st = {}, Align align = Align::left, int maxLines = 0);
// Vertical space.
BlockPtr gap(double h);
// A horizontal rule across the width.
BlockPtr rule(double thickness, QColor color = Qt::black);
// Children one under the other; each is placed at its natural width with the
// given alignment, or across the whole width when stretch is set.
BlockPtr column(std::vector<BlockPtr> children, Align align = Align::left, bool stretch = true);

// One child of a row: at its natural width, at a fixed width, or sharing
// the remaining width with the other flexible children.
struct RowItem {
    enum class Kind { natural, fixed, flex } kind = Kind::flex;
    double value = 1;  // fixed width, or flex weight
    BlockPtr block;
};
inline RowItem natural(BlockPtr b) { return {RowItem::Kind::natural, 0, std::move(b)}; }
inline RowItem fixed(double w, BlockPtr b) { return {RowItem::Kind::fixed, w, std::move(b)}; }
inline RowItem flex(BlockPtr b, double weight = 1) { return {RowItem::Kind::flex, weight, std::move(b)}; }
enum class VAlign { top, center, bottom };
BlockPtr row(std::vector<RowItem> items, VAlign valign = VAlign::top);
// A label on the left and a value on the right, on one line.
BlockPtr labelValue(std::string label, Style labelStyle, std::string value, Style valueStyle);

// A box around a child: padding, an optional border and background.
struct BoxStyle {
    double padding = 0;
    double paddingH = -1;  // horizontal padding when not negative
    double borderWidth = 0;
    QColor borderColor = Qt::black;
    std::optional<QColor> background;
    double radius = 0;  // rounded corners, 0 for square ones
};
BlockPtr box(BlockPtr child, BoxStyle st);
// An image fitted in proportion and centred inside a w × h box.
BlockPtr image(QImage img, double w, double h);
// A black QR code of the text (error correction L), size × size points.
BlockPtr qrCode(std::string data, double size);
// A Code 128 barcode of the text, with the text printed under the bars in
// the given style (none: bars only); width and height include the text.
BlockPtr barcode128(std::string data, double width, double height, std::optional<Style> textStyle);
// Places its child at its natural width, aligned in the available width.
BlockPtr aligned(BlockPtr child, Align align);
// A block that goes to the next page rather than end a page without the
// start of the block after it in a flow (a section title, say).
BlockPtr keepWithNext(BlockPtr child);
// A fixed-width child (its own height).
BlockPtr sized(BlockPtr child, double width);

// A table: column widths (fixed or flexible), rows of cells. Heading rows are
// the first `headingRows` rows; a rule may be drawn under them. Tables cut
// across pages row by row in a flow; `repeatHeading` prints the heading rows
// again at the top of every continued part.
struct TableColumn {
    bool fixed = false;
    double value = 1;  // width when fixed, weight otherwise
};
struct Table {
    std::vector<TableColumn> columns;
    std::vector<std::vector<BlockPtr>> rows;  // a null cell is empty
    int headingRows = 0;
    double headingRule = 0;  // thickness of the rule under the heading, 0 for none
    QColor headingRuleColor = Qt::black;
    double cellPaddingH = 0;
    double cellPaddingV = 0;
    bool repeatHeading = false;
    std::optional<QColor> headingBackground;
    double rowRule = 0;  // thickness of a rule under every body row
    QColor rowRuleColor = Qt::black;
    double borderWidth = 0;  // outer frame and cell separators
    QColor borderColor = Qt::black;
    std::map<int, QColor> rowBackgrounds;  // by row index
};
BlockPtr table(Table t);

// ---- pages and documents

// The page counter of a flowing document: page numbers from 1.
using PageDecoration = std::function<BlockPtr(int pageNumber, int pageCount)>;

class Document {
public:
    explicit Document(FontFaces faces = {});

    // One page holding the content. With growToContent the page becomes as
    // tall as the content needs when that is more than the format's height,
    // so nothing is ever cut.
    void addPage(const PdfPageFormat& format, BlockPtr content, bool growToContent);
    // Content flowing over as many pages as it needs; header and footer are
    // laid out on every page (inside the margins).
    void addFlow(const PdfPageFormat& format, std::vector<BlockPtr> blocks, PageDecoration header = {},
                 PageDecoration footer = {});

    // Lays out and writes every page; the PDF bytes.
    std::string save(const std::string& title = {}) const;

private:
    struct Section {
        PdfPageFormat format;
        std::vector<BlockPtr> blocks;
        bool flow = false;
        bool grow = false;
        PageDecoration header;
        PageDecoration footer;
    };
    FontFaces faces_;
    std::vector<Section> sections_;
};

}  // namespace tavrin::pdf
