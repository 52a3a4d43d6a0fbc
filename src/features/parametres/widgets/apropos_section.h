#pragma once

#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

// "À propos": the product, its version and the legal line.
class AproposSection : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kVersion = "0.0.7";
    explicit AproposSection(QWidget* parent = nullptr);
    // "© <year> …" with the year of the machine's date.
    static QString legalLine(int year);
};

}  // namespace tavrin::parametres
