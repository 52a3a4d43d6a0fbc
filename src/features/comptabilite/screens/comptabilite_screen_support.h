#pragma once

#include <QString>

#include <array>

#include "features/comptabilite/models/compte.h"

namespace tavrin::comptabilite {

// The classes in their order, as the chart, the account form and the
// ledger show them.
inline constexpr std::array<ClasseCompte, 8> kClassesComptes = {
    ClasseCompte::classe1_capitaux,   ClasseCompte::classe2_immobilisations, ClasseCompte::classe3_stocks,
    ClasseCompte::classe4_tiers,      ClasseCompte::classe5_tresorerie,      ClasseCompte::classe6_charges,
    ClasseCompte::classe7_produits,   ClasseCompte::classe8_special,
};

// "Classe 6 - Charges".
QString libelleClasse(ClasseCompte classe);
// The first digit of the class's account numbers: '1' to '8'.
char chiffreClasse(ClasseCompte classe);
// "Détail" or "Titrage".
QString libelleTypeCompte(TypeCompte type);

}  // namespace tavrin::comptabilite
