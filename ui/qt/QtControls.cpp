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
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

#include "services/DirTools.h"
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

// Drops a wheel turn over a combo box that does not hold the focus, before the box takes it
// as a step to another entry.
class TWheelWatch : public QObject {
public:
    explicit TWheelWatch(QComboBox* box) : box_(box) { box->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && !box_->hasFocus()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox* box_;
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
template <typename Base, typename Widget>
void TWidgetOf<Base, Widget>::ShowHint(const std::string& text) {
    widget_->setToolTip(Q(text));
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

void TEdit::SetText(const std::string& text) {
    // The field's rules for what the user types (its width, one line) leave the program's
    // text as it is.
    const QValidator* rules = widget_->validator();
    widget_->setValidator(nullptr);
    ShowFieldText(widget_, Q(text));
    widget_->setValidator(rules);
}

TYear::TYear(QtUi::TYearEdit* edit) : TWidgetOf(edit) {
    QObject::connect(edit, &QLineEdit::textChanged, &context_, [this] { Fire(OnChange); });
}

std::string TYear::Text() const { return S(widget_->YearText()); }

template <typename Show>
void TYear::ShowQuietly(Show show) {
    const QString before = widget_->YearText();
    {
        const QSignalBlocker quiet(widget_);
        show();
    }
    if (widget_->YearText() != before) {
        Fire(OnChange);
    }
}

void TYear::SetText(const std::string& text) {
    ShowQuietly([&] { widget_->ShowYear(Q(text)); });
}

void TYear::ClearYear() {
    ShowQuietly([&] { widget_->ClearYear(); });
}

void TYear::CheckYear() { widget_->CheckYear(); }

TComboBox::TComboBox(QComboBox* box) : TWidgetOf(box), told_(box->currentText()) {
    // Tab and a click give the box the focus, the wheel does not (Qt::WheelFocus would).
    box->setFocusPolicy(Qt::StrongFocus);
    wheelWatch_ = new TWheelWatch(box);
    QObject::connect(box, &QComboBox::editTextChanged, &context_, [this] { Changed(); });
}

TComboBox::~TComboBox() { delete wheelWatch_; }

void TComboBox::Changed() {
    // An entry chosen by key, wheel or list may signal its text more than once.
    const QString now = widget_->currentText();
    if (now != told_) {
        told_ = now;
        Fire(OnChange);
    }
}

std::string TComboBox::Text() const { return S(widget_->currentText()); }

void TComboBox::SetText(const std::string& text) {
    // The entry of that text (or none) becomes the current one, so that Down, Up and the wheel
    // step from the shown value to its neighbour.
    const QString shown = Q(text);
    int match = -1;
    for (int i = 0; i < widget_->count() && match < 0; ++i) {
        if (widget_->itemText(i) == shown) {
            match = i;
        }
    }
    {
        const QSignalBlocker quiet(widget_);
        widget_->setCurrentIndex(match);
        ShowFieldText(widget_, shown);
    }
    Changed();
}

void TComboBox::ClearItems() {
    const QSignalBlocker quiet(widget_);
    widget_->clear();
    told_ = widget_->currentText();
}

void TComboBox::AddItem(const std::string& text, const std::string& value) {
    const QSignalBlocker quiet(widget_);
    widget_->addItem(Q(text), Bytes(value));  // the first entry added shows: the form sets the text
    told_ = widget_->currentText();
}
int TComboBox::ItemCount() const { return widget_->count(); }
std::string TComboBox::ItemText(int index) const { return S(widget_->itemText(index)); }
std::string TComboBox::ItemValue(int index) const {
    return widget_->itemData(index).toByteArray().toStdString();
}

void TComboBox::SetItemIndex(int index) {
    const QSignalBlocker quiet(widget_);
    widget_->setCurrentIndex(index);
    told_ = widget_->currentText();
}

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
void TCheckBox::SetChecked(bool checked) {
    const QSignalBlocker quiet(widget_);
    widget_->setChecked(checked);
}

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

void TCheckList::Clear() {
    const QSignalBlocker quiet(widget_);
    widget_->clear();
}

void TCheckList::AddItem(const std::string& text, const std::string& value) {
    const QSignalBlocker quiet(widget_);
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
    const QSignalBlocker quiet(widget_);
    widget_->setCurrentRow(index);
    if (index < 0) {
        widget_->clearSelection();
    }
}

bool TCheckList::Checked(int index) const { return widget_->item(index)->checkState() == Qt::Checked; }

void TCheckList::SetChecked(int index, bool checked) {
    const QSignalBlocker quiet(widget_);
    widget_->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TStatusBar::TStatusBar(QWidget* bar, QLabel* panel0, QLabel* panel1, QLabel* panel2)
    : TWidgetOf(bar), panels_{panel0, panel1, panel2} {}

QLabel* TStatusBar::Panel(int panel) const { return panels_[std::clamp(panel, 0, kPanels - 1)]; }

std::string TStatusBar::PanelText(int panel) const { return S(Panel(panel)->text()); }

void TStatusBar::SetPanelText(int panel, const std::string& text) { Panel(panel)->setText(Q(text)); }

// ---------------------------------------------------------------------------

std::string TSystem::ProgramPath() const { return PathBytes(QCoreApplication::applicationFilePath()); }
std::string TSystem::ProgramFolder() const { return PathBytes(QCoreApplication::applicationDirPath()); }
std::string TSystem::WorkingFolder() const { return Forms::WithSeparator(PathBytes(QDir::currentPath())); }
// The user's home folder, with a final separator.
std::string TSystem::DefaultFolder() const { return DirTools::DefaultFolder(); }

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
