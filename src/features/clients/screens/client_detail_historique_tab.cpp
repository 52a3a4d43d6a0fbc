/*
 * Shows a client's transactions as a scrolling column of cards, built in batches. setData swaps in
 * a fresh page, copies the transactions, resets the count and has construireSuite build the first
 * batch; scrolling near the bottom then calls construireSuite for the next one. The count of built
 * cards serves both as the index of the next transaction and as the position of its card in the
 * layout, so the layout, the list and the count must change together. A null layout pointer means
 * there is nothing to list. buildTransactionCard touches none of this state and draws one
 * transaction by itself.
 */
#include "features/clients/screens/client_detail_historique_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"

namespace tavrin::clients {

namespace {

QString cdhMontant(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }

// As the sale counted it, in whole francs.
double cdhNetLigne(const ventes::LigneVente& l) { return l.montantHT(); }

// The style reaches the value label only. The name becomes the row's object name, which a style
// sheet can select, as the TOTAL row does.
QWidget* cdhRow(const QString& label, const QString& value, const QString& name, const QString& style = {}) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* l = new QLabel(label, row);
    l->setObjectName("label");
    h->addWidget(l);
    h->addStretch(1);
    auto* v = new QLabel(value, row);
    v->setObjectName("valeur");
    if (!style.isEmpty()) v->setStyleSheet(style);
    h->addWidget(v);
    return row;
}

}  // namespace

ClientDetailHistoriqueTab::ClientDetailHistoriqueTab(QWidget* parent) : QWidget(parent) {
    setObjectName("historiqueTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    v->addWidget(scroll_);
    // Fires within 400 pixels of the end: with a maximum of 2000, from 1600 on. Each batch
    // lengthens the page and so raises the maximum, which moves the trigger further down.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= scroll_->verticalScrollBar()->maximum() - 400) construireSuite();
    });
    // Needs scroll_ in place; it puts up the empty notice until real data arrives.
    setData({});
}

// The card is returned without a parent, so the layout or caller that receives it takes ownership.
// Lines, discount, points and payments appear only when the transaction carries its sale;
// otherwise the body is just an amount and the total.
QWidget* ClientDetailHistoriqueTab::buildTransactionCard(const Transaction& t) {
    const QColor c = QColor::fromRgba(t.couleur);
    auto* card = new QFrame;
    card->setObjectName("transactionCard");
    card->setProperty("reference", QString::fromStdString(t.reference));
    card->setStyleSheet("QFrame#transactionCard { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 10);
    auto* band = new QWidget(card);
    band->setObjectName("bandeau");
    band->setStyleSheet(QString("QWidget#bandeau { background: rgba(%1,%2,%3,20); border-top-left-radius: 12px; "
                                "border-top-right-radius: 12px; }")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(14, 10, 14, 10);
    auto* icone = new QLabel(AppTheme::iconText(t.icone), band);
    icone->setFont(AppTheme::iconFont(22));
    icone->setStyleSheet(QString("color: %1;").arg(c.name()));
    bh->addWidget(icone);
    auto* tv = new QVBoxLayout;
    // Any type other than "vente" and "facture" is titled as a quote.
    const QString genre = t.type == "vente" ? "Vente" : t.type == "facture" ? "Facture" : "Devis";
    // The title is rich text because of the bold tag, so a "<" or "&" in the reference must be
    // escaped to appear as typed.
    auto* titre = new QLabel(genre + " <b>" + QString::fromStdString(t.reference).toHtmlEscaped() + "</b>", band);
    titre->setObjectName("titre");
    tv->addWidget(titre);
    auto* date = new QLabel(ventes::cashDayTimeText(t.date), band);
    date->setObjectName("date");
    date->setStyleSheet("color: #8A8A8A;");
    tv->addWidget(date);
    bh->addLayout(tv, 1);
    auto* statut = new LumoBadge(t.statut, {.color = c}, band);
    statut->setObjectName("statut");
    bh->addWidget(statut);
    v->addWidget(band);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 4, 14, 0);
    const ventes::Vente* vente = t.vente ? &*t.vente : nullptr;
    // Without a sale the subtotal is the transaction's own amount. With one it is summed again
    // from the lines, so a sale with no lines shows 0.
    double sousTotal = t.montant;
    if (vente) {
        sousTotal = 0;
        for (const auto& l : vente->lignes) sousTotal += cdhNetLigne(l);
    }
    if (vente && !vente->lignes.empty()) {
        auto* n = new QLabel("Articles (" + QString::number(vente->lignes.size()) + ")", card);
        n->setObjectName("articles");
        n->setStyleSheet("font-weight: 600;");
        body->addWidget(n);
        // At most three lines are listed: a sale of five gives three rows, then "... et 2 autres".
        for (std::size_t i = 0; i < vente->lignes.size() && i < 3; ++i) {
            const auto& l = vente->lignes[i];
            body->addWidget(cdhRow(QString::fromStdString(formatInput(l.quantite, 3)) + " x " + QString::fromStdString(l.articleNom),
                                   cdhMontant(cdhNetLigne(l)), "ligne"));
        }
        if (vente->lignes.size() > 3) {
            auto* plus = new QLabel("... et " + QString::number(vente->lignes.size() - 3) + " autres", card);
            plus->setObjectName("autresLignes");
            plus->setStyleSheet("color: #8A8A8A; font-style: italic;");
            body->addWidget(plus);
        }
        auto* rule = new QFrame(card);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet("color: #EBEBEB;");
        body->addWidget(rule);
    }
    body->addWidget(cdhRow(vente ? "Sous-total" : "Montant", cdhMontant(sousTotal), "sousTotal"));
    // The discount is worked out on the subtotal: 10 % of 10000 shows as -1000. TOTAL below is the
    // amount stored in the transaction, not the result of this subtraction.
    if (vente && vente->remiseGlobale > 0)
        body->addWidget(cdhRow("Remise (" + facturation::ecranNombre(vente->remiseGlobale) + "%)",
                               "-" + cdhMontant(sousTotal * vente->remiseGlobale / 100.0), "remise",
                               QString("color: %1;").arg(QColor::fromRgba(AppTheme::success).name())));
    auto* total = cdhRow("TOTAL", cdhMontant(t.montant), "total", "color: #006699; font-weight: 700;");
    total->setStyleSheet("QWidget#total { background: #F1F7FA; border-radius: 6px; }");
    body->addWidget(total);
    if (vente && (vente->pointsFideliteGagnes > 0 || !vente->paiements.empty())) {
        auto* badges = new QHBoxLayout;
        if (vente->pointsFideliteGagnes > 0) {
            auto* p = new LumoBadge(QString::number(vente->pointsFideliteGagnes) + " points",
                                    {.color = QColor(0xFF, 0xA0, 0x00), .icon = "card_giftcard"}, card);
            p->setObjectName("points");
            badges->addWidget(p);
        }
        if (!vente->paiements.empty()) {
            auto* p = new LumoBadge(QString::number(vente->paiements.size()) + " paiement(s)", {.icon = "payments"}, card);
            p->setObjectName("paiements");
            badges->addWidget(p);
        }
        badges->addStretch(1);
        body->addLayout(badges);
    }
    v->addLayout(body);
    return card;
}

void ClientDetailHistoriqueTab::setData(const ClientDetailData& data) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    if (data.transactions.empty()) {
        v->addStretch(1);
        auto* icone = new QLabel(AppTheme::iconText("shopping_cart"), page);
        icone->setFont(AppTheme::iconFont(40));
        icone->setFixedSize(80, 80);
        icone->setAlignment(Qt::AlignCenter);
        icone->setStyleSheet("background: #F0F0F0; color: #9E9E9E; border-radius: 16px;");
        v->addWidget(icone, 0, Qt::AlignHCenter);
        auto* t = new QLabel("Aucun historique", page);
        t->setObjectName("aucunHistorique");
        t->setStyleSheet("color: #8A8A8A;");
        v->addWidget(t, 0, Qt::AlignHCenter);
        v->addStretch(1);
    } else {
        // This stretch stays last, because cards are inserted before it; it keeps a short list at
        // the top of the page.
        v->addStretch(1);
    }
    // The old page is deleted only after the swap. Setting a widget resets the scroll bar, whose
    // signal can run construireSuite while cartes_ still points into the old page.
    auto* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    delete old;
    transactions_ = data.transactions;
    construites_ = 0;
    cartes_ = data.transactions.empty() ? nullptr : v;
    construireSuite();
}

void ClientDetailHistoriqueTab::construireSuite() {
    if (!cartes_) return;
    // With 95 transactions the successive ends are 40, 80 and 95; after that the loop has nothing
    // left to do and further calls change nothing.
    const int fin = std::min<int>(construites_ + kCartesParPage, static_cast<int>(transactions_.size()));
    for (; construites_ < fin; ++construites_)
        cartes_->insertWidget(construites_, buildTransactionCard(transactions_[static_cast<std::size_t>(construites_)]));
}

}  // namespace tavrin::clients
