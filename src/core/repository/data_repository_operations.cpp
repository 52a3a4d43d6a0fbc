// The client machine's side of the keyed operations the LAN server runs.
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_interface.h"
#include "core/services/lan_operations.h"

namespace tavrin {

namespace {

// Tries of one call: the first and two more after a lost answer.
constexpr int kLanOperationTries = 3;

std::string lanOperationReason(const std::string& body) {
    try {
        const Json answer = json::parseText(body);
        if (const Json* r = answer.is_object() ? json::find(answer, "reason") : nullptr; r && r->is_string())
            return r->get<std::string>();
    } catch (const std::exception&) {
    }
    return {};
}

}  // namespace

// One call of the route, asked again after a lost answer: the same key gets
// the first result of a write, and a read simply reads again.
Json lanOperationPost(const LanEndpoint& endpoint, const std::string& name, const std::string& key, const Json& args,
                      std::chrono::milliseconds timeout) {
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
        }
    }
    const std::string reason = lanOperationReason(response.body);
    if (response.status == 422) {
        const Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
        const Json* detail = answer.is_object() ? json::find(answer, "detail") : nullptr;
        throw LanOperationRefused(reason, detail ? *detail : Json());
    }
    if (response.status != 200)
        throw LanWriteError(reason.empty() ? "Erreur serveur: " + std::to_string(response.status) : reason);
    const Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    const Json* result = answer.is_object() ? json::find(answer, "result") : nullptr;
    if (!result) throw LanWriteError("Réponse du serveur LAN illisible");
    return *result;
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
        return lanOperationPost(endpoint, name, key, args, options_.writeTimeout);
    // A write may have changed any document on the server, answered or not:
    // the copies held here are read again.
    struct Forget {
        DataRepositoryCore& core;
        ~Forget() { core.clearCache(); }
    } forget{*this};
    return lanOperationPost(endpoint, name, key, args, options_.writeTimeout);
}

}  // namespace tavrin
