#pragma once

#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QPushButton;

namespace tavrin {
class Preferences;
}

namespace tavrin::tpe {

// The connectivity check of the payment terminal: a name resolution of one
// host on a worker, answered within the time limit, never failing itself.
// The host is the preference "tpe_connectivity_host", else the host of the
// payment service's address; with neither the check passes (the request
// then fails on its own "Service de paiement non configuré").
inline constexpr const char* kTpeConnectivityHostPreference = "tpe_connectivity_host";
// The host to look up; empty: nothing to look up.
std::string tpeConnectivityHost(Preferences& prefs);

// Blocking resolution of a host: true when it yields a usable address.
using TpeResolver = std::function<bool(const std::string& host)>;
// Tests replace the system's resolver (an empty function restores it).
void setTpeResolverForTests(TpeResolver resolver);

// Blocking form, for workers: waits at most `limit`.
bool tpeHasInternetNow(Preferences& prefs, std::chrono::milliseconds limit = std::chrono::seconds(4));
// Answers on the main thread, unless `context` was destroyed meanwhile.
void tpeHasInternet(QObject* context, std::function<void(bool)> done, Preferences* prefs = nullptr);

// "Connexion introuvable": only a retry that finds the connection closes it.
class TpeNoInternetModal : public QDialog {
    Q_OBJECT
public:
    explicit TpeNoInternetModal(Preferences* prefs = nullptr, QWidget* parent = nullptr);
    void _retry();
    bool checking() const { return checking_; }
    QPushButton* bouton() const { return bouton_; }

protected:
    void reject() override {}  // neither Escape nor a click outside closes it

private:
    void refreshButton();
    Preferences* prefs_;
    bool checking_ = false;
    QPushButton* bouton_ = nullptr;
};

// Opens the dialog over `context` and calls `done` with true when it closed
// because the connection came back, false for any other closing.
void showTpeNoInternetModal(QWidget* context, std::function<void(bool)> done, Preferences* prefs = nullptr);

}  // namespace tavrin::tpe
