// The order in which the window lists names: alphabetical in the user's locale.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// The positions of texts (UTF-8) in alphabetical order of the user's locale, letter case
// ignored; texts equal that way keep their given order. On Linux the collation of ICU for
// the locale of LC_ALL, LC_COLLATE or LANG, at the strength that ignores case, after case
// folding (as Qt's collator sorts the window's list); on Windows the sort keys of the
// user's locale (LCMapStringEx, case ignored).
std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts);

}  // namespace Platform
