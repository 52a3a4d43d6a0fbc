#include "features/clients/screens/client_detail_compte_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/clients/screens/compte_client_screen.h"
#include "features/clients/screens/depot_solde_dialog.h"

namespace tavrin::clients {

namespace {

const char* cdcIconeOrigine(OrigineM o) {
    switch (o) {
    case OrigineM::vente: return "point_of_sale";
    case OrigineM::depot: return "savings";
    case OrigineM::remboursement: return "undo";
    case OrigineM::ajustement: return "tune";
    }
    return "tune";
}

QWidget* cdcTuile(const MouvementCompteClient& m) {
    const auto t = CompteClientScreen::tuile(m);
    const QColor c = QColor::fromRgba(t.credit ? AppTheme::success : AppTheme::failure);
    auto* tile = new QFrame;
    tile->setObjectName("mouvement");
    tile->setStyleSheet("QFrame#mouvement { background: white; border: 1px solid #ECECEC; border-radius: 10px; }");
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(12, 10, 12, 10);
    auto* badge = new QLabel(AppTheme::iconText(cdcIconeOrigine(m.origine)), tile);
    badge->setFont(AppTheme::iconFont(20));
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QString("background: rgba(%1,%2,%3,30); color: %4; border-radius: 19px; border: none;")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(c.name()));
    h->addWidget(badge);
    auto* textes = new QVBoxLayout;
    auto* titre = new QLabel(t.titre, tile);
    titre->setObjectName("titre");
    titre->setFont(AppTheme::textFont(14, QFont::DemiBold));
    titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titre->setStyleSheet("border: none;");
    textes->addWidget(titre);
    if (!t.note.isEmpty()) {
        auto* note = new QLabel(t.note, tile);
        note->setObjectName("note");
        note->setStyleSheet("color: #8A8A8A; border: none;");
        textes->addWidget(note);
    }
    auto* date = new QLabel(t.date, tile);
    date->setObjectName("date");
    date->setStyleSheet("color: #8A8A8A; border: none;");
    textes->addWidget(date);
    h->addLayout(textes, 1);
    auto* droite = new QVBoxLayout;
    auto* montant = new QLabel(t.montant, tile);
    montant->setObjectName("montant");
    montant->setFont(AppTheme::textFont(14, QFont::DemiBold));
    montant->setStyleSheet(QString("color: %1; border: none;").arg(c.name()));
    montant->setAlignment(Qt::AlignRight);
    droite->addWidget(montant);
    auto* solde = new QLabel(t.solde, tile);
    solde->setObjectName("soldeApres");
    solde->setStyleSheet("color: #8A8A8A; border: none;");
    solde->setAlignment(Qt::AlignRight);
    droite->addWidget(solde);
    h->addLayout(droite);
    return tile;
}

}  // namespace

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

    liste_ = new QStackedWidget(this);
    auto* vide = new QLabel(AppTheme::iconText("receipt_long") + "\nAucun mouvement", liste_);
    vide->setObjectName("aucunMouvement");
    vide->setAlignment(Qt::AlignCenter);
    vide->setStyleSheet("color: #8A8A8A;");
    liste_->addWidget(vide);
    auto* scroll = new QScrollArea(liste_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    tuiles_ = new QVBoxLayout(list);
    tuiles_->setContentsMargins(0, 8, 0, 8);
    tuiles_->setSpacing(6);
    tuiles_->addStretch(1);
    scroll->setWidget(list);
    liste_->addWidget(scroll);
    root->addWidget(liste_, 1);
    setData({}, {});
}

void ClientDetailCompteTab::setData(const Client& client, const std::vector<MouvementCompteClient>& mouvements) {
    client_ = client;
    solde_ = clientDetailSoldeMouvements(mouvements);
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
    while (tuiles_->count() > 1) {
        auto* item = tuiles_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < mouvements.size(); ++i)
        tuiles_->insertWidget(static_cast<int>(i), cdcTuile(mouvements[i]));
    liste_->setCurrentIndex(mouvements.empty() ? 0 : 1);
}

QDialog* ClientDetailCompteTab::depotOuvert() const { return depot_.data(); }

void ClientDetailCompteTab::ouvrirDepot() {
    auto* d = new DepotSoldeDialog(client_, services_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    depot_ = d;
    QPointer<ClientDetailCompteTab> self(this);
    connect(d, &QDialog::accepted, this, [self] {
        // Once the file is closed the dialog's result no longer matters.
        if (self && self->onDeposited_) self->onDeposited_();
    });
    d->open();
}

}  // namespace tavrin::clients
