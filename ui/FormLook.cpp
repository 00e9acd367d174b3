#include "ui/FormLook.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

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
