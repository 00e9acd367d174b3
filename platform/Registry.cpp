#include "platform/Registry.h"

#include "platform/FolderSearch.h"
#include "platform/Home.h"
#include "text/Ascii.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Stored in the database header, so a file of another program is never taken for ours.
constexpr int kApplicationId = 0x54677631;  // "Tgv1"
constexpr int kSchemaVersion = 1;

// Root keys have fixed ids; their parent 0 is no key.
constexpr std::int64_t kClassesRootId = 1;
constexpr std::int64_t kLocalMachineId = 2;

// keys: one row per key below its parent; fold is the name in ASCII lower case, which
// is what names are compared by. vals: the values of a key, likewise by folded name.
// Names are BLOBs: they are bytes, not necessarily UTF-8.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  UNIQUE(parent, fold));
CREATE TABLE vals(
  key INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, fold)) WITHOUT ROWID;
INSERT INTO keys(id, parent, name, fold) VALUES
  (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),
  (2, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');
PRAGMA application_id = 1416066609;
PRAGMA user_version = 1;
)sql";
static_assert(kApplicationId == 1416066609);

std::string Fold(const std::string& name) { return Text::AsciiLower(name); }

// The names of a key path joined by "\"; empty when any name is empty.
bool SplitPath(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    if (path.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        std::string name = path.substr(start, end == std::string::npos ? end : end - start);
        if (name.empty()) {
            return false;
        }
        names.push_back(name);
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

std::string Explain(int code, int busyTimeoutMs) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return "the file is not a settings database; it was left as it is";
    case SQLITE_CORRUPT:
        return "the database is damaged; it was left as it is";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program holds the store: it has been locked for more than " +
               std::to_string(busyTimeoutMs) + " ms";
    case SQLITE_READONLY:
        return "it may not be written";
    case SQLITE_CANTOPEN:
        return "it cannot be opened";
    case SQLITE_FULL:
        return "the disk is full";
    default:
        return "the operation failed";
    }
}

}  // namespace

// How long a busy store has been waited for, and how long it may be.
struct TBusyWait {
    std::chrono::milliseconds timeout;
    std::chrono::steady_clock::time_point since;
};

// The statements of one accessor, each prepared at its first use.
struct TStatementCache {
    std::unordered_map<const char*, sqlite3_stmt*> statements;
    ~TStatementCache() {
        for (auto& entry : statements) {
            sqlite3_finalize(entry.second);
        }
    }
};

namespace {

// The database connection with what a failure message needs.
struct TConn {
    sqlite3* db;
    const std::string& path;
    int busyTimeoutMs;
    TStatementCache* cache;

    [[noreturn]] void Fail(int code) const {
        std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        throw ERegistryStoreError(path, Explain(code, busyTimeoutMs) + " (" + detail + ")");
    }
    [[noreturn]] void Fail(const std::string& why) const { throw ERegistryStoreError(path, why); }

    void Exec(const char* sql) const {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            Fail(rc);
        }
    }
};

// One use of a prepared statement; parameters are always bound, never pasted into the
// text. sql is a literal: the cache knows statements by its address.
class TStatement {
public:
    TStatement(const TConn& conn, const char* sql) : conn_(conn) {
        sqlite3_stmt*& cached = conn_.cache->statements[sql];
        if (cached == nullptr) {
            int rc = sqlite3_prepare_v3(conn_.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &cached, nullptr);
            if (rc != SQLITE_OK) {
                conn_.cache->statements.erase(sql);
                conn_.Fail(rc);
            }
        }
        stmt_ = cached;
    }
    ~TStatement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // Bytes as a BLOB; an empty one stays an empty BLOB (a null pointer would bind NULL).
    TStatement& Bind(int index, const void* data, std::size_t size) {
        Check(sqlite3_bind_blob64(stmt_, index, size == 0 ? "" : data, size, SQLITE_TRANSIENT));
        return *this;
    }
    TStatement& Bind(int index, const std::string& text) {
        return Bind(index, text.data(), text.size());
    }

    // True while a row is there; false when the statement is done.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            conn_.Fail(rc);
        }
        return false;
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        const void* data = sqlite3_column_blob(stmt_, column);
        int size = sqlite3_column_bytes(stmt_, column);
        return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
    }
    std::vector<std::uint8_t> Bytes(int column) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        int size = sqlite3_column_bytes(stmt_, column);
        return data == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + size);
    }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) {
            conn_.Fail(rc);
        }
    }
    const TConn& conn_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One transaction; rolled back unless committed. Writers begin IMMEDIATE, so they wait for
// the write lock up front (with the busy timeout) instead of failing on the upgrade.
class TTransaction {
public:
    enum class Kind { Read, Write };
    TTransaction(const TConn& conn, Kind kind) : conn_(conn) {
        TStatement(conn_, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN").Step();
    }
    ~TTransaction() {
        if (!done_) {
            sqlite3_exec(conn_.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit() {
        TStatement(conn_, "COMMIT").Step();
        done_ = true;
    }

private:
    const TConn& conn_;
    bool done_ = false;
};

// SQLite's own busy handler backs off to sleeps of 100 ms, so a waiter wakes rarely and
// keeps losing the lock to programs that asked later: eight writers at once starved each
// other past the timeout. Short sleeps keep every waiter in the race.
int WaitForLock(void* context, int count) {
    auto* wait = static_cast<TBusyWait*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        wait->since = now;
    }
    if (now - wait->since >= wait->timeout) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 3));
    return 1;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return std::string();
    }
    std::string text = real;
    std::free(real);
    return text;
}

// Where the store's file is, every symbolic link resolved, so that SQLite can open it
// without following one (a link swapped in after this look cannot lead it elsewhere).
struct TStoreFile {
    std::string path;
    bool there = false;
};

// Finds the store behind path: a regular file, or nothing yet. Anything else is refused
// before SQLite sees it, which would make a database of a device or put its journal
// beside one (a link to /dev/null left a /dev/null-journal).
TStoreFile LocateStore(const std::string& path, bool forWriting) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const std::string folder = RealPath(ParentFolder(path));
        const std::string name = path.substr(path.rfind('/') + 1);
        return {folder.empty() ? path : (folder == "/" ? "" : folder) + "/" + name, false};
    }
    const std::string real = RealPath(path);
    if (real.empty()) {
        if (!forWriting) {
            return {path, false};  // read as an empty store; nothing is made
        }
        throw ERegistryStoreError(path, "it is a link that leads to no file; nothing was created");
    }
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ERegistryStoreError(path, (real == path ? std::string("it is not a regular file")
                                                      : "it leads to \"" + real + "\", which is not a regular file") +
                                            "; it was left as it is");
    }
    return {real, true};
}

}  // namespace

ERegistryStoreError::ERegistryStoreError(const std::string& path, const std::string& what)
    : std::runtime_error("Cannot use the settings store \"" + path + "\": " + what), path_(path) {}

std::string RegistryStorePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string config = xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.config";
    return config + "/tagvane/registry.sqlite3";
}

bool RegistryStoreExists() {
    struct stat info {};
    return ::stat(RegistryStorePath().c_str(), &info) == 0;
}

// The database of one accessor and what it keeps for it.
struct TRegistry::TStore {
    TStore(const std::string& storePath, int timeoutMs) : path(storePath), busyTimeoutMs(timeoutMs) {}
    ~TStore() {
        statements.reset();
        sqlite3_close(db);
    }
    TStore(const TStore&) = delete;
    TStore& operator=(const TStore&) = delete;

    TConn Conn() { return TConn{db, path, busyTimeoutMs, statements.get()}; }
    bool Empty() const noexcept { return db == nullptr || empty; }
    // Opens the database at file; raises ERegistryStoreError, leaving no database open.
    void Open(const std::string& file, bool writable);
    void EnsureSchema(bool writable);
    TRegStatus Walk(std::int64_t from, const std::string& keyPath, bool create, std::int64_t& id);
    bool KeyExists(std::int64_t id);
    // Runs body(connection) in a read or write transaction in which the key still exists
    // (KeyDeleted when it does not), and commits when body returns.
    template <typename Body>
    TRegStatus InKey(std::int64_t id, bool write, Body body);

    const std::string path;
    const int busyTimeoutMs;
    sqlite3* db = nullptr;
    std::unique_ptr<TStatementCache> statements;  // prepared once per accessor, reused
    std::unique_ptr<TBusyWait> busyWait;          // the state of the busy handler
    bool empty = true;  // no store file, or one without keys yet (read-only use)
};

TRegistry::TRegistry(const std::string& storePath, TRegAccess access, int busyTimeoutMs)
    : store_(std::make_unique<TStore>(storePath, busyTimeoutMs)) {
    const bool forWriting = access == TRegAccess::All;
    const bool folderThere = forWriting && MakeFolders(ParentFolder(storePath));
    const TStoreFile store = LocateStore(storePath, forWriting);
    // The journal files live beside the store, so its folder must be writable too.
    bool canWrite = folderThere && PathWritable(ParentFolder(store.path)) &&
                    (!store.there || PathWritable(store.path));
    if (canWrite) {
        store_->Open(store.path, true);
        writable_ = true;
    } else if (store.there) {
        store_->Open(store.path, false);
    }
}

TRegistry::~TRegistry() = default;

void TRegistry::TStore::Open(const std::string& file, bool writable) {
    int flags = (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    statements = std::make_unique<TStatementCache>();
    busyWait = std::make_unique<TBusyWait>(TBusyWait{std::chrono::milliseconds(busyTimeoutMs), {}});
    try {
        TConn conn = Conn();
        if (rc != SQLITE_OK) {
            conn.Fail(rc);
        }
        sqlite3_busy_handler(db, WaitForLock, busyWait.get());
        EnsureSchema(writable);
    } catch (...) {
        statements.reset();
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

namespace {

enum class TStoreKind { Ours, Blank, Newer, Foreign };

// What the database holds, read in one go inside a transaction of the caller. The first
// read of the header: a file that is no database fails here, untouched.
TStoreKind Inspect(const TConn& conn) {
    TStatement stmt(conn,
                    "SELECT (SELECT user_version FROM pragma_user_version), "
                    "(SELECT application_id FROM pragma_application_id), "
                    "(SELECT count(*) FROM sqlite_master)");
    if (!stmt.Step()) {
        return TStoreKind::Foreign;
    }
    std::int64_t version = stmt.Int(0);
    std::int64_t appId = stmt.Int(1);
    if (appId == kApplicationId) {
        return version == kSchemaVersion ? TStoreKind::Ours
               : version > kSchemaVersion ? TStoreKind::Newer
                                          : TStoreKind::Foreign;
    }
    return version == 0 && appId == 0 && stmt.Int(2) == 0 ? TStoreKind::Blank : TStoreKind::Foreign;
}

// A damaged page would take writes while some values could no longer be read. quick_check
// reads every page of the store (a few) and stops at the first fault.
void RefuseUnlessIntact(const TConn& conn) {
    TStatement stmt(conn, "PRAGMA quick_check(1)");
    const std::string verdict = stmt.Step() ? stmt.Text(0) : std::string("no answer");
    if (verdict != "ok") {
        conn.Fail("the database is damaged (" + verdict + "); it was left as it is");
    }
}

void RefuseUnlessUsable(const TConn& conn, TStoreKind kind) {
    if (kind == TStoreKind::Newer) {
        conn.Fail("it was made by a newer version of this program; it was left as it is");
    }
    if (kind == TStoreKind::Foreign) {
        conn.Fail("the file is a database of another kind; it was left as it is");
    }
}

}  // namespace

void TRegistry::TStore::EnsureSchema(bool writable) {
    TConn conn = Conn();
    TStoreKind kind;
    {
        TTransaction txn(conn, TTransaction::Kind::Read);
        kind = Inspect(conn);
        if (kind == TStoreKind::Ours) {
            RefuseUnlessIntact(conn);
        }
        txn.Commit();
    }
    RefuseUnlessUsable(conn, kind);
    if (kind == TStoreKind::Ours) {
        empty = false;
        return;
    }
    if (!writable) {
        return;  // an empty database, read-only: no keys below the roots
    }
    TTransaction txn(conn, TTransaction::Kind::Write);
    kind = Inspect(conn);  // another program may have been first
    RefuseUnlessUsable(conn, kind);
    if (kind == TStoreKind::Blank) {
        conn.Exec(kSchema);
    }
    txn.Commit();
    empty = false;
}

TRegKey TRegistry::Root(TRegRoot root) const noexcept {
    TRegKey key;
    key.id_ = root == TRegRoot::ClassesRoot ? kClassesRootId : kLocalMachineId;
    key.writable_ = writable_;
    return key;
}

void TRegistry::CloseKey(TRegKey& key) noexcept { key = TRegKey(); }

bool TRegistry::TStore::KeyExists(std::int64_t id) {
    TConn conn = Conn();
    TStatement stmt(conn, "SELECT 1 FROM keys WHERE id = ?1");
    return stmt.Bind(1, id).Step();
}

template <typename Body>
TRegStatus TRegistry::TStore::InKey(std::int64_t id, bool write, Body body) {
    TConn conn = Conn();
    TTransaction txn(conn, write ? TTransaction::Kind::Write : TTransaction::Kind::Read);
    if (!KeyExists(id)) {
        return TRegStatus::KeyDeleted;
    }
    const TRegStatus status = body(conn);
    txn.Commit();
    return status;
}

TRegStatus TRegistry::TStore::Walk(std::int64_t from, const std::string& keyPath, bool create, std::int64_t& id) {
    std::vector<std::string> names;
    if (!SplitPath(keyPath, names)) {
        return TRegStatus::InvalidParameter;
    }
    TConn conn = Conn();
    id = from;
    for (const std::string& name : names) {
        TStatement find(conn, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
        if (find.Bind(1, id).Bind(2, Fold(name)).Step()) {
            id = find.Int(0);
            continue;
        }
        if (!create) {
            return TRegStatus::NotFound;
        }
        TStatement insert(conn, "INSERT INTO keys(parent, name, fold) VALUES (?1, ?2, ?3)");
        insert.Bind(1, id).Bind(2, name).Bind(3, Fold(name)).Step();
        id = sqlite3_last_insert_rowid(db);
    }
    return TRegStatus::Success;
}

TRegStatus TRegistry::CreateKey(const TRegKey& parent, const std::string& path, TRegKey& key) {
    key = TRegKey();
    if (!parent.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    if (!writable_ || !parent.writable_) {
        return TRegStatus::AccessDenied;
    }
    std::int64_t id = 0;
    // Most openings find every key there: a read, which does not wait for writers.
    TRegStatus status = store_->InKey(parent.id_, false, [&](TConn&) { return store_->Walk(parent.id_, path, false, id); });
    if (status == TRegStatus::NotFound) {
        status = store_->InKey(parent.id_, true, [&](TConn&) { return store_->Walk(parent.id_, path, true, id); });
    }
    if (status == TRegStatus::Success) {
        key.id_ = id;
        key.writable_ = true;
    }
    return status;
}

TRegStatus TRegistry::OpenKey(const TRegKey& parent, const std::string& path, TRegAccess access,
                              TRegKey& key) {
    key = TRegKey();
    if (!parent.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    bool full = access == TRegAccess::All;
    if (full && (!writable_ || !parent.writable_)) {
        return TRegStatus::AccessDenied;
    }
    std::int64_t id = parent.id_;
    TRegStatus status = TRegStatus::Success;
    if (store_->Empty()) {
        std::vector<std::string> names;
        status = !SplitPath(path, names) ? TRegStatus::InvalidParameter
                 : names.empty()          ? TRegStatus::Success
                                          : TRegStatus::NotFound;
    } else {
        status = store_->InKey(parent.id_, false, [&](TConn&) { return store_->Walk(parent.id_, path, false, id); });
    }
    if (status == TRegStatus::Success) {
        key.id_ = id;
        key.writable_ = full;
    }
    return status;
}

TRegStatus TRegistry::QueryValueInfo(const TRegKey& key, const std::string& name, TRegValueInfo& info) {
    std::vector<std::uint8_t> ignored;
    TRegStatus status = QueryValue(key, name, 0, info, ignored);
    return status == TRegStatus::MoreData ? TRegStatus::Success : status;
}

TRegStatus TRegistry::QueryValue(const TRegKey& key, const std::string& name, std::size_t capacity,
                                 TRegValueInfo& info, std::vector<std::uint8_t>& data) {
    info = TRegValueInfo();
    data.clear();
    if (!key.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    if (store_->Empty()) {
        return TRegStatus::NotFound;
    }
    return store_->InKey(key.id_, false, [&](TConn& conn) {
        TStatement stmt(conn, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
        if (!stmt.Bind(1, key.id_).Bind(2, Fold(name)).Step()) {
            return TRegStatus::NotFound;
        }
        info.Type = static_cast<std::uint32_t>(stmt.Int(0));
        std::vector<std::uint8_t> stored = stmt.Bytes(1);
        info.Size = stored.size();
        if (info.Size > capacity) {
            return TRegStatus::MoreData;
        }
        data = std::move(stored);
        return TRegStatus::Success;
    });
}

TRegStatus TRegistry::SetValue(const TRegKey& key, const std::string& name, std::uint32_t type,
                               const std::vector<std::uint8_t>& data) {
    if (!key.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    if (!writable_ || !key.writable_) {
        return TRegStatus::AccessDenied;
    }
    return store_->InKey(key.id_, true, [&](TConn& conn) {
        TStatement stmt(conn,
                        "INSERT INTO vals(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                        "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        stmt.Bind(1, key.id_).Bind(2, name).Bind(3, Fold(name)).Bind(4, static_cast<std::int64_t>(type));
        stmt.Bind(5, data.data(), data.size()).Step();
        return TRegStatus::Success;
    });
}

TRegStatus TRegistry::QueryInfoKey(const TRegKey& key, TRegKeyInfo& info) {
    info = TRegKeyInfo();
    if (!key.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    if (store_->Empty()) {
        return TRegStatus::Success;
    }
    return store_->InKey(key.id_, false, [&](TConn& conn) {
        TStatement keys(conn, "SELECT count(*), coalesce(max(length(name)), 0) FROM keys WHERE parent = ?1");
        if (keys.Bind(1, key.id_).Step()) {
            info.SubKeys = static_cast<std::size_t>(keys.Int(0));
            info.MaxSubKeyLength = static_cast<std::size_t>(keys.Int(1));
        }
        TStatement vals(conn, "SELECT count(*) FROM vals WHERE key = ?1");
        if (vals.Bind(1, key.id_).Step()) {
            info.Values = static_cast<std::size_t>(vals.Int(0));
        }
        return TRegStatus::Success;
    });
}

TRegStatus TRegistry::EnumKey(const TRegKey& key, std::size_t index, std::string& name) {
    name.clear();
    if (!key.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    if (store_->Empty()) {
        return TRegStatus::NoMoreItems;
    }
    return store_->InKey(key.id_, false, [&](TConn& conn) {
        TStatement stmt(conn, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
        if (!stmt.Bind(1, key.id_).Bind(2, static_cast<std::int64_t>(index)).Step()) {
            return TRegStatus::NoMoreItems;
        }
        name = stmt.Text(0);
        return TRegStatus::Success;
    });
}

TRegStatus TRegistry::DeleteKey(const TRegKey& parent, const std::string& name) {
    if (!parent.IsOpen()) {
        return TRegStatus::InvalidHandle;
    }
    if (name.empty()) {
        return TRegStatus::InvalidParameter;
    }
    if (!writable_ || !parent.writable_) {
        return TRegStatus::AccessDenied;
    }
    return store_->InKey(parent.id_, true, [&](TConn& conn) {
        std::int64_t id = 0;
        const TRegStatus status = store_->Walk(parent.id_, name, false, id);
        if (status != TRegStatus::Success) {
            return status;
        }
        TStatement children(conn, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        if (children.Bind(1, id).Step()) {
            return TRegStatus::AccessDenied;  // a key with subkeys is not deleted
        }
        TStatement(conn, "DELETE FROM vals WHERE key = ?1").Bind(1, id).Step();
        TStatement(conn, "DELETE FROM keys WHERE id = ?1").Bind(1, id).Step();
        return TRegStatus::Success;
    });
}

}  // namespace Platform
