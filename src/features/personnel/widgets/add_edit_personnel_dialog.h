#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/messagerie/services/messaging_service.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/poste.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tavrin {
class ImageSyncService;
class IsarDatabaseService;
class LumoTextField;
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

class DepartmentService;

// What the form asks of a new member's store once its id is drawn and
// before it is written: the record to write (its photo filed under the id).
using PersonnelPrepare = std::function<Personnel(Personnel)>;
// Stores the member the form built; returns it as stored (with the id the
// store drew) or nothing. A failure throws its French message. A creation
// hands `prepare` to PersonnelService::addPersonnel.
using PersonnelSaveAction = std::function<std::optional<Personnel>(const Personnel&, const PersonnelPrepare& prepare)>;

// The welcome messages of a new account: the user name, never the password.
// Each answers whether the message went out; an unset one sends nothing.
struct PersonnelWelcomeSenders {
    std::function<MessageResult(const std::string& email, const std::string& prenom, const std::string& nom,
                                const std::string& username)>
        email;
    std::function<MessageResult(const std::string& prenom, const std::string& nom, const std::string& telephone,
                                const std::string& username)>
        whatsapp;
};
// The senders every staff form uses (the messaging module installs them).
void setPersonnelWelcomeSenders(PersonnelWelcomeSenders senders);
const PersonnelWelcomeSenders& personnelWelcomeSenders();

// What the staff form runs on.
struct AddEditPersonnelServices {
    IsarDatabaseService* database = nullptr;  // null: the process-wide ones
    users::UserService* users = nullptr;
    ImageSyncService* images = nullptr;
    // Picks the photo file; none: cancelled. Null: the platform's picker.
    std::function<std::optional<std::string>(QWidget*)> pickImage{};
    // Picks a date from a starting one; none: dismissed. Null: a calendar dialog.
    std::function<std::optional<DateTime>(QWidget*, const DateTime& start)> pickDate{};
};

// The form that creates or edits one staff member, in five tabs, with the
// new member's user account. It never writes the member itself: the opener's
// save action does; it then creates the account, sends the welcome messages
// on a worker, reports the outcome and closes.
class AddEditPersonnelDialog : public QDialog {
    Q_OBJECT
public:
    using Services = AddEditPersonnelServices;
    // The controls, for the tab builders beside the form.
    class Fields;

    AddEditPersonnelDialog(std::optional<Personnel> personnel, PersonnelSaveAction onSave, Services services = {},
                           QWidget* parent = nullptr);
    ~AddEditPersonnelDialog() override;

    // No member, or one whose id is 0.
    bool creating() const { return creating_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }

    // The confirm action.
    void save();
    // The record the fields give now (the photo as chosen, before storing it).
    Personnel buildRecord() const;

    // Field changes as the controls make them.
    void setDepartment(std::optional<std::int64_t> id);
    void setPoste(std::optional<std::int64_t> id);
    void setTypeContrat(const std::string& type);
    void setStatut(const std::string& statut);
    void setMotifInactivite(std::optional<std::string> motif);
    void toggleDay(const std::string& day, bool on);
    void setAccountSwitch(bool on);
    void setPhotoPath(std::optional<std::string> path, bool changed);
    void pickPhoto();
    // Appends a bonus as the add-bonus dialog reads it; false (and the
    // dialog's message) when the name or the amount holds no character.
    bool addPrime(const QString& nom, const QString& montant, const QString& type, const QString& description);
    void removePrime(std::size_t index);
    void addListItem(const char* list, const QString& text);
    void removeListItem(const char* list, const QString& text);

    // State the tests read.
    const std::vector<std::string>& joursTravailles() const { return jours_; }
    const std::vector<Prime>& primes() const { return primes_; }
    const std::vector<std::string>& list(const char* name) const;
    std::optional<std::int64_t> departementId() const { return departementId_; }
    std::optional<std::int64_t> posteId() const { return posteId_; }
    const std::optional<std::string>& photoPath() const { return photoPath_; }
    std::vector<Poste> offeredPostes() const;
    const std::vector<Department>& departments() const { return departments_; }
    // The add-bonus dialog, opened without waiting.
    QDialog* showAddPrimeDialog();

private:
    void initializeControllers();
    void loadData();
    QWidget* buildIdentiteTab();
    QWidget* buildContactTab();
    QWidget* buildContratTab();
    QWidget* buildRemunerationTab();
    QWidget* buildAutresTab();
    QWidget* buildCompteUtilisateurBanner();
    QWidget* buildDateField(const char* name, const QString& label, std::optional<DateTime>* value);
    QWidget* buildStringListEditor(const char* name, const QString& title);
    QWidget* buildDaysSelector();
    void refreshContrat();
    void refreshPhoto();
    void refreshPrimes();
    void refreshDays();
    void refreshList(const char* name);
    void refreshBanner();
    void refreshLists();
    void endSave();
    void accountStep(const std::optional<Personnel>& stored);
    // Files the chosen photo under the member's id; none when it fails.
    // Files the chosen photo under the member's id; runs on the save's worker.
    static std::optional<std::string> storePhoto(ImageSyncService& images, const std::optional<std::string>& path,
                                                 std::int64_t id);
    ImageSyncService& images() const;
    users::UserService& userService() const;
    // After the account exists: its welcome notices, then the form closes.
    void welcomeStep(const Personnel& member, const std::string& username);
    QWidget* messageHost() const;

    std::optional<Personnel> personnel_;
    PersonnelSaveAction onSave_;
    Services services_;
    bool creating_ = true;
    bool loading_ = true;
    bool saving_ = false;
    // Shared with the loading worker: closing the form mid-load frees it after the worker.
    std::shared_ptr<DepartmentService> departmentService_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> sends_;
    std::vector<Department> departments_;

    // Values that are not texts.
    std::optional<std::string> photoPath_;
    bool photoChanged_ = false;
    std::optional<DateTime> dateNaissance_, dateValiditeCni_, dateEmbauche_, dateDebutContrat_, dateFinEssai_,
        dateFinContrat_;
    std::optional<std::int64_t> departementId_, posteId_;
    std::string sexe_, typeContrat_, statut_;
    std::optional<std::string> situationFamiliale_, motifInactivite_, niveauEtudes_;
    bool offrePrestations_ = false, tempsPartiel_ = false, compteUtilisateur_ = false;
    std::vector<std::string> jours_;
    std::vector<Prime> primes_;
    std::vector<std::string> diplomes_, certifications_, documents_;

    std::unique_ptr<Fields> f_;
};

}  // namespace tavrin::personnel
