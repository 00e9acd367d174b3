// Telling the desktop's file managers that the program opens MP3 files, beside the shell verb
// that the settings store holds.
#pragma once

#include <string>

namespace Platform {

// Offers programPath for MP3 files. Linux: writes the desktop entry (DesktopEntry.h) and
// refreshes the desktop database; raises EFileError when the entry cannot be written.
// Windows: nothing to do, Explorer reads the verb from the registry itself.
void OfferToFileManagers(const std::string& programPath);

// Takes the offer back. Linux: deletes the desktop entry and refreshes the database when one
// was deleted. Windows: nothing to do.
void WithdrawFromFileManagers();

}  // namespace Platform
