#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/audit/audit_entry.h"
#include "features/catalogue/models/article.h"
#include "features/parametres/models/parametres_ventes.h"
#include "features/stocks/models/article_entrepot.h"
#include "features/stocks/models/stock_emplacement.h"
#include "platform/date_time.h"

class QWidget;

namespace tavrin::stocks {
class EntrepotService;
class EmplacementService;
}  // namespace tavrin::stocks

namespace tavrin::catalogue {

// What the article sheet's cards read; the sheet's loads fill it.
struct ArticleFicheDonnees {
    Article article;
    std::string categorieNom = "Non définie";
    std::vector<ArticleVariante> variantes;  // the stored records
    std::vector<stocks::StockEmplacement> stocks;
    std::map<std::string, std::vector<stocks::StockEmplacement>> stocksVariantes;
    std::vector<stocks::ArticleEntrepot> prixEntrepots;
    // The working warehouse's row of the article, when warehouse prices are on.
    std::optional<stocks::ArticleEntrepot> prixTravail;
    std::vector<parametres::ZoneImpression> zones;
    bool gestionEntrepots = false;
    bool comptabilite = false;
    bool afficherMarge = false;
    std::vector<AuditEntry> journal;
    bool journalEnCours = false;
    DateTime maintenant;  // the synced clock, for the dated prices
};

// The lookups the cards make in the warehouse and location caches.
struct ArticleFicheLookups {
    const stocks::EntrepotService* entrepots = nullptr;
    const stocks::EmplacementService* emplacements = nullptr;
};

// Amounts without grouping, a point, a space and the currency symbol;
// rates with one decimal; quantities whole.
QString ficheMontant(double v);
QString ficheTaux(double v);
QString ficheQuantite(double v, const std::string& unite);
QString ficheDate(const DateTime& d);      // dd/MM/yyyy, local
QString ficheDateHeure(const DateTime& d); // dd/MM/yyyy HH:mm, local

struct PrixEnVigueur {
    double achat = 0, vente = 0, tva = 0;
};
// A warehouse row's prices count only above 0, its rate whenever it exists.
PrixEnVigueur prixEnVigueur(const Article& a, const std::optional<stocks::ArticleEntrepot>& row);

struct ChiffresPrix {
    double ht = 0, marge = 0, taux = 0;
    bool favorable = true;
};
ChiffresPrix chiffresPrix(double achat, double venteTtc, double tva);

// The keys of after that before holds with another text, three at most.
QStringList compactDiff(const AuditEntry& e);
// Icon name and colour of a journal entry by its action key.
std::pair<const char*, unsigned> journalIcone(const std::string& actionKey);
// Current when now lies within its dates, both bounds included.
bool prixCourant(const Prix& p, const DateTime& now);
QString zoneImpressionNom(const std::vector<parametres::ZoneImpression>& zones,
                          const std::optional<std::string>& id);
QString periodeActivite(const Article& a);

struct StockTotal {
    double total = 0;
    bool bas = false;
};
StockTotal stockTotal(const Article& a, const std::vector<stocks::StockEmplacement>& rows);
// A variant's stock: its own rows, or its share of the article's rows without variant.
double stockVariante(const ArticleVariante& v, const ArticleFicheDonnees& d);

// The cards; each widget's value labels carry object names for tests.
QWidget* buildInfoCard(const ArticleFicheDonnees& d);
QWidget* buildPrixCard(const ArticleFicheDonnees& d, const ArticleFicheLookups& l, bool narrow);
QWidget* buildGroupePrixCard(const ArticleFicheDonnees& d);  // null without an active entry
QWidget* buildComptaCard(const ArticleFicheDonnees& d);
QWidget* buildTimelineCard(const ArticleFicheDonnees& d);
QWidget* buildStockCard(const ArticleFicheDonnees& d, const ArticleFicheLookups& l);
struct VariantesActions {
    std::function<void(const ArticleVariante&)> approvisionner;
    std::function<void()> ouvrir;  // a tap on an item
};
QWidget* buildVariantesCard(const ArticleFicheDonnees& d, const ArticleFicheLookups& l, bool narrow,
                            VariantesActions actions);

}  // namespace tavrin::catalogue
