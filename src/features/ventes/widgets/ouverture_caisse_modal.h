#pragma once

#include <QDialog>

#include <functional>

#include "features/ventes/screens/cash_screen_support.h"
#include "core/widgets/number_field.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin::ventes {

// Opens the cashier's cash session with its float. Closes with true once the
// session is opened, false on "Annuler" or a tap outside it. The opening runs
// on a worker; while it runs the main button is disabled.
class OuvertureCaisseModal : public QDialog {
    Q_OBJECT
public:
    using QDialog::show;
    explicit OuvertureCaisseModal(CashScreenServices services = {}, QWidget* parent = nullptr);

    // Opens the modal over parent; done gets whether a session was opened.
    static OuvertureCaisseModal* show(QWidget* parent, CashScreenServices services, std::function<void(bool)> done);

    NumberField* fondField() const { return fond_; }
    QString fieldError() const;
    bool isBusy() const { return busy_; }
    void ouvrirCaisse();

    // Once a press met the opening an earlier press made with another float,
    // the session is open: closing the modal says so.
    void reject() override;

private:
    void setBusy(bool busy);

    CashScreenServices services_;
    LatestLoad opening_{this};
    bool busy_ = false;
    bool ouverteAutrement_ = false;
    NumberField* fond_;
    QLabel* fondError_;
    QPushButton* ouvrir_;
};

}  // namespace tavrin::ventes
