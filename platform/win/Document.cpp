// Opening a document on Windows: the shell's "open" verb.
#include "platform/Document.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win/Wide.h"

namespace Platform {

void OpenDocument(const std::string& target) noexcept {
    // The path goes as the file to open, unquoted and without parameters: the shell finds the
    // program registered for it and hands it the path as one argument.
    std::wstring file = Win::Wide(target);
    ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string InstalledDocumentFolder(const std::string& programFolder) { return programFolder; }

}  // namespace Platform
