#pragma once

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

// The environment of a process started in a session under LANG (with LANGUAGE when given), whatever the session
// running the tests has set.
inline QProcessEnvironment SessionEnvironment(const QString& lang, const QString& language = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), lang);
    if (!language.isEmpty()) environment.insert(QStringLiteral("LANGUAGE"), language);
    return environment;
}

inline bool HasCyrillic(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}
