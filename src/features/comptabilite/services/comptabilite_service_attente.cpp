// The postings kept for later: an automatic entry that could not be posted
// waits as a draft entry without lines, the administrators are told, and the
// books post it again from the record as stored.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"
#include "features/notifications/models/app_notification.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/users/models/user.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::comptabilite {

namespace {

// This prefix both builds and recognises kept postings: idEnAttente writes it, ecrituresEnAttente
// filters on it and posterEcrituresEnAttente cuts it off by its length. Drafts already stored
// under another prefix would no longer be found.
constexpr std::string_view kPrefixeAttente = "ecr_attente_";

}  // namespace

// The id depends only on nature and record, so one record has at most one draft per nature. The
// nature must hold no underscore, because posterEcrituresEnAttente splits at the first one; the
// record's id may hold several.
std::string ComptabiliteService::idEnAttente(const std::string& nature, const std::string& id) {
    return std::string(kPrefixeAttente) + nature + "_" + id;
}

// Failure is known only by a std::exception leaving poster. A poster that returns without writing
// counts as posted, and its draft, if there is one, is deleted.
bool ComptabiliteService::posterOuGarder(const std::string& nature, const std::string& id,
                                         const std::string& libelle, const std::function<void()>& poster) {
    if (!db_.hasDatabase()) {
        try {
            poster();
            return true;
        } catch (const std::exception& e) {
            log::warning("Écriture comptable pour " + libelle + " non générée : " + e.what());
            return false;
        }
    }
    const std::string attente = idEnAttente(nature, id);
    try {
        // Posted and let go of in one savepoint: a kept posting is never
        // posted twice nor dropped without its entry.
        db_.runBatchedSyncEventsAsSavepoint([&] {
            poster();
            // The draft exists only when an earlier try failed; on a first try that succeeds there
            // is nothing to delete.
            if (db_.getEcritureById(attente)) db_.deleteEcriture(attente);
        });
        return true;
    } catch (const std::exception& e) {
        // This runs after the failed savepoint has ended, so the draft is written in a savepoint
        // of its own and is not undone with the failed posting.
        garderEnAttente(nature, id, libelle, e.what());
        return false;
    }
}

void ComptabiliteService::garderEnAttente(const std::string& nature, const std::string& id,
                                          const std::string& libelle, const std::string& raison) {
    log::warning("Écriture comptable pour " + libelle + " en attente : " + raison);
    try {
        db_.runBatchedSyncEventsAsSavepoint([&] {
            const std::string attente = idEnAttente(nature, id);
            const DateTime now = DateTime::now();
            // posterEcrituresEnAttente reads the label back out of this text, so the opening words
            // and the " : " separator must stay the same in both places.
            const std::string texte = "En attente - " + libelle + " : " + raison;
            // An existing draft is updated in place. Its createdAt is left alone, so it keeps its
            // rank in the oldest-first order, and the early return comes before a new number is
            // drawn.
            if (auto deja = db_.getEcritureById(attente)) {
                // Still failing: the reason of the last try, no second notice.
                if (deja->libelle != texte) {
                    deja->libelle = texte;
                    deja->updatedAt = now;
                    db_.updateEcriture(*deja);
                }
                return;
            }
            // A missing OD journal does not stop the draft here: it is then kept with an empty
            // journalId beside the code OD.
            const auto journal = db_.getJournalByCode("OD");
            // Each kept entry has a number of its own in its journal, as
            // every entry there has.
            db_.addEcriture(Ecriture{.id = attente,
                                     .numero = generateNumeroEcriture("OD"),
                                     .journalId = journal ? journal->id : std::string(),
                                     .journalCode = "OD",
                                     .date = now,
                                     .libelle = texte,
                                     .statut = StatutEcriture::brouillon,
                                     .createdBy = "system",
                                     .createdByName = "Système",
                                     .createdAt = now,
                                     .updatedAt = now});
            // The notices share the draft's savepoint, so a notice that cannot be stored also
            // undoes the draft and leads to the exception below.
            for (const auto& u : db_.getUsers()) {
                if (!u.isAdmin || !u.isActive) continue;
                // All the notices carry the same instant, so the user's id is added to keep their
                // ids apart.
                db_.addNotification({.id = timedId("notif", now, "_" + u.id),
                                     .type = notifications::NotificationType::ecritureEnAttente,
                                     .title = "Écriture comptable en attente",
                                     .message = "L'écriture comptable pour " + libelle + " n'a pas pu être passée (" +
                                                raison + "). Elle est gardée et sera passée de nouveau.",
                                     .targetId = id,
                                     .userId = u.id,
                                     .createdAt = now,
                                     .metadata = Json{{"nature", nature}, {"ecritureId", attente}}});
            }
        });
    } catch (const std::exception& e) {
        // Neither posted nor kept: the write that asked for it must not
        // stand without it, so the caller is told.
        log::warning("Écriture comptable pour " + libelle + " non gardée : " + e.what());
        // posterOuGarder calls this method from inside its catch block, so this exception is not
        // caught there again and reaches its caller. It carries both reasons, the posting's and
        // the keeping's.
        throw std::runtime_error("L'écriture comptable pour " + libelle + " n'a pu être ni passée (" + raison +
                                 ") ni gardée pour plus tard (" + e.what() + ")");
    }
}

std::vector<Ecriture> ComptabiliteService::ecrituresEnAttente() {
    std::vector<Ecriture> out;
    for (auto& e : db_.getEcritures())
        if (e.id.starts_with(kPrefixeAttente)) out.push_back(std::move(e));
    // The stable sort leaves drafts of the same instant in the order the store gave them.
    std::stable_sort(out.begin(), out.end(), [](const Ecriture& a, const Ecriture& b) { return a.createdAt < b.createdAt; });
    return out;
}

// How this method ends decides the draft's fate, as it runs inside posterOuGarder: a normal
// return, even with nothing posted, deletes the draft, while an exception keeps it with the new
// reason.
void ComptabiliteService::reposter(const std::string& nature, const std::string& id) {
    if (nature == "vente") {
        if (const auto v = db_.getVenteById(id)) genererEcritureVente(*v);
    } else if (nature == "operation") {
        if (const auto op = db_.getOperationTresorerieById(id)) genererEcritureOperation(*op);
    } else if (nature == "mouvement") {
        if (const auto m = db_.getMouvementStockById(id)) genererEcritureMouvementStock(*m);
    } else if (nature == "entree") {
        if (const auto m = db_.getMouvementStockById(id)) genererEcritureEntreeSansAchat(*m);
    } else if (nature == "fermeture") {
        // Only a closed session is posted; with no match the loop ends quietly and the draft is
        // let go.
        for (const auto& s : db_.getSessionsCaisse())
            if (s.id == id && s.statut == ventes::StatutCaisse::fermee) genererEcritureFermetureCaisse(s);
    } else if (nature == "reglement") {
        if (const auto r = db_.getReglementById(id); r && r->statut == facturation::StatutReglement::valide)
            genererEcritureReglement(*r);
    } else if (nature == "facture") {
        // Paid since: the entry is the validation's, dated as the invoice.
        if (auto f = db_.getFactureById(id);
            f && f->statut != facturation::StatutFacture::annulee && f->statut != facturation::StatutFacture::brouillon) {
            // Only this local copy goes back to validated, so a paid invoice is handed over as it
            // stood at its validation; the change is not written to the store here.
            f->statut = facturation::StatutFacture::validee;
            genererEcritureFacture(*f);
        }
    } else if (nature == stocks::kNatureDestockage) {
        // The sale a destocking decision finalises or cancels: let go once
        // it is done, still kept while it waits.
        const auto m = db_.getMouvementStockById(id);
        if (!m || !m->venteId) return;
        const auto v = db_.getVenteById(*m->venteId);
        if (!v) return;
        // What counts as done depends on the decision. With the request validated, the sale must
        // be validated or paid; with any other status of the movement, it must be cancelled. A
        // validated request whose sale still waits therefore gives false.
        const bool faite = m->statut == stocks::StatutDemande::demandeDestockageValidee
                               ? v->statut == ventes::StatutVente::validee || v->statut == ventes::StatutVente::payee
                               : v->statut == ventes::StatutVente::annulee;
        if (faite) return;
        // The stock service wired to these books does the step again;
        // without it, the step waits for the sale's own road.
        if (const auto refaire = reposteurDe(nature)) return refaire(id);
        // Throwing is what keeps the draft, and this message becomes its reason.
        throw std::runtime_error("La vente " + v->reference + " attend toujours la suite de sa demande");
    } else if (nature == "ouverture") {
        if (const auto c = db_.getCompteTresorerieById(id)) genererEcritureOuvertureCompte(*c);
    } else {
        const auto autre = reposteurDe(nature);
        // A module's nature also ends here while its service is not registered, so the draft stays
        // for a later run.
        if (!autre) throw std::runtime_error("Nature d'écriture inconnue : " + nature);
        autre(id);
    }
}

// The function is returned as a copy, so the lock is released before the caller runs it and a
// reposter may itself register or remove one without deadlock.
std::function<void(const std::string&)> ComptabiliteService::reposteurDe(const std::string& nature) {
    std::lock_guard lock(reposteursMutex_);
    if (const auto it = reposteurs_.find(nature); it != reposteurs_.end() && !it->second.empty())
        return it->second.back().second;
    return {};
}

void ComptabiliteService::ajouterReposteur(const std::string& nature, const void* proprietaire,
                                           std::function<void(const std::string& id)> reposteur) {
    std::lock_guard lock(reposteursMutex_);
    reposteurs_[nature].emplace_back(proprietaire, std::move(reposteur));
}

// Owners are compared by address only and never dereferenced. The nature's key may stay with an
// empty list, which is why reposteurDe tests for one.
void ComptabiliteService::retirerReposteur(const std::string& nature, const void* proprietaire) {
    std::lock_guard lock(reposteursMutex_);
    if (const auto it = reposteurs_.find(nature); it != reposteurs_.end())
        std::erase_if(it->second, [&](const auto& r) { return r.first == proprietaire; });
}

int ComptabiliteService::posterEcrituresEnAttente() {
    if (!db_.hasDatabase()) return 0;
    int postees = 0;
    // The loop walks a list of its own, so deleting drafts from the store along the way does not
    // disturb it.
    for (const auto& attente : ecrituresEnAttente()) {
        const std::string reste = attente.id.substr(kPrefixeAttente.size());
        // For "ecr_attente_vente_v_12" the rest is "vente_v_12": the first underscore, at 5, gives
        // nature "vente" and id "v_12". An id without a separator is skipped and its draft stays.
        const auto sep = reste.find('_');
        if (sep == std::string::npos) continue;
        const std::string nature = reste.substr(0, sep);
        const std::string id = reste.substr(sep + 1);
        // The label after "En attente - " and before the reason names the record.
        std::string libelle = attente.libelle;
        // 13 is the length of "En attente - ". From "En attente - Vente 7 : Compte introuvable"
        // these two steps recover "Vente 7", so a retry that fails does not pile an old reason
        // into the new text.
        if (libelle.starts_with("En attente - ")) libelle = libelle.substr(13);
        if (const auto fin = libelle.find(" : "); fin != std::string::npos) libelle = libelle.substr(0, fin);
        if (posterOuGarder(nature, id, libelle, [&] { reposter(nature, id); })) ++postees;
    }
    return postees;
}

void ComptabiliteService::preparerAuDemarrage() {
    if (!db_.hasDatabase()) return;
    initialize();
    // A role looked up before the seeding may be cached as having no account; emptying the cache
    // after initialize and before the retries lets them find the seeded chart.
    clearCompteCache();
    const int postees = posterEcrituresEnAttente();
    if (postees > 0) log::info(std::to_string(postees) + " écriture(s) comptable(s) en attente passée(s)");
}

}  // namespace tavrin::comptabilite
