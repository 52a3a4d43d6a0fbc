/*
 * Builds the scrolling column and cards of a settings section and carries its saves to a small
 * worker pool and back. A save first makes the new record current on the calling thread, then
 * stores a copy on a worker; the outcome returns through the application's event queue and is
 * dropped if the section has gone. Callbacks can therefore touch widgets, while the work itself
 * must not.
 */
#include "features/parametres/widgets/parametres_section.h"

#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QEvent>
#include <QThreadPool>
#include <QVBoxLayout>

#include <exception>

#include "core/repository/lan_http.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/param_controls.h"

namespace tavrin::parametres {

namespace {
QThreadPool& parametresSectionPool() {
    // Created on first use, so the application object must already exist; as its child, the pool
    // is deleted with it. At most four jobs run at once and further ones queue.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}
}  // namespace

ParametresSection::ParametresSection(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sectionScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName("sectionColumn");
    content->setAttribute(Qt::WA_StyledBackground);
    // The rule names the column by its object name, so the background does not spread to the cards
    // and fields inside it.
    content->setStyleSheet(QStringLiteral("#sectionColumn { background: %1; }")
                               .arg(QColor::fromRgb(AppTheme::pageBackground).name()));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(28, 24, 28, 28);
    column_->setSpacing(16);
    // Keeps a short column at the top instead of spreading its cards over the height.
    column_->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

ParametresSection::~ParametresSection() {
    // Runs before the QWidget destructor deletes the children. By then the derived section is
    // already gone, and a field losing the focus could otherwise commit into it.
    for (auto* input : findChildren<ParamTextInput*>()) input->detach();
}

// The returned layout already holds the title, so the caller's rows land below it.
QVBoxLayout* ParametresSection::addCard(const QString& title, std::string_view icon, const QString& objectName) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new ParamCardTitle(title, icon, body));
    auto* card = new settings::LumoCard(body);
    card->setObjectName(objectName);
    column_->addWidget(card);
    return layout;
}

void ParametresSection::reserverAuxAdministrateurs(QVBoxLayout* card, const std::vector<QWidget*>& reglages) {
    // Disabling a row disables its children too. The note goes to the current end of the card, so
    // call this once the rows are in.
    for (auto* r : reglages) r->setEnabled(false);
    auto* note = new QLabel(QString::fromUtf8("Réservé aux administrateurs : ces réglages valent pour tous les postes"));
    note->setObjectName("reserveAdministrateurs");
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    card->addWidget(note);
}

void ParametresSection::addDivider(QVBoxLayout* layout) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { border: none; background: %1; }")
                            .arg(QColor::fromRgb(AppTheme::divider).name()));
    layout->addWidget(line);
}

void runParametresWork(QObject* context, std::function<void()> work,
                       std::function<void(bool, const QString&)> done) {
    QPointer<QObject> guard(context);
    // The LAN scope is read here, on the calling thread, and set up again on the worker for as
    // long as the job lasts.
    parametresSectionPool().start([guard, own = LanBackgroundScope::active(), work = std::move(work),
                                   done = std::move(done)] {
        const LanBackgroundScope mark(own);
        QString error;
        bool ok = true;
        // Nothing thrown may leave a pool thread, so each exception becomes a failed outcome with
        // a text.
        try {
            work();
        } catch (const std::exception& e) {
            ok = false;
            error = QString::fromStdString(e.what());
        } catch (...) {
            ok = false;
            error = QStringLiteral("erreur inconnue");
        }
        // Queued to the application object rather than to context, which may be deleted while the
        // work runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, ok, error, done] {
                // Tested on the main thread, where widgets are destroyed, so context cannot vanish
                // between the test and the call.
                if (guard && done) done(ok, error);
            },
            Qt::QueuedConnection);
    });
}

void ParametresSection::runInBackground(std::function<void()> work, std::function<void()> onSuccess,
                                        std::function<void(const QString&)> onFailure) {
    QPointer<ParametresSection> self(this);
    runParametresWork(this, std::move(work), [self, onSuccess, onFailure](bool ok, const QString& error) {
        // Only a section closed meanwhile drops the outcome. A section not yet
        // painted (just built, or under a page transition) still takes it, or
        // its busy state would never clear.
        if (!self) return;
        if (ok && onSuccess) onSuccess();
        if (!ok && onFailure) onFailure(error);
    });
}

void ParametresSection::saveInBackground(std::function<void()> save, std::function<void()> onSuccess) {
    // A bare this is enough: runInBackground drops the callback once the section is gone.
    runInBackground(std::move(save), std::move(onSuccess), [this](const QString& e) { showSaveError(e); });
}

void ParametresSection::showSaveError(const QString& message) {
    showMessage(this, QString::fromUtf8(kSaveErrorPrefix) + message, MessageKind::failure);
}

void ParametresSection::saveGeneraux(ParametresService& service,
                                     const std::function<void(ParametresGeneraux&)>& edit,
                                     std::function<void()> onSuccess) {
    auto current = service.parametresGeneraux();
    // With nothing loaded, edit is not called, no worker starts and onSuccess does not run.
    if (!current) {
        showSaveError(QString::fromUtf8(ParametresService::kNotLoaded));
        return;
    }
    edit(*current);
    // Done before the worker starts, so a second save made right after this one edits a record
    // that already holds the first change.
    service.makeCurrent(*current);
    ParametresService* svc = &service;
    // The worker gets its own copy of the record. The service is held by a bare pointer and must
    // outlive the job, since the guard covers only the section.
    saveInBackground([svc, record = *current] { svc->storeCurrentGeneraux(record); }, std::move(onSuccess));
}

void ParametresSection::saveModules(ParametresService& service, const ParametresModules& next,
                                    std::function<void()> onSuccess) {
    service.makeCurrent(next);
    ParametresService* svc = &service;
    saveInBackground([svc, next] { svc->storeCurrentModules(next); }, std::move(onSuccess));
}

void ParametresSection::showSuccess(const QString& message) { showMessage(this, message, MessageKind::success); }

void ParametresSection::waitForBackgroundForTests() {
    // A delivered outcome may start more work: go until nothing is left.
    // While workers run, the calls they queue to the application are still
    // delivered (a worker may wait on the main thread: a keychain read on a
    // service's first use), but no paint or layout runs beside them.
    auto& pool = parametresSectionPool();
    // Only rounds that find the pool idle count, so a job slower than 2 ms does not use up the 20
    // rounds, while outcomes that keep starting new work still come to an end.
    for (int drained = 0; drained < 20;) {
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        if (!pool.waitForDone(2)) continue;
        ++drained;
        QCoreApplication::processEvents();
        if (pool.activeThreadCount() == 0) {
            // A job started by an outcome may finish before the count above is read, leaving its
            // own outcome queued. This pass delivers it, and the count is read again in case that
            // started more.
            QCoreApplication::processEvents();
            if (pool.activeThreadCount() == 0) break;
        }
    }
}

}  // namespace tavrin::parametres
