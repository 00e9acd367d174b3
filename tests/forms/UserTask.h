// One user task, scripted once and run on every toolkit (the headless controls, the Win32
// window): each run must leave the same bytes in the files and the same settings.
#pragma once

#include <string>
#include <vector>

namespace FormsTest {

// What a user does, by control name ("Edit1", "Button2", "Options.CheckBox2", ...).
class IUser {
public:
    virtual ~IUser() = default;
    virtual void Type(const std::string& control, const std::string& text) = 0;
    virtual void Click(const std::string& control) = 0;
    virtual void SelectEntry(const std::string& name) = 0;
    virtual void ToggleEntry(const std::string& name) = 0;
    // The answer to the next question.
    virtual void WillAnswer(bool yes) = 0;
};

// The folder's files before the task: names and whether each has a tag (title "Old <name>").
struct TTaskFile {
    const char* name;
    bool tagged;
};
inline const std::vector<TTaskFile> kTaskFiles = {
    {"a.mp3", true}, {"Morning - Blue Lake.mp3", false}, {"c.mp3", true}};

// Started on a.mp3: edit and save it, step to the untagged file (its name gives Song and
// Artist) and save that on leaving, turn auto-save on, then a batch over two files.
inline void RunTask(IUser& user) {
    user.Type("Edit1", "\xC3\x9C" "ber");           // "Über"
    user.Type("MaskEdit1", "2001");
    user.Type("ComboBox2", "5");
    user.Type("ComboBox1", "Rock");
    user.Click("Button2");                          // Save Tag
    user.SelectEntry("Morning - Blue Lake.mp3");
    user.Click("Button10");                         // Flip: Song Blue Lake, Artist Morning
    user.Click("Options.CheckBox2");                // auto-save on
    user.SelectEntry("c.mp3");                      // leaving saves without asking
    user.ToggleEntry("a.mp3");
    user.ToggleEntry("c.mp3");                      // batch mode
    user.Type("Edit3", "Shared \xCE\xA9");          // "Shared Ω": Ω is outside ISO-8859-1
    user.WillAnswer(true);
    user.Click("Button2");                          // the batch question, Yes
}

// The 128 bytes each file ends with after the task.
inline std::string Field(const std::string& text, std::size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    return field;
}
inline std::string ExpectedTag(const std::string& name) {
    if (name == "a.mp3") {
        return "TAG" + Field("\xDC" "ber", 30) + Field("", 30) + Field("Shared ?", 30) + "2001" +
               Field("", 28) + std::string(1, '\0') + std::string(1, char(5)) + std::string(1, char(17));
    }
    if (name == "c.mp3") {
        return "TAG" + Field("Old c.mp3", 30) + Field("", 30) + Field("Shared ?", 30) +
               std::string(4, '\0') + Field("", 30) + std::string(1, char(255));
    }
    return "TAG" + Field("Blue Lake", 30) + Field("Morning", 30) + Field("", 30) + "    " +
           Field("", 30) + std::string(1, char(255));
}

}  // namespace FormsTest
