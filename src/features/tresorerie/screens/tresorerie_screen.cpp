/*
 * Builds the treasury dashboard, a header of four figures above account cards, payment modes,
 * charts and latest operations, with a floating action button over the page. Control runs in one
 * loop: a load gathers the data into one struct, a callback copies it into the screen's fields,
 * and redraw rebuilds the widgets from those fields. Dialogs and opened pages feed back into that
 * loop by starting a new load. The widgets are created once in the constructor, and the redraw
 * methods find stack pages by index, so the order in which pages are added there matters to them.
 * Rights are read before the widgets are built, because they decide which buttons and card actions
 * exist.
 */
#include "features/tresorerie/screens/tresorerie_screen.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <future>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tresorerie/screens/compte_form_dialog.h"
#include "features/tresorerie/screens/compte_gestion_screen.h"
#include "features/tresorerie/screens/modes_paiement_screen.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "features/tresorerie/screens/tresorerie_charts.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/widgets/compte_card.h"
#include "features/tresorerie/widgets/operation_tile.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {

namespace {

const QColor kTdBleu(0x006699);
const QColor kTdVert(0x4CAF50);
const QColor kTdRouge(0xF44336);
const QColor kTdVertClair(0x81C784);
const QColor kTdRougeClair(0xE57373);
// Colours by rank, the largest category first. The category legend and donut index this array
// directly, so its length must not fall below the number of categories redrawCharts keeps, which
// is five.
const QColor kTdRangs[] = {QColor(0x006699), QColor(0x4CAF50), QColor(0xF44336), QColor(0xFF9800), QColor(0x9C27B0)};

QFrame* tdCarte(const char* name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    // The rule names the object as well as the class. QLabel derives from QFrame, so a bare QFrame
    // rule would also draw the white background and the border round the labels inside the card.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; border: 1px solid #E8E8E8; }")
                         .arg(QString::fromLatin1(name)));
    return f;
}

// Returns the title row so that the caller can append a link to it. The title takes all the
// stretch, which pushes whatever is added afterwards to the right edge.
QHBoxLayout* tdTitreSection(QVBoxLayout* col, const char* icon, const QString& titre) {
    auto* h = new QHBoxLayout;
    h->addWidget(tsIcone(icon, kTdBleu, 22));
    h->addWidget(tsTexte(titre, QStringLiteral("font-size: 17px; font-weight: 700; color: #1A2740;")), 1);
    col->addLayout(h);
    return h;
}

QPushButton* tdLien(const char* name, const QString& texte, const char* icon) {
    auto* b = new QPushButton(AppTheme::icon(icon, kTdBleu, 18), texte);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #006699; border: none; font-weight: 600; padding: 4px 8px; }"));
    return b;
}

// Adds one legend row, a coloured dot, a caption and an amount, and returns the amount label,
// which stays empty until redrawCharts fills it. The given name goes to the amount; the caption
// gets the same name followed by "Label".
QLabel* tdLegende(QVBoxLayout* v, const QColor& c, const QString& libelle, const char* name) {
    auto* h = new QHBoxLayout;
    auto* point = new QLabel;
    point->setFixedSize(10, 10);
    point->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(c.name()));
    h->addWidget(point);
    auto* l = tsTexte(libelle, QStringLiteral("color: #616161;"));
    l->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    h->addWidget(l, 1);
    auto* val = tsTexte(QString(), QStringLiteral("font-weight: 600; color: %1;").arg(c.name()));
    val->setObjectName(name);
    h->addWidget(val);
    v->addLayout(h);
    return val;
}

}  // namespace

// The account cards, laid out in the grid's columns at every width.
class TresoComptesGrille : public QWidget {
public:
    using QWidget::QWidget;
    // Takes ownership of the new cards and deletes the previous ones, so pointers obtained earlier
    // from cartes() dangle after this call. Reparenting a widget hides it in Qt, hence the
    // explicit show(). The layout is redone even at an unchanged width, because the number of
    // cards decides the grid's height.
    void setCartes(std::vector<QWidget*> cartes) {
        for (auto* c : cartes_) delete c;
        cartes_ = std::move(cartes);
        for (auto* c : cartes_) {
            c->setParent(this);
            c->show();
        }
        placer();
    }
    const std::vector<QWidget*>& cartes() const { return cartes_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // placer() sets the widget's own height, which brings another resize event. Reacting to
        // width changes alone keeps that second event from laying everything out again.
        if (e->size().width() != e->oldSize().width()) placer();
    }

private:
    // Places the cards by hand and fixes the grid's height to fit them. At a width of 824 there
    // are 3 columns, so a card is (824 - 24) / 3 = 266.67 wide; its ratio is 1.6, which gives a
    // height of 167. The third card starts at 2 * 278.67, rounded to 557. Its width is cut down to
    // 266, so it ends at 823, inside the grid.
    void placer() {
        const int w = width();
        const int n = TresorerieScreen::colonnesGrille(w);
        const double cw = (w - 12.0 * (n - 1)) / n;
        const int ch = static_cast<int>(std::lround(cw / TresorerieScreen::ratioCarte(cw)));
        for (int i = 0; i < static_cast<int>(cartes_.size()); ++i)
            cartes_[static_cast<std::size_t>(i)]->setGeometry(
                static_cast<int>(std::lround((i % n) * (cw + 12))), (i / n) * (ch + 12), static_cast<int>(cw), ch);
        // Rounds the row count up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, so 3 * 167 + 2
        // * 12 = 525 high for cards 167 high. With no card the count is 0, and the height is set
        // to 0 apart, since the formula would give -12.
        const int lignes = (static_cast<int>(cartes_.size()) + n - 1) / n;
        setFixedHeight(lignes == 0 ? 0 : lignes * ch + (lignes - 1) * 12);
    }
    std::vector<QWidget*> cartes_;
};

// The three chart cards: one row from 800 wide, else one under the other.
class TresoChartsRangee : public QWidget {
public:
    explicit TresoChartsRangee(QWidget* parent = nullptr) : QWidget(parent) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(16);
    }
    QBoxLayout* boite() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const auto d = TresorerieScreen::chartsEnLigne(e->size().width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is changed only when the width crosses the threshold, which spares a
        // needless layout pass on the other resizes.
        if (layout_->direction() != d) layout_->setDirection(d);
    }

private:
    QBoxLayout* layout_;
};

// The floating actions: the main button and, while open, the permitted actions above it.
class TresoSpeedDial : public QWidget {
public:
    explicit TresoSpeedDial(QWidget* parent) : QWidget(parent) {
        setObjectName("speedDial");
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        actions_ = new QWidget;
        actionsLayout_ = new QVBoxLayout(actions_);
        actionsLayout_->setContentsMargins(0, 0, 0, 4);
        actionsLayout_->setSpacing(12);
        v->addWidget(actions_, 0, Qt::AlignRight);
        main_ = new QPushButton;
        main_->setObjectName("speedDialButton");
        main_->setCursor(Qt::PointingHandCursor);
        main_->setMinimumHeight(48);
        v->addWidget(main_, 0, Qt::AlignRight);
        rotation_ = new QVariantAnimation(this);
        rotation_->setDuration(200);
        // not typed: an animation's value
        connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& a) { iconAt(a.toDouble()); });
    }
    QPushButton* main() const { return main_; }
    // Appends one row, so the first action added stands highest and the last one nearest the main
    // button. The chip and the round button each hold their own copy of run, and either click
    // calls it. The given name goes to the round button, with "Row" and "Label" added for the
    // other two.
    void addAction(const char* name, const QString& label, const char* icon, const QColor& c, std::function<void()> run) {
        auto* rangee = new QWidget;
        rangee->setObjectName(QString::fromLatin1(name) + QStringLiteral("Row"));
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 0, 4, 0);
        h->addStretch();
        // The label is part of the target, as on the round button.
        auto* chip = new QPushButton(label);
        chip->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1A2740; border-radius: 6px; "
                                           "padding: 4px 10px; border: 1px solid #E0E0E0; font-weight: 600; }"));
        connect(chip, &QPushButton::clicked, this, [run] { run(); });
        h->addWidget(chip);
        auto* b = new QPushButton(AppTheme::icon(icon, QColor(Qt::white), 20), QString());
        b->setObjectName(name);
        b->setToolTip(label);
        b->setFixedSize(40, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 20px; border: none; }").arg(c.name()));
        connect(b, &QPushButton::clicked, this, [run] { run(); });
        h->addWidget(b);
        actionsLayout_->addWidget(rangee);
    }
    // Shows or hides the actions and restyles the main button. Visibility is changed first because
    // iconAt reads it to choose between the two icons. Closing stops the animation and draws the
    // resting icon directly; without the stop, a later animation step could turn it again. The
    // widget resizes itself here but does not move, so the owner has to place it again afterwards.
    void setOpen(bool open) {
        actions_->setVisible(open);
        main_->setText(open ? QStringLiteral("Fermer") : QStringLiteral("Actions"));
        main_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 24px; padding: 0 20px; "
                                            "font-weight: 700; border: none; border-bottom: %2px solid rgba(0,0,0,60); }")
                                 .arg(open ? QStringLiteral("#424242") : kTdBleu.name())
                                 .arg(open ? 1 : 3));
        if (open) {
            rotation_->stop();
            rotation_->setStartValue(0.0);
            rotation_->setEndValue(45.0);
            rotation_->start();
        } else {
            rotation_->stop();
            iconAt(0);
        }
        adjustSize();
    }

private:
    // Renders the icon for one animation step. The picture is fetched anew for each step and
    // turned from its upright state, so smoothing losses do not build up from one step to the
    // next. A zero angle skips the transform.
    void iconAt(double degres) {
        const bool open = actions_->isVisible();
        QPixmap pm = AppTheme::icon(open ? "close" : "bolt", QColor(Qt::white), 22).pixmap(22, 22);
        if (open && degres != 0) {
            QTransform t;
            t.rotate(degres);
            pm = pm.transformed(t, Qt::SmoothTransformation);
        }
        main_->setIcon(QIcon(pm));
    }
    QWidget* actions_;
    QVBoxLayout* actionsLayout_;
    QPushButton* main_;
    QVariantAnimation* rotation_;
};

// Reads everything the dashboard shows and returns it in one struct. Four reads run on their own
// threads while the calling thread does the other two, so their waits overlap; the call itself
// blocks until all six are done. It touches no widget, which lets it run as the work part of a
// load. An exception from any read reaches the caller, either directly or through get().
TableauDeBordDonnees chargerTableauDeBord(TresorerieService& service, const QDate& today) {
    TresorerieService* t = &service;
    // The category month and the seven days from the local clock, each to the
    // last millisecond before its next local midnight; calendar days, so a
    // day of 23 or 25 hours is neither doubled nor lost.
    const QDate premier(today.year(), today.month(), 1);
    // Both periods are built from local midnights. With today at 31 March, the month runs from 1
    // March 00:00 to 31 March 23:59:59.999, and the seven days start on 25 March 00:00. addMonths
    // carries December over into January of the next year.
    const auto minuit = [](const QDate& d) { return DateTime::local(d.year(), d.month(), d.day()); };
    const DateTime debutMois = minuit(premier);
    const DateTime finMois = minuit(premier.addMonths(1)) - std::chrono::milliseconds(1);
    TableauDeBordDonnees d;
    // Oldest day first: index 0 is six days ago and index 6 is today. The two daily totals below
    // use the same indexes, and so does the chart that draws them.
    for (int k = 6; k >= 0; --k) d.jours.push_back(today.addDays(-k));
    const DateTime debut7 = minuit(d.jours.front());
    const DateTime fin7 = minuit(today.addDays(1)) - std::chrono::milliseconds(1);

    // The async policy makes each read start at once on its own thread instead of waiting for
    // get(). A future obtained this way also waits for its task when destroyed, so if one of the
    // direct reads below throws, the function does not leave before the running tasks have
    // finished with the service.
    auto stats = std::async(std::launch::async, [t] { return t->getTresorerieStats(); });
    auto comptes = std::async(std::launch::async, [t] { return t->getComptes(); });
    auto flux = std::async(std::launch::async, [t] { return t->getFluxMois(); });
    auto categories =
        std::async(std::launch::async, [t, debutMois, finMois] { return t->getFluxParCategorie(debutMois, finMois); });
    d.dernieres = t->getDernieresOperations(5);
    const auto recentes = t->getOperationsRecentes(debut7, fin7);
    // Seven zeros up front, so a day without operations still has its point on the curve and the
    // sums below can index directly.
    d.entrees.assign(7, 0);
    d.sorties.assign(7, 0);
    for (const auto& o : recentes) {
        // Operations in any state other than validated leave the daily totals untouched, though
        // the latest operations fetched above are not filtered here.
        if (o.statut != StatutOperation::validee) continue;
        const auto it = std::find(d.jours.begin(), d.jours.end(), tsJourLocal(o.dateOperation));
        // The position in d.jours becomes the index of the total. With days from 25 to 31 March,
        // an operation on the 27th lands at index 2. A day outside the list would give index 7,
        // past the end of both vectors, so it is skipped. Entries go to one total and every other
        // type to the other.
        if (it == d.jours.end()) continue;
        (o.type == TypeOperation::entree ? d.entrees : d.sorties)[static_cast<std::size_t>(it - d.jours.begin())] += o.montant;
    }
    d.stats = stats.get();
    d.comptes = comptes.get();
    d.fluxMois = flux.get();
    d.categories = categories.get();
    return d;
}

// One set of openers shared by all the screens, created on first use. The constructor looks at
// which ones are set to decide on the speed dial's entries, so they must be filled in before a
// screen is built: one set later adds no entry to an existing screen. The click reads the set
// again, so clearing an opener while its entry exists would make the call throw.
TresorerieScreen::Openers& TresorerieScreen::openers() {
    static Openers o;
    return o;
}

// Number of card columns for a grid width; each threshold belongs to the larger count, so 799
// gives 2 and 800 gives 3. The result is at least 1, and the grid's layout relies on that because
// it divides by it.
int TresorerieScreen::colonnesGrille(int largeur) {
    if (largeur >= 1200) return 4;
    if (largeur >= 800) return 3;
    if (largeur >= 500) return 2;
    return 1;
}

// Width divided by height of a card, so wider cards grow less tall than a fixed ratio would make
// them. A grid 500 wide has two cards of 244, which fall under 280: 244 / 1.6 = 152.5, rounded to
// a height of 153.
double TresorerieScreen::ratioCarte(double largeurCarte) {
    if (largeurCarte < 280) return 1.6;
    if (largeurCarte < 340) return 1.85;
    if (largeurCarte < 420) return 2.1;
    return 2.4;
}

bool TresorerieScreen::chartsEnLigne(int largeur) { return largeur >= 800; }

TresorerieScreen::TresorerieScreen(TresorerieDashboardServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)) {
    // Missing settings and terminology services fall back to the application's instances. This has
    // to come before anything else uses them, since title() and the load's callback dereference
    // both without a check.
    if (!services_.parametres) services_.parametres = &parametres::ParametresService::instance();
    if (!services_.terminology) services_.terminology = &AppTerminologyService::instance();
    setObjectName("tresorerieScreen");
    // Must come before the widgets are built: the visibility of two account buttons and the
    // entries of the speed dial are decided once, during construction, from these rights.
    loadPermissions();
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Header: title and refresh, then the four figures on a darker band.
    auto* tete = new QWidget;
    tete->setObjectName("headerBand");
    tete->setAttribute(Qt::WA_StyledBackground);
    tete->setStyleSheet(QStringLiteral("QWidget#headerBand { background: #006699; }"));
    auto* tv = new QVBoxLayout(tete);
    tv->setContentsMargins(16, 12, 12, 12);
    auto* ligneTitre = new QHBoxLayout;
    ligneTitre->addWidget(tsIcone("account_balance_wallet", QColor(Qt::white), 26));
    title_ = tsTexte(QString(), QStringLiteral("color: white; font-size: 21px; font-weight: 700;"));
    title_->setObjectName("titleLabel");
    ligneTitre->addWidget(title_, 1);
    auto* actualiser = bandIconButton(QStringLiteral("refreshButton"), "refresh", QColor(Qt::white), QStringLiteral("Actualiser"));
    connect(actualiser, &QPushButton::clicked, this, [this] { loadData(false); });
    ligneTitre->addWidget(actualiser);
    tv->addLayout(ligneTitre);
    auto* stats = new QFrame;
    stats->setObjectName("statsBand");
    stats->setStyleSheet(QStringLiteral("QFrame#statsBand { background: rgba(0,0,0,45); border-radius: 10px; }"));
    auto* sh = new QHBoxLayout(stats);
    sh->setContentsMargins(8, 10, 8, 10);
    // The order is fixed by redraw(), which fills the value labels by index: 0 total balance, 1
    // entries, 2 exits, 3 net.
    const struct {
        const char* name;
        const char* icon;
        const char* libelle;
    } items[] = {{"statSoldeTotal", "account_balance_wallet", "Solde Total"},
                 {"statEntrees", "arrow_downward", "Entrees du mois"},
                 {"statSorties", "arrow_upward", "Sorties du mois"},
                 {"statNet", "trending_up", "Solde net"}};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto* sep = new QFrame;
            sep->setFixedWidth(1);
            sep->setStyleSheet(QStringLiteral("background: rgba(255,255,255,60);"));
            sh->addWidget(sep);
        }
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        auto* ic = tsIcone(items[i].icon, QColor(255, 255, 255, 200), 18);
        ic->setAlignment(Qt::AlignCenter);
        v->addWidget(ic);
        statValues_[i] = tsTexte(QString(), QStringLiteral("color: white; font-size: 16px; font-weight: 700;"));
        statValues_[i]->setObjectName(items[i].name);
        statValues_[i]->setAlignment(Qt::AlignCenter);
        v->addWidget(statValues_[i]);
        auto* l = tsTexte(QString::fromUtf8(items[i].libelle), QStringLiteral("color: rgba(255,255,255,190); font-size: 11px;"));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        sh->addLayout(v, 1);
    }
    tv->addWidget(stats);
    racine->addWidget(tete);

    body_ = new QStackedWidget;
    racine->addWidget(body_, 1);
    // Page 0 is the loading page and page 1 the dashboard; loadData and redraw switch between them
    // by these numbers.
    body_->addWidget(loadingPage(true));
    auto* defile = new QScrollArea;
    defile->setObjectName("dashboardScroll");
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    QVBoxLayout* col = nullptr;
    // The bottom margin of 96 leaves room under the last card for the closed speed dial, whose
    // button is at least 48 high and stands 20 above the screen's lower edge.
    defile->setWidget(pageBackgroundBody("dashboardPage", QMargins(16, 16, 16, 96), 24, &col));
    body_->addWidget(defile);

    // Accounts.
    {
        auto* section = new QVBoxLayout;
        section->setSpacing(12);
        auto* h = tdTitreSection(section, "account_balance_wallet", QStringLiteral("Mes Comptes"));
        gererComptes_ = tdLien("gererComptesButton", QStringLiteral("Gérer comptes"), "settings");
        gererComptes_->setVisible(droits_.gererComptes);
        connect(gererComptes_, &QPushButton::clicked, this, [this] { ouvrirPage(new CompteGestionScreen(
                                                                  CompteGestionServices{.screens = services_.screens,
                                                                                        .refreshCounter = services_.refreshCounter})); });
        h->addWidget(gererComptes_);
        comptesStack_ = new QStackedWidget;
        comptesStack_->setObjectName("comptesStack");
        grille_ = new TresoComptesGrille;
        grille_->setObjectName("comptesGrid");
        // The grid is page 0 and the empty-state card page 1; redrawComptes relies on both
        // numbers.
        comptesStack_->addWidget(grille_);
        auto* vide = tdCarte("comptesVides");
        auto* vv = new QVBoxLayout(vide);
        auto* i = tsIcone("account_balance_wallet", QColor(0xBDBDBD), 48);
        i->setAlignment(Qt::AlignCenter);
        vv->addWidget(i);
        auto* t = tsTexte(QStringLiteral("Aucun compte crée"), QStringLiteral("color: #757575; font-size: 15px;"));
        t->setObjectName("comptesVidesText");
        t->setAlignment(Qt::AlignCenter);
        vv->addWidget(t);
        creerCompte_ = tsBouton("creerCompteButton", QStringLiteral("Créer un compte"), kTdBleu, "add");
        creerCompte_->setVisible(droits_.creerCompte);
        connect(creerCompte_, &QPushButton::clicked, this, [this] { showCompteForm(std::nullopt); });
        vv->addWidget(creerCompte_, 0, Qt::AlignHCenter);
        comptesStack_->addWidget(vide);
        section->addWidget(comptesStack_);
        col->addLayout(section);
    }
    // Payment modes.
    {
        auto* section = new QVBoxLayout;
        section->setSpacing(12);
        auto* h = tdTitreSection(section, "payment", QStringLiteral("Modes de paiement"));
        auto* gerer = tdLien("gererModesButton", QStringLiteral("Gérer modes de paiement"), "settings");
        connect(gerer, &QPushButton::clicked, this, [this] {
            ouvrirPage(new ModesPaiementScreen(ModesPaiementServices{.parametres = services_.parametres,
                                                                     .users = services_.screens.users,
                                                                     .refreshCounter = services_.refreshCounter}));
        });
        h->addWidget(gerer);
        auto* carte = tdCarte("modesCard");
        auto* cv = new QVBoxLayout(carte);
        modesStack_ = new QStackedWidget;
        modesChips_ = new QWidget;
        modesChips_->setObjectName("modesChips");
        // The layout installs itself on its parent, so no pointer is kept: redrawModes gets it
        // back through modesChips_->layout().
        new FlowLayout(modesChips_, 10);
        modesStack_->addWidget(modesChips_);
        auto* aucun = tsTexte(QStringLiteral("Aucun mode actif"), QStringLiteral("color: #9E9E9E;"));
        aucun->setObjectName("aucunModeText");
        aucun->setAlignment(Qt::AlignCenter);
        modesStack_->addWidget(aucun);
        cv->addWidget(modesStack_);
        section->addWidget(carte);
        col->addLayout(section);
    }
    // Charts.
    {
        auto* rangee = new TresoChartsRangee;
        rangee->setObjectName("chartsRow");
        charts_ = rangee->boite();
        // Creates a chart card with its title row, adds it to the row of charts with the same
        // stretch as its neighbours, and returns the card's inner layout so that the caller can
        // put the chart and legend under the title.
        const auto carte = [&](const char* name, const char* icon, const QColor& c, const QString& titre) {
            auto* f = tdCarte(name);
            f->setFixedHeight(340);
            auto* v = new QVBoxLayout(f);
            auto* h = new QHBoxLayout;
            auto* i = tsIcone(icon, c, 18);
            // The tint is appended to the style the icon already has, because setStyleSheet
            // replaces the whole text. The background is the card's colour at an alpha of 30,
            // written with the alpha first: #006699 becomes #1e006699.
            i->setStyleSheet(i->styleSheet() + QStringLiteral(" background: %1; border-radius: 6px; padding: 4px;")
                                                   .arg(QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb)));
            h->addWidget(i);
            h->addWidget(tsTexte(titre, QStringLiteral("font-weight: 700; color: #1A2740;")), 1);
            v->addLayout(h);
            charts_->addWidget(f, 1);
            return v;
        };
        {
            auto* v = carte("chartMois", "donut_large", kTdBleu, QStringLiteral("Repartition du mois"));
            auto* pile = new QStackedWidget;
            donutMois_ = new DonutChart(50, 35);
            donutMois_->setObjectName("donutMois");
            // The stack becomes the chart's direct parent here. redrawCharts casts parentWidget()
            // to QStackedWidget to switch pages, so putting a container between the two would make
            // that cast invalid. The same holds for the two other charts. Page 0 is the chart and
            // page 1 the text shown when there is no data.
            pile->addWidget(donutMois_);
            moisVide_ = tsTexte(QStringLiteral("Aucune donnee"), QStringLiteral("color: #9E9E9E;"));
            moisVide_->setObjectName("moisVideText");
            moisVide_->setAlignment(Qt::AlignCenter);
            pile->addWidget(moisVide_);
            v->addWidget(pile, 1);
            legendeEntrees_ = tdLegende(v, kTdVert, QStringLiteral("Entrees"), "legendeEntrees");
            legendeSorties_ = tdLegende(v, kTdRouge, QStringLiteral("Sorties"), "legendeSorties");
        }
        {
            auto* v = carte("chartCategories", "pie_chart", QColor(0x9C27B0), QStringLiteral("Par categorie"));
            auto* pile = new QStackedWidget;
            donutCategories_ = new DonutChart(40, 30);
            donutCategories_->setObjectName("donutCategories");
            pile->addWidget(donutCategories_);
            categoriesVide_ = tsTexte(QStringLiteral("Aucune donnee"), QStringLiteral("color: #9E9E9E;"));
            categoriesVide_->setObjectName("categoriesVideText");
            categoriesVide_->setAlignment(Qt::AlignCenter);
            pile->addWidget(categoriesVide_);
            v->addWidget(pile, 1);
            legendeCategories_ = new QVBoxLayout;
            legendeCategories_->setSpacing(2);
            v->addLayout(legendeCategories_);
        }
        {
            auto* v = carte("chartEvolution", "show_chart", kTdVert, QStringLiteral("Evolution (7 jours)"));
            auto* pile = new QStackedWidget;
            evolution_ = new EvolutionChart;
            evolution_->setObjectName("evolutionChart");
            pile->addWidget(evolution_);
            evolutionVide_ = tsTexte(QStringLiteral("Aucune donnee"), QStringLiteral("color: #9E9E9E;"));
            evolutionVide_->setObjectName("evolutionVideText");
            evolutionVide_->setAlignment(Qt::AlignCenter);
            pile->addWidget(evolutionVide_);
            v->addWidget(pile, 1);
            auto* h = new QHBoxLayout;
            h->addStretch();
            for (const auto& [c, t] : {std::pair{kTdVert, "Entrees"}, std::pair{kTdRouge, "Sorties"}}) {
                auto* barre = new QLabel;
                barre->setFixedSize(16, 3);
                barre->setStyleSheet(QStringLiteral("background: %1;").arg(c.name()));
                h->addWidget(barre);
                h->addWidget(tsTexte(QString::fromUtf8(t), QStringLiteral("color: #616161; font-size: 12px;")));
                h->addSpacing(12);
            }
            h->addStretch();
            v->addLayout(h);
        }
        col->addWidget(rangee);
    }
    // Latest operations.
    {
        auto* carte = tdCarte("dernieresCard");
        auto* v = new QVBoxLayout(carte);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* bande = new QWidget;
        bande->setObjectName("dernieresHeader");
        bande->setStyleSheet(QStringLiteral("QWidget#dernieresHeader { background: #F5F8FA; border-top-left-radius: 12px; "
                                            "border-top-right-radius: 12px; }"));
        auto* h = new QHBoxLayout(bande);
        h->setContentsMargins(16, 12, 16, 12);
        h->addWidget(tsIcone("swap_vert", kTdBleu, 22));
        h->addWidget(tsTexte(QStringLiteral("Dernieres operations"), QStringLiteral("font-weight: 700; font-size: 16px;")), 1);
        badge_ = tsTexte(QStringLiteral("0"), QStringLiteral("background: #006699; color: white; border-radius: 10px; "
                                                             "padding: 2px 9px; font-weight: 700;"));
        badge_->setObjectName("dernieresBadge");
        h->addWidget(badge_);
        v->addWidget(bande);
        dernieresStack_ = new QStackedWidget;
        auto* vide = new QWidget;
        {
            auto* vv = new QVBoxLayout(vide);
            auto* i = tsIcone("swap_vert", QColor(0xBDBDBD), 48);
            i->setAlignment(Qt::AlignCenter);
            vv->addWidget(i);
            auto* t = tsTexte(QStringLiteral("Aucune operation"), QStringLiteral("color: #9E9E9E;"));
            t->setObjectName("aucuneOperationText");
            t->setAlignment(Qt::AlignCenter);
            vv->addWidget(t);
        }
        // Here the empty state is page 0 and the list page 1, the reverse of the accounts and
        // modes stacks.
        dernieresStack_->addWidget(vide);
        auto* liste = new QWidget;
        dernieresList_ = new QVBoxLayout(liste);
        dernieresList_->setContentsMargins(8, 4, 8, 4);
        dernieresList_->setSpacing(0);
        dernieresStack_->addWidget(liste);
        v->addWidget(dernieresStack_);
        auto* voir = tdLien("voirToutesButton", QStringLiteral("Voir toutes les operations"), "arrow_forward");
        // Reversing the direction puts the arrow after the text instead of before it.
        voir->setLayoutDirection(Qt::RightToLeft);
        voir->setMinimumHeight(44);
        connect(voir, &QPushButton::clicked, this, [this] {
            // The link is shown to everyone, so the right is checked on the click; without it
            // nothing opens.
            if (droits_.voirOperations) openOperations(std::nullopt);
        });
        v->addWidget(voir);
        col->addWidget(carte);
    }
    col->addStretch();

    // The speed dial, over the page at the bottom right.
    dial_ = new TresoSpeedDial(this);
    QPointer<TresorerieScreen> moi(this);
    // Wraps a dial entry so that the dial folds before the entry's action runs and is not still
    // open when the user comes back. The guarded pointer makes the call do nothing once the screen
    // is gone.
    const auto action = [moi](std::function<void(TresorerieScreen*)> f) {
        return [moi, f] {
            if (!moi) return;
            moi->setSpeedDialOpen(false);
            f(moi);
        };
    };
    const Openers& o = openers();
    // An entry needs both the right and a registered opener, as an empty std::function would throw
    // when called. The new-operation entry further down needs just the right, because this screen
    // opens that form itself.
    if (droits_.rapprocher && o.rapprochement)
        dial_->addAction("dialRapprochement", QStringLiteral("Rapprochement"), "compare_arrows", QColor(0xFF9800),
                         action([](TresorerieScreen* s) { s->ouvrirPage(openers().rapprochement()); }));
    if (droits_.decaissement && o.decaissement)
        dial_->addAction("dialDecaissement", QStringLiteral("Decaissement"), "logout", QColor(0xB71C1C),
                         action([](TresorerieScreen* s) { s->ouvrirPage(openers().decaissement()); }));
    if (droits_.encaissement && o.encaissement)
        dial_->addAction("dialEncaissement", QStringLiteral("Encaissement"), "payments", kTdVert,
                         action([](TresorerieScreen* s) { s->ouvrirPage(openers().encaissement()); }));
    if (droits_.creerOperation)
        dial_->addAction("dialNouvelleOperation", QStringLiteral("Nouvelle opération"), "add", kTdBleu,
                         action([](TresorerieScreen* s) { s->showOperationForm(); }));
    connect(dial_->main(), &QPushButton::clicked, this, [this] { setSpeedDialOpen(!dialOpen_); });
    dial_->setOpen(false);

    // A change of the shared counter reloads silently, so the current figures stay on screen while
    // the new ones are fetched, with no spinner.
    refresh_ = tsSuivreRafraichissement(this, services_.refreshCounter, [this] { loadData(true); });
    terms_ = services_.terminology->changeCounter().addListener([moi](const int&) {
        // A hidden screen skips the update here; redraw() sets the title anyway when the next load
        // completes.
        if (moi && moi->isVisible()) moi->title_->setText(moi->title());
    });
    // Fills the header before any data has arrived: a figure missing from stats_ reads as 0. The
    // load that follows then puts up the loading page.
    redraw();
    loadData(false);
}

TresorerieScreen::~TresorerieScreen() = default;

QString TresorerieScreen::title() const {
    return QString::fromStdString(services_.terminology->plural("tresorerie", "Trésorerie"));
}

void TresorerieScreen::loadPermissions() {
    const auto user = services_.screens.userService().currentUser();
    droits_ = Droits{.creerCompte = tsDroit(user, "creer_compte"),
                     .modifierCompte = tsDroit(user, "modifier_compte"),
                     .gererComptes = tsDroit(user, "gerer_comptes"),
                     .creerOperation = tsDroit(user, "creer_operation"),
                     .voirOperations = tsDroit(user, "voir_operations"),
                     .encaissement = tsDroit(user, "enregistrer_encaissement"),
                     .decaissement = tsDroit(user, "enregistrer_decaissement"),
                     .rapprocher = tsDroit(user, "rapprocher")};
}

// Starts a load; a full one shows the loading page, a silent one leaves the page as it is. The
// work is split in two: the first function reads the data and touches no widget, and the one it
// returns moves the results into the fields and redraws. The service is captured as a raw pointer,
// so it must outlive a running load.
void TresorerieScreen::loadData(bool silent) {
    ++loadsStarted_;
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    TresorerieService* t = &services_.screens.treso();
    QPointer<TresorerieScreen> moi(this);
    load_->start(
        [t, moi]() -> std::function<void()> {
            // Today is taken anew at each load, so a screen left open past midnight moves on to
            // the new day and month with its next refresh.
            auto donnees = chargerTableauDeBord(*t, tsJourLocal(DateTime::now()));
            auto s = std::move(donnees.stats);
            auto c = std::move(donnees.comptes);
            auto f = std::move(donnees.fluxMois);
            auto cat = std::move(donnees.categories);
            auto dernieres = std::move(donnees.dernieres);
            auto entrees = std::move(donnees.entrees);
            auto sorties = std::move(donnees.sorties);
            auto jours = std::move(donnees.jours);
            return [moi, s = std::move(s), c = std::move(c), f = std::move(f), cat = std::move(cat),
                    dernieres = std::move(dernieres), entrees = std::move(entrees), sorties = std::move(sorties),
                    jours = std::move(jours)]() mutable {
                // The screen may have been destroyed while the data was being read, in which case
                // the results are dropped.
                if (!moi) return;
                moi->stats_ = std::move(s);
                moi->comptesActifs_.clear();
                // Inactive accounts are left out of the cards. The vector was cleared just before,
                // so accounts from the previous load do not pile up.
                for (auto& x : c)
                    if (x.estActif) moi->comptesActifs_.push_back(std::move(x));
                moi->dernieres_ = std::move(dernieres);
                // A missing key counts as 0, so a month without one of the two flows still gives
                // valid chart values.
                moi->entreesMois_ = f.count("entrees") ? f["entrees"] : 0;
                moi->sortiesMois_ = f.count("sorties") ? f["sorties"] : 0;
                moi->fluxCategories_ = std::move(cat);
                moi->entreesJours_ = std::move(entrees);
                moi->sortiesJours_ = std::move(sorties);
                moi->jours_ = std::move(jours);
                const auto g = moi->services_.parametres->parametresGeneraux();
                // Without general settings, or with an empty list of modes, the default modes are
                // shown instead of an empty section.
                moi->modes_ = g && !g->ventes.modesPaiement.empty() ? g->ventes.modesPaiement
                                                                     : parametres::ModePaiementConfig::defaults();
                // A silent load that superseded a full one brings the same
                // figures: it ends the spinner too.
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi, silent](const QString& e) {
            // A silent failure says nothing, unless it replaced a full load
            // the page is still waiting for.
            if (!moi || (silent && !moi->loading_)) return;
            moi->loading_ = false;
            // Leaves the loading page and shows again whatever the fields hold, which are the
            // figures of the last load that succeeded; a failed one has changed none of them.
            moi->redraw();
            showMessage(moi, QStringLiteral("Erreur: ") + e, MessageKind::failure);
        });
}

// Rebuilds the display from the fields alone, without reading any treasury data. The title and the
// four figures are set even during a full load; the sections below wait until loading_ is false,
// which is why the callbacks clear it before calling this.
void TresorerieScreen::redraw() {
    title_->setText(title());
    const auto stat = [this](const char* k) {
        const auto it = stats_.find(k);
        return it == stats_.end() ? 0.0 : it->second;
    };
    statValues_[0]->setText(tsMontantDevise(stat("soldeTotal")));
    statValues_[1]->setText(tsMontantDevise(stat("entreeMois")));
    // setStyleSheet replaces the label's whole style, so size and weight are repeated along with
    // the colour.
    statValues_[1]->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 16px; font-weight: 700; color: %1;")
                                      .arg(kTdVertClair.name()));
    statValues_[2]->setText(tsMontantDevise(stat("sortieMois")));
    statValues_[2]->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 16px; font-weight: 700; color: %1;")
                                      .arg(kTdRougeClair.name()));
    // The net is worked out from the two figures beside it, so the three agree with one another.
    // With 1500 in and 250 out it is 1250, shown with a plus and in green; zero also takes the
    // plus, and a negative net takes red and no added sign.
    const double net = stat("entreeMois") - stat("sortieMois");
    statValues_[3]->setText((net >= 0 ? QStringLiteral("+") : QString()) + tsMontantDevise(net));
    statValues_[3]->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 16px; font-weight: 700; color: %1;")
                                      .arg((net >= 0 ? kTdVertClair : kTdRougeClair).name()));
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    body_->setCurrentIndex(1);
    redrawComptes();
    redrawModes();
    redrawCharts();
    redrawDernieres();
}

void TresorerieScreen::redrawComptes() {
    std::vector<QWidget*> cartes;
    QPointer<TresorerieScreen> moi(this);
    for (const auto& c : comptesActifs_) {
        // Left empty when the user lacks the right, which is how the card is told that there is
        // nothing to run. The same goes for the edit action below.
        std::function<void()> tap;
        if (droits_.voirOperations)
            tap = [moi, id = c.id] {
                if (moi) moi->openOperations(id);
            };
        std::function<void()> edit;
        if (droits_.modifierCompte)
            edit = [moi, c] {
                if (moi) moi->showCompteForm(c);
            };
        auto* carte = new CompteCard(c, tap, edit);
        carte->setObjectName("compteCard");
        cartes.push_back(carte);
    }
    grille_->setCartes(std::move(cartes));
    comptesStack_->setCurrentIndex(comptesActifs_.empty() ? 1 : 0);
    comptesStack_->setFixedHeight(comptesActifs_.empty() ? comptesStack_->widget(1)->sizeHint().height()
                                                         : std::max(grille_->height(), 1));
}

void TresorerieScreen::redrawModes() {
    auto* fl = modesChips_->layout();
    while (QLayoutItem* it = fl->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive as a child of the container, so
        // both have to be deleted or old chips would stay on screen.
        delete it->widget();
        delete it;
    }
    // One active mode is enough to show them all, the inactive ones greyed. If none is active, or
    // the list is empty, the text page is shown and the chips, already removed, are not rebuilt.
    const bool unActif = std::any_of(modes_.begin(), modes_.end(), [](const auto& m) { return m.actif; });
    modesStack_->setCurrentIndex(unActif ? 0 : 1);
    if (!unActif) return;
    for (const auto& m : modes_) {
        auto* chip = new QFrame;
        chip->setObjectName("modeChip");
        chip->setProperty("nom", QString::fromStdString(m.nom));
        chip->setProperty("actif", m.actif);
        chip->setStyleSheet(m.actif ? QStringLiteral("QFrame#modeChip { background: #E0EEF4; border: 1px solid #99C2D6; border-radius: 10px; }")
                                    : QStringLiteral("QFrame#modeChip { background: #F2F2F2; border: 1px solid #E0E0E0; border-radius: 10px; }"));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 6, 12, 6);
        h->addWidget(tsTexte(mpSymbole(m.type), QStringLiteral("font-size: 18px;")));
        auto* v = new QVBoxLayout;
        v->setSpacing(0);
        v->addWidget(tsTexte(QString::fromStdString(m.nom),
                             QStringLiteral("font-weight: 600; color: %1;").arg(m.actif ? "#1A2740" : "#9E9E9E")));
        auto* etat = tsTexte(m.actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"),
                             QStringLiteral("font-size: 11px; color: %1;").arg(m.actif ? "#006699" : "#9E9E9E"));
        etat->setObjectName("modeChipEtat");
        v->addWidget(etat);
        h->addLayout(v);
        fl->addWidget(chip);
    }
}

void TresorerieScreen::redrawCharts() {
    const QString sym = QString::fromStdString(AppConstants::currencySymbol);
    const double total = entreesMois_ + sortiesMois_;
    // A share as a whole percentage, with a zero total giving "0%" instead of a division by zero.
    // Each share is rounded on its own, so the labels need not add up to 100: 100 and 700 out of
    // 800 are 12.5 and 87.5, shown as 13% and 88%.
    const auto pct = [](double part, double tout) {
        return QString::number(tout == 0 ? 0 : std::lround(100.0 * part / tout)) + QStringLiteral("%");
    };
    // With 300 in and 100 out, the ring is labelled 75% and 25% around a centre of 400. If the
    // total is zero the donut keeps its old data but is hidden behind the text page.
    if (total != 0) {
        donutMois_->setData({{entreesMois_, kTdVert, pct(entreesMois_, total)}, {sortiesMois_, kTdRouge, pct(sortiesMois_, total)}},
                            tsMontant(total), sym);
        static_cast<QStackedWidget*>(donutMois_->parentWidget())->setCurrentIndex(0);
    } else {
        static_cast<QStackedWidget*>(donutMois_->parentWidget())->setCurrentIndex(1);
    }
    legendeEntrees_->setText(tsMontantDevise(entreesMois_));
    legendeSorties_->setText(tsMontantDevise(sortiesMois_));

    // The five largest categories by absolute value; shares of all of them.
    std::vector<std::pair<std::string, double>> abs;
    double somme = 0;
    for (const auto& [k, v] : fluxCategories_) {
        // Absolute values are needed because the donut treats a negative value as zero: a category
        // netting -200 would otherwise have no section.
        abs.push_back({k, std::fabs(v)});
        // Summed before the list is cut to five, so the labels shown can total less than 100%. Six
        // categories of 100 give 17% each, and the five kept add up to 85%.
        somme += std::fabs(v);
    }
    // The stable sort keeps categories of equal amount in the order fluxCategories_ gives them, so
    // ties do not swap ranks, and therefore colours, on a mere redraw.
    std::stable_sort(abs.begin(), abs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Five is the length of kTdRangs, which the loop below indexes by rank. Raising the limit
    // without adding colours would read past the end of the array.
    if (abs.size() > 5) abs.resize(5);
    // Each legend row is a layout added as an item: the item is the row's
    // layout itself, deleted once (its widgets first).
    while (QLayoutItem* it = legendeCategories_->takeAt(0)) {
        // The labels in a row belong to the surrounding card and not to the layout, so deleting
        // the layout alone would leave them on screen. For such a row it->widget() is null, and
        // deleting a null pointer does nothing.
        if (QLayout* rangee = it->layout())
            while (QLayoutItem* sub = rangee->takeAt(0)) {
                delete sub->widget();
                delete sub;
            }
        delete it->widget();
        delete it;
    }
    std::vector<DonutChart::Section> sections;
    for (std::size_t i = 0; i < abs.size(); ++i) {
        sections.push_back({abs[i].second, kTdRangs[i], pct(abs[i].second, somme)});
        auto* h = new QHBoxLayout;
        auto* point = new QLabel;
        point->setFixedSize(10, 10);
        point->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(kTdRangs[i].name()));
        h->addWidget(point);
        auto* l = tsTexte(QString::fromStdString(abs[i].first), QStringLiteral("color: #616161; font-size: 12px;"));
        l->setObjectName("categorieLegende");
        // A small explicit minimum lets the name shrink in a narrow card. Without it the label
        // would insist on the full width of its text and push the card wider. The text itself is
        // cut with an ellipsis at 160 pixels.
        l->setMinimumWidth(20);
        l->setText(QFontMetrics(l->font()).elidedText(l->text(), Qt::ElideRight, 160));
        h->addWidget(l, 1);
        auto* val = tsTexte(tsMontant(abs[i].second), QStringLiteral("font-weight: 600; font-size: 12px;"));
        val->setObjectName("categorieMontant");
        h->addWidget(val);
        legendeCategories_->addLayout(h);
    }
    auto* pileCat = static_cast<QStackedWidget*>(donutCategories_->parentWidget());
    if (!sections.empty()) {
        // The centre shows the number of sections in the ring, as abs has been cut to five by now:
        // 5 at most.
        donutCategories_->setData(std::move(sections), QString::number(abs.size()), QStringLiteral("categories"));
        pileCat->setCurrentIndex(0);
    } else {
        pileCat->setCurrentIndex(1);
    }

    QStringList jours;
    // Same order as the two daily totals, oldest first, so label k belongs to value k of each
    // curve.
    for (const auto& d : jours_) jours << d.toString(QStringLiteral("dd/MM"));
    evolution_->setData(entreesJours_, sortiesJours_, jours);
    // Has to follow setData, because maximum() is computed from the values the chart has just
    // stored. It is 0 when no day has an amount above zero, and then the text page replaces the
    // chart.
    static_cast<QStackedWidget*>(evolution_->parentWidget())->setCurrentIndex(evolution_->maximum() != 0 ? 0 : 1);
}

// Rebuilds the list from scratch. Separators go between tiles and not after the last one, so five
// operations make nine items: five tiles and four lines.
void TresorerieScreen::redrawDernieres() {
    while (QLayoutItem* it = dernieresList_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    badge_->setText(QString::number(dernieres_.size()));
    dernieresStack_->setCurrentIndex(dernieres_.empty() ? 0 : 1);
    for (std::size_t i = 0; i < dernieres_.size(); ++i) {
        if (i > 0) {
            auto* trait = new QFrame;
            trait->setFixedHeight(1);
            trait->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
            dernieresList_->addWidget(trait);
        }
        auto* tuile = new OperationTile(dernieres_[i], services_.factures);
        tuile->setObjectName("operationTile");
        dernieresList_->addWidget(tuile);
    }
}

// The one place where the flag and the widget change together. Opening makes the dial taller, so
// it is placed again at once; otherwise it would grow downwards from its old corner and leave the
// screen.
void TresorerieScreen::setSpeedDialOpen(bool open) {
    dialOpen_ = open;
    dial_->setOpen(open);
    placeDial();
}

// The size is brought up to date first, because the position is worked out from it to keep the
// lower right corner 20 pixels from both edges. In a screen 1000 wide, a dial 150 wide stands at x
// = 830.
void TresorerieScreen::placeDial() {
    dial_->adjustSize();
    dial_->move(width() - dial_->width() - 20, height() - dial_->height() - 20);
    dial_->raise();
}

void TresorerieScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeDial();
}

// Opens a page and hands over a callback that starts a full load, so the dashboard reflects what
// was changed there. A null page, which a registered opener may return, is ignored.
void TresorerieScreen::ouvrirPage(QWidget* page) {
    if (!page) return;
    QPointer<TresorerieScreen> moi(this);
    tsOuvrirPage(this, page, [moi] {
        if (moi) moi->loadData(false);
    });
}

// Opens the new-operation form as a window-modal dialog. open() returns at once, so the dialog
// lives on the heap and deletes itself on closing. Accepting it reloads the dashboard; cancelling
// does not. Its height is held to nine tenths of the window, 900 for a window of 1000.
void TresorerieScreen::showOperationForm() {
    auto* d = new OperationFormDialog(services_.screens, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->setMaximumWidth(600);
    if (window()) d->setMaximumHeight(static_cast<int>(window()->height() * 0.9));
    QPointer<TresorerieScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi] {
        if (moi) moi->loadData(false);
    });
    d->open();
}

// Without an account the form opens to create one; with an account, as passed by a card's edit
// action, it opens on that account. Accepting reloads the dashboard in both cases. The rights are
// settled by the callers, through the hidden create button and the empty edit action.
void TresorerieScreen::showCompteForm(const std::optional<CompteTresorerie>& compte) {
    auto* d = new CompteFormDialog(compte, services_.screens, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    QPointer<TresorerieScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi] {
        if (moi) moi->loadData(false);
    });
    d->open();
}

// Opens the list for one account when a card passes its id, or with no account given from the link
// under the latest operations. Both callers check the right to view operations first; a new caller
// has to do the same, because nothing here does.
void TresorerieScreen::openOperations(const std::optional<std::string>& compteId) {
    ouvrirPage(new OperationsListScreen(compteId, OperationsListServices{.screens = services_.screens,
                                                                         .refreshCounter = services_.refreshCounter}));
}

}  // namespace tavrin::tresorerie
