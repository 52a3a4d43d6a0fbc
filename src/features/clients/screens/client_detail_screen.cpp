/*
 * Shows one client's file: a header with the identity and three figures over seven tabs fed from a
 * single ClientDetailData. loadData() runs clientDetailLoad() on copies of the members, and the
 * closure it returns stores the result in data_ and calls redraw(). redraw() refreshes the header
 * and passes data_ to the tab on display only, so a tab change or a change of device class goes
 * through it as well. Four tabs get a callback that runs loadData() again. The file is left
 * through closeFile() or the destructor, and closing_ keeps onClosed_ from being called twice.
 */
#include "features/clients/screens/client_detail_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/clients/screens/client_detail_calendrier_tab.h"
#include "features/clients/screens/client_detail_compte_tab.h"
#include "features/clients/screens/client_detail_facturation_tab.h"
#include "features/clients/screens/client_detail_historique_tab.h"
#include "features/clients/screens/client_detail_info_tab.h"
#include "features/clients/screens/client_detail_messagerie_tab.h"
#include "features/clients/screens/client_detail_statistiques_tab.h"
#include "features/crm/services/activite_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/log.h"

namespace tavrin::clients {

// --- services and the load --------------------------------------------------------------------

DataRepository& ClientDetailServices::repo() const { return repository ? *repository : DataRepository::instance(); }
crm::ActiviteService& ClientDetailServices::activiteService() const {
    return activites ? *activites : crm::ActiviteService::instance();
}
facturation::FacturationService& ClientDetailServices::facturationService() const {
    return facturation ? *facturation : facturation::FacturationService::instance();
}
devis::DevisService& ClientDetailServices::devisService() const { return devis ? *devis : devis::DevisService::instance(); }

// Writes into d step by step, so an exception leaves the parts already read in their new state and
// the rest as the caller passed it in. loadData() counts on this: it passes a copy of the data on
// display and shows whatever the load reached. It also initializes the three services before
// calling.
void clientDetailLoad(const ClientDetailServices& s, const Client& client, ClientDetailData& d) {
    // Sorts from latest to earliest. The sort is stable, so entries with the same date keep the
    // order in which they were read.
    auto newest = [](auto& list, auto date) {
        std::stable_sort(list.begin(), list.end(), [date](const auto& a, const auto& b) { return date(a) > date(b); });
    };
    d.ventes = s.repo().getVentesByClient(client.id);
    newest(d.ventes, [](const ventes::Vente& v) { return v.date; });
    d.factures = s.facturationService().getFacturesByClient(client.id);
    newest(d.factures, [](const facturation::Facture& f) { return f.dateFacture; });
    d.devis = s.devisService().getDevisByClient(client.id);
    newest(d.devis, [](const devis::Devis& q) { return q.dateDevis; });
    d.campagnes = s.repo().getCampagnes();
    auto activites = s.activiteService().getActivites();
    log::info("Activités chargées: " + std::to_string(activites.size()));
    log::info("Client: " + client.nom);
    // Activities name their client, they do not point to it.
    std::erase_if(activites, [&](const crm::Activite& a) { return a.clientNom != client.nom; });
    newest(activites, [](const crm::Activite& a) { return a.dateDebut; });
    d.activites = std::move(activites);
    // d may hold the name found by the previous load, so it is cleared before the search: a group
    // that no longer exists then leaves no name instead of the old one.
    if (client.groupeId) {
        d.groupeNom.reset();
        for (const auto& g : s.repo().getGroupes())
            if (g.id == *client.groupeId) {
                d.groupeNom = g.nom;
                break;
            }
    }
    if (client.tiersPayantId) {
        d.tiersPayantNom.reset();
        for (const auto& t : s.repo().getTiersPayants())
            if (t.id == *client.tiersPayantId) {
                d.tiersPayantNom = t.nom;
                break;
            }
        // The id may also belong to an ordinary client, so the clients are searched when no
        // third-party payer has it. That list is read only in this case.
        if (!d.tiersPayantNom)
            for (const auto& c : s.repo().getClients())
                if (c.id == *client.tiersPayantId) {
                    d.tiersPayantNom = c.nom;
                    break;
                }
    }
    d.mouvements = s.clients.db().getMouvementsCompteClient(client.id);
    newest(d.mouvements, [](const MouvementCompteClient& m) { return m.createdAt; });
    // client_ stays as it was passed to the screen, so the record is read again here for what
    // needs its current values.
    d.freshClient = s.clients.db().getClientModelById(client.id);
    d.transactions = consolidateTransactions(d.ventes, d.factures, d.devis);
    newest(d.transactions, [](const Transaction& t) { return t.date; });
    log::info("DEBUG: Ventes chargées: " + std::to_string(d.ventes.size()));
    log::info("DEBUG: Factures chargées: " + std::to_string(d.factures.size()));
    log::info("DEBUG: Devis chargés: " + std::to_string(d.devis.size()));
    log::info("DEBUG: Transactions consolidées: " + std::to_string(d.transactions.size()));
}

// --- the screen -------------------------------------------------------------------------------

namespace {

constexpr QRgb cdsAccentEcran = 0xFF006699;

// Creates the figure's label and stores it through value, so that the screen keeps a pointer to
// it. The label has no text yet: refreshHeader() fills it in at each redraw. The widget belongs to
// parent.
QWidget* cdsHeroStat(const char* icon, const QString& caption, QLabel** value, const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("heroStat");
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(10, 6, 10, 6);
    auto* i = new QLabel(AppTheme::iconText(icon), w);
    i->setFont(AppTheme::iconFont(20));
    i->setStyleSheet("color: white;");
    h->addWidget(i);
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    *value = new QLabel(w);
    (*value)->setObjectName(name);
    (*value)->setFont(AppTheme::textFont(16, QFont::Bold));
    (*value)->setStyleSheet("color: white;");
    v->addWidget(*value);
    auto* c = new QLabel(caption, w);
    c->setStyleSheet("color: rgba(255,255,255,190);");
    v->addWidget(c);
    h->addLayout(v, 1);
    w->setStyleSheet("QWidget#heroStat { background: rgba(255,255,255,30); border-radius: 10px; }");
    return w;
}

}  // namespace

// Builds all the widgets first and connects and loads afterwards, since redraw() and
// refreshHeader() reach into the header, the tab bar and the pages. The body reads client_ and
// champs_ because the parameters have been moved from.
ClientDetailScreen::ClientDetailScreen(Client client, std::vector<ChampPersonnalise> champs, ClientDetailServices services,
                                       std::function<void(bool)> onClosed, QWidget* parent)
    : QWidget(parent),
      client_(std::move(client)),
      champs_(std::move(champs)),
      services_(services),
      onClosed_(std::move(onClosed)),
      load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("clientDetailScreen");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(AppTheme::pageBackground));
    setPalette(pal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: back, title and edit; the avatar, name and badges; three figures.
    auto* header = new QWidget(this);
    header->setObjectName("entete");
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QString("QWidget#entete { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 #0088BB); }")
                              .arg(QColor::fromRgba(cdsAccentEcran).name()));
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(16, 10, 16, 14);
    auto* row1 = new QHBoxLayout;
    auto* retour = new QPushButton(AppTheme::icon("arrow_back", Qt::white, 22), QString(), header);
    retour->setObjectName("retour");
    retour->setFlat(true);
    connect(retour, &QPushButton::clicked, this, [this] { closeFile(false); });
    row1->addWidget(retour);
    titre_ = new QLabel(header);
    titre_->setObjectName("titre");
    titre_->setFont(AppTheme::textFont(18, QFont::DemiBold));
    titre_->setStyleSheet("color: white;");
    row1->addWidget(titre_, 1);
    modifier_ = new QPushButton(AppTheme::icon("edit", Qt::white, 18), "Modifier", header);
    modifier_->setObjectName("modifier");
    modifier_->setStyleSheet("QPushButton { color: white; background: rgba(255,255,255,40); border-radius: 8px; padding: 6px 12px; }");
    connect(modifier_, &QPushButton::clicked, this, &ClientDetailScreen::editClient);
    row1->addWidget(modifier_);
    hv->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    avatar_ = new QLabel(QString::fromStdString(client_.initiales()), header);
    avatar_->setObjectName("avatar");
    avatar_->setAlignment(Qt::AlignCenter);
    row2->addWidget(avatar_);
    auto* nv = new QVBoxLayout;
    nom_ = new QLabel(QString::fromStdString(client_.nom), header);
    nom_->setObjectName("nom");
    nom_->setStyleSheet("color: white;");
    // Ignoring the label's own width lets a long name be cut off instead of forcing the window to
    // be that wide.
    nom_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nv->addWidget(nom_);
    // The badges are built once from client_ and left alone by refreshHeader(). That is enough
    // because an edit closes the file, and the next opening builds new ones.
    badges_ = new QWidget(header);
    auto* bh = new QHBoxLayout(badges_);
    bh->setContentsMargins(0, 0, 0, 0);
    auto* code = new LumoBadge(QString::fromStdString(client_.code), {.color = Qt::white}, badges_);
    code->setObjectName("code");
    bh->addWidget(code);
    auto* actif = new LumoBadge(client_.actif ? "Actif" : "Inactif",
                                {.color = client_.actif ? QColor(0xB9, 0xF6, 0xCA) : QColor(0xFF, 0x52, 0x52)}, badges_);
    actif->setObjectName("actif");
    bh->addWidget(actif);
    if (client_.pointsFidelite > 0) {
        auto* pts = new LumoBadge(QString::number(client_.pointsFidelite) + " pts", {.color = QColor(0xFF, 0xC1, 0x07)}, badges_);
        pts->setObjectName("points");
        bh->addWidget(pts);
    }
    bh->addStretch(1);
    nv->addWidget(badges_);
    row2->addLayout(nv, 1);
    hv->addLayout(row2);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(cdsHeroStat("shopping_bag", "Ventes", &nbVentes_, "nbVentes", header), 1);
    row3->addWidget(cdsHeroStat("payments", "Total achats", &totalAchats_, "totalAchats", header), 1);
    row3->addWidget(cdsHeroStat("event", QString::fromUtf8("Activités"), &nbActivites_, "nbActivites", header), 1);
    hv->addLayout(row3);
    root->addWidget(header);

    // The loading view until the first load ends, then the tab bar over the pages.
    corps_ = new QStackedWidget(this);
    auto* chargement = new QWidget(corps_);
    chargement->setObjectName("chargement");
    auto* cv = new QVBoxLayout(chargement);
    cv->addStretch(1);
    auto* boite = new QWidget(chargement);
    boite->setObjectName("boiteChargement");
    boite->setStyleSheet("QWidget#boiteChargement { background: white; border-radius: 16px; }");
    auto* bv = new QVBoxLayout(boite);
    auto* spin = new QProgressBar(boite);
    spin->setRange(0, 0);
    spin->setTextVisible(false);
    spin->setFixedSize(120, 6);
    bv->addWidget(spin, 0, Qt::AlignHCenter);
    bv->addWidget(new QLabel("Chargement...", boite), 0, Qt::AlignHCenter);
    cv->addWidget(boite, 0, Qt::AlignHCenter);
    cv->addStretch(1);
    // First page added, so index 0; the tabs, added below, are index 1. redraw() selects by these
    // numbers.
    corps_->addWidget(chargement);
    auto* onglets = new QWidget(corps_);
    auto* ov = new QVBoxLayout(onglets);
    ov->setContentsMargins(0, 0, 0, 0);
    ov->setSpacing(0);
    tabBar_ = new QTabBar(onglets);
    tabBar_->setObjectName("tabBar");
    tabBar_->setDrawBase(false);
    tabBar_->setStyleSheet("QTabBar { background: white; } QTabBar::tab { padding: 10px 14px; color: #616161; } "
                           "QTabBar::tab:selected { color: #006699; border-bottom: 2px solid #006699; font-weight: 600; }");
    // This order has to match the order in which the pages are added below and the values of
    // Onglet, as one index serves all three. Index 2, for example, is "Messagerie" in the bar,
    // messagerie_ in pages_ and, cast by currentTab(), the case that gives it its data.
    const std::pair<const char*, const char*> tabs[] = {{"info", "Infos"},         {"receipt_long", "Facturation"},
                                                        {"chat", "Messagerie"},    {"calendar_month", "Calendrier"},
                                                        {"history", "Historique"}, {"bar_chart", "Statistiques"},
                                                        {"account_balance_wallet", "Compte"}};
    for (const auto& [icon, label] : tabs) tabBar_->addTab(AppTheme::icon(icon, QColor(0x61, 0x61, 0x61), 18), label);
    ov->addWidget(tabBar_);
    pages_ = new QStackedWidget(onglets);
    info_ = new ClientDetailInfoTab(client_, champs_, {.database = services_.clients.database, .users = services_.clients.users},
                                    pages_);
    facturation_ = new ClientDetailFacturationTab(client_, services_, pages_);
    messagerie_ = new ClientDetailMessagerieTab(client_, services_, pages_);
    calendrier_ = new ClientDetailCalendrierTab(client_, services_, pages_);
    historique_ = new ClientDetailHistoriqueTab(pages_);
    statistiques_ = new ClientDetailStatistiquesTab(pages_);
    compte_ = new ClientDetailCompteTab(services_.clients, pages_);
    for (QWidget* p : std::initializer_list<QWidget*>{info_, facturation_, messagerie_, calendrier_, historique_,
                                                      statistiques_, compte_})
        pages_->addWidget(p);
    ov->addWidget(pages_, 1);
    corps_->addWidget(onglets);
    root->addWidget(corps_, 1);
    // Connected only now, because adding the first tab already emits currentChanged, and at that
    // moment pages_ and the tabs behind it do not exist yet.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) {
        pages_->setCurrentIndex(i);
        redraw();
    });

    // The tabs keep this callback, so it holds a QPointer and does nothing once the screen is
    // gone. A change reported by a tab leads to a full load, not to a patch of data_, which keeps
    // the header figures and the other tabs in step.
    QPointer<ClientDetailScreen> self(this);
    auto reload = [self] {
        if (self) self->loadData();
    };
    facturation_->setOnChanged(reload);
    messagerie_->setOnRecorded(reload);
    calendrier_->setOnAdded(reload);
    compte_->setOnDeposited(reload);

    // A page covered by another (a form opened from the file) waits: the
    // file reloads when that form closes.
    refreshSub_ = services_.clients.refresh().listen([self](const int&) {
        if (self && !self->closing_ && self->isVisible()) self->loadData();
    });
    terminologySub_ = AppTerminologyService::instance().changeCounter().addListener([self](const int&) {
        if (self) self->refreshHeader();
    });
    // Permissions come first: refreshHeader() shows or hides "Modifier" by canEdit_. redraw() then
    // puts up the loading view before the load is started.
    loadPermissions();
    refreshHeader();
    redraw();
    loadData();
}

ClientDetailScreen::~ClientDetailScreen() {
    // Left without the back control (the stack emptied, the window closed).
    if (!closing_ && onClosed_) onClosed_(false);
}

CommentaireThread* ClientDetailScreen::commentaires() const { return info_->commentaires(); }

// Read once, when the screen is built, so both flags hold for its lifetime. An administrator has
// both rights without the feature permissions; with no current user the flags keep their initial
// values.
void ClientDetailScreen::loadPermissions() {
    const auto& user = services_.clients.userService().currentUser();
    if (!user) return;
    canEdit_ = user->isAdmin || user->hasFeaturePermission("clients", "modifier");
    canSendMessage_ = user->isAdmin || user->hasFeaturePermission("clients", "envoyer_message");
}

void ClientDetailScreen::loadData() {
    // The work gets copies, so it does not read the members while the screen may change them.
    // previous is the starting point of the new data: a part that cannot be read this time keeps
    // what was shown before.
    const ClientDetailServices services = services_;
    const Client client = client_;
    ClientDetailData previous = data_;
    QPointer<ClientDetailScreen> self(this);
    load_->start([services, client, previous, self]() -> std::function<void()> {
        auto data = std::make_shared<ClientDetailData>(previous);
        QString error;
        // A failure is caught inside the work and carried as text, so that the closure still runs
        // and the parts read before it reach data_. An exception leaving the work would lose them.
        try {
            services.activiteService().initialize();
            services.facturationService().initialize();
            services.devisService().initialize();
            clientDetailLoad(services, client, *data);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        return [self, data, error] {
            // What was read before a failure is shown, with the failure said.
            self->data_ = std::move(*data);
            // Cleared after a failed load as well, so the loading view does not stay up.
            // loadData() does not set it back to true: later loads run with the tabs on display.
            self->isLoading_ = false;
            ++self->loads_;
            self->redraw();
            if (!error.isEmpty())
                MessageBar::of(self)->showMessage("Erreur lors du chargement: " + error, MessageKind::failure);
        };
    });
}

void ClientDetailScreen::refreshHeader() {
    titre_->setText("Fiche " + QString::fromStdString(AppTerminologyService::instance().singularLower("crm_clients", "client")));
    modifier_->setVisible(canEdit_);
    const bool narrow = device_ == DeviceType::mobile;
    const int taille = narrow ? 48 : 64;
    avatar_->setFixedSize(taille, taille);
    avatar_->setFont(AppTheme::textFont(narrow ? 20 : 26, QFont::Bold));
    // The radius is half the side, which makes the square a circle: 48 gives 24 and 64 gives 32.
    avatar_->setStyleSheet(QString("background: rgba(255,255,255,50); color: white; border-radius: %1px;").arg(taille / 2));
    nom_->setFont(AppTheme::textFont(narrow ? 18 : 22, QFont::Bold));
    // The directory's "Achats" reads the same figure.
    const double total = achatsDuClient(data_.ventes, data_.factures);
    nbVentes_->setText(QString::number(data_.ventes.size()));
    // On a narrow screen the total is rounded to thousands to fit: 1234567 gives
    // llround(1234.567), shown as "1235k". Elsewhere the full amount is formatted as currency.
    totalAchats_->setText(narrow ? QString::number(std::llround(total / 1000.0)) + "k"
                                 : QString::fromStdString(AppConstants::formatCurrency(total)));
    nbActivites_->setText(QString::number(data_.activites.size()));
}

void ClientDetailScreen::redraw() {
    refreshHeader();
    corps_->setCurrentIndex(isLoading_ ? 0 : 1);
    tabBar_->setExpanding(device_ != DeviceType::mobile);
    // Scroll buttons whenever the seven tabs do not fit, so the bar never
    // holds the window wider than it is.
    tabBar_->setUsesScrollButtons(true);
    if (isLoading_) return;
    // Only the tab on display is drawn; the others are drawn when chosen.
    switch (currentTab()) {
    case infos: info_->setData(data_, device_); break;
    case facturation: facturation_->setData(data_, device_); break;
    case messagerie: messagerie_->setData(data_, canSendMessage_); break;
    case calendrier: calendrier_->setData(data_); break;
    case historique: historique_->setData(data_); break;
    case statistiques: statistiques_->setData(data_, device_); break;
    case compte:
        // This tab gets no ClientDetailData: what it needs from sales and invoices is worked out
        // here, from the same two lists that give the header its total.
        compte_->setData(clientFresh(), data_.mouvements, clientDetailResteFactures(data_.ventes, data_.factures),
                         clientDetailLignesFactures(data_.ventes, data_.factures));
        break;
    }
}

// Goes through the tab bar, so its currentChanged signal switches the page and draws it. Selecting
// the tab already on display emits nothing and draws nothing.
void ClientDetailScreen::selectTab(Onglet o) { tabBar_->setCurrentIndex(static_cast<int>(o)); }

ClientDetailScreen::Onglet ClientDetailScreen::currentTab() const { return static_cast<Onglet>(tabBar_->currentIndex()); }

void ClientDetailScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const DeviceType d = deviceTypeOf(this);
    // Dragging the window edge brings many resize events; the tab is redrawn only when the device
    // class changes, and the layouts follow the width in between.
    if (d == device_) return;
    device_ = d;
    redraw();
}

void ClientDetailScreen::editClient() {
    auto* form = new ClientFormScreen(client_, services_.clients);
    // Shared by the two lambdas: the saved signal sets it, and the callback that runs when the
    // form is left reads it. Leaving the form without saving keeps it false, and the file stays
    // open.
    auto edited = std::make_shared<bool>(false);
    connect(form, &ClientFormScreen::saved, form, [edited](const Client&) { *edited = true; });
    QPointer<ClientDetailScreen> self(this);
    // An edited client closes the file: the directory reloads and shows the new record.
    facturation::openPage(this, form, [self, edited] {
        if (self && *edited) self->closeFile(true);
    });
}

void ClientDetailScreen::closeFile(bool reload) {
    if (closing_) return;
    // Set before onClosed_ is called: whatever the callback does, a second call returns above and
    // the destructor does not report the closing again.
    closing_ = true;
    // Dropped before the callback, so a refresh set off by onClosed_ does not reach a page on its
    // way out.
    refreshSub_ = Subscription();
    terminologySub_ = Subscription();
    if (onClosed_) onClosed_(reload);
    // Looks for the nearest page stack above this page. pop() removes whatever is on top, hence
    // the check that it is this page. With no stack the file is a window of its own and close()
    // ends it.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p)) {
            if (stack->top() == this) stack->pop();
            return;
        }
    close();
}

}  // namespace tavrin::clients
