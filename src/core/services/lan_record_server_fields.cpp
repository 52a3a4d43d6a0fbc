// The server's fields of each record type a till may write, and their stamps.

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/lan_operation_declarations.h"

namespace tavrin {

namespace {

struct LanRecordFieldsStore {
    std::mutex mutex;
    std::map<std::string, LanRecordServerFields, std::less<>> byCollection;
};

LanRecordFieldsStore& lanRecordFields() {
    static LanRecordFieldsStore store;
    return store;
}

// "paiements[].date": the list and the item's field; a plain key has no list.
std::pair<std::string_view, std::string_view> lanRecordFieldPath(std::string_view field) {
    const auto at = field.find("[].");
    if (at == std::string_view::npos) return {{}, field};
    return {field.substr(0, at), field.substr(at + 3)};
}

const Json* lanRecordStoredItem(const Json* stored, std::string_view list, const Json& item) {
    if (!stored || !stored->is_object() || !item.is_object()) return nullptr;
    const auto items = stored->find(std::string(list));
    const auto id = item.find("id");
    if (items == stored->end() || !items->is_array() || id == item.end() || id->is_null()) return nullptr;
    for (const Json& s : *items)
        if (s.is_object() && s.contains("id") && s.at("id") == *id) return &s;
    return nullptr;
}

// Sets the field of record (or of each item of its list) to what stored
// holds for it, else to fresh (none: the field left out, read as its
// record's default): a stored value kept, a new one the server's.
template <class Fresh>
void lanRecordStampField(Json& record, const Json* stored, std::string_view field, Fresh&& fresh) {
    const auto [list, key] = lanRecordFieldPath(field);
    const std::string k(key);
    const auto apply = [&](Json& target, const Json* was) {
        if (was && was->is_object()) {
            if (const auto it = was->find(k); it != was->end()) {
                target[k] = *it;
                return;
            }
        }
        if (was) {
            target.erase(k);
            return;
        }
        if (auto v = fresh())
            target[k] = std::move(*v);
        else
            target.erase(k);
    };
    if (list.empty()) return apply(record, stored);
    const auto items = record.find(std::string(list));
    if (items == record.end() || !items->is_array()) return;
    for (Json& item : *items)
        if (item.is_object()) apply(item, lanRecordStoredItem(stored, list, item));
}

}  // namespace

void LanRecordServerFields::stamp(Json& record, const Json* stored, const std::string& actorId,
                                  const std::string& actorName, const DateTime& now) const {
    if (!record.is_object()) return;
    const Json nowValue = json::value(now);
    using Value = std::optional<Json>;
    for (const auto& f : madeAt) lanRecordStampField(record, stored, f, [&] { return Value(nowValue); });
    for (const auto& [id, name] : madeBy) {
        if (!id.empty()) lanRecordStampField(record, stored, id, [&] { return Value(Json(actorId)); });
        if (!name.empty()) lanRecordStampField(record, stored, name, [&] { return Value(Json(actorName)); });
    }
    for (const auto& f : laterSteps) lanRecordStampField(record, stored, f, [] { return Value(); });
    for (const auto& f : changedAt) lanRecordStampField(record, nullptr, f, [&] { return Value(nowValue); });
}

namespace {

// What stands for a value the server does not read, of the value's own
// kind, so that the record still reads as its model reads it until the
// operation writes its own: an empty text, zero, false, an empty list; a
// date none (a date the model cannot do without is the operation's to
// read: askedFields).
Json lanRecordUnreadValue(const Json& sent) {
    if (sent.is_string()) {
        const auto& t = sent.get_ref<const std::string&>();
        return t.find('T') != std::string::npos && DateTime::tryParse(t) ? Json() : Json("");
    }
    if (sent.is_boolean()) return false;
    if (sent.is_number()) return 0;
    if (sent.is_array()) return Json::array();
    if (sent.is_object()) return Json::object();
    return sent;
}

}  // namespace

void LanRecordServerFields::dropOperationFields(Json& record, const Json* stored,
                                               const std::vector<std::string>& kept) const {
    if (!record.is_object()) return;
    for (const auto& f : byOperation) {
        if (std::find(kept.begin(), kept.end(), f) != kept.end()) continue;
        const auto [list, key] = lanRecordFieldPath(f);
        const std::string k(key);
        const auto drop = [&](Json& target, const Json* was) {
            const auto sent = target.find(k);
            if (sent == target.end()) return;
            if (was && was->is_object() && was->contains(k))
                *sent = was->at(k);
            else
                *sent = lanRecordUnreadValue(*sent);
        };
        if (list.empty()) {
            drop(record, stored);
            continue;
        }
        const auto items = record.find(std::string(list));
        if (items == record.end() || !items->is_array()) continue;
        for (Json& item : *items)
            if (item.is_object()) drop(item, lanRecordStoredItem(stored, list, item));
    }
}

std::vector<std::string> LanRecordServerFields::fields() const {
    std::vector<std::string> out;
    const auto add = [&](const std::string& f) {
        if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    };
    for (const auto& f : madeAt) add(f);
    for (const auto& [id, name] : madeBy) add(id), add(name);
    for (const auto& f : laterSteps) add(f);
    for (const auto& f : changedAt) add(f);
    for (const auto& f : byOperation) add(f);
    for (const auto& f : derived) add(f);
    return out;
}

void lanRecordServerFields(LanRecordServerFields fields) {
    if (fields.collection.empty()) throw std::logic_error("Collection manquante pour ses champs du serveur");
    if (fields.fields().empty() && fields.noneBecause.empty())
        throw std::logic_error("Champs du serveur manquants pour la collection " + fields.collection);
    auto& store = lanRecordFields();
    std::lock_guard lock(store.mutex);
    const std::string collection = fields.collection;
    // The same declaration made again (a registration run twice) stands.
    if (const auto it = store.byCollection.find(collection); it != store.byCollection.end()) {
        if (it->second.fields() != fields.fields())
            throw std::logic_error("Champs du serveur déclarés deux fois pour la collection " + collection);
        return;
    }
    store.byCollection.emplace(collection, std::move(fields));
}

std::optional<LanRecordServerFields> lanRecordServerFieldsOf(std::string_view collection) {
    auto& store = lanRecordFields();
    std::lock_guard lock(store.mutex);
    const auto it = store.byCollection.find(collection);
    if (it == store.byCollection.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> lanRecordServerFieldsCollections() {
    auto& store = lanRecordFields();
    std::lock_guard lock(store.mutex);
    std::vector<std::string> out;
    for (const auto& [c, f] : store.byCollection) out.push_back(c);
    return out;
}

}  // namespace tavrin
