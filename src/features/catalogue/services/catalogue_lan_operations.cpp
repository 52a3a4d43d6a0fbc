#include "features/catalogue/services/catalogue_lan_operations.h"

#include "features/catalogue/services/approvisionnement_service.h"
#include "features/catalogue/services/article_fiche_service.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/catalogue/services/catalogue_import_rules.h"

namespace tavrin::catalogue {

void registerCatalogueLanOperations(LanOperationRegistry& registry) {
    registerCatalogueImportLanOperations(registry);
    registerApprovisionnementLanOperations(registry);
    registerArticleSaveLanOperations(registry);
    registerArticleFicheLanOperations(registry);
    registerCatalogueEcrituresLanOperations(registry);
}

}  // namespace tavrin::catalogue
