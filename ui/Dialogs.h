// The questions and pickers the windows show, behind one interface so tests can answer them.
#pragma once

#include <QString>
#include <optional>

class QWidget;

class IDialogs {
public:
    virtual ~IDialogs() = default;

    // Yes/No box with the question icon; Yes is the default, any other way out is No.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // Yes/No box with the warning icon; Yes is the default, any other way out is No.
    virtual bool Warn(QWidget* parent, const QString& text) = 0;
    // The standard error box: caption "Tagvane", error icon, OK.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // The file-open dialog with one filter ("MP3-Files|*.mp3"); the chosen file need not
    // exist. Empty when cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& initialFolder,
                                            const QString& filter) = 0;
    // The folder browser; the chosen folder without a final "/" (except "/"). Empty when
    // cancelled.
    virtual std::optional<QString> BrowseFolder(QWidget* parent, const QString& title) = 0;
    // Opens a document or link with the desktop's default application; reports nothing.
    virtual void OpenDocument(const QString& target) = 0;
};

// The real dialogs of the desktop.
IDialogs& DesktopDialogs();
