#include "ui/qt/QtControls.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <numeric>

#include "platform/FolderSearch.h"
#include "ui/qt/CheckListBox.h"
#include "ui/qt/MainText.h"
#include "ui/qt/YearEdit.h"
#include "ui/forms/Texts.h"

namespace QtControls {

namespace {

constexpr int kBytesRole = Qt::UserRole;  // an entry's own bytes (a path's)

QByteArray Bytes(const std::string& value) { return QByteArray(value.data(), qsizetype(value.size())); }

void Fire(const Forms::TNotify& event) {
    if (event) {
        event();
    }
}

// Reports a field's losing the focus to another control of its window: the focus moving to
// another window (a message box, the folder browser, the dialog being hidden) or to a popup
// menu is no leaving of the field.
class TFocusWatch : public QObject {
public:
    TFocusWatch(QLineEdit* edit, const Forms::TNotify& onExit) : onExit_(onExit) {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                Fire(onExit_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const Forms::TNotify& onExit_;
};

}  // namespace

template <typename Base, typename Widget>
bool TWidgetOf<Base, Widget>::Enabled() const {
    return widget_->isEnabled();
}
template <typename Base, typename Widget>
void TWidgetOf<Base, Widget>::SetEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}
template <typename Base, typename Widget>
void TWidgetOf<Base, Widget>::SetFocus() {
    widget_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------

TLabel::TLabel(QLabel* label, bool grows) : TWidgetOf(label), grows_(grows), width_(label->width()) {}

std::string TLabel::Caption() const { return S(widget_->text()); }

void TLabel::SetCaption(const std::string& text) {
    widget_->setText(Q(text));
    if (grows_) {
        widget_->resize(std::max(width_, widget_->sizeHint().width()), widget_->height());
    }
}

TButton::TButton(QPushButton* button) : TWidgetOf(button) {
    QObject::connect(button, &QPushButton::clicked, &context_, [this] { Fire(OnClick); });
}

TEdit::TEdit(QLineEdit* edit) : TWidgetOf(edit) {
    QObject::connect(edit, &QLineEdit::textChanged, &context_, [this] { Fire(OnChange); });
    focusWatch_ = new TFocusWatch(edit, OnExit);
}

TEdit::~TEdit() { delete focusWatch_; }  // a deleted filter is taken off the field

std::string TEdit::Text() const { return S(widget_->text()); }

void TEdit::SetText(const std::string& text) { ShowFieldText(widget_, Q(text)); }

TYear::TYear(QtUi::TYearEdit* edit) : TWidgetOf(edit) {
    QObject::connect(edit, &QLineEdit::textChanged, &context_, [this] { Fire(OnChange); });
}

std::string TYear::Text() const { return S(widget_->YearText()); }

void TYear::SetText(const std::string& text) { widget_->ShowYear(Q(text)); }
void TYear::ClearYear() { widget_->ClearYear(); }

void TYear::CheckYear() { widget_->CheckYear(); }

TComboBox::TComboBox(QComboBox* box) : TWidgetOf(box) {
    QObject::connect(box, &QComboBox::editTextChanged, &context_, [this] { Fire(OnChange); });
}

std::string TComboBox::Text() const { return S(widget_->currentText()); }
void TComboBox::SetText(const std::string& text) { ShowFieldText(widget_, Q(text)); }
void TComboBox::ClearItems() { widget_->clear(); }
void TComboBox::AddItem(const std::string& text, const std::string& value) {
    widget_->addItem(Q(text), Bytes(value));
}
int TComboBox::ItemCount() const { return widget_->count(); }
std::string TComboBox::ItemText(int index) const { return S(widget_->itemText(index)); }
std::string TComboBox::ItemValue(int index) const {
    return widget_->itemData(index).toByteArray().toStdString();
}
void TComboBox::SetItemIndex(int index) { widget_->setCurrentIndex(index); }

TDropDownList::TDropDownList(QComboBox* box) : TWidgetOf(box) {
    // Only the user's choice: setCurrentIndex from the program emits no activated.
    QObject::connect(box, &QComboBox::activated, &context_, [this] { Fire(OnChange); });
}
void TDropDownList::AddItem(const std::string& text) { widget_->addItem(Q(text)); }
int TDropDownList::ItemCount() const { return widget_->count(); }
std::string TDropDownList::ItemText(int index) const { return S(widget_->itemText(index)); }
int TDropDownList::ItemIndex() const { return widget_->currentIndex(); }
void TDropDownList::SetItemIndex(int index) { widget_->setCurrentIndex(index); }

TCheckBox::TCheckBox(QCheckBox* box) : TWidgetOf(box) {
    // Only the user's clicks: setChecked from the program emits no click.
    QObject::connect(box, &QCheckBox::clicked, &context_, [this] { Fire(OnClick); });
}
bool TCheckBox::Checked() const { return widget_->isChecked(); }
void TCheckBox::SetChecked(bool checked) { widget_->setChecked(checked); }

TCheckList::TCheckList(QtUi::TCheckListBox* list) : TWidgetOf(list) {
    QObject::connect(list, &QListWidget::currentRowChanged, &context_, [this] { Fire(OnClick); });
    QObject::connect(list, &QListWidget::itemChanged, &context_, [this] { Fire(OnClickCheck); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &context_, [this] { Fire(OnDblClick); });
    list->OnCheckBoxOfOtherEntry = [this](int row) {  // the form outlives the list's events
        if (OnClickCheckOther) {
            OnClickCheckOther(row);
        }
    };
}

void TCheckList::Clear() { widget_->clear(); }

void TCheckList::AddItem(const std::string& text, const std::string& value) {
    auto* item = new QListWidgetItem(Q(text));
    item->setData(kBytesRole, Bytes(value));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    widget_->addItem(item);
}

int TCheckList::Count() const { return widget_->count(); }
std::string TCheckList::ItemText(int index) const { return S(widget_->item(index)->text()); }
std::string TCheckList::ItemValue(int index) const {
    return widget_->item(index)->data(kBytesRole).toByteArray().toStdString();
}
int TCheckList::ItemIndex() const { return widget_->currentRow(); }

void TCheckList::SetItemIndex(int index) {
    widget_->setCurrentRow(index);
    if (index < 0) {
        widget_->clearSelection();
    }
}

bool TCheckList::Checked(int index) const { return widget_->item(index)->checkState() == Qt::Checked; }

void TCheckList::SetChecked(int index, bool checked) {
    widget_->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TStatusBar::TStatusBar(QWidget* bar, QLabel* panel0, QLabel* panel1)
    : TWidgetOf(bar), panels_{panel0, panel1} {}

std::string TStatusBar::PanelText(int panel) const { return S(panels_[panel == 0 ? 0 : 1]->text()); }

void TStatusBar::SetPanelText(int panel, const std::string& text) {
    panels_[panel == 0 ? 0 : 1]->setText(Q(text));
}

// ---------------------------------------------------------------------------

std::string TSystem::ProgramPath() const { return PathBytes(QCoreApplication::applicationFilePath()); }
std::string TSystem::ProgramFolder() const { return PathBytes(QCoreApplication::applicationDirPath()); }
std::string TSystem::WorkingFolder() const { return Forms::WithSeparator(PathBytes(QDir::currentPath())); }
// The user's home folder, with a final separator.
std::string TSystem::DefaultFolder() const { return Forms::WithSeparator(Platform::HomeFolder()); }

std::vector<std::size_t> TSystem::NameOrder(const std::vector<std::string>& texts) const {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const auto& text : texts) {
        // Folding first also ignores case where the locale's collation would not (the C locale).
        keys.push_back(collator.sortKey(Q(text).toCaseFolded()));
    }
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
    return order;
}

}  // namespace QtControls
