/*
 * Builds the application's LAN surface by passing one registry through the registration function
 * of each module in turn. The modules add their own operations and reads, and nothing is decided
 * or kept here. The caller owns the registry and receives it filled.
 */
#include "features/lan_operations_registration.h"

#include "core/services/commentaire_service.h"
#include "core/services/lan_operations.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/analytiques/services/analytics_kpi_lan.h"
#include "features/catalogue/services/catalogue_lan_operations.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/conversation/services/chat_service.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/devis/services/devis_creation_lan_operation.h"
#include "features/devis/services/devis_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/fournisseurs/services/fournisseurs_lan_operations.h"
#include "features/home/services/module_labels_service.h"
#include "features/messagerie/services/campagne_service.h"
#include "features/parametres/services/parametres_lan_operation.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/pointage/services/pointage_lan_operations.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/tpe/services/tpe_transactions_store.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/users/services/user_account_operations.h"
#include "features/ventes/services/commande_table.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/ventes_lan_operations.h"

namespace tavrin {

// A module becomes reachable through this list only by its call here, so a new one needs both its
// include and its call. The registration test compares all the names and rights found in the
// registry with a written table, and fails when a call is dropped or when a module adds an
// operation the table does not have.
void registerApplicationLanOperations(LanOperationRegistry& registry) {
    ventes::registerVentesLanOperations(registry);
    // Some modules register in several parts: ventes takes three calls, and devis, clients and
    // users take two each. Removing one of them leaves the module partly registered, with its
    // other operations still present.
    ventes::registerCommandeTableLanOperation(registry);
    ventes::registerCommandesLanOperations(registry);
    facturation::registerFacturationLanOperations(registry);
    devis::registerDevisLanOperations(registry);
    tresorerie::registerTresorerieLanOperations(registry);
    crm::registerCrmLanOperations(registry);
    catalogue::registerCatalogueLanOperations(registry);
    stocks::registerStocksLanOperations(registry);
    personnel::registerPersonnelLanOperations(registry);
    comptabilite::registerComptabiliteLanOperations(registry);
    // Registers reads rather than writes. They go through the same registry and declare a right
    // like the other entries.
    analytiques::registerAnalytiquesLanReads(registry);
    devis::registerDevisCreationLanOperation(registry);
    clients::registerClientDirectoryLanOperations(registry);
    clients::registerTiersPayantLanOperations(registry);
    pointage::registerPointageLanOperations(registry);
    achats::registerAchatsLanOperations(registry);
    fournisseurs::registerFournisseursLanOperations(registry);
    users::registerRecordPatchLanOperation(registry);
    users::registerUserAccountLanOperations(registry);
    parametres::registerParametresLanOperations(registry);
    messagerie::registerCampagneLanOperations(registry);
    commentaires::registerCommentaireLanOperations(registry);
    conversation::registerChatLanOperations(registry);
    expression_besoin::registerExpressionBesoinLanOperations(registry);
    home::registerModuleLabelsLanOperations(registry);
    tpe::registerTpeLanOperations(registry);
}

}  // namespace tavrin
