/*
 * Lays out a two-tab page for a balance sheet and an income statement, and refills it from a
 * report service. The constructor builds the fixed frame and keeps pointers to the parts that
 * change. A picked date, the refresh button and the shared counter all lead to loadData, which
 * copies the dates, has both statements queried, and applies the results in a closure guarded
 * against the screen being gone. redraw then rebuilds the sections from the held dates, results
 * and loading flag, so state has to be changed before it is called.
 */
#include "features/comptabilite/screens/bilan_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::comptabilite {

namespace {

const QColor kBiBleu(0x19, 0x76, 0xD2);
const QColor kBiVert(0x2E, 0x7D, 0x32);
const QColor kBiOrange(0xEF, 0x6C, 0x00);
const QColor kBiRouge(0xC6, 0x28, 0x28);

// alpha runs from 0 to 255. HexArgb puts it first in the text, as Qt style sheets expect: kBiBleu
// at 26 gives #1a1976d2, where plain name() would drop the transparency.
QString biTeinte(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb); }

// The label is created without a parent, so the caller must add it to a layout that ends up on a
// widget; that widget then owns it. An empty name leaves the object name unset.
QLabel* biTexte(const QString& t, const QString& style, const QString& name = {}) {
    auto* l = new QLabel(t);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setStyleSheet(style);
    return l;
}

// Empties the layout but leaves the layout itself usable. Widgets are deleted at once, not through
// deleteLater, so this must not run inside a signal sent by one of the widgets it removes.
void biVider(QLayout* l) {
    while (QLayoutItem* it = l->takeAt(0)) {
        // A layout item does not own its widget, so both need deleting. The widget takes its
        // children with it, which removes a section with its lines and bands.
        if (it->widget()) delete it->widget();
        else if (it->layout()) biVider(it->layout());
        // For a nested layout the item is the layout object itself, hence emptied first and
        // deleted here. A stretch has neither widget nor layout and needs just this delete.
        delete it;
    }
}

// A statement section: a coloured head band, a line per heading (with its
// share of the section when asked), then the total band. `name` prefixes
// the object names ("actif", "produits"...).
QWidget* biSection(const QString& titre, const QString& name, const QColor& c, const Rubriques& lignes, double total,
                   bool parts) {
    auto* f = new QFrame;
    f->setObjectName(name + QStringLiteral("Section"));
    // The selector limits the white background and rounding to this frame. Without it the style
    // would cascade to the labels inside. It has to match the object name set above.
    f->setStyleSheet(QStringLiteral("QFrame#%1Section { background: white; border-radius: 10px; }").arg(name));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* tete = biTexte(titre, QStringLiteral("color: white; background: %1; font-weight: 700; padding: 10px 14px; "
                                               "border-top-left-radius: 10px; border-top-right-radius: 10px;")
                                    .arg(c.name()));
    v->addWidget(tete);
    // An empty list gets a placeholder line; the total band below is still added.
    if (lignes.empty())
        v->addWidget(biTexte(QStringLiteral("Aucune donnée"), QStringLiteral("color: #8A8A8A; padding: 12px 14px;"),
                             name + QStringLiteral("Vide")));
    for (const auto& [rubrique, montant] : lignes) {
        auto* ligne = new QWidget;
        // Lines of a section share one object name, as do their labels, so a lookup has to start
        // from the section and then from the line.
        ligne->setObjectName(name + QStringLiteral("Ligne"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(14, 8, 14, 8);
        h->addWidget(biTexte(QString::fromStdString(rubrique), QString(), QStringLiteral("rubrique")), 1);
        // The share is taken against the total passed in: 50 out of 200 gives 25. A zero or
        // negative total gives 0 for each line, which also avoids dividing by zero.
        if (parts)
            h->addWidget(biTexte(textePourcentage(total > 0 ? montant / total * 100 : 0), QStringLiteral("color: #8A8A8A;"),
                                 QStringLiteral("part")));
        h->addWidget(biTexte(texteMontant(montant), QStringLiteral("font-weight: 600;"), QStringLiteral("montant")));
        v->addWidget(ligne);
    }
    auto* pied = new QWidget;
    // No selector here, so the tint reaches the child labels too. They set a transparent
    // background, otherwise the half-transparent colour would be painted twice behind the text.
    pied->setStyleSheet(QStringLiteral("background: %1; border-bottom-left-radius: 10px; border-bottom-right-radius: 10px;")
                            .arg(biTeinte(c, 26)));
    auto* h = new QHBoxLayout(pied);
    h->setContentsMargins(14, 10, 14, 10);
    h->addWidget(biTexte(QStringLiteral("TOTAL"), QStringLiteral("font-weight: 700; background: transparent;")), 1);
    h->addWidget(biTexte(texteMontant(total), QStringLiteral("font-weight: 700; color: %1; background: transparent;").arg(c.name()),
                         name + QStringLiteral("Total")));
    v->addWidget(pied);
    return f;
}

// Returns the card and hands its row layout back through row, which must not be null. The caller
// appends its stretch and date buttons there; the card keeps ownership of the layout.
QWidget* biCarteDate(const char* icon, const QString& texte, QHBoxLayout** row) {
    auto* f = new QFrame;
    f->setObjectName("dateCard");
    f->setStyleSheet(QStringLiteral("QFrame#dateCard { background: white; border-radius: 10px; }"));
    auto* h = new QHBoxLayout(f);
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(22));
    i->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppTheme::primary).name()));
    h->addWidget(i);
    h->addWidget(biTexte(texte, QStringLiteral("font-weight: 600;")));
    *row = h;
    return f;
}

}  // namespace

BilanScreen::BilanScreen(RapportScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(new ventes::LatestLoad(this)) {
    // Must come before the first loadData, which uses the pointer without testing it.
    if (!services_.rapports) services_.rapports = &RapportService::instance();
    setObjectName("bilanScreen");
    // The clock is read once, so the year and the period's end cannot fall on either side of a new
    // year. Built on 15 March 2026, the screen starts with a balance date of 31/12/2026 and a
    // period from 01/01/2026 to that moment.
    const DateTime now = DateTime::now();
    const int annee = now.toLocal().year();
    // The whole of 31 December, its closing entries included.
    dateBilan_ = finDuJour(QDate(annee, 12, 31));
    debut_ = DateTime::local(annee, 1, 1);
    // This is the current instant, not the end of today; picking an end day replaces it with the
    // end of that day.
    fin_ = now;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* bande = addColouredBand(racine, "titleBar", QColor(AppTheme::primary), QMargins(8, 10, 8, 10));
    bande->addWidget(boutonRetourPage(this));
    bande->addWidget(biTexte(QStringLiteral("Bilan & Compte de résultat"), QStringLiteral("font-size: 20px; font-weight: 700;"),
                             QStringLiteral("titleLabel")));
    bande->addStretch();
    auto* actualiser = actionBandeau("refreshButton", "refresh", QStringLiteral("Actualiser"));
    // The lambda drops the checked flag carried by clicked. Connected directly, that flag would
    // arrive as the silent argument.
    connect(actualiser, &QToolButton::clicked, this, [this] { loadData(); });
    bande->addWidget(actualiser);
    auto* exporter = actionBandeau("exportButton", "download", QStringLiteral("Exporter"));
    connect(exporter, &QToolButton::clicked, this,
            [this] { showMessage(this, QStringLiteral("Export à implémenter"), MessageKind::success); });
    bande->addWidget(exporter);

    // redraw selects pages by index, so the order of insertion matters: 0 is the loading page, 1
    // the tabs.
    body_ = new QStackedWidget;
    racine->addWidget(body_, 1);
    body_->addWidget(loadingPage(true));
    tabs_ = new QTabWidget;
    tabs_->setObjectName("tabs");
    body_->addWidget(tabs_);

    auto onglet = [](QWidget* contenu) {
        auto* s = new QScrollArea;
        // Lets the page follow the width of the viewport instead of staying at its size hint.
        s->setWidgetResizable(true);
        s->setFrameShape(QFrame::NoFrame);
        s->setWidget(contenu);
        return s;
    };
    // Balance sheet.
    {
        QVBoxLayout* col = nullptr;
        QWidget* page = pageBackgroundBody("bilanPage", QMargins(16, 12, 16, 12), 10, &col);
        QHBoxLayout* row = nullptr;
        col->addWidget(biCarteDate("calendar_today", QStringLiteral("Date du bilan"), &row));
        row->addStretch();
        bilanButton_ = boutonDate("bilanDateButton");
        // choose receives the member by reference, so it both reads the current date and
        // overwrites it. The flag asks for the end of the picked day.
        connect(bilanButton_, &QPushButton::clicked, this, [this] { choose(dateBilan_, true); });
        row->addWidget(bilanButton_);
        // Index 0 is the hint and index 1 the two columns; redraw relies on this order.
        bilanArea_ = new QStackedWidget;
        auto* aucun = biTexte(QStringLiteral("Sélectionnez une date"), QStringLiteral("color: #8A8A8A;"));
        aucun->setAlignment(Qt::AlignCenter);
        bilanArea_->addWidget(aucun);
        auto* colonnes = new QWidget;
        auto* h = new QHBoxLayout(colonnes);
        h->setContentsMargins(0, 0, 0, 0);
        actif_ = new QVBoxLayout;
        passif_ = new QVBoxLayout;
        h->addLayout(actif_, 1);
        h->addLayout(passif_, 1);
        bilanArea_->addWidget(colonnes);
        col->addWidget(bilanArea_);
        col->addStretch();
        tabs_->addTab(onglet(page), AppTheme::icon("account_balance", QColor(AppTheme::primary), 18), QStringLiteral("Bilan"));
    }
    // Income statement.
    {
        QVBoxLayout* col = nullptr;
        QWidget* page = pageBackgroundBody("resultatPage", QMargins(16, 12, 16, 12), 10, &col);
        QHBoxLayout* row = nullptr;
        col->addWidget(biCarteDate("date_range", QStringLiteral("Période"), &row));
        row->addStretch();
        row->addWidget(biTexte(QStringLiteral("Du"), QString()));
        debutButton_ = boutonDate("periodStartButton");
        // The start bound passes false, to begin at the start of the picked day.
        connect(debutButton_, &QPushButton::clicked, this, [this] { choose(debut_, false); });
        row->addWidget(debutButton_);
        row->addWidget(biTexte(QStringLiteral("Au"), QString()));
        finButton_ = boutonDate("periodEndButton");
        connect(finButton_, &QPushButton::clicked, this, [this] { choose(fin_, true); });
        row->addWidget(finButton_);
        resultatArea_ = new QStackedWidget;
        auto* aucun = biTexte(QStringLiteral("Sélectionnez une période"), QStringLiteral("color: #8A8A8A;"));
        aucun->setAlignment(Qt::AlignCenter);
        resultatArea_->addWidget(aucun);
        auto* w = new QWidget;
        sections_ = new QVBoxLayout(w);
        sections_->setContentsMargins(0, 0, 0, 0);
        sections_->setSpacing(10);
        resultatArea_->addWidget(w);
        col->addWidget(resultatArea_);
        col->addStretch();
        tabs_->addTab(onglet(page), AppTheme::icon("trending_up", QColor(AppTheme::primary), 18),
                      QStringLiteral("Compte de résultat"));
    }

    QPointer<BilanScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // A notification that arrives while the screen is hidden is dropped, not queued. The reload is
    // silent, so the current statements stay up while the new ones are read.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData(true);
    });
    // Comes last because redraw uses the widget pointers, which have no value until the code above
    // assigns them.
    redraw();
    loadData(false);
}

BilanScreen::~BilanScreen() = default;

void BilanScreen::setBilanDay(const QDate& jour) {
    dateBilan_ = finDuJour(jour);
    loadData();
}

// Start and end are not compared: a start later than the end is passed to the service as it
// stands.
void BilanScreen::setPeriodStartDay(const QDate& jour) {
    debut_ = debutDuJour(jour);
    loadData();
}

void BilanScreen::setPeriodEndDay(const QDate& jour) {
    fin_ = finDuJour(jour);
    loadData();
}

// held must be one of this screen's own date members, since loadData reads the members and not the
// argument.
void BilanScreen::choose(std::optional<DateTime>& held, bool finDeJour) {
    const auto jour = choisirJourCompta(this, held);
    // With no day picked, the held date stays and nothing is reloaded.
    if (!jour) return;
    held = finDeJour ? finDuJour(*jour) : debutDuJour(*jour);
    loadData();
}

void BilanScreen::loadData(bool silent) {
    // A silent call leaves loading_ untouched, so one made during a visible load keeps the loading
    // page up until a result or an error clears the flag.
    if (!silent) {
        loading_ = true;
        redraw();
    }
    RapportService* rapports = services_.rapports;
    // The job works on these copies, so a date picked while it runs cannot change what it is
    // reading.
    const auto date = dateBilan_, debut = debut_, fin = fin_;
    QPointer<BilanScreen> moi(this);
    load_->start(
        [rapports, date, debut, fin, moi]() -> std::function<void()> {
            // The job passes moi along without using it. If either read throws, no closure is
            // returned and neither statement is stored, which keeps the pair from being half
            // updated.
            std::optional<BilanData> bilan;
            std::optional<CompteResultatData> cr;
            if (date) bilan = rapports->getBilan(*date);
            if (debut && fin) cr = rapports->getCompteResultat(*debut, *fin);
            // mutable lets the captured results be moved out rather than copied, so the closure is
            // meant to run once.
            return [moi, bilan = std::move(bilan), cr = std::move(cr)]() mutable {
                if (!moi) return;
                if (bilan) moi->bilan_ = std::move(bilan);
                if (cr) moi->resultat_ = std::move(cr);
                // Must precede redraw, which stops early while the flag is set.
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            moi->loading_ = false;
            moi->redraw();
        });
}

void BilanScreen::redraw() {
    // The buttons are updated before the early return, so a new date is already set on them during
    // a load.
    bilanButton_->setText(dateBilan_ ? texteJour(*dateBilan_) : QStringLiteral("Sélectionner"));
    debutButton_->setText(debut_ ? texteJour(*debut_) : QStringLiteral("Sélectionner"));
    finButton_->setText(fin_ ? texteJour(*fin_) : QStringLiteral("Sélectionner"));
    body_->setCurrentIndex(loading_ ? 0 : 1);
    if (loading_) return;

    // Old sections are removed first, or each redraw would add another set below them.
    biVider(actif_);
    biVider(passif_);
    bilanArea_->setCurrentIndex(bilan_ ? 1 : 0);
    if (bilan_) {
        actif_->addWidget(biSection(QStringLiteral("ACTIF"), QStringLiteral("actif"), kBiBleu, bilan_->actif,
                                    bilan_->totalActif(), false));
        // Keeps the shorter column at the top when the two sides differ in length.
        actif_->addStretch();
        passif_->addWidget(biSection(QStringLiteral("PASSIF"), QStringLiteral("passif"), kBiVert, bilan_->passif,
                                     bilan_->totalPassif(), false));
        passif_->addStretch();
    }
    biVider(sections_);
    resultatArea_->setCurrentIndex(resultat_ ? 1 : 0);
    if (!resultat_) return;
    // Shares are asked for here, each measured against its own section's total and not against the
    // result.
    sections_->addWidget(biSection(QStringLiteral("PRODUITS"), QStringLiteral("produits"), kBiVert, resultat_->produits,
                                   resultat_->totalProduits, true));
    sections_->addWidget(biSection(QStringLiteral("CHARGES"), QStringLiteral("charges"), kBiOrange, resultat_->charges,
                                   resultat_->totalCharges, true));
    const double r = resultat_->resultat;
    // A result of exactly zero counts as a profit.
    const bool benefice = r >= 0;
    const QColor c = benefice ? kBiVert : kBiRouge;
    auto* carte = new QFrame;
    carte->setObjectName("resultatCard");
    carte->setStyleSheet(QStringLiteral("QFrame#resultatCard { background: %1; border-radius: 10px; }").arg(biTeinte(c, 30)));
    auto* h = new QHBoxLayout(carte);
    auto* i = new QLabel(AppTheme::iconText(benefice ? "trending_up" : "trending_down"));
    i->setFont(AppTheme::iconFont(28));
    i->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
    h->addWidget(i);
    h->addWidget(biTexte(benefice ? QStringLiteral("BÉNÉFICE") : QStringLiteral("PERTE"),
                         QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(c.name()),
                         QStringLiteral("resultatMot")),
                 1);
    // The word and the colour carry the sign, so the amount is shown without one: -1500 reads
    // PERTE with 1500.
    h->addWidget(biTexte(texteMontant(std::abs(r)), QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(c.name()),
                         QStringLiteral("resultatMontant")));
    sections_->addWidget(carte);
}

}  // namespace tavrin::comptabilite
