// The names the program's settings are stored under, and the shell verb it registers.
#pragma once

#include "services/SettingNames.h"

namespace Forms::Settings {

using SettingNames::kCodePage;
using SettingNames::kProduct;
using SettingNames::kVendor;

inline constexpr const char* kDefaultDir = "DefaultDir";
inline constexpr const char* kAutoTag = "AutoTag";
inline constexpr const char* kShellExt = "ShellExt";
// Whether a write of the ID3v1 tag also updates the ID3v2 tag (REG_DWORD, 0 when missing).
inline constexpr const char* kUpdateId3v2 = "UpdateID3v2";

inline constexpr const char* kVerbExtension = "mp3";
inline constexpr const char* kVerbName = "Tagvane";

}  // namespace Forms::Settings
