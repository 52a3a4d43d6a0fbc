// The client machine's side of the keyed operations the LAN server runs.
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"

namespace tavrin {

namespace {

// Tries of one call: the first and two more after a lost answer.
constexpr int kLanOperationTries = 3;

}  // namespace

// The same key gets the first result of a write, and a read simply reads
// again. The answer whole: its "result", and the documents the operation
// changed.
Json lanOperationPost(const LanEndpoint& endpoint, const std::string& name, const std::string& key, const Json& args,
                      std::chrono::milliseconds timeout, bool* askedAgain) {
    Json request = Json::object();
    request["key"] = key;
    request["args"] = args;
    const std::string body = json::dumpCompact(request);
    LanResponse response;
    for (int attempt = 1;; ++attempt) {
        try {
            response = lanRequest(endpoint, "POST", "/tavrin_erp/_operation/" + name, body, timeout);
            break;
        } catch (const LanConnectionError&) {
            if (attempt >= kLanOperationTries) throw;
            if (askedAgain) *askedAgain = true;
        }
    }
    const std::string reason = lanAnswerReason(response.body);
    if (response.status == 422) {
        const Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
        // The action had gone through with other values: the correction this
        // press carries was not applied, which the user must hear.
        const Json* error = answer.is_object() ? json::find(answer, "error") : nullptr;
        if (error && error->is_string() && *error == LanOperationAppliedOtherwise::kError) {
            const Json* first = json::find(answer, "result");
            spendLanOperationKey();
            throw LanOperationAppliedOtherwise(first ? *first : Json());
        }
        const Json* detail = answer.is_object() ? json::find(answer, "detail") : nullptr;
        throw LanOperationRefused(reason, detail ? *detail : Json());
    }
    if (response.status != 200)
        throw LanWriteError(reason.empty() ? "Erreur serveur: " + std::to_string(response.status) : reason);
    Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object() || !json::find(answer, "result")) throw LanWriteError("Réponse du serveur LAN illisible");
    return answer;
}

Json DataRepositoryInterface::runOperation(const std::string& name, const std::string&, const Json&) {
    throw LanWriteError("Opération \"" + name + "\" indisponible sans serveur LAN");
}

std::int64_t DataRepositoryInterface::nextSequenceBlock(const std::string& counter, const std::string& key,
                                                       std::int64_t) {
    throw LanWriteError("Numérotation \"" + counter + "/" + key + "\" indisponible sans serveur LAN");
}

Json DataRepositoryCore::runOperation(const std::string& name, const std::string& key, const Json& args) {
    const LanEndpoint endpoint = requireEndpoint();
    // A read stores nothing on the server: the copies held here stay valid.
    if (LanOperationRegistry::instance().isRead(name))
        return lanOperationPost(endpoint, name, key, args, options_.writeTimeout).at("result");
    Json answer;
    bool askedAgain = false;
    try {
        answer = lanOperationPost(endpoint, name, key, args, options_.writeTimeout, &askedAgain);
    } catch (...) {
        // Not known to have changed nothing: every copy held here is read again.
        clearCache();
        throw;
    }
    // The answer names the documents the operation changed: only those copies
    // go, the others stay for when the server does not answer. A replayed
    // answer names none (its changes went out in the feed when they were made);
    // a server that names nothing at all may have changed anything. A try whose
    // answer was lost (a time-out, a dropped connection) may have been the one
    // that applied it: the replay that follows names nothing, and the feed may
    // not have told this machine yet, so every copy is read again.
    const Json* changed = json::find(answer, "changed");
    if (askedAgain) {
        clearCache();
    } else if (changed && changed->is_array()) {
        for (const Json& file : *changed)
            if (file.is_string()) forget(file.get<std::string>());
    } else {
        clearCache();
    }
    return answer.at("result");
}

}  // namespace tavrin
