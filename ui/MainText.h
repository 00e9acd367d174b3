// Conversions between the window's texts and the core's bytes.
#pragma once

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QString>
#include <QStringDecoder>
#include <string>

#include "platform/Home.h"

// Tag texts are ISO-8859-1: every byte is one character.
inline QString TagText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Paths are the file system's bytes, shown as UTF-8; a path that is not UTF-8 is read as
// ISO-8859-1 as a whole, so that each of its bytes is one character (tagvane-cli does the
// same). Such a text cannot be turned back into the bytes: keep them beside it.
inline QString PathText(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return utf8.hasError() ? TagText(bytes) : text;
}

inline std::string PathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// A text as a label or a list shows it: each control character (a newline or a tab in a
// file name, say) becomes the mark U+FFFD, so the text stays on its one line.
inline QString ShownText(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) {
            c = QChar::ReplacementCharacter;
        }
    }
    return text;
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

inline std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

// The user's home folder with a final "/".
inline std::string HomeFolder() { return WithSlash(Platform::HomeFolder()); }
