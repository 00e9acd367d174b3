// The file list: a list with a check box per entry.
#pragma once

#include <QListWidget>
#include <functional>

namespace QtUi {

class TCheckListBox : public QListWidget {
public:
    explicit TCheckListBox(QWidget* parent);

    // Where the check box of an entry is drawn, in the viewport's coordinates.
    QRect CheckBoxRect(int row) const;

    // A press on the check box of an entry that is not the selected one: the callback moves
    // the selection and toggles the box itself (the view would only toggle it). Without a
    // callback the press goes to the view.
    std::function<void(int row)> OnCheckBoxOfOtherEntry;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool swallowRelease_ = false;  // the release that ends a press handled by the callback
};

}  // namespace QtUi
