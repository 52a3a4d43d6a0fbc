/*
 * Turns raw stock movements into what the journal shows, without keeping any state between calls.
 * Movements are split by kind, merged into one list sorted newest first, then counted and
 * filtered; the filter answers with indexes into that list, which hold only as long as the list is
 * unchanged. Each item is expected to hold either an entry or an exit, and much of the code tests
 * one and takes the other for granted. The remaining functions make the titles, amounts, dates and
 * user names to display, and the printable voucher.
 */
#include "features/stocks/screens/journal_mouvements.h"

#include <algorithm>
#include <exception>

#include "core/currency/app_constants.h"
#include "features/users/models/user.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::stocks::journal {

namespace {

// Grey stands for the statuses without a colour of their own and for exits not yet delivered; red
// marks a delivered exit.
const QColor kJournalGris(0x75, 0x75, 0x75);
const QColor kJournalRouge(0xE5, 0x39, 0x35);

// Only the field is lowercased here, so the needle must already be in lower case. An absent field
// matches nothing, not even an empty needle.
bool journalContient(const std::optional<std::string>& field, const QString& needle) {
    return field && QString::fromStdString(*field).toLower().contains(needle);
}
bool journalContient(const std::string& field, const QString& needle) {
    return QString::fromStdString(field).toLower().contains(needle);
}

// The fields a search reads: an entry's reference, supplier, order number
// and line names; an exit's reference, recipient, line names and codes.
QString journalTexteRecherche(const JournalItem& item) {
    QStringList parts;
    const auto add = [&](const std::optional<std::string>& s) {
        if (s) parts << QString::fromStdString(*s);
    };
    const auto& m = item.mouvement();
    // The title is searched as well, so a movement without a reference of its own can be found by
    // the words it is shown under, such as "Stock initial".
    parts << QString::fromStdString(m.reference) << titre(m);
    if (item.entree) {
        add(m.fournisseurNom);
        add(m.numeroBonCommande);
        for (const auto& l : m.lignes) parts << QString::fromStdString(l.articleNom);
    } else {
        add(m.beneficiaire);
        for (const auto& l : m.lignes) parts << QString::fromStdString(l.articleNom) << QString::fromStdString(l.articleCode);
    }
    // The line break keeps neighbouring fields apart: "ENT-1" and "Riz" become "ent-1\nriz", in
    // which "1riz" is not found. The text is lowercased once here instead of at each search.
    return parts.join('\n').toLower();
}

bool journalMatchesFields(const JournalItem& item, const QString& needle);

bool journalMatches(const JournalItem& item, const QString& needle) {
    // A typed search holds no line break, so no match can span two fields.
    if (!item.texteRecherche.isEmpty() && !needle.contains('\n')) return item.texteRecherche.contains(needle);
    // Reached by an item whose search text was not prepared, or by a needle that holds a line
    // break, which could otherwise match across two fields.
    return journalMatchesFields(item, needle);
}

bool journalMatchesFields(const JournalItem& item, const QString& needle) {
    if (item.entree) {
        const auto& m = *item.entree;
        if (journalContient(m.reference, needle) || journalContient(m.fournisseurNom, needle) ||
            journalContient(m.numeroBonCommande, needle))
            return true;
        return std::any_of(m.lignes.begin(), m.lignes.end(),
                           [&](const LigneMouvement& l) { return journalContient(l.articleNom, needle); });
    }
    // An item without an entry must hold an exit, since the optional is read here without a test.
    const auto& m = *item.sortie;
    if (journalContient(m.reference, needle) || journalContient(m.beneficiaire, needle)) return true;
    return std::any_of(m.lignes.begin(), m.lignes.end(), [&](const LigneMouvement& l) {
        return journalContient(l.articleNom, needle) || journalContient(l.articleCode, needle);
    });
}

// stats() must follow the same rules, or a chip would announce a count that its filter does not
// show. "En cours" means an entry in any status but delivered, so a cancelled or refused entry is
// kept too.
bool journalKeeps(const JournalItem& item, HistoriqueFilter f) {
    switch (f) {
        case HistoriqueFilter::tous: return true;
        case HistoriqueFilter::entrees: return item.entree.has_value();
        case HistoriqueFilter::sorties: return item.sortie.has_value();
        case HistoriqueFilter::enCours: return item.entree && item.entree->statut != StatutDemande::livree;
    }
    return false;
}

}  // namespace

// The switch has no default, so compilers can warn when a status is added without a label; a value
// outside the enum gives an empty text.
QString statutLabel(StatutDemande s) {
    switch (s) {
        case StatutDemande::brouillon: return "Brouillon";
        case StatutDemande::soumise: return "Soumise";
        case StatutDemande::demandeDestockageEnAttente: return QString::fromUtf8("Att. déstockage");
        case StatutDemande::demandeDestockageValidee: return QString::fromUtf8("Déstockage validé");
        case StatutDemande::demandeDestockageRejetee: return QString::fromUtf8("Déstockage rejeté");
        case StatutDemande::enAttenteTransfert: return "Transfert en attente";
        case StatutDemande::enAnalyse: return "En analyse";
        case StatutDemande::validee: return QString::fromUtf8("Validée");
        case StatutDemande::refusee: return QString::fromUtf8("Refusée");
        case StatutDemande::enCours: return "En cours";
        case StatutDemande::bcEnvoye: return QString::fromUtf8("BC envoyé");
        case StatutDemande::enLivraison: return "En livraison";
        case StatutDemande::partiellementLivree: return QString::fromUtf8("Partiellement livrée");
        case StatutDemande::livree: return QString::fromUtf8("Livrée");
        case StatutDemande::annulee: return QString::fromUtf8("Annulée");
    }
    return {};
}

QColor statutChipColor(StatutDemande s) {
    switch (s) {
        case StatutDemande::soumise: return QColor(0xF5, 0x7C, 0x00);
        case StatutDemande::partiellementLivree: return QColor(0x19, 0x76, 0xD2);
        case StatutDemande::livree: return QColor(0x38, 0x8E, 0x3C);
        default: return kJournalGris;
    }
}

// A delivered exit reads as done; an exit still waiting for (or refused) its
// destocking approval shows where it stands, as an entry does.
QString JournalItem::statutLabel() const {
    if (sortie && sortie->statut == StatutDemande::livree) return QString::fromUtf8("Sortie effectuée");
    // The qualifier is required: inside the member, the plain name would find the member itself
    // and not the free function.
    return journal::statutLabel(mouvement().statut);
}

// An exit is coloured only by whether it is delivered; the colours by status are for entries.
QColor JournalItem::statutColor() const {
    if (sortie) return sortie->statut == StatutDemande::livree ? kJournalRouge : kJournalGris;
    return statutChipColor(entree->statut);
}

QString filterLabel(HistoriqueFilter f) {
    switch (f) {
        case HistoriqueFilter::tous: return "Tous";
        case HistoriqueFilter::entrees: return QString::fromUtf8("Entrées");
        case HistoriqueFilter::sorties: return "Sorties";
        case HistoriqueFilter::enCours: return "En cours";
    }
    return {};
}

// Takes the list by value so that the movements can be moved out instead of copied. Kinds other
// than entry and exit are dropped. Entries keep the order they came in; buildItems() sorts the
// merged list anyway.
JournalData splitMouvements(std::vector<MouvementStock> mouvements) {
    JournalData d;
    for (auto& m : mouvements) {
        if (m.type == TypeMouvement::entree) d.entrees.push_back(std::move(m));
        else if (m.type == TypeMouvement::sortie) d.sorties.push_back(std::move(m));
    }
    std::stable_sort(d.sorties.begin(), d.sorties.end(),
                     [](const MouvementStock& a, const MouvementStock& b) { return a.createdAt > b.createdAt; });
    return d;
}

std::vector<JournalItem> buildItems(const JournalData& data) {
    std::vector<JournalItem> items;
    items.reserve(data.entrees.size() + data.sorties.size());
    for (const auto& m : data.entrees) items.push_back(JournalItem{.entree = m, .sortie = std::nullopt});
    for (const auto& m : data.sorties) items.push_back(JournalItem{.entree = std::nullopt, .sortie = m});
    // The stable sort keeps insertion order for equal creation times, so an entry comes before an
    // exit of the same instant.
    std::stable_sort(items.begin(), items.end(), [](const JournalItem& a, const JournalItem& b) {
        return a.mouvement().createdAt > b.mouvement().createdAt;
    });
    // The search text is a snapshot: changing an item's movement afterwards requires building it
    // again, or searches go on reading the old words.
    for (auto& item : items) item.texteRecherche = journalTexteRecherche(item);
    return items;
}

// The day is that of local time. Converting first matters near midnight, when a UTC time can fall
// on another local date.
DateTime startOfDay(const DateTime& t) {
    const DateTime l = t.toLocal();
    return DateTime::local(l.year(), l.month(), l.day());
}

// Returns ascending indexes into `items`, so the newest-first order is kept. Both date bounds are
// whole days and included.
std::vector<int> filterItems(const std::vector<JournalItem>& items, const JournalFilter& filter) {
    const bool aDebut = filter.dateDebut.has_value();
    const DateTime debut = aDebut ? startOfDay(*filter.dateDebut) : DateTime();
    const bool aFin = filter.dateFin.has_value();
    DateTime finExclue;
    if (aFin) {
        const DateTime l = filter.dateFin->toLocal();
        // The upper bound is the start of the following day, excluded, so 23:59:59.999 of the last
        // day still passes. Stepping by calendar day rather than by 24 hours also covers days made
        // longer or shorter by a clock change. On the 31st this asks for day 32 and counts on
        // DateTime::local carrying it into the next month.
        finExclue = DateTime::local(l.year(), l.month(), l.day() + 1);
    }
    // Lowercased once for the whole pass, as the matching functions expect.
    const QString needle = filter.searchQuery.toLower();
    std::vector<int> out;
    for (int i = 0; i < int(items.size()); ++i) {
        const auto& item = items[std::size_t(i)];
        if (!journalKeeps(item, filter.filter)) continue;
        const DateTime& c = item.mouvement().createdAt;
        if (aDebut && c < debut) continue;
        if (aFin && !(c < finExclue)) continue;
        if (!needle.isEmpty() && !journalMatches(item, needle)) continue;
        out.push_back(i);
    }
    return out;
}

int JournalStats::count(HistoriqueFilter f) const {
    switch (f) {
        case HistoriqueFilter::tous: return total;
        case HistoriqueFilter::entrees: return entrees;
        case HistoriqueFilter::sorties: return sorties;
        case HistoriqueFilter::enCours: return enCours;
    }
    return 0;
}

// Meant for the full list, not the filtered one. enCours is a part of entrees, so the counts do
// not add up to the total: two undelivered entries and two exits give total 4, entrees 2, sorties
// 2 and enCours 2.
JournalStats stats(const std::vector<JournalItem>& items) {
    JournalStats s;
    for (const auto& i : items) {
        ++s.total;
        if (i.entree) {
            ++s.entrees;
            if (i.entree->statut != StatutDemande::livree) ++s.enCours;
        } else {
            ++s.sorties;
        }
    }
    return s;
}

// Changes the date bounds only and leaves kind and search alone; an unknown key changes nothing.
// `now` is a parameter, so the result does not depend on the clock.
void setQuickFilter(JournalFilter& filter, const std::string& key, const DateTime& now) {
    const DateTime l = now.toLocal();
    const DateTime today = DateTime::local(l.year(), l.month(), l.day());
    if (key == "today") {
        filter.dateDebut = filter.dateFin = today;
    } else if (key == "yesterday") {
        filter.dateDebut = filter.dateFin = DateTime::local(l.year(), l.month(), l.day() - 1);
    } else if (key == "week") {
        // Goes back to weekday 1: on a Thursday the 15th, 15 - (4 - 1) = 12. On a Wednesday the
        // 1st it gives -1, which DateTime::local has to carry back into the previous month.
        filter.dateDebut = DateTime::local(l.year(), l.month(), l.day() - (l.weekday() - 1));
        // Clearing the end leaves the period open; an end kept from an earlier choice, such as
        // "yesterday", could lie before the new start.
        filter.dateFin.reset();
    } else if (key == "month") {
        filter.dateDebut = DateTime::local(l.year(), l.month(), 1);
        filter.dateFin.reset();
    } else if (key == "clear") {
        filter.dateDebut.reset();
        filter.dateFin.reset();
    }
}

QString dateFilterLabel(const JournalFilter& f) {
    if (f.dateDebut && f.dateFin) {
        const QString a = formatDate(*f.dateDebut), b = formatDate(*f.dateFin);
        // The formatted texts are compared, not the times, so two bounds at different hours of one
        // day show that day once.
        return a == b ? a : a + " - " + b;
    }
    if (f.dateDebut) return "Depuis " + formatDate(*f.dateDebut);
    if (f.dateFin) return "Jusqu'au " + formatDate(*f.dateFin);
    return "Filtrer par date";
}

QString formatMontant(double x) { return QString::fromStdString(AppConstants::montantFormat().format(x)); }

QString formatQuantite(double q) { return QString::fromStdString(formatInput(q, 3)); }

QString referenceAffichee(const MouvementStock& m) {
    if (!m.reference.empty() && m.reference != m.id) return QString::fromStdString(m.reference);
    return titre(m);
}

// A reference equal to the id is a technical key and is not shown. The title is then the reason,
// or the kind of movement without one, followed by the first article: three lines starting with
// "Riz" give "Stock initial · Riz et 2 autre(s)".
QString titre(const MouvementStock& m) {
    if (!m.reference.empty() && m.reference != m.id) return QString::fromStdString(m.reference);
    QString t = m.motif && !m.motif->empty()
                    ? QString::fromStdString(*m.motif)
                    : (m.type == TypeMouvement::entree ? QString::fromUtf8("Entrée de stock") : QStringLiteral("Sortie de stock"));
    if (!m.lignes.empty()) {
        t += QString::fromUtf8(" · ") + QString::fromStdString(m.lignes.front().articleNom);
        if (m.lignes.size() > 1) t += QStringLiteral(" et %1 autre(s)").arg(m.lignes.size() - 1);
    }
    return t;
}

// Takes the first amount above zero: tax included, then before tax, then the sum of the lines. An
// opening stock with only 70000 before tax is worth 70000; a movement with no amounts and no lines
// is worth 0.
double valeur(const MouvementStock& m) {
    if (m.montantTTC > 0) return m.montantTTC;
    if (m.montantTotal > 0) return m.montantTotal;
    double v = 0;
    for (const auto& l : m.lignes) v += l.montantReel();
    return v;
}

QString montantDevise(double x) { return formatMontant(x) + " " + QString::fromStdString(AppConstants::currencySymbol); }

QString formatDate(const DateTime& t) { return ventes::cashDayText(t); }
QString formatTime(const DateTime& t) { return ventes::cashTimeText(t); }
QString formatFullDate(const DateTime& t) { return ventes::cashDayAtTimeText(t); }

// Compares local days, not elapsed time: at 00:10, a movement made twenty minutes earlier is
// already "Hier".
QString formatDateKey(const DateTime& t, const DateTime& now) {
    const DateTime jour = startOfDay(t);
    const DateTime today = startOfDay(now);
    if (jour == today) return "Aujourd'hui";
    const DateTime l = now.toLocal();
    if (jour == DateTime::local(l.year(), l.month(), l.day() - 1)) return "Hier";
    return formatDate(t);
}

// Tested from the widest down, so the order of the lines matters; a limit belongs to the larger
// shape, 1100 giving 4 and 1099 giving 3.
GridShape gridShape(int width) {
    if (width >= 1400) return {5, 1.8, false};
    if (width >= 1100) return {4, 1.6, false};
    if (width >= 800) return {3, 1.5, false};
    if (width >= 500) return {2, 1.4, true};
    return {1, 2.2, true};
}

// All exits share column 3 whatever their status. An entry in another status, validated for
// instance, gets no column, so callers must handle the empty result; it still appears in the list.
std::optional<int> kanbanColumn(const JournalItem& item) {
    if (item.sortie) return 3;
    switch (item.entree->statut) {
        case StatutDemande::soumise: return 0;
        case StatutDemande::partiellementLivree: return 1;
        case StatutDemande::livree: return 2;
        default: return std::nullopt;
    }
}

QString userName(const std::optional<std::string>& id, const std::vector<users::User>& users) {
    try {
        if (!id || id->empty()) return "N/A";
        // Movements the system made itself (opening stocks, automatic
        // entries) carry its name rather than an account.
        if (*id == "Système") return QString::fromUtf8("Système");
        const auto it = std::find_if(users.begin(), users.end(), [&](const users::User& u) { return u.id == *id; });
        // An id that matches no account is shown as a deleted user, unlike an empty id, which
        // gives "N/A". With an empty user list, any real account therefore reads as deleted.
        if (it == users.end()) return QString::fromUtf8("Utilisateur supprimé");
        return QString::fromStdString(it->fullName());
    } catch (const std::exception&) {
        return "Erreur";
    }
}

QString creatorName(const MouvementStock& m, const std::vector<users::User>& users) {
    try {
        if (m.userId && !m.userId->empty()) return userName(m.userId, users);
        // The fallback reads the "creation" entry of the operations record. The key is checked
        // before it is read because [] on a constant JSON object requires the key to exist, and
        // the type is checked because converting a value that is not a string throws.
        if (m.utilisateursOperations && m.utilisateursOperations->is_object() &&
            m.utilisateursOperations->contains("creation")) {
            const Json& v = (*m.utilisateursOperations)["creation"];
            if (v.is_string() && !v.get<std::string>().empty()) return userName(v.get<std::string>(), users);
        }
        return "N/A";
    } catch (const std::exception&) {
        return "Erreur";
    }
}

// Any kind other than an entry becomes an exit voucher, and the voucher is marked valid whatever
// the movement's status. The designated initializers must stay in the order in which BonStock
// declares its fields.
BonStock bonFromMouvement(const MouvementStock& m) {
    const bool entree = m.type == TypeMouvement::entree;
    BonStock b{.id = m.id,
               .reference = m.reference,
               .type = entree ? TypeBon::entree : TypeBon::sortie,
               .statut = StatutBon::valide,
               .date = m.date,
               .entrepotSourceId = std::nullopt,
               .entrepotSourceNom = std::nullopt,
               .entrepotDestinationId = m.emplacementDestinationId,
               .entrepotDestinationNom = m.emplacementDestinationNom,
               .lignes = {},
               .montantTotal = valeur(m),
               .motif = m.motif,
               .beneficiaire = m.beneficiaire,
               .notes = m.notes,
               .creePar = std::nullopt,
               .createdAt = m.createdAt,
               .updatedAt = std::nullopt};
    // An exit leaves from its source: without it the voucher has no warehouse.
    if (!entree) {
        b.entrepotSourceId = m.emplacementSourceId;
        b.entrepotSourceNom = m.emplacementSourceNom;
    }
    // The received quantity wins over the ordered one: 5 ordered and 3 received print 3. A
    // recorded 0 is printed as 0, because the ordered quantity is used only when none was
    // recorded.
    for (const auto& l : m.lignes)
        b.lignes.push_back(LigneBon{.articleId = l.articleId,
                                    .articleNom = l.articleNom,
                                    .articleCode = l.articleCode,
                                    .quantite = l.quantiteRecue.value_or(l.quantite),
                                    .prixUnitaire = l.prixUnitaire,
                                    .varianteId = std::nullopt,
                                    .varianteNom = std::nullopt});
    return b;
}

}  // namespace tavrin::stocks::journal
