// Started by the shell in the Windows tests: writes its arguments, one per line in UTF-8,
// into the file named by its first argument plus ".args".
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr || count < 2) {
        return 2;
    }
    std::ofstream out(std::filesystem::path(std::wstring(args[1]) + L".args"), std::ios::binary);
    for (int i = 1; i < count; ++i) {
        out << Utf8(args[i]) << '\n';
    }
    return out ? 0 : 1;
}
