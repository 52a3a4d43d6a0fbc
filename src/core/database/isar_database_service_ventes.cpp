/*
 * Reads and writes sales, orders, cash sessions, quotes and payment-terminal transactions, in the
 * local database when hasDatabase() is true and mostly through the repository otherwise. A Kind
 * struct per record family names its record, row, collection, write path and sort order, and is
 * handed as a template argument to the family:: helpers, so the methods mainly pick the branch and
 * the filter. Where the repository offers no matching query, the fallback branch loads the full
 * list and filters it in memory, so a changed filter has to change in both branches. The class
 * keeps no data of its own: its state is reached through service(). Reference numbers come from
 * named counters, and the period figures from one pass over sales and one over invoices.
 */
#include "core/database/isar_database_service_ventes.h"

#include <algorithm>
#include <cstdio>

#include "core/database/isar_database_service_family.h"
#include "features/facturation/models/facture.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/tpe/tpe_transaction_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/repository/data_repository_interface.h"
#include "platform/sqlite.h"
#include "platform/text.h"

namespace tavrin {

namespace {

// Compile-time description of sales for the family:: helpers. Nothing is ever instantiated: the
// helpers are given the type, and each member is static, so a value changed here affects every
// sales operation that goes to the local database.
struct VenteKind {
    using Record = ventes::Vente;
    using Row = VenteIsar;
    static constexpr std::string_view collection = "ventes";
    static constexpr std::string_view deletionLog = "ventes";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    // The newest-first order promised by the sales getters comes from here: the family::list calls
    // below pass at most a filter, never a sort of their own.
    static std::vector<store::Sort> order() { return {VenteIsar::sortByDateDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Orders are set up like sales, except that this description declares no deletionLog, whereas
// VenteKind and SessionCaisseKind do.
struct CommandeKind {
    using Record = ventes::Commande;
    using Row = CommandeIsar;
    static constexpr std::string_view collection = "commandes";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {CommandeIsar::sortByDateCreationDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct SessionCaisseKind {
    using Record = ventes::SessionCaisse;
    using Row = SessionCaisseIsar;
    static constexpr std::string_view collection = "sessionsCaisse";
    // Spelled differently from the collection name just above; the two strings are separate
    // identifiers and cannot be swapped or merged.
    static constexpr std::string_view deletionLog = "sessions_caisse";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {SessionCaisseIsar::sortByDateOuvertureDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// The quotes module's quotes: written through the unique index with the
// event following the write in the same transaction.
struct DevisModuleKind {
    using Record = devis::Devis;
    using Row = DevisIsar;
    static constexpr std::string_view collection = "devis";
    static constexpr family::WritePath writePath = family::WritePath::eventAfterWrite;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    // An empty sort list leaves the quotes in storage order, which is the order getDevis
    // announces.
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Terminal transactions carry no change event; the name serves diagnostics.
struct TpeTransactionKind {
    using Record = tpe::TpeTransaction;
    using Row = TpeTransactionIsar;
    static constexpr std::string_view collection = "tpe_transactions";
    static constexpr family::WritePath writePath = family::WritePath::noEvent;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {TpeTransactionIsar::sortByCreatedAtDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Strict comparison, as std::stable_sort requires: two sales with the same date compare false both
// ways and so keep the order in which the repository gave them.
bool ventesNewestFirst(const ventes::Vente& a, const ventes::Vente& b) { return a.date.isAfter(b.date); }

// Pads on the left with zeros and never cuts: 42 on width 6 gives "000042", while 1234567 on width
// 6 stays "1234567". The size test also protects the subtraction below, which is unsigned and
// would wrap round for a number longer than width.
std::string ventesPadded(std::int64_t n, int width) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string ventesTwoDigits(int n) { return ventesPadded(n, 2); }

// Length in bytes of the UTF-8 sequence that starts with lead.
std::size_t ventesCodePointLength(unsigned char lead) {
    // The high bits of the lead byte give the length: 0xC3, which starts "é", shifted right by 5
    // is 0x6, hence 2 bytes. A byte that cannot start a sequence counts as 1, so a caller walking
    // through a string still moves forward on malformed text.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// Cuts after count code points rather than count bytes, so an accented letter is not split. For
// "école" and 2, "é" takes two bytes and "c" one: end goes 0, 2, 3 and the result is "éc". A
// shorter word is returned whole, and the min below keeps end inside the word when its last
// sequence is truncated.
std::string ventesFirstCodePoints(std::string_view word, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count && end < word.size(); ++i)
        end = std::min(word.size(), end + ventesCodePointLength(static_cast<unsigned char>(word[end])));
    return std::string(word.substr(0, end));
}

}  // namespace

// Downcast to the class that inherits these operations. It has no run-time check and holds only
// while every instance is the base part of an IsarDatabaseService; the protected constructor and
// destructor keep plain objects of this class from being created by outside code.
IsarDatabaseService& IsarVentesOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- sales -------------------------------------------------------------------------

Subscription IsarVentesOperations::watchVentes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    // The watch methods do not test hasDatabase(): the subscription is requested the same way in
    // both modes. The caller's callback and dispatcher are moved on, not kept here.
    return family::watch<VenteKind>(service(), std::move(fn), std::move(d));
}

std::vector<ventes::Vente> IsarVentesOperations::getVentes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getVentes();
    return family::list<VenteKind>(s);
}

std::int64_t IsarVentesOperations::countVentes() {
    auto& s = service();
    // Without a database the count is the size of the complete list, so it costs a full repository
    // read; the other count methods do the same.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getVentes().size());
    return family::count<VenteKind>(s);
}

std::optional<ventes::Vente> IsarVentesOperations::getVenteById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The sale is looked for in the repository's complete list, and the first one with this
        // identifier is returned. Orders and quotes have a lookup by identifier in the repository
        // instead.
        for (auto& v : s.repository().getVentes())
            if (v.id == id) return v;
        return std::nullopt;
    }
    return family::byId<VenteKind>(s, id);
}

std::vector<ventes::Vente> IsarVentesOperations::getVentesByClient(const std::string& clientId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getVentes();
        std::erase_if(all, [&](const ventes::Vente& v) { return v.clientId != clientId; });
        std::stable_sort(all.begin(), all.end(), ventesNewestFirst);
        return all;
    }
    return family::list<VenteKind>(s, VenteIsar::clientIdEqualTo(clientId));
}

std::vector<ventes::Vente> IsarVentesOperations::getVentesByTiersPayant(const std::string& tiersPayantId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getVentes();
        std::erase_if(all, [&](const ventes::Vente& v) { return v.tiersPayantId != tiersPayantId; });
        std::stable_sort(all.begin(), all.end(), ventesNewestFirst);
        return all;
    }
    return family::list<VenteKind>(s, VenteIsar::tiersPayantIdEqualTo(tiersPayantId));
}

std::vector<ventes::Vente> IsarVentesOperations::getVentesByValidatedBy(const std::optional<std::string>& userId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getVentes();
        // Compares with the optional itself, not with its content: when userId is empty, the sales
        // kept are those without a validating user, matching validatedByIsNull in the database
        // branch.
        std::erase_if(all, [&](const ventes::Vente& v) { return v.validatedBy != userId; });
        std::stable_sort(all.begin(), all.end(), ventesNewestFirst);
        return all;
    }
    return family::list<VenteKind>(s, userId ? VenteIsar::validatedByEqualTo(*userId) : VenteIsar::validatedByIsNull());
}

std::vector<ventes::Vente> IsarVentesOperations::getVentesByDateRange(const DateTime& start, const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getVentes();
        // Only dates strictly outside are erased, so a sale dated exactly start or end stays, as
        // the declaration promises.
        std::erase_if(all, [&](const ventes::Vente& v) { return v.date.isBefore(start) || v.date.isAfter(end); });
        std::stable_sort(all.begin(), all.end(), ventesNewestFirst);
        return all;
    }
    return family::list<VenteKind>(s, VenteIsar::dateBetween(start, end));
}

std::map<std::string, double> IsarVentesOperations::getQuantitesVenduesParArticle() {
    auto& s = service();
    std::map<std::string, double> out;
    if (!s.hasDatabase()) {
        // Same rules as the query below: every status counts, lines without an article are
        // skipped, and an article found on several lines or sales is summed under one key.
        for (const auto& v : s.repository().getVentes())
            for (const auto& l : v.lignes)
                if (!l.articleId.empty()) out[l.articleId] += l.quantite;
        return out;
    }
    // The lines are stored as a JSON array per sale: SQLite sums them without
    // decoding a single sale.
    const std::string sql = "SELECT json_extract(l.value, '$.articleId'), SUM(json_extract(l.value, '$.quantite')) "
                            "FROM " + quoteIdentifier(VenteIsar::schema().name()) +
                            " AS v, json_each(v.\"lignes\") AS l "
                            "WHERE json_valid(v.\"lignes\") GROUP BY 1";
    s.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAll({});
        while (st.step()) {
            // Lines whose JSON has no articleId form a NULL group; those with an empty one are
            // dropped by the test below.
            if (st.columnIsNull(0)) continue;
            const std::string id = st.columnText(0);
            // Added rather than assigned, because SQLite groups the number 5 and the text "5"
            // separately although both read as the same key. SUM is NULL when no line of the group
            // has a quantity; the article then still appears, with 0.
            if (!id.empty()) out[id] += st.columnIsNull(1) ? 0.0 : st.columnDouble(1);
        }
        // prepare hands out a reference, so the statement outlives this lambda and is rewound here
        // instead of being destroyed.
        st.reset();
    });
    return out;
}

Json IsarVentesOperations::getVentesStats(const std::optional<std::string>& userId) {
    // Every range ends at the next local midnight, built on the calendar (a
    // day is not always 24 hours long), and excludes it.
    const DateTime now = DateTime::now();
    const DateTime today = DateTime::local(now.year(), now.month(), now.day());
    // The day may be one past the month's end, and the week's start below may be zero or negative;
    // both depend on DateTime::local carrying such days into the neighbouring month.
    const DateTime tomorrow = DateTime::local(now.year(), now.month(), now.day() + 1);
    // Weekday 1 is Monday, so the subtraction goes back to this week's Monday. On Wednesday the
    // 15th it is 15 - 2 = 13; on Wednesday the 1st it is 1 - 2 = -1, two days before the 1st.
    const DateTime weekStart = DateTime::local(now.year(), now.month(), now.day() - (now.weekday() - 1));
    const DateTime monthStart = DateTime::local(now.year(), now.month(), 1);
    const DateTime earliest = weekStart.isBefore(monthStart) ? weekStart : monthStart;
    // The range reads include both of their ends, so the last instant asked for is one Duration
    // unit before midnight; passing tomorrow itself would count a sale dated exactly at midnight.
    const DateTime lastIncluded = tomorrow.subtract(Duration(1));

    // Running totals of one period. It has no end because the three periods share the same one,
    // already enforced by the window that is read.
    struct Range {
        DateTime start;
        double ca = 0.0;
        std::int64_t nombre = 0;
    };
    // The order matters: the results are taken by index at the end, 0 for today, 1 for the week
    // and 2 for the month.
    Range ranges[] = {{today}, {weekStart}, {monthStart}};
    // One read covers the three ranges (the week may begin in the previous month).
    for (const auto& v : readVentesWindow(earliest, lastIncluded)) {
        // An empty userId here means everybody, unlike in getVentesByValidatedBy, where it selects
        // the sales nobody validated. With a userId, sales without a validating user are skipped
        // too.
        if (userId && v.validatedBy != *userId) continue;
        for (auto& r : ranges) {
            // Periods overlap, so one sale may be added to several: a sale of today goes into all
            // three, one from last month's end only into the week, if the week began before it.
            if (v.date.isBefore(r.start)) continue;
            ++r.nombre;
            // Every status raises the number of sales, but only a paid sale adds turnover, net of
            // its discount: a paid sale of 100 with 10 off adds 90, an unpaid one adds 0 while
            // still counting as one sale.
            if (v.statut == ventes::StatutVente::payee) r.ca += v.sousTotal() - v.remiseMontant();
        }
    }
    // The turnover is also what was invoiced without a sale (a quote's or a
    // hand-made invoice): the home reads the same figure as the invoicing.
    // A seller's own figures stay the sales he validated.
    if (!userId)
        for (const auto& f : service().getFacturesByDateRange(earliest, lastIncluded)) {
            // Must yield only what does not come from a sale, since the loop above has already
            // added the paid sales; anything more would be counted twice. Invoices never raise the
            // number of sales. The amount is worked out once per invoice, before the periods are
            // tried.
            const double ca = facturation::chiffreAffairesPropre(f);
            for (auto& r : ranges)
                if (!f.dateFacture.isBefore(r.start)) r.ca += ca;
        }
    Json out = Json::object();
    out["caToday"] = ranges[0].ca;
    out["caWeek"] = ranges[1].ca;
    out["caMonth"] = ranges[2].ca;
    out["nombreVentesToday"] = ranges[0].nombre;
    out["nombreVentesWeek"] = ranges[1].nombre;
    out["nombreVentesMonth"] = ranges[2].nombre;
    return out;
}

void IsarVentesOperations::addVente(const ventes::Vente& v) {
    auto& s = service();
    // The repository takes over the whole write in this mode, and the return leaves before the
    // local write. The other add, update and delete methods follow the same pattern, apart from
    // deleteTpeTransaction.
    if (!s.hasDatabase()) return s.repository().addVente(v);
    family::add<VenteKind>(s, v);
}

void IsarVentesOperations::updateVente(const ventes::Vente& v) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateVente(v);
    family::update<VenteKind>(s, v);
}

void IsarVentesOperations::deleteVente(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteVente(id);
    family::remove<VenteKind>(s, id);
}

// --- orders --------------------------------------------------------------------------

Subscription IsarVentesOperations::watchCommandes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<CommandeKind>(service(), std::move(fn), std::move(d));
}

std::vector<ventes::Commande> IsarVentesOperations::getCommandes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCommandes();
    return family::list<CommandeKind>(s);
}

std::int64_t IsarVentesOperations::countCommandes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getCommandes().size());
    return family::count<CommandeKind>(s);
}

std::vector<ventes::Commande> IsarVentesOperations::getCommandesOuvertes() {
    auto& s = service();
    // Open is defined twice in this method: here by excluding two statuses, and in the database
    // branch by listing the six accepted ones, since that filter matches stored values. A status
    // added to the enum is open here at once but is not found in the database until its name joins
    // the list.
    auto ouverte = [](ventes::StatutCommande st) {
        return st != ventes::StatutCommande::annulee && st != ventes::StatutCommande::facturee;
    };
    if (!s.hasDatabase()) {
        auto all = s.repository().getCommandes();
        std::erase_if(all, [&](const ventes::Commande& c) { return !ouverte(c.statut); });
        return all;
    }
    std::vector<store::FilterValue> statuts;
    // These texts are compared with the stored statut column, so they have to be spelled exactly
    // as orders are saved.
    for (const char* st : {"brouillon", "confirmee", "enPreparation", "prete", "livree", "enAttenteDestockage"})
        statuts.emplace_back(std::string(st));
    return family::list<CommandeKind>(s, store::Filter::anyOf("statut", std::move(statuts)));
}

std::optional<ventes::Commande> IsarVentesOperations::getCommandeById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCommandeById(id);
    return family::byId<CommandeKind>(s, id);
}

void IsarVentesOperations::addCommande(const ventes::Commande& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addCommande(c);
    family::add<CommandeKind>(s, c);
}

void IsarVentesOperations::updateCommande(const ventes::Commande& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateCommande(c);
    family::update<CommandeKind>(s, c);
}

void IsarVentesOperations::deleteCommande(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCommande(id);
    family::remove<CommandeKind>(s, id);
}

std::string IsarVentesOperations::generateCommandeReference() {
    const DateTime now = DateTime::now();
    const std::string year = std::to_string(now.year());
    const std::string yy = year.size() > 2 ? year.substr(2) : year;
    // The counter's key contains the year, so a new year uses a new counter. With year 2031 and
    // number 42 the key is "CMD_31" and the reference "CMD-31000042"; past 999999 the number
    // simply takes a seventh digit. The counter is asked in both modes, with no hasDatabase() test
    // here.
    const std::int64_t n = service().nextSequenceFacturation("CMD_" + yy);
    return "CMD-" + yy + ventesPadded(n, 6);
}

// --- cash sessions ------------------------------------------------------------------------

Subscription IsarVentesOperations::watchSessionsCaisse(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<SessionCaisseKind>(service(), std::move(fn), std::move(d));
}

std::vector<ventes::SessionCaisse> IsarVentesOperations::getSessionsCaisse() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getSessionsCaisse();
    return family::list<SessionCaisseKind>(s);
}

std::int64_t IsarVentesOperations::countSessionsCaisse() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getSessionsCaisse().size());
    return family::count<SessionCaisseKind>(s);
}

std::optional<ventes::SessionCaisse> IsarVentesOperations::getSessionCaisseOuverte() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getSessionCaisseOuverte();
    return family::first<SessionCaisseKind>(s, SessionCaisseIsar::statutEqualTo("ouverte"));
}

std::optional<ventes::SessionCaisse> IsarVentesOperations::getSessionCaisseOuverteParCaissier(
    const std::string& caissierId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getSessionCaisseOuverteParCaissier(caissierId);
    // Both conditions must hold, so another cashier's open session is not returned, nor a closed
    // one of this cashier; the result is empty when there is none.
    return family::first<SessionCaisseKind>(
        s, SessionCaisseIsar::caissierIdEqualTo(caissierId) && SessionCaisseIsar::statutEqualTo("ouverte"));
}

std::vector<ventes::SessionCaisse> IsarVentesOperations::getSessionsCaisseByDateRange(const DateTime& start,
                                                                                      const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The repository does not sort; the history lists newest first either way.
        auto found = s.repository().getSessionsCaisseByDateRange(start, end);
        // Equal opening times keep the repository's order, because the comparison is strict and
        // the sort stable.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.dateOuverture.isAfter(b.dateOuverture);
        });
        return found;
    }
    return family::list<SessionCaisseKind>(s, SessionCaisseIsar::dateOuvertureBetween(start, end));
}

void IsarVentesOperations::addSessionCaisse(const ventes::SessionCaisse& sc) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addSessionCaisse(sc);
    family::add<SessionCaisseKind>(s, sc);
}

void IsarVentesOperations::updateSessionCaisse(const ventes::SessionCaisse& sc) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateSessionCaisse(sc);
    family::update<SessionCaisseKind>(s, sc);
}

void IsarVentesOperations::deleteSessionCaisse(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteSessionCaisse(id);
    family::remove<SessionCaisseKind>(s, id);
}

std::string IsarVentesOperations::generateSessionCaisseReference(const std::string& caissierNom) {
    const DateTime now = DateTime::now();
    const std::string jour = ventesTwoDigits(now.day()) + ventesTwoDigits(now.month()) + std::to_string(now.year());
    // The key holds the day but not the cashier, so all cashiers share one numbering per day. On 7
    // March 2031, with number 4 and the name "caisse principale nord", the key is "POS_07032031"
    // and the reference "POS-07032031-CN-004".
    const std::int64_t n = service().nextSequenceFacturation("POS_" + jour);
    return "POS-" + jour + "-" + initiales(caissierNom) + "-" + ventesPadded(n, 3);
}

std::string IsarVentesOperations::initiales(std::string_view nom) {
    // Held in a local string because words and rest are views into it; it must stay alive and
    // unchanged until the initials are built.
    const std::string trimmed = text::trim(nom);
    std::vector<std::string_view> words;
    std::string_view rest = trimmed;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // Each pass skips spaces, takes one word and drops both from rest. At least one character goes
    // each time, so the loop ends, and repeated spaces between words produce no empty word.
    while (!rest.empty()) {
        std::size_t start = 0;
        while (start < rest.size() && isSpace(rest[start])) ++start;
        std::size_t end = start;
        while (end < rest.size() && !isSpace(rest[end])) ++end;
        if (end > start) words.push_back(rest.substr(start, end - start));
        rest.remove_prefix(end);
    }
    if (words.empty()) return "XX";
    // A single word gives its first two letters, counted as code points, or just one if the word
    // has only one.
    if (words.size() == 1) return text::toUpper(ventesFirstCodePoints(words.front(), 2));
    // Middle words are ignored: "caisse principale nord" gives "CN".
    return text::firstCharUpper(words.front()) + text::firstCharUpper(words.back());
}

// --- quotes of the quotes module --------------------------------------------------------------

Subscription IsarVentesOperations::watchDevis(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<DevisModuleKind>(service(), std::move(fn), std::move(d));
}

std::vector<devis::Devis> IsarVentesOperations::getDevis() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getDevis();
    return family::list<DevisModuleKind>(s);
}

std::vector<devis::Devis> IsarVentesOperations::getDevisByClient(const std::string& clientId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getDevis();
        // Only filters: the quotes keep the repository's order, with no sort by date as the sales
        // have.
        std::erase_if(all, [&](const devis::Devis& d) { return d.clientId != clientId; });
        return all;
    }
    return family::list<DevisModuleKind>(s, DevisIsar::clientIdEqualTo(clientId));
}

std::int64_t IsarVentesOperations::countDevis() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getDevis().size());
    return family::count<DevisModuleKind>(s);
}

std::optional<devis::Devis> IsarVentesOperations::getDevisById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getDevisById(id);
    return family::byId<DevisModuleKind>(s, id);
}

void IsarVentesOperations::addDevis(const devis::Devis& d) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addDevis(d);
    family::add<DevisModuleKind>(s, d);
}

void IsarVentesOperations::updateDevis(const devis::Devis& d) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateDevis(d);
    // The event kind is passed explicitly, which the other updates here do not do, so the event
    // does not depend on whether the quote was already stored.
    family::update<DevisModuleKind>(s, d, SyncEvent::kUpdate);
}

void IsarVentesOperations::deleteDevis(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteDevis(id);
    family::remove<DevisModuleKind>(s, id);
}

// --- payment-terminal transactions ---------------------------------------------------------------

Subscription IsarVentesOperations::watchTpeTransactions(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<TpeTransactionKind>(service(), std::move(fn), std::move(d));
}

std::vector<tpe::TpeTransaction> IsarVentesOperations::getTpeTransactions() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getTpeTransactions();
    return family::list<TpeTransactionKind>(s);
}

void IsarVentesOperations::updateTpeTransaction(const tpe::TpeTransaction& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateTpeTransaction(t);
    family::update<TpeTransactionKind>(s, t);
}

void IsarVentesOperations::deleteTpeTransaction(const std::string& id) {
    auto& s = service();
    // The one deletion here that is not delegated to the repository: without a database it throws,
    // so callers have to expect DatabaseStateError, even though updateTpeTransaction works in that
    // mode through the repository.
    if (!s.hasDatabase()) throw DatabaseStateError(IsarDatabaseService::kClientModeUnavailable);
    family::remove<TpeTransactionKind>(s, id);
}

}  // namespace tavrin
