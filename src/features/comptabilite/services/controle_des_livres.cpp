#include "features/comptabilite/services/controle_des_livres.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/database/store/collection_tenue.h"
#include "core/database/store/commit_check.h"
#include "core/database/store/store.h"
#include "features/clients/services/solde_client.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"
#include "features/facturation/services/reglement_du_compte_client.h"
#include "features/stocks/services/stock_valeur.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/especes_du_tiroir.h"

namespace tavrin::comptabilite {

// What the parties owe or are owed, by their documents and by their entries.
namespace controle {

// The keys of one collection a transaction wrote, or all of it.
struct Touches {
    std::set<std::int64_t> cles;
    bool tout = false;
    bool vide() const { return !tout && cles.empty(); }
};

// What a transaction wrote of what the parties' balances are made of.
struct PiecesDesTiers {
    Touches clients, factures, reglements, ventes, operations, mouvements;
    bool vide() const {
        return clients.vide() && factures.vide() && reglements.vide() && ventes.vide() && operations.vide() &&
               mouvements.vide();
    }
};

// Amounts by party (a client, a payer, a supplier: its id; "" for none),
// what the clients owe and what is owed to the suppliers, each side for
// clients and payers apart from suppliers.
struct DuDesTiers {
    std::map<std::string, double> clients;
    std::map<std::string, double> fournisseurs;
    // The parties named as a sale's payer organisation, among the clients'.
    std::set<std::string> payeurs;
};

namespace {

using store::tenue;

template <class T>
std::vector<T> lireTouches(store::Store& s, const Touches& t) {
    std::vector<T> out;
    if (t.vide() || !tenue<T>(s)) return out;
    auto c = s.collection<T>();
    if (t.tout) return c.findAll();
    for (auto k : t.cles)
        if (auto r = c.get(k)) out.push_back(std::move(*r));
    return out;
}

template <class T>
std::optional<T> lireParId(store::Store& s, const std::string& id) {
    if (id.empty() || !tenue<T>(s)) return std::nullopt;
    return s.collection<T>().query().where(T::businessIdEqualTo(id)).findFirst();
}

// A sale books what it is owed once it is validated: its client's part and
// its payer's share on the clients' account.
bool venteComptee(ventes::StatutVente s) { return s == ventes::StatutVente::validee || s == ventes::StatutVente::payee; }

// The invoices whose validation books their total on the party's account: a
// sale's invoice is the sale's (its entry booked it), a payer's global
// invoice gathers shares the sales already booked, a cancellation's credit
// note is the mirror of the entry it reverses, a draft or a pro forma books
// nothing.
bool factureComptee(store::Store& s, const facturation::Facture& f) {
    using facturation::StatutFacture;
    if (f.type == facturation::TypeFacture::proforma) return false;
    switch (f.statut) {
        case StatutFacture::brouillon:
        case StatutFacture::annulee:
        case StatutFacture::nonRemboursee:
        case StatutFacture::remboursee:
        case StatutFacture::partiellementRemboursee: return false;
        default: break;
    }
    if (f.categorie == facturation::CategorieFacture::fournisseur) {
        // A purchase of goods is owed as the goods arrive, booked by their
        // reception's entry (which books no invoice): only an invoice of
        // charges posts what its purchase owes.
        if (f.origine != facturation::OrigineFacture::achat) return true;
        const auto eb = f.origineId ? lireParId<ExpressionBesoinIsar>(s, *f.origineId) : std::nullopt;
        return eb && eb->toDomain().type == expression_besoin::TypeExpressionBesoin::charges;
    }
    if (f.origine == facturation::OrigineFacture::vente) return false;
    return !(f.notes && f.notes->starts_with(facturation::kNotesFactureGlobale));
}

// The entry that books a stock movement is named after it (see
// ComptabiliteService::genererEcritureMouvementStock).
constexpr std::string_view kPrefixeEcritureMouvement = "ecr_mvt_";

// The supplier goods received are owed to: the movement names it by its
// code; the stored supplier of that code, else the code itself.
std::string fournisseurDeLaReception(store::Store& s, const MouvementStockIsar& m) {
    const std::string code = m.fournisseurCode.value_or("");
    if (code.empty() || !tenue<FournisseurIsar>(s)) return code;
    const auto f = s.collection<FournisseurIsar>().query().where(store::Filter::equalTo("code", code)).findFirst();
    return f ? f->businessId : code;
}

// What a movement says is owed to its supplier: goods received from a
// supplier (at least partly delivered) are owed at their amount as they
// arrive; a movement of nobody's goods, or paid at once, owes nothing.
double duParLaReception(const MouvementStockIsar& m) {
    if (m.type != stocks::TypeMouvement::entree || !m.fournisseurCode || m.fournisseurCode->empty()) return 0;
    if (m.statut != stocks::StatutDemande::livree && m.statut != stocks::StatutDemande::partiellementLivree) return 0;
    return m.montantTTC > 0 ? m.montantTTC : 0;
}

}  // namespace

bool compteClient(std::string_view numero) { return numero.starts_with("411") || numero.starts_with("419"); }
bool compteFournisseur(std::string_view numero) { return numero.starts_with("401") || numero.starts_with("409"); }

DuDesTiers duSelonLesPieces(store::Store& s, const PiecesDesTiers& p, const std::vector<EcritureIsar>& ecrites) {
    DuDesTiers d;
    // Whether an entry books the operation: one the transaction wrote, else one stored.
    const auto aSonEcriture = [&](const std::string& id) {
        for (const auto& e : ecrites)
            if (e.operationTresorerieId == id) return true;
        return tenue<EcritureIsar>(s) && s.collection<EcritureIsar>()
                                             .query()
                                             .where(store::Filter::equalTo("operationTresorerieId", id))
                                             .findFirst()
                                             .has_value();
    };
    // What a client owes is the client's balance read the other way, as the
    // client file defines it: the account, and each invoice billed on its own
    // due whole (its settlements come in as documents of their own).
    for (const auto& c : lireTouches<ClientIsar>(s, p.clients))
        d.clients[c.businessId] -= clients::soldeClient(c.solde, 0);

    for (const auto& row : lireTouches<FactureIsar>(s, p.factures)) {
        const auto f = row.toDomain();
        if (!factureComptee(s, f)) continue;
        if (f.categorie == facturation::CategorieFacture::client)
            d.clients[f.clientId] -= clients::soldeClient(0, f.totalTTC());
        else
            d.fournisseurs[f.clientId] += f.totalTTC();
    }

    // Money in always settles on the clients' side, a refund given back
    // too; money paid out pays a supplier.
    for (const auto& row : lireTouches<ReglementIsar>(s, p.reglements)) {
        const auto r = row.toDomain();
        if (r.statut != facturation::StatutReglement::valide) continue;
        if (r.type == facturation::TypeReglement::encaissement || r.montant < 0) {
            if (!facturation::reglementTenuParLeCompteClient(s, r)) d.clients[r.clientId] -= r.montant;
        } else {
            d.fournisseurs[r.clientId] -= r.montant;
        }
    }

    // The payer's share is owed by the payer: the sale's entry books it on
    // a line of its own, and the client's account counts it as paid. What
    // the payer settles later comes in as its own settlements.
    for (const auto& row : lireTouches<VenteIsar>(s, p.ventes)) {
        const auto v = row.toDomain();
        if (!venteComptee(v.statut)) continue;
        const double part = v.partTiersPayant();
        if (!(std::abs(part) > 0.005)) continue;
        const std::string payeur = v.tiersPayantId.value_or("");
        d.clients[payeur] += part;
        d.payeurs.insert(payeur);
    }

    for (const auto& m : lireTouches<MouvementStockIsar>(s, p.mouvements))
        if (const double du = duParLaReception(m); du > 0) d.fournisseurs[fournisseurDeLaReception(s, m)] += du;

    // Money a client paid or the shop paid a supplier outside any settlement,
    // entered in the treasury: its own entry books it on their account.
    using tresorerie::CategorieOperation;
    for (const auto& o : lireTouches<OperationTresorerieIsar>(s, p.operations)) {
        if (o.statut != tresorerie::StatutOperation::validee || (o.reglementId && !o.reglementId->empty())) continue;
        // Only a payment its own entry books: goods bought for cash from the
        // walk-in supplier or a sale's cash handed back late have their
        // money in the reception's or the sale's entries.
        if (!aSonEcriture(o.businessId)) continue;
        const bool entree = o.type == tresorerie::TypeOperation::entree;
        const std::string tiers = o.tiersId.value_or("");
        if (o.categorie == CategorieOperation::reglementClient) d.clients[tiers] += entree ? -o.montant : o.montant;
        if (o.categorie == CategorieOperation::paiementFournisseur)
            d.fournisseurs[tiers] += entree ? o.montant : -o.montant;
    }
    return d;
}

DuDesTiers duSelonLesEcritures(store::Store& s, const std::vector<EcritureIsar>& ecritures) {
    DuDesTiers d;
    for (const auto& e : ecritures) {
        if (e.statut == "brouillon") continue;
        const auto lie = [](const std::optional<std::string>& id) { return id && !id->empty(); };
        // A sale's entry (or its reversal) books the payer's share on a line
        // of its own.
        const bool deVente = !lie(e.reglementId) && !lie(e.factureId) && lie(e.venteId);
        double client = 0, payeur = 0, fournisseur = 0;
        bool tiers = false, couvert = false;
        for (const auto& l : e.lignes) {
            if (compteClient(l.compteNumero)) {
                const bool duPayeur = deVente && ligneDuTiersPayant(l.libelle);
                (duPayeur ? payeur : client) += l.debit - l.credit;
                couvert = couvert || duPayeur;
                tiers = true;
            } else if (compteFournisseur(l.compteNumero)) {
                fournisseur += l.credit - l.debit;
                tiers = true;
            }
        }
        // An entry typed in the journal books no document: which party its
        // lines concern it cannot say, and matching it is the accountant's.
        // A stock movement's entry books that movement, named by its id.
        const bool mouvement = e.businessId.starts_with(kPrefixeEcritureMouvement);
        if (!tiers ||
            !(lie(e.reglementId) || lie(e.factureId) || lie(e.venteId) || lie(e.operationTresorerieId) || mouvement))
            continue;
        // The party of the document the entry books, and a sale's payer.
        std::string partie, payeurDeLaVente;
        if (e.reglementId && !e.reglementId->empty()) {
            if (const auto r = lireParId<ReglementIsar>(s, *e.reglementId)) partie = r->clientId;
        } else if (e.factureId && !e.factureId->empty()) {
            if (const auto f = lireParId<FactureIsar>(s, *e.factureId)) partie = f->clientId;
        } else if (e.venteId && !e.venteId->empty()) {
            if (const auto v = lireParId<VenteIsar>(s, *e.venteId)) {
                const auto vente = v->toDomain();
                partie = vente.clientId.value_or("");
                payeurDeLaVente = vente.tiersPayantId.value_or("");
            }
        } else if (e.operationTresorerieId && !e.operationTresorerieId->empty()) {
            if (const auto o = lireParId<OperationTresorerieIsar>(s, *e.operationTresorerieId))
                partie = o->tiersId.value_or("");
        } else if (const auto m = lireParId<MouvementStockIsar>(
                       s, e.businessId.substr(kPrefixeEcritureMouvement.size()))) {
            partie = fournisseurDeLaReception(s, *m);
        }
        if (client != 0) d.clients[partie] += client;
        if (couvert) {
            d.clients[payeurDeLaVente] += payeur;
            d.payeurs.insert(payeurDeLaVente);
        }
        if (fournisseur != 0) d.fournisseurs[partie] += fournisseur;
    }
    return d;
}

}  // namespace controle


namespace {

std::atomic<int> rompusAttendus{0};
std::atomic<int> tiersRompusAttendus{0};

// The entries that hold a posting kept for later (see ComptabiliteService::idEnAttente).
constexpr std::string_view kPrefixeEnAttente = "ecr_attente_";

// Money stored on a grid of cents at the finest: less than half a cent apart is equal.
constexpr double kCentime = 0.005;

// The stock account and its sub-accounts, as the stock's role finds it.
bool compteDeStock(std::string_view numero) { return numero.starts_with("311") || numero.starts_with("370"); }

// The chart accounts each kind of treasury account is booked to, as their roles find them.
std::optional<tresorerie::TypeCompte> typeDuCompteDeTresorerie(std::string_view numero) {
    if (numero.starts_with("521") || numero.starts_with("512")) return tresorerie::TypeCompte::banque;
    if (numero.starts_with("571") || numero.starts_with("530")) return tresorerie::TypeCompte::caisse;
    if (numero.starts_with("552")) return tresorerie::TypeCompte::mobileMoney;
    return std::nullopt;
}

std::string montant(double v) {
    std::ostringstream o;
    o.precision(2);
    o << std::fixed << v;
    return o.str();
}

using controle::Touches;

using store::tenue;

// The rows written, as the side read stands (deleted or never made: absent).
using controle::lireTouches;

template <class T>
bool supprime(const T& r) {
    if constexpr (requires { r.deletePending; })
        return r.deletePending;
    else
        return false;
}

// What one side (before or after the transaction) holds of what it wrote.
struct Cote {
    std::map<std::string, const EcritureIsar*> ecrituresParId;
    std::vector<EcritureIsar> ecritures;
    std::set<std::string> articles;  // the articles whose goods the written rows hold
    std::map<std::string, double> lignesDeStock;  // quantity of each written stock row, by id
    std::map<tresorerie::TypeCompte, double> soldes;  // the written treasury accounts' balances, by kind
    // What the closings of the written open sessions will still move, by
    // kind of account: booked to the chart at each sale, it reaches the
    // treasury's accounts at the closing (the cash takings less what already
    // reached a cash account, each other mode's takings).
    std::map<tresorerie::TypeCompte, double> tiroirs;
    std::set<tresorerie::TypeCompte> typesTenus;      // the kinds the shop keeps treasury accounts of
    std::map<std::string, double> valeurs;            // each article's goods, valued
    // What the parties owe or are owed, by their documents and by the entries written.
    controle::DuDesTiers tiersPieces, tiersEcritures;
};

struct Ecrit {
    Touches ecritures, articles, variantes, lignes, tresorerie, sessions;
    // What values the goods without being them: a warehouse's price, a
    // warehouse or a location made active or not, or moved, the settings
    // that keep prices per warehouse.
    Touches prixEntrepots, entrepots, emplacements, parametres;
    // What the parties' balances are made of.
    controle::PiecesDesTiers tiers;
    bool rien() const {
        return ecritures.vide() && articles.vide() && variantes.vide() && lignes.vide() && tresorerie.vide() &&
               sessions.vide() && prixEntrepots.vide() && entrepots.vide() && emplacements.vide() &&
               parametres.vide() && tiers.vide();
    }
};

// The articles whose goods the written warehouse prices, warehouses,
// locations and module settings value: those priced (every article with a
// warehouse price, for the settings), and those with rows at the locations
// written or at any location of the warehouses written.
void articlesValorisesPar(store::Store& s, const Ecrit& e, std::set<std::string>& articles) {
    for (const auto& p : lireTouches<ArticleEntrepotIsar>(s, e.prixEntrepots)) articles.insert(p.articleId);
    const auto modules = lireTouches<ParametresIsar>(s, e.parametres);
    if (std::any_of(modules.begin(), modules.end(),
                    [](const ParametresIsar& p) { return p.businessId == ParametresIsar::kParametresModules; }) &&
        tenue<ArticleEntrepotIsar>(s))
        for (const auto& p : s.collection<ArticleEntrepotIsar>().findAll()) articles.insert(p.articleId);
    if ((e.entrepots.vide() && e.emplacements.vide()) || !tenue<StockEmplacementIsar>(s) ||
        !tenue<EmplacementIsar>(s))
        return;
    std::set<std::string> lieux;
    for (const auto& l : lireTouches<EmplacementIsar>(s, e.emplacements)) lieux.insert(l.businessId);
    std::set<std::string> entrepots;
    for (const auto& w : lireTouches<EntrepotIsar>(s, e.entrepots)) entrepots.insert(w.businessId);
    if (!entrepots.empty())
        for (const auto& l : s.collection<EmplacementIsar>().findAll())
            if (entrepots.contains(l.entrepotId)) lieux.insert(l.businessId);
    for (const auto& id : lieux)
        for (const auto& r :
             s.collection<StockEmplacementIsar>().query().where(StockEmplacementIsar::emplacementIdEqualTo(id)).findAll())
            if (!supprime(r)) articles.insert(r.articleId);
}

void lireEcrit(store::Store& s, const Ecrit& e, Cote& c) {
    c.ecritures = lireTouches<EcritureIsar>(s, e.ecritures);
    for (const auto& a : lireTouches<ArticleIsar>(s, e.articles))
        if (!supprime(a)) c.articles.insert(a.businessId);
    for (const auto& v : lireTouches<ArticleVarianteIsar>(s, e.variantes))
        if (!supprime(v)) c.articles.insert(v.articleId);
    for (const auto& l : lireTouches<StockEmplacementIsar>(s, e.lignes)) {
        if (supprime(l)) continue;
        c.articles.insert(l.articleId);
        c.lignesDeStock[l.businessId] = l.quantite;
    }
    if (!e.tresorerie.vide())
        for (const auto& t : lireTouches<CompteTresorerieIsar>(s, e.tresorerie)) c.soldes[t.type] += t.soldeCourant;
    const auto sessions = lireTouches<SessionCaisseIsar>(s, e.sessions);
    // The cash the drawers already put into a cash account (or took out of
    // it) the closing will not move again.
    std::vector<tresorerie::OperationTresorerie> operations;
    std::vector<std::string> caisses;
    std::vector<ventes::SessionCaisse> toutes;
    if (std::any_of(sessions.begin(), sessions.end(), [](const auto& x) { return x.statut == "ouverte"; }) &&
        tenue<OperationTresorerieIsar>(s) && tenue<CompteTresorerieIsar>(s)) {
        for (const auto& t : s.collection<CompteTresorerieIsar>().findAll())
            if (!supprime(t) && t.type == tresorerie::TypeCompte::caisse) caisses.push_back(t.businessId);
        for (const auto& o : s.collection<OperationTresorerieIsar>().findAll())
            if (!supprime(o) && std::find(caisses.begin(), caisses.end(), o.compteId) != caisses.end())
                operations.push_back(o.toDomain());
        for (const auto& x : s.collection<SessionCaisseIsar>().findAll())
            if (!supprime(x)) toutes.push_back(x.toDomain());
    }
    for (const auto& session : sessions)
        if (session.statut == "ouverte") {
            c.tiroirs[tresorerie::TypeCompte::caisse] +=
                session.totalEspeces - ventes::especesDeLaSessionDejaEnTresorerie(session.toDomain(), operations,
                                                                                  toutes, caisses, std::nullopt);
            // The card total counts mobile money with it.
            c.tiroirs[tresorerie::TypeCompte::banque] +=
                session.totalCB - session.totalMobileMoney + session.totalCheques + session.totalVirements;
            c.tiroirs[tresorerie::TypeCompte::mobileMoney] += session.totalMobileMoney;
        }
    if (tenue<CompteTresorerieIsar>(s))
        for (const auto& t : s.collection<CompteTresorerieIsar>().findAll()) c.typesTenus.insert(t.type);
    articlesValorisesPar(s, e, c.articles);
    if (tiersRompusAttendus.load() > 0) return;
    if (!e.tiers.vide()) c.tiersPieces = controle::duSelonLesPieces(s, e.tiers, c.ecritures);
    c.tiersEcritures = controle::duSelonLesEcritures(s, c.ecritures);
}

// The goods of each article named, valued as the stock screens value them.
void valoriser(store::Store& s, const std::set<std::string>& articles, Cote& c) {
    if (articles.empty()) return;
    const auto valorisation = stocks::valorisationStockee(s);
    for (const auto& id : articles) c.valeurs[id] = stocks::valeurStockee(s, valorisation, id).valeur;
}

bool stocksNegatifsPermis(store::Store& s) {
    if (!tenue<ParametresIsar>(s)) return false;
    const auto p = s.collection<ParametresIsar>()
                       .query()
                       .where(ParametresIsar::businessIdEqualTo(ParametresIsar::kParametresGeneraux))
                       .findFirst();
    if (!p) return false;
    try {
        return p->toDomain().stocks.stocksNegatifs;
    } catch (...) {
        return false;
    }
}

bool brouillon(const EcritureIsar& e) { return e.statut == "brouillon"; }

// What the entries written move on the accounts a test selects: after less before.
template <class Selon>
double mouvement(const Cote& avant, const Cote& apres, Selon&& selon, int* lignes = nullptr) {
    double m = 0;
    const auto ajouter = [&](const Cote& c, double signe) {
        for (const auto& e : c.ecritures) {
            if (brouillon(e)) continue;
            for (const auto& l : e.lignes)
                if (selon(l.compteNumero)) {
                    m += signe * (l.debit - l.credit);
                    if (lignes) ++*lignes;
                }
        }
    };
    ajouter(apres, 1);
    ajouter(avant, -1);
    return m;
}

std::string nommer(const store::CommittingTransaction& txn, const Cote& apres, const Ecrit& e) {
    std::string quoi;
    for (const auto& ec : apres.ecritures) {
        if (quoi.size() > 300) break;
        quoi += (quoi.empty() ? "" : ", ") + ec.businessId + " « " + ec.libelle + " »";
    }
    const auto compter = [&](const Touches& t, const char* nom) {
        if (t.vide()) return;
        quoi += (quoi.empty() ? "" : ", ");
        quoi += t.tout ? std::string("toute la table ") + nom : std::to_string(t.cles.size()) + " ligne(s) de " + nom;
    };
    if (apres.ecritures.empty()) compter(e.ecritures, "ecritures");
    compter(e.articles, "articles");
    compter(e.variantes, "article_variantes");
    compter(e.lignes, "stocks_emplacement");
    compter(e.tresorerie, "comptes_tresorerie");
    compter(e.sessions, "sessions_caisse");
    compter(e.prixEntrepots, "article_entrepots");
    compter(e.entrepots, "entrepots");
    compter(e.emplacements, "emplacements");
    compter(e.tiers.clients, "clients");
    compter(e.tiers.factures, "factures");
    compter(e.tiers.reglements, "reglements");
    compter(e.tiers.ventes, "ventes");
    compter(e.tiers.operations, "operations_tresorerie");
    compter(e.tiers.mouvements, "mouvements_stock");
    return "transaction " + (txn.name.empty() ? std::string("sans nom") : "« " + txn.name + " »") + " (" + quoi + ")";
}

// What a side of the books moves for each party: after less before.
std::map<std::string, double> ecart(const std::map<std::string, double>& avant,
                                    const std::map<std::string, double>& apres) {
    std::map<std::string, double> m = apres;
    for (const auto& [partie, v] : avant) m[partie] -= v;
    return m;
}

// What each party owes or is owed, by its documents (the client's account,
// invoices, settlements, a sale's payer share, a treasury payment), moves
// by what the entries booking those documents move on its account: a
// sale's payer by the line that books its share, the sale's client by the
// others. Each amount is rounded where it is made: a cent apart is equal.
void verifierLesTiers(const Cote& avant, const Cote& apres, std::vector<std::string>& ruptures) {
    constexpr double tolerance = 2 * kCentime;
    // Each party's figure by its documents against its entries' lines.
    const auto parPartie = [&](const std::map<std::string, double>& pieces, const std::map<std::string, double>& livres,
                               const std::function<std::string(const std::string&, double, double)>& texte) {
        std::map<std::string, double> parties = pieces;
        parties.insert(livres.begin(), livres.end());
        for (const auto& [partie, v] : parties) {
            const double p = pieces.contains(partie) ? pieces.at(partie) : 0;
            const double l = livres.contains(partie) ? livres.at(partie) : 0;
            if (!(std::abs(p - l) <= tolerance)) ruptures.push_back(texte(partie, p, l));
        }
    };
    std::set<std::string> payeurs;
    for (const auto* c : {&avant.tiersPieces, &apres.tiersPieces, &avant.tiersEcritures, &apres.tiersEcritures})
        payeurs.insert(c->payeurs.begin(), c->payeurs.end());
    parPartie(ecart(avant.tiersPieces.clients, apres.tiersPieces.clients),
              ecart(avant.tiersEcritures.clients, apres.tiersEcritures.clients),
              [&](const std::string& partie, double p, double l) {
                  const bool payeur = payeurs.contains(partie);
                  const std::string qui = partie.empty()
                                              ? std::string(payeur ? "un tiers payant" : "un client") + " sans identifiant"
                                              : std::string(payeur ? "le tiers payant " : "le client ") + partie;
                  return "ce que doit " + qui + " bouge de " + montant(p) +
                         " selon ses pièces quand les comptes clients (411/419) de ses écritures bougent de " +
                         montant(l);
              });
    parPartie(ecart(avant.tiersPieces.fournisseurs, apres.tiersPieces.fournisseurs),
              ecart(avant.tiersEcritures.fournisseurs, apres.tiersEcritures.fournisseurs),
              [](const std::string& partie, double p, double l) {
                  return "ce qui est dû " +
                         (partie.empty() ? std::string("à un fournisseur sans identifiant") : "au fournisseur " + partie) +
                         " bouge de " + montant(p) +
                         " selon ses pièces quand les comptes fournisseurs (401/409) de ses écritures bougent de " +
                         montant(l);
              });
}

std::function<void(const std::string&)>& signaleur() {
    static auto* f = new std::function<void(const std::string&)>;
    return *f;
}

void controler(const store::CommittingTransaction& txn) {
    Ecrit e;
    for (const auto& t : txn.touched) {
        Touches* dans = nullptr;
        if (t.schema == &EcritureIsar::schema()) dans = &e.ecritures;
        else if (t.schema == &ArticleIsar::schema()) dans = &e.articles;
        else if (t.schema == &ArticleVarianteIsar::schema()) dans = &e.variantes;
        else if (t.schema == &StockEmplacementIsar::schema()) dans = &e.lignes;
        else if (t.schema == &CompteTresorerieIsar::schema()) dans = &e.tresorerie;
        else if (t.schema == &SessionCaisseIsar::schema()) dans = &e.sessions;
        else if (t.schema == &ArticleEntrepotIsar::schema()) dans = &e.prixEntrepots;
        else if (t.schema == &EntrepotIsar::schema()) dans = &e.entrepots;
        else if (t.schema == &EmplacementIsar::schema()) dans = &e.emplacements;
        else if (t.schema == &ParametresIsar::schema()) dans = &e.parametres;
        else if (t.schema == &ClientIsar::schema()) dans = &e.tiers.clients;
        else if (t.schema == &FactureIsar::schema()) dans = &e.tiers.factures;
        else if (t.schema == &ReglementIsar::schema()) dans = &e.tiers.reglements;
        else if (t.schema == &VenteIsar::schema()) dans = &e.tiers.ventes;
        else if (t.schema == &OperationTresorerieIsar::schema()) dans = &e.tiers.operations;
        else if (t.schema == &MouvementStockIsar::schema()) dans = &e.tiers.mouvements;
        if (!dans) continue;
        if (t.wholeTable) dans->tout = true;
        else dans->cles.insert(t.key);
    }
    if (e.rien()) return;
    if (rompusAttendus.load() > 0) return;

    store::Store& s = txn.store;
    Cote avant, apres;
    lireEcrit(s, e, apres);
    txn.readBefore([&] {
        lireEcrit(s, e, avant);
        std::set<std::string> articles = avant.articles;
        articles.insert(apres.articles.begin(), apres.articles.end());
        valoriser(s, articles, avant);
    });
    {
        std::set<std::string> articles = avant.articles;
        articles.insert(apres.articles.begin(), apres.articles.end());
        valoriser(s, articles, apres);
    }

    // A posting kept for later (its entry failed: kept, told, posted again)
    // and its later posting leave a gap the books say: only the entries'
    // balance is checked in the transactions that keep or let go of one.
    const auto garde = [](const Cote& c) {
        return std::any_of(c.ecritures.begin(), c.ecritures.end(),
                           [](const EcritureIsar& x) { return x.businessId.starts_with(kPrefixeEnAttente); });
    };
    const bool postingGarde = garde(avant) || garde(apres);

    std::vector<std::string> ruptures;
    for (const auto& ec : apres.ecritures) {
        if (brouillon(ec)) continue;
        double debit = 0, credit = 0;
        for (const auto& l : ec.lignes) {
            debit += l.debit;
            credit += l.credit;
        }
        if (!(std::abs(debit - credit) < kCentime))
            ruptures.push_back("l'écriture " + ec.businessId + " n'est pas équilibrée (débit " + montant(debit) +
                               ", crédit " + montant(credit) + ")");
    }

    int lignesDeStock = 0;
    const double compteStock = mouvement(avant, apres, compteDeStock, &lignesDeStock);
    double valeurAvant = 0, valeurApres = 0;
    for (const auto& [id, v] : avant.valeurs) valeurAvant += v;
    for (const auto& [id, v] : apres.valeurs) valeurApres += v;
    // Each entry's line is rounded once, the goods' value is not.
    const double tolerance = kCentime + 0.5 * lignesDeStock;
    if (!postingGarde && !(std::abs((valeurApres - valeurAvant) - compteStock) <= tolerance))
        ruptures.push_back("la valeur du stock passe de " + montant(valeurAvant) + " à " + montant(valeurApres) +
                           " quand le compte de stock bouge de " + montant(compteStock));

    std::set<tresorerie::TypeCompte> types = avant.typesTenus;
    types.insert(apres.typesTenus.begin(), apres.typesTenus.end());
    for (const auto type : types) {
        const double soldes = apres.soldes[type] - avant.soldes[type] + apres.tiroirs[type] - avant.tiroirs[type];
        const double comptes =
            mouvement(avant, apres, [&](std::string_view numero) { return typeDuCompteDeTresorerie(numero) == type; });
        if (!postingGarde && !(std::abs(soldes - comptes) < kCentime))
            ruptures.push_back("les comptes de trésorerie (" + std::string(enumName(type)) + ") bougent de " +
                               montant(soldes) + " (sessions ouvertes comprises) quand leurs comptes comptables bougent de " +
                           montant(comptes));
    }

    if (!postingGarde && tiersRompusAttendus.load() == 0) verifierLesTiers(avant, apres, ruptures);

    std::vector<std::string> negatives;
    for (const auto& [id, q] : apres.lignesDeStock) {
        const auto a = avant.lignesDeStock.find(id);
        if (q < -1e-9 && (a == avant.lignesDeStock.end() || a->second >= -1e-9)) negatives.push_back(id);
    }
    if (!negatives.empty() && !stocksNegatifsPermis(s)) {
        std::string ids;
        for (const auto& id : negatives) ids += (ids.empty() ? "" : ", ") + id;
        ruptures.push_back("des lignes de stock passent sous zéro sans que les stocks négatifs soient permis (" + ids +
                           ")");
    }

    if (ruptures.empty()) return;
    std::string texte = "Livres rompus par la " + nommer(txn, apres, e) + " :";
    for (const auto& r : ruptures) texte += "\n- " + r;
    if (const auto& f = signaleur()) f(texte);
    throw LivresRompus(texte);
}

}  // namespace

std::function<void(const std::string&)> activerControleDesLivres(std::function<void(const std::string&)> signaler) {
    auto avant = std::exchange(signaleur(), std::move(signaler));
    store::setCommitCheck(controler);
    return avant;
}

void desactiverControleDesLivres() { store::setCommitCheck({}); }

void activerControleDesLivresSiDemande() {
    const char* demande = std::getenv("TAVRIN_CONTROLE_LIVRES");
#ifdef NDEBUG
    const bool actif = demande && std::string_view(demande) == "1";
#else
    const bool actif = !(demande && std::string_view(demande) == "0");
#endif
    if (actif) activerControleDesLivres();
}

LivresRompusAttendus::LivresRompusAttendus() { ++rompusAttendus; }
LivresRompusAttendus::~LivresRompusAttendus() { --rompusAttendus; }
SoldesDesTiersRompusAttendus::SoldesDesTiersRompusAttendus() { ++tiersRompusAttendus; }
SoldesDesTiersRompusAttendus::~SoldesDesTiersRompusAttendus() { --tiersRompusAttendus; }

}  // namespace tavrin::comptabilite
