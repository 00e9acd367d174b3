// Scripted dialogs for the form logic's tests: the tests queue the answers and read back what
// the windows asked. Shared by the headless tests and the Win32 window tests.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/forms/Desktop.h"

namespace FormsTest {

class TFakeDialogs : public Forms::IDialogs {
public:
    // Answers for the next Yes/No questions; No when empty. Files and folders: cancelled when empty.
    std::deque<bool> answers;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::string>> folders;
    // Cancel is pressed before this item of a batch (-1: never).
    int cancelAt = -1;
    // A toolkit's own progress window instead of the scripted one, when set.
    std::function<std::unique_ptr<Forms::IProgress>(const std::string&, int)> progress;
    // "confirm: TEXT", "warn: TEXT", "inform: TEXT", "error: TEXT", "open: FOLDER|FILTER", "browse: TITLE",
    // "document: TARGET", "file: PATH", "progress: LABEL COUNT".
    std::vector<std::string> log;

    bool Confirm(const std::string& text) override { return Answer("confirm: " + text); }
    bool Warn(const std::string& text) override { return Answer("warn: " + text); }
    void Inform(const std::string& text) override { log.push_back("inform: " + text); }
    void ShowError(const std::string& text) override { log.push_back("error: " + text); }
    std::optional<std::string> OpenFile(const std::string& folder, const std::string& filter) override {
        log.push_back("open: " + folder + "|" + filter);
        return Next(files);
    }
    std::optional<std::string> BrowseFolder(const std::string& title) override {
        log.push_back("browse: " + title);
        return Next(folders);
    }
    void OpenDocument(const std::string& target) override { log.push_back("document: " + target); }
    void OpenLocalFile(const std::string& path) override { log.push_back("file: " + path); }
    std::unique_ptr<Forms::IProgress> StartProgress(const std::string& label, int count) override;

    // The entries of the log that begin with prefix.
    std::vector<std::string> Shown(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : log) {
            if (entry.rfind(prefix, 0) == 0) {
                found.push_back(entry);
            }
        }
        return found;
    }

private:
    bool Answer(const std::string& entry) {
        log.push_back(entry);
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty()) {
            return std::nullopt;
        }
        auto value = queue.front();
        queue.pop_front();
        return value;
    }
};

class TFakeProgress : public Forms::IProgress {
public:
    explicit TFakeProgress(int cancelAt) : cancelAt_(cancelAt) {}
    bool Step(int done) override { return done != cancelAt_; }

private:
    int cancelAt_;
};

inline std::unique_ptr<Forms::IProgress> TFakeDialogs::StartProgress(const std::string& label, int count) {
    log.push_back("progress: " + label + " " + std::to_string(count));
    if (progress) {
        return progress(label, count);
    }
    return std::make_unique<TFakeProgress>(cancelAt);
}

}  // namespace FormsTest
