#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "features/personnel/models/personnel.h"
#include "features/users/models/app_module.h"
#include "features/users/models/permission_group.h"
#include "features/stocks/models/entrepot.h"
#include "features/users/models/user.h"
#include "platform/json.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tavrin::users {

class PermissionEditor;

// The form of an account: user name, an optional new password, the group
// or the direct permissions. It stores nothing: the result map goes to the
// callback, and the dialog closes after it returned. Built with staff
// members instead of an account, it creates the account of one of them.
// Shows a new account's generated password, once, to the one who made the
// account ("initialPasswordDialog", its text in "initialPassword"): nothing
// else keeps it but the account's hash. Opened by open when given, else
// window-modal over parent; deletes itself when closed.
QDialog* showInitialPassword(QWidget* parent, const QString& username, const QString& password,
                             const std::function<void(QWidget*)>& open = {});

class UserFormDialog : public QDialog {
    Q_OBJECT
public:
    using SubmitAction = std::function<void(const Json& result)>;
    UserFormDialog(User user, std::vector<PermissionGroup> groups, std::vector<AppModule> modules, SubmitAction onSubmit,
                   QWidget* parent = nullptr);
    // Creation, for one of the staff members offered (those without an account).
    UserFormDialog(std::vector<personnel::Personnel> personnels, std::vector<PermissionGroup> groups,
                   std::vector<AppModule> modules, SubmitAction onSubmit, QWidget* parent = nullptr);

    bool creating() const { return creating_; }
    // Chooses the staff member and proposes its user name ("a.cdef" for Ab
    // Cd Ef), replacing the field's text.
    void choosePersonnel(const personnel::Personnel& p);
    const std::optional<personnel::Personnel>& selectedPersonnel() const { return selectedPersonnel_; }

    PermissionEditor* editor() const { return editor_; }
    bool submit();
    // The locations the account may work from: shown only where the site
    // manages several warehouses. Ids chosen earlier but no longer offered
    // stay chosen and counted.
    void setLocations(std::vector<stocks::Entrepot> entrepots, bool gestionEntrepots);
    const std::vector<std::string>& selectedEntrepotIds() const { return selectedEntrepotIds_; }

    // The offers' circle: the upper-cased first letters of prenom and nom.
    static QString initialesPersonnel(const personnel::Personnel& p);
    // Offers the staff members the text finds (all of them for an empty text).
    void filterPersonnels(const QString& text);

private:
    void build(std::vector<AppModule> modules);
    void groupChanged();

    User user_;
    bool creating_ = false;
    std::vector<personnel::Personnel> personnels_;
    std::optional<personnel::Personnel> selectedPersonnel_;
    QLineEdit* personnelSearch_ = nullptr;
    QListWidget* personnelOffers_ = nullptr;
    QLabel* personnelError_ = nullptr;
    QWidget* selectedBox_ = nullptr;
    QLabel* selectedText_ = nullptr;
    std::vector<PermissionGroup> groups_;
    SubmitAction onSubmit_;
    QLineEdit* username_;
    QLineEdit* password_ = nullptr;
    QLabel* usernameError_;
    QLabel* passwordError_ = nullptr;
    QComboBox* group_;
    QLabel* inheritedNote_;
    PermissionEditor* editor_;
    std::vector<std::string> selectedEntrepotIds_;
    QWidget* locations_;
    QLabel* locationBadge_ = nullptr;
};

}  // namespace tavrin::users
