/*
 * Builds the invoicing hub: a coloured title band above a stack that shows either a spinner or a
 * scrolling dashboard. loadData() is the centre of the flow: it reads figures and lists from the
 * service, stores them in members, then has rebuildContent() recreate the dashboard panels and
 * refreshView() update the texts and pick the visible page. The panel builders only read those
 * members, so they must run after the members are filled. Navigation goes through openModule() and
 * openPageNamed(), the latter looking up page factories in a process-wide registry filled by
 * registerFacturationPage().
 */
#include "features/facturation/screens/facturation_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/screens/factures_list_screen.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::facturation {

namespace {

// The map is a function-local static, so it is built on the first call. That lets a page register
// itself during static initialisation, whatever order the translation units start in.
std::map<std::string, FacturationPageFactory>& fhPages() {
    static std::map<std::string, FacturationPageFactory> pages;
    return pages;
}

QString fhTint(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c.name(QColor::HexArgb);
}

// The name serves as both object name and style sheet id selector, so the border and background
// apply to this frame alone and not to the labels inside it, which are frames too. It must
// therefore be a valid selector id. The caller receives the frame as the result and its layout
// through body; the frame owns the layout.
QFrame* fhPanel(const char* name, QVBoxLayout** body, const QString& bg = "white", const QString& border = "#EBEBEB") {
    auto* f = new QFrame;
    f->setObjectName(name);
    f->setStyleSheet(QString("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }").arg(name, bg, border));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(16, 14, 16, 14);
    *body = v;
    return f;
}

QFrame* fhDivider(const QString& colour = "#EBEBEB") {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QString("color: %1; background: %1; max-height: 1px; border: none;").arg(colour));
    return d;
}

// Counts travel in the same map of doubles as the amounts, so they are turned back into whole
// numbers here. The cast drops any fraction instead of rounding: 12.9 gives "12".
QString fhCount(double v) { return QString::number(static_cast<long long>(v)); }

// The switch has no default branch, which lets the compiler warn when a new status is added
// without a colour. Gray is reached only by a value outside the listed ones.
QColor fhEcheanceColor(StatutEcheance s) {
    switch (s) {
        case StatutEcheance::aVenir: return QColor("#2196F3");
        case StatutEcheance::due: return QColor("#FF9800");
        case StatutEcheance::enRetard: return QColor("#F44336");
        case StatutEcheance::partiellementPayee: return QColor("#FFC107");
        case StatutEcheance::payee: return QColor("#4CAF50");
    }
    return Qt::gray;
}

// Describes one tile of the quick action bar. A primary tile is drawn filled with white text, the
// others as a light tint of their colour. The char pointers are not owned and must point to text
// that outlives the struct, as the string literals used in quickActions() do.
struct FhModuleNav {
    QString label;
    const char* icon;
    QColor color;
    bool enabled;
    bool primary;
    const char* name;
};

}  // namespace

// Registering the same name twice replaces the earlier factory. The lookup happens when a page is
// opened, not when the hub is built, so a page may also register after the hub exists. The name
// must match exactly the one passed to openPageNamed().
void registerFacturationPage(const std::string& screenName, FacturationPageFactory factory) {
    fhPages()[screenName] = std::move(factory);
}

// The widgets come first because refreshView() writes to title_, subtitle_ and body_, and
// rebuildContent() needs content_. The listeners are attached after that, so a notification cannot
// reach a half-built screen, and the first load starts last.
FacturationScreen::FacturationScreen(FacturationScreenServices services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName("FacturationScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bh = addColouredBand(root, "hubAppBar", QColor(AppTheme::primary), QMargins(16, 8, 16, 8));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    title_ = new QLabel;
    title_->setObjectName("title");
    title_->setStyleSheet("font-size: 18px; font-weight: bold;");
    titles->addWidget(title_);
    subtitle_ = new QLabel;
    subtitle_->setObjectName("subtitle");
    subtitle_->setStyleSheet("font-size: 12px;");
    titles->addWidget(subtitle_);
    bh->addLayout(titles);
    bh->addStretch();
    auto* refresh = bandIconButton("refreshButton", "refresh", Qt::white, "Actualiser");
    connect(refresh, &QPushButton::clicked, this, [this] { loadData(); });
    bh->addWidget(refresh);

    // Page order matters: index 0 is the spinner and index 1 the dashboard, and refreshView()
    // selects them by these numbers.
    body_ = new QStackedWidget;
    body_->addWidget(loadingPage());
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Hands back the layout of the scrolled page through content_. It stays empty until the first
    // successful load calls rebuildContent().
    auto* page = pageBackgroundBody("hubBody", QMargins(16, 16, 16, 16), 14, &content_);
    scroll->setWidget(page);
    body_->addWidget(scroll);
    root->addWidget(body_, 1);

    // The rights are read once and kept for the life of the screen. Later rebuilds of the tiles
    // and the checks in openModule() use these stored values, so a change of rights shows only in
    // a newly created hub.
    const auto& u = services_.userService();
    canCreateFacture_ = hasFacturationRight(u, "creer_facture");
    canCreateDevis_ = hasFacturationRight(u, "creer_devis");
    refreshWatch_ = services_.refresh().listen([this](const int&) { loadData(true); });
    // A change of terminology needs only new texts, so this calls refreshView() and does not read
    // the data again.
    termsWatch_ = AppTerminologyService::instance().changeCounter().addListener([this](const int&) { refreshView(); });
    refreshView();
    loadData();
}

// The argument is ignored, so the call with true from the refresh listener behaves like a click on
// the refresh button.
void FacturationScreen::loadData(bool) {
    // Every load, silent or not, shows the spinner until its reads are in.
    loading_ = true;
    refreshView();
    // Taken before the load starts so that the reading step can work without touching the screen's
    // members. It is a plain pointer, so the service has to outlive a running load.
    FacturationService* fs = &services_.service();
    // The work is split in two. The first callable uses only the service and local variables and
    // returns a closure; that closure, or the error handler, is where members and widgets change.
    // Keep new reads in the first part and anything that touches the screen in the second.
    load_.start(
        [self = this, fs]() -> std::function<void()> {
            fs->initialize();
            auto stats = fs->getFacturationStats();
            auto balance = fs->getBalanceAgee();
            auto factures = fs->getFactures();
            auto echeances = fs->getEcheancesAVenir();
            auto retard = fs->getFacturesEnRetard();
            // The hub is a preview, so each list is cut to its first five entries: 12 become 5,
            // while 3 stay 3. Which five remain depends on the order the service returns. The
            // totals come from the separate statistics and are not affected by the cut.
            if (factures.size() > 5) factures.resize(5);
            if (echeances.size() > 5) echeances.resize(5);
            if (retard.size() > 5) retard.resize(5);
            return [self, stats = std::move(stats), balance = std::move(balance), factures = std::move(factures),
                    echeances = std::move(echeances), retard = std::move(retard)] {
                self->stats_ = stats;
                self->balance_ = balance;
                self->recentes_ = factures;
                self->echeances_ = echeances;
                self->enRetard_ = retard;
                // The flag must be cleared before refreshView(), which uses it to choose the page
                // and to fill the subtitle. Rebuilding in between means the dashboard is complete
                // when it replaces the spinner.
                self->loading_ = false;
                self->rebuildContent();
                self->refreshView();
            };
        },
        [self = this](const QString& error) {
            // The data members and panels are left alone here, so after a failed reload the
            // dashboard returns with the figures of the last successful one.
            self->loading_ = false;
            self->refreshView();
            showMessage(self, "Erreur: " + error, MessageKind::failure);
        });
}

// Updates what can change without rebuilding the panels: title, subtitle, the empty-list text and
// the visible page. It runs on loading changes and on terminology changes, so it has to work with
// or without loaded data.
void FacturationScreen::refreshView() {
    auto& terms = AppTerminologyService::instance();
    title_->setText(ecranTexte(terms.plural(kModuleFacturationDevis, "Facturation & Devis")));
    // A key absent from the statistics counts as zero, so the subtitle can be composed even when
    // the service leaves a figure out. Using find() also avoids inserting keys into the map, as
    // operator[] would.
    const auto stat = [this](const char* k) {
        auto it = stats_.find(k);
        return it == stats_.end() ? 0.0 : it->second;
    };
    subtitle_->setText(loading_ ? QString()
                                : fhCount(stat("nbFacturesMois")) + QString::fromUtf8(" factures · CA mois: ") + ecranMontant(stat("caMois")));
    // This label exists only while the recent list is empty, and rebuildContent() destroys and
    // recreates it. It is therefore looked up by name each time instead of being held in a pointer
    // that could dangle.
    if (auto* empty = findChild<QLabel*>("recentesEmpty"))
        empty->setText("Aucune " + ecranTexte(terms.singularLower(kModuleFacturationDevis, "facture")));
    body_->setCurrentIndex(loading_ ? 0 : 1);
}

void FacturationScreen::rebuildContent() {
    // takeAt() passes ownership of the layout item but does not delete its widget, so both are
    // deleted. For the trailing stretch widget() is null, and deleting null does nothing. Deletion
    // is immediate, so this method must not run from inside a signal handler of one of these
    // panels' own buttons.
    while (QLayoutItem* item = content_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    content_->addWidget(quickActions());
    content_->addWidget(statsCards());
    // balanceAgee() returns null when there is nothing outstanding, and the panel is then left out
    // entirely.
    if (QWidget* b = balanceAgee()) content_->addWidget(b);
    auto* row = new QWidget;
    auto* rh = new QHBoxLayout(row);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(14);
    // Equal stretch gives the two lists the same width. Top alignment lets a shorter list keep its
    // natural height instead of being stretched to match its neighbour.
    rh->addWidget(facturesRecentes(), 1, Qt::AlignTop);
    rh->addWidget(echeancesProches(), 1, Qt::AlignTop);
    content_->addWidget(row);
    if (!enRetard_.empty()) content_->addWidget(facturesEnRetard());
    // The stretch takes the spare height, so the panels stay packed at the top of a tall window.
    content_->addStretch();
}

// Builds the row of navigation tiles. Without the right to create quotes the Devis tile stays
// visible but disabled, whereas the new invoice tile is left out altogether when its right is
// missing.
QWidget* FacturationScreen::quickActions() {
    QVBoxLayout* v = nullptr;
    auto* panel = fhPanel("quickActions", &v);
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    std::vector<FhModuleNav> navs{
        {"Factures", "receipt", QColor("#006699"), true, false, "nav_factures"},
        {"Devis", "description", QColor("#7B61FF"), canCreateDevis_, false, "nav_devis"},
        {"Avoirs", "undo", QColor("#C42B1C"), true, false, "nav_avoirs"},
        {QString::fromUtf8("Règlements"), "payments", QColor("#0F7B0F"), true, false, "nav_reglements"},
        {QString::fromUtf8("Échéancier"), "event_note", QColor("#D83B01"), true, false, "nav_echeancier"}};
    if (canCreateFacture_) navs.push_back({"Nouvelle\nfacture", "add_circle", QColor("#006699"), true, true, "nav_nouvelle"});
    for (const auto& n : navs) {
        auto* b = new QPushButton;
        b->setObjectName(n.name);
        b->setEnabled(n.enabled);
        // QPushButton works out its size hint from its own text and icon, not from a layout placed
        // inside it. The button has neither, so the height for icon plus label is set by hand.
        b->setMinimumHeight(78);
        b->setCursor(n.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const QColor fg = n.primary ? QColor(Qt::white) : n.color;
        QColor shown = fg;
        if (!n.enabled) shown.setAlphaF(0.4f);
        // The disabled values are the enabled ones times 0.4, the same factor used for the icon
        // and text: 0.06 becomes 0.024 and the border's 0.2 becomes 0.08. The whole tile thus
        // fades evenly.
        const QString bg = n.primary ? n.color.name() : fhTint(n.color, n.enabled ? 0.06 : 0.024);
        const QString border = n.primary ? n.color.name() : fhTint(n.color, n.enabled ? 0.2 : 0.08);
        b->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }").arg(bg, border));
        auto* bv = new QVBoxLayout(b);
        bv->setSpacing(4);
        auto* icon = new QLabel;
        icon->setPixmap(AppTheme::icon(n.icon, shown, 26).pixmap(26, 26));
        // Icon and label lie on top of the button, so without this attribute they would be the
        // targets of mouse events and the button would not handle them directly.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setStyleSheet("background: transparent; border: none;");
        bv->addWidget(icon, 0, Qt::AlignCenter);
        auto* label = new QLabel(n.label);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(QString("background: transparent; border: none; color: %1; font-size: 11px; font-weight: 600;")
                                 .arg(shown.name(QColor::HexArgb)));
        bv->addWidget(label, 0, Qt::AlignCenter);
        // The key is what openModule() compares against. For ordinary tiles it is the visible
        // label, so renaming a tile means changing the matching branch there too. The primary
        // label contains a line break and needs a fixed key of its own.
        const QString key = n.primary ? QString("Nouvelle facture") : n.label;
        connect(b, &QPushButton::clicked, this, [this, key] { openModule(key); });
        h->addWidget(b, 1);
    }
    v->addLayout(h);
    return panel;
}

// Routes a tile key to its page. The rights for creating invoices and quotes are tested again
// here, so the method does not rely on the tile being hidden or disabled. An unknown key does
// nothing.
void FacturationScreen::openModule(const QString& label) {
    if (label == "Factures") {
        // The callback may be called after this screen has been destroyed. QPointer becomes null
        // in that case, and the reload is skipped.
        QPointer<FacturationScreen> self(this);
        openPage(this, new FacturesListScreen(services_), [self] {
            if (self) self->loadData();
        });
    } else if (label == "Nouvelle facture") {
        if (!canCreateFacture_) return;
        QPointer<FacturationScreen> self(this);
        openPage(this, new FactureFormScreen(services_, {}), [self] {
            if (self) self->loadData();
        });
    } else if (label == "Devis") {
        if (canCreateDevis_) openPageNamed("DevisListScreen", true);
    } else if (label == "Avoirs") {
        openPageNamed("AvoirsListScreen", true);
    } else if (label == QString::fromUtf8("Règlements")) {
        openPageNamed("ReglementsListScreen", true);
    } else if (label == QString::fromUtf8("Échéancier")) {
        openPageNamed("EcheancierScreen", true);
    }
}

// Opens a page known only by its registered name, which keeps this screen free of a dependency on
// the page's class. If nothing is registered under the name, the user gets a warning message and
// no page opens.
void FacturationScreen::openPageNamed(const std::string& name, bool reloadOnReturn) {
    auto it = fhPages().find(name);
    if (it == fhPages().end()) {
        showMessage(this, QString::fromUtf8("Écran à venir"), MessageKind::warning);
        return;
    }
    QPointer<FacturationScreen> self(this);
    openPage(this, it->second(services_), [self, reloadOnReturn] {
        if (self && reloadOnReturn) self->loadData();
    });
}

// Leads to the same target as the Échéancier tile, so it has the same reload and the same warning
// when that page is not registered.
void FacturationScreen::voirToutEcheances() { openPageNamed("EcheancierScreen", true); }
void FacturationScreen::voirToutRetard() { openPage(this, new FacturesListScreen(services_)); }

QWidget* FacturationScreen::statsCards() {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    const auto stat = [this](const char* k) {
        auto it = stats_.find(k);
        return it == stats_.end() ? 0.0 : it->second;
    };
    struct Item {
        const char* title;
        double amount;
        QString line;
        QColor color;
        const char* icon;
        const char* name;
    };
    // Each name is used three times: as the panel's object name and selector, and with "_amount"
    // and "_line" appended for the two value labels. The names must therefore stay unique and
    // valid as selector ids.
    const Item items[] = {
        {"CA du mois", stat("caMois"), fhCount(stat("nbFacturesMois")) + " factures", QColor("#0F7B0F"), "trending_up", "stat_caMois"},
        {"En attente", stat("montantEnAttente"), fhCount(stat("nbFacturesEnAttente")) + " factures",
         QColor("#D83B01"), "hourglass_empty", "stat_enAttente"},
        {"En retard", stat("montantEnRetard"), fhCount(stat("nbFacturesEnRetard")) + " factures", QColor("#C42B1C"), "warning",
         "stat_enRetard"},
        {"Total payé", stat("montantPaye"), fhCount(stat("nbFacturesPayeesAnnee")) + " factures", QColor("#006699"), "check_circle",
         "stat_totalPaye"}};
    for (const auto& it : items) {
        QVBoxLayout* v = nullptr;
        auto* card = fhPanel(it.name, &v);
        auto* top = new QHBoxLayout;
        auto* t = new QLabel(QString::fromUtf8(it.title));
        t->setStyleSheet("color: #6B6B6B; border: none;");
        top->addWidget(t);
        top->addStretch();
        auto* icon = new QLabel;
        icon->setPixmap(AppTheme::icon(it.icon, it.color, 22).pixmap(22, 22));
        icon->setStyleSheet("border: none;");
        top->addWidget(icon);
        v->addLayout(top);
        auto* amount = new QLabel(ecranMontant(it.amount));
        amount->setObjectName(QString(it.name) + "_amount");
        amount->setStyleSheet(QString("font-size: 20px; font-weight: bold; color: %1; border: none;").arg(it.color.name()));
        v->addWidget(amount);
        auto* line = new QLabel(it.line);
        line->setObjectName(QString(it.name) + "_line");
        line->setStyleSheet("color: #8A8A8A; font-size: 12px; border: none;");
        v->addWidget(line);
        h->addWidget(card, 1);
    }
    return row;
}

QWidget* FacturationScreen::balanceAgee() {
    const auto value = [this](const char* k) {
        auto it = balance_.find(k);
        return it == balance_.end() ? 0.0 : it->second;
    };
    const double total = value("total");
    // An exact comparison is enough to catch both a missing "total" key, which value() turns into
    // 0.0, and a stored zero. Returning before any widget is created leaves nothing to clean up.
    if (total == 0) return nullptr;
    QVBoxLayout* v = nullptr;
    auto* panel = fhPanel("balanceAgee", &v);
    auto* head = new QHBoxLayout;
    auto* t = new QLabel(QString::fromUtf8("Balance âgée des créances"));
    t->setStyleSheet("font-weight: 600; font-size: 14px; border: none;");
    head->addWidget(t);
    head->addStretch();
    auto* tot = new QLabel("Total: " + ecranMontant(total));
    tot->setObjectName("balanceTotal");
    tot->setStyleSheet("font-weight: 600; border: none;");
    head->addWidget(tot);
    v->addLayout(head);
    auto* cols = new QHBoxLayout;
    struct Bucket {
        const char* label;
        const char* key;
        QColor color;
    };
    // The second column holds the keys looked up in balance_, so it must match the service's
    // spelling exactly. A misspelt key would raise no error and simply show a zero amount.
    const Bucket buckets[] = {{"Non échu", "nonEchu", QColor("#0F7B0F")},
                              {"0-30 jours", "0-30", QColor("#0078D4")},
                              {"31-60 jours", "31-60", QColor("#D83B01")},
                              {"61-90 jours", "61-90", QColor("#E67E22")},
                              {"+90 jours", "+90", QColor("#C42B1C")}};
    for (const auto& b : buckets) {
        const double amount = value(b.key);
        // Gives the bucket's part of the total in percent: 500 out of 2000 is 25. A negative total
        // still shows the panel, but with every share at 0, which avoids percentages with a
        // reversed sign.
        const double share = total > 0 ? amount / total * 100 : 0;
        auto* col = new QVBoxLayout;
        auto* l = new QLabel(QString::fromUtf8(b.label));
        l->setStyleSheet("color: #6B6B6B; font-size: 12px; border: none;");
        col->addWidget(l);
        auto* track = new QProgressBar;
        track->setObjectName(QString("balanceBar_") + b.key);
        // The bar counts in tenths of a percent, so small shares remain visible and match the one
        // decimal in the label: 33.33 % becomes 333 out of 1000. QProgressBar ignores values
        // outside its range, so a negative share leaves the bar empty.
        track->setRange(0, 1000);
        track->setValue(int(std::lround(share * 10)));
        track->setTextVisible(false);
        track->setFixedHeight(6);
        track->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                     "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                 .arg(fhTint(b.color, 0.15), b.color.name()));
        col->addWidget(track);
        auto* a = new QLabel(ecranMontant(amount));
        a->setStyleSheet(QString("color: %1; font-weight: bold; border: none;").arg(b.color.name()));
        col->addWidget(a);
        auto* p = new QLabel(QString::fromStdString(MontantFormat{.decimals = 1}.format(share)) + "%");
        p->setObjectName(QString("balanceShare_") + b.key);
        p->setStyleSheet("color: #8A8A8A; font-size: 11px; border: none;");
        col->addWidget(p);
        cols->addLayout(col, 1);
    }
    v->addLayout(cols);
    return panel;
}

QWidget* FacturationScreen::facturesRecentes() {
    QVBoxLayout* v = nullptr;
    auto* panel = fhPanel("facturesRecentes", &v);
    auto* head = new QHBoxLayout;
    auto* t = new QLabel(QString::fromUtf8("Factures récentes"));
    t->setStyleSheet("font-weight: 600; font-size: 14px; border: none;");
    head->addWidget(t);
    head->addStretch();
    auto* all = new QPushButton("Voir tout");
    all->setObjectName("recentesVoirTout");
    all->setFlat(true);
    all->setStyleSheet("QPushButton { color: #006699; background: transparent; border: none; font-weight: 600; }");
    connect(all, &QPushButton::clicked, this, [this] { openPage(this, new FacturesListScreen(services_)); });
    head->addWidget(all);
    v->addLayout(head);
    if (recentes_.empty()) {
        auto* e = new QLabel("Aucune " + ecranTexte(AppTerminologyService::instance().singularLower(kModuleFacturationDevis, "facture")));
        // refreshView() finds the label by this name and rewrites its text when the terminology
        // changes, so the name and the wording have to stay in step with that method.
        e->setObjectName("recentesEmpty");
        e->setStyleSheet("color: #8A8A8A; border: none;");
        v->addWidget(e, 0, Qt::AlignCenter);
        return panel;
    }
    auto* grid = new QGridLayout;
    const char* heads[] = {"Numéro", "Client", "Montant", "Statut"};
    for (int c = 0; c < 4; ++c) {
        auto* l = new QLabel(QString::fromUtf8(heads[c]));
        l->setStyleSheet("color: #8A8A8A; font-size: 11px; font-weight: 600; border: none;");
        // The headings use the alignment of the cells below them: amounts to the right, status
        // badges centred, the rest to the left.
        grid->addWidget(l, 0, c, c == 2 ? Qt::AlignRight : c == 3 ? Qt::AlignCenter : Qt::AlignLeft);
    }
    // Row 0 holds the headings, and invoices and dividers then alternate. With three invoices,
    // they land on rows 1, 3 and 5 and the dividers on rows 2 and 4.
    int row = 1;
    for (const auto& f : recentes_) {
        auto* num = new QLabel(ecranTexte(f.numero));
        num->setObjectName("recenteNumero");
        num->setStyleSheet("font-weight: bold; border: none;");
        grid->addWidget(num, row, 0);
        auto* client = new QLabel(ecranTexte(f.clientNom) + "<br><span style='color:#8A8A8A; font-size:11px'>" + ecranJour(f.dateFacture) + "</span>");
        client->setStyleSheet("border: none;");
        grid->addWidget(client, row, 1);
        auto* amount = new QLabel(ecranMontant(f.totalTTC()));
        amount->setStyleSheet("font-weight: bold; border: none;");
        grid->addWidget(amount, row, 2, Qt::AlignRight);
        const auto st = statutPresentation(f.statut);
        auto* badge = new QLabel(st.label);
        badge->setStyleSheet(QString("background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-size: 11px; border: none;")
                                 .arg(fhTint(st.color, 0.12), st.color.name()));
        grid->addWidget(badge, row, 3, Qt::AlignCenter);
        // A listed invoice opens from its row.
        for (QWidget* cell : {static_cast<QWidget*>(num), static_cast<QWidget*>(client), static_cast<QWidget*>(amount),
                              static_cast<QWidget*>(badge)})
            ouvrirFactureAuClic(cell, services_, f.id, [this] { loadData(); });
        ++row;
        // Comparing addresses identifies the last element without an index. It works because f is
        // a reference into recentes_; with a copy the test would always be true and a divider
        // would follow the last row.
        if (&f != &recentes_.back()) grid->addWidget(fhDivider(), row++, 0, 1, 4);
    }
    // The client column takes the spare width, so the number, amount and status columns stay close
    // to the size of their content.
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    return panel;
}

QWidget* FacturationScreen::echeancesProches() {
    QVBoxLayout* v = nullptr;
    auto* panel = fhPanel("echeancesProches", &v);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("calendar_today", QColor("#D83B01"), 18).pixmap(18, 18));
    icon->setStyleSheet(QString("background: %1; border-radius: 6px; padding: 4px; border: none;").arg(fhTint(QColor("#D83B01"), 0.1)));
    head->addWidget(icon);
    auto* t = new QLabel(QString::fromUtf8("Échéances à venir"));
    t->setStyleSheet("font-weight: 600; font-size: 14px; border: none;");
    head->addWidget(t);
    head->addStretch();
    auto* all = new QPushButton("Voir tout");
    all->setObjectName("echeancesVoirTout");
    all->setFlat(true);
    all->setStyleSheet("QPushButton { color: #006699; background: transparent; border: none; font-weight: 600; }");
    connect(all, &QPushButton::clicked, this, [this] { voirToutEcheances(); });
    head->addWidget(all);
    v->addLayout(head);
    if (echeances_.empty()) {
        auto* e = new QLabel(QString::fromUtf8("Aucune échéance à venir"));
        e->setObjectName("echeancesEmpty");
        e->setStyleSheet("color: #8A8A8A; border: none;");
        v->addWidget(e, 0, Qt::AlignCenter);
        return panel;
    }
    v->addWidget(fhDivider());
    // The clock is read once, so all badges in the panel are measured from the same instant.
    const DateTime now = DateTime::now();
    for (std::size_t i = 0; i < echeances_.size(); ++i) {
        const auto& e = echeances_[i];
        // Converts the time left to whole days, treating the count as microseconds. Integer
        // division truncates toward zero: 3 days and 23 hours gives 3, and anything less than a
        // day before or after now gives 0.
        const long long days = (e.dateEcheance - now).count() / (24LL * 3600 * 1000000);
        // The limits are inclusive: 3 days is red, 4 to 7 orange, 8 and more blue. Negative values
        // also fall in the red range.
        const QColor c = days <= 3 ? QColor("#C42B1C") : days <= 7 ? QColor("#D83B01") : QColor("#0078D4");
        auto* h = new QHBoxLayout;
        auto* badge = new QLabel(QString::number(days) + "j");
        badge->setObjectName("echeanceBadge");
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QString("background: %1; border: 1px solid %2; color: %3; border-radius: 8px; font-weight: bold;")
                                 .arg(fhTint(c, 0.1), fhTint(c, 0.3), c.name()));
        h->addWidget(badge);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(0);
        auto* num = new QLabel(ecranTexte(e.factureNumero));
        num->setObjectName("echeanceNumero");
        num->setStyleSheet("font-weight: bold; border: none;");
        mid->addWidget(num);
        auto* client = new QLabel(ecranTexte(e.clientNom));
        client->setStyleSheet("color: #8A8A8A; border: none;");
        mid->addWidget(client);
        auto* date = new QLabel(ecranJour(e.dateEcheance));
        // The date takes its colour from the instalment's status, independently of the badge,
        // whose colour depends on the days left. The two can therefore differ within one row.
        date->setStyleSheet(QString("color: %1; font-size: 12px; border: none;").arg(fhEcheanceColor(e.statut()).name()));
        mid->addWidget(date);
        h->addLayout(mid, 1);
        auto* amount = new QLabel(ecranMontant(e.montantRestant()));
        amount->setStyleSheet("font-weight: bold; border: none;");
        h->addWidget(amount);
        v->addLayout(h);
        // Dividers go between entries only, so the last one is not followed by a line.
        if (i + 1 < echeances_.size()) v->addWidget(fhDivider());
    }
    return panel;
}

// Expects a non-empty list: rebuildContent() calls it only in that case, so there is no
// empty-state label as in the two lists above.
QWidget* FacturationScreen::facturesEnRetard() {
    const QColor red("#C42B1C");
    QVBoxLayout* v = nullptr;
    // The panel has a pale red background instead of white, which is why the labels placed on it
    // set a transparent background.
    auto* panel = fhPanel("facturesEnRetard", &v, fhTint(red, 0.04), fhTint(red, 0.25));
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppTheme::icon("warning", red, 18).pixmap(18, 18));
    icon->setStyleSheet("border: none; background: transparent;");
    head->addWidget(icon);
    auto* t = new QLabel("Factures en retard");
    t->setStyleSheet(QString("font-weight: 600; font-size: 14px; color: %1; border: none; background: transparent;").arg(red.name()));
    head->addWidget(t);
    head->addStretch();
    auto* all = new QPushButton("Voir tout");
    all->setObjectName("retardVoirTout");
    all->setFlat(true);
    all->setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: none; font-weight: 600; }").arg(red.name()));
    connect(all, &QPushButton::clicked, this, [this] { voirToutRetard(); });
    head->addWidget(all);
    v->addLayout(head);
    v->addWidget(fhDivider(fhTint(red, 0.1)));
    for (std::size_t i = 0; i < enRetard_.size(); ++i) {
        const auto& f = enRetard_[i];
        auto* h = new QHBoxLayout;
        // The number of days late is computed by the invoice itself, not from a clock read here.
        // The plus sign sets it apart from the days remaining in the upcoming list: 12 is shown as
        // "+12j".
        auto* badge = new QLabel("+" + QString::number(f.joursRetard()) + "j");
        badge->setObjectName("retardBadge");
        badge->setFixedSize(48, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QString("background: %1; color: white; border-radius: 8px; font-weight: bold;").arg(red.name()));
        h->addWidget(badge);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(0);
        auto* num = new QLabel(ecranTexte(f.numero));
        num->setStyleSheet("font-weight: bold; border: none; background: transparent;");
        mid->addWidget(num);
        auto* client = new QLabel(ecranTexte(f.clientNom));
        client->setStyleSheet("color: #8A8A8A; border: none; background: transparent;");
        mid->addWidget(client);
        auto* ech = new QLabel(QString::fromUtf8("Échéance: ") + ecranJour(f.dateEcheance));
        ech->setStyleSheet("font-size: 12px; border: none; background: transparent;");
        mid->addWidget(ech);
        h->addLayout(mid, 1);
        // Shows what is still owed, whereas the recent invoices list shows the full total
        // including tax. The same partly paid invoice can thus appear with two different amounts
        // on this screen.
        auto* amount = new QLabel(ecranMontant(f.montantRestant()));
        amount->setStyleSheet(QString("font-weight: bold; color: %1; border: none; background: transparent;").arg(red.name()));
        h->addWidget(amount);
        v->addLayout(h);
        if (i + 1 < enRetard_.size()) v->addWidget(fhDivider(fhTint(red, 0.1)));
    }
    return panel;
}

}  // namespace tavrin::facturation
