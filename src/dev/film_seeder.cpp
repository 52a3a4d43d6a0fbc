/*
 * Writes a fixed bar catalogue into the database and reports how many articles and stock rows it
 * made. FilmSeeder::run() first copies the ids already stored into a SeederRun, whose ensure and
 * insert methods then skip a record with a known id. Ids come from stableId() over fixed texts, so
 * the tables below decide which record is which. Order matters: the warehouse and its zones come
 * first because articles get their stock there, a family comes before its categories, and a
 * category before its articles. The wines go in last, since they also need the two variants.
 */
#include "dev/film_seeder.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"

namespace tavrin::dev {

namespace {

// One row of a drink list. achat and vente become the article's prixAchat and prixVente, and image
// is a picture key for imageUrl(), not an address.
struct Boisson {
    const char* nom;
    double achat;
    double vente;
    const char* image;
};

// famille must equal the cle of a row in famillesBar(). prefixe goes into both the ids and the
// codes of the drinks, so two categories sharing one would produce the same article ids, and the
// later list would be skipped wherever positions coincide.
struct CategorieBar {
    const char* cle;
    const char* famille;
    const char* code;
    const char* nom;
    const char* couleur;
    const char* prefixe;
    std::vector<Boisson> boissons;
};

// cle goes into the family's id, so changing it makes the next run create a new family beside the
// old one.
struct FamilleBar {
    const char* cle;
    const char* code;
    const char* nom;
    const char* picto;
};

// Built on the first call and kept, so the pointer that run() takes into the list stays valid.
const std::vector<FamilleBar>& famillesBar() {
    static const std::vector<FamilleBar> f = {
        {"aperitifs", "APER", "Apéritifs", "🍸"},      {"whiskies", "WHI", "Whiskies", "🥃"},
        {"digestifs", "DIG", "Digestifs", "🍷"},       {"softs", "SOFT", "Softs", "🥤"},
        {"boissons-chaudes", "BCH", "Boissons chaudes", "☕"}, {"eaux", "EAU", "Eaux", "💧"},
        {"liqueurs", "LIQ", "Liqueurs", "🍾"},         {"cave", "CAVE", "La Cave", "🍾"},
    };
    return f;
}

// A drink's position in its list is part of its id, so adding at the end leaves the earlier rows
// alone. With a new first row in the APR list, Martini would move from art-bar-APR-0 to
// art-bar-APR-1, an id that an earlier run gave to Campari, and would be skipped. The cave row has
// an empty list because its articles come from kVins.
const std::vector<CategorieBar>& categoriesBar() {
    static const std::vector<CategorieBar> c = {
        {"aperitifs", "aperitifs", "APER", "Apéritifs", "0xFFAD1457", "APR",
         {{"Martini", 800, 4000, "aperitif"}, {"Campari", 900, 4000, "cocktail"}, {"Malibu", 900, 4000, "cocktail"},
          {"Ricard", 800, 4000, "aperitif"}, {"Pastis 51", 800, 4000, "aperitif"}, {"Suze", 800, 4000, "aperitif"},
          {"Get 27", 800, 4000, "cocktail"}}},
        {"whisky-entree", "whiskies", "WHIE", "Whisky entrée de gamme", "0xFF5D4037", "WHE",
         {{"White Horse", 1200, 4000, "whisky"}, {"Clan Campbell", 1200, 4000, "whisky"},
          {"J&B", 1500, 5000, "whisky"}, {"Johnnie Double Label", 1500, 5000, "whisky"},
          {"Johnnie Red Label", 1500, 5000, "whisky"}, {"Chivas 12 ans", 1500, 5000, "whisky-bottle"}}},
        {"whisky-premium", "whiskies", "WHIP", "Whisky premium", "0xFF4E342E", "WHP",
         {{"Jack Daniel's", 2000, 7000, "whisky"}, {"Glenfiddich 12 ans", 2000, 7000, "whisky-bottle"},
          {"Johnnie Black Label", 3000, 10000, "whisky"}, {"Talisker 10 ans", 3000, 10000, "whisky-bottle"},
          {"Glenfiddich 15 ans", 3000, 10000, "whisky-bottle"}, {"Dimpe 15 ans", 3000, 10000, "whisky-bottle"}}},
        {"whisky-prestige", "whiskies", "WHIX", "Whisky prestige", "0xFF3E2723", "WHX",
         {{"Glenfiddich 18 ans", 5000, 15000, "whisky-bottle"}, {"Chivas 18 ans", 5000, 15000, "whisky-bottle"},
          {"Green Label 18 ans", 5000, 15000, "whisky-bottle"}}},
        {"digestifs", "digestifs", "DIG", "Digestifs & Cognacs", "0xFF880E4F", "DIG",
         {{"Armagnac", 3000, 10000, "digestif"}, {"Grand Marnier", 3000, 10000, "digestif"},
          {"Poire Williams", 3000, 10000, "digestif"}, {"Courvoisier XO", 5000, 15000, "cognac"},
          {"Remy Martin VSOP", 5000, 15000, "cognac"}}},
        {"sodas", "softs", "SOD", "Sodas", "0xFF0288D1", "SOD",
         {{"Fanta Orange", 300, 1500, "soft"}, {"Grenadine", 300, 1500, "soft"}, {"Sprite", 300, 1500, "soft"},
          {"Coca-Cola", 300, 1500, "soft"}, {"Schweppes Tonic", 300, 1500, "soft"}, {"Soda", 300, 1500, "soft"},
          {"Red Bull", 500, 1500, "soft"}}},
        {"boissons-fraiches", "softs", "BF", "Boissons fraîches", "0xFF00897B", "BF",
         {{"Menthe à l'eau", 500, 2000, "soft"}, {"Grenadine à l'eau", 500, 2000, "soft"},
          {"Jus de fruits (verre)", 600, 2000, "juice"}, {"Diabolo (sirop + soda)", 600, 2500, "soft"},
          {"Menthe au lait", 700, 3000, "soft"}, {"Grenadine au lait", 700, 3000, "soft"},
          {"Jus de fruit de saison", 1500, 5000, "orange-juice"}, {"Jus de fruit (1 litre)", 2000, 5000, "juice"}}},
        {"cafes", "boissons-chaudes", "CAF", "Cafés", "0xFF3E2723", "CAF",
         {{"Expresso", 500, 2000, "espresso"}, {"Double expresso", 800, 2500, "espresso"},
          {"Café au lait", 600, 2000, "coffee"}, {"Cappuccino", 800, 2500, "cappuccino"},
          {"Irish coffee", 1000, 3000, "coffee"}}},
        {"infusions", "boissons-chaudes", "INF", "Infusions & Chauds", "0xFF4E342E", "INF",
         {{"Thé", 400, 1500, "tea"}, {"Infusion", 400, 2000, "tea"}, {"Lait (chaud ou froid)", 500, 2000, "coffee"},
          {"Chocolat chaud", 600, 2000, "coffee"}}},
        {"eaux", "eaux", "EAU", "Eaux minérales", "0xFF0277BD", "EAU",
         {{"Mayo ou Cristal 0,5 L", 150, 500, "water"}, {"Mayo ou Cristal 1,5 L", 400, 1500, "water"},
          {"Eau pétillante 1 L", 700, 2500, "sparkling"}}},
        {"spiritueux", "liqueurs", "SPR", "Spiritueux", "0xFF6A1B9A", "SPR",
         {{"Gin", 1500, 5000, "gin"}, {"Rhum brun", 1500, 5000, "rum"}, {"Rhum blanc", 1500, 5000, "rum"},
          {"Bacardi", 1500, 5000, "rum"}, {"Amarula", 1800, 5000, "liqueur"}, {"Bailey's", 1800, 5000, "liqueur"},
          {"Sheridan's", 1800, 5000, "liqueur"}, {"Cointreau", 1800, 5000, "liqueur"},
          {"Tequila", 1500, 5000, "liqueur"}}},
        {"cave", "cave", "VIN", "Vins & Champagnes", "0xFF880E4F", "VIN", {}},
    };
    return c;
}

// A wine sold by the glass and by the bottle. The glass prices serve twice, as the article's own
// prices and as those of its glass variant.
struct Vin {
    const char* nom;
    double verreAchat, verreVente, bouteilleAchat, bouteilleVente;
    const char* image;
};

// The row index goes into the ids and the code: row 0 gives art-bar-cave-0 and VIN01.
const Vin kVins[] = {{"Champagne", 5000, 15000, 20000, 60000, "champagne"},
                     {"Vin rouge", 1500, 5000, 6000, 20000, "wine"},
                     {"Vin blanc", 1500, 5000, 6000, 20000, "wine"},
                     {"Vin rosé", 1500, 5000, 6000, 20000, "wine"}};

// The state of one run: what the database held at the start, the counts.
struct SeederRun {
    IsarDatabaseService& db;
    // Taken once at the start, so the records of one run carry the same creation time.
    DateTime now;
    // Ids known to exist. run() fills these sets before the first write, and the methods below add
    // what they create.
    std::set<std::string> familles, categories, variantes, articles, entrepots, emplacements;
    // Ids of the two zones that get opening stock. run() has to set them before the first
    // insertArticle() call, which passes them on as stock locations.
    std::string comptoir, reserve;
    int nbArticles = 0;
    int nbStocks = 0;

    // Returns the id whether the warehouse was there or was just written, so callers need not tell
    // the two apart. An existing record is left as it is, including edits made since. The other
    // methods that return an id after such a check work the same way.
    std::string ensureEntrepot(const std::string& cle, const std::string& nom) {
        const std::string id = FilmSeeder::stableId("entrepot-bar-" + cle);
        if (entrepots.contains(id)) return id;
        stocks::Entrepot e;
        e.id = id;
        e.nom = nom;
        e.type = stocks::TypeEmplacement::entrepot;
        e.actif = true;
        e.createdAt = now;
        db.addEntrepot(e);
        entrepots.insert(id);
        return id;
    }

    // The id depends on cle and not on entrepotId, so a zone key has to be unique across
    // warehouses.
    std::string ensureEmpl(const std::string& cle, const std::string& entrepotId, const std::string& nom) {
        const std::string id = FilmSeeder::stableId("empl-bar-" + cle);
        if (emplacements.contains(id)) return id;
        stocks::Emplacement e;
        e.id = id;
        e.entrepotId = entrepotId;
        e.code = cle;
        e.nom = nom;
        e.type = "zone";
        e.isDefault = false;
        e.actif = true;
        e.createdAt = now;
        db.addEmplacement(e);
        emplacements.insert(id);
        return id;
    }

    std::string ensureFamille(const FamilleBar& f) {
        const std::string id = FilmSeeder::stableId(std::string("famille-bar-") + f.cle);
        if (familles.contains(id)) return id;
        catalogue::Famille r;
        r.id = id;
        r.code = f.code;
        // The pictogram is part of the stored name, as in "🍸 Apéritifs".
        r.nom = std::string(f.picto) + " " + f.nom;
        r.actif = true;
        r.ordre = 0;
        r.createdAt = now;
        r.updatedAt = now;
        r.createdBy = "seed";
        r.createdByName = "Seeder";
        db.addFamille(r);
        familles.insert(id);
        return id;
    }

    // familleId counts when the category is created; one that already exists keeps the family it
    // has.
    std::string ensureCategorie(const CategorieBar& c, const std::string& familleId) {
        const std::string id = FilmSeeder::stableId(std::string("categorie-bar-") + c.cle);
        if (categories.contains(id)) return id;
        catalogue::Categorie r;
        r.id = id;
        r.familleId = familleId;
        r.code = c.code;
        r.nom = c.nom;
        r.actif = true;
        r.ordre = 0;
        r.couleur = c.couleur;
        r.icone = "local_bar";
        r.visibleAuPos = true;
        r.createdAt = now;
        r.updatedAt = now;
        r.createdBy = "seed";
        r.createdByName = "Seeder";
        db.addCategorie(r);
        categories.insert(id);
        return id;
    }

    std::string ensureVariante(const std::string& cle, const std::string& nom) {
        const std::string id = FilmSeeder::stableId("variante-bar-" + cle);
        if (variantes.contains(id)) return id;
        catalogue::Variante v;
        v.id = id;
        v.nom = nom;
        v.actif = true;
        v.createdAt = now;
        v.updatedAt = now;
        v.createdBy = "seed";
        v.createdByName = "Seeder";
        db.addVariante(v);
        variantes.insert(id);
        return id;
    }

    // Gives the article its opening quantity at each place that has no stock row for it yet. The
    // article has to be stored before the call, because its name, code and purchase price are read
    // back from the database.
    void ensureStockIn(const std::string& articleId, const std::vector<std::pair<std::string, double>>& lieux) {
        for (const auto& [emplacementId, quantite] : lieux) {
            if (db.getStockEmplacementByArticleAndEmplacement(articleId, emplacementId)) continue;
            // The demo shop's goods are its opening stock, in its books too.
            const auto a = db.getArticleById(articleId);
            catalogue::entrerStockInitial(db, {.articleId = articleId,
                                               .articleNom = a ? a->nom : std::string(),
                                               .articleCode = a ? a->code : std::string(),
                                               .lignes = {{emplacementId, quantite}},
                                               .userId = std::string("seed"),
                                               .prixAchat = a ? a->prixAchat : 0});
            ++nbStocks;
        }
    }

    // A known id ends the call before the stock is looked at, so an existing article whose stock
    // row was deleted does not get that row back. The check in ensureStockIn() covers the opposite
    // case, a new article whose rows survived the deletion of the old one.
    void insertArticle(const std::string& artId, const std::string& catId, const std::string& code,
                       const std::string& nom, const std::string& image, double prixAchat, double prixVente,
                       std::vector<catalogue::ArticleVariante> variantesArticle = {}) {
        if (articles.contains(artId)) return;
        catalogue::Article a;
        a.id = artId;
        a.categorieId = catId;
        a.code = code;
        a.nom = nom;
        a.description = nom;
        a.prixAchat = prixAchat;
        a.prixVente = prixVente;
        a.tva = 18;
        a.unite = "verre";
        a.stockMinimum = 0;
        a.stockActuel = 0;
        a.image = image;
        a.actif = true;
        a.typeArticle = catalogue::TypeArticle::service;
        a.attribuablePrestataire = false;
        a.pointsFidelite = 0;
        a.estDansZoneImpression = false;
        a.generePass = false;
        a.variantes = std::move(variantesArticle);
        a.createdAt = now;
        a.updatedAt = now;
        a.createdBy = "seed";
        a.createdByName = "Seeder";
        db.addArticle(a);
        // Comes after addArticle(), whose record ensureStockIn() reads. Two places make two stock
        // rows per new article, hence 134 rows for 67 articles on an empty database.
        ensureStockIn(artId, {{comptoir, 20}, {reserve, 100}});
        articles.insert(artId);
        ++nbArticles;
    }

    // Positions count from 0 and codes from 1, padded to two digits: prefix APR at position 0
    // gives APR01, and position 11 would give APR12.
    static std::string codeArticle(const std::string& prefixe, std::size_t position) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02zu", position + 1);
        std::string up = prefixe;
        // toupper() is undefined for negative values other than EOF, hence the step through
        // unsigned char.
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return up + buf;
    }

    void insertList(const std::vector<Boisson>& boissons, const std::string& catId, const std::string& prefixe) {
        for (std::size_t p = 0; p < boissons.size(); ++p) {
            const Boisson& b = boissons[p];
            insertArticle(FilmSeeder::stableId("art-bar-" + prefixe + "-" + std::to_string(p)), catId,
                          codeArticle(prefixe, p), b.nom, FilmSeeder::imageUrl(b.image), b.achat, b.vente);
        }
    }
};

}  // namespace

// Runs two different hashes over the same bytes and joins them, which makes two texts far less
// likely to share an id than one hash of this size would. The result depends on the bytes alone,
// so it is the same in every run. Changing a constant here would change the ids, and the next run
// would insert the catalogue a second time.
std::string FilmSeeder::stableId(std::string_view text) {
    std::uint32_t h = 5381;
    std::uint32_t g = 0;
    for (unsigned char c : text) {
        // Unsigned arithmetic wraps at 32 bits by definition; the mask then keeps 31 bits, so the
        // first group stays at or below 7fffffff.
        h = ((h * 33u) ^ c) & 0x7FFFFFFFu;
        g += c;
        g += g << 10;
        g ^= g >> 6;
    }
    g += g << 3;
    g ^= g >> 11;
    g += g << 15;
    // Keeps 30 bits, and the next line replaces 0 by 1, so the second group lies between 00000001
    // and 3fffffff.
    g &= 0x3FFFFFFFu;
    if (g == 0) g = 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "seed-%08x-%08x", h, g);
    return buf;
}

std::string FilmSeeder::imageUrl(std::string_view key) {
    // std::less<> lets contains() take the string_view without building a string. The keys in the
    // tables above are all in this set; another key falls through to a placeholder picture with
    // the key as its text.
    static const std::set<std::string, std::less<>> photographies = {
        "aperitif", "cocktail", "whisky", "whisky-bottle", "digestif", "cognac", "soft",
        "juice", "orange-juice", "coffee", "espresso", "cappuccino", "tea", "water",
        "sparkling", "wine", "champagne", "gin", "rum", "liqueur"};
    // A seeded photograph is the same picture on every request for its key.
    if (photographies.contains(key))
        return "https://picsum.photos/seed/tavrin-bar-" + std::string(key) + "/400/400?quality=80";
    return "https://placehold.co/300x200?text=" + std::string(key);
}

Json FilmSeeder::run(IsarDatabaseService& db) {
    SeederRun r{.db = db, .now = MongoSyncService::now()};
    for (const auto& f : db.getFamilles()) r.familles.insert(f.id);
    for (const auto& c : db.getCategories()) r.categories.insert(c.id);
    for (const auto& v : db.getVariantes()) r.variantes.insert(v.id);
    for (const auto& a : db.getArticles()) r.articles.insert(a.id);

    for (const auto& e : db.getEntrepots()) r.entrepots.insert(e.id);
    for (const auto& e : db.getEmplacements()) r.emplacements.insert(e.id);
    const std::string bar = r.ensureEntrepot("bar", "Bar");
    r.comptoir = r.ensureEmpl("comptoir", bar, "Comptoir");
    // This zone is created without stock, so its id is not kept.
    r.ensureEmpl("refrigerateur", bar, "Réfrigérateur");
    r.reserve = r.ensureEmpl("reserve", bar, "Réserve");

    std::string caveId;
    for (const auto& c : categoriesBar()) {
        // Every famille key has to be found here, because the pointer is dereferenced straight
        // after the search.
        const FamilleBar* f = nullptr;
        for (const auto& x : famillesBar())
            if (std::string_view(x.cle) == c.famille) f = &x;
        // Whiskies come up for three categories: the first creates the family and the next two get
        // the same id back.
        const std::string familleId = r.ensureFamille(*f);
        const std::string catId = r.ensureCategorie(c, familleId);
        // The cave waits until after the loop, because its articles carry variants, which
        // insertList() does not pass.
        if (std::string_view(c.cle) == "cave") caveId = catId;
        else r.insertList(c.boissons, catId, c.prefixe);
    }

    const std::string verre = r.ensureVariante("verre", "Verre");
    const std::string bouteille = r.ensureVariante("bouteille", "Bouteille");
    for (std::size_t p = 0; p < std::size(kVins); ++p) {
        const Vin& v = kVins[p];
        const std::string artId = FilmSeeder::stableId("art-bar-cave-" + std::to_string(p));
        // insertArticle() would skip a known wine as well; leaving here saves building its
        // variants.
        if (r.articles.contains(artId)) continue;
        std::vector<catalogue::ArticleVariante> vs;
        // Both tuples have to deduce to the same type for the list to compile. Their order is the
        // order of the stored variants, glass first and bottle second.
        for (const auto& [suffixe, varId, nom, achat, vente] :
             {std::tuple{"-verre", verre, "Verre", v.verreAchat, v.verreVente},
              std::tuple{"-bouteille", bouteille, "Bouteille", v.bouteilleAchat, v.bouteilleVente}}) {
            catalogue::ArticleVariante av;
            av.id = FilmSeeder::stableId("av-bar-cave-" + std::to_string(p) + suffixe);
            av.articleId = artId;
            av.varianteId = varId;
            av.varianteNom = nom;
            av.prixAchat = achat;
            av.prixVente = vente;
            av.tva = 0;
            av.stockLieAuProduit = false;
            av.pourcentageStock = 1;
            av.actif = true;
            av.createdAt = r.now;
            av.updatedAt = r.now;
            vs.push_back(std::move(av));
        }
        r.insertArticle(artId, caveId, SeederRun::codeArticle("VIN", p), v.nom, FilmSeeder::imageUrl(v.image),
                        v.verreAchat, v.verreVente, std::move(vs));
    }
    std::cout << "✅ Bar Seeder: " << r.nbArticles << " articles créés, " << r.nbStocks << " stocks initialisés"
              << std::endl;
    return Json{{"articles", r.nbArticles}, {"stocks", r.nbStocks}};
}

}  // namespace tavrin::dev
