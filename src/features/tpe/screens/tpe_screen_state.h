#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/tpe/models/tpe_transaction.h"
#include "platform/date_time.h"

namespace tavrin::tpe {

// What the payment page derives from its working list, kept apart from the
// widgets so that every keystroke's work can be measured and tested alone.

// The period: a start instant, and an end day counted whole (up to the next
// local midnight, exclusive). Either may be unset.
struct TpePeriode {
    std::optional<DateTime> debut;
    std::optional<DateTime> fin;  // any instant of the end day
    bool active() const { return debut || fin; }
};

// The next local midnight after the day of `d`.
DateTime tpeFinDeJournee(const DateTime& d);
// `d`'s day at 00:00:00 local time.
DateTime tpeDebutDeJournee(const DateTime& d);

// The transactions of the period, in their order.
std::vector<TpeTransaction> tpeDateFiltered(const std::vector<TpeTransaction>& transactions, const TpePeriode& p);
// The search (id, payer account, document, any letter case) and the exact
// status ("" for all) over an already dated list, in its order.
std::vector<TpeTransaction> tpeApplyFilter(const std::vector<TpeTransaction>& dated, const std::string& recherche,
                                           const std::string& statut);

struct TpeChiffres {
    int countSuccess = 0;
    int countFailed = 0;
    int countPending = 0;
    double montantCollecte = 0;
    double montantEnAttente = 0;
    int carte = 0;         // typePayment exactly "CB"
    int mobileMoney = 0;   // every other one
};
TpeChiffres tpeChiffres(const std::vector<TpeTransaction>& dated);
// Successful amounts per local day "yyyy-MM-dd", in date order.
std::map<std::string, double> tpeDailyCollected(const std::vector<TpeTransaction>& dated);

// The newest pending transaction whose expiry is still ahead, if any.
std::optional<TpeTransaction> tpeRepriseCandidate(const std::vector<TpeTransaction>& transactions, const DateTime& now);

// What a sync keeps of the service's list against the stored records: a
// final stored status ("SUCCESSFUL", "FAILED") is never replaced by a
// waiting one, the rest of a received record replaces the stored one whole;
// only records new or different are written.
struct TpeFusion {
    std::vector<TpeTransaction> liste;    // the received list, statuses kept as above
    std::vector<TpeTransaction> ecrire;   // the records to store, in the list's order
};
TpeFusion tpeFusionner(const std::vector<TpeTransaction>& recus, const std::vector<TpeTransaction>& stockes);

bool tpeStatutFinal(const std::string& status);

// Ring share in whole percent, halves away from zero.
int tpePart(int count, int total);
// Grid columns for the width the grid has.
int tpeGridColumns(int width);
// "Bonjour", "Bon après-midi" or "Bonsoir" by the local hour.
std::string tpeGreeting(int hour);

}  // namespace tavrin::tpe
