/*
 * Shows a paged list of synchronisation conflict records as tiles that open to compare the winning
 * and losing versions. Pages come from the reader as Json. Each accepted page is added to
 * records_, turned into display text by tileText and appended to ConflictListModel, whose rows
 * ConflictDelegate measures and paints. load starts over from offset 0 and raises generation_, so
 * replies belonging to an earlier load are recognised and dropped; loadMore continues from the
 * number of records held. showState derives the visible view from loading_, error_ and records_,
 * so it has to run after those change.
 */
#include "features/parametres/screens/sync_conflicts_screen.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <tuple>

#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "features/parametres/widgets/parametres_palette.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

namespace {

const char* const kConflictDateFmt = "dd/MM/yyyy HH:mm:ss";

// Tile geometry, in pixels.
constexpr int kTileGap = 8;         // between two tiles
constexpr int kTilePad = 12;        // inside a tile
constexpr int kTileHeader = 84;     // the part a click opens or closes
// Shared by the height calculation and the painting code, which advance by the same step; the
// lines of the tile header use it as well.
constexpr int kTileLine = 18;       // one line of a version panel
constexpr int kPanelPad = 8;
constexpr int kPanelSpacing = 8;    // between the two panels

// The colour is taken by value, so the caller's colour keeps its own alpha. Alpha runs from 0,
// transparent, to 255, opaque.
QColor conflictAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// Counts the lines drawPanel will draw, so the two must change together. The fields block adds one
// line for its "Champs" title, one per field, and one for the "+ N" line when fields were left
// out. Example: updatedAt, no device, 8 fields and 3 more give 2 + 1 + 1 + 8 + 1 = 13 lines.
int conflictPanelLines(const ConflictTileText::Version& v) {
    int n = 2;  // title, seqId
    if (v.updatedAt) ++n;
    if (v.device) ++n;
    if (!v.fields.empty()) n += 1 + static_cast<int>(v.fields.size()) + (v.moreFields > 0 ? 1 : 0);
    return n;
}

// Extra height of an open tile. The taller version decides, because both panels are drawn side by
// side at the same height. The sum is a 6 pixel gap, the 1 pixel separator, the spacing below it,
// the lines and the panel padding: for 8 lines, 6 + 1 + 8 + 144 + 16 = 175.
int conflictBodyHeight(const ConflictTileText& t) {
    const int lines = std::max(conflictPanelLines(t.winner), conflictPanelLines(t.loser));
    return 6 + 1 + kPanelSpacing + lines * kTileLine + 2 * kPanelPad;
}

}  // namespace

// The tiles and which of them are open; a further page is inserted at the
// end, so the view keeps its scroll position.
class ConflictListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The list is flat: a valid parent is itself a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(tiles_.size()); }
    // Gives a plain text form of the row under the display role. The delegate does not use it; it
    // reads the whole tile through tile() instead.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const auto& t = tile(static_cast<std::size_t>(index.row()));
        return QStringList{t.collection, t.operation, t.documentId, t.detectedAt, t.resolution}.join(" ");
    }
    // The at() lookup throws std::out_of_range on a bad row instead of reading past the end; open
    // and toggle behave the same way.
    const ConflictTileText& tile(std::size_t row) const { return tiles_.at(row); }
    bool open(std::size_t row) const { return open_.at(row) != 0; }
    void clear() {
        beginResetModel();
        tiles_.clear();
        open_.clear();
        endResetModel();
    }
    // Adds rows after the existing ones without a model reset, so tiles already open stay open. An
    // empty batch returns early because the last row passed to beginInsertRows would come before
    // the first. Example: 50 rows plus 20 new ones announces rows 50 to 69.
    void append(std::vector<ConflictTileText> more) {
        if (more.empty()) return;
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        for (auto& t : more) tiles_.push_back(std::move(t));
        // Grows the flags to match tiles_, new rows closed. Both vectors must have the same length
        // before endInsertRows, since the view may then ask for the height of the new rows.
        open_.resize(tiles_.size(), 0);
        endInsertRows();
    }
    // Flips the flag and announces the change so the row is repainted. The new height is signalled
    // separately by the screen's eventFilter through the delegate.
    void toggle(std::size_t row) {
        open_.at(row) = !open_.at(row);
        const QModelIndex i = index(static_cast<int>(row));
        emit dataChanged(i, i);
    }

private:
    std::vector<ConflictTileText> tiles_;
    // Parallel to tiles_, one flag per row, non-zero when the tile is open.
    std::vector<char> open_;
};

namespace {

// Measures and paints tiles straight from the model. The static_cast in sizeHint and paint
// requires the view to use a ConflictListModel directly; a proxy model in between would make that
// cast invalid.
class ConflictDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto* m = static_cast<const ConflictListModel*>(index.model());
        const auto row = static_cast<std::size_t>(index.row());
        // The width is left at 0 because paint works from the rectangle the view gives it. A
        // closed row takes 84 + 8 = 92 pixels; one with an 8 line body takes 84 + 175 + 8 = 267.
        return {0, kTileHeader + (m->open(row) ? conflictBodyHeight(m->tile(row)) : 0) + kTileGap};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* m = static_cast<const ConflictListModel*>(index.model());
        const auto row = static_cast<std::size_t>(index.row());
        const ConflictTileText& t = m->tile(row);
        const bool open = m->open(row);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Half of the gap goes above the tile and half below, so two neighbouring tiles end up
        // kTileGap apart. The header therefore starts 4 pixels below the top of the row, which
        // eventFilter accounts for.
        const QRect tile = option.rect.adjusted(1, kTileGap / 2, -1, -kTileGap / 2);
        QPainterPath path;
        // The half pixel inset centres the 1 pixel border on whole pixels, which keeps its
        // straight edges sharp under antialiasing.
        path.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p->fillPath(path, QColor::fromRgb(AppTheme::surface));
        p->setPen(QPen(QColor::fromRgb(AppTheme::cardBorder), 1));
        p->drawPath(path);

        // Header: the merge badge, the chips and lines, the resolution and the arrow.
        const QColor orange = QColor::fromRgb(palette::orange);
        const QRect badge(tile.left() + kTilePad, tile.top() + 10, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(conflictAlpha(orange, 30));
        p->drawRoundedRect(badge, 8, 8);
        drawIcon(*p, "merge_type", orange, 20, badge);

        const int right = tile.right() - kTilePad;
        const QFont small = AppTheme::textFont(10);
        const int resWidth = chipWidth(small, t.resolution);
        drawChip(*p, small, t.resolution, t.resolutionColor, conflictAlpha(t.resolutionColor, 15),
                 QRect(right - resWidth, tile.top() + 10, resWidth, 20));
        drawIcon(*p, open ? "expand_less" : "expand_more", QColor::fromRgb(AppTheme::onSurface), 20,
                 QRect(right - 24, tile.top() + 40, 24, 24));

        const int x = badge.right() + 10;
        // The middle column ends 10 pixels before the right one, whose width is that of the
        // resolution chip or of the 24 pixel arrow, whichever is larger.
        const int midRight = right - std::max(resWidth, 24) - 10;
        const QFont chipFont = AppTheme::textFont(11);
        int cx = x;
        // The collection chip is placed first and may take all the room up to midRight; the
        // operation chip gets what is left. Clamping at 0 turns a lack of room into a zero width,
        // and drawChip then draws nothing.
        const int collWidth = std::min(chipWidth(chipFont, t.collection), std::max(0, midRight - cx));
        drawChip(*p, chipFont, t.collection, QColor::fromRgb(AppTheme::mutedText), QColor::fromRgb(palette::lightGrey),
                 QRect(cx, tile.top() + 10, collWidth, 20));
        cx += collWidth + 6;
        drawChip(*p, chipFont, t.operation, t.operationColor, conflictAlpha(t.operationColor, 20),
                 QRect(cx, tile.top() + 10, std::min(chipWidth(chipFont, t.operation), std::max(0, midRight - cx)), 20));

        QFont mono("monospace");
        mono.setPointSize(9);
        drawText(*p, mono, QColor::fromRgb(AppTheme::onSurface), t.documentId, QRect(x, tile.top() + 34, midRight - x, kTileLine));
        const QFont text = AppTheme::textFont(12);
        const QColor grey = QColor::fromRgb(palette::grey);
        int wx = x;
        drawIcon(*p, "schedule", grey, 13, QRect(wx, tile.top() + 56, 14, kTileLine));
        wx += 18;
        // drawText returns the width really drawn, after elision, so the person icon follows the
        // date directly instead of sitting at a fixed column.
        wx += drawText(*p, text, QColor::fromRgb(AppTheme::onSurface), t.detectedAt, QRect(wx, tile.top() + 56, midRight - wx, kTileLine));
        // The name needs 10 pixels of gap and 18 for the icon before its text. Requiring more than
        // 32 free pixels leaves at least a few for the name; with less room, icon and name are
        // both left out.
        if (!t.detectedBy.isEmpty() && wx + 32 < midRight) {
            wx += 10;
            drawIcon(*p, "person", grey, 13, QRect(wx, tile.top() + 56, 14, kTileLine));
            wx += 18;
            drawText(*p, text, QColor::fromRgb(AppTheme::onSurface), t.detectedBy, QRect(wx, tile.top() + 56, midRight - wx, kTileLine));
        }

        if (open) {
            const int top = tile.top() + kTileHeader + 6;
            p->setPen(QPen(QColor::fromRgb(AppTheme::cardBorder), 1));
            p->drawLine(tile.left() + kTilePad, top, right, top);
            // The inner width less the space between the panels, halved. The integer division may
            // leave one pixel unused on the right.
            const int width = (right - tile.left() - kTilePad - kPanelSpacing) / 2;
            const int panelTop = top + 1 + kPanelSpacing;
            // The panels fill the height sizeHint reserved, down to 6 pixels above the bottom edge
            // of the tile. A change to these offsets needs the matching change in
            // conflictBodyHeight.
            const int height = tile.bottom() - kTilePad / 2 - panelTop;
            drawPanel(*p, "Gagnant (conservé)", QColor::fromRgb(palette::green), QColor::fromRgb(palette::lightGreen),
                      t.winner, QRect(tile.left() + kTilePad, panelTop, width, height));
            drawPanel(*p, "Perdant (écarté)", QColor::fromRgb(palette::red), QColor::fromRgb(palette::lightRed), t.loser,
                      QRect(tile.left() + kTilePad + width + kPanelSpacing, panelTop, width, height));
        }
        p->restore();
    }

private:
    // The 14 pixels are the 7 pixel margins drawChip leaves on either side of the text.
    static int chipWidth(const QFont& f, const QString& text) { return QFontMetrics(f).horizontalAdvance(text) + 14; }

    // Draws a rounded chip with centred text, shortened with an ellipsis when the chip was made
    // narrower than chipWidth asked for. The elision limit is width - 13, one pixel more than the
    // text area, so a chip of full width keeps its whole text.
    static void drawChip(QPainter& p, const QFont& f, const QString& text, QColor fg, QColor bg, const QRect& r) {
        if (r.width() <= 0) return;
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(r, 6, 6);
        p.setFont(f);
        p.setPen(fg);
        p.drawText(r.adjusted(7, 0, -7, 0), Qt::AlignCenter, QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width() - 13));
    }

    // Returns the width drawn.
    static int drawText(QPainter& p, const QFont& f, QColor color, const QString& text, const QRect& r) {
        if (r.width() <= 0) return 0;
        p.setFont(f);
        p.setPen(color);
        const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
        return QFontMetrics(f).horizontalAdvance(shown);
    }

    static void drawIcon(QPainter& p, std::string_view name, QColor color, int size, const QRect& r) {
        const QPixmap pm = AppTheme::icon(name, color, size).pixmap(size, size);
        // Centres the icon in the rectangle. Example: size 20 in the 36 pixel badge leaves an
        // offset of (36 - 20) / 2 = 8 on each axis.
        p.drawPixmap(r.left() + (r.width() - size) / 2, r.top() + (r.height() - size) / 2, pm);
    }

    // A label in bold then its value, on one line.
    static void drawPair(QPainter& p, const QFont& f, const QString& key, const QString& value, const QRect& r) {
        QFont bold = f;
        bold.setBold(true);
        const int w = drawText(p, bold, QColor::fromRgb(AppTheme::onSurface), key + ": ", r);
        // The value starts where the bold label ended. If the label fills the line, the remaining
        // width is 0 and drawText skips the value.
        drawText(p, f, QColor::fromRgb(AppTheme::onSurface), value, r.adjusted(w, 0, 0, 0));
    }

    // Draws one version from top to bottom, moving a single line rectangle down by kTileLine
    // before each new line. Absent optional values do not move it, so they leave no gap, just as
    // conflictPanelLines does not count them.
    static void drawPanel(QPainter& p, const QString& title, QColor titleColor, QColor background,
                          const ConflictTileText::Version& v, const QRect& r) {
        QPainterPath box;
        box.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(box, background);
        p.setPen(QPen(conflictAlpha(titleColor, 40), 1));
        p.drawPath(box);
        QRect line(r.left() + 10, r.top() + kPanelPad, r.width() - 20, kTileLine);
        drawText(p, AppTheme::textFont(11, QFont::Bold), titleColor, title, line);
        const QFont f = AppTheme::textFont(11);
        const QColor grey = QColor::fromRgb(palette::grey);
        auto info = [&](std::string_view icon, const QString& key, const QString& value) {
            line.translate(0, kTileLine);
            drawIcon(p, icon, grey, 13, QRect(line.left(), line.top(), 14, kTileLine));
            drawPair(p, f, key, value, line.adjusted(18, 0, 0, 0));
        };
        info("tag", "seqId", v.seqId);
        if (v.updatedAt) info("schedule", "updatedAt", *v.updatedAt);
        if (v.device) info("devices", "device", *v.device);
        if (v.fields.empty()) return;
        line.translate(0, kTileLine);
        drawText(p, f, QColor::fromRgb(AppTheme::mutedText), "Champs", line);
        QFont mono("monospace");
        mono.setPointSize(9);
        for (const auto& [key, value] : v.fields) {
            line.translate(0, kTileLine);
            drawPair(p, mono, key, value, line);
        }
        if (v.moreFields > 0) {
            line.translate(0, kTileLine);
            drawText(p, f, QColor::fromRgb(AppTheme::mutedText), QStringLiteral("+ %1 champ(s)…").arg(v.moreFields), line);
        }
    }
};

// Turns one version of a record into display text. Anything but an object is treated as an empty
// one, which yields a dash for seqId and no other line. withDevice is false for the winner, so a
// deviceId there is not shown.
ConflictTileText::Version conflictVersion(const Json& version, bool withDevice) {
    const Json v = version.is_object() ? version : Json::object();
    ConflictTileText::Version out;
    const auto seq = v.find("seqId");
    out.seqId = seq == v.end() || seq->is_null() ? QStringLiteral("—") : SyncConflictsScreen::textOf(*seq);
    if (auto at = v.find("updatedAt"); at != v.end())
        if (auto d = SyncConflictsScreen::tryParseDate(*at)) out.updatedAt = d->toLocalTime().toString(kConflictDateFmt);
    if (withDevice)
        if (auto dev = v.find("deviceId"); dev != v.end() && !dev->is_null()) {
            const QString text = SyncConflictsScreen::textOf(*dev);
            if (!text.isEmpty()) out.device = SyncConflictsScreen::deviceShown(text);
        }
    const auto payload = v.find("payload");
    // A missing payload is passed as null, for which shownFields returns no fields and a count of
    // 0.
    std::tie(out.fields, out.moreFields) = SyncConflictsScreen::shownFields(payload == v.end() ? Json() : *payload);
    return out;
}

}  // namespace

// Builds all the text of a tile once, when its page arrives, so painting does no Json work. It
// accepts incomplete records: null or absent texts become "?", an unreadable detection date
// becomes a dash, and a record that is not an object is handled as an empty one.
ConflictTileText SyncConflictsScreen::tileText(const Json& input) {
    const Json record = input.is_object() ? input : Json::object();
    auto text = [&](const char* key, const QString& missing) {
        const auto it = record.find(key);
        return it == record.end() || it->is_null() ? missing : textOf(*it);
    };
    ConflictTileText t;
    t.collection = collectionLabel(text("collection", "?"));
    t.operation = text("operation", "?");
    // Chosen from the raw operation code, which is also the text shown on the chip.
    t.operationColor = operationColor(t.operation);
    t.documentId = "ID : " + text("documentId", "?");
    t.detectedAt = QStringLiteral("—");
    if (auto it = record.find("detectedAt"); it != record.end())
        if (auto d = tryParseDate(*it)) t.detectedAt = d->toLocalTime().toString(kConflictDateFmt);
    const QString user = text("detectedByUserName", "");
    // For the user name "Système", detectedBy keeps its default value; paint leaves the person
    // icon out when that text is empty.
    if (user != "Système") t.detectedBy = user;
    // Presence is tested first because record is const and indexing it cannot add a missing key.
    // An absent entry is handed on as null, which resolutionChip shows as "Automatique".
    std::tie(t.resolution, t.resolutionColor) = resolutionChip(record.contains("resolution") ? record["resolution"] : Json());
    t.winner = conflictVersion(record.contains("winner") ? record["winner"] : Json(), false);
    t.loser = conflictVersion(record.contains("loser") ? record["loser"] : Json(), true);
    return t;
}

const ConflictTileText& SyncConflictsScreen::tile(std::size_t row) const { return model_->tile(row); }
bool SyncConflictsScreen::tileOpen(std::size_t row) const { return model_->open(row); }

// Strings are returned without Json quotes and null as an empty text. Other values are given in
// their Json form, so the number 42 becomes "42" and true becomes "true".
QString SyncConflictsScreen::textOf(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

// Tries the ISO format with milliseconds first, then the one without. Null or unparsable input
// gives no value rather than an invalid QDateTime, so callers need just one test.
std::optional<QDateTime> SyncConflictsScreen::tryParseDate(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const QString text = textOf(value);
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(text, Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The match is exact and case-sensitive. A name outside the table is returned unchanged, including
// the "?" tileText uses for a missing one.
QString SyncConflictsScreen::collectionLabel(const QString& collection) {
    static const std::pair<const char*, const char*> labels[] = {
        {"articles", "Articles"}, {"contacts", "Contacts"},     {"clients", "Clients"},   {"fournisseurs", "Fournisseurs"},
        {"ventes", "Ventes"},     {"factures", "Factures"},     {"commandes", "Commandes"}, {"stocks", "Stocks"},
        {"familles", "Familles"}, {"categories", "Catégories"},
    };
    for (const auto& [name, label] : labels)
        if (collection == QLatin1String(name)) return QString::fromUtf8(label);
    return collection;
}

// Gives the text and colour of the chip for a resolution code. An unknown code is shown as it
// stands, in purple, so a new code stays visible without a change here.
std::pair<QString, QColor> SyncConflictsScreen::resolutionChip(const Json& resolution) {
    const QColor purple = QColor::fromRgb(palette::purple);
    if (resolution.is_null()) return {"Automatique", purple};
    const QString code = textOf(resolution);
    if (code == "updatedAt_older") return {"Date modif. plus ancienne", QColor::fromRgb(palette::blue)};
    if (code == "updatedAt_missing_incoming") return {"Entrant sans date", QColor::fromRgb(palette::teal)};
    if (code == "seq_older") return {"Dates trop proches → ordre arrivée", purple};
    return {code, purple};
}

QColor SyncConflictsScreen::operationColor(const QString& operation) {
    if (operation == "insert") return QColor::fromRgb(palette::green);
    if (operation == "update") return QColor::fromRgb(palette::blue);
    if (operation == "delete") return QColor::fromRgb(palette::red);
    return QColor::fromRgb(palette::grey);
}

// Ids of up to 12 characters are kept whole; longer ones keep their first 8 and an ellipsis, so a
// 13 character id is shown as 9 characters.
QString SyncConflictsScreen::deviceShown(const QString& deviceId) {
    return deviceId.size() <= 12 ? deviceId : deviceId.left(8) + "…";
}

// Returns at most 8 payload fields and the number left out. Keys starting with an underscore and
// null values are skipped before counting: 11 remaining fields give 8 shown and 3 more. A payload
// that is not an object gives an empty list and 0.
std::pair<std::vector<std::pair<QString, QString>>, int> SyncConflictsScreen::shownFields(const Json& payload) {
    std::vector<std::pair<QString, QString>> all;
    if (payload.is_object())
        for (const auto& [key, value] : payload.items()) {
            if (key.starts_with('_') || value.is_null()) continue;
            QString text;
            if (value.is_object() || value.is_array()) {
                // Nested values are replaced by a marker, since each field has a single line in
                // the panel.
                text = "{…}";
            } else {
                text = textOf(value);
                // A text of 61 characters is cut to 57 plus the ellipsis, 58 in all; one of
                // exactly 60 is kept whole.
                if (text.size() > 60) text = text.left(57) + "…";
            }
            all.emplace_back(QString::fromStdString(key), text);
        }
    const int more = all.size() > 8 ? static_cast<int>(all.size()) - 8 : 0;
    if (all.size() > 8) all.resize(8);
    return {all, more};
}

SyncConflictsScreen::SyncConflictsScreen(PageReader reader, QWidget* parent) : QWidget(parent), reader_(std::move(reader)) {
    // Without a reader from the caller, pages come from the sync service. The test is on the
    // member because the parameter has already been moved from.
    if (!reader_) reader_ = [](std::int64_t offset) { return MongoSyncService::instance().getConflicts(offset); };
    setObjectName("syncConflictsScreen");
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#syncConflictsScreen { background: %1; }").arg(QColor::fromRgb(AppTheme::pageBackground).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget;
    bar->setProperty("appBar", true);
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 12, 0);
    back_ = new QToolButton;
    back_->setObjectName("backButton");
    back_->setToolTip("Retour");
    back_->setIcon(AppTheme::icon("arrow_back", QColor::fromRgb(AppTheme::onSurface), 22));
    back_->setAutoRaise(true);
    back_->hide();
    // backAction_ is read at click time, so setBackAction may replace it later without a new
    // connection.
    connect(back_, &QToolButton::clicked, this, [this] {
        if (backAction_) backAction_();
    });
    barLayout->addWidget(back_);
    auto* title = new QLabel("Conflits de synchronisation");
    title->setProperty("appBarTitle", true);
    title->setFont(AppTheme::textFont(20, QFont::Bold));
    barLayout->addWidget(title, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName("refreshButton");
    refresh->setToolTip("Rafraîchir");
    refresh->setIcon(AppTheme::icon("refresh", QColor::fromRgb(AppTheme::onSurface), 22));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    barLayout->addWidget(refresh);
    layout->addWidget(bar);

    auto* stateHost = new QWidget;
    // The views are added in the order loading, error, empty, records. showState selects them by
    // index, so this order must not change on its own.
    states_ = new QStackedLayout(stateHost);
    auto centred = [](QWidget* w) {
        auto* v = new QVBoxLayout(w);
        v->addStretch();
        return v;
    };
    // 0: loading
    auto* loadingView = new QWidget;
    auto* lv = centred(loadingView);
    auto* ring = new QProgressBar;
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    lv->addWidget(ring, 0, Qt::AlignHCenter);
    lv->addStretch();
    states_->addWidget(loadingView);
    // 1: error
    auto* errorView = new QWidget;
    errorView->setObjectName("errorState");
    auto* ev = centred(errorView);
    auto* errIcon = new QLabel(AppTheme::iconText("error_outline"));
    parametresIconFont(errIcon, 48);
    parametresIconFont(errIcon, 48, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::red).name()));
    ev->addWidget(errIcon, 0, Qt::AlignHCenter);
    auto* errTitle = new QLabel("Erreur de chargement");
    errTitle->setFont(AppTheme::textFont(15, QFont::Bold));
    errTitle->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::red).name()));
    ev->addWidget(errTitle, 0, Qt::AlignHCenter);
    errorText_ = new QLabel;
    errorText_->setObjectName("errorText");
    errorText_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    ev->addWidget(errorText_, 0, Qt::AlignHCenter);
    auto* retry = new QPushButton("Réessayer");
    retry->setObjectName("retryButton");
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    ev->addWidget(retry, 0, Qt::AlignHCenter);
    ev->addStretch();
    states_->addWidget(errorView);
    // 2: empty
    auto* emptyView = new QWidget;
    emptyView->setObjectName("emptyState");
    auto* mv = centred(emptyView);
    auto* ok = new QLabel(AppTheme::iconText("check_circle_outline"));
    parametresIconFont(ok, 48);
    parametresIconFont(ok, 48, QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::green).name()));
    mv->addWidget(ok, 0, Qt::AlignHCenter);
    auto* none = new QLabel("Aucun conflit détecté");
    none->setObjectName("emptyTitle");
    none->setFont(AppTheme::textFont(15, QFont::DemiBold));
    mv->addWidget(none, 0, Qt::AlignHCenter);
    auto* lines = new QLabel("Les conflits apparaissent ici quand deux machines\nmodifient le même document en parallèle.");
    lines->setAlignment(Qt::AlignCenter);
    lines->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    mv->addWidget(lines, 0, Qt::AlignHCenter);
    mv->addStretch();
    states_->addWidget(emptyView);
    // 3: records
    auto* recordsView = new QWidget;
    auto* rv = new QVBoxLayout(recordsView);
    rv->setContentsMargins(16, 12, 16, 0);
    auto* header = new QFrame;
    header->setObjectName("conflictsHeader");
    const QColor orange = QColor::fromRgb(palette::orange);
    header->setStyleSheet(QStringLiteral("QFrame#conflictsHeader { background: %1; border: 1px solid %2; border-radius: 8px; }")
                              .arg(parametresRgba(orange, 25), parametresRgba(orange, 80)));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(10, 8, 10, 8);
    auto* infoIcon = new QLabel(AppTheme::iconText("info_outline"));
    parametresIconFont(infoIcon, 18);
    parametresIconFont(infoIcon, 18, QStringLiteral("color: %1;").arg(orange.name()));
    auto* infoText = new QLabel("Résolution automatique : updatedAt le plus récent gagne, puis seqId en cas d'égalité. "
                                "Le perdant est conservé ici pour audit.");
    infoText->setWordWrap(true);
    infoText->setStyleSheet(QStringLiteral("color: %1;").arg(orange.darker(150).name()));
    hh->addWidget(infoIcon, 0, Qt::AlignTop);
    hh->addWidget(infoText, 1);
    rv->addWidget(header);
    list_ = new QListView;
    list_->setObjectName("conflictsList");
    // Owned by the list, as is the delegate, so both are destroyed with it.
    model_ = new ConflictListModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ConflictDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Lays the rows out again when the list is resized.
    list_->setResizeMode(QListView::Adjust);
    list_->setStyleSheet("QListView { background: transparent; }");
    // In a scroll area the mouse events arrive at the viewport, not at the list itself, so the
    // filter is installed there.
    list_->viewport()->installEventFilter(this);
    rv->addWidget(list_, 1);
    moreSpinner_ = new QProgressBar;
    static_cast<QProgressBar*>(moreSpinner_)->setRange(0, 0);
    static_cast<QProgressBar*>(moreSpinner_)->setTextVisible(false);
    moreSpinner_->setFixedWidth(80);
    moreSpinner_->hide();
    rv->addWidget(moreSpinner_, 0, Qt::AlignHCenter);
    states_->addWidget(recordsView);
    layout->addWidget(stateHost, 1);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // Comes last because load calls showState at once, which needs the stacked views and the
    // spinner to exist.
    load();
}

SyncConflictsScreen::~SyncConflictsScreen() = default;

// An empty function removes the action and hides the button again.
void SyncConflictsScreen::setBackAction(std::function<void()> action) {
    backAction_ = std::move(action);
    back_->setVisible(static_cast<bool>(backAction_));
}

// The order of the tests matters. During a reload the old records are still held, so loading must
// win over them; after a failure records_ is empty, so the error must be tested before the empty
// view.
void SyncConflictsScreen::showState() {
    if (loading_) states_->setCurrentIndex(0);
    else if (error_) states_->setCurrentIndex(1);
    else if (records_.empty()) states_->setCurrentIndex(2);
    else states_->setCurrentIndex(3);
    if (error_) errorText_->setText(*error_);
    moreSpinner_->setVisible(loadingMore_);
}

// Expects the new records to be in records_ already and from to be the index of the first one.
// Model rows and records thus keep the same order and count.
void SyncConflictsScreen::appendTiles(std::size_t from) {
    std::vector<ConflictTileText> tiles;
    // The min keeps the unsigned subtraction from wrapping around if from lies past the end.
    tiles.reserve(records_.size() - std::min(from, records_.size()));
    for (std::size_t i = from; i < records_.size(); ++i) tiles.push_back(tileText(records_[i]));
    model_->append(std::move(tiles));
}

bool SyncConflictsScreen::eventFilter(QObject* watched, QEvent* event) {
    // A click on a tile's header opens or closes its two versions.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = list_->indexAt(at);
        // The y position is measured from the top of the row, which includes 4 pixels of gap above
        // the tile, so the header reaches down to 84 + 4 = 88. A release lower down, on the open
        // panels, changes nothing here.
        if (index.isValid() && at.y() - list_->visualRect(index).top() < kTileHeader + kTileGap / 2) {
            model_->toggle(static_cast<std::size_t>(index.row()));
            // The row's height changes with it.
            emit list_->itemDelegate()->sizeHintChanged(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Loads the first page, at start, on refresh and on retry. It may be called while an earlier load
// is pending: the newer generation makes the earlier reply void.
void SyncConflictsScreen::load() {
    loading_ = true;
    error_.reset();
    const std::uint64_t generation = ++generation_;
    showState();
    auto page = std::make_shared<std::vector<Json>>();
    QPointer<SyncConflictsScreen> self(this);
    // The work captures copies of the reader and the shared page instead of this, so neither
    // depends on the screen still existing while it runs. The page is filled there and read in the
    // completion callback.
    runParametresWork(
        this, [reader = reader_, page] { *page = reader(0); },
        [self, page, generation](bool ok, const QString& error) {
            // Stops if the screen was destroyed or a newer load has begun. Example: two quick
            // refreshes take generations 2 and 3, and the reply carrying 2 is ignored.
            if (!self || generation != self->generation_) return;
            // Whatever was listed goes: the first page replaces it.
            self->model_->clear();
            self->records_.clear();
            if (ok) {
                self->records_ = *page;
                // A full page means there may be more. When the total is an exact multiple of
                // kPageSize, one further read returns an empty page and ends the paging.
                self->hasMore_ = static_cast<int>(page->size()) == kPageSize;
                self->appendTiles(0);
            } else {
                self->error_ = error;
            }
            self->loading_ = false;
            self->showState();
        });
}

void SyncConflictsScreen::loadMore() {
    // One further page at a time, and none during a reload; a second request would read the same
    // offset and list its records twice.
    if (loadingMore_ || !hasMore_ || loading_) return;
    loadingMore_ = true;
    showState();
    // The number of records already held is the offset of the next one.
    const auto offset = static_cast<std::int64_t>(records_.size());
    const std::uint64_t generation = generation_;
    auto page = std::make_shared<std::vector<Json>>();
    QPointer<SyncConflictsScreen> self(this);
    runParametresWork(
        this, [reader = reader_, page, offset] { *page = reader(offset); },
        [self, page, generation](bool ok, const QString&) {
            if (!self) return;
            // Cleared even when the reply belongs to an earlier generation; otherwise loadMore
            // would stay blocked after a reload and the small spinner would remain visible.
            self->loadingMore_ = false;
            if (generation == self->generation_ && ok) {  // a failed further page is silent
                // Taken before the insertion, so that appendTiles converts just the new records.
                const std::size_t from = self->records_.size();
                self->records_.insert(self->records_.end(), page->begin(), page->end());
                self->hasMore_ = static_cast<int>(page->size()) == kPageSize;
                self->appendTiles(from);
            }
            self->showState();
        });
}

void SyncConflictsScreen::onScroll() {
    auto* bar = list_->verticalScrollBar();
    // Asks for the next page within 200 pixels of the end, before the user reaches it. With a
    // maximum of 1000, a value of 800 triggers it and 799 does not.
    if (bar->maximum() - bar->value() <= 200 && hasMore_ && !loadingMore_) loadMore();
}

}  // namespace tavrin::parametres
