#pragma once
// Small helpers of the indicator rules: a map that keeps its keys in the
// order first met (looked up through a hash index, for thousands of keys),
// and local calendar days.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/analytiques/services/analytics_kpi_service.h"
#include "platform/date_time.h"

namespace tavrin::analytiques::kpi {

template <class K, class V>
class KpiKeyed {
public:
    V& at(const K& key) {
        const auto [it, added] = index_.try_emplace(key, entries_.size());
        if (added) entries_.emplace_back(key, V{});
        return entries_[it->second].second;
    }
    bool empty() const { return entries_.empty(); }
    KpiMap<K, V> take() { return std::move(entries_); }

private:
    std::unordered_map<K, std::size_t> index_;
    KpiMap<K, V> entries_;
};

// Days since 1970-01-01 of a date's local calendar day (the date taken as it reads).
inline std::int64_t kpiCivilDayOf(int year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
inline std::int64_t kpiCivilDay(const DateTime& d) { return kpiCivilDayOf(d.year(), d.month(), d.day()); }

// Microseconds since the local midnight, as the clock reads.
inline std::int64_t kpiTimeOfDay(const DateTime& d) {
    return ((static_cast<std::int64_t>(d.hour()) * 60 + d.minute()) * 60 + d.second()) * 1000000 +
           static_cast<std::int64_t>(d.millisecond()) * 1000 + d.microsecond();
}

// The local midnight of a civil day.
inline DateTime kpiLocalMidnight(std::int64_t civilDay) {
    const std::int64_t z = civilDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return DateTime::local(year, month, day);
}

// The local calendar day and hour of instants met mostly in order (a window
// newest first): the zone is asked once per quarter hour met, since every
// zone's offset changes on a quarter-hour boundary, instead of once a sale.
class KpiLocalClock {
public:
    struct Parts {
        std::int64_t civilDay = 0;
        int hour = 0;
    };
    const Parts& of(const DateTime& d) {
        constexpr std::int64_t kSlot = 15LL * 60 * 1000000;
        const std::int64_t us = d.microsecondsSinceEpoch();
        const std::int64_t slot = (us >= 0 ? us : us - kSlot + 1) / kSlot;
        if (slot != slot_ || !known_) {
            const DateTime l = DateTime::fromMicrosecondsSinceEpoch(slot * kSlot).toLocal();
            parts_ = {kpiCivilDay(l), l.hour()};
            slot_ = slot;
            known_ = true;
        }
        return parts_;
    }

private:
    std::int64_t slot_ = 0;
    bool known_ = false;
    Parts parts_;
};

}  // namespace tavrin::analytiques::kpi
