/*
 * Serves catalogue reads from the server's JSON documents and refuses whole-record writes to them.
 * Calls for articles, categories and families first ask the core for an open local database and,
 * when there is one, hand the work to it; calls for the other record kinds never look for one. A
 * document read passes a file name and the key its list sits under to the core, and article reads
 * go through a further step that drops duplicate ids. Filtered reads load the full list and select
 * from it in memory. The refusals end in an exception, so no write here falls through silently.
 */
#include "core/repository/data_repository_catalogue_lan.h"

#include "core/database/isar_database_service_native.h"
#include "platform/date_time.h"

namespace tavrin {

namespace {
// These constants go in pairs: the file names the document and the key names the array inside it,
// so articles.json holds an object whose "articles" member is the list. A file used with another
// pair's key would look for a member that document doesn't have. The strings are shared with the
// data on the server, so changing one here alone makes reads miss the existing records.
const std::string kCatalogueLanArticlesFile = "articles.json";
const std::string kCatalogueLanArticlesKey = "articles";
const std::string kCatalogueLanVariantesFile = "variantes.json";
const std::string kCatalogueLanVariantesKey = "variantes";
const std::string kCatalogueLanArticleVariantesFile = "article_variantes.json";
const std::string kCatalogueLanArticleVariantesKey = "article_variantes";
const std::string kCatalogueLanCategoriesFile = "categories.json";
const std::string kCatalogueLanCategoriesKey = "categories";
const std::string kCatalogueLanFamillesFile = "familles.json";
const std::string kCatalogueLanFamillesKey = "familles";
const std::string kCatalogueLanFormulesFile = "formules.json";
const std::string kCatalogueLanFormulesKey = "formules";
const std::string kCatalogueLanFormuleFamillesFile = "formule_familles.json";
const std::string kCatalogueLanFormuleFamillesKey = "formule_familles";
const std::string kCatalogueLanFormuleCategoriesFile = "formule_categories.json";
const std::string kCatalogueLanFormuleCategoriesKey = "formule_categories";
const std::string kCatalogueLanPromotionsFile = "promotions.json";
const std::string kCatalogueLanPromotionsKey = "promotions";
const std::string kCatalogueLanGroupesPrixFile = "groupes_prix.json";
const std::string kCatalogueLanGroupesPrixKey = "groupes_prix";
const std::string kCatalogueLanArticleGroupesPrixFile = "article_groupes_prix.json";
const std::string kCatalogueLanArticleGroupesPrixKey = "article_groupes_prix";

// A whole record or a removal written over the server's list from a client
// machine would put this machine's earlier copy back over what another
// machine changed meanwhile, and a retry would repeat it: the screens send a
// patch of their edits or a keyed operation of the server instead. A road
// still reaching one of these fails loudly rather than writing a stale copy.

template <class T>
std::vector<T> catalogueLanWhere(std::vector<T> all, const std::function<bool(const T&)>& keep) {
    // The test is negated because erase_if removes what matches, while callers say what to keep.
    // The list was taken by value, so the caller's own copy is untouched, and the survivors stay
    // in their order: keeping a1 from a1, a2, a1 leaves the two a1 records as they stood.
    std::erase_if(all, [&](const T& r) { return !keep(r); });
    return all;
}
}  // namespace

using catalogue::Article;
using catalogue::ArticleGroupePrix;
using catalogue::ArticleVariante;
using catalogue::Categorie;
using catalogue::Famille;
using catalogue::Formule;
using catalogue::FormuleCategorie;
using catalogue::FormuleFamille;
using catalogue::GroupePrix;
using catalogue::Promotion;
using catalogue::Variante;

// --- articles ---------------------------------------------------------------------------------

std::vector<Article> LanCatalogueOperations::getArticles() {
    // An open database answers alone: the server document is not read, and the duplicate removal
    // below is not run on its result.
    if (auto* db = core_.openDatabase()) return db->getArticles();
    // May send a save as well as a read, when the document holds one id more than once.
    return readWithoutDuplicates<Article>(core_, kCatalogueLanArticlesFile, kCatalogueLanArticlesKey);
}

// With a database open the record goes there; without one the call throws, whatever the record
// contains.
void LanCatalogueOperations::addArticle(const Article& a) {
    // The return does more than pass on a result: it keeps a successful database write from
    // running on into the refusal. Returning a call from a void method compiles only while that
    // call is itself void.
    if (auto* db = core_.openDatabase()) return db->addArticle(a);
    // The phrase names the refused operation in French, so it should stay specific to the method
    // it stands in.
    refuseLanWholeWrite("création d'un article");
}

void LanCatalogueOperations::updateArticle(const Article& a) {
    // The database is asked for again on each call rather than remembered, so a database opened or
    // closed between two calls changes the route of the next one.
    if (auto* db = core_.openDatabase()) return db->updateArticle(a);
    refuseLanWholeWrite("modification d'un article");
}

void LanCatalogueOperations::deleteArticle(const std::string& id) {
    // The id is handed over as it is; whether a record with that id exists is not checked here.
    if (auto* db = core_.openDatabase()) return db->deleteArticle(id);
    refuseLanWholeWrite("suppression d'un article");
}

// --- shared variants ------------------------------------------------------------------------------

std::vector<Variante> LanCatalogueOperations::getVariantes() {
    // No database branch here: shared variants come from the document even while a local database
    // is open. Nothing in this method removes duplicate ids either.
    return core_.readAll<Variante>(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey);
}
std::optional<Variante> LanCatalogueOperations::getVarianteById(const std::string& id) {
    // Looks in the same document as the full list, so both need the same file and key pair.
    return core_.findById<Variante>(kCatalogueLanVariantesFile, kCatalogueLanVariantesKey, id);
}
// The parameter has no name because the record is never looked at: the refusal depends neither on
// its content nor on an open database. The same goes for the other writes below that leave their
// parameters unnamed.
void LanCatalogueOperations::addVariante(const Variante&) {
    refuseLanWholeWrite("création d'une variante");
}
void LanCatalogueOperations::updateVariante(const Variante&) {
    refuseLanWholeWrite("modification d'une variante");
}
void LanCatalogueOperations::deleteVariante(const std::string&) {
    refuseLanWholeWrite("suppression d'une variante");
}

// --- variants of an article -------------------------------------------------------------------------

std::vector<ArticleVariante> LanCatalogueOperations::getArticleVariantes() {
    // A separate document from the shared variants, with its own record type; an id from one list
    // is not looked up in the other.
    return core_.readAll<ArticleVariante>(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey);
}
std::vector<ArticleVariante> LanCatalogueOperations::getArticleVariantesByArticle(const std::string& articleId) {
    // The whole list is loaded on each call and then filtered, so asking article by article in a
    // loop repeats the full read. The record type is spelled out because it can't be deduced from
    // a lambda passed as a std::function. Capturing articleId by reference is fine, as the filter
    // has finished before this method returns.
    return catalogueLanWhere<ArticleVariante>(getArticleVariantes(),
                                              [&](const ArticleVariante& v) { return v.articleId == articleId; });
}
std::optional<ArticleVariante> LanCatalogueOperations::getArticleVarianteById(const std::string& id) {
    return core_.findById<ArticleVariante>(kCatalogueLanArticleVariantesFile, kCatalogueLanArticleVariantesKey, id);
}
void LanCatalogueOperations::addArticleVariante(const ArticleVariante&) {
    refuseLanWholeWrite("création d'une variante d'article");
}
void LanCatalogueOperations::updateArticleVariante(const ArticleVariante&) {
    refuseLanWholeWrite("modification d'une variante d'article");
}
void LanCatalogueOperations::deleteArticleVariante(const std::string&) {
    refuseLanWholeWrite("suppression d'une variante d'article");
}

// --- categories and families --------------------------------------------------------------------------

std::vector<Categorie> LanCatalogueOperations::getCategories() {
    // Same fork as for articles, but the document branch is a plain read: duplicate ids are not
    // removed and nothing is written back.
    if (auto* db = core_.openDatabase()) return db->getCategories();
    return core_.readAll<Categorie>(kCatalogueLanCategoriesFile, kCatalogueLanCategoriesKey);
}
void LanCatalogueOperations::addCategorie(const Categorie& c) {
    // As with articles, the return is what stops the call before the refusal.
    if (auto* db = core_.openDatabase()) return db->addCategorie(c);
    refuseLanWholeWrite("création d'une catégorie");
}
void LanCatalogueOperations::updateCategorie(const Categorie& c) {
    if (auto* db = core_.openDatabase()) return db->updateCategorie(c);
    refuseLanWholeWrite("modification d'une catégorie");
}
void LanCatalogueOperations::deleteCategorie(const std::string& id) {
    if (auto* db = core_.openDatabase()) return db->deleteCategorie(id);
    refuseLanWholeWrite("suppression d'une catégorie");
}

std::vector<Famille> LanCatalogueOperations::getFamilles() {
    // Families and categories choose their source separately, each at its own call, so a pair of
    // reads shares a source only if the database stays open or closed throughout.
    if (auto* db = core_.openDatabase()) return db->getFamilles();
    return core_.readAll<Famille>(kCatalogueLanFamillesFile, kCatalogueLanFamillesKey);
}
void LanCatalogueOperations::addFamille(const Famille& f) {
    if (auto* db = core_.openDatabase()) return db->addFamille(f);
    refuseLanWholeWrite("création d'une famille");
}
void LanCatalogueOperations::updateFamille(const Famille& f) {
    if (auto* db = core_.openDatabase()) return db->updateFamille(f);
    refuseLanWholeWrite("modification d'une famille");
}
void LanCatalogueOperations::deleteFamille(const std::string& id) {
    // Only the family's id is passed on; this method does not touch the categories or articles
    // documents.
    if (auto* db = core_.openDatabase()) return db->deleteFamille(id);
    refuseLanWholeWrite("suppression d'une famille");
}

// --- set menus ------------------------------------------------------------------------------------------

std::vector<Formule> LanCatalogueOperations::getFormules() {
    // Set menus and their two kinds of grouping live in three documents, each read by its own
    // method. Nothing here joins them or checks that they agree, so a caller combining them must
    // cope with a grouping read at a different moment from its menu.
    return core_.readAll<Formule>(kCatalogueLanFormulesFile, kCatalogueLanFormulesKey);
}
void LanCatalogueOperations::addFormule(const Formule&) {
    // Refused on every machine, since set menus have no database route in this class.
    refuseLanWholeWrite("création d'une formule");
}
void LanCatalogueOperations::updateFormule(const Formule&) {
    refuseLanWholeWrite("modification d'une formule");
}
void LanCatalogueOperations::deleteFormule(const std::string&) {
    refuseLanWholeWrite("suppression d'une formule");
}

std::vector<FormuleFamille> LanCatalogueOperations::getFormuleFamilles() {
    return core_.readAll<FormuleFamille>(kCatalogueLanFormuleFamillesFile, kCatalogueLanFormuleFamillesKey);
}
void LanCatalogueOperations::addFormuleFamille(const FormuleFamille&) {
    refuseLanWholeWrite("création d'une famille de formule");
}
void LanCatalogueOperations::updateFormuleFamille(const FormuleFamille&) {
    refuseLanWholeWrite("modification d'une famille de formule");
}
void LanCatalogueOperations::deleteFormuleFamille(const std::string&) {
    refuseLanWholeWrite("suppression d'une famille de formule");
}

std::vector<FormuleCategorie> LanCatalogueOperations::getFormuleCategories() {
    return core_.readAll<FormuleCategorie>(kCatalogueLanFormuleCategoriesFile, kCatalogueLanFormuleCategoriesKey);
}
void LanCatalogueOperations::addFormuleCategorie(const FormuleCategorie&) {
    refuseLanWholeWrite("création d'une catégorie de formule");
}
void LanCatalogueOperations::updateFormuleCategorie(const FormuleCategorie&) {
    refuseLanWholeWrite("modification d'une catégorie de formule");
}
void LanCatalogueOperations::deleteFormuleCategorie(const std::string&) {
    refuseLanWholeWrite("suppression d'une catégorie de formule");
}

// --- promotions -------------------------------------------------------------------------------------------

std::vector<Promotion> LanCatalogueOperations::getPromotions() {
    return core_.readAll<Promotion>(kCatalogueLanPromotionsFile, kCatalogueLanPromotionsKey);
}

std::vector<Promotion> LanCatalogueOperations::getPromotionsActives() {
    // Taken once, before the list is read, so that each promotion is judged against the same
    // instant. Reading the clock inside the filter could let two promotions that meet at a
    // boundary be judged at different times.
    const DateTime now = DateTime::now();
    // Both bounds count: a promotion ending at this very instant is still on.
    return catalogueLanWhere<Promotion>(getPromotions(), [&](const Promotion& p) {
        // Written with less-than alone, this means dateDebut <= now <= dateFin. At 12:00 exactly,
        // a promotion ending at 12:00 passes because its end is not before now, while one starting
        // a millisecond later fails because now is before its start. A promotion whose end
        // precedes its start can never pass, and one with actif false is left out whatever its
        // dates.
        return p.actif && !(now < p.dateDebut) && !(p.dateFin < now);
    });
}

std::optional<Promotion> LanCatalogueOperations::getPromotionById(const std::string& id) {
    // Finds a promotion whether or not it is active at the moment; the date test belongs to
    // getPromotionsActives alone.
    return core_.findById<Promotion>(kCatalogueLanPromotionsFile, kCatalogueLanPromotionsKey, id);
}

Promotion LanCatalogueOperations::savePromotion(const Promotion&) {
    // There is no return statement after this call, so the method relies on the refusal always
    // throwing. Were it ever to return, control would run off the end of a function that must give
    // back a Promotion.
    refuseLanWholeWrite("enregistrement d'une promotion");
}

void LanCatalogueOperations::deletePromotion(const std::string&) {
    refuseLanWholeWrite("suppression d'une promotion");
}

// --- price groups -------------------------------------------------------------------------------------------

std::vector<GroupePrix> LanCatalogueOperations::getGroupesPrix() {
    // Holds the groups themselves; the price of an article in a group is a record of its own, in
    // the next document.
    return core_.readAll<GroupePrix>(kCatalogueLanGroupesPrixFile, kCatalogueLanGroupesPrixKey);
}
void LanCatalogueOperations::addGroupePrix(const GroupePrix&) {
    refuseLanWholeWrite("création d'une grille tarifaire");
}
void LanCatalogueOperations::updateGroupePrix(const GroupePrix&) {
    refuseLanWholeWrite("modification d'une grille tarifaire");
}
void LanCatalogueOperations::deleteGroupePrix(const std::string&) {
    refuseLanWholeWrite("suppression d'une grille tarifaire");
}

std::vector<ArticleGroupePrix> LanCatalogueOperations::getArticleGroupesPrix() {
    return core_.readAll<ArticleGroupePrix>(kCatalogueLanArticleGroupesPrixFile, kCatalogueLanArticleGroupesPrixKey);
}
std::vector<ArticleGroupePrix> LanCatalogueOperations::getArticleGroupesPrixByArticle(const std::string& articleId) {
    // Gives the article's prices across all groups; a caller after one group still has to pick by
    // groupePrixId.
    return catalogueLanWhere<ArticleGroupePrix>(getArticleGroupesPrix(),
                                                [&](const ArticleGroupePrix& p) { return p.articleId == articleId; });
}
void LanCatalogueOperations::addArticleGroupePrix(const ArticleGroupePrix&) {
    refuseLanWholeWrite("création d'un prix de grille");
}
void LanCatalogueOperations::updateArticleGroupePrix(const ArticleGroupePrix&) {
    refuseLanWholeWrite("modification d'un prix de grille");
}
void LanCatalogueOperations::upsertArticleGroupePrix(const ArticleGroupePrix&) {
    // Uses the same phrase as updateArticleGroupePrix, so the message alone doesn't tell which of
    // the two was called.
    refuseLanWholeWrite("modification d'un prix de grille");
}
void LanCatalogueOperations::deleteArticleGroupePrix(const std::string&) {
    refuseLanWholeWrite("suppression d'un prix de grille");
}

}  // namespace tavrin
