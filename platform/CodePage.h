// The system's own code page for texts of one byte per character.
#pragma once

#include <string>

namespace Platform {

// The name (as text/Text.h lists the pages) of the tag code page when no setting names one.
// Windows: the system's ANSI code page (the system's, not the process's, so a UTF-8 manifest
// does not change it) when it is listed, else "windows-1252". Linux, which has no ANSI code
// page: "ISO-8859-1".
std::string DefaultTagCodePageName();

}  // namespace Platform
