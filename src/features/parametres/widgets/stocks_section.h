#pragma once

#include "features/parametres/models/parametres_sections.h"
#include "features/parametres/widgets/parametres_section.h"

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// "Stocks": five switches and the price coefficient of the general
// settings; every save also makes the "stocks" and "fournisseurs" modules
// follow "Gestion des stocks".
class StocksSection : public ParametresSection {
    Q_OBJECT
public:
    explicit StocksSection(ParametresService& service, QWidget* parent = nullptr);

    const ParametresStocks& working() const { return working_; }
    ParamTextInput* coefficientInput() const { return coefficient_; }

private:
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    ParametresStocks working_;
    std::vector<std::pair<bool ParametresStocks::*, ParamSwitch*>> switches_;
    ParamTextInput* coefficient_ = nullptr;
};

}  // namespace tavrin::parametres
