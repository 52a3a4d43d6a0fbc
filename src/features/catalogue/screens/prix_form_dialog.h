#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "features/catalogue/models/prix.h"
#include "features/clients/models/groupe.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::catalogue {

// The price of the article for one client group, optionally promotional
// over a period. Answers a new Prix (result()) once accepted.
class PrixFormDialog : public QDialog {
    Q_OBJECT
public:
    // db null: the process-wide service. The groups are read at once.
    PrixFormDialog(std::optional<Prix> prix, clients::Groupe groupe, IsarDatabaseService* db = nullptr,
                   QWidget* parent = nullptr);

    const std::optional<Prix>& answer() const { return answer_; }
    bool isEdit() const { return prix_.has_value(); }
    // The date fields' texts ("Optionnel" when none).
    QString dateDebutText() const;
    QString dateFinText() const;
    void setPromotion(bool on);
    // As the date picker would set them.
    void setDates(std::optional<DateTime> debut, std::optional<DateTime> fin);
    void save();

private:
    void loadGroupes();
    void refreshDates();
    void selectDate(bool debut);

    std::optional<Prix> prix_;
    clients::Groupe groupe_;
    IsarDatabaseService* db_;
    std::vector<clients::Groupe> groupes_;
    std::optional<std::string> groupeId_;
    std::optional<DateTime> debut_, fin_;
    std::optional<Prix> answer_;

    QLineEdit* prixField_;
    QLabel* prixError_;
    QCheckBox* promotion_;
    QCheckBox* actif_;
    QWidget* datesBox_;
    QPushButton* debutButton_;
    QPushButton* finButton_;
    QLabel* tip_;
};

}  // namespace tavrin::catalogue
