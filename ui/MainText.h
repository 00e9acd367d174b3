// Conversions between the window's texts and the core's bytes.
#pragma once

#include <QFile>
#include <QDir>
#include <QString>
#include <string>

// Tag texts are ISO-8859-1: every byte is one character.
inline QString TagText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A character outside ISO-8859-1 is stored as "?" (one byte per character typed).
inline std::string TagBytes(const QString& text) {
    std::string bytes;
    for (const char32_t c : text.toUcs4()) {
        bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return bytes;
}

// Paths are the file system's bytes.
inline QString PathText(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

inline std::string PathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The part after the last "/".
inline std::string FilePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Everything up to and including the last "/"; empty for a bare name.
inline std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

// The user's home folder with a final "/".
inline std::string HomeFolder() { return WithSlash(PathBytes(QDir::homePath())); }
