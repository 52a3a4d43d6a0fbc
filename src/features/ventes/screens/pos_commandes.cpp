// Customer orders at the counter: made from the cart, loaded into it to be
// changed or cashed, and saved back.

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/screens/pos_state.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/enum_table.h"

namespace tavrin::ventes::pos {

namespace {

// With no user set, orders and sales still get an author, so the callers need no branch of their
// own for that case.
std::pair<std::string, std::string> utilisateur(const std::optional<users::User>& u) {
    if (!u) return {"unknown", "Utilisateur"};
    return {u->id, u->fullName()};
}

}  // namespace

// Runs in two halves: the checks, the questions and the order's assembly happen here, then a
// worker stores the order and posts the outcome back to update the cart.
void PosState::creerNouvelleCommande() {
    if (busy_) return;
    if (!permissions_.creerCommande) {
        message("Vous n'avez pas le droit de créer une commande.", PosMessage::warning);
        return;
    }
    if (!s_.commandes) return;
    // The lines of a validated sale are sold already: they are no new order's.
    const bool venteValidee = venteEnCours_ && venteEnCours_->statut != StatutVente::brouillon;
    // A validated sale counts as an empty cart. If it has three lines, the type question is still
    // given 0 and none of them is copied into the order.
    const bool panierVide = !venteEnCours_ || venteEnCours_->lignes.empty() || venteValidee;
    const auto g = s_.parametres.parametresGeneraux();
    // A table stands in for the mandatory client. Without either, the whole method may run again
    // from the callback, so the steps above must bear being repeated.
    if (g && g->ventes.clientObligatoire && !clientSelectionne_ && !tableId_) {
        // The chosen client is applied once its reads are back; the order goes on from there.
        if (!choisirClientPuis([this] { creerNouvelleCommande(); })) return;
        if (!clientSelectionne_) return;
    }
    const auto& tous = g ? g->ventes.typesCommande : parametres::TypeCommandeConfig::builtins();
    std::vector<parametres::TypeCommandeConfig> actifs;
    for (const auto& t : tous)
        if (t.actif) actifs.push_back(t);
    parametres::TypeCommandeConfig type;
    // The question is asked only when there is a choice: a single active type is taken silently,
    // and none at all falls back to surPlace. The dialog's index counts within actifs, not within
    // the full configured list.
    if (actifs.size() >= 2) {
        const auto i = dialogs_.typeLivraison(panierVide ? 0 : venteEnCours_->lignes.size(), actifs);
        if (!i || *i >= actifs.size()) return;
        type = actifs[*i];
    } else if (actifs.size() == 1) {
        type = actifs.front();
    } else {
        type = parametres::TypeCommandeConfig{.id = "surPlace", .libelle = "Sur place"};
    }
    try {
        const auto& emp = s_.emplacementSession.emplacementActif();
        const std::string entrepot = emp ? emp->entrepotId : std::string();
        const auto steps = g ? g->commandesRdv.stepsCommande : parametres::StepCommande::builtins();
        std::vector<parametres::StepCommande> actives;
        for (const auto& st : steps)
            if (st.actif) actives.push_back(st);
        // Stable, so steps of equal ordre keep their configured order. Steps A, B, C with ordre 2,
        // 1, 1 become B, C, A, and the new order starts at B.
        std::stable_sort(actives.begin(), actives.end(), [](const auto& a, const auto& b) { return a.ordre < b.ordre; });
        const std::string premier = actives.empty() ? "brouillon" : actives.front().id;
        StatutCommande statut = StatutCommande::brouillon;
        // The step id is looked up among the status names and its position becomes the status. An
        // id that is no status name leaves the order at brouillon, while stepId still records the
        // step.
        for (std::size_t i = 0; i < enumTable(StatutCommande{}).names.size(); ++i)
            if (enumTable(StatutCommande{}).names[i] == premier) statut = static_cast<StatutCommande>(i);
        const auto [uid, unom] = utilisateur(currentUser_);
        // Pressed again for the same cart after a failure (an answer lost on
        // the way back), it is the same order: its id and its key make the
        // server answer the order the first press stored.
        const std::string panier = venteEnCours_ ? venteEnCours_->id : std::string();
        if (!commandeEnCreation_ || commandeEnCreation_->first != panier)
            commandeEnCreation_.emplace(
                panier, s_.commandes->creerNouvelleCommande(type.id, uid, unom, entrepot, getEntrepotActifNom()));
        // Worked on as a copy: type, status, table and lines are set again from the present state
        // at each press, so a retry sends the corrected cart under the kept id.
        Commande c = commandeEnCreation_->second;
        c.typeCommandeId = type.id;
        c.statut = statut;
        c.stepId = premier;
        c.tableId = tableId_;
        c.tableNom = tableNom_;
        c.salleNom = salleNom_;
        if (!panierVide) {
            c.lignes = venteEnCours_->lignes;
            c.remiseGlobale = venteEnCours_->remiseGlobale;
            c.clientId = venteEnCours_->clientId;
            c.clientNom = venteEnCours_->clientNom;
        }
        // The cart made the order: the next cart is a new draft, and a loaded
        // order (whose sale the cart held) is unloaded, its stored copy untouched.
        const bool depuisCommande = commandeChargee_ || (venteEnCours_ && venteEnCours_->reference.starts_with("CMD"));
        // False only for an existing draft that has no lines and does not come from an order: that
        // one stays in place after the order is stored.
        const bool nouveauPanierApres =
            !venteEnCours_ || venteEnCours_->lignes.size() > 0 || venteValidee || depuisCommande;
        // Set before the worker starts, so a second press, a load or a save returns at its first
        // line until the posted part clears it.
        busy_ = true;
        changed(cPanier);
        static LanActionsParDocument creations;
        CommandesService& commandes = *s_.commandes;
        auto poster = posteur();
        // The order goes in by value, so the worker reads nothing of the cart. The service goes in
        // by reference and must outlive the job.
        runWorker([c, &commandes, poster, nouveauPanierApres, this] {
            std::optional<Commande> stockee;
            std::string erreur;
            bool faiteAutrement = false;
            try {
                creations.executer(c.id, {}, [&] { stockee = commandes.enregistrerNouvelleCommande(c); });
            } catch (const LanOperationAppliedOtherwise& e) {
                erreur = e.what();
                faiteAutrement = true;
            } catch (const std::exception& e) {
                erreur = e.what();
            }
            poster([this, stockee, erreur, nouveauPanierApres, faiteAutrement] {
                busy_ = false;
                // An ordinary failure keeps commandeEnCreation_, which is what lets the next press
                // retry under the same id.
                if (!stockee) {
                    // Made by an earlier press with the cart as it was then:
                    // the cart stays as corrected, and the orders list shows
                    // the order as stored.
                    if (faiteAutrement) {
                        commandeEnCreation_.reset();
                        ++ordersRefreshKey_;
                    }
                    changed(cPanier);
                    message("Erreur: " + erreur, PosMessage::error);
                    return;
                }
                commandeEnCreation_.reset();
                commandeChargee_.reset();
                if (nouveauPanierApres) venteEnCours_ = nouveauPanier();
                ++ordersRefreshKey_;
                changed(cPanier);
            });
        });
    } catch (const std::exception& e) {
        message(std::string("Erreur: ") + e.what(), PosMessage::error);
    }
}

// Builds a new sale from the order and replaces the cart and the table without asking. Permission,
// ownership and a filled cart must be settled by the caller first.
void PosState::effectuerChargementCommande(const Commande& c) {
    std::optional<stocks::Emplacement> emp;
    // emplacementsPdv_ serves only when emplacementsStock_ is empty. In the list used, the first
    // default wins, else the first entry; with both lists empty the sale gets no location.
    const auto& emps = emplacementsStock_.empty() ? emplacementsPdv_ : emplacementsStock_;
    for (const auto& e : emps)
        if (e.isDefault) {
            emp = e;
            break;
        }
    if (!emp && !emps.empty()) emp = emps.front();
    const auto [uid, unom] = utilisateur(currentUser_);
    Vente v;
    v.id = IsarDatabaseService::generateId("vente");
    v.reference = Vente::referenceDepuisCommande(c.reference);
    v.clientId = c.clientId;
    v.clientNom = c.clientNom;
    v.date = DateTime::now();
    v.createdAt = v.date;
    v.lignes = c.lignes;
    // Only lines without a location are filled in. If A was found above, a line already at B stays
    // at B and a line with none gets A.
    if (emp)
        for (auto& l : v.lignes)
            if (!l.emplacementId) {
                l.emplacementId = emp->id;
                l.emplacementNom = emp->nom;
            }
    v.remiseGlobale = c.remiseGlobale;
    v.notes = "Depuis commande " + c.reference;
    if (emp) {
        v.emplacementId = emp->id;
        v.emplacementNom = emp->nom;
    }
    v.createdBy = uid;
    v.createdByName = unom;
    venteEnCours_ = std::move(v);
    // Kept beside the sale so that a save can find the order by its id, and so that making a new
    // order can tell where the cart came from.
    commandeChargee_ = c;
    tableId_ = c.tableId;
    tableNom_ = c.tableNom;
    salleNom_ = c.salleNom;
    changed(cPanier | cClient);
}

void PosState::chargerCommandeDansPanier(const Commande& c) {
    if (busy_) return;
    if (!permissions_.chargerCommandePanier) {
        message("Vous n'avez pas le droit de charger une commande dans le panier.", PosMessage::warning);
        return;
    }
    const std::string moi = currentUser_ ? currentUser_->id : std::string();
    // With no user set, moi is empty, so an order that names its creator asks for confirmation. An
    // order without a creator is loaded without this question.
    if (!c.createdBy.empty() && c.createdBy != moi &&
        !dialogs_.confirmer("Commande d'un autre utilisateur",
                            "Cette commande a été créée par " + c.createdByName + ". Voulez-vous vraiment la modifier ?",
                            "Modifier quand même"))
        return;
    // Asked before anything is touched: a refusal leaves the cart, the table and the loaded order
    // as they were.
    if (venteEnCours_ && !venteEnCours_->lignes.empty() &&
        !dialogs_.confirmer("Panier non vide", "Voulez-vous remplacer les articles du panier ?", "Remplacer"))
        return;
    effectuerChargementCommande(c);
}

void PosState::encaisserCommandeDepuisDetails(const Commande& c) {
    if (busy_) return;
    if (!permissions_.encaisserCommande) {
        message("Vous n'avez pas le droit d'encaisser une commande.", PosMessage::warning);
        return;
    }
    const std::string moi = currentUser_ ? currentUser_->id : std::string();
    if (!c.createdBy.empty() && c.createdBy != moi &&
        !dialogs_.confirmer("Commande d'un autre utilisateur",
                            "Cette commande a été créée par " + c.createdByName + ". Voulez-vous vraiment l'encaisser ?",
                            "Encaisser quand même"))
        return;
    if (venteEnCours_ && !venteEnCours_->lignes.empty() &&
        !dialogs_.confirmer("Panier non vide", "Voulez-vous remplacer les articles du panier ?", "Remplacer"))
        return;
    effectuerChargementCommande(c);
    // The order is in the cart by now either way; when shown_ is false it stays there and payment
    // is not started.
    if (shown_) payer();
}

void PosState::sauvegarderModificationsCommande() {
    // A save needs both things a load leaves behind: the order for its id, and the sale for its
    // present lines and client. If either is missing, it returns without a message.
    if (busy_ || !commandeChargee_ || !venteEnCours_ || !s_.commandes) return;
    if (!permissions_.chargerCommandePanier) {
        message("Vous n'avez pas le droit de modifier une commande.", PosMessage::warning);
        return;
    }
    // The cart's changes, applied on the worker to the order as stored then:
    // a step moved or a payment taken at another till since the load stays,
    // and an order cashed or cancelled meanwhile is not brought back.
    const auto [uid, unom] = utilisateur(currentUser_);
    struct Modification {
        std::string commandeId, venteId;
        PanierCommande panier;
    };
    // Taken before the worker starts and shared with the posted part, which compares venteId with
    // the cart it finds then.
    auto m = std::make_shared<Modification>(Modification{
        .commandeId = commandeChargee_->id,
        .venteId = venteEnCours_->id,
        .panier = PanierCommande{.lignes = venteEnCours_->lignes,
                                 .remiseGlobale = venteEnCours_->remiseGlobale,
                                 .clientId = venteEnCours_->clientId,
                                 .clientNom = venteEnCours_->clientNom,
                                 .tableId = tableId_,
                                 .tableNom = tableNom_,
                                 .salleNom = salleNom_,
                                 .userId = uid,
                                 .userName = unom}});
    busy_ = true;
    changed(cPanier);
    // One save of this order keeps its key until it goes through, even with
    // the cart changed again before the next press.
    static LanActionsParDocument sauvegardes;
    CommandesService& commandes = *s_.commandes;
    auto poster = posteur();
    runWorker([m, &commandes, poster, this] {
        std::optional<Commande> sauvee;
        std::string erreur;
        try {
            // Keyed by the order's id, not the sale's: loading the same order twice gives two sale
            // ids but still one document to save.
            sauvegardes.executer(m->commandeId, {},
                                 [&] { sauvee = commandes.modifierDepuisPanier(m->commandeId, m->panier); });
        } catch (const std::exception& e) {
            erreur = e.what();
        }
        poster([this, m, sauvee, erreur] {
            busy_ = false;
            // After a failure the cart and the loaded order stay in place, so the same changes can
            // be saved again.
            if (!sauvee) {
                changed(cPanier);
                message("Erreur: " + erreur, PosMessage::error);
                return;
            }
            // The cart moved on meanwhile (it cannot while busy): keep it.
            if (venteEnCours_ && venteEnCours_->id == m->venteId) {
                venteEnCours_ = nouveauPanier();
                commandeChargee_ = std::nullopt;
            }
            // Raised even when the cart was kept, since the stored order has changed whatever the
            // cart now holds.
            ++ordersRefreshKey_;
            changed(cPanier);
            message("Commande " + sauvee->reference + " mise à jour", PosMessage::success);
        });
    });
}

}  // namespace tavrin::ventes::pos
