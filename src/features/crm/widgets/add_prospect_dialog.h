#pragma once

#include <QDialog>

namespace tavrin::crm {

class ProspectService;

// The choice between the manual form and the workbook import. Both add
// through the opener's prospect service, so their prospects land in its list.
class AddProspectDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choix { aucun, manuel, import };

    explicit AddProspectDialog(ProspectService& service, QWidget* parent = nullptr);
    Choix choix() const { return choix_; }

    // Shows the choice, then the chosen dialog; true when that one saved.
    static bool run(QWidget* parent, ProspectService& service);

private:
    QWidget* optionCard(const char* name, const char* icon, const QString& color, const QString& title,
                        const QString& description, Choix choix);

    ProspectService& service_;
    Choix choix_ = Choix::aucun;
};

}  // namespace tavrin::crm
