// A scripted stand-in for the desktop's dialogs: tests queue the answers and read back
// what the windows asked.
#pragma once

#include <QApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <optional>
#include <utility>

#include "ui/qt/QtDesktop.h"
#include "ui/qt/MainText.h"
#include "ui/forms/Desktop.h"

class FakeDialogs : public Forms::IDialogs {
public:
    // Answers for the next Yes/No questions (Confirm and Warn share the queue); No when empty.
    std::deque<bool> answers;
    // Answers for the next file-open and folder dialogs; cancelled when empty.
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<QString>> folders;
    // The batch progress dialog (the real one, over the active window) shows after this long.
    int progressDelay = 400;

    // What was shown, in order: "confirm: TEXT", "warn: TEXT", "inform: TEXT", "error: TEXT", "open: FOLDER|FILTER",
    // "browse: TITLE", "document: TARGET" (a local file as its file: address).
    QStringList log;

    bool Confirm(const std::string& text) override {
        log << "confirm: " + Q(text);
        return Next(answers, false);
    }
    bool Warn(const std::string& text) override {
        log << "warn: " + Q(text);
        return Next(answers, false);
    }
    void Inform(const std::string& text) override { log << "inform: " + Q(text); }
    void ShowError(const std::string& text) override { log << "error: " + Q(text); }
    std::optional<std::string> OpenFile(const std::string& initialFolder, const std::string& filter) override {
        log << "open: " + PathText(initialFolder) + "|" + Q(filter);
        const auto chosen = Next(files, std::optional<QString>());
        return chosen ? std::optional<std::string>(PathBytes(*chosen)) : std::nullopt;
    }
    std::optional<std::string> BrowseFolder(const std::string& title) override {
        log << "browse: " + Q(title);
        const auto chosen = Next(folders, std::optional<QString>());
        return chosen ? std::optional<std::string>(chosen->toStdString()) : std::nullopt;
    }
    void OpenDocument(const std::string& target) override { log << "document: " + Q(target); }
    void OpenLocalFile(const std::string& path) override {
        log << "document: " + QUrl::fromLocalFile(PathText(path)).toString();
    }
    std::unique_ptr<Forms::IProgress> StartProgress(const std::string& label, int count) override {
        return QtUi::StartProgress(QApplication::activeWindow(), Q(label), count, progressDelay);
    }

    // The entries of the log that start with prefix.
    QStringList Shown(const QString& prefix) const { return log.filter(QRegularExpression("^" + QRegularExpression::escape(prefix))); }

private:
    static QString Q(const std::string& text) { return QString::fromStdString(text); }
    template <typename T>
    static T Next(std::deque<T>& queue, T fallback) {
        if (!queue.empty()) {
            fallback = std::move(queue.front());
            queue.pop_front();
        }
        return fallback;
    }
};
