#include "features/comptabilite/screens/comptabilite_screen_support.h"

namespace tavrin::comptabilite {

QString libelleClasse(ClasseCompte classe) {
    switch (classe) {
    case ClasseCompte::classe1_capitaux: return QStringLiteral("Classe 1 - Capitaux");
    case ClasseCompte::classe2_immobilisations: return QStringLiteral("Classe 2 - Immobilisations");
    case ClasseCompte::classe3_stocks: return QStringLiteral("Classe 3 - Stocks");
    case ClasseCompte::classe4_tiers: return QStringLiteral("Classe 4 - Tiers");
    case ClasseCompte::classe5_tresorerie: return QStringLiteral("Classe 5 - Trésorerie");
    case ClasseCompte::classe6_charges: return QStringLiteral("Classe 6 - Charges");
    case ClasseCompte::classe7_produits: return QStringLiteral("Classe 7 - Produits");
    case ClasseCompte::classe8_special: return QStringLiteral("Classe 8 - Comptes spéciaux");
    }
    return QStringLiteral("Classe 4 - Tiers");
}

char chiffreClasse(ClasseCompte classe) { return static_cast<char>('1' + static_cast<int>(classe)); }

QString libelleTypeCompte(TypeCompte type) {
    return type == TypeCompte::titrage ? QStringLiteral("Titrage") : QStringLiteral("Détail");
}

}  // namespace tavrin::comptabilite
