/*
 * Builds the deposit dialog for a client account, reads the typed amount, mode and note, and
 * records them as one credit movement. The constructor draws the movement's identifier once, and
 * each press of the save button reuses it, which lets the server recognise a repeated request.
 * save() checks the amount, prepares plain copies of the data and starts the storing through
 * load_; the outcome comes back as a function that touches the widgets. On success the dialog is
 * accepted with the movement as stored, while a failure leaves it open with the same identifier
 * for another try.
 */
#include "features/clients/screens/depot_solde_dialog.h"

#include "core/currency/app_constants.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/json.h"
#include "platform/text.h"
#include "core/widgets/number_field.h"

namespace tavrin::clients {

namespace {

// Selects the whole amount when the input takes the focus.
class DepotMontantEdit : public NumberField {
public:
    explicit DepotMontantEdit(QWidget* parent) : NumberField(NumberField::money(), parent) {}

protected:
    // The selection is delayed to the next pass of the event loop: a mouse click that gives the
    // focus also places the cursor afterwards, which would undo a selection made right here.
    void focusInEvent(QFocusEvent* e) override {
        NumberField::focusInEvent(e);
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    }
};

}  // namespace

// Uses the same money format as the input field, so that what the field accepts and what is read
// here agree. Zero and negative amounts give no value, as unreadable text does.
std::optional<double> DepotSoldeDialog::lireMontant(const QString& text) {
    const auto v = readTypedNumber(text.toStdString(), NumberField::money()).value;
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

// Only the plus sign is added here; a negative amount already carries its minus in the formatted
// text. Zero counts as positive and gets the plus.
QString DepotSoldeDialog::soldeTexte(double solde) {
    // The shared amount text: its thousands grouping and the currency in force.
    return (solde >= 0 ? "+" : "") + QString::fromStdString(AppConstants::formatCurrency(std::round(solde), 0));
}

DepotSoldeDialog::DepotSoldeDialog(Client client, ClientScreensServices services, QWidget* parent)
    : QDialog(parent), client_(std::move(client)), services_(services), load_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("depotSoldeDialog");
    // A throwaway movement is built just to obtain an identifier. It is drawn here and not in
    // save() because a new one at each press would make a retry look like a second deposit.
    mouvementId_ = MouvementCompteClient::nouveau({.clientId = client_.id}).id;
    setWindowTitle(QString::fromUtf8("Dépôt / Encaissement"));
    setMinimumWidth(420);
    auto* v = new QVBoxLayout(this);
    v->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* icone = new QLabel(AppTheme::iconText("savings"), this);
    icone->setFont(AppTheme::iconFont(24));
    icone->setStyleSheet(QString("color: %1;").arg(QColor::fromRgba(AppTheme::primary).name()));
    auto* titre = new QLabel(QString::fromUtf8("Dépôt / Encaissement"), this);
    titre->setFont(AppTheme::textFont(17, QFont::DemiBold));
    auto* fermer = new QPushButton(AppTheme::icon("close", QColor(0x6B, 0x6B, 0x6B), 20), "", this);
    fermer->setObjectName("fermer");
    fermer->setFlat(true);
    fermer->setProperty("variant", "text");
    // Push buttons in a dialog are auto-default, so Enter could press this one when it has the
    // focus. Turning that off here and on "Annuler" leaves Enter to "Enregistrer".
    fermer->setAutoDefault(false);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(icone);
    head->addWidget(titre, 1);
    head->addWidget(fermer);
    v->addLayout(head);

    auto* who = new QHBoxLayout;
    auto* disque = new QLabel(QString::fromStdString(client_.initiales()), this);
    disque->setObjectName("initiales");
    disque->setFixedSize(44, 44);
    disque->setAlignment(Qt::AlignCenter);
    disque->setStyleSheet("background: #006699; color: white; border-radius: 22px; font-size: 18px; font-weight: 600;");
    auto* noms = new QVBoxLayout;
    auto* nom = new QLabel(QString::fromStdString(client_.nom), this);
    nom->setObjectName("nomClient");
    nom->setFont(AppTheme::textFont(15, QFont::DemiBold));
    auto* solde = new QLabel("Solde actuel : " + soldeTexte(client_.solde), this);
    solde->setObjectName("soldeActuel");
    // A zero balance takes the success colour; the failure colour is for a balance below zero.
    solde->setStyleSheet(QString("color: %1;").arg(
        QColor::fromRgba(client_.solde >= 0 ? AppTheme::success : AppTheme::failure).name()));
    noms->addWidget(nom);
    noms->addWidget(solde);
    who->addWidget(disque);
    who->addLayout(noms, 1);
    v->addLayout(who);

    const QString inputStyle = "background: #F7F7F7; border: 1px solid #E5E5E5; border-radius: 8px; padding: 8px;";
    v->addWidget(new QLabel(QString::fromUtf8("Montant à encaisser"), this));
    auto* ligne = new QHBoxLayout;
    montant_ = new DepotMontantEdit(this);
    montant_->setObjectName("montantController");
    montant_->setStyleSheet(inputStyle);
    ligne->addWidget(montant_, 1);
    ligne->addWidget(new QLabel("FCFA", this));
    v->addLayout(ligne);
    v->addWidget(new QLabel("Mode de paiement", this));
    mode_ = new QComboBox(this);
    mode_->setObjectName("modePaiement");
    {
        // The configured modes that bring money in, cash first.
        const auto g = services_.parametresService().parametresGeneraux();
        // The modes are copied, so the reordering below does not touch the settings. Without
        // stored settings the built-in defaults are used.
        std::vector<parametres::ModePaiementConfig> modes =
            g ? g->ventes.modesPaiement : parametres::ModePaiementConfig::defaults();
        // A stable partition keeps the configured order within both groups. With mobile, cash,
        // card configured, the list becomes cash, mobile, card, and the first entry is the one
        // preselected.
        std::stable_partition(modes.begin(), modes.end(),
                              [](const auto& m) { return m.type == ventes::TypePaiement::especes; });
        // Inactive modes are skipped, and so are credit and avoir, since neither hands over money.
        // The payment type travels as the item's data and is read back in save().
        for (const auto& m : modes)
            if (m.actif && m.type != ventes::TypePaiement::credit && m.type != ventes::TypePaiement::avoir)
                mode_->addItem(QString::fromStdString(m.nom), static_cast<int>(m.type));
        // The list must not stay empty, because save() turns the current item's data into a
        // payment type.
        if (mode_->count() == 0)
            mode_->addItem(QString::fromUtf8("Espèces"), static_cast<int>(ventes::TypePaiement::especes));
    }
    v->addWidget(mode_);
    v->addWidget(new QLabel("Note (optionnel)", this));
    note_ = new QPlainTextEdit(this);
    note_->setObjectName("noteController");
    note_->setStyleSheet(inputStyle);
    // Room for two lines of text, with 24 pixels for the padding and border.
    note_->setFixedHeight(2 * note_->fontMetrics().lineSpacing() + 24);
    // Tab moves on to the next field instead of inserting a tab character in the note.
    note_->setTabChangesFocus(true);
    v->addWidget(note_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = new QPushButton("Annuler", this);
    annuler->setObjectName("annuler");
    annuler->setProperty("variant", "outlined");
    annuler->setAutoDefault(false);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    enregistrer_ = new QPushButton(AppTheme::icon("check", Qt::white, 18), "Enregistrer", this);
    enregistrer_->setObjectName("enregistrer");
    enregistrer_->setDefault(true);
    connect(enregistrer_, &QPushButton::clicked, this, &DepotSoldeDialog::save);
    actions->addWidget(annuler);
    actions->addWidget(enregistrer_);
    v->addLayout(actions);
    montant_->setFocus();
}

DepotSoldeDialog::~DepotSoldeDialog() = default;

// Keeps the flag and the button in step: the flag stops a second save() and the disabled button
// shows that one is running.
void DepotSoldeDialog::setSaving(bool saving) {
    isSaving_ = saving;
    enregistrer_->setEnabled(!saving);
    enregistrer_->setText(saving ? "..." : "Enregistrer");
}

// Validates the input, rebuilds the movement from the current fields under the fixed identifier,
// then starts the storing. It returns before the deposit is stored; the result arrives in one of
// the two functions given to load_.
void DepotSoldeDialog::save() {
    if (isSaving_) return;
    const auto montant = lireMontant(montant_->text());
    if (!montant) {
        // montant_ is declared as a QLineEdit but is created as a DepotMontantEdit, so the cast
        // holds. check() marks the field, and the text is read again to get the reason, since
        // lireMontant drops it.
        static_cast<NumberField*>(montant_)->check();
        const QString raison = QString::fromStdString(readTypedNumber(montant_->text().toStdString(), NumberField::money()).error);
        // The general text serves when the reader gives no reason, for example if a number is
        // readable but not above zero.
        MessageBar::of(this)->showMessage(raison.isEmpty() ? QStringLiteral("Montant invalide") : raison, MessageKind::failure);
        return;
    }
    // A note made of blanks counts as no note, so it does not differ from an empty one when the
    // stored movement is compared below.
    const std::string noteTexte = text::trim(note_->toPlainText().toStdString());
    const std::optional<std::string> note = noteTexte.empty() ? std::nullopt : std::optional<std::string>(noteTexte);
    // Every try carries the identifier drawn at opening, even after the
    // amount was edited: the server recognises a movement it already holds
    // and moves the balance once.
    const auto& user = services_.userService().currentUser();
    // Copied before mouvement_ is overwritten, because the time stamps of the previous try are
    // taken from it.
    const std::optional<MouvementCompteClient> precedent = mouvement_;
    mouvement_ = MouvementCompteClient::nouveau({.clientId = client_.id,
                                                 .type = TypeMouvementCompte::credit,
                                                 .montant = *montant,
                                                 .origine = OrigineM::depot,
                                                 .note = note,
                                                 .createdBy = user ? std::optional(user->id) : std::nullopt,
                                                 .createdByName = user ? std::optional(user->fullName()) : std::nullopt});
    mouvement_->id = mouvementId_;
    // Its stamps too: a press again sends what the first press sent.
    if (precedent && precedent->id == mouvementId_) {
        mouvement_->createdAt = precedent->createdAt;
        mouvement_->updatedAt = precedent->updatedAt;
    }
    setSaving(true);
    // The storing works on this pointer and on copies, not on the dialog's fields, so it does not
    // depend on what happens to the widgets meanwhile.
    IsarDatabaseService* db = &services_.db();
    const MouvementCompteClient m = *mouvement_;
    const tresorerie::DepotCompteClient depot{
        .mouvement = m,
        // not typed: a list item's own mode
        .mode = static_cast<ventes::TypePaiement>(mode_->currentData().toInt()),
        .nomMode = mode_->currentText().toStdString(),
        .caissierId = user ? std::optional(user->id) : std::nullopt};
    // The dialog can be destroyed before the answer arrives; the pointer then reads null and both
    // result functions do nothing.
    QPointer<DepotSoldeDialog> self(this);
    load_->start(
        [db, m, depot, self]() -> std::function<void()> {
            MouvementCompteClient stored;
            try {
                stored = tresorerie::enregistrerDepotCompteClient(*db, depot);
            } catch (const LanOperationAppliedOtherwise& e) {
                // An earlier try had landed with other values: it stands,
                // told below with what it stored.
                const Json* premier = e.firstResult().is_object() ? json::find(e.firstResult(), "mouvement") : nullptr;
                // Without the first movement there is nothing to show as stored, so the exception
                // goes on and is reported as a failure.
                if (!premier) throw;
                stored = MouvementCompteClient::fromJson(*premier);
            }
            return [self, stored, m] {
                if (!self) return;
                // From here mouvement() returns what the server holds, which may differ from what
                // was just typed.
                self->mouvement_ = stored;
                self->setSaving(false);
                // Example: a press with 5000 is stored but its answer is lost, the amount is
                // changed to 6000 and pressed again. The stored 5000 differs from 6000, so the
                // user is told that 5000 stands. The tolerance ignores floating-point noise.
                if (std::abs(stored.montant - m.montant) > 1e-9 || stored.note != m.note) {
                    // An earlier try had landed: what it stored stands, nothing more was added.
                    self->dejaEnregistre_ =
                        QString::fromUtf8("Ce dépôt était déjà enregistré : ") +
                        QString::fromStdString(AppConstants::formatCurrency(stored.montant, 0)) +
                        (stored.note ? QString::fromUtf8(" (") + QString::fromStdString(*stored.note) + ")" : QString()) +
                        QString::fromUtf8(". Aucun second dépôt n'a été enregistré.");
                    // This dialog closes on the next step, so the warning goes to the message bar
                    // of the widget beneath it.
                    if (QWidget* dessous = self->parentWidget())
                        MessageBar::of(dessous)->showMessage(self->dejaEnregistre_, MessageKind::warning);
                }
                self->accept();
            };
        },
        [self](const QString& message) {
            if (!self) return;
            // The identifier and mouvement_ are left as they are, so the next press repeats the
            // same movement with its first time stamps.
            self->setSaving(false);
            MessageBar::of(self)->showMessage("Erreur: " + message, MessageKind::failure);
        });
}

}  // namespace tavrin::clients
