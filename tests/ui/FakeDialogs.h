// A scripted stand-in for the desktop's dialogs: tests queue the answers and read back
// what the windows asked.
#pragma once

#include <QString>
#include <QRegularExpression>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>

#include "Dialogs.h"

class FakeDialogs : public IDialogs {
public:
    // Answers for the next Yes/No questions (Confirm and Warn share the queue); No when empty.
    std::deque<bool> answers;
    // Answers for the next file-open and folder dialogs; cancelled when empty.
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<QString>> folders;

    // What was shown, in order: "confirm: TEXT", "warn: TEXT", "error: TEXT", "open: FOLDER|FILTER",
    // "browse: TITLE", "document: TARGET".
    QStringList log;

    bool Confirm(QWidget*, const QString& text) override {
        log << "confirm: " + text;
        return Next(answers, false);
    }
    bool Warn(QWidget*, const QString& text) override {
        log << "warn: " + text;
        return Next(answers, false);
    }
    void ShowError(QWidget*, const QString& text) override { log << "error: " + text; }
    std::optional<QString> OpenFile(QWidget*, const QString& initialFolder, const QString& filter) override {
        log << "open: " + initialFolder + "|" + filter;
        return Next(files, std::optional<QString>());
    }
    std::optional<QString> BrowseFolder(QWidget*, const QString& title) override {
        log << "browse: " + title;
        return Next(folders, std::optional<QString>());
    }
    void OpenDocument(const QString& target) override { log << "document: " + target; }

    // The entries of the log that start with prefix.
    QStringList Shown(const QString& prefix) const { return log.filter(QRegularExpression("^" + QRegularExpression::escape(prefix))); }

private:
    template <typename T>
    static T Next(std::deque<T>& queue, T fallback) {
        if (!queue.empty()) {
            fallback = std::move(queue.front());
            queue.pop_front();
        }
        return fallback;
    }
};
