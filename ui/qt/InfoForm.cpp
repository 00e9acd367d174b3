#include "ui/qt/InfoForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <initializer_list>

#include "ui/qt/FormLook.h"
#include "ui/qt/MainText.h"
#include "ui/forms/Guard.h"

// The pictures live in this static library's resources; the linker keeps them only when
// something refers to them. Q_INIT_RESOURCE must be called from the global namespace.
static void InitPictures() { Q_INIT_RESOURCE(resources); }

namespace QtUi {

namespace {

// The least room between a text and the panel's border.
constexpr int kPanelMargin = 4;

// Centres the widgets as one line, side by side with a blank between them, keeping
// their tops.
void CentreLine(std::initializer_list<QWidget*> line, int width) {
    const int gap = (*line.begin())->fontMetrics().horizontalAdvance(' ');
    int lineWidth = -gap;
    for (const QWidget* widget : line) {
        lineWidth += widget->width() + gap;
    }
    int left = (width - lineWidth) / 2;
    for (QWidget* widget : line) {
        widget->move(left, widget->y());
        left += widget->width() + gap;
    }
}

}  // namespace

TURLLabel::TURLLabel(const QString& caption, const QString& target, QWidget* parent)
    : QLabel(caption, parent), target_(target) {
    setCursor(Qt::PointingHandCursor);
    setHot(false);
}

void TURLLabel::setHot(bool hot) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, hot ? QColor(Qt::blue) : QColor(Qt::black));
    setPalette(colours);
    QFont underlined = font();
    underlined.setUnderline(hot);
    setFont(underlined);
}

void TURLLabel::enterEvent(QEnterEvent* event) {
    setHot(true);
    QLabel::enterEvent(event);
}

void TURLLabel::leaveEvent(QEvent* event) {
    setHot(false);
    QLabel::leaveEvent(event);
}

void TURLLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit Pressed(target_);
}

TForm4::TForm4(Forms::IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialogs_(dialogs),
      logic_(dialogs, system_) {
    InitPictures();
    SetUpWindow(this, Forms::Form4Description(), false);
    createControls();
    for (TURLLabel* link : {URLLabel1, URLLabel2, URLLabel3}) {
        connect(link, &TURLLabel::Pressed, this, &TForm4::openLink);
    }
    connect(FlatButton1, &QPushButton::clicked, this,
            [this] { Forms::RunGuarded(dialogs_, [this] { FlatButton1Click(); }); });
    logic_.Close = [this] {
        closingByOk_ = true;
        accept();
        closingByOk_ = false;
    };
}

void TForm4::createControls() {
    Forms::TForm4Controls none;
    std::vector<std::unique_ptr<Forms::TControl>> unused;
    int links = 0;
    Build(this, Forms::Form4Description(), none, unused,
          [&links](const Forms::TPlace& row, QWidget* parent) -> QWidget* {
              if (row.kind != Forms::TKind::Link) {
                  return nullptr;
              }
              auto* link = new TURLLabel(QString::fromStdString(row.caption),
                                         QString::fromStdString(Forms::TForm4::LinkTarget(links++)), parent);
              link->move(row.rect.x, row.rect.y);
              link->adjustSize();
              return link;
          });
    Take(this, Image1, "Image1");
    Take(this, FlatPanel1, "FlatPanel1");
    Take(this, Label1, "Label1");
    Take(this, Label2, "Label2");
    Take(this, Label6, "Label6");
    Take(this, Label3, "Label3");
    Take(this, Label4, "Label4");
    Take(this, Label5, "Label5");
    Take(this, URLLabel1, "URLLabel1");
    Take(this, URLLabel2, "URLLabel2");
    Take(this, URLLabel3, "URLLabel3");
    Take(this, Image2, "Image2");
    Take(this, FlatButton1, "FlatButton1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->adjustSize();
    centreLines();
}

// Every line is centred in the panel by the width of its text in this font; "readme.htm"
// follows its lead-in on the same line where the two fit, else it takes the free line below.
void TForm4::centreLines() {
    const int width = FlatPanel1->width();
    const std::initializer_list<QWidget*> lines = {Label1, Label2, Label6, Label3,
                                                   Label4, URLLabel2, URLLabel3};
    for (QWidget* label : lines) {
        CentreLine({label}, width);
    }
    CentreLine({Label5, URLLabel1}, width);
    if (Label5->x() < kPanelMargin) {
        URLLabel1->move(0, Label5->y() + 16);
        CentreLine({Label5}, width);
        CentreLine({URLLabel1}, width);
    }
}

QString TForm4::ReadmePath(const QString& programDir) {
    return PathText(Forms::TForm4::ReadmePath(PathBytes(programDir)));
}

void TForm4::openLink(const QString& target) {
    Forms::RunGuarded(dialogs_, [this, &target] { logic_.URLLabelPress(target.toStdString()); });
}

void TForm4::closeEvent(QCloseEvent* event) {
    // The window system's close requests (a window manager's close box or key) are
    // refused: "&OK" is the user's way out. The program's own closes, such as the
    // application quitting, still go through.
    if (event->spontaneous() && !closingByOk_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    if (SwallowEscape(event)) {
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::showEvent(QShowEvent* event) {
    CentreOnDesktop(this);
    QDialog::showEvent(event);
}

}  // namespace QtUi
