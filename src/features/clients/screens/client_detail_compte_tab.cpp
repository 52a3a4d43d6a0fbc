/*
 * Shows a client's account: a coloured balance band with a deposit button, above a statement of
 * movements. Invoices are first turned into lines of the same type as account movements, so that
 * setData can merge both, sort them by date and compute one running balance. The balance in the
 * band is worked out separately, from the movements and the amount still due on invoices, and is
 * also the figure handed to the deposit dialog.
 */
#include "features/clients/screens/client_detail_compte_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/clients/screens/client_detail_transactions.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/clients/services/solde_client.h"
#include "features/clients/widgets/compte_mouvements_list.h"

namespace tavrin::clients {

// Gives each invoice that passes the filter a debit for its full total and, if something was paid,
// a credit for that part. An invoice of 100 with 40 paid yields a debit of 100 and a credit of 40,
// a net effect of -60 on the running balance.
std::vector<MouvementCompteClient> clientDetailLignesFactures(const std::vector<ventes::Vente>& ventes,
                                                              const std::vector<facturation::Facture>& factures) {
    std::vector<MouvementCompteClient> out;
    for (const auto& f : factures) {
        if (!clientDetailFactureFacturee(f, ventes)) continue;
        const double total = f.totalTTC();
        MouvementCompteClient facture{.id = "fac:" + f.id,
                                      .clientId = f.clientId,
                                      .type = TypeMouvementCompte::debit,
                                      .montant = total,
                                      .origine = OrigineM::vente,
                                      .referenceId = f.id,
                                      .referenceLabel = "Facture " + f.numero,
                                      .createdAt = f.dateFacture,
                                      .updatedAt = f.dateFacture};
        out.push_back(facture);
        // What was paid, as the invoicing tab counts it: never above the total.
        const double regle = std::min(std::max(0.0, f.montantRegle), total);
        // An amount equal to the threshold or below it adds no payment line.
        if (regle > facturation::kSeuilSoldeRegle) {
            // Starting from the invoice line keeps the same client and reference; the id prefix is
            // what tells the two lines apart.
            MouvementCompteClient paye = facture;
            paye.id = "reg:" + f.id;
            paye.type = TypeMouvementCompte::credit;
            paye.montant = regle;
            paye.referenceLabel = "Règlement facture " + f.numero;
            // Takes the later of the two dates, so a payment is never dated before its invoice.
            // When both are equal, the stable sort in setData keeps the invoice first, as it was
            // added first.
            paye.createdAt = paye.updatedAt = std::max(f.dateFacture, f.updatedAt);
            out.push_back(std::move(paye));
        }
    }
    return out;
}

ClientDetailCompteTab::ClientDetailCompteTab(ClientScreensServices services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName("compteTab");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 0);
    band_ = new QWidget(this);
    band_->setObjectName("soldeBand");
    auto* h = new QHBoxLayout(band_);
    h->setContentsMargins(16, 14, 16, 14);
    icone_ = new QLabel(band_);
    icone_->setObjectName("soldeIcone");
    icone_->setFont(AppTheme::iconFont(28));
    icone_->setFixedSize(48, 48);
    icone_->setAlignment(Qt::AlignCenter);
    h->addWidget(icone_);
    auto* sv = new QVBoxLayout;
    sv->addWidget(new QLabel("Solde", band_));
    valeur_ = new QLabel(band_);
    valeur_->setObjectName("solde");
    valeur_->setFont(AppTheme::textFont(22, QFont::Bold));
    sv->addWidget(valeur_);
    detail_ = new QLabel(band_);
    detail_->setObjectName("resteFactures");
    detail_->setStyleSheet("color: #6B6B6B;");
    sv->addWidget(detail_);
    h->addLayout(sv, 1);
    auto* depot = new QPushButton(AppTheme::icon("add", Qt::white, 18), QString::fromUtf8("Dépôt"), band_);
    depot->setObjectName("depot");
    connect(depot, &QPushButton::clicked, this, &ClientDetailCompteTab::ouvrirDepot);
    h->addWidget(depot);
    root->addWidget(band_);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet("color: #EBEBEB;");
    root->addWidget(rule);

    liste_ = new CompteMouvementsList(this);
    root->addWidget(liste_, 1);
    // Fills the band and the list with an empty client, so the labels have text and colours before
    // the first real data.
    setData({}, {});
}

void ClientDetailCompteTab::setData(const Client& client, const std::vector<MouvementCompteClient>& mouvements,
                                    double resteFactures, const std::vector<MouvementCompteClient>& lignesFactures) {
    client_ = client;
    // The invoice lines are not part of this sum; invoices count here only through resteFactures.
    solde_ = soldeCompteClient(mouvements, resteFactures);
    detail_->setVisible(resteFactures > 0);
    detail_->setText(QString::fromUtf8("dont ") + QString::fromStdString(AppConstants::formatCurrency(resteFactures)) +
                     QString::fromUtf8(" restant dû sur factures"));
    // A balance of exactly zero takes the success colour and the wallet icon.
    const bool positif = solde_ >= 0;
    const QColor c = QColor::fromRgba(positif ? AppTheme::success : AppTheme::failure);
    band_->setStyleSheet(QString("QWidget#soldeBand { background: rgba(%1,%2,%3,24); border-radius: 12px; }")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue()));
    icone_->setText(AppTheme::iconText(positif ? "account_balance_wallet" : "warning"));
    icone_->setProperty("iconName", positif ? "account_balance_wallet" : "warning");
    icone_->setStyleSheet(QString("color: %1;").arg(c.name()));
    valeur_->setText(DepotSoldeDialog::soldeTexte(solde_));
    valeur_->setStyleSheet(QString("color: %1;").arg(c.name()));
    if (lignesFactures.empty()) {
        // With no invoice lines to merge, the movements go to the list as received, in their own
        // order and with their own soldeApres.
        liste_->setMouvements(mouvements);
        return;
    }
    // One statement: the account's movements and the invoices, oldest first
    // for the running balance, shown newest first.
    std::vector<MouvementCompteClient> releve = mouvements;
    releve.insert(releve.end(), lignesFactures.begin(), lignesFactures.end());
    // The sort must be stable: at equal dates, account movements stay ahead of invoice lines, and
    // an invoice ahead of its payment.
    std::stable_sort(releve.begin(), releve.end(),
                     [](const MouvementCompteClient& a, const MouvementCompteClient& b) { return a.createdAt < b.createdAt; });
    double courant = 0;
    for (auto& m : releve) {
        // A credit of 50, then a debit of 80, then a credit of 80 give 50, -30 and 50.
        courant += m.type == TypeMouvementCompte::credit ? m.montant : -m.montant;
        // Replaces the balance stored on each line, which no longer fits once invoices are mixed
        // in. Only the merged copy changes, not the caller's movements.
        m.soldeApres = courant;
    }
    // Must come after the loop: reversed earlier, the balances would add up from the newest line
    // back.
    std::reverse(releve.begin(), releve.end());
    liste_->setMouvements(std::move(releve));
}

QDialog* ClientDetailCompteTab::depotOuvert() const { return depot_.data(); }

void ClientDetailCompteTab::ouvrirDepot() {
    // The dialog says the balance this tab shows, not the record's own figure.
    Client client = client_;
    // Changes only the local copy; client_ keeps the figure it was given.
    client.solde = solde_;
    auto* d = new DepotSoldeDialog(std::move(client), services_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    depot_ = d;
    QPointer<ClientDetailCompteTab> self(this);
    connect(d, &QDialog::accepted, this, [self] {
        // Once the file is closed the dialog's result no longer matters.
        if (self && self->onDeposited_) self->onDeposited_();
    });
    // Does not wait for the dialog. A confirmed deposit is reported through onDeposited_, and this
    // handler redraws nothing itself: new figures come in through setData.
    d->open();
}

}  // namespace tavrin::clients
