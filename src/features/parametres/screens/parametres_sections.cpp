/*
 * Turns a section key into a new widget for that section, as a plain chain of comparisons. The
 * keys are those of the sidebar's rows, so a section added to the menu needs a branch here as
 * well.
 */
#include <string>

#include "features/parametres/screens/parametres_screen.h"
#include "features/parametres/widgets/apropos_section.h"
#include "features/parametres/widgets/catalogue_section.h"
#include "features/parametres/widgets/clients_section.h"
#include "features/parametres/widgets/commandes_rdv_section.h"
#include "features/parametres/widgets/comptabilite_section.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "features/parametres/widgets/donnees_export_section.h"
#include "features/parametres/widgets/identite_section.h"
#include "features/parametres/widgets/impression_section.h"
#include "features/parametres/widgets/interface_section.h"
#include "features/parametres/widgets/materiel_section.h"
#include "features/parametres/widgets/messagerie_section.h"
#include "features/parametres/widgets/mongodb_section.h"
#include "features/parametres/widgets/numerotation_section.h"
#include "features/parametres/widgets/pointage_section.h"
#include "features/parametres/widgets/restaurant_section.h"
#include "features/parametres/widgets/securite_section.h"
#include "features/parametres/widgets/stocks_section.h"
#include "features/parametres/widgets/taux_change_section.h"
#include "features/parametres/widgets/ventes_section.h"

namespace tavrin::parametres {

// Each call builds a new widget without a parent, which the caller has to place or delete. The
// admin flag goes to the sections that other users see too and that hold shop-wide settings; those
// without it, such as "clients", are absent from the menu of a non-administrator, apart from
// "apropos" and "synchronisation".
QWidget* createParametresSection(const std::string& key, ParametresService& service, bool admin) {
    if (key == "identite") return new IdentiteSection(service);
    if (key == "interface") return new InterfaceSection(service, admin);
    if (key == "securite") return new SecuriteSection(service, admin);
    if (key == "clients") return new ClientsSection(service);
    if (key == "catalogue") return new CatalogueSection(service);
    if (key == "ventes") return new VentesSection(service);
    if (key == "stocks") return new StocksSection(service);
    if (key == "messagerie") return new MessagerieSectionModule(service, admin);
    if (key == "comptabilite") return new ComptabiliteSection(service);
    if (key == "taux_change") return new TauxChangeSection(service);
    if (key == "numerotation") return new NumerotationSection(service);
    if (key == "apropos") return new AproposSection;
    if (key == "impression") return new ImpressionSection(service);
    if (key == "commandes") return new CommandesRdvSection(service);
    if (key == "restaurant") return new RestaurantSection(service);
    if (key == "materiel") return new MaterielSection(service);
    if (key == "donnees") return new DonneesExportSection(service);
    if (key == "pointage") return new PointageSection(service);
    if (key == "mongodb") return new MongodbSection;
    // Needs the application's sync services, which can be missing. The test comes before the
    // dereference, and without them the key falls through to null.
    if (key == "synchronisation" && CouchdbSection::appServices()) return new CouchdbSection(*CouchdbSection::appServices());
    // Null covers both an unknown key and synchronisation without its services, so callers must
    // handle it.
    return nullptr;
}

}  // namespace tavrin::parametres
