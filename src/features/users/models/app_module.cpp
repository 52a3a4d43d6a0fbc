/*
 * Builds the list of application modules on which user rights can be granted, each with a colour,
 * an icon and an ordered set of features. Module settings go through appModuleDerive, which
 * filters and expands them, and appModuleBuild then fills one AppModule per code from constant
 * tables. Two lookups carry the data: the style rows give colour and icon, and the feature table
 * gives the features a code offers. Codes absent from those tables still work, with a default
 * style and a generic create, read and update list that gains delete unless the code is excluded.
 * The feature table is the only shared state, built once on first use and read-only afterwards.
 */
#include "features/users/models/app_module.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/theme/material_icons.h"

namespace tavrin::users {

namespace {

// Returned by iconFor when a code has no style row. "tresorerie", "tpe" and "chat_interne" are
// such codes, so they show this icon.
constexpr std::string_view kAppModuleGridIcon = "grid_view";
// Returned by colorFor when a code has no style row. The rows of "messagerie", "clients" and "crm"
// use the same value, so getting this colour back does not prove that a code is unlisted.
constexpr std::uint32_t kAppModuleDefaultColor = 0xFF006699;

// The views point at string literals, which live as long as the program. That lets the table be
// constexpr and lets iconFor hand out a view without copying. A row built from a temporary string
// would break both.
struct AppModuleStyle {
    std::string_view code;
    std::uint32_t color;
    std::string_view icon;
};

// Module colours and icons, one row per code.
constexpr std::array<AppModuleStyle, 30> kAppModuleStyles{{
    {"ventes", 0xFF875A7B, "trending_up"},
    {"depenses", 0xFF00A09D, "receipt_long"},
    {"caisse", 0xFFD6145F, "point_of_sale"},
    {"comptabilite", 0xFF714B67, "account_balance"},
    {"planning", 0xFF017E84, "event"},
    {"messagerie", 0xFF006699, "mail_outline"},
    {"clients", 0xFF006699, "people_outline"},
    {"tiers_payants", 0xFF0F766E, "health_and_safety_outlined"},
    {"catalogue", 0xFFE7A33E, "inventory_2_outlined"},
    {"stocks", 0xFF40A11E, "warehouse_outlined"},
    {"fournisseurs", 0xFFEA6E1B, "local_shipping_outlined"},
    {"tableau_bord", 0xFF5B7F9E, "dashboard_outlined"},
    {"personnel", 0xFFE24670, "badge_outlined"},
    {"support", 0xFF2DB8B3, "headset_mic_outlined"},
    {"parametres", 0xFF6C757D, "settings_outlined"},
    {"utilisateurs", 0xFF5E35B1, "admin_panel_settings_outlined"},
    {"crm", 0xFF006699, "groups_outlined"},
    {"crm_clients", 0xFF4F46E5, "contacts_outlined"},
    {"crm_prospects", 0xFF2563EB, "person_search_outlined"},
    {"crm_calendrier", 0xFF0891B2, "today"},
    {"crm_leads", 0xFF475569, "lightbulb_outline"},
    {"crm_campagnes", 0xFFDB2777, "campaign"},
    {"crm_tickets", 0xFFD97706, "support_agent"},
    {"crm_dashboard", 0xFF2563EB, "dashboard_outlined"},
    {"facturation_devis", 0xFF875A7B, "description_outlined"},
    {"achat", 0xFFEA6E1B, "shopping_cart_outlined"},
    {"pos", 0xFFD6145F, "point_of_sale"},
    {"expression_besoin", 0xFF2196F3, "assignment_outlined"},
    {"pointage", 0xFF4CAF50, "access_time"},
    {"analytiques", 0xFF7C3AED, "bar_chart"},
}};

// Modules without a delete feature.
constexpr std::array<std::string_view, 7> kAppModuleNoDelete{"ventes", "depenses", "caisse", "pos",
                                                             "comptabilite", "achat", "stocks"};

// The icon shown beside a feature, from the verb of its key.
std::string appModuleFeatureIcon(std::string_view key) {
    // Looks for the part anywhere in the key, because the verb may come first or last:
    // "creer_devis" and "commande_creer" both contain "creer". The tests below run in order and
    // the first match wins, so moving one can change the icon of a key that contains two of the
    // parts.
    auto has = [&](std::string_view part) { return key.find(part) != std::string_view::npos; };
    // Removing, cancelling and emptying share one icon, so "supprimer_devis", "commande_annuler"
    // and "panier_vider" look alike. "valider" does not contain "vider", so validation keys are
    // not caught here.
    if (has("supprimer") || has("annuler") || has("vider")) return "delete_outline";
    if (has("creer") || has("ajouter")) return "add";
    // Must stay ahead of the "voir" test: "modifier_avoir" contains "modifier" and also "voir",
    // inside "avoir", and gets the edit icon only because this line is reached first.
    if (has("modifier")) return "edit";
    // "pdf" is tested as well because keys such as "pdf_devis" do not contain "imprimer".
    if (has("imprimer") || has("pdf")) return "print";
    // Both words are needed: "email_devis" and "envoyer_devis" are separate features of the same
    // module and each matches only one of them.
    if (has("email") || has("envoyer")) return "email_outlined";
    if (has("importer")) return "upload_file";
    if (has("exporter")) return "download";
    // Reading verbs come last, so a key that also names a change has already taken the icon of
    // that change. "ventes_historique" has no verb and is matched by its noun.
    if (has("consulter") || has("voir") || has("historique")) return "visibility";
    // Fallback for keys that match none of the parts, such as "valider_facture" or
    // "commande_confirmer". A new verb lands here until a test is added for it.
    return "check_circle_outline";
}


// One row as written in the feature table, without an icon because that is worked out from the
// key. The pointers must be non-null and null-terminated, since the key is turned into a
// string_view by measuring its length.
struct AppModuleFeatureSpec {
    const char* key;
    const char* label;
    const char* description;
};

// Turns the compact rows into ModuleFeature values in the order given. Duplicate keys are not
// detected, so keeping them unique within a module is up to whoever edits the table. The list
// argument only has to live for the duration of the call.
std::vector<ModuleFeature> appModuleFeatureList(std::initializer_list<AppModuleFeatureSpec> specs) {
    std::vector<ModuleFeature> out;
    out.reserve(specs.size());
    // The braces fill ModuleFeature by position: key, label, description, icon. Reordering its
    // members would put texts in the wrong fields, and as several are texts the compiler might not
    // object.
    for (const auto& s : specs) out.push_back({s.key, s.label, s.description, appModuleFeatureIcon(s.key)});
    return out;
}

// The feature table: 19 module codes, each with its ordered features.
const std::vector<std::pair<std::string, std::vector<ModuleFeature>>>& appModuleFeatureTable() {
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. The language makes this first initialisation thread-safe, but nothing called
    // from the initialiser may call appModuleFeatureTable again, as re-entering it is undefined.
    // Keys repeat between modules ("creer" is under both "clients" and "crm_clients"), so a
    // feature is identified by module code and key together.
    static const std::vector<std::pair<std::string, std::vector<ModuleFeature>>> table = {
        {"expression_besoin", appModuleFeatureList({
            {"creer", "Creer", "Creer une nouvelle expression de besoin"},
            {"modifier", "Modifier", "Modifier une expression de besoin en brouillon"},
            {"supprimer", "Supprimer", "Supprimer une expression de besoin en brouillon"},
            {"valider", "Valider", "Valider une expression et la transformer en demande d'achat"},
        })},
        {"achat", appModuleFeatureList({
            {"prendre_en_charge", "Prendre en charge", "Prendre en charge une expression de besoin validee"},
            {"associer_prix", "Associer prix/fournisseur", "Definir les prix, le fournisseur et creer le Bon de Commande"},
            {"passer_commande", "Passer en commande", "Passer une EB en attente de livraison"},
            {"enregistrer_facture", "Enregistrer facture", "Enregistrer la facture fournisseur"},
            {"imprimer_bc", "Imprimer BC", "Generer et imprimer le PDF du Bon de Commande"},
            {"envoyer_bc", "Envoyer BC", "Envoyer le Bon de Commande par email au fournisseur"},
        })},
        {"stocks", appModuleFeatureList({
            {"entree_stock", "Entree de stock", "Effectuer une entree de stock"},
            {"sortie_stock", "Sortie de stock", "Effectuer une sortie de stock"},
            {"reception_livraison", "Receptionner livraison", "Receptionner les marchandises d'un Bon de Commande"},
            {"imprimer_br", "Imprimer BR", "Generer et imprimer le PDF du Bon de Reception"},
            {"gerer_entrepots", "Gerer entrepots", "Creer, modifier et supprimer des entrepots"},
            {"transfert_stock", "Transfert stock", "Effectuer des transferts entre entrepots"},
            {"generer_bon", "Generer bon", "Generer les bons d'entree, sortie et transfert"},
        })},
        {"facturation_devis", appModuleFeatureList({
            {"creer_facture", "Creer facture", "Creer une nouvelle facture"},
            {"modifier_facture", "Modifier facture", "Modifier une facture en brouillon"},
            {"valider_facture", "Valider facture", "Valider une facture"},
            {"annuler_facture", "Annuler facture", "Annuler une facture"},
            {"enregistrer_paiement", "Enregistrer paiement", "Enregistrer un paiement sur une facture"},
            {"dupliquer_facture", "Dupliquer facture", "Dupliquer une facture existante"},
            {"pdf_facture", "PDF facture", "Generer et imprimer le PDF d'une facture"},
            {"email_facture", "Envoyer facture", "Envoyer une facture par email"},
            {"creer_devis", "Creer devis", "Creer un nouveau devis"},
            {"modifier_devis", "Modifier devis", "Modifier un devis en brouillon"},
            {"envoyer_devis", "Envoyer devis", "Marquer un devis comme envoye"},
            {"accepter_refuser_devis", "Accepter/Refuser devis", "Marquer un devis comme accepte ou refuse"},
            {"convertir_devis", "Convertir devis", "Convertir un devis en facture"},
            {"dupliquer_devis", "Dupliquer devis", "Dupliquer un devis existant"},
            {"supprimer_devis", "Supprimer devis", "Supprimer un devis"},
            {"pdf_devis", "PDF devis", "Generer et imprimer le PDF d'un devis"},
            {"email_devis", "Envoyer devis email", "Envoyer un devis par email"},
            {"modifier_avoir", "Modifier avoir", "Modifier un avoir en brouillon"},
            {"valider_avoir", "Valider avoir", "Valider un avoir"},
            {"rembourser_avoir", "Rembourser avoir", "Enregistrer le remboursement d'un avoir"},
            {"annuler_avoir", "Annuler avoir", "Annuler un avoir"},
            {"pdf_avoir", "PDF avoir", "Generer et imprimer le PDF d'un avoir"},
            {"email_avoir", "Envoyer avoir", "Envoyer un avoir par email"},
            {"valider_reglement", "Valider reglement", "Valider un reglement"},
            {"annuler_reglement", "Annuler reglement", "Annuler un reglement"},
            {"pdf_reglement", "PDF reglement", "Generer et imprimer le recu d'un reglement"},
            {"email_reglement", "Envoyer reglement", "Envoyer le recu d'un reglement par email"},
            {"paiement_echeance", "Paiement echeance", "Enregistrer un paiement sur une echeance"},
            {"relance_echeance", "Relance echeance", "Envoyer une relance par email pour une echeance"},
        })},
        {"clients", appModuleFeatureList({
            {"creer", "Creer", "Creer un nouveau client"},
            {"modifier", "Modifier", "Modifier un client existant"},
            {"supprimer", "Supprimer", "Supprimer un client"},
            {"importer", "Importer", "Importer des clients depuis un fichier XLSX/CSV"},
            {"exporter", "Exporter", "Exporter la liste des clients"},
            {"envoyer_message", "Envoyer message", "Envoyer un message par Email, SMS ou WhatsApp"},
            {"gerer_groupes", "Gerer groupes", "Creer, modifier et supprimer des groupes clients"},
        })},
        {"catalogue", appModuleFeatureList({
            {"gerer_articles", "Gérer les articles", "Créer, modifier, supprimer et dupliquer des articles"},
            {"gerer_familles", "Gérer les familles", "Créer, modifier et supprimer des familles"},
            {"gerer_categories", "Gérer les catégories", "Créer, modifier et supprimer des catégories"},
            {"gerer_promotions", "Gérer les promotions", "Accéder et gérer les promotions"},
            {"gerer_groupes_prix", "Gérer les grilles tarifaires", "Accéder et gérer les grilles tarifaires"},
            {"importer", "Importer", "Importer le catalogue depuis un fichier"},
            {"exporter", "Exporter", "Exporter le catalogue"},
        })},
        {"messagerie", appModuleFeatureList({
            {"creer_campagne", "Creer campagne", "Creer une nouvelle campagne de messagerie"},
            {"modifier_campagne", "Modifier campagne", "Modifier une campagne existante"},
            {"supprimer_campagne", "Supprimer campagne", "Supprimer une campagne"},
            {"envoyer_campagne", "Envoyer campagne", "Envoyer ou renvoyer une campagne aux destinataires"},
            {"importer_destinataires", "Importer destinataires", "Importer des destinataires depuis un fichier JSON/CSV"},
        })},
        {"tresorerie", appModuleFeatureList({
            {"creer_compte", "Creer compte", "Creer un nouveau compte de tresorerie"},
            {"modifier_compte", "Modifier compte", "Modifier un compte de tresorerie existant"},
            {"supprimer_compte", "Supprimer compte", "Supprimer un compte de tresorerie"},
            {"gerer_comptes", "Gerer comptes", "Acceder a la gestion des comptes"},
            {"creer_operation", "Creer operation", "Creer une operation manuelle (entree/sortie)"},
            {"voir_operations", "Voir operations", "Voir la liste des operations"},
            {"enregistrer_encaissement", "Encaissement", "Enregistrer un encaissement client"},
            {"enregistrer_decaissement", "Decaissement", "Enregistrer un decaissement fournisseur"},
            {"rapprocher", "Rapprochement", "Effectuer un rapprochement bancaire"},
            {"dissocier_rapprochement", "Dissocier rapprochement", "Dissocier un rapprochement bancaire"},
        })},
        {"personnel", appModuleFeatureList({
            {"creer_personnel", "Creer personnel", "Creer une nouvelle fiche personnel"},
            {"modifier_personnel", "Modifier personnel", "Modifier une fiche personnel existante"},
            {"supprimer_personnel", "Supprimer personnel", "Supprimer une fiche personnel"},
            {"consulter_personnel", "Consulter personnel", "Voir les details d'un personnel"},
            {"creer_conge", "Creer conge", "Creer une nouvelle demande de conge"},
            {"modifier_conge", "Modifier conge", "Modifier une demande de conge"},
            {"annuler_conge", "Annuler conge", "Annuler une demande de conge"},
            {"supprimer_conge", "Supprimer conge", "Supprimer une demande de conge"},
            {"notifier_conge", "Notifier conge", "Envoyer des notifications pour les conges"},
            {"creer_departement", "Creer departement", "Creer un nouveau departement"},
            {"modifier_departement", "Modifier departement", "Modifier un departement existant"},
            {"supprimer_departement", "Supprimer departement", "Supprimer un departement"},
            {"voir_organigramme", "Voir organigramme", "Consulter l'organigramme de l'entreprise"},
            {"creer_poste", "Creer poste", "Creer un nouveau poste"},
            {"modifier_poste", "Modifier poste", "Modifier un poste existant"},
            {"supprimer_poste", "Supprimer poste", "Supprimer un poste"},
            {"affecter_membres", "Affecter membres", "Affecter des membres aux departements et postes"},
        })},
        {"crm_clients", appModuleFeatureList({
            {"creer", "Créer client", "Créer une nouvelle fiche client"},
            {"modifier", "Modifier client", "Modifier une fiche client existante"},
            {"supprimer", "Supprimer client", "Supprimer une fiche client"},
            {"importer", "Importer", "Importer des clients depuis un fichier"},
            {"exporter", "Exporter", "Exporter la liste des clients"},
            {"envoyer_message", "Envoyer message", "Envoyer un message (Email/SMS/WhatsApp)"},
            {"gerer_groupes", "Gérer groupes", "Créer, modifier et supprimer des groupes"},
        })},
        {"crm_prospects", appModuleFeatureList({
            {"creer", "Créer prospect", "Créer une nouvelle fiche prospect"},
            {"modifier", "Modifier prospect", "Modifier une fiche prospect"},
            {"supprimer", "Supprimer prospect", "Supprimer une fiche prospect"},
            {"convertir_client", "Convertir en client", "Convertir un prospect en client"},
            {"qualifier", "Qualifier", "Changer le statut de qualification"},
            {"envoyer_message", "Envoyer message", "Envoyer un message (Email/SMS/WhatsApp)"},
        })},
        {"crm_calendrier", appModuleFeatureList({
            {"creer_rdv", "Créer RDV", "Créer un rendez-vous ou événement"},
            {"modifier_rdv", "Modifier RDV", "Modifier un rendez-vous existant"},
            {"supprimer_rdv", "Supprimer RDV", "Supprimer un rendez-vous"},
            {"voir_agenda", "Voir agenda", "Consulter le calendrier et les agendas"},
        })},
        {"crm_leads", appModuleFeatureList({
            {"creer", "Créer opportunité", "Créer une nouvelle opportunité commerciale"},
            {"modifier", "Modifier opportunité", "Modifier une opportunité existante"},
            {"supprimer", "Supprimer", "Supprimer une opportunité"},
            {"changer_statut", "Changer statut", "Faire avancer une opportunité dans le pipeline"},
            {"convertir_devis", "Convertir en devis", "Générer un devis depuis une opportunité"},
            {"assigner", "Assigner", "Assigner un commercial à l'opportunité"},
        })},
        {"crm_campagnes", appModuleFeatureList({
            {"creer_campagne", "Créer campagne", "Créer une nouvelle campagne marketing"},
            {"modifier_campagne", "Modifier campagne", "Modifier une campagne existante"},
            {"supprimer_campagne", "Supprimer campagne", "Supprimer une campagne"},
            {"envoyer_campagne", "Envoyer campagne", "Envoyer ou renvoyer une campagne"},
            {"importer_destinataires", "Importer destinataires", "Importer des destinataires"},
            {"voir_statistiques", "Voir statistiques", "Consulter les statistiques de la campagne"},
        })},
        {"crm_tickets", appModuleFeatureList({
            {"creer", "Créer ticket", "Créer un nouveau ticket de support"},
            {"modifier", "Modifier ticket", "Modifier un ticket existant"},
            {"supprimer", "Supprimer ticket", "Supprimer un ticket"},
            {"changer_statut", "Changer statut", "Modifier le statut d'un ticket"},
            {"assigner", "Assigner", "Assigner un ticket à un agent"},
            {"cloturer", "Clôturer", "Clôturer un ticket résolu"},
            {"repondre", "Répondre", "Ajouter une réponse ou un commentaire"},
        })},
        {"crm_dashboard", appModuleFeatureList({
            {"consulter", "Consulter", "Accéder au tableau de bord CRM"},
            {"exporter", "Exporter", "Exporter les données du tableau de bord"},
        })},
        {"pos", appModuleFeatureList({
            {"caisse_ouvrir", "Ouvrir la caisse", "Ouvrir une session caisse et saisir le fond initial"},
            {"caisse_fermer", "Fermer la caisse", "Cloturer la session caisse (comptage, versement en banque)"},
            {"caisse_consulter", "Consulter la caisse", "Consulter l'etat et les statistiques de la session en cours"},
            {"caisse_imprimer_journal", "Imprimer journal de caisse", "Imprimer ou sauvegarder le journal de caisse en PDF"},
            {"caisse_annuler_vente", "Annuler depuis la caisse", "Annuler une vente directement depuis l'etat caisse"},
            {"ventes_valider", "Valider une vente", "Finaliser et valider une vente"},
            {"ventes_annuler", "Annuler une vente", "Annuler une vente validee"},
            {"ventes_historique", "Historique des ventes", "Consulter l'historique et les statistiques de CA"},
            {"ventes_parking_mettre", "Mettre en attente (parking)", "Suspendre une vente en cours et la mettre en parking"},
            {"ventes_parking_reprendre", "Reprendre du parking", "Reprendre une vente mise en attente depuis le parking"},
            {"panier_ajouter_article", "Ajouter un article", "Ajouter un article au panier depuis le catalogue"},
            {"panier_ajouter_variante", "Ajouter une variante", "Selectionner et ajouter une variante d'article"},
            {"panier_ajouter_avec_prestataire", "Assigner un prestataire", "Assigner un prestataire de service a une ligne du panier"},
            {"panier_modifier_quantite", "Modifier la quantite", "Incrementer ou decrementer la quantite d'une ligne"},
            {"panier_supprimer_ligne", "Supprimer une ligne", "Retirer une ligne du panier"},
            {"panier_vider", "Vider le panier", "Supprimer toutes les lignes du panier"},
            {"panier_remise_ligne", "Remise sur ligne", "Appliquer une remise sur une ligne du panier"},
            {"panier_remise_globale", "Remise globale", "Appliquer une remise globale sur la vente"},
            {"panier_saisir_prix", "Saisir un prix", "Saisir le prix d'un article vendu sans prix"},
            {"panier_selectionner_client", "Selectionner un client", "Associer ou modifier le client de la vente en cours"},
            {"paiement_encaisser", "Encaisser", "Encaisser une vente (especes, CB, cheque, virement, avoir, multi-modes)"},
            {"paiement_imprimer_ticket", "Imprimer le ticket", "Imprimer le ticket de caisse apres encaissement"},
            {"commande_creer", "Creer une commande", "Creer une nouvelle commande client"},
            {"commande_consulter", "Consulter les commandes", "Consulter la liste et le detail des commandes"},
            {"commande_charger_panier", "Charger en panier", "Charger une commande dans le panier pour l'encaisser"},
            {"commande_confirmer", "Confirmer une commande", "Passer une commande de brouillon a confirmee"},
            {"commande_marquer_prete", "Marquer prete", "Marquer une commande comme prete a livrer"},
            {"commande_marquer_livree", "Marquer livree", "Marquer une commande comme livree au client"},
            {"commande_encaisser", "Encaisser une commande", "Transformer une commande en vente et l'encaisser"},
            {"commande_annuler", "Annuler une commande", "Annuler une commande avec motif"},
            {"commande_ajouter_acompte", "Enregistrer un acompte", "Enregistrer un acompte sur une commande"},
            {"commande_imprimer_bon", "Imprimer bon de preparation", "Generer et imprimer le bon de preparation (par zone)"},
            {"pos_client_creer", "Creer un client", "Creer un nouveau client directement depuis le POS"},
            {"pos_client_modifier", "Modifier un client", "Modifier la fiche d'un client depuis le POS"},
            {"pos_client_voir_fidelite", "Voir la fidelite client", "Consulter les points de fidelite d'un client"},
            {"pos_article_creer", "Creer un article", "Creer un nouvel article depuis l'ecran ventes"},
            {"pos_categorie_creer", "Creer une categorie", "Creer une nouvelle categorie depuis l'ecran ventes"},
            {"pos_famille_creer", "Creer une famille", "Creer une nouvelle famille depuis l'ecran ventes"},
        })},
        {"analytiques", appModuleFeatureList({
            {"consulter", "Consulter", "Accéder aux tableaux de bord et indicateurs analytiques"},
            {"exporter", "Exporter", "Exporter les données analytiques (Excel/CSV)"},
        })},
        {"pointage", appModuleFeatureList({
            {"enregistrer_arrivee", "Enregistrer arrivee", "Enregistrer l'heure d'arrivee d'un personnel"},
            {"enregistrer_depart", "Enregistrer depart", "Enregistrer l'heure de depart d'un personnel"},
            {"marquer_absent", "Marquer absent", "Marquer un personnel comme absent"},
            {"consulter_pointages", "Consulter pointages", "Voir les pointages (calendrier et tableau)"},
            {"modifier_pointage", "Modifier pointage", "Modifier un pointage existant"},
            {"supprimer_pointage", "Supprimer pointage", "Supprimer un pointage"},
            {"generer_pointages", "Generer pointages", "Generer automatiquement les pointages du mois"},
            {"exporter_pointages", "Exporter pointages", "Exporter les donnees de pointage"},
            {"voir_statistiques", "Voir statistiques", "Consulter les statistiques de presence"},
            {"importer", "Importer", "Importer des pointages depuis une badgeuse"},
        })},
    };
    return table;
}

// Returns a pointer into the static table, or null when the code has no row. Callers must test it,
// must not delete it and may keep it, since the table is never changed. The match is exact and
// case-sensitive, and a linear scan is enough for so few rows.
const std::vector<ModuleFeature>* appModuleFeatureRow(std::string_view code) {
    const auto& table = appModuleFeatureTable();
    auto it = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == code; });
    return it == table.end() ? nullptr : &it->second;
}

// Features for a code without a row of its own. With delete the list has four entries (consulter,
// creer, modifier, supprimer), without it three. Their icons come from the same key tests as the
// table's features.
std::vector<ModuleFeature> appModuleGenericFeatures(bool withDelete) {
    auto list = appModuleFeatureList({
        {"consulter", "Consulter", "Voir les donnees du module"},
        {"creer", "Creer", "Creer de nouvelles entrees"},
        {"modifier", "Modifier", "Modifier les entrees existantes"},
    });
    if (withDelete) {
        // Goes through appModuleFeatureList rather than building the entry by hand, so that the
        // icon is derived in the same way. The list has exactly one element, so front() is valid.
        // Appending it last keeps delete at the end.
        auto del = appModuleFeatureList({{"supprimer", "Supprimer", "Supprimer des entrees"}});
        list.push_back(del.front());
    }
    return list;
}

// Assembles one module from its code and texts. The requiresDelete flag is stored as given and
// does not filter the features: a code with a row gets that row whole, whatever the flag says.
AppModule appModuleBuild(std::string code, std::string name, std::string description, bool requiresDelete,
                         bool withFeatures = true) {
    // Null either when features are not wanted or when the code has no row; both cases are handled
    // by the single test further down.
    const auto* features = withFeatures ? appModuleFeatureRow(code) : nullptr;
    AppModule m;
    // The id and the code are the same string, which is why a settings id can later be compared
    // with the code of a built module. The code is copied rather than moved because the lines
    // below still read it.
    m.id = code;
    m.name = std::move(name);
    m.code = code;
    m.description = std::move(description);
    m.icon = std::string(AppModule::iconFor(code));
    m.colorValue = AppModule::colorFor(code);
    // The only one of the four requires flags set here. The create, read and update flags keep the
    // values AppModule gives them by default.
    m.requiresDelete = requiresDelete;
    // Copies the row, so changing the features of one module does not touch the shared table.
    // Without a row, as for "ventes" or "tpe", the member keeps its default, and the generic list
    // is available from getFeaturesForModule or defaultCrudFeatures.
    if (features) m.features = *features;
    return m;
}

// Turns settings into the modules on offer, in settings order, with the fixed ones appended. The
// result is a local vector, so an exception part-way leaves nothing half-built for the caller.
std::vector<AppModule> appModuleDerive(const parametres::ParametresModules& settings) {
    std::vector<AppModule> out;
    // Captures the result by reference, so each call also sees the modules added by earlier turns
    // of the loop.
    auto present = [&](std::string_view code) {
        return std::any_of(out.begin(), out.end(), [&](const AppModule& a) { return a.code == code; });
    };
    for (const auto& m : settings.modules) {
        // Tested before the duplicate check, so an inactive entry does not hide a later active
        // one: with "stocks" inactive and then "stocks" active, the second is added.
        if (!m.active) continue;
        // A module listed twice in the settings is one set of rights.
        if (present(m.id)) continue;
        // The settings hold a single "crm" switch, while rights are given per area, so it expands
        // into seven modules with codes of their own. "crm" itself is not added, and the name and
        // description from its settings entry are not used. The order of the calls below is the
        // order in which the modules are listed.
        if (m.id == "crm") {
            // Named apart from the "Clients" module: both are offered, each its own rights.
            out.push_back(appModuleBuild("crm_clients", "CRM – Clients", "Base de données clients", true));
            out.push_back(appModuleBuild("crm_prospects", "Prospects", "Gestion des prospects", true));
            out.push_back(appModuleBuild("crm_calendrier", "Calendrier", "Agenda et rendez-vous", true));
            out.push_back(appModuleBuild("crm_leads", "Opportunités", "Opportunités et affaires", true));
            out.push_back(appModuleBuild("crm_campagnes", "Campagnes", "Campagnes & marketing", true));
            out.push_back(appModuleBuild("crm_tickets", "Tickets", "Support client", true));
            out.push_back(appModuleBuild("crm_dashboard", "Tableau de bord CRM", "Indicateurs clés CRM", true));
        } else {
            // Name and description come from the settings, and the code decides the delete flag:
            // "planning" gets true, "stocks" false. An id unknown to the tables is still accepted
            // and shows the default colour and icon.
            out.push_back(appModuleBuild(m.id, m.nom, m.description, AppModule::hasDeleteFeature(m.id)));
        }
    }
    // Adds a module that does not depend on the settings. The test is made against the result, not
    // the settings, so a module listed there as inactive was skipped by the loop and is added here
    // all the same.
    auto addUnlessPresent = [&](const char* code, const char* name, const char* description) {
        if (std::none_of(out.begin(), out.end(), [&](const AppModule& a) { return a.code == code; }))
            out.push_back(appModuleBuild(code, name, description, true));
    };
    // These calls must follow the loop. An active "analytiques" entry in the settings then keeps
    // its own place, name and description, and this call does nothing; run earlier, the fixed
    // texts would win.
    addUnlessPresent("analytiques", "Analytiques", "Tableaux de bord et indicateurs");
    // Neither this code nor "chat_interne" has a style or feature row. Both get the default look,
    // and getFeaturesForModule answers with the four generic features.
    addUnlessPresent("tpe", "TavrinTPE", "Transactions sécurisées");
    addUnlessPresent("chat_interne", "Chat interne", "Messages entre utilisateurs");
    return out;
}

}  // namespace

// Settings missing, empty or unreadable offer the modules a fresh
// installation's settings hold: each of them opens screens, so a group given
// its rights reaches them (an older list named "ventes", which opens nothing).
std::vector<AppModule> AppModule::getAvailableModules(const std::optional<parametres::ParametresModules>& settings) {
    // Only an empty list counts as missing. A list whose entries are all inactive is used as it
    // stands and yields just the three fixed modules. The optional is tested first because reading
    // through it when it is empty is undefined.
    if (!settings || settings->modules.empty()) return appModuleDerive(parametres::ParametresModules::defaut());
    // Covers exceptions derived from std::exception that are thrown while deriving from the given
    // settings. The calls on the default settings lie outside the try block, so a failure there
    // reaches the caller.
    try {
        return appModuleDerive(*settings);
    } catch (const std::exception&) {
        // The permission editor must always have something to offer.
        return appModuleDerive(parametres::ParametresModules::defaut());
    }
}

// The code's own row takes precedence, and the exclusion list matters only without one. "stocks"
// is on that list but returns its seven table features; "ventes" has no row and returns three
// generic ones; "planning" has no row either and returns four. The caller gets its own copy.
std::vector<ModuleFeature> AppModule::getFeaturesForModule(std::string_view code) {
    if (const auto* row = appModuleFeatureRow(code)) return *row;
    return appModuleGenericFeatures(hasDeleteFeature(code));
}

// Scans the style rows for an exact match and falls back to the default, so an unknown or empty
// code still gets a usable colour. Should a code ever appear twice, the first row would win.
std::uint32_t AppModule::colorFor(std::string_view code) {
    for (const auto& s : kAppModuleStyles)
        if (s.code == code) return s.color;
    return kAppModuleDefaultColor;
}

// Works like colorFor and must read the same rows, so that colour and icon stay paired. The
// returned view refers to a string literal and stays valid after the call.
std::string_view AppModule::iconFor(std::string_view code) {
    for (const auto& s : kAppModuleStyles)
        if (s.code == code) return s.icon;
    return kAppModuleGridIcon;
}

// Works by exclusion: a code is deletable unless it is listed, so "achat" gives false, while
// "clients" or a code nobody has registered gives true. A new module without deletion must
// therefore be added to the list.
bool AppModule::hasDeleteFeature(std::string_view code) {
    return std::find(kAppModuleNoDelete.begin(), kAppModuleNoDelete.end(), code) == kAppModuleNoDelete.end();
}

// Uses this module's own requiresDelete flag instead of looking up the code, and ignores the
// features member. A "clients" module with seven specific features still gets the four generic
// ones here.
std::vector<ModuleFeature> AppModule::defaultCrudFeatures() const { return appModuleGenericFeatures(requiresDelete); }

// Looked up from the icon name on each call rather than stored, so it follows any later change to
// the icon member.
std::uint32_t AppModule::iconCodePoint() const { return materialIconCodePoint(icon); }

// Writes a flat summary of the module. The features are left out, so a reader who needs them has
// to ask getFeaturesForModule with the code.
Json AppModule::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["code"] = code;
    j["description"] = description;
    // The icon is written as its numeric code point, not its name, so the name cannot be read back
    // directly from the output.
    j["iconCodePoint"] = iconCodePoint();
    j["colorValue"] = colorValue;
    // The create, read and update flags are not set by appModuleBuild; for a module built there,
    // these three entries show AppModule's defaults unless a caller changed them.
    j["requiresCreate"] = requiresCreate;
    j["requiresRead"] = requiresRead;
    j["requiresUpdate"] = requiresUpdate;
    j["requiresDelete"] = requiresDelete;
    return j;
}

}  // namespace tavrin::users
