#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/pointage/services/pointage_import_service.h"
#include "platform/subscription.h"

class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
namespace personnel {
class PersonnelService;
}
}  // namespace tavrin

namespace tavrin::pointage {

// A null service is the process-wide one.
struct PointageImportScreenServices {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
};

// The badge-reader import as a full page in four steps: the file and its
// analysis, the columns found with the first rows, the lines with their
// errors, and the counts of what was written. Reading and writing run on a
// worker behind "Traitement en cours...". The page ends through its last
// button with true (the time-clock screen reloads) or through the app bar's
// back arrow with false.
class PointageImportScreen : public QWidget {
    Q_OBJECT
public:
    enum Step { fichier = 0, colonnes = 1, apercu = 2, resultat = 3 };

    explicit PointageImportScreen(PointageImportScreenServices services = {}, QWidget* parent = nullptr);
    ~PointageImportScreen() override;

    // The system picker for one badge file; cancelling changes nothing.
    void pickFile();
    // What the picker hands back, and the chosen file's close button.
    void chooseFile(const QString& path);
    void clearFile();
    void analyserFichier();
    void traiterDonnees();
    void importerPointages();
    void goToStep(Step step);

    Step currentStep() const { return step_; }
    bool busy() const { return busy_; }
    const std::optional<ImportAnalyseResult>& analysis() const { return analyse_; }
    const std::vector<PointageImportLine>& lines() const { return lines_; }
    int validLineCount() const;
    std::int64_t imported() const { return imported_; }
    std::int64_t failed() const { return failed_; }
    // The staff the lines are matched against, as last loaded.
    std::size_t staffCount() const;

    // Both ways of leaving: the last button gives true, the back arrow false.
    std::function<void(bool reload)> onFinished;

signals:
    void finished(bool reload);

private:
    void loadPersonnel();
    void finish(bool reload);
    void redraw();
    QWidget* buildStepIndicator();
    QWidget* buildStep1FileSelection();
    QWidget* buildStep2ColumnMapping();
    QWidget* buildStep3Preview();
    QWidget* buildStep4Result();
    QWidget* buildCurrentStep();

    PointageImportScreenServices services_;
    std::unique_ptr<personnel::PersonnelService> staff_;
    std::unique_ptr<ventes::LatestLoad> staffLoad_;
    std::unique_ptr<ventes::LatestLoad> work_;
    Subscription refresh_;

    Step step_ = fichier;
    bool busy_ = false;
    std::optional<QString> filePath_;
    std::optional<QString> fileName_;
    std::optional<ImportAnalyseResult> analyse_;
    std::vector<PointageImportLine> lines_;
    std::int64_t imported_ = 0;
    std::int64_t failed_ = 0;
    // One key per set of lines, kept across a retry after a network failure
    // so that a client machine's server writes each lot once.
    std::string actionKey_;

    QVBoxLayout* body_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace tavrin::pointage
