#pragma once

#include <QColor>
#include <QFont>
#include <optional>

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "features/facturation/models/facture.h"
#include "features/facturation/models/mode_reglement.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"

class QLabel;
class QWidget;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::users {
class UserService;
}

namespace tavrin::tresorerie {

class TresorerieService;

// What the treasury pages use; a null one is the process-wide one.
struct TresoScreenServices {
    TresorerieService* tresorerie = nullptr;
    users::UserService* users = nullptr;
    // The data repository's refresh counter.
    PostedValueNotifier<int>* refreshCounter = nullptr;

    TresorerieService& treso() const;
    users::UserService& userService() const;
};

// Who acts on a treasury page: the signed-in user's id and name ("" and
// "Inconnu" with nobody signed in), and whether that user holds a feature.
std::string tresoUserId(const TresoScreenServices& s);
std::string tresoUserName(const TresoScreenServices& s);
bool tresoPeut(const TresoScreenServices& s, const char* feature);

// Amounts of the treasury pages: AppConstants' format, with a space and the
// currency symbol when asked.
QString tresoMontant(double montant, bool avecDevise = true);
// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm", local time.
QString tresoJour(const DateTime& t);
QString tresoJourHeure(const DateTime& t);

// The text an amount field starts with: the exact remainder to the cent,
// a point, no grouping ("12500.40"); whole amounts without decimals unless
// the decimals switch is on ("12500", "12500.00"). The switch only changes
// how amounts are shown, never what is paid.
QString tresoTexteSaisie(double montant);
// The field's text as a number: "," read as "."; none when unreadable.
std::optional<double> tresoLireMontant(const QString& texte);

// An invoice status's chip: label and colour.
QString tresoLibelleStatut(facturation::StatutFacture statut);
QColor tresoCouleurStatut(facturation::StatutFacture statut);
// "Espèces", "Carte bancaire"... "Avoir client", "Autre".
QString tresoLibelleMode(facturation::ModeReglement mode);

// The invoice is settled when at most 0.01 remains.
inline bool tresoEstReglee(const facturation::Facture& f) { return f.montantRestant() <= 0.01; }
// montantRegle / totalTTC, 0 for a total of 0 or less, not capped.
double tresoRatioPaye(const facturation::Facture& f);

// A white rounded panel of the treasury pages.
QWidget* tresoPanneau(const char* objectName);
// A text in the pages' face, size and colour, on no background.
QLabel* tresoLabel(const QString& text, int px, QFont::Weight w = QFont::Normal,
                   const QColor& c = QColor(0x1A, 0x1A, 0x1A));
// A label and its value on one row of a summary; gras: the value larger and bold.
QWidget* tresoInfoRow(const char* name, const QString& label, const QString& value,
                      std::optional<QColor> couleur = {}, bool gras = false);
// A centred empty state: the icon over its text (and a second line).
QWidget* tresoEtatVide(const char* objectName, const char* icon, const QString& texte, const QString& ligne2 = {});

}  // namespace tavrin::tresorerie
