#pragma once

// The honest floor of a write benchmark: the very rows an operation wrote
// (each with its stamp, the tables' own indexes and triggers), captured
// once and written again by hand in one raw SQLite transaction of prepared
// statements on the same file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "platform/sqlite.h"

namespace tavrin::banc {

// The median and the 99th percentile of the iterations' times.
inline void rapporterCentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// One row write of an operation, as the store's connection saw it.
struct EcritureVue {
    int op = 0;  // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
    std::string table;
    std::int64_t key = 0;
};

inline void noterEcriture(void* out, int op, const char*, const char* table, sqlite3_int64 key) {
    static_cast<std::vector<EcritureVue>*>(out)->push_back({op, table, key});
}

// What one operation wrote, ready to be written again by hand: each row
// statement in the order the service ran it, with the row's stored values.
struct EcrituresRejouees {
    struct Etape {
        int op = 0;
        std::string table;
        std::int64_t key = 0;
        std::vector<SqlValue> values;  // every column but "id", in table order
        std::vector<bool> unique;      // the column is text under a unique index
        bool stamped = false;
        bool newRow = false;  // inserted earlier in the same validation
        std::string sql;
    };
    std::vector<Etape> etapes;
    // What the operation ran on the store's connection: the statements it
    // stepped itself and those its tables' triggers ran, and the rows
    // written, table by table.
    int statements = 0;
    int triggerStatements = 0;
    std::map<std::string, int> rowsByTable;

    // "12 rows (notifications 1, _row_stamps 1, …), 9 statements + 3 by triggers"
    std::string resume() const {
        std::string tables;
        for (const auto& [t, n] : rowsByTable) tables += (tables.empty() ? "" : ", ") + t + " " + std::to_string(n);
        return std::to_string(etapes.size()) + " rows (" + tables + "), " + std::to_string(statements) +
               " statements + " + std::to_string(triggerStatements) + " by triggers";
    }
};

struct CompteInstructions {
    int statements = 0;
    int triggerStatements = 0;
    // Off while the hooks are set and removed: their own transactions are not the operation's.
    std::atomic<bool> counting{false};
};

inline int compterInstruction(unsigned, void* out, void*, void* sql) {
    auto* compte = static_cast<CompteInstructions*>(out);
    const char* text = static_cast<const char*>(sql);
    if (!compte->counting) return 0;
    if (text && std::string_view(text).starts_with("-- TRIGGER")) ++compte->triggerStatements;
    else ++compte->statements;
    return 0;
}

inline EcrituresRejouees capturerEcritures(IsarDatabaseService& db, const std::function<void()>& action) {
    std::vector<EcritureVue> vues;
    CompteInstructions compte;
    db.isar().withWriteConnection([&](SqliteConnection& c) {
        sqlite3_update_hook(c.handle(), &noterEcriture, &vues);
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &compterInstruction, &compte);
    });
    compte.counting = true;
    action();
    compte.counting = false;
    db.isar().withWriteConnection([&](SqliteConnection& c) {
        sqlite3_update_hook(c.handle(), nullptr, nullptr);
        sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
    });

    std::map<std::string, const store::SchemaBase*> schemas;
    for (const auto* s : IsarDatabaseService::allSchemas()) schemas[s->name()] = s;
    EcrituresRejouees out;
    out.statements = compte.statements;
    out.triggerStatements = compte.triggerStatements;
    for (const auto& vue : vues) ++out.rowsByTable[vue.table];
    SqliteConnection c(db.isar().path().string(), SqliteConnection::Mode::readOnly);
    std::set<std::pair<std::string, std::int64_t>> inserted;
    for (const auto& vue : vues) {
        EcrituresRejouees::Etape e{.op = vue.op, .table = vue.table, .key = vue.key};
        e.newRow = vue.op != SQLITE_INSERT && inserted.count({vue.table, vue.key});
        if (vue.op == SQLITE_INSERT) inserted.insert({vue.table, vue.key});
        const auto schema = schemas.find(vue.table);
        e.stamped = schema != schemas.end() && IsarDatabaseService::hasRowStamps(*schema->second);
        if (vue.op != SQLITE_DELETE) {
            auto& st = c.prepare("SELECT * FROM " + quoteIdentifier(vue.table) + " WHERE \"id\" = ?");
            st.bindAll({vue.key});
            if (!st.step()) {
                st.reset();
                continue;  // removed later in the same validation
            }
            std::string cols, marks, sets;
            for (int i = 1; i < st.columnCount(); ++i) {
                const std::string name = st.columnName(i);
                e.values.push_back(st.column(i));
                bool unique = false;
                if (schema != schemas.end())
                    for (const auto& col : schema->second->columns())
                        unique |= (col.name == name || col.folded == name) && col.index.unique &&
                                  col.type == store::ColumnType::text;
                e.unique.push_back(unique);
                const std::string q = quoteIdentifier(name), mark = "?" + std::to_string(i);
                cols += (cols.empty() ? "" : ", ") + q;
                marks += (marks.empty() ? "" : ", ") + mark;
                sets += (sets.empty() ? "" : ", ") + q + " = " + mark;
            }
            st.reset();
            const std::string keyMark = "?" + std::to_string(e.values.size() + 1);
            e.sql = vue.op == SQLITE_INSERT
                        ? "INSERT INTO " + quoteIdentifier(vue.table) + " (" + cols + ") VALUES (" + marks + ")"
                        : "UPDATE " + quoteIdentifier(vue.table) + " SET " + sets + " WHERE \"id\" = " + keyMark;
        } else {
            e.sql = "DELETE FROM " + quoteIdentifier(vue.table) + " WHERE \"id\" = ?1";
        }
        out.etapes.push_back(std::move(e));
    }
    return out;
}

// Writes the captured rows again in one raw transaction of prepared
// statements on c (new rows with new keys, their unique texts suffixed by
// k so that each run stays apart) and gives the time it took in ms.
inline double rejouerEcritures(SqliteConnection& c, const EcrituresRejouees& modele, int k) {
    static const std::string stamp =
        "INSERT INTO \"_row_stamps\" (\"tbl\", \"key\", \"modifiedAt\", \"changedAt\", \"version\") "
        "VALUES (?1, ?2, ?3, ?3, (SELECT \"revision\" FROM \"_collection_revisions\" WHERE \"name\" = ?1)) "
        "ON CONFLICT (\"tbl\", \"key\") DO UPDATE SET \"modifiedAt\" = excluded.\"modifiedAt\", "
        "\"changedAt\" = excluded.\"changedAt\", \"version\" = excluded.\"version\"";
    const std::string suffixe = "~" + std::to_string(k);
    // The values are ready before the clock runs, as the service's rows are encoded by it.
    std::vector<std::vector<SqlValue>> valeurs;
    for (const auto& e : modele.etapes) {
        valeurs.push_back(e.values);
        for (std::size_t i = 0; i < e.unique.size(); ++i)
            if (auto* t = std::get_if<std::string>(&valeurs.back()[i]); t && e.unique[i] && (e.op == SQLITE_INSERT || e.newRow))
                *t += suffixe;
    }
    const std::int64_t now = DateTime::now().microsecondsSinceEpoch();
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> nouvellesCles;
    const auto t0 = std::chrono::steady_clock::now();
    c.executeCached("BEGIN IMMEDIATE");
    for (std::size_t n = 0; n < modele.etapes.size(); ++n) {
        const auto& e = modele.etapes[n];
        std::int64_t key = e.key;
        if (auto it = nouvellesCles.find({e.table, e.key}); it != nouvellesCles.end()) key = it->second;
        auto& st = c.prepare(e.sql);
        if (e.op == SQLITE_DELETE) {
            st.bind(1, key);
        } else {
            st.bindAllStatic(valeurs[n]);
            if (e.op == SQLITE_UPDATE) st.bind(static_cast<int>(valeurs[n].size() + 1), key);
        }
        while (st.step()) {
        }
        st.reset();
        if (e.op == SQLITE_INSERT) {
            key = sqlite3_last_insert_rowid(c.handle());
            nouvellesCles[{e.table, e.key}] = key;
        }
        if (e.stamped && e.op != SQLITE_DELETE) {
            auto& s = c.prepare(stamp);
            s.bindAll({e.table, key, now});
            while (s.step()) {
            }
            s.reset();
        }
    }
    c.executeCached("COMMIT");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace tavrin::banc
