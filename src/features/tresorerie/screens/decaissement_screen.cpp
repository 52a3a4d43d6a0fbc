/*
 * Lists the supplier invoices still to be settled and records a payment for the selected one out
 * of a treasury account. loadData fetches the invoices, the amount due on each and the usable
 * accounts into members, and the show methods draw from those members alone. Choosing an invoice
 * fills the side panel and the amount; saving sends the payment, then clears the choice and loads
 * again. Loading and saving each have their own LatestLoad: the work function leaves the widgets
 * alone and returns a closure that updates them.
 */
#include "features/tresorerie/screens/decaissement_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "core/widgets/amount_validator.h"
#include "core/currency/app_constants.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/refresh_follower.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/tresorerie/screens/tresorerie_screen_support.h"
#include "features/tresorerie/widgets/tresorerie_page_header.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "core/widgets/number_field.h"

namespace tavrin::tresorerie {

using facturation::Facture;

namespace {

const QColor kDecRed(0xF4, 0x43, 0x36);
const QColor kDecGreen(0x4C, 0xAF, 0x50);
const QColor kDecOrange(0xFF, 0x98, 0x00);
const QColor kDecGrey(0x75, 0x75, 0x75);

QString decText(const std::string& s) { return QString::fromStdString(s); }

// The amount due comes in as a parameter because it can be lower than the invoice total less what
// was paid; the caller looks it up with exigible().
ventes::Card decTile(const Facture& f, bool selected, double du) {
    ventes::Card card;
    ventes::CardLine l1;
    l1.left.push_back({.text = "", .color = selected ? kDecRed : kDecOrange, .icon = selected ? "check_circle" : "storefront"});
    l1.left.push_back({.text = decText(f.numero), .bold = true, .pixelSize = 14});
    l1.left.push_back({.text = tresoLibelleStatut(f.statut), .color = tresoCouleurStatut(f.statut), .pixelSize = 11,
                       .badge = true});
    l1.left.push_back({.text = "Fournisseur", .color = kDecOrange, .pixelSize = 11, .badge = true});
    l1.right.push_back({.text = tresoMontant(f.totalTTC()), .bold = true, .pixelSize = 14});
    ventes::CardLine l2;
    l2.left.push_back({.text = decText(f.clientNom), .color = kDecGrey, .pixelSize = 12});
    l2.left.push_back({.text = tresoJour(f.dateFacture), .color = kDecGrey, .pixelSize = 12});
    // The paid amount appears only once something has been paid, so an untouched invoice shows
    // just its remainder.
    if (f.montantRegle > 0)
        l2.right.push_back({.text = "Regle: " + tresoMontant(f.montantRegle, false), .color = kDecGreen, .pixelSize = 12});
    l2.right.push_back({.text = "Reste: " + tresoMontant(du), .color = kDecRed, .pixelSize = 12});
    card.lines = {l1, l2};
    card.border = selected ? kDecRed : QColor(0xE5, 0xE5, 0xE5);
    card.borderWidth = selected ? 2 : 1.2;
    return card;
}

}  // namespace

DecaissementScreen::DecaissementScreen(TresoScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)),
      save_(std::make_unique<ventes::LatestLoad>(this)) {
    const TresoFacturesPageLook look{
        .objectName = "decaissementScreen", .icon = "call_made", .title = QStringLiteral("Decaissement fournisseur"),
        .searchHint = QStringLiteral("Rechercher par numero ou fournisseur..."), .accent = kDecRed,
        .stripStyle = "color: #C62828; background: rgba(244, 67, 54, 20); border-radius: 8px; padding: 8px;",
        .emptyText = QStringLiteral("Aucune facture fournisseur en attente"), .sideName = "decaissementSection"};
    // The page receives the address of shown_, not a copy. The list must therefore be changed in
    // place, as loadData and filtrerFactures do, and the member must live as long as the page.
    page_ = tresoFacturesPage(this, look, [this](const QString& q) { filtrerFactures(q); }, &shown_,
                              [this](const Facture& f) { selectionnerFacture(f); });

    auto* rcol = new QVBoxLayout(page_.side);
    rcol->setContentsMargins(0, 0, 0, 0);
    // showPanel switches by index: 0 is the invitation to choose an invoice, 1 the form. The two
    // addWidget calls must keep this order.
    panelArea_ = new QStackedWidget;
    panelArea_->addWidget(tresoEtatVide("panelEmpty", "touch_app", QStringLiteral("Selectionnez une facture"),
                                        QStringLiteral("pour enregistrer un decaissement")));
    auto* panel = new QWidget;
    auto* pcol = new QVBoxLayout(panel);
    pcol->setContentsMargins(0, 0, 0, 16);
    auto* band = new QWidget;
    band->setObjectName("panelBand");
    // Has Qt paint the background from the style sheet. The rule is tied to the object name so
    // that the icon and the title inside do not take the tint and the rounded corners.
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet("#panelBand { background: rgba(244, 67, 54, 26); border-top-left-radius: 12px;"
                        " border-top-right-radius: 12px; }");
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(16, 14, 16, 14);
    auto* bi = tresoLabel(AppTheme::iconText("call_made"), 22, QFont::Normal, kDecRed);
    bi->setFont(AppTheme::iconFont(22));
    bh->addWidget(bi);
    bh->addWidget(tresoLabel(QStringLiteral("Decaissement"), 16, QFont::DemiBold, kDecRed), 1);
    pcol->addWidget(band);
    auto* inner = new QWidget;
    auto* ic = new QVBoxLayout(inner);
    ic->setContentsMargins(16, 8, 16, 0);
    ic->setSpacing(6);
    auto* resumeBox = new QWidget;
    resume_ = new QVBoxLayout(resumeBox);
    resume_->setContentsMargins(0, 0, 0, 0);
    resume_->setSpacing(2);
    ic->addWidget(resumeBox);
    ic->addSpacing(6);
    ic->addWidget(tresoLabel(QStringLiteral("Compte source"), 14, QFont::DemiBold));
    ic->addWidget(tresoLabel(QStringLiteral("Compte de sortie"), 12, QFont::Normal, kDecGrey));
    compte_ = new QComboBox;
    compte_->setObjectName("compteCombo");
    // Sizes the box for about 20 characters instead of its longest entry, so a long account name
    // does not widen the panel.
    compte_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    compte_->setMinimumContentsLength(20);
    // activated fires only when the user picks an entry. With currentIndexChanged, the clear and
    // refill in showPanel would overwrite compteId_ each time the panel is drawn.
    connect(compte_, &QComboBox::activated, this,
            [this](int i) { compteId_ = compte_->itemData(i).toString().toStdString(); });
    ic->addWidget(compte_);
    ic->addWidget(tresoLabel(QStringLiteral("Montant"), 12, QFont::Normal, kDecGrey));
    auto* mrow = new QHBoxLayout;
    montant_ = new NumberField(NumberField::money());
    montant_->setObjectName("montantCtrl");
    // The remainder to start with; a part payment is typed over it.
    mrow->addWidget(montant_, 1);
    mrow->addWidget(tresoLabel(decText(AppConstants::currencySymbol), 13, QFont::Medium, kDecGrey));
    ic->addLayout(mrow);
    resteLine_ = tresoLabel({}, 12, QFont::Normal, kDecGrey);
    resteLine_->setObjectName("resteLine");
    ic->addWidget(resteLine_);
    ic->addWidget(tresoLabel(QStringLiteral("Reference (optionnel)"), 12, QFont::Normal, kDecGrey));
    reference_ = new QLineEdit;
    reference_->setObjectName("referenceCtrl");
    reference_->setPlaceholderText(QStringLiteral("N cheque, N virement..."));
    ic->addWidget(reference_);
    ic->addSpacing(8);
    enregistrer_ = new QPushButton(AppTheme::icon("check_circle", Qt::white, 18), QStringLiteral("Enregistrer le decaissement"));
    enregistrer_->setObjectName("enregistrerButton");
    enregistrer_->setMinimumHeight(44);
    enregistrer_->setStyleSheet("QPushButton { background: #F44336; color: white; border: none; border-radius: 10px;"
                                " font-weight: 600; font-size: 14px; } QPushButton:disabled { background: #F8A19A; }");
    connect(enregistrer_, &QPushButton::clicked, this, [this] { enregistrerDecaissement(); });
    ic->addWidget(enregistrer_);
    pcol->addWidget(inner);
    pcol->addStretch(1);
    panelArea_->addWidget(panel);
    rcol->addWidget(panelArea_);

    // Gives the counters a text of zero until the first load replaces it.
    showCounts();
    refresh_ = new RefreshFollower(this, services_.refreshCounter, [this] { loadData(); });
    loadData();
    keepFormFromWheel(this);
}

DecaissementScreen::~DecaissementScreen() = default;

// Fetches everything first and replaces the members in one go, so the list, the amounts due and
// the accounts on screen come from the same load.
void DecaissementScreen::loadData() {
    loading_ = true;
    page_.body->setCurrentIndex(0);
    // The service is resolved before the work starts, so the work function needs only this pointer
    // and reads no member.
    TresorerieService* treso = &services_.treso();
    load_->start(
        [this, treso] {
            auto factures = treso->getFacturesFournisseurNonReglees();
            std::map<std::string, double> exigibles;
            // Amounts due are worked out here, once per invoice, so that drawing a tile or the
            // panel is a map lookup and not a service call.
            for (const auto& f : factures) exigibles[f.id] = treso->montantExigible(f);
            auto comptes = tresoComptesActifs(*treso, &CompteTresorerie::peutDecaisser);
            return std::function<void()>([this, factures = std::move(factures), exigibles = std::move(exigibles),
                                          comptes = std::move(comptes)] {
                const std::optional<std::string> defaut = tresoCompteParDefaut(comptes);
                // The whole list comes back; the search applies again at the next keystroke.
                factures_ = factures;
                // Must be in place before showList and showPanel run, since both read it through
                // exigible(); with the old map, a new invoice would show its plain remainder.
                exigibles_ = exigibles;
                shown_ = factures_;
                comptes_ = comptes;
                compteId_ = defaut;
                loading_ = false;
                showCounts();
                showList();
                showPanel();
                page_.body->setCurrentIndex(1);
            });
        },
        [this](const QString& message) {
            // The members are untouched on failure, so going back to index 1 shows the previous
            // list again instead of leaving the loading page up.
            loading_ = false;
            page_.body->setCurrentIndex(1);
            showMessage(this, "Erreur: " + message, MessageKind::failure);
        });
}

// Keeps the invoices whose number or supplier name contains the text, whatever the case: "dup"
// finds "Dupont". An empty search brings back the whole list. It always starts from factures_, so
// deleting a letter widens the result again, and the selected invoice stays selected even when its
// tile is filtered out.
void DecaissementScreen::filtrerFactures(const QString& query) {
    const QString q = query.toLower();
    shown_.clear();
    for (const auto& f : factures_)
        if (q.isEmpty() || decText(f.numero).toLower().contains(q) || decText(f.clientNom).toLower().contains(q))
            shown_.push_back(f);
    showCounts();
    showList();
}

void DecaissementScreen::selectionnerFacture(const Facture& facture) {
    // The payment id belongs to one choice of invoice. Clicking the same invoice again keeps it,
    // so a second try at a payment carries the id of the first; another invoice gets a new id.
    if (!selected_ || selected_->id != facture.id)
        idPaiement_ = TresorerieService::nouvelIdPaiement(MongoSyncService::now());
    // A copy, so the panel stays valid when a load or a search replaces the lists.
    selected_ = facture;
    // Set once per choice: a refresh of the list keeps what the user typed.
    montant_->setText(tresoTexteSaisie(exigible(facture)));
    showList();
    showPanel();
}

// Falls back on the invoice's own remainder when the last load gave no amount for this id.
double DecaissementScreen::exigible(const Facture& f) const {
    const auto it = exigibles_.find(f.id);
    return it == exigibles_.end() ? f.montantRestant() : it->second;
}

// Counts shown_, so both texts follow the search and not the full list.
void DecaissementScreen::showCounts() {
    const QString n = QString::number(shown_.size());
    page_.subtitle->setText(n + " facture(s) fournisseur en attente");
    page_.strip->setText(n + " facture(s) fournisseur en attente de paiement");
}

void DecaissementScreen::showList() {
    tresoMontrerFactures(page_, shown_, selected_,
                         [this](const Facture& f, bool selected) { return decTile(f, selected, exigible(f)); });
}

// Redraws the whole side panel from the members. It is called after a load, a choice, and at the
// start and end of a save, so a change to one of those members shows only once this runs.
void DecaissementScreen::showPanel() {
    compte_->clear();
    for (const auto& c : comptes_) compte_->addItem(decText(c.nom), decText(c.id));
    // Index -1 leaves the box without a choice; findData gives the same value when the account is
    // no longer in the list.
    compte_->setCurrentIndex(compteId_ ? compte_->findData(decText(*compteId_)) : -1);
    // Worked out at every redraw: the button is off while a save is running and for a user without
    // the right to record payments.
    enregistrer_->setEnabled(!saving_ && tresoPeut(services_, "enregistrer_decaissement"));
    enregistrer_->setText(saving_ ? QStringLiteral("Enregistrement...") : QStringLiteral("Enregistrer le decaissement"));
    enregistrer_->setIcon(saving_ ? QIcon() : AppTheme::icon("check_circle", Qt::white, 18));
    // The return comes after the account box and the button are updated, so they are already right
    // when an invoice is chosen later.
    if (!selected_) {
        panelArea_->setCurrentIndex(0);
        return;
    }
    // takeAt hands over the layout item, which must be deleted here, but not its widget, which
    // would otherwise stay on the panel under the new rows.
    while (QLayoutItem* item = resume_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const Facture& f = *selected_;
    resume_->addWidget(tresoInfoRow("rowFacture", "Facture", decText(f.numero)));
    resume_->addWidget(tresoInfoRow("rowFournisseur", "Fournisseur", decText(f.clientNom)));
    resume_->addWidget(tresoInfoRow("rowDate", "Date", tresoJour(f.dateFacture)));
    if (f.referenceExterne && !f.referenceExterne->empty())
        resume_->addWidget(tresoInfoRow("rowRef", "Ref. fournisseur", decText(*f.referenceExterne)));
    resume_->addWidget(tresoInfoRow("rowTotal", "Total TTC", tresoMontant(f.totalTTC())));
    if (f.montantRegle > 0) resume_->addWidget(tresoInfoRow("rowRegle", "Deja regle", tresoMontant(f.montantRegle), kDecGreen));
    // What the shop owes is what it received and has not paid, as the books
    // and the supplier's file say: goods still awaited are not owed yet.
    const double du = exigible(f);
    resume_->addWidget(tresoInfoRow("rowReste", "Reste a payer", tresoMontant(du), kDecRed, true));
    // Shows the part ordered but not yet owed. With 1000 left on the invoice and 600 due, 600 is
    // below 999.99 and the row reads 400. The 0.01 margin keeps rounding in the doubles from
    // producing a row for nothing.
    if (du < f.montantRestant() - 0.01)
        resume_->addWidget(tresoInfoRow("rowNonLivre", QString::fromUtf8("Commandé, non encore livré"),
                                        tresoMontant(f.montantRestant() - du), kDecGrey));
    resteLine_->setText("Reste a payer: " + tresoMontant(du));
    panelArea_->setCurrentIndex(1);
}

// Checks the form, copies its values, then saves in the background. Without an account, an invoice
// or while a save is running, a press does nothing.
void DecaissementScreen::enregistrerDecaissement() {
    if (saving_ || !selected_ || !compteId_) return;
    if (!montant_->check()) return;
    const double montant = montant_->valueOr(0);
    // An empty field that passes the check reads as 0 and is stopped here, together with negative
    // amounts.
    if (montant <= 0) {
        showMessage(this, QStringLiteral("Le montant doit etre positif"), MessageKind::failure);
        return;
    }
    // A blank reference is passed on as absent, not as an empty text.
    const std::optional<std::string> reference =
        reference_->text().isEmpty() ? std::nullopt : std::optional(reference_->text().toStdString());
    const std::string compteId = *compteId_;
    const std::string userId = tresoUserId(services_);
    const std::string userName = tresoUserName(services_);
    // Copied, like the values around it, because the user can choose another invoice while the
    // save runs; the payment must go to the one chosen when the button was pressed.
    const std::string factureId = selected_->id;
    const std::string idPaiement = idPaiement_;
    TresorerieService* treso = &services_.treso();
    // Set before showPanel, which reads it to disable the button and change its text.
    saving_ = true;
    showPanel();
    save_->start(
        [=, this] {
            // Paid by a first press whose answer was lost, with its values:
            // done as well, and the page says the correction was not applied.
            QString premieresValeurs;
            // Caught inside the work function so that this answer takes the success path: the
            // payment exists, and the form must be cleared as after any other. Only the message
            // differs, a warning kept for 6 seconds.
            try {
                treso->enregistrerDecaissement(compteId, userId, userName, factureId, reference, montant, idPaiement);
            } catch (const LanOperationAppliedOtherwise& e) {
                premieresValeurs = QString::fromUtf8(e.what());
            }
            return std::function<void()>([this, premieresValeurs] {
                saving_ = false;
                if (premieresValeurs.isEmpty())
                    showMessage(this, QStringLiteral("Decaissement enregistre avec succes"), MessageKind::success);
                else
                    showMessage(this, premieresValeurs, MessageKind::warning, std::chrono::seconds(6));
                // The invoice and the payment id go together. If the same invoice is chosen again
                // to pay the rest, selected_ is empty and a new id is drawn, so the second part
                // payment is not taken for the first.
                selected_.reset();
                idPaiement_.clear();
                montant_->clear();
                reference_->clear();
                showPanel();
                // Fetches the new amounts due; until then the list still shows those from before
                // the payment.
                loadData();
            });
        },
        [this](const QString& message) {
            // The invoice, the amount, the reference and the payment id all stay, so pressing
            // again repeats the same payment under the same id. The flag must drop before
            // showPanel or the button would stay disabled.
            saving_ = false;
            showPanel();
            showMessage(this, "Erreur: " + message, MessageKind::failure);
        });
}

}  // namespace tavrin::tresorerie
