/*
 * Works out where the About dialog's links lead and opens them. LinkTarget supplies the targets,
 * and a pressed one comes back to URLLabelPress, which opens the readme as a local file and hands
 * the rest to the dialogs object as they are.
 */
#include "ui/forms/frmInfo.h"

#include <filesystem>

#include "platform/Document.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Guard.h"
#include "ui/forms/Texts.h"

namespace Forms {

namespace {

bool Exists(const std::string& path) {
    std::error_code error;
    // A u8string makes the path be read as UTF-8 on every platform.
    const std::u8string name(path.begin(), path.end());
    // With the error code passed in, a failed lookup counts as "not there" instead of throwing.
    return std::filesystem::exists(std::filesystem::path(name), error);
}

}  // namespace

TForm4::TForm4(IDialogs& dialogs, const ISystem& system) : dialogs_(dialogs), system_(system) {}

std::string TForm4::LinkTarget(int link) {
    switch (link) {
        case 0:
            return kReadme;
        case 1:
            return std::string("mailto:") + kMailAddress;
        default:
            return std::string("https://") + kWebAddress + "/";
    }
}

std::string TForm4::ReadmePath(const std::string& programDir) {
    const std::string folder = WithSeparator(programDir);
    const std::string beside = folder + kReadme;
    const std::string installed = Platform::InstalledDocumentFolder(folder) + kReadme;
    if (!Exists(beside) && Exists(installed)) {
        return installed;
    }
    return beside;
}

void TForm4::URLLabelPress(const std::string& target) {
    // The readme is looked up beside the program's own file, not in the current folder.
    if (target == kReadme) {
        dialogs_.OpenLocalFile(ReadmePath(system_.ProgramFolder()));
        return;
    }
    dialogs_.OpenDocument(target);
}

void TForm4::FlatButton1Click() {
    if (Close) {
        Close();
    }
}

}  // namespace Forms
