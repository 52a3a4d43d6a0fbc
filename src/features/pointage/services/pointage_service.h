#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/pointage/models/pointage.h"
#include "features/pointage/models/pointage_resume.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::pointage {

// The month figures over every staff member.
struct StatistiquesMois {
    std::int64_t totalPointages = 0;
    std::int64_t totalAbsences = 0;
    std::int64_t totalRetards = 0;
    Duration totalHeuresTravaillees{0};
    std::int64_t totalMinutesRetard = 0;
    std::int64_t totalMinutesSupp = 0;

    bool operator==(const StatistiquesMois&) const = default;
};

// The time-clock records as one screen or service holds them, loaded from
// the local database, with indexes by member and day and by month kept
// current by each load and write: a month of a large installation is
// answered without a scan of the whole list. Days and months are those of
// each record's date in its own zone. Each owner builds its own; instances
// share only the database. Thread-safe for its own list.
class PointageService {
public:
    PointageService(std::vector<Pointage> initial, IsarDatabaseService& db);

    // Every record, latest first; a failed read leaves an empty list.
    void loadPointages();
    // The same read for a caller that must not take a failure for an empty
    // list (an import merging into existing days): the failure is thrown and
    // the list left as it was.
    void loadPointagesOrThrow();
    std::vector<Pointage> pointages() const;

    std::vector<Pointage> getPointagesForDate(const DateTime& day) const;
    std::optional<Pointage> getPointageForDate(std::int64_t personnelId, const DateTime& day) const;
    // Latest date first.
    std::vector<Pointage> getPointagesForPersonnel(std::int64_t personnelId) const;
    // Earliest date first.
    std::vector<Pointage> getPointagesForMonth(std::int64_t personnelId, int mois, int annee) const;

    // "presents", "absents", "enRetard", "incomplets" against 08:00; a late
    // record also counts as present or incomplete.
    std::map<std::string, std::int64_t> getStatistiquesJour(const DateTime& day) const;
    // The same figures over records of any days: those of `day` count.
    static std::map<std::string, std::int64_t> statistiquesJour(const std::vector<Pointage>& records,
                                                                const DateTime& day);
    // Against 08:00 and 8 hours, whatever the settings.
    StatistiquesMois getStatistiquesMois(int mois, int annee) const;
    PointageResume getResumeMensuel(std::int64_t personnelId, int mois, int annee,
                                    const PointageResume::Parametres& options = {}) const;

    // Stores the record under an identifier the database draws (the given
    // one is ignored) and returns it as stored. A failed write leaves the
    // list. Only a machine holding its database writes records one by one:
    // a client machine's come through the badge import, which the server
    // merges into the records it stores.
    Pointage addPointage(const Pointage& p);

private:
    void reindex();
    void indexAt(std::size_t i);
    template <class Pred>
    std::vector<Pointage> collect(const std::vector<std::size_t>* positions, Pred keep) const;

    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Pointage> pointages_;
    // Positions in pointages_, in list order.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byPersonnel_;
    std::map<std::pair<std::int64_t, int>, std::vector<std::size_t>> byPersonnelDay_;
    std::map<int, std::vector<std::size_t>> byDay_;
    std::map<int, std::vector<std::size_t>> byMonth_;
};

}  // namespace tavrin::pointage
