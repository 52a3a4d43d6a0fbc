/*
 * Shows one client's balance and account movements, and reads both again when they may have
 * changed. The constructor, the refresh notifications and an accepted deposit all go through
 * load(), which fetches on a worker and puts the result in client_, mouvements_ and loading_.
 * redraw() then derives the widgets from those three members, so a change to what is shown belongs
 * in the members, followed by redraw(). tuile() turns a movement into texts without touching the
 * screen.
 */
#include "features/clients/screens/compte_client_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/clients/widgets/compte_mouvements_list.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::clients {

namespace {

// Rounds to the whole unit, halves away from zero, with no grouping: 300.4 gives "300" and 1500
// gives "1500". DepotSoldeDialog::soldeTexte, used for the balance card, does group its digits.
QString ccsEntier(double v) { return QString::number(std::llround(v)); }

QString ccsLabelOrigine(OrigineM o) {
    switch (o) {
    case OrigineM::vente: return "Vente";
    case OrigineM::depot: return QString::fromUtf8("Dépôt");
    case OrigineM::remboursement: return "Remboursement";
    case OrigineM::ajustement: return "Ajustement";
    }
    // Reached only by a value outside the four cases; the tile then has an empty title.
    return "";
}

}  // namespace

QString CompteClientScreen::formatDate(const DateTime& t) { return ventes::cashDayTimeText(t); }

CompteClientScreen::Tuile CompteClientScreen::tuile(const MouvementCompteClient& m) {
    Tuile t;
    t.credit = m.type == TypeMouvementCompte::credit;
    // A label carried by the movement wins over its origin: a deposit labelled "Vente V-1" is
    // titled that way, not "Dépôt".
    t.titre = m.referenceLabel ? QString::fromStdString(*m.referenceLabel) : ccsLabelOrigine(m.origine);
    t.note = m.note ? QString::fromStdString(*m.note) : QString();
    t.date = formatDate(m.createdAt);
    // The sign comes from the movement's type and not from the number, so the amount is expected
    // to be positive: a debit of 300.4 gives "-300 FCFA".
    t.montant = (t.credit ? "+" : "-") + ccsEntier(m.montant) + " FCFA";
    // The balance prints its own minus when negative and no plus otherwise, unlike the amount
    // above.
    t.solde = "Solde: " + ccsEntier(m.soldeApres);
    return t;
}

CompteClientScreen::CompteClientScreen(Client client, ClientScreensServices services, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("compteClientScreen");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(AppTheme::pageBackground));
    setPalette(pal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName("barre");
    // The selector names the object so that the white background and the border stay on the bar
    // and do not cascade to its labels and button.
    bar->setStyleSheet("QWidget#barre { background: white; border-bottom: 1px solid #EBEBEB; }");
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 10, 16, 10);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel("Compte client", bar);
    titre->setFont(AppTheme::textFont(18, QFont::DemiBold));
    sousTitre_ = new QLabel(QString::fromStdString(client_.nom), bar);
    sousTitre_->setObjectName("nomClient");
    sousTitre_->setStyleSheet("color: #8A8A8A;");
    titres->addWidget(titre);
    titres->addWidget(sousTitre_);
    h->addLayout(titres, 1);
    auto* depot = new QPushButton(AppTheme::icon("add", Qt::white, 18), QString::fromUtf8("Dépôt"), bar);
    depot->setObjectName("depot");
    connect(depot, &QPushButton::clicked, this, &CompteClientScreen::ouvrirDepot);
    h->addWidget(depot);
    root->addWidget(bar);

    // The order of the pages matters: redraw() selects them by index, 0 for the loading text and 1
    // for the content.
    pile_ = new QStackedWidget(this);
    auto* chargement = new QLabel("Chargement...", pile_);
    chargement->setObjectName("chargement");
    chargement->setAlignment(Qt::AlignCenter);
    pile_->addWidget(chargement);
    auto* contenu = new QWidget(pile_);
    auto* cv = new QVBoxLayout(contenu);
    cv->setContentsMargins(16, 16, 16, 0);
    soldeCard_ = new QWidget(contenu);
    soldeCard_->setObjectName("soldeCard");
    auto* sh = new QHBoxLayout(soldeCard_);
    sh->setContentsMargins(16, 14, 16, 14);
    soldeIcone_ = new QLabel(soldeCard_);
    soldeIcone_->setFont(AppTheme::iconFont(32));
    sh->addWidget(soldeIcone_);
    auto* sv = new QVBoxLayout;
    sv->addWidget(new QLabel("Solde", soldeCard_));
    soldeValeur_ = new QLabel(soldeCard_);
    soldeValeur_->setObjectName("solde");
    soldeValeur_->setFont(AppTheme::textFont(24, QFont::Bold));
    sv->addWidget(soldeValeur_);
    sh->addLayout(sv, 1);
    solder_ = new QPushButton("Solder", soldeCard_);
    solder_->setObjectName("solder");
    solder_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 16px; }")
                               .arg(QColor::fromRgba(AppTheme::success).name()));
    // Settling a debt opens the same dialog as the deposit button; no amount is filled in from
    // here.
    connect(solder_, &QPushButton::clicked, this, &CompteClientScreen::ouvrirDepot);
    sh->addWidget(solder_);
    cv->addWidget(soldeCard_);
    auto* line = new QFrame(contenu);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #EBEBEB;");
    cv->addWidget(line);
    liste_ = new CompteMouvementsList(contenu);
    cv->addWidget(liste_, 1);
    pile_->addWidget(contenu);
    root->addWidget(pile_, 1);

    QPointer<CompteClientScreen> self(this);
    refreshSub_ = services_.refresh().listen([self](const int&) {
        // Hops to the application's thread before touching the screen, whichever thread the
        // notification came on. The pointer is tested inside the hop, because the screen may be
        // destroyed before it runs.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self) self->load();
        });
    });
    redraw();
    load();
}

CompteClientScreen::~CompteClientScreen() = default;

// Null before the first opening, and again once the closed dialog has been deleted, since depot_
// is a QPointer.
QDialog* CompteClientScreen::depotOuvert() const { return depot_.data(); }

// The worker gets the database pointer and a copy of the id, so it reads nothing from the widget.
// What it returns is a second function, which carries the results and applies them to the members.
void CompteClientScreen::load() {
    loading_ = true;
    redraw();
    IsarDatabaseService* db = &services_.db();
    const std::string id = client_.id;
    QPointer<CompteClientScreen> self(this);
    load_->start(
        [db, id, self]() -> std::function<void()> {
            auto mouvements = db->getMouvementsCompteClient(id);
            auto client = db->getClientModelById(id);
            return [self, mouvements = std::move(mouvements), client = std::move(client)] {
                self->mouvements_ = mouvements;
                // A client that is no longer found leaves the previous copy in place, so the name
                // and balance stay while the movements are replaced.
                if (client) self->client_ = *client;
                self->loading_ = false;
                self->redraw();
            };
        },
        [self](const QString& message) {
            // What was shown stays; the failure is said rather than left spinning.
            self->loading_ = false;
            // Brings back the content page from the untouched members. If the very first read
            // fails, that is the client given to the constructor with an empty list.
            self->redraw();
            MessageBar::of(self)->showMessage("Erreur: " + message, MessageKind::failure);
        });
}

void CompteClientScreen::redraw() {
    pile_->setCurrentIndex(loading_ ? 0 : 1);
    sousTitre_->setText(QString::fromStdString(client_.nom));
    // Zero counts as positive: green, wallet icon and no settle button. A balance of -1500.4 turns
    // the card red, with the warning icon and the button.
    const bool positif = client_.solde >= 0;
    const QColor c = QColor::fromRgba(positif ? AppTheme::success : AppTheme::failure);
    QColor fond = c;
    // The card's background is the text colour at 24/255, about 9 % opacity, so both follow the
    // sign together.
    fond.setAlpha(24);
    soldeCard_->setStyleSheet(QString("QWidget#soldeCard { background: rgba(%1,%2,%3,%4); border-radius: 12px; }")
                                  .arg(fond.red())
                                  .arg(fond.green())
                                  .arg(fond.blue())
                                  .arg(fond.alpha()));
    soldeIcone_->setText(AppTheme::iconText(positif ? "account_balance_wallet" : "warning"));
    soldeIcone_->setStyleSheet(QString("color: %1;").arg(c.name()));
    soldeValeur_->setText(DepotSoldeDialog::soldeTexte(client_.solde));
    soldeValeur_->setStyleSheet(QString("color: %1;").arg(c.name()));
    solder_->setVisible(!positif);
    liste_->setMouvements(mouvements_);
}

void CompteClientScreen::ouvrirDepot() {
    auto* d = new DepotSoldeDialog(client_, services_, this);
    // The dialog deletes itself on closing, which also empties depot_.
    d->setAttribute(Qt::WA_DeleteOnClose);
    depot_ = d;
    QPointer<CompteClientScreen> self(this);
    // Reloads only on acceptance; a cancelled dialog changes nothing here. The new balance is read
    // from the database, not computed from the amount typed.
    connect(d, &QDialog::accepted, this, [self] {
        if (self) self->load();
    });
    // open() returns at once, so the result arrives through the signal above and not after this
    // line.
    d->open();
}

}  // namespace tavrin::clients
