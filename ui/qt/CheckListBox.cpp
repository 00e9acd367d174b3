#include "ui/qt/CheckListBox.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace QtUi {

namespace {

// The delegate's own option set-up, which places the check box as the view draws it.
class TOptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;
};

}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TOptionDelegate(this));
}

QRect TCheckListBox::CheckBoxRect(int row) const {
    QListWidgetItem* entry = item(row);
    if (entry == nullptr) {
        return {};
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(entry);
    option.rect = visualRect(index);
    static_cast<TOptionDelegate*>(itemDelegate())->initStyleOption(&option, index);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
    swallowRelease_ = false;
    const QPoint pos = event->position().toPoint();
    QListWidgetItem* entry = itemAt(pos);
    if (OnCheckBoxOfOtherEntry && entry != nullptr && event->button() == Qt::LeftButton &&
        entry != currentItem() && (entry->flags() & Qt::ItemIsUserCheckable) &&
        CheckBoxRect(row(entry)).contains(pos)) {
        // The view leaves the selection alone on a press on a check box; the callback may
        // ask a question, during which the release is lost, so the toggle happens here.
        swallowRelease_ = true;
        event->accept();
        OnCheckBoxOfOtherEntry(row(entry));
        return;
    }
    QListWidget::mousePressEvent(event);
}

void TCheckListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (swallowRelease_) {
        swallowRelease_ = false;
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

}  // namespace QtUi
