/*
 * Builds the modal form that takes one deposit on a sale and turns it into payment rows. The
 * constructor works out through paiementsAcquis() what is already settled or covered by payers,
 * and fills the widgets from that. User input changes mode_ or error_, and refresh() copies this
 * state to the chips, the reference box and the error line. valider() checks the input and stores
 * result_ before closing, so that the finished handler set in show() can pass it to the caller.
 */
#include "features/ventes/widgets/acompte_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/amount_validator.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/number_format.h"
#include "core/widgets/number_field.h"

namespace tavrin::ventes {

namespace c = counter_colors;

namespace {

// The row and its amount label carry object names, so that a figure can be found by name. The row
// has no parent until the caller adds it to a layout.
QWidget* acompteInfoRow(const QString& label, double montant, QRgb color, const char* name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(counterLabel(label, 13, c::muted), 1);
    auto* v = counterLabel(cashMoney(montant), 14, color, true);
    v->setObjectName("value");
    h->addWidget(v);
    return w;
}

}  // namespace

AcompteDialog::AcompteDialog(std::vector<parametres::ModePaiementConfig> modes, std::vector<Paiement> payerRows,
                             Vente vente, QWidget* parent)
    : QDialog(parent), vente_(std::move(vente)), acquis_(paiementsAcquis(vente_, payerRows)) {
    setObjectName("acompteDialog");
    setWindowTitle("Enregistrer un acompte");
    setModal(true);
    setMaximumWidth(520);
    setMinimumWidth(460);
    setStyleSheet(QStringLiteral("QDialog#acompteDialog { background: white; }"));
    // Inactive modes and credit are left out here; selectMode() searches only this filtered list,
    // so neither can be chosen later.
    for (const auto& m : modes)
        if (m.actif && m.type != TypePaiement::credit) modesDisponibles_.push_back(m);
    // The first mode left is preselected. With none left, mode_ stays empty and valider() refuses
    // with its first message.
    if (!modesDisponibles_.empty()) mode_ = modesDisponibles_.front();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    col->addWidget(counterLabel("Enregistrer un acompte", 20, c::ink, true));
    auto* sub = counterLabel("Vente " + QString::fromStdString(vente_.reference) + " • Client " +
                                 QString::fromStdString(vente_.clientNom.value_or("")),
                             12, c::muted);
    sub->setObjectName("subtitle");
    col->addWidget(sub);

    auto* summary = new QFrame;
    summary->setObjectName("summary");
    summary->setStyleSheet(QStringLiteral("QFrame#summary { background: %1; border-radius: 10px; }").arg(cssColor(c::panel)));
    auto* sumCol = new QVBoxLayout(summary);
    sumCol->setContentsMargins(14, 8, 14, 8);
    sumCol->addWidget(acompteInfoRow("Total vente", vente_.sousTotal() - vente_.remiseMontant(), c::ink, "totalVente"));
    // The 0.01 threshold hides the row for a zero amount and for the tiny remainder that
    // floating-point sums can leave, such as 0.004.
    if (acquis_.montantEnregistre > 0.01)
        sumCol->addWidget(acompteInfoRow("Déjà réglé", acquis_.montantEnregistre, c::ink, "dejaRegle"));
    if (acquis_.montantTiers > 0.01)
        sumCol->addWidget(acompteInfoRow("Prise en charge tiers", acquis_.montantTiers, c::blue, "priseEnCharge"));
    sumCol->addWidget(acompteInfoRow("Maximum acompte client", montantMaxClient(), c::green, "maximum"));
    col->addWidget(summary);

    col->addWidget(counterLabel("Montant de l'acompte", 13, c::ink, true));
    auto* amountRow = new QHBoxLayout;
    montantField_ = new NumberField(NumberField::money());
    montantField_->setText(wholeAmountText(montantMaxClient()));
    montantField_->setObjectName("montantField");
    montantField_->setPlaceholderText("0");
    montantField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    montantField_->setFont(AppTheme::textFont(18, QFont::Bold));
    // An edit clears the message of the last failed attempt. error_ is empty while the form is
    // being built, so refresh() is not reached from here before its widgets exist.
    connect(montantField_, &QLineEdit::textChanged, this, [this] {
        if (error_) {
            error_.reset();
            refresh();
        }
    });
    amountRow->addWidget(montantField_, 1);
    amountRow->addWidget(counterLabel(QString::fromStdString(AppConstants::currencySymbol), 14, c::muted, true));
    col->addLayout(amountRow);

    col->addWidget(counterLabel("Mode de paiement", 13, c::ink, true));
    // Three chips a row, so that long mode names are read in full.
    auto* chipsRow = new QGridLayout;
    chipsRow->setSpacing(6);
    for (const auto& m : modesDisponibles_) {
        auto* chip = new QPushButton(QString::fromStdString(m.nom));
        chip->setObjectName(QStringLiteral("chip_%1").arg(QString::fromStdString(m.id)));
        chip->setProperty("modeId", QString::fromStdString(m.id));
        chip->setCheckable(true);
        // Keeps Enter for the default button, valider, even when a chip has the focus.
        chip->setAutoDefault(false);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setStyleSheet(QStringLiteral(
                                "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 14px; padding: 5px 12px; }"
                                "QPushButton:checked { background: %3; color: white; border-color: %3; }"
                                "QPushButton:focus { border: 2px solid %3; }")
                                .arg(cssColor(c::ink), cssColor(c::border), cssColor(c::blue)));
        const std::string id = m.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { selectMode(id); });
        // The count before adding gives the cell: the fifth chip has n = 4, so row 1, column 1.
        const int n = int(chips_.size());
        chipsRow->addWidget(chip, n / 3, n % 3);
        chips_.push_back(chip);
    }
    col->addLayout(chipsRow);

    refBox_ = new QWidget;
    auto* refCol = new QVBoxLayout(refBox_);
    refCol->setContentsMargins(0, 0, 0, 0);
    refCol->addWidget(counterLabel("Référence", 13, c::ink, true));
    refField_ = new QLineEdit;
    refField_->setObjectName("refField");
    refField_->setPlaceholderText("Référence du règlement");
    refCol->addWidget(refField_);
    col->addWidget(refBox_);

    errorLabel_ = counterLabel({}, 12, c::red, true);
    errorLabel_->setObjectName("errorText");
    errorLabel_->setWordWrap(true);
    col->addWidget(errorLabel_);

    auto* actions = new QHBoxLayout;
    auto* annuler = new QPushButton("Annuler");
    annuler->setObjectName("annulerButton");
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    auto* valider = new QPushButton("Valider l'acompte");
    valider->setObjectName("validerButton");
    valider->setDefault(true);
    valider->setMinimumHeight(40);
    valider->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; font-weight: bold; padding: 0 16px; }")
                               .arg(cssColor(c::green)));
    connect(valider, &QPushButton::clicked, this, &AcompteDialog::valider);
    actions->addStretch(1);
    actions->addWidget(annuler);
    actions->addWidget(valider);
    col->addLayout(actions);

    montantField_->setFocus();
    // Selected in full so that the first digit typed replaces the proposed amount.
    montantField_->selectAll();
    refresh();
}

// The dialog lives on the heap and deletes itself on close, so the returned pointer must not be
// used after that. open() returns at once; done runs later, on finished, which covers both
// acceptance and rejection. After a rejection result_ is still empty and done gets nullopt.
AcompteDialog* AcompteDialog::show(QWidget* parent, std::vector<parametres::ModePaiementConfig> modes,
                                   std::vector<Paiement> payerRows, const Vente& vente,
                                   std::function<void(std::optional<AcompteResult>)> done) {
    auto* d = new AcompteDialog(std::move(modes), std::move(payerRows), vente, parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDialog::finished, d, [d, done = std::move(done)](int) {
        if (done) done(d->result_);
    });
    d->open();
    return d;
}

// Total less discount, payer shares and recorded payments: 1000 - 100 - 300 - 200 leaves 400. The
// floor at 0 covers a sale already paid beyond its total.
double AcompteDialog::montantMaxClient() const {
    return std::max(0.0, vente_.sousTotal() - vente_.remiseMontant() - acquis_.montantTiers - acquis_.montantEnregistre);
}

double AcompteDialog::montantSaisi() const { return montantField_->valueOr(0); }

bool AcompteDialog::needsReference(const std::optional<parametres::ModePaiementConfig>& m) {
    return m && (m->type == TypePaiement::cb || m->type == TypePaiement::cheque || m->type == TypePaiement::virement);
}

// An unknown id leaves the current mode as it is, though the message is still cleared.
void AcompteDialog::selectMode(const std::string& modeId) {
    for (const auto& m : modesDisponibles_)
        if (m.id == modeId) mode_ = m;
    error_.reset();
    refresh();
}

// Only the first failed check is reported, so their order matters: the field's own error comes
// before the range tests on montant.
void AcompteDialog::valider() {
    const double montant = montantSaisi();
    if (!mode_) {
        error_ = "Sélectionnez un mode de paiement.";
    } else if (!montantField_->error().isEmpty()) {
        error_ = montantField_->error();
    } else if (montant <= 0) {
        error_ = "Le montant de l'acompte doit être supérieur à 0.";
    } else if (montant > montantMaxClient() + 0.01) {
        // The 0.01 margin lets rounding pass: with a maximum of 100, 100.005 is accepted and
        // 100.02 refused.
        error_ = "L'acompte ne peut pas dépasser " + cashMoney(montantMaxClient()) + ".";
    } else {
        // A blank reference does not block the deposit; it stays nullopt. Text left in the hidden
        // box after switching to another mode is ignored too.
        std::optional<std::string> reference;
        if (needsReference(mode_)) {
            const QString r = refField_->text().trimmed();
            if (!r.isEmpty()) reference = r.toStdString();
        }
        std::vector<Paiement> out{Paiement{.id = provisionalPaiementId(), .type = mode_->type, .nomMode = mode_->nom,
                                           .montant = montant, .reference = reference, .date = DateTime::now()}};
        for (const auto& p : acquis_.tiersNouveaux) out.push_back(p);
        // Must be set before accept(), which emits finished and so triggers the handler that reads
        // result_.
        result_ = AcompteResult{.paiements = std::move(out), .confirme = true};
        accept();
        return;
    }
    refresh();
}

void AcompteDialog::refresh() {
    // The chips are in no button group: a click on the checked chip unchecks it, and this line
    // checks it again from mode_. setChecked() does not emit clicked, so selectMode() is not
    // called back.
    for (auto* chip : chips_) chip->setChecked(mode_ && chip->property("modeId").toString().toStdString() == mode_->id);
    refBox_->setVisible(needsReference(mode_));
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(errorText());
}

}  // namespace tavrin::ventes
