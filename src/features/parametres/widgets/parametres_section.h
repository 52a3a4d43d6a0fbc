#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"

class QVBoxLayout;

namespace tavrin::parametres {

class ParametresService;

// Runs work on the settings' worker pool and hands its outcome (ok, or the
// error's text) to done on the main thread, unless context is gone by then.
void runParametresWork(QObject* context, std::function<void()> work, std::function<void(bool, const QString&)> done);

// The frame every settings section shares: one scrolling column that opens
// with the section header, white cards, and the road of a save. Saves and
// other waits run on a worker; their outcome is applied on the main thread
// while the section still exists.
class ParametresSection : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSaveErrorPrefix = "Erreur lors de la sauvegarde: ";

    explicit ParametresSection(QWidget* parent = nullptr);
    ~ParametresSection() override;

    // Tests only: waits for the workers of every section and delivers their outcomes.
    static void waitForBackgroundForTests();

protected:
    QVBoxLayout* column() const { return column_; }
    // A card with a title; the caller fills the returned layout.
    QVBoxLayout* addCard(const QString& title, std::string_view icon, const QString& objectName = {});
    void addDivider(QVBoxLayout* layout);
    // For a user who is not an administrator: the settings of the card that
    // apply to every machine of the site are shown, not changed.
    void reserverAuxAdministrateurs(QVBoxLayout* card, const std::vector<QWidget*>& reglages);

    // Runs work on a worker, then success or failure (with the error's text)
    // on the main thread unless this section has been closed meanwhile.
    void runInBackground(std::function<void()> work, std::function<void()> onSuccess,
                         std::function<void(const QString&)> onFailure);
    // A save: a failure shows the red save-error bar.
    void saveInBackground(std::function<void()> save, std::function<void()> onSuccess = {});
    void showSaveError(const QString& message);
    // Saves the service's current general settings with edit applied to
    // them (the section's own part); the record becomes current at once.
    void saveGeneraux(ParametresService& service, const std::function<void(ParametresGeneraux&)>& edit,
                      std::function<void()> onSuccess = {});
    void saveModules(ParametresService& service, const ParametresModules& next, std::function<void()> onSuccess = {});
    void showSuccess(const QString& message);

private:
    QVBoxLayout* column_;
};

}  // namespace tavrin::parametres
