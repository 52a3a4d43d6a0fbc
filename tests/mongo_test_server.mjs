// Starts the MongoDB-wire test server on 127.0.0.1 for the cloud sync's tests.
// Usage: node tests/mongo_test_server.mjs SERVER_DIR PORT
// Prints "mongo-test-server ready on PORT" once it listens; stops on SIGTERM.
//
// As shipped, its storage knows only ObjectId "_id" values and every update
// scans the whole collection. Our documents are found by "id" and the clock
// probe's "_id" is the text "probe", so the storage below keeps "_id" values of
// any kind (a duplicate insert fails with code 11000), and an update whose
// filter is one equality on "id" finds its document through a map of "id"
// values instead of a scan, so that the benchmark measures the client. An
// upsert whose filter did not match but whose "id" is already stored fails
// with 11000, as the unique index on "id" that the sync creates makes a real
// server do. The command {tavrinReceivedUpdates: 1} answers how many update
// operations the server has received, so that tests can count what is pushed.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [serverDir, portText] = process.argv.slice(2);
if (!serverDir || !portText) {
  console.error('usage: mongo_test_server.mjs SERVER_DIR PORT');
  process.exit(2);
}
const entry = pathToFileURL(path.resolve(serverDir, 'congodb/index.js')).href;
const congo = await import(entry);
const { CongoServer, MemoryStorageAdapter, QueryEngine, UpdateEngine } = congo;
const { ObjectId } = congo.plugins.bson;

function keyOf(id) {
  if (id instanceof ObjectId) return 'o:' + id.toHexString();
  if (typeof id === 'string') return 's:' + id;
  if (typeof id === 'number' || typeof id === 'bigint') return 'n:' + String(id);
  if (id && typeof id === 'object' && typeof id.toString === 'function') return 'x:' + JSON.stringify(id);
  return 'u:' + String(id);
}
function idKeyOf(value) {
  if (value === undefined || value === null) return null;
  if (typeof value === 'string') return 's:' + value;
  if (typeof value === 'number') return 'n:' + String(value);
  return null;
}

class AnyIdStorage extends MemoryStorageAdapter {
  byBusinessId = new Map();  // "db.coll" -> ("id" key -> storage key)

  idMap(dbName, collName) {
    const ns = dbName + '.' + collName;
    let m = this.byBusinessId.get(ns);
    if (!m) { m = new Map(); this.byBusinessId.set(ns, m); }
    return m;
  }
  track(dbName, collName, before, after, key) {
    const m = this.idMap(dbName, collName);
    const oldKey = before ? idKeyOf(before.id) : null;
    if (oldKey && m.get(oldKey) === key) m.delete(oldKey);
    const newKey = after ? idKeyOf(after.id) : null;
    if (newKey) m.set(newKey, key);
  }
  async insertOne(dbName, collName, doc) {
    const collection = this.ensureCollection(dbName, collName);
    const stored = { ...doc };
    if (stored._id === undefined || stored._id === null) stored._id = new ObjectId();
    const key = keyOf(stored._id);
    if (collection.has(key)) {
      const err = new Error(`E11000 duplicate key error collection: ${dbName}.${collName} index: _id_ dup key`);
      err.code = 11000;
      throw err;
    }
    collection.set(key, stored);
    this.track(dbName, collName, null, stored, key);
    return stored;
  }
  async findById(dbName, collName, id) {
    return this.ensureCollection(dbName, collName).get(keyOf(id)) || null;
  }
  async updateById(dbName, collName, id, doc) {
    const collection = this.ensureCollection(dbName, collName);
    const key = keyOf(id);
    const before = collection.get(key);
    if (!before) return false;
    collection.set(key, doc);
    this.track(dbName, collName, before, doc, key);
    return true;
  }
  async deleteById(dbName, collName, id) {
    const collection = this.ensureCollection(dbName, collName);
    const key = keyOf(id);
    const before = collection.get(key);
    if (before) this.track(dbName, collName, before, null, key);
    return collection.delete(key);
  }
  async dropCollection(dbName, collName) {
    this.byBusinessId.delete(dbName + '.' + collName);
    return super.dropCollection(dbName, collName);
  }
  async dropDatabase(dbName) {
    for (const ns of [...this.byBusinessId.keys()]) if (ns.startsWith(dbName + '.')) this.byBusinessId.delete(ns);
    return super.dropDatabase(dbName);
  }
  // The document stored under that "id" value, if any.
  byId(dbName, collName, value) {
    const k = idKeyOf(value);
    const key = k ? this.idMap(dbName, collName).get(k) : undefined;
    return key ? this.ensureCollection(dbName, collName).get(key) : undefined;
  }
  // The documents an update filter can match: through the "id" map when the
  // filter holds an equality on "id" (the rest of the filter is checked on
  // them), else every document.
  candidates(dbName, collName, filter) {
    if (filter && Object.prototype.hasOwnProperty.call(filter, 'id')) {
      const k = idKeyOf(filter.id);
      if (k) {
        const key = this.idMap(dbName, collName).get(k);
        const doc = key ? this.ensureCollection(dbName, collName).get(key) : undefined;
        return doc ? [doc] : [];
      }
    }
    return null;
  }
}

const port = Number(portText);
const server = new CongoServer({ port, host: '127.0.0.1' });
const storage = new AnyIdStorage();
server.storage = storage;
server.commandRouter.storage = storage;

let receivedUpdates = 0;
server.commandRouter.handlers.set('tavrinReceivedUpdates', {
  handle: async () => ({ ok: 1, n: receivedUpdates }),
});

// The update command, as shipped but for how it finds the documents to change.
const updateHandler = server.commandRouter.handlers.get('update');
const shippedHandleUpdate = updateHandler.handleUpdate.bind(updateHandler);
updateHandler.handleUpdate = async (context) => {
  const { database, command, documentSequences } = context;
  const collection = command.update;
  let updates = command.updates || [];
  if (documentSequences && documentSequences.has('updates')) updates = documentSequences.get('updates');
  if (typeof collection !== 'string' || !Array.isArray(updates) || updates.length === 0)
    return shippedHandleUpdate(context);
  const ordered = command.ordered !== false;
  const writeErrors = [];
  const upserted = [];
  let matched = 0, modified = 0, upsertedCount = 0;
  await storage.createCollection(database, collection);
  receivedUpdates += updates.length;
  for (let i = 0; i < updates.length; i++) {
    const spec = updates[i];
    const filter = spec.q || spec.filter || {};
    const update = spec.u || spec.update || {};
    try {
      let docs = storage.candidates(database, collection, filter);
      if (docs === null) docs = QueryEngine.filter(await storage.findAll(database, collection), filter);
      else docs = QueryEngine.filter(docs, filter);
      if (docs.length === 0 && spec.upsert) {
        if (filter.id !== undefined && storage.byId(database, collection, filter.id)) {
          const err = new Error(`E11000 duplicate key error collection: ${database}.${collection} index: id_1 dup key`);
          err.code = 11000;
          throw err;
        }
        const fresh = { _id: new ObjectId() };
        updateHandler.applyFilterToDoc(fresh, filter);
        const doc = UpdateEngine.applyUpdate(fresh, update, spec.arrayFilters);
        if (update.$setOnInsert) Object.assign(doc, update.$setOnInsert);
        await storage.insertOne(database, collection, doc);
        upsertedCount++;
        upserted.push({ index: i, _id: doc._id });
      } else {
        const targets = spec.multi ? docs : docs.slice(0, 1);
        matched += targets.length;
        for (const doc of targets) {
          const next = UpdateEngine.applyUpdate(doc, update, spec.arrayFilters);
          if (JSON.stringify(doc) !== JSON.stringify(next)) {
            await storage.updateById(database, collection, doc._id, next);
            modified++;
          }
        }
      }
    } catch (error) {
      writeErrors.push({ index: i, code: error.code || 1, errmsg: error.message || 'Update failed' });
      if (ordered) break;
    }
  }
  const response = { ok: 1, n: matched + upsertedCount, nModified: modified };
  if (upserted.length > 0) response.upserted = upserted;
  if (writeErrors.length > 0) response.writeErrors = writeErrors;
  return response;
};

await server.start();
console.log(`mongo-test-server ready on ${port}`);
const stop = async () => {
  try { await server.stop(); } finally { process.exit(0); }
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
