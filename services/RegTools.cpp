#include "services/RegTools.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/FileManagers.h"
#include "platform/Registry.h"

namespace RegTools {

namespace {

using Platform::TRegAccess;
using Platform::TRegistry;
using Platform::TRegKey;
using Platform::TRegRoot;
using Platform::TRegStatus;

// Key paths are built with a leading "\" (counted from the root); the store takes them
// without it.
std::string FromRoot(const std::string& path) {
    return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
}

std::string ProductPath(const std::string& vendor, const std::string& product) {
    return "\\Software\\" + vendor + "\\" + product;
}

std::string VendorPath(const std::string& vendor) { return "\\Software\\" + vendor; }

std::string Reason(TRegStatus status) {
    switch (status) {
    case TRegStatus::NotFound: return "no such value";
    case TRegStatus::AccessDenied: return "access denied (the settings store may not be written)";
    case TRegStatus::InvalidHandle: return "its key could not be opened";
    case TRegStatus::KeyDeleted: return "its key was deleted meanwhile";
    case TRegStatus::MoreData: return "the data is too long";
    case TRegStatus::InvalidParameter: return "the key path has an empty name";
    default: return "the store refused it";
    }
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The frame of every routine: an accessor for this call, its key opened with creation
// (the outcome is kept only to explain a later failure), closed again on every path.
class TFrame {
public:
    TFrame(TRegRoot root, const std::string& path)
        : registry_(Platform::RegistryStorePath(), TRegAccess::All), path_(path) {
        openStatus_ = path.empty() ? TRegStatus::InvalidHandle
                                   : registry_.CreateKey(registry_.Root(root), FromRoot(path), key_);
        root_ = registry_.Root(root);
    }
    ~TFrame() { registry_.CloseKey(key_); }
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

    TRegistry& Registry() { return registry_; }
    // The key's path as given ("\\.mp3").
    const std::string& Path() const { return path_; }
    const TRegKey& Key() const { return key_; }
    // The open key, or the root when none could be opened.
    const TRegKey& KeyOrRoot() const { return key_.IsOpen() ? key_ : root_; }
    // The reason of a failed operation; with no key open, why the key could not be opened.
    std::string Why(TRegStatus status) const {
        return Reason(status == TRegStatus::InvalidHandle && !key_.IsOpen() ? openStatus_ : status);
    }

private:
    TRegistry registry_;
    std::string path_;
    TRegKey key_;
    TRegKey root_;
    TRegStatus openStatus_ = TRegStatus::InvalidHandle;
};

// A store that cannot be used at all (not a database, locked too long) is a registry error.
template <class Body>
auto Guarded(Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Platform::ERegistryStoreError& error) {
        throw ERegistryError(error.what());
    }
}

// A value as the messages name it; the unnamed value is its key's default value.
std::string ValueName(const TFrame& frame, const std::string& name) {
    return name.empty() ? "default value of the registry key " + Quoted(frame.Path())
                        : "registry value " + Quoted(name);
}

[[noreturn]] void FailWrite(const TFrame& frame, const std::string& name, TRegStatus status) {
    throw EWriteError("Cannot write the " + ValueName(frame, name) + ": " + frame.Why(status));
}

[[noreturn]] void FailRead(const TFrame& frame, const std::string& name, TRegStatus status) {
    throw EReadError("Cannot read the " + ValueName(frame, name) + ": " + frame.Why(status));
}

[[noreturn]] void FailType(const TFrame& frame, const std::string& name, const char* expected) {
    throw EInvalidType("The " + ValueName(frame, name) + " is not " + expected);
}

// Text: REG_SZ with the terminating zero byte counted in the size.
void WriteString(TFrame& frame, const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> data(value.begin(), value.end());
    data.push_back(0);
    TRegStatus status = frame.Registry().SetValue(frame.Key(), name, Platform::kRegSz, data);
    if (status != TRegStatus::Success) {
        FailWrite(frame, name, status);
    }
}

// Text up to the first zero byte, of a REG_SZ or REG_EXPAND_SZ value (not expanded);
// a missing or empty value reads as empty text.
std::string ReadString(TFrame& frame, const std::string& name) {
    Platform::TRegValueInfo info;
    TRegistry& registry = frame.Registry();
    if (registry.QueryValueInfo(frame.Key(), name, info) != TRegStatus::Success || info.Size == 0) {
        return std::string();
    }
    std::vector<std::uint8_t> data;
    TRegStatus status = registry.QueryValue(frame.Key(), name, info.Size, info, data);
    if (status != TRegStatus::Success) {
        FailRead(frame, name, status);
    }
    if (info.Type != Platform::kRegSz && info.Type != Platform::kRegExpandSz) {
        FailType(frame, name, "text");
    }
    const char* text = reinterpret_cast<const char*>(data.data());
    return std::string(text, ::strnlen(text, data.size()));
}

// Deletes path below parent with all its subkeys, last index first; reports nothing.
// An empty path would name parent itself, which is never deleted here.
void DeleteTree(TRegistry& registry, const TRegKey& parent, const std::string& path) {
    if (path.empty()) {
        return;
    }
    TRegKey key;
    if (registry.OpenKey(parent, path, TRegAccess::All, key) == TRegStatus::Success) {
        Platform::TRegKeyInfo info;
        if (registry.QueryInfoKey(key, info) == TRegStatus::Success) {
            for (std::size_t index = info.SubKeys; index-- > 0;) {
                std::string name;
                if (registry.EnumKey(key, index, name) == TRegStatus::Success) {
                    DeleteTree(registry, key, name);
                }
            }
        }
        registry.CloseKey(key);
    }
    registry.DeleteKey(parent, path);
}

// The class of the verb: "Folder" itself, or the extension's class (given the verb's name
// when it has none).
std::string VerbClass(const std::string& extension, const std::string& verb) {
    if (extension == "Folder") {
        return "Folder";
    }
    std::string fileClass;
    EnsureFileClass(extension, verb, fileClass);
    return fileClass;
}

std::string VerbPath(const std::string& fileClass, const std::string& verb) {
    return "\\" + fileClass + "\\shell\\" + verb;
}

}  // namespace

void EnsureFileClass(const std::string& extension, const std::string& defaultClass,
                     std::string& fileClass) {
    Guarded([&] {
        TFrame frame(TRegRoot::ClassesRoot, "\\." + extension);
        std::string found = ReadString(frame, "");
        if (found.empty()) {
            WriteString(frame, "", defaultClass);
            found = defaultClass;
        }
        fileClass = found;
    });
}

void AddShellVerb(const std::string& extension, const std::string& verb,
                  const std::string& programPath) {
    std::string fileClass = VerbClass(extension, verb);
    Guarded([&] {
        TFrame frame(TRegRoot::ClassesRoot, VerbPath(fileClass, verb) + "\\command");
        WriteString(frame, "", "\"" + programPath + "\" \"%1\"");
    });
    Platform::OfferToFileManagers(programPath);
}

void RemoveShellVerb(const std::string& extension, const std::string& verb) {
    std::string fileClass = VerbClass(extension, verb);
    Guarded([&] {
        TFrame frame(TRegRoot::ClassesRoot, "");
        DeleteTree(frame.Registry(), frame.KeyOrRoot(), FromRoot(VerbPath(fileClass, verb)));
    });
    Platform::WithdrawFromFileManagers();
}

void CreateSettingsKey(const std::string& vendor, const std::string& product) {
    Guarded([&] { TFrame frame(TRegRoot::LocalMachine, ProductPath(vendor, product)); });
}

void DeleteSettingsKey(const std::string& vendor, const std::string& product) {
    Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, VendorPath(vendor));
        DeleteTree(frame.Registry(), frame.KeyOrRoot(), product);
    });
}

bool SettingsKeyExists(const std::string& vendor, const std::string& product) {
    return Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, VendorPath(vendor));
        TRegKey key;
        bool opened = frame.Registry().OpenKey(frame.KeyOrRoot(), product, TRegAccess::All, key) ==
                      TRegStatus::Success;
        frame.Registry().CloseKey(key);
        return opened;
    });
}

bool SettingExists(const std::string& vendor, const std::string& product, const std::string& name) {
    return Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, ProductPath(vendor, product));
        Platform::TRegValueInfo info;
        return frame.Registry().QueryValueInfo(frame.Key(), name, info) == TRegStatus::Success;
    });
}

void WriteSettingString(const std::string& vendor, const std::string& product,
                        const std::string& name, const std::string& value) {
    Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, ProductPath(vendor, product));
        WriteString(frame, name, value);
    });
}

std::string ReadSettingString(const std::string& vendor, const std::string& product,
                              const std::string& name) {
    return Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, ProductPath(vendor, product));
        return ReadString(frame, name);
    });
}

void WriteSettingBool(const std::string& vendor, const std::string& product,
                      const std::string& name, bool value) {
    Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, ProductPath(vendor, product));
        // REG_DWORD, 4 bytes little-endian.
        std::vector<std::uint8_t> data = {value ? std::uint8_t{1} : std::uint8_t{0}, 0, 0, 0};
        TRegStatus status = frame.Registry().SetValue(frame.Key(), name, Platform::kRegDword, data);
        if (status != TRegStatus::Success) {
            FailWrite(frame, name, status);
        }
    });
}

bool ReadSettingBool(const std::string& vendor, const std::string& product,
                     const std::string& name) {
    return Guarded([&] {
        TFrame frame(TRegRoot::LocalMachine, ProductPath(vendor, product));
        Platform::TRegValueInfo info;
        std::vector<std::uint8_t> data;
        TRegStatus status = frame.Registry().QueryValue(frame.Key(), name, 4, info, data);
        if (status != TRegStatus::Success) {
            FailRead(frame, name, status);
        }
        if (info.Type != Platform::kRegDword) {
            FailType(frame, name, "a number (REG_DWORD)");
        }
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
        }
        return number != 0;
    });
}

}  // namespace RegTools
