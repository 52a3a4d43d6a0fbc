// The cloud store over libmongoc. Documents cross as JSON: every integer goes
// to the server as a 64-bit integer (so "_ts" is always Int64), and what comes
// back is turned into plain JSON values (see CloudCursor).
#include <mongoc/mongoc.h>

#include <map>
#include <memory>
#include <mutex>

#include "core/sync/cloud_store.h"

namespace tavrin {

namespace {

// An owned bson document (bson_t's alignment attribute rules out unique_ptr).
class MongocBson {
public:
    MongocBson() : b_(bson_new()) {}
    ~MongocBson() { bson_destroy(b_); }
    // Copying is off because the destructor frees b_; two holders of one pointer would free it
    // twice.
    MongocBson(const MongocBson&) = delete;
    MongocBson& operator=(const MongocBson&) = delete;
    bson_t* get() const { return b_; }

private:
    bson_t* b_;
};

// mongoc_init has to run before other libmongoc calls; call_once keeps that true when several
// threads open their first store together.
void mongocInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mongoc_init(); });
}

// Domain and code travel with the message so that a caller can still tell a lost connection from a
// refusal by the server.
[[noreturn]] void mongocThrow(const bson_error_t& e) { throw CloudStoreError(e.domain, e.code, e.message); }

void mongocAppend(bson_t* out, const std::string& key, const Json& v);

// Fields are appended in the iteration order of the Json object. That order matters to the server
// for command names and for compound index keys.
void mongocFill(bson_t* out, const Json& object) {
    for (auto it = object.begin(); it != object.end(); ++it) mongocAppend(out, it.key(), it.value());
}

void mongocAppend(bson_t* out, const std::string& key, const Json& v) {
    const char* k = key.c_str();
    const int len = static_cast<int>(key.size());
    switch (v.type()) {
        case Json::value_t::null: bson_append_null(out, k, len); break;
        case Json::value_t::boolean: bson_append_bool(out, k, len, v.get<bool>()); break;
        // Even a small number such as 1 is written as 64 bits, so a field's type does not depend
        // on the size of its value.
        case Json::value_t::number_integer: bson_append_int64(out, k, len, v.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned:
            bson_append_int64(out, k, len, static_cast<std::int64_t>(v.get<std::uint64_t>()));
            break;
        case Json::value_t::number_float: bson_append_double(out, k, len, v.get<double>()); break;
        case Json::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            // The explicit length lets a text with a zero character inside go through whole.
            bson_append_utf8(out, k, len, s.c_str(), static_cast<int>(s.size()));
            break;
        }
        case Json::value_t::array: {
            bson_t child;
            // The child writes into the parent's buffer until the matching end call, so nothing
            // may be appended to out in between.
            bson_append_array_begin(out, k, len, &child);
            std::size_t i = 0;
            // BSON stores an array as a document keyed by position: ["a","b"] becomes "0": "a",
            // "1": "b".
            for (const auto& e : v) mongocAppend(&child, std::to_string(i++), e);
            bson_append_array_end(out, &child);
            break;
        }
        case Json::value_t::object: {
            bson_t child;
            bson_append_document_begin(out, k, len, &child);
            mongocFill(&child, v);
            bson_append_document_end(out, &child);
            break;
        }
        // The remaining JSON kinds, binary among them, are written as null rather than dropped, so
        // the key still exists on the server.
        default: bson_append_null(out, k, len); break;
    }
}

// Anything that is not an object, a null Json included, gives an empty document, which as a filter
// matches everything.
std::unique_ptr<MongocBson> mongocToBson(const Json& object) {
    auto b = std::make_unique<MongocBson>();
    if (object.is_object()) mongocFill(b->get(), object);
    return b;
}

Json mongocValue(bson_iter_t* it);

// Expects an iterator placed before the first element. For an array the position keys are dropped
// and the order kept; in a document, a repeated key keeps its last value.
Json mongocDocument(bson_iter_t* it, bool array) {
    Json out = array ? Json::array() : Json::object();
    while (bson_iter_next(it)) {
        if (array)
            out.push_back(mongocValue(it));
        else
            out[bson_iter_key(it)] = mongocValue(it);
    }
    return out;
}

// Converts the element the iterator stands on and recurses through mongocDocument for nested ones.
// The conversion is one-way for some types: an ObjectId or a date becomes text here, and
// mongocAppend would write that text back as a plain string.
Json mongocValue(bson_iter_t* it) {
    switch (bson_iter_type(it)) {
        // Widened so that both integer sizes come out as the same JSON integer type.
        case BSON_TYPE_INT32: return Json(static_cast<std::int64_t>(bson_iter_int32(it)));
        case BSON_TYPE_INT64: return Json(bson_iter_int64(it));
        case BSON_TYPE_DOUBLE: return Json(bson_iter_double(it));
        case BSON_TYPE_BOOL: return Json(bson_iter_bool(it));
        case BSON_TYPE_UTF8: {
            std::uint32_t len = 0;
            const char* s = bson_iter_utf8(it, &len);
            return Json(std::string(s, len));
        }
        case BSON_TYPE_OID: {
            // 24 hex digits and the closing zero.
            char hex[25];
            bson_oid_to_string(bson_iter_oid(it), hex);
            return Json(std::string(hex));
        }
        case BSON_TYPE_DATE_TIME:
            return Json(DateTime::fromMillisecondsSinceEpoch(bson_iter_date_time(it), true).toIso8601String());
        case BSON_TYPE_DOCUMENT:
        case BSON_TYPE_ARRAY: {
            bson_iter_t child;
            const bool array = bson_iter_type(it) == BSON_TYPE_ARRAY;
            if (!bson_iter_recurse(it, &child)) return Json();
            return mongocDocument(&child, array);
        }
        // BSON null lands here, and so do types without a case above, such as binary or
        // Decimal128: a reader can't tell them from a real null.
        default: return Json();
    }
}

Json mongocToJson(const bson_t* b) {
    bson_iter_t it;
    if (!b || !bson_iter_init(&it, b)) return Json::object();
    return mongocDocument(&it, false);
}

// Decides whether an error means the server could not be reached or talked to, as opposed to a
// request it refused. The client domain also covers other errors, such as failed authentication,
// so there the code has to match too.
bool mongocIsConnectionError(const bson_error_t& e) {
    return e.domain == MONGOC_ERROR_STREAM || e.domain == MONGOC_ERROR_SERVER_SELECTION ||
           e.domain == MONGOC_ERROR_PROTOCOL ||
           (e.domain == MONGOC_ERROR_CLIENT && e.code == MONGOC_ERROR_CLIENT_NOT_READY);
}

// Owns the libmongoc cursor but borrows the store's client and its connected flag, so it must be
// destroyed before the store that made it.
class MongocCloudCursor final : public CloudCursor {
public:
    MongocCloudCursor(mongoc_cursor_t* cursor, bool* connected) : cursor_(cursor), connected_(connected) {}
    ~MongocCloudCursor() override { mongoc_cursor_destroy(cursor_); }

    // Returns up to kBatch documents, and an empty vector once the results are used up. With 700
    // matches the calls give 500, 200, then none. Callers loop until the empty batch; a short one
    // is not the signal.
    std::vector<Json> nextBatch() override {
        std::vector<Json> out;
        if (done_) return out;
        const bson_t* doc = nullptr;
        while (out.size() < kBatch) {
            if (!mongoc_cursor_next(cursor_, &doc)) {
                // Set before the error check, so a call made after a failure returns empty instead
                // of touching the failed cursor again.
                done_ = true;
                bson_error_t error;
                // mongoc_cursor_next returns false both at the end and on failure; this call tells
                // them apart. On failure the documents already gathered for this batch are given
                // up with the throw.
                if (mongoc_cursor_error(cursor_, &error)) {
                    if (mongocIsConnectionError(error)) *connected_ = false;
                    mongocThrow(error);
                }
                break;
            }
            out.push_back(mongocToJson(doc));
        }
        return out;
    }

private:
    static constexpr std::size_t kBatch = 500;
    mongoc_cursor_t* cursor_;
    bool* connected_;
    bool done_ = false;
};

// Holds a single mongoc_client_t, which libmongoc allows in one thread at a time, and takes no
// lock itself: calls on the store and on its cursors have to be serialised by the caller. Failures
// leave as CloudStoreError, and connected_ follows what the latest calls learned about the link.
class MongocCloudStore final : public CloudStore {
public:
    MongocCloudStore(const std::string& uriText, const std::string& database, Duration timeout)
        : database_(database) {
        mongocInitOnce();
        bson_error_t error;
        mongoc_uri_t* uri = mongoc_uri_new_with_error(uriText.c_str(), &error);
        if (!uri) mongocThrow(error);
        // At least 1 ms, so a zero or sub-millisecond timeout does not reach the driver as 0.
        const auto ms = static_cast<std::int32_t>(std::max<std::int64_t>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, ms);
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_CONNECTTIMEOUTMS, ms);
        // The caller's timeout bounds finding and reaching the server, while a slow answer gets at
        // least 30 seconds: 5 s gives 30000 here, 60 s gives 60000.
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SOCKETTIMEOUTMS, std::max<std::int32_t>(ms, 30000));
        client_ = mongoc_client_new_from_uri_with_error(uri, &error);
        // The client keeps its own copy of the URI, so it can go before the check, which covers
        // the failing path as well.
        mongoc_uri_destroy(uri);
        if (!client_) mongocThrow(error);
        // Version 2 reports errors sent by the server under a domain of their own, which keeps
        // them apart from the ones mongocIsConnectionError looks for.
        mongoc_client_set_error_api(client_, MONGOC_ERROR_API_VERSION_2);
        // Creating a client does not connect yet; this first round trip makes an unreachable
        // server fail at opening rather than at the first query.
        ping();
    }
    ~MongocCloudStore() override {
        // Collection handles depend on the client, so they are destroyed first.
        for (auto& [name, c] : collections_) mongoc_collection_destroy(c);
        mongoc_client_destroy(client_);
    }

    void ping() override { command(Json{{"ping", 1}}); }

    // Answers from memory, without asking the server; ping is the way to refresh it.
    bool isConnected() const override { return connected_; }

    // Sends nothing yet: the query runs at the first nextBatch, and its errors surface there. No
    // sort is asked for, so callers can't count on an order.
    std::unique_ptr<CloudCursor> find(const std::string& collection, std::optional<std::int64_t> tsAtLeast,
                                      std::optional<std::int64_t> limit) override {
        Json filter = Json::object();
        // The bound is inclusive: 1002 gives {"_ts": {"$gte": 1002}}, and a document stamped
        // exactly 1002 is returned.
        if (tsAtLeast) filter["_ts"] = Json{{"$gte", *tsAtLeast}};
        Json opts = Json::object();
        if (limit) opts["limit"] = *limit;
        auto f = mongocToBson(filter);
        auto o = mongocToBson(opts);
        mongoc_cursor_t* cursor = mongoc_collection_find_with_opts(handle(collection), f->get(), o->get(), nullptr);
        return std::make_unique<MongocCloudCursor>(cursor, &connected_);
    }

    // Ids without a document are simply missing from the result, and the order is the server's,
    // not that of ids; callers match on the "id" field.
    std::vector<Json> findByIds(const std::string& collection, const std::vector<std::string>& ids) override {
        std::vector<Json> out;
        if (ids.empty()) return out;
        auto f = mongocToBson(Json{{"id", Json{{"$in", ids}}}});
        mongoc_cursor_t* cursor = mongoc_collection_find_with_opts(handle(collection), f->get(), nullptr, nullptr);
        MongocCloudCursor reader(cursor, &connected_);
        for (auto batch = reader.nextBatch(); !batch.empty(); batch = reader.nextBatch())
            for (auto& d : batch) out.push_back(std::move(d));
        return out;
    }

    // Queues the operations and sends them together at execute. Refusals of single operations come
    // back in the result, with their position in operations; an exception means the bulk failed as
    // a whole.
    CloudBulkResult bulkUpdate(const std::string& collection, const std::vector<CloudUpdateOne>& operations) override {
        CloudBulkResult result;
        if (operations.empty()) return result;
        // Unordered, so the server carries on with the rest after refusing one operation.
        auto opts = mongocToBson(Json{{"ordered", false}});
        mongoc_bulk_operation_t* bulk =
            mongoc_collection_create_bulk_operation_with_opts(handle(collection), opts->get());
        bson_error_t error;
        for (const auto& op : operations) {
            auto selector = mongocToBson(op.filter);
            auto update = mongocToBson(op.update);
            auto upsert = mongocToBson(Json{{"upsert", op.upsert}});
            if (!mongoc_bulk_operation_update_one_with_opts(bulk, selector->get(), update->get(), upsert->get(),
                                                            &error)) {
                // Nothing has been sent at this point, so an operation the driver rejects cancels
                // the whole bulk.
                mongoc_bulk_operation_destroy(bulk);
                mongocThrow(error);
            }
        }
        bson_t reply;
        const std::uint32_t ok = mongoc_bulk_operation_execute(bulk, &reply, &error);
        Json r = mongocToJson(&reply);
        bson_destroy(&reply);
        mongoc_bulk_operation_destroy(bulk);
        if (r.contains("writeErrors") && r["writeErrors"].is_array()) {
            for (const auto& e : r["writeErrors"]) {
                result.failures.push_back({static_cast<std::size_t>(e.value("index", std::int64_t{0})),
                                           e.value("errmsg", std::string("écriture refusée")),
                                           e.value("code", std::int64_t{0})});
            }
        }
        // Execute also reports failure when single writes were refused. Those are already in
        // failures, so only an error without them is thrown.
        if (!ok && result.failures.empty()) {
            if (mongocIsConnectionError(error)) connected_ = false;
            mongocThrow(error);
        }
        connected_ = true;
        return result;
    }

    // Gives the document as it stands after the update, or as inserted by an upsert. Without
    // upsert and without a match, the server's "value" is null and the result is nullopt.
    std::optional<Json> findAndModify(const std::string& collection, const Json& query, const Json& update,
                                      bool upsert) override {
        auto q = mongocToBson(query);
        auto u = mongocToBson(update);
        mongoc_find_and_modify_opts_t* opts = mongoc_find_and_modify_opts_new();
        mongoc_find_and_modify_opts_set_update(opts, u->get());
        mongoc_find_and_modify_opts_set_flags(
            opts, static_cast<mongoc_find_and_modify_flags_t>(MONGOC_FIND_AND_MODIFY_RETURN_NEW |
                                                              (upsert ? MONGOC_FIND_AND_MODIFY_UPSERT : 0)));
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_find_and_modify_with_opts(handle(collection), q->get(), opts, &reply, &error);
        mongoc_find_and_modify_opts_destroy(opts);
        Json r = mongocToJson(&reply);
        bson_destroy(&reply);
        if (!ok) fail(error);
        connected_ = true;
        if (!r.contains("value") || !r["value"].is_object()) return std::nullopt;
        return r["value"];
    }

    std::int64_t count(const std::string& collection) override {
        bson_error_t error;
        auto filter = mongocToBson(Json::object());
        const std::int64_t n =
            mongoc_collection_count_documents(handle(collection), filter->get(), nullptr, nullptr, nullptr, &error);
        // A negative count is libmongoc's failure mark; 0 is a valid answer for an empty or absent
        // collection.
        if (n < 0) fail(error);
        connected_ = true;
        return n;
    }

    void createIndex(const std::string& collection, const Json& keys, bool unique, bool sparse) override {
        auto k = mongocToBson(keys);
        // Builds the customary name from the keys: {"id": 1} gives "id_1". The string belongs to
        // the caller and is released with bson_free.
        char* name = mongoc_collection_keys_to_index_string(k->get());
        Json index{{"key", keys}, {"name", std::string(name ? name : "index")}};
        bson_free(name);
        if (unique) index["unique"] = true;
        if (sparse) index["sparse"] = true;
        command(Json{{"createIndexes", collection}, {"indexes", Json::array({index})}});
    }

    // The server takes the first field as the command's name, so that key must come first when cmd
    // is iterated. A reply can hold writeErrors and still count as a success, so callers of write
    // commands have to look for them.
    Json command(const Json& cmd) override {
        auto c = mongocToBson(cmd);
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_client_command_simple(client_, database_.c_str(), c->get(), nullptr, &reply, &error);
        Json r = mongocToJson(&reply);
        // libmongoc fills the reply on failure too, so it is released before the error is thrown.
        bson_destroy(&reply);
        if (!ok) fail(error);
        connected_ = true;
        return r;
    }

private:
    [[noreturn]] void fail(const bson_error_t& error) {
        if (mongocIsConnectionError(error)) connected_ = false;
        mongocThrow(error);
    }

    // Returns a cached handle, created on first use of the name. The store keeps ownership;
    // callers must not destroy it.
    mongoc_collection_t* handle(const std::string& name) {
        auto it = collections_.find(name);
        if (it != collections_.end()) return it->second;
        mongoc_collection_t* c = mongoc_client_get_collection(client_, database_.c_str(), name.c_str());
        collections_.emplace(name, c);
        return c;
    }

    std::string database_;
    mongoc_client_t* client_ = nullptr;
    std::map<std::string, mongoc_collection_t*> collections_;
    // May start true because the constructor's ping has to succeed before anyone holds the store.
    bool connected_ = true;
};

}  // namespace

// Throws CloudStoreError when the URI does not parse or the first ping fails, so a returned store
// has been answered at least once.
std::unique_ptr<CloudStore> openMongocCloudStore(const std::string& uri, const std::string& database,
                                                 Duration timeout) {
    return std::make_unique<MongocCloudStore>(uri, database, timeout);
}

}  // namespace tavrin
