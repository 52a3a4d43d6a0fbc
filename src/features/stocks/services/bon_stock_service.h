#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/bon_stock.h"
#include "platform/value_notifier.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::stocks {

// The stock vouchers: loaded once, then the transfer vouchers made here are
// appended, for the transfer screen's history.
class BonStockService {
public:
    explicit BonStockService(IsarDatabaseService& db) : db_(db) {}
    static BonStockService& instance();

    // Raised on the main dispatcher after each voucher stored here.
    static ValueNotifier<std::int64_t>& bonChangeNotifier();

    // Loads the vouchers the first time only: those written later by other
    // machines show after a restart. A failed load leaves an empty list.
    void initialize();
    // The vouchers as loaded, then those made since.
    std::vector<BonStock> bons() const;

    // A transfer voucher, stored then appended; a failure of the store
    // reaches the caller before anything is appended.
    BonStock creerBon(const DateTime& date, const std::string& entrepotDestinationId,
                      const std::string& entrepotDestinationNom, const std::string& entrepotSourceId,
                      const std::string& entrepotSourceNom, const std::vector<LigneBon>& lignes,
                      const std::optional<std::string>& motif, const std::optional<std::string>& notes);

    // The transfer voucher creerBon stores, built only: for an operation
    // that stores it inside its own transaction.
    static BonStock nouveauBonTransfert(const DateTime& date, const std::string& entrepotDestinationId,
                                        const std::string& entrepotDestinationNom,
                                        const std::string& entrepotSourceId, const std::string& entrepotSourceNom,
                                        const std::vector<LigneBon>& lignes, const std::optional<std::string>& motif,
                                        const std::optional<std::string>& notes);
    // Appends a voucher stored elsewhere (by an operation, or by the server
    // machine for this one), once: a voucher already held is not added again.
    void retenir(const BonStock& bon);

    // "BE-", "BS-" or "BT-", the UTC date as yyyyMMdd, "-" and 4 random digits.
    static std::string generateReference(TypeBon type);

private:
    // prefix + "-" + milliseconds + "-" + 6 random digits.
    static std::string generateId(const std::string& prefix);
    void loadData();

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<BonStock> bons_;
    bool loaded_ = false;
};

}  // namespace tavrin::stocks
