#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}

namespace tavrin::tresorerie {

// Amounts of the treasury screens: the French number format of the current
// decimals switch, then (for tsMontantDevise) a blank and the current symbol.
QString tsMontant(double montant);
QString tsMontantDevise(double montant);

// A refusal or failure as the treasury screens show it:
// "Erreur : Exception: " and the message.
QString tsErreur(const QString& message);

// Runs write, a form's save on its worker, and answers what the form does
// then on the main thread: nothing more to do when the write went through
// (an empty function); when the server had kept the values of a first press
// whose answer was lost, finir ends the busy state and the form closes as
// done, its page saying the correction was not applied.
std::function<void()> tsSauverFormulaire(QDialog* form, const std::function<void()>& write,
                                         std::function<void()> finir);

// Whether the user holds the treasury feature: an administrator holds all,
// nobody logged in none.
bool tsDroit(const std::optional<users::User>& user, const char* feature);

// "Brouillon", "validee", "Annulée" and their colours.
QString tsLibelleStatut(StatutOperation statut);
QColor tsCouleurStatut(StatutOperation statut);
QString tsLibelleCategorie(CategorieOperation categorie);
QColor tsCouleurCategorie(CategorieOperation categorie);
const char* tsIconeCategorie(CategorieOperation categorie);
// "Banque", "Caisse", "Mobile Money", their icons and colours.
QString tsLibelleTypeCompte(TypeCompte type);
const char* tsIconeTypeCompte(TypeCompte type);
QColor tsCouleurTypeCompte(TypeCompte type);

// The first letter upper-cased, the rest unchanged.
QString tsCapitalize(const QString& texte);
// "Lundi 3 mars 2025" (French, capitalised).
QString tsJourLong(const QDate& jour);
QDate tsJourLocal(const DateTime& t);
// "dd/MM/yy", "dd/MM/yyyy", "dd/MM/yyyy HH:mm" in local time.
QString tsJourCourt(const QDate& jour);
QString tsJour(const DateTime& t);
QString tsJourHeure(const DateTime& t);

// Opens a page over `from` (on the shell's page stack, else as its own
// window); `afterClose` runs once the page is gone.
void tsOuvrirPage(QWidget* from, QWidget* page, std::function<void()> afterClose = {});

// A question with "Annuler" ("cancelButton") and a confirm button
// ("confirmButton") in `colour`, opened window-modal ("confirmDialog");
// `onConfirm` runs only after the confirm button. Dismissing it does nothing.
QDialog* tsConfirmer(QWidget* parent, const QString& titre, const QString& texte, const QString& confirmer,
                     const QColor& colour, std::function<void()> onConfirm);

// A text label without frame or background.
QLabel* tsTexte(const QString& texte, const QString& style = {});
// A label showing a Material icon.
QLabel* tsIcone(const char* icon, const QColor& colour, int px);
// A button filled with a colour, white label.
QPushButton* tsBouton(const char* name, const QString& texte, const QColor& fond, const char* icon = nullptr);

// The body of a page that lists its records in one white table: 0 the
// loading page; 1 the table "tableName" (its rows go in *rows) in a scroll
// area on the page background "pageName"; 2 the empty state, its icon over
// its text ("emptyText", in `styleVide`), then what `sous` lays under them.
QStackedWidget* tsCorpsTableau(const char* pageName, const char* tableName, QVBoxLayout** rows, const char* icon,
                               const QString& texteVide, const QString& styleVide,
                               const std::function<void(QVBoxLayout*)>& sous);

// A row on v with the button in its middle.
void tsBoutonCentre(QVBoxLayout* v, QPushButton* bouton);

// Runs reload on each tick of the counter (the change feed's when null)
// while the page is alive and shown.
Subscription tsSuivreRafraichissement(QWidget* page, PostedValueNotifier<int>* counter, std::function<void()> reload);

}  // namespace tavrin::tresorerie
