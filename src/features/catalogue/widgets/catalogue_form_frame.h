#pragma once

#include <QColor>
#include <QDialog>
#include <QValidator>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/record_patch.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "features/ventes/screens/cash_screen_support.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {
class DataRepositoryCatalogue;
class IsarDatabaseService;
namespace users {
class UserService;
struct User;
}  // namespace users
}  // namespace tavrin

namespace tavrin::catalogue {

// The colours of the family and category pages and dialogs.
namespace palette {
constexpr QRgb accent = 0xFF006699;
constexpr QRgb green = 0xFF0F7B0F;
constexpr QRgb orange = 0xFFD83B01;
constexpr QRgb blue = 0xFF0078D4;
constexpr QRgb red = 0xFFC42B1C;
constexpr QRgb grey = 0xFF6B6B6B;
constexpr QRgb lightBorder = 0xFFE6E8EB;
constexpr QRgb page = 0xFFF4F6FA;
}  // namespace palette

inline constexpr const char* kGererFamilles = "gerer_familles";
inline constexpr const char* kGererCategories = "gerer_categories";
inline constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// The look of the dialogs' text fields.
inline constexpr const char* kCatalogueFieldStyle =
    "QLineEdit, QPlainTextEdit { background: white; border: 1px solid #D6D9DD; border-radius: 8px;"
    " padding: 8px 10px; font-size: 14px; } QLineEdit:focus, QPlainTextEdit:focus"
    " { border: 1.5px solid #006699; }";

// Whether a user holds a feature of the catalogue module (an administrator
// holds them all; nobody signed in holds none).
bool holdsCatalogueRight(const std::optional<users::User>& user, std::string_view featureKey);

// The code of a family or category made from its name: the first three of
// A-Z and 0-9 of the upper-cased name (accents, blanks and punctuation go).
std::string codeFromName(std::string_view nom);

// A colour text of hexadecimal digits only, up to sixteen of them, read as
// ARGB (the low 32 bits); none for anything else.
std::optional<QRgb> readHexColour(const QString& digits);

// A name field's input, upper-cased as it is typed ("thé vert" reads "THÉ VERT").
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// What the family and category dialogs read and write through.
struct CatalogueFormServices {
    DataRepositoryCatalogue* repository = nullptr;  // null: the process-wide data repository
    users::UserService* users = nullptr;            // null: the process-wide one
    IsarDatabaseService* database = nullptr;        // null: the process-wide one (saves go through it)

    DataRepositoryCatalogue& repo() const;
    IsarDatabaseService& db() const;
    users::UserService& userService() const;
};

// The confirmation of a deletion: the title, the text, "Annuler" and
// "Supprimer" on the error colour. True only when "Supprimer" was pressed.
// The dialog is named "confirmDeleteDialog", its buttons "confirmCancel"
// and "confirmDelete".
bool confirmDeletion(QWidget* parent, const QString& title, const QString& text);

// The frame the family and category dialogs share: the header band (icon,
// title, the record's id, delete and close buttons), a scrolling form and
// the footer ("Annuler" and the main button), the saving state, the checks
// of the signed-in user and of the record kind's right, and the writes run
// on the screens' worker. The dialog ends accepted after a save or a
// deletion and rejected otherwise.
class CatalogueFormDialog : public QDialog {
    Q_OBJECT
public:
    bool isSaving() const { return saving_; }

protected:
    struct Frame {
        const char* icon;
        QString title;
        std::optional<std::string> recordId;  // editing: shown as "ID: ..." with the delete button
        double widthShare;
        int maxWidth;
        double heightShare;
        const char* right;         // the catalogue feature that writes this kind
        bool spinnerWhileSaving;
    };
    CatalogueFormDialog(const Frame& frame, CatalogueFormServices services, QWidget* parent);

    QVBoxLayout* form() const { return form_; }
    const CatalogueFormServices& services() const { return services_; }
    // The signed-in user allowed to write, or none after showing why not.
    std::optional<users::User> actingUser();
    // Runs the write on the worker with the saving flag on; ends the dialog
    // accepted when it returned, else shows errorPrefix and the error.
    void runWrite(std::function<void()> write, const QString& errorPrefix, std::function<void()> onSuccess);
    // Who wrote the record and when: a new one is created by user now; an edit
    // keeps its creation and names user its last editor.
    template <class Record>
    static void stampAuthors(Record& r, const std::optional<Record>& stored, const users::User& user,
                             const DateTime& now) {
        r.createdAt = stored ? stored->createdAt : now;
        r.updatedAt = now;
        r.createdBy = stored ? stored->createdBy : user.id;
        r.createdByName = stored ? stored->createdByName : user.fullName();
        if (stored) {
            r.updatedBy = user.id;
            r.updatedByName = user.fullName();
        }
    }
    // Saves the record on the worker: what the user changed of the copy the
    // dialog opened (stored), or the new record, applied to the record as
    // stored now, under one key until it goes through. Once stored it becomes
    // saved (as written) and the dialog ends accepted.
    template <class Record>
    void writeRecord(const Record& r, const std::optional<Record>& stored, const char* collection,
                     std::optional<Record>& saved) {
        IsarDatabaseService* db = &services().db();
        auto session = session_;
        const RecordPatch patch = stored ? session->vers(collection, r.id, stored->toJson(), r.toJson())
                                         : RecordPatch::creation(collection, r.id, r.toJson());
        auto written = std::make_shared<Record>(r);
        runWrite(
            [db, session, patch, written] {
                const auto out = session->appliquer(*db, {patch});
                if (!out.empty() && out.front().is_object()) *written = Record::fromJson(out.front());
            },
            "Erreur: ", [written, &saved] { saved = *written; });
    }
    // Removes the record collection/id through the same keyed road.
    std::function<void()> removal(const char* collection, const std::string& id) {
        IsarDatabaseService* db = &services().db();
        auto session = session_;
        const RecordPatch patch = RecordPatch::suppression(collection, id);
        return [db, session, patch] { session->appliquer(*db, {patch}); };
    }
    // With a signed-in user allowed to write, asks whether to delete "nom"
    // (the dialog titled title); on "Supprimer" runs remove on the worker,
    // then onDeleted.
    void deleteAfterConfirm(const QString& title, const std::string& nom, std::function<void()> remove,
                            std::function<void()> onDeleted);
    // The main button's and the delete button's work.
    virtual void save() = 0;
    virtual void deleteRecord() = 0;
    void setSaving(bool saving);

private:
    CatalogueFormServices services_;
    Frame frame_;
    ventes::LatestLoad write_{this};
    // This dialog's saves: the stored values a conflict showed and the key of
    // the save not yet through (one dialog, one action).
    std::shared_ptr<RecordPatchSession> session_ = std::make_shared<RecordPatchSession>();
    bool saving_ = false;
    QVBoxLayout* form_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
    QPushButton* deleteButton_ = nullptr;
};

}  // namespace tavrin::catalogue
