/*
 * Builds a table of collections grouped by area and fills it with record counts, the age of the
 * last sync and a dot for the machine's role. The rows are created once in the constructor; after
 * that redraw() rewrites their labels from counts_, loading_ and the Sources callbacks.
 * loadCollectionCounts() runs the reads through runParametresWork and swaps the finished map into
 * counts_ in the completion step. A change of the refresh counter starts the same load, or marks
 * one more if a load is running. File names such as "articles.json" are the key that ties groups,
 * reads, counts and sync times together.
 */
#include "features/parametres/widgets/couchdb_collections_monitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <utility>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_service.h"
#include "core/theme/app_theme.h"
#include "features/parametres/widgets/parametres_palette.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

namespace {

// The counts, in loading order, each with the collection it counts. On the
// server machine each is one COUNT query on the local file; on a client it is
// the size of the list the server sends.
using CollectionsCountRead = std::int64_t (*)(IsarDatabaseService&);
// The lambda captures nothing, so it converts to the plain function pointer in the table; its
// return type widens whatever the count returns to 64 bits.
#define TAVRIN_COUNT(file, op) {file, [](IsarDatabaseService& d) -> std::int64_t { return d.op(); }}
// These 56 reads and the two settings documents added in loadCollectionCounts() make up the 58
// rows of groups(). A new collection needs an entry in both places under the same file name:
// without one here its row keeps showing a dash, and without one in groups() its records enter the
// total with no row to show them.
const std::vector<std::pair<const char*, CollectionsCountRead>>& collectionsReads() {
    static const std::vector<std::pair<const char*, CollectionsCountRead>> reads = {
        TAVRIN_COUNT("familles.json", countFamilles),
        TAVRIN_COUNT("categories.json", countCategories),
        TAVRIN_COUNT("articles.json", countArticles),
        TAVRIN_COUNT("ventes.json", countVentes),
        TAVRIN_COUNT("contacts.json", countContacts),
        TAVRIN_COUNT("clients.json", countClients),
        TAVRIN_COUNT("fournisseurs.json", countFournisseurs),
        TAVRIN_COUNT("journaux.json", countJournaux),
        TAVRIN_COUNT("ecritures.json", countEcritures),
        TAVRIN_COUNT("users.json", countUsers),
        TAVRIN_COUNT("permission_groups.json", countPermissionGroups),
        TAVRIN_COUNT("notifications.json", countNotifications),
        TAVRIN_COUNT("groupes_clients.json", countGroupes),
        TAVRIN_COUNT("champs_personnalises.json", countChampsPersonnalises),
        TAVRIN_COUNT("entrepots.json", countEntrepots),
        TAVRIN_COUNT("emplacements.json", countEmplacements),
        TAVRIN_COUNT("variantes.json", countVariantes),
        TAVRIN_COUNT("article_variantes.json", countArticleVariantes),
        TAVRIN_COUNT("article_entrepots.json", countArticleEntrepots),
        TAVRIN_COUNT("groupes_prix.json", countGroupesPrix),
        TAVRIN_COUNT("article_groupes_prix.json", countArticleGroupesPrix),
        TAVRIN_COUNT("promotions.json", countPromotions),
        TAVRIN_COUNT("sessions_caisse.json", countSessionsCaisse),
        TAVRIN_COUNT("commandes.json", countCommandes),
        TAVRIN_COUNT("comptes.json", countComptes),
        TAVRIN_COUNT("exercices.json", countExercices),
        TAVRIN_COUNT("devis.json", countDevis),
        TAVRIN_COUNT("factures.json", countFactures),
        TAVRIN_COUNT("avoirs.json", countAvoirs),
        TAVRIN_COUNT("reglements.json", countReglements),
        TAVRIN_COUNT("echeances.json", countEcheances),
        TAVRIN_COUNT("conditions_paiement.json", countConditionsPaiement),
        TAVRIN_COUNT("taxes.json", countTaxes),
        TAVRIN_COUNT("devis_facturation.json", countDevisFacturation),
        TAVRIN_COUNT("stock_emplacements.json", countStocksEmplacement),
        TAVRIN_COUNT("mouvements_stock.json", countMouvementsStock),
        TAVRIN_COUNT("bons_stock.json", countBonsStock),
        TAVRIN_COUNT("expressions_besoin.json", countExpressionsBesoins),
        TAVRIN_COUNT("messages.json", countMessages),
        TAVRIN_COUNT("campagnes.json", countCampagnes),
        TAVRIN_COUNT("tickets.json", countTickets),
        TAVRIN_COUNT("leads.json", countLeads),
        TAVRIN_COUNT("activites.json", countActivites),
        TAVRIN_COUNT("prospects.json", countProspects),
        TAVRIN_COUNT("operations_tresorerie.json", countOperationsTresorerie),
        TAVRIN_COUNT("comptes_tresorerie.json", countComptesTresorerie),
        TAVRIN_COUNT("pointages.json", countPointages),
        TAVRIN_COUNT("personnels.json", countPersonnels),
        TAVRIN_COUNT("postes.json", countPostes),
        TAVRIN_COUNT("departments.json", countDepartments),
        TAVRIN_COUNT("conges.json", countConges),
        TAVRIN_COUNT("fiches_paie.json", countFichesPaie),
        TAVRIN_COUNT("competences.json", countCompetences),
        TAVRIN_COUNT("categories_fournisseur.json", countCategoriesFournisseurs),
        TAVRIN_COUNT("tables_salle.json", countTablesSalle),
        TAVRIN_COUNT("tiers_payants.json", countTiersPayants),
    };
    return reads;
}
#undef TAVRIN_COUNT

QString collectionsElapsed(const DateTime& since, const DateTime& now) {
    // Whole seconds, with the rest cut off at each step: 90 s gives 90 / 60 = "1min", 3599 s still
    // gives "59min", and 7300 s gives "2h". Hours are the largest unit, so two days read "48h".
    const std::int64_t s = (now.microsecondsSinceEpoch() - since.microsecondsSinceEpoch()) / 1000000;
    if (s < 60) return QStringLiteral("il y a %1s").arg(s);
    if (s < 3600) return QStringLiteral("il y a %1min").arg(s / 60);
    return QStringLiteral("il y a %1h").arg(s / 3600);
}

}  // namespace

// The titles and file names also become object names, such as group_Catalogue and
// count_articles.json, by which the tests find the widgets. Renaming one here changes those names
// too.
const std::vector<CouchdbCollectionsMonitor::CollectionGroup>& CouchdbCollectionsMonitor::groups() {
    static const std::vector<CollectionGroup> all = {
        {"Catalogue", "inventory_2",
         {{"familles.json", "Familles"}, {"categories.json", "Catégories"}, {"articles.json", "Articles"},
          {"variantes.json", "Variantes"}, {"article_variantes.json", "Article-Variantes"},
          {"groupes_prix.json", "Groupes de prix"}, {"article_groupes_prix.json", "Art.-Groupes prix"},
          {"promotions.json", "Promotions"}}},
        {"Stocks", "warehouse",
         {{"entrepots.json", "Entrepôts"}, {"emplacements.json", "Emplacements"}, {"article_entrepots.json", "Art.-Entrepôts"},
          {"stock_emplacements.json", "Stocks emplacement"}, {"mouvements_stock.json", "Mouvements stock"},
          {"bons_stock.json", "Bons de stock"}, {"expressions_besoin.json", "Expr. besoin"}}},
        {"Clients & Contacts", "people",
         {{"contacts.json", "Contacts"}, {"clients.json", "Clients"}, {"groupes_clients.json", "Groupes clients"},
          {"champs_personnalises.json", "Champs perso."}}},
        {"Ventes", "point_of_sale",
         {{"ventes.json", "Ventes"}, {"commandes.json", "Commandes"}, {"sessions_caisse.json", "Sessions caisse"},
          {"tables_salle.json", "Tables salle"}, {"tiers_payants.json", "Tiers payants"}}},
        {"Facturation", "receipt_long",
         {{"devis.json", "Devis"}, {"factures.json", "Factures"}, {"avoirs.json", "Avoirs"},
          {"reglements.json", "Règlements"}, {"echeances.json", "Échéances"},
          {"conditions_paiement.json", "Cond. paiement"}, {"taxes.json", "Taxes"},
          {"devis_facturation.json", "Devis fact."}}},
        {"Fournisseurs", "local_shipping",
         {{"fournisseurs.json", "Fournisseurs"}, {"categories_fournisseur.json", "Cat. fournisseurs"}}},
        {"Comptabilité", "account_balance",
         {{"journaux.json", "Journaux"}, {"ecritures.json", "Écritures"}, {"comptes.json", "Comptes"},
          {"exercices.json", "Exercices"}}},
        {"CRM", "handshake",
         {{"leads.json", "Leads"}, {"tickets.json", "Tickets"}, {"activites.json", "Activités"},
          {"prospects.json", "Prospects"}}},
        {"Messagerie", "chat", {{"messages.json", "Messages"}, {"campagnes.json", "Campagnes"}}},
        {"Personnel", "badge",
         {{"personnels.json", "Personnels"}, {"postes.json", "Postes"}, {"departments.json", "Départements"},
          {"conges.json", "Congés"}, {"fiches_paie.json", "Fiches de paie"}, {"competences.json", "Compétences"},
          {"pointages.json", "Pointages"}}},
        {"Trésorerie", "account_balance_wallet",
         {{"comptes_tresorerie.json", "Comptes trés."}, {"operations_tresorerie.json", "Opérations trés."}}},
        {"Utilisateurs", "manage_accounts",
         {{"users.json", "Utilisateurs"}, {"permission_groups.json", "Groupes perm."},
          {"notifications.json", "Notifications"}}},
        {"Paramètres", "settings",
         {{"parametres_generaux.json", "Paramètres généraux"}, {"parametres_modules.json", "Paramètres modules"}}},
    };
    return all;
}

CouchdbCollectionsMonitor::CouchdbCollectionsMonitor(Sources sources, QWidget* parent)
    : QWidget(parent), s_(std::move(sources)) {
    setObjectName("collectionsMonitor");
    if (s_.refreshCounter) {
        // The listener holds a guarded pointer, so a notification that arrives after the widget is
        // gone does nothing.
        QPointer<CouchdbCollectionsMonitor> self(this);
        refreshWatch_ = s_.refreshCounter->listen([self](const int&) {
            if (!self) return;
            // A load that has already passed a collection would miss its change, so a tick during
            // a load is remembered and answered by another load, not dropped.
            if (self->loading_)
                self->reloadPending_ = true;
            else
                self->loadCollectionCounts();
        });
    }
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* title = new QHBoxLayout;
    auto* icon = new QLabel(AppTheme::iconText("table_chart"));
    parametresIconFont(icon, 20);
    parametresIconFont(icon, 20, QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::primary).name()));
    auto* text = new QLabel("Collections synchronisées");
    text->setFont(AppTheme::textFont(15, QFont::DemiBold));
    title->addWidget(icon);
    title->addWidget(text, 1);
    spinner_ = new QProgressBar;
    spinner_->setObjectName("countsSpinner");
    // An empty range makes the bar a busy indicator, since the load reports no progress.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 6);
    refresh_ = new QToolButton;
    refresh_->setObjectName("countsRefresh");
    refresh_->setToolTip("Actualiser les compteurs");
    refresh_->setIcon(AppTheme::icon("refresh", QColor::fromRgb(AppTheme::onSurface), 20));
    refresh_->setAutoRaise(true);
    connect(refresh_, &QToolButton::clicked, this, [this] { loadCollectionCounts(); });
    title->addWidget(spinner_);
    title->addWidget(refresh_);
    v->addLayout(title);
    summary_ = new QLabel;
    summary_->setObjectName("countsSummary");
    summary_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    v->addWidget(summary_);

    // The 3:1:2 stretch is the same as in the rows built below; change both together or the
    // headings drift away from their columns.
    auto headingRow = [](QLabel* a, QLabel* b, QLabel* c) {
        auto* h = new QHBoxLayout;
        h->addWidget(a, 3);
        h->addWidget(b, 1);
        h->addWidget(c, 2);
        return h;
    };
    auto bold = [](const char* t) {
        auto* l = new QLabel(QString::fromUtf8(t));
        l->setFont(AppTheme::textFont(12, QFont::DemiBold));
        return l;
    };
    v->addLayout(headingRow(bold("Collection"), bold("Enreg."), bold("Dernière sync")));

    for (const auto& group : groups()) {
        auto* header = new QToolButton;
        header->setObjectName(QStringLiteral("group_%1").arg(QString::fromUtf8(group.title)));
        header->setText(AppTheme::iconText(group.icon));
        header->setToolButtonStyle(Qt::ToolButtonTextOnly);
        header->setCheckable(true);
        header->setAutoRaise(true);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button carries its own row of labels, icon, title and chevron, because a tool
        // button's text cannot lay out three parts. Its own text is therefore cleared further
        // down.
        auto* hl = new QHBoxLayout(header);
        hl->setContentsMargins(4, 2, 4, 2);
        auto* gIcon = new QLabel(AppTheme::iconText(group.icon));
        parametresIconFont(gIcon, 18);
        auto* gTitle = new QLabel(QString::fromUtf8(group.title));
        gTitle->setFont(AppTheme::textFont(13, QFont::DemiBold));
        auto* chevron = new QLabel(AppTheme::iconText("expand_more"));
        parametresIconFont(chevron, 18);
        // Clicks on the labels go straight to the button beneath them, so the whole header opens
        // the group.
        for (auto* l : {gIcon, gTitle, chevron}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        header->setText({});
        // A tool button's size hint does not take account of a layout placed inside it, and the
        // vertical policy is Fixed, so the height for the labels has to be given here.
        header->setMinimumHeight(32);
        hl->addWidget(gIcon);
        hl->addWidget(gTitle, 1);
        hl->addWidget(chevron);
        v->addWidget(header);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("groupBody_%1").arg(QString::fromUtf8(group.title)));
        auto* bl = new QVBoxLayout(body);
        bl->setContentsMargins(28, 0, 0, 4);
        bl->setSpacing(2);
        for (const auto& coll : group.collections) {
            auto* name = new QLabel(QString::fromUtf8(coll.label));
            name->setMinimumWidth(40);
            auto* dot = new QLabel("●");
            dot->setObjectName(QStringLiteral("dot_%1").arg(QString::fromLatin1(coll.fileName)));
            auto* count = new QLabel;
            count->setObjectName(QStringLiteral("count_%1").arg(QString::fromLatin1(coll.fileName)));
            auto* last = new QLabel;
            last->setObjectName(QStringLiteral("lastSync_%1").arg(QString::fromLatin1(coll.fileName)));
            auto* h = new QHBoxLayout;
            auto* left = new QHBoxLayout;
            left->addWidget(name, 1);
            left->addWidget(dot);
            h->addLayout(left, 3);
            h->addWidget(count, 1);
            h->addWidget(last, 2);
            bl->addLayout(h);
            // Plain pointers are enough: the labels belong to the widget tree under this monitor
            // and are not removed while it lives. Rows of closed groups are kept and updated too,
            // so opening a group needs no redraw.
            rows_.push_back({coll.fileName, dot, count, last});
        }
        // An explicit hide() also holds when the monitor itself is shown later.
        body->hide();  // closed at first
        v->addWidget(body);
        connect(header, &QToolButton::toggled, this, [body, chevron](bool open) {
            body->setVisible(open);
            chevron->setText(AppTheme::iconText(open ? "expand_less" : "expand_more"));
        });
    }
    // Fills the labels for the first time, with no counts yet. The constructor starts no load;
    // that takes a call to loadCollectionCounts(), a click on the button or a tick of the counter.
    redraw();
}

IsarDatabaseService& CouchdbCollectionsMonitor::database() const {
    return s_.database ? *s_.database : IsarDatabaseService::instance();
}

QString CouchdbCollectionsMonitor::summary() const {
    const bool running = s_.serverRunning && s_.serverRunning();
    QString text = running ? "Serveur actif" : "Mode client";
    text += " — ";
    // An empty map means that no count has been delivered, which differs from a total of 0. During
    // a reload counts_ still holds the previous result, so the old total stays in the summary
    // while the rows show "…".
    if (counts_.empty()) return text + "Chargement...";
    std::int64_t total = 0;
    for (const auto& [name, n] : counts_) total += n;
    return text + QString::number(total) + " enregistrements au total";
}

// The work fills a map of its own and the completion step copies it into counts_, so the widget
// never shows a half-filled map while reads are still going on.
void CouchdbCollectionsMonitor::loadCollectionCounts() {
    if (loading_) return;
    loading_ = true;
    redraw();
    auto result = std::make_shared<std::map<std::string, std::int64_t>>();
    // Resolved before the work starts, so that the reads use no member of the widget, which may be
    // destroyed meanwhile. The database itself must outlive the load.
    IsarDatabaseService* db = &database();
    QPointer<CouchdbCollectionsMonitor> self(this);
    runParametresWork(
        this,
        [db, result] {
            try {
                // Reads in table order. If the third read, articles, throws, the map keeps
                // familles and categories only; the later collections and the two settings
                // documents then show a dash.
                for (const auto& [file, read] : collectionsReads()) (*result)[file] = read(*db);
                (*result)["parametres_generaux.json"] = 1;  // one settings document each
                (*result)["parametres_modules.json"] = 1;
            } catch (...) {
                // A failed read ends the load; what was read so far is shown.
            }
        },
        [self, result](bool, const QString&) {
            if (!self) return;
            self->loading_ = false;
            // Replaces the map rather than merging into it: after a load cut short, older numbers
            // of the unread collections disappear too.
            self->counts_ = *result;
            self->redraw();
            // loading_ must already be false here, or the new call would return at once. The flag
            // is cleared before that call, so a tick during the second load can set it again, and
            // several ticks during one load cost a single extra load.
            if (std::exchange(self->reloadPending_, false)) self->loadCollectionCounts();
        });
}

void CouchdbCollectionsMonitor::redraw() {
    // The spinner and the button take turns, which also keeps the user from asking for a load that
    // would be ignored.
    spinner_->setVisible(loading_);
    refresh_->setVisible(!loading_);
    summary_->setText(summary());
    // A missing callback counts as no. The running server comes first: lanAnswered is not even
    // asked then, and its answer chooses between blue and grey on a client.
    const bool running = s_.serverRunning && s_.serverRunning();
    const bool answered = !running && s_.lanAnswered && s_.lanAnswered();
    const QColor dotColor = QColor::fromRgb(running ? palette::green : answered ? palette::blue : palette::grey);
    const QString tip = running ? "Watcher actif (serveur local)" : answered ? "Synchronisé via réseau" : "Mode client (hors ligne)";
    // Times and clock are read once per redraw, so the rows are measured against the same instant.
    // The ages shown are those of the last redraw.
    const auto times = s_.lastSyncTimes ? s_.lastSyncTimes() : SyncService::instance().lastSyncTimes();
    const DateTime now = s_.now ? s_.now() : DateTime::nowUtc();
    for (auto& row : rows_) {
        row.dot->setToolTip(tip);
        row.dot->setStyleSheet(QStringLiteral("color: %1; font-size: 9px;").arg(dotColor.name()));
        const auto it = counts_.find(row.fileName);
        // Zero records and a missing count are both grey; a count of 1 or more is dark, once the
        // load is over.
        const bool dark = it != counts_.end() && it->second >= 1;
        // Three states: "…" during a load even if an older number is known, "—" when no count was
        // delivered, otherwise the number, 0 included.
        row.count->setText(loading_ ? QStringLiteral("…") : it == counts_.end() ? QStringLiteral("—") : QString::number(it->second));
        row.count->setStyleSheet(QStringLiteral("color: %1;").arg(
            dark && !loading_ ? QColor::fromRgb(palette::darkText).name() : QColor::fromRgb(palette::grey).name()));
        const auto t = times.find(row.fileName);
        // No recorded sync gives a grey dash; a known time is green whatever its age.
        if (t == times.end()) {
            row.lastSync->setText("—");
            row.lastSync->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::grey).name()));
        } else {
            row.lastSync->setText(collectionsElapsed(t->second, now));
            row.lastSync->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(palette::green).name()));
        }
    }
}

}  // namespace tavrin::parametres
