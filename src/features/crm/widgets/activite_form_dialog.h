#pragma once

#include <QDate>
#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "features/crm/leads/services/lead_service.h"
#include "features/crm/models/activite.h"
#include "features/crm/services/crm_rights.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;

namespace tavrin {
class LumoTextField;
class RecordPatchSession;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::crm {

class ActiviteService;

// What the opener hands the form. An activity to edit, or for a new one a
// preselected day and the lead or client it is made for. A new activity
// for a lead is also logged on that lead, through the form's own lead
// service (its failure is only written to the log).
struct ActiviteFormParams {
    std::optional<Activite> activite{};
    std::optional<DateTime> dateInitiale{};
    std::optional<std::string> leadId{};
    std::optional<std::string> leadTitre{};
    std::optional<LeadService::Options> leadOptions{};  // none: the process's database and user
    std::optional<std::string> clientId{};
    std::optional<std::string> clientNom{};
};

// Creates or edits one calendar activity in three tabs and saves it through
// the activity service; closes accepted after a save. A failed save keeps the
// dialog open with what was entered.
class ActiviteFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit ActiviteFormDialog(ActiviteFormParams params, ActiviteService* service = nullptr,
                                QWidget* parent = nullptr);
    // The client file's entry: a new activity for that client, on the
    // application clock's present day, saved without a calendar right.
    static ActiviteFormDialog* forClient(const std::string& clientId, const std::string& clientNom,
                                         QWidget* parent = nullptr, ActiviteService* service = nullptr);
    ~ActiviteFormDialog() override;

    // What a pick in the date and time pickers does.
    void pickStartDate(const QDate& d);
    void pickEndDate(const QDate& d);
    void pickStartTime(int minutesSinceMidnight);
    void pickEndTime(int minutesSinceMidnight);
    void setJourneeEntiere(bool on);

    QString dureeText() const;  // "45 min", "2h", "2h 30min"
    static QString formatDate(const QDate& d);  // "5 Mar 2026"
    static QString calculerDuree(const QDateTime& debut, const QDateTime& fin);

    // Checks the title and saves on a worker.
    void save();

    // What the last save handed the service.
    const std::optional<Activite>& lastBuilt() const { return lastBuilt_; }
    QDate startDate() const { return startDate_; }
    QDate endDate() const { return endDate_; }
    int startMinutes() const { return startMinutes_; }
    int endMinutes() const { return endMinutes_; }

private:
    void buildHeader();
    QWidget* buildInformationsTab();
    QWidget* buildDetailsTab();
    QWidget* buildNotesTab();
    void buildFooter();
    void loadActivite(const Activite& a);
    void selectType(TypeActivite t);
    void selectDate(bool start);
    void selectTime(bool start);
    void refreshDateTime();
    void refreshRappel();
    void setSaving(bool saving);
    Activite buildActivite() const;
    void loadProspectInfoFromLead();
    // The lead service of the lead road, for the user at hand.
    LeadService::Options leadServiceOptions() const;

    ActiviteFormParams params_;
    ActiviteService* service_;
    std::unique_ptr<ventes::LatestLoad> save_;
    std::unique_ptr<ventes::LatestLoad> leadLoad_;
    TypeActivite type_ = TypeActivite::rendezvous;
    QDate startDate_;
    QDate endDate_;
    int startMinutes_ = 9 * 60;
    int endMinutes_ = 10 * 60;
    bool journee_ = false;
    bool rappel_ = false;
    int rappelMinutes_ = 15;
    bool saving_ = false;
    std::optional<Activite> lastBuilt_;
    // A new activity's identifier, drawn at the first save and kept until one
    // stores it: a save again after a lost answer finds the activity stored.
    mutable std::string idCreation_;
    // An edit's saves: the values a conflict showed, so that the next press
    // applies the form's over them. Shared with the save's worker.
    std::shared_ptr<RecordPatchSession> patchSession_;

    QWidget* header_ = nullptr;
    QLabel* headerIcon_ = nullptr;
    QLabel* headerType_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* body_ = nullptr;
    LumoTextField* titre_ = nullptr;
    LumoTextField* description_ = nullptr;
    LumoTextField* lieu_ = nullptr;
    LumoTextField* adresse_ = nullptr;
    LumoTextField* notes_ = nullptr;
    LumoTextField* resultat_ = nullptr;
    LumoTextField* contactNom_ = nullptr;
    LumoTextField* clientNom_ = nullptr;
    LumoTextField* prospectNom_ = nullptr;
    QButtonGroup* types_ = nullptr;
    QCheckBox* journeeBox_ = nullptr;
    QPushButton* dateDebut_ = nullptr;
    QPushButton* heureDebut_ = nullptr;
    QPushButton* dateFin_ = nullptr;
    QPushButton* heureFin_ = nullptr;
    QLabel* heureDebutLabel_ = nullptr;
    QLabel* heureFinLabel_ = nullptr;
    QLabel* duree_ = nullptr;
    QComboBox* statut_ = nullptr;
    QComboBox* priorite_ = nullptr;
    QCheckBox* rappelBox_ = nullptr;
    QWidget* rappelChoix_ = nullptr;
    QButtonGroup* rappelGroup_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace tavrin::crm
