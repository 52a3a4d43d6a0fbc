/*
 * Shows one account's movements over a period, page by page, with their running and final
 * balances. The account comes from a searchable dialog; once it is set, a new account or day
 * starts a fresh read from the first line, and scrolling to the bottom appends the next page. Each
 * read has two steps: a function that queries the service, and the function it returns, which
 * updates the screen. The fields hold the state and redraw() derives the widgets from it. A
 * generation number ties each page of lines to its read, so that late answers are dropped.
 */
#include "features/comptabilite/screens/grand_livre_screen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::comptabilite {

namespace {

const QColor kGlBleu(0x19, 0x76, 0xD2);
const QColor kGlOrange(0xEF, 0x6C, 0x00);
const QColor kGlVert(0x2E, 0x7D, 0x32);
const QColor kGlRouge(0xC6, 0x28, 0x28);

// The label is made without a parent; the layout or stack it is added to takes it over. It gets an
// object name only when one is given.
QLabel* glTexte(const QString& t, const QString& style, const char* name = nullptr) {
    auto* l = new QLabel(t);
    if (name) l->setObjectName(name);
    l->setStyleSheet(style);
    return l;
}

}  // namespace

// matches_ is copied from the member comptes_, not from the parameter, which has been moved from
// by then. This needs comptes_ to be declared before matches_, since members are initialised in
// declaration order.
CompteSelectorDialog::CompteSelectorDialog(std::vector<Compte> comptes, QWidget* parent)
    : QDialog(parent), comptes_(std::move(comptes)), matches_(comptes_) {
    setObjectName("compteSelectorDialog");
    setWindowTitle(QStringLiteral("Sélectionner un compte"));
    resize(600, 600);
    auto* col = new QVBoxLayout(this);
    auto* tete = new QHBoxLayout;
    tete->addWidget(glTexte(windowTitle(), QStringLiteral("font-size: 18px; font-weight: 700;")), 1);
    auto* fermer = bandIconButton(QStringLiteral("closeButton"), "close", QColor(AppTheme::onSurface), QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    tete->addWidget(fermer);
    col->addLayout(tete);
    search_ = new QLineEdit;
    search_->setObjectName("searchController");
    search_->setPlaceholderText(QStringLiteral("Rechercher un compte..."));
    search_->setClearButtonEnabled(true);
    search_->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText), 18), QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setQuery(t); });
    col->addWidget(search_);
    auto* pile = new QStackedWidget;
    listModel_ = new QStandardItemModel(this);
    list_ = new QListView;
    list_->setObjectName("comptesList");
    list_->setModel(listModel_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(32, 32));
    list_->setSpacing(2);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { choose(i.row()); });
    // Activation adds the keyboard's Enter to the mouse click; both end in choose().
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { choose(i.row()); });
    pile->addWidget(list_);
    empty_ = glTexte(QStringLiteral("Aucun compte trouvé"), QStringLiteral("color: #8A8A8A; font-size: 15px;"), "emptyText");
    empty_->setAlignment(Qt::AlignCenter);
    pile->addWidget(empty_);
    col->addWidget(pile, 1);
    // The first fill has to wait until the model, the list and the stack exist, because setQuery()
    // uses all three.
    setQuery(QString());
}

// Rebuilds matches_ from the full list at each change of text, so deleting characters brings
// accounts back. The text may stand anywhere in the number or the label: "512" finds 512000 as
// well as 451200. Case is ignored but accents are not, so "electricite" does not find
// "Électricité".
void CompteSelectorDialog::setQuery(const QString& text) {
    const QString q = text.toLower();
    matches_.clear();
    for (const auto& c : comptes_)
        if (q.isEmpty() || QString::fromStdString(c.numero).toLower().contains(q) ||
            QString::fromStdString(c.libelle).toLower().contains(q))
            matches_.push_back(c);
    // The rows are rebuilt in the order of matches_, because choose() uses the row number as an
    // index into it.
    listModel_->clear();
    for (const auto& c : matches_) {
        auto* it = new QStandardItem(QString::fromStdString(c.libelleComplet()) + QStringLiteral("\n") + libelleClasse(c.classe));
        it->setEditable(false);
        QPixmap pastille(32, 32);
        // A new pixmap holds undefined pixels, so it is cleared before the disc is drawn.
        pastille.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is made into an icon; a pixmap
            // should not be copied while it is being painted on.
            QPainter p(&pastille);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kGlBleu.red(), kGlBleu.green(), kGlBleu.blue(), 40));
            p.drawEllipse(0, 0, 32, 32);
            p.setPen(kGlBleu);
            p.setFont(AppTheme::textFont(14, QFont::Bold));
            p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromStdString(c.numero.substr(0, 1)));
        }
        it->setIcon(QIcon(pastille));
        listModel_->appendRow(it);
    }
    // Adding list_ to the stack made the stack its parent, which is what the cast relies on. Page
    // 0 is the list and page 1 the "Aucun compte trouvé" text; wrapping the list in another widget
    // would break this line.
    static_cast<QStackedWidget*>(list_->parentWidget())->setCurrentIndex(matches_.empty() ? 1 : 0);
}

// Takes a row of the filtered list, not of the full one. An invalid index has row -1 and is
// ignored, leaving the dialog open.
void CompteSelectorDialog::choose(int index) {
    if (index < 0 || index >= static_cast<int>(matches_.size())) return;
    // The result is stored before accept(), because closing emits finished and openSelector()
    // reads the result there.
    result_ = matches_[static_cast<std::size_t>(index)];
    accept();
}

// The accounts, the first page of lines and the following pages have a loader each, so the three
// kinds of read are started independently.
GrandLivreScreen::GrandLivreScreen(Services services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      loadComptes_(new ventes::LatestLoad(this)),
      loadLignes_(new ventes::LatestLoad(this)),
      loadSuite_(new ventes::LatestLoad(this)) {
    // Services left null fall back to the application's shared instances. This comes before any
    // load, since the loads copy these pointers.
    if (!services_.rapports) services_.rapports = &RapportService::instance();
    if (!services_.compta) services_.compta = &ComptabiliteService::instance();
    setObjectName("grandLivreScreen");
    const DateTime now = DateTime::now();
    // The period opens on 1 January of the current local year and ends at the present moment:
    // opened on 15 March 2026 at 10:00, it runs from 1 January 2026 00:00 to that minute. Picking
    // an end day replaces the end with the last millisecond of that day.
    debut_ = DateTime::local(now.toLocal().year(), 1, 1);
    fin_ = now;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    const BandeauRapport bandeau = bandeauRapport(this, racine, QStringLiteral("Grand Livre"), [this] { loadGrandLivre(); });
    refreshButton_ = bandeau.actualiser;
    export_ = bandeau.exporter;

    // pageBackgroundBody() sets col through the pointer it is given; the widgets below are added
    // to that layout.
    QVBoxLayout* col = nullptr;
    racine->addWidget(pageBackgroundBody("contentPage", QMargins(16, 12, 16, 12), 8, &col), 1);
    const QString legende = QStringLiteral("font-size: 12px; color: #555555;");
    col->addWidget(glTexte(QStringLiteral("Compte"), legende));
    compteButton_ = new QPushButton;
    compteButton_->setObjectName("compteButton");
    compteButton_->setIcon(AppTheme::icon("account_balance_wallet", QColor(AppTheme::primary), 18));
    compteButton_->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 8px; "
                                                "padding: 8px 12px; text-align: left; }")
                                     .arg(QColor(AppTheme::fieldBorder).name()));
    connect(compteButton_, &QPushButton::clicked, this, [this] { openSelector(); });
    col->addWidget(compteButton_);
    champsDatesRapport(this, col, debutButton_, finButton_, [this](bool debut) { chooseDay(debut); });

    // The order in which pages are added fixes the indexes redraw() uses: 0 loading, 1 no account
    // chosen, 2 no movement, 3 the table with its header and totals.
    area_ = new QStackedWidget;
    area_->setObjectName("contentArea");
    area_->addWidget(loadingPage(true));
    selectButton_ = new QPushButton(AppTheme::icon("search", QColor(Qt::white), 18), QStringLiteral("Sélectionner un compte"));
    selectButton_->setObjectName("selectCompteButton");
    selectButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 8px 16px; }")
                                     .arg(QColor(AppTheme::primary).name()));
    connect(selectButton_, &QPushButton::clicked, this, [this] { openSelector(); });
    area_->addWidget(pageVideRapport("account_balance_wallet", QStringLiteral("Sélectionnez un compte pour afficher son grand livre"),
                            "noCompteText", selectButton_));
    area_->addWidget(pageVideRapport("inbox", QStringLiteral("Aucun mouvement sur la période"), "emptyText"));
    auto* page = new QWidget;
    auto* pc = new QVBoxLayout(page);
    pc->setContentsMargins(0, 0, 0, 0);
    auto* entete = new QFrame;
    entete->setObjectName("compteHeader");
    entete->setStyleSheet(QStringLiteral("QFrame#compteHeader { background: white; border-radius: 10px; }"));
    auto* eh = new QHBoxLayout(entete);
    badge_ = glTexte(QString(), QStringLiteral("color: white; background: %1; border-radius: 20px; font-weight: 700; font-size: 16px;")
                                    .arg(kGlBleu.name()),
                     "compteBadge");
    badge_->setFixedSize(40, 40);
    badge_->setAlignment(Qt::AlignCenter);
    eh->addWidget(badge_);
    auto* ev = new QVBoxLayout;
    compteTitre_ = glTexte(QString(), QStringLiteral("font-weight: 700; font-size: 15px;"), "compteTitre");
    compteClasse_ = glTexte(QString(), QStringLiteral("color: #6B6B6B;"), "compteClasse");
    ev->addWidget(compteTitre_);
    ev->addWidget(compteClasse_);
    eh->addLayout(ev, 1);
    auto* sv = new QVBoxLayout;
    auto* sl = glTexte(QStringLiteral("Solde final"), QStringLiteral("color: #6B6B6B;"));
    sl->setAlignment(Qt::AlignRight);
    sv->addWidget(sl);
    soldeFinal_ = glTexte(QString(), QString(), "soldeFinal");
    soldeFinal_->setAlignment(Qt::AlignRight);
    sv->addWidget(soldeFinal_);
    eh->addLayout(sv);
    pc->addWidget(entete);
    // The eight columns must keep the order of the cells built in appendRows(); the widths below
    // follow it too.
    model_ = new QStandardItemModel(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Journal"), QStringLiteral("N° Pièce"),
                                       QStringLiteral("Libellé"), QStringLiteral("Débit"), QStringLiteral("Crédit"),
                                       QStringLiteral("Solde"), QStringLiteral("L.")});
    // Columns 4 to 6 are the amounts, so their titles are right-aligned like their cells.
    for (int c = 4; c < 7; ++c) model_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_ = tableRapport("grandLivreTable", model_);
    const int largeurs[] = {95, 70, 130, 300, 130, 130, 140, 60};
    for (int c = 0; c < 8; ++c) table_->setColumnWidth(c, largeurs[c]);
    pc->addWidget(table_, 1);
    // Reaching the bottom asks for the next page. The signal may come repeatedly, and loadMore()
    // itself turns away calls made during a read or after the last line.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= table_->verticalScrollBar()->maximum()) loadMore();
    });
    auto* totaux = new QHBoxLayout;
    count_ = glTexte(QString(), QStringLiteral("font-weight: 600;"), "countValue");
    totalDebit_ = glTexte(QString(), QStringLiteral("font-weight: 600; color: %1;").arg(kGlVert.name()), "totalDebitValue");
    totalCredit_ = glTexte(QString(), QStringLiteral("font-weight: 600; color: %1;").arg(kGlOrange.name()), "totalCreditValue");
    totaux->addWidget(glTexte(QStringLiteral("Nombre de mouvements"), QStringLiteral("color: #6B6B6B;")));
    totaux->addWidget(count_);
    totaux->addStretch();
    totaux->addWidget(glTexte(QStringLiteral("↑ Total débit"), QStringLiteral("color: %1;").arg(kGlVert.name())));
    totaux->addWidget(totalDebit_);
    totaux->addSpacing(16);
    totaux->addWidget(glTexte(QStringLiteral("↓ Total crédit"), QStringLiteral("color: %1;").arg(kGlOrange.name())));
    totaux->addWidget(totalCredit_);
    pc->addLayout(totaux);
    area_->addWidget(page);
    col->addWidget(area_, 1);

    QPointer<GrandLivreScreen> moi(this);
    // A counter passed in takes precedence over the application-wide one, which lets a test drive
    // the refresh itself. A hidden screen does not react to a change.
    PostedValueNotifier<int>& compteur =
        services_.refreshCounter ? *services_.refreshCounter : DataRepositoryFeed::instance().refreshCounter();
    // A change elsewhere renews the accounts offered; the lines wait for the next read.
    refresh_ = compteur.listen([moi](const int&) {
        if (moi && moi->isVisible()) moi->loadComptes();
    });
    // Both calls come last because redraw() touches nearly every widget built above.
    redraw();
    loadComptes();
}

GrandLivreScreen::~GrandLivreScreen() = default;

// Both account buttons stay disabled from here until the read succeeds or fails, so the selector
// is not opened from them on a list still being fetched.
void GrandLivreScreen::loadComptes() {
    loadingComptes_ = true;
    redraw();
    // The service pointer is copied so that the query does not reach into the screen, which may be
    // deleted meanwhile; moi is tested before the screen is touched.
    ComptabiliteService* compta = services_.compta;
    QPointer<GrandLivreScreen> moi(this);
    loadComptes_->start(
        [compta, moi]() -> std::function<void()> {
            auto comptes = compta->getComptesActifs();
            // Numbers are compared as text, which follows the chart's hierarchy: "4010" comes
            // before "512" although it is the larger number. Accounts with equal numbers keep the
            // order the service gave.
            std::stable_sort(comptes.begin(), comptes.end(),
                             [](const Compte& a, const Compte& b) { return a.numero < b.numero; });
            return [moi, comptes = std::move(comptes)]() mutable {
                if (!moi) return;
                moi->comptes_ = std::move(comptes);
                moi->loadingComptes_ = false;
                moi->redraw();
            };
        },
        [moi](const QString& erreur) {
            if (!moi) return;
            showMessage(moi, QStringLiteral("Erreur de chargement des comptes: ") + erreur, MessageKind::failure);
            moi->loadingComptes_ = false;
            moi->redraw();
        });
}

// The dialog receives its own copy of the accounts, so a reload while it is open does not alter
// its rows.
void GrandLivreScreen::openSelector() {
    auto* d = new CompteSelectorDialog(comptes_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GrandLivreScreen> moi(this);
    // open() returns at once, so the choice is picked up here. Delete-on-close defers the deletion
    // to the event loop, which keeps d valid in this handler. Closing without a choice leaves the
    // result empty and the current account in place.
    connect(d, &QDialog::finished, this, [moi, d] {
        if (moi && d->result()) moi->selectCompte(*d->result());
    });
    d->open();
}

void GrandLivreScreen::selectCompte(const Compte& compte) {
    compte_ = compte;
    loadGrandLivre();
}

// Without an account there is nothing to read, and only the date button's text needs renewing.
void GrandLivreScreen::setStartDay(const QDate& jour) {
    debut_ = debutDuJour(jour);
    if (compte_) loadGrandLivre();
    else redraw();
}

void GrandLivreScreen::setEndDay(const QDate& jour) {
    fin_ = finDuJour(jour);
    if (compte_) loadGrandLivre();
    else redraw();
}

void GrandLivreScreen::chooseDay(bool debut) {
    // The picker starts on the day now held for that end of the period; when it returns no day,
    // the period stays as it is.
    if (const auto jour = choisirJourCompta(this, debut ? debut_ : fin_)) debut ? setStartDay(*jour) : setEndDay(*jour);
}

void GrandLivreScreen::loadGrandLivre() {
    if (!compte_ || !debut_ || !fin_) return;
    loading_ = true;
    // A next page still under way belongs to the old generation and will return before clearing
    // this flag. Without the reset here, loadMore() would stay blocked after the reload.
    loadingMore_ = false;
    // Raising the number makes obsolete every answer asked for earlier, from this method or from
    // loadMore().
    const int generation = ++generation_;
    redraw();
    RapportService* rapports = services_.rapports;
    const std::string id = compte_->id;
    const DateTime debut = *debut_, fin = *fin_;
    QPointer<GrandLivreScreen> moi(this);
    loadLignes_->start(
        [rapports, id, debut, fin, moi, generation]() -> std::function<void()> {
            auto page = rapports->getGrandLivrePage(id, debut, fin, 0, kLignesParPage);
            return [moi, generation, page = std::move(page)]() mutable {
                if (!moi || generation != moi->generation_) return;
                // The lines are taken out first, because the next statement moves the whole page,
                // totals included, into figures_.
                moi->lignes_ = std::move(page.lignes);
                moi->figures_ = std::move(page);
                moi->loading_ = false;
                moi->redraw();
            };
        },
        [moi, generation](const QString& erreur) {
            if (!moi || generation != moi->generation_) return;
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
            moi->loading_ = false;
            moi->redraw();
        });
}

// Reads the page that follows the lines already held. It does nothing during another read, without
// an account or a period, or once the lines held reach the period's total count.
void GrandLivreScreen::loadMore() {
    if (loading_ || loadingMore_ || !compte_ || !debut_ || !fin_ || lignes_.size() >= figures_.totalLignes) return;
    loadingMore_ = true;
    RapportService* rapports = services_.rapports;
    const std::string id = compte_->id;
    const DateTime debut = *debut_, fin = *fin_;
    // The number of lines held is the offset of the next page: with 100 lines held, the read
    // starts at offset 100, the 101st line.
    const std::size_t premier = lignes_.size();
    // The generation is copied and not raised: this page extends the current read, and only a
    // reload makes it obsolete.
    const int generation = generation_;
    QPointer<GrandLivreScreen> moi(this);
    loadSuite_->start(
        [rapports, id, debut, fin, premier, moi, generation]() -> std::function<void()> {
            auto page = rapports->getGrandLivrePage(id, debut, fin, premier, kLignesParPage);
            return [moi, generation, premier, page = std::move(page)]() mutable {
                if (!moi || generation != moi->generation_) return;
                moi->loadingMore_ = false;
                // The page fits only directly after the lines it was asked for; if the list has
                // changed length, appending would repeat or skip movements.
                if (moi->lignes_.size() != premier) return;
                for (auto& l : page.lignes) moi->lignes_.push_back(std::move(l));
                moi->appendRows(premier);
            };
        },
        [moi, generation](const QString& erreur) {
            if (!moi || generation != moi->generation_) return;
            moi->loadingMore_ = false;
            showMessage(moi, QStringLiteral("Erreur de chargement: ") + erreur, MessageKind::failure);
        });
}

// Brings every widget in line with the fields, so it is called after each change of state except
// an appended page. The early returns go by precedence: loading hides everything else, then a
// missing account, then an empty period; the header and totals are filled only when there are
// lines.
void GrandLivreScreen::redraw() {
    compteButton_->setEnabled(!loadingComptes_);
    selectButton_->setEnabled(!loadingComptes_);
    compteButton_->setText(compte_ ? QFontMetrics(compteButton_->font())
                                         .elidedText(QString::fromStdString(compte_->libelleComplet()), Qt::ElideRight, 900)
                                   : QStringLiteral("Sélectionner un compte"));
    debutButton_->setText(debut_ ? texteJour(*debut_) : QStringLiteral("Sélectionner"));
    finButton_->setText(fin_ ? texteJour(*fin_) : QStringLiteral("Sélectionner"));
    refreshButton_->setEnabled(compte_.has_value());
    export_->setEnabled(!lignes_.empty() && compte_);
    if (loading_) return area_->setCurrentIndex(0);
    if (!compte_) return area_->setCurrentIndex(1);
    if (lignes_.empty()) return area_->setCurrentIndex(2);

    badge_->setText(QString::fromStdString(compte_->numero.substr(0, 1)));
    compteTitre_->setText(QString::fromStdString(compte_->libelleComplet()));
    compteClasse_->setText(libelleClasse(compte_->classe));
    const double solde = figures_.soldeFinal;
    soldeFinal_->setText(texteMontant(solde));
    soldeFinal_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px; color: %1;")
                                   .arg((solde >= 0 ? kGlVert : kGlRouge).name()));
    // Removing the rows keeps the column titles, which clear() would drop along with them.
    model_->removeRows(0, model_->rowCount());
    appendRows(0);
    // This is the count for the whole period, which may exceed the number of rows loaded so far.
    count_->setText(QString::number(figures_.totalLignes));
    totalDebit_->setText(texteMontant(figures_.totalDebit));
    totalCredit_->setText(texteMontant(figures_.totalCredit));
    area_->setCurrentIndex(3);
}

// Adds rows for the lines from this index on. redraw() passes 0 after emptying the table, while
// loadMore() passes the old line count, so the rows already there and the scroll position are left
// alone.
void GrandLivreScreen::appendRows(std::size_t from) {
    for (std::size_t i = from; i < lignes_.size(); ++i) {
        const auto& l = lignes_[i];
        auto* journal = celluleRapport(QString::fromStdString(l.journalCode));
        journal->setBackground(couleurJournal(l.journalCode));
        journal->setForeground(QColor(Qt::white));
        journal->setFont(AppTheme::textFont(12, QFont::Bold));
        journal->setTextAlignment(Qt::AlignCenter);
        auto* soldeCell = celluleRapport(texteMontant(l.soldeCumule), true);
        // A running balance of zero counts as positive and is blue; below zero it is orange.
        soldeCell->setForeground(l.soldeCumule >= 0 ? kGlBleu : kGlOrange);
        auto* lettrage = celluleRapport(l.lettrage ? QString::fromStdString(*l.lettrage) : QString());
        if (l.lettrage) {
            lettrage->setForeground(kGlVert);
            lettrage->setBackground(QColor(0xE8, 0xF5, 0xE9));
        }
        // A side without an amount stays blank instead of showing a zero: a debit of 36000 leaves
        // the credit cell empty. The model takes ownership of the cells.
        model_->appendRow({celluleRapport(texteJour(l.date)), journal, celluleRapport(QString::fromStdString(l.numeroEcriture)),
                           celluleRapport(QString::fromStdString(l.libelle)),
                           celluleRapport(l.debit > 0 ? texteMontant(l.debit) : QString(), true),
                           celluleRapport(l.credit > 0 ? texteMontant(l.credit) : QString(), true), soldeCell, lettrage});
    }
}

}  // namespace tavrin::comptabilite
