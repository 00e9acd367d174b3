// Test helpers for the settings store: a private store and desktop folder per test.
#pragma once

#include <cstdlib>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "TestUtil.h"

namespace RegTestUtil {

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

}  // namespace RegTestUtil
