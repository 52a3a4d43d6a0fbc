#pragma once

#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

// "À propos": the product, its version and the legal line.
class AproposSection : public ParametresSection {
    Q_OBJECT
public:
    explicit AproposSection(QWidget* parent = nullptr);
    // "© <year> …" with the year of the machine's date.
    static QString legalLine(int year);
};

}  // namespace tavrin::parametres
