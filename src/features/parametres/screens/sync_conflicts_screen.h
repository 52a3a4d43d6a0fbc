#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/json.h"

class QLabel;
class QListView;
class QStackedLayout;
class QToolButton;

namespace tavrin::parametres {

class ConflictListModel;

// What one conflict tile shows, read leniently from its record: the header
// (collection, operation, document, detection, resolution) and, once opened,
// the kept and the discarded version side by side.
struct ConflictTileText {
    struct Version {
        QString seqId;                     // "—" when absent
        std::optional<QString> updatedAt;  // only a readable date
        std::optional<QString> device;     // the loser's only, shortened
        std::vector<std::pair<QString, QString>> fields;
        int moreFields = 0;
    };
    QString collection;
    QString operation;
    QColor operationColor;
    QString documentId;  // "ID : …"
    QString detectedAt;  // "—" when not a date
    QString detectedBy;  // empty for nobody or "Système"
    QString resolution;
    QColor resolutionColor;
    Version winner;
    Version loser;
};

// The conflicts the cloud synchronisation resolved by itself, page by page,
// each with the kept and the discarded version. It changes nothing. The
// tiles are painted rows of one list view, however many pages are read.
class SyncConflictsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // Reads one page of conflict records from an offset; may throw.
    using PageReader = std::function<std::vector<Json>(std::int64_t offset)>;

    // Without a reader: the cloud synchronisation service's conflicts.
    explicit SyncConflictsScreen(PageReader reader = {}, QWidget* parent = nullptr);
    ~SyncConflictsScreen() override;

    // Shows a back button in the title bar that runs action.
    void setBackAction(std::function<void()> action);

    // Reading, as the buttons and the scroll run it.
    void load();
    void loadMore();
    std::size_t recordCount() const { return records_.size(); }
    bool hasMore() const { return hasMore_; }
    bool isLoading() const { return loading_; }

    // What a tile and its panels show.
    static QString collectionLabel(const QString& collection);
    static std::pair<QString, QColor> resolutionChip(const Json& resolution);
    static QColor operationColor(const QString& operation);
    static QString deviceShown(const QString& deviceId);
    // The fields of a payload as shown: at most 8 pairs, and how many more.
    static std::pair<std::vector<std::pair<QString, QString>>, int> shownFields(const Json& payload);
    // A value's text read as an ISO-8601 date and time; none when it is not one.
    static std::optional<QDateTime> tryParseDate(const Json& value);
    static QString textOf(const Json& value);
    static ConflictTileText tileText(const Json& record);

    // The tiles as listed, and whether a tile shows its two versions.
    const ConflictTileText& tile(std::size_t row) const;
    bool tileOpen(std::size_t row) const;

private:
    void onScroll();
    void showState();
    void appendTiles(std::size_t from);
    bool eventFilter(QObject* watched, QEvent* event) override;

    PageReader reader_;
    QToolButton* back_;
    std::function<void()> backAction_;
    std::vector<Json> records_;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    std::optional<QString> error_;
    std::uint64_t generation_ = 0;

    QStackedLayout* states_;
    QLabel* errorText_;
    QListView* list_;
    ConflictListModel* model_;
    QWidget* moreSpinner_;
};

}  // namespace tavrin::parametres
