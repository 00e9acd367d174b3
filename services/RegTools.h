// RegTools: the settings store and the shell verb for a file type.
//
// Each routine opens its key (creating it when missing), does one thing and closes it again.
// Failures raise ERegistryError: EWriteError, EReadError or EInvalidType, naming the value.
// The store is the database $XDG_CONFIG_HOME/tagvane/registry.sqlite3 (platform/Registry.h);
// one that cannot be used at all (not a database, locked too long) raises ERegistryError.
#pragma once

#include <stdexcept>
#include <string>

namespace RegTools {

class ERegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EWriteError : public ERegistryError {
public:
    using ERegistryError::ERegistryError;
};
class EReadError : public ERegistryError {
public:
    using ERegistryError::ERegistryError;
};
class EInvalidType : public ERegistryError {
public:
    using ERegistryError::ERegistryError;
};

// Shell verb (HKEY_CLASSES_ROOT).
void EnsureFileClass(const std::string& extension, const std::string& defaultClass,
                     std::string& fileClass);
// Also writes the desktop entry tagvane.desktop under $XDG_DATA_HOME/applications, which
// offers programPath for MP3 files; a failure to write it raises Platform::EFileError.
void AddShellVerb(const std::string& extension, const std::string& verb,
                  const std::string& programPath);
// Also deletes that desktop entry.
void RemoveShellVerb(const std::string& extension, const std::string& verb);

// Settings (HKEY_LOCAL_MACHINE\Software\<vendor>\<product>).
void CreateSettingsKey(const std::string& vendor, const std::string& product);
void DeleteSettingsKey(const std::string& vendor, const std::string& product);
bool SettingsKeyExists(const std::string& vendor, const std::string& product);
bool SettingExists(const std::string& vendor, const std::string& product, const std::string& name);
void WriteSettingString(const std::string& vendor, const std::string& product,
                        const std::string& name, const std::string& value);
std::string ReadSettingString(const std::string& vendor, const std::string& product,
                              const std::string& name);
void WriteSettingBool(const std::string& vendor, const std::string& product,
                      const std::string& name, bool value);
bool ReadSettingBool(const std::string& vendor, const std::string& product,
                     const std::string& name);

}  // namespace RegTools
