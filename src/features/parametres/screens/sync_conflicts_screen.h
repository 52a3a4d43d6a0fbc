#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/json.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace tavrin::parametres {

// The conflicts the cloud synchronisation resolved by itself, page by page,
// each with the kept and the discarded version. It changes nothing.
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

private:
    void onScroll();
    void showState();
    void appendTiles(std::size_t from);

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
    QScrollArea* scroll_;
    QVBoxLayout* list_;
    QWidget* moreSpinner_;
};

}  // namespace tavrin::parametres
