// The text rules of text/Text.h for the Qt windows' QStrings, and how a field shows a text.
#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/Text.h"

// A path as the window shows it (Text::PathText: a name that is not UTF-8 reads as
// ISO-8859-1). Such a text cannot be turned back into the bytes: keep them beside it.
inline QString PathText(const std::string& bytes) {
    const std::string text = Text::PathText(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string PathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// A text as a label or a list shows it (Text::ShownText: control characters marked).
inline QString ShownText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string shown = Text::ShownText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// A text the program puts into a field shows from its first character, the cursor at the
// start (Qt would leave it at the end and show the end of a long text).
inline void ShowFieldText(QLineEdit* field, const QString& text) {
    field->setText(text);
    field->setCursorPosition(0);
}

inline void ShowFieldText(QComboBox* box, const QString& text) {
    box->setEditText(text);
    if (QLineEdit* edit = box->lineEdit()) {
        edit->setCursorPosition(0);
    }
}
