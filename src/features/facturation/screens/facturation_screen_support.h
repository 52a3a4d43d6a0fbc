#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "features/facturation/models/facture.h"
#include "platform/date_time.h"

class QWidget;

namespace tavrin {
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
struct User;
}  // namespace users
namespace tresorerie {
class TresorerieService;
}
}  // namespace tavrin

namespace tavrin::facturation {

class FacturationService;

// The services the invoicing screens use; a null one is the process-wide one.
struct FacturationScreenServices {
    IsarDatabaseService* database = nullptr;
    FacturationService* facturation = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's refresh counter
    tresorerie::TresorerieService* tresorerie = nullptr;  // the cash-in page opened from the list

    IsarDatabaseService& db() const;
    FacturationService& service() const;
    users::UserService& userService() const;
    PostedValueNotifier<int>& refresh() const;
};

// The invoice document and its e-mailing: the module's PDF service and
// e-mail dialog unless a test puts its own in their place.
struct FacturePdfHooks {
    std::function<std::string(const Facture&)> generateInvoicePdf;
    // The sheet's "Envoyer par email": asks for the message, sends and reports.
    std::function<void(QWidget* context, const Facture&)> envoyerFactureParEmail;
};
void setFacturePdfHooks(FacturePdfHooks hooks);
const FacturePdfHooks& facturePdfHooks();
// The invoice's PDF bytes; throws when no generator is connected.
std::string genererFacturePdf(const Facture& f);

// One status as the screens show it: label, colour and the sheet's description.
struct StatutPresentation {
    QString label;
    QColor color;
    QString icon;  // Material icon name of the status card
    QString description;
};
StatutPresentation statutPresentation(StatutFacture s);
const std::array<StatutFacture, 9>& statutsFacture();

// What an invoice is to the shop, as its chip says: a supplier's invoice is
// a debt, never labelled as a client's.
struct NatureFacture {
    QString label;
    QColor color;
};
NatureFacture natureFacture(const Facture& f);
// The reference of the invoice linked to this one, or none.
std::optional<std::string> factureReferenceCroisee(const Facture& f);

QString ecranTexte(const std::string& s);
QString ecranMontant(double amount);         // fr_FR currency format with the current symbol
QString ecranNombre(double v);               // shortest form with one decimal at least, a decimal comma: "2,0", "2,5"
QString ecranJour(const DateTime& t);        // "dd/MM/yyyy", local time
QString ecranJourHeure(const DateTime& t);   // "dd/MM/yyyy HH:mm", local time
// The discount column: an amount for "montant", a percentage otherwise.
QString remiseText(const LigneFacture& l);
double ligneTotalHT(const LigneFacture& l);

// Permission of the signed-in user on the module (administrators hold all).
bool hasFacturationRight(const users::UserService& users, const char* feature);

// Opens `page` above `opener` in the module's page stack; onClosed runs once
// the page has left (not when the opener is gone).
void openPage(QWidget* opener, QWidget* page, std::function<void()> onClosed = {});
// Closes `page` when it is the top of its page stack.
void closePage(QWidget* page);
// A click on `row` (an invoice's card, or a cell of its row) opens the
// invoice's sheet above it; onClosed as openPage's.
void ouvrirFactureAuClic(QWidget* row, const FacturationScreenServices& services, std::string factureId,
                         std::function<void()> onClosed = {});

// The invoice flows shared by the sheet and the list's row menu. Each asks
// for confirmation, calls the service and reports through the message bar;
// onDone runs after a successful change.
inline constexpr const char* kValidationEnCours = "Validation de la facture en cours...";
// Followed by why the entry failed; the books post it when they next open.
inline constexpr const char* kFactureValideeSansEcriture =
    "Facture validée, mais son écriture comptable n'a pas pu être générée (elle le sera à la prochaine ouverture de la comptabilité) : ";
// Whether the invoice's validation runs now (a press on it does nothing).
bool validationFactureEnCours(const std::string& factureId);
void validerFactureFlow(QWidget* context, const FacturationScreenServices& services, const std::string& factureId,
                        std::function<void()> onDone);
void annulerFactureFlow(QWidget* context, const FacturationScreenServices& services, const std::string& factureId,
                        std::function<void()> onDone);
void genererPdfFlow(QWidget* context, const Facture& f);
void envoyerEmailFlow(QWidget* context, const Facture& f);

}  // namespace tavrin::facturation
