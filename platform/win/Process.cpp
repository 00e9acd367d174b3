// Arguments and standard streams of a console program on Windows.
#include "platform/Process.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

#include "platform/win/Wide.h"

namespace Platform {

std::vector<std::string_view> ProgramArguments(int, char**) {
    // Converted once; the views given out point into it for the rest of the run.
    static const std::vector<std::string> utf8 = [] {
        std::vector<std::string> args;
        int count = 0;
        wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        if (wide == nullptr) {
            return args;
        }
        for (int i = 1; i < count; ++i) {
            args.push_back(Win::Utf8(wide[i]));
        }
        ::LocalFree(wide);
        return args;
    }();
    return std::vector<std::string_view>(utf8.begin(), utf8.end());
}

void PrepareStandardStreams() noexcept {
    std::fflush(stdout);
    std::fflush(stderr);
    for (FILE* stream : {stdout, stderr}) {
        int fd = ::_fileno(stream);
        if (fd >= 0) {  // a stream the program was started without has none
            ::_setmode(fd, _O_BINARY);
        }
    }
    // A console shows the UTF-8 bytes as characters; files and pipes get them as they are.
    DWORD mode = 0;
    if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        ::SetConsoleOutputCP(CP_UTF8);
    }
}

}  // namespace Platform
