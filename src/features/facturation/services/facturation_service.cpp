#include "features/facturation/services/facturation_service.h"
#include "features/facturation/services/mode_reglement_paiement.h"
#include "features/facturation/services/facturation_lan_operations.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/currency/montant.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/repository/data_repository_core.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/facturation/models/taxe.h"
#include "features/facturation/services/reglement_du_compte_client.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/especes_rendues.h"
#include "platform/dispatcher.h"
#include "platform/timed_id.h"

#include "core/database/record_patch.h"

namespace tavrin::facturation {

ValueNotifier<std::int64_t>& FacturationService::facturationChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void FacturationService::bump() {
    Dispatcher::main().post([] {
        auto& n = facturationChangeNotifier();
        n.set(n.value() + 1);
    });
}

namespace {

DateTime maintenant() { return MongoSyncService::now(); }

std::string remplir(std::int64_t n, std::size_t largeur) {
    std::string s = std::to_string(n);
    // The fill only widens: a wider counter is written in full.
    if (s.size() < largeur) s.insert(0, largeur - s.size(), '0');
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string entier(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

// A marker field may hold neither the separator nor a line break.
std::string champMarqueur(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '|' || c == '\n' || c == '\r') c = ' ';
    return trim(out);
}

std::vector<std::string> decouper(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(cur);
    return out;
}

constexpr const char* kMarqueur = "TIERS_PAYANT|";
// The notes of a settlement the counter makes from its sale's payments.
constexpr const char* kNoteReglementVente = "Règlement issu de la vente POS ";

bool estLigneMarqueur(const std::string& ligne) { return ligne.rfind(kMarqueur, 0) == 0; }

std::optional<ModeReglement> modeDepuisPaiement(ventes::TypePaiement t) { return modeReglementDePaiement(t); }

bool plusRecentDabord(const Facture& a, const Facture& b) { return a.dateFacture > b.dateFacture; }

}  // namespace

// --- object -------------------------------------------------------------------------------

FacturationService& FacturationService::instance() {
    static FacturationService service(Options{});
    return service;
}

FacturationService::FacturationService(Options options) : options_(options) {
    // The books it works with (its own, or the application's for the
    // application's service) make its kept invoices again.
    if (options_.compta || !options_.database) {
        compta().ajouterReposteur(kNatureFactureVente, this, [this](const std::string& venteId) {
            facturerVenteGardee(venteId);
        });
        compta().ajouterReposteur(kNatureRemboursementParts, this,
                                  [this](const std::string& cle) { posterPartsRemboursementGardees(cle); });
    }
}

FacturationService::~FacturationService() {
    if (options_.compta || !options_.database)
        for (const char* nature : {kNatureFactureVente, kNatureRemboursementParts})
            compta().retirerReposteur(nature, this);
}

void FacturationService::facturerVenteGardee(const std::string& venteId) {
    const auto vente = db().getVenteById(venteId);
    if (!vente || vente->statut == ventes::StatutVente::annulee) return;
    for (const auto& f : getFacturesByOrigineId(vente->id))
        if (f.numero == vente->reference) return;
    const std::string userId = vente->validatedBy.value_or(vente->createdBy);
    const std::string userName = vente->validatedByName.value_or(vente->createdByName);
    initialize();
    const auto facture = creerFactureDepuisVente(vente->id, userId, userName);
    enregistrerReglementsDepuisVente(userId, userName, facture, *vente);
}

IsarDatabaseService& FacturationService::db() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
comptabilite::ComptabiliteService& FacturationService::compta() const {
    return options_.compta ? *options_.compta : comptabilite::ComptabiliteService::instance();
}
users::UserService& FacturationService::users() const {
    return options_.users ? *options_.users : users::UserService::instance();
}

std::optional<users::User> FacturationService::acteur() const {
    return options_.acteur ? options_.acteur() : users().signedInUser();
}

void FacturationService::exigerDroit(const std::string& feature) const {
    const auto user = acteur();
    if (!user || !(users::UserService::isEffectiveAdmin(*user) || user->hasFeaturePermission(kModuleFacturationDevis, feature)))
        throw std::runtime_error(kPermissionRefusee);
}

void FacturationService::initialize() {
    auto& d = db();
    if (!d.isInitialized()) d.initialize();
    // The server machine stores the defaults in its own database; a client
    // machine stores nothing. Its read of the server's terms is strict, so
    // that a screen starting while the server is away says so rather than
    // showing an empty module.
    if (!d.hasDatabase()) {
        const StrictLanReads strict;
        d.getAllConditionsPaiement();
        return;
    }
    if (d.getAllConditionsPaiement().empty())
        for (const auto& c : ConditionPaiement::conditionsParDefaut()) d.addConditionPaiement(c);
    if (d.getAllTaxes().empty())
        for (const auto& t : Taxe::taxesParDefaut()) d.addTaxe(t);
}

// --- stores and queries -------------------------------------------------------------------

void FacturationService::addFacture(const Facture& f) {
    db().addFacture(f);
    bump();
}

void FacturationService::updateFacture(const Facture& f) {
    db().updateFacture(f);
    bump();
}

Facture FacturationService::modifierFacture(const Facture& base, const Facture& edite, RecordPatchSession& session) {
    const auto ecrit =
        session.appliquer(db(), {session.vers(patch_collections::kFactures, base.id, base.toJson(), edite.toJson())});
    bump();
    return ecrit.empty() || !ecrit.front().is_object() ? edite : Facture::fromJson(ecrit.front());
}

void FacturationService::addReglement(const Reglement& r, bool poster) {
    // The settlement and its entry, or its kept posting, in one write.
    const auto ecrire = [&] {
        db().addReglement(r);
        if (poster) posterReglement(r);
    };
    if (db().hasDatabase())
        db().runBatchedSyncEvents(ecrire);
    else
        ecrire();
    bump();
}

void FacturationService::addReglementTresorerie(const Reglement& r, const tresorerie::CompteTresorerie& compte) {
    db().addReglement(r);
    if (r.statut == StatutReglement::valide) compta().genererEcritureReglement(r, &compte);
    bump();
}

void FacturationService::posterReglement(const Reglement& r) {
    if (r.statut != StatutReglement::valide) return;
    compta().posterOuGarder("reglement", r.id, "le règlement " + r.numero,
                            [&] { compta().genererEcritureReglement(r); });
}

std::vector<Facture> FacturationService::getFactures() { return db().getAllFactures(); }

std::optional<Facture> FacturationService::getFactureById(const std::string& id) { return db().getFactureById(id); }

std::vector<Facture> FacturationService::getFacturesByOrigineId(const std::string& origineId) {
    auto& d = db();
    std::vector<Facture> out;
    if (d.hasDatabase()) {
        // Through the origin index: this runs on every sale validation.
        auto rows = d.isar()
                        .collection<FactureIsar>()
                        .query()
                        .where(store::Filter::equalTo("origineId", origineId))
                        .findAll();
        out.reserve(rows.size());
        for (const auto& row : rows) out.push_back(row.toDomain());
    } else {
        for (auto& f : d.getAllFactures())
            if (f.origineId == origineId) out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), plusRecentDabord);
    return out;
}

std::vector<Facture> FacturationService::getFacturesByClient(const std::string& clientId) {
    auto& d = db();
    std::vector<Facture> out;
    if (d.hasDatabase()) {
        // Through the client index: the client file reads it at each opening.
        auto rows = d.isar()
                        .collection<FactureIsar>()
                        .query()
                        .where(store::Filter::equalTo("clientId", clientId))
                        .findAll();
        out.reserve(rows.size());
        for (const auto& row : rows) out.push_back(row.toDomain());
    } else {
        for (auto& f : d.getAllFactures())
            if (f.clientId == clientId) out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), plusRecentDabord);
    return out;
}

std::vector<Reglement> FacturationService::getReglements() { return db().getAllReglements(); }

std::vector<Avoir> FacturationService::getAvoirs() { return db().getAllAvoirs(); }

namespace {

std::optional<Avoir> avoirStocke(IsarDatabaseService& d, const std::string& id) {
    for (auto& a : d.getAllAvoirs())
        if (a.id == id) return std::move(a);
    return std::nullopt;
}

// What a settlement's allocations paid moves each invoice's paid amount by
// `sens` (1 as the settlement starts paying, -1 as it is cancelled), the
// invoice's status following; drafts and cancelled invoices keep theirs.
void reporterAffectations(IsarDatabaseService& d, const Reglement& r, double sens, const DateTime& now) {
    for (const auto& a : r.affectations) {
        auto f = d.getFactureById(a.factureId);
        if (!f) continue;
        f->montantRegle = std::max(0.0, f->montantRegle + sens * a.montantAffecte);
        if (sens > 0 && std::find(f->reglementIds.begin(), f->reglementIds.end(), r.id) == f->reglementIds.end())
            f->reglementIds.push_back(r.id);
        switch (f->statut) {
            case StatutFacture::nonRemboursee:
            case StatutFacture::remboursee:
            case StatutFacture::partiellementRemboursee:
                f->statut = FacturationService::statutFactureAnnulation(f->montantRegle, f->totalTTC());
                break;
            case StatutFacture::validee:
            case StatutFacture::envoyee:
            case StatutFacture::partiellementPayee:
            case StatutFacture::payee:
                if (f->estPayee())
                    f->statut = StatutFacture::payee;
                else if (f->montantRegle > kSeuilSoldeRegle)
                    f->statut = StatutFacture::partiellementPayee;
                else
                    f->statut = StatutFacture::validee;
                break;
            default: break;
        }
        f->updatedAt = now;
        d.updateFacture(*f);
    }
}

// The money of a settlement validated from its draft lands on the active
// treasury account its mode names, as a payment at the treasury's cash-in
// does, in the caller's write: its operation (named by the settlement, so that
// its cancellation takes it back), the account's balance, the open drawer of
// the one who validates for cash, and its entry on that account, whose
// failure refuses the validation. False, nothing written, when the shop keeps
// no such account.
bool entrerEnTresorerie(IsarDatabaseService& d, comptabilite::ComptabiliteService& compta, const Reglement& r,
                        const std::optional<users::User>& acteur, const DateTime& now) {
    ventes::TypePaiement mode = ventes::TypePaiement::especes;
    switch (r.modeReglement) {
        case ModeReglement::carteBancaire: mode = ventes::TypePaiement::cb; break;
        case ModeReglement::cheque: mode = ventes::TypePaiement::cheque; break;
        case ModeReglement::virement: mode = ventes::TypePaiement::virement; break;
        case ModeReglement::mobileMoney: mode = ventes::TypePaiement::mobileMoney; break;
        default: break;
    }
    tresorerie::TresorerieService tresor(d, compta);
    const auto compte = tresor.compteDuMode(mode);
    if (!compte) return false;
    compta.genererEcritureReglement(r, &*compte);
    const bool entree = r.type == TypeReglement::encaissement;
    const double montant = std::abs(r.montant);
    const tresorerie::OperationTresorerie operation{
        .id = timedId("op", now),
        .numero = tresor.generateNumeroOperation(),
        .type = entree ? tresorerie::TypeOperation::entree : tresorerie::TypeOperation::sortie,
        .categorie = entree || r.montant < 0 ? tresorerie::CategorieOperation::reglementClient
                                             : tresorerie::CategorieOperation::paiementFournisseur,
        .compteId = compte->id,
        .compteNom = compte->nom,
        .dateOperation = now,
        .montant = montant,
        .libelle = std::string(entree ? "Encaissement - " : "Décaissement - ") + r.clientNom + " (" + r.numero + ")",
        .reference = r.reference,
        .modeReglement = r.modeReglement,
        .reglementId = r.id,
        .tiersNom = r.clientNom,
        .tiersId = r.clientId,
        .statut = tresorerie::StatutOperation::validee,
        .estRapprochee = true,
        .dateRapprochement = now,
        .createdBy = acteur ? acteur->id : std::string(),
        .createdByName = acteur ? acteur->fullName() : std::string(),
        .createdAt = now,
        .updatedAt = now,
    };
    tresor.porterAuCompte(operation, *compte, acteur ? std::optional(acteur->id) : std::nullopt,
                          r.modeReglement == ModeReglement::especes);
    return true;
}

// The client's account moves with a settlement it counts (a sale's), as its
// entry is posted (sens 1) or reversed (-1): what was paid is off what the
// client owes, or owed again.
void mouvementDuCompteClient(IsarDatabaseService& d, const Reglement& r, double sens,
                             const std::optional<users::User>& acteur, const std::string& note,
                             const std::string& libelle) {
    if (r.clientId.empty() || !reglementTenuParLeCompteClient(d.isar(), r) || !d.getClientModelById(r.clientId)) return;
    const bool credit = (r.montant > 0) == (sens > 0);
    d.enregistrerMouvement(clients::MouvementCompteClient::nouveau(
        {.clientId = r.clientId,
         .type = credit ? clients::TypeMouvementCompte::credit : clients::TypeMouvementCompte::debit,
         .montant = std::abs(r.montant),
         .origine = clients::OrigineM::ajustement,
         .note = note + " " + r.numero + ".",
         .createdBy = acteur ? std::optional(acteur->id) : std::nullopt,
         .referenceId = r.id,
         .referenceLabel = libelle + " " + r.numero}));
}

}  // namespace

Avoir FacturationService::validerAvoir(const std::string& avoirId) {
    exigerDroit("valider_avoir");
    if (!db().hasDatabase())
        return Avoir::fromJson(facturationSurServeur(db(), kOpValiderAvoir, Json{{"avoirId", avoirId}}).at("avoir"));
    return db().runBatchedSyncEvents([&] {
        auto a = avoirStocke(db(), avoirId);
        if (!a) throw std::runtime_error("Avoir non trouvé");
        if (a->statut == StatutAvoir::annule)
            throw std::runtime_error("Cet avoir a été annulé entre-temps : il ne peut plus être validé");
        if (a->statut != StatutAvoir::brouillon) throw std::runtime_error("Cet avoir est déjà validé");
        // Who validated is not recorded by the list: only the status and its time.
        const Avoir valide = a->copyWith(StatutAvoir::valide, maintenant());
        db().updateAvoir(valide);
        return valide;
    });
}

Avoir FacturationService::annulerAvoir(const std::string& avoirId) {
    exigerDroit("annuler_avoir");
    if (!db().hasDatabase())
        return Avoir::fromJson(facturationSurServeur(db(), kOpAnnulerAvoir, Json{{"avoirId", avoirId}}).at("avoir"));
    return db().runBatchedSyncEvents([&] {
        auto a = avoirStocke(db(), avoirId);
        if (!a) throw std::runtime_error("Avoir non trouvé");
        if (a->statut == StatutAvoir::annule) throw std::runtime_error("Cet avoir est déjà annulé");
        if (a->statut == StatutAvoir::rembourse)
            throw std::runtime_error("Cet avoir a été remboursé : il ne peut plus être annulé");
        const Avoir annule = a->copyWith(StatutAvoir::annule);
        db().updateAvoir(annule);
        return annule;
    });
}

Reglement FacturationService::validerReglement(const std::string& reglementId) {
    exigerDroit("valider_reglement");
    if (!db().hasDatabase())
        return Reglement::fromJson(
            facturationSurServeur(db(), kOpValiderReglement, Json{{"reglementId", reglementId}}).at("reglement"));
    return db().runBatchedSyncEvents([&] {
        auto r = db().getReglementById(reglementId);
        if (!r) throw std::runtime_error("Règlement non trouvé");
        if (r->statut == StatutReglement::annule)
            throw std::runtime_error("Ce règlement a été annulé entre-temps : il ne peut plus être validé");
        if (r->statut == StatutReglement::valide) throw std::runtime_error("Ce règlement est déjà validé");
        // From now on it pays: its allocations pay their invoices, and the
        // money is booked with it (or its posting kept), in this one write,
        // as its cancellation hands both back.
        const DateTime now = maintenant();
        const Reglement valide = r->copyWith(StatutReglement::valide, now);
        db().updateReglement(valide);
        reporterAffectations(db(), valide, 1, now);
        if (!entrerEnTresorerie(db(), compta(), valide, acteur(), now)) posterReglement(valide);
        mouvementDuCompteClient(db(), valide, 1, acteur(), "Validation du règlement", "Validation règlement");
        return valide;
    });
}

std::vector<Echeance> FacturationService::getEcheances() { return db().getAllEcheances(); }

std::vector<ConditionPaiement> FacturationService::getConditionsPaiement() {
    auto stored = db().getAllConditionsPaiement();
    if (stored.empty()) return ConditionPaiement::conditionsParDefaut();
    return stored;
}

std::optional<ConditionPaiement> FacturationService::getConditionPaiementParDefaut() {
    const auto all = getConditionsPaiement();
    for (const auto& c : all)
        if (c.parDefaut) return c;
    if (all.empty()) return std::nullopt;
    return all.front();
}

// --- numbering ----------------------------------------------------------------------------
// Every counter is drawn in one atomic step of the database (from the server
// on a client machine): no number is ever worked out from a local read.

std::string FacturationService::generateNumeroFacture(TypeFacture type) {
    const int annee = maintenant().toUtc().year();
    const std::int64_t n = db().nextSequenceFacturation("FAC_" + std::to_string(annee));
    const char* prefixe = type == TypeFacture::proforma ? "PRO" : (type == TypeFacture::acompte ? "ACO" : "FAC");
    return std::string(prefixe) + "-" + std::to_string(annee) + "-" + remplir(n, 5);
}

std::string FacturationService::generateNumeroFactureFournisseur() {
    // A supplier's invoice is the shop's debt: it must not take a number of
    // the sales invoices' legal sequence, which would then show gaps.
    const int annee = maintenant().toUtc().year();
    const std::int64_t n = db().nextSequenceFacturation("FAF_" + std::to_string(annee));
    return "FAF-" + std::to_string(annee) + "-" + remplir(n, 5);
}

std::string FacturationService::generateNumeroReglement() {
    const int annee = maintenant().toUtc().year();
    const std::int64_t n = db().nextSequenceFacturation("REG_" + std::to_string(annee));
    return "REG-" + std::to_string(annee) + "-" + remplir(n, 5);
}

std::string FacturationService::ticketPrefix() {
    try {
        if (auto p = db().getParametres()) {
            const std::string prefixe = trim(p->numerotation.tickets.prefixe);
            if (!prefixe.empty()) return prefixe;
        }
    } catch (const std::exception&) {
        // Settings that cannot be read leave the default prefix.
    }
    return "TKT";
}

std::string FacturationService::generateNumeroTicketPOS(const std::string& suffixe) {
    const std::string annee = std::to_string(maintenant().toUtc().year()).substr(2);
    const std::string prefixe = ticketPrefix();
    const std::int64_t n = db().nextSequenceFacturation(prefixe + "_" + annee);
    std::string numero = prefixe + annee + remplir(n, 6);
    if (!suffixe.empty()) numero += "-" + suffixe;
    return numero;
}

// --- sale invoices ------------------------------------------------------------------------

double FacturationService::normaliserTauxCouverture(std::optional<double> taux) {
    if (!taux || *taux <= 0) return 0;
    double t = *taux > 1 ? *taux / 100 : *taux;
    return std::clamp(t, 0.0, 1.0);
}

bool FacturationService::isPaiementTiersPayant(const ventes::Paiement& p) { return p.estTiersPayant(); }

double FacturationService::partTiersPayantVente(const ventes::Vente& vente) {
    const double net = vente.sousTotal() - vente.remiseMontant();
    const double partTiers = vente.partTiersPayant();
    double P = 0;
    if (partTiers > kSeuilSoldeRegle) {
        P = partTiers;
    } else if (vente.tiersPayantId) {
        const double taux = normaliserTauxCouverture(vente.couvertureTiers);
        P = taux > 0 ? Montant::arrondi(net * taux).valeur() : 0;
    }
    return std::clamp(P, 0.0, std::max(net, 0.0));
}

void FacturationService::creerEcheancesFacture(const Facture& f, const ConditionPaiement& condition) {
    const DateTime now = maintenant();
    const double total = f.totalHT() + f.totalTVA();
    const auto n = static_cast<std::int64_t>(condition.echeances.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const auto& regle = condition.echeances[static_cast<std::size_t>(i)];
        db().addEcheance(Echeance{
            .id = timedId("ech", now, std::to_string(i)),
            .factureId = f.id,
            .factureNumero = f.numero,
            .clientId = f.clientId,
            .clientNom = f.clientNom,
            .numeroEcheance = i + 1,
            .totalEcheances = n,
            .dateEcheance = regle.calculerDateEcheance(f.dateFacture),
            .montantPrevu = total * regle.pourcentage / 100,
            .montantRegle = 0,
        });
    }
}

Facture FacturationService::creerFactureDepuisVente(const std::string& venteId, const std::string& userId,
                                                    const std::string& userName) {
    auto& d = db();
    const auto venteLue = d.getVenteById(venteId);
    if (!venteLue) throw std::runtime_error("Vente non trouvée");
    const ventes::Vente& vente = *venteLue;
    const auto condition = getConditionPaiementParDefaut();
    const DateTime now = maintenant();

    std::optional<Facture> existante;
    for (auto& f : getFacturesByOrigineId(vente.id))
        if (f.numero == vente.reference) {
            existante = std::move(f);
            break;
        }

    std::optional<clients::Contact> contact;
    if (vente.clientId && !vente.clientId->empty()) contact = d.getClientById(*vente.clientId);

    // The payer organisation's share P and its fraction r of the net total.
    const double net = vente.sousTotal() - vente.remiseMontant();
    double payeClient = 0;
    for (const auto& p : vente.paiements)
        if (!isPaiementTiersPayant(p)) payeClient += p.montant;  // credit payments included
    const double P = partTiersPayantVente(vente);
    const double r =
        (vente.tiersPayantId && P > kSeuilSoldeRegle && net > 0) ? std::clamp(P / net, 0.0, 1.0) : 0.0;

    // Each line at what the client pays of it, as the sale counted it: its
    // amount less its share of the global discount, less the payer's share
    // of that line, so that an uncovered line keeps its whole price and its
    // whole tax, and the invoice's VAT and total are the sale's to the unit.
    const auto partsVente = ventes::partsDesLignes(vente.lignes, vente.remiseGlobale);
    std::vector<double> partsTiers(vente.lignes.size(), 0.0);
    if (r > 0) partsTiers = partsTiersPayantParLigne(vente);
    std::vector<LigneFacture> lignes;
    lignes.reserve(vente.lignes.size());
    for (std::size_t i = 0; i < vente.lignes.size(); ++i) {
        const auto& l = vente.lignes[i];
        const Montant client = partsVente[i].net - Montant::lu(partsTiers[i]);
        const double htClient = (client - client.tvaIncluse(l.tva)).valeur();
        // The unit price before VAT the line's amount stands for, shown with
        // the line's own discount; its amounts are the sale's.
        const double base = l.quantite * (1 - l.remise / 100);
        const double prix = ventes::arrondiMontant(l.prixUnitaireHT);
        lignes.push_back(LigneFacture{
            .id = "lf_" + std::to_string(maintenant().millisecondsSinceEpoch()) + "_" + l.id,
            .articleId = l.articleId,
            .varianteId = l.varianteId,
            .code = l.articleCode,
            .description = l.articleNom,
            .quantite = l.quantite,
            .unite = "unité",
            .prixUnitaireHT = base != 0 ? htClient / base : (l.tva > 0 ? prix / (1 + l.tva / 100) : prix),
            .remise = l.remise,
            .remiseType = "pourcentage",
            .tauxTva = l.tva,
            .montantTTCVente = client.valeur(),
        });
    }

    std::optional<std::string> notes;
    std::optional<std::string> notesInternes;
    if (r > 0) {
        std::string nom;
        if (auto tp = d.getTiersPayantById(*vente.tiersPayantId); tp && !trim(tp->nom).empty())
            nom = tp->nom;
        else if (auto c = d.getClientById(*vente.tiersPayantId); c && !trim(c->nom).empty())
            nom = c->nom;
        nom = champMarqueur(nom);
        if (nom.empty()) nom = "Tiers payant";
        notes = std::string(kMarqueur) + nom + "|" + entier(100 * r) + "|" + entier(P) + "|" + entier(net) + "|" +
                champMarqueur(vente.reference) + "-TP";
        notesInternes = "Facture client générée depuis " + vente.reference + " pour la part nette client.";
    }

    DateTime echeance = now;
    if (condition && !condition->echeances.empty()) echeance = condition->echeances.front().calculerDateEcheance(now);

    Facture f{
        .id = existante ? existante->id : timedId("fac", now),
        .numero = vente.reference,
        .categorie = CategorieFacture::client,
        .type = TypeFacture::facture,
        .origine = OrigineFacture::vente,
        .origineId = vente.id,
        .clientId = vente.clientId.value_or(""),
        .clientNom = vente.clientNom.value_or("Client comptoir"),
        .clientEmail = contact ? std::optional<std::string>(contact->email.value_or("")) : std::nullopt,
        .clientTelephone = contact ? contact->telephone1.value_or(contact->telephone2.value_or("")) : std::string(),
        .dateFacture = now,
        .dateEcheance = echeance,
        .conditionPaiementId = condition ? std::optional<std::string>(condition->id) : std::nullopt,
        .conditionPaiementNom = condition ? std::optional<std::string>(condition->nom) : std::nullopt,
        .lignes = std::move(lignes),
        // The global discount is within the lines' amounts.
        .remiseGlobale = 0,
        .remiseGlobaleType = "pourcentage",
        .montantRegle = payeClient,
        .reglementIds = existante ? existante->reglementIds : std::vector<std::string>{},
        .soldeAutoriseEnTresorerie = false,
        .statut = StatutFacture::validee,
        .devise = "XAF",
        .tauxChange = 1,
        .notes = notes,
        .notesInternes = notesInternes,
        .createdBy = userId,
        .createdByName = userName,
        .createdAt = existante ? existante->createdAt : now,
        .validatedBy = existante ? existante->validatedBy : std::nullopt,
        .validatedByName = existante ? existante->validatedByName : std::nullopt,
        .validatedAt = existante ? existante->validatedAt : std::nullopt,
        .updatedAt = now,
    };
    if (existante) {
        // Re-invoicing a sale keeps what was settled outside it (cash-ins
        // made in the treasury) and the balance authorisation given.
        f.montantRegle = payeClient + regleHorsVente(*existante);
        f.soldeAutoriseEnTresorerie = existante->soldeAutoriseEnTresorerie;
        f.dateAutorisationSolde = existante->dateAutorisationSolde;
    }
    if (f.estPayee())
        f.statut = StatutFacture::payee;
    else if (f.montantRegle > kSeuilSoldeRegle)
        f.statut = StatutFacture::partiellementPayee;

    if (!existante) {
        addFacture(f);
    } else {
        updateFacture(f);
        d.deleteEcheancesByFactureId(f.id);
    }
    if (condition && !f.estPayee()) creerEcheancesFacture(f, *condition);
    // What the client had on the account pays for what this sale left owing.
    if (!f.estPayee() && !f.clientId.empty() && imputerAvancesClient(f.clientId) > 0)
        if (auto lue = getFactureById(f.id)) return *lue;
    return f;
}

double FacturationService::regleHorsVente(const Facture& facture) {
    double total = 0;
    for (const auto& r : reglementsAffectes(facture.id, false)) {
        if (r.statut != StatutReglement::valide || (r.notes && r.notes->starts_with(kNoteReglementVente))) continue;
        for (const auto& a : r.affectations)
            if (a.factureId == facture.id) total += a.montantAffecte;
    }
    return total;
}

void FacturationService::enregistrerReglementsDepuisVente(const std::string& userId, const std::string& userName,
                                                          const Facture& facture, const ventes::Vente& vente) {
    // The settlements allocated to this invoice, through the index of allocated invoices.
    std::vector<Reglement> existants = reglementsAffectes(facture.id, true);
    std::set<std::string> dejaApparies;
    auto correspond = [&](const Reglement& s, const ventes::Paiement& p, ModeReglement mode) {
        // Only the counter's own settlements stand for a sale's payments: a
        // cash-in of the same amount made in the treasury is another payment.
        if (dejaApparies.count(s.id) || s.clientId != facture.clientId || s.modeReglement != mode ||
            s.reference != p.reference || !s.notes || !s.notes->starts_with(kNoteReglementVente))
            return false;
        return std::any_of(s.affectations.begin(), s.affectations.end(), [&](const AffectationReglement& a) {
            return a.factureId == facture.id && std::abs(a.montantAffecte - p.montant) <= kSeuilSoldeRegle;
        });
    };

    std::vector<std::string> ids = facture.reglementIds;
    bool nouveau = false;
    // A walk-in sale's cash is already in the books through the sale's own
    // entry: its settlements post nothing, or the cash would be debited twice.
    const bool poster = !tresorerieDansEcritureVente(facture);
    for (const auto& p : vente.paiements) {
        if (p.montant <= 0 || isPaiementTiersPayant(p)) continue;
        const auto mode = modeDepuisPaiement(p.type);
        if (!mode) continue;  // credit: owed, not settled
        // A stored settlement stands for at most one payment: an order paid
        // in two equal halves keeps both.
        auto it = std::find_if(existants.begin(), existants.end(),
                               [&](const Reglement& s) { return correspond(s, p, *mode); });
        if (it != existants.end()) {
            dejaApparies.insert(it->id);
            continue;
        }
        const DateTime now = maintenant();
        Reglement reg{
            .id = timedId("reg", now),
            .numero = generateNumeroReglement(),
            .type = TypeReglement::encaissement,
            .clientId = facture.clientId,
            .clientNom = facture.clientNom,
            .dateReglement = p.date,
            .montant = p.montant,
            .modeReglement = *mode,
            .reference = p.reference,
            .affectations = {AffectationReglement{.factureId = facture.id,
                                                  .factureNumero = facture.numero,
                                                  .montantAffecte = p.montant}},
            .statut = StatutReglement::valide,
            .notes = std::string(kNoteReglementVente) + vente.reference,
            .createdBy = userId,
            .createdByName = userName,
            .createdAt = now,
            .updatedAt = now,
        };
        // An "Avoir" settles the invoice with the credit the client already
        // holds on the account: no money moves, so no treasury entry.
        addReglement(reg, poster && !paiementTireSurLeCompteClient(p));
        dejaApparies.insert(reg.id);
        ids.push_back(reg.id);
        nouveau = true;
    }
    if (nouveau) updateFacture(facture.copyWith({.reglementIds = ids, .updatedAt = maintenant()}));
}

std::vector<Reglement> FacturationService::reglementsAffectes(const std::string& factureId, bool premiere) {
    auto& d = db();
    if (!d.hasDatabase()) return d.getAllReglements();  // the caller matches the allocations
    auto rows = d.isar()
                    .collection<ReglementIsar>()
                    .query()
                    .where(premiere ? ReglementIsar::factureAffecteeEgale(factureId)
                                    : ReglementIsar::factureAffecteeContient(factureId))
                    .findAll();
    std::vector<Reglement> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(row.toDomain());
    return out;
}

Facture FacturationService::autoriserSoldeFacture(const std::string& factureId, const std::string& userName) {
    if (!db().hasDatabase()) {
        const Facture f = Facture::fromJson(
            facturationSurServeur(db(), kOpAutoriserSoldeFacture, Json{{"factureId", factureId}, {"userName", userName}})
                .at("facture"));
        bump();
        return f;
    }
    // Read and written in one transaction: a payment landing meanwhile keeps
    // its paid amount and status, only the authorisation's fields move.
    const Facture ecrite = db().runBatchedSyncEvents([&] {
        auto f = db().getFactureById(factureId);
        if (!f) throw std::runtime_error("Facture non trouvée");
        if (!f->estFactureAcompte()) throw std::runtime_error("Cette facture n'est pas en acompte");
        if (f->soldeAutoriseEnTresorerie) return *f;
        const DateTime now = maintenant();
        std::string notes;
        if (f->notesInternes && !trim(*f->notesInternes).empty()) notes = trim(*f->notesInternes) + "\n";
        notes += "[" + now.toUtc().toIso8601String() + "] Solde autorisé depuis la fiche client par " + userName + ".";
        Facture copie = f->copyWith({.dateAutorisationSolde = now,
                                     .notesInternes = notes,
                                     .soldeAutoriseEnTresorerie = true,
                                     .updatedAt = now});
        db().updateFacture(copie);
        return copie;
    });
    bump();
    return ecrite;
}

std::optional<MarqueurTiersPayant> FacturationService::lireMarqueurTiersPayant(const Facture& f) {
    // Only the invoices this service writes from a sale carry the marker: the
    // same text typed into another invoice's notes stays plain text.
    if (f.origine != OrigineFacture::vente || f.categorie != CategorieFacture::client || !f.notes) return std::nullopt;
    const std::string premiere = decouper(*f.notes, '\n').front();
    if (!estLigneMarqueur(premiere)) return std::nullopt;
    const auto champs = decouper(premiere, '|');
    if (champs.size() < 6 || trim(champs[5]).empty()) return std::nullopt;
    return MarqueurTiersPayant{.nom = champs[1],
                               .pourcentage = champs[2],
                               .montant = champs[3],
                               .totalNet = champs[4],
                               .reference = trim(champs[5])};
}

// --- supplier invoices --------------------------------------------------------------------

std::optional<Facture> FacturationService::getFactureAchatParOrigineId(const std::string& origineId) {
    for (auto& f : getFacturesByOrigineId(origineId))
        if (f.origine == OrigineFacture::achat) return std::move(f);
    return std::nullopt;
}

std::map<std::string, std::int64_t> FacturationService::compterFacturesAchat(
    const std::vector<std::string>& origineIds) {
    std::map<std::string, std::int64_t> out;
    auto& d = db();
    const std::string achat(enumName(OrigineFacture::achat));
    if (d.hasDatabase()) {
        const auto factures = d.isar().collection<FactureIsar>();
        for (const auto& id : origineIds) {
            if (out.count(id)) continue;
            const std::int64_t n = factures.query()
                                       .where(store::Filter::equalTo("origineId", id))
                                       .where(store::Filter::equalTo("origine", achat))
                                       .count();
            if (n > 0) out[id] = n;
        }
        return out;
    }
    const std::set<std::string> voulus(origineIds.begin(), origineIds.end());
    for (const auto& f : d.getAllFactures())
        if (f.origine == OrigineFacture::achat && f.origineId && voulus.count(*f.origineId)) ++out[*f.origineId];
    return out;
}

Facture FacturationService::factureFournisseur(const expression_besoin::ExpressionBesoin& eb, const DateTime& now,
                                               const DateTime& date, std::vector<LigneFacture> lignes,
                                               std::string notes, std::optional<std::string> referenceExterne) {
    return Facture{
        .id = timedId("fac", now),
        .numero = {},
        .categorie = CategorieFacture::fournisseur,
        .type = TypeFacture::facture,
        .origine = OrigineFacture::achat,
        .origineId = eb.id,
        .clientId = eb.fournisseurId.value_or(""),
        .clientNom = eb.fournisseurNom.value_or("Fournisseur inconnu"),
        .clientEmail = eb.fournisseurEmail,
        .dateFacture = date,
        .dateEcheance = date + std::chrono::hours(24 * 30),
        .lignes = std::move(lignes),
        .remiseGlobale = 0,
        .remiseGlobaleType = "pourcentage",
        .montantRegle = 0,
        .statut = StatutFacture::validee,
        .devise = "XAF",
        .tauxChange = 1,
        .referenceExterne = std::move(referenceExterne),
        .notes = std::move(notes),
        .createdBy = "system",
        .createdByName = "Module Achats",
        .createdAt = now,
        .updatedAt = now,
    };
}

double FacturationService::montantExigible(const Facture& f) {
    const double reste = f.montantRestant();
    if (f.categorie != CategorieFacture::fournisseur || f.origine != OrigineFacture::achat || !f.origineId) return reste;
    const auto eb = db().getExpressionBesoinById(*f.origineId);
    if (!eb || eb->type != expression_besoin::TypeExpressionBesoin::articles) return reste;
    return std::max(0.0, std::min(reste, eb->montantRecu() - f.montantRegle));
}

FacturationService::CompteFournisseur FacturationService::compteFournisseur(const std::string& fournisseurId) {
    CompteFournisseur c;
    if (fournisseurId.empty()) return c;
    for (const auto& f : getFacturesByClient(fournisseurId)) {
        if (f.categorie != CategorieFacture::fournisseur || f.statut == StatutFacture::brouillon ||
            f.statut == StatutFacture::annulee)
            continue;
        c.du += montantExigible(f);
        c.paye += f.montantRegle;
    }
    return c;
}

Facture FacturationService::creerFactureDepuisAchat(const expression_besoin::ExpressionBesoin& eb,
                                                    std::optional<DateTime> dateFacture,
                                                    std::optional<std::string> numeroFactureFournisseur) {
    if (auto deja = getFactureAchatParOrigineId(eb.id))
        throw std::runtime_error("Une facture (" + deja->numero + ") existe déjà pour cette expression de besoin");
    const std::string numero = generateNumeroFactureFournisseur();
    const DateTime now = maintenant();
    std::string notes = "Facture fournisseur liée à l'EB " + eb.numero;
    if (eb.numeroBonCommande) notes += "\nBon de commande : " + *eb.numeroBonCommande;
    if (numeroFactureFournisseur) notes += "\nN° facture fournisseur : " + *numeroFactureFournisseur;
    std::vector<LigneFacture> lignes;
    const std::string ms = std::to_string(now.millisecondsSinceEpoch());
    for (const auto& l : eb.lignes)
        lignes.push_back(LigneFacture{.id = "lf_" + ms + "_" + l.articleId,
                                      .articleId = l.articleId,
                                      .code = l.articleCode,
                                      .description = l.articleNom,
                                      .quantite = l.quantite,
                                      .unite = l.unite,
                                      .prixUnitaireHT = l.prixUnitaire.value_or(0),
                                      .tauxTva = 0});
    Facture f = factureFournisseur(eb, now, dateFacture.value_or(now), std::move(lignes), std::move(notes),
                                   numeroFactureFournisseur);
    f.numero = numero;
    addFacture(f);
    return f;
}

Facture FacturationService::creerFactureDepuisCharge(const expression_besoin::ExpressionBesoin& eb) {
    if (auto deja = getFactureAchatParOrigineId(eb.id))
        throw std::runtime_error("Une facture (" + deja->numero + ") existe déjà pour cette demande de charge");
    const std::string numero = generateNumeroFactureFournisseur();
    const DateTime now = maintenant();
    std::string notes = "Facture liée à l'expression de charge " + eb.numero;
    if (eb.fournisseurNom) notes += "\nFournisseur : " + *eb.fournisseurNom;
    std::vector<LigneFacture> lignes;
    const std::string ms = std::to_string(now.millisecondsSinceEpoch());
    for (const auto& l : eb.lignesCharges)
        lignes.push_back(LigneFacture{.id = "lf_" + ms + "_" + l.id,
                                      .articleId = l.id,
                                      .code = "",
                                      .description = l.libelle,
                                      .quantite = l.quantite,
                                      .unite = l.unite,
                                      .prixUnitaireHT = l.prixUnitaire.value_or(0),
                                      .tauxTva = 0});
    Facture f = factureFournisseur(eb, now, now, std::move(lignes), std::move(notes), std::nullopt);
    f.numero = numero;
    addFacture(f);
    return f;
}

// --- receivables --------------------------------------------------------------------------

std::vector<Facture> FacturationService::getFacturesEnRetard() {
    std::vector<std::pair<std::int64_t, Facture>> retard;
    // What clients owe late: a supplier's invoice is the shop's own debt.
    for (auto& f : getFactures())
        if (f.categorie == CategorieFacture::client && f.estEnRetard()) {
            const auto j = f.joursRetard();
            retard.emplace_back(j, std::move(f));
        }
    std::stable_sort(retard.begin(), retard.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Facture> out;
    out.reserve(retard.size());
    for (auto& [j, f] : retard) out.push_back(std::move(f));
    return out;
}

std::vector<Echeance> FacturationService::getEcheancesAVenir() {
    const DateTime now = maintenant();
    const DateTime limite = now + std::chrono::hours(24 * 15);
    std::vector<Echeance> out;
    std::set<std::string> planifiees;
    for (auto& e : getEcheances()) {
        planifiees.insert(e.factureId);
        if (e.montantPrevu - e.montantRegle > kSeuilSoldeRegle && e.dateEcheance > now && e.dateEcheance < limite)
            out.push_back(std::move(e));
    }
    // A client's invoice billed without a payment schedule still falls due,
    // whole, on its own due date: the hub lists it beside the stored dues.
    for (const auto& f : getFactures()) {
        if (f.categorie != CategorieFacture::client || f.statut == StatutFacture::annulee ||
            f.statut == StatutFacture::brouillon || f.type == TypeFacture::proforma || planifiees.contains(f.id))
            continue;
        if (f.estPayee() || !(f.dateEcheance > now && f.dateEcheance < limite)) continue;
        out.push_back(Echeance{.id = "fac:" + f.id, .factureId = f.id, .factureNumero = f.numero, .clientId = f.clientId,
                               .clientNom = f.clientNom, .dateEcheance = f.dateEcheance, .montantPrevu = f.totalTTC(),
                               .montantRegle = f.montantRegle});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Echeance& a, const Echeance& b) { return a.dateEcheance < b.dateEcheance; });
    return out;
}

std::map<std::string, double> FacturationService::getBalanceAgee() {
    std::map<std::string, double> b{{"nonEchu", 0}, {"0-30", 0}, {"31-60", 0}, {"61-90", 0}, {"+90", 0}, {"total", 0}};
    for (const auto& f : getFactures()) {
        // The receivables are the clients' debts: a supplier's invoice is
        // owed by the shop and ages on the payables side, not here. A draft
        // or a proforma is owed by no one yet.
        if (f.categorie != CategorieFacture::client || f.statut == StatutFacture::annulee || f.statut == StatutFacture::brouillon ||
            f.type == TypeFacture::proforma)
            continue;
        const double reste = f.totalTTC() - f.montantRegle;
        if (reste <= 0) continue;
        const auto j = f.joursRetard();
        const char* cle = j <= 0 ? "nonEchu" : j <= 30 ? "0-30" : j <= 60 ? "31-60" : j <= 90 ? "61-90" : "+90";
        b[cle] += reste;
        b["total"] += reste;
    }
    return b;
}

std::map<std::string, double> FacturationService::getFacturationStats() {
    const DateTime now = maintenant().toLocal();
    const DateTime debutMois = DateTime::local(now.year(), now.month(), 1);
    const DateTime debutAnnee = DateTime::local(now.year(), 1, 1);
    std::map<std::string, double> s{{"totalFactures", 0},   {"facturesBrouillon", 0}, {"facturesValidees", 0},
                                    {"facturesPayees", 0},  {"facturesEnRetard", 0},  {"facturesAnnulees", 0},
                                    {"caMois", 0},          {"caAnnee", 0},           {"nbFacturesMois", 0},
                                    {"nbFacturesAnnee", 0}, {"montantEnAttente", 0},  {"montantEnRetard", 0},
                                    {"montantPaye", 0},     {"nbFacturesEnAttente", 0}, {"nbFacturesEnRetard", 0},
                                    {"nbFacturesPayeesAnnee", 0}};
    const auto factures = getFactures();
    // The invoices a cancellation's credit note paid back in full: the
    // invoice stays paid, but its money went back to the client.
    std::set<std::string> rembourseesParAvoir;
    for (const auto& f : factures)
        if (f.statut == StatutFacture::remboursee && f.referenceExterne) rembourseesParAvoir.insert(*f.referenceExterne);
    for (const auto& f : factures) {
        s["totalFactures"] += 1;
        switch (f.statut) {
            case StatutFacture::brouillon: s["facturesBrouillon"] += 1; break;
            case StatutFacture::validee: s["facturesValidees"] += 1; break;
            case StatutFacture::payee:
                if (!rembourseesParAvoir.contains(f.numero)) s["facturesPayees"] += 1;
                break;
            case StatutFacture::annulee: s["facturesAnnulees"] += 1; break;
            default: break;
        }
        if (f.estEnRetard()) s["facturesEnRetard"] += 1;
        // The money figures are the shop's sales: a supplier's invoice is
        // owed by the shop, it is neither turnover nor a receivable. Each
        // count beside an amount counts the invoices that amount adds up.
        if (f.categorie != CategorieFacture::client) continue;
        const double ttc = f.totalTTC();
        const double reste = f.montantRestant();
        // A draft or a proforma is not yet a sale: it counts in no revenue,
        // receivable or paid total until it is a validated invoice.
        const bool enVigueur = f.statut != StatutFacture::annulee && f.statut != StatutFacture::brouillon &&
                               f.type != TypeFacture::proforma;
        if (enVigueur) {
            // A credit note's refund is negative: it nets the paid total out.
            if (f.dateFacture >= debutAnnee) {
                s["montantPaye"] += f.montantRegle;
                // An invoice its credit note paid back nets to nothing.
                if (f.montantRegle > kSeuilSoldeRegle && !rembourseesParAvoir.contains(f.numero))
                    s["nbFacturesPayeesAnnee"] += 1;
            }
            // A date-only invoice of the 1st sits exactly on the start: it belongs to the period.
            if (f.dateFacture >= debutMois) {
                s["caMois"] += ttc;
                s["nbFacturesMois"] += 1;
            }
            if (f.dateFacture >= debutAnnee) {
                s["caAnnee"] += ttc;
                s["nbFacturesAnnee"] += 1;
            }
            if (f.statut != StatutFacture::payee && reste > 0) {
                s["montantEnAttente"] += reste;
                s["nbFacturesEnAttente"] += 1;
            }
        }
        if (f.estEnRetard()) {
            s["montantEnRetard"] += reste;
            s["nbFacturesEnRetard"] += 1;
        }
    }
    return s;
}

// --- validation and cancellation ----------------------------------------------------------

Facture FacturationService::creerFacture(Facture facture) {
    if (!db().hasDatabase()) {
        const Facture f = Facture::fromJson(
            facturationSurServeur(db(), kOpCreerFacture, Json{{"facture", facture.toJson()}}).at("facture"));
        bump();
        return f;
    }
    const Facture f = db().runBatchedSyncEvents([&] {
        if (auto deja = getFactureById(facture.id)) return *deja;
        // A new invoice is a draft with nothing paid, whatever the copy sent
        // says: validating, paying and posting it are operations of their own.
        facture.statut = StatutFacture::brouillon;
        facture.montantRegle = 0;
        facture.reglementIds.clear();
        facture.soldeAutoriseEnTresorerie = false;
        facture.dateAutorisationSolde.reset();
        facture.journalId.reset();
        facture.numeroEcriture.reset();
        facture.validatedBy.reset();
        facture.validatedByName.reset();
        facture.validatedAt.reset();
        facture.numero = facture.categorie == CategorieFacture::fournisseur ? generateNumeroFactureFournisseur()
                                                                             : generateNumeroFacture(facture.type);
        db().addFacture(facture);
        return facture;
    });
    bump();
    return f;
}

Facture FacturationService::validerFacture(const std::string& factureId, const std::string& userId,
                                           const std::string& userName, std::string* ecritureNonGeneree) {
    exigerDroit("valider_facture");
    // A client machine has the server validate it with its dues and its
    // numbered entry, once for the action's key.
    if (!db().hasDatabase()) {
        const Json r = facturationSurServeur(db(), kOpValiderFacture,
                                             Json{{"factureId", factureId}, {"userId", userId}, {"userName", userName}});
        const Facture v = Facture::fromJson(r.at("facture"));
        if (ecritureNonGeneree) *ecritureNonGeneree = json::stringOr(r, "ecritureNonGeneree", "");
        bump();
        return v;
    }
    Facture v;
    std::string echec;
    // The status, the dues and the entry in one write; the entry alone may
    // fail (an account missing from the chart): it is then kept in that same
    // write, the caller is told, and the books post it once they can. A
    // posting that cannot even be kept undoes the validation.
    db().runBatchedSyncEvents([&] {
        auto f = getFactureById(factureId);
        if (!f) throw std::runtime_error("Facture non trouvée");
        if (!f->peutEtreValidee()) throw std::runtime_error("Cette facture ne peut pas être validee");
        const DateTime now = maintenant();
        v = f->copyWith({.statut = StatutFacture::validee,
                         .updatedAt = now,
                         .validatedAt = now,
                         .validatedBy = userId,
                         .validatedByName = userName});
        updateFacture(v);
        std::optional<ConditionPaiement> condition = v.conditionPaiementId
                                                         ? db().getConditionPaiementById(*v.conditionPaiementId)
                                                         : getConditionPaiementParDefaut();
        if (condition) creerEcheancesFacture(v, *condition);
        compta().posterOuGarder("facture", v.id, "la facture " + v.numero, [&] {
            try {
                compta().genererEcritureFacture(v);
            } catch (const std::exception& e) {
                echec = e.what();
                throw;
            }
        });
    });
    if (ecritureNonGeneree) *ecritureNonGeneree = echec;
    return v;
}

Facture FacturationService::annulerFacture(const std::string& factureId, const std::string& raison) {
    exigerDroit("annuler_facture");
    // A client machine has the server cancel it, with its entry, once for the key.
    if (!db().hasDatabase()) {
        const Facture a = Facture::fromJson(
            facturationSurServeur(db(), kOpAnnulerFacture, Json{{"factureId", factureId}, {"raison", raison}})
                .at("facture"));
        bump();
        return a;
    }
    auto f = getFactureById(factureId);
    if (!f) throw std::runtime_error("Facture non trouvée");
    if (f->statut == StatutFacture::annulee || f->montantRegle != 0)
        throw std::runtime_error("Cette facture ne peut pas être annulée");
    const DateTime now = maintenant();
    const std::string notes = trim(f->notesInternes.value_or("") + "\n[Annulée le " + now.toUtc().toIso8601String() +
                                   "] " + raison);
    Facture a = f->copyWith({.notesInternes = notes, .statut = StatutFacture::annulee, .updatedAt = now});
    auto travail = [&] {
        updateFacture(a);
        db().deleteEcheancesByFactureId(a.id);
        // An entry still waiting has nothing to reverse: its kept posting
        // goes with the invoice, never to be posted for a cancelled one.
        if (const auto attente = comptabilite::ComptabiliteService::idEnAttente("facture", a.id);
            db().getEcritureById(attente))
            db().deleteEcriture(attente);
        // The books follow: a validated invoice's entry is reversed with it.
        const auto ecritures = db().getEcritures();
        std::set<std::string> annulations;
        for (const auto& e : ecritures) annulations.insert(comptabilite::ComptabiliteService::idAnnulation(e.id));
        for (const auto& e : ecritures)
            if (e.factureId == a.id && !annulations.count(e.id))
                compta().genererEcritureAnnulation(e.id, now, "Annulation de la facture " + a.numero);
    };
    db().runBatchedSyncEvents(travail);
    return a;
}

Facture FacturationService::creerFactureAnnulationDepuisFacture(const std::string& userId,
                                                                const std::string& userName, const Facture& source,
                                                                const std::optional<std::string>& raison) {
    const auto candidats = source.origineId ? getFacturesByOrigineId(*source.origineId) : getFactures();
    for (const auto& c : candidats)
        if (c.referenceExterne == source.numero && c.clientId == source.clientId && c.totalTTC() < -kSeuilSoldeRegle)
            return c;
    const DateTime now = maintenant();
    const std::string us = std::to_string(now.microsecondsSinceEpoch());
    std::string suffixe;
    if (const auto pos = source.numero.rfind('-'); pos != std::string::npos) suffixe = source.numero.substr(pos + 1);
    const std::string numero = generateNumeroTicketPOS(suffixe);
    std::vector<LigneFacture> lignes;
    for (const auto& l : source.lignes) lignes.push_back(l.copyWith("ann_" + us + "_" + l.id, -std::abs(l.quantite)));
    std::string interne = "[ANNULATION] Facture d'annulation de " + source.numero + ".";
    if (raison && !trim(*raison).empty()) interne += "\nMotif : " + trim(*raison);
    // The notes follow the source, except the payer marker, which would
    // print a positive payer block beside the negative lines.
    std::optional<std::string> notes;
    if (source.notes) {
        std::string reste;
        for (const auto& ligne : decouper(*source.notes, '\n')) {
            if (estLigneMarqueur(ligne)) continue;
            if (!reste.empty()) reste += "\n";
            reste += ligne;
        }
        if (!reste.empty()) notes = reste;
    }
    Facture a = source;
    a.id = timedId("fac_ann", now);
    a.numero = numero;
    a.dateFacture = now;
    a.dateEcheance = now;
    a.lignes = std::move(lignes);
    a.montantRegle = 0;
    a.reglementIds.clear();
    a.soldeAutoriseEnTresorerie = false;
    a.dateAutorisationSolde.reset();
    a.statut = StatutFacture::nonRemboursee;
    a.journalId.reset();
    a.numeroEcriture.reset();
    a.referenceExterne = source.numero;
    a.notes = notes;
    a.notesInternes = interne;
    a.createdBy = userId;
    a.createdByName = userName;
    a.validatedBy = userId;
    a.validatedByName = userName;
    a.createdAt = now;
    a.validatedAt = now;
    a.updatedAt = now;
    addFacture(a);
    return a;
}

StatutFacture FacturationService::statutFactureAnnulation(double rembourse, double total) {
    const double r = std::abs(rembourse);
    const double t = std::abs(total);
    if (r >= t - kSeuilSoldeRegle) return StatutFacture::remboursee;
    if (r > kSeuilSoldeRegle) return StatutFacture::partiellementRemboursee;
    return StatutFacture::nonRemboursee;
}

Reglement FacturationService::creerReglementRemboursementFacture(const std::string& userId,
                                                                 const std::string& userName, const Facture& facture,
                                                                 ModeReglement mode, const std::string& notes,
                                                                 double montant, const std::string& reference,
                                                                 const std::optional<std::vector<PartRemboursement>>& parts) {
    const double rembourse = -std::abs(montant);
    for (const auto& s : reglementsAffectes(facture.id, false)) {
        if (s.type != TypeReglement::remboursement || s.clientId != facture.clientId || s.reference != reference)
            continue;
        const bool affecte = std::any_of(s.affectations.begin(), s.affectations.end(), [&](const auto& a) {
            return a.factureId == facture.id && std::abs(a.montantAffecte - rembourse) <= kSeuilSoldeRegle;
        });
        if (affecte) return s;
    }
    const DateTime now = maintenant();
    Reglement reg{
        .id = timedId("reg", now),
        .numero = generateNumeroReglement(),
        .type = TypeReglement::remboursement,
        .clientId = facture.clientId,
        .clientNom = facture.clientNom,
        .dateReglement = now,
        .montant = rembourse,
        .modeReglement = mode,
        .reference = reference,
        .affectations = {AffectationReglement{
            .factureId = facture.id, .factureNumero = facture.numero, .montantAffecte = rembourse}},
        .statut = StatutReglement::valide,
        .notes = notes,
        .createdBy = userId,
        .createdByName = userName,
        .createdAt = now,
        .updatedAt = now,
    };
    addReglement(reg, false);
    // The mirror of the sale's entry already reversed what the sale debited:
    // posting the whole refund again would take the cash out twice.
    if (!tresorerieDansEcritureVente(facture)) {
        if (!parts) posterReglement(reg);
        // The parts given back in several modes post together, under one
        // kept posting whose key names each part: one that fails keeps them
        // all, posted again each on its own mode's account, never the whole
        // refund on one mode nor one part erased by the next.
        else if (reg.statut == StatutReglement::valide) {
            std::vector<PartRemboursement> rendues;
            for (const auto& part : *parts)
                if (std::abs(part.montant) > kSeuilSoldeRegle) rendues.push_back(part);
            if (!rendues.empty())
                compta().posterOuGarder(kNatureRemboursementParts, clePartsRemboursement(reg.id, rendues),
                                        "le remboursement " + reg.numero, [&] { posterParts(reg, rendues); });
        }
    }
    Facture f = facture;
    f.montantRegle += rembourse;
    f.reglementIds.push_back(reg.id);
    f.statut = statutFactureAnnulation(f.montantRegle, f.totalTTC());
    f.updatedAt = now;
    updateFacture(f);
    return reg;
}

std::string FacturationService::clePartsRemboursement(const std::string& reglementId,
                                                     const std::vector<PartRemboursement>& parts) {
    std::string cle;
    for (const auto& p : parts)
        cle += std::string(enumName(p.mode)) + "-" + std::to_string(std::llround(std::abs(p.montant) * 100)) + "-";
    return cle + reglementId;
}

std::optional<std::pair<std::string, std::vector<FacturationService::PartRemboursement>>>
FacturationService::lirePartsRemboursement(const std::string& cle) {
    std::vector<PartRemboursement> parts;
    std::size_t at = 0;
    for (;;) {
        const auto tiret = cle.find('-', at);
        if (tiret == std::string::npos) break;
        const auto mode = enumFromName<ModeReglement>(std::string_view(cle).substr(at, tiret - at));
        if (!mode) break;
        const auto fin = cle.find('-', tiret + 1);
        if (fin == std::string::npos) return std::nullopt;
        long long centimes = 0;
        const char* debut = cle.data() + tiret + 1;
        // not typed: cents in an operation key the till wrote
        const auto lu = std::from_chars(debut, cle.data() + fin, centimes);
        if (lu.ec != std::errc() || lu.ptr != cle.data() + fin) return std::nullopt;
        parts.push_back({.montant = static_cast<double>(centimes) / 100, .mode = *mode});
        at = fin + 1;
    }
    if (parts.empty() || at >= cle.size()) return std::nullopt;
    return std::pair{cle.substr(at), std::move(parts)};
}

void FacturationService::posterPartsRemboursementGardees(const std::string& cle) {
    const auto lu = lirePartsRemboursement(cle);
    if (!lu) throw std::runtime_error("Remboursement gardé illisible : " + cle);
    const auto reg = db().getReglementById(lu->first);
    if (!reg || reg->statut != StatutReglement::valide) return;
    posterParts(*reg, lu->second);
}

void FacturationService::posterParts(const Reglement& reg, const std::vector<PartRemboursement>& parts) {
    for (const auto& part : parts) {
        Reglement poste = reg;
        poste.montant = -std::abs(part.montant);
        poste.modeReglement = part.mode;
        compta().genererEcritureReglement(poste);
    }
}

void FacturationService::rendreAuTiroirOuvert(const tresorerie::OperationTresorerie& o, const DateTime& now) {
    // Cash taken while the cashier's till was open joined what that drawer
    // should hold at closing; handed back while it is still open, it leaves
    // that figure too, or the closing would count it as missing. Once that
    // session has closed, it leaves the cashier's drawer open now, whose
    // closing then moves none of it out of the cash account again (the
    // cancellation did); with none open, it leaves what the last closing
    // left for the next opening.
    const auto tiroir = tresorerie::TresorerieService::tiroirDeLEncaissement(db(), o);
    if (!tiroir) return;
    auto session = tiroir->statut == ventes::StatutCaisse::ouverte ? tiroir
                                                                  : db().getSessionCaisseOuverteParCaissier(o.createdBy);
    if (!session) return;
    session->totalEspeces -= o.montant;
    session->updatedAt = now.toLocal();
    db().updateSessionCaisse(*session);
}

namespace {

// What a closed session's closing moved of one mode's takings into that
// mode's account, less what refunds took back out of it since, leaves that
// account: the reversed entry is the books' side of it.
void rendreDuCompteDeLaCloture(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta,
                               const ventes::SessionCaisse& s, ventes::TypePaiement mode, const Reglement& reg,
                               const DateTime& now) {
    const std::string label(ventes::typePaiementLabel(mode));
    const std::string entree = "Encaissement " + label + " POS — " + s.reference;
    const std::string sortie = "Remboursement " + label + " ";
    double net = 0;
    std::optional<std::string> compteId;
    for (const auto& o : db.getOperationsTresorerieByDateRange(s.dateOuverture, now)) {
        if (o.reference != std::optional(s.reference) || o.statut != tresorerie::StatutOperation::validee) continue;
        if (o.type == tresorerie::TypeOperation::entree && o.libelle == entree) {
            net += o.montant;
            compteId = o.compteId;
        }
        if (o.type == tresorerie::TypeOperation::sortie && o.libelle.starts_with(sortie)) net -= o.montant;
    }
    const double rendu = std::min(reg.montant, net);
    if (!compteId || !(rendu > kSeuilSoldeRegle)) return;
    const auto compte = db.getCompteTresorerieById(*compteId);
    if (!compte) return;
    tresorerie::TresorerieService tresorerie(db, compta);
    tresorerie::OperationTresorerie op;
    op.id = IsarDatabaseService::generateId("opt");
    op.numero = tresorerie.generateNumeroOperation();
    op.type = tresorerie::TypeOperation::sortie;
    op.categorie = tresorerie::CategorieOperation::reglementClient;
    op.modeReglement = reg.modeReglement;
    op.compteId = compte->id;
    op.compteNom = compte->nom;
    op.dateOperation = now;
    op.montant = rendu;
    // Named as the closing's refunds are, so that it is taken back once.
    op.libelle = sortie + reg.numero + " POS — " + s.reference;
    op.reference = s.reference;
    op.statut = tresorerie::StatutOperation::validee;
    op.createdBy = reg.createdBy;
    op.createdByName = reg.createdByName;
    op.createdAt = now;
    op.updatedAt = now;
    tresorerie.addOperation(op, {.sansEcriture = true});
}

// A sale's settlement was counted by the session of the till that took it,
// whose closing carries that money into its treasury account. Handed back
// while that session is still open, it leaves the session's takings with the
// entry the cancellation reverses, or the closing would still move it into
// the account the books took it out of. Once closed, money that is no cash
// leaves the account its closing moved it to, as far as that closing moved
// it and no refund took it back already; cash counted at that closing leaves
// the cash account and the drawer open now (or what the last closing left)
// as the till hands back a closed session's cash.
void retirerDeLaSession(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta, const Reglement& reg,
                        const std::optional<users::User>& par, const DateTime& now) {
    if (!reg.notes || !reg.notes->starts_with(kNoteReglementVente)) return;
    for (const auto& a : reg.affectations) {
        const auto f = db.getFactureById(a.factureId);
        if (!f || f->origine != OrigineFacture::vente || !f->origineId) continue;
        const auto vente = db.getVenteById(*f->origineId);
        if (!vente) continue;
        for (const auto& p : vente->paiements) {
            // The payment the settlement stands for, as the counter paired them.
            if (!p.sessionCaisseId || modeDepuisPaiement(p.type) != std::optional(reg.modeReglement) ||
                p.reference != reg.reference || std::abs(p.montant - reg.montant) > kSeuilSoldeRegle)
                continue;
            for (auto s : db.getSessionsCaisse()) {
                if (s.id != *p.sessionCaisseId) continue;
                if (s.statut == ventes::StatutCaisse::fermee) {
                    if (p.type != ventes::TypePaiement::especes) {
                        rendreDuCompteDeLaCloture(db, compta, s, p.type, reg, now);
                    } else if (reg.montant > kSeuilSoldeRegle) {
                        tresorerie::TresorerieService tresorerie(db, compta);
                        ventes::rendreEspecesApresCloture(
                            db, tresorerie, s, reg.montant, vente->reference, par ? par->id : reg.createdBy,
                            par ? par->fullName() : reg.createdByName, now.toLocal());
                    }
                    return;
                }
                const auto moins = [&](double& total) {
                    total = std::max(Montant{}, Montant::lu(total) - Montant::lu(reg.montant)).valeur();
                };
                switch (p.type) {
                    case ventes::TypePaiement::especes: moins(s.totalEspeces); break;
                    case ventes::TypePaiement::cb: moins(s.totalCB); break;
                    case ventes::TypePaiement::mobileMoney:
                        moins(s.totalCB);
                        moins(s.totalMobileMoney);
                        break;
                    case ventes::TypePaiement::cheque: moins(s.totalCheques); break;
                    case ventes::TypePaiement::virement: moins(s.totalVirements); break;
                    case ventes::TypePaiement::avoir:
                    case ventes::TypePaiement::credit: return;
                }
                s.updatedAt = now.toLocal();
                db.updateSessionCaisse(s);
            }
            return;
        }
    }
}

}  // namespace

Reglement FacturationService::annulerReglement(const std::string& reglementId, const std::string& motif) {
    exigerDroit("annuler_reglement");
    if (!db().hasDatabase()) {
        const Reglement r = Reglement::fromJson(
            facturationSurServeur(db(), kOpAnnulerReglement, Json{{"reglementId", reglementId}, {"motif", motif}})
                .at("reglement"));
        bump();
        return r;
    }
    std::optional<Reglement> lu;
    for (auto& r : getReglements())
        if (r.id == reglementId) {
            lu = std::move(r);
            break;
        }
    if (!lu) throw std::runtime_error("Règlement non trouvé");
    if (lu->statut == StatutReglement::annule) throw std::runtime_error("Ce règlement est déjà annulé");
    const DateTime now = maintenant();
    const Reglement annule = lu->copyWith(StatutReglement::annule, now);
    // A draft never paid anything: there is nothing to hand back.
    const bool aPaye = lu->statut != StatutReglement::brouillon;
    auto travail = [&] {
        db().updateReglement(annule);
        if (aPaye) reporterAffectations(db(), annule, -1, now);
        // The money the settlement brought into or took from a treasury
        // account leaves that account's balance with it.
        for (auto o : aPaye ? db().getOperationsTresorerieByReglementId(annule.id)
                            : std::vector<tresorerie::OperationTresorerie>{}) {
            if (o.statut != tresorerie::StatutOperation::validee) continue;
            db().updateOperationTresorerie(o.copyWith(now, {.statut = tresorerie::StatutOperation::annulee}));
            rendreAuTiroirOuvert(o, now);
            if (const auto compte = db().getCompteTresorerieById(o.compteId))
                db().updateCompteTresorerie(compte->copyWith(
                    {.soldeCourant = compte->soldeInitial +
                                     OperationTresorerieIsar::totalValideesDuCompte(db().isar(), o.compteId),
                     .updatedAt = now}));
        }
        const auto ecritures = db().getEcritures();
        std::set<std::string> annulations;
        for (const auto& e : ecritures) annulations.insert(comptabilite::ComptabiliteService::idAnnulation(e.id));
        bool contrePasse = false;
        for (const auto& e : ecritures)
            if (e.reglementId == annule.id && !annulations.count(e.id)) {
                compta().genererEcritureAnnulation(e.id, now, motif.empty() ? "Annulation du règlement " + annule.numero
                                                                            : motif);
                contrePasse = true;
            }
        if (contrePasse) retirerDeLaSession(db(), compta(), annule, acteur(), now);
        // What the client's account counted of it leaves the account with
        // its entry: the client owes again what was paid, or keeps what was
        // given back.
        if (contrePasse)
            mouvementDuCompteClient(db(), *lu, -1, acteur(), "Annulation du règlement", "Annulation règlement");
    };
    db().runBatchedSyncEvents(travail);
    bump();
    return annule;
}

std::vector<Taxe> FacturationService::getTaxes() {
    auto taxes = db().getAllTaxes();
    if (taxes.empty()) return Taxe::taxesParDefaut();
    return taxes;
}

}  // namespace tavrin::facturation
