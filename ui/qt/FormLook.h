// What the three Qt windows share: the form font, the place on the desktop, Escape that
// closes nothing, and the building of a window from its description (ui/forms/Layout.h).
#pragma once

#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/forms/Layout.h"

class QFont;
class QKeyEvent;

namespace QtUi {

// The desktop's sans-serif face at 8 point; condensed where the layout's pixel positions were
// made for a narrower face (the main window).
QFont FormFont(bool condensed);
// Places the window at the centre of the desktop's work area.
void CentreOnDesktop(QWidget* window);
// Escape presses nothing: true when event was Escape (and is taken).
bool SwallowEscape(QKeyEvent* event);

// A window's name, caption, font and fixed size from its description.
template <typename Controls>
void SetUpWindow(QWidget* window, const Forms::TWindowDescription<Controls>& form, bool condensed) {
    window->setObjectName(QString::fromStdString(form.name));
    window->setWindowTitle(QString::fromStdString(form.caption));
    window->setFont(FormFont(condensed));
    window->setFixedSize(form.clientWidth, form.clientHeight);
}

// The widget of one row in parent, at its place, showing its caption.
QWidget* MakeWidget(const Forms::TPlace& row, QWidget* parent);
// The control the form logic sees over a row's widget.
std::unique_ptr<Forms::TControl> Wrap(const Forms::TPlace& row, QWidget* widget);

// The widgets of a window's description, each under its row's name, in its parent; the
// form's controls bound into controls (and owned by owned), each label's buddy set, the Tab
// order set. special makes the widget of a row that needs more than its kind (or nullptr).
template <typename Controls>
void Build(QWidget* window, const Forms::TWindowDescription<Controls>& form, Controls& controls,
           std::vector<std::unique_ptr<Forms::TControl>>& owned,
           const std::function<QWidget*(const Forms::TPlace&, QWidget*)>& special = {}) {
    std::map<std::string, QWidget*> made;
    std::vector<std::pair<int, QWidget*>> tabs;
    for (const Forms::TRow<Controls>& row : form.rows) {
        QWidget* parent = row.parent.empty() ? window : made.at(row.parent);
        QWidget* widget = special ? special(row, parent) : nullptr;
        if (widget == nullptr) {
            widget = MakeWidget(row, parent);
        }
        widget->setObjectName(QString::fromStdString(row.name));
        made[row.name] = widget;
        if (row.slot.index() != 0) {
            owned.push_back(Wrap(row, widget));
            Forms::Bind(controls, row.slot, owned.back().get());
        }
        if (row.tab > 0) {
            tabs.emplace_back(row.tab, widget);
        }
    }
    for (const Forms::TRow<Controls>& row : form.rows) {
        if (!row.buddy.empty()) {
            static_cast<QLabel*>(made.at(row.name))->setBuddy(made.at(row.buddy));
        }
    }
    std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabs.size(); ++i) {
        QWidget::setTabOrder(tabs[i - 1].second, tabs[i].second);
    }
}

// The widget of a built window by its name.
template <typename Widget>
void Take(const QWidget* window, Widget*& widget, const char* name) {
    widget = window->findChild<Widget*>(QString::fromLatin1(name));
}

}  // namespace QtUi
