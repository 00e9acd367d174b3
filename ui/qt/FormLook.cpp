#include "ui/qt/FormLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QValidator>
#include <algorithm>

#include "ui/qt/CheckListBox.h"
#include "ui/qt/QtControls.h"
#include "ui/qt/YearEdit.h"

namespace QtUi {

namespace {

using K = Forms::TKind;

// The least room between a check box and the right edge of its group box.
constexpr int kGroupMargin = 8;

// The flat-look button: a thin border that lightens under the pointer.
constexpr const char* kFlatButtonStyle =
    "QPushButton { border: 1px solid palette(mid); background: palette(window); }"
    "QPushButton:hover { background: palette(light); }"
    "QPushButton:pressed { background: palette(midlight); }"
    "QPushButton:focus { border: 1px solid palette(highlight); }";

// Bounds what the user types or pastes, as a one-line field of limit characters: a line break
// (CR LF, CR or LF) or a tab becomes one space, and of a text too long only the first
// characters that fit go in. A longer text set by the program stays whole (QLineEdit's own
// maxLength would cut it) and may be shortened by deleting.
class TLengthLimit : public QValidator {
public:
    TLengthLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit) {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
    }
    State validate(QString& input, int& pos) const override {
        OneLine(input, pos);
        const int room = std::max(limit_, int(last_.size()));
        const int excess = int(input.size()) - room;
        if (excess > 0) {
            // What was just put in ends at the cursor: its end goes.
            const int from = pos - excess;
            if (from < 0) {
                return Invalid;
            }
            input.remove(from, excess);
            pos = from;
            if (input == last_) {
                return Invalid;  // nothing fitted: the field stays as it was
            }
        }
        return Acceptable;
    }

private:
    static void OneLine(QString& input, int& pos) {
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            if (c == QLatin1Char('\r') && i + 1 < input.size() && input[i + 1] == QLatin1Char('\n')) {
                input.remove(i + 1, 1);
                if (pos > i + 1) {
                    --pos;
                }
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
                input[i] = QLatin1Char(' ');
            }
        }
    }

    int limit_;
    QString last_;
};

// A flat-look panel: a one-pixel border on the dialog's own background.
class TFlatPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QRect Place(const Forms::TPlace& row) { return {row.rect.x, row.rect.y, row.rect.w, row.rect.h}; }

QLabel* MakeLabel(const Forms::TPlace& row, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(row.caption), parent);
    label->setGeometry(Place(row));
    return label;
}

}  // namespace

QFont FormFont(bool condensed) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    if (condensed) {
        font.setStyleHint(QFont::SansSerif);
        // A condensed cut of the desktop's font keeps captions such as "Comment:" clear of
        // their fields.
        font.setFamily(QFontInfo(font).family());  // the face behind an alias such as "Sans Serif"
        font.setStretch(QFont::Condensed);
    }
    return font;
}

void CentreOnDesktop(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

bool SwallowEscape(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return true;
    }
    return false;
}

QWidget* MakeWidget(const Forms::TPlace& row, QWidget* parent) {
    const QString caption = QString::fromStdString(row.caption);
    switch (row.kind) {
        case K::Group: {
            auto* group = new QGroupBox(caption, parent);
            group->setGeometry(Place(row));
            return group;
        }
        case K::Label:
        case K::Text: {
            // As wide as its caption, from its place.
            auto* label = new QLabel(caption, parent);
            label->move(row.rect.x, row.rect.y);
            label->adjustSize();
            return label;
        }
        case K::Caption: {
            QLabel* label = MakeLabel(row, parent);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return label;
        }
        case K::Value:
        case K::FixedValue: {
            QLabel* label = MakeLabel(row, parent);
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case K::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setGeometry(Place(row));
            if (row.limit > 0) {
                edit->setValidator(new TLengthLimit(row.limit, edit));
            }
            return edit;
        }
        case K::Combo: {
            auto* combo = new QComboBox(parent);
            combo->setGeometry(Place(row));
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);  // typed text is not added to the entries
            combo->setCompleter(nullptr);                 // nor completed from them
            combo->setMaxVisibleItems(8);
            return combo;
        }
        case K::DropDown: {
            auto* list = new QComboBox(parent);
            list->setGeometry(Place(row));
            list->setMaxVisibleItems(8);
            return list;
        }
        case K::Button:
        case K::FlatButton: {
            auto* button = new QPushButton(caption, parent);
            button->setGeometry(Place(row));
            button->setDefault(row.isDefault);
            if (row.kind == K::FlatButton) {
                button->setFlat(true);
                button->setStyleSheet(kFlatButtonStyle);
            }
            return button;
        }
        case K::CheckBox: {
            auto* box = new QCheckBox(caption, parent);
            box->setGeometry(Place(row));
            // The desktop's font may be wider than the one the sizes were made for: the box
            // grows to show its whole caption, as far as the group box has room.
            const int room = parent->width() - row.rect.x - kGroupMargin;
            box->resize(std::clamp(box->sizeHint().width(), row.rect.w, room), row.rect.h);
            return box;
        }
        case K::CheckList: {
            auto* list = new TCheckListBox(parent);
            list->setGeometry(Place(row));
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setUniformItemSizes(true);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            return list;
        }
        case K::StatusBar: {
            auto* bar = new QStatusBar(parent);
            bar->setGeometry(Place(row));
            bar->setSizeGripEnabled(false);
            auto* panel0 = new QLabel(bar);
            panel0->setObjectName("StatusPanel0");
            panel0->setFixedWidth(Forms::kStatusPanel0Width);
            auto* panel1 = new QLabel(bar);
            panel1->setObjectName("StatusPanel1");
            auto* panel2 = new QLabel(bar);
            panel2->setObjectName("StatusPanel2");
            panel2->setFixedWidth(Forms::kStatusPanel2Width);
            for (QLabel* panel : {panel0, panel1, panel2}) {
                panel->setTextFormat(Qt::PlainText);
            }
            bar->addWidget(panel0);
            bar->addWidget(panel1, 1);
            bar->addWidget(panel2);
            return bar;
        }
        case K::Picture: {
            auto* picture = new QLabel(parent);
            const QPixmap pixmap(":/images/" + caption + ".jpg");
            picture->setPixmap(pixmap);
            picture->setGeometry(row.rect.x, row.rect.y, pixmap.width(), pixmap.height());
            return picture;
        }
        case K::Panel: {
            auto* panel = new TFlatPanel(parent);
            panel->setGeometry(Place(row));
            return panel;
        }
        case K::Year:
        case K::Link:
            break;  // made by their windows
    }
    throw std::logic_error("no widget for " + row.name);
}

std::unique_ptr<Forms::TControl> Wrap(const Forms::TPlace& row, QWidget* widget) {
    switch (row.kind) {
        case K::Value:
        case K::FixedValue:
            // The values widen with their text; a fixed one keeps its width and cuts.
            return std::make_unique<QtControls::TLabel>(static_cast<QLabel*>(widget), row.kind == K::Value);
        case K::Edit:
            return std::make_unique<QtControls::TEdit>(static_cast<QLineEdit*>(widget));
        case K::Year:
            return std::make_unique<QtControls::TYear>(static_cast<TYearEdit*>(widget));
        case K::Combo:
            return std::make_unique<QtControls::TComboBox>(static_cast<QComboBox*>(widget));
        case K::DropDown:
            return std::make_unique<QtControls::TDropDownList>(static_cast<QComboBox*>(widget));
        case K::Button:
        case K::FlatButton:
            return std::make_unique<QtControls::TButton>(static_cast<QPushButton*>(widget));
        case K::CheckBox:
            return std::make_unique<QtControls::TCheckBox>(static_cast<QCheckBox*>(widget));
        case K::CheckList:
            return std::make_unique<QtControls::TCheckList>(static_cast<TCheckListBox*>(widget));
        case K::StatusBar:
            return std::make_unique<QtControls::TStatusBar>(widget, widget->findChild<QLabel*>("StatusPanel0"),
                                                            widget->findChild<QLabel*>("StatusPanel1"),
                                                            widget->findChild<QLabel*>("StatusPanel2"));
        default:
            throw std::logic_error("no control for " + row.name);
    }
}

}  // namespace QtUi
