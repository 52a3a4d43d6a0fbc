// The article form's state, loads, handlers and save; its layout is in
// article_form_layout.cpp.
#include "features/catalogue/screens/article_form_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/responsive/device_type.h"
#include "core/repository/data_repository_feed.h"
#include "core/services/app_terminology_service.h"
#include "core/services/image_sync_service.h"
#include "core/services/mongo_sync_service.h"
#include "core/widgets/message_bar.h"
#include "features/catalogue/screens/emplacement_selection_dialog.h"
#include "features/catalogue/screens/prix_form_dialog.h"
#include "features/catalogue/widgets/image_picker_box.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::catalogue {

namespace {

// One opener serves the whole process: setVarianteFormOpener assigns through this reference, and
// every form instance reads the same one. It is an empty function until it is set, so callers test
// it before calling it; a call on an empty std::function would throw.
ArticleFormScreen::VarianteFormOpener& afsVarianteOpener() {
    static ArticleFormScreen::VarianteFormOpener opener;
    return opener;
}
ArticleFormScreen::CategorieFormOpener& afsCategorieOpener() {
    static ArticleFormScreen::CategorieFormOpener opener;
    return opener;
}

QString afsQs(const std::string& s) { return QString::fromStdString(s); }
// A null field reads as an empty string, so callers need no test of their own.
std::string afsStd(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }

// One per id: a later record replaces the earlier one in its place.
template <class T>
std::vector<T> afsUniques(std::vector<T> in) {
    std::vector<T> out;
    for (auto& x : in) {
        // A repeated id keeps the position of its first occurrence and the content of its last:
        // A1, B, A2 with A1 and A2 sharing an id gives A2, B. The search is linear for each
        // record, which suits short lists.
        auto it = std::find_if(out.begin(), out.end(), [&](const T& y) { return y.id == x.id; });
        if (it != out.end())
            *it = std::move(x);
        else
            out.push_back(std::move(x));
    }
    return out;
}

// Reads as false when there are no settings, when the module or the key is missing, or when the
// value is not a JSON boolean. The search stops at the first module with the wanted id, so a
// second one would not be consulted.
bool afsModuleFlag(const std::optional<parametres::ParametresModules>& m, const char* module, const char* key) {
    if (!m) return false;
    for (const auto& x : m->modules)
        if (x.id == module) {
            const Json* v = json::find(x.parametresSpecifiques, key);
            return v && v->is_boolean() && v->get<bool>();
        }
    return false;
}

}  // namespace

void ArticleFormScreen::setVarianteFormOpener(VarianteFormOpener opener) { afsVarianteOpener() = std::move(opener); }
void ArticleFormScreen::setCategorieFormOpener(CategorieFormOpener opener) { afsCategorieOpener() = std::move(opener); }

void ArticleFormScreen::waitForTests() {
    // Several rounds are needed because applying one load can start another: the settings result,
    // for instance, starts the load of the accounts. A single wait would return before that second
    // load had been applied.
    for (int i = 0; i < 4; ++i) {
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
    }
}

// An injected database wins over the shared instance. s_.db itself is never filled in, so a null
// there keeps meaning that the screen runs on the shared database.
IsarDatabaseService& ArticleFormScreen::db() const { return s_.db ? *s_.db : IsarDatabaseService::instance(); }

ArticleFormScreen::ArticleFormScreen(std::optional<Article> article, std::optional<std::string> categorieId,
                                     ArticleFormServices services, QWidget* parent)
    : QWidget(parent), article_(std::move(article)), categorieIdParam_(std::move(categorieId)), s_(services) {
    setObjectName("ArticleFormScreen");
    // Read before the defaults are filled in. It decides on the supplier service alone: with an
    // injected database and no supplier service, s_.fournisseurs stays null and startLoads skips
    // that load.
    const bool production = !s_.db;
    if (!s_.users) s_.users = &users::UserService::instance();
    if (!s_.parametres) s_.parametres = &parametres::ParametresService::instance();
    if (!s_.entrepots) s_.entrepots = &stocks::EntrepotService::instance();
    if (!s_.emplacements) s_.emplacements = &stocks::EmplacementService::instance();
    if (!s_.session) s_.session = &EmplacementSessionService::instance();
    if (!s_.prixEntrepot) s_.prixEntrepot = &stocks::ArticleEntrepotService::instance();
    if (!s_.compta) s_.compta = &comptabilite::ComptabiliteService::instance();
    if (!s_.fournisseurs && production) s_.fournisseurs = &fournisseurs::FournisseurService::instance();
    if (!s_.images) s_.images = &ImageSyncService::instance();
    if (!s_.refreshCounter) s_.refreshCounter = &DataRepositoryFeed::instance().refreshCounter();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The widgets have to be built before the rest of the constructor: the signal connections and
    // fillFromArticle use the fields directly, without a null test.
    root->addWidget(buildHeader());
    layoutBody();
    root->addWidget(bodyScroll_);

    // A change announced while the form is hidden is ignored, not kept for later.
    refreshWatch_ = s_.refreshCounter->listen([this](const int&) {
        if (isVisible()) loadCategories();
    });
    termWatch_ = AppTerminologyService::instance().changeCounter().addListener([this](const int&) {
        if (isVisible()) refreshHeader();
    });
    // The same handler serves both signals. It does nothing unless the text holds a line break, so
    // ordinary typing passes through it unchanged and being called twice does no harm.
    connect(codeBarre_, &QLineEdit::textChanged, this, &ArticleFormScreen::onCodeBarreChanged);
    connect(codeBarre_, &QLineEdit::editingFinished, this, &ArticleFormScreen::onCodeBarreChanged);

    // The fields are filled from the article already in hand, so the form has content at once; the
    // loads then replace or complete parts of it as their results arrive.
    fillFromArticle(true);
    loadSettings();
    startLoads();
}

// Child widgets are deleted by the base class destructors, which run once this class's members are
// already destroyed. A slot called at that stage would work on dead members, hence the
// disconnection of every descendant from this screen first.
ArticleFormScreen::~ArticleFormScreen() {
    // Closing the window takes the focus off a field, which finishes its
    // edit: nothing of that may reach this screen as it goes.
    for (QObject* o : findChildren<QObject*>()) QObject::disconnect(o, nullptr, this, nullptr);
}

void ArticleFormScreen::loadSettings() {
    auto* parametres = s_.parametres;
    // The loads here share one shape. The outer function runs on the worker and only reads from
    // services or the database; the function it returns is what touches members and widgets.
    // Pointers and ids are copied before the start so that the worker does not read the form's
    // state. Keep widget access out of the outer part.
    loadSettings_.start([this, parametres] {
        const auto g = parametres->parametresGeneraux();
        const auto m = parametres->parametresModules();
        const bool prixParEntrepot = parametres->isPrixParEntrepotActive();
        // Applied hidden too: the form keeps them for when it shows.
        return std::function<void()>([this, g, m, prixParEntrepot] {
            zonesImpression_ = g ? afsUniques(g->ventes.zonesImpression) : std::vector<parametres::ZoneImpression>{};
            gestionStocks_ = g && g->stocks.gestionStocks;
            gestionEntrepots_ = g && g->stocks.gestionEntrepots;
            prixParEntrepotActif_ = prixParEntrepot;
            gestionPrixEntrepot_ = afsModuleFlag(m, "pos", "gestionPrixEntrepot");
            afficherMarge_ = afsModuleFlag(m, "catalogue", "afficherMarge");
            // Missing settings count as accounting being on, unlike the stock flags above, which
            // fall back to off.
            comptabiliteChargee_ = !g || g->comptabilite.comptabiliteActive;
            // Without settings the rate already held stays in place.
            if (g) tvaParDefaut_ = formatInput(g->ventes.tauxTVA);
            // A new article's VAT the user has not typed yet takes the site's rate.
            if (!article_ && !tva_->isModified()) tva_->setText(afsQs(tvaParDefaut_));
            refreshAll();
            // Started from the result and not from startLoads, because only now is it known
            // whether accounting is on.
            if (comptabiliteChargee_) loadComptesComptables();
        });
    });
}

void ArticleFormScreen::fillFromArticle(bool fromSettings) {
    const Article* a = article_ ? &*article_ : nullptr;
    auto num = [](double v) { return afsQs(formatInput(v)); };
    const std::string tvaDefaut = fromSettings ? tvaParDefaut_ : "20";
    // Signals are held back so that filling the field is not taken for a scan: setText would
    // otherwise run onCodeBarreChanged.
    codeBarre_->blockSignals(true);
    codeBarre_->setText(a && a->codeBarre ? afsQs(*a->codeBarre) : QString());
    codeBarre_->blockSignals(false);
    codeProduit_->setText(a && a->codeProduit ? afsQs(*a->codeProduit) : QString());
    nom_->setText(a ? afsQs(a->nom) : QString());
    description_->setPlainText(a && a->description ? afsQs(*a->description) : QString());
    prixAchat_->setText(a ? num(a->prixAchat) : "0");
    prixVente_->setText(a ? num(a->prixVente) : "0");
    tva_->setText(a ? num(a->tva) : afsQs(tvaDefaut));
    points_->setText(a ? NumberField::textOf(static_cast<double>(a->pointsFidelite), countRule()) : "0");
    stockMin_->setText(a ? num(a->stockMinimum) : "0");
    stockActuel_->setText(a ? num(a->stockActuel) : "0");
    unite_->setText(a ? afsQs(a->unite) : QString("pièce"));

    selectedCategorieId_ = a ? std::optional(a->categorieId) : categorieIdParam_;
    // An article stored with an empty category id takes the category the form was opened with.
    // Without this, the empty string would count as a choice and pass the category check in save.
    if (a && a->categorieId.empty()) selectedCategorieId_ = categorieIdParam_;
    prix_ = a ? a->prix : std::vector<Prix>{};
    actif_ = a ? a->actif : true;
    typeArticle_ = a ? a->typeArticle : TypeArticle::bien;
    hasVariantes_ = a && !a->variantes.empty();
    attribuablePrestataire_ = a && a->attribuablePrestataire;
    image_->setImage(a ? a->image : std::nullopt);
    compteVenteId_ = a ? a->compteVenteId : std::nullopt;
    compteAchatId_ = a ? a->compteAchatId : std::nullopt;
    compteStockId_ = a ? a->compteStockId : std::nullopt;
    variantes_ = a ? a->variantes : std::vector<ArticleVariante>{};
    variantesStocks_.clear();
    estDansZoneImpression_ = a && a->estDansZoneImpression;
    generePass_ = a && a->generePass;
    zoneImpressionId_ = a ? a->zoneImpressionId : std::nullopt;
    periodeActiviteDebut_ = a ? a->periodeActiviteDebut : std::nullopt;
    periodeActiviteFin_ = a ? a->periodeActiviteFin : std::nullopt;
    // The group prices are not part of the article record: both lists stay empty until
    // loadGroupesPrix has read them for this article.
    articleGroupesPrix_.clear();
    groupesPrixOuverts_.clear();
    // Reset, not set to an empty list: this tells "the stored variants have not been read yet"
    // apart from "they were read and there are none". loadArticleVariantes gives it its value.
    variantesOuvertes_.reset();
    // A fresh session is allocated instead of emptying the old one. States returned by etat share
    // this pointer, so a save already under way keeps the session of the article it was started
    // for.
    patchSession_ = std::make_shared<RecordPatchSession>();
    prixEntrepots_.clear();
    // The entries hold plain pointers, so clearing the vector would not free the fields. Deleting
    // a widget also takes it out of its parent, so nothing is left behind in the layout. The price
    // entries below follow the same rule.
    for (auto& e : autresEmplacements_) delete e.quantite;
    autresEmplacements_.clear();
    for (auto& p : pricingEntries_) {
        delete p.prixAchat;
        delete p.prixVente;
        delete p.tva;
    }
    pricingEntries_.clear();
    // The identity kept from an earlier save attempt belongs to the previous article; carrying it
    // over would make the next save write to that one.
    identite_.reset();
    refreshAll();
}

// Two articles are compared by id alone, and no article counts as an empty id. Passing a newer
// copy of the article already shown therefore changes nothing and keeps what the user has typed,
// and so does going from one new article to another.
void ArticleFormScreen::setArticle(std::optional<Article> article, std::optional<std::string> categorieId) {
    const std::string avant = article_ ? article_->id : "";
    const std::string apres = article ? article->id : "";
    if (avant == apres) return;
    // The whole state is read again: a save must never write the previous
    // article's picture, group prices or locations onto this one.
    article_ = std::move(article);
    categorieIdParam_ = std::move(categorieId);
    fillFromArticle(false);
    startLoads();
}

// Relies on article_ being set already: isEdit and the ids captured by the loads come from it. The
// loads are independent of each other, and those that depend on the article compare its id again
// before they write to the form.
void ArticleFormScreen::startLoads() {
    loadCategories();
    loadGroupesPrix(true);
    loadArticleVariantes();
    loadEmplacements();
    if (isEdit() && s_.fournisseurs) {
        auto* f = s_.fournisseurs;
        // The suppliers are only written to the log; the function returned for the form does
        // nothing. The loader is a temporary, as no later call needs to refer to this load.
        ventes::LatestLoad(this).start([f] {
            const auto liste = f->getFournisseursActifs();
            std::string noms;
            for (const auto& x : liste) noms += (noms.empty() ? "" : ", ") + x.nom;
            std::cout << "Fournisseurs actifs chargés: [" << noms << "]" << std::endl;
            return std::function<void()>([] {});
        });
    }
}

// --- loads ----------------------------------------------------------------------------------

void ArticleFormScreen::loadCategories() {
    // The database is resolved before the worker starts, so the worker does not go through s_.
    auto& database = db();
    loadCategories_.start([this, &database] {
        auto liste = afsUniques(database.getCategories());
        return std::function<void()>([this, liste = std::move(liste)]() mutable {
            // A result that arrives while the form is hidden is dropped: the previous list and the
            // selection stay.
            if (!isVisible()) return;
            categories_ = std::move(liste);
            // A selected category that the list no longer holds is dropped. The selection is then
            // empty, and save asks for a category instead of writing an id that leads nowhere.
            if (selectedCategorieId_ &&
                std::none_of(categories_.begin(), categories_.end(),
                             [&](const Categorie& c) { return c.id == *selectedCategorieId_; }))
                selectedCategorieId_.reset();
            refreshCategories();
        });
    });
}

// With avecPrixArticle false, or for a new article, only the groups and payers are read, and the
// prices being edited in the form are left alone. createNewGroupe depends on this to keep unsaved
// price changes.
void ArticleFormScreen::loadGroupesPrix(bool avecPrixArticle) {
    auto& database = db();
    const std::optional<std::string> articleId =
        isEdit() && avecPrixArticle ? std::optional(article_->id) : std::nullopt;
    loadGroupes_.start([this, &database, articleId] {
        std::vector<clients::Groupe> groupes;
        for (auto& g : database.getGroupes())
            if (g.actif) groupes.push_back(std::move(g));
        // Inactive groups are filtered out before duplicates are merged, so an inactive record
        // cannot replace an active one with the same id.
        groupes = afsUniques(std::move(groupes));
        const DateTime t = MongoSyncService::now();
        std::vector<clients::Groupe> tiers;
        for (const auto& c : database.getClients()) {
            if (!c.estTiersPayant) continue;
            // A paying client is presented as a group under the client's own id, so the form can
            // give it a price in the same way as a real group. These groups are built in memory at
            // each load and are not written to the database here.
            clients::Groupe g;
            g.id = c.id;
            g.nom = c.nom;
            g.description = "Tiers payant";
            g.couleur = "#00A09D";
            g.iconeNom = "handshake";
            g.createdAt = t;
            g.updatedAt = t;
            tiers.push_back(std::move(g));
        }
        std::optional<std::vector<ArticleGroupePrix>> prix;
        if (articleId) {
            std::vector<ArticleGroupePrix> par;
            for (auto& p : database.getArticleGroupesPrixByArticle(*articleId)) {
                // One price is kept for each group, the later row winning: (g1, 10), (g2, 8), (g1,
                // 12) gives g1 at 12 and g2 at 8. The key is the group and not the row's id, which
                // is why afsUniques does not fit here.
                auto it = std::find_if(par.begin(), par.end(),
                                       [&](const ArticleGroupePrix& x) { return x.groupePrixId == p.groupePrixId; });
                if (it != par.end())
                    *it = std::move(p);
                else
                    par.push_back(std::move(p));
            }
            prix = std::move(par);
        }
        const std::string pour = articleId.value_or("");
        return std::function<void()>([this, groupes, tiers, prix, pour] {
            // Prices read for another article are refused. A load without prices has no such
            // condition, since groups and payers do not depend on the article.
            if (!isVisible() || (prix && (!article_ || article_->id != pour))) return;
            groupes_ = groupes;
            groupesTiersPayant_ = tiers;
            // Two copies with different roles: articleGroupesPrix_ follows the user's edits, while
            // groupesPrixOuverts_ keeps the prices as they were read. etat hands both to the save.
            if (prix) articleGroupesPrix_ = groupesPrixOuverts_ = *prix;
            refreshGroupes();
        });
    });
}

void ArticleFormScreen::loadArticleVariantes() {
    // A new article has nothing stored to read; its variants exist in the form alone until it is
    // saved.
    if (!isEdit()) return;
    auto& database = db();
    const std::string id = article_->id;
    loadVariantes_.start([this, &database, id] {
        auto liste = database.getArticleVariantesByArticle(id);
        std::map<std::string, std::vector<stocks::StockEmplacement>> stocks;
        for (const auto& v : liste) {
            // A variant whose stock is tied to the product has no stock rows of its own to look
            // up.
            if (v.stockLieAuProduit) continue;
            auto rows = database.getStocksEmplacementByVariante(v.id);
            // Stock may also be filed with the variant's id in the article field, so that lookup
            // is tried when the first one finds nothing. reloadVarianteStocks uses the same order,
            // and the two should stay alike.
            if (rows.empty()) rows = database.getStocksEmplacementByArticle(v.id);
            if (!rows.empty()) stocks[v.id] = std::move(rows);
        }
        return std::function<void()>([this, id, liste, stocks] {
            if (!isVisible() || !article_ || article_->id != id) return;
            variantes_ = liste;
            // The list as read, kept beside variantes_, which the handlers change. Through it the
            // save receives both the opening state and the current one.
            variantesOuvertes_ = liste;
            variantesStocks_ = stocks;
            refreshVariantes();
            refreshOptions();
        });
    });
}

void ArticleFormScreen::reloadVarianteStocks(const std::string& id) {
    auto& database = db();
    loadVarianteStocks_.start([this, &database, id] {
        auto rows = database.getStocksEmplacementByVariante(id);
        if (rows.empty()) rows = database.getStocksEmplacementByArticle(id);
        return std::function<void()>([this, id, rows = std::move(rows)]() mutable {
            // A variant without rows has no entry in the map, as in loadArticleVariantes, so an
            // absent key means that no separate stock was found.
            if (rows.empty())
                variantesStocks_.erase(id);
            else
                variantesStocks_[id] = std::move(rows);
            refreshVariantes();
        });
    });
}

void ArticleFormScreen::loadEmplacements() {
    auto& database = db();
    auto* ents = s_.entrepots;
    auto* emps = s_.emplacements;
    auto* prixE = s_.prixEntrepot;
    // The session's location is read here, before the worker starts, so the whole load works with
    // one value even if the user changes location meanwhile.
    const auto travail = s_.session->emplacementActif();
    const std::optional<std::string> articleId = isEdit() ? std::optional(article_->id) : std::nullopt;
    loadEmplacements_.start([=, this, &database] {
        // The services are initialised on the worker, before the first read from them.
        ents->initialize();
        emps->initialize();
        prixE->initialize();
        struct Resultat {
            std::vector<stocks::Entrepot> entrepots;
            std::map<std::string, std::vector<stocks::Emplacement>> parEntrepot;
            std::optional<std::string> emplacementId, entrepotId, entrepotNom;
            std::optional<double> quantite;
            std::vector<stocks::StockEmplacement> autres;
            // Runs parallel to autres: index i in both describes the same stock row. The two are
            // filled together below and must stay the same length, since the result reads them
            // with one index.
            std::vector<std::optional<std::string>> autresEntrepots;
            std::vector<stocks::ArticleEntrepot> prix;
        } r;
        r.entrepots = afsUniques(ents->entrepotsActifs());
        for (const auto& w : r.entrepots) {
            std::vector<stocks::Emplacement> actifs;
            for (auto& e : emps->getEmplacementsByEntrepot(w.id))
                if (e.actif) actifs.push_back(std::move(e));
            r.parEntrepot[w.id] = afsUniques(std::move(actifs));
        }
        if (travail) {
            r.emplacementId = travail->id;
            r.entrepotId = travail->entrepotId;
            // The session may hold a location without its warehouse. The warehouse is then looked
            // up through the location, and stays unknown if that is not found.
            if (r.entrepotId->empty()) {
                const auto e = emps->getEmplacementById(travail->id);
                r.entrepotId = e ? std::optional(e->entrepotId) : std::nullopt;
            }
            if (r.entrepotId && !r.entrepots.empty()) {
                // The first active warehouse's name is a fallback that the loop replaces when it
                // finds the right id. With no active warehouse at all, the name stays empty.
                r.entrepotNom = r.entrepots.front().nom;
                for (const auto& w : r.entrepots)
                    if (w.id == *r.entrepotId) r.entrepotNom = w.nom;
            }
        }
        if (articleId) {
            if (r.emplacementId)
                if (const auto row = database.getStockEmplacementByArticleAndEmplacement(*articleId, *r.emplacementId))
                    r.quantite = row->quantite;
            for (auto& row : database.getStocksEmplacementByArticle(*articleId)) {
                // The working location's quantity goes to the main stock field, so its row is left
                // out here; otherwise the same stock would appear twice in the form.
                if (r.emplacementId && row.emplacementId == *r.emplacementId) continue;
                const auto e = emps->getEmplacementById(row.emplacementId);
                // A row whose location cannot be found is kept with no warehouse, so its quantity
                // still shows in the form.
                r.autresEntrepots.push_back(e ? std::optional(e->entrepotId) : std::nullopt);
                r.autres.push_back(std::move(row));
            }
            r.prix = prixE->getPrixArticle(*articleId);
        }
        const std::string pour = articleId.value_or("");
        return std::function<void()>([this, r = std::move(r), pour] {
            // A new article is represented by an empty id on both sides, so its result is accepted
            // as long as the form still shows a new article.
            if (!isVisible() || (article_ ? article_->id : std::string()) != pour) return;
            entrepots_ = r.entrepots;
            emplacementsParEntrepot_ = r.parEntrepot;
            emplacementTravailId_ = r.emplacementId;
            entrepotTravailId_ = r.entrepotId;
            entrepotTravailNom_ = r.entrepotNom;
            prixEntrepots_ = r.prix;
            // With prices per warehouse switched on, the working warehouse's own prices replace
            // the article's general ones in the main fields. Without a row for that warehouse, the
            // general prices stay.
            if (prixParEntrepotActif_ && entrepotTravailId_)
                for (const auto& p : prixEntrepots_)
                    if (p.entrepotId == *entrepotTravailId_) {
                        prixAchat_->setText(afsQs(formatInput(p.prixAchat)));
                        prixVente_->setText(afsQs(formatInput(p.prixVente)));
                        tva_->setText(afsQs(formatInput(p.tva)));
                        break;
                    }
            if (r.quantite) stockActuel_->setText(afsQs(formatInput(*r.quantite)));
            // The fields of the previous rows are freed before new ones are created; clearing the
            // vector alone would leave them in memory.
            for (auto& e : autresEmplacements_) delete e.quantite;
            autresEmplacements_.clear();
            for (std::size_t i = 0; i < r.autres.size(); ++i) {
                // Created without a parent: until a refresh places the field in the layout, the
                // entry's pointer is the only handle on it.
                auto* q = new QLineEdit(afsQs(formatInput(r.autres[i].quantite)));
                autresEmplacements_.push_back({r.autresEntrepots[i], r.autres[i].emplacementId, q});
            }
            for (auto& p : pricingEntries_) {
                delete p.prixAchat;
                delete p.prixVente;
                delete p.tva;
            }
            pricingEntries_.clear();
            for (const auto& p : prixEntrepots_) {
                // The working warehouse gets no row among the other prices.
                if (entrepotTravailId_ && p.entrepotId == *entrepotTravailId_) continue;
                pricingEntries_.push_back({p.entrepotId, new QLineEdit(afsQs(formatInput(p.prixAchat))),
                                           new QLineEdit(afsQs(formatInput(p.prixVente))),
                                           new QLineEdit(afsQs(formatInput(p.tva)))});
            }
            // The main location is kept while it is still a leaf of the working warehouse;
            // otherwise the first leaf is taken. If there is no working warehouse, or it has no
            // leaves, the value does not change.
            const auto feuilles = leafEmplacements(entrepotTravailId_);
            if (!feuilles.empty() &&
                std::none_of(feuilles.begin(), feuilles.end(), [&](const stocks::Emplacement& e) {
                    return emplacementPrincipalId_ && e.id == *emplacementPrincipalId_;
                }))
                emplacementPrincipalId_ = feuilles.front().id;
            refreshAll();
        });
    });
}

void ArticleFormScreen::loadComptesComptables() {
    auto* compta = s_.compta;
    loadComptes_.start([this, compta] {
        std::vector<comptabilite::Compte> vente, achat, stock;
        try {
            for (const auto& c : compta->getComptesActifs()) {
                // Accounts of another type than detail are left out. The rest are sorted by class:
                // 7 for sales, 6 for purchases and 3 for stock; other classes are ignored.
                if (c.type != comptabilite::TypeCompte::detail) continue;
                if (c.classe == comptabilite::ClasseCompte::classe7_produits) vente.push_back(c);
                if (c.classe == comptabilite::ClasseCompte::classe6_charges) achat.push_back(c);
                if (c.classe == comptabilite::ClasseCompte::classe3_stocks) stock.push_back(c);
            }
        } catch (const std::exception&) {
            // The failure is absorbed here, on the worker, so the accounts being unavailable
            // neither shows an error nor stops the user from editing the article.
            return std::function<void()>([] {});  // the lists stay as they were
        }
        return std::function<void()>([this, vente, achat, stock] {
            if (!isVisible()) return;
            comptesVente_ = vente;
            comptesAchat_ = achat;
            comptesStock_ = stock;
            refreshComptes();
        });
    });
}

// Gives an empty list both for no warehouse and for one that loadEmplacements did not find active,
// so callers have a single case to handle.
std::vector<stocks::Emplacement> ArticleFormScreen::leafEmplacements(const std::optional<std::string>& entrepotId) const {
    if (!entrepotId) return {};
    const auto it = emplacementsParEntrepot_.find(*entrepotId);
    if (it == emplacementsParEntrepot_.end()) return {};
    std::string noms;
    for (const auto& e : it->second) noms += (noms.empty() ? "" : ", ") + e.nom;
    std::cout << "Emplacements pour entrepôt " << *entrepotId << " : [" << noms << "]" << std::endl;
    return emplacementsFeuilles(it->second);
}

// --- readings --------------------------------------------------------------------------------

double ArticleFormScreen::marge() const {
    const double vente = ArticleFormState::nombre(afsStd(prixVente_), 0);
    const double tva = ArticleFormState::nombre(afsStd(tva_), 0);
    const double achat = ArticleFormState::nombre(afsStd(prixAchat_), 0);
    // The sale price includes VAT and the purchase price does not, so the tax is taken out first:
    // 120 at 20 % is 100 before tax, and with a purchase price of 80 the margin is 20.
    return vente / (1 + tva / 100) - achat;
}

double ArticleFormScreen::margePercent() const {
    const double achat = ArticleFormState::nombre(afsStd(prixAchat_), 0);
    // The margin is measured against the purchase price: 20 on 80 gives 25. A purchase price of
    // zero gives 0 instead of a division by zero.
    return achat == 0 ? 0 : marge() / achat * 100;
}

// Copies the form into a plain value that no longer depends on the widgets, which lets save hand
// it to the worker. The number fields are passed as typed text, not parsed here. patchSession is
// the exception to the copying: it is a shared pointer, so every state of this article refers to
// the same session.
ArticleFormState ArticleFormScreen::etat() const {
    ArticleFormState s;
    s.article = article_;
    s.codeBarre = afsStd(codeBarre_);
    s.codeProduit = afsStd(codeProduit_);
    s.nom = afsStd(nom_);
    s.description = description_->toPlainText().toStdString();
    s.prixAchat = afsStd(prixAchat_);
    s.prixVente = afsStd(prixVente_);
    s.tva = afsStd(tva_);
    s.pointsFidelite = afsStd(points_);
    s.stockMinimum = afsStd(stockMin_);
    s.stockActuel = afsStd(stockActuel_);
    s.unite = afsStd(unite_);
    s.categorieId = selectedCategorieId_;
    s.actif = actif_;
    s.typeArticle = typeArticle_;
    s.attribuablePrestataire = attribuablePrestataire_;
    s.hasVariantes = hasVariantes_;
    s.variantes = variantes_;
    s.prix = prix_;
    s.groupesPrix = articleGroupesPrix_;
    s.imagePath = image_->image();
    s.imageChanged = image_->changed();
    s.compteVenteId = compteVenteId_;
    s.compteAchatId = compteAchatId_;
    s.compteStockId = compteStockId_;
    s.estDansZoneImpression = estDansZoneImpression_;
    s.zoneImpressionId = zoneImpressionId_;
    s.generePass = generePass_;
    s.periodeActiviteDebut = periodeActiviteDebut_;
    s.periodeActiviteFin = periodeActiviteFin_;
    s.prixParEntrepotActif = prixParEntrepotActif_;
    s.emplacementTravailId = emplacementTravailId_;
    s.entrepotTravailId = entrepotTravailId_;
    s.emplacementPrincipalId = emplacementPrincipalId_;
    for (const auto& e : autresEmplacements_) s.autresEmplacements.push_back({e.entrepotId, e.emplacementId, afsStd(e.quantite)});
    for (const auto& p : pricingEntries_)
        s.autresPrix.push_back({p.entrepotId, afsStd(p.prixAchat), afsStd(p.prixVente), afsStd(p.tva)});
    s.prixEntrepots = prixEntrepots_;
    s.variantesOuvertes = variantesOuvertes_;
    s.groupesPrixOuverts = groupesPrixOuverts_;
    s.patchSession = patchSession_;
    return s;
}

// --- handlers -------------------------------------------------------------------------------

void ArticleFormScreen::selectCategorie(const std::string& idOrCreate) {
    // This value stands for the list entry that creates a category. It is handled before the
    // assignment so that it can never be stored as a category id.
    if (idOrCreate == "__create_categorie__") {
        openCreateCategorieModal();
        return;
    }
    selectedCategorieId_ = idOrCreate;
    categorieError_->hide();
    refreshCategories();
}

void ArticleFormScreen::openCreateCategorieModal() {
    // The ids known before the dialog are the only means of recognising the new category, as the
    // opener answers just yes or no.
    std::set<std::string> avant;
    for (const auto& c : categories_) avant.insert(c.id);
    const auto ancienne = selectedCategorieId_;
    // An opener that was not set counts as nothing created.
    const bool cree = afsCategorieOpener() && afsCategorieOpener()(this);
    if (!cree) {
        refreshCategories();  // the list shows the previous choice again
        return;
    }
    // Read again on the worker: the new category is selected once it is read.
    auto& database = db();
    loadCategories_.start([this, &database, avant, ancienne] {
        auto liste = afsUniques(database.getCategories());
        return std::function<void()>([this, liste = std::move(liste), avant, ancienne]() mutable {
            categories_ = std::move(liste);
            // The previous choice comes back first, then the first category whose id was not known
            // before replaces it. With {A, B} known and A, B, C read, C is selected; if no new id
            // turns up, the previous choice remains.
            selectedCategorieId_ = ancienne;
            for (const auto& c : categories_)
                if (!avant.contains(c.id)) {
                    selectedCategorieId_ = c.id;
                    break;
                }
            refreshCategories();
        });
    });
}

void ArticleFormScreen::onCodeBarreChanged() {
    const QString t = codeBarre_->text();
    // The line break is what tells a finished scan from typing. For example, "123" followed by a
    // line break becomes "123", with the cursor at the end and a message shown.
    if (!t.contains('\n') && !t.contains('\r')) return;
    QString code = t;
    code.remove('\n').remove('\r');
    code = code.trimmed();
    if (code.isEmpty()) return;
    // Without this, writing the cleaned code would call this same handler again.
    codeBarre_->blockSignals(true);
    codeBarre_->setText(code);
    codeBarre_->setCursorPosition(code.size());
    codeBarre_->blockSignals(false);
    if (isVisible())
        showMessage(this, "Code-barres scanné\n" + code, MessageKind::success, std::chrono::milliseconds(2000));
}

bool ArticleFormScreen::eventFilter(QObject* watched, QEvent* event) {
    // A scanner ends its code with Enter, which a line edit never puts in its
    // text: it counts as the line break that ends the scan.
    if (watched == codeBarre_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Changing the text emits textChanged, and onCodeBarreChanged then strips the break
            // and reports the scan. Returning true keeps the key from the field itself, so Enter
            // is handled once.
            codeBarre_->setText(codeBarre_->text() + "\n");
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ArticleFormScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Phone and tablet widths put the side panel under the main column.
    const bool etroit = isMobileOrTablet(this);
    // The direction is set again at each resize, so the panel moves back beside the main column
    // when the window widens.
    body_->setDirection(etroit ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const int marge = etroit ? 12 : 24;
    body_->setContentsMargins(marge, marge, marge, marge);
    // Queued, so the refreshes run after this resize event has been handled and not in the middle
    // of it. The screen is the context object: if it is destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(this, [this] {
        refreshPricing();
        refreshHeader();
    }, Qt::QueuedConnection);
}

void ArticleFormScreen::setHasVariantes(bool on) {
    if (on) {
        hasVariantes_ = true;
        // Once the article has variants its own prices are no longer checked by save, and they are
        // set to zero here. Unticking the option later does not bring the old figures back.
        prixAchat_->setText("0");
        prixVente_->setText("0");
    } else if (!variantes_.empty()) {
        QMessageBox box(QMessageBox::Warning, "Supprimer les variantes ?",
                        QString("Vous avez %1 variante(s) configurée(s). Décocher cette option supprimera toutes les "
                                "variantes.")
                            .arg(variantes_.size()),
                        QMessageBox::NoButton, this);
        box.setObjectName("supprimerVariantesDialog");
        box.addButton("Annuler", QMessageBox::RejectRole);
        auto* suppr = box.addButton("Supprimer", QMessageBox::DestructiveRole);
        box.exec();
        // Only the delete button removes the variants. Cancelling or closing the box keeps them,
        // and the refreshAll at the end runs in that case too, so the form is redrawn from the
        // unchanged state.
        if (box.clickedButton() == suppr) {
            hasVariantes_ = false;
            variantes_.clear();
        }
    } else {
        hasVariantes_ = false;
    }
    refreshAll();
}

void ArticleFormScreen::setTypeArticle(TypeArticle t) {
    typeArticle_ = t;
    // Goods cannot be assigned to a provider, so the flag falls with the type. Switching back to
    // another type leaves it off.
    if (t == TypeArticle::bien) attribuablePrestataire_ = false;
    refreshAll();
}

// The group is taken by value on purpose: the dialog runs its own event loop, during which a load
// may replace groupes_, and a reference into that list would then dangle.
void ArticleFormScreen::editGroupePrix(clients::Groupe g) {
    auto existant = std::find_if(articleGroupesPrix_.begin(), articleGroupesPrix_.end(),
                                 [&](const ArticleGroupePrix& p) { return p.groupePrixId == g.id; });
    std::optional<Prix> enCours;
    if (existant != articleGroupesPrix_.end()) {
        Prix p{.libelle = g.nom, .prix = existant->prixVente, .groupeId = g.id};
        if (article_)
            for (const auto& x : article_->prix)
                if (x.groupeId == g.id) {
                    p.dateDebut = x.dateDebut;
                    p.dateFin = x.dateFin;
                    p.actif = x.actif;
                    break;
                }
        enCours = p;
    }
    PrixFormDialog d(enCours, g, &db(), this);
    if (d.exec() != QDialog::Accepted || !d.answer()) return;
    const Prix r = *d.answer();
    // Searched a second time because a load applied while the dialog was open may have replaced
    // the vector, which would leave the first iterator invalid.
    existant = std::find_if(articleGroupesPrix_.begin(), articleGroupesPrix_.end(),
                            [&](const ArticleGroupePrix& p) { return p.groupePrixId == g.id; });
    // An existing price keeps its id and creation date, so it remains the same record; only a
    // first price for the group gets a new id. The article id is empty while the article has never
    // been saved.
    ArticleGroupePrix agp{.id = existant != articleGroupesPrix_.end() ? existant->id : IsarDatabaseService::generateId("agp"),
                          .articleId = article_ ? article_->id : "",
                          .groupePrixId = g.id,
                          .groupePrixNom = g.nom,
                          .prixVente = r.prix,
                          .createdAt = existant != articleGroupesPrix_.end() ? existant->createdAt : DateTime::now(),
                          .updatedAt = MongoSyncService::now()};
    if (existant != articleGroupesPrix_.end())
        *existant = agp;
    else
        articleGroupesPrix_.push_back(agp);
    // The same answer goes into two lists: the group price above, and the entry in prix_ that also
    // carries dates and the active flag. Both are keyed by the group and must change together, as
    // removeGroupePrix does too.
    auto dated = std::find_if(prix_.begin(), prix_.end(), [&](const Prix& p) { return p.groupeId == g.id; });
    if (dated != prix_.end())
        *dated = r;
    else
        prix_.push_back(r);
    refreshGroupes();
}

void ArticleFormScreen::removeGroupePrix(const std::string& groupeId) {
    std::erase_if(articleGroupesPrix_, [&](const ArticleGroupePrix& p) { return p.groupePrixId == groupeId; });
    std::erase_if(prix_, [&](const Prix& p) { return p.groupeId == groupeId; });
    refreshGroupes();
}

void ArticleFormScreen::createNewGroupe() {
    QDialog d(this);
    d.setObjectName("nouveauGroupeDialog");
    d.setWindowTitle("Créer un nouveau groupe client");
    auto* v = new QVBoxLayout(&d);
    auto* t = new QLabel("Créer un nouveau groupe client");
    t->setStyleSheet("font-size: 16px; font-weight: bold;");
    v->addWidget(t);
    auto* nom = new QLineEdit;
    nom->setObjectName("groupeNomField");
    nom->setPlaceholderText("Ex: VIP, Grossistes, Détaillants...");
    auto* desc = new QPlainTextEdit;
    desc->setObjectName("groupeDescriptionField");
    desc->setPlaceholderText("Description du groupe...");
    desc->setFixedHeight(56);
    auto* remise = new NumberField(0.0, NumberField::percent());
    remise->setObjectName("groupeRemiseField");
    v->addWidget(new QLabel("Nom du groupe"));
    v->addWidget(nom);
    v->addWidget(new QLabel("Description (optionnel)"));
    v->addWidget(desc);
    v->addWidget(new QLabel("Remise par défaut (%)"));
    v->addWidget(remise);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton("Annuler");
    auto* creer = new QPushButton("Créer");
    creer->setObjectName("creerGroupeButton");
    h->addWidget(annuler);
    h->addWidget(creer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    // Capturing by reference is possible because the dialog is run by exec inside this function,
    // so the locals outlive every click.
    connect(creer, &QPushButton::clicked, &d, [&] {
        if (nom->text().isEmpty()) {
            showMessage(&d, "Le nom est obligatoire", MessageKind::failure);
            return;
        }
        d.accept();
    });
    // exec blocks here until the dialog closes; the fields can still be read afterwards because
    // the dialog is a local that lives to the end of the function.
    nom->setFocus();
    if (d.exec() != QDialog::Accepted) return;
    // Covers the preparation on this side, such as the missing user. Errors raised on the worker
    // do not pass through here; they reach the second callback given to start.
    try {
        const auto& user = s_.users->currentUser();
        if (!user) throw std::runtime_error("Utilisateur non connecté");
        clients::Groupe g;
        // The id is generated once, before the worker starts, and travels inside g, so repeating
        // the write concerns the same group.
        g.id = IsarDatabaseService::generateId("grp");
        g.nom = nom->text().trimmed().toStdString();
        g.description = desc->toPlainText().trimmed().toStdString();
        g.createdAt = DateTime::now();
        g.updatedAt = MongoSyncService::now();
        g.createdBy = user->id;
        g.createdByName = user->fullName();
        g.remiseDefaut = ArticleFormState::nombre(remise->text().toStdString(), 0);
        IsarDatabaseService* database = &db();
        // The write may end after the form has been closed, so both callbacks test this guarded
        // pointer, which Qt sets to null on destruction, before they use the screen.
        QPointer<ArticleFormScreen> self(this);
        saveGroupe_.start(
            [database, g, self]() -> std::function<void()> {
                // A new record through the keyed road: a retry after a lost answer makes no second group.
                appliquerModifications(*database, {RecordPatch::creation(patch_collections::kGroupes, g.id, g.toJson())});
                return [self] {
                    if (!self) return;
                    showMessage(self, "✓ Groupe créé avec succès", MessageKind::success);
                    // Groups and payers only: the prices set or removed in the form stay.
                    self->loadGroupesPrix(false);
                };
            },
            [self](const QString& erreur) {
                if (self) showError(self, erreur);
            });
    } catch (const std::exception& e) {
        showError(this, e);
    }
}

void ArticleFormScreen::showVarianteSelectorDialog() {
    // Taking the focus away ends the edit in progress, so the dialog starts from finished field
    // values.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    // The shared definitions are read on the worker; the dialog opens with them.
    auto& database = db();
    loadDefinitions_.start([this, &database] {
        auto toutes = database.getVariantes();
        return std::function<void()>([this, toutes = std::move(toutes)]() mutable {
            if (isVisible()) openVarianteSelector(std::move(toutes));
        });
    });
}

void ArticleFormScreen::openVarianteSelector(std::vector<Variante> toutes) {
    std::vector<Variante> libres;
    for (auto& def : toutes)
        if (std::none_of(variantes_.begin(), variantes_.end(),
                         [&](const ArticleVariante& v) { return v.varianteId == def.id; }))
            libres.push_back(std::move(def));
    const double achat = ArticleFormState::nombre(afsStd(prixAchat_), 0);
    const double vente = ArticleFormState::nombre(afsStd(prixVente_), 0);
    const double tva = ArticleFormState::nombre(afsStd(tva_), 20);

    QDialog d(this);
    d.setObjectName("varianteSelectorDialog");
    d.setWindowTitle("Ajouter une variante");
    auto* v = new QVBoxLayout(&d);
    auto* titre = new QLabel("Ajouter une variante");
    titre->setStyleSheet("font-size: 16px; font-weight: bold;");
    v->addWidget(titre);
    // Carries the dialog's outcome: empty after a cancel or a plain close, "use_" followed by an
    // id for an existing definition, "create_new" for the creation button.
    std::string reponse;
    if (!libres.empty()) {
        v->addWidget(new QLabel("Variantes existantes"));
        for (const auto& def : libres) {
            QString texte = afsQs(def.nom);
            if (def.description && !def.description->empty()) texte += "\n" + afsQs(*def.description);
            auto* b = new QPushButton(texte);
            b->setObjectName(afsQs("use_" + def.id));
            b->setStyleSheet("text-align: left; padding: 6px;");
            connect(b, &QPushButton::clicked, &d, [&d, &reponse, id = def.id] {
                reponse = "use_" + id;
                d.accept();
            });
            v->addWidget(b);
        }
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        v->addWidget(line);
    }
    v->addWidget(new QLabel("Créer une nouvelle variante"));
    auto* aide = new QLabel("Si aucune variante existante ne correspond, créez une nouvelle.");
    aide->setStyleSheet("color: #8A8A8A;");
    v->addWidget(aide);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    auto* creer = new QPushButton("Créer");
    creer->setObjectName("creerButton");
    h->addWidget(annuler);
    h->addWidget(creer);
    v->addLayout(h);
    connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
    connect(creer, &QPushButton::clicked, &d, [&] {
        reponse = "create_new";
        d.accept();
    });
    d.exec();
    if (reponse.empty()) return;
    if (reponse.rfind("use_", 0) == 0) {
        // Skips the four characters of "use_". The prefix also keeps ids apart from "create_new",
        // whatever an id may contain.
        const std::string id = reponse.substr(4);
        const auto def = std::find_if(libres.begin(), libres.end(), [&](const Variante& x) { return x.id == id; });
        if (def == libres.end()) return;
        // The row copies the name, barcode and image from the definition. It gets its own id,
        // distinct from the definition's, and its article id is empty for an article not yet
        // saved. It exists only in the form until save.
        ArticleVariante av{.id = IsarDatabaseService::generateId("artvar"),
                           .articleId = article_ ? article_->id : "",
                           .varianteId = def->id,
                           .varianteNom = def->nom,
                           .codeBarre = def->codeBarre,
                           .image = def->image,
                           .createdAt = DateTime::now(),
                           .updatedAt = MongoSyncService::now()};
        variantes_.push_back(av);
        reloadVarianteStocks(av.id);
        refreshVariantes();
        return;
    }
    if (!afsVarianteOpener()) return;
    // A price or rate that is not above zero is passed as absent, not as 0: a sale price of 12
    // reaches the variant form as 12, and an empty purchase price as no value.
    VarianteFormRequest req{.article = article_,
                            .prixAchat = achat > 0 ? std::optional(achat) : std::nullopt,
                            .prixVente = vente > 0 ? std::optional(vente) : std::nullopt,
                            .tva = tva > 0 ? std::optional(tva) : std::nullopt,
                            .typeArticle = typeArticle_};
    const auto r = afsVarianteOpener()(this, req);
    if (!r) return;
    // The variant form can answer with a definition the article already uses; the row is then
    // dropped, so each definition appears at most once among the added rows.
    if (std::any_of(variantes_.begin(), variantes_.end(),
                    [&](const ArticleVariante& x) { return x.varianteId == r->varianteId; }))
        return;
    variantes_.push_back(*r);
    if (!r->stockLieAuProduit) reloadVarianteStocks(r->id);
    refreshVariantes();
}

void ArticleFormScreen::editVariantePrice(int index) {
    if (index < 0 || index >= static_cast<int>(variantes_.size())) return;
    auto& database = db();
    // A copy, because the list may change while the worker reads. Its id lets the result check
    // that the index still points at the same row.
    const ArticleVariante ligne = variantes_[index];
    loadDefinitions_.start([this, &database, index, ligne] {
        auto def = database.getVarianteById(ligne.varianteId);
        return std::function<void()>([this, index, ligne, def = std::move(def)] {
            // The row may have moved or gone while the definition was read.
            if (!isVisible() || index >= static_cast<int>(variantes_.size()) || variantes_[index].id != ligne.id) return;
            openVariantePrice(index, def);
        });
    });
}

void ArticleFormScreen::openVariantePrice(int index, const std::optional<Variante>& def) {
    // The row refers to a definition that is no longer in the database, so there is nothing to
    // edit and the user is told.
    if (!def) {
        showError(this, QString("Variante non trouvée"));
        return;
    }
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    if (!afsVarianteOpener()) return;
    const double achat = ArticleFormState::nombre(afsStd(prixAchat_), 0);
    const double vente = ArticleFormState::nombre(afsStd(prixVente_), 0);
    const double tva = ArticleFormState::nombre(afsStd(tva_), 20);
    VarianteFormRequest req{.variante = def,
                            .articleVariante = variantes_[index],
                            .article = article_,
                            .prixAchat = achat > 0 ? std::optional(achat) : std::nullopt,
                            .prixVente = vente > 0 ? std::optional(vente) : std::nullopt,
                            .tva = tva > 0 ? std::optional(tva) : std::nullopt,
                            .typeArticle = typeArticle_};
    const auto r = afsVarianteOpener()(this, req);
    // The index is checked again because the variant form runs between the check in
    // editVariantePrice and this write, and the list may have become shorter meanwhile.
    if (!r || index >= static_cast<int>(variantes_.size())) return;
    variantes_[index] = *r;
    // A stock tied to the product needs no separate read; otherwise the rows are fetched again,
    // since the edit may have changed them.
    if (!r->stockLieAuProduit) reloadVarianteStocks(r->id);
    refreshVariantes();
}

void ArticleFormScreen::removeVariante(int index) {
    // An index outside the list is ignored. The removal concerns the form's list only; what is
    // stored does not change before save.
    if (index < 0 || index >= static_cast<int>(variantes_.size())) return;
    variantes_.erase(variantes_.begin() + index);
    refreshVariantes();
}

void ArticleFormScreen::ajouterAutreEmplacement() {
    // The row starts without warehouse or location, to be chosen by the user, and is passed to the
    // save through etat. The field is owned by the entry and freed by fillFromArticle or
    // loadEmplacements.
    autresEmplacements_.push_back({std::nullopt, std::nullopt, new QLineEdit("0")});
    refreshAutresEmplacements();
}

void ArticleFormScreen::ajouterAutrePrix() {
    pricingEntries_.push_back({std::nullopt, new QLineEdit("0"), new QLineEdit("0"), new QLineEdit("20")});
    refreshAutresPrix();
}

// --- save -----------------------------------------------------------------------------------

void ArticleFormScreen::save() {
    // A second click during a save is ignored, so two saves of one form cannot overlap.
    if (isSaving_) return;
    bool ok = true;
    // Sets the label both ways: a field that has become valid loses the message of the previous
    // attempt. ok is only ever lowered, so all the checks run and the user sees every problem at
    // once.
    auto erreur = [&](QLabel* l, const std::optional<std::string>& m) {
        l->setVisible(m.has_value());
        if (m) {
            l->setText(afsQs(*m));
            ok = false;
        }
    };
    erreur(categorieError_, selectedCategorieId_ ? std::nullopt : std::optional<std::string>("Veuillez sélectionner une catégorie"));
    erreur(nomError_, nom_->text().isEmpty() ? std::optional<std::string>("Obligatoire") : std::nullopt);
    // With variants the prices belong to the variants, so the article's own are not required to be
    // valid.
    if (!hasVariantes_) {
        erreur(prixAchatError_, validerPrix(afsStd(prixAchat_)));
        erreur(prixVenteError_, validerPrix(afsStd(prixVente_)));
    }
    // A rate or a count the kit refuses is said under its field: never saved
    // as 0 or as the default ("1 000" points read, "1.000" refused).
    for (QLineEdit* e : {tva_, points_, stockMin_})
        if (auto* n = qobject_cast<NumberField*>(e); n && !n->check()) ok = false;
    if (!ok) return;

    // The location of a new good is asked first, here: the picker is a dialog.
    if (ArticleSaveService::demandeEmplacement(etat())) {
        const auto actifs = s_.entrepots->entrepotsActifs();
        // With a single active warehouse the location is worked out without asking; with several,
        // the user chooses. With none, or after a cancelled dialog, the location stays as it was
        // and the save goes on.
        if (actifs.size() == 1) {
            if (const auto c = ArticleSaveService::emplacementUnique(*s_.entrepots, *s_.emplacements)) {
                entrepotTravailId_ = c->entrepotId;
                emplacementTravailId_ = c->emplacementId;
            }
        } else if (actifs.size() >= 2) {
            EmplacementSelectionDialog d(actifs, *s_.emplacements, this);
            if (d.exec() == QDialog::Accepted && d.answer()) {
                entrepotTravailId_ = d.answer()->entrepotId;
                emplacementTravailId_ = d.answer()->emplacementId;
            }
        }
    }

    // Raised before the worker starts and lowered in both callbacks below. Any new way out of the
    // save has to lower it as well, or the form would refuse every later attempt.
    isSaving_ = true;
    refreshHeader();
    // Read again instead of reusing the state tested above, because the location may have been
    // chosen in between. From here on, edits in the form do not affect the running save.
    const ArticleFormState etatCopie = etat();
    const auto user = s_.users->currentUser();
    ArticleSaveService::Deps deps{.db = db(),
                                  .prixEntrepot = *s_.prixEntrepot,
                                  .parametres = s_.parametres,
                                  .images = s_.images};
    // The worker fills its own copy and the result hands it back, so identite_ is written on the
    // form's side only.
    auto identite = identite_;
    loadSave_.start(
        [this, deps, etatCopie, user, identite]() mutable {
            ArticleSaveService service(deps);
            std::optional<std::string> echec;
            std::optional<ArticleIdentite> tiree = identite;
            try {
                service.enregistrer(etatCopie, user, tiree);
            } catch (const ArticleSaveRefused& e) {
                // The leading "!" marks a refusal by the save rules, as opposed to a technical
                // error. The result uses it to pick showMessage over showError and strips it with
                // substr(1) before display.
                echec = std::string("!") + e.what();
            } catch (const std::exception& e) {
                echec = e.what();
            }
            return std::function<void()>([this, tiree, echec] {
                // Kept whatever happened: a further attempt writes this same article.
                identite_ = tiree;
                isSaving_ = false;
                refreshHeader();
                if (echec) {
                    if (!echec->empty() && (*echec)[0] == '!')
                        showMessage(this, afsQs(echec->substr(1)), MessageKind::failure);
                    else
                        showError(this, afsQs(*echec));
                    return;
                }
                // Emitted after a successful save only, so a failure leaves the form open with the
                // user's input intact.
                if (isVisible()) emit closed(true);
            });
        },
        [this](const QString& message) {
            // Reached when the failure escapes the worker's own catch blocks. The flag has to be
            // lowered here too, since the normal result does not run in that case.
            isSaving_ = false;
            refreshHeader();
            showError(this, message);
        });
}

}  // namespace tavrin::catalogue
