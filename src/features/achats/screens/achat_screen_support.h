#pragma once

#include <QColor>
#include <QString>

#include <string>

#include "features/expression_besoin/models/expression_besoin.h"
#include "platform/date_time.h"

class QLabel;
class QPushButton;

namespace tavrin::achats {

// The label, colour and icon of a status on the purchasing desk.
struct AchatStatut {
    QString label;
    QColor couleur;
    const char* icone;
};
AchatStatut achatStatut(expression_besoin::StatutExpressionBesoin s);

inline QString achatQ(const std::string& s) { return QString::fromStdString(s); }
// The amount format with a blank and the current currency symbol.
QString achatMontant(double v);
// A quantity rounded to a whole number.
QString achatQuantite(double q);
// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm" in local time.
QString achatJour(const DateTime& t);
QString achatJourHeure(const DateTime& t);
// A full-width action button in a colour.
QPushButton* achatBouton(const QString& texte, const QColor& couleur, const char* icone = nullptr);
// A banner: the text on a tint of the colour.
QLabel* achatBandeau(const QString& texte, const QColor& couleur, const char* nom);

}  // namespace tavrin::achats
