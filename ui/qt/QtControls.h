// The control layer of ui/forms/Controls.h over Qt widgets, and the facts of the running
// program: the Qt windows create their widgets and hand these wrappers to the form logic,
// which holds every handler.
//
// The wrappers keep the rules of that header: the widgets' signals are blocked while the
// program fills, empties or selects a list, sets a check mark or a combo box's entry, so only
// the user's doing reaches the form (and setting a text fires OnChange once when it differs).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ui/forms/Controls.h"
#include "ui/forms/Desktop.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace QtUi {
class TCheckListBox;
class TYearEdit;
}  // namespace QtUi

namespace QtControls {

inline QString Q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline std::string S(const QString& text) { return text.toUtf8().toStdString(); }

template <typename Base, typename Widget>
class TWidgetOf : public Base {
public:
    explicit TWidgetOf(Widget* widget) : widget_(widget) {}
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    void SetFocus() override;
    Widget* widget() const { return widget_; }

protected:
    void ShowHint(const std::string& text) override;
    Widget* widget_;
    // The receiver of the widget's signals: they stop when this wrapper goes, even while the
    // widget itself lives on a little longer.
    QObject context_;
};

class TLabel : public TWidgetOf<Forms::TLabel, QLabel> {
public:
    // grows: the label widens with its text (at least to its start width); else it cuts.
    TLabel(QLabel* label, bool grows);
    std::string Caption() const override;
    void SetCaption(const std::string& text) override;

private:
    bool grows_;
    int width_;
};

class TButton : public TWidgetOf<Forms::TButton, QPushButton> {
public:
    explicit TButton(QPushButton* button);
};

class TEdit : public TWidgetOf<Forms::TEdit, QLineEdit> {
public:
    // Leaving the field (OnExit) is reported only when the focus moves within its window.
    explicit TEdit(QLineEdit* edit);
    ~TEdit() override;
    std::string Text() const override;
    void SetText(const std::string& text) override;

private:
    QObject* focusWatch_;
};

class TYear : public TWidgetOf<Forms::TYearEdit, QtUi::TYearEdit> {
public:
    explicit TYear(QtUi::TYearEdit* edit);
    std::string Text() const override;
    void SetText(const std::string& text) override;
    void ClearYear() override;
    void CheckYear() override;

private:
    // Shows the program's text with the field's signals held back: OnChange once, when the
    // year's text differs.
    template <typename Show>
    void ShowQuietly(Show show);
};

// The wheel turns the box only while it has the focus: a box does not take the focus from
// the wheel, and a turn over a box without it goes to the window (which ignores it).
class TComboBox : public TWidgetOf<Forms::TComboBox, QComboBox> {
public:
    explicit TComboBox(QComboBox* box);
    ~TComboBox() override;
    std::string Text() const override;
    void SetText(const std::string& text) override;
    void ClearItems() override;
    void AddItem(const std::string& text, const std::string& value) override;
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    std::string ItemValue(int index) const override;
    void SetItemIndex(int index) override;

private:
    void Changed();
    QObject* wheelWatch_;
    QString told_;  // the text the form last knew of: a change is told once
};

class TDropDownList : public TWidgetOf<Forms::TDropDownList, QComboBox> {
public:
    explicit TDropDownList(QComboBox* box);
    void AddItem(const std::string& text) override;
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
};

class TCheckBox : public TWidgetOf<Forms::TCheckBox, QCheckBox> {
public:
    explicit TCheckBox(QCheckBox* box);
    bool Checked() const override;
    void SetChecked(bool checked) override;
};

class TCheckList : public TWidgetOf<Forms::TCheckListBox, QtUi::TCheckListBox> {
public:
    explicit TCheckList(QtUi::TCheckListBox* list);
    void Clear() override;
    void AddItem(const std::string& text, const std::string& value) override;
    int Count() const override;
    std::string ItemText(int index) const override;
    std::string ItemValue(int index) const override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
    bool Checked(int index) const override;
    void SetChecked(int index, bool checked) override;
};

// Three panels made of labels.
class TStatusBar : public TWidgetOf<Forms::TStatusBar, QWidget> {
public:
    TStatusBar(QWidget* bar, QLabel* panel0, QLabel* panel1, QLabel* panel2);
    std::string PanelText(int panel) const override;
    void SetPanelText(int panel, const std::string& text) override;

private:
    QLabel* Panel(int panel) const;
    QLabel* panels_[kPanels];
};

class TSystem : public Forms::ISystem {
public:
    std::string ProgramPath() const override;
    std::string ProgramFolder() const override;
    std::string WorkingFolder() const override;
    std::string DefaultFolder() const override;
    std::vector<std::size_t> NameOrder(const std::vector<std::string>& texts) const override;
};

}  // namespace QtControls
