// Test helpers for the settings store: a private store and desktop folder per test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestUtil.h"

namespace RegTestUtil {

#ifdef _WIN32

// Windows: points HKEY_CURRENT_USER and HKEY_CLASSES_ROOT of this process at two fresh keys
// of their own (RegOverridePredefKey) for the lifetime of the object, so no test sees
// another's keys or the machine's classes; the outer object's keys come back afterwards.
class TIsolatedHome {
public:
    TIsolatedHome() : outer_(Current()) {
        static int counter = 0;
        std::wstring base = L"Software\\TagvaneTests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter);
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &user_, nullptr);
        ::RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\classes").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &classes_, nullptr);
        Override(user_, classes_);
        Current() = this;
    }
    ~TIsolatedHome() {
        Current() = outer_;
        Override(outer_ != nullptr ? outer_->user_ : nullptr, outer_ != nullptr ? outer_->classes_ : nullptr);
        ::RegDeleteTreeW(user_, nullptr);
        ::RegDeleteTreeW(classes_, nullptr);
        ::RegCloseKey(user_);
        ::RegCloseKey(classes_);
    }
    TIsolatedHome(const TIsolatedHome&) = delete;
    TIsolatedHome& operator=(const TIsolatedHome&) = delete;

private:
    static TIsolatedHome*& Current() {
        static TIsolatedHome* current = nullptr;
        return current;
    }
    static void Override(HKEY user, HKEY classes) {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, user);
        ::RegOverridePredefKey(HKEY_CLASSES_ROOT, classes);
    }
    TIsolatedHome* outer_;
    HKEY user_ = nullptr;
    HKEY classes_ = nullptr;
};

#else

// Points XDG_CONFIG_HOME and XDG_DATA_HOME into a fresh temporary folder for the lifetime
// of the object, so no test touches the real home folder; restores them afterwards.
class TIsolatedHome {
public:
    TIsolatedHome() : oldConfig_(Get("XDG_CONFIG_HOME")), oldData_(Get("XDG_DATA_HOME")) {
        ::setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
        ::setenv("XDG_DATA_HOME", Data().c_str(), 1);
    }
    ~TIsolatedHome() {
        Restore("XDG_CONFIG_HOME", oldConfig_);
        Restore("XDG_DATA_HOME", oldData_);
    }
    TIsolatedHome(const TIsolatedHome&) = delete;
    TIsolatedHome& operator=(const TIsolatedHome&) = delete;

    std::string Config() const { return dir_.File("config"); }
    std::string Data() const { return dir_.File("data"); }
    std::string StoreFolder() const { return Config() + "/tagvane"; }
    std::string StorePath() const { return StoreFolder() + "/registry.sqlite3"; }
    std::string Applications() const { return Data() + "/applications"; }

private:
    static std::optional<std::string> Get(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    TestUtil::TempDir dir_;
    std::optional<std::string> oldConfig_;
    std::optional<std::string> oldData_;
};

// Another process holding an exclusive transaction on a database until destroyed.
class TStoreLocker {
public:
    explicit TStoreLocker(const std::string& path) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            char ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                          ? 1
                          : 0;
            (void)!::write(ready[1], &ok, 1);
            char byte;
            (void)!::read(release[0], &byte, 1);  // returns when the parent closes its end
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 0;
        locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~TStoreLocker() {
        if (release_ >= 0) {
            ::close(release_);
        }
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TStoreLocker(const TStoreLocker&) = delete;
    TStoreLocker& operator=(const TStoreLocker&) = delete;
    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

#endif

}  // namespace RegTestUtil
