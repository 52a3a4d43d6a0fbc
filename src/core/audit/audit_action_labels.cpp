/*
 * Turns the module and action key of an audit entry into the French text shown for it, from one
 * constant table built at program start. A lookup walks that table from the top and hands back its
 * own copy of the text, while a second accessor exposes the same rows in place for callers that
 * need them all. Nothing here changes the table after it is built, so calls keep no state between
 * them and their order doesn't matter. The rows hold views of string literals, which last as long
 * as the process, so a copied row stays valid too.
 */
#include "core/audit/audit_action_labels.h"

namespace tavrin {

namespace {

// Labels that elide an article use the typographic apostrophe, except the two
// "passée à l'état" rows, which keep the plain one.
const std::vector<AuditActionLabel> kAuditActionLabelTable = {
    {"auth", "login", "Connexion utilisateur"},
    {"auth", "logout", "Déconnexion utilisateur"},
    {"auth", "login_failed", "Échec de connexion"},
    {"auth", "password_reset_requested", "Demande de réinitialisation de mot de passe"},
    {"auth", "password_reset_completed", "Réinitialisation de mot de passe effectuée"},
    {"auth", "password_change", "Changement de mot de passe"},
    {"auth", "session_lock_acquired", "Verrou de session acquis"},
    {"auth", "session_lock_released", "Verrou de session libéré"},

    {"pos", "vente_creee", "Création de vente POS"},
    {"pos", "vente_modifiee", "Modification de vente POS"},
    {"pos", "vente_annulee", "Annulation de vente POS"},
    {"pos", "panier_ajouter_article", "Ajout d’article au panier"},
    {"pos", "panier_ajouter_variante", "Ajout de variante au panier"},
    {"pos", "panier_ajouter_formule", "Ajout de formule au panier"},
    {"pos", "panier_ajouter_avec_prestataire", "Ajout d’article avec prestataire au panier"},
    {"pos", "panier_modifier_quantite", "Modification de quantité dans le panier"},
    {"pos", "panier_supprimer_ligne", "Suppression de ligne du panier"},
    {"pos", "panier_vider", "Vider le panier"},
    {"pos", "panier_remise_ligne", "Remise sur ligne du panier"},
    {"pos", "panier_remise_globale", "Remise globale sur le panier"},
    {"pos", "panier_selectionner_client", "Sélection du client du panier"},
    {"pos", "panier_associer_client", "Association du client au panier"},
    {"pos", "panier_retirer_client", "Retrait du client du panier"},
    {"pos", "pos_client_creer", "Création de client depuis le POS"},
    {"pos", "pos_client_modifier", "Modification de client depuis le POS"},
    {"pos", "paiement_ajouter", "Ajout de paiement"},
    {"pos", "paiement_supprimer", "Suppression de paiement"},
    {"pos", "paiement_encaisser", "Encaissement du paiement"},
    {"pos", "paiement_imprimer_ticket", "Impression du ticket de paiement"},
    {"pos", "vente_valider", "Validation de vente POS"},
    {"pos", "parking_creer", "Mise en parking de la vente"},
    {"pos", "parking_reprendre", "Reprise de vente en parking"},
    {"pos", "parking_annuler", "Annulation de vente en parking"},
    {"pos", "commande_creer", "Création de commande"},
    {"pos", "commande_consulter", "Consultation de commande"},
    {"pos", "commande_ajouter_article", "Ajout d’article à la commande"},
    {"pos", "commande_modifier_quantite", "Modification de quantité dans la commande"},
    {"pos", "commande_supprimer_ligne", "Suppression de ligne de la commande"},
    {"pos", "commande_vider", "Vider la commande"},
    {"pos", "commande_remise_globale", "Remise globale sur la commande"},
    {"pos", "commande_associer_client", "Association du client à la commande"},
    {"pos", "commande_confirmer", "Confirmation de commande"},
    {"pos", "commande_preparer", "Préparation de commande"},
    {"pos", "commande_prete", "Commande passée à l'état prête"},
    {"pos", "commande_marquer_prete", "Marquage commande prête"},
    {"pos", "commande_livree", "Commande passée à l'état livrée"},
    {"pos", "commande_marquer_livree", "Marquage commande livrée"},
    {"pos", "commande_acompte_ajouter", "Ajout d’acompte sur commande"},
    {"pos", "commande_encaisser", "Encaissement de commande"},
    {"pos", "commande_annuler", "Annulation de commande"},
    {"pos", "commande_charger_panier", "Chargement de la commande dans le panier"},
    {"pos", "commande_imprimer_bon", "Impression du bon de commande"},
    {"pos", "caisse_ouvrir", "Ouverture de caisse POS"},
    {"pos", "caisse_fermer", "Fermeture de caisse POS"},
    {"pos", "caisse_consulter", "Consultation de caisse POS"},
    {"pos", "caisse_enregistrer_vente", "Enregistrement de vente en caisse"},
    {"pos", "caisse_annuler_vente", "Annulation de vente en caisse"},
    {"pos", "caisse_imprimer_journal", "Impression du journal de caisse"},
    {"pos", "ventes_historique", "Consultation de l’historique des ventes POS"},

    {"catalogue", "catalogue_consulter", "Consultation du catalogue"},
    {"catalogue", "catalogue_importer", "Importation du catalogue"},
    {"catalogue", "catalogue_exporter", "Exportation du catalogue"},
    {"catalogue", "gerer_articles", "Gestion des articles"},
    {"catalogue", "gerer_familles", "Gestion des familles"},
    {"catalogue", "gerer_categories", "Gestion des catégories"},
    {"catalogue", "gerer_promotions", "Gestion des promotions"},
    {"catalogue", "gerer_groupes_prix", "Gestion des grilles tarifaires"},
    {"catalogue", "article_creer", "Création d’article"},
    {"catalogue", "article_modifier", "Modification d’article"},
    {"catalogue", "article_supprimer", "Suppression d’article"},
    {"catalogue", "article_dupliquer", "Duplication d’article"},
    {"catalogue", "article_consulter", "Consultation d’article"},
    {"catalogue", "famille_creer", "Création de famille"},
    {"catalogue", "famille_modifier", "Modification de famille"},
    {"catalogue", "famille_supprimer", "Suppression de famille"},
    {"catalogue", "categorie_creer", "Création de catégorie"},
    {"catalogue", "categorie_modifier", "Modification de catégorie"},
    {"catalogue", "categorie_supprimer", "Suppression de catégorie"},
    {"catalogue", "promotion_creer", "Création de promotion"},
    {"catalogue", "promotion_modifier", "Modification de promotion"},
    {"catalogue", "promotion_supprimer", "Suppression de promotion"},
    {"catalogue", "groupe_prix_creer", "Création de groupe de prix"},
    {"catalogue", "groupe_prix_modifier", "Modification de groupe de prix"},
    {"catalogue", "groupe_prix_supprimer", "Suppression de groupe de prix"},
    {"catalogue", "formule_creer", "Création de formule"},
    {"catalogue", "formule_modifier", "Modification de formule"},
    {"catalogue", "formule_supprimer", "Suppression de formule"},
};

}  // namespace

// The pair is the key, and both halves are compared exactly, byte for byte: case, spaces and
// underscores count. "pos" with "commande_annuler" gives "Annulation de commande", but "POS" with
// the same key matches no row and gives back "commande_annuler". The two arguments are only read
// during the call, so views of temporary strings are fine. The table is filled by a dynamic
// initialiser, so a static object in another source file must not call this from its own
// constructor, where the rows may not exist yet.
std::string getAuditActionLabel(std::string_view module, std::string_view actionKey) {
    // The scan stops at the first match, so if a pair were entered twice the upper row would win
    // and the lower one would never show. No pair is repeated today; keep it so when adding rows.
    // A miss costs a pass over the whole table, which is small enough to need no index.
    for (const auto& row : kAuditActionLabelTable)
        if (row.module == module && row.actionKey == actionKey) return std::string(row.label);
    // An unknown action is not an error: the caller gets readable text, neither an exception nor a
    // log line. A right key under the wrong module ends here as well: "catalogue" with
    // "vente_creee" returns "vente_creee", not the label held under "pos". An empty key matches no
    // row and comes back as an empty string.
    return std::string(actionKey);
}

// Gives a reference to the table itself, not a copy, so it can be kept for the life of the process
// and its rows come in the order they are written above. Reordering them changes what a caller
// sees when it iterates, though not what a lookup returns as long as the pairs stay unique.
const std::vector<AuditActionLabel>& auditActionLabels() { return kAuditActionLabelTable; }

}  // namespace tavrin
