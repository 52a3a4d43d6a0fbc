#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/screens/client_form_state.h"
#include "features/users/models/user.h"
#include "platform/subscription.h"

class QBoxLayout;
class QComboBox;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

#include "core/database/record_patch.h"

namespace tavrin {
class DataRepositoryClients;
class ImageSyncService;
class IsarDatabaseService;
class MessagingService;
class SyncedImageWidget;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace parametres {
class ParametresService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::clients {

// The services of the client screens; a null one is the process-wide one.
struct ClientScreensServices {
    DataRepositoryClients* repository = nullptr;
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    parametres::ParametresService* parametres = nullptr;
    MessagingService* messaging = nullptr;
    ImageSyncService* images = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's

    DataRepositoryClients& repo() const;
    IsarDatabaseService& db() const;
    users::UserService& userService() const;
    parametres::ParametresService& parametresService() const;
    MessagingService& messagingService() const;
    ImageSyncService& imageService() const;
    PostedValueNotifier<int>& refresh() const;
};

// The full-screen form that creates a client or edits one. Its inputs come
// from the configured client fields; the save runs on a worker and the form
// closes with the stored client (the `saved` signal), or with nothing when
// left by "Annuler" or the back arrow. A new client's identifier and code are
// drawn once per opening, so a save tried again after a lost answer replaces
// the same record instead of creating a second client.
class ClientFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClientFormScreen(std::optional<Client> client, ClientScreensServices services = {},
                              QWidget* parent = nullptr);
    ~ClientFormScreen() override;

    bool isEdit() const { return edite_.has_value(); }
    const ClientFormState& state() const { return state_; }
    bool isSaving() const { return isSaving_; }
    bool loadingGroupes() const { return loadingGroupes_; }
    bool loadingTiersPayants() const { return loadingTiersPayants_; }
    const std::vector<Groupe>& groupes() const { return groupes_; }
    const std::vector<TiersPayant>& tiersPayants() const { return tiersPayants_; }

    void save();
    // The photo picked from a file, checked before anything is kept.
    void pickImageFile(const QString& path);
    void removeImage();
    // Opens the group creation dialog (nothing without a logged-in user).
    QDialog* showCreateGroupeDialog();
    void selectGroupe(const std::optional<std::string>& id);
    void selectTiersPayant(const std::optional<std::string>& id);
    void setTypeRemise(const std::string& type);

    // The coverage summary lines of a payer organisation (label, value).
    static std::vector<std::pair<QString, QString>> couvertureInfo(const TiersPayant& t);
    // Whether a user may store this client (new or edited) or create a group.
    static bool peutEnregistrer(const users::User& u, bool edit);
    static bool peutCreerGroupe(const users::User& u);

    // Tests: waits for the greeting sends started by saves.
    static void waitForGreetings();

signals:
    void saved(const tavrin::clients::Client& client);
    void closed();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildUi();
    void rebuildFields();
    void refreshPreview();
    void refreshHeader();
    void refreshGroupeCard();
    void refreshTiersCard();
    void refreshPhoto();
    void refreshRemise();
    void applyErrors(const std::map<std::string, std::string>& errors);
    void applyLayout();
    void loadGroupes(std::function<void()> then = {});
    void loadTiersPayants();
    void closeForm(std::optional<Client> result);
    void showError(const QString& text);
    // A creation pressed again with a correction after lost answers: the
    // client stored is the first press's (stocke), told with the reason.
    void premiereCreationGardee(const Client& stocke, const QString& raison);

    QWidget* buildBaseFieldInput(const ChampDeBase& champ);
    QWidget* buildCustomFieldInput(const ChampPersoFormulaire& champ);
    QWidget* buildTextInput(const std::string& key, const std::string& label, TypeChampFormulaire type, bool base);
    QWidget* buildAdresseField(const std::string& key, const std::string& label);
    QWidget* buildDateBox(const std::string& key, const std::string& label, bool base, bool obligatoire);
    QWidget* buildSwitch(const std::string& key, const std::string& label);
    QWidget* buildChoice(const std::string& key, const std::string& label, const std::vector<std::string>& options);
    QLineEdit* lineEdit(const std::string& key, const QString& label);
    QFrame* card(const QString& icon, const QString& title, QWidget* trailing, QVBoxLayout** content);
    void selectDateForField(const std::string& key, bool base);

    ClientScreensServices services_;
    std::optional<Client> edite_;
    // The saves of an edit as patches from edite_, across presses.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    ClientFormState state_;
    std::optional<users::User> currentUser_;
    // Drawn at the first save of a new client and kept for its retries, with
    // the creation's key: a press after a lost answer meets the client the
    // first one stored, even when a field was corrected meanwhile.
    std::optional<std::string> nouvelId_;
    std::shared_ptr<LanActionEnAttente> creation_ = std::make_shared<LanActionEnAttente>();
    // The photo as stored by an earlier try of this save.
    std::optional<std::string> photoStockee_;
    bool isSaving_ = false;
    bool loadingGroupes_ = true;
    bool loadingTiersPayants_ = true;
    bool closing_ = false;
    bool shownOnce_ = false;
    std::vector<Groupe> groupes_;
    std::vector<TiersPayant> tiersPayants_;
    std::map<std::string, std::string> errors_;

    std::unique_ptr<ventes::LatestLoad> groupesLoad_;
    std::unique_ptr<ventes::LatestLoad> tiersLoad_;
    std::unique_ptr<ventes::LatestLoad> saveLoad_;
    std::unique_ptr<ventes::LatestLoad> settingsLoad_;
    Subscription refreshSub_;
    Subscription terminologySub_;

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QBoxLayout* body_ = nullptr;
    QWidget* mainForm_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    QBoxLayout* photoGroupeRow_ = nullptr;
    QLineEdit* nomInput_ = nullptr;
    QLabel* nomError_ = nullptr;
    QVBoxLayout* fieldsBox_ = nullptr;
    QWidget* fieldsHost_ = nullptr;
    std::map<std::string, QLabel*> errorLabels_;
    QComboBox* tiersCombo_ = nullptr;
    QWidget* tiersLoading_ = nullptr;
    QFrame* couverture_ = nullptr;
    QVBoxLayout* couvertureLines_ = nullptr;
    QWidget* photoEmpty_ = nullptr;
    QWidget* photoFull_ = nullptr;
    SyncedImageWidget* photoImage_ = nullptr;
    QComboBox* groupeCombo_ = nullptr;
    QWidget* groupeLoading_ = nullptr;
    QWidget* groupeContent_ = nullptr;
    QFrame* groupeInfo_ = nullptr;
    QLabel* groupeInfoNom_ = nullptr;
    QLabel* groupeInfoDescription_ = nullptr;
    QPushButton* nouveauGroupe_ = nullptr;
    QPushButton* remisePourcentage_ = nullptr;
    QPushButton* remiseMontant_ = nullptr;
    QLineEdit* remiseInput_ = nullptr;
    QLabel* remiseLabel_ = nullptr;
    SyncedImageWidget* previewImage_ = nullptr;
    QLabel* previewNom_ = nullptr;
    QLabel* previewGroupe_ = nullptr;
};

}  // namespace tavrin::clients
