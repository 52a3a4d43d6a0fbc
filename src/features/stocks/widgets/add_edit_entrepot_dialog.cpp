/*
 * Shows the modal form that creates or edits a warehouse or point of sale and hands the entered
 * values to the caller's save callback. The constructor lays out the widgets, fills them from the
 * entry if there is one, then has setSaving and refreshType write the texts that depend on state.
 * submit checks the input, locks the buttons and calls the callback, whose answer returns through
 * finish: it closes the dialog, or unlocks it and shows the error. type_ and saving_ carry the
 * state between these steps.
 */
#include "features/stocks/widgets/add_edit_entrepot_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <stdexcept>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/stocks/widgets/entrepot_palette.h"
#include "core/widgets/number_field.h"

namespace tavrin::stocks {

namespace {

// Text made only of spaces counts as not given, so an optional field is saved as absent and not as
// an empty string; "  Rue 4 " becomes "Rue 4".
std::optional<std::string> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// The label is created without a parent; it comes to belong to the dialog once its layout is part
// of the root layout.
QLabel* fieldLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QString("color: %1; font-weight: 600;").arg(palette::hex(palette::kTexte)));
    return l;
}

}  // namespace

// Takes its decimals from the same NumberField::quantity() that sets up the capacity field, so a
// stored capacity is written with the precision the field works in.
QString AddEditEntrepotDialog::capaciteText(double capacite) {
    return QString::fromStdString(formatInput(capacite, NumberField::quantity().decimals));
}

// Both arguments are moved into members, so the body must read entrepot_ and save_, not the
// parameters.
AddEditEntrepotDialog::AddEditEntrepotDialog(std::optional<Entrepot> entrepot, SaveAction save, QWidget* parent)
    : QDialog(parent), entrepot_(std::move(entrepot)), save_(std::move(save)) {
    setObjectName("addEditEntrepotDialog");
    setModal(true);
    setFixedWidth(520);
    setWindowTitle(isEdit() ? "Modifier l'entrepôt" : "Nouvel entrepôt");
    // The selector must match the object name set above; it keeps the white background to the
    // dialog itself instead of spreading it to the child widgets.
    setStyleSheet("QDialog#addEditEntrepotDialog { background: white; }");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(AppTheme::iconText(isEdit() ? "edit" : "add_business"));
    icon->setFont(AppTheme::iconFont(24));
    icon->setStyleSheet(QString("color: %1;").arg(palette::hex(palette::kBleu)));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(isEdit() ? "Modifier l'entrepôt" : "Nouvel entrepôt");
    title->setObjectName("title");
    title->setFont(AppTheme::textFont(18, QFont::Bold));
    auto* subtitle = new QLabel(isEdit() ? "Mettez à jour les informations" : "Renseignez les informations");
    subtitle->setObjectName("subtitle");
    subtitle->setStyleSheet(QString("color: %1;").arg(palette::hex(palette::kGrisTexte)));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    close_ = new QPushButton(AppTheme::iconText("close"));
    close_->setObjectName("closeButton");
    close_->setFont(AppTheme::iconFont(20));
    close_->setFlat(true);
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(icon);
    header->addLayout(titles, 1);
    header->addWidget(close_, 0, Qt::AlignTop);
    root->addLayout(header);

    // Type cards.
    root->addWidget(fieldLabel("Type d'emplacement"));
    auto* cards = new QHBoxLayout;
    auto card = [](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(56);
        return b;
    };
    cardEntrepot_ = card("typeEntrepot", QString::fromUtf8("Entrepôt / Dépôt\nStockage interne"));
    cardPdv_ = card("typePointVente", QString::fromUtf8("Point de vente\nEspace commercial"));
    // Clicking a checkable button flips it, so a click on the card already chosen would uncheck
    // it. setType goes through refreshType, which sets both cards again from type_ and so keeps
    // exactly one checked.
    connect(cardEntrepot_, &QPushButton::clicked, this, [this] { setType(TypeEmplacement::entrepot); });
    connect(cardPdv_, &QPushButton::clicked, this, [this] { setType(TypeEmplacement::pointVente); });
    cards->addWidget(cardEntrepot_);
    cards->addWidget(cardPdv_);
    root->addLayout(cards);

    // Name.
    nomLabel_ = fieldLabel("");
    // Left empty here, like the icon below: refreshType writes the text that fits the chosen type.
    nomLabel_->setObjectName("nomLabel");
    root->addWidget(nomLabel_);
    auto* nomRow = new QHBoxLayout;
    nomIcon_ = new QLabel;
    nomIcon_->setObjectName("nomIcon");
    nomIcon_->setFont(AppTheme::iconFont(20));
    nomIcon_->setStyleSheet(QString("color: %1;").arg(palette::hex(palette::kGrisTexte)));
    nom_ = new QLineEdit;
    nom_->setObjectName("nomCtrl");
    nomRow->addWidget(nomIcon_);
    nomRow->addWidget(nom_, 1);
    root->addLayout(nomRow);
    nomError_ = new QLabel("Requis");
    nomError_->setObjectName("nomError");
    nomError_->setStyleSheet(QString("color: %1;").arg(palette::hex(palette::kRouge)));
    // Stays hidden until submit meets an empty name, so a fresh form does not open with an error.
    nomError_->hide();
    root->addWidget(nomError_);

    // Address and capacity side by side (three fifths, two fifths).
    auto* row = new QHBoxLayout;
    auto* adresseCol = new QVBoxLayout;
    adresseCol->addWidget(fieldLabel("Adresse"));
    adresse_ = new QPlainTextEdit;
    adresse_->setObjectName("adresseCtrl");
    adresse_->setPlaceholderText("Optionnel");
    adresse_->setFixedHeight(56);
    adresseCol->addWidget(adresse_);
    auto* capaciteCol = new QVBoxLayout;
    capaciteCol->addWidget(fieldLabel("Capacité (unités)"));
    capacite_ = new NumberField(NumberField::quantity());
    capacite_->setObjectName("capaciteCtrl");
    capacite_->setPlaceholderText("Optionnel");
    capacite_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    capaciteCol->addWidget(capacite_);
    capaciteCol->addStretch();
    row->addLayout(adresseCol, 3);
    row->addLayout(capaciteCol, 2);
    root->addLayout(row);

    root->addWidget(fieldLabel("Description"));
    description_ = new QPlainTextEdit;
    description_->setObjectName("descriptionCtrl");
    description_->setPlaceholderText(QString::fromUtf8("Informations supplémentaires…"));
    description_->setFixedHeight(76);
    root->addWidget(description_);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    cancel_ = new QPushButton("Annuler");
    cancel_->setObjectName("cancelButton");
    cancel_->setProperty("variant", "text");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Created without text, which setSaving supplies at the end of the constructor.
    submit_ = new QPushButton;
    submit_->setObjectName("submitButton");
    // As the default button it also answers Enter in the name field; the multi-line fields keep
    // Enter for a new line.
    submit_->setDefault(true);
    submit_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 16px; }"
                                   "QPushButton:disabled { background: #94A3B8; }")
                               .arg(palette::hex(palette::kBleu)));
    connect(submit_, &QPushButton::clicked, this, &AddEditEntrepotDialog::submit);
    footer->addWidget(cancel_);
    footer->addWidget(submit_);
    root->addLayout(footer);

    // Must come before refreshType, which reads the type_ set here. An absent address or
    // description shows as empty text, which trimmedOrNone turns back into absent on saving; an
    // absent capacity leaves its field empty rather than at 0.
    if (entrepot_) {
        nom_->setText(QString::fromStdString(entrepot_->nom));
        adresse_->setPlainText(QString::fromStdString(entrepot_->adresse.value_or("")));
        description_->setPlainText(QString::fromStdString(entrepot_->description.value_or("")));
        if (entrepot_->capacite) capacite_->setText(capaciteText(*entrepot_->capacite));
        type_ = entrepot_->type;
    }
    // Needed for a new entry as well as an edited one: these two calls give the submit button its
    // text and the cards, name label and icon their first look.
    setSaving(false);
    refreshType();
    nom_->setFocus();
}

// Only the wording and the card styles follow the type; what the user has typed stays, and the
// choice leaves the dialog when submit reads type_.
void AddEditEntrepotDialog::setType(TypeEmplacement type) {
    type_ = type;
    refreshType();
}

void AddEditEntrepotDialog::refreshType() {
    const bool pdv = type_ == TypeEmplacement::pointVente;
    nomLabel_->setText(pdv ? "Nom du point de vente" : QString::fromUtf8("Nom de l'entrepôt"));
    nom_->setPlaceholderText(pdv ? "Ex : Boutique Centre-ville" : QString::fromUtf8("Ex : Entrepôt principal"));
    nomIcon_->setText(AppTheme::iconText(pdv ? "storefront" : "warehouse"));
    auto look = [](QPushButton* b, bool chosen, const QColor& accent) {
        // setChecked does not emit clicked, so setting the cards from here does not call setType
        // again.
        b->setChecked(chosen);
        QColor tint = accent;
        tint.setAlpha(26);
        // %4 appears twice in the chosen style, and the single last arg fills both the border and
        // the text colour. The background needs the accent's separate red, green and blue parts
        // because it is written as rgba with one tenth opacity.
        b->setStyleSheet(chosen ? QString("QPushButton { background: rgba(%1,%2,%3,0.1); border: 1.5px solid %4; "
                                          "border-radius: 10px; color: %4; text-align: left; padding: 8px 12px; }")
                                      .arg(accent.red())
                                      .arg(accent.green())
                                      .arg(accent.blue())
                                      .arg(palette::hex(accent))
                                : QString("QPushButton { background: #F8FAFC; border: 1px solid %1; border-radius: 10px; "
                                          "color: %2; text-align: left; padding: 8px 12px; }")
                                      .arg(palette::hex(palette::kBordure), palette::hex(palette::kGrisTexte)));
    };
    look(cardEntrepot_, !pdv, palette::kBleu);
    look(cardPdv_, pdv, palette::kVertFonce);
}

// The flag and the buttons change together: submit tests the flag, the user sees the buttons. It
// also restores the submit text after a failed save.
void AddEditEntrepotDialog::setSaving(bool saving) {
    saving_ = saving;
    cancel_->setEnabled(!saving);
    submit_->setEnabled(!saving);
    if (saving)
        submit_->setText(QString::fromUtf8("…"));
    else
        submit_->setText(isEdit() ? QString::fromUtf8("✓  Enregistrer") : QString::fromUtf8("+  Créer l'entrepôt"));
}

void AddEditEntrepotDialog::submit() {
    if (saving_) return;
    const QString nom = nom_->text().trimmed();
    // Set on each attempt, so the message disappears again once a name has been entered.
    nomError_->setVisible(nom.isEmpty());
    // Checked before the combined test on purpose: inside the condition, an empty name would cut
    // the evaluation short and leave the capacity unchecked until the next attempt.
    const bool capaciteLue = capacite_->check();
    if (nom.isEmpty() || !capaciteLue) return;
    // Must precede the call to save_. A callback that answers at once runs finish inside that
    // call, and locking afterwards would leave the buttons disabled after an error.
    setSaving(true);
    EntrepotFormValues values{.nom = nom.toStdString(),
                              .type = type_,
                              .adresse = trimmedOrNone(adresse_->toPlainText()),
                              .description = trimmedOrNone(description_->toPlainText())};
    values.capacite = capacite_->value();
    // The answer may arrive after the dialog has been destroyed. The QPointer is null by then and
    // the answer is dropped, where a captured this would dangle.
    QPointer<AddEditEntrepotDialog> self(this);
    save_(values, [self](std::optional<QString> error) {
        if (self) self->finish(std::move(error));
    });
}

// No error means success. The form is unlocked first in either case, so after a failure the user
// can correct the input, still in place, and submit again.
void AddEditEntrepotDialog::finish(std::optional<QString> error) {
    setSaving(false);
    if (!error) {
        accept();
        return;
    }
    showMessage(this, "Erreur : " + *error, MessageKind::failure);
}

}  // namespace tavrin::stocks
