#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_impression.h"
#include "features/parametres/widgets/parametres_section.h"

class QLabel;

namespace tavrin::parametres {

class ParamDropdown;
class ParamSwitch;
class ParamTextInput;

// "Impression": the printing part of the general settings. Switches and
// printer choices are saved at once, texts when their field loses focus.
class ImpressionSection : public ParametresSection {
    Q_OBJECT
public:
    static constexpr const char* kDemander = "demander";

    // listPrinters null: the print service's printers.
    explicit ImpressionSection(ParametresService& service,
                               std::function<std::vector<std::string>()> listPrinters = {}, QWidget* parent = nullptr);

    // "demander" first, then the system's printers, then stored ones it no longer reports.
    static QStringList printerItems(const QStringList& printers, const QString& ticket, const QString& a4);
    // "ticket" unless only the A4 format is active.
    static std::string formatImpressionOf(bool ticket, bool a4);

    const ParametresImpression& working() const { return working_; }
    QLabel* ticketHint() const { return ticketHint_; }
    QLabel* a4Hint() const { return a4Hint_; }
    ParamDropdown* ticketPrinter() const { return ticketPrinter_; }

private:
    void chargerImprimantes(std::function<std::vector<std::string>()> listPrinters);
    void mettreAJourFormats(bool ticket, bool a4);
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    ParametresImpression working_;
    QStringList printers_;
    bool loading_ = false;
    std::vector<std::pair<ParamSwitch*, bool ParametresImpression::*>> switches_;
    ParamDropdown* ticketPrinter_;
    ParamDropdown* a4Printer_;
    QLabel* ticketHint_;
    QLabel* a4Hint_;
    QWidget* passBlock_;
};

}  // namespace tavrin::parametres
