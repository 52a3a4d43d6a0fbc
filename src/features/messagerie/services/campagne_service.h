#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/clients/models/client.h"
#include "features/messagerie/models/campagne.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class LanOperationRegistry;
class MessagingService;
struct RecordPatchSpec;
}  // namespace tavrin

namespace tavrin::messagerie {

inline constexpr const char* kMessagerieModule = "messagerie";
inline constexpr const char* kMessagerieDroitRefuse = "Vous n'avez pas la permission d'effectuer cette action";
inline constexpr const char* kAucunDestinataire = "Aucun destinataire pour cette campagne";

// The campaigns' writes a client machine has the server machine run, on the
// campaign as stored and once for the key of the user's action.
inline constexpr const char* kOpCreerCampagne = "messagerie.creerCampagne";
inline constexpr const char* kOpModifierCampagne = "messagerie.modifierCampagne";
inline constexpr const char* kOpSupprimerCampagne = "messagerie.supprimerCampagne";
inline constexpr const char* kOpEnregistrerEnvoiCampagne = "messagerie.enregistrerEnvoi";
// The read a send starts with: whether the stored campaign still takes it.
inline constexpr const char* kOpVerifierEnvoiCampagne = "messagerie.verifierEnvoi";
void registerCampagneLanOperations(LanOperationRegistry& registry);

// How a campaign's form edits it: its send's outcome and status are kept
// by the send, never written by the form.
const RecordPatchSpec& campagnePatchSpec();

// The first value of the client's custom-field map champ ("telephones",
// "emails") as text; empty when absent.
std::string campagnePremiereValeur(const clients::Client& client, std::string_view champ);
// The client's first address: the first value of "adresses" when that is a
// non-empty map whose first value is itself a map; else none.
const clients::MapChamps* campagnePremiereAdresse(const clients::Client& client);

// Who a campaign goes to, among the loaded clients and in their order: the
// group's clients when a group is set, else every client when no client is
// named, else the named ones that are loaded.
std::vector<clients::Client> destinatairesCampagne(const Campagne& campagne, const std::vector<clients::Client>& clients);
// The message of one client: "{{nom}}", "{{prenom}}", "{{telephone1}}",
// "{{email}}", "{{adresse}}", "{{ville}}" and "{{pays}}" replaced everywhere;
// any other placeholder stays as written.
std::string remplacerParametres(const std::string& message, const clients::Client& client);
// Whether a recipient is sent to at all on the channel: a first value in the
// channel's map and the client's consent; a notification is always tried.
bool destinataireJoignable(const clients::Client& client, CanalDiffusion canal);

// The outcome of one run of a campaign's sending.
struct EnvoiCampagneResultat {
    int total = 0;     // recipients
    int traites = 0;   // recipients gone through, skipped ones included
    int succes = 0;
    int erreurs = 0;
    bool interrompu = false;
    std::optional<Campagne> enregistree{};  // none when stopped before the first send
    int nonTraites() const { return total - traites; }
};

// The campaigns' writes and their sending, each checked against the
// caller's rights of the module "messagerie" (an administrator holds all).
// Thread-safe as the database layer is: the sending runs on a worker.
class CampagneService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;      // null: the process-wide one
        const MessagingService* messaging = nullptr;  // null: the process-wide one
        JournalOperationService* journal = nullptr;   // null: the process-wide one
        std::function<DateTime()> nowMongo{};         // empty: the application clock
    };
    explicit CampagneService(Options options) : options_(std::move(options)) {}

    static bool peut(const users::User* user, std::string_view featureKey);
    // Throws std::runtime_error(kMessagerieDroitRefuse) without the right.
    static void exigerDroit(const users::User* user, std::string_view featureKey);

    // A campaign of this id already stored (a first try whose answer was
    // lost) is answered as stored.
    void creer(const users::User* user, const Campagne& campagne);
    // The form's save: only what changed from base (the campaign as the form
    // opened it) to edited, on the stored campaign; its send's outcome stays
    // as the send left it. RecordPatchConflict for a field changed meanwhile
    // to another value; refused when the campaign is gone. Answers the stored campaign.
    Campagne modifier(const users::User* user, const Campagne& base, const Campagne& edite);
    // Journals the deletion, then deletes the stored campaign (one already
    // gone is not an error).
    void supprimer(const users::User* user, const Campagne& campagne);

    // Sends to each recipient in turn and stores the campaign once as sent
    // with the counts reached (replacing those of an earlier send), on the
    // campaign as stored: only its send's outcome and status change. A
    // campaign sent (or stopped) meanwhile elsewhere, since the copy given
    // was read, is refused before any send and again when the outcome is
    // stored; so is one deleted meanwhile. progress
    // (i, n) is told before the i-th send (from 1); stop is read before each
    // send, so a stop ends the run after the send in flight; a stop before
    // the first send stores nothing. Throws when the rights are missing,
    // there is no recipient, or the store fails.
    EnvoiCampagneResultat envoyer(const users::User* user, const Campagne& campagne,
                                  const std::vector<clients::Client>& destinataires,
                                  const std::function<void(int, int)>& progress, const std::atomic<bool>& stop);

    // A send's outcome on the stored campaign (by the server machine for a
    // client machine): vu is the copy the send started from; refused when
    // the stored campaign was sent, stopped or deleted since.
    Campagne enregistrerEnvoi(const users::User* user, const Campagne& vu, const DateTime& dateEnvoi,
                              std::int64_t envoyes, std::int64_t erreurs);

private:
    IsarDatabaseService& database() const;
    const MessagingService& messaging() const;
    JournalOperationService& journal() const;

    Options options_;
};

}  // namespace tavrin::messagerie
