/*
 * Turns the rows of a catalogue file into stored articles, with the categories, families, price
 * grids and stock they bring along. A run loads lookup tables, builds one LigneCatalogue per row
 * from them, and stores it through ecrireLigneCatalogue, called directly where there is a database
 * and through a LAN operation on a client. The tables take a row's new records only once it is
 * stored, so later rows reuse them and a failed row leaves none behind. chargerTables must come
 * before the first traiterLigne, or stored articles would be taken for new ones. Counts and
 * messages gather in the run until resultat.
 */
#include "features/catalogue/services/catalogue_import_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "core/services/mongo_sync_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/user_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/catalogue/services/article_fiche_service.h"
#include "platform/text.h"
#include "features/stocks/services/stock_ecriture.h"

namespace tavrin::catalogue {

// The keys are the names traiterLigne asks for, so a key changed here must be changed there too.
// The two entries marked true, nom and categorie, are those without which traiterLigne refuses a
// row. The last list holds header spellings already in normalized form: lower case, no accents,
// underscores between words.
const std::vector<ImportFieldDef>& catalogueImportFields() {
    static const std::vector<ImportFieldDef> fields = {
        {"nom", "Nom / Désignation", true, {"nom", "name", "designation", "libelle", "article"}},
        {"description", "Description", false, {"description", "desc", "details"}},
        {"categorie", "Catégorie", true, {"categorie", "category", "cat"}},
        {"famille", "Famille", false, {"famille", "family", "fam", "groupe"}},
        {"prix_achat", "Prix d'achat", false, {"prix_achat", "prixachat", "achat", "purchase_price", "cout", "pa"}},
        {"prix_vente", "Prix de vente", false, {"prix_vente", "prixvente", "vente", "sale_price", "prix", "pv"}},
        {"tva", "TVA (%)", false, {"tva", "taxe", "tax", "vat"}},
        {"points_fidelite", "Points fidélité", false, {"points_fidelite", "points", "fidelite"}},
        {"unite", "Unité", false, {"unite", "unit", "uom", "mesure"}},
        {"stock_min", "Stock minimum", false, {"stock_min", "stockminimum", "min_stock", "seuil"}},
        {"stock_actuel", "Stock actuel", false, {"stock_actuel", "stock", "current_stock", "quantity", "qte"}},
        {"code_barre", "Code-barres", false, {"code_barre", "codebarre", "barcode", "ean", "upc"}},
        {"code_produit", "Code produit (référence int.)", false,
         {"code_produit", "codeproduit", "ref_fournisseur", "reference", "ref_produit"}},
        {"actif", "Actif", false, {"actif", "active", "enabled", "disponible"}},
        {"type_article", "Type (bien/service)", false, {"type_article", "type", "typearticle"}},
        {"attribuable_prestataire", "Attribuable prestataire", false,
         {"attribuable_prestataire", "prestataire", "attribuable"}},
        {"est_dans_zone_traitement", "Zone de traitement", false,
         {"est_dans_zone_traitement", "zone_traitement", "impression"}},
        {"genere_pass", "Génère pass", false, {"genere_pass", "generepass", "pass"}},
        {"periode_debut", "Début période activité", false, {"periode_debut", "debut_activite", "date_debut"}},
        {"periode_fin", "Fin période activité", false, {"periode_fin", "fin_activite", "date_fin"}},
        {"compte_vente_id", "Compte vente (ID)", false, {"compte_vente_id", "compte_vente", "comptevente"}},
        {"compte_achat_id", "Compte achat (ID)", false, {"compte_achat_id", "compte_achat", "compteachat"}},
        {"compte_stock_id", "Compte stock (ID)", false, {"compte_stock_id", "compte_stock", "comptestock"}},
        {"grille_tarifaire", "Grille / Plan tarifaire", false,
         {"grille_tarifaire", "plan_tarifaire", "grille", "plan", "tarif"}},
        {"prix_grille", "Prix grille tarifaire", false, {"prix_grille", "prix_plan", "prix_tarif", "tarif_prix"}},
    };
    return fields;
}

namespace import_rules {

// Reduces text to a comparison key of a-z, 0-9 and single underscores: " Prix d'Achat (HT) "
// becomes "prix_d_achat_ht". Names that differ only in case, accents or punctuation therefore meet
// in the same table entry. Text with no letter or digit gives an empty key.
std::string normalize(std::string_view input) {
    std::string s = text::trim(text::toLower(input));
    // Only lower-case letters are listed, so the lower-casing has to come first.
    static const std::pair<std::string_view, std::string_view> plain[] = {
        {"à", "a"}, {"á", "a"}, {"â", "a"}, {"ä", "a"}, {"ç", "c"}, {"è", "e"}, {"é", "e"}, {"ê", "e"},
        {"ë", "e"}, {"ì", "i"}, {"í", "i"}, {"î", "i"}, {"ï", "i"}, {"ñ", "n"}, {"ò", "o"}, {"ó", "o"},
        {"ô", "o"}, {"ö", "o"}, {"ù", "u"}, {"ú", "u"}, {"û", "u"}, {"ü", "u"}, {"ÿ", "y"}, {"œ", "oe"}};
    std::string mapped;
    mapped.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        // In UTF-8 an accented letter starts with a byte of 0x80 or more, so plain ASCII skips the
        // search through the table.
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            for (const auto& [from, to] : plain) {
                if (s.compare(i, from.size(), from) == 0) {
                    mapped += to;
                    i += from.size();
                    done = true;
                    break;
                }
            }
        }
        // An unlisted character is copied byte by byte; its bytes are outside a-z and 0-9 and end
        // up as one underscore below.
        if (!done) mapped += s[i++];
    }
    std::string out;
    out.reserve(mapped.size());
    for (char c : mapped) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            // Added only after a kept character, so a run of signs gives one underscore and the
            // key never begins with one.
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// Only blank text takes the default. Any other text outside the list is false, even where the
// default is true.
bool asBool(std::string_view text, bool defaultValue) {
    const std::string v = normalize(text);
    if (v.empty()) return defaultValue;
    return v == "1" || v == "true" || v == "oui" || v == "yes" || v == "y";
}

TypedNumber readDecimal(std::string_view input, bool spreadsheetCell) {
    // A spreadsheet's number cell, and a number as the catalogue's own CSV
    // export writes it (its shortest form, "2.125", "1500.0", "1e-7"), read
    // as written; "1.500" or "132.000" are not that form and go to the
    // French reading, which refuses them as ambiguous.
    return readFileNumber(input, NumberRule{.decimals = 15, .negative = true}, spreadsheetCell);
}

// Drops the reason a number was refused. Code that must report it, as traiterLigne does, asks
// readDecimal first.
std::optional<double> parseDecimal(std::string_view input, bool spreadsheetCell) {
    return readDecimal(input, spreadsheetCell).value;
}

// The rule for counts, used for loyalty points; the other numbers of a row go through readDecimal.
TypedNumber readWhole(std::string_view input, bool spreadsheetCell) {
    return readFileNumber(input, countRule(), spreadsheetCell);
}

std::optional<std::int64_t> parseWhole(std::string_view input) {
    const auto v = readWhole(input).value;
    return v ? std::optional<std::int64_t>(static_cast<std::int64_t>(*v)) : std::nullopt;
}

// Tries the ISO form first, then day, month and year parted by a slash, dash or dot. Text that
// fits neither gives no date and raises no error.
std::optional<DateTime> parseDate(std::string_view input) {
    const std::string s = text::trim(input);
    if (s.empty()) return std::nullopt;
    if (auto iso = DateTime::tryParse(s)) return iso;
    // Starts with one empty part so that back() is valid from the first character. "1//2024" gives
    // three parts with an empty middle one, which is refused below.
    std::vector<std::string> parts{""};
    for (char c : s) {
        if (c == '/' || c == '-' || c == '.') parts.emplace_back();
        else parts.back() += c;
    }
    if (parts.size() != 3) return std::nullopt;
    std::int64_t n[3];
    for (int k = 0; k < 3; ++k) {
        const std::string& p = parts[static_cast<std::size_t>(k)];
        if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // not typed: a date's day, month and year
        const auto r = std::from_chars(p.data(), p.data() + p.size(), n[k]);
        // The upper bound keeps the numbers within int for the casts that follow, and the day
        // count small enough to turn into hours.
        if (r.ec != std::errc{} || n[k] > 100000) return std::nullopt;
    }
    try {
        // The first of the month, then the days added on, so that an
        // overflowing day or month rolls into the next month or year.
        const DateTime first = DateTime::local(static_cast<int>(n[2]), static_cast<int>(n[1]), 1);
        // For 31/02/2024 this is 1 February plus 30 days, which is 2 March 2024.
        return first.add(std::chrono::hours(24 * (n[0] - 1)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Joins the prefix to at most eight letters or digits of the name: "CAT" with "Boissons fraîches"
// gives "CAT_BOISSONS". Two names with the same first eight characters get the same code, so a
// caller that needs a unique one has to add to it, as codeGenere does.
std::string buildCode(std::string_view prefix, std::string_view name) {
    std::string n = normalize(name);
    std::string up;
    for (char c : n) {
        if (c == '_') continue;
        up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up.size() == 8) break;
    }
    // A name with no usable character still gets a code, for example "FAM_GEN".
    if (up.empty()) up = "GEN";
    return std::string(prefix) + "_" + up;
}

namespace {
// Removes the UTF-8 byte order mark, which would otherwise stick to the first header of a file and
// keep it from matching. Case and accents stay, so headers are compared exactly here and not
// through normalize.
std::string catalogueHeaderText(std::string_view h) {
    std::string s(h);
    for (std::size_t at; (at = s.find("\xEF\xBB\xBF")) != std::string::npos;) s.erase(at, 3);
    return text::trim(s);
}
}  // namespace

// Gives the column number for each mapped field. A field with no header chosen, or whose header is
// not in the file, is left out of the result, which is how an unmapped column is told from an
// empty cell.
std::map<std::string, std::size_t> buildHeaderMap(const std::vector<std::string>& headers,
                                                  const ImportColumnMapping& mapping) {
    std::vector<std::string> cells;
    for (const auto& h : headers) cells.push_back(catalogueHeaderText(h));
    std::map<std::string, std::size_t> out;
    for (const auto& [key, header] : mapping) {
        if (!header) continue;
        const std::string wanted = catalogueHeaderText(*header);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == wanted) {
                out[key] = i;
                // When a header is repeated, the leftmost column is taken.
                break;
            }
        }
    }
    return out;
}

bool isTextKey(std::string_view key) {
    return key == "code" || key == "nom" || key == "description" || key == "categorie" || key == "famille" ||
           key == "unite" || key == "code_barre";
}

}  // namespace import_rules

// Gathers who is importing and the settings the rows need. With nobody signed in, acteur stays
// unset and the run's constructor puts in a user with only the id; without general settings, the
// zones and the tax rate keep their initial values.
CatalogueImportContexte CatalogueImportContexte::courant() {
    CatalogueImportContexte c;
    if (const auto& u = users::UserService::instance().signedInUser()) {
        c.userId = u->id;
        c.userName = u->fullName();
        c.acteur = *u;
    }
    if (const auto p = parametres::ParametresService::instance().parametresGeneraux()) {
        c.zones = p->ventes.zonesImpression;
        c.tvaParDefaut = p->ventes.tauxTVA;
    }
    return c;
}

// ------------------------------------------------------------------ one row

Json LigneCatalogue::toJson() const {
    // Optional records are written only when the row has them, and fromJson reads an absent key as
    // none. The keys are also the paths named in registerCatalogueImportLanOperations, such as
    // "famille.id" and "stock.emplacementId", so the two must change together.
    Json j{{"article", article.toJson()}, {"nouvelArticle", nouvelArticle}};
    if (nouvelleFamille) j["famille"] = nouvelleFamille->toJson();
    if (nouvelleCategorie) j["categorie"] = nouvelleCategorie->toJson();
    if (nouveauGroupe) j["groupe"] = nouveauGroupe->toJson();
    if (stock) j["stock"] = stock->toJson();
    if (prixGroupe) j["prixGroupe"] = prixGroupe->toJson();
    return j;
}

LigneCatalogue LigneCatalogue::fromJson(const Json& j) {
    LigneCatalogue l;
    l.article = Article::fromJson(j.at("article"));
    // at() throws when the key is missing, so a row that does not say whether its article is new
    // is rejected and not guessed at.
    l.nouvelArticle = j.at("nouvelArticle").get<bool>();
    if (j.contains("famille")) l.nouvelleFamille = Famille::fromJson(j.at("famille"));
    if (j.contains("categorie")) l.nouvelleCategorie = Categorie::fromJson(j.at("categorie"));
    if (j.contains("groupe")) l.nouveauGroupe = clients::Groupe::fromJson(j.at("groupe"));
    if (j.contains("stock")) l.stock = stocks::StockEmplacement::fromJson(j.at("stock"));
    if (j.contains("prixGroupe")) l.prixGroupe = ArticleGroupePrix::fromJson(j.at("prixGroupe"));
    return l;
}

// Writes one row to the database, for a local import and for the LAN handler alike. It returns
// nothing when all went in, a reason when only the stock count was refused, and throws when the
// row cannot stand. It opens no transaction itself: a throw after the first write relies on the
// caller to undo the records already added.
std::optional<std::string> ecrireLigneCatalogue(IsarDatabaseService& db, const LigneCatalogue& l,
                                                const std::optional<users::User>& acteur) {
    Article a = l.article;
    const auto stocke = db.getArticleById(a.id);
    // The same row pressed again after its answer was lost: stored as first written.
    if (l.nouvelArticle && stocke) return std::nullopt;
    if (!l.nouvelArticle && !stocke) throw std::runtime_error("Article introuvable");
    // A row names its own article's records only.
    if (l.stock && (l.stock->articleId != a.id || l.stock->varianteId))
        throw std::runtime_error("Stock d'un autre article");
    if (l.prixGroupe) {
        const std::string& grille = l.prixGroupe->groupePrixId;
        const auto groupes = db.getGroupes();
        // A grid made by this same row is not stored yet at this point, so it is accepted by its
        // id in the row; any other must already be in the database.
        const bool connue = (l.nouveauGroupe && l.nouveauGroupe->id == grille) ||
                            std::any_of(groupes.begin(), groupes.end(), [&](const auto& g) { return g.id == grille; });
        if (l.prixGroupe->articleId != a.id || !connue) throw std::runtime_error("Grille tarifaire introuvable");
    }
    // Records go in before those that refer to them: the family before its category, both before
    // the article, the grid before its price.
    if (l.nouvelleFamille) db.addFamille(*l.nouvelleFamille);
    if (l.nouvelleCategorie) db.addCategorie(*l.nouvelleCategorie);
    if (l.nouveauGroupe) db.addGroupe(*l.nouveauGroupe);
    if (l.nouvelArticle) {
        // The import makes no variant, and a new article holds no stock
        // until the file's quantity enters by its opening stock movement.
        a.variantes.clear();
        a.stockActuel = 0;
        db.addArticle(a);
        if (l.stock)
            entrerStockInitial(db, {.articleId = a.id, .articleNom = a.nom, .articleCode = a.code,
                                    .lignes = {{l.stock->emplacementId, l.stock->quantite}},
                                    .userId = acteur ? std::optional(acteur->id) : std::nullopt,
                                    .prixAchat = a.prixAchat});
    } else {
        // The row's fields over the stored article: its code, its creation,
        // its stock and its variants stay as stored (the file's count moves
        // the stock below, by a movement).
        a.code = stocke->code;
        a.createdAt = stocke->createdAt;
        a.createdBy = stocke->createdBy;
        a.createdByName = stocke->createdByName;
        a.stockActuel = stocke->stockActuel;
        auto variantes = db.getArticleVariantesByArticle(a.id);
        // Variant rows of their own take precedence over the list held in the article; with none
        // stored, that list is kept.
        a.variantes = variantes.empty() ? stocke->variantes : std::move(variantes);
        // A new purchase price revalues the goods held, in the books too.
        stocks::ecrireAuCoutDuStock(db, a.id, a.nom, [&] { db.updateArticle(a); });
    }
    // traiterLigne builds the price's id from the article and the grid, so importing the same pair
    // again changes its price instead of adding a second one.
    if (l.prixGroupe) db.upsertArticleGroupePrix(*l.prixGroupe);
    // The count of a stored article: the rest of the row stands when the
    // account may not lower the stock.
    if (l.nouvelArticle || !l.stock) return std::nullopt;
    // Only a refused count is turned into a returned reason. Any other exception leaves the
    // function and takes the whole row with it.
    try {
        compterStock(db, {.articleId = a.id, .emplacementId = l.stock->emplacementId, .quantite = l.stock->quantite,
                          .acteur = acteur});
    } catch (const StockCompteRefuse& e) {
        return e.what();
    }
    return std::nullopt;
}

// Registers the operation that ecrire calls from a client machine, together with the records it
// may create or touch. This has to be done before a client sends its first row.
void registerCatalogueImportLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpImportLigneCatalogue, LanOperationRight::feature("catalogue", "gerer_articles"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // An import writes articles: the asking account's right to manage them.
        const auto acteur = users::acteurDeLOperation(db, caller);
        // Checked besides the feature right given at registration, on the account found in this
        // database for the caller.
        if (!ArticleFicheService::peutGerer(acteur))
            throw LanOperationRefused("Vous n'avez pas le droit de modifier des produits");
        const LigneCatalogue l = LigneCatalogue::fromJson(args);
        std::optional<std::string> stockRefuse;
        try {
            stockRefuse = ecrireLigneCatalogue(db, l, acteur);
        } catch (const LanOperationRefused&) {
            // A refusal passes through unchanged, while the plain errors of the write, such as
            // "Article introuvable", are turned into refusals carrying the same message.
            throw;
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
        // stockRefuse is present only when the count was refused, and ecrire on the client reads
        // its absence as success.
        Json r{{"articleId", l.article.id}};
        if (stockRefuse) r["stockRefuse"] = *stockRefuse;
        return r;
    });
    // A row creates its article or updates the stored one of that id, which
    // the handler reads in the transaction (the route lets a stored id
    // through: a new row pressed again is answered as stored). The family,
    // category and price grid it makes are new; a new grid holds no discount
    // of its own (its prices are the rows'). Its stock names a stored location.
    lanOperationCreates(registry, kOpImportLigneCatalogue,
                        {.collection = "articles", .idArgument = "article.id", .exists = "Cet article existe déjà",
                         .pressAgainAnswered = true,
                         // Read with the article, which cannot do without them.
                         .askedFields = {"createdAt", "updatedAt"}});
    // Conditional, because a row carries a family only when it makes one; a row using a known
    // family has no such key. The category and the grid work the same way.
    lanOperationCreates(registry, kOpImportLigneCatalogue,
                        {.collection = "familles", .idArgument = "famille.id", .exists = "Cette famille existe déjà",
                         .whenGiven = true});
    lanOperationCreates(registry, kOpImportLigneCatalogue,
                        {.collection = "categories", .idArgument = "categorie.id",
                         .exists = "Cette catégorie existe déjà", .whenGiven = true});
    lanOperationCreates(registry, kOpImportLigneCatalogue,
                        {.collection = "groupes_clients", .idArgument = "groupe.id",
                         .exists = "Cette grille tarifaire existe déjà", .whenGiven = true,
                         .serverFields = {{"pourcentageReduction", 0}, {"remiseDefaut", 0},
                                          {"articleIds", Json::array()}}});
    registry.actsOn(kOpImportLigneCatalogue, {.collection = "emplacements", .idArgument = "stock.emplacementId",
                                              .missing = "Emplacement introuvable", .whenGiven = true});
}

// ------------------------------------------------------------------ the run

CatalogueImportRun::CatalogueImportRun(IsarDatabaseService& db, CatalogueImportContexte contexte,
                                       std::optional<std::string> emplacementId, Format format)
    : db_(db), ctx_(std::move(contexte)), emplacementId_(std::move(emplacementId)), format_(format) {
    // Every row of the import is an operation of this one action.
    cleAction_ = lanOperationKey(kOpImportLigneCatalogue);
    // Without the signed-in account, the movements name the context's user,
    // who holds no stock right.
    if (!ctx_.acteur) ctx_.acteur = users::User{.id = ctx_.userId};
}

// Loads what the database holds, so that rows are matched in memory and not by a query each. Names
// are keyed by normalize and codes as they stand; when two records share a key, the later one read
// takes the entry.
void CatalogueImportRun::chargerTables() {
    for (auto& c : db_.getCategories()) categories_[import_rules::normalize(c.nom)] = std::move(c);
    for (auto& f : db_.getFamilles()) {
        const std::string k = import_rules::normalize(f.nom);
        // The order is kept apart because the first family is the fallback for new categories. A
        // family whose key comes again replaces the record but keeps its place.
        if (!familles_.contains(k)) ordreFamilles_.push_back(k);
        familles_[k] = std::move(f);
    }
    for (auto& g : db_.getGroupes()) groupes_[import_rules::normalize(g.nom)] = std::move(g);
    const auto articles = db_.getArticles();
    for (const auto& a : articles) {
        codes_.insert(a.code);
        articlesParCode_[a.code] = a;
        articlesParNom_[import_rules::normalize(a.nom)] = a;
    }
    // The first number to try for CSV codes: with 41 articles it is 42, so PDT000042. Codes
    // already in codes_ are skipped when a code is handed out.
    compteur_ = static_cast<std::int64_t>(articles.size()) + 1;
}

// Without a user name, the records show which kind of file they came from.
std::string CatalogueImportRun::createur() const {
    if (ctx_.userName) return *ctx_.userName;
    return format_ == Format::csv ? "Import CSV" : "Import XLSX";
}

// Only builds the record. It is stored with its row, and enters familles_ after that.
Famille CatalogueImportRun::familleCreee(const std::string& nom, std::int64_t ordre, const DateTime& now) const {
    Famille f;
    f.id = IsarDatabaseService::generateId("fam");
    f.nom = nom.empty() ? (format_ == Format::csv ? "Sans famille" : "General") : nom;
    f.code = import_rules::buildCode("FAM", f.nom);
    f.actif = true;
    f.ordre = ordre;
    f.createdAt = now;
    f.updatedAt = now;
    f.createdBy = ctx_.userId;
    f.createdByName = createur();
    return f;
}

// Finds the row's category or prepares a new one in l. The result refers either to an entry of
// categories_ or to tampon, so the caller must keep tampon alive as long as it uses the result.
const Categorie& CatalogueImportRun::categoriePour(LigneCatalogue& l, const std::string& nomCategorie,
                                                   const std::string& nomFamille, Categorie& tampon,
                                                   const DateTime& now) {
    const std::string cle = import_rules::normalize(nomCategorie);
    // A known category is taken with the family it has, even when the row names another one.
    if (auto it = categories_.find(cle); it != categories_.end()) return it->second;
    std::string familleId;
    const std::string cleFamille = import_rules::normalize(nomFamille);
    // For a new category, a named family is looked up and created if unknown. With no name the
    // first known family serves, and a default one is created only when there is none at all.
    if (!cleFamille.empty()) {
        if (auto it = familles_.find(cleFamille); it != familles_.end()) {
            familleId = it->second.id;
        } else {
            l.nouvelleFamille =
                familleCreee(text::trim(nomFamille), static_cast<std::int64_t>(familles_.size()), now);
        }
    } else if (!ordreFamilles_.empty()) {
        familleId = familles_.at(ordreFamilles_.front()).id;
    } else {
        l.nouvelleFamille = familleCreee("", 0, now);
    }
    // A family made for this row has an id already, though it is not stored yet, so the category
    // can refer to it.
    if (l.nouvelleFamille) familleId = l.nouvelleFamille->id;
    tampon = Categorie{};
    tampon.id = IsarDatabaseService::generateId("cat");
    tampon.familleId = familleId;
    tampon.nom = text::trim(nomCategorie);
    tampon.code = import_rules::buildCode("CAT", tampon.nom);
    tampon.actif = true;
    // The count of known categories puts the new one after them: with 20 known it gets 20.
    tampon.ordre = static_cast<std::int64_t>(categories_.size());
    tampon.visibleAuPos = true;
    tampon.createdAt = now;
    tampon.updatedAt = now;
    tampon.createdBy = ctx_.userId;
    tampon.createdByName = createur();
    // categories_ is left alone here: if the row fails, a later row must create the category again
    // and not refer to one that was never stored.
    l.nouvelleCategorie = tampon;
    return tampon;
}

// Makes a code for a workbook row without one, from the name, the row and the clock. "Eau
// minérale" at index 4, with a millisecond clock ending in 123456, gives "ART_EAUMINER_5_123456".
std::string CatalogueImportRun::codeGenere(const std::string& nom, int indexLigne) {
    const std::string base = import_rules::buildCode("ART", nom.empty() ? "ARTICLE" : nom);
    const auto ms = DateTime::now().microsecondsSinceEpoch() / 1000;
    char suffixe[8];
    // The remainder has at most six digits, so with the terminator it fits the eight bytes.
    std::snprintf(suffixe, sizeof suffixe, "%06lld", static_cast<long long>(ms % 1000000));
    for (int t = 0; t < 1000; ++t) {
        std::string c = base + "_" + std::to_string(indexLigne + 1) + "_" + suffixe;
        // A taken code gets _1, then _2, up to _999.
        if (t > 0) c += "_" + std::to_string(t);
        if (!codes_.contains(c)) return c;
    }
    // With all of those taken, a generated id serves as the code, its dashes turned into
    // underscores.
    std::string id = IsarDatabaseService::generateId("art");
    std::replace(id.begin(), id.end(), '-', '_');
    return id;
}

// Stores the row here or on the server, and returns the reason for a refused count in either case.
// For the server, the operation key is the action's key followed by the line number, so two rows
// must not share a numeroLigne: the second would pass for a repeat of the first.
std::optional<std::string> CatalogueImportRun::ecrire(const LigneCatalogue& l, int numeroLigne) {
    if (db_.hasDatabase()) {
        std::optional<std::string> stockRefuse;
        // The savepoint lets a row that throws be undone alone, while the earlier rows of the same
        // batch stay.
        db_.runBatchedSyncEventsAsSavepoint([&] { stockRefuse = ecrireLigneCatalogue(db_, l, ctx_.acteur); });
        return stockRefuse;
    }
    // A client machine has the server store the row whole, once for its key.
    const Json r = db_.repository().runOperation(
        kOpImportLigneCatalogue, cleAction_ + "-" + std::to_string(numeroLigne), l.toJson());
    return json::optString(r, "stockRefuse");
}

// Reads, checks and stores one row. v gives the text of a field, mappe tells whether the file has
// a column for it. False means the row was refused for a missing name, a missing category or an
// unreadable number; true means storing was attempted, even if it failed and was counted as an
// error.
bool CatalogueImportRun::traiterLigne(const Valeur& v, const Mappe& mappe, int numeroLigne, int indexLigne) {
    using namespace import_rules;
    const std::string prefixe = "Ligne " + std::to_string(numeroLigne);
    const std::string nom = v("nom");
    if (nom.empty()) {
        messages_.push_back(prefixe + ": Nom manquant");
        ++errors_;
        return false;
    }
    const std::string nomCategorie = v("categorie");
    if (nomCategorie.empty()) {
        messages_.push_back(prefixe + ": Categorie manquante");
        ++errors_;
        return false;
    }
    try {
        // One instant for the whole row, so that its records share their creation and update
        // dates.
        const DateTime now = MongoSyncService::now();
        LigneCatalogue l;
        // Only a workbook with a code column finds its articles by code. A CSV file, and a
        // workbook without that column, find them by name.
        const bool parCode = format_ == Format::xlsx && mappe("code");
        std::string code;
        if (format_ == Format::xlsx) {
            code = parCode ? text::trim(v("code")) : "";
            // In a workbook with a code column, a blank cell gets a fresh code that matches no
            // article, so the row makes a new one even if its name is known.
            if (code.empty()) code = codeGenere(nom, indexLigne);
        }
        Categorie tampon;
        // May prepare a new family or category, but only inside l and tampon, so a row refused by
        // the number check below leaves neither behind.
        const Categorie& categorie = categoriePour(l, nomCategorie, v("famille"), tampon, now);

        // A number the line gives that does not read refuses the line with
        // its reason: never a price or a stock of 0 said nothing about.
        for (const auto& [key, libelle] : {std::pair{"prix_achat", "Prix d'achat"}, {"prix_vente", "Prix de vente"},
                                           {"tva", "TVA"}, {"points_fidelite", "Points de fidélité"},
                                           {"stock_min", "Stock minimum"}, {"stock_actuel", "Stock actuel"},
                                           {"prix_grille", "Prix grille tarifaire"}}) {
            if (!mappe(key)) continue;
            const std::string texte = v(key);
            // Points must be whole numbers; prices, rates and stocks may have decimals.
            const bool compte = std::string_view(key) == "points_fidelite";
            const TypedNumber lu = compte ? readWhole(texte, format_ == Format::xlsx) : readDecimal(texte, format_ == Format::xlsx);
            if (lu.error.empty()) continue;
            messages_.push_back(prefixe + ": " + libelle + " « " + text::trim(texte) + " » : " + lu.error);
            ++errors_;
            return false;
        }
        const std::string cleNom = normalize(nom);
        // Points into the lookup tables. They are not changed until the row is stored, and the
        // pointer is not read after that.
        const Article* existant = nullptr;
        if (parCode) {
            if (auto it = articlesParCode_.find(code); it != articlesParCode_.end()) existant = &it->second;
        } else if (auto it = articlesParNom_.find(cleNom); it != articlesParNom_.end()) {
            existant = &it->second;
        }
        // An existing article keeps what the file has no column for.
        const auto lu = [&](const char* key) { return !existant || mappe(key); };
        // An existing article starts from its known values and lu() lets only mapped columns
        // change them; for a new one lu() is true for every field, so defaults fill the gaps. A
        // mapped column counts even when its cell is empty: a blank description clears the stored
        // one.
        Article a = existant ? *existant : Article{};
        l.nouvelArticle = !existant;
        if (!existant) {
            a.id = IsarDatabaseService::generateId("art");
            if (format_ == Format::xlsx) {
                a.code = code;
            } else {
                auto fait = [&] {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "PDT%06lld", static_cast<long long>(compteur_));
                    return std::string(buf);
                };
                std::string c = fait();
                // If PDT000042 is taken the row gets PDT000043, and the counter moves on to 44. It
                // does not go back when the row fails, so numbers may be skipped but are not given
                // twice.
                while (codes_.contains(c)) {
                    ++compteur_;
                    c = fait();
                }
                ++compteur_;
                a.code = c;
            }
            a.createdAt = now;
            a.createdBy = ctx_.userId;
            a.createdByName = createur();
            a.unite = "piece";
            a.tva = ctx_.tvaParDefaut;
        } else {
            if (a.createdBy.empty()) {
                a.createdBy = ctx_.userId;
                a.createdByName = createur();
            }
            a.updatedBy = ctx_.userId;
            a.updatedByName = createur();
        }
        a.updatedAt = now;
        a.categorieId = categorie.id;
        a.nom = nom;
        const auto texteOuRien = [&](const char* key) -> std::optional<std::string> {
            std::string t = v(key);
            if (t.empty()) return std::nullopt;
            return t;
        };
        if (lu("description")) a.description = texteOuRien("description");
        const bool cellule = format_ == Format::xlsx;
        if (lu("prix_achat")) a.prixAchat = parseDecimal(v("prix_achat"), cellule).value_or(0);
        if (lu("prix_vente")) a.prixVente = parseDecimal(v("prix_vente"), cellule).value_or(0);
        // Without a value the rate falls back to the default tax rate, whereas prices fall back to
        // 0.
        if (lu("tva")) a.tva = parseDecimal(v("tva"), cellule).value_or(ctx_.tvaParDefaut);
        if (lu("points_fidelite"))
            a.pointsFidelite = static_cast<std::int64_t>(readWhole(v("points_fidelite"), cellule).value.value_or(0));
        if (lu("unite")) a.unite = texteOuRien("unite").value_or("piece");
        if (lu("stock_min")) a.stockMinimum = parseDecimal(v("stock_min"), cellule).value_or(0);
        // Only a stock the file gives goes into the location.
        const bool stockLu = mappe("stock_actuel");
        // stockLu keeps apart a file without a stock column and one that gives 0.
        const double stockFichier = stockLu ? parseDecimal(v("stock_actuel"), cellule).value_or(0) : 0;
        // The figure follows the movements: a new article's stock enters by
        // its opening stock movement, a stored one's count by a movement of
        // the difference, both from the row below.
        a.stockActuel = existant ? existant->stockActuel : 0;
        if (lu("code_barre")) a.codeBarre = texteOuRien("code_barre");
        if (lu("code_produit")) a.codeProduit = texteOuRien("code_produit");
        // A blank cell means active, so a row does not switch an article off by leaving this out.
        if (lu("actif")) a.actif = asBool(v("actif"), true);
        if (lu("type_article"))
            a.typeArticle = normalize(v("type_article")) == "service" ? TypeArticle::service : TypeArticle::bien;
        if (lu("attribuable_prestataire")) a.attribuablePrestataire = asBool(v("attribuable_prestataire"));
        // The cell holds either a form of no or the name of a zone. Any other text switches the
        // zone on, even when it names none that is known.
        if (lu("est_dans_zone_traitement")) {
            const std::string z = normalize(v("est_dans_zone_traitement"));
            if (z.empty() || z == "0" || z == "false" || z == "non" || z == "no") {
                a.estDansZoneImpression = false;
                a.zoneImpressionId.reset();
            } else {
                std::optional<std::string> zone;
                for (const auto& zi : ctx_.zones)
                    if (normalize(zi.nom) == z) zone = zi.id;
                a.estDansZoneImpression = true;
                // With a zone "Cuisine", the cell "cuisine" picks its id. Text such as "oui"
                // matches no zone, so an existing article keeps the zone it had and a new one has
                // none.
                a.zoneImpressionId = zone ? zone : (existant ? existant->zoneImpressionId : std::nullopt);
            }
        }
        if (lu("genere_pass")) a.generePass = asBool(v("genere_pass"));
        if (lu("periode_debut")) a.periodeActiviteDebut = parseDate(v("periode_debut"));
        if (lu("periode_fin")) a.periodeActiviteFin = parseDate(v("periode_fin"));
        for (auto [key, champ] : {std::pair{"compte_vente_id", &Article::compteVenteId},
                                  std::pair{"compte_achat_id", &Article::compteAchatId},
                                  std::pair{"compte_stock_id", &Article::compteStockId}}) {
            // An empty cell leaves the stored account as it is, unlike the description or the
            // barcode, which an empty cell clears.
            if (auto t = texteOuRien(key)) a.*champ = t;
        }

        // Stock is sent only with a location chosen, a stock column mapped and a figure above 0.
        // Otherwise the row carries none, and ecrireLigneCatalogue leaves the stored quantity as
        // it is.
        if (emplacementId_ && stockLu && stockFichier > 0) {
            stocks::StockEmplacement s;
            s.id = stocks::StockEmplacement::buildId(a.id, *emplacementId_);
            s.articleId = a.id;
            s.emplacementId = *emplacementId_;
            s.quantite = stockFichier;
            s.createdAt = now;
            s.updatedAt = now;
            l.stock = s;
        }
        const std::string grille = v("grille_tarifaire");
        const double prixGrille = parseDecimal(v("prix_grille"), cellule).value_or(0);
        // A grid name without a price above 0 creates neither a grid nor a price.
        if (!grille.empty() && prixGrille > 0) {
            const std::string cleGrille = normalize(grille);
            clients::Groupe g;
            if (auto it = groupes_.find(cleGrille); it != groupes_.end()) {
                g = it->second;
            } else {
                g.id = IsarDatabaseService::generateId("grp");
                g.nom = text::trim(grille);
                g.couleur = "#006699";
                g.iconeNom = "label";
                g.actif = true;
                g.createdAt = now;
                g.updatedAt = now;
                g.createdBy = ctx_.userId;
                g.createdByName = createur();
                // A new grid travels with the row, so that it is stored together with the price
                // that refers to it.
                l.nouveauGroupe = g;
            }
            ArticleGroupePrix p;
            // Article "A1" and grid "G1" give "A1_G1", so an article has one price per grid.
            p.id = a.id + "_" + g.id;
            p.articleId = a.id;
            p.groupePrixId = g.id;
            p.groupePrixNom = g.nom;
            p.prixVente = prixGrille;
            p.createdAt = now;
            p.updatedAt = now;
            l.prixGroupe = p;
        }
        // Copied and not moved, as the tables below still need the article.
        l.article = a;

        // Throws when the row is refused, which skips the table updates and the count below.
        const auto stockRefuse = ecrire(l, numeroLigne);

        // Stored: the tables take the row's records for the rows after it.
        if (l.nouvelleFamille) {
            const std::string k = normalize(l.nouvelleFamille->nom);
            // If there was no family before, this one is now the first, and later rows with a new
            // category and no family name will use it.
            if (!familles_.contains(k)) ordreFamilles_.push_back(k);
            familles_[k] = *l.nouvelleFamille;
        }
        if (l.nouvelleCategorie) categories_[normalize(l.nouvelleCategorie->nom)] = *l.nouvelleCategorie;
        if (l.nouveauGroupe) groupes_[normalize(l.nouveauGroupe->nom)] = *l.nouveauGroupe;
        codes_.insert(a.code);
        // A later row with the same key now updates this article instead of adding another: two
        // CSV rows named "Eau" count as one imported and one updated.
        articlesParCode_[a.code] = a;
        articlesParNom_[cleNom] = std::move(a);
        ++(l.nouvelArticle ? imported_ : updated_);
        // The article stands, its count did not move: the line is an error too.
        if (stockRefuse) {
            // Such a row is counted twice, as imported or updated and as an error, so the totals
            // can exceed the number of rows.
            messages_.push_back(prefixe + ": " + *stockRefuse);
            ++errors_;
        }
    } catch (const std::exception& e) {
        // Caught here so that one bad row does not end the batch around it; the next rows go on.
        messages_.push_back(prefixe + ": " + e.what());
        ++errors_;
    }
    return true;
}

// For a line that cannot be given to traiterLigne, reported in the same form and counted in the
// same total.
void CatalogueImportRun::erreurLigne(int numeroLigne, const std::string& cause) {
    messages_.push_back("Ligne " + std::to_string(numeroLigne) + ": " + cause);
    ++errors_;
}

// Calls ligne for 0 to n - 1 in order, grouped into transactions where there is a database. A
// callback that lets an exception out ends the loop, so row errors have to be handled inside it,
// as traiterLigne does.
void CatalogueImportRun::parLots(int n, const std::function<void(int)>& ligne) {
    // A client has no transaction of its own to group rows in; each row is an operation on the
    // server.
    if (!db_.hasDatabase()) {
        for (int i = 0; i < n; ++i) ligne(i);
        return;
    }
    for (int debut = 0; debut < n; debut += kLignesParTransaction) {
        // The last group holds only the rows left; with n = 0 the loop opens no transaction.
        const int fin = std::min(n, debut + kLignesParTransaction);
        db_.runBatchedSyncEvents([&] {
            for (int i = debut; i < fin; ++i) ligne(i);
        });
    }
}

// success says that the run came to its end, not that every row was stored; refused rows show in
// errors. Each counted error has its message, in the order the errors arose.
Json CatalogueImportRun::resultat() const {
    return Json{{"success", true},
                {"imported", imported_},
                {"updated", updated_},
                {"errors", errors_},
                {"errorMessages", messages_}};
}

}  // namespace tavrin::catalogue
