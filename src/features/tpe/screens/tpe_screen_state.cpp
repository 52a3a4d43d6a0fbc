/*
 * Derives the data of a transaction screen from plain transaction lists, keeping no state between
 * calls. One path cuts a list to a period, then narrows it by search text and status, or reduces
 * it to counters and daily sums. Another merges a received list with the stored one and reports
 * which records need writing. The remaining helpers pick a pending transaction to resume and
 * compute small display values.
 */
#include "features/tpe/screens/tpe_screen_state.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "features/tpe/services/tpe_service.h"

namespace tavrin::tpe {

namespace {

// Lower case for the search; the cheap path for the ASCII texts most ids,
// numbers and documents are.
std::string tpeStateLower(const std::string& s) {
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
    // pass as ASCII.
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return QString::fromStdString(s).toLower().toStdString();
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only the text is lowered here, so the caller must pass a query that is already lower case.
bool tpeStateContains(const std::string& text, const std::string& lowerQuery) {
    return tpeStateLower(text).find(lowerQuery) != std::string::npos;
}

// The same record, dates compared as instants: the store may hand a UTC
// date back as a local one.
TpeTransaction tpeStateUtc(TpeTransaction t) {
    t.createdAt = t.createdAt.toUtc();
    if (t.paidAt) t.paidAt = t.paidAt->toUtc();
    if (t.expiresAt) t.expiresAt = t.expiresAt->toUtc();
    return t;
}
bool tpeStateSame(const TpeTransaction& a, const TpeTransaction& b) { return tpeStateUtc(a) == tpeStateUtc(b); }

}  // namespace

DateTime tpeDebutDeJournee(const DateTime& d) {
    const DateTime l = d.toLocal();
    return DateTime::local(l.year(), l.month(), l.day());
}

// Returns an exclusive bound, the first instant of the next local day: any time on 31 January
// gives 1 February at 00:00.
DateTime tpeFinDeJournee(const DateTime& d) {
    const DateTime l = d.toLocal();
    // The calendar constructor rolls day + 1 over month ends and keeps
    // midnight right across a change of clock time.
    return DateTime::local(l.year(), l.month(), l.day() + 1);
}

std::vector<TpeTransaction> tpeDateFiltered(const std::vector<TpeTransaction>& transactions, const TpePeriode& p) {
    if (!p.active()) return transactions;
    const bool avecDebut = p.debut.has_value();
    const bool avecFin = p.fin.has_value();
    const DateTime debut = avecDebut ? *p.debut : DateTime();
    // The end is widened to its whole local day, while the start is used as the exact instant
    // given. With an end of 10 March 09:00, a transaction at 23:59 that day is still kept.
    const DateTime fin = avecFin ? tpeFinDeJournee(*p.fin) : DateTime();
    std::vector<TpeTransaction> out;
    out.reserve(transactions.size());
    for (const auto& t : transactions) {
        if (avecDebut && t.createdAt < debut) continue;
        if (avecFin && t.createdAt >= fin) continue;
        out.push_back(t);
    }
    return out;
}

std::vector<TpeTransaction> tpeApplyFilter(const std::vector<TpeTransaction>& dated, const std::string& recherche,
                                           const std::string& statut) {
    // Lowered once, before the loop. An empty search or status switches that criterion off; when
    // both are set, both must match.
    const std::string q = tpeStateLower(recherche);
    std::vector<TpeTransaction> out;
    out.reserve(dated.size());
    for (const auto& t : dated) {
        if (!statut.empty() && t.status != statut) continue;
        if (!q.empty() && !tpeStateContains(t.phoneNumber, q) && !tpeStateContains(t.id, q) &&
            !(t.docNumber && tpeStateContains(*t.docNumber, q)))
            continue;
        out.push_back(t);
    }
    return out;
}

TpeChiffres tpeChiffres(const std::vector<TpeTransaction>& dated) {
    TpeChiffres c;
    for (const auto& t : dated) {
        if (t.status == kStatutSuccessful) {
            ++c.countSuccess;
            c.montantCollecte += t.amount;
        } else if (t.status == kStatutFailed) {
            ++c.countFailed;
        } else if (t.status == kStatutPending) {
            ++c.countPending;
            c.montantEnAttente += t.amount;
        }
        // A missing payment type counts as mobile money, as does any type other than card. This
        // split covers all statuses, failed ones included.
        if (t.typePayment && *t.typePayment == kModeCb)
            ++c.carte;
        else
            ++c.mobileMoney;
    }
    return c;
}

std::map<std::string, double> tpeDailyCollected(const std::vector<TpeTransaction>& dated) {
    std::map<std::string, double> out;
    char key[16];
    for (const auto& t : dated) {
        if (t.status != kStatutSuccessful) continue;
        const DateTime l = t.createdAt.toLocal();
        // Zero padding makes the map's text order the date order. Days without a successful
        // payment get no entry.
        std::snprintf(key, sizeof key, "%04d-%02d-%02d", l.year(), l.month(), l.day());
        out[key] += t.amount;
    }
    return out;
}

std::optional<TpeTransaction> tpeRepriseCandidate(const std::vector<TpeTransaction>& transactions,
                                                  const DateTime& now) {
    std::optional<TpeTransaction> choisie;
    for (const auto& t : transactions) {
        if (t.status != kStatutPending || !t.expiresAt || !(*t.expiresAt > now)) continue;
        // The strict comparison keeps the first one met when creation dates are equal.
        if (!choisie || t.createdAt > choisie->createdAt) choisie = t;
    }
    return choisie;
}

bool tpeStatutFinal(const std::string& status) { return status == kStatutSuccessful || status == kStatutFailed; }

TpeFusion tpeFusionner(const std::vector<TpeTransaction>& recus, const std::vector<TpeTransaction>& stockes) {
    // Points into stockes, which must stay unchanged while the map is used. If an id occurs twice,
    // emplace keeps the first record.
    std::unordered_map<std::string, const TpeTransaction*> parId;
    parId.reserve(stockes.size());
    for (const auto& s : stockes) parId.emplace(s.id, &s);
    TpeFusion f;
    f.liste.reserve(recus.size());
    for (TpeTransaction r : recus) {
        const auto it = parId.find(r.id);
        if (it != parId.end()) {
            const TpeTransaction& s = *it->second;
            // A list fetched before the poller's answer must not undo a payment.
            if (tpeStatutFinal(s.status) && !tpeStatutFinal(r.status)) {
                r.status = s.status;
                if (!r.paidAt) r.paidAt = s.paidAt;
            }
            // Compared after the status correction, so a stale pending copy of a paid record
            // causes no write if nothing else differs.
            if (!tpeStateSame(r, s)) f.ecrire.push_back(r);
        } else {
            f.ecrire.push_back(r);
        }
        // Moved last, because ecrire may have copied r just before. Stored records absent from
        // recus end up in neither list.
        f.liste.push_back(std::move(r));
    }
    return f;
}

// Percentage rounded to the nearest integer: 1 of 3 gives 33, 2 of 3 gives 67. Parts are rounded
// separately, so three equal thirds add up to 99.
int tpePart(int count, int total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::round(100.0 * count / total));
}

// Lower bounds are inclusive and tested from widest down: 700 gives 4 columns, 699 gives 3.
int tpeGridColumns(int width) {
    if (width >= 1100) return 6;
    if (width >= 700) return 4;
    if (width >= 450) return 3;
    return 2;
}

std::string tpeGreeting(int hour) {
    if (hour < 12) return "Bonjour";
    if (hour < 18) return "Bon après-midi";
    return "Bonsoir";
}

}  // namespace tavrin::tpe
