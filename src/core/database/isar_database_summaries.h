#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
namespace store {
class Store;
}

// Figures kept as the documents are written, so that reports read a few
// rows per day instead of unpacking a year of documents.
//
// Each summary is an SQL table of the same file, kept by triggers on its
// document table: whatever road a write takes (a service, the LAN bridge, a
// keyed operation, the cloud pull, a remote deletion, a seed), the summary
// moves inside the write's own transaction and savepoint, so a rollback
// undoes it too. Every write takes the old row out and puts the new row in;
// a re-put of an unchanged row changes nothing. Buckets hold integer amounts
// (kSummaryUnits per currency unit) and a count, and a bucket whose count
// falls to zero goes, so an emptied bucket leaves no residue.
//
// Summaries belong to the machine: they are neither mirrored nor served as
// documents, each machine keeps its own from its documents.
namespace summaries {

// Amounts are kept in ten-thousandths: tax splits give sub-cent amounts, and
// rounding each line to the cent would drift from the documents' sums.
inline constexpr std::int64_t kSummaryUnits = 10000;

// The day a summary files an instant under, as yyyymmdd in the
// application's local time zone (the system zone, as DateTime's calendar
// fields). The SQL form used by the triggers is the same function.
std::int64_t localDay(const DateTime& instant);
std::string localDaySql(const std::string& microsecondsExpression);
// The local hour (0-23) and month (yyyymm) of an instant, in SQL.
std::string localHourSql(const std::string& microsecondsExpression);
std::string localMonthSql(const std::string& microsecondsExpression);
// 00:00 local of a yyyymmdd day.
DateTime startOfLocalDay(std::int64_t day);
// The day after.
std::int64_t nextLocalDay(std::int64_t day);

// Creates the tables and triggers. A summary whose stored version is older
// than the code's is left unready (reads go to the documents) until
// rebuild() runs; on a file without any of its documents it is ready at once.
void install(store::Store& db);
// Rebuilds from the documents, in one transaction, the summaries whose
// version is older than the code's (all of them when force).
void rebuild(store::Store& db, bool force = false);
// The same on a worker of its own, when some summary is stale (none on a
// client machine, whose reports read the server's).
void rebuildInBackground(std::shared_ptr<store::Store> db);
// Runs `write`, a bulk rewrite of the documents of the table `source`, with
// that table's summaries set aside, then rebuilds those summaries once from
// the documents, all in one write transaction: a rewrite of a year of
// documents costs one recomputation rather than one trigger run per row, and
// a failure leaves documents and summaries as they were.
void rewriteWithSummariesRebuilt(store::Store& db, const std::string& source, const std::function<void()>& write);
// Puts the sales summaries on the money grid the sales count in (whole
// francs, or hundredths when decimals are shown), rebuilding them from the
// documents when it changes; true when it did.
bool alignMoneyGrid(store::Store& db, bool decimals);
bool isReady(store::Store& db, const std::string& summary);
bool allReady(store::Store& db);

// For tests: the summaries that differ from their recomputation from the
// documents (empty when every one is exact).
std::vector<std::string> differingFromDocuments(store::Store& db);

// The names of the summaries.
inline constexpr const char* kEntryLines = "_sum_entry_lines";
inline constexpr const char* kEntriesUnreadable = "_sum_entries_unreadable";
inline constexpr const char* kArticlesByCategory = "_sum_articles_by_category";
// Sales (every status): by local day, hour and status (amount, margin, lines);
// by month, status and seller (amount); paid sales by month and client
// (the client's own share, a payer organisation's payments left out); the lines by month, status and article (gross, net, quantity).
inline constexpr const char* kSalesByHour = "_sum_sales_hours";
inline constexpr const char* kSalesBySeller = "_sum_sales_sellers";
inline constexpr const char* kSalesByClient = "_sum_sales_clients";
inline constexpr const char* kSalesByArticle = "_sum_sales_articles";
// Stock movements (every type) by local day and type (count); their lines by
// local day, type and article (quantity, value at the line's price).
inline constexpr const char* kStockMoves = "_sum_stock_moves";
inline constexpr const char* kStockMoveLines = "_sum_stock_move_lines";

// The served articles per category id (from the summary, else the documents;
// on a client machine from the served articles).
std::unordered_map<std::string, int> articlesByCategory(IsarDatabaseService& service);

// The days [first, last] a period covers whole, and the period's partial
// edges, read from the documents.
struct PeriodSplit {
    bool hasWholeDays = false;
    std::int64_t firstDay = 0;
    std::int64_t lastDay = 0;
    // Edges to read from the documents (instants, both ends included).
    std::vector<std::pair<DateTime, DateTime>> edges;
};
PeriodSplit splitPeriod(const DateTime& start, const DateTime& end);
// The same by whole local months: firstDay and lastDay then hold yyyymm.
PeriodSplit splitPeriodByMonth(const DateTime& start, const DateTime& end);

}  // namespace summaries
}  // namespace tavrin
