#include "features/ventes/services/caisse_service.h"

#include <unordered_set>
#include "features/ventes/services/ventes_lan_operations.h"

#include "features/users/services/user_service.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/currency/montant.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "platform/json.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/models/type_paiement.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/especes_du_tiroir.h"
#include "features/ventes/services/especes_rendues.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

// The sessions are stamped with the application's clock, as the sales they
// hold are; read back from the store as the other records are.
static DateTime maintenantCaisse() { return MongoSyncService::now().toLocal(); }

namespace {

constexpr double kTolerance = 0.01;
constexpr std::string_view kLibelleVersement = comptabilite::kLibelleVersementCaisse;

// The category a cash session's treasury operation is stored under, which
// names its entry's counterpart.
tresorerie::CategorieOperation caisseCategorieOperation(const std::string& libelle, tresorerie::TypeOperation type) {
    // A closing's deposit moves the takings from the drawer to another of the
    // shop's accounts: its two legs are an internal transfer.
    return libelle.starts_with(kLibelleVersement)      ? tresorerie::CategorieOperation::virement
           : type == tresorerie::TypeOperation::entree ? tresorerie::CategorieOperation::autreEntree
                                                       : tresorerie::CategorieOperation::autreSortie;
}

bool nul(double v) { return std::abs(v) <= kTolerance; }

// A float, a counted cash or a deposit is an amount of money in a drawer:
// finite and never below zero.
void exigerMontant(double montant) {
    if (!std::isfinite(montant) || montant < 0) throw VenteRefusee("Montant invalide");
}

double netVente(const Vente& v) { return v.sousTotal() - v.remiseMontant(); }

}  // namespace

CaisseService& CaisseService::instance() {
    auto& db = IsarDatabaseService::instance();
    static CaisseNotices notices(db, MessagingService::instance());
    // The acting user is whoever is signed in on this machine.
    static CaisseService service(db, tresorerie::TresorerieService::instance(),
                                 comptabilite::ComptabiliteService::instance(), notices,
                                 [] { return users::UserService::instance().signedInUser(); });
    return service;
}

TotauxPaiementsSession CaisseService::calculerTotauxPaiements(const Vente& vente) {
    TotauxPaiementsSession t;
    for (const Paiement& p : vente.paiements) {
        // The payer organisation's share is no takings of the drawer.
        if (p.nomMode && *p.nomMode == kTiersPayant) continue;
        switch (p.type) {
            case TypePaiement::especes: t.especes += p.montant; break;
            case TypePaiement::cb: t.cb += p.montant; break;
            case TypePaiement::mobileMoney:
                t.cb += p.montant;
                t.mobileMoney += p.montant;
                break;
            case TypePaiement::cheque: t.cheques += p.montant; break;
            case TypePaiement::virement: t.virements += p.montant; break;
            case TypePaiement::avoir: t.avoirs += p.montant; break;
            case TypePaiement::credit: break;
        }
    }
    return t;
}

void CaisseService::enregistrerSurServeur(const char* operation, const Json& args) {
    const Json r = venteSurServeur(db_, operation, args);
    const Json* session = json::find(r, "session");
    std::lock_guard lock(cacheMutex_);
    cache_ = session && session->is_object() ? std::optional(SessionCaisse::fromJson(*session)) : std::nullopt;
}

void CaisseService::dansUneEcriture(const std::function<void()>& f) {
    if (db_.hasDatabase())
        db_.runBatchedSyncEvents(f);
    else
        f();
}

CaisseService::CaisseService(IsarDatabaseService& db, tresorerie::TresorerieService& tresorerie,
                             comptabilite::ComptabiliteService& comptabilite, CaisseNotices& notices,
                             ActingUser acteur)
    : db_(db), tresorerie_(tresorerie), comptabilite_(comptabilite), notices_(notices), acteur_(std::move(acteur)) {
    for (const char* nature : kNaturesGardees)
        comptabilite_.ajouterReposteur(nature, this, [this, nature](const std::string& id) { refaireEtape(nature, id); });
}

CaisseService::~CaisseService() {
    for (const char* nature : kNaturesGardees) comptabilite_.retirerReposteur(nature, this);
}

void CaisseService::etapeGardee(const char* nature, const SessionCaisse& s, const std::function<void()>& f) {
    const std::string_view n(nature);
    const char* quoi = n == kNatureFondCaisse        ? "le fond de caisse de "
                       : n == kNatureVersementCaisse ? "le versement de la clôture "
                       : n == kNatureModesCaisse     ? "les encaissements hors espèces de la clôture "
                                                     : "les espèces de la clôture ";
    comptabilite_.posterOuGarder(nature, s.id, quoi + s.reference, f);
}

bool CaisseService::operationDeLaSession(const SessionCaisse& s, const std::string& libelle) {
    for (const auto& o : db_.getOperationsTresorerieByDateRange(s.dateOuverture, maintenantCaisse()))
        if (o.reference == std::optional(s.reference) && o.libelle.starts_with(libelle)) return true;
    return false;
}

void CaisseService::stockerFond(const SessionCaisse& s, double dejaEnCaisse) {
    // The cash account follows the drawer: a float taken from what the last
    // closing left there is already in its balance, so only the difference
    // moves. That difference is cash brought into the drawer from outside
    // (or taken out of it): no sale's entry holds it, so the operation
    // posts its own, and the books' cash follows the account.
    const double ecart = s.fondCaisseInitial - dejaEnCaisse;
    if (nul(ecart) || operationDeLaSession(s, std::string(comptabilite::kLibelleOuvertureCaisse))) return;
    // A shop's first float may come before any treasury account: the drawer's
    // account is made then, as the closing makes it, so the float is booked.
    // A cash account the owner set inactive is waited for, never replaced.
    const auto caisse = compteCaisseOuPremier();
    if (!caisse) throw std::runtime_error("Aucun compte de caisse actif pour le fond de caisse");
    stockerOperation(*caisse, ecart > 0 ? tresorerie::TypeOperation::entree : tresorerie::TypeOperation::sortie,
                     std::abs(ecart), std::string(comptabilite::kLibelleOuvertureCaisse), s, s.dateOuverture,
                     s.caissierId, s.caissierNom, true);
}

namespace {

struct ActeurCloture {
    DateTime date;
    std::string id, nom;
};

ActeurCloture acteurCloture(const SessionCaisse& s) {
    return {s.dateFermeture.value_or(maintenantCaisse()), s.fermeParId.value_or(s.caissierId),
            s.fermeParNom.value_or(s.caissierNom)};
}

}  // namespace

void CaisseService::stockerClotureEspeces(const SessionCaisse& s) {
    const auto [date, parId, parNom] = acteurCloture(s);
    const double mouvement = s.fondCaisseFinal.value_or(0) - s.fondCaisseInitial - dejaEnTresorerie(s, date);
    if (nul(mouvement) || operationDeLaSession(s, std::string(comptabilite::kLibelleClotureCaisse))) return;
    const auto caisse = compteCaisseOuPremier();
    if (!caisse) throw std::runtime_error("Aucun compte de caisse actif pour la clôture");
    stockerOperation(*caisse, mouvement >= 0 ? tresorerie::TypeOperation::entree : tresorerie::TypeOperation::sortie,
                     std::abs(mouvement), std::string(comptabilite::kLibelleClotureCaisse), s, date, parId, parNom);
}

void CaisseService::stockerVersement(const SessionCaisse& s) {
    const auto [date, parId, parNom] = acteurCloture(s);
    // The deposit's two legs stand or fall together: never out of the
    // drawer without being in the account.
    if (!s.montantVerse || !(*s.montantVerse > 0) || !s.compteVersementId || s.compteVersementId->empty() ||
        operationDeLaSession(s, std::string(kLibelleVersement)))
        return;
    const auto destination = compteVersement(*s.compteVersementId);
    if (!destination) throw std::runtime_error("Compte de versement introuvable");
    if (const auto caisse = compteCaisse())
        stockerOperation(*caisse, tresorerie::TypeOperation::sortie, *s.montantVerse, std::string(kLibelleVersement),
                         s, date, parId, parNom);
    stockerOperation(*destination, tresorerie::TypeOperation::entree, *s.montantVerse, std::string(kLibelleVersement),
                     s, date, parId, parNom);
    tresorerie_.recalculerSoldeCompte(destination->id);
}

void CaisseService::stockerAutresModes(const SessionCaisse& s) {
    const auto [date, parId, parNom] = acteurCloture(s);
    // Money that is no cash never sits in the drawer: it reaches its own
    // account at the closing, as the counted cash does. The sales' entries
    // already debited each mode's chart account.
    const TotauxPaiementsSession t{
        .cb = s.totalCB, .mobileMoney = s.totalMobileMoney, .cheques = s.totalCheques, .virements = s.totalVirements};
    // Each mode's takings once: a mode already moved is not moved again.
    const TotauxPaiementsSession deja = dejaDeplaceParLaCloture(s, t);
    deplacerAutresModes(s,
                        {.cb = t.cb - deja.cb,
                         .mobileMoney = t.mobileMoney - deja.mobileMoney,
                         .cheques = t.cheques - deja.cheques,
                         .virements = t.virements - deja.virements},
                        tresorerie::TypeOperation::entree, "Encaissement ", "", date, parId, parNom);
}

void CaisseService::refaireEtape(const char* nature, const std::string& sessionId) {
    const auto s = sessionParId(sessionId);
    if (!s) return;
    const std::string_view n(nature);
    if (n == kNatureFondCaisse) return stockerFond(*s, reportDisponible(&*s));
    if (s->statut != StatutCaisse::fermee) return;
    if (n == kNatureClotureCaisse) stockerClotureEspeces(*s);
    if (n == kNatureVersementCaisse) stockerVersement(*s);
    if (n == kNatureModesCaisse) stockerAutresModes(*s);
}

std::optional<SessionCaisse> CaisseService::getSessionActuelle(const std::optional<std::string>& caissierId) {
    {
        std::lock_guard lock(cacheMutex_);
        if (cache_ && cache_->statut == StatutCaisse::ouverte && (!caissierId || cache_->caissierId == *caissierId))
            return cache_;
    }
    auto lue = caissierId ? db_.getSessionCaisseOuverteParCaissier(*caissierId) : db_.getSessionCaisseOuverte();
    {
        std::lock_guard lock(cacheMutex_);
        cache_ = lue;
    }
    return lue;
}

std::optional<tresorerie::CompteTresorerie> CaisseService::compteCaisse() { return compteCaisseActif(tresorerie_); }

std::optional<tresorerie::CompteTresorerie> CaisseService::compteCaisseOuPremier() {
    if (auto c = compteCaisse()) return c;
    if (!tresorerie_.getComptesByType(tresorerie::TypeCompte::caisse).empty()) return std::nullopt;
    return tresorerie_.creerCompteDefaut();
}

std::optional<tresorerie::CompteTresorerie> CaisseService::compteVersement(const std::string& id) {
    if (auto c = tresorerie_.getCompteById(id)) return c;
    for (auto& c : tresorerie_.getComptes())
        if (c.id == id) return c;
    return std::nullopt;
}

double CaisseService::reportDisponible(const SessionCaisse* pour) {
    const auto sessions = db_.getSessionsCaisse();
    // Up to now, or up to that session's opening.
    const DateTime fin = pour ? pour->dateOuverture : maintenantCaisse();
    const auto autre = [&](const SessionCaisse& s) { return !pour || s.id != pour->id; };
    const SessionCaisse* derniere = nullptr;
    for (const auto& s : sessions)
        if (autre(s) && s.statut == StatutCaisse::fermee && s.dateFermeture && !fin.isBefore(*s.dateFermeture) &&
            (!derniere || derniere->dateFermeture->isBefore(*s.dateFermeture)))
            derniere = &s;
    if (!derniere) return 0;
    for (const auto& s : sessions)
        if (autre(s) && !s.dateOuverture.isBefore(*derniere->dateFermeture) && !fin.isBefore(s.dateOuverture))
            return 0;  // already taken by that opening
    // Cash handed back since that closing while no drawer was open came out
    // of what it left.
    double rendu = 0;
    for (const auto& o : db_.getOperationsTresorerieByDateRange(*derniere->dateFermeture, fin))
        if (o.reference == std::optional(derniere->reference) && o.type == tresorerie::TypeOperation::sortie &&
            o.statut == tresorerie::StatutOperation::validee && o.libelle.starts_with(kLibelleRemboursementTardif))
            rendu += o.montant;
    // And so did the cash of cash-ins cancelled since, whose cancellation
    // already took it out of the cash account: the next opening takes no
    // float back from the owner for it.
    rendu += tresorerie::TresorerieService::especesRenduesApresCloture(db_, *derniere->dateFermeture, fin,
                                                                       std::nullopt);
    return std::max(0.0, derniere->montantReportANouveau.value_or(0) - rendu);
}

void CaisseService::stockerOperation(const tresorerie::CompteTresorerie& compte, tresorerie::TypeOperation type,
                                     double montant, const std::string& libelle, const SessionCaisse& session,
                                     const DateTime& date, const std::string& parId, const std::string& parNom,
                                     bool avecEcriture) {
    using namespace tresorerie;
    OperationTresorerie op;
    op.id = IsarDatabaseService::generateId("opt");
    op.numero = tresorerie_.generateNumeroOperation();
    op.type = type;
    op.categorie = caisseCategorieOperation(libelle, type);
    op.compteId = compte.id;
    op.compteNom = compte.nom;
    op.dateOperation = date;
    op.montant = montant;
    op.libelle = libelle + session.reference;
    op.reference = session.reference;
    op.statut = StatutOperation::validee;
    op.estRapprochee = false;
    op.createdBy = parId;
    op.createdByName = parNom;
    op.createdAt = maintenantCaisse();
    op.updatedAt = op.createdAt;
    tresorerie_.addOperation(op, {.sansEcriture = !avecEcriture});
}

SessionCaisse CaisseService::sessionSurServeur(const char* operation, const Json& args,
                                               const std::function<void(const SessionCaisse&)>& noticeDeLaSession) {
    try {
        return SessionCaisse::fromJson(venteSurServeur(db_, operation, args).at("session"));
    } catch (const LanOperationAppliedOtherwise& e) {
        // Made with the first press's figures, whose answer never came back:
        // the administrators still hear of it once, and the cashier hears
        // that the correction was not applied.
        {
            std::lock_guard lock(cacheMutex_);
            cache_.reset();
        }
        if (const Json* session = json::find(e.firstResult(), "session"); session && session->is_object())
            noticeDeLaSession(SessionCaisse::fromJson(*session));
        throw;
    }
}

SessionCaisse CaisseService::ouvrirCaisse(const std::string& caissierId, const std::string& caissierNom,
                                          double fondCaisse) {
    exigerDroitPos(acteur_, "caisse_ouvrir");
    // A client machine has the server open it, once for the action's key: a
    // press after a lost answer meets the session it opened, not a refusal.
    const SessionCaisse s =
        db_.hasDatabase()
            ? appliquerOuverture(caissierId, caissierNom, fondCaisse)
            : sessionSurServeur(kOpCaisseOuvrir,
                                Json{{"caissierId", caissierId}, {"caissierNom", caissierNom}, {"fondCaisse", fondCaisse}},
                                [this](const SessionCaisse& faite) { notices_.notifierAdminsOuvertureEnArrierePlan(faite); });
    {
        std::lock_guard lock(cacheMutex_);
        cache_ = s;
    }
    notices_.notifierAdminsOuvertureEnArrierePlan(s);
    return s;
}

SessionCaisse CaisseService::appliquerOuverture(const std::string& caissierId, const std::string& caissierNom,
                                                double fondCaisse) {
    exigerDroitPos(acteur_, "caisse_ouvrir");
    exigerMontant(fondCaisse);
    SessionCaisse s;
    // The check, the number, the new row and the float's operation in one
    // transaction: a refusal gives the number back, and no second session
    // slips in between.
    dansUneEcriture([&] {
        if (auto ouverte = db_.getSessionCaisseOuverteParCaissier(caissierId))
            throw VenteRefusee("Vous avez déjà une session de caisse ouverte (" + ouverte->reference + ")");
        // Read before the new session exists, which would count as an opening after the last closing.
        // A read that fails refuses the opening: taken as nothing, the float
        // would book again what the last closing left in the drawer.
        const double dejaEnCaisse = reportDisponible();
        s.reference = db_.generateSessionCaisseReference(caissierNom);
        s.id = IsarDatabaseService::generateId("POS");
        s.dateOuverture = maintenantCaisse();
        s.fondCaisseInitial = fondCaisse;
        s.caissierId = caissierId;
        s.caissierNom = caissierNom;
        s.statut = StatutCaisse::ouverte;
        db_.addSessionCaisse(s);

        // The session stays open without its float's operation when that
        // cannot be stored: kept, told and made again.
        if (!nul(fondCaisse - dejaEnCaisse)) etapeGardee(kNatureFondCaisse, s, [&] { stockerFond(s, dejaEnCaisse); });
    });
    return s;
}

namespace {

bool caisseVenteValidee(StatutVente s) {
    return s == StatutVente::payee || s == StatutVente::validee || s == StatutVente::enAttenteDestockage;
}

// A sale counted by no session yet belongs to the session of the cashier
// who made or validated it, open when it was made (the rule the cash
// screens list a session's sales by).
bool caisseVenteDeLaSession(const Vente& v, const SessionCaisse& s) {
    const bool caissier = v.validatedBy == std::optional(s.caissierId) || v.createdBy == s.caissierId;
    return caissier && !v.date.isBefore(s.dateOuverture);
}

// Adds to the session what of the sale it does not hold yet and marks it on
// the sale; whether anything moved.
// A session's total takes an amount as amounts add: exactly, to the
// hundredth, however many sales it counts.
void caisseAjouterMontant(double& total, double montant) {
    total = (Montant::lu(total) + Montant::lu(montant)).valeur();
}

bool caisseAjouterALaSession(SessionCaisse& s, Vente& v, const std::vector<std::string>* seulsPaiements) {
    bool change = false;
    if (!seulsPaiements && !v.sessionCaisseId) {
        caisseAjouterMontant(s.totalVentesTTC, netVente(v));
        s.nombreVentes += 1;
        v.sessionCaisseId = s.id;
        change = true;
    }
    Vente aCompter;
    for (auto& p : v.paiements) {
        if (p.sessionCaisseId) continue;
        if (seulsPaiements && std::find(seulsPaiements->begin(), seulsPaiements->end(), p.id) == seulsPaiements->end())
            continue;
        if (!(p.montant >= 0)) throw VenteRefusee("Montant de paiement invalide");
        p.sessionCaisseId = s.id;
        aCompter.paiements.push_back(p);
        change = true;
    }
    const TotauxPaiementsSession t = CaisseService::calculerTotauxPaiements(aCompter);
    caisseAjouterMontant(s.totalEspeces, t.especes);
    caisseAjouterMontant(s.totalCB, t.cb);
    caisseAjouterMontant(s.totalMobileMoney, t.mobileMoney);
    caisseAjouterMontant(s.totalCheques, t.cheques);
    caisseAjouterMontant(s.totalVirements, t.virements);
    caisseAjouterMontant(s.totalAvoirs, t.avoirs);
    return change;
}

// Whether the sale's own entry is in the books: a reversal of it is not.
bool caisseVenteComptabilisee(IsarDatabaseService& db, const std::string& venteId) {
    // Only the sale's own entries, read by its id: never the whole journal.
    const auto ecritures =
        db.isar().collection<EcritureIsar>().query().where(store::Filter::equalTo("venteId", venteId)).findAll();
    return std::any_of(ecritures.begin(), ecritures.end(), [](const EcritureIsar& e) {
        return e.journalCode == "VT" && !e.businessId.ends_with("_annulation");
    });
}

}  // namespace

std::optional<SessionCaisse> CaisseService::compterDansSessionOuverte(Vente& vente, const std::string& caissierId,
                                                                      const std::vector<std::string>* seulsPaiements) {
    auto s = db_.getSessionCaisseOuverteParCaissier(caissierId);
    if (!s) return std::nullopt;
    if (caisseAjouterALaSession(*s, vente, seulsPaiements)) {
        s->updatedAt = maintenantCaisse();
        db_.updateSessionCaisse(*s);
    }
    retenirSession(s);
    return s;
}

void CaisseService::retenirSession(std::optional<SessionCaisse> session) {
    std::lock_guard lock(cacheMutex_);
    cache_ = std::move(session);
}

void CaisseService::compterVenteStockee(const std::string& venteId, const std::optional<std::string>& caissierId,
                                        const std::vector<std::string>* seulsPaiements) {
    std::optional<SessionCaisse> ecrite;
    dansUneEcriture([&] {
        auto stockee = db_.getVenteById(venteId);
        if (!stockee) throw VenteRefusee("Vente introuvable : " + venteId);
        if (stockee->statut == StatutVente::annulee) throw VenteRefusee(kVenteAnnulee);
        if (!caisseVenteValidee(stockee->statut)) throw VenteRefusee("Cette vente n'est pas validée.");
        // The cashier's open session as stored now (read through its index):
        // the cached copy may predate a cancellation, a closing or a new opening made elsewhere.
        auto s = caissierId ? db_.getSessionCaisseOuverteParCaissier(*caissierId) : db_.getSessionCaisseOuverte();
        if (!s) throw VenteRefusee("Aucune caisse ouverte");
        if (seulsPaiements) {
            for (const auto& id : *seulsPaiements)
                if (std::none_of(stockee->paiements.begin(), stockee->paiements.end(),
                                 [&](const Paiement& p) { return p.id == id; }))
                    throw VenteRefusee("Paiement inconnu de la vente " + stockee->reference);
            // The rest of a sale enters the drawer of the cashier who sold it
            // (in this session or an earlier one of theirs), never another
            // cashier's drawer, which never received that money.
            const auto comptee = stockee->sessionCaisseId ? sessionParId(*stockee->sessionCaisseId) : std::nullopt;
            const bool duCaissier = comptee ? comptee->caissierId == s->caissierId
                                            : !stockee->sessionCaisseId && caisseVenteDeLaSession(*stockee, *s);
            if (!duCaissier)
                throw VenteRefusee("La vente " + stockee->reference + " n'appartient pas à cette session de caisse.");
        } else if (stockee->sessionCaisseId ? *stockee->sessionCaisseId != s->id : !caisseVenteDeLaSession(*stockee, *s)) {
            throw VenteRefusee("La vente " + stockee->reference + " n'appartient pas à cette session de caisse.");
        }
        const bool venteEntiere = !seulsPaiements && !stockee->sessionCaisseId;
        if (caisseAjouterALaSession(*s, *stockee, seulsPaiements)) {
            s->updatedAt = maintenantCaisse();
            db_.updateSessionCaisse(*s);
            db_.updateVente(*stockee);
            // The takings enter the drawer with the entry that books them: a
            // sale stored without its entry is posted in this same
            // transaction (kept and told when that fails, as at a validation).
            if (venteEntiere && !caisseVenteComptabilisee(db_, stockee->id))
                comptabilite_.posterOuGarder("vente", stockee->id, "la vente " + stockee->reference, [&] {
                    comptabilite_.initialize();
                    comptabilite_.genererEcritureVente(*stockee);
                });
        }
        ecrite = std::move(s);
    });
    retenirSession(std::move(ecrite));
}

void CaisseService::enregistrerVente(const Vente& vente, const std::optional<std::string>& caissierId) {
    const auto courante = getSessionActuelle(caissierId);
    if (!courante || courante->statut != StatutCaisse::ouverte) throw VenteRefusee("Aucune caisse ouverte");
    if (!db_.hasDatabase()) {
        enregistrerSurServeur(kOpCaisseEnregistrerVente,
                              Json{{"vente", vente.toJson()}, {"caissierId", courante->caissierId}});
        return;
    }
    compterVenteStockee(vente.id, courante->caissierId, nullptr);
}

void CaisseService::enregistrerPaiementsAjoutes(const Vente& vente, const std::vector<Paiement>& ajoutes,
                                                const std::optional<std::string>& caissierId) {
    for (const auto& p : ajoutes)
        if (!(p.montant >= 0)) throw VenteRefusee("Montant de paiement invalide");
    const auto courante = getSessionActuelle(caissierId);
    if (!courante || courante->statut != StatutCaisse::ouverte) throw VenteRefusee("Aucune caisse ouverte");
    if (ajoutes.empty()) return;
    if (!db_.hasDatabase()) {
        Json liste = Json::array();
        for (const auto& p : ajoutes) liste.push_back(p.toJson());
        enregistrerSurServeur(kOpCaissePaiementsAjoutes, Json{{"vente", vente.toJson()},
                                                               {"ajoutes", std::move(liste)},
                                                               {"caissierId", courante->caissierId}});
        return;
    }
    std::vector<std::string> ids;
    for (const auto& p : ajoutes) ids.push_back(p.id);
    compterVenteStockee(vente.id, courante->caissierId, &ids);
}

SessionCaisse CaisseService::fermerCaisse(const std::string& caissierId,
                                          const std::optional<std::string>& compteVersementId,
                                          const std::string& fermeParId, const std::string& fermeParNom,
                                          std::optional<double> montantReportANouveau, double fondCaisseFinal,
                                          std::optional<double> montantVerse,
                                          const std::optional<std::string>& noteFermeture,
                                          const std::optional<std::string>& sessionId) {
    exigerDroitPos(acteur_, "caisse_fermer");
    if (caissierId.empty() && !sessionId) throw VenteRefusee("Aucune caisse ouverte à fermer");
    SessionCaisse s;
    if (db_.hasDatabase()) {
        s = appliquerFermeture(caissierId, compteVersementId, fermeParId, fermeParNom, montantReportANouveau,
                               fondCaisseFinal, montantVerse, noteFermeture, sessionId);
    } else {
        // The server closes it, once for the action's key: a press after a
        // lost answer meets the closing made, and the notice below goes once.
        // The session goes by its id: the server puts the caller in the
        // cashier's place, which would close the caller's own session.
        const auto opt = [](const auto& v) { return v ? Json(*v) : Json(); };
        s = sessionSurServeur(kOpCaisseFermer,
                              Json{{"sessionId", opt(sessionId)},
                                   {"caissierId", caissierId},
                                   {"compteVersementId", opt(compteVersementId)},
                                   {"fermeParId", fermeParId},
                                   {"fermeParNom", fermeParNom},
                                   {"montantReportANouveau", opt(montantReportANouveau)},
                                   {"fondCaisseFinal", fondCaisseFinal},
                                   {"montantVerse", opt(montantVerse)},
                                   {"noteFermeture", opt(noteFermeture)}},
                              [this](const SessionCaisse& faite) { notices_.notifierAdminsFermetureEnArrierePlan(faite); });
    }
    {
        std::lock_guard lock(cacheMutex_);
        cache_.reset();
    }
    notices_.notifierAdminsFermetureEnArrierePlan(s);
    return s;
}

SessionCaisse CaisseService::appliquerFermeture(const std::string& caissierId,
                                                const std::optional<std::string>& compteVersementId,
                                                const std::string& fermeParId, const std::string& fermeParNom,
                                                std::optional<double> montantReportANouveau, double fondCaisseFinal,
                                                std::optional<double> montantVerse,
                                                const std::optional<std::string>& noteFermeture,
                                                const std::optional<std::string>& sessionId) {
    exigerDroitPos(acteur_, "caisse_fermer");
    if (caissierId.empty() && !sessionId) throw VenteRefusee("Aucune caisse ouverte à fermer");
    // What the drawer held, what leaves it for the bank and what stays in it
    // for the next opening: each within the count, or the cash account
    // would follow a drawer that never was.
    exigerMontant(fondCaisseFinal);
    for (const auto& part : {montantVerse, montantReportANouveau}) {
        if (!part) continue;
        exigerMontant(*part);
        if (*part > fondCaisseFinal + kTolerance) throw VenteRefusee("Ne peut pas dépasser le montant compté");
    }
    if (montantVerse && montantReportANouveau && *montantVerse + *montantReportANouveau > fondCaisseFinal + kTolerance)
        throw VenteRefusee("Ne peut pas dépasser le montant compté");
    const bool versement = montantVerse && *montantVerse > 0 && compteVersementId && !compteVersementId->empty();
    // Refused before the session closes; the deposit's step reads the account again.
    if (versement && !compteVersement(*compteVersementId)) throw VenteRefusee("Compte de versement introuvable");

    const DateTime now = maintenantCaisse();
    SessionCaisse s;
    dansUneEcriture([&] {
        // The session as stored now, read in the closing's own write: a
        // closing made meanwhile elsewhere is not made again.
        auto stockee = sessionId ? sessionParId(*sessionId) : db_.getSessionCaisseOuverteParCaissier(caissierId);
        if (!stockee) throw VenteRefusee("Aucune caisse ouverte à fermer");
        if (stockee->statut != StatutCaisse::ouverte) throw VenteRefusee("Cette caisse est déjà clôturée");
        exigerSessionDeLActeur(*stockee);
        s = std::move(*stockee);
        s.dateFermeture = now;
        s.fondCaisseFinal = fondCaisseFinal;
        s.ecartCaisse = fondCaisseFinal - (s.totalEspeces + s.fondCaisseInitial);
        s.noteFermeture = noteFermeture;
        s.fermeParId = fermeParId;
        s.fermeParNom = fermeParNom;
        s.compteVersementId = compteVersementId;
        s.montantVerse = montantVerse;
        s.montantReportANouveau = montantReportANouveau;
        s.statut = StatutCaisse::fermee;
        s.updatedAt = now;
        db_.updateSessionCaisse(s);

        // The session is closed whatever follows; each step below is kept
        // and told when it fails, and made again from the session as stored.
        comptabilite_.posterOuGarder("fermeture", s.id, "la clôture de caisse " + s.reference,
                                     [&] { comptabilite_.genererEcritureFermetureCaisse(s); });
        etapeGardee(kNatureClotureCaisse, s, [&] { stockerClotureEspeces(s); });
        etapeGardee(kNatureVersementCaisse, s, [&] { stockerVersement(s); });
        etapeGardee(kNatureModesCaisse, s, [&] { stockerAutresModes(s); });
    });
    return s;
}

double CaisseService::dejaEnTresorerie(const SessionCaisse& s, const DateTime& fin) {
    // Cash taken or paid out while the till was open reached a cash account
    // at once, whichever of the shop's cash accounts it was: the closing
    // moves only the rest. A read that fails raises: taken as none, the
    // closing would move again the cash-ins already in the cash account.
    std::vector<std::string> caisses;
    const auto operations = tresorerie::TresorerieService::operationsDesCaisses(db_, caisses);
    return especesDeLaSessionDejaEnTresorerie(s, operations, db_.getSessionsCaisse(), caisses, fin);
}

std::optional<SessionCaisse> CaisseService::sessionParId(const std::string& id) {
    for (auto& s : db_.getSessionsCaisse())
        if (s.id == id) return std::move(s);
    return std::nullopt;
}

void CaisseService::exigerSessionDeLActeur(const SessionCaisse& session) {
    const auto user = acteur_ ? acteur_() : std::nullopt;
    if (!user || (!user->isAdmin && user->id != session.caissierId))
        throw VenteRefusee("Cette caisse n'est pas la vôtre");
}

void CaisseService::deplacerAutresModes(const SessionCaisse& s, const TotauxPaiementsSession& t,
                                        tresorerie::TypeOperation type, const std::string& avant,
                                        const std::string& apres, const DateTime& date, const std::string& parId,
                                        const std::string& parNom) {
    const std::pair<TypePaiement, double> modes[] = {{TypePaiement::cb, t.cb - t.mobileMoney},
                                                     {TypePaiement::mobileMoney, t.mobileMoney},
                                                     {TypePaiement::cheque, t.cheques},
                                                     {TypePaiement::virement, t.virements}};
    for (const auto& [mode, montant] : modes) {
        // A total an earlier version's row lacked reads as zero; a NaN
        // moves nothing either.
        if (!(montant > kTolerance)) continue;
        stockerOperation(tresorerie_.compteDuModeOuCree(mode), type, montant,
                         avant + std::string(typePaiementLabel(mode)) + apres + " POS — ", s, date, parId, parNom);
    }
}

TotauxPaiementsSession CaisseService::dejaDeplaceParLaCloture(const SessionCaisse& s, const TotauxPaiementsSession& t) {
    // What the session's closing moved to each mode's account, less what
    // earlier refunds took back out of it; a session whose closing never
    // moved its takings (closed by an earlier version, or whose step failed)
    // left them in no treasury account, and none gives them back.
    const auto deplace = [&](TypePaiement mode) {
        const std::string label(typePaiementLabel(mode));
        const std::string entree = "Encaissement " + label + " POS — " + s.reference;
        const std::string sortie = "Remboursement " + label + " ";
        double net = 0;
        for (const auto& o : db_.getOperationsTresorerieByDateRange(s.dateOuverture, maintenantCaisse())) {
            if (o.reference != std::optional(s.reference) || o.statut != tresorerie::StatutOperation::validee) continue;
            if (o.type == tresorerie::TypeOperation::entree && o.libelle == entree) net += o.montant;
            if (o.type == tresorerie::TypeOperation::sortie && o.libelle.starts_with(sortie)) net -= o.montant;
        }
        return std::max(0.0, net);
    };
    TotauxPaiementsSession out;
    out.mobileMoney = std::min(t.mobileMoney, deplace(TypePaiement::mobileMoney));
    out.cb = out.mobileMoney + std::min(t.cb - t.mobileMoney, deplace(TypePaiement::cb));
    out.cheques = std::min(t.cheques, deplace(TypePaiement::cheque));
    out.virements = std::min(t.virements, deplace(TypePaiement::virement));
    return out;
}

std::optional<SessionCaisse> rendreEspecesApresCloture(IsarDatabaseService& db, tresorerie::TresorerieService& tresorerie,
                                                       const SessionCaisse& vendue, double montant,
                                                       const std::string& venteReference, const std::string& parId,
                                                       const std::string& parNom, const DateTime& now) {
    std::optional<SessionCaisse> tiroir = db.getSessionCaisseOuverteParCaissier(parId);
    if (!tiroir) tiroir = db.getSessionCaisseOuverteParCaissier(vendue.caissierId);
    if (tiroir) {
        tiroir->totalEspeces -= montant;
        tiroir->updatedAt = now;
        db.updateSessionCaisse(*tiroir);
    }
    const auto caisse = compteCaisseActif(tresorerie);
    if (!caisse) return tiroir;
    using namespace tresorerie;
    // Without an open drawer, the cash was in what the last closing (of any
    // cashier) left for the next opening, which then finds that much less.
    SessionCaisse porteur = tiroir ? *tiroir : vendue;
    if (!tiroir)
        for (const auto& c : db.getSessionsCaisse())
            if (c.statut == StatutCaisse::fermee && c.dateFermeture && porteur.dateFermeture &&
                porteur.dateFermeture->isBefore(*c.dateFermeture))
                porteur = c;
    OperationTresorerie op;
    op.id = IsarDatabaseService::generateId("opt");
    op.numero = tresorerie.generateNumeroOperation();
    op.type = TypeOperation::sortie;
    // A settlement given back in cash by the drawer's cashier: the closing
    // of that drawer counts it among what already left (dejaEnTresorerie).
    op.categorie = CategorieOperation::reglementClient;
    op.modeReglement = facturation::ModeReglement::especes;
    op.compteId = caisse->id;
    op.compteNom = caisse->nom;
    op.dateOperation = now;
    op.montant = montant;
    op.libelle = libelleEspecesRenduesDeLaVente(venteReference) + porteur.reference;
    op.reference = porteur.reference;
    op.statut = StatutOperation::validee;
    op.estRapprochee = false;
    op.createdBy = tiroir ? tiroir->caissierId : parId;
    op.createdByName = tiroir ? tiroir->caissierNom : parNom;
    op.createdAt = now;
    op.updatedAt = now;
    tresorerie.addOperation(op, {.sansEcriture = true});
    return tiroir;
}

void CaisseService::rendreEspecesApresCloture(const SessionCaisse& vendue, double montant, const Vente& vente,
                                              const std::string& parId, const std::string& parNom) {
    const auto tiroir = ventes::rendreEspecesApresCloture(db_, tresorerie_, vendue, montant, vente.reference, parId,
                                                          parNom, maintenantCaisse());
    std::lock_guard lock(cacheMutex_);
    if (tiroir && cache_ && cache_->id == tiroir->id) cache_ = tiroir;
}

std::optional<SessionCaisse> CaisseService::trouverSessionPourVente(const Vente& vente) {
    const auto sessions = db_.getSessionsCaisse();
    // The session that counted it; a sale stored before sessions were marked
    // on sales is found by its seller and its time.
    if (vente.sessionCaisseId) {
        for (const auto& s : sessions)
            if (s.id == *vente.sessionCaisseId) return s;
        return std::nullopt;
    }
    const std::string caissier = vente.validatedBy.value_or(vente.createdBy);
    const DateTime now = maintenantCaisse();
    for (const auto& s : sessions) {
        if (s.caissierId != caissier) continue;
        const DateTime fin = s.dateFermeture.value_or(now);
        if (s.dateOuverture <= vente.date && vente.date <= fin) return s;
    }
    return std::nullopt;
}

void CaisseService::annulerVente(const Vente& vente, bool encaissementsRendus) {
    std::vector<SessionCaisse> ecrites;
    dansUneEcriture([&] {
        auto trouvee = trouverSessionPourVente(vente);
        const auto moins = [](double total, double part) {
            return std::max(Montant{}, Montant::lu(total) - Montant::lu(part)).valeur();
        };
        const auto retirer = [&](SessionCaisse& s, const TotauxPaiementsSession& t, bool avecVente) {
            if (avecVente) {
                s.totalVentesTTC = moins(s.totalVentesTTC, netVente(vente));
                s.nombreVentes = std::max<std::int64_t>(0, s.nombreVentes - 1);
            }
            const double especesRendues = std::min(t.especes, s.totalEspeces);
            s.totalEspeces = moins(s.totalEspeces, t.especes);
            s.totalCB = moins(s.totalCB, t.cb);
            s.totalMobileMoney = moins(s.totalMobileMoney, t.mobileMoney);
            s.totalCheques = moins(s.totalCheques, t.cheques);
            s.totalVirements = moins(s.totalVirements, t.virements);
            s.totalAvoirs = moins(s.totalAvoirs, t.avoirs);
            // A closed session's count stays what it was: the cash it counted
            // was in its drawer, and what is handed back now leaves the drawer
            // that pays it (below), never this variance a second time.
            // Its card, mobile-money, cheque and transfer takings went to
            // their accounts at its closing: what is handed back leaves those
            // accounts, as far as the closing moved it there (the sale's
            // mirror entry or the refund's own entry moves the books).
            if (s.statut == StatutCaisse::fermee) {
                const auto user = acteur_ ? acteur_() : std::nullopt;
                const std::string parId = user ? user->id : std::string("system");
                const std::string parNom = user ? user->fullName() : std::string("Système");
                deplacerAutresModes(s, dejaDeplaceParLaCloture(s, t), tresorerie::TypeOperation::sortie,
                                    "Remboursement ", " " + vente.reference, maintenantCaisse(), parId, parNom);
                if (especesRendues > kTolerance) rendreEspecesApresCloture(s, especesRendues, vente, parId, parNom);
            }
            s.updatedAt = maintenantCaisse();
            db_.updateSessionCaisse(s);
            ecrites.push_back(s);
        };
        // The takings leave the drawer that counted them: the rest of an order
        // paid at a later session comes out of that one.
        Vente ici = vente, ailleurs = vente;
        std::erase_if(ici.paiements, [&](const Paiement& p) {
            return p.sessionCaisseId && trouvee && *p.sessionCaisseId != trouvee->id;
        });
        std::erase_if(ailleurs.paiements, [&](const Paiement& p) {
            return !(p.sessionCaisseId && trouvee && *p.sessionCaisseId != trouvee->id);
        });
        const auto totaux = [&](const Vente& v) {
            return encaissementsRendus ? calculerTotauxPaiements(v) : TotauxPaiementsSession{};
        };
        if (trouvee) retirer(*trouvee, totaux(ici), true);
        if (!ailleurs.paiements.empty())
            for (auto s : db_.getSessionsCaisse()) {
                Vente part = ailleurs;
                std::erase_if(part.paiements, [&](const Paiement& p) { return *p.sessionCaisseId != s.id; });
                if (!part.paiements.empty()) retirer(s, totaux(part), false);
            }
    });
    std::lock_guard lock(cacheMutex_);
    for (const auto& e : ecrites)
        if (cache_ && cache_->id == e.id) cache_ = e;
}

std::vector<SessionCaisse> CaisseService::getHistorique(const std::optional<DateTime>& debut,
                                                        const std::optional<DateTime>& fin) {
    if (debut) return db_.getSessionsCaisseByDateRange(*debut, fin.value_or(maintenantCaisse()));
    auto toutes = db_.getSessionsCaisse();
    std::stable_sort(toutes.begin(), toutes.end(), [](const SessionCaisse& a, const SessionCaisse& b) {
        return a.dateOuverture.isAfter(b.dateOuverture);
    });
    return toutes;
}

}  // namespace tavrin::ventes
