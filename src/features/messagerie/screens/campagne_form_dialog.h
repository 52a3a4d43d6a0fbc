#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "features/messagerie/models/campagne.h"
#include "features/messagerie/services/campagne_import.h"
#include "features/messagerie/widgets/colored_text_editing_controller.h"
#include "platform/date_time.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin::messagerie {

class CampagneClientsModel;

inline constexpr const char* kAucunDestinataireChoisi = "Sélectionnez au moins un destinataire";

// Creating or editing a client campaign: name, channel, subject, the
// message with its placeholders, and the recipients (all clients, a group,
// a hand-picked selection, or contacts imported from a file and matched to
// clients). It stores nothing: the campaign screen stores what it returns.
class CampagneFormDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { tous, groupe, manuel, import };
    struct Input {
        std::optional<Campagne> campagne{};  // none: a new campaign
        std::vector<clients::Groupe> groupes{};
        std::vector<clients::Client> clients{};
        bool peutImporter = false;
        // The file picker of the import; unset: the platform's.
        std::function<std::optional<std::filesystem::path>()> pickFile{};
        std::function<DateTime()> now{};  // unset: the machine clock
    };
    explicit CampagneFormDialog(Input input, QWidget* parent = nullptr);
    ~CampagneFormDialog() override;

    // Opens the dialog and waits; the campaign after a successful save.
    static std::optional<Campagne> run(QWidget* parent, Input input);

    static const std::vector<MessageParameter>& parametres();

    const std::optional<Campagne>& result() const { return result_; }
    Mode mode() const { return mode_; }
    void setMode(Mode m);
    const std::optional<std::string>& groupeChoisi() const { return groupeId_; }
    const std::vector<std::string>& selection() const { return selection_; }
    const std::vector<ContactImporte>& contactsImportes() const { return importes_; }
    // The clients listed in manual mode, after the city and country filters.
    std::vector<clients::Client> clientsFiltres() const;
    int nombreDestinataires() const;
    void setFiltres(const QString& ville, const QString& pays);
    void effacerFiltres();
    void basculerClient(const std::string& id);
    void insererParametre(const QString& key);
    // Reads a file's contacts; false (and the message shown) when it cannot.
    bool importerFichier(const std::filesystem::path& path);
    void choisirFichier();
    void enregistrer();

private:
    void build();
    void refreshMode();
    void refreshManual();
    void refreshSummary();
    void refreshImport();
    void showError(const QString& text);

    Input input_;
    std::optional<Campagne> result_;
    Mode mode_ = Mode::groupe;
    CanalDiffusion canal_ = CanalDiffusion::whatsapp;
    std::optional<std::string> groupeId_;
    std::vector<std::string> selection_;
    QString ville_, pays_;
    std::vector<ContactImporte> importes_;
    bool messageTouched_ = false;

    QLineEdit* nom_;
    QComboBox* canalBox_;
    QLineEdit* objet_;
    QPlainTextEdit* message_;
    ColoredTextEditingController* highlighter_;
    QLabel* nomError_;
    QLabel* objetError_;
    QLabel* messageError_;
    std::vector<QToolButton*> modeCards_;
    QStackedWidget* panel_;
    QComboBox* groupeBox_;
    QLineEdit* villeField_;
    QLineEdit* paysField_;
    QLabel* filterCount_;
    QPushButton* clearFilters_;
    QStackedWidget* clientsStack_;
    QListView* clientList_;
    CampagneClientsModel* clientsModel_;
    QPushButton* importButton_;
    QLabel* importCount_;
    QListView* importList_;
    CampagneClientsModel* importModel_;
    QLabel* summary_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tavrin::messagerie
