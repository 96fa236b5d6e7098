#pragma once

#include <QString>
#include <QStringList>

// The program's own options, --help and --version, answered before any
// window system is needed. Every other argument goes to the application
// object unchanged (Qt's -platform, -style and the like).
class StartupOptions
{
public:
    enum class Action { Run, Help, Version };

    // `arguments` without the program name; the first of the two options
    // given wins.
    static Action actionFor(const QStringList &arguments);
    static QString helpText(const QString &programName);
    static QString versionText(const QString &programName);
};
