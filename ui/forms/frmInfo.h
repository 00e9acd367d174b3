// The About dialog's logic (TForm4): its links and its one button.
#pragma once

#include <string>

#include "ui/forms/Controls.h"

namespace Forms {

class IDialogs;
class ISystem;

inline constexpr const char* kReadme = "readme.htm";
inline constexpr const char* kMailAddress = "tagvane@example.org";
inline constexpr const char* kWebAddress = "www.example.org";

class TForm4 {
public:
    TForm4(IDialogs& dialogs, const ISystem& system);

    // Closes the dialog; set by the toolkit's window.
    TNotify Close;

    // The link labels' targets, in the order URLLabel1, URLLabel2, URLLabel3.
    static std::string LinkTarget(int link);
    // A link label was pressed.
    void URLLabelPress(const std::string& target);
    void FlatButton1Click();

    // The readme beside the program in programDir, or else in the installed layout
    // (programDir/../share/doc/tagvane); the first when neither exists.
    static std::string ReadmePath(const std::string& programDir);

private:
    IDialogs& dialogs_;
    const ISystem& system_;
};

}  // namespace Forms
