// The parts of the test helpers that differ on Windows.
#include "TestUtil.h"

#include <windows.h>

#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace TestUtil {

namespace {

std::wstring Wide(const std::string& text) { return PathOf(text).wstring(); }

// One argument of a command line as the C run-time splits it again: quotes around it when
// needed, backslashes doubled before a quote.
std::wstring Quote(const std::wstring& argument) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote. One backslash and a quote become three
        // backslashes and the quote: two for the backslash, one to escape the quote. Before any
        // other character the held backslashes go out as they are, so C:\a b keeps its single one.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// A temporary file that a child process inherits as one of its standard handles.
class TInheritedFile {
public:
    explicit TInheritedFile(const std::wstring& path) : path_(path) {
        // TRUE marks the handle as inheritable; without it the child could not use it even when
        // CreateProcessW passes handles on.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("cannot make a temporary file");
        }
    }
    // The handle closes before the delete, because the file was opened without FILE_SHARE_DELETE
    // and could not be deleted while it is open.
    ~TInheritedFile() {
        ::CloseHandle(handle_);
        ::DeleteFileW(path_.c_str());
    }
    TInheritedFile(const TInheritedFile&) = delete;
    TInheritedFile& operator=(const TInheritedFile&) = delete;
    HANDLE Handle() const { return handle_; }
    // Rewinds after writing, since the child reads through the same file pointer and would
    // otherwise start at the end.
    void Write(const std::string& text) {
        DWORD put = 0;
        ::WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
        ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    }
    // Meant for after the child has ended: its writes moved the shared file pointer, so reading
    // starts over from the beginning.
    std::string ReadAll() {
        ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        std::string text;
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            text.append(buffer, got);
        }
        return text;
    }

private:
    std::wstring path_;
    HANDLE handle_;
};

// The process id keeps parallel test runs apart, and the random number separates names within one
// process.
std::wstring UniqueName(const std::wstring& stem) {
    std::random_device random;
    return stem + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(random());
}

}  // namespace

std::string Separator() { return "\\"; }

std::string PathText(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / UniqueName(L"tagvane-test-");
        // CreateDirectoryW fails when the name exists, so success means that the folder is new and
        // belongs to this object. Otherwise another name is tried, up to 100 times.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Clear the read-only attribute first, so read-only test files go too.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it); it.increment(ec)) {
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(path_, ec);
}

void MakeReadOnly(const std::string& path) {
    // The new bit is added to the attributes already there, so a file can be both hidden and
    // read-only.
    std::wstring wide = Wide(path);
    ::SetFileAttributesW(wide.c_str(), ::GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_READONLY);
}

void MakeHidden(const std::string& path) {
    std::wstring wide = Wide(path);
    ::SetFileAttributesW(wide.c_str(), ::GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
}

// No switch of user here: check runs in this process, and its result comes back whole, not cut to
// an exit status.
int WithoutRoot(const std::function<int()>& check) { return check(); }

// The three files are removed by their destructors on every way out, including a failed start.
RunResult Run(const std::vector<std::string>& argv, const std::string& input) {
    fs::path temp = fs::temp_directory_path();
    TInheritedFile in(temp / UniqueName(L"tagvane-run-in-"));
    TInheritedFile out(temp / UniqueName(L"tagvane-run-out-"));
    TInheritedFile err(temp / UniqueName(L"tagvane-run-err-"));
    in.Write(input);
    std::wstring commandLine;
    for (const std::string& argument : argv) {
        // Each argument is quoted by itself and joined with one space, so the child's run-time
        // splits the line back into argv.
        commandLine += (commandLine.empty() ? L"" : L" ") + Quote(Wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Handle();
    startup.hStdOutput = out.Handle();
    startup.hStdError = err.Handle();
    PROCESS_INFORMATION process{};
    RunResult result;
    // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
    // application name given, the program is taken from the first argument and searched for.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        // The same number that the POSIX version gives for a program that cannot be started, so
        // tests can check for one value.
        result.status = 127;
        return result;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    result.status = static_cast<int>(code);
    // Read only after the wait, when the child has written everything.
    result.out = out.ReadAll();
    result.err = err.ReadAll();
    return result;
}

}  // namespace TestUtil
