/*
 * Builds the modal in which a sale is settled and hands back the payments chosen. The constructor
 * works out what is already paid (acquis_) and lays out the widgets; from then on paiements_, the
 * two input fields and cashError_ hold the state, and refresh() derives the changing texts,
 * colours and visibilities from them. Code that changes paiements_ must call rebuildRows() and
 * then refresh(), as selectMode() and supprimerPaiement() do. valider() checks the state, fills
 * result_ and accepts; show() passes result_ to the caller when the dialog finishes.
 */
#include "features/ventes/widgets/paiement_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/widgets/amount_validator.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::ventes {

namespace c = counter_colors;

namespace {

QLabel* paiementSectionTitle(const QString& text) { return counterLabel(text, 11, c::muted, true); }

struct PaiementRefLook {
    QString title, hint;
};
// refresh() asks for this only when hasRef() holds, so the three named types are the ones it
// passes. A type added to hasRef() needs its own case here, or its panel shows the plain
// "Référence".
PaiementRefLook paiementRefLook(TypePaiement t) {
    switch (t) {
        case TypePaiement::virement: return {"Référence du virement", "N° ordre de virement…"};
        case TypePaiement::cb: return {"Référence de la transaction", "N° autorisation / ticket…"};
        case TypePaiement::cheque: return {"Numéro du chèque", "N° chèque / banque…"};
        default: return {"Référence", "Référence…"};
    }
}

}  // namespace

// acquis_ is computed from the member vente_, because the parameter has been moved from by then.
// Members are initialised in the order the class declares them, so vente_ must stay declared
// before acquis_. Without a value in avoirClient the client's balance is not checked; see
// manque().
PaiementDialog::PaiementDialog(std::vector<parametres::ModePaiementConfig> modes, std::vector<Paiement> payerRows,
                               Vente vente, QWidget* parent, std::optional<double> avoirClient)
    : QDialog(parent), modes_(std::move(modes)), vente_(std::move(vente)), avoirClient_(avoirClient),
      acquis_(paiementsAcquis(vente_, payerRows)) {
    setObjectName("paiementDialog");
    setWindowTitle("Encaissement");
    setModal(true);
    // Fixed before the tiles are laid out, because the grid below reads width() to decide how many
    // fit on a line.
    setFixedWidth(620);
    setStyleSheet(QStringLiteral("QDialog#paiementDialog { background: white; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(14);

    // Header
    auto* header = new QHBoxLayout;
    header->addWidget(counterLabel(iconHtml("receipt_long", 28), 28, c::blue));
    auto* titles = new QVBoxLayout;
    titles->addWidget(counterLabel("Encaissement", 20, c::ink, true));
    titles->addWidget(counterLabel("Choisissez un mode de règlement", 13, c::muted));
    header->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName("closeButton");
    close->setText("✕");
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // Only this middle part scrolls; the header, the status line and the buttons sit directly in
    // outer and stay in view. Both pointers are kept because refresh() measures the body to size
    // the scroll area.
    auto* scroll = scroll_ = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = body_ = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Amount block
    auto* amount = new QFrame;
    amount->setObjectName("amountBlock");
    amount->setStyleSheet(QStringLiteral("QFrame#amountBlock { background: %1; border-radius: 12px; }").arg(cssColor(c::panel)));
    auto* amountRow = new QHBoxLayout(amount);
    amountRow->setContentsMargins(18, 14, 18, 14);
    auto* amountCol = new QVBoxLayout;
    // Left empty, like the other labels whose text depends on the state: the refresh() that ends
    // the constructor fills them.
    caption_ = counterLabel({}, 11, c::muted, true);
    caption_->setObjectName("caption");
    montantDuLabel_ = counterLabel({}, 30, c::ink, true);
    montantDuLabel_->setObjectName("montantDu");
    tiersLine_ = counterLabel({}, 12, c::blue);
    tiersLine_->setObjectName("tiersLine");
    amountCol->addWidget(caption_);
    amountCol->addWidget(montantDuLabel_);
    amountCol->addWidget(tiersLine_);
    amountRow->addLayout(amountCol, 1);
    auto* countCol = new QVBoxLayout;
    // Counts the lines of the sale, not the quantities: a single line of 5 pieces shows 1.
    auto* count = counterLabel(QString::number(vente_.lignes.size()), 22, c::ink, true);
    count->setObjectName("lineCount");
    count->setAlignment(Qt::AlignRight);
    auto* countWord = counterLabel("article(s)", 12, c::muted);
    countWord->setAlignment(Qt::AlignRight);
    countCol->addWidget(count);
    countCol->addWidget(countWord);
    amountRow->addLayout(countCol);
    col->addWidget(amount);

    // Modes
    col->addWidget(paiementSectionTitle("MODE DE PAIEMENT"));
    std::vector<QPushButton*> tiles;
    for (int i = 0; i < static_cast<int>(modes_.size()); ++i) {
        const auto& m = modes_[i];
        if (!m.actif) continue;
        auto* b = new QPushButton(QString::fromStdString(m.nom));
        b->setIcon(AppTheme::icon(typePaiementIcon(m.type), QColor::fromRgba(c::ink), 20));
        b->setToolTip(QString::fromStdString(m.nom));
        b->setObjectName(QStringLiteral("mode_%1").arg(QString::fromStdString(m.id)));
        // i is the place in modes_, not among the tiles, since inactive modes are skipped. With
        // modes 0 and 2 active and 1 not, the second tile carries 2. refresh() and selectMode()
        // index modes_ with it, so modes_ must not be reordered once the tiles exist.
        b->setProperty("modeIndex", i);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setMinimumHeight(56);
        // With Ignored, the size hint does not weigh on the columns, which share the line by equal
        // stretch. The hint is still read below to find the widest caption.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral(
                             "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 10px; padding: 4px 6px; font-size: 13px; }"
                             "QPushButton:checked { background: %3; color: white; border-color: %3; }"
                             "QPushButton:focus { border: 2px solid %3; }")
                             .arg(cssColor(c::ink), cssColor(c::border), cssColor(c::blue)));
        connect(b, &QPushButton::clicked, this, [this, i] { selectMode(i); });
        tiles.push_back(b);
        modeButtons_.push_back(b);
    }
    // As many tiles a line as the widest caption allows, so that no mode's
    // name is cut ("Carte bancaire" beside four others does not fit).
    constexpr int kModesGap = 8;
    int widest = 0;
    for (auto* b : tiles) {
        // Polishing applies the style sheet now; the hint of a tile not yet shown could otherwise
        // miss its font and padding.
        b->ensurePolished();
        widest = std::max(widest, b->sizeHint().width());
    }
    // 620 less 24 on each side leaves 572.
    const int room = width() - outer->contentsMargins().left() - outer->contentsMargins().right();
    // n tiles need n widths but only n - 1 gaps, so one gap is added to the room before dividing.
    // A widest tile of 150 gives 580 / 158 = 3. One of 600 gives 0, raised to 1 so that the next
    // line never divides by zero. With no active mode the upper bound is 1 too.
    const int fitting = std::clamp((room + kModesGap) / std::max(1, widest + kModesGap), 1, std::max(1, static_cast<int>(tiles.size())));
    // Lines as even as they can be: five modes go three and two, not four and one.
    const int tileCount = std::max(1, static_cast<int>(tiles.size()));
    // Both divisions round up. Five tiles with four fitting: (5 + 3) / 4 = 2 lines, then (5 + 1) /
    // 2 = 3 a line, hence three and two.
    const int lines = (tileCount + fitting - 1) / fitting;
    const int perLine = (tileCount + lines - 1) / lines;
    auto* modesGrid = new QGridLayout;
    modesGrid->setSpacing(kModesGap);
    for (int k = 0; k < static_cast<int>(tiles.size()); ++k) modesGrid->addWidget(tiles[k], k / perLine, k % perLine);
    for (int c = 0; c < perLine; ++c) modesGrid->setColumnStretch(c, 1);
    col->addLayout(modesGrid);

    // Payments
    reglementsSection_ = new QWidget;
    auto* regCol = new QVBoxLayout(reglementsSection_);
    regCol->setContentsMargins(0, 0, 0, 0);
    regCol->addWidget(paiementSectionTitle("RÈGLEMENTS"));
    // Attached to the section before rebuildRows() runs, so that a row gets a parent when it is
    // added. Without one, its show() would open it as a window of its own.
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    regCol->addLayout(rowsLayout_);
    col->addWidget(reglementsSection_);

    // Cash panel
    cashPanel_ = new QFrame;
    cashPanel_->setObjectName("cashPanel");
    auto* cashCol = new QVBoxLayout(cashPanel_);
    cashCol->setContentsMargins(14, 10, 14, 10);
    auto* cashRow = new QHBoxLayout;
    cashIcon_ = counterLabel(iconHtml("payments", 20), 20, c::green);
    cashRow->addWidget(cashIcon_);
    cashRow->addWidget(counterLabel("Espèces reçues", 14, c::ink, true), 1);
    cashField_ = new NumberField(NumberField::money());
    cashField_->setObjectName("cashField");
    cashField_->setAlignment(Qt::AlignRight);
    cashField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    cashField_->setFont(AppTheme::textFont(18, QFont::Bold));
    cashField_->setFixedWidth(200);
    // The error is cleared before refresh(), which reads it, so the first edit after a refused
    // press takes the message away. refresh() does not write to this field, so the signal cannot
    // loop.
    connect(cashField_, &QLineEdit::textChanged, this, [this] {
        cashError_.reset();
        refresh();
    });
    cashRow->addWidget(cashField_);
    cashCol->addLayout(cashRow);
    cashErrorLabel_ = counterLabel({}, 12, c::red, true);
    cashErrorLabel_->setObjectName("cashError");
    cashErrorLabel_->setWordWrap(true);
    cashErrorLabel_->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 6px;").arg(cssColor(c::red), cssColor(c::redTint)));
    cashCol->addWidget(cashErrorLabel_);
    renduLabel_ = counterLabel({}, 15, c::green, true);
    renduLabel_->setObjectName("rendu");
    cashCol->addWidget(renduLabel_);
    col->addWidget(cashPanel_);

    // Reference panel
    refPanel_ = new QFrame;
    refPanel_->setObjectName("refPanel");
    refPanel_->setStyleSheet(QStringLiteral("QFrame#refPanel { background: %1; border-radius: 10px; }").arg(cssColor(c::panel)));
    auto* refCol = new QVBoxLayout(refPanel_);
    refCol->setContentsMargins(14, 10, 14, 10);
    auto* refHead = new QHBoxLayout;
    refTitle_ = counterLabel({}, 12, c::ink, true);
    refTitle_->setObjectName("refTitle");
    refHead->addWidget(refTitle_, 1);
    refHead->addWidget(counterLabel("Optionnel", 10, c::muted));
    refCol->addLayout(refHead);
    // What is typed here stays in the field until valider() copies it into the last payment.
    refField_ = new QLineEdit;
    refField_->setObjectName("refField");
    refField_->setClearButtonEnabled(true);
    refField_->setInputMethodHints(Qt::ImhPreferUppercase);
    refCol->addWidget(refField_);
    col->addWidget(refPanel_);
    col->addStretch(1);

    // Status and actions
    auto* status = new QHBoxLayout;
    statusLabel_ = counterLabel({}, 14, c::red, true);
    statusLabel_->setObjectName("statusText");
    statusAmount_ = counterLabel({}, 16, c::red, true);
    statusAmount_->setObjectName("statusAmount");
    status->addWidget(statusLabel_, 1);
    status->addWidget(statusAmount_);
    outer->addLayout(status);

    auto* actions = new QHBoxLayout;
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    // In a dialog a push button that has the focus takes Enter by default. Turning that off leaves
    // Enter to the main button even when "Annuler" is focused.
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    validerButton_ = new QPushButton;
    validerButton_->setObjectName("validerButton");
    validerButton_->setDefault(true);
    validerButton_->setMinimumHeight(44);
    connect(validerButton_, &QPushButton::clicked, this, &PaiementDialog::valider);
    actions->addWidget(annuler, 1);
    actions->addWidget(validerButton_, 2);
    outer->addLayout(actions);

    // These come last because they touch widgets created all through the constructor. The rows go
    // first, since refresh() measures the body with them in it.
    rebuildRows();
    refresh();
}

// Returns at once, as open() does not wait; the outcome reaches the caller through done. The
// dialog deletes itself after closing, so the returned pointer must not be used past that point.
// The sale is copied: later changes to the caller's own do not reach the dialog.
PaiementDialog* PaiementDialog::show(QWidget* parent, std::vector<parametres::ModePaiementConfig> modes,
                                     std::vector<Paiement> payerRows, const Vente& vente,
                                     std::function<void(std::optional<PaiementResult>)> done,
                                     std::optional<double> avoirClient) {
    auto* d = new PaiementDialog(std::move(modes), std::move(payerRows), vente, parent, avoirClient);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // finished follows accept() and reject() alike, so done runs whichever way the dialog closes.
    // Only valider() fills result_; "Annuler" and the cross leave it as it was when the dialog was
    // built.
    connect(d, &QDialog::finished, d, [d, done = std::move(done)](int) {
        if (done) done(d->result_);
    });
    d->open();
    return d;
}

// What the client owes before the payments made here, which are not deducted. A subtotal of 12 000
// with 2 000 of discount, 6 000 from third payers and 1 000 already recorded leaves 3 000. The
// floor at 0 means a sale paid beyond its total asks for nothing.
double PaiementDialog::montantDu() const {
    return arrondiMontant(
        std::max(0.0, vente_.sousTotal() - vente_.remiseMontant() - acquis_.montantTiers - acquis_.montantEnregistre));
}

double PaiementDialog::totalPaye() const {
    double s = 0;
    for (const auto& p : paiements_) s += p.montant;
    return s;
}

// With 10 000 due and 4 000 in paiements_, 6 000 remains; paying more than is due gives 0, not a
// negative rest. std::clamp needs a lower bound no higher than the upper one, which is why the
// floor in montantDu() matters here.
double PaiementDialog::resteAPayer() const { return std::clamp(montantDu() - totalPaye(), 0.0, montantDu()); }

// The cash counted as the drawer holds it: the change is then the whole
// difference the ticket prints.
double PaiementDialog::montantRemis() const { return arrondiMontant(cashField_->valueOr(0)); }

// Measured against the whole montantDu(): 5 000 received for 3 000 due gives 2 000. It is 0 when
// the cash is short, and also when the last payment is not cash, whatever the hidden field still
// holds.
double PaiementDialog::renduMonnaie() const {
    return hasEspeces() ? std::max(0.0, montantRemis() - montantDu()) : 0.0;
}

// Only the last payment counts, here and in hasRef(): the dialog has one cash field and one
// reference field, and they belong to the payment at the end of the list. After a removal they
// answer for the new last one.
bool PaiementDialog::hasEspeces() const { return !paiements_.empty() && paiements_.back().type == TypePaiement::especes; }

bool PaiementDialog::hasRef() const {
    if (paiements_.empty()) return false;
    const auto t = paiements_.back().type;
    return t == TypePaiement::virement || t == TypePaiement::cb || t == TypePaiement::cheque;
}

// Gives the reason the sale cannot be recorded as it stands, with the sum that is short. Cash is
// looked at first, so its message wins when both cases apply; a gap under 0.01 is let through. No
// value means neither case applies, not that the payments cover the amount due: that is
// paiementComplet()'s part.
std::optional<PaiementDialog::Manque> PaiementDialog::manque() const {
    if (hasEspeces() && montantRemis() < montantDu() - 0.01)
        return Manque{"Espèces reçues insuffisantes, il manque", montantDu() - montantRemis()};
    // The avoir payments are added up and held against the client's balance: 5 000 by avoir on a
    // balance of 3 000 is short by 2 000. A negative balance counts as 0.
    if (avoirClient_) {
        double avoirs = 0;
        for (const auto& p : paiements_)
            if (p.type == TypePaiement::avoir) avoirs += p.montant;
        const double disponible = std::max(0.0, *avoirClient_);
        if (avoirs > disponible + 0.01)
            return Manque{"L'avoir du client ne couvre que " + cashMoney(disponible) + ", il manque",
                          avoirs - disponible};
    }
    return std::nullopt;
}

void PaiementDialog::selectMode(int index) {
    if (index < 0 || index >= static_cast<int>(modes_.size())) return;
    const auto& mode = modes_[index];
    // Credit and "Avoir" both draw on a client's account: the server
    // refuses either without a client, so the dialog says it first.
    if ((mode.type == TypePaiement::credit || mode.type == TypePaiement::avoir) &&
        (!vente_.clientId || vente_.clientId->empty())) {
        const QString nom = mode.type == TypePaiement::credit ? QStringLiteral("Crédit") : QStringLiteral("Avoir");
        showMessage(this, QStringLiteral("Sélectionnez un client pour utiliser le mode ") + nom, MessageKind::warning,
                    std::chrono::seconds(4));
        return;
    }
    // The new payment takes the whole remainder. Once the payments are complete, another tile
    // replaces them instead of adding a row of 0: with 10 000 due and covered by cheque, pressing
    // cash drops the cheque and puts 10 000 in cash.
    double montant = resteAPayer();
    if (paiementComplet()) {
        paiements_.clear();
        montant = montantDu();
    }
    paiements_.push_back(Paiement{.id = provisionalPaiementId(), .type = mode.type, .nomMode = mode.nom,
                                  .montant = montant, .reference = std::nullopt, .date = DateTime::now()});
    // A reference typed for the previous mode must not end up on this payment when valider() reads
    // the field.
    refField_->clear();
    rebuildRows();
    if (mode.type == TypePaiement::especes) {
        // setText() reaches refresh() through textChanged only if the text differs, hence the
        // explicit call. That call must also precede setFocus(), because it is what makes the cash
        // panel visible. With the text selected, the first digit typed replaces the proposed
        // amount.
        cashField_->setText(wholeAmountText(montantDu()));
        refresh();
        cashField_->setFocus();
        cashField_->selectAll();
    } else {
        refresh();
        if (hasRef()) refField_->setFocus();
    }
}

// Rows must be rebuilt after the erase because their buttons hold positions: once payment 0 is
// gone, the former 1 answers to 0. An index out of range is ignored.
void PaiementDialog::supprimerPaiement(int index) {
    if (index < 0 || index >= static_cast<int>(paiements_.size())) return;
    paiements_.erase(paiements_.begin() + index);
    rebuildRows();
    refresh();
}

// A check that fails returns with the dialog open and paiements_ untouched. The cash received is
// recorded only when it exceeds its payment by more than 0.005: 5 000 given for 3 000 is kept,
// while exact cash leaves montantRemis unset. Payments the sale already held (acquis_.enregistres)
// are not handed back, only the new ones.
void PaiementDialog::valider() {
    // The field's own reason comes before the amount check: a text it cannot read would otherwise
    // be reported as an insufficient sum.
    if (hasEspeces() && !cashField_->error().isEmpty()) {
        cashError_ = cashField_->error();
        refresh();
        return;
    }
    if (hasEspeces() && montantRemis() < montantDu() - 0.01) {
        cashError_ = "Le montant reçu (" + cashMoney(montantRemis()) + ") est insuffisant. Il doit être ≥ " +
                     cashMoney(montantDu()) + ".";
        refresh();
        return;
    }
    if (!paiementValide()) return;
    std::vector<Paiement> out = paiements_;
    // Surrounding spaces are dropped, and a reference made of spaces alone leaves the payment
    // without one.
    const QString ref = refField_->text().trimmed();
    if (!out.empty() && hasRef() && !ref.isEmpty()) out.back().reference = ref.toStdString();
    // The cash handed over goes with its payment, for the ticket's change.
    if (hasEspeces() && montantRemis() > out.back().montant + 0.005) out.back().montantRemis = montantRemis();
    // Appended after the steps above, which write to out.back(): that must still be the client's
    // last payment, not a third payer's share.
    for (const auto& p : acquis_.tiersNouveaux) out.push_back(p);
    result_ = PaiementResult{.paiements = std::move(out), .confirme = true};
    accept();
}

// Builds the list anew each time, so the positions held by the rows match paiements_. Locked rows
// come first, those already recorded and then the new third-payer shares, followed by the
// removable ones. Whether the section shows at all is left to refresh().
void PaiementDialog::rebuildRows() {
    while (auto* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto addRow = [this](const char* icon, const QString& title, const QString& sub, double montant,
                         QWidget* trailing) {
        auto* row = new QFrame;
        row->setProperty("reglementRow", true);
        row->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 8px; }").arg(cssColor(c::panel)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 8, 6);
        h->addWidget(counterLabel(iconHtml(icon, 20), 18, c::blue));
        auto* v = new QVBoxLayout;
        v->setSpacing(0);
        v->addWidget(counterLabel(title, 13, c::ink, true));
        v->addWidget(counterLabel(sub, 11, c::muted));
        h->addLayout(v, 1);
        h->addWidget(counterLabel(cashMoney(montant), 14, c::ink, true));
        h->addWidget(trailing);
        rowsLayout_->addWidget(row);
        // Layouts leave hidden widgets out of their size, and refresh() measures the body right
        // after, so a row added to an open dialog has to be visible by then.
        row->show();
        return row;
    };
    // Payer rows and what the sale already holds: counted as paid, locked.
    for (const auto& p : acquis_.enregistres) {
        const bool tiers = isTiersPayantRow(p);
        auto* row = addRow(tiers ? "shield" : typePaiementIcon(p.type),
                           QString::fromStdString(tiers ? std::string(kTiersPayantNom) : p.displayNom()),
                           tiers ? "Prise en charge tiers" : "Déjà réglé", p.montant, counterLabel(iconHtml("lock", 16), 14, c::muted));
        row->setObjectName(tiers ? "tiersRow" : "acquisRow");
    }
    for (const auto& p : acquis_.tiersNouveaux) {
        // A payer whose name is missing or empty falls back on the general one.
        const QString nom = p.nomMode && !p.nomMode->empty() ? QString::fromStdString(*p.nomMode) : kTiersPayantNom;
        addRow("shield", nom, "Prise en charge tiers", p.montant, counterLabel(iconHtml("lock", 16), 14, c::muted))
            ->setObjectName("tiersRow");
    }
    for (int i = 0; i < static_cast<int>(paiements_.size()); ++i) {
        const auto& p = paiements_[i];
        auto* del = new QToolButton;
        del->setObjectName(QStringLiteral("supprimer_%1").arg(i));
        del->setIcon(AppTheme::icon("delete_outline", QColor::fromRgba(c::red), 18));
        del->setAutoRaise(true);
        connect(del, &QToolButton::clicked, this, [this, i] { supprimerPaiement(i); });
        // Numbered from 1 for the reader while i starts at 0: the row reading "Règlement #1" has
        // the button supprimer_0.
        const QString sub = p.reference && !p.reference->empty() ? "Réf : " + QString::fromStdString(*p.reference)
                                                                 : QStringLiteral("Règlement #%1").arg(i + 1);
        addRow(typePaiementIcon(p.type), QString::fromStdString(p.displayNom()), sub, p.montant, del)
            ->setObjectName(QStringLiteral("clientRow_%1").arg(i));
    }
}

// Reads the state and writes only to widgets, so it can run as often as needed once the
// constructor has built them, including on each change of the cash text. It touches neither the
// payment rows nor what was typed in the fields.
void PaiementDialog::refresh() {
    const bool tiers = acquis_.montantTiers > 0;
    caption_->setText(tiers ? "PART CLIENT À RÉGLER" : "TOTAL À RÉGLER");
    montantDuLabel_->setText(cashMoney(montantDu()));
    tiersLine_->setVisible(tiers);
    if (tiers)
        tiersLine_->setText(iconHtml("shield", 14) + " Tiers payant : " + cashMoney(acquis_.montantTiers) +
                            "  •  Total : " + cashMoney(vente_.sousTotal() - vente_.remiseMontant()));

    // With no payment there is no active name, so no tile matches and they are all released.
    const std::optional<std::string> active =
        paiements_.empty() ? std::nullopt : paiements_.back().nomMode;
    for (auto* b : modeButtons_) {
        // not typed: a button's own mode
        const auto& m = modes_[b->property("modeIndex").toInt()];
        const bool on = active && *active == m.nom;
        // A checkable tile flips itself when clicked, so its state is set again here from the last
        // payment: pressing the active tile a second time leaves it checked.
        b->setChecked(on);
        b->setIcon(AppTheme::icon(typePaiementIcon(m.type), on ? QColor(Qt::white) : QColor::fromRgba(c::ink), 20));
    }
    reglementsSection_->setVisible(!paiements_.empty() || !acquis_.enregistres.empty() ||
                                   !acquis_.tiersNouveaux.empty());

    cashPanel_->setVisible(hasEspeces());
    const bool err = cashError_.has_value();
    cashIcon_->setText(iconHtml(err ? "warning" : "payments", 20));
    cashPanel_->setStyleSheet(QStringLiteral("QFrame#cashPanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                  .arg(cssColor(c::greenTint), cssColor(err ? c::red : c::border)));
    cashErrorLabel_->setVisible(err);
    cashErrorLabel_->setText(err ? *cashError_ : QString());
    const double rendu = renduMonnaie();
    renduLabel_->setVisible(rendu > 0.01);
    renduLabel_->setText("Monnaie à rendre   " + cashMoney(rendu));

    refPanel_->setVisible(hasRef());
    if (hasRef()) {
        const auto look = paiementRefLook(paiements_.back().type);
        refTitle_->setText(look.title.toUpper());
        refField_->setPlaceholderText(look.hint);
    }

    // "validé" only for a payment the sale can be recorded with; otherwise
    // the line says what is missing.
    const auto manquant = manque();
    // Amounts that add up are not enough. With 3 000 due in cash and 2 000 received, the payment
    // row covers the 3 000 but manque() reports 1 000, so the sale stays locked and the line shows
    // that 1 000.
    const bool complet = paiementComplet() && !manquant;
    const QRgb statusColor = complet ? c::green : c::red;
    if (complet) {
        statusLabel_->setText("✔ Paiement validé ✓");
        statusAmount_->setText(cashMoney(totalPaye()));
    } else if (manquant && paiementComplet()) {
        statusLabel_->setText(iconHtml("warning", 16) + " " + manquant->texte);
        statusAmount_->setText(cashMoney(manquant->montant));
    } else {
        statusLabel_->setText(iconHtml("hourglass_empty", 16) + " Reste à payer");
        statusAmount_->setText(cashMoney(resteAPayer()));
    }
    statusLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(statusColor)));
    statusAmount_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(statusColor)));

    // The middle takes what its content needs, up to 88 % of the screen for the whole dialog.
    const QScreen* screen = this->screen();
    // Measuring has to follow the texts and visibilities set above, since they change the body's
    // height. With 1080 available the limit is 950 - 230 = 720; on a very low screen it stays at
    // 200, and a height of 800 is assumed when there is no screen. Content beyond the limit can be
    // scrolled.
    const int maxBody = std::max(200, int((screen ? screen->availableGeometry().height() : 800) * 0.88) - 230);
    body_->adjustSize();
    scroll_->setMinimumHeight(std::min(body_->sizeHint().height(), maxBody));
    adjustSize();

    // While disabled, the button does not answer Enter either, so an incomplete sale is not
    // confirmed from the keyboard. valider() still makes its own checks.
    validerButton_->setEnabled(complet);
    validerButton_->setText(complet ? "✔  Valider la vente"
                            : manquant && paiementComplet() ? "Montant insuffisant"
                                                           : "Sélectionnez un mode");
    validerButton_->setIcon(complet ? QIcon() : AppTheme::icon("lock", QColor::fromRgba(c::muted), 18));
    validerButton_->setStyleSheet(complet ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: bold; }")
                                                .arg(cssColor(c::green))
                                          : QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; }")
                                                .arg(cssColor(c::border), cssColor(c::muted)));
}

}  // namespace tavrin::ventes
