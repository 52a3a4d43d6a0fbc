#include "platform/plugins/secure_key_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tavrin {

const char* const kSecureKeyStoreNotRemembered =
    "Aucun trousseau sécurisé n'est disponible : les mots de passe sont gardés pour cette session "
    "seulement et ne seront pas mémorisés.";

void InMemorySecureKeyStore::write(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    secrets_[key] = value;
}

std::optional<std::string> InMemorySecureKeyStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(key);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

void InMemorySecureKeyStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    secrets_.erase(key);
}

std::string InMemorySecureKeyStore::statusMessage() const { return kSecureKeyStoreNotRemembered; }

namespace {

// A keychain that does not answer in this time is treated as absent rather
// than freezing the screen.
constexpr int kKeychainJobTimeoutMs = 20000;

struct KeychainOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString message;
    QByteArray data;
};

// Runs one job to its end in a local loop, on the calling thread, which is
// the application's.
KeychainOutcome keychainRunHere(const std::function<QKeychain::Job*()>& make, bool isRead) {
    KeychainOutcome out;
    QKeychain::Job* job = make();
    job->setAutoDelete(false);
    // Never let the library fall back to a plain settings file.
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kKeychainJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) loop.exec();
    if (!finished) {
        out.error = QKeychain::OtherError;
        out.message = QStringLiteral("no answer from the keychain");
    } else {
        out.error = job->error();
        out.message = job->errorString();
        if (isRead && out.error == QKeychain::NoError)
            out.data = static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData();
    }
    // The library's queue may still hold the job until its own events run.
    job->deleteLater();
    return out;
}

// Without an application there is no loop for the job, which counts as no
// keychain. The library queues every job in one object of the thread that
// first used it and follows the jobs by direct calls, so a job made and freed
// on a worker leaves that queue a dangling pointer: every job runs on the
// application's thread, a worker waiting for it.
KeychainOutcome keychainRun(std::function<QKeychain::Job*()> make, bool isRead) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        KeychainOutcome out;
        out.error = QKeychain::NoBackendAvailable;
        out.message = QStringLiteral("no application loop");
        return out;
    }
    if (QThread::currentThread() == app->thread()) return keychainRunHere(make, isRead);
    struct Attente {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        KeychainOutcome out;
    };
    auto attente = std::make_shared<Attente>();
    QMetaObject::invokeMethod(
        app,
        [attente, make = std::move(make), isRead] {
            auto out = keychainRunHere(make, isRead);
            std::lock_guard lock(attente->mutex);
            attente->out = std::move(out);
            attente->done = true;
            attente->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(attente->mutex);
    // The application's thread may itself be waiting for this worker: past
    // the job's own deadline the keychain counts as not answering.
    if (!attente->cv.wait_for(lock, std::chrono::milliseconds(kKeychainJobTimeoutMs + 5000),
                              [&] { return attente->done; })) {
        KeychainOutcome out;
        out.error = QKeychain::OtherError;
        out.message = QStringLiteral("no answer from the keychain");
        return out;
    }
    return attente->out;
}

}  // namespace

KeychainSecureKeyStore::KeychainSecureKeyStore(std::string service) : service_(std::move(service)) {}

bool KeychainSecureKeyStore::persistent() const {
    std::lock_guard lock(mutex_);
    return !unavailable_;
}

std::string KeychainSecureKeyStore::statusMessage() const {
    std::lock_guard lock(mutex_);
    return unavailable_ ? std::string(kSecureKeyStoreNotRemembered) : std::string();
}

void KeychainSecureKeyStore::fallBack(const std::string& reason) {
    std::lock_guard lock(mutex_);
    unavailable_ = true;
    reason_ = reason;
}

void KeychainSecureKeyStore::write(const std::string& key, const std::string& value) {
    if (!persistent()) {
        memory_.write(key, value);
        return;
    }
    const KeychainOutcome out = keychainRun(
        [service = service_, key, value]() -> QKeychain::Job* {
            auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service));
            job->setKey(QString::fromStdString(key));
            job->setBinaryData(QByteArray::fromStdString(value));
            return job;
        },
        false);
    if (out.error != QKeychain::NoError) {
        // Any refusal (no Secret Service, no bus, locked and dismissed) keeps
        // the secret for the session instead of losing it.
        fallBack(out.message.toStdString());
        memory_.write(key, value);
    }
}

std::optional<std::string> KeychainSecureKeyStore::read(const std::string& key) {
    if (!persistent()) return memory_.read(key);
    const KeychainOutcome out = keychainRun(
        [service = service_, key]() -> QKeychain::Job* {
            auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service));
            job->setKey(QString::fromStdString(key));
            return job;
        },
        true);
    if (out.error == QKeychain::NoError) return out.data.toStdString();
    if (out.error == QKeychain::EntryNotFound) return std::nullopt;
    fallBack(out.message.toStdString());
    return memory_.read(key);
}

void KeychainSecureKeyStore::remove(const std::string& key) {
    memory_.remove(key);
    if (!persistent()) return;
    const KeychainOutcome out = keychainRun(
        [service = service_, key]() -> QKeychain::Job* {
            auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service));
            job->setKey(QString::fromStdString(key));
            return job;
        },
        false);
    if (out.error != QKeychain::NoError && out.error != QKeychain::EntryNotFound)
        fallBack(out.message.toStdString());
}

}  // namespace tavrin
