// The one guard every handler of every window runs under, on every toolkit: an error raised
// by a handler ends that user command and is shown in the error box; nothing unwinds into
// the toolkit's event loop.
#pragma once

#include <functional>
#include <stdexcept>

#include "ui/forms/Controls.h"

namespace Forms {

class IDialogs;

// Ends a user command without a message (a cancelled batch, for instance).
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

// Shows the error box for e; EAbort shows nothing.
void ReportError(IDialogs& dialogs, const std::exception& e) noexcept;

// Runs handler; true when it ended normally, false when it raised (and the box was shown).
bool RunGuarded(IDialogs& dialogs, const std::function<void()>& handler) noexcept;

// handler wrapped in RunGuarded, to be set as a control's event.
TNotify Guarded(IDialogs& dialogs, std::function<void()> handler);

}  // namespace Forms
