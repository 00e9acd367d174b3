/*
 * Builds the About window with Qt and leaves its decisions to the toolkit-free Forms::TForm4 in
 * logic_. The constructor creates the controls first and connects them afterwards. A press on a
 * link travels from TURLLabel's signal through openLink to logic_, and closing comes back from
 * logic_ through its Close callback. Link presses and the button run under RunGuarded with
 * dialogs_. Close requests and key presses are filtered before QDialog sees them.
 */
#include "ui/frmInfo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <initializer_list>

#include "ui/Dialogs.h"
#include "ui/FormLook.h"
#include "ui/MainText.h"
#include "ui/forms/Guard.h"
#include "Version.h"

// The pictures live in this static library's resources; the linker keeps them only when
// something refers to them. Q_INIT_RESOURCE must be called from the global namespace.
static void InitPictures() { Q_INIT_RESOURCE(resources); }

namespace {

constexpr int kClientWidth = 267;
// The fixed positions in createControls fit this size: panel and button both end at x = 258, and
// the button ends at y = 335, 8 pixels above the lower edge.
constexpr int kClientHeight = 343;
// The least room between a text and the panel's border.
constexpr int kPanelMargin = 4;

using Forms::kMailAddress;
using Forms::kReadme;
using Forms::kWebAddress;

// A flat-look panel: a one-pixel border on the dialog's own background.
class TFlatPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        // drawRect with a one-pixel pen covers one pixel more than the given width and height, so
        // without the -1 the right and bottom lines would fall outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The flat-look button: a thin border that lightens under the pointer.
constexpr const char* kFlatButtonStyle =
    "QPushButton { border: 1px solid palette(mid); background: palette(window); }"
    "QPushButton:hover { background: palette(light); }"
    "QPushButton:pressed { background: palette(midlight); }"
    "QPushButton:focus { border: 1px solid palette(highlight); }";

QLabel* MakePicture(QWidget* parent, const char* name, const QString& resource, int left,
                    int top) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    const QPixmap pixmap(resource);
    picture->setPixmap(pixmap);
    // The label takes the picture's own size; a resource that does not load gives a null pixmap
    // and a label of size 0 by 0.
    picture->setGeometry(left, top, pixmap.width(), pixmap.height());
    return picture;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Gives the label the width that CentreLine measures. The left position of 0 is provisional
    // until then.
    label->adjustSize();
    label->move(0, top);
    return label;
}

TURLLabel* MakeLink(QWidget* parent, const char* name, const QString& caption,
                    const QString& target, int top) {
    auto* link = new TURLLabel(caption, target, parent);
    link->setObjectName(name);
    link->adjustSize();
    link->move(0, top);
    return link;
}

// Centres the widgets as one line, side by side with a blank between them, keeping
// their tops.
void CentreLine(std::initializer_list<QWidget*> line, int width) {
    // The blank is measured in the first widget's font, so the list must not be empty.
    const int gap = (*line.begin())->fontMetrics().horizontalAdvance(' ');
    // Starting at -gap cancels the one gap too many that the loop adds. Widths 150 and 60 with a
    // gap of 4 make 214; in a width of 250 the first widget starts at 18 and the second at 172.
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

// Palette and font are changed on copies and set back, because the getters do not allow changes in
// place. The constructor calls this once with false so that the label starts in its resting look.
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
    // Accepting keeps the press from being passed on to the parent widget. The link fires on the
    // press itself, not on release.
    event->accept();
    emit Pressed(target_);
}

TForm4::TForm4(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialogs_(dialogs, this),
      logic_(dialogs_, system_) {
    // Must come before createControls, which loads its pictures from the ":/images" resources.
    InitPictures();
    setObjectName("Form4");
    setWindowTitle("Info");
    setFont(FormFont(false));
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    // The link pointers are set by createControls, so connecting has to wait until after it.
    for (TURLLabel* link : {URLLabel1, URLLabel2, URLLabel3}) {
        connect(link, &TURLLabel::Pressed, this, &TForm4::openLink);
    }
    connect(FlatButton1, &QPushButton::clicked, this,
            [this] { Forms::RunGuarded(dialogs_, [this] { FlatButton1Click(); }); });
    logic_.Close = [this] {
        // True only while accept() runs, so that closeEvent does not refuse a close that "&OK" has
        // started.
        closingByOk_ = true;
        accept();
        closingByOk_ = false;
    };
}

void TForm4::createControls() {
    Image1 = MakePicture(this, "Image1", ":/images/banner.jpg", 8, 8);
    FlatPanel1 = new TFlatPanel(this);
    FlatPanel1->setObjectName("FlatPanel1");
    FlatPanel1->setGeometry(8, 64, 250, 190);
    // Needs the panel in place with its final geometry: the labels become its children and are
    // centred by its width.
    createLabels();
    Image2 = MakePicture(this, "Image2", ":/images/logo.jpg", 8, 260);

    FlatButton1 = new QPushButton("&OK", this);
    FlatButton1->setObjectName("FlatButton1");
    FlatButton1->setGeometry(194, 260, 64, 75);
    FlatButton1->setFlat(true);
    FlatButton1->setStyleSheet(kFlatButtonStyle);
}

void TForm4::createLabels() {
    // Created empty so that its font can be read and made bold before the text goes in.
    Label1 = MakeLabel(FlatPanel1, "Label1", "", 16);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // Version and date are passed with explicit lengths, so they need no terminating zero. Giving
    // both to one arg call also keeps a "%" sequence in the first from being taken as a
    // placeholder for the second.
    Label1->setText(QString("Tagvane %1 (%2)")
                        .arg(QLatin1String(kTagvaneVersion.data(), qsizetype(kTagvaneVersion.size())),
                             QLatin1String(kTagvaneReleaseDate.data(), qsizetype(kTagvaneReleaseDate.size()))));
    // Measured again now that the bold text is in; the size from MakeLabel was that of an empty
    // label.
    Label1->adjustSize();
    Label2 = MakeLabel(FlatPanel1, "Label2", "written by the quillfen team", 32);
    Label6 = MakeLabel(FlatPanel1, "Label6", "based on Tagvane 0.9 by quillfen", 56);
    Label3 = MakeLabel(FlatPanel1, "Label3", "with thanks to Ada Example and", 72);
    Label4 = MakeLabel(FlatPanel1, "Label4", "Ben Sample", 88);
    Label5 = MakeLabel(FlatPanel1, "Label5", "For further information refer to", 110);
    const auto target = [](int link) { return QString::fromStdString(Forms::TForm4::LinkTarget(link)); };
    // Has the same top as Label5, since the two are meant to share a line.
    URLLabel1 = MakeLink(FlatPanel1, "URLLabel1", kReadme, target(0), 110);
    URLLabel2 = MakeLink(FlatPanel1, "URLLabel2", kMailAddress, target(1), 144);
    URLLabel3 = MakeLink(FlatPanel1, "URLLabel3", kWebAddress, target(2), 160);

    // Every line is centred in the panel; "readme.htm" follows its lead-in on the same
    // line where the two fit, else it takes the free line below.
    const int width = FlatPanel1->width();
    const std::initializer_list<QWidget*> lines = {Label1, Label2, Label6, Label3,
                                                   Label4, URLLabel2, URLLabel3};
    for (QWidget* label : lines) {
        CentreLine({label}, width);
    }
    CentreLine({Label5, URLLabel1}, width);
    // The pair starts left of the margin once it is wider than 242 pixels in the 250-pixel panel:
    // at 243, 7 / 2 gives 3, which is below 4. The link then moves to y = 126, between the lines
    // at 110 and 144, and both are centred again on their own.
    if (Label5->x() < kPanelMargin) {
        URLLabel1->move(0, Label5->y() + 16);
        CentreLine({Label5}, width);
        CentreLine({URLLabel1}, width);
    }
}

QString TForm4::ReadmePath(const QString& programDir) {
    // Converts to bytes for the shared lookup and back to text for Qt.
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
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // Has to be asked before the base class, because QDialog answers Escape by rejecting the
    // dialog, which would close it without "&OK".
    if (SwallowEscape(event)) {
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::showEvent(QShowEvent* event) {
    // Runs at every show event, so the dialog returns to the centre each time it is opened.
    CentreOnDesktop(this);
    QDialog::showEvent(event);
}
