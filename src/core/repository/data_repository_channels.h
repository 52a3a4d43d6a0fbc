#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/contact.h"
#include "features/clients/models/groupe.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/models/journal.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/ventes/models/vente.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

// A broadcast of whole record lists. A list may be published from any
// thread; it reaches, on the main thread, the listeners subscribed when it
// was published and still subscribed when it arrives. Nothing is replayed
// to a later listener, and the channel is never closed.
template <class T>
class ListChannel {
public:
    using Listener = std::function<void(const std::vector<T>&)>;

    ListChannel() : state_(std::make_shared<State>()) {}
    ListChannel(const ListChannel&) = delete;
    ListChannel& operator=(const ListChannel&) = delete;

    void publish(std::vector<T> list) {
        std::set<std::uint64_t> audience;
        {
            std::lock_guard lock(state_->mutex);
            for (const auto& [id, fn] : state_->listeners) audience.insert(id);
        }
        if (audience.empty()) return;
        std::weak_ptr<State> weak = state_;
        Dispatcher::main().post([weak, audience = std::move(audience), list = std::move(list)] {
            auto state = weak.lock();
            if (!state) return;
            std::vector<Listener> due;
            {
                std::lock_guard lock(state->mutex);
                for (std::uint64_t id : audience)
                    if (auto it = state->listeners.find(id); it != state->listeners.end()) due.push_back(it->second);
            }
            for (auto& fn : due) fn(list);
        });
    }

    Subscription listen(Listener fn) {
        std::lock_guard lock(state_->mutex);
        const std::uint64_t id = state_->nextId++;
        state_->listeners.emplace(id, std::move(fn));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->listeners.erase(id);
            }
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, Listener> listeners;
    };
    std::shared_ptr<State> state_;
};

// The data repository's list channels, fed by its writes and by the change
// feed's collection checks; screens listen to the ones they show.
struct DataRepositoryChannels {
    ListChannel<catalogue::Famille> familles;
    ListChannel<catalogue::Categorie> categories;
    ListChannel<catalogue::Article> articles;
    ListChannel<clients::Contact> contacts;
    ListChannel<ventes::Vente> ventes;
    ListChannel<clients::Client> clients;
    ListChannel<clients::Groupe> groupes;
    ListChannel<clients::ChampPersonnalise> champsPersonnalises;
    ListChannel<fournisseurs::Fournisseur> fournisseurs;
    ListChannel<comptabilite::Journal> journaux;
    ListChannel<comptabilite::Ecriture> ecritures;
};

}  // namespace tavrin
