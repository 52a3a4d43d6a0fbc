/*
 * Turns a typed description, quantity, price or discount into a French refusal text and shows it
 * under its field. The checks keep no state and return an empty string for an accepted value. That
 * string goes to the label's afficher, which shows or hides the line and returns whether the value
 * passed.
 */
#include "features/facturation/widgets/ligne_saisie_checks.h"

#include <QBoxLayout>
#include <QLineEdit>

#include <cmath>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"

namespace tavrin::facturation {

namespace saisie {

QString erreurDescription(const QString& description) {
    return description.trimmed().isEmpty()
               ? QString::fromUtf8("Saisissez une description : la ligne n'est pas ajoutée sans elle.")
               : QString();
}

QString erreurQuantite(std::optional<double> quantite) {
    // The empty case is tested before the value is read. NaN has to be stopped here: it compares
    // false with everything, so the test against 0 would let it through.
    if (!quantite || !std::isfinite(*quantite)) return QString::fromUtf8("Saisissez une quantité en chiffres.");
    if (*quantite <= 0) return QString::fromUtf8("La quantité doit être supérieure à 0.");
    return {};
}

QString erreurPrix(std::optional<double> prix) {
    if (!prix || !std::isfinite(*prix)) return QString::fromUtf8("Saisissez un prix en chiffres.");
    if (*prix < 0) return QString::fromUtf8("Le prix ne peut pas être négatif.");
    return {};
}

QString erreurRemisePourcentage(std::optional<double> remise) {
    if (!remise || !std::isfinite(*remise)) return QString::fromUtf8("Saisissez une remise en chiffres.");
    // Both bounds pass: 0 and 100 are accepted, 100.5 is refused.
    if (*remise < 0 || *remise > 100) return QString::fromUtf8("La remise doit être comprise entre 0 et 100 %.");
    return {};
}

QString erreurRemiseGlobale(std::optional<double> remise, bool pourcentage, double sousTotalHT) {
    if (pourcentage) return erreurRemisePourcentage(remise);
    if (!remise || !std::isfinite(*remise)) return QString::fromUtf8("Saisissez une remise en chiffres.");
    if (*remise < 0) return QString::fromUtf8("La remise ne peut pas être négative.");
    // A discount equal to the subtotal passes: with 80, 80 is accepted and 80.01 refused.
    if (*remise > sousTotalHT)
        return QString::fromUtf8("La remise ne peut pas dépasser le sous-total (%1).")
            .arg(QString::fromStdString(AppConstants::formatCurrency(sousTotalHT)));
    return {};
}

}  // namespace saisie

FieldErrorLabel* FieldErrorLabel::sous(QLineEdit* field, QBoxLayout* layout) {
    auto* label = new FieldErrorLabel(field);
    const int at = layout->indexOf(field);
    // A field at index 2 gets its label at 3. indexOf gives -1 when the layout does not hold the
    // field, and the label then goes last.
    layout->insertWidget(at < 0 ? layout->count() : at + 1, label);
    return label;
}

FieldErrorLabel::FieldErrorLabel(QLineEdit* field, QWidget* parent) : QLabel(parent) {
    // The name is read once, here, so the field must be named before its label is built.
    setObjectName(field->objectName() + "Erreur");
    setWordWrap(true);
    setStyleSheet(QString("color: %1; font-size: 12px;").arg(QColor::fromRgba(AppTheme::failure).name()));
    hide();
    // Typing again clears the reason until the next check.
    connect(field, &QLineEdit::textEdited, this, [this] { afficher({}); });
}

bool FieldErrorLabel::afficher(const QString& message) {
    setText(message);
    setVisible(!message.isEmpty());
    return message.isEmpty();
}

}  // namespace tavrin::facturation
