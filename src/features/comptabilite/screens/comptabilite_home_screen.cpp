/*
 * Shows the accounting summary and reloads it without blocking the window. The constructor builds
 * every permanent widget once; after that, data travels one way: loadData does the postings and
 * reads in the work given to load_, the closure it returns stores the results in the members, and
 * redraw copies those members into the widgets. Stacked widgets switch between loading and
 * content, open year and warning, empty and filled list, so the order in which their pages are
 * added is tied to the indexes used in redraw. Callbacks that may outlive the screen hold a
 * QPointer and test it first.
 */
#include "features/comptabilite/screens/comptabilite_home_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <future>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/app_terminology_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/rapport_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::comptabilite {

namespace {

// Shared meanings: green for products, the open badge and validated entries; orange for charges,
// drafts and the missing year; blue or red for the result by its sign; grey for any other entry
// status.
const QColor kChVert(0x4C, 0xAF, 0x50);
const QColor kChOrange(0xFF, 0x98, 0x00);
const QColor kChBleu(0x21, 0x96, 0xF3);
const QColor kChRouge(0xF4, 0x43, 0x36);
const QColor kChGris(0x9E, 0x9E, 0x9E);

// HexArgb puts the alpha first, the order Qt style sheets read: orange with alpha 30 becomes
// #1eff9800.
QString chTeinte(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb); }

// The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame selector
// would draw the border around each label in the card. The card has no parent until a layout or
// stack takes it.
QFrame* chCarte(const char* name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; border: 1px solid %2; }")
                         .arg(QString::fromLatin1(name), QColor(AppTheme::cardBorder).name()));
    return f;
}

// The icon is a character of the icon font, so text and font go together; changing the icon later
// only needs setText, as redraw does for the result.
QLabel* chIcone(const char* icon, const QColor& c, int px) {
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(c.name()));
    return l;
}

// The caller's style comes after the neutral defaults, so a background or border given there wins.
// The badges rely on this to replace the transparent background.
QLabel* chTexte(const QString& t, const QString& style) {
    auto* l = new QLabel(t);
    l->setStyleSheet(QStringLiteral("border: none; background: transparent; ") + style);
    return l;
}

// A card that reacts to a click (the quick actions).
class ChCarteAction : public QFrame {
public:
    // May stay empty, in which case a click does nothing.
    std::function<void()> onClick;

protected:
    // Acts on release, and only while the pointer is still inside the card, so dragging off it
    // cancels the click. The base handler runs afterwards on the same object, so a callback must
    // leave the card alive.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
        QFrame::mouseReleaseEvent(e);
    }
};

}  // namespace

// One set shared by every instance, created on first use. It has to be filled before a screen is
// constructed, since the cards are built in the constructor and later changes do not reach them.
ComptabiliteHomeScreen::Openers& ComptabiliteHomeScreen::openers() {
    static Openers o;
    return o;
}

// The order matters: services first, then all widgets, then the subscriptions, and last redraw and
// loadData, which use nearly everything set up before them.
ComptabiliteHomeScreen::ComptabiliteHomeScreen(ComptabiliteHomeServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)) {
    // Null services are replaced here so the rest of the class can use these three without
    // testing. The refresh counter is the exception: it may stay null in services_ and is resolved
    // where it is subscribed to.
    if (!services_.compta) services_.compta = &ComptabiliteService::instance();
    if (!services_.rapports) services_.rapports = &RapportService::instance();
    if (!services_.terminology) services_.terminology = &AppTerminologyService::instance();
    setObjectName("comptabiliteHomeScreen");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* bande = addColouredBand(racine, "titleBar", QColor(AppTheme::primary), QMargins(16, 10, 8, 10));
    title_ = new QLabel;
    title_->setObjectName("titleLabel");
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bande->addWidget(title_);
    bande->addStretch();
    auto* actualiser = actionBandeau("refreshButton", "refresh", QStringLiteral("Actualiser"));
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(false); });
    bande->addWidget(actualiser);

    body_ = new QStackedWidget;
    racine->addWidget(body_, 1);
    // Page 0 is the loading page and page 1, added below, the scrolling content; loadData and
    // redraw select them by number.
    body_->addWidget(loadingPage(true));
    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    QVBoxLayout* col = nullptr;
    defile->setWidget(pageBackgroundBody("contentPage", QMargins(16, 16, 16, 16), 14, &col));
    body_->addWidget(defile);

    // The fiscal year: the open one, or a warning when none is open.
    exerciceCard_ = new QStackedWidget;
    // Index 0 is the open year and index 1 the warning, chosen in redraw by whether exercice_
    // holds a value.
    exerciceCard_->setObjectName("exerciceCard");
    {
        auto* f = chCarte("exerciceOuvert");
        auto* h = new QHBoxLayout(f);
        h->addWidget(chIcone("calendar_today", QColor(AppTheme::primary), 28));
        auto* v = new QVBoxLayout;
        exerciceLibelle_ = chTexte(QString(), QStringLiteral("font-size: 16px; font-weight: 700;"));
        exerciceLibelle_->setObjectName("exerciceLibelle");
        exercicePeriode_ = chTexte(QString(), QStringLiteral("color: #6B6B6B;"));
        exercicePeriode_->setObjectName("exercicePeriode");
        v->addWidget(exerciceLibelle_);
        v->addWidget(exercicePeriode_);
        h->addLayout(v, 1);
        auto* badge = chTexte(QStringLiteral("Ouvert"), QStringLiteral("color: white; background: %1; border-radius: 10px; "
                                                                       "padding: 3px 10px; font-weight: 600;")
                                                            .arg(kChVert.name()));
        badge->setObjectName("ouvertBadge");
        h->addWidget(badge);
        exerciceCard_->addWidget(f);
        auto* w = new QFrame;
        w->setObjectName("exerciceAbsent");
        w->setStyleSheet(QStringLiteral("QFrame#exerciceAbsent { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(chTeinte(kChOrange, 30), kChOrange.name()));
        auto* wh = new QHBoxLayout(w);
        wh->addWidget(chIcone("warning", kChOrange, 26));
        auto* t = chTexte(QStringLiteral("Aucun exercice comptable en cours"), QStringLiteral("font-weight: 600;"));
        t->setObjectName("exerciceAbsentText");
        wh->addWidget(t, 1);
        auto* creer = new QPushButton(AppTheme::icon("add", QColor(Qt::white), 18), QStringLiteral("Créer exercice"));
        creer->setObjectName("creerExerciceButton");
        creer->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 12px; }")
                                 .arg(kChOrange.name()));
        connect(creer, &QPushButton::clicked, this,
                [this] { showMessage(this, QStringLiteral("Fonction à implémenter"), MessageKind::success); });
        wh->addWidget(creer);
        exerciceCard_->addWidget(w);
        // Both faces get one height, so changing from one to the other does not move the blocks
        // below.
        exerciceCard_->setFixedHeight(80);
    }
    col->addWidget(exerciceCard_);

    // The month's figures.
    moisTitre_ = chTexte(QString(), QStringLiteral("font-size: 16px; font-weight: 700;"));
    moisTitre_->setObjectName("moisTitre");
    col->addWidget(moisTitre_);
    auto* cartes = new QHBoxLayout;
    // Builds one figure card and hands its value label back through the reference, for redraw to
    // fill. The label is named after the card, "produits" giving "produitsValue". The icon is
    // handed back only when asked for: the result card needs it because its icon follows the sign.
    auto carteChiffre = [&](const char* name, const char* icon, const QColor& c, const QString& libelle, QLabel*& valeur,
                            QLabel** icone = nullptr) {
        auto* f = chCarte(name);
        auto* v = new QVBoxLayout(f);
        auto* h = new QHBoxLayout;
        auto* i = chIcone(icon, c, 22);
        if (icone) *icone = i;
        h->addWidget(i);
        h->addWidget(chTexte(libelle, QStringLiteral("color: #6B6B6B;")), 1);
        v->addLayout(h);
        valeur = chTexte(QString(), QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(c.name()));
        valeur->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
        v->addWidget(valeur);
        cartes->addWidget(f, 1);
        return f;
    };
    carteChiffre("produits", "trending_up", kChVert, QStringLiteral("Produits"), produitsValue_);
    carteChiffre("charges", "trending_down", kChOrange, QStringLiteral("Charges"), chargesValue_);
    resultatCard_ = carteChiffre("resultat", "check_circle", kChBleu, QStringLiteral("Résultat"), resultatValue_, &resultatIcon_);
    col->addLayout(cartes);

    col->addWidget(chTexte(QStringLiteral("Actions rapides"), QStringLiteral("font-size: 16px; font-weight: 700;")));
    actions_ = new QGridLayout;
    actions_->setSpacing(12);
    col->addLayout(actions_);
    rebuildActions();

    // The month's latest entries.
    auto* entete = new QHBoxLayout;
    entete->addWidget(chTexte(QStringLiteral("Dernières écritures"), QStringLiteral("font-size: 16px; font-weight: 700;")), 1);
    auto* voir = new QPushButton(QStringLiteral("Voir tout"));
    voir->setObjectName("voirToutButton");
    voir->setIcon(AppTheme::icon("arrow_forward", QColor(AppTheme::primary), 16));
    // Right-to-left layout puts the arrow after the text instead of before it.
    voir->setLayoutDirection(Qt::RightToLeft);
    voir->setFlat(true);
    voir->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::primary).name()));
    connect(voir, &QPushButton::clicked, this,
            [this] { showMessage(this, QStringLiteral("Écran à implémenter"), MessageKind::success); });
    entete->addWidget(voir);
    col->addLayout(entete);
    // Index 0 is the empty notice and index 1 the list, matching the test on dernieres_ in redraw.
    ecrituresStack_ = new QStackedWidget;
    ecrituresStack_->setObjectName("ecrituresStack");
    {
        auto* vide = chCarte("ecrituresVides");
        auto* v = new QVBoxLayout(vide);
        auto* i = chIcone("inbox", QColor(AppTheme::hint), 40);
        i->setAlignment(Qt::AlignCenter);
        v->addWidget(i);
        auto* t = chTexte(QStringLiteral("Aucune écriture ce mois-ci"), QStringLiteral("color: #8A8A8A;"));
        t->setObjectName("ecrituresVidesText");
        t->setAlignment(Qt::AlignCenter);
        v->addWidget(t);
        ecrituresStack_->addWidget(vide);
        auto* liste = chCarte("ecrituresListe");
        // Stays empty here; redraw owns the content of this layout and rebuilds it each time.
        ecrituresList_ = new QVBoxLayout(liste);
        ecrituresList_->setContentsMargins(8, 4, 8, 4);
        ecrituresList_->setSpacing(0);
        ecrituresStack_->addWidget(liste);
    }
    col->addWidget(ecrituresStack_);
    // Takes the spare height, so the blocks stay packed at the top on a tall window.
    col->addStretch();

    // The subscriptions capture this guarded pointer rather than the raw one; it turns null when
    // the screen is destroyed.
    QPointer<ComptabiliteHomeScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // The returned subscription is kept in a member to tie it to the screen. A hidden screen does
    // not reload, and a visible one does so silently, leaving the current figures up while the new
    // ones are read.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    // A change of terms alters wording, not figures, so redrawing from the members is enough and
    // nothing is read again.
    terms_ = services_.terminology->changeCounter().addListener([moi](const int&) {
        if (moi && moi->isVisible()) moi->redraw();
    });
    // loading_ is still true at this point, so this call sets the title and stops at the loading
    // page; the figures appear once the load ends.
    redraw();
    loadData(false);
}

ComptabiliteHomeScreen::~ComptabiliteHomeScreen() = default;

// Looked up on each call, so a redraw after a change of terms picks up the new wording.
QString ComptabiliteHomeScreen::title() const {
    return QString::fromStdString(services_.terminology->plural("comptabilite", "Comptabilité"));
}

// Adds cards without removing earlier ones, so it expects an empty grid; the constructor calls it
// once.
void ComptabiliteHomeScreen::rebuildActions() {
    struct Action {
        const char* name;
        const char* icon;
        QString titre;
        QString sousTitre;
        std::function<QWidget*()> ouvrir;
    };
    const Openers& o = openers();
    const std::vector<Action> actions = {
        {"actionPlanComptable", "account_tree", QStringLiteral("Plan comptable"), QStringLiteral("Gérer les comptes"),
         o.planComptable},
        {"actionSaisie", "edit_note", QStringLiteral("Saisie OD"), QStringLiteral("Créer une écriture"), o.saisie},
        {"actionBalance", "balance", QStringLiteral("Balance"), QStringLiteral("Consulter la balance"), o.balance},
        {"actionGrandLivre", "menu_book", QStringLiteral("Grand livre"), QStringLiteral("Consulter le grand livre"),
         o.grandLivre},
        {"actionBilan", "assessment", QStringLiteral("Bilan"), QStringLiteral("Bilan & Compte de résultat"), o.bilan},
    };
    int n = 0;
    for (const auto& a : actions) {
        // n counts the cards shown, not the actions defined, so a skipped one leaves no gap in the
        // grid.
        if (!a.ouvrir) continue;
        auto* carte = new ChCarteAction;
        carte->setObjectName(a.name);
        carte->setCursor(Qt::PointingHandCursor);
        carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; border: 1px solid %2; }")
                                 .arg(QString::fromLatin1(a.name), QColor(AppTheme::cardBorder).name()));
        auto* v = new QVBoxLayout(carte);
        v->addWidget(chIcone(a.icon, QColor(AppTheme::primary), 28));
        v->addWidget(chTexte(a.titre, QStringLiteral("font-weight: 700;")));
        auto* s = chTexte(a.sousTitre, QStringLiteral("color: #8A8A8A; font-size: 12px;"));
        s->setWordWrap(true);
        // Room for two wrapped lines and 2 pixels of margin: with a line spacing of 15 the limit
        // is 32.
        s->setMaximumHeight(QFontMetrics(s->font()).lineSpacing() * 2 + 2);
        v->addWidget(s);
        QPointer<ComptabiliteHomeScreen> moi(this);
        // The opener is copied into the callback, so the card no longer depends on the local list.
        // It runs at each click and makes a new page each time.
        carte->onClick = [moi, ouvrir = a.ouvrir] {
            if (moi) ouvrirPageCompta(moi, ouvrir());
        };
        // Three cards a row: the fourth shown has n = 3 and lands in row 1, column 0.
        actions_->addWidget(carte, n / 3, n % 3);
        ++n;
    }
}

// Hands load_ two callables: the work, which returns a closure that updates the screen, and an
// error handler. The work itself must not touch widgets, since it runs off the interface thread.
// In silent mode loading_ is left as it was, so a silent reload during a first load does not
// reveal the content early.
void ComptabiliteHomeScreen::loadData(bool silent) {
    if (!silent) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    // The service pointers are copied out so that the work does not read members of a screen that
    // may be gone by then.
    ComptabiliteService* compta = services_.compta;
    RapportService* rapports = services_.rapports;
    QPointer<ComptabiliteHomeScreen> moi(this);
    load_->start(
        [compta, rapports, moi]() -> std::function<void()> {
            // Set-up comes before the two postings, and both come before the reads, so that
            // entries posted here are already counted in the figures of this same load.
            compta->initialize();
            // Invoices validated while their entry could not post go into the books now.
            compta->posterFacturesSansEcriture();
            // And the automatic entries kept while they could not post.
            compta->posterEcrituresEnAttente();
            // Read once, so the statement and the list cover exactly the same period.
            const DateTime now = DateTime::now();
            const DateTime l = now.toLocal();
            // Midnight on the first of the local month. On 15 March at 10:00 the period runs from
            // 1 March 00:00 to 15 March 10:00, and an entry dated 18:00 that day is left out.
            const DateTime mois = DateTime::local(l.year(), l.month(), 1);
            // The three reads at once: each may wait on the server.
            auto exercice = std::async(std::launch::async, [compta] { return compta->getExerciceEnCours(); });
            // The captures are copies because this runs on a thread of its own, in parallel with
            // the year read above and the entries read below.
            auto resultat = std::async(std::launch::async, [rapports, mois, now] { return rapports->getCompteResultat(mois, now); });
            // The third read uses the current worker. If it throws, the two futures wait for their
            // threads as they are destroyed, so neither read outlives this function.
            auto ecritures = compta->getEcrituresByDateRange(mois, now);
            // Latest date first, whatever order the store or the server gives.
            std::stable_sort(ecritures.begin(), ecritures.end(),
                             [](const Ecriture& a, const Ecriture& b) { return a.date > b.date; });
            // The cut has to follow the sort, or it could drop the latest entries: with twelve in
            // the month, the two oldest go. The sort is stable, so entries with equal dates keep
            // the order they were received in.
            if (ecritures.size() > 10) ecritures.resize(10);
            // get() waits for the read and rethrows what it threw, so a failure in either thread
            // surfaces here and no partial result is applied.
            auto ex = exercice.get();
            const auto cr = resultat.get();
            // mutable lets the closure move its captures into the screen; without it they would be
            // const and std::move would silently copy.
            return [moi, ex = std::move(ex), ecritures = std::move(ecritures), cr]() mutable {
                if (!moi) return;
                moi->exercice_ = std::move(ex);
                moi->dernieres_ = std::move(ecritures);
                moi->produits_ = cr.totalProduits;
                moi->charges_ = cr.totalCharges;
                // Has to be cleared before redraw, which otherwise returns at the loading page.
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            // The message is for a screen in view; the state below is reset either way. The data
            // members are not touched, so after a failed reload the last loaded figures remain.
            if (moi->isVisible()) showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            moi->loading_ = false;
            moi->redraw();
        });
}

// Rebuilds the display from the members alone and reads no service except the terminology, so it
// can be called at any time after construction, as often as needed.
void ComptabiliteHomeScreen::redraw() {
    title_->setText(title());
    // The title is already set above, so it is right during loading too.
    if (loading_) {
        body_->setCurrentIndex(0);
        return;
    }
    body_->setCurrentIndex(1);
    if (exercice_) {
        exerciceLibelle_->setText(QString::fromStdString(exercice_->libelle));
        exercicePeriode_->setText(QStringLiteral("Du ") + texteJour(exercice_->dateDebut) + QStringLiteral(" au ") +
                                  texteJour(exercice_->dateFin));
        exerciceCard_->setCurrentIndex(0);
    } else {
        exerciceCard_->setCurrentIndex(1);
    }
    const QDate aujourdhui = jourLocal(DateTime::now());
    // The locale is fixed to French whatever the system uses, giving for example "Résultats du
    // mois (mars 2026)".
    moisTitre_->setText(QStringLiteral("Résultats du mois (") +
                        QLocale(QLocale::French, QLocale::France).toString(aujourdhui, QStringLiteral("MMMM yyyy")) +
                        QStringLiteral(")"));
    produitsValue_->setText(texteMontant(produits_));
    chargesValue_->setText(texteMontant(charges_));
    // Derived here rather than stored: 1000 of products and 300 of charges give 700 in blue, while
    // charges of 5300 give -4300 in red. Zero counts as a non-negative result and stays blue.
    const double resultat = produits_ - charges_;
    resultatValue_->setText(texteMontant(resultat));
    const QColor c = resultat >= 0 ? kChBleu : kChRouge;
    // setStyleSheet replaces the whole sheet, so the neutral defaults and the font must be
    // repeated along with the new colour.
    resultatValue_->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 18px; "
                                                 "font-weight: 700; color: %1;")
                                      .arg(c.name()));
    resultatIcon_->setText(AppTheme::iconText(resultat >= 0 ? "check_circle" : "error"));
    resultatIcon_->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(c.name()));
    // Exposes the sign on the card itself, apart from the colours.
    resultatCard_->setProperty("negatif", resultat < 0);

    // takeAt releases the layout item but not its widget, so both are deleted, the widget first
    // because it is reached through the item. Rows go at once, not later, so a row's own click
    // callback must not lead to a redraw.
    while (QLayoutItem* it = ecrituresList_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    ecrituresStack_->setCurrentIndex(dernieres_.empty() ? 0 : 1);
    for (std::size_t i = 0; i < dernieres_.size(); ++i) {
        const Ecriture& e = dernieres_[i];
        auto* ligne = new ChCarteAction;
        ligne->setObjectName("ecritureRow");
        ligne->setCursor(Qt::PointingHandCursor);
        // The last row has no divider under it; with ten rows that is i = 9.
        const bool dernier = i + 1 == dernieres_.size();
        ligne->setStyleSheet(dernier ? QStringLiteral("QFrame#ecritureRow { border: none; }")
                                     : QStringLiteral("QFrame#ecritureRow { border: none; border-bottom: 1px solid %1; }")
                                           .arg(QColor(AppTheme::divider).name()));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(4, 8, 4, 8);
        const QColor sc = e.statut == StatutEcriture::brouillon ? kChOrange
                          : e.statut == StatutEcriture::validee ? kChVert
                                                                : kChGris;
        auto* badge = chTexte(QString::fromStdString(e.journalCode),
                              QStringLiteral("color: %1; background: %2; border-radius: 6px; font-weight: 700;")
                                  .arg(sc.name(), chTeinte(sc, 26)));
        badge->setObjectName("journalBadge");
        // The badge shows only the journal code and tells the status by colour, so the status name
        // is also kept as a property, for example "brouillon".
        badge->setProperty("statut", QString::fromUtf8(enumName(e.statut).data()));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(40, 40);
        h->addWidget(badge);
        auto* v = new QVBoxLayout;
        auto* numero = chTexte(QString::fromStdString(e.numero), QStringLiteral("font-weight: 600;"));
        numero->setObjectName("ecritureNumero");
        v->addWidget(numero);
        auto* lib = chTexte(QString(), QStringLiteral("color: #6B6B6B;"));
        // Cut with an ellipsis beyond 520 pixels, so a long label cannot widen the row and push
        // the amount out.
        lib->setText(QFontMetrics(lib->font()).elidedText(QString::fromStdString(e.libelle), Qt::ElideRight, 520));
        v->addWidget(lib);
        h->addLayout(v, 1);
        auto* droite = new QVBoxLayout;
        // montant() is not simply the sum of the debits: a sale of 350 whose goods cost 250 shows
        // 350, not 600.
        auto* montant = chTexte(texteMontant(e.montant()), QStringLiteral("font-weight: 600;"));
        montant->setObjectName("ecritureMontant");
        montant->setAlignment(Qt::AlignRight);
        droite->addWidget(montant);
        auto* date = chTexte(texteJour(e.date), QStringLiteral("color: #8A8A8A; font-size: 12px;"));
        date->setAlignment(Qt::AlignRight);
        droite->addWidget(date);
        h->addLayout(droite);
        QPointer<ComptabiliteHomeScreen> moi(this);
        // The guard covers the screen, since the message is shown on it and not on the row.
        ligne->onClick = [moi] {
            if (moi) showMessage(moi, QStringLiteral("Détail écriture à implémenter"), MessageKind::success);
        };
        ecrituresList_->addWidget(ligne);
    }
}

}  // namespace tavrin::comptabilite
