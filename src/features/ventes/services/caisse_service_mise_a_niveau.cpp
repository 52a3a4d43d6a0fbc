// The start after an upgrade: the books an earlier version kept, brought to
// this version's rules once per data file, and the administrators told.
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "features/catalogue/models/article.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/notifications/models/app_notification.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/models/user.h"
#include "features/ventes/services/caisse_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::ventes {

namespace {

// Brings a database's books to the current rules in one migration step, then tells the
// administrators what changed. The start calls the wrapper at the end of the file, which runs the
// step and turns a failure into a warning and a notice. Inside the step, the passes run in a fixed
// order: floats held by an operation, sessions without one, costs of goods, opening stocks, then
// what is left of the stock account. They share one pool of hand-posted entries, so an entry taken
// by one pass is gone for the next. The last pass compares totals and relies on the earlier ones
// having posted already. The name below identifies the step in the database, so changing it would
// make the step run again on books already done.
constexpr const char* kEtapeLivres = "livres_mise_a_niveau";

using comptabilite::Ecriture;
using comptabilite::kLibelleOuvertureCaisse;

std::string montantTexte(double v) { return AppConstants::formatCurrency(v); }

bool egal(double a, double b) { return std::abs(a - b) < 0.01; }

// An entry the accountant posted by hand: no document behind it, none of the
// automatic entries' fixed ids, and validated.
bool saisieManuelle(const Ecriture& e) {
    // A link to any document, the system as author or a reversal's id is enough to rule an entry
    // out. A draft is ruled out too: it holds nothing yet, so a float found only in a draft is
    // still booked.
    if (e.statut == comptabilite::StatutEcriture::brouillon || e.factureId || e.reglementId ||
        e.operationTresorerieId || e.venteId || e.createdBy == "system" || e.id.ends_with("_annulation"))
        return false;
    // The id's prefix still gives away an automatic entry that carries no link. A new kind of
    // automatic entry needs its prefix here; otherwise it could pass for a hand entry, and a float
    // or opening stock of the same amount would be left unbooked.
    for (const std::string_view fixe : {"ecr_mvt_", "ecr_ouv_", "ecr_ferm_", "ecr_fond_", "ecr_attente_", "ecr_cmv_",
                                        "ecr_rcl_", "ecr_stock_", "ecr_val_"})
        if (e.id.starts_with(fixe)) return false;
    return true;
}

// The entries posted by hand, each matching at most one record.
class SaisiesManuelles {
public:
    // Keeps pointers into the caller's vector, not copies: the vector must outlive this object and
    // must not grow or be reordered meanwhile.
    explicit SaisiesManuelles(const std::vector<Ecriture>& ecritures) {
        for (const auto& e : ecritures)
            if (saisieManuelle(e)) libres_.push_back(&e);
    }
    // The hand entry that debits montant on an account of the prefix debit
    // and credits it on one of the prefix credit, taken; none when no entry does.
    const Ecriture* prendre(std::string_view debit, std::string_view credit, double montant) {
        for (auto it = libres_.begin(); it != libres_.end(); ++it) {
            // The debit and the credit may sit on different lines, but each must carry the whole
            // amount on one line. For 150 from "1" to "5", a debit of 150 on an account starting
            // with 5 and a credit of 150 on one starting with 1 match; a debit split into 100 and
            // 50 does not.
            bool d = false, c = false;
            for (const auto& l : (*it)->lignes) {
                d = d || (l.compteNumero.starts_with(debit) && egal(l.debit, montant));
                c = c || (l.compteNumero.starts_with(credit) && egal(l.credit, montant));
            }
            if (d && c) {
                const Ecriture* e = *it;
                // Taken out so that it cannot cover a second record: with two floats of 100 and
                // one hand entry of 100, the second float is still booked. The pointer is copied
                // first because erasing invalidates the iterator.
                libres_.erase(it);
                return e;
            }
        }
        return nullptr;
    }

private:
    std::vector<const Ecriture*> libres_;
};

// A total of what the step did of one kind: how many records and how much.
struct Cumul {
    int nombre = 0;
    double montant = 0;
    void ajouter(double m) {
        ++nombre;
        montant += m;
    }
};

}  // namespace

// The step fills the result by reference. When the step has already been done on this database,
// its body does not run and the result comes back empty, which also keeps the log silent.
CaisseService::MiseANiveauLivres CaisseService::mettreLesLivresANiveau() {
    MiseANiveauLivres out;
    if (!db_.hasDatabase()) return out;
    db_.runDataMigrationOnce(kEtapeLivres, [&] {
        comptabilite_.initialize();
        comptabilite_.clearCompteCache();
        // Read once, before anything is posted: the indexes and the hand entries below point into
        // this vector and do not see what the step itself posts. A pass that needs the new entries
        // must read the database again, as the stock pass does.
        const std::vector<Ecriture> ecritures = db_.getEcritures();
        std::set<std::string> ids;
        std::map<std::string, std::vector<const Ecriture*>> parOperation, parVente;
        for (const auto& e : ecritures) {
            ids.insert(e.id);
            if (e.venteId) parVente[*e.venteId].push_back(&e);
            // Reversals are left out, so an operation whose only entries are reversals counts as
            // having none. The index by sale keeps them.
            if (e.operationTresorerieId && !e.id.ends_with("_annulation"))
                parOperation[*e.operationTresorerieId].push_back(&e);
        }
        SaisiesManuelles mains(ecritures);
        std::vector<std::string> details;
        std::vector<std::string> echecs;
        // One record's entry in a savepoint of its own: one that fails
        // leaves the others posted and is told.
        const auto essayer = [&](const std::string& quoi, const std::function<double()>& poster) -> double {
            try {
                double m = 0;
                db_.runBatchedSyncEventsAsSavepoint([&] { m = poster(); });
                // Zero means either that there was nothing to post or that the posting failed;
                // only the failure adds a line to echecs. A failure caught here does not fail the
                // whole step.
                if (m > 0) ++out.ecritures;
                return m;
            } catch (const std::exception& e) {
                echecs.push_back(quoi + " : non comptabilisé (" + e.what() + ")");
                return 0;
            }
        };
        const auto laisse = [&](const std::string& quoi, double montant, const Ecriture& main) {
            details.push_back(quoi + " (" + montantTexte(montant) + ") : déjà passé à la main par l'écriture " +
                              (main.numero.empty() ? main.id : main.numero) + ", laissé tel quel");
        };

        // Floats an operation holds: booked when no entry holds them, moved
        // to the owner's account when booked as income or charge.
        Cumul fondsPasses, fondsReclasses;
        std::set<std::string> sessionsAvecFond;
        for (const auto& op : db_.getOperationsTresorerie()) {
            if (!op.libelle.starts_with(kLibelleOuvertureCaisse) || op.statut != tresorerie::StatutOperation::validee)
                continue;
            // Noted before deciding how to book it, so the session pass below stores no second
            // operation for this float, even when its entry fails or is left as posted by hand.
            if (op.reference) sessionsAvecFond.insert(*op.reference);
            const auto entrees = parOperation.find(op.id);
            // An operation that already has an entry is never booked again: its entries are only
            // moved to the owner's account where needed, and a result of 0 is not counted.
            if (entrees != parOperation.end()) {
                for (const Ecriture* e : entrees->second) {
                    const double m = essayer("Fond de caisse " + op.libelle, [&] {
                        return comptabilite_.genererReclassementVersExploitant(
                            *e, "Fond de caisse au compte de l'exploitant - " + op.numero);
                    });
                    if (m > 0) fondsReclasses.ajouter(m);
                }
                continue;
            }
            // The entry of this operation is already kept waiting under that id. Booking it here
            // as well could put the same float in the books twice.
            if (ids.contains(comptabilite::ComptabiliteService::idEnAttente("operation", op.id))) continue;
            const bool apport = op.type == tresorerie::TypeOperation::entree;
            // Money brought in debits a "5" account and credits a "1" account; money taken out
            // does the reverse, so the two prefixes swap with the direction.
            if (const Ecriture* main = apport ? mains.prendre("5", "1", op.montant) : mains.prendre("1", "5", op.montant)) {
                laisse("Fond de caisse " + op.reference.value_or(op.numero), op.montant, *main);
                continue;
            }
            // The category is changed on a copy, which serves only to make the entry; this method
            // does not store the operation again.
            auto fond = op;
            fond.categorie = apport ? tresorerie::CategorieOperation::autreEntree : tresorerie::CategorieOperation::autreSortie;
            const double m = essayer("Fond de caisse " + op.reference.value_or(op.numero), [&] {
                comptabilite_.genererEcritureFondDeCaisse(fond);
                return fond.montant;
            });
            if (m > 0) fondsPasses.ajouter(m);
        }

        // Sessions whose float no operation holds: what each brought beyond
        // what the last closing before it left in the drawer.
        auto sessions = db_.getSessionsCaisse();
        // Oldest opening first: when two sessions brought the same amount and a single hand entry
        // holds it, the earlier session takes it.
        std::sort(sessions.begin(), sessions.end(),
                  [](const SessionCaisse& a, const SessionCaisse& b) { return a.dateOuverture < b.dateOuverture; });
        for (const SessionCaisse& s : sessions) {
            // Written as a negation so that a float that is not a number is skipped as well; the
            // next test drops an infinite one.
            if (!(s.fondCaisseInitial > 0.01) || !std::isfinite(s.fondCaisseInitial) ||
                sessionsAvecFond.contains(s.reference))
                continue;
            const double deja = reportDisponible(&s);
            // Only the difference with what the drawer already held moves. A float of 50000 after
            // 30000 was left brings in 20000; a float of 25000 after the same 30000 takes out
            // 5000.
            const double ecart = s.fondCaisseInitial - deja;
            if (std::abs(ecart) <= 0.01) continue;
            const bool apport = ecart > 0;
            const std::string quoi = "Fond de caisse de la session " + s.reference;
            // Unlike in the pass above, a match does not end the work here: the treasury still
            // lacks the operation. It is stored either way, with an entry of its own only when no
            // hand entry was found.
            const Ecriture* main = apport ? mains.prendre("5", "1", ecart) : mains.prendre("1", "5", -ecart);
            const double m = essayer(quoi, [&] {
                // A cash account the owner set inactive is waited for, never replaced.
                const auto caisse = compteCaisseOuPremier();
                // Throwing makes the missing account a failure that essayer undoes and reports,
                // instead of a session skipped in silence.
                if (!caisse) throw std::runtime_error("Aucun compte de caisse actif pour le fond de caisse");
                stockerOperation(*caisse, apport ? tresorerie::TypeOperation::entree : tresorerie::TypeOperation::sortie,
                                 std::abs(ecart), std::string(kLibelleOuvertureCaisse), s, s.dateOuverture, s.caissierId,
                                 s.caissierNom, /*avecEcriture=*/main == nullptr);
                // The float that opening kept for want of a cash account is
                // held now: it waits no more.
                const std::string garde = comptabilite::ComptabiliteService::idEnAttente(kNatureFondCaisse, s.id);
                // Done in the same savepoint as the operation: if storing fails, the kept float is
                // still there to be made again, and if it succeeds, it cannot be made twice.
                if (db_.getEcritureById(garde)) db_.deleteEcriture(garde);
                return std::abs(ecart);
            });
            if (m <= 0) continue;
            if (main) {
                // The treasury takes it; the books hold it already.
                --out.ecritures;
                laisse(quoi, m, *main);
                details.push_back(quoi + " : " + montantTexte(m) + " enregistré au compte de caisse");
            } else {
                details.push_back(quoi + " (aucune opération de trésorerie) : " + montantTexte(m) +
                                  " enregistré au compte de caisse et comptabilisé au compte de l'exploitant");
            }
        }

        // The cost of goods of every sale whose entry lacks it.
        Cumul couts;
        for (const auto& v : db_.getVentes()) {
            if (v.statut != StatutVente::validee && v.statut != StatutVente::payee) continue;
            const auto entrees = parVente.find(v.id);
            // A sale without any entry is passed over: this pass completes entries and does not
            // create the sale's own.
            if (entrees == parVente.end()) continue;
            const double m = essayer("Coût des marchandises de la vente " + v.reference,
                                     [&] { return comptabilite_.genererCoutVenteManquant(v, entrees->second); });
            if (m > 0) couts.ajouter(m);
        }

        // Opening stocks: moved from the change in stocks to the owner's
        // account, or booked when no entry holds them.
        Cumul stocksReclasses, stocksPasses;
        for (const auto& mvt : db_.getMouvementsStock()) {
            if (mvt.type != stocks::TypeMouvement::entree || !mvt.motif || !mvt.motif->starts_with(stocks::kMotifStockInitial)) continue;
            // Looked up by the id built from the movement's. When the entry exists, the stock is
            // booked already and at most its counterpart account moves.
            if (const auto e = db_.getEcritureById("ecr_mvt_" + mvt.id)) {
                const double m = essayer("Stock initial " + mvt.reference, [&] {
                    return comptabilite_.genererReclassementVersExploitant(
                        *e, "Stock initial au compte de l'exploitant - " + mvt.reference);
                });
                if (m > 0) stocksReclasses.ajouter(m);
                continue;
            }
            if (ids.contains(comptabilite::ComptabiliteService::idEnAttente("entree", mvt.id))) continue;
            double valeur = 0;
            // Each line counts for at least 0, so lines of 100 and -30 give 100, not 70.
            for (const auto& l : mvt.lignes) valeur += std::max(0.0, l.montantReel());
            if (!(valeur >= 0.01)) continue;
            if (const Ecriture* main = mains.prendre("3", "1", valeur)) {
                laisse("Stock initial " + mvt.reference, valeur, *main);
                continue;
            }
            const double m = essayer("Stock initial " + mvt.reference, [&] {
                comptabilite_.genererEcritureEntreeSansAchat(mvt);
                // The amount counts only if the entry is really there afterwards, so a movement
                // for which none was posted does not inflate the total.
                return db_.getEcritureById("ecr_mvt_" + mvt.id) ? valeur : 0.0;
            });
            if (m > 0) stocksPasses.ajouter(m);
        }

        // Goods in stock the stock account never held: an opening stock
        // entered without a movement. Above the goods' worth, the books are
        // the accountant's to check: nothing is booked.
        {
            double valeur = 0;
            for (const auto& a : db_.getArticles())
                if (const double v = stocks::valeurDesMarchandises(db_, a.id); v > 0) valeur += v;
            const auto stock = comptabilite_.getCompteStockMarchandises();
            const std::string numero = stock ? stock->numero : std::string("370000");
            double solde = 0;
            // Read again rather than taken from the first reading, because the opening stocks
            // posted above must be in the balance. Without them, the same goods would look
            // unbooked and be booked a second time.
            for (const auto& e : db_.getEcritures())
                if (e.statut != comptabilite::StatutEcriture::brouillon)
                    for (const auto& l : e.lignes)
                        if (l.compteNumero == numero) solde += l.debit - l.credit;
            // Goods the earlier version booked at another worth than their
            // stored cost (delivered at another price, or their cost changed
            // since): a difference of valuation, never goods it left out.
            // This version's one valuation books it against the change in
            // stocks, as it books every such difference.
            double valorisation = 0;
            // Compares each movement with its own entry. One without an entry is skipped, since
            // its goods are not booked at another worth but not booked at all, and that shows in
            // the remainder below.
            for (const auto& mvt : db_.getMouvementsStock()) {
                if (!mvt.impacteStock() || mvt.type == stocks::TypeMouvement::transfert) continue;
                const auto e = db_.getEcritureById("ecr_mvt_" + mvt.id);
                if (!e) continue;
                double tenu = 0, vaut = 0;
                for (const auto& l : e->lignes)
                    if (l.compteNumero == numero) tenu += l.debit - l.credit;
                const bool entree = mvt.type == stocks::TypeMouvement::entree;
                for (const auto& l : mvt.lignes) {
                    const double q = entree ? l.quantiteRecue.value_or(l.quantite) : l.quantite;
                    const double prix = entree ? l.prixUnitaireReel.value_or(l.prixUnitaire) : l.prixUnitaire;
                    if (q * prix > 0) vaut += (entree ? 1 : -1) * comptabilite_.valeurAuStock(l, q, prix);
                }
                // Signed both ways: a receipt worth 480 but debited 500 gives -20; an issue worth
                // 200 but credited 190 gives -200 + 190 = -10. Together, the account holds 30 too
                // much.
                valorisation += vaut - tenu;
            }
            valorisation = std::round(valorisation * 100) / 100;
            if (std::abs(valorisation) >= 0.01) {
                // Kept outside because essayer takes only a positive amount for a success, while
                // the balance and the message need the direction.
                double signe = 0;
                const double m = essayer("Écart de valorisation du stock", [&] {
                    signe = comptabilite_.genererEcartDeValorisation(
                        "mise_a_niveau", DateTime::now(),
                        "Écart de valorisation du stock tenu par la version précédente", valorisation);
                    return std::abs(signe);
                });
                if (m >= 0.01) {
                    // The balance follows the entry just posted, so the remainder holds only goods
                    // never booked. With goods worth 1000, a balance of 900 and a valuation of
                    // +40, the balance becomes 940 and 60 goes to the owner's account, not 100.
                    solde += signe;
                    details.push_back("Marchandises comptées par la version précédente à une autre valeur que leur "
                                      "coût enregistré : " + montantTexte(m) +
                                      (signe > 0 ? " ajouté au" : " retiré du") + " compte " + numero +
                                      " contre la variation des stocks (603700)");
                }
            }
            const double ecart = std::round((valeur - solde) * 100) / 100;
            if (ecart >= 0.01) {
                const Ecriture* main = mains.prendre("3", "1", ecart);
                if (main) {
                    laisse("Stock non comptabilisé", ecart, *main);
                } else if (const double m = essayer("Stock non comptabilisé", [&] {
                               return comptabilite_.genererStockNonComptabilise(ecart, DateTime::now());
                           });
                           m > 0) {
                    details.push_back("Marchandises en stock que le compte " + numero + " ne tenait pas : " +
                                      montantTexte(m) + " comptabilisé au compte de l'exploitant");
                }
            } else if (ecart <= -0.01) {
                details.push_back("Le compte " + numero + " dépasse de " + montantTexte(-ecart) +
                                  " la valeur des marchandises en stock : rien n'est passé, à vérifier");
            }
        }

        const auto cumul = [&](const Cumul& c, const std::string& texte) {
            if (c.nombre > 0) out.lignes.push_back(texte + " : " + std::to_string(c.nombre) + ", " + montantTexte(c.montant));
        };
        cumul(fondsPasses, "Fonds de caisse sans écriture, comptabilisés au compte de l'exploitant");
        cumul(fondsReclasses, "Fonds de caisse passés en produits ou en charges, reportés au compte de l'exploitant");
        cumul(couts, "Ventes sans coût des marchandises, complétées");
        cumul(stocksReclasses, "Stocks initiaux passés en variation des stocks, reportés au compte de l'exploitant");
        cumul(stocksPasses, "Stocks initiaux sans écriture, comptabilisés au compte de l'exploitant");
        out.lignes.insert(out.lignes.end(), details.begin(), details.end());
        out.lignes.insert(out.lignes.end(), echecs.begin(), echecs.end());
        // Leaves only the step's body: with nothing to tell, no notice is written and the step
        // still ends normally.
        if (out.lignes.empty()) return;

        std::string message = "Les livres tenus par la version précédente ont été mis aux règles de cette version :";
        for (const auto& l : out.lignes) message += "\n- " + l;
        const DateTime now = DateTime::now();
        for (const auto& u : db_.getUsers()) {
            if (!u.isAdmin || !u.isActive) continue;
            // Written inside the step, so the notices stand or fall with the entries they
            // describe. All share one time, and the user's id in the suffix keeps their ids apart.
            db_.addNotification({.id = timedId("notif", now, "_livres_" + u.id),
                                 .type = notifications::NotificationType::livresMisANiveau,
                                 .title = "Comptabilité mise à niveau",
                                 .message = message,
                                 .userId = u.id,
                                 .createdAt = now});
        }
    });
    // Logged after the step has returned, so a step that throws never leaves a line saying that
    // the books were brought up to date.
    if (!out.lignes.empty()) {
        std::string texte = "Livres mis à niveau (" + std::to_string(out.ecritures) + " écriture(s))";
        for (const auto& l : out.lignes) texte += "\n- " + l;
        log::info(texte);
    }
    return out;
}

void CaisseService::mettreLesLivresANiveauAuDemarrage() {
    try {
        mettreLesLivresANiveau();
    } catch (const std::exception& e) {
        const std::string raison = e.what();
        // Logged before the database is touched again, so the reason is kept even if the notices
        // cannot be written.
        log::warning("Livres de la version précédente non mis à niveau : " + raison);
        // The database that made the step fail may refuse the notices too; this second catch keeps
        // that from stopping the start.
        try {
            const DateTime now = DateTime::now();
            for (const auto& u : db_.getUsers()) {
                if (!u.isAdmin || !u.isActive) continue;
                db_.addNotification(
                    {.id = timedId("notif", now, "_livres_echec_" + u.id),
                     .type = notifications::NotificationType::livresMisANiveau,
                     .title = "Comptabilité non mise à niveau",
                     .message = "Les livres tenus par la version précédente n'ont pas pu être mis aux règles de cette "
                                "version (" + raison + "). Rien n'en a été passé ; la mise à niveau sera reprise au "
                                "prochain démarrage.",
                     .userId = u.id,
                     .createdAt = now});
            }
        } catch (const std::exception& dit) {
            log::warning("Administrateurs non avertis de la mise à niveau manquée : " + std::string(dit.what()));
        }
    }
}

}  // namespace tavrin::ventes
