#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "features/tpe/services/tpe_service.h"
#include "platform/json.h"
#include "platform/subscription.h"

namespace tavrin {
class DataRepositoryVentes;
}

namespace tavrin::tpe {

// The end of a followed request, as the result dialog shows it.
struct TpeResultat {
    bool succes = false;
    Json reponse = Json::object();  // the service's whole answer
    std::string clientNom;          // may be empty
    std::string payeur;             // may be empty
};

// Follows one payment request at a time until the service reports it paid or
// failed, storing each status change. Process-wide and outliving the payment
// screen. Checks wait on a worker and are applied on the main thread; one
// check at a time, so a slow service never has two answers racing. The end
// of a request is stored and announced once per process: a late answer, or
// a later start for that request, does nothing.
class TpePollingService {
public:
    // Shows the result dialog and calls onClose after the user closed it. The
    // application entry installs the widget's presenter; a service has no widget.
    using Presenter = std::function<void(const TpeResultat&, std::function<void()> onClose)>;
    using Worker = std::function<void(std::function<void()>)>;

    static TpePollingService& instance();
    static void setPresenter(Presenter presenter);

    TpePollingService() = default;
    ~TpePollingService();
    TpePollingService(const TpePollingService&) = delete;
    TpePollingService& operator=(const TpePollingService&) = delete;

    // The repository the checks read and write (the process-wide one when unset)
    // and the worker the waits run on (a thread of their own when unset).
    void setRepository(DataRepositoryVentes* repository) { repository_ = repository; }
    void setWorker(Worker worker) { worker_ = std::move(worker); }

    void start(const std::string& transactionId, std::int64_t intervalSeconds, const TpeService& service,
               std::optional<std::string> clientNom, std::string payeur, std::function<void()> onComplete);
    // The followed request, none when idle.
    std::optional<std::string> transactionSuivie() const { return suivie_; }
    bool estTerminee(const std::string& transactionId) const { return terminees_.contains(transactionId); }
    // A check waiting for its answer or its store.
    bool checkEnCours() const { return enCours_; }
    void arreter();

private:
    void _check(const std::string& transactionId);
    void appliquer(const std::string& transactionId, const Json& reponse);
    void lancer(std::function<void()> work);

    std::optional<std::string> suivie_;
    std::string clientNom_;
    std::string payeur_;
    std::function<void()> onComplete_;
    std::optional<TpeService> service_;
    Subscription premier_;
    Subscription periodique_;
    bool enCours_ = false;
    std::uint64_t generation_ = 0;
    std::set<std::string> terminees_;
    DataRepositoryVentes* repository_ = nullptr;
    Worker worker_;
    std::shared_ptr<bool> vivant_ = std::make_shared<bool>(true);
};

}  // namespace tavrin::tpe
