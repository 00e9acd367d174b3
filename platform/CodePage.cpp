#include "platform/CodePage.h"

namespace Platform {

// Linux keeps texts in UTF-8 and has no ANSI code page.
std::string DefaultTagCodePageName() { return "ISO-8859-1"; }

}  // namespace Platform
