// Times the Win32 main window under Wine (or Windows) on a folder of many MP3 files: filling
// both lists, and one arrow-key step that selects and loads the next file. The figures sit
// beside those of WindowBench.cpp, the Qt window on Linux.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/win32/Win32Desktop.h"
#include "ui/win32/Forms.h"

namespace {

// Answers every question with Yes, except the first-run offer; no progress window.
class TYesDialogs : public Forms::IDialogs {
public:
    // rfind with position 0 looks for the word at the very start only, so a question that has
    // "Welcome" further in is still answered with Yes.
    bool Confirm(const std::string& text) override { return text.rfind("Welcome", 0) != 0; }
    bool Warn(const std::string&) override { return true; }
    void Inform(const std::string&) override {}
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> BrowseFolder(const std::string&) override { return {}; }
    void OpenDocument(const std::string&) override {}
    void OpenLocalFile(const std::string&) override {}
    std::unique_ptr<Forms::IProgress> StartProgress(const std::string&, int) override {
        struct TNone : Forms::IProgress {
            bool Step(int) override { return true; }
        };
        return std::make_unique<TNone>();
    }
};

// Builds one file in memory: 8 silent frames of 417 bytes and a 128-byte ID3v1 tag, 3464 bytes in
// all. Only the title differs from file to file, so each load parses the same amount.
std::string MakeFile(int i) {
    std::string data;
    for (int f = 0; f < 8; ++f) {
        std::string frame(417, '\0');
        frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90);
        data += frame;
    }
    std::string tag = "TAG" + std::string(125, '\0');
    const std::string title = "Song " + std::to_string(i);
    // Replaces as many zero bytes as the title is long, so the tag stays at 128 bytes and the rest
    // of the title field stays zero.
    tag.replace(3, title.size(), title);
    tag[127] = char(255);
    return data + tag;
}

// Ticks become milliseconds through the counter's frequency: 25,000 ticks at 10,000,000 a second
// give 2.5 ms.
double Ms(LARGE_INTEGER start, LARGE_INTEGER end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// Sorts its own copy, so the caller's samples keep their order. For an even count it takes the
// upper of the two middle values: of 300 steps, v[150].
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Handles what is queued and returns without waiting for more. WM_QUIT is dropped, so it cannot
// cut a measurement short.
void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int files = 10000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--files") {
            files = std::atoi(argv[i + 1]);
        }
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring music = std::wstring(temp) + L"tagvane-window-bench\\";
    CreateDirectoryW(music.c_str(), nullptr);
    for (int i = 0; i < files; ++i) {
        // The artist number comes first in the name and repeats every 97 files (file 100 is
        // "Artist 3 - Song 100.mp3"), so the order by name differs from the order of creation.
        const std::wstring name = music + L"Artist " + std::to_wstring(i % 97) + L" - Song " +
                                  std::to_wstring(i) + L".mp3";
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const std::string data = MakeFile(i);
        DWORD written = 0;
        WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
        CloseHandle(file);
    }
    std::printf("folder: %d MP3 files of %d bytes\n", files, int(MakeFile(0).size()));

    Win32::InitWindowing(GetModuleHandleW(nullptr));
    TYesDialogs dialogs;
    Win32::TSystem system;
    Win32::TMainWindow w(dialogs, system, {});
    w.Start();
    // Clears the messages left from starting, so that they do not count in the first timed step.
    Pump();

    std::vector<double> fill;
    for (int run = 0; run < 7; ++run) {
        // Set before the clock starts, so only the filling of the two lists is timed.
        w.Form().CurrentFolder = Win32::Utf8(music);
        const auto start = Now();
        w.Form().FillFileList();
        w.Form().FillFolderList();
        fill.push_back(Ms(start, Now()));
    }
    std::printf("FillFileList + FillFolderList: median %.1f ms (%d runs)\n", Median(fill), int(fill.size()));

    const HWND list = w.Find("CheckListBox1");
    SetFocus(list);
    // The first row must be selected and focused before the steps, so that the first Down key has
    // a row to move on from.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
    std::vector<double> step;
    // At most 300 steps, and one fewer than there are files, so no key press is timed at the end
    // of the list: 10 files give 9 steps.
    for (int i = 0; i < 300 && i + 1 < files; ++i) {
        const auto start = Now();
        // SendMessageW returns once the list has handled the key; the Pump below adds the work
        // that was only posted, so a step's time covers both.
        SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
        SendMessageW(list, WM_KEYUP, VK_DOWN, 0);
        Pump();
        step.push_back(Ms(start, Now()));
    }
    std::printf("arrow key to the next file: median %.2f ms, max %.2f ms (%d steps; now on %s)\n",
                Median(step), *std::max_element(step.begin(), step.end()), int(step.size()),
                w.Form().StatusBar1->PanelText(1).c_str());

    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((music + L"*.mp3").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // cFileName holds the name without its folder, so the folder goes in front again.
            DeleteFileW((music + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Windows removes only an empty folder, so this comes after the files are deleted and the
    // search handle is closed.
    RemoveDirectoryW(music.c_str());
    return 0;
}
