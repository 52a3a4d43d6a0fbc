#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/widgets/import_column_mapping.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/clients/models/groupe.h"
#include "features/parametres/models/parametres_ventes.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/json.h"
#include "platform/number_format.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::catalogue {

// Fraction from 0 to 1 and the text of the current step.
using CatalogueImportProgress = std::function<void(double, const std::string&)>;

// The fields the column-mapping dialog offers for a catalogue file, in the
// order that decides which field takes a column several could match.
const std::vector<ImportFieldDef>& catalogueImportFields();

// The readings of a file's texts that both catalogue imports share.
namespace import_rules {
// Lower case, trimmed, French accents dropped, every run of other than a-z
// and 0-9 one "_", none at either end.
std::string normalize(std::string_view text);
// "1", "true", "oui", "yes", "y" (normalised) are yes; empty gives the default.
bool asBool(std::string_view text, bool defaultValue = false);
// A number of a file's cell as the number fields read it ("1 500",
// "1 500,50", "2,5", "1500.5"); a spreadsheet's own number cell and the
// shortest form the CSV export writes ("2.125", "1e-7") read as written.
// The reason in French when refused.
TypedNumber readDecimal(std::string_view text, bool spreadsheetCell = false);
// The same, none when refused or empty.
std::optional<double> parseDecimal(std::string_view text, bool spreadsheetCell = false);
// A count of a file's cell (loyalty points: "1 000", "1000"), read as a
// number field reads it: no decimals, no sign. The reason when refused.
TypedNumber readWhole(std::string_view text, bool spreadsheetCell = false);
// The same, none when refused or empty.
std::optional<std::int64_t> parseWhole(std::string_view text);
// ISO-8601, else day/month/year (with "/", "-" or ".") at local midnight, a
// day or month out of range carried into the next month or year.
std::optional<DateTime> parseDate(std::string_view text);
// prefix + "_" + up to 8 upper-case letters and digits of the name ("GEN" when none).
std::string buildCode(std::string_view prefix, std::string_view name);
// Field key -> index of the first header cell equal to its chosen header
// (both trimmed, U+FEFF dropped); a header that matches no cell is left out.
std::map<std::string, std::size_t> buildHeaderMap(const std::vector<std::string>& headers,
                                                  const ImportColumnMapping& mapping);
// The keys whose cells hold text an export escaped against formulas.
bool isTextKey(std::string_view key);
}  // namespace import_rules

// Who imports and the settings the import reads, taken on the main thread
// before the import starts on a worker.
struct CatalogueImportContexte {
    std::string userId = "system";
    std::optional<std::string> userName;  // none: the import's own label
    std::vector<parametres::ZoneImpression> zones;
    // The VAT a new article takes when the file gives none, as the article
    // form proposes it: the site's sales rate.
    double tvaParDefaut = 19.25;
    // Whose rights a count moving a stored stock needs, on the server machine.
    std::optional<users::User> acteur;

    // From the signed-in user and the loaded general settings.
    static CatalogueImportContexte courant();
};

// Everything one file row writes, stored together: on the server machine in
// one savepoint, on a client machine as one keyed operation of the server.
struct LigneCatalogue {
    std::optional<Famille> nouvelleFamille;
    std::optional<Categorie> nouvelleCategorie;
    std::optional<clients::Groupe> nouveauGroupe;
    Article article;
    bool nouvelArticle = true;
    std::optional<stocks::StockEmplacement> stock;
    std::optional<ArticleGroupePrix> prixGroupe;

    Json toJson() const;
    static LigneCatalogue fromJson(const Json& j);
};

inline constexpr const char* kOpImportLigneCatalogue = "importLigneCatalogue";
// Writes the row's records on a database that is open here, in the caller's
// transaction. A new article is stored without stock, and the row's stock
// enters at its stored location by an opening stock movement for the actor;
// a stored article takes the row's fields, its code, creation, stock and
// variants as stored, then the row's stock is its count at the location
// (compterStock: one movement of the difference). A new article already
// stored (the row pressed again) writes nothing. Answers the refusal of a
// count the actor may not make (the rest of the row written), none when all
// was written. Throws std::runtime_error for an updated article not stored,
// a location not stored, or a stock or grid price naming another article or
// an unknown grid.
std::optional<std::string> ecrireLigneCatalogue(IsarDatabaseService& db, const LigneCatalogue& ligne,
                                                const std::optional<users::User>& acteur);
void registerCatalogueImportLanOperations(LanOperationRegistry& registry);

// One import call: the working tables, the counts and the row rules. Rows
// are handled one after the other; a row is written whole or not at all, and
// the tables take its records only once it is stored.
class CatalogueImportRun {
public:
    enum class Format { csv, xlsx };
    // The value of a field key on the current row ("" when unmapped), and
    // whether the key has a column at all.
    using Valeur = std::function<std::string(const std::string& key)>;
    using Mappe = std::function<bool(const std::string& key)>;

    CatalogueImportRun(IsarDatabaseService& db, CatalogueImportContexte contexte,
                       std::optional<std::string> emplacementId, Format format);

    // Reads categories, families, groups and articles once.
    void chargerTables();
    // False for a row rejected before any work (no name or no category).
    bool traiterLigne(const Valeur& valeur, const Mappe& mappe, int numeroLigne, int indexLigne);
    // A row the file itself makes unreadable.
    void erreurLigne(int numeroLigne, const std::string& cause);
    // Rows stored on this machine share a transaction of this many rows.
    static constexpr int kLignesParTransaction = 250;
    // Runs rows(begin) in transactions of kLignesParTransaction rows on the
    // server machine; on a client machine each row is its own operation.
    void parLots(int n, const std::function<void(int)>& ligne);

    Json resultat() const;
    int crees() const { return imported_; }

private:
    struct Tables;
    std::string createur() const;
    const Categorie& categoriePour(LigneCatalogue& l, const std::string& nomCategorie, const std::string& nomFamille,
                                   Categorie& tampon, const DateTime& now);
    Famille familleCreee(const std::string& nom, std::int64_t ordre, const DateTime& now) const;
    std::string codeGenere(const std::string& nom, int indexLigne);
    // The refusal of the row's count, its other records written; none when all was.
    std::optional<std::string> ecrire(const LigneCatalogue& l, int numeroLigne);

    IsarDatabaseService& db_;
    CatalogueImportContexte ctx_;
    std::optional<std::string> emplacementId_;
    Format format_;
    std::string cleAction_;

    std::map<std::string, Categorie> categories_;
    std::map<std::string, Famille> familles_;
    std::vector<std::string> ordreFamilles_;  // normalised names in table order
    std::map<std::string, clients::Groupe> groupes_;
    std::map<std::string, Article> articlesParNom_;
    std::map<std::string, Article> articlesParCode_;
    std::set<std::string> codes_;
    std::int64_t compteur_ = 1;

    int imported_ = 0;
    int updated_ = 0;
    int errors_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace tavrin::catalogue
