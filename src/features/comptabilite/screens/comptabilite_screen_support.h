#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <array>

#include "features/comptabilite/models/compte.h"
#include "platform/date_time.h"

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tavrin::comptabilite {

// The classes in their order, as the chart, the account form and the
// ledger show them.
inline constexpr std::array<ClasseCompte, 8> kClassesComptes = {
    ClasseCompte::classe1_capitaux,   ClasseCompte::classe2_immobilisations, ClasseCompte::classe3_stocks,
    ClasseCompte::classe4_tiers,      ClasseCompte::classe5_tresorerie,      ClasseCompte::classe6_charges,
    ClasseCompte::classe7_produits,   ClasseCompte::classe8_special,
};

// "Classe 6 - Charges".
QString libelleClasse(ClasseCompte classe);
// The first digit of the class's account numbers: '1' to '8'.
char chiffreClasse(ClasseCompte classe);
// "Détail" or "Titrage".
QString libelleTypeCompte(TypeCompte type);

// A chosen start day: that day at 00:00 local.
DateTime debutDuJour(const QDate& jour);
// A chosen end day counts whole: the last millisecond before the next local
// midnight, so that a day of 23 or 25 hours is whole too.
DateTime finDuJour(const QDate& jour);
QDate jourLocal(const DateTime& t);
// "dd/MM/yyyy" in local time.
QString texteJour(const DateTime& t);
// The accounting screens' amounts: French grouping, the symbol after the
// amount, decimals by the switch; a negative amount keeps its minus.
QString texteMontant(double montant);
// A share of a total: one decimal and a point ("12.5%").
QString textePourcentage(double part);
// The badge colour of a journal code ("VT" green, "AC" orange, ...).
QColor couleurJournal(const std::string& code);

// A white icon action of a screen's title band.
QToolButton* actionBandeau(const char* name, const char* icon, const QString& tip);
// The outlined calendar button of a date filter.
QPushButton* boutonDate(const char* name);
// The class chips "Tous" ("chip_tous") then one per class ("chip_1".."chip_8"),
// in a row that scrolls sideways; a tap hands its class (none for "Tous").
QWidget* puceClasses(std::vector<QPushButton*>& puces, std::function<void(std::optional<ClasseCompte>)> choisir);
void cocherPuceClasse(const std::vector<QPushButton*>& puces, std::optional<ClasseCompte> classe);
// A picker in French on the held day (today when none), within 2020 to 2030.
std::optional<QDate> choisirJourCompta(QWidget* parent, const std::optional<DateTime>& tenu);

// The title band of a report page on `racine`: the title ("titleLabel"),
// then "Actualiser" ("refreshButton") running reload and "Exporter"
// ("exportButton"); the two buttons are handed back.
struct BandeauRapport {
    QToolButton* actualiser = nullptr;
    QToolButton* exporter = nullptr;
};
BandeauRapport bandeauRapport(QWidget* page, QVBoxLayout* racine, const QString& titre, std::function<void()> reload);
// "Date de début" and "Date de fin" over their buttons ("startDateButton",
// "endDateButton"), side by side on col; a press hands whether it is the start.
void champsDatesRapport(QWidget* page, QVBoxLayout* col, QPushButton*& debut, QPushButton*& fin,
                        std::function<void(bool)> choisir);
// A read-only cell of a report's table, right-aligned for a number.
QStandardItem* celluleRapport(const QString& texte, bool nombre = false);
// A report's table over model: no row header, no selection, no editing,
// elided texts, on white.
QTableView* tableRapport(const char* name, QStandardItemModel* model);
// An empty-state page: a large icon over a grey line of text (textName),
// then the button when given.
QWidget* pageVideRapport(const char* icon, const QString& texte, const char* textName, QPushButton* bouton = nullptr);

// Opens a page over `from`: on the shell's page stack, else as a window.
void ouvrirPageCompta(QWidget* from, QWidget* page);
// The band's back arrow ("backButton"): pops the page from the stack it was
// pushed on, or closes it when shown as a window of its own.
QPushButton* boutonRetourPage(QWidget* page);

}  // namespace tavrin::comptabilite
