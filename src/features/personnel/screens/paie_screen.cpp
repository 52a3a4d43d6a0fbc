/*
 * Shows one month's payslips in three tabs by status, with the month's totals, and carries out
 * generation, validation and payment. loadData() fills the services and then redraw() reads them
 * for the chosen month, so changing month needs no new load. Actions go through runAction(), which
 * sets busy_, runs the work, clears busy_ and reloads whether the work succeeded or failed.
 * loading_ and busy_ together decide whether the indicator or the content is visible. Work handed
 * to the runners holds shared pointers to the services and reaches the screen through a QPointer,
 * since the screen may be gone when it ends.
 */
#include "features/personnel/screens/paie_screen.h"

#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/refresh_follower.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/widgets/personnel_avatar.h"
#include "features/personnel/widgets/personnel_page_parts.h"
#include "features/personnel/widgets/personnel_palette.h"
#include "features/pointage/services/pointage_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::personnel {

// January steps back to December of the year before: (1, 2025) gives (12, 2024), while (6, 2025)
// gives (5, 2025).
std::pair<int, int> paieMoisPrecedent(int mois, int annee) {
    return mois <= 1 ? std::pair{12, annee - 1} : std::pair{mois - 1, annee};
}

// December steps on to January of the next year: (12, 2025) gives (1, 2026).
std::pair<int, int> paieMoisSuivant(int mois, int annee) {
    return mois >= 12 ? std::pair{1, annee + 1} : std::pair{mois + 1, annee};
}

namespace {

// Written as 0xAARRGGBB; the leading FF makes the colour opaque, and QColor::fromRgba() would keep
// any other alpha.
constexpr QRgb kPaieVert = 0xFF0F7B0F;
constexpr QRgb kPaieOrange = 0xFFD83B01;
constexpr QRgb kPaieBleu = 0xFF0078D4;

const char* const kPaieMoisNoms[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                     "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

// Months count from 1 and the table from 0, so 6 reads entry 5, "Juin". A number outside 1 to 12
// is shown as digits instead of reading past the table.
QString paieMoisNom(int mois) {
    return mois >= 1 && mois <= 12 ? QString::fromUtf8(kPaieMoisNoms[mois - 1]) : QString::number(mois);
}

struct PaieStatutLook {
    StatutPaie statut;
    const char* label;
    QRgb colour;
};

// The order is that of the tabs: the constructor and redraw() use the same index for this table,
// tabPages_ and the object names. Moving a row moves its payslips to another tab. The label also
// goes in lower case into the empty-tab text, as in "Aucune fiche payée".
const PaieStatutLook kPaieStatuts[] = {{StatutPaie::brouillon, "Brouillon", kPaieOrange},
                                       {StatutPaie::valide, "validee", kPaieVert},
                                       {StatutPaie::paye, "Payée", kPaieBleu}};

// Looks the status up by value, not by position, and falls back to the draft row so that the
// returned reference is valid for a status the table lacks.
const PaieStatutLook& paieLook(StatutPaie s) {
    for (const auto& l : kPaieStatuts)
        if (l.statut == s) return l;
    return kPaieStatuts[0];
}

QString paieMontant(double v) { return ventes::cashMoney(v); }

// Hours keep one decimal, with the unit attached.
QString paieHeures(double h) { return QString::fromStdString(MontantFormat{.decimals = 1}.format(h)) + QStringLiteral("h"); }

// Converted to local time first, so the day shown is the user's day even when the moment falls on
// another one in UTC.
QString paieDate(const DateTime& t) { return ventes::cashDayTimeText(t.toLocal()); }

// Adds a framed figure to the row and returns the label of its number, which redraw() fills later;
// until then it reads "0". Equal stretch gives the four figures the same width.
QLabel* paieFigure(QHBoxLayout* row, const char* icon, QRgb colour, const QString& caption, const char* name) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("paieFigure"));
    // The rule is tied to the object name because a QLabel is a QFrame too: a bare QFrame selector
    // would also put the border and background on the labels inside.
    f->setStyleSheet(QStringLiteral("QFrame#paieFigure { background: white; border-radius: 10px; border: 1px solid #E5E5E5; }"
                                    " QLabel { border: none; background: transparent; }"));
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(12, 10, 12, 10);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(26));
    i->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(colour)));
    h->addWidget(i);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    auto* n = new QLabel(QStringLiteral("0"));
    n->setObjectName(name);
    n->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(personnelCss(colour)));
    v->addWidget(n);
    auto* l = new QLabel(caption);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(personnelCss(palette::gris)));
    v->addWidget(l);
    h->addLayout(v, 1);
    row->addWidget(f, 1);
    return n;
}

// Returns a finished caption and value pair. Unlike paieFigure() it gives no handle on the value,
// as cards are rebuilt and not updated. Without a colour the value keeps the default text colour.
QWidget* paieCardFigure(const QString& caption, const QString& value, const char* name, std::optional<QRgb> colour = {}) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* c = new QLabel(caption);
    c->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(personnelCss(palette::gris)));
    v->addWidget(c);
    auto* l = new QLabel(value);
    l->setObjectName(name);
    l->setStyleSheet(colour ? QStringLiteral("font-weight: 600; color: %1;").arg(personnelCss(*colour))
                            : QStringLiteral("font-weight: 600;"));
    v->addWidget(l);
    return w;
}

// One line of the detail sheet: caption on the left, value on the right.
void paieLigne(QVBoxLayout* v, const QString& caption, const QString& value, const char* name, bool bold = false,
               std::optional<QRgb> colour = {}) {
    auto* h = new QHBoxLayout;
    auto* c = new QLabel(caption);
    auto* l = new QLabel(value);
    l->setObjectName(name);
    // The same style goes to caption and value, so a bold or coloured line is so across its width.
    // With neither asked for, the style stays empty and both labels inherit theirs.
    QString style = bold ? QStringLiteral("font-weight: 700;") : QString();
    if (colour) style += QStringLiteral(" color: %1;").arg(personnelCss(*colour));
    c->setStyleSheet(style);
    l->setStyleSheet(style);
    h->addWidget(c, 1);
    h->addWidget(l);
    v->addLayout(h);
}

// Adds the title and a shaded box to the parent and returns the layout inside the box, where the
// caller then puts its lines.
QVBoxLayout* paieSection(QVBoxLayout* parent, const QString& title) {
    auto* t = new QLabel(title);
    t->setStyleSheet(QStringLiteral("font-weight: 700; color: %1; margin-top: 8px;").arg(personnelCss(palette::accent)));
    parent->addWidget(t);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("paieSection"));
    box->setStyleSheet(QStringLiteral("QFrame#paieSection { background: #F7F7F7; border-radius: 8px; }"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 8, 12, 8);
    parent->addWidget(box);
    return v;
}

}  // namespace

// The services start with empty lists and are filled by loadData(). Loads and actions have a
// runner each, so the reload that follows an action does not go through the runner that is just
// finishing it.
PaieScreen::PaieScreen(PersonnelScreenServices services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      paie_(std::make_shared<PaieService>(std::vector<FichePaie>{}, services_.db())),
      personnel_(std::make_shared<PersonnelService>(std::vector<Personnel>{}, services_.db(), services_.accounts())),
      pointages_(std::make_shared<pointage::PointageService>(std::vector<pointage::Pointage>{}, services_.db())),
      conges_(std::make_shared<CongeService>(std::vector<Conge>{}, services_.db())),
      load_(std::make_unique<ventes::LatestLoad>(this)),
      action_(std::make_unique<ventes::LatestLoad>(this)) {
    // The screen opens on the current month in local time. Both fields must be set before the
    // first redraw(), which uses them for the label and the totals.
    const DateTime today = DateTime::now().toLocal();
    mois_ = today.month();
    annee_ = today.year();

    QVBoxLayout* racine = nullptr;
    QHBoxLayout* bh = personnelAppBar(this, "paieScreen", "paieAppBar",
                                      QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px 8px; }"
                                                     " QToolButton::menu-indicator { image: none; }"),
                                      QMargins(16, 10, 16, 10), &racine);
    auto* titre = new QLabel(QStringLiteral("Gestion de la Paie"));
    titre->setObjectName(QStringLiteral("paieTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    bh->addWidget(titre, 1);
    menuButton_ = new QToolButton;
    menuButton_->setObjectName(QStringLiteral("paieMenu"));
    menuButton_->setIcon(AppTheme::icon("more_vert", Qt::white, 22));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    // The button owns the menu and the menu owns its actions; the two action pointers are kept so
    // that redraw() can disable them during a load or an action.
    auto* menu = new QMenu(menuButton_);
    genererAction_ = menu->addAction(AppTheme::icon("add", QColor::fromRgba(palette::texte), 18), QStringLiteral("Générer les fiches"));
    genererAction_->setObjectName(QStringLiteral("menuGenerer"));
    connect(genererAction_, &QAction::triggered, this, [this] { genererFiches(); });
    validerToutAction_ = menu->addAction(AppTheme::icon("check_circle", QColor::fromRgba(palette::texte), 18), QStringLiteral("Valider tout"));
    validerToutAction_->setObjectName(QStringLiteral("menuValiderTout"));
    connect(validerToutAction_, &QAction::triggered, this, [this] { validerToutesFiches(); });
    menuButton_->setMenu(menu);
    bh->addWidget(menuButton_);

    // Page 0 is the indicator and page 1 the content, and redraw() switches by these numbers, so
    // the order of the two addWidget() calls matters.
    page_ = new QStackedWidget;
    page_->setObjectName(QStringLiteral("paieBody"));
    page_->addWidget(personnelLoadingPage(QStringLiteral("paieLoading")));
    auto* contenu = new QWidget;
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(16, 12, 16, 0);
    v->setSpacing(12);

    auto* selecteur = new QHBoxLayout;
    selecteur->addStretch();
    // The month arrows sit on the content page, so they cannot be clicked while the indicator is
    // showing.
    auto* precedent = new QToolButton;
    precedent->setObjectName(QStringLiteral("previousMonth"));
    precedent->setIcon(AppTheme::icon("chevron_left", QColor::fromRgba(palette::accent), 24));
    precedent->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(precedent, &QToolButton::clicked, this, [this] { previousMonth(); });
    selecteur->addWidget(precedent);
    monthLabel_ = new QLabel;
    monthLabel_->setObjectName(QStringLiteral("monthLabel"));
    monthLabel_->setAlignment(Qt::AlignCenter);
    monthLabel_->setMinimumWidth(180);
    monthLabel_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(personnelCss(palette::accent)));
    selecteur->addWidget(monthLabel_);
    auto* suivant = new QToolButton;
    suivant->setObjectName(QStringLiteral("nextMonth"));
    suivant->setIcon(AppTheme::icon("chevron_right", QColor::fromRgba(palette::accent), 24));
    suivant->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(suivant, &QToolButton::clicked, this, [this] { nextMonth(); });
    selecteur->addWidget(suivant);
    selecteur->addStretch();
    v->addLayout(selecteur);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    masse_ = paieFigure(figures, "account_balance_wallet", palette::accent, QStringLiteral("Masse salariale"), "figureMasse");
    net_ = paieFigure(figures, "payments", kPaieVert, QStringLiteral("Net à payer"), "figureNet");
    cotisations_ = paieFigure(figures, "receipt", kPaieOrange, QStringLiteral("Cotisations"), "figureCotisations");
    cout_ = paieFigure(figures, "business", kPaieBleu, QStringLiteral("Coût employeur"), "figureCout");
    v->addLayout(figures);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("paieTabs"));
    tabs_->setDocumentMode(true);
    // Builds one tab for each row of kPaieStatuts. Each tab is itself a stack of two pages, the
    // empty notice at 0 and the scrolling list at 1, and redraw() picks one by those numbers.
    for (int i = 0; i < 3; ++i) {
        const PaieStatutLook& look = kPaieStatuts[i];
        auto* pile = new QStackedWidget;
        pile->setObjectName(QStringLiteral("paieTab_%1").arg(i));
        auto* vide = new QWidget;
        auto* vv = new QVBoxLayout(vide);
        vv->addStretch();
        auto* vi = new QLabel(AppTheme::iconText("receipt_long"));
        vi->setFont(AppTheme::iconFont(72));
        vi->setStyleSheet(QStringLiteral("color: #C8C8C8;"));
        vv->addWidget(vi, 0, Qt::AlignHCenter);
        auto* vt = new QLabel(QStringLiteral("Aucune fiche ") + QString::fromUtf8(look.label).toLower());
        vt->setObjectName(QStringLiteral("paieEmpty_%1").arg(i));
        vt->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(personnelCss(palette::gris)));
        vv->addWidget(vt, 0, Qt::AlignHCenter);
        // The draft tab alone offers generation, since new payslips begin as drafts. redraw() uses
        // emptyGenerer_ without a null check, so this branch must run once while the tabs are
        // built.
        if (look.statut == StatutPaie::brouillon) {
            emptyGenerer_ = new QPushButton(QStringLiteral("Générer les fiches"));
            emptyGenerer_->setObjectName(QStringLiteral("emptyGenerer"));
            emptyGenerer_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 8px 16px; }"
                                                        " QPushButton:disabled { background: #B0B0B0; }")
                                             .arg(personnelCss(palette::accent)));
            connect(emptyGenerer_, &QPushButton::clicked, this, [this] { genererFiches(); });
            vv->addWidget(emptyGenerer_, 0, Qt::AlignHCenter);
        }
        vv->addStretch();
        pile->addWidget(vide);
        auto* liste = new QScrollArea;
        liste->setObjectName(QStringLiteral("paieList_%1").arg(i));
        liste->setWidgetResizable(true);
        liste->setFrameShape(QFrame::NoFrame);
        liste->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
        pile->addWidget(liste);
        tabPages_.push_back(pile);
        // The title is left blank here because redraw() writes it with the count, as in
        // "Brouillons (3)".
        tabs_->addTab(pile, QString());
    }
    v->addWidget(tabs_, 1);
    page_->addWidget(contenu);
    racine->addWidget(page_, 1);

    // Every refresh reloads with the indicator: the payroll load has no quiet form.
    follower_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(); });
    // These calls come last because redraw() touches the stack, the menu actions, the figures and
    // the tabs without checking that they exist.
    redraw();
    loadData();
}

// Defined in this file because destroying the unique_ptr members needs LatestLoad to be a complete
// type.
PaieScreen::~PaieScreen() = default;

// Shows the indicator, loads the four services and then hands the result to the screen. The month
// is not part of the load: it is applied when redraw() asks the payroll service for its figures.
void PaieScreen::loadData() {
    loading_ = true;
    redraw();
    // The work takes its own shared pointers instead of using this, so the services live until it
    // ends even if the screen is closed first.
    std::shared_ptr<PaieService> paie = paie_;
    std::shared_ptr<PersonnelService> staff = personnel_;
    std::shared_ptr<pointage::PointageService> clock = pointages_;
    std::shared_ptr<CongeService> conges = conges_;
    QPointer<PaieScreen> moi(this);
    // The four loads absorb their failures: empty pages and zero figures then show.
    load_->start([paie, staff, clock, conges, moi]() -> std::function<void()> {
        paie->loadFichesPaie();
        staff->loadPersonnel();
        clock->loadPointages();
        conges->loadConges();
        // The payable staff is picked as part of the work, and the returned function just moves it
        // in. That function is mutable because moving out of a captured vector changes it.
        // loading_ is cleared before redraw(), which would otherwise stay on the indicator.
        return [moi, actifs = personnelPayable(staff->personnel())]() mutable {
            if (!moi) return;
            moi->actifs_ = std::move(actifs);
            moi->loading_ = false;
            moi->redraw();
        };
    });
}

void PaieScreen::previousMonth() {
    // The pair is computed in full from the old month and year before tie() assigns either, so the
    // turn of the year cannot mix old and new values.
    std::tie(mois_, annee_) = paieMoisPrecedent(mois_, annee_);
    redraw();
}

void PaieScreen::nextMonth() {
    std::tie(mois_, annee_) = paieMoisSuivant(mois_, annee_);
    redraw();
}

// Asks for confirmation and returns without waiting; nothing is created until the dialog is
// accepted. Returns null while a load or an action runs, so callers have to check the result.
QDialog* PaieScreen::genererFiches() {
    if (loading_ || busy_) return nullptr;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("genererConfirm"));
    // The dialog deletes itself when closed, so a pointer kept by the caller is dangling after
    // that unless it is a QPointer.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Générer les fiches de paie"));
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(QStringLiteral("Générer les fiches de paie"));
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    v->addWidget(t);
    auto* texte = new QLabel(QStringLiteral("Voulez-vous générer les fiches de paie pour ") + paieMoisNom(mois_) +
                             QStringLiteral(" ") + QString::number(annee_) +
                             QStringLiteral(" ?\n\nCette action créera des fiches brouillon pour tous les employés actifs."));
    texte->setObjectName(QStringLiteral("genererText"));
    texte->setWordWrap(true);
    v->addWidget(texte);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* non = new QPushButton(QStringLiteral("Annuler"));
    non->setObjectName(QStringLiteral("confirmAnnuler"));
    connect(non, &QPushButton::clicked, d, &QDialog::reject);
    h->addWidget(non);
    auto* oui = new QPushButton(QStringLiteral("Générer"));
    oui->setObjectName(QStringLiteral("confirmGenerer"));
    oui->setDefault(true);
    oui->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 4px; padding: 6px 14px; }")
                           .arg(personnelCss(palette::accent)));
    connect(oui, &QPushButton::clicked, d, &QDialog::accept);
    h->addWidget(oui);
    v->addLayout(h);
    QPointer<PaieScreen> moi(this);
    connect(d, &QDialog::accepted, this, [moi] {
        if (moi) moi->runGeneration();
    });
    // open() makes the dialog modal to its window without blocking the caller. The month arrows
    // are out of reach meanwhile, so the month named in the text is the one runGeneration() will
    // read.
    d->open();
    return d;
}

void PaieScreen::runGeneration() {
    // Checked a second time because a refresh may have started a load while the dialog was open;
    // accepting it then does nothing.
    if (loading_ || busy_) return;
    // Month, year, staff and leave are copied before the work starts, so the run covers what the
    // screen held at that moment whatever a later load changes.
    const int mois = mois_;
    const int annee = annee_;
    std::shared_ptr<PaieService> paie = paie_;
    std::shared_ptr<pointage::PointageService> clock = pointages_;
    const std::vector<Personnel> actifs = actifs_;
    const std::vector<Conge> conges = conges_->conges();
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    runAction([paie, clock, actions, actifs, conges, mois, annee] {
        // The month's run keeps its key until it goes through: a press again
        // after a lost answer meets the payslips the first one made.
        GenerationPaie fait;
        // For June 2025 the key is "fiches/2025-6/generer": one key for each month and action, so
        // another month or the validation of the same month is a separate run.
        actions->executer("fiches/" + std::to_string(annee) + "-" + std::to_string(mois) + "/generer", {},
                          [&] { fait = genererFichesDuMois(*paie, actifs, mois, annee, *clock, conges); });
        // Nothing created while some were skipped counts as a failure: the exception sends the
        // text to the error message. With 2 created and 3 skipped the run succeeds and the message
        // gives both numbers; with none skipped the plain success text is used.
        if (fait.creees == 0 && fait.ignorees > 0)
            throw std::runtime_error("Les fiches de paie de ce mois sont déjà générées : aucune nouvelle fiche");
        if (fait.ignorees > 0)
            return QString::number(fait.creees) + QStringLiteral(" fiche(s) générée(s) ; ") + QString::number(fait.ignorees) +
                   QStringLiteral(" employé(s) en avaient déjà une pour ce mois");
        return QStringLiteral("Fiches de paie générées avec succès");
    });
}

// Runs at once, without the confirmation that generation asks for. It covers the month on display
// and reports the number the service returns.
void PaieScreen::validerToutesFiches() {
    if (loading_ || busy_) return;
    std::shared_ptr<PaieService> paie = paie_;
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    const int mois = mois_;
    const int annee = annee_;
    runAction([paie, actions, mois, annee] {
        int validees = 0;
        actions->executer("fiches/" + std::to_string(annee) + "-" + std::to_string(mois) + "/valider", {},
                          [&] { validees = paie->validerToutesFiches(mois, annee); });
        return QString::number(validees) + QStringLiteral(" fiche(s) validee(s)");
    });
}

// The two single-payslip actions differ just in the service method and the key suffix, so both
// pass through avancerFiche().
void PaieScreen::validerFiche(std::int64_t id) { avancerFiche(id, &PaieService::validerFiche, "/valider"); }

void PaieScreen::marquerPayee(std::int64_t id) { avancerFiche(id, &PaieService::payerFiche, "/payer"); }

// Moves one payslip a step on. The step comes as a pointer to a PaieService method, and nom
// completes the key: payslip 12 being validated uses "fiche/12/valider", being paid
// "fiche/12/payer", so the two steps never share a key.
void PaieScreen::avancerFiche(std::int64_t id, FichePaie (PaieService::*etape)(std::int64_t), const char* nom) {
    if (busy_) return;
    std::shared_ptr<PaieService> paie = paie_;
    std::shared_ptr<LanActionsParDocument> actions = actions_;
    // A payslip another machine moved on meanwhile stays as it stands: the
    // refusal says why.
    runAction([paie, actions, id, etape, nom] {
        // The payslip returned by the step is dropped, because runAction() reloads the list and
        // the new state is read from there.
        actions->executer("fiche/" + std::to_string(id) + nom, {}, [&] { ((*paie).*etape)(id); });
        // An empty text tells runAction() to show no message: the payslip moving to its next tab
        // is the confirmation.
        return QString();
    });
}

// Common path of the actions. The work returns its success text or throws; the first ending
// handles the return and the second the failure. busy_ stays true in between, which hides the
// content and makes the other actions return early. Callers check busy_ themselves, as nothing
// here refuses a second start.
void PaieScreen::runAction(std::function<QString()> work) {
    busy_ = true;
    redraw();
    QPointer<PaieScreen> moi(this);
    action_->start(
        [work = std::move(work), moi]() -> std::function<void()> {
            // Runs without touching the screen; widgets and fields are left to the function
            // returned below, which first checks that the screen still exists.
            const QString done = work();
            return [moi, done] {
                if (!moi) return;
                // Cleared before loadData(): a busy_ left true would keep the indicator up after
                // the reload had finished.
                moi->busy_ = false;
                moi->loadData();
                if (!done.isEmpty())
                    showMessage(moi, done, MessageKind::success, std::chrono::seconds(4));
            };
        },
        [moi](const QString& message) {
            // What was stored before the refusal stays, and shows.
            if (!moi) return;
            moi->busy_ = false;
            moi->loadData();
            showError(moi, message);
        });
}

// Searches the payable staff of the last load and returns a copy. A payslip can outlast its
// employee's place in that list, so an empty result is normal and callers handle it.
std::optional<Personnel> PaieScreen::getPersonnel(std::int64_t id) const {
    for (const auto& p : actifs_)
        if (p.id == id) return p;
    return std::nullopt;
}

// Brings the whole screen in line with loading_, busy_ and the month. The month label, totals and
// tab counts are written in each case; the cards are rebuilt only when nothing is pending.
void PaieScreen::redraw() {
    const bool attente = loading_ || busy_;
    page_->setCurrentIndex(attente ? 0 : 1);
    genererAction_->setEnabled(!attente);
    validerToutAction_->setEnabled(!attente);
    emptyGenerer_->setEnabled(!attente);
    monthLabel_->setText(paieMoisNom(mois_) + QStringLiteral(" ") + QString::number(annee_));
    const PaieResume r = paie_->getResumeMensuel(mois_, annee_);
    masse_->setText(paieMontant(r.totalBrut));
    net_->setText(paieMontant(r.totalNet));
    cotisations_->setText(paieMontant(r.totalCotisations));
    cout_->setText(paieMontant(r.totalCoutEmployeur));
    tabs_->setTabText(kBrouillons, QStringLiteral("Brouillons (%1)").arg(r.nombreBrouillons));
    tabs_->setTabText(kValidees, QStringLiteral("validees (%1)").arg(r.nombreValidees));
    tabs_->setTabText(kPayees, QStringLiteral("Payées (%1)").arg(r.nombrePayees));
    // Leaving here also matters to the cards: a click on a card's button reaches this method
    // through runAction(), and rebuilding the lists now would destroy the button while its click
    // is still being handled.
    if (attente) return;
    for (int i = 0; i < 3; ++i) {
        // This call takes the year before the month, unlike getResumeMensuel() above. Both are
        // int, so swapping them would compile and look up the wrong period.
        const auto fiches = paie_->getFichesByStatut(kPaieStatuts[i].statut, annee_, mois_);
        QStackedWidget* pile = tabPages_[static_cast<std::size_t>(i)];
        if (fiches.empty()) {
            pile->setCurrentIndex(0);
            continue;
        }
        auto* contenu = new QWidget;
        auto* v = new QVBoxLayout(contenu);
        v->setContentsMargins(0, 8, 0, 16);
        v->setSpacing(10);
        for (const auto& f : fiches) v->addWidget(buildCard(f));
        v->addStretch();
        // Page 1 is the scroll area added in the constructor, which is what the cast relies on.
        // setWidget() deletes the previous content, so old cards need no clean-up and pointers to
        // them must not be kept.
        static_cast<QScrollArea*>(pile->widget(1))->setWidget(contenu);
        pile->setCurrentIndex(1);
    }
}

// Builds the card of one payslip: employee and status on top, the amounts, then the net and the
// button for the next step. The employee may be missing, and the optional is passed on as it is.
QWidget* PaieScreen::buildCard(const FichePaie& f) {
    const auto p = getPersonnel(f.personnelId);
    const PaieStatutLook& look = paieLook(f.statut);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    QHBoxLayout* tete = personnelCardHead(p, QStringLiteral("fiche"));
    auto* badge = new LumoBadge(QString::fromUtf8(look.label), {.color = QColor::fromRgba(look.colour)});
    badge->setObjectName(QStringLiteral("ficheBadge"));
    tete->addWidget(badge);
    v->addLayout(tete);

    auto* chiffres = new QHBoxLayout;
    chiffres->addWidget(paieCardFigure(QStringLiteral("Salaire base"), paieMontant(f.salaireBase), "ficheBase"), 1);
    // Overtime is hours times hourly rate times the increase factor: 10 hours at 12 with a factor
    // of 1.25 give 150. showFicheDetails() uses the same product, so change both together.
    chiffres->addWidget(paieCardFigure(QStringLiteral("H. Supp."),
                                       paieMontant(f.heuresSupplementaires * f.tauxHoraire * f.tauxHeuresSupp), "ficheSupp"),
                        1);
    chiffres->addWidget(paieCardFigure(QStringLiteral("Primes"), paieMontant(f.primes), "fichePrimes"), 1);
    // The minus sign is part of the text and shows at zero as well; red is kept for a deduction
    // above zero.
    chiffres->addWidget(paieCardFigure(QStringLiteral("Déductions"), QStringLiteral("-") + paieMontant(f.deductions),
                                       "ficheDeductions",
                                       f.deductions > 0 ? std::optional<QRgb>(palette::rouge) : std::nullopt),
                        1);
    v->addLayout(chiffres);

    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
    v->addWidget(trait);
    auto* bas = new QHBoxLayout;
    auto* cap = new QLabel(QStringLiteral("Net à payer"));
    cap->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
    bas->addWidget(cap);
    auto* net = new QLabel(paieMontant(f.salaireNet()));
    net->setObjectName(QStringLiteral("ficheNet"));
    net->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(personnelCss(kPaieVert)));
    bas->addWidget(net);
    bas->addStretch();
    // A draft offers "Valider", a validated payslip "Marquer payée", and a paid one has no step
    // left, so it gets no button.
    if (f.statut != StatutPaie::paye) {
        const bool brouillon = f.statut == StatutPaie::brouillon;
        auto* b = new QPushButton(brouillon ? QStringLiteral("Valider") : QStringLiteral("Marquer payée"));
        b->setObjectName(brouillon ? QStringLiteral("ficheValider") : QStringLiteral("fichePayer"));
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                             .arg(personnelCss(brouillon ? kPaieVert : kPaieBleu)));
        // The id is copied because f refers to an element of a list local to redraw(), which no
        // longer exists when the button is clicked.
        const std::int64_t id = f.id;
        connect(b, &QPushButton::clicked, this, [this, id, brouillon] {
            if (brouillon)
                validerFiche(id);
            else
                marquerPayee(id);
        });
        bas->addWidget(b);
    }
    v->addLayout(bas);

    QPointer<PaieScreen> moi(this);
    // The payslip is captured by value for the same reason, so the details show it as it was when
    // the card was built; the reload after an action builds new cards with new copies.
    auto* card = new LumoCard(inner, {.onTap = [moi, f] {
                                          if (moi) moi->showFicheDetails(f);
                                      }});
    card->setObjectName(QStringLiteral("ficheCard"));
    // Cards share one object name, so the id is stored as a property to tell them apart.
    card->setProperty("ficheId", QVariant::fromValue<qlonglong>(f.id));
    return card;
}

// Opens the full breakdown of one payslip, read-only, and returns without waiting. The dialog
// deletes itself on closing, so the returned pointer is good only until then.
QDialog* PaieScreen::showFicheDetails(const FichePaie& f) {
    const auto p = getPersonnel(f.personnelId);
    QWidget* fenetre = window();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("ficheDetails"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Fiche de paie - ") + QString::fromStdString(f.periodeLabel()));
    // A sheet rising from the window's bottom edge, 80 % of its height.
    const QRect cadre = fenetre->geometry();
    // Multiplying before dividing keeps the precision of integer arithmetic: 755 gives 604, where
    // dividing first would give 600. For a window at y 50 and 1000 high, the sheet is 800 high and
    // starts at 250, so the bottom edges meet at 1050.
    const int hauteur = cadre.height() * 8 / 10;
    d->setGeometry(cadre.x(), cadre.y() + cadre.height() - hauteur, cadre.width(), hauteur);
    auto* racine = new QVBoxLayout(d);
    racine->setContentsMargins(20, 16, 20, 16);
    auto* tete = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText("receipt_long"));
    icone->setFont(AppTheme::iconFont(28));
    icone->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::accent)));
    tete->addWidget(icone);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Fiche de paie - ") + QString::fromStdString(f.periodeLabel()));
    titre->setObjectName(QStringLiteral("detailTitle"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    titres->addWidget(titre);
    // The sheet opens even when the employee is not among the payable staff; a fixed text then
    // replaces the name.
    auto* qui = new QLabel(p ? QString::fromStdString(p->fullName()) : QStringLiteral("Employé inconnu"));
    qui->setObjectName(QStringLiteral("detailName"));
    qui->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::gris)));
    titres->addWidget(qui);
    tete->addLayout(titres, 1);
    auto* fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("detailClose"));
    fermer->setIcon(AppTheme::icon("close", QColor::fromRgba(palette::texte), 22));
    fermer->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    connect(fermer, &QToolButton::clicked, d, &QDialog::reject);
    tete->addWidget(fermer);
    racine->addLayout(tete);

    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* v = new QVBoxLayout(corps);
    v->setContentsMargins(0, 0, 8, 0);
    const double supp = f.heuresSupplementaires * f.tauxHoraire * f.tauxHeuresSupp;
    auto* base = paieSection(v, QStringLiteral("Rémunération de base"));
    paieLigne(base, QStringLiteral("Salaire de base"), paieMontant(f.salaireBase), "detailBase");
    paieLigne(base, QStringLiteral("Heures normales"), paieHeures(f.heuresNormales), "detailHeures");
    paieLigne(base, QStringLiteral("Taux horaire"), paieMontant(f.tauxHoraire) + QStringLiteral("/h"), "detailTaux");
    auto* hs = paieSection(v, QStringLiteral("Heures supplémentaires"));
    paieLigne(hs, QStringLiteral("Heures supp."), paieHeures(f.heuresSupplementaires), "detailHeuresSupp");
    // Format 'g' with 15 digits drops trailing zeros and hides binary rounding noise, so 1.25
    // reads "×1.25" and 2.0 reads "×2".
    paieLigne(hs, QStringLiteral("Taux majoré"), QStringLiteral("×") + QString::number(f.tauxHeuresSupp, 'g', 15),
              "detailMajoration");
    paieLigne(hs, QStringLiteral("Montant"), paieMontant(supp), "detailMontantSupp");
    auto* primes = paieSection(v, QStringLiteral("Primes et indemnités"));
    paieLigne(primes, QStringLiteral("Primes"), paieMontant(f.primes), "detailPrimes");
    paieLigne(primes, QStringLiteral("Indemnités"), paieMontant(f.indemnites), "detailIndemnites");
    auto* retenues = paieSection(v, QStringLiteral("Retenues"));
    paieLigne(retenues, QStringLiteral("Cotisations salariales"), QStringLiteral("-") + paieMontant(f.cotisationsSalariales),
              "detailCotisations");
    paieLigne(retenues, QStringLiteral("Déductions (absences)"), QStringLiteral("-") + paieMontant(f.deductions),
              "detailDeductions");

    auto* totaux = new QFrame;
    totaux->setObjectName(QStringLiteral("paieTotaux"));
    // The background is the green at 8 % opacity. HexArgb is needed when writing it out, since the
    // default form of name() leaves the alpha out and the box would be solid green.
    QColor teinte = QColor::fromRgba(kPaieVert);
    teinte.setAlphaF(0.08f);
    totaux->setStyleSheet(QStringLiteral("QFrame#paieTotaux { background: %1; border: 1px solid %2; border-radius: 8px; margin-top: 12px; }")
                              .arg(teinte.name(QColor::HexArgb), personnelCss(kPaieVert)));
    auto* tv = new QVBoxLayout(totaux);
    tv->setContentsMargins(12, 10, 12, 10);
    paieLigne(tv, QStringLiteral("Salaire brut"), paieMontant(f.salaireBrut()), "detailBrut", true);
    paieLigne(tv, QStringLiteral("Total retenues"), QStringLiteral("-") + paieMontant(f.cotisationsSalariales + f.deductions),
              "detailRetenues");
    // Worked out from the two lines above so that the three add up on screen: 2000 gross with 440
    // of contributions and 60 of deductions shows 500 withheld and 1500 to pay.
    paieLigne(tv, QStringLiteral("NET À PAYER"), paieMontant(f.salaireBrut() - (f.cotisationsSalariales + f.deductions)),
              "detailNet", true, kPaieVert);
    v->addWidget(totaux);

    auto* infos = paieSection(v, QStringLiteral("Informations"));
    paieLigne(infos, QStringLiteral("Date génération"), paieDate(f.dateGeneration), "detailGeneration");
    // Validation and payment dates are optional, and each line appears once its date is set; a
    // payslip with neither shows just the generation date and the employer's cost here.
    if (f.dateValidation) paieLigne(infos, QStringLiteral("Date validation"), paieDate(*f.dateValidation), "detailValidation");
    if (f.datePaiement) paieLigne(infos, QStringLiteral("Date paiement"), paieDate(*f.datePaiement), "detailPaiement");
    paieLigne(infos, QStringLiteral("Coût employeur"), paieMontant(f.coutEmployeur()), "detailCout");
    v->addStretch();
    defile->setWidget(corps);
    racine->addWidget(defile, 1);
    d->open();
    return d;
}

}  // namespace tavrin::personnel
