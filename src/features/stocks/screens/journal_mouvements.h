#pragma once

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/bon_stock.h"
#include "features/stocks/models/mouvement_stock.h"
#include "platform/date_time.h"

namespace tavrin::users {
struct User;
}

// The movement journal's data: its lines, the filters over them, the counts
// and the texts its views and details share. Kept apart from the widgets so
// that the rules are read and measured without a screen.
namespace tavrin::stocks::journal {

// One line of the journal: an entry or an exit (exactly one is set).
struct JournalItem {
    std::optional<MouvementStock> entree;
    std::optional<MouvementStock> sortie;

    const MouvementStock& mouvement() const { return entree ? *entree : *sortie; }
    const std::string& id() const { return mouvement().id; }
    int nombreArticles() const { return int(mouvement().lignes.size()); }
    std::optional<std::string> beneficiaire() const { return sortie ? sortie->beneficiaire : std::nullopt; }
    QString statutLabel() const;
    QColor statutColor() const;
    // The searched fields, lower-cased and joined by line breaks, made once
    // per load by buildItems so that a keystroke folds no case.
    QString texteRecherche;
};

enum class HistoriqueFilter { tous, entrees, sorties, enCours };
enum class HistoriqueViewMode { list, grid, kanban };

QString filterLabel(HistoriqueFilter f);

// The movements of one load, split as the journal keeps them: entries in
// the order read, exits newest first; transfers are left out.
struct JournalData {
    std::vector<MouvementStock> entrees;
    std::vector<MouvementStock> sorties;
};
JournalData splitMouvements(std::vector<MouvementStock> mouvements);

// Every item, newest creation first.
std::vector<JournalItem> buildItems(const JournalData& data);

struct JournalFilter {
    HistoriqueFilter filter = HistoriqueFilter::tous;
    std::optional<DateTime> dateDebut;  // local midnight of the first day kept
    std::optional<DateTime> dateFin;    // local midnight of the last day kept
    QString searchQuery;                // as typed
};
// Indices into items of those the filter keeps, in item order. The end
// bound keeps its whole day, up to the next local midnight excluded.
std::vector<int> filterItems(const std::vector<JournalItem>& items, const JournalFilter& filter);

struct JournalStats {
    int total = 0;
    int entrees = 0;
    int sorties = 0;
    int enCours = 0;
    int count(HistoriqueFilter f) const;
};
JournalStats stats(const std::vector<JournalItem>& items);

// Local midnight of t's calendar day.
DateTime startOfDay(const DateTime& t);
// Sets the bounds for "today", "yesterday", "week", "month" or "clear";
// another key changes nothing.
void setQuickFilter(JournalFilter& filter, const std::string& key, const DateTime& now);
QString dateFilterLabel(const JournalFilter& filter);

// The journal's amount text, without the currency: the system's one
// rounding (AppConstants::montantFormat), as every other screen writes it.
QString formatMontant(double x);
// A quantity with the decimals it has (at most three): "7,5", "12", "1 250".
QString formatQuantite(double q);
// What names a movement in the detail: its reference, or for a movement
// whose reference is only its storage id (an opening stock), its title.
QString referenceAffichee(const stocks::MouvementStock& m);
// formatMontant, a blank and the currency symbol.
QString montantDevise(double x);
QString formatDate(const DateTime& t);      // dd/MM/yyyy, local
QString formatTime(const DateTime& t);      // HH:mm, local
QString formatFullDate(const DateTime& t);  // "dd/MM/yyyy à HH:mm"
// "Aujourd'hui", "Hier" or the date: the title of t's day group.
QString formatDateKey(const DateTime& t, const DateTime& now);

// Columns and width:height ratio of the grid at an available width.
struct GridShape {
    int columns;
    double ratio;
    bool compact;
};
GridShape gridShape(int width);

// The kanban column an item falls in: 0 awaiting delivery, 1 partly
// delivered, 2 delivered, 3 exits; none for the other entries.
std::optional<int> kanbanColumn(const JournalItem& item);

// What a movement is called where it is listed: its number, or, for one the
// system stored under its bare id (an opening stock, a count by import), its
// reason and what moved: "Stock initial · Perceuse 750 W".
QString titre(const MouvementStock& m);
// What a movement is worth: its amount tax included, else its amount before
// tax, else its lines at the quantity received and the price paid.
double valeur(const MouvementStock& m);

// Colour of an entry's status chip in the detail.
QColor statutChipColor(StatutDemande s);
QString statutLabel(StatutDemande s);

// Who recorded the movement, looked up in the given user list.
QString creatorName(const MouvementStock& m, const std::vector<users::User>& users);
QString userName(const std::optional<std::string>& id, const std::vector<users::User>& users);

// The voucher printed for a movement; not stored.
BonStock bonFromMouvement(const MouvementStock& m);

}  // namespace tavrin::stocks::journal
