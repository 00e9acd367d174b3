// The registry store: keys below two roots, each key holding named, typed values.
//
// On Linux the store is one SQLite database. Key paths are names joined by "\"; key and
// value names compare without regard to ASCII letter case. Every operation is one short
// transaction, waiting up to a busy timeout for another program's, so several programs may
// use the store at the same time. Expected outcomes
// (no such key, no access, buffer too small) come back as a status; a store that cannot be
// used at all (not a regular file, not a database, damaged, locked for too long) raises
// ERegistryStoreError and is left exactly as it is.
//
// On Windows the store is the registry itself, per user, so no administrator rights are
// needed: the LocalMachine root stands for HKEY_CURRENT_USER (settings under
// Software\<vendor>\<product>), the ClassesRoot root for HKEY_CURRENT_USER\Software\Classes,
// where keys are created and written; a value missing there is read from the merged
// HKEY_CLASSES_ROOT view. Texts (REG_SZ, REG_EXPAND_SZ) are UTF-8 here and UTF-16 in the
// registry; sizes count UTF-8 bytes. The store path is not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {

// Value types, numbered as the registry numbers them; other numbers are stored as given.
inline constexpr std::uint32_t kRegSz = 1;        // text with a terminating zero byte
inline constexpr std::uint32_t kRegExpandSz = 2;  // the same, holding %VARIABLES%
inline constexpr std::uint32_t kRegDword = 4;     // 32-bit number, little-endian

// How long an operation waits for another program's transaction before it gives up. A
// write takes milliseconds; a desktop program can wait some seconds for a busy store.
inline constexpr int kRegDefaultBusyTimeoutMs = 5000;

enum class TRegRoot { ClassesRoot, LocalMachine };
enum class TRegAccess { Read, All };

enum class TRegStatus {
    Success,
    NotFound,          // no such key or value
    AccessDenied,      // the store or key may not be written, or a key still has subkeys
    InvalidHandle,     // the key is not open
    KeyDeleted,        // the key was deleted while it was open
    MoreData,          // the value is longer than the buffer
    NoMoreItems,       // enumeration index past the last subkey
    InvalidParameter,  // an empty name where a key name is needed
    Failed,            // any other refusal of the system (Windows)
};

// The store cannot be used: what went wrong, with the store's path.
class ERegistryStoreError : public std::runtime_error {
public:
    ERegistryStoreError(const std::string& path, const std::string& what);
    const std::string& Path() const noexcept { return path_; }

private:
    std::string path_;
};

// An open key of a TRegistry. Closing is explicit (TRegistry::CloseKey) or by destruction.
class TRegKey {
public:
    bool IsOpen() const noexcept { return id_ != 0; }

private:
    friend class TRegistry;
    std::int64_t id_ = 0;
    bool writable_ = false;
};

struct TRegValueInfo {
    std::uint32_t Type = 0;
    std::size_t Size = 0;  // bytes of data
};

struct TRegKeyInfo {
    std::size_t SubKeys = 0;
    std::size_t MaxSubKeyLength = 0;  // bytes of the longest subkey name (UTF-16 units on Windows)
    std::size_t Values = 0;
};

// The path of the store: $XDG_CONFIG_HOME/tagvane/registry.sqlite3, where an unset or
// relative XDG_CONFIG_HOME stands for ~/.config.
std::string RegistryStorePath();
// The store is there to be read: on Linux its file exists (a reader that finds none need
// not create one); the Windows registry always is.
bool RegistryStoreExists();

// An accessor to the store, for one routine's work. With TRegAccess::All it opens the store
// for writing, creating its folder and file when missing; a store whose file or folder may
// not be written is then used read-only, and every key opened for full access is refused.
// On Linux the store is a regular file, also behind symbolic links (its journal then lives
// beside the file the links lead to), or absent; anything else at its path, a link that
// leads nowhere (when the store would be created) and a store that fails SQLite's
// quick_check raise ERegistryStoreError, and nothing is created beside them.
class TRegistry {
public:
    TRegistry(const std::string& storePath, TRegAccess access,
              int busyTimeoutMs = kRegDefaultBusyTimeoutMs);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // The store could be opened for writing.
    bool Writable() const noexcept { return writable_; }

    // Keys: open below parent (a root or an open key); path "" opens parent itself again.
    TRegKey Root(TRegRoot root) const noexcept;
    // Opens path with full access, creating every missing key along it.
    TRegStatus CreateKey(const TRegKey& parent, const std::string& path, TRegKey& key);
    // Opens an existing key.
    TRegStatus OpenKey(const TRegKey& parent, const std::string& path, TRegAccess access,
                       TRegKey& key);
    void CloseKey(TRegKey& key) noexcept;

    // Values: the default value has the empty name.
    TRegStatus QueryValueInfo(const TRegKey& key, const std::string& name, TRegValueInfo& info);
    // Type and data into at most capacity bytes. Longer data gives MoreData with info
    // telling its type and size, and data left empty.
    TRegStatus QueryValue(const TRegKey& key, const std::string& name, std::size_t capacity,
                          TRegValueInfo& info, std::vector<std::uint8_t>& data);
    TRegStatus SetValue(const TRegKey& key, const std::string& name, std::uint32_t type,
                        const std::vector<std::uint8_t>& data);

    // Subkeys: counted, named by index (in name order), deleted one at a time.
    TRegStatus QueryInfoKey(const TRegKey& key, TRegKeyInfo& info);
    TRegStatus EnumKey(const TRegKey& key, std::size_t index, std::string& name);
    // Deletes the subkey name of parent with its values; refused while it has subkeys.
    TRegStatus DeleteKey(const TRegKey& parent, const std::string& name);

private:
    // The system's side of this accessor: the SQLite database and its prepared statements on
    // Linux, the registry handles it opened (closed at its end at the latest) on Windows.
    struct TStore;
    std::unique_ptr<TStore> store_;
    bool writable_ = false;
};

}  // namespace Platform
