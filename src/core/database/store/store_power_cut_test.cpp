// A power cut under the store: a file layer of ours between SQLite and the
// disk keeps, for every file, what it would lose if the power went now (each
// write since that file's last sync). The cut throws those writes away, then
// the store is opened again and must hold every transaction it acknowledged,
// in a sound file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "core/database/store/store.h"
#include "temp_dir.h"

namespace tavrin::store {
namespace {

// --- the file layer ------------------------------------------------------------

struct PowerCutUndo {
    sqlite3_int64 offset;
    std::string oldBytes;    // what the write covered, up to the old end of file
    sqlite3_int64 oldSize;   // the file's size before the write
};

struct PowerCutState {
    sqlite3_vfs* real = nullptr;
    std::mutex mutex;
    bool cut = false;  // the power is off: nothing reaches the disk any more
    int writesLeft = -1;  // when not negative: the power goes after that many more writes
    std::map<std::string, std::vector<PowerCutUndo>> unsynced;  // by file name
};

PowerCutState& powerCut() {
    static PowerCutState s;
    return s;
}

struct PowerCutFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* name;  // null for files without a name (temporary)
};

sqlite3_file* powerCutReal(sqlite3_file* f) { return reinterpret_cast<PowerCutFile*>(f)->real; }

// Holds the syncs of the log made by one thread until opened: what the
// store does meanwhile shows what it holds while the disk works.
struct PowerCutSyncGate {
    std::atomic<std::thread::id> thread{};
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool open = false;
};

PowerCutSyncGate& powerCutGate() {
    static PowerCutSyncGate g;
    return g;
}

void powerCutWaitAtGate(const std::string* name) {
    auto& g = powerCutGate();
    if (g.thread.load() != std::this_thread::get_id() || !name || !name->ends_with("-wal")) return;
    std::unique_lock l(g.m);
    g.entered = true;
    g.cv.notify_all();
    g.cv.wait(l, [&] { return g.open; });
}

// Keeps what [offset, offset + amount) holds now, so that the cut can put it back.
int powerCutRemember(sqlite3_file* f, sqlite3_int64 offset, sqlite3_int64 amount) {
    auto* pf = reinterpret_cast<PowerCutFile*>(f);
    if (!pf->name) return SQLITE_OK;
    sqlite3_int64 size = 0;
    if (int rc = pf->real->pMethods->xFileSize(pf->real, &size); rc != SQLITE_OK) return rc;
    PowerCutUndo u{offset, {}, size};
    if (offset < size) {
        u.oldBytes.resize(static_cast<std::size_t>(std::min(amount, size - offset)));
        int rc = pf->real->pMethods->xRead(pf->real, u.oldBytes.data(), static_cast<int>(u.oldBytes.size()), offset);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    }
    powerCut().unsynced[*pf->name].push_back(std::move(u));
    return SQLITE_OK;
}

int powerCutClose(sqlite3_file* f) {
    auto* pf = reinterpret_cast<PowerCutFile*>(f);
    int rc = pf->real->pMethods ? pf->real->pMethods->xClose(pf->real) : SQLITE_OK;
    delete pf->name;
    return rc;
}
int powerCutRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return powerCutReal(f)->pMethods->xRead(powerCutReal(f), buf, amount, offset);
}
int powerCutWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    std::lock_guard lock(powerCut().mutex);
    if (powerCut().writesLeft == 0) powerCut().cut = true;
    if (powerCut().writesLeft > 0) --powerCut().writesLeft;
    if (powerCut().cut) return SQLITE_OK;
    if (int rc = powerCutRemember(f, offset, amount); rc != SQLITE_OK) return rc;
    return powerCutReal(f)->pMethods->xWrite(powerCutReal(f), buf, amount, offset);
}
int powerCutTruncate(sqlite3_file* f, sqlite3_int64 size) {
    std::lock_guard lock(powerCut().mutex);
    if (powerCut().cut) return SQLITE_OK;
    sqlite3_int64 now = 0;
    powerCutReal(f)->pMethods->xFileSize(powerCutReal(f), &now);
    if (size < now)
        if (int rc = powerCutRemember(f, size, now - size); rc != SQLITE_OK) return rc;
    return powerCutReal(f)->pMethods->xTruncate(powerCutReal(f), size);
}
int powerCutSync(sqlite3_file* f, int flags) {
    powerCutWaitAtGate(reinterpret_cast<PowerCutFile*>(f)->name);
    std::lock_guard lock(powerCut().mutex);
    if (powerCut().cut) return SQLITE_OK;
    int rc = powerCutReal(f)->pMethods->xSync(powerCutReal(f), flags);
    // Synced: every write to the file so far, through any handle, is safe.
    auto* pf = reinterpret_cast<PowerCutFile*>(f);
    if (rc == SQLITE_OK && pf->name) powerCut().unsynced.erase(*pf->name);
    return rc;
}
int powerCutFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return powerCutReal(f)->pMethods->xFileSize(powerCutReal(f), size);
}
int powerCutLock(sqlite3_file* f, int l) { return powerCutReal(f)->pMethods->xLock(powerCutReal(f), l); }
int powerCutUnlock(sqlite3_file* f, int l) { return powerCutReal(f)->pMethods->xUnlock(powerCutReal(f), l); }
int powerCutCheckReserved(sqlite3_file* f, int* out) {
    return powerCutReal(f)->pMethods->xCheckReservedLock(powerCutReal(f), out);
}
int powerCutFileControl(sqlite3_file* f, int op, void* arg) {
    return powerCutReal(f)->pMethods->xFileControl(powerCutReal(f), op, arg);
}
int powerCutSectorSize(sqlite3_file* f) { return powerCutReal(f)->pMethods->xSectorSize(powerCutReal(f)); }
int powerCutDevice(sqlite3_file* f) { return powerCutReal(f)->pMethods->xDeviceCharacteristics(powerCutReal(f)); }
int powerCutShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return powerCutReal(f)->pMethods->xShmMap(powerCutReal(f), region, size, extend, p);
}
int powerCutShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return powerCutReal(f)->pMethods->xShmLock(powerCutReal(f), offset, n, flags);
}
void powerCutShmBarrier(sqlite3_file* f) { powerCutReal(f)->pMethods->xShmBarrier(powerCutReal(f)); }
int powerCutShmUnmap(sqlite3_file* f, int deleteFlag) {
    return powerCutReal(f)->pMethods->xShmUnmap(powerCutReal(f), deleteFlag);
}

// Version 2: shared memory for WAL, no memory-mapped reads that would pass by us.
const sqlite3_io_methods kPowerCutIo = {
    2, powerCutClose, powerCutRead, powerCutWrite, powerCutTruncate, powerCutSync, powerCutFileSize,
    powerCutLock, powerCutUnlock, powerCutCheckReserved, powerCutFileControl, powerCutSectorSize,
    powerCutDevice, powerCutShmMap, powerCutShmLock, powerCutShmBarrier, powerCutShmUnmap, nullptr, nullptr,
};

int powerCutOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* pf = reinterpret_cast<PowerCutFile*>(f);
    pf->real = reinterpret_cast<sqlite3_file*>(pf + 1);
    pf->name = nullptr;
    int rc = powerCut().real->xOpen(powerCut().real, name, pf->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        f->pMethods = nullptr;
        return rc;
    }
    if (name) pf->name = new std::string(name);
    f->pMethods = &kPowerCutIo;
    return SQLITE_OK;
}

int powerCutDelete(sqlite3_vfs*, const char* name, int syncDir) {
    std::lock_guard lock(powerCut().mutex);
    if (powerCut().cut) return SQLITE_OK;
    powerCut().unsynced.erase(name);
    return powerCut().real->xDelete(powerCut().real, name, syncDir);
}

// Makes the layer the default for the scope; the cut restores every file to
// what had been synced.
class PowerCutScope {
public:
    PowerCutScope() {
        auto& s = powerCut();
        s.real = sqlite3_vfs_find(nullptr);
        s.cut = false;
        s.writesLeft = -1;
        s.unsynced.clear();
        vfs_ = *s.real;
        vfs_.iVersion = std::min(vfs_.iVersion, 3);
        vfs_.szOsFile = static_cast<int>(sizeof(PowerCutFile)) + s.real->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.zName = "tavrin_power_cut";
        vfs_.xOpen = powerCutOpen;
        vfs_.xDelete = powerCutDelete;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~PowerCutScope() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(powerCut().real, 1);
    }
    // From now on nothing reaches the disk.
    void cutPower() {
        std::lock_guard lock(powerCut().mutex);
        powerCut().cut = true;
    }
    void cutPowerAfterWrites(int n) {
        std::lock_guard lock(powerCut().mutex);
        powerCut().writesLeft = n;
    }
    // Puts back every file as its last sync left it.
    void dropUnsynced() {
        std::lock_guard lock(powerCut().mutex);
        for (auto& [name, undos] : powerCut().unsynced) {
            int fd = ::open(name.c_str(), O_RDWR);
            ASSERT_GE(fd, 0) << name;
            for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
                if (!it->oldBytes.empty()) {
                    ASSERT_EQ(::pwrite(fd, it->oldBytes.data(), it->oldBytes.size(), it->offset),
                              static_cast<ssize_t>(it->oldBytes.size()));
                }
                ASSERT_EQ(::ftruncate(fd, it->oldSize), 0);
            }
            ::close(fd);
        }
        powerCut().unsynced.clear();
    }

private:
    sqlite3_vfs vfs_{};
};

// --- the store ---------------------------------------------------------------

struct PowerCutSale {
    std::int64_t id = kAutoIncrement;
    std::string businessId;
    std::string reference;
    std::int64_t montant = 0;
    std::vector<std::string> lignes;
    static const CollectionSchema<PowerCutSale>& schema() {
        static const CollectionSchema<PowerCutSale> s("PowerCutSale", &PowerCutSale::id, {
            prop("businessId", &PowerCutSale::businessId, Index::uniqueReplace()),
            prop("reference", &PowerCutSale::reference, Index::value()),
            prop("montant", &PowerCutSale::montant),
            prop("lignes", &PowerCutSale::lignes),
        });
        return s;
    }
};

PowerCutSale powerCutSale(int n, std::int64_t montant) {
    return PowerCutSale{.businessId = "vente-" + std::to_string(n),
                        .reference = "Réf-" + std::to_string(n),
                        .montant = montant,
                        .lignes = {std::string(300, 'a' + n % 26), std::string(400, 'A' + n % 26)}};
}

// Writes a random run of commits (single sales, batches, replacements), then
// one more transaction during whose commit the power goes after a random
// number of writes (it may be large enough to spill to the log before), and
// reopens the file. Gives the acknowledged sales (businessId -> montant), the
// sales of the interrupted transaction and what the reopened file holds.
struct PowerCutTrial {
    std::map<std::string, std::int64_t> acknowledged, interrupted, found;
    std::string integrity;
};

PowerCutTrial runPowerCutTrial(unsigned seed, int commits, Store::Durability durability) {
    tavrin::testing::TempDir dir;
    const auto path = dir.file("caisse.sqlite");
    PowerCutTrial t;
    std::mt19937 rng(seed);
    {
        PowerCutScope layer;
        auto st = Store::open(path, {&PowerCutSale::schema()}, {.durability = durability});
        auto col = st->collection<PowerCutSale>();
        int next = 0;
        for (int c = 0; c < commits; ++c) {
            std::map<std::string, std::int64_t> txn;
            int size = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 40) : 1;
            st->writeTxn([&] {
                for (int i = 0; i < size; ++i) {
                    // Now and then a sale saved again with a new amount.
                    int n = (next > 0 && rng() % 5 == 0) ? static_cast<int>(rng() % next) : next++;
                    auto v = powerCutSale(n, static_cast<std::int64_t>(rng() % 100000));
                    col.put(v);
                    txn[v.businessId] = v.montant;
                }
            });
            for (auto& [k, v] : txn) t.acknowledged[k] = v;  // the commit returned
        }
        const int last = rng() % 2 ? 30 : 4000;
        try {
            st->writeTxn([&] {
                for (int i = 0; i < last; ++i) {
                    auto v = powerCutSale(next++, -1);
                    col.put(v);
                    t.interrupted[v.businessId] = v.montant;
                }
                layer.cutPowerAfterWrites(static_cast<int>(rng() % 16));
            });
        } catch (const SqliteError&) {
            // Reading back what never reached the disk fails: the till is dead anyway.
        }
        layer.cutPower();
        st->close();
        layer.dropUnsynced();
    }
    std::filesystem::remove(path.string() + "-shm");
    auto st = Store::open(path, {&PowerCutSale::schema()});
    for (const auto& v : st->collection<PowerCutSale>().findAll()) t.found[v.businessId] = v.montant;
    st->withReadConnection([&](SqliteConnection& c) {
        auto& q = c.prepare("PRAGMA integrity_check");
        t.integrity = q.step() ? q.columnText(0) : "";
        q.reset();
    });
    st->close();
    return t;
}

TEST(StorePowerCutTest, EveryAcknowledgedTransactionSurvivesAndTheFileStaysSound) {
    std::mt19937 seeds(20240613);
    for (int trial = 0; trial < 4; ++trial) {
        unsigned seed = seeds();
        int commits = 20 + static_cast<int>(seed % 300);
        auto t = runPowerCutTrial(seed, commits, Store::Durability::full);
        EXPECT_EQ(t.integrity, "ok") << "seed " << seed;
        // The interrupted commit is all there or not at all.
        auto withLast = t.acknowledged;
        withLast.insert(t.interrupted.begin(), t.interrupted.end());
        EXPECT_TRUE(t.found == t.acknowledged || t.found == withLast)
            << "seed " << seed << ", " << commits << " commits: " << t.found.size() << " found of "
            << t.acknowledged.size() << " acknowledged";
    }
}

// The same cut without a sync per commit loses what it acknowledged since the
// last checkpoint: the layer really drops what was not synced.
TEST(StorePowerCutTest, WithoutSyncPerCommitTheLastCommitsAreLostButTheFileStaysSound) {
    auto t = runPowerCutTrial(7, 20, Store::Durability::relaxedForTests);
    EXPECT_EQ(t.integrity, "ok");
    EXPECT_LT(t.found.size(), t.acknowledged.size());
}

// Commits without a sync among synced ones (a pull's slices among a till's
// sales): the cut loses only a run of unsynced commits after the last synced
// commit or barrier, never a synced commit nor one made before it; and it
// does lose that run, so the unsynced ones really skip their sync.
TEST(StorePowerCutTest, UnsyncedCommitsAreLostOnlyAfterTheLastSyncedOne) {
    std::mt19937 seeds(20261219);
    for (int trial = 0; trial < 3; ++trial) {
        const unsigned seed = seeds();
        std::mt19937 rng(seed);
        tavrin::testing::TempDir dir;
        const auto path = dir.file("caisse.sqlite");
        // Few enough pages for the log that no checkpoint syncs it on its own.
        constexpr int kCommits = 90;
        int durableUpTo = -1;  // the last commit a sync has made durable
        {
            PowerCutScope layer;
            auto st = Store::open(path, {&PowerCutSale::schema()}, {});
            auto col = st->collection<PowerCutSale>();
            for (int n = 0; n < kCommits; ++n) {
                auto sale = powerCutSale(n, n);
                // The last few always unsynced: there is a tail to lose.
                const int kind = n >= kCommits - 4 ? 0 : static_cast<int>(rng() % 10);
                if (kind < 6) {
                    st->writeTxnUnsynced([&] { col.put(sale); });
                } else {
                    st->writeTxn([&] { col.put(sale); });
                    durableUpTo = n;
                }
                if (kind == 0 && rng() % 4 == 0) {
                    st->syncCommitted();
                    durableUpTo = n;
                }
            }
            layer.cutPower();
            st->close();
            layer.dropUnsynced();
        }
        std::filesystem::remove(path.string() + "-shm");
        auto st = Store::open(path, {&PowerCutSale::schema()});
        std::set<std::string> found;
        for (const auto& v : st->collection<PowerCutSale>().findAll()) found.insert(v.businessId);
        std::string integrity;
        st->withReadConnection([&](SqliteConnection& c) {
            auto& q = c.prepare("PRAGMA integrity_check");
            integrity = q.step() ? q.columnText(0) : "";
            q.reset();
        });
        st->close();
        EXPECT_EQ(integrity, "ok") << "seed " << seed;
        const int kept = static_cast<int>(found.size());
        for (int n = 0; n < kept; ++n)
            EXPECT_TRUE(found.count(powerCutSale(n, n).businessId)) << "seed " << seed << ": vente-" << n << " lost";
        EXPECT_GT(kept, durableUpTo) << "seed " << seed;
        EXPECT_LT(kept, kCommits) << "seed " << seed;
    }
}

// The sync that makes the unsynced commits durable keeps the write lock
// only for its first time: while the disk works on a later one, a sale
// commits (it does not wait for the sync), and after the cut every commit
// made before the sync, and the sale, are there.
TEST(StorePowerCutTest, ASaleCommitsWhileTheUnsyncedCommitsAreSynced) {
    tavrin::testing::TempDir dir;
    const auto path = dir.file("caisse.sqlite");
    {
        PowerCutScope layer;
        auto st = Store::open(path, {&PowerCutSale::schema()}, {});
        auto col = st->collection<PowerCutSale>();
        st->writeTxnUnsynced([&] { col.put(powerCutSale(0, 10)); });
        st->syncCommitted();
        st->writeTxnUnsynced([&] { col.put(powerCutSale(1, 11)); });
        st->writeTxnUnsynced([&] { col.put(powerCutSale(2, 12)); });

        auto& gate = powerCutGate();
        {
            std::lock_guard l(gate.m);
            gate.entered = gate.open = false;
        }
        std::atomic<bool> syncReturned{false};
        std::promise<std::thread::id> syncer;
        std::promise<void> armed;
        std::thread syncing([&] {
            syncer.set_value(std::this_thread::get_id());
            armed.get_future().wait();
            st->syncCommitted();
            syncReturned = true;
        });
        gate.thread = syncer.get_future().get();
        armed.set_value();
        auto openGate = [&] {
            gate.thread = std::thread::id{};
            std::lock_guard l(gate.m);
            gate.open = true;
            gate.cv.notify_all();
        };
        {
            std::unique_lock l(gate.m);
            if (!gate.cv.wait_for(l, std::chrono::seconds(30), [&] { return gate.entered; })) {
                l.unlock();
                openGate();
                syncing.join();
                FAIL() << "the sync never reached the log";
            }
        }
        auto sale = std::async(std::launch::async, [&] { st->writeTxn([&] { col.put(powerCutSale(3, 13)); }); });
        const bool committedDuringTheSync = sale.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(committedDuringTheSync) << "the sale waited for the sync";
        EXPECT_FALSE(syncReturned.load());
        openGate();
        syncing.join();
        sale.get();
        EXPECT_TRUE(syncReturned.load());
        layer.cutPower();
        st->close();
        layer.dropUnsynced();
    }
    std::filesystem::remove(path.string() + "-shm");
    auto st = Store::open(path, {&PowerCutSale::schema()});
    std::map<std::string, std::int64_t> found;
    for (const auto& v : st->collection<PowerCutSale>().findAll()) found[v.businessId] = v.montant;
    st->close();
    EXPECT_EQ(found, (std::map<std::string, std::int64_t>{
                         {"vente-0", 10}, {"vente-1", 11}, {"vente-2", 12}, {"vente-3", 13}}));
}

}  // namespace
}  // namespace tavrin::store
