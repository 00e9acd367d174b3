// Opening a document with the desktop's default application.
#pragma once

#include <string>

namespace Platform {

// Linux: starts `xdg-open TARGET` (found on PATH) as an argument vector, never through a shell, and
// returns at once. The opener runs detached, so no zombie is left behind. Windows: the
// shell's "open" verb (ShellExecuteW). Never raises.
void OpenDocument(const std::string& target) noexcept;

// Where an installation puts the program's documents, for a program whose own file is in
// programFolder (given with its final separator). Linux: PREFIX/share/doc/tagvane/ for a
// program in PREFIX/bin/. Windows: programFolder itself, where the installer puts them.
std::string InstalledDocumentFolder(const std::string& programFolder);

}  // namespace Platform
