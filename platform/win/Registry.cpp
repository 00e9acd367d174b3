// The registry store on Win32: advapi32's W functions over the current user's keys.
#include "platform/Registry.h"

#include <windows.h>

#include <cstring>

#include "platform/win/Wide.h"

namespace Platform {

namespace {

constexpr const wchar_t* kUserClasses = L"Software\\Classes";
// The constructor adds the two roots first and in this order, which fixes their ids. Keys opened
// later get ids from 3 up.
constexpr std::int64_t kClassesRootId = 1;
constexpr std::int64_t kLocalMachineId = 2;
// Key names are at most 255 characters.
constexpr DWORD kMaxKeyName = 256;

// Codes not listed here become Failed, so the caller does not see the system's number for them.
TRegStatus StatusOf(LSTATUS code) {
    switch (code) {
    case ERROR_SUCCESS: return TRegStatus::Success;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return TRegStatus::NotFound;
    case ERROR_ACCESS_DENIED: return TRegStatus::AccessDenied;
    case ERROR_INVALID_HANDLE: return TRegStatus::InvalidHandle;
    case ERROR_KEY_DELETED: return TRegStatus::KeyDeleted;
    case ERROR_MORE_DATA: return TRegStatus::MoreData;
    case ERROR_NO_MORE_ITEMS: return TRegStatus::NoMoreItems;
    case ERROR_INVALID_PARAMETER: return TRegStatus::InvalidParameter;
    default: return TRegStatus::Failed;
    }
}

// A key path of names joined by "\": none of them may be empty.
bool ValidPath(const std::string& path) {
    // An empty path is allowed and names the parent key itself. "a\b" passes; "\a", "a\" and
    // "a\\b" do not.
    if (path.empty()) {
        return true;
    }
    return path.front() != '\\' && path.back() != '\\' && path.find("\\\\") == std::string::npos;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Reads a value's type and data, growing the buffer while the data grows meanwhile.
LSTATUS ReadRaw(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
    DWORD size = 0;
    // Without a buffer this call only learns the type and size. If the value grows before the next
    // call, that one returns ERROR_MORE_DATA with the new size, and the loop tries again.
    LSTATUS rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        data.resize(size);
        rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // The value may have shrunk since its size was asked, so the buffer is cut to what was
            // read.
            data.resize(size);
            return rc;
        }
    }
    return rc;
}

// Text data as the program sees it: the UTF-16 units, terminating zero included, as UTF-8.
std::vector<std::uint8_t> TextBytes(const std::vector<BYTE>& raw) {
    // Registry sizes are in bytes and need not be even: 5 bytes give 2 units and the last byte is
    // dropped.
    std::wstring units(raw.size() / 2, L'\0');
    if (!units.empty()) {
        std::memcpy(units.data(), raw.data(), units.size() * 2);
    }
    std::string text = Win::Utf8(units);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

// One open key: its handle, whether it lies below the classes root (and its path there, for
// reading the merged view), and whether it was opened with full access.
struct TRegistry::TStore {
    // classesPath is relative to the classes root and empty for the root itself; it is used only
    // when classes is set. owned stays false for the predefined HKEY_CURRENT_USER, so Close() does
    // not pass that handle to RegCloseKey.
    struct TEntry {
        HKEY handle = nullptr;
        bool owned = false;
        bool classes = false;
        std::wstring classesPath;
        bool writable = false;
    };
    std::vector<TEntry> entries;  // the key with id n is entries[n - 1]

    ~TStore() {
        for (TEntry& entry : entries) {
            Close(entry);
        }
    }
    // The entry keeps its place with a null handle, so the ids of other keys do not shift and
    // Find() refuses the closed one. Closing twice is harmless for the same reason.
    static void Close(TEntry& entry) {
        if (entry.owned && entry.handle != nullptr) {
            ::RegCloseKey(entry.handle);
        }
        entry.handle = nullptr;
    }
    // Returns null for an id out of range and for a closed key. The pointer holds only until the
    // next Add(), which may move the entries.
    TEntry* Find(std::int64_t id) {
        if (id < 1 || id > static_cast<std::int64_t>(entries.size())) {
            return nullptr;
        }
        TEntry& entry = entries[static_cast<std::size_t>(id - 1)];
        return entry.handle != nullptr ? &entry : nullptr;
    }
    std::int64_t Add(TEntry entry) {
        entries.push_back(std::move(entry));
        return static_cast<std::int64_t>(entries.size());
    }
};

ERegistryStoreError::ERegistryStoreError(const std::string& path, const std::string& what)
    : std::runtime_error("Cannot use the settings store \"" + path + "\": " + what), path_(path) {}

std::string RegistryStorePath() { return "HKEY_CURRENT_USER"; }
bool RegistryStoreExists() { return true; }

// Only the access argument is used. Full access creates the user's classes key when it is missing;
// read access just tries to open it.
TRegistry::TRegistry(const std::string&, TRegAccess access, int)
    : store_(std::make_unique<TStore>()), writable_(access == TRegAccess::All) {
    TStore::TEntry classes;
    classes.classes = true;
    classes.writable = writable_;
    classes.owned = true;
    HKEY handle = nullptr;
    LSTATUS rc = writable_ ? ::RegCreateKeyExW(HKEY_CURRENT_USER, kUserClasses, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, &handle, nullptr)
                           : ::RegOpenKeyExW(HKEY_CURRENT_USER, kUserClasses, 0, KEY_READ, &handle);
    // A failure is not thrown. The null handle makes Find() refuse id 1, so calls on the classes
    // root then return InvalidHandle.
    classes.handle = rc == ERROR_SUCCESS ? handle : nullptr;
    store_->Add(classes);  // id 1, even when it could not be opened

    TStore::TEntry user;
    user.handle = HKEY_CURRENT_USER;
    user.writable = writable_;
    store_->Add(user);  // id 2
}

TRegistry::~TRegistry() = default;

TRegKey TRegistry::Root(TRegRoot root) const noexcept {
    TRegKey key;
    // A root other than ClassesRoot gets id 2, which the constructor bound to HKEY_CURRENT_USER:
    // writes stay within the user's own keys.
    key.id_ = root == TRegRoot::ClassesRoot ? kClassesRootId : kLocalMachineId;
    key.writable_ = writable_;
    return key;
}

void TRegistry::CloseKey(TRegKey& key) noexcept {
    // The root entries are shared by all keys that Root() gives out, so closing a root only resets
    // the caller's key. For other ids the handle is closed, and copies of the key stop working
    // too.
    if (key.id_ > kLocalMachineId) {
        if (TStore::TEntry* entry = store_->Find(key.id_)) {
            TStore::Close(*entry);
        }
    }
    key = TRegKey();
}

namespace {

// Joins without a leading separator: "" and ".txt" give ".txt", then "shell" gives ".txt\shell".
std::wstring Below(const std::wstring& parent, const std::string& path) {
    if (path.empty()) {
        return parent;
    }
    return parent.empty() ? Win::Wide(path) : parent + L"\\" + Win::Wide(path);
}

}  // namespace

TRegStatus TRegistry::CreateKey(const TRegKey& parent, const std::string& path, TRegKey& key) {
    // The result is reset before the parent's id is read, so parent and key must be different
    // objects.
    key = TRegKey();
    TStore::TEntry* from = store_->Find(parent.id_);
    if (from == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    // The store and the parent key must both have full access; a parent opened for reading refuses
    // even in a writable store.
    if (!writable_ || !from->writable) {
        return TRegStatus::AccessDenied;
    }
    if (!ValidPath(path)) {
        return TRegStatus::InvalidParameter;
    }
    HKEY handle = nullptr;
    LSTATUS rc = ::RegCreateKeyExW(from->handle, Win::Wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    if (rc != ERROR_SUCCESS) {
        return StatusOf(rc);
    }
    // The new entry takes what it needs from the parent before Add(), since from may dangle
    // afterwards. It inherits classes, so keys at any depth below the classes root can fall back
    // to the merged view.
    TStore::TEntry entry{handle, true, from->classes, Below(from->classesPath, path), true};
    key.id_ = store_->Add(std::move(entry));
    key.writable_ = true;
    return TRegStatus::Success;
}

TRegStatus TRegistry::OpenKey(const TRegKey& parent, const std::string& path, TRegAccess access, TRegKey& key) {
    key = TRegKey();
    TStore::TEntry* from = store_->Find(parent.id_);
    if (from == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    bool full = access == TRegAccess::All;
    // Read access works below any open parent, but the resulting key is marked read-only and
    // SetValue, CreateKey and DeleteKey refuse it, whatever the parent allowed.
    if (full && (!writable_ || !from->writable)) {
        return TRegStatus::AccessDenied;
    }
    if (!ValidPath(path)) {
        return TRegStatus::InvalidParameter;
    }
    HKEY handle = nullptr;
    LSTATUS rc = ::RegOpenKeyExW(from->handle, Win::Wide(path).c_str(), 0, full ? KEY_ALL_ACCESS : KEY_READ, &handle);
    if (rc != ERROR_SUCCESS) {
        return StatusOf(rc);
    }
    TStore::TEntry entry{handle, true, from->classes, Below(from->classesPath, path), full};
    key.id_ = store_->Add(std::move(entry));
    key.writable_ = full;
    return TRegStatus::Success;
}

// With capacity 0 a value that has data reports MoreData, but info is already filled in by then,
// so that counts as success here. An empty value fits and succeeds directly.
TRegStatus TRegistry::QueryValueInfo(const TRegKey& key, const std::string& name, TRegValueInfo& info) {
    std::vector<std::uint8_t> ignored;
    TRegStatus status = QueryValue(key, name, 0, info, ignored);
    return status == TRegStatus::MoreData ? TRegStatus::Success : status;
}

TRegStatus TRegistry::QueryValue(const TRegKey& key, const std::string& name, std::size_t capacity,
                                 TRegValueInfo& info, std::vector<std::uint8_t>& data) {
    info = TRegValueInfo();
    data.clear();
    TStore::TEntry* entry = store_->Find(key.id_);
    if (entry == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    const std::wstring wideName = Win::Wide(name);
    DWORD type = 0;
    std::vector<BYTE> raw;
    LSTATUS rc = ReadRaw(entry->handle, wideName, type, raw);
    // The user's value wins; the merged view is asked only when the name is absent there. If the
    // merged key cannot be opened, rc keeps its first code and the caller gets NotFound.
    if (rc == ERROR_FILE_NOT_FOUND && entry->classes) {
        // Not in the user's part: the machine's part, as the merged view shows it.
        HKEY merged = nullptr;
        if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, entry->classesPath.c_str(), 0, KEY_READ, &merged) == ERROR_SUCCESS) {
            rc = ReadRaw(merged, wideName, type, raw);
            ::RegCloseKey(merged);
        }
    }
    if (rc != ERROR_SUCCESS) {
        return StatusOf(rc);
    }
    std::vector<std::uint8_t> value = IsText(type) ? TextBytes(raw) : std::vector<std::uint8_t>(raw.begin(), raw.end());
    info.Type = type;
    // The size counts the converted bytes, not those in the registry: "é" with its terminating
    // zero takes 4 bytes there and 3 here. It is set before the capacity check, so after MoreData
    // the caller knows how much to ask for.
    info.Size = value.size();
    if (info.Size > capacity) {
        return TRegStatus::MoreData;
    }
    data = std::move(value);
    return TRegStatus::Success;
}

TRegStatus TRegistry::SetValue(const TRegKey& key, const std::string& name, std::uint32_t type,
                               const std::vector<std::uint8_t>& data) {
    TStore::TEntry* entry = store_->Find(key.id_);
    if (entry == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    if (!writable_ || !entry->writable) {
        return TRegStatus::AccessDenied;
    }
    std::wstring text;
    const BYTE* bytes = data.data();
    std::size_t size = data.size();
    // The reverse of TextBytes: text arrives as UTF-8 and is stored as UTF-16, with the size in
    // bytes, so "abc" becomes 3 units and 6 bytes. No terminating zero is added; the caller's data
    // has to bring it. Other types are stored unchanged.
    if (IsText(type)) {
        text = Win::Wide(std::string(data.begin(), data.end()));
        bytes = reinterpret_cast<const BYTE*>(text.data());
        size = text.size() * sizeof(wchar_t);
    }
    LSTATUS rc = ::RegSetValueExW(entry->handle, Win::Wide(name).c_str(), 0, type, bytes, static_cast<DWORD>(size));
    return StatusOf(rc);
}

TRegStatus TRegistry::QueryInfoKey(const TRegKey& key, TRegKeyInfo& info) {
    info = TRegKeyInfo();
    TStore::TEntry* entry = store_->Find(key.id_);
    if (entry == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    DWORD subKeys = 0;
    DWORD maxLength = 0;
    DWORD values = 0;
    // Counts only the user's own keys and values, without the merged view that QueryValue falls
    // back to. The longest name is measured in UTF-16 units without the terminating zero.
    LSTATUS rc = ::RegQueryInfoKeyW(entry->handle, nullptr, nullptr, nullptr, &subKeys, &maxLength, nullptr,
                                    &values, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) {
        info.SubKeys = subKeys;
        info.MaxSubKeyLength = maxLength;
        info.Values = values;
    }
    return StatusOf(rc);
}

// Callers count index up from 0 until NoMoreItems. Deleting or adding subkeys in between changes
// which key an index means.
TRegStatus TRegistry::EnumKey(const TRegKey& key, std::size_t index, std::string& name) {
    name.clear();
    TStore::TEntry* entry = store_->Find(key.id_);
    if (entry == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    wchar_t buffer[kMaxKeyName + 1] = {};
    // On entry this is the room including the terminating zero, on return the name's length
    // without it.
    DWORD length = kMaxKeyName + 1;
    LSTATUS rc = ::RegEnumKeyExW(entry->handle, static_cast<DWORD>(index), buffer, &length, nullptr, nullptr,
                                 nullptr, nullptr);
    if (rc == ERROR_SUCCESS) {
        name = Win::Utf8(buffer, length);
    }
    return StatusOf(rc);
}

TRegStatus TRegistry::DeleteKey(const TRegKey& parent, const std::string& name) {
    TStore::TEntry* entry = store_->Find(parent.id_);
    if (entry == nullptr) {
        return TRegStatus::InvalidHandle;
    }
    // An empty name would mean the parent key itself, so it is refused here although ValidPath
    // accepts it. RegDeleteKeyW does not remove a key that still has subkeys: delete those first.
    if (name.empty() || !ValidPath(name)) {
        return TRegStatus::InvalidParameter;
    }
    if (!writable_ || !entry->writable) {
        return TRegStatus::AccessDenied;
    }
    return StatusOf(::RegDeleteKeyW(entry->handle, Win::Wide(name).c_str()));
}

}  // namespace Platform
