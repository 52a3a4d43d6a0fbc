/*
 * Builds the modal form for one treasury account and stores what is typed in it. The constructor
 * lays out the widgets and fills them from the account given, then redraw() sets what depends on
 * the type, the active switch and a running save. A press on the main button goes to save(), which
 * checks the fields, copies the widgets' values and hands the storing to a LatestLoad. That work
 * returns a closing step that accepts the dialog, or ends in an error callback that shows the
 * message and leaves the form open. The id, creation action and patch session are members, so a
 * second press carries on the same attempt.
 */
#include "features/tresorerie/screens/compte_form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "core/widgets/amount_validator.h"
#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_bar_parts.h"
#include "features/tresorerie/screens/tresorerie_screens_common.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/timed_id.h"

#include "core/database/record_patch.h"
#include "core/repository/lan_operation_key.h"
#include "core/widgets/number_field.h"

namespace tavrin::tresorerie {

namespace {

QLabel* cfLibelle(const QString& t) { return tsTexte(t, QStringLiteral("font-weight: 600; color: #424242;")); }

QLineEdit* cfChamp(const char* name, const QString& texte, const QString& hint = {}) {
    auto* e = new QLineEdit(texte);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    return e;
}

// Turns a text into an optional field: spaces at both ends go, and a text with nothing left
// becomes "no value" rather than an empty string. "  " gives nullopt and " Principal " gives
// "Principal".
std::optional<std::string> cfTexte(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

}  // namespace

CompteFormDialog::CompteFormDialog(std::optional<CompteTresorerie> compte, TresorerieScreenServices services,
                                   QWidget* parent)
    : QDialog(parent), compte_(std::move(compte)), services_(services), save_(new ventes::LatestLoad(this)) {
    setObjectName("compteFormDialog");
    setModal(true);
    setMinimumWidth(480);
    const bool edition = isEditing();
    setWindowTitle(edition ? QStringLiteral("Modifier le compte") : QStringLiteral("Nouveau compte"));
    // The type and the default mark are taken over before the widgets are built, because the combo
    // box and the first redraw() read type_. Without an account, the defaults in the class stand:
    // a bank account that is not the default one.
    if (compte_) {
        type_ = compte_->type;
        estParDefaut_ = compte_->estParDefaut;
    }
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* tete = addColouredBand(racine, "headerBand", QColor(AppTheme::primary), QMargins(16, 10, 8, 10));
    tete->addWidget(tsIcone("account_balance_wallet", QColor(Qt::white), 22));
    auto* titre = tsTexte(windowTitle(), QStringLiteral("font-size: 18px; font-weight: 700;"));
    titre->setObjectName("titleLabel");
    tete->addWidget(titre, 1);
    auto* fermer = bandIconButton(QStringLiteral("closeButton"), "close", QColor(Qt::white), QStringLiteral("Fermer"));
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    tete->addWidget(fermer);

    auto* corps = new QWidget;
    auto* col = new QVBoxLayout(corps);
    col->setContentsMargins(20, 16, 20, 8);
    col->setSpacing(6);
    col->addWidget(cfLibelle(QStringLiteral("Type de compte *")));
    typeCombo_ = new QComboBox;
    typeCombo_->setObjectName("typeCombo");
    // The order of this list matters: here and in setType() the enum's integer value is used as
    // the combo index, so items must be added in the order of the enum's values. Each item also
    // carries that value as its data, which the activated handler reads back.
    for (auto t : {TypeCompte::banque, TypeCompte::caisse, TypeCompte::mobileMoney})
        typeCombo_->addItem(AppTheme::icon(tsIconeTypeCompte(t), tsCouleurTypeCompte(t), 18), tsLibelleTypeCompte(t),
                            static_cast<int>(t));
    typeCombo_->setCurrentIndex(static_cast<int>(type_));
    // The type is fixed once the account exists; setType() refuses a change as well, so both ways
    // in keep the same rule.
    typeCombo_->setEnabled(!edition);
    // activated fires on the user's choice only, not on setCurrentIndex(), so the call setType()
    // makes to move the combo does not come back here.
    connect(typeCombo_, &QComboBox::activated, this,
            // not typed: a list item's own type
            [this](int i) { setType(static_cast<TypeCompte>(typeCombo_->itemData(i).toInt())); });
    col->addWidget(typeCombo_);

    col->addWidget(cfLibelle(QStringLiteral("Nom du compte *")));
    nom_ = cfChamp("nomEdit", compte_ ? QString::fromStdString(compte_->nom) : QString(),
                   QStringLiteral("Ex: Compte courant principal"));
    col->addWidget(nom_);
    nomError_ = tsTexte(QString(), QStringLiteral("color: #C62828; font-size: 12px;"));
    nomError_->setObjectName("nomError");
    nomError_->hide();
    col->addWidget(nomError_);

    // Reads one optional text field of the account through a pointer to member, and gives an empty
    // string both when there is no account and when the field has no value.
    const auto opt = [&](const std::optional<std::string> CompteTresorerie::*champ) {
        return compte_ && (*compte_.*champ) ? QString::fromStdString(*(*compte_.*champ)) : QString();
    };
    // The bank and mobile money groups are both built whatever the type, and redraw() shows the
    // one that fits. Texts typed in a hidden group stay there while the user changes type; save()
    // decides which of them count.
    banqueFields_ = new QWidget;
    {
        auto* v = new QVBoxLayout(banqueFields_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(cfLibelle(QStringLiteral("Nom de la banque")));
        banque_ = cfChamp("banqueEdit", opt(&CompteTresorerie::banque), QStringLiteral("Ex: Société Générale"));
        v->addWidget(banque_);
        v->addWidget(cfLibelle(QStringLiteral("Numero de compte / IBAN")));
        numeroCompte_ = cfChamp("numeroCompteEdit", opt(&CompteTresorerie::numeroCompte));
        v->addWidget(numeroCompte_);
    }
    col->addWidget(banqueFields_);
    mobileFields_ = new QWidget;
    {
        auto* v = new QVBoxLayout(mobileFields_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(cfLibelle(QStringLiteral("Operateur")));
        operateur_ = cfChamp("operateurEdit", opt(&CompteTresorerie::operateurMobile),
                             QStringLiteral("Ex: Orange Money, MTN MoMo"));
        v->addWidget(operateur_);
        v->addWidget(cfLibelle(QStringLiteral("Numero de telephone")));
        telephone_ = cfChamp("telephoneEdit", opt(&CompteTresorerie::numeroTelephone), QStringLiteral("Ex: 6XXXXXXXX"));
        v->addWidget(telephone_);
    }
    col->addWidget(mobileFields_);
    soldeRow_ = new QWidget;
    {
        auto* v = new QVBoxLayout(soldeRow_);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(cfLibelle(QStringLiteral("Solde initial (") + QString::fromStdString(AppConstants::currencySymbol) +
                               QStringLiteral(")")));
        // An overdrawn bank account opens below zero.
        soldeInitial_ = new NumberField(NumberField::signedMoney());
        soldeInitial_->setObjectName("soldeInitialEdit");
        soldeInitial_->setValue(compte_ ? compte_->soldeInitial : 0.0);
        v->addWidget(soldeInitial_);
    }
    // The opening balance belongs to creation alone. In an edit the row is hidden, save() skips
    // its check and the changes sent leave the balance out.
    soldeRow_->setVisible(!edition);
    col->addWidget(soldeRow_);
    col->addWidget(cfLibelle(QStringLiteral("Description / Notes")));
    description_ = new QPlainTextEdit(opt(&CompteTresorerie::description));
    description_->setObjectName("descriptionEdit");
    // Room for two lines of text plus 16 pixels for frame and margins: with a line spacing of 15
    // the box is 46 high.
    description_->setFixedHeight(QFontMetrics(description_->font()).lineSpacing() * 2 + 16);
    col->addWidget(description_);

    actif_ = new QCheckBox(QStringLiteral("Compte actif"));
    actif_->setObjectName("actifSwitch");
    actif_->setChecked(compte_ ? compte_->estActif : true);
    col->addWidget(actif_);
    actifSubtitle_ = tsTexte(QString());
    actifSubtitle_->setObjectName("actifSubtitle");
    col->addWidget(actifSubtitle_);
    // Connected after the setChecked() above on purpose: that call emits toggled, and redraw()
    // would then run before primaire_ points to a button.
    connect(actif_, &QCheckBox::toggled, this, [this] { redraw(); });
    encaisser_ = new QCheckBox(QStringLiteral("Encaissement autorisé"));
    encaisser_->setObjectName("encaisserCheck");
    encaisser_->setChecked(compte_ ? compte_->peutEncaisser : true);
    col->addWidget(encaisser_);
    col->addWidget(tsTexte(QStringLiteral("Compte utilisable pour les opérations entrantes"),
                           QStringLiteral("color: #757575; font-size: 12px;")));
    decaisser_ = new QCheckBox(QStringLiteral("Décaissement autorisé"));
    decaisser_->setObjectName("decaisserCheck");
    decaisser_->setChecked(compte_ ? compte_->peutDecaisser : true);
    col->addWidget(decaisser_);
    col->addWidget(tsTexte(QStringLiteral("Compte utilisable pour les opérations sortantes"),
                           QStringLiteral("color: #757575; font-size: 12px;")));
    racine->addWidget(corps, 1);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(20, 8, 20, 16);
    pied->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName("cancelButton");
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(annuler);
    primaire_ = tsBouton("saveButton", edition ? QStringLiteral("Modifier") : QStringLiteral("Créer"),
                         QColor(AppTheme::primary));
    // As the default button it also answers Enter in a one-line field, so the keyboard goes
    // through save() and its checks just as a click does.
    primaire_->setDefault(true);
    connect(primaire_, &QPushButton::clicked, this, &CompteFormDialog::save);
    pied->addWidget(primaire_);
    racine->addLayout(pied);
    // The first redraw() must follow the creation of all it touches, from the two field groups to
    // primaire_. It hides the group that does not fit the type and writes the text under the
    // active switch.
    redraw();
    keepFormFromWheel(this);
}

CompteFormDialog::~CompteFormDialog() = default;

// Changes the type of a new account and shows its fields. When an account is being edited the call
// does nothing, so type_ stays what was stored.
void CompteFormDialog::setType(TypeCompte type) {
    if (isEditing()) return;
    type_ = type;
    typeCombo_->setCurrentIndex(static_cast<int>(type));
    redraw();
}

// Derives the changeable parts of the form from type_, the active switch and saving_. It must be
// called after a change to type_ or saving_, as nothing else updates the widgets. A cash desk
// matches neither test below, so both groups are hidden for it.
void CompteFormDialog::redraw() {
    banqueFields_->setVisible(type_ == TypeCompte::banque);
    mobileFields_->setVisible(type_ == TypeCompte::mobileMoney);
    actifSubtitle_->setText(actif_->isChecked() ? QStringLiteral("Ce compte est actif et utilisable")
                                                : QStringLiteral("Ce compte est desactive"));
    // setStyleSheet() replaces the whole sheet, so the border and background rules are given again
    // along with the colour.
    actifSubtitle_->setStyleSheet(QStringLiteral("border: none; background: transparent; font-size: 12px; color: %1;")
                                      .arg(actif_->isChecked() ? QStringLiteral("#4CAF50") : QStringLiteral("#9E9E9E")));
    primaire_->setEnabled(!saving_);
    primaire_->setText(saving_ ? QStringLiteral("…") : isEditing() ? QStringLiteral("Modifier") : QStringLiteral("Créer"));
}

// Checks the form, then stores the account. The widgets are read here and the work gets copies, so
// it never reads a widget itself and later typing cannot alter a save under way.
void CompteFormDialog::save() {
    // A call made while a save runs is dropped. The disabled button stops clicks, but save() is
    // public and can be called directly.
    if (saving_) return;
    const bool nomVide = nom_->text().trimmed().isEmpty();
    nomError_->setText(nomVide ? QStringLiteral("Requis") : QString());
    nomError_->setVisible(nomVide);
    // An edited account keeps its opening balance: the field is not shown.
    const bool soldeLu = isEditing() || soldeInitial_->check();
    if (nomVide || !soldeLu) return;
    saving_ = true;
    redraw();
    const DateTime now = DateTime::now();
    const double solde = soldeInitial_->valueOr(0);
    const bool encaisser = encaisser_->isChecked();
    const bool decaisser = decaisser_->isChecked();
    const std::string nom = nom_->text().trimmed().toStdString();
    const auto description = cfTexte(description_->toPlainText());
    // The fields of both groups are read whatever the type; the work below keeps only those of the
    // account's own type. An operator typed before switching back to a bank is therefore not
    // stored.
    const std::string banque = banque_->text().trimmed().toStdString();
    const std::string numeroCompte = numeroCompte_->text().trimmed().toStdString();
    const std::string operateur = operateur_->text().trimmed().toStdString();
    const std::string telephone = telephone_->text().trimmed().toStdString();
    const bool actif = actif_->isChecked();
    const TypeCompte type = type_;
    // The form has no widget for the default mark: it is carried through unchanged, and false for
    // a new account.
    const bool defaut = estParDefaut_;
    const std::optional<CompteTresorerie> stocke = compte_;
    TresorerieService* t = &services_.treso();
    const auto patchSession = patchSession_;
    if (!stocke && idNouveau_.empty()) {
        idNouveau_ = timedId("cpt", now);
        nouveauLe_ = now;
    }
    // For a second press nouveauLe_ is already set, so the account keeps the time of the first
    // one. In an edit it stays empty and now is taken, but only the creation branch uses this
    // value.
    const DateTime creeLe = nouveauLe_.value_or(now);
    if (!creation_) creation_ = std::make_shared<LanActionEnAttente>();
    const std::string idNouveau = idNouveau_;
    const auto creation = creation_;
    QPointer<CompteFormDialog> moi(this);
    save_->start(
        [=]() -> std::function<void()> {
            // Thrown inside the work so that the refusal takes the same road as one from the
            // service: the error callback frees the button and shows the text. It holds for new
            // and edited accounts alike.
            if (!encaisser && !decaisser)
                throw std::runtime_error("Le compte doit pouvoir encaisser, decaisser, ou les deux.");
            if (!stocke) {
                // The current balance starts equal to the opening one: 250.75 typed gives 250.75
                // in both. Both dates take creeLe, so a repeated press sends an identical account.
                // The switch goes to estActif, while statut is actif in any case.
                CompteTresorerie c{.id = idNouveau,
                                   .nom = nom,
                                   .type = type,
                                   .soldeInitial = solde,
                                   .soldeCourant = solde,
                                   .devise = t->deviseNouveauCompte(),
                                   .statut = StatutCompte::actif,
                                   .estActif = actif,
                                   .peutEncaisser = encaisser,
                                   .peutDecaisser = decaisser,
                                   .description = description,
                                   .estParDefaut = defaut,
                                   .createdAt = creeLe,
                                   .updatedAt = creeLe};
                // A cash desk enters neither branch and its four type fields stay without a value.
                // For the other two an empty text is stored as an empty string, unlike the
                // description, which becomes "no value".
                if (type == TypeCompte::banque) {
                    c.banque = banque;
                    c.numeroCompte = numeroCompte;
                } else if (type == TypeCompte::mobileMoney) {
                    c.operateurMobile = operateur;
                    c.numeroTelephone = telephone;
                }
                // A non-empty function returned here takes the place of the usual closing step
                // below, so this path does not accept the dialog by itself.
                if (auto premieresValeurs = tsSauverFormulaire(
                        moi, [&] { creation->executer({c.id}, [&] { t->creerCompte(c); }); },
                        [moi] { moi->saving_ = false; }))
                    return premieresValeurs;
            } else {
                // Only the fields the form can change are listed; balances, number and creation
                // date come over from stocke through copyWith. The description is a double
                // optional: the outer level says that the field is set, the inner one may be
                // empty, which clears it.
                CompteTresorerie::Changes ch{.nom = nom,
                                             .type = stocke->type,
                                             .estActif = actif,
                                             .peutEncaisser = encaisser,
                                             .peutDecaisser = decaisser,
                                             .description = std::optional<std::optional<std::string>>(description),
                                             .estParDefaut = defaut,
                                             .updatedAt = now};
                if (stocke->type == TypeCompte::banque) {
                    ch.banque = std::optional<std::string>(banque);
                    ch.numeroCompte = std::optional<std::string>(numeroCompte);
                } else if (stocke->type == TypeCompte::mobileMoney) {
                    ch.operateurMobile = std::optional<std::string>(operateur);
                    ch.numeroTelephone = std::optional<std::string>(telephone);
                }
                // Both the account as it was opened and the edited copy are passed, so that a
                // field equal in the two is no change and a value stored meanwhile survives. The
                // session lives as long as the dialog: after a refusal for a field changed on both
                // sides, the next press can replace that value.
                t->modifierCompte(*stocke, stocke->copyWith(ch), *patchSession);
            }
            return [moi] {
                // The dialog may be gone by the time the work ends. accept() comes last because it
                // closes the form.
                if (!moi) return;
                moi->saving_ = false;
                moi->redraw();
                moi->accept();
            };
        },
        [moi](const QString& e) {
            if (!moi) return;
            // The form is usable again with its texts as typed. The drawn id, the creation action
            // and the patch session are not reset, so the next press is a repeat and not a fresh
            // start.
            moi->saving_ = false;
            moi->redraw();
            showMessage(moi, tsErreur(e), MessageKind::failure);
        });
}

}  // namespace tavrin::tresorerie
