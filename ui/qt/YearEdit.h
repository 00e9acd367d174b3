// The Year field of the main window.
#pragma once

#include <QLineEdit>
#include <optional>
#include <stdexcept>
#include <string>

namespace Forms {
class IDialogs;
}

namespace QtUi {

// A half-filled year that was to be saved.
class EInvalidYear : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Four digit positions, "_" marking an empty one while editing. What the program shows is
// given back unchanged (a stored year such as "ab12" or "19<tab>9" included) until the user
// types; only what the user types is held to the digit rule: left half filled, the field
// reports the invalid entry and keeps the focus, and Escape restores what it held when the
// typing began.
class TYearEdit : public QLineEdit {
public:
    TYearEdit(Forms::IDialogs& dialogs, QWidget* parent);

    // Shows a year read from a tag; YearText gives exactly this text back until the user types.
    void ShowYear(const QString& stored);
    // Empties all four positions.
    void ClearYear();
    // The text shown by ShowYear while untouched; otherwise four characters, blanks for
    // empty positions ("    " when empty).
    QString YearText() const;
    // Raises EInvalidYear and takes the focus when what the user typed is half filled.
    void CheckYear();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the field holds: a stored text not yet typed over, or the positions' text.
    struct TState {
        std::optional<QString> stored;
        QString positions;
    };
    TState State() const;
    // Shows a state as the program does: from the first character, not typed over.
    void Show(const TState& state);
    void SetPositions(const QString& text);
    bool HalfFilled() const;
    std::string InvalidText() const;
    // Runs a user action that may edit, on the four positions of the stored text.
    template <typename Action>
    void AsTyping(Action action);
    void SwallowClick(bool on);

    Forms::IDialogs& dialogs_;
    std::optional<QString> stored_;  // shown by the program, not typed over since
    TState undo_;                    // what the field held when the user began typing
    bool swallowingClick_ = false;
};

}  // namespace QtUi
