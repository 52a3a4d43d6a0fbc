/*
 * Lets the user key an accounting entry, its journal, date, label and at least two lines, and
 * posts it as a draft or validated. The lines live in lignes_: each edit in a card writes there
 * first, then the other fields and the totals are refreshed from it. A card belongs to its line by
 * position alone, so adding or removing a line rebuilds the cards. Journals and accounts load on a
 * worker at the start and when the refresh counter moves while the screen is visible, without
 * disturbing what is being typed. Saving checks the form, posts on a worker under an id kept
 * across failed presses, then returns to the page that opened the screen.
 */
#include "features/comptabilite/screens/saisie_ecriture_screen.h"

#include "core/repository/lan_operation_key.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/day_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/timed_id.h"
#include "core/widgets/number_field.h"

namespace tavrin::comptabilite {

namespace {

// Green and orange tell whether the entry balances; red marks errors, the gap and the delete
// button.
const QColor kSeVert(0x2E, 0x7D, 0x32);
const QColor kSeOrange(0xEF, 0x6C, 0x00);
const QColor kSeRouge(0xC6, 0x28, 0x28);

// Writes the colour as #AARRGGBB, the form in which a style sheet reads transparency. An alpha of
// 26 out of 255 is about a tenth.
QString seTeinte(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb); }

// The label has no parent yet; the layout it is added to gives it one, and with it an owner.
QLabel* seTexte(const QString& t, const QString& style, const char* name = nullptr) {
    auto* l = new QLabel(t);
    if (name) l->setObjectName(name);
    l->setStyleSheet(style);
    return l;
}

// Starts hidden and takes no room until checkHeader() has something to say.
QLabel* seErreur(const char* name) {
    auto* l = seTexte(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(kSeRouge.name()), name);
    l->hide();
    return l;
}

// An amount input shows its line's amount as the kit writes it when above 0.
QString seMontantSaisi(const std::optional<double>& v) {
    // No amount, zero and a negative one all show as an empty field.
    if (!v || *v <= 0) return QString();
    return NumberField::textOf(v, NumberField::money());
}

// A text the kit refuses comes back as no amount, not as 0, so it never enters the totals.
std::optional<double> seLire(const QString& text) {
    return readTypedNumber(text.toStdString(), NumberField::money()).value;
}

}  // namespace

// The widgets are all built before the last three calls, since setDate(), rebuildCards() and
// loadData() write into the date button, the cards, the totals and the stacked pages.
SaisieEcritureScreen::SaisieEcritureScreen(SaisieEcritureServices services, QWidget* parent)
    : QWidget(parent), services_(services), date_(DateTime::now()), load_(new ventes::LatestLoad(this)) {
    // A service left null falls back to the application's own instance, so a test can pass its
    // own.
    if (!services_.compta) services_.compta = &ComptabiliteService::instance();
    if (!services_.users) services_.users = &users::UserService::instance();
    setObjectName("saisieEcritureScreen");
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* bande = addColouredBand(racine, "titleBar", QColor(AppTheme::primary), QMargins(16, 10, 12, 10));
    bande->addWidget(seTexte(QStringLiteral("Nouvelle écriture"), QStringLiteral("font-size: 20px; font-weight: 700;"),
                             "titleLabel"));
    bande->addStretch();
    brouillon_ = new QPushButton(AppTheme::icon("save", QColor(Qt::white), 18), QStringLiteral("Brouillon"));
    brouillon_->setObjectName("brouillonButton");
    brouillon_->setFlat(true);
    brouillon_->setStyleSheet(QStringLiteral("QPushButton { color: white; padding: 6px 12px; }"));
    connect(brouillon_, &QPushButton::clicked, this, [this] { save(false); });
    bande->addWidget(brouillon_);
    valider_ = new QPushButton(AppTheme::icon("check", QColor(Qt::white), 18), QStringLiteral("Valider"));
    valider_->setObjectName("validerButton");
    valider_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                                .arg(QColor(0x4C, 0xAF, 0x50).name()));
    connect(valider_, &QPushButton::clicked, this, [this] { save(true); });
    bande->addWidget(valider_);

    // Page 0 is the loading page and page 1 the form. The rest of the code switches by these
    // numbers, so the order of the two addWidget calls matters.
    body_ = new QStackedWidget;
    racine->addWidget(body_, 1);
    body_->addWidget(loadingPage(true));
    QVBoxLayout* col = nullptr;
    QWidget* page = pageBackgroundBody("formPage", QMargins(16, 12, 16, 12), 8, &col);
    body_->addWidget(page);

    const QString legende = QStringLiteral("font-size: 12px; color: #555555;");
    auto* entete = new QHBoxLayout;
    auto* cj = new QVBoxLayout;
    cj->addWidget(seTexte(QStringLiteral("Journal *"), legende));
    journalBox_ = new QComboBox;
    journalBox_->setObjectName("journalCombo");
    // `activated` fires on a user's choice only. Refilling the list or setting its index from code
    // therefore does not count as picking a journal.
    connect(journalBox_, &QComboBox::activated, this, [this](int i) { chooseJournal(i); });
    cj->addWidget(journalBox_);
    journalError_ = seErreur("journalError");
    cj->addWidget(journalError_);
    entete->addLayout(cj, 2);
    auto* cd = new QVBoxLayout;
    cd->addWidget(seTexte(QStringLiteral("Date *"), legende));
    dateButton_ = boutonDate("dateButton");
    connect(dateButton_, &QPushButton::clicked, this, [this] {
        const auto jour = DayPicker::pick(this, DayPicker::Options{.firstDate = QDate(2000, 1, 1),
                                                                   .lastDate = QDate(2100, 1, 1),
                                                                   .initial = jourLocal(date_)});
        // Closing the picker without a day leaves the date as it was.
        if (jour) setDate(debutDuJour(*jour));
    });
    cd->addWidget(dateButton_);
    cd->addStretch();
    entete->addLayout(cd, 1);
    col->addLayout(entete);
    col->addWidget(seTexte(QStringLiteral("Libellé général *"), legende));
    libelle_ = new QLineEdit;
    libelle_->setObjectName("libelleInput");
    libelle_->setPlaceholderText(QStringLiteral("Description de l'écriture"));
    col->addWidget(libelle_);
    libelleError_ = seErreur("libelleError");
    col->addWidget(libelleError_);

    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* zone = new QWidget;
    auto* zc = new QVBoxLayout(zone);
    zc->setContentsMargins(0, 0, 0, 0);
    auto* titres = new QHBoxLayout;
    // The weights 3, 3, 2, 2 are those of the fields in buildCard(), and the spacing after them
    // stands over the delete button; change both together or the titles drift from their columns.
    const std::pair<const char*, int> colonnes[] = {{"Compte", 3}, {"Libellé", 3}, {"Débit", 2}, {"Crédit", 2}};
    for (const auto& [t, w] : colonnes) titres->addWidget(seTexte(QString::fromUtf8(t), QStringLiteral("font-weight: 600;")), w);
    titres->addSpacing(36);
    zc->addLayout(titres);
    // Holds the line cards and nothing else, so that item i is the card of lignes_[i].
    // refreshCard(), renewAccountLists() and save() all rely on this.
    cards_ = new QVBoxLayout;
    cards_->setSpacing(6);
    zc->addLayout(cards_);
    auto* ajouter = new QPushButton(AppTheme::icon("add", QColor(AppTheme::primary), 18), QStringLiteral("Ajouter une ligne"));
    ajouter->setObjectName("addLigneButton");
    ajouter->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 6px;"
                                              " padding: 6px 12px; color: %1; }")
                               .arg(QColor(AppTheme::primary).name()));
    connect(ajouter, &QPushButton::clicked, this, [this] { addLigne(); });
    zc->addWidget(ajouter, 0, Qt::AlignLeft);

    totalsCard_ = new QFrame;
    totalsCard_->setObjectName("totalsCard");
    auto* tc = new QVBoxLayout(totalsCard_);
    // Takes the member pointer by reference, so the label it creates is the one refreshTotals()
    // writes to later.
    auto ligneTotal = [&](const QString& t, QLabel*& v, const char* name) {
        auto* h = new QHBoxLayout;
        h->addWidget(seTexte(t, QStringLiteral("background: transparent;")), 1);
        v = seTexte(QString(), QStringLiteral("font-weight: 700; background: transparent;"), name);
        h->addWidget(v);
        tc->addLayout(h);
    };
    ligneTotal(QStringLiteral("Total Débit:"), totalDebit_, "totalDebit");
    ligneTotal(QStringLiteral("Total Crédit:"), totalCredit_, "totalCredit");
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    tc->addWidget(trait);
    auto* sh = new QHBoxLayout;
    statut_ = seTexte(QString(), QString(), "statutLabel");
    sh->addWidget(statut_, 1);
    ecart_ = seTexte(QString(), QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(kSeRouge.name()),
                     "ecartLabel");
    sh->addWidget(ecart_);
    tc->addLayout(sh);
    zc->addWidget(totalsCard_);
    zc->addStretch();
    defile->setWidget(zone);
    col->addWidget(defile, 1);

    // Callbacks can arrive after the screen is gone; the guarded pointer then reads as null and
    // they do nothing.
    QPointer<SaisieEcritureScreen> moi(this);
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadData();
    });
    setDate(date_);
    rebuildCards();
    loadData();
}

SaisieEcritureScreen::~SaisieEcritureScreen() = default;

// The first function runs on a worker and touches no widget. It returns a closure holding both
// lists, which hands them to applyLoad() if the screen still exists.
void SaisieEcritureScreen::loadData() {
    // A reload on a change elsewhere keeps the form on screen.
    if (!loadedOnce_) {
        loading_ = true;
        body_->setCurrentIndex(0);
    }
    // Copied out of the screen so that the worker never reads a member of a screen that may be
    // closed meanwhile.
    ComptabiliteService* compta = services_.compta;
    QPointer<SaisieEcritureScreen> moi(this);
    load_->start(
        [compta, moi]() -> std::function<void()> {
            auto journaux = compta->getJournauxActifs();
            auto comptes = compta->getComptesActifs();
            return [moi, journaux = std::move(journaux), comptes = std::move(comptes)]() mutable {
                if (moi) moi->applyLoad(std::move(journaux), std::move(comptes));
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            moi->showBar(QStringLiteral("Erreur de chargement: ") + erreur, true);
            // The form is shown even after a failure. loadedOnce_ is left as it was, so if the
            // first load failed, the next one is again treated as the first, with its loading page
            // and its two starting lines.
            moi->loading_ = false;
            moi->body_->setCurrentIndex(1);
        });
}

// Puts fresh lists under a form that may be half filled: it settles the journal, renews the
// accounts held by the lines, adds empty lines, then touches as few cards as it can.
void SaisieEcritureScreen::applyLoad(std::vector<Journal> journaux, std::vector<Compte> comptes) {
    journaux_ = std::move(journaux);
    comptes_ = std::move(comptes);
    loading_ = false;
    body_->setCurrentIndex(1);
    // Told on the first load only; a later refresh that finds no active journal stays silent.
    if (!loadedOnce_ && journaux_.empty()) {
        // Nothing to post in: the form stays without journal or line.
        showBar(QStringLiteral("Erreur de chargement: Aucun journal actif"), true);
    }
    // The journal the user picked stays picked while it is still active (a
    // refresh from another machine must not move the entry to "OD" under
    // them); otherwise "OD", else the first.
    std::optional<Journal> choisi;
    // Matched by id and replaced with the fresh copy, so a renamed journal shows its new label.
    if (journalChoisi_ && journal_)
        for (const auto& j : journaux_)
            if (j.id == journal_->id) choisi = j;
    if (!choisi) {
        // The picked journal is no longer active, or none was picked, so later refreshes go back
        // to choosing the default.
        journalChoisi_ = false;
        for (const auto& j : journaux_)
            if (j.code == "OD") choisi = j;
    }
    // With codes A, B and OD the default is OD; with A and B it is A; with no journal it stays
    // unset and checkHeader() will refuse the entry.
    if (!choisi && !journaux_.empty()) choisi = journaux_.front();
    journal_ = choisi;
    journalBox_->clear();
    int courant = -1;
    for (std::size_t i = 0; i < journaux_.size(); ++i) {
        journalBox_->addItem(QString::fromStdString(journaux_[i].code + " - " + journaux_[i].libelle));
        if (journal_ && journaux_[i].id == journal_->id) courant = static_cast<int>(i);
    }
    // Index -1 leaves the box with nothing selected when there is no journal.
    journalBox_->setCurrentIndex(courant);
    // The lines keep their accounts, renewed from the fresh list by id.
    for (auto& l : lignes_)
        if (l.compte)
            for (const auto& c : comptes_)
                if (c.id == l.compte->id) l.compte = c;
    // Read before loadedOnce_ is set below, because the rest of the method depends on whether this
    // was the first load.
    const bool premier = !loadedOnce_;
    // The number of lines before any are added: the cards from this index on are the ones still to
    // be built.
    const std::size_t avant = lignes_.size();
    // Without a journal the first load adds no line. Once one exists, the next refresh finds no
    // empty line at the end and adds two.
    if (premier && !journaux_.empty()) {
        lignes_.push_back({});
        lignes_.push_back({});
    } else if (!premier) {
        // A refresh offers two empty lines after those keyed, but never
        // more than two at the end: refreshes would pile them up.
        int vides = 0;
        // Counts empty lines from the end and stops at two. One keyed line followed by one empty
        // gives 1, so one line is added; two empty ones at the end add none.
        for (auto it = lignes_.rbegin(); it != lignes_.rend() && vides < 2 && estVide(*it); ++it) ++vides;
        for (; vides < 2; ++vides) lignes_.push_back({});
    }
    loadedOnce_ = true;
    // A refresh renews the lists in the cards there are and adds the new
    // lines' cards: rebuilding them would take the field being typed from
    // under the user ("12." read back as "12").
    if (premier || cards_->count() != static_cast<int>(avant)) {
        // Also the way out when cards and lines no longer match in number, since updating cards by
        // position would then reach the wrong lines.
        rebuildCards();
        return;
    }
    // The lines just added have no card yet and are skipped here; the loop below builds theirs
    // from the fresh accounts.
    renewAccountLists();
    for (std::size_t i = avant; i < lignes_.size(); ++i) cards_->addWidget(buildCard(i));
    refreshTotals();
}

// Looks at whether an amount is set, not at its size: a stored 0 counts as keyed.
bool SaisieEcritureScreen::estVide(const LigneForm& l) {
    return !l.compte && l.libelle.isEmpty() && !l.debit && !l.credit;
}

// Refills the account box of each card in place. The label and amount fields are left alone, so
// focus, cursor and unfinished text survive a refresh.
void SaisieEcritureScreen::renewAccountLists() {
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        QLayoutItem* item = cards_->itemAt(static_cast<int>(i));
        auto* box = item && item->widget() ? item->widget()->findChild<QComboBox*>("compteCombo") : nullptr;
        if (!box) continue;
        // Emptying and refilling the box moves its index several times; its signals are held back
        // until it is done.
        const QSignalBlocker bloque(box);
        box->clear();
        int courant = -1;
        for (std::size_t k = 0; k < comptes_.size(); ++k) {
            box->addItem(QString::fromStdString(comptes_[k].libelleComplet()));
            if (lignes_[i].compte && comptes_[k].id == lignes_[i].compte->id) courant = static_cast<int>(k);
        }
        box->setCurrentIndex(courant);
        // An account that is no longer active is missing from the list, so the index stays at -1.
        // The line still holds it, and the placeholder goes on showing its name.
        box->setPlaceholderText(courant < 0 && lignes_[i].compte
                                    ? QString::fromStdString(lignes_[i].compte->libelleComplet())
                                    : QString());
    }
    refreshTotals();
}

// Date and button text change together here, so set the date through this method and not through
// date_.
void SaisieEcritureScreen::setDate(const DateTime& date) {
    date_ = date;
    dateButton_->setText(texteJour(date_));
}

// Marks the journal as the user's choice, which applyLoad() then keeps across refreshes. An index
// outside the list changes nothing.
void SaisieEcritureScreen::chooseJournal(int index) {
    if (index < 0 || index >= static_cast<int>(journaux_.size())) return;
    journal_ = journaux_[static_cast<std::size_t>(index)];
    journalChoisi_ = true;
    journalBox_->setCurrentIndex(index);
}

void SaisieEcritureScreen::addLigne() {
    lignes_.push_back({});
    rebuildCards();
}

// Two lines are the least an entry can have, one to debit and one to credit, so the count is
// checked before the index.
void SaisieEcritureScreen::removeLigne(int index) {
    if (lignes_.size() <= 2) {
        showBar(QStringLiteral("Une écriture doit avoir au moins 2 lignes"), true);
        return;
    }
    if (index < 0 || index >= static_cast<int>(lignes_.size())) return;
    lignes_.erase(lignes_.begin() + index);
    rebuildCards();
}

// compteIndex counts in comptes_, which fills the account box in the same order. The line keeps
// the account itself and not its position, so a refresh may reorder the list.
void SaisieEcritureScreen::setCompte(int ligne, int compteIndex) {
    if (ligne < 0 || ligne >= static_cast<int>(lignes_.size())) return;
    if (compteIndex < 0 || compteIndex >= static_cast<int>(comptes_.size())) return;
    lignes_[static_cast<std::size_t>(ligne)].compte = comptes_[static_cast<std::size_t>(compteIndex)];
    refreshCard(ligne);
}

// Reached from textEdited, which a setText() from code does not emit, so refreshing the card
// cannot call back into here.
void SaisieEcritureScreen::setLibelle(int ligne, const QString& text) {
    if (ligne < 0 || ligne >= static_cast<int>(lignes_.size())) return;
    lignes_[static_cast<std::size_t>(ligne)].libelle = text;
    refreshCard(ligne);
}

// A line carries one side only: with a credit of 500, typing 2 as the debit stores 2 and clears
// the credit. A zero or unreadable debit leaves the credit alone.
void SaisieEcritureScreen::setDebitText(int ligne, const QString& text) {
    if (ligne < 0 || ligne >= static_cast<int>(lignes_.size())) return;
    auto& l = lignes_[static_cast<std::size_t>(ligne)];
    l.debit = seLire(text);
    if (l.debit && *l.debit > 0) l.credit.reset();
    // typing_ names the field under the user's fingers, which refreshCard() leaves as typed. It is
    // null when the call does not come from a keystroke, and both amounts are then brought in
    // line.
    refreshCard(ligne, typing_);
}

// The mirror of setDebitText(): a credit above 0 clears the debit.
void SaisieEcritureScreen::setCreditText(int ligne, const QString& text) {
    if (ligne < 0 || ligne >= static_cast<int>(lignes_.size())) return;
    auto& l = lignes_[static_cast<std::size_t>(ligne)];
    l.credit = seLire(text);
    if (l.credit && *l.credit > 0) l.debit.reset();
    refreshCard(ligne, typing_);
}

// A side with no amount adds 0.
double SaisieEcritureScreen::totalDebit() const {
    double t = 0;
    for (const auto& l : lignes_) t += l.debit.value_or(0);
    return t;
}

double SaisieEcritureScreen::totalCredit() const {
    double t = 0;
    for (const auto& l : lignes_) t += l.credit.value_or(0);
    return t;
}

// Sums of doubles rarely match to the last bit: 0.1 + 0.2 is not exactly 0.3, yet counts as
// balanced here, while a gap of 0.02 does not. A form with no amount balances too, at 0 on each
// side; save() refuses it line by line.
bool SaisieEcritureScreen::equilibree() const { return std::abs(totalDebit() - totalCredit()) < 0.01; }

// takeAt() hands over the layout item only, so the card and the item are deleted separately; it
// returns null once the layout is empty, which ends the loop.
void SaisieEcritureScreen::rebuildCards() {
    while (QLayoutItem* it = cards_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    for (std::size_t i = 0; i < lignes_.size(); ++i) cards_->addWidget(buildCard(i));
    refreshTotals();
}

// Makes the card for line i from what the line holds. The handlers capture that index, so a card
// is valid only while its line keeps its place.
QFrame* SaisieEcritureScreen::buildCard(std::size_t i) {
    const QString symbole = QString::fromStdString(AppConstants::currencySymbol);
    {
        const int n = static_cast<int>(i);
        auto* carte = new QFrame;
        // The numbered name lets the style rule below match this frame alone; a bare rule would
        // reach the fields inside it as well.
        carte->setObjectName(QStringLiteral("ligneCard_%1").arg(n));
        carte->setStyleSheet(QStringLiteral("QFrame#ligneCard_%1 { background: white; border-radius: 8px; }").arg(n));
        // The row, and under it what an amount input refuses.
        auto* colonne = new QVBoxLayout(carte);
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        colonne->addLayout(h);
        auto* compte = new QComboBox;
        compte->setObjectName("compteCombo");
        compte->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        compte->setMinimumContentsLength(12);
        int courant = -1;
        for (std::size_t k = 0; k < comptes_.size(); ++k) {
            compte->addItem(QString::fromStdString(comptes_[k].libelleComplet()));
            if (lignes_[i].compte && comptes_[k].id == lignes_[i].compte->id) courant = static_cast<int>(k);
        }
        compte->setCurrentIndex(courant);
        if (courant < 0 && lignes_[i].compte) compte->setPlaceholderText(QString::fromStdString(lignes_[i].compte->libelleComplet()));
        connect(compte, &QComboBox::activated, this, [this, n](int k) { setCompte(n, k); });
        h->addWidget(compte, 3);
        auto* libelle = new QLineEdit(lignes_[i].libelle);
        libelle->setObjectName("ligneLibelle");
        libelle->setPlaceholderText(QStringLiteral("Libellé"));
        connect(libelle, &QLineEdit::textEdited, this, [this, n](const QString& t) { setLibelle(n, t); });
        h->addWidget(libelle, 3);
        // Builds either amount field; `debit` decides which setter receives its keystrokes.
        auto montant = [&](const char* name, const QString& hint, const std::optional<double>& v, bool debit) {
            // Read by the kit as typed ("1 250 000", "2,5"); a text it refuses
            // is said under the row and leaves the line without that amount.
            auto* e = new NumberField(NumberField::money());
            e->setText(seMontantSaisi(v));
            e->setObjectName(name);
            e->setPlaceholderText(hint + QStringLiteral(" (") + symbole + QStringLiteral(")"));
            e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            e->setAlignment(Qt::AlignRight);
            connect(e, &QLineEdit::textEdited, this, [this, n, debit](const QString& t) {
                // Set just for the duration of the call, so that refreshCard() skips the field
                // being typed in, then put back to null for the calls that follow.
                typing_ = debit ? "debitInput" : "creditInput";
                debit ? setDebitText(n, t) : setCreditText(n, t);
                typing_ = nullptr;
            });
            h->addWidget(e, 2);
        };
        montant("debitInput", QStringLiteral("Débit"), lignes_[i].debit, true);
        montant("creditInput", QStringLiteral("Crédit"), lignes_[i].credit, false);
        auto* supprimer = bandIconButton(QStringLiteral("deleteLigneButton"), "delete", kSeRouge, QStringLiteral("Supprimer"), 20);
        connect(supprimer, &QPushButton::clicked, this, [this, n] { removeLigne(n); });
        h->addWidget(supprimer);
        return carte;
    }
}

// After a keystroke: the other amount of the same card and the totals, so
// that the field being typed in keeps its focus and cursor. `typed` is the
// amount input the user is in (none for the account or label).
void SaisieEcritureScreen::refreshCard(int index, const char* typed) {
    if (auto* item = cards_->itemAt(index); item && item->widget()) {
        const auto& l = lignes_[static_cast<std::size_t>(index)];
        if (auto* box = item->widget()->findChild<QComboBox*>("compteCombo"); box && l.compte)
            for (std::size_t k = 0; k < comptes_.size(); ++k)
                if (comptes_[k].id == l.compte->id && box->currentIndex() != static_cast<int>(k))
                    box->setCurrentIndex(static_cast<int>(k));
        // setText() would send the cursor to the end of the field, so it is called only when the
        // text really differs, which is not the case while the user types there.
        if (auto* lib = item->widget()->findChild<QLineEdit*>("ligneLibelle"); lib && lib->text() != l.libelle)
            lib->setText(l.libelle);
        for (const char* name : {"debitInput", "creditInput"}) {
            // The names are compared by content; two pointers to equal literals need not be equal.
            if (typed && std::string_view(typed) == name) continue;
            const bool estDebit = std::string_view(name) == "debitInput";
            const auto& v = estDebit ? l.debit : l.credit;
            const auto& autre = estDebit ? l.credit : l.debit;
            auto* e = item->widget()->findChild<NumberField*>(name);
            // The text the user left stays while it reads as the line's amount
            // (a refused one too, said at the field); an amount the other side
            // cleared empties it.
            const bool cede = !v && autre && *autre > 0;
            // A refused credit text has no value and the line has none either, so it stays in
            // view. Once a debit of 500 is typed, `cede` becomes true and the leftover credit text
            // is emptied.
            if (cede ? !e->text().isEmpty() : e->value() != v) e->setValue(v && *v > 0 ? v : std::nullopt);
        }
    }
    refreshTotals();
}

// Recomputes everything shown under the lines. A debit of 100 against a credit of 60 gives an
// orange card and a gap of 40; once the two sides match, the card turns green and the gap is
// hidden.
void SaisieEcritureScreen::refreshTotals() {
    totalDebit_->setText(texteMontant(totalDebit()));
    totalCredit_->setText(texteMontant(totalCredit()));
    const bool ok = equilibree();
    const QColor c = ok ? kSeVert : kSeOrange;
    totalsCard_->setStyleSheet(QStringLiteral("QFrame#totalsCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                   .arg(seTeinte(c, 26), c.name()));
    statut_->setText(ok ? QStringLiteral("✓ Équilibrée") : QStringLiteral("⚠ Non équilibrée"));
    statut_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(c.name()));
    ecart_->setText(ok ? QString() : QStringLiteral("Écart: ") + texteMontant(std::abs(totalDebit() - totalCredit())));
    ecart_->setVisible(!ok);
}

// Both fields are checked before returning, so the user sees both messages at once, and a field
// since filled in loses its earlier one.
bool SaisieEcritureScreen::checkHeader() {
    const bool sansJournal = !journal_;
    journalError_->setText(sansJournal ? QStringLiteral("Journal requis") : QString());
    journalError_->setVisible(sansJournal);
    const bool sansLibelle = libelle_->text().trimmed().isEmpty();
    libelleError_->setText(sansLibelle ? QStringLiteral("Le libellé est requis") : QString());
    libelleError_->setVisible(sansLibelle);
    return !sansJournal && !sansLibelle;
}

// Runs the checks from the header down to the balance and stops at the first one that fails, with
// its message shown and nothing sent. Past them it freezes the form into an Ecriture, which the
// worker posts from its own copy.
void SaisieEcritureScreen::save(bool valider) {
    if (saving_ || !checkHeader()) return;
    if (lignes_.size() < 2) return showBar(QStringLiteral("Une écriture doit avoir au moins 2 lignes"), true);
    // An amount the kit refused is never posted as none or 0: its reason,
    // whole, at its field and on the bar.
    for (int i = 0; i < cards_->count(); ++i) {
        // Asks the fields themselves, because the lines hold no trace of a refused text: there it
        // looks like an amount never keyed. Lines are numbered from 1 for the user.
        QWidget* carte = cards_->itemAt(i)->widget();
        for (const char* name : {"debitInput", "creditInput"})
            if (auto* e = carte ? carte->findChild<NumberField*>(name) : nullptr; e && !e->check())
                return showBar(QStringLiteral("Ligne ") + QString::number(i + 1) + QStringLiteral(": ") + e->error(), true);
    }
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        const auto& l = lignes_[i];
        // An amount never keyed counts as 0 here, so a line with neither side and a line with a
        // typed 0 get the same message.
        const double d = l.debit.value_or(0), c = l.credit.value_or(0);
        QString motif;
        if (!l.compte) motif = QStringLiteral(": Compte requis");
        else if (l.libelle.trimmed().isEmpty()) motif = QStringLiteral(": Libellé requis");
        else if (d == 0 && c == 0) motif = QStringLiteral(": Débit ou crédit requis");
        else if (d > 0 && c > 0) motif = QStringLiteral(": Débit OU crédit, pas les deux");
        if (!motif.isEmpty()) return showBar(QStringLiteral("Ligne ") + QString::number(i + 1) + motif, true);
    }
    // Checked last, once each line is known to be complete, so the user is sent to the faulty line
    // before being told about the totals.
    if (!equilibree()) return showBar(QStringLiteral("L'écriture doit être équilibrée (débit = crédit)"), true);

    const auto& user = services_.users->currentUser();
    if (!user) return showBar(QStringLiteral("Erreur: Utilisateur non connecté"), true);
    // Set before the worker starts; afterSave() clears it and brings the buttons back on success
    // and failure alike.
    saving_ = true;
    brouillon_->hide();
    valider_->hide();
    // One id and one time for the entry of this screen, kept across presses:
    // a press after a lost answer sends the same entry and meets the one
    // posted, not a second one.
    if (ecritureId_.empty()) {
        // Id and time are set together and the id is made from the time, so they must also be
        // cleared together.
        saisieLe_ = DateTime::now();
        ecritureId_ = timedId("ecr", *saisieLe_);
    }
    const DateTime now = saisieLe_.value_or(DateTime::now());
    // The line ids use the same frozen time: the first two lines are lig_<ms>_0 and lig_<ms>_1,
    // and come out the same on a second press.
    const std::string ms = std::to_string(now.millisecondsSinceEpoch());
    // `date` is the accounting date the user chose; the creation time is that of the first press,
    // even if a later press is the one that gets through.
    Ecriture e{.id = ecritureId_,
               .journalId = journal_->id,
               .journalCode = journal_->code,
               .date = date_,
               .libelle = libelle_->text().trimmed().toStdString(),
               .statut = valider ? StatutEcriture::validee : StatutEcriture::brouillon,
               .createdBy = user->id,
               .createdByName = user->fullName(),
               .createdAt = now,
               .updatedAt = now};
    // A draft leaves the validation fields unset.
    if (valider) {
        e.validatedBy = user->id;
        e.validatedByName = user->fullName();
        e.validatedAt = now;
    }
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        const auto& l = lignes_[i];
        // The account's number and label are copied into the line beside its id, as they stood
        // when the entry was saved.
        e.lignes.push_back(LigneEcriture{.id = "lig_" + ms + "_" + std::to_string(i),
                                         .compteId = l.compte->id,
                                         .compteNumero = l.compte->numero,
                                         .compteLibelle = l.compte->libelle,
                                         .libelle = l.libelle.trimmed().toStdString(),
                                         .debit = l.debit.value_or(0),
                                         .credit = l.credit.value_or(0)});
    }
    // The numbering and the posting (a LAN round trip on a client machine)
    // on a worker; the hidden buttons are the busy state, and a press
    // meanwhile does nothing (saving_).
    ComptabiliteService* compta = services_.compta;
    // Taken out of the screen here, so the worker does not reach for it through a screen that may
    // have closed.
    auto action = enregistrement_;
    QPointer<SaisieEcritureScreen> moi(this);
    // A task of its own instead of load_, which a refresh may start again while the posting is
    // under way.
    auto tache = std::make_shared<ventes::LatestLoad>(this);
    tache->start(
        [compta, action, e, moi, valider, tache]() -> std::function<void()> {
            // The entry's id and its key make a press again one posting; a
            // press again whose lines were corrected meanwhile is told that the
            // entry stands as first posted, and the next entry is a new one.
            try {
                // The key includes the whole entry as JSON. For an unchanged form and user it
                // repeats exactly, because the id, times and line ids are frozen; a corrected
                // amount, or Valider pressed after Brouillon, changes it.
                action->executer({e.id, e.toJson().dump()}, [&] { compta->enregistrerEcriture(e); });
            } catch (const LanOperationAppliedOtherwise& refus) {
                // The message is copied into the closure because the exception is gone by the time
                // it runs. The entry does stand, so this counts as done and the screen closes, but
                // with a warning.
                return [moi, raison = QString::fromUtf8(refus.what()), tache] {
                    if (!moi) return;
                    moi->ecritureId_.clear();
                    moi->saisieLe_.reset();
                    moi->afterSave(true, raison, true);
                };
            }
            return [moi, valider, tache] {
                if (moi) moi->afterSave(true, valider ? QStringLiteral("Écriture validée avec succès")
                                                      : QStringLiteral("Écriture enregistrée en brouillon"));
            };
        },
        [moi, tache](const QString& erreur) {
            // The id and time are kept on failure, so the next press sends the same entry again.
            if (moi) moi->afterSave(false, QStringLiteral("Erreur: ") + erreur);
        });
}

// Ends each save on the main thread. A failure leaves the form as keyed, with its buttons back for
// another press; a success tells the owner and leaves the page.
void SaisieEcritureScreen::afterSave(bool fait, const QString& message, bool avertissement) {
    if (avertissement)
        showMessage(this, message, MessageKind::warning, std::chrono::seconds(6));
    else
        showBar(message, !fait);
    saving_ = false;
    brouillon_->show();
    valider_->show();
    if (!fait) return;
    // Called while the screen is still in place, before it is popped or closed.
    if (onSaved) onSaved();
    // Back to the page that opened it.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* pile = qobject_cast<PageStack*>(p)) {
            // Pops only when this screen is on top, so a page opened over it meanwhile is not
            // closed in its stead.
            if (pile->top() == this) pile->pop();
            return;
        }
    // With no page stack above it, a screen shown as its own window closes itself; embedded
    // anywhere else, it stays.
    if (isWindow()) close();
}

void SaisieEcritureScreen::showBar(const QString& text, bool isError) {
    showMessage(this, text, isError ? MessageKind::failure : MessageKind::success);
}

}  // namespace tavrin::comptabilite
