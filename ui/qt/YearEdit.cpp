#include "ui/qt/YearEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "ui/qt/MainText.h"
#include "ui/forms/Desktop.h"
#include "ui/forms/Layout.h"

namespace QtUi {

namespace {

// Four positions, each a digit or empty; "_" marks an empty one, which reads as a blank.
const QString kMask = QStringLiteral("9999;_");

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The positions can show the text as it is: digits and blanks, at most four.
bool FitsPositions(const QString& text) {
    return text.size() <= 4 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return IsDigit(c) || c == QLatin1Char(' ');
           });
}

// The positions of a text: its digits stay in place, anything else is an empty position.
QString Positions(const QString& text) {
    QString positions = text.left(4);
    for (QChar& c : positions) {
        if (!IsDigit(c)) {
            c = QLatin1Char(' ');
        }
    }
    return positions.leftJustified(4, QLatin1Char(' '));
}

// The key would change the text (as opposed to moving the cursor or selecting).
bool EditsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        return true;
    }
    for (const auto key : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo,
                           QKeySequence::Redo, QKeySequence::DeleteEndOfWord,
                           QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
                           QKeySequence::DeleteCompleteLine}) {
        if (event->matches(key)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TYearEdit::TYearEdit(Forms::IDialogs& dialogs, QWidget* parent) : QLineEdit(parent), dialogs_(dialogs) {
    setInputMask(kMask);
    setAcceptDrops(false);  // a drop would type over a stored text unseen by AsTyping
    // Only the user's edits: the program's texts go through Show.
    connect(this, &QLineEdit::textEdited, this, [this] { stored_.reset(); });
    undo_ = State();
}

void TYearEdit::ShowYear(const QString& stored) { Show({stored, QString()}); }

void TYearEdit::ClearYear() { Show({std::nullopt, QStringLiteral("    ")}); }

QString TYearEdit::YearText() const {
    if (stored_) {
        return *stored_;
    }
    QString text = displayText().left(4);
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text.leftJustified(4, QLatin1Char(' '));
}

bool TYearEdit::HalfFilled() const { return !stored_ && Forms::YearHalfFilled(YearText().toStdString()); }

std::string TYearEdit::InvalidText() const { return Forms::InvalidYearText(YearText().toStdString()); }

void TYearEdit::CheckYear() {
    if (HalfFilled()) {
        setFocus(Qt::OtherFocusReason);
        throw EInvalidYear(InvalidText());
    }
}

TYearEdit::TState TYearEdit::State() const {
    return stored_ ? TState{stored_, QString()} : TState{std::nullopt, YearText()};
}

// The program's texts (a load, a clear, Escape) show from their first character.
void TYearEdit::Show(const TState& state) {
    stored_ = state.stored;
    if (state.stored && !FitsPositions(*state.stored)) {
        setInputMask(QString());
        setText(ShownText(*state.stored));
    } else {
        SetPositions(state.stored ? *state.stored : state.positions);
        emit textChanged(text());
    }
    setModified(false);
    setCursorPosition(0);
    undo_ = State();
}

// Quietly: the mask's setText would drop an empty position and move the digits after it
// ("1 99" would show "199_"), so each digit goes into its own position.
void TYearEdit::SetPositions(const QString& text) {
    const QSignalBlocker quiet(this);
    if (inputMask().isEmpty()) {
        setInputMask(kMask);
    }
    setText(QString());
    const QString positions = Positions(text);
    for (int i = 0; i < 4; ++i) {
        if (positions[i] != QLatin1Char(' ')) {
            setSelection(i, 1);
            insert(QString(positions[i]));
        }
    }
    setModified(false);
}

template <typename Action>
void TYearEdit::AsTyping(Action action) {
    if (!stored_ || !inputMask().isEmpty()) {
        action();
        return;
    }
    // A stored text that the positions cannot show: the user types over its digits.
    const QString stored = *stored_;
    const int cursor = std::min(cursorPosition(), 4);
    const int start = selectionStart();
    const int length = std::min<int>(selectedText().size(), 4 - std::max(start, 0));
    SetPositions(stored);
    {
        const QSignalBlocker quiet(this);
        if (start >= 0 && start < 4 && length > 0) {
            setSelection(start, length);
        } else {
            setCursorPosition(cursor);
        }
    }
    const QString before = displayText();
    const int positionBefore = cursorPosition();
    action();
    if (displayText() != before || cursorPosition() != positionBefore) {
        stored_.reset();  // typed, even a digit over the same digit
    } else {
        // Nothing was taken (a letter, say): the stored text stays, as it was shown.
        const QSignalBlocker quiet(this);
        stored_ = stored;
        setInputMask(QString());
        setText(ShownText(stored));
        setCursorPosition(cursor);
        setModified(false);
    }
}

void TYearEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the window for a message box or another program is not leaving the field.
    const auto reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        return;
    }
    if (!isModified()) {
        return;
    }
    if (!HalfFilled()) {
        // The typing is taken; Escape from now on goes back to this.
        setModified(false);
        undo_ = State();
        return;
    }
    if (reason == Qt::MouseFocusReason) {
        // The click that moved the focus must not press the control it landed on.
        SwallowClick(true);
    }
    setFocus(Qt::OtherFocusReason);
    dialogs_.ShowError(InvalidText());
    // Only that one click: under a window manager its release goes to the box and is lost.
    QTimer::singleShot(0, this, [this] { SwallowClick(false); });
}

void TYearEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isModified()) {
        Show(undo_);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) && !isModified()) {
        // Nothing typed to undo: the steps on record are the program's own filling.
        event->accept();
        return;
    }
    if (EditsText(event)) {
        AsTyping([&] { QLineEdit::keyPressEvent(event); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TYearEdit::inputMethodEvent(QInputMethodEvent* event) {
    AsTyping([&] { QLineEdit::inputMethodEvent(event); });
}

void TYearEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        // Pastes the X selection.
        AsTyping([&] { QLineEdit::mouseReleaseEvent(event); });
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TYearEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's Paste and Delete work on the positions; Undo only on what was typed.
    AsTyping([&] {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        if (QAction* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"))) {
            undo->setEnabled(undo->isEnabled() && isModified());
        }
        menu->exec(event->globalPos());
    });
}

void TYearEdit::SwallowClick(bool on) {
    if (on == swallowingClick_) {
        return;
    }
    swallowingClick_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool TYearEdit::eventFilter(QObject* watched, QEvent* event) {
    if (!swallowingClick_ || watched == this) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease:
            SwallowClick(false);
            return true;
        default:
            return false;
    }
}

}  // namespace QtUi
