#include "ui/forms/Guard.h"

#include "ui/forms/Desktop.h"
#include "ui/forms/Texts.h"

namespace Forms {

void ReportError(IDialogs& dialogs, const std::exception& e) noexcept {
    if (dynamic_cast<const EAbort*>(&e) != nullptr) {
        return;
    }
    try {
        // A message may quote a path: its bytes read as such, a newline in it kept on the line.
        dialogs.ShowError(ShownText(PathText(e.what())));
    } catch (...) {
        // The error box itself failed: there is nothing left to tell the user with.
    }
}

bool RunGuarded(IDialogs& dialogs, const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ReportError(dialogs, e);
    } catch (...) {
        ReportError(dialogs, std::runtime_error("Unknown error"));
    }
    return false;
}

TNotify Guarded(IDialogs& dialogs, std::function<void()> handler) {
    return [&dialogs, handler = std::move(handler)] { RunGuarded(dialogs, handler); };
}

}  // namespace Forms
