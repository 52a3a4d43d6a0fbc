#include "core/repository/lan_operation_key.h"

#include <map>

#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/timed_id.h"

namespace tavrin {

namespace {
struct LanActionKeys {
    std::string action;
    // How often each operation was asked within the action: a retry of the
    // action asks them in the same order and meets the same keys.
    std::map<std::string, int, std::less<>> asked;
};
thread_local std::optional<LanActionKeys> tlsLanAction;
// The action of this thread whose key the server found applied with other
// values, whatever error the services made of that answer on its way up.
thread_local std::string tlsSpentLanAction;
}  // namespace

LanOperationKeyScope::LanOperationKeyScope(std::string actionKey) {
    if (tlsLanAction) previous_ = tlsLanAction->action;
    tlsLanAction = LanActionKeys{std::move(actionKey), {}};
}

LanOperationKeyScope::~LanOperationKeyScope() {
    if (previous_)
        tlsLanAction = LanActionKeys{std::move(*previous_), {}};
    else
        tlsLanAction.reset();
}

void LanActionEnAttente::executer(std::initializer_list<std::string_view> documentEtArguments,
                                  const std::function<void()>& action) {
    // Only the document makes the action: what the user corrected before
    // pressing again (a reason, a note) is the same action, whose key meets
    // the server's first result when the first press went through unheard.
    const std::string document(documentEtArguments.size() ? *documentEtArguments.begin() : std::string_view{});
    if (!enCours_ || enCours_->empreinte != document) enCours_ = EnCours{document, newLanOperationKey()};
    try {
        const LanOperationKeyScope scope(enCours_->cle);
        action();
    } catch (...) {
        // The action went through with its first values (a service may
        // have turned that answer into an error of its own): its key is
        // spent, and the next press is a new action.
        const bool spent = tlsSpentLanAction == enCours_->cle;
        tlsSpentLanAction.clear();
        if (spent) enCours_.reset();
        throw;
    }
    tlsSpentLanAction.clear();
    enCours_.reset();
}

void LanActionsParDocument::executer(const std::string& documentId, const std::string& arguments,
                                     const std::function<void()>& action) {
    Document* document = nullptr;
    {
        const std::lock_guard lock(mutex_);
        document = &documents_[documentId];  // a map's nodes stay where they are
    }
    const std::lock_guard unSeul(document->enCours);
    document->action.executer({documentId, arguments}, action);
}

void spendLanOperationKey() {
    if (tlsLanAction) tlsSpentLanAction = tlsLanAction->action;
}

std::string newLanOperationKey() {
    return timedId("op", DateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMicrosecondsUtc(), true));
}

std::string lanOperationKey(std::string_view operation) {
    if (!tlsLanAction) return newLanOperationKey() + ":" + std::string(operation);
    const int n = ++tlsLanAction->asked[std::string(operation)];
    return tlsLanAction->action + ":" + std::string(operation) + (n > 1 ? "#" + std::to_string(n) : "");
}

}  // namespace tavrin
