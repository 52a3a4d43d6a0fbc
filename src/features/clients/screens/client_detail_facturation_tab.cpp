/*
 * Shows what a client has been billed: four summary figures, then the first three invoices and the
 * first three quotes, with buttons to create more. setData rebuilds the whole page from one loaded
 * ClientDetailData and swaps it into the scroll area; nothing on the page is updated in place.
 * Actions open a form or an invoice, or authorise the balance of a deposit invoice, and then call
 * onChanged_ so that the owner can reload and call setData again. The figures are computed by free
 * functions that need no widget. Callbacks that may run after the tab has closed hold it through a
 * QPointer.
 */
#include "features/clients/screens/client_detail_facturation_tab.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::clients {

namespace {

QString cdfMontant(double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); }

// The client's own share: a payer organisation's share is invoiced to the
// payer, not to the client.
double cdfValeur(const ventes::Vente& v) {
    // Only positive payments count as the payer's share, so a negative entry cannot raise what the
    // client owes.
    double partTiers = 0;
    for (const auto& p : v.paiements)
        if (p.montant > 0 && facturation::FacturationService::isPaiementTiersPayant(p)) partTiers += p.montant;
    // The discount is a percentage of the subtotal and comes off before the payer's share: 10 000
    // with 10 % off and 4000 from a payer gives 9000 - 4000 = 5000. A payer's share above the
    // discounted amount gives 0, not a negative value.
    return std::max(0.0, v.sousTotal() * (1 - v.remiseGlobale / 100.0) - partTiers);
}

QColor cdfCouleurFacture(facturation::StatutFacture s) {
    using enum facturation::StatutFacture;
    // There is no default case, so a compiler that checks switches over enums can point out a
    // status added later. The grey after the switch serves a value that matches no case.
    switch (s) {
    case brouillon: case nonRemboursee: return QColor(0xFF, 0x98, 0x00);
    case validee: return QColor(0x21, 0x96, 0xF3);
    case envoyee: return QColor(0x9C, 0x27, 0xB0);
    case partiellementPayee: case partiellementRemboursee: return QColor(0xFF, 0xC1, 0x07);
    case payee: case remboursee: return QColor(0x4C, 0xAF, 0x50);
    case annulee: return QColor(0xF4, 0x43, 0x36);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

QColor cdfCouleurDevis(devis::StatutDevis s) {
    using enum devis::StatutDevis;
    switch (s) {
    case brouillon: return QColor(0x9E, 0x9E, 0x9E);
    case envoye: return QColor(0x21, 0x96, 0xF3);
    case accepte: return QColor(0x4C, 0xAF, 0x50);
    case refuse: return QColor(0xF4, 0x43, 0x36);
    case expire: return QColor(0xFF, 0x98, 0x00);
    case converti: return QColor(0x9C, 0x27, 0xB0);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}


QLabel* cdfChip(const QString& text, QColor c) {
    auto* chip = new QLabel(text);
    chip->setObjectName("statut");
    // The background is the text's own colour at an alpha of 30 out of 255, so a status needs just
    // one colour to be chosen for it.
    chip->setStyleSheet(QString("color: %1; background: rgba(%2,%3,%4,30); border-radius: 8px; padding: 2px 8px; font-weight: 600;")
                            .arg(c.name())
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    return chip;
}

QFrame* cdfCarte(const QString& numero) {
    auto* card = new QFrame;
    card->setObjectName("documentCard");
    card->setProperty("numero", numero);
    // The rule is tied to the object name because QLabel derives from QFrame: a plain QFrame
    // selector would also draw the border around each label placed in the card.
    card->setStyleSheet("QFrame#documentCard { background: #FAFAFA; border: 1px solid #EEEEEE; border-radius: 10px; }");
    return card;
}

// The icon is a glyph drawn as text in the icon font, which is why it takes its colour from a
// style sheet like the value beside it. `name` becomes the object name of the value label, the
// handle by which the figure can be found.
QWidget* cdfStat(QColor c, const char* icon, const QString& caption, const QString& value, const QString& name) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 6, 0, 6);
    auto* i = new QLabel(AppTheme::iconText(icon), w);
    i->setFont(AppTheme::iconFont(22));
    i->setStyleSheet(QString("color: %1;").arg(c.name()));
    h->addWidget(i);
    auto* v = new QVBoxLayout;
    auto* val = new QLabel(value, w);
    val->setObjectName(name);
    val->setFont(AppTheme::textFont(18, QFont::Bold));
    val->setStyleSheet(QString("color: %1;").arg(c.name()));
    v->addWidget(val);
    auto* cap = new QLabel(caption, w);
    cap->setStyleSheet("color: #8A8A8A;");
    v->addWidget(cap);
    h->addLayout(v, 1);
    return w;
}

}  // namespace

// Adds up two sources: the sales, valued at the client's own share, and the invoices that
// clientDetailFactureFacturee accepts against those sales. A sale that is neither cancelled, paid
// nor validated enters the total but neither of the other two sums, so paid plus pending can be
// less than the total.
ClientDetailFacturationChiffres clientDetailFacturationChiffres(const std::vector<ventes::Vente>& ventes,
                                                                const std::vector<facturation::Facture>& factures) {
    ClientDetailFacturationChiffres c;
    for (const auto& v : ventes) {
        const double val = cdfValeur(v);
        // A cancelled sale's invoice is offset by its credit note.
        if (v.statut != ventes::StatutVente::annulee) c.totalFacture += val;
        if (v.statut == ventes::StatutVente::payee) c.paye += val;
        if (v.statut == ventes::StatutVente::validee) c.enAttente += val;
    }
    // The count starts from the sales whatever their status, cancelled ones included, although
    // those add nothing to the amounts.
    c.nbFactures = static_cast<int>(ventes.size());
    for (const auto& f : factures) {
        // An invoice refused here is left out of the amounts and of the count alike.
        if (!clientDetailFactureFacturee(f, ventes)) continue;
        const double total = f.totalTTC();
        // The payment is held between 0 and the invoice total, so an overpayment does not make the
        // pending sum negative. For 29 400 with 12 500 paid, 12 500 goes to paid and 16 900 to
        // pending; with 30 000 paid, 29 400 and 0.
        const double regle = std::min(std::max(0.0, f.montantRegle), total);
        c.totalFacture += total;
        c.paye += regle;
        c.enAttente += total - regle;
        ++c.nbFactures;
    }
    return c;
}

// Gives what the client still owes on the invoices accepted by the same test as in the figures
// above, sales excluded. A remainder at or below kSeuilSoldeRegle counts as settled and is dropped
// whole; one above it is added in full, without subtracting the threshold.
double clientDetailResteFactures(const std::vector<ventes::Vente>& ventes, const std::vector<facturation::Facture>& factures) {
    double reste = 0;
    for (const auto& f : factures)
        if (clientDetailFactureFacturee(f, ventes) && f.montantRestant() > facturation::kSeuilSoldeRegle) reste += f.montantRestant();
    return reste;
}

QString clientDetailMontantDevis(double montant) { return cdfMontant(montant); }

ClientDetailFacturationTab::ClientDetailFacturationTab(Client client, ClientDetailServices services, QWidget* parent)
    : QWidget(parent), client_(std::move(client)), services_(services), action_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("facturationTab");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    v->addWidget(scroll_);
    // An empty page is put in at once, so the tab shows its "nothing available" texts until the
    // first load arrives. This has to come after scroll_ is created, because setData swaps pages
    // in it.
    setData({}, DeviceType::desktop);
}

// Defined here, where ventes::LatestLoad is a complete type, as the unique_ptr holding it requires
// for deletion.
ClientDetailFacturationTab::~ClientDetailFacturationTab() = default;

// Builds the new page completely before touching the one on screen. `data` is only read during the
// call, so whatever a click needs later is copied into its handler. The lists are not sorted here:
// the three cards shown are the newest because the data comes newest first.
void ClientDetailFacturationTab::setData(const ClientDetailData& data, DeviceType device) {
    const bool narrow = device == DeviceType::mobile;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(16);

    const auto ch = clientDetailFacturationChiffres(data.ventes, data.factures);
    QWidget* stats[] = {
        cdfStat(QColor(0x00, 0x66, 0x99), "receipt_long", QString::fromUtf8("Total facturé"), cdfMontant(ch.totalFacture),
                "totalFacture"),
        cdfStat(QColor(0x4C, 0xAF, 0x50), "check_circle", QString::fromUtf8("Payé"), cdfMontant(ch.paye), "paye"),
        cdfStat(QColor(0xFF, 0x98, 0x00), "schedule", "En attente", cdfMontant(ch.enAttente), "enAttente"),
        cdfStat(QColor(0x21, 0x96, 0xF3), "description", "Nb. factures", QString::number(ch.nbFactures), "nbFactures")};
    auto* grille = new QWidget;
    auto* g = new QGridLayout(grille);
    g->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        if (narrow) {
            // On a phone the figures take the even rows 0, 2, 4 and 6 of a single column, with a
            // rule in the odd rows between them and none after the last. Otherwise they fill a two
            // by two grid: figure 2 goes to row 1, column 0.
            g->addWidget(stats[i], i * 2, 0);
            if (i < 3) {
                auto* rule = new QFrame;
                rule->setFrameShape(QFrame::HLine);
                rule->setStyleSheet("color: #EEEEEE;");
                g->addWidget(rule, i * 2 + 1, 0);
            }
        } else {
            g->addWidget(stats[i], i / 2, i % 2);
        }
    }
    v->addWidget(clientDetailBuildSection({grille}, "insights", "Vue d'ensemble", {}, device));

    // The button is made without a parent and is handed to a section, which takes it into its
    // layout. With the tab as context of the connection, the handler no longer runs once the tab
    // is destroyed.
    auto bouton = [this](const QString& text, const char* name, auto fn) {
        auto* b = new QPushButton(AppTheme::icon("add", Qt::white, 16), text);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, fn);
        return b;
    };
    QList<QWidget*> factures;
    if (data.factures.empty()) {
        auto* l = new QLabel("Aucune facture disponible");
        l->setObjectName("aucuneFacture");
        l->setStyleSheet("color: #8A8A8A;");
        factures << l;
    }
    for (std::size_t i = 0; i < data.factures.size() && i < 3; ++i) {
        const auto& f = data.factures[i];
        auto* card = cdfCarte(QString::fromStdString(f.numero));
        // The invoice opens from its card; the file reloads once it closes.
        QPointer<ClientDetailFacturationTab> self(this);
        facturation::ouvrirFactureAuClic(card, facturationServices(), f.id, [self] {
            if (self && self->onChanged_) self->onChanged_();
        });
        auto* cv = new QVBoxLayout(card);
        auto* h = new QHBoxLayout;
        auto* num = new QLabel(QString::fromStdString(f.numero), card);
        num->setStyleSheet("font-weight: 700;");
        h->addWidget(num, 1);
        h->addWidget(cdfChip(clientDetailStatut(f.statut).label, cdfCouleurFacture(f.statut)));
        cv->addLayout(h);
        auto* montant = new QLabel("Montant: " + cdfMontant(f.totalTTC()), card);
        montant->setObjectName("montant");
        cv->addWidget(montant);
        cv->addWidget(new QLabel("Date: " + ventes::cashDayText(f.dateFacture), card));
        // Only deposit invoices get this extra line, and the button appears only while the balance
        // is not yet authorised. The property repeats that state on the label, next to the wording
        // and the colour.
        if (f.estFactureAcompte()) {
            auto* bas = new QHBoxLayout;
            const bool autorise = f.soldeAutoriseEnTresorerie;
            auto* ligne = new QLabel(autorise && f.dateAutorisationSolde
                                         ? QString::fromUtf8("Solde autorisé le ") + ventes::cashDayTimeText(*f.dateAutorisationSolde)
                                         : QString::fromUtf8("Solde trésorerie verrouillé"),
                                     card);
            ligne->setObjectName("ligneAcompte");
            ligne->setProperty("autorise", autorise);
            ligne->setStyleSheet(autorise ? "color: #1976D2;" : "color: #EF6C00;");
            bas->addWidget(ligne, 1);
            if (!autorise) {
                auto* solder = new QPushButton("Solder", card);
                solder->setObjectName("solder");
                // The invoice is captured by copy: the click comes long after setData has
                // returned, when the caller's data may have been replaced.
                connect(solder, &QPushButton::clicked, this, [this, f] { autoriserSolde(f); });
                bas->addWidget(solder);
            }
            cv->addLayout(bas);
        }
        factures << card;
    }
    if (data.factures.size() > 3) {
        auto* plus = new QPushButton("Voir les " + QString::number(data.factures.size() - 3) + " autres factures");
        plus->setObjectName("autresFactures");
        plus->setFlat(true);
        factures << plus;
    }
    auto* sf = clientDetailBuildSection(
        factures, "receipt", "Factures",
        {bouton("Proforma", "creerProforma", [this] { creerFacture("proforma"); }),
         bouton("Facture", "creerFacture", [this] { creerFacture("facture"); })},
        device);

    QList<QWidget*> devis;
    if (data.devis.empty()) {
        auto* l = new QLabel("Aucun devis disponible");
        l->setObjectName("aucunDevis");
        l->setStyleSheet("color: #8A8A8A;");
        devis << l;
    }
    // Same limit of three as for the invoices, again relying on the order of the data.
    for (std::size_t i = 0; i < data.devis.size() && i < 3; ++i) {
        const auto& d = data.devis[i];
        auto* card = cdfCarte(QString::fromStdString(d.numero));
        auto* cv = new QVBoxLayout(card);
        auto* h = new QHBoxLayout;
        auto* num = new QLabel(QString::fromStdString(d.numero), card);
        num->setStyleSheet("font-weight: 700;");
        h->addWidget(num, 1);
        h->addWidget(cdfChip(clientDetailStatut(d.statut).label, cdfCouleurDevis(d.statut)));
        cv->addLayout(h);
        auto* montant = new QLabel("Montant: " + clientDetailMontantDevis(d.totalTTC()), card);
        montant->setObjectName("montant");
        cv->addWidget(montant);
        cv->addWidget(new QLabel("Date: " + ventes::cashDayText(d.dateDevis), card));
        devis << card;
    }
    if (data.devis.size() > 3) {
        auto* plus = new QPushButton("Voir les " + QString::number(data.devis.size() - 3) + " autres devis");
        plus->setObjectName("autresDevis");
        plus->setFlat(true);
        devis << plus;
    }
    auto* sd = clientDetailBuildSection(devis, "request_quote", "Devis", {bouton("Devis", "creerDevis", [this] { creerDevis(); })},
                                        device);
    auto* listes = new QGridLayout;
    listes->setSpacing(16);
    listes->addWidget(sf, 0, 0, Qt::AlignTop);
    // The quotes go under the invoices on a phone and beside them otherwise. Top alignment keeps
    // the shorter section at its own height instead of stretching it to match its neighbour.
    listes->addWidget(sd, narrow ? 1 : 0, narrow ? 0 : 1, Qt::AlignTop);
    for (int c = 0; c < (narrow ? 1 : 2); ++c) listes->setColumnStretch(c, 1);
    v->addLayout(listes);
    v->addStretch(1);
    // takeWidget gives the old page back to the caller, who must then delete it. On the first
    // call, from the constructor, there is no page yet and deleting the null pointer does nothing.
    auto* old = scroll_->takeWidget();
    scroll_->setWidget(page);
    delete old;
}

// Records that the current user allows the rest of a deposit invoice to be collected, then has the
// file reload. Without a current user nothing is stored and only a message is shown, since the
// authorisation carries the user's name.
void ClientDetailFacturationTab::autoriserSolde(const facturation::Facture& f) {
    const auto& user = services_.clients.userService().currentUser();
    if (!user) {
        MessageBar::of(this)->showMessage("Utilisateur introuvable", MessageKind::failure);
        return;
    }
    // What the work needs is taken out of the tab and of `f` beforehand, because both can be gone
    // before it ends: `f` lives in the handler of a button that the next setData deletes. The
    // service and the counter are held by plain pointers and must outlive the work.
    facturation::FacturationService* service = &services_.facturationService();
    PostedValueNotifier<int>* refresh = &services_.clients.refresh();
    const std::string id = f.id, numero = f.numero, nom = user->fullName();
    QPointer<ClientDetailFacturationTab> self(this);
    // Stored even when the file closes meanwhile; only the message needs it open.
    action_->start(
        [service, refresh, id, nom, numero, self]() -> std::function<void()> {
            // If this raises, the counter below is not touched, so a failed authorisation makes no
            // other screen reload.
            service->autoriserSoldeFacture(id, nom);
            // Other open screens reload too; this file reloads on the same counter.
            refresh->set(refresh->value() + 1);
            return [self, numero] {
                if (self->onChanged_) self->onChanged_();
                MessageBar::of(self)->showMessage(QString::fromUtf8("Solde autorisé pour ") + QString::fromStdString(numero) +
                                                      QString::fromUtf8(". La trésorerie peut maintenant encaisser le reste."),
                                                  MessageKind::success);
            };
        },
        [self](const QString& error) {
            MessageBar::of(self)->showMessage("Impossible d'autoriser le solde: " + error, MessageKind::failure);
        });
}

// Hands on the pointers as this tab received them, so the invoice screens share its database, its
// users and its refresh counter. A pointer left null is passed on as null, not resolved here.
facturation::FacturationScreenServices ClientDetailFacturationTab::facturationServices() const {
    return {.database = services_.clients.database,
            .facturation = services_.facturation,
            .users = services_.clients.users,
            .refreshCounter = services_.clients.refreshCounter};
}

void ClientDetailFacturationTab::creerFacture(const std::string& type) {
    // The form starts with the contact made from client_, the record given to the constructor;
    // setData does not replace it. `type` is "proforma" or "facture", depending on the button
    // clicked.
    auto* form = new facturation::FactureFormScreen(facturationServices(), {.client = client_.toContact(), .type = type});
    QPointer<ClientDetailFacturationTab> self(this);
    facturation::openPage(this, form, [self] {
        if (self && self->onChanged_) self->onChanged_();
    });
}

void ClientDetailFacturationTab::creerDevis() {
    auto* form = new devis::DevisFormScreen(devis::DevisFormScreen::Ouverture{.client = client_.toContact()},
                                            devis::DevisScreenServices{.database = services_.clients.database,
                                                                       .devis = services_.devis,
                                                                       .facturation = services_.facturation,
                                                                       .users = services_.clients.users,
                                                                       .refreshCounter = services_.clients.refreshCounter});
    // The quote form announces its end by a signal, which is tied here to the closing of its page.
    // The form is its own context, so the connection ends with it and does not depend on the tab.
    connect(form, &devis::DevisFormScreen::closed, form, [form] { facturation::closePage(form); });
    QPointer<ClientDetailFacturationTab> self(this);
    // As for an invoice, the reload is asked for when the page closes, and is skipped if the tab
    // has gone in the meantime.
    facturation::openPage(this, form, [self] {
        if (self && self->onChanged_) self->onChanged_();
    });
}

}  // namespace tavrin::clients
