#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/devis/models/devis.h"
#include "features/facturation/models/facture.h"
#include "features/fournisseurs/services/email_service.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin {
class RecordPatchSession;
}

namespace tavrin::devis {

// The conversion of a quote, which a client machine has the server machine
// run once for its key: the invoice's number, the invoice and the quote's status.
inline constexpr const char* kOpConvertirDevis = "devis.convertirEnFacture";
// The status changes, run by the server machine on the quote as stored, once
// for the key of the user's action.
inline constexpr const char* kOpEnvoyerDevis = "devis.envoyer";
inline constexpr const char* kOpAccepterDevis = "devis.accepter";
inline constexpr const char* kOpRefuserDevis = "devis.refuser";
// A quote's deletion, run by the server machine once for the key of the
// user's action.
inline constexpr const char* kOpSupprimerDevis = "devis.supprimer";
void registerDevisLanOperations(LanOperationRegistry& registry);

// The quotes module's service: numbering, the proforma of a new quote, the
// status changes, conversion into an invoice and the look-ups. Refusals are
// std::runtime_error with their French message; the status changes,
// conversion and deletion are user actions, checked against the signed-in
// user's rights in the invoicing service.
class DevisService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;                  // null: the process-wide one
        facturation::FacturationService* facturation = nullptr;   // null: the process-wide one
    };

    static DevisService& instance();
    explicit DevisService(Options options);
    DevisService(const DevisService&) = delete;
    DevisService& operator=(const DevisService&) = delete;

    // Makes sure the local database is open, for screens that use the
    // service before anything else did; failures reach the caller.
    void initialize();

    // One counter for both kinds, by the local year: DEV-2026-00012, EST-2026-00013.
    std::string generateNumeroDevis(TypeDevis type);
    // Stores the quote, then its proforma invoice (a failure there is dropped).
    void addDevis(const Devis& d);
    // A new quote from its form: its number drawn, the quote and its proforma
    // stored in one write (by the server on a client machine, once for the
    // action's key; the proforma kept or dropped alone). A quote of this id
    // already stored is answered as stored: a press after a lost answer
    // makes no second one.
    Devis creerDevis(Devis d);
    // The quote form's save: only what changed from base (the quote as the
    // form opened it) to edited, on the stored quote; its status and
    // conversion stay as their operations left them. Refused once converted;
    // RecordPatchConflict for a field changed meanwhile. Answers the stored quote.
    Devis modifierDevis(const Devis& base, const Devis& edite, RecordPatchSession& session);
    std::vector<Devis> getDevis();
    std::optional<Devis> getDevisById(const std::string& id);
    // Newest dateDevis first.
    std::vector<Devis> getDevisByClient(const std::string& clientId);

    // The status changes read the quote as stored (on the server machine for
    // a client machine, under the key of the user's action) and refuse one
    // whose status changed meanwhile with a French message naming it.
    Devis envoyerDevis(const std::string& id);
    Devis accepterDevis(const std::string& id);
    // The same on another module's road: exigerDroit checks that module's
    // right in place of the invoicing one.
    Devis accepterDevis(const std::string& id, const std::function<void()>& exigerDroit);
    Devis refuserDevis(const std::string& id, const std::string& raison);
    facturation::Facture convertirDevisEnFacture(const std::string& id);
    // Removes the stored quote (by the server on a client machine, once for
    // the action's key: a press after a lost answer meets the first
    // deletion's success). A quote no longer stored was deleted meanwhile:
    // refused with a French message, so no journal tells of a deletion that
    // did not happen here. journaliser gets the quote as stored, in the
    // removal, where it is removed: on a client machine the server journals
    // it for the account that asked, and journaliser is not called.
    void deleteDevis(const std::string& id, const std::function<void(const Devis&)>& journaliser = {});

    // Counts and amounts over every stored quote, whatever a screen filters:
    // "totalDevis", "brouillons", "envoyes", "acceptes", "refuses",
    // "expires" (sent quotes past their validity), "convertis",
    // "tauxConversion", "montantTotal", "montantConvertis".
    std::map<std::string, double> getDevisStats();
    // The same over quotes already read, so a screen reads the store once per load.
    static std::map<std::string, double> devisStats(const std::vector<Devis>& devis);

    // Sends the quote's PDF to its client through the mail API
    // (devis_email.cpp); changes nothing stored and never throws. Blocking:
    // callers run it on a worker.
    EmailResult envoyerDevisParEmail(const std::string& id, const std::optional<std::string>& message = std::nullopt);

private:
    IsarDatabaseService& db() const;
    facturation::FacturationService& facturation() const;
    Devis lire(const std::string& id);
    // The whole quote over the stored one: only the status operations and the
    // conversion write it so, after reading the stored quote in their transaction.
    void updateDevis(const Devis& d);
    // The draft invoice of a quote as both of its invoices start: its client,
    // lines and discount, numbered, dated of `local`; the caller sets the rest.
    static facturation::Facture factureDepuisDevis(const Devis& d, facturation::TypeFacture type,
                                                   const std::string& numero, const DateTime& local);
    void creerFactureProforma(const Devis& d);
    // The status change on the stored quote, in one write transaction of
    // this machine's database.
    Devis changerStatutIci(const std::string& id, StatutDevis vise, const std::string& raison);

    Options options_;
};

}  // namespace tavrin::devis
