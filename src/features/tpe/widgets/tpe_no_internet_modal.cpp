/*
 * Tests the connection by resolving one host name, and keeps a modal dialog open until that test
 * succeeds. The host comes from the preferences; the lookup runs on a detached thread while the
 * caller waits up to a limit. tpeHasInternet does this away from the calling thread and hands the
 * result to a callback, which the dialog's retry button uses to close or to offer another try. No
 * connection to the host is opened, so a true answer says only that its name resolved.
 */
#include "features/tpe/widgets/tpe_no_internet_modal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/widgets/screen_load.h"
#include "features/tpe/services/tpe_service.h"
#include "features/tpe/widgets/tpe_ui.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"
#include "platform/text.h"

namespace tavrin::tpe {

namespace {

// Guards the replaceable resolver, which a test sets on one thread while workers read it on
// others.
std::mutex& tpeNetResolverMutex() {
    static std::mutex m;
    return m;
}
// An empty function means that none is set, and the system's resolver is used.
TpeResolver& tpeNetResolverForTests() {
    static TpeResolver r;
    return r;
}

bool tpeNetSystemResolve(const std::string& host) {
    addrinfo hints{};
    // Either address family will do: a host with only an IPv6 address counts as found.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    bool usable = false;
    for (addrinfo* a = res; a; a = a->ai_next)
        if (a->ai_addr && a->ai_addrlen > 0) usable = true;
    // getaddrinfo allocated the list, so it must be handed back here; the early return above has
    // no list to free.
    freeaddrinfo(res);
    return usable;
}

}  // namespace

void setTpeResolverForTests(TpeResolver resolver) {
    std::lock_guard lock(tpeNetResolverMutex());
    tpeNetResolverForTests() = std::move(resolver);
}

std::string tpeConnectivityHost(Preferences& prefs) {
    if (auto h = prefs.getString(kTpeConnectivityHostPreference)) {
        // A preference of blanks only counts as not set, and the service's address is tried next.
        const std::string t = text::trim(*h);
        if (!t.empty()) return t;
    }
    // The service's own host: the only name the terminal needs to reach.
    if (auto url = prefs.getString(TpeService::kApiUrlPreference))
        return QUrl(QString::fromStdString(text::trim(*url))).host().toStdString();
    return {};
}

namespace {

// Whether the host's name resolves within the limit; owns what it uses (a
// copy of the name), so it may run on any thread.
bool tpeNetHostResolves(const std::string& host, std::chrono::milliseconds limit) {
    TpeResolver resolver;
    {
        std::lock_guard lock(tpeNetResolverMutex());
        // Copied under the lock and called after it: a slow lookup does not hold the mutex, and
        // replacing the resolver leaves a running one alone.
        resolver = tpeNetResolverForTests();
    }
    if (!resolver) resolver = tpeNetSystemResolve;
    // The system's resolution cannot be cut short: it finishes on its own
    // thread, whose answer nobody waits for once the limit passed.
    struct Etat {
        std::mutex m;
        std::condition_variable cv;
        bool fini = false;
        bool ok = false;
    };
    // Shared by the caller and the thread, and freed by whichever ends last. On the caller's stack
    // it would be gone when a lookup finishes after the limit.
    auto etat = std::make_shared<Etat>();
    std::thread([etat, resolver, host] {
        bool ok = false;
        // An exception that leaves a thread's function ends the program, so a resolver that throws
        // counts as a name not found.
        try {
            ok = resolver(host);
        } catch (...) {
        }
        std::lock_guard lock(etat->m);
        etat->fini = true;
        etat->ok = ok;
        etat->cv.notify_all();
    }).detach();
    std::unique_lock lock(etat->m);
    // The test of fini covers a wake-up without cause and a thread that finished before the wait
    // began. With a limit of 4 s, a lookup taking 1 s answers after 1 s; one taking 6 s gives
    // false at 4 s.
    if (!etat->cv.wait_for(lock, limit, [&] { return etat->fini; })) return false;
    return etat->ok;
}

}  // namespace

bool tpeHasInternetNow(Preferences& prefs, std::chrono::milliseconds limit) {
    std::string host;
    try {
        host = tpeConnectivityHost(prefs);
    } catch (const std::exception&) {
        return false;
    }
    // No host to look up passes at once, without a thread, whereas unreadable preferences fail
    // above.
    if (host.empty()) return true;
    return tpeNetHostResolves(host, limit);
}

void tpeHasInternet(QObject* context, std::function<void(bool)> done, Preferences* prefs) {
    // The preferences are read here, on the main thread; the worker owns the
    // host's name only.
    Preferences& p = prefs ? *prefs : plugins::preferences();
    // Three cases: no value when the preferences could not be read (answers false), an empty name
    // (answers true), and a name to resolve.
    std::optional<std::string> host;
    try {
        host = tpeConnectivityHost(p);
    } catch (const std::exception&) {
        host.reset();
    }
    // The outer function does the lookup and returns the inner one, which delivers the answer.
    // done is called without a test, so it must not be empty.
    ScreenLoad(context).start([host, done = std::move(done)]() -> std::function<void()> {
        const bool ok = host && (host->empty() || tpeNetHostResolves(*host, std::chrono::seconds(4)));
        return [done, ok] { done(ok); };
    });
}

TpeNoInternetModal::TpeNoInternetModal(Preferences* prefs, QWidget* parent) : QDialog(parent), prefs_(prefs) {
    setObjectName(QStringLiteral("tpeNoInternetModal"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedWidth(380);
    setStyleSheet(QStringLiteral("#tpeNoInternetModal { background: %1; }").arg(ui::hex(AppTheme::surface)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(12);
    auto* icone = ui::icone("wifi_off", 36, AppTheme::warning, this);
    icone->setAlignment(Qt::AlignCenter);
    icone->setFixedSize(72, 72);
    icone->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 36px;")
                             .arg(ui::hex(AppTheme::warning), ui::hexAlpha(AppTheme::warning, 36)));
    layout->addWidget(icone, 0, Qt::AlignHCenter);
    auto* titre = ui::texte(QStringLiteral("Connexion introuvable"), 18, QFont::Bold, AppTheme::onSurface, this);
    titre->setObjectName(QStringLiteral("tpeNoInternetTitle"));
    titre->setAlignment(Qt::AlignCenter);
    layout->addWidget(titre);
    auto* message = ui::texte(QString::fromUtf8("TavrinTPE nécessite une connexion internet pour charger vos "
                                                "transactions.\n\nVeuillez vérifier votre connexion puis réessayer."),
                              13, QFont::Normal, ui::kGrisTexte, this);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    bouton_ = new QPushButton(this);
    bouton_->setObjectName(QStringLiteral("tpeRetryButton"));
    bouton_->setMinimumHeight(40);
    // Enter presses the retry button.
    bouton_->setDefault(true);
    connect(bouton_, &QPushButton::clicked, this, [this] { _retry(); });
    layout->addWidget(bouton_);
    // The button was made without text or icon; this gives it both, and needs bouton_ to be set.
    refreshButton();
}

// Draws the button from checking_ alone, so it has to follow each change of that flag while the
// dialog stays open.
void TpeNoInternetModal::refreshButton() {
    bouton_->setText(checking_ ? QString::fromUtf8("Vérification...") : QString::fromUtf8("Réessayer"));
    bouton_->setIcon(AppTheme::icon(checking_ ? "hourglass_empty" : "refresh", QColor(AppTheme::onPrimary), 18));
    bouton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; }")
                               .arg(ui::hex(AppTheme::primary), ui::hex(AppTheme::onPrimary)));
}

void TpeNoInternetModal::_retry() {
    // One check at a time: clicks during a running one are dropped.
    if (checking_) return;
    checking_ = true;
    refreshButton();
    tpeHasInternet(
        this,
        [this](bool ok) {
            if (ok) {
                // Closes through done(), since reject() does nothing here. checking_ stays true,
                // so a late click starts no further check.
                done(QDialog::Accepted);
                return;
            }
            checking_ = false;
            refreshButton();
        },
        prefs_);
}

void showTpeNoInternetModal(QWidget* context, std::function<void(bool)> done, Preferences* prefs) {
    // The dialog keeps the prefs pointer for its retries, so the preferences must outlive it; null
    // means the application's own.
    auto* modal = new TpeNoInternetModal(prefs, context);
    modal->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(modal, &QDialog::finished, modal, [done = std::move(done)](int r) {
        if (done) done(r == QDialog::Accepted);
    });
    // open() returns at once; the answer comes later through finished, and the dialog then deletes
    // itself.
    modal->open();
}

}  // namespace tavrin::tpe
