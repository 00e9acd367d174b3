// What the form logic asks of the desktop besides its controls: the message boxes, the
// file-open dialog, the folder browser, opening a document, the progress of a long batch, and
// a few facts about the running program. One implementation per toolkit (each box is owned
// by the window the user works in), a scripted one in the tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Forms {

// The progress dialog of a long batch, shown only when the batch takes more than a moment.
class IProgress {
public:
    virtual ~IProgress() = default;
    // Before item `done` (0-based) of the batch; false once the user pressed Cancel.
    virtual bool Step(int done) = 0;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;

    // Yes/No box with the question icon; Yes is the default, any other way out is No.
    virtual bool Confirm(const std::string& text) = 0;
    // Yes/No box with the warning icon; Yes is the default, any other way out is No.
    virtual bool Warn(const std::string& text) = 0;
    // A message box: caption "Tagvane", information icon, OK.
    virtual void Inform(const std::string& text) = 0;
    // The standard error box: caption "Tagvane", error icon, OK.
    virtual void ShowError(const std::string& text) = 0;
    // The file-open dialog with one filter ("MP3-Files|*.mp3"); the chosen file (its path as
    // the file system's bytes) need not exist. Empty when cancelled.
    virtual std::optional<std::string> OpenFile(const std::string& initialFolder,
                                                const std::string& filter) = 0;
    // The folder browser; the chosen folder without a final separator (except a root).
    virtual std::optional<std::string> BrowseFolder(const std::string& title) = 0;
    // Opens a link (mailto:, a web address) with the desktop's handler; reports nothing.
    virtual void OpenDocument(const std::string& target) = 0;
    // Opens a local file with its default application; reports nothing.
    virtual void OpenLocalFile(const std::string& path) = 0;
    // Progress of a batch of `count` items, labelled `label`.
    virtual std::unique_ptr<IProgress> StartProgress(const std::string& label, int count) = 0;
};

// Facts about the running program and the user's locale.
class ISystem {
public:
    virtual ~ISystem() = default;
    // The full path of the program's own file, and its folder.
    virtual std::string ProgramPath() const = 0;
    virtual std::string ProgramFolder() const = 0;
    // The process's working folder, with a final separator.
    virtual std::string WorkingFolder() const = 0;
    // The folder the program starts in without a setting, with a final separator.
    virtual std::string DefaultFolder() const = 0;
    // The positions of texts (UTF-8) in alphabetical order of the user's locale, letter case
    // ignored; texts equal that way keep their given order.
    virtual std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts) const = 0;
};

}  // namespace Forms
