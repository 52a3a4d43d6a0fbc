#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/commandes_service.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::comptabilite {
class ComptabiliteService;
}
namespace tavrin::tresorerie {
class TresorerieService;
struct CompteTresorerie;
enum class TypeOperation;
}  // namespace tavrin::tresorerie

namespace tavrin::ventes {

class CaisseNotices;

// The takings of one sale by session total.
struct TotauxPaiementsSession {
    double especes = 0;
    double cb = 0;           // cards and mobile money
    double mobileMoney = 0;  // the mobile-money part of cb
    double cheques = 0;
    double virements = 0;
    double avoirs = 0;
};

// The cashiers' sessions: opening with a float, the takings of every
// validated sale by payment mode, closing with the counted cash, the
// variance, a deposit and the amount carried over, and the cash account's
// treasury operations that follow the drawer.
//
// Totals always change on the stored row, read again inside the write (one
// transaction on the server machine), never on the cached copy: a sale
// cancelled from another screen or machine is not erased by the next sale.
// The treasury operations move their accounts' balances but post no entry
// of their own: the sale entries carry the takings (each mode on its own
// account) and the closing entry the variance and the deposit. The opening's
// float brought from outside the drawer is the one that posts its entry.
class CaisseService {
public:
    static constexpr const char* kTiersPayant = "Tiers payant";

    CaisseService(IsarDatabaseService& db, tresorerie::TresorerieService& tresorerie,
                  comptabilite::ComptabiliteService& comptabilite, CaisseNotices& notices, ActingUser acteur);
    ~CaisseService();
    CaisseService(const CaisseService&) = delete;
    CaisseService& operator=(const CaisseService&) = delete;
    // The natures under which the books keep an opening's float or a
    // closing's treasury moves that could not be stored, made again from the
    // session as stored.
    static constexpr const char* kNatureFondCaisse = "fondcaisse";
    static constexpr const char* kNatureClotureCaisse = "cloturecaisse";
    static constexpr const char* kNatureVersementCaisse = "versementcaisse";
    static constexpr const char* kNatureModesCaisse = "modescaisse";
    static constexpr const char* kNaturesGardees[] = {kNatureFondCaisse, kNatureClotureCaisse, kNatureVersementCaisse,
                                                      kNatureModesCaisse};
    static CaisseService& instance();
    // Wires the logged-in user once the user service exists.
    void setActingUser(ActingUser acteur) { acteur_ = std::move(acteur); }

    // The cached session when it is open and belongs to the cashier (any
    // cashier without an id); otherwise read again, and the answer replaces the cache.
    std::optional<SessionCaisse> getSessionActuelle(const std::optional<std::string>& caissierId = std::nullopt);

    // Needs "caisse_ouvrir". Refused when the cashier already has an open
    // session, and when the float is no amount or negative ("Montant invalide").
    // On a client machine the server opens it, once for the action's key.
    SessionCaisse ouvrirCaisse(const std::string& caissierId, const std::string& caissierNom, double fondCaisse);
    // The stored part of an opening: the session and its float's treasury
    // operation in one write, no notice. What the server runs for a client.
    SessionCaisse appliquerOuverture(const std::string& caissierId, const std::string& caissierNom,
                                     double fondCaisse);
    // Once per database file, at the server machine's start: brings the
    // books an earlier version kept to this version's rules, as if this
    // version had kept them from the start.
    // - a float's operation stored without an entry is booked against the
    //   owner's account, as an opening books its float now; a float booked
    //   as income or charge (760000, 628000) moves to the owner's account;
    // - a session whose float was stored in no operation (opened before any
    //   cash account existed) gets its operation, dated at its opening, for
    //   what it brought beyond what the last closing left: the cash account
    //   and its chart account then hold the drawer;
    // - a sale's entry without its cost of goods gets it;
    // - an opening stock booked against the change in stocks moves to the
    //   owner's account, one never booked is booked, and goods in stock the
    //   stock account never held are booked as the owner's;
    // - goods it booked at another worth than their stored cost are a
    //   difference of valuation, booked against the change in stocks;
    // - what an entry posted by hand already holds (a float, an opening
    //   stock: the same amount on the same kinds of account) is left.
    // Each administrator gets one notice listing it all. A second start
    // books nothing; nothing on a client machine.
    struct MiseANiveauLivres {
        int ecritures = 0;                // entries posted
        std::vector<std::string> lignes;  // what the notice lists
    };
    MiseANiveauLivres mettreLesLivresANiveau();
    // The same at the start: when the step fails whole, nothing of it stays,
    // the administrators are told why, and the next start makes it again.
    void mettreLesLivresANiveauAuDemarrage();

    // A validation counts its sale in the cashier's session itself, in its
    // own transaction. These two remain for the machines that still record
    // it afterwards: they read the sale and its payments as stored (never the
    // figures sent), refuse an unknown or unvalidated sale, a sale of another
    // session (for payments added: a sale of another cashier) and a negative
    // amount, and count nothing twice.
    // Adds a validated sale to the session of the cashier that is open as stored
    // now ("Aucune caisse ouverte" without one).
    void enregistrerVente(const Vente& vente, const std::optional<std::string>& caissierId = std::nullopt);
    // The rest of a sale counted before (an order paid in two parts): only the
    // payments added since go to the totals of the open session; the sale
    // itself, its amount and its count, stays counted once.
    void enregistrerPaiementsAjoutes(const Vente& vente, const std::vector<Paiement>& ajoutes,
                                     const std::optional<std::string>& caissierId = std::nullopt);

    // Inside the caller's write (a validation's transaction, server machine):
    // counts the sale in the cashier's open session, its amount and count
    // once and each of its payments not counted yet, or only the payments
    // named by seulsPaiements, and marks on the sale what it counted (the
    // caller stores the sale). The session as written; none when the cashier
    // has no open session, and the sale then stays out of every session.
    std::optional<SessionCaisse> compterDansSessionOuverte(Vente& vente, const std::string& caissierId,
                                                           const std::vector<std::string>* seulsPaiements = nullptr);
    // The session a server machine answered for this machine's cashier.
    void retenirSession(std::optional<SessionCaisse> session);

    // Needs "caisse_fermer" from a logged-in user and closes the session
    // named by sessionId, else the open session of the cashier named, never
    // any open session. Refused when that session is closed already or is
    // another cashier's ("Cette caisse n'est pas la vôtre", an administrator
    // excepted), and when the count or the deposit is no amount, negative, or
    // the deposit above the count. A deposit names an existing treasury
    // account or is refused before anything is stored.
    SessionCaisse fermerCaisse(const std::string& caissierId, const std::optional<std::string>& compteVersementId,
                               const std::string& fermeParId, const std::string& fermeParNom,
                               std::optional<double> montantReportANouveau, double fondCaisseFinal,
                               std::optional<double> montantVerse = std::nullopt,
                               const std::optional<std::string>& noteFermeture = std::nullopt,
                               const std::optional<std::string>& sessionId = std::nullopt);
    // The stored part of a closing, in one write and without the notice: the
    // session, then the entry, the closing operation and the deposit (its two
    // legs together), each of those three kept or dropped alone.
    SessionCaisse appliquerFermeture(const std::string& caissierId,
                                     const std::optional<std::string>& compteVersementId,
                                     const std::string& fermeParId, const std::string& fermeParNom,
                                     std::optional<double> montantReportANouveau, double fondCaisseFinal,
                                     std::optional<double> montantVerse,
                                     const std::optional<std::string>& noteFermeture,
                                     const std::optional<std::string>& sessionId = std::nullopt);

    // Takes a sale, as it was before its cancellation, out of the session it
    // was sold in (closed or not); totals never go below 0. Nothing without one.
    // Takings kept (a client not paid back holds them as credit) stay in the
    // drawer's totals: only the sale leaves the session's count and total.
    void annulerVente(const Vente& vente, bool encaissementsRendus = true);

    // Opened between debut and fin (now without fin); all without debut. Newest first.
    std::vector<SessionCaisse> getHistorique(const std::optional<DateTime>& debut = std::nullopt,
                                             const std::optional<DateTime>& fin = std::nullopt);

    // Every payment by its type's total, except the payer organisation's
    // share (named exactly "Tiers payant") and credit; mobile money with cards.
    static TotauxPaiementsSession calculerTotauxPaiements(const Vente& vente);

private:
    // Runs f in one write transaction on the server machine; as is on a client.
    void dansUneEcriture(const std::function<void()>& f);
    // A treasury step of the session's opening or closing, in a savepoint of
    // its own: one that fails goes back alone, the session stands, and the
    // step is kept to be made again and told to the administrators.
    void etapeGardee(const char* nature, const SessionCaisse& session, const std::function<void()>& f);
    // The opening's float brought into (or taken out of) the drawer beyond
    // what the last closing left there, once per session.
    void stockerFond(const SessionCaisse& session, double dejaEnCaisse);
    // The closing's moves, each once per session (a move already stored is
    // not made again) and each kept alone: the counted cash into the cash
    // account, the deposit's two legs together, the other modes' takings to
    // their accounts.
    void stockerClotureEspeces(const SessionCaisse& session);
    void stockerVersement(const SessionCaisse& session);
    void stockerAutresModes(const SessionCaisse& session);
    // Made again from the stored session, for a kept step.
    void refaireEtape(const char* nature, const std::string& sessionId);
    // Whether the session already has an operation of that label.
    bool operationDeLaSession(const SessionCaisse& session, const std::string& libelle);
    // A client machine's recording, run by the server once for its key; the
    // session it answers becomes the cached one.
    void enregistrerSurServeur(const char* operation, const Json& args);
    // A client machine's opening or closing, run by the server once for its
    // key; met again with other figures, the session made then gets its
    // notice before the refusal goes on.
    SessionCaisse sessionSurServeur(const char* operation, const Json& args,
                                    const std::function<void(const SessionCaisse&)>& noticeDeLaSession);
    std::optional<SessionCaisse> trouverSessionPourVente(const Vente& vente);
    std::optional<SessionCaisse> sessionParId(const std::string& id);
    // Refused unless the acting user is the session's cashier or an administrator.
    void exigerSessionDeLActeur(const SessionCaisse& session);
    // Reads the stored sale and counts it (or its payments named) in the
    // cashier's open session, in one write.
    void compterVenteStockee(const std::string& venteId, const std::optional<std::string>& caissierId,
                             const std::vector<std::string>* seulsPaiements);
    std::optional<tresorerie::CompteTresorerie> compteCaisse();
    // The active cash account; the first one, made now, where the shop has none at all.
    std::optional<tresorerie::CompteTresorerie> compteCaisseOuPremier();
    std::optional<tresorerie::CompteTresorerie> compteVersement(const std::string& id);
    // The cash of the session's drawer that already reached a cash account
    // before the closing (the cashier's cash settlements of the session).
    double dejaEnTresorerie(const SessionCaisse& session, const DateTime& fin);
    // What the last closing left in the drawer, unless a session has been
    // opened since; for a session, what the closing before it left at its opening.
    double reportDisponible(const SessionCaisse* pour = nullptr);
    void stockerOperation(const tresorerie::CompteTresorerie& compte, tresorerie::TypeOperation type, double montant,
                          const std::string& libelle, const SessionCaisse& session, const DateTime& date,
                          const std::string& parId, const std::string& parNom, bool avecEcriture = false);
    // One operation per mode of what is no cash in t, on the account of its
    // kind, labelled avant + the mode + apres + " POS — " + the session's reference.
    void deplacerAutresModes(const SessionCaisse& session, const TotauxPaiementsSession& t,
                             tresorerie::TypeOperation type, const std::string& avant, const std::string& apres,
                             const DateTime& date, const std::string& parId, const std::string& parNom);

    // Of t's card, mobile-money, cheque and transfer takings, what the
    // session's closing moved to their accounts and no refund took back yet.
    TotauxPaiementsSession dejaDeplaceParLaCloture(const SessionCaisse& session, const TotauxPaiementsSession& t);
    // Cash of a closed session's sale handed back: out of the drawer open now
    // (or what the last closing left) and out of the cash account, once.
    void rendreEspecesApresCloture(const SessionCaisse& vendue, double montant, const Vente& vente,
                                   const std::string& parId, const std::string& parNom);

    IsarDatabaseService& db_;
    tresorerie::TresorerieService& tresorerie_;
    comptabilite::ComptabiliteService& comptabilite_;
    CaisseNotices& notices_;
    ActingUser acteur_;
    // The counter records a sale from its checkout worker while the screens
    // read the session on the main thread: the cached copy is guarded.
    mutable std::mutex cacheMutex_;
    std::optional<SessionCaisse> cache_;
};

}  // namespace tavrin::ventes
