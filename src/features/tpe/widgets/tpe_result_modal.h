#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "features/tpe/services/tpe_polling_service.h"

class QPushButton;

namespace tavrin::tpe {

// The end of a followed payment: a coloured badge, the outcome, the details
// the answer carries, and one button that closes and then calls back. Only
// the button closes it: neither a click outside nor Escape.
class TpeResultModal : public QDialog {
    Q_OBJECT
public:
    TpeResultModal(TpeResultat resultat, std::function<void()> onClose, QWidget* parent = nullptr);

    // Label and value of each detail row, in order; a row whose value is
    // absent, empty or not a readable date is left out.
    static std::vector<std::pair<std::string, std::string>> lignes(const TpeResultat& resultat);

    QPushButton* bouton() const { return bouton_; }

protected:
    void reject() override {}

private:
    std::function<void()> onClose_;
    QPushButton* bouton_ = nullptr;
};

// Makes the poller show its result over the active window; with no window
// shown, nothing appears and the callback is not called.
void installTpeResultPresenter();

}  // namespace tavrin::tpe
