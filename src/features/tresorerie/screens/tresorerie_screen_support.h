#pragma once

#include <QColor>
#include <QFont>
#include <optional>

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/facture.h"
#include "features/facturation/models/mode_reglement.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::users {
class UserService;
}
namespace tavrin::ventes {
struct Card;
class CardList;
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
// An amount to be paid as the payment sheet shows it beside its field: the
// cents as stored when it has any (46 999,97 is not shown as 47 000 where
// the field proposes 46999,97), else as tresoMontant.
QString tresoMontantExact(double montant);
QString tresoTexteSaisie(double montant);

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

// The active accounts of the service that may take this direction of money
// (&CompteTresorerie::peutEncaisser or ::peutDecaisser), in its order.
std::vector<CompteTresorerie> tresoComptesActifs(TresorerieService& treso, bool CompteTresorerie::*sens);
// The account a payment starts on: the default one, else the first; none without accounts.
std::optional<std::string> tresoCompteParDefaut(const std::vector<CompteTresorerie>& comptes);

// How one of the invoice payment pages looks: the page's name and header,
// the search's hint, the count strip's colour and style, the empty list's
// text and the side panel's name.
struct TresoFacturesPageLook {
    const char* objectName = nullptr;
    const char* icon = nullptr;
    QString title;
    QString searchHint;
    bool clearButton = false;
    QColor accent;
    QString stripStyle;
    QString emptyText;
    const char* sideName = nullptr;
};
// What the page's frame holds: the header's subtitle, the body (the loading
// page, then the content), the invoices' search, count strip, list and its
// stack (0: the empty state, 1: the list), and the fixed-width side panel.
struct TresoFacturesPage {
    QLabel *subtitle = nullptr, *strip = nullptr;
    QStackedWidget *body = nullptr, *listArea = nullptr;
    QLineEdit* search = nullptr;
    ventes::CardList* list = nullptr;
    QWidget* side = nullptr;
};
// Lays the frame out on `page`: a typed search runs onSearch, a click on a
// card hands onSelect that invoice of the shown ones.
TresoFacturesPage tresoFacturesPage(QWidget* page, const TresoFacturesPageLook& look,
                                    std::function<void(const QString&)> onSearch,
                                    const std::vector<facturation::Facture>* shown,
                                    std::function<void(const facturation::Facture&)> onSelect);
// Shows the invoices as cards (the empty state when none).
void tresoMontrerFactures(const TresoFacturesPage& page, const std::vector<facturation::Facture>& factures,
                          const std::optional<facturation::Facture>& selected,
                          const std::function<ventes::Card(const facturation::Facture&, bool)>& carte);

}  // namespace tavrin::tresorerie
