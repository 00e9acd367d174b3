// The key the program's settings are stored under (RegTools' vendor and product), and the
// names of the settings that the command-line tool reads too.
#pragma once

namespace SettingNames {

inline constexpr const char* kVendor = "quillfen";
inline constexpr const char* kProduct = "Tagvane";

inline constexpr const char* kCodePage = "CodePage";  // REG_SZ: a page's name as listed

}  // namespace SettingNames
