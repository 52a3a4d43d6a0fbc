#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The key of one user action whose operations a client machine asks the
// server to run: drawn once when the action starts and kept across its
// retries, so that the server applies each operation of the action once.
// The caller that owns the action (a screen, a worker) holds the scope
// around its service calls on its thread; each operation's key is the
// action's key and the operation's name. Without a scope, each call is an
// action of its own with a fresh key (retried with it only within the call).
class LanOperationKeyScope {
public:
    explicit LanOperationKeyScope(std::string actionKey);
    ~LanOperationKeyScope();
    LanOperationKeyScope(const LanOperationKeyScope&) = delete;
    LanOperationKeyScope& operator=(const LanOperationKeyScope&) = delete;

private:
    std::optional<std::string> previous_;
};

// One action a screen starts on a document, which the user may press again
// after a failure: its key is kept while the action concerns the same
// document, even when the user corrected a field (a reason, a note) before
// pressing again, so that a press after lost answers meets the server's first
// result rather than a second run: the same values replay it, corrected ones
// are told that the first values were kept (LanOperationAppliedOtherwise,
// however a service passes it on).
// The key is dropped once the action goes through, either way; another
// document is a new action with a new key. One thread only.
class LanActionEnAttente {
public:
    // Runs action under the key of this document (the kept one when the
    // first entry, the document, is as before; the other entries do not
    // make a new action); throws what the action throws.
    void executer(std::initializer_list<std::string_view> documentEtArguments, const std::function<void()>& action);

private:
    struct EnCours {
        std::string empreinte;
        std::string cle;
    };
    std::optional<EnCours> enCours_;
};

// The pending actions of a screen whose actions run on workers, one per
// document: each document's action keeps its key across presses as above;
// actions on two documents may run at once, one document's one at a time.
class LanActionsParDocument {
public:
    // arguments: what else the action carries (a reason, a choice), as one
    // text; a change of it alone keeps the document's pending key.
    void executer(const std::string& documentId, const std::string& arguments, const std::function<void()>& action);

private:
    struct Document {
        std::mutex enCours;
        LanActionEnAttente action;
    };
    std::mutex mutex_;
    std::map<std::string, Document> documents_;
};

// Marks this thread's action as spent: the server answered that its key had
// been applied with other values. The pending action that ran it drops its
// key when the action ends in an error, whatever error reached it.
void spendLanOperationKey();
// A new action key ("op_<ms>_<random>").
std::string newLanOperationKey();
// The key of the operation within this thread's action.
std::string lanOperationKey(std::string_view operation);

}  // namespace tavrin
