#pragma once

#include <QLabel>
#include <QString>

#include <optional>

class QBoxLayout;
class QLineEdit;

namespace tavrin::facturation {

// The checks an invoice or quote form makes on what is typed for its lines
// and its global discount before a line is added or the document is stored.
// Each gives the French reason shown next to the field, empty when the value
// is acceptable. A value that did not read as a number is passed as none.
// Credit notes are made elsewhere and keep their own signs.
namespace saisie {
QString erreurDescription(const QString& description);
QString erreurQuantite(std::optional<double> quantite);
QString erreurPrix(std::optional<double> prix);
QString erreurRemisePourcentage(std::optional<double> remise);
// A global discount: 0 to 100 as a percentage, else 0 to the subtotal.
QString erreurRemiseGlobale(std::optional<double> remise, bool pourcentage, double sousTotalHT);
}  // namespace saisie

// The line under a field that says why its value is refused; hidden while
// there is nothing to say. Named after the field ("prixField" ->
// "prixFieldErreur").
class FieldErrorLabel : public QLabel {
    Q_OBJECT
public:
    // Placed in the layout right after the field.
    static FieldErrorLabel* sous(QLineEdit* field, QBoxLayout* layout);
    explicit FieldErrorLabel(QLineEdit* field, QWidget* parent = nullptr);

    // Shows the message, or hides the line when the message is empty;
    // returns true when there is no error.
    bool afficher(const QString& message);
};

}  // namespace tavrin::facturation
