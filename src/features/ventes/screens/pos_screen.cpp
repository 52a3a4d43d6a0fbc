/*
 * Builds the point-of-sale screen and keeps its widgets in step with a PosState, which holds the
 * sale, the session, the permissions and the data read. User actions go from the child panels
 * through lambdas to state_; state_ answers with a change mask, and actualiser() turns that mask
 * into refreshes of the panels concerned. The constructor assembles the widgets first and
 * registers that callback last, since the refreshes dereference the widgets. showEvent and
 * hideEvent start, pause and resume the state and bracket an application-wide key filter, which
 * feeds scanner characters to state_ when no editable field has the focus. Work that may end after
 * the screen is gone, such as stock reads and dialog callbacks, holds a QPointer to the screen and
 * tests it before use.
 */
#include "features/ventes/screens/pos_screen.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>

#include "core/repository/lan_http.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/progress_ring.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/screens/commandes_consultation_screen.h"
#include "features/ventes/screens/etat_caisse_screen.h"
#include "features/ventes/screens/pos_article_zone.h"
#include "features/ventes/screens/pos_client_bar.h"
#include "features/ventes/screens/pos_panier_panel.h"
#include "features/ventes/screens/pos_top_bar.h"
#include "features/ventes/screens/ventes_list_screen.h"
#include "features/ventes/widgets/commande_details_modal.h"
#include "features/ventes/widgets/commandes_side_panel.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::ventes::pos {

namespace {

// Reads the bytes as UTF-8, as QString::fromStdString does, so accented names survive the
// conversion.
QString posS(const std::string& s) { return QString::fromStdString(s); }

// A thin drag handle between two panels of the counter.
class PosPoignee : public QWidget {
public:
    // Receives the horizontal movement since the previous mouse event, in pixels and positive to
    // the right. It is a step, not the distance from the press, so the receiver has to add the
    // steps up. It may be left empty.
    std::function<void(int)> glisser;
    PosPoignee(const char* nom, QWidget* parent) : QWidget(parent) {
        setObjectName(nom);
        // ajusterLargeurs() reads this width back through width() when it works out the room left
        // for the panels.
        setFixedWidth(6);
        setCursor(Qt::SplitHCursor);
    }

protected:
    // Global coordinates are needed: the handle itself moves as the panels resize, so a position
    // relative to it would shift under a pointer that stands still.
    void mousePressEvent(QMouseEvent* e) override { x_ = e->globalPosition().x(); }
    // Without mouse tracking, Qt sends moves only while a button is held, so a press has already
    // set x_. Moving x_ along at the end makes the next call report just the new step: from 500 to
    // 510 to 515 gives 10, then 5.
    void mouseMoveEvent(QMouseEvent* e) override {
        const double x = e->globalPosition().x();
        if (glisser) glisser(static_cast<int>(x - x_));
        x_ = x;
    }

private:
    double x_ = 0;
};

// Makes a bold, centred, wrapping label owned by p. The size is in pixels, so it does not follow
// the point size of the application font.
QLabel* posGros(const QString& t, QWidget* p, int px) {
    auto* l = new QLabel(t, p);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Fills in the missing services before anything is built from them, then creates the dialogs, the
// state, the bars and the three pages. The order matters: state_ takes a reference to *dialogs_,
// the article zone takes one to *state_, and the change callback comes last.
PosScreen::PosScreen(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName("posScreen");
    // Reads wait on the database (or the LAN server): off the main thread
    // unless the caller chose otherwise.
    if (!services_.state.worker)
        services_.state.worker = [](std::function<void()> f) { QThreadPool::globalInstance()->start(LanBackgroundScope::carried(std::move(f))); };
    // Comes after the default above, so that with no worker given on either side the client
    // dialogs run on the same one as the state.
    if (!services_.clients.worker) services_.clients.worker = services_.state.worker;
    if (!services_.state.printContext) services_.state.printContext = [this]() -> QWidget* { return this; };
    dialogs_ = std::make_unique<PosDialogsQt>(this, services_.clients);
    dialogs_->setImages(services_.images);
    state_ = std::make_unique<PosState>(services_.state, *dialogs_);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    topBar_ = new PosTopBar(
        PosTopBar::Actions{
            .basculerCommandes =
                [this] {
                    // The button flips the wish kept in state_; the bar and the panel are then
                    // refreshed directly, without waiting for a change mask.
                    state_->setShowCommandesPanel(!state_->showCommandesPanel());
                    actualiserTopBar();
                    actualiserCommandes();
                },
            .historique =
                [this] {
                    // Order services are optional; without them the page receives a
                    // default-constructed set.
                    ouvrirPage(new VentesListScreen(services_.commandes.value_or(CashScreenServices{})),
                               "Historique des ventes");
                },
            .toutesCommandes =
                [this] {
                    ouvrirPage(new CommandesConsultationScreen(services_.commandes.value_or(CashScreenServices{})),
                               "Toutes les commandes");
                },
            .fermerCaisse = [this] { fermerCaisse(); },
            .ouvrirCaisse = [this] { ouvrirCaisse(); },
            .session =
                [this] {
                    // Without a session there is nothing to report on, so the click has no effect.
                    const auto& s = state_->sessionCaisse();
                    if (!s) return;
                    auto* page = new EtatCaisseScreen(*s, services_.commandes.value_or(CashScreenServices{}));
                    QPointer<PosScreen> moi(this);
                    // Connected before ouvrirPage(), which may delete the page at once when there
                    // is nowhere to show it. Whichever way the page ends, its destruction triggers
                    // a reload, as the session may have changed while it was open.
                    connect(page, &QObject::destroyed, this, [moi] {
                        if (moi) moi->state_->loadData(true);
                    });
                    ouvrirPage(page, "État de caisse");
                }},
        this);
    racine->addWidget(topBar_);
    // While the server does not answer, the counter shows what it last read and says so.
    serveurAbsent_ = new QLabel(this);
    // Starts hidden; actualiserPages() fills and shows it, independently of which page is current.
    serveurAbsent_->setObjectName("serveurAbsent");
    serveurAbsent_->setAlignment(Qt::AlignCenter);
    serveurAbsent_->setWordWrap(true);
    serveurAbsent_->setContentsMargins(8, 4, 8, 4);
    serveurAbsent_->hide();
    racine->addWidget(serveurAbsent_);
    venteEnAttente_ = new QWidget(this);
    venteEnAttente_->setObjectName("venteEnAttente");
    // The selector names this one widget, so the colour is not inherited by the ring and the text
    // inside it.
    venteEnAttente_->setStyleSheet("#venteEnAttente { background: #E8F0FE; }");
    venteEnAttente_->setAttribute(Qt::WA_StyledBackground);
    auto* attente = new QHBoxLayout(venteEnAttente_);
    attente->setContentsMargins(8, 4, 8, 4);
    // This stretch and the one after the text share the spare width equally, which keeps the ring
    // and its message in the middle.
    attente->addStretch(1);
    attente->addWidget(new ProgressRing(QColor(AppTheme::primary), 18, venteEnAttente_));
    venteEnAttenteTexte_ = new QLabel(venteEnAttente_);
    venteEnAttenteTexte_->setObjectName("venteEnAttenteTexte");
    venteEnAttenteTexte_->setWordWrap(true);
    attente->addWidget(venteEnAttenteTexte_);
    attente->addStretch(1);
    venteEnAttente_->hide();
    racine->addWidget(venteEnAttente_);
    // Holds the counter, the error page and the expired-session page; actualiserPages() picks the
    // one shown. The two strips above stay outside it, so they remain visible on all three.
    pages_ = new QStackedWidget(this);
    racine->addWidget(pages_);

    comptoir_ = new QWidget(pages_);
    comptoir_->setObjectName("comptoir");
    auto* h = new QHBoxLayout(comptoir_);
    h->setContentsMargins(8, 8, 8, 8);
    // Without order services neither the panel nor its handle is created, which is why the later
    // code tests both pointers before using them.
    if (services_.commandes) {
        // The general settings may be absent; the title then falls back to "Commandes" and the
        // steps to the built-in ones. Both are taken once, at construction.
        const auto g = services_.state.parametres.parametresGeneraux();
        commandesPanel_ = new CommandesSidePanel(
            CommandesSidePanel::Options{
                .services = *services_.commandes,
                .emplacements = &services_.state.emplacementSession,
                .onCommandeTap = [this](const Commande& c) { ouvrirCommande(c); },
                .onNouvelleCommande = [this] { state_->creerNouvelleCommande(); },
                .titre = g ? posS(g->ventes.nomCommandes) : QString("Commandes"),
                .steps = g ? g->commandesRdv.stepsCommande : parametres::StepCommande::builtins()},
            comptoir_);
        // The panel and its handle start hidden; ajusterLargeurs() shows them together once the
        // panel is wanted and there is room for it.
        commandesPanel_->hide();
        h->addWidget(commandesPanel_);
        auto* poignee = new PosPoignee("commandesHandle", comptoir_);
        poignee->glisser = [this](int dx) { glisserPoigneeCommandes(dx); };
        poignee->hide();
        commandesPoignee_ = poignee;
        h->addWidget(poignee);
    }
    zone_ = new PosArticleZone(*state_,
                               PosArticleZone::Actions{
                                   .detail = [this](const catalogue::Article& a) { showArticleDetail(a); },
                                   .sauverRecherche =
                                       [this] {
                                           // When the current search cannot be saved, the name
                                           // dialog is skipped and the state is called without a
                                           // name.
                                           if (!state_->canSaveCurrentSearch()) {
                                               state_->saveCurrentSearch(std::nullopt);
                                               return;
                                           }
                                           QDialog d(this);
                                           d.setObjectName("favoriDialog");
                                           auto* v = new QVBoxLayout(&d);
                                           v->addWidget(posGros("Enregistrer en favori", &d, 16));
                                           // Proposes the search text, trimmed, as the name, so
                                           // that Enter alone accepts it through the default
                                           // button.
                                           auto* nom = new QLineEdit(posS(text::trim(state_->searchText())), &d);
                                           nom->setObjectName("nomFavori");
                                           nom->setPlaceholderText("Nom du favori");
                                           v->addWidget(nom);
                                           auto* b = new QHBoxLayout;
                                           auto* annuler = new QPushButton("Annuler", &d);
                                           auto* ok = new QPushButton("Enregistrer", &d);
                                           ok->setDefault(true);
                                           connect(annuler, &QPushButton::clicked, &d, &QDialog::reject);
                                           connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
                                           b->addStretch();
                                           b->addWidget(annuler);
                                           b->addWidget(ok);
                                           v->addLayout(b);
                                           // The dialog lives on the stack and exec() blocks, so
                                           // the field can still be read afterwards. Cancel and
                                           // Escape both end in a rejection, and nothing is saved.
                                           if (d.exec() == QDialog::Accepted)
                                               state_->saveCurrentSearch(nom->text().toStdString());
                                       },
                                   .table = [this] { state_->selectTable(); }},
                               comptoir_, services_.images);
    // The zone is the one item with a stretch factor, so it takes the width that the fixed-width
    // panels and handles leave.
    h->addWidget(zone_, 1);
    auto* poignee = new PosPoignee("panierHandle", comptoir_);
    poignee->glisser = [this](int dx) { glisserPoignee(dx); };
    poignee_ = poignee;
    h->addWidget(poignee_);
    // The panel holds no rules about the sale: its actions go straight to state_, and the result
    // comes back through actualiserPanier().
    panier_ = new PosPanierPanel(
        PosPanierPanel::Actions{
            .quantite = [this](const std::string& id, double q) { state_->modifierQuantite(id, q); },
            .remiseLigne = [this](const std::string& id, double p) { state_->modifierRemiseLigne(id, p); },
            .supprimer = [this](const std::string& id) { state_->supprimerLigne(id); },
            .remiseGlobale = [this](double p) { state_->appliquerRemiseGlobale(p); },
            .vider = [this] { state_->viderPanier(); },
            .payer = [this] { state_->payer(); },
            .acompte = [this] { state_->enregistrerAcompte(); },
            .commande = [this] { state_->creerNouvelleCommande(); },
            .sauverCommande = [this] { state_->sauvegarderModificationsCommande(); }},
        comptoir_);
    h->addWidget(panier_);
    pages_->addWidget(comptoir_);
    // Must follow the creation of the zone, the cart handle and the cart panel, all of which it
    // dereferences.
    ajusterLargeurs();

    erreur_ = new QWidget(pages_);
    erreur_->setObjectName("pageErreur");
    auto* ev = new QVBoxLayout(erreur_);
    ev->addStretch();
    ev->addWidget(posGros("⚠", erreur_, 40));
    erreurTexte_ = posGros("", erreur_, 14);
    erreurTexte_->setObjectName("erreurTexte");
    ev->addWidget(erreurTexte_);
    auto* reessayer = new QPushButton("Réessayer", erreur_);
    reessayer->setObjectName("reessayer");
    connect(reessayer, &QPushButton::clicked, this, [this] { state_->loadData(false); });
    ev->addWidget(reessayer, 0, Qt::AlignCenter);
    ev->addStretch();
    pages_->addWidget(erreur_);

    expiree_ = new QWidget(pages_);
    expiree_->setObjectName("pageSessionExpiree");
    auto* xv = new QVBoxLayout(expiree_);
    xv->addStretch();
    auto* carte = new QWidget(expiree_);
    carte->setMaximumWidth(480);
    auto* cv = new QVBoxLayout(carte);
    cv->addWidget(posGros("🔒", carte, 40));
    cv->addWidget(posGros("Caisse non fermée", carte, 20));
    expireeTexte_ = posGros("", carte, 13);
    expireeTexte_->setObjectName("expireeTexte");
    // Puts back the default font in place of the bold one from posGros(), since this label carries
    // a paragraph; the centring and the wrapping stay.
    expireeTexte_->setFont(QFont());
    cv->addWidget(expireeTexte_);
    expireeResume_ = posGros("", carte, 13);
    expireeResume_->setObjectName("expireeResume");
    cv->addWidget(expireeResume_);
    expireeBouton_ = new QPushButton(carte);
    expireeBouton_->setObjectName("fermerCaisseExpiree");
    // The data is reloaded after the closing step whatever its outcome, so actualiserPages()
    // decides again from the fresh session whether this page still applies.
    connect(expireeBouton_, &QPushButton::clicked, this, [this] {
        if (services_.fermerCaisse) services_.fermerCaisse();
        state_->loadData(false);
    });
    cv->addWidget(expireeBouton_);
    // Takes the place of the button for a user without the right to close the register;
    // actualiserPages() shows exactly one of the two.
    expireeRefus_ = posGros("Un utilisateur autorisé doit clôturer cette caisse.", carte, 13);
    expireeRefus_->setObjectName("expireeRefus");
    cv->addWidget(expireeRefus_);
    xv->addWidget(carte, 0, Qt::AlignHCenter);
    xv->addStretch();
    pages_->addWidget(expiree_);

    // Registered last because a notification reaches nearly every widget built above.
    state_->setOnChanged([this](unsigned c) { actualiser(c); });
}

// Takes ownership of the page. It goes to the nearest PageStack among the parents, else to the
// ouvrirPage service, else it is deleted; callers can therefore pass a fresh object and forget it.
// The title is used only on the service path.
void PosScreen::ouvrirPage(QWidget* page, const QString& titre) {
    // Over the counter in its own page stack, so that the page's back arrow
    // comes back to the counter (with its cart) and not to the home page.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* pile = qobject_cast<PageStack*>(w)) {
            // Escape too, whatever the page: the shell leaves the counter's keys to it.
            leavePageOnEscape(page);
            pile->push(page);
            return;
        }
    if (services_.ouvrirPage)
        services_.ouvrirPage(page, titre);
    else
        delete page;
}

// The child widgets are deleted by QWidget's destructor, after members such as state_ are gone.
// The cart panel is therefore detached, and the state's callback cleared, while both sides still
// exist.
PosScreen::~PosScreen() {
    panier_->detacher();
    // hideEvent() may have removed the filter already; the flag tells.
    if (filtreInstalle_) qApp->removeEventFilter(this);
    state_->setOnChanged(nullptr);
}

// Runs for the first display, for a return from another page and for a window restored by the
// system. Only the first starts the state; only a return, which is not spontaneous, takes the cart
// back and reloads.
void PosScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    state_->setShown(true);
    // The flag pairs each installation with one removal in hideEvent() or in the destructor.
    if (!filtreInstalle_) {
        qApp->installEventFilter(this);
        filtreInstalle_ = true;
    }
    if (!demarre_) {
        demarre_ = true;
        state_->start();
        if (services_.warmUp) services_.warmUp();
    } else if (!e->spontaneous()) {
        // Back from a page over the counter: what was read meanwhile was dropped.
        state_->panierRevenu();
        state_->loadData(true);
    }
}

// A spontaneous hide, such as minimising the window, leaves the state marked as shown and the cart
// where it is. The key filter is removed in both cases, and showEvent() installs it again.
void PosScreen::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) {
        state_->setShown(false);
        // The shell builds the next counter before this one is deleted: the
        // cart waits for it now.
        state_->garderPanier();
    }
    if (filtreInstalle_) {
        qApp->removeEventFilter(this);
        filtreInstalle_ = false;
    }
}

// The cart lies to the right of its handle, so moving left (negative dx) widens it. At 590 a step
// of -20 asks for 610 and is held at 600. The result is the width wished for; ajusterLargeurs()
// may show less.
void PosScreen::glisserPoignee(int dx) {
    panierWidth_ = std::clamp(panierWidth_ - dx, kPanierMin, 600);
    ajusterLargeurs();
}

// The sign is the reverse of the cart's, because the orders panel lies to the left of its handle:
// a step of +20 widens it by 20, up to 400.
void PosScreen::glisserPoigneeCommandes(int dx) {
    commandesWidth_ = std::clamp(commandesWidth_ + dx, kCommandesMin, 400);
    ajusterLargeurs();
}

void PosScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ajusterLargeurs();
}

// The side panels keep the widths the cashier dragged them to as long as the
// article zone keeps its own minimum; on a narrower window the orders panel
// gives way first, then the cart, each down to its smallest width, and the
// orders panel steps aside while even its smallest width leaves no room. The
// row asks its parents for the smallest arrangement only, so that the
// counter never makes the window wider than it is.
void PosScreen::ajusterLargeurs() {
    // The cast is unchecked: it relies on the constructor giving comptoir_ a QHBoxLayout.
    auto* h = static_cast<QHBoxLayout*>(comptoir_->layout());
    const QMargins m = h->contentsMargins();
    // What the row needs besides the cart itself when the orders panel is away: the margins, the
    // cart handle, two gaps between three items and the smallest article zone. With margins of 16
    // in all, a handle of 6, gaps of 6 and a zone of 400, that is 434.
    const int sansCommandes =
        m.left() + m.right() + poignee_->width() + 2 * h->spacing() + zone_->minimumSizeHint().width();
    // The orders panel and its handle add two items, hence two more gaps: 6 + 2 × 6 = 18 in the
    // same example. The panel's own width is counted separately.
    const int placeCommandes = commandesPoignee_ ? commandesPoignee_->width() + 2 * h->spacing() : 0;
    // Being wanted is not enough: the panel appears only if both side panels fit at their smallest
    // widths. The wish in commandesVoulues_ is kept, so the panel comes back when the window
    // grows.
    const bool commandes =
        commandesVoulues_ && sansCommandes + placeCommandes + kCommandesMin + kPanierMin <= comptoir_->width();
    // Uses isHidden(), which tells whether this widget was itself hidden; isVisible() would also
    // be false while the whole counter is not on screen. Equality means the panel is in the wrong
    // state, so setVisible() runs only on a real change.
    if (commandesPanel_ && commandes == commandesPanel_->isHidden()) commandesPanel_->setVisible(commandes);
    if (commandesPoignee_) commandesPoignee_->setVisible(commandes);
    // An explicit minimum takes precedence over the one the layout derives from the fixed panel
    // widths, so a wide cart or an open orders panel does not hold the window open.
    comptoir_->setMinimumWidth(sansCommandes + kPanierMin);
    const int fixe = sansCommandes + (commandes ? placeCommandes : 0);
    // The pixels missing at the wished widths; zero or less means everything fits. Say the fixed
    // part is 452, the cart 380, the orders panel 300 and the counter 1000: 132 are missing. With
    // an orders minimum of 240 that panel gives 60, and the cart gives the other 72 and ends at
    // 308, provided its own minimum allows it.
    int exces = fixe + panierWidth_ + (commandes ? commandesWidth_ : 0) - comptoir_->width();
    int largeurCommandes = commandesWidth_;
    if (commandes && exces > 0) {
        const int retrait = std::min(exces, largeurCommandes - kCommandesMin);
        largeurCommandes -= retrait;
        exces -= retrait;
    }
    // A negative excess counts as 0, so spare room goes to the article zone and not to the cart.
    // std::clamp needs an upper bound that is not below 0, so panierWidth_ must not fall under
    // kPanierMin; the clamp in glisserPoignee() keeps to that.
    const int largeurPanier = panierWidth_ - std::clamp(exces, 0, panierWidth_ - kPanierMin);
    // Only the local results are applied. The wished widths stay untouched, so they return once
    // the window is wide enough again.
    if (commandesPanel_) commandesPanel_->setFixedWidth(largeurCommandes);
    panier_->setFixedWidth(largeurPanier);
}

// Climbs from the focused widget through its parents, because the focus may sit on an inner part
// of a compound control. Read-only text fields do not count, so a scan still works while one of
// them has the focus.
bool PosScreen::focusEditable() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* l = qobject_cast<QLineEdit*>(w); l && !l->isReadOnly()) return true;
        if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->isReadOnly()) return true;
        if (auto* t = qobject_cast<QPlainTextEdit*>(w); t && !t->isReadOnly()) return true;
        if (qobject_cast<QAbstractSpinBox*>(w)) return true;
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) return true;
    }
    return false;
}

// Installed on the application, so it sees the events of all its objects; returning true stops the
// event there. The tests narrow it to a key press meant for this counter, then Escape, Enter and
// printable characters are handled in turn.
bool PosScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    // Only the first delivery, to the widget with the focus (or the window
    // without one), and only for the counter and error pages of this window:
    // an open dialog keeps its keys.
    auto* w = qobject_cast<QWidget*>(watched);
    // A page over the counter keeps its keys: Escape there is its way back,
    // never the counter's "empty the cart".
    if (!w || !isVisible() || QApplication::activeModalWidget()) return false;
    QWidget* focus = QApplication::focusWidget();
    // Qt offers an ignored key press to the parent widgets one after the other, and each delivery
    // passes through here. Without this test, an "A" ignored by a label and then by its parent
    // would enter the scan twice.
    if (focus ? w != focus : w != window()) return false;
    if (w->window() != window()) return false;
    QWidget* page = pages_->currentWidget();
    // The expired-session page gets its keys untouched, so Escape cannot empty the cart from
    // there. The window itself is accepted for the case where no widget has the focus.
    if (page == expiree_ || !(page == w || page->isAncestorOf(w) || w == window())) return false;
    // Comes before all key handling: in an editable field, Escape and Enter belong to the field as
    // much as the letters do.
    if (focusEditable()) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Escape) {
        state_->viderPanier();
        return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // The scanner's Enter ends its code and nothing else: the focused
        // control must not act on it too.
        if (state_->scanEntree()) return true;
        // Enter presses the focused control, as Space does.
        if (auto* b = qobject_cast<QAbstractButton*>(focus)) {
            // click() does nothing on a disabled button, but the key is consumed all the same.
            b->click();
            return true;
        }
        return false;
    }
    // Shift alone has an empty text and Tab gives a control character, so neither enters the scan.
    // The event is not consumed: the character also reaches the focused widget.
    if (!k->text().isEmpty() && k->text().at(0).isPrint()) state_->scanCaractere(k->text().toStdString());
    return false;
}

// Takes a mask in which several changes may be combined, so the tests are independent and not
// alternatives. The zone receives the whole mask and sorts it out itself. A change of cPanier
// alone refreshes the cart, the waiting strip and the orders panel, but neither the pages nor the
// top bar.
void PosScreen::actualiser(unsigned c) {
    zone_->actualiser(c);
    if (c & (PosState::cPanier | PosState::cClient | PosState::cArticles | PosState::cStocksVirtuels |
             PosState::cChargement))
        actualiserPanier();
    if (c & (PosState::cPanier | PosState::cChargement)) actualiserAttente();
    if (c & (PosState::cChargement | PosState::cSession)) actualiserPages();
    if (c & (PosState::cChargement | PosState::cSession | PosState::cParametres)) actualiserTopBar();
    if (c & (PosState::cPanier | PosState::cChargement | PosState::cParametres)) actualiserCommandes();
}

// Works out whether the panel is wanted: switched on, order handling enabled, and a right to
// consult or to create orders. Whether it really appears is left to ajusterLargeurs().
void PosScreen::actualiserCommandes() {
    if (!commandesPanel_) return;
    const auto& p = state_->permissions();
    const bool visible =
        state_->showCommandesPanel() && state_->gestionCommandes() && (p.consulterCommandes || p.creerCommande);
    if (visible != commandesVoulues_) {
        commandesVoulues_ = visible;
        ajusterLargeurs();
    }
    // Each new key (an order made, cashed or saved here) reloads the list.
    if (state_->ordersRefreshKey() != ordersKeyVu_) {
        // The key is noted before the load starts, so a call back into this method during the load
        // does not start a second one. The list is reloaded even while the panel is hidden.
        ordersKeyVu_ = state_->ordersRefreshKey();
        commandesPanel_->loadCommandes(true);
    }
}

// Shows the order in its dialog; loading it into the cart and cashing it are handed back to
// state_. The callbacks test the screen first, as the dialog may call them late.
void PosScreen::ouvrirCommande(const Commande& commande) {
    if (!state_->permissions().consulterCommandes) {
        dialogs_->message("Vous n'avez pas le droit de consulter les commandes.", PosMessage::warning);
        return;
    }
    if (!services_.commandes) return;
    QPointer<PosScreen> moi(this);
    // The order as the dialog holds it when the cashier hands it over (it
    // may have been advanced in the dialog meanwhile).
    auto dialogue = std::make_shared<QPointer<CommandeDetailsModal>>();
    // Once the dialog is destroyed its QPointer is null, and the copy of the order captured here
    // is used instead.
    auto actuelle = [dialogue, commande] { return *dialogue ? (*dialogue)->commande() : commande; };
    *dialogue = CommandeDetailsModal::show(
        this, commande, *services_.commandes,
        {.onChanged =
             [moi] {
                 if (moi && moi->commandesPanel_) moi->commandesPanel_->loadCommandes(true);
             },
         .onChargerDansPanier =
             [moi, actuelle] {
                 if (moi) moi->state_->chargerCommandeDansPanier(actuelle());
             },
         .onEncaisser =
             [moi, actuelle] {
                 if (moi) moi->state_->encaisserCommandeDepuisDetails(actuelle());
             }});
}

// Rebuilds the complete set of inputs on each call, so nothing of an earlier session or user
// lingers in the bar. Without a user or settings it shows "Utilisateur" and "Commandes".
void PosScreen::actualiserTopBar() {
    const auto& p = state_->permissions();
    const auto& u = state_->currentUser();
    const auto g = services_.state.parametres.parametresGeneraux();
    PosTopBar::Inputs in;
    in.session = state_->sessionCaisse();
    // The same condition on settings and rights as in actualiserCommandes(), so the button is not
    // offered for a panel that could not open.
    in.boutonCommandes = state_->gestionCommandes() && (p.consulterCommandes || p.creerCommande);
    in.panneauCommandes = state_->showCommandesPanel();
    in.nomUtilisateur = u ? posS(u->fullName()) : QString("Utilisateur");
    in.pointDeVente = posS(state_->getEntrepotActifNom());
    in.libelleCommandes = g ? posS(g->ventes.nomCommandes) : QString("Commandes");
    in.historique = p.voirHistorique;
    in.fermerCaisse = p.fermerCaisse;
    in.ouvrirCaisse = p.ouvrirCaisse;
    in.consulterCaisse = p.consulterCaisse;
    in.toutesCommandes = p.voirToutesCommandes;
    topBar_->setInputs(in);
}

void PosScreen::ouvrirCaisse() {
    if (!state_->permissions().ouvrirCaisse) {
        dialogs_->message("Vous n'avez pas le droit d'ouvrir la caisse.", PosMessage::warning);
        return;
    }
    // A missing service and a false answer are treated alike: the register was not opened, so the
    // session is not read again.
    if (!services_.ouvertureCaisse || !services_.ouvertureCaisse(this)) return;
    state_->rechargerSession();
}

// Refuses without the right, or while the sale has lines; a sale with no lines does not block the
// closing. The session is then read again to learn whether the register was really closed.
void PosScreen::fermerCaisse() {
    if (!state_->permissions().fermerCaisse) {
        dialogs_->message("Vous n'avez pas le droit de fermer la caisse.", PosMessage::warning);
        return;
    }
    const auto& v = state_->venteEnCours();
    if (v && !v->lignes.empty()) {
        QMessageBox box(QMessageBox::Information, "Vente en cours",
                        "Finalisez ou mettez en attente la vente avant de cloturer la caisse.", QMessageBox::Ok, this);
        box.setObjectName("venteEnCoursDialog");
        box.exec();
        return;
    }
    if (!services_.fermerCaisse) return;
    QPointer<PosScreen> moi(this);
    services_.fermerCaisse();
    // The closing step may destroy this screen, so no member may be touched before this test.
    if (!moi) return;
    state_->rechargerSession([moi] {
        if (!moi) return;
        const auto& s = moi->state_->sessionCaisse();
        // Leaves the counter only if the session read back is gone or no longer open. If the
        // cashier gave up the closing, it is still "ouverte" and the screen stays.
        if ((!s || s->statut != StatutCaisse::ouverte) && moi->services_.quitter) moi->services_.quitter();
    });
}

// Gathers the sale, the stocks and the rights for the cart panel, then updates the client bar.
// Some rights combine two conditions: a deposit needs both the right to cash and the deposit
// setting, and saving an order needs one loaded in the cart.
void PosScreen::actualiserPanier() {
    const auto& v = state_->venteEnCours();
    const auto& p = state_->permissions();
    std::optional<double> part;
    // The third party's share is computed only when the sale names one; otherwise the panel
    // receives no share at all, which differs from a share of zero.
    if (v && v->tiersPayantId) part = state_->montantTiersCalcule();
    panier_->setVente(v, state_->tiersPayantNom(), part, state_->stockMap(), state_->stocksVirtuels(),
                      PosPanierPanel::Droits{.vider = p.viderPanier, .remiseGlobale = p.remiseGlobale,
                                             .quantite = p.modifierQuantite, .supprimer = p.supprimerLigne,
                                             .remiseLigne = p.remiseLigne, .encaisser = p.encaisser,
                                             .acompte = p.encaisser && state_->autoriserAcomptes(),
                                             .commande = p.creerCommande && state_->gestionCommandes(),
                                             .sauverCommande = p.chargerCommandePanier &&
                                                               state_->commandeChargee().has_value(),
                                             .occupe = state_->busy(),
                                             .commandeReference = state_->commandeChargee()
                                                                      ? std::optional(state_->commandeChargee()->reference)
                                                                      : std::nullopt,
                                             .commandePar = state_->commandeChargee()
                                                                ? state_->commandeChargee()->createdByName
                                                                : std::string(),
                                             .commandeRequise = state_->commandeObligatoire()});
    // The photo is the chosen client's, as the client list holds it.
    const auto& choisi = state_->clientSelectionne();
    // The sale keeps its own client id and name, while the selected client is held apart and may
    // be absent or another one. The photo is passed only when the ids agree; otherwise the name
    // appears without it.
    const bool memeClient = v && v->clientId && choisi && choisi->id == *v->clientId;
    // Without the right to choose a client, the bar receives an empty function in place of the
    // action.
    zone_->clientBar()->setClient(v && v->clientNom ? posS(*v->clientNom) : QString(),
                                  memeClient ? choisi->photo : std::nullopt, state_->nbVentesClient(),
                                  p.selectionnerClient ? std::function<void()>([this] { state_->selectClient(); })
                                                       : std::function<void()>());
}

// Shows the strip as long as the state gives the reference of a waiting sale. The busy flag
// separates a sending under way from a sale that waits for its next attempt.
void PosScreen::actualiserAttente() {
    const auto reference = state_->venteEnAttente();
    if (!reference) {
        venteEnAttente_->hide();
        return;
    }
    venteEnAttenteTexte_->setText(state_->busy() ? "Vente " + posS(*reference) + " : envoi au serveur en cours…"
                                                 : "Vente " + posS(*reference) +
                                                       " en attente de la réponse du serveur : elle lui sera renvoyée "
                                                       "telle quelle dès qu'il répondra.");
    venteEnAttente_->show();
}

// The banner is set first because it goes with any page. Then the first match wins: an error, next
// an expired session, else the counter; the early returns keep that order.
void PosScreen::actualiserPages() {
    if (const auto& absent = state_->serveurAbsent()) {
        serveurAbsent_->setText("⚠ " + posS(*absent) + " — les articles et la session affichés sont les derniers lus.");
        serveurAbsent_->show();
    } else {
        serveurAbsent_->hide();
    }
    if (state_->errorMessage()) {
        erreurTexte_->setText(posS(*state_->errorMessage()));
        pages_->setCurrentWidget(erreur_);
        return;
    }
    if (state_->sessionExpiree()) {
        // Dereferenced without a test: sessionExpiree() must be true only while a session is
        // present.
        const auto& s = *state_->sessionCaisse();
        const QDateTime d = QDateTime::fromMSecsSinceEpoch(s.dateOuverture.millisecondsSinceEpoch());
        // The locale is fixed to French, like the texts around it, whatever the language of the
        // machine.
        const QString jour = QLocale(QLocale::French, QLocale::France).toString(d.date(), "dddd d MMMM yyyy");
        expireeTexte_->setText("La caisse du " + jour + " (" + posS(s.reference) +
                               ") est encore ouverte.\n\nVous devez la cloturer avant de pouvoir effectuer des ventes "
                               "sur la nouvelle journée.");
        // French keeps the singular for zero and one: "0 vente", "1 vente", "2 ventes".
        expireeResume_->setText(QString::number(s.nombreVentes) + " vente" + (s.nombreVentes >= 2 ? "s" : "") + " · " +
                                posS(AppConstants::formatCurrency(s.totalVentesTTC)));
        expireeBouton_->setText("Cloturer la caisse du " + jour);
        const bool peut = state_->permissions().fermerCaisse;
        expireeBouton_->setVisible(peut);
        expireeRefus_->setVisible(!peut);
        pages_->setCurrentWidget(expiree_);
        return;
    }
    pages_->setCurrentWidget(comptoir_);
}

// Collects the ids whose stock the sheet will need, has them read in the background and opens the
// sheet when the answer arrives.
void PosScreen::showArticleDetail(const catalogue::Article& article) {
    // Copied because the answer comes later, when the caller's reference may no longer be valid;
    // the variants are copied into liste for the same reason.
    const catalogue::Article a = article;
    const auto& variantes = state_->variantesParArticle();
    std::vector<catalogue::ArticleVariante> liste;
    if (auto it = variantes.find(a.id); it != variantes.end()) liste = it->second;
    const bool service = a.typeArticle == catalogue::TypeArticle::service;
    std::vector<std::string> cibles;
    // Picks the active variants that hold their own stock. With v1 holding its own and v2 sharing
    // the product's, the list is just v1; if no variant qualifies, it is the article itself. A
    // service leaves the list empty, and the sheet still opens by the same path.
    if (!service) {
        if (!a.variantes.empty() && !liste.empty())
            for (const auto& v : liste)
                if (v.actif && !v.stockLieAuProduit) cibles.push_back(v.id);
        if (cibles.empty()) cibles.push_back(a.id);
    }
    // The stock is read afresh, on the worker: on a client machine it is a
    // LAN read.
    QPointer<PosScreen> self(this);
    state_->lireStocksFiche(std::move(cibles), a.id,
                            [self, a, liste, service](std::optional<StockMap> table, const std::string& erreur) {
                                // An answer that comes after the cashier has left the counter is
                                // dropped, so no sheet opens over another page.
                                if (!self || !self->isVisible()) return;
                                // An absent table means that the read failed, and erreur says why;
                                // a table without some entry is not an error and shows as zero.
                                if (!table) {
                                    showMessage(self, QString::fromStdString("Erreur: " + erreur), MessageKind::failure);
                                    return;
                                }
                                self->ouvrirFicheArticle(a, liste, service, *table);
                            });
}

// Builds the sheet from the data already read and blocks until it is closed. The dialog is on the
// stack and owns its widgets, so they go with it on return.
void PosScreen::ouvrirFicheArticle(const catalogue::Article& a, const std::vector<catalogue::ArticleVariante>& liste,
                                   bool service, const StockMap& table) {
    QDialog d(this);
    d.setObjectName("articleSheet");
    d.setMaximumSize(480, 620);
    d.setMinimumWidth(420);
    auto* v = new QVBoxLayout(&d);
    auto* tete = new QLabel(posS(a.nom), &d);
    QFont f = tete->font();
    f.setPixelSize(18);
    f.setBold(true);
    tete->setFont(f);
    v->addWidget(tete);
    v->addWidget(new QLabel((a.code.empty() ? QString() : posS(a.code) + " · ") + (service ? "Service" : "Produit"), &d));
    auto tuile = [&](const QString& label, const QString& valeur) {
        // The label is rich text, so the values are escaped; a name containing "<" would otherwise
        // be taken for markup.
        auto* l = new QLabel("<small>" + label.toHtmlEscaped() + "</small><br><b>" + valeur.toHtmlEscaped() + "</b>", &d);
        v->addWidget(l);
    };
    // The price is the one resolved by the state, not the article's raw field, rounded to a whole
    // unit and printed without decimals.
    tuile("Prix TTC", QString::fromStdString(AppConstants::formatCurrency(std::round(state_->resoudrePrix(a)), 0)));
    if (a.tva > 0) {
        tuile("TVA", QString::fromStdString(formatRate(a.tva)));
    }
    if (!a.unite.empty()) tuile("Unité", posS(a.unite));
    if (a.codeBarre && !a.codeBarre->empty()) tuile("Code-barre", posS(*a.codeBarre));
    if (a.description && !a.description->empty()) v->addWidget(new QLabel(posS(*a.description), &d));
    if (state_->gestionEntrepots()) {
        v->addWidget(new QLabel("<b>Stocks par emplacement</b>", &d));
        const auto& actif = services_.state.emplacementSession.emplacementActif();
        // Adds a row with one tile per location of the point of sale for the given variant or
        // article id. The table is indexed by that id, then by location.
        auto tuiles = [&](const std::string& cible) {
            auto* h = new QHBoxLayout;
            for (const auto& e : state_->emplacementsPdv()) {
                // An id or a location missing from the table keeps this zero, so the tile is still
                // shown.
                double q = 0;
                if (auto it = table.find(cible); it != table.end())
                    if (auto x = it->second.find(e.id); x != it->second.end()) q = x->second;
                auto* t = new QLabel(posS(e.nom) + "\n" + posS(posQuantiteTexte(q)), &d);
                t->setObjectName(posS("stock_" + cible + "_" + e.id));
                t->setFrameShape(QFrame::StyledPanel);
                t->setAlignment(Qt::AlignCenter);
                QString style;
                // The two marks add up: the active location is bold, a stock of zero or less is
                // red, and an active location with none left is both.
                if (actif && actif->id == e.id) style += "font-weight:bold;";
                if (q <= 0) style += "color:#C42B1C;";
                t->setStyleSheet(style);
                h->addWidget(t);
            }
            h->addStretch();
            v->addLayout(h);
        };
        if (service) {
            v->addWidget(new QLabel("ⓘ Service — pas de gestion de stock", &d));
        } else if (!a.variantes.empty() && !liste.empty()) {
            // Applies the same test as showArticleDetail(), so the ids shown here are among those
            // that were read. If one condition changes, the other must follow, or tiles would show
            // zero for stocks that were not asked for.
            for (const auto& x : liste)
                if (x.actif && !x.stockLieAuProduit) {
                    v->addWidget(new QLabel("<b>" + posS(x.varianteNom.value_or("Variante")).toHtmlEscaped() + "</b>", &d));
                    tuiles(x.id);
                }
            // Variants that share the product's stock are listed by name after the others, without
            // tiles of their own.
            for (const auto& x : liste)
                if (x.actif && x.stockLieAuProduit)
                    v->addWidget(new QLabel(posS(x.varianteNom.value_or("Variante")) + " (stock produit)", &d));
        } else {
            tuiles(a.id);
        }
    }
    auto* fermer = new QPushButton("Fermer", &d);
    fermer->setDefault(true);
    connect(fermer, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(fermer, 0, Qt::AlignRight);
    d.exec();
}

}  // namespace tavrin::ventes::pos
