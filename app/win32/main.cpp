// The Windows program's entry: the main window, then the two dialogs, then the message loop.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "ui/win32/Win32Desktop.h"
#include "ui/win32/Forms.h"

namespace {

// The arguments after the program's own path, from the UTF-16 command line, as UTF-8.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(Win32::Utf8(argv[i]));
    }
    LocalFree(argv);
    return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    Win32::InitWindowing(instance);
    Win32::TSystem system;
    // Every box is owned by the window the user is working in.
    Win32::TDesktopDialogs dialogs([] { return GetActiveWindow(); });
    Win32::TMainWindow main(dialogs, system, Arguments());
    Win32::TOptionsWindow options(dialogs, main.Form().OptionsHost(), main.Handle());
    Win32::TAboutWindow about(dialogs, system, main.Handle());
    main.SetDialogs(&options, &about);
    main.Start();
    return Win32::RunMessageLoop();
}
