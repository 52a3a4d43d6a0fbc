/*
 * Answers day, member and month queries from an in-memory list of records through four indexes
 * that hold positions in that list. One mutex guards the list and the indexes together, and the
 * private helpers take no lock themselves, so they rely on their caller or on the constructor.
 * Loads read the database first, then swap the list and rebuild the indexes under the lock; an
 * added record is written to the database before it joins the list. Queries return copies, which
 * callers can use after the lock is released.
 */
#include "features/pointage/services/pointage_service.h"

#include <algorithm>
#include <chrono>

#include "core/database/isar_database_service_native.h"

namespace tavrin::pointage {

namespace {

// Packs the day into one sortable number: 15 March 2024 gives 20240315. The time of day is
// ignored, so records of the same day share a key.
int pointageDayKey(const DateTime& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }
// The same packing for a month: March 2024 gives 202403.
int pointageMonthKey(int annee, int mois) { return annee * 100 + mois; }

bool pointageComplet(const Pointage& p) { return p.heureArrivee && p.heureDepart; }

// Cuts toward zero: 150 s gives 2 minutes, 59 s gives 0.
std::int64_t pointageWholeMinutes(Duration d) {
    return std::chrono::duration_cast<std::chrono::minutes>(d).count();
}

// Null stands for an unknown key. The pointer leads into the index itself, so it must be used
// before the mutex is released: a reload clears what it points to.
const std::vector<std::size_t>* pointageFind(const auto& index, const auto& key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second;
}

}  // namespace

// The given list is used as it is, without reading the database. Only a reference to the database
// is kept, so it must outlive the service.
PointageService::PointageService(std::vector<Pointage> initial, IsarDatabaseService& db)
    : db_(db), pointages_(std::move(initial)) {
    reindex();
}

// Old positions mean nothing once the list is replaced, so all four indexes start over. Going
// through the list in ascending order keeps each entry in list order.
void PointageService::reindex() {
    byPersonnel_.clear();
    byPersonnelDay_.clear();
    byDay_.clear();
    byMonth_.clear();
    for (std::size_t i = 0; i < pointages_.size(); ++i) indexAt(i);
}

// To be called once per position, after the record is in the list; a second call would make the
// record come up twice in queries.
void PointageService::indexAt(std::size_t i) {
    const Pointage& p = pointages_[i];
    const int day = pointageDayKey(p.date);
    byPersonnel_[p.personnelId].push_back(i);
    byPersonnelDay_[{p.personnelId, day}].push_back(i);
    byDay_[day].push_back(i);
    byMonth_[pointageMonthKey(p.date.year(), p.date.month())].push_back(i);
}

void PointageService::loadPointages() {
    std::vector<Pointage> fresh;
    try {
        fresh = db_.getPointages();
    } catch (const std::exception&) {
        fresh.clear();
    }
    // Taken only after the read, so a slow database does not hold up queries. List and indexes
    // change under the same lock, so no query pairs new records with old positions.
    std::lock_guard lock(mutex_);
    pointages_ = std::move(fresh);
    reindex();
}

void PointageService::loadPointagesOrThrow() {
    // A throw here leaves before the lock and the move, which is what keeps the current list
    // intact.
    auto fresh = db_.getPointages();
    std::lock_guard lock(mutex_);
    pointages_ = std::move(fresh);
    reindex();
}

std::vector<Pointage> PointageService::pointages() const {
    std::lock_guard lock(mutex_);
    return pointages_;
}

// The caller must hold the mutex. Null positions give an empty result, so a lookup can be passed
// straight in.
template <class Pred>
std::vector<Pointage> PointageService::collect(const std::vector<std::size_t>* positions, Pred keep) const {
    std::vector<Pointage> out;
    if (!positions) return out;
    for (const std::size_t i : *positions)
        if (keep(pointages_[i])) out.push_back(pointages_[i]);
    return out;
}

std::vector<Pointage> PointageService::getPointagesForDate(const DateTime& day) const {
    std::lock_guard lock(mutex_);
    return collect(pointageFind(byDay_, pointageDayKey(day)), [](const Pointage&) { return true; });
}

std::optional<Pointage> PointageService::getPointageForDate(std::int64_t personnelId, const DateTime& day) const {
    std::lock_guard lock(mutex_);
    const auto* positions = pointageFind(byPersonnelDay_, std::pair{personnelId, pointageDayKey(day)});
    if (!positions || positions->empty()) return std::nullopt;
    // When a member has several records for the day, the first in list order wins; one added later
    // stays behind it until a reload.
    return pointages_[positions->front()];
}

std::vector<Pointage> PointageService::getPointagesForPersonnel(std::int64_t personnelId) const {
    std::vector<Pointage> out;
    {
        std::lock_guard lock(mutex_);
        out = collect(pointageFind(byPersonnel_, personnelId), [](const Pointage&) { return true; });
    }
    // Sorts the copy with the lock already released. Being stable, it keeps records with equal
    // dates in list order.
    std::stable_sort(out.begin(), out.end(), [](const Pointage& a, const Pointage& b) { return a.date.isAfter(b.date); });
    return out;
}

std::vector<Pointage> PointageService::getPointagesForMonth(std::int64_t personnelId, int mois, int annee) const {
    std::vector<Pointage> out;
    {
        std::lock_guard lock(mutex_);
        // The month index mixes all members, so the predicate keeps the one asked for.
        out = collect(pointageFind(byMonth_, pointageMonthKey(annee, mois)),
                      [&](const Pointage& p) { return p.personnelId == personnelId; });
    }
    std::stable_sort(out.begin(), out.end(), [](const Pointage& a, const Pointage& b) { return a.date.isBefore(b.date); });
    return out;
}

// All four keys start at zero, so they are present even on a day without records. An absence
// counts only as such; a late arrival with no departure adds one to both "incomplets" and
// "enRetard".
std::map<std::string, std::int64_t> PointageService::statistiquesJour(const std::vector<Pointage>& records,
                                                                      const DateTime& day) {
    std::map<std::string, std::int64_t> s{{"presents", 0}, {"absents", 0}, {"enRetard", 0}, {"incomplets", 0}};
    const int key = pointageDayKey(day);
    for (const auto& p : records) {
        if (pointageDayKey(p.date) != key) continue;
        if (p.estAbsent) {
            ++s["absents"];
            continue;
        }
        ++s[pointageComplet(p) ? "presents" : "incomplets"];
        if (p.heureArrivee && p.estEnRetard()) ++s["enRetard"];
    }
    return s;
}

std::map<std::string, std::int64_t> PointageService::getStatistiquesJour(const DateTime& day) const {
    // The lock is taken and released inside getPointagesForDate; the count then runs on the copy.
    return statistiquesJour(getPointagesForDate(day), day);
}

StatistiquesMois PointageService::getStatistiquesMois(int mois, int annee) const {
    StatistiquesMois s;
    Duration retard{0};
    Duration supp{0};
    // Held to the end of the method, so nothing below may call a public query: they lock the same
    // mutex, which is not recursive.
    std::lock_guard lock(mutex_);
    const auto* positions = pointageFind(byMonth_, pointageMonthKey(annee, mois));
    if (!positions) return s;
    for (const std::size_t i : *positions) {
        const Pointage& p = pointages_[i];
        ++s.totalPointages;
        if (p.estAbsent) {
            ++s.totalAbsences;
            continue;
        }
        const Duration late = p.retardAvec(8, 0);
        // A delay under one minute is not counted as a late arrival, yet its seconds still join
        // the sum: two of 45 s give no late arrival but 1 minute of delay.
        if (late >= std::chrono::minutes(1)) ++s.totalRetards;
        if (pointageComplet(p)) s.totalHeuresTravaillees += p.heuresTravaillees();
        retard += late;
        supp += p.heuresSuppAvec(8.0);
    }
    // Summed first, cut once: two delays of 90 s are 3 minutes, not 2.
    s.totalMinutesRetard = pointageWholeMinutes(retard);
    s.totalMinutesSupp = pointageWholeMinutes(supp);
    return s;
}

PointageResume PointageService::getResumeMensuel(std::int64_t personnelId, int mois, int annee,
                                                 const PointageResume::Parametres& options) const {
    const DateTime debut = DateTime::local(annee, mois, 1);
    // Day 0 of the next month is the last day of this one, through DateTime's calendar rollover:
    // February 2024 ends on the 29th, and December asks for month 13.
    const DateTime fin = DateTime::local(annee, mois + 1, 0);
    return PointageResume::fromPointages(personnelId, debut, fin, getPointagesForMonth(personnelId, mois, annee),
                                         options);
}

Pointage PointageService::addPointage(const Pointage& p) {
    const Pointage stored = p.copyWith({.id = db_.nextIntegerId("pointages")});
    // Written before the list is touched, so a throw leaves list and indexes as they were. The
    // lock is not held during the database calls.
    db_.addPointage(stored);
    std::lock_guard lock(mutex_);
    pointages_.push_back(stored);
    // Only the new last position needs indexing, since appending moves no other record.
    indexAt(pointages_.size() - 1);
    return stored;
}

}  // namespace tavrin::pointage
