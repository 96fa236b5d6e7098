#pragma once

#include <QTemporaryDir>

// Points every QSettings of the process at a private temporary directory, so
// no test reads or writes the user's real configuration. Keep one instance
// alive for the whole test (a member of the test class is the usual place).
class TestSettings
{
public:
    TestSettings();
    ~TestSettings();

    // Removes every key of the tool's settings store.
    void clear();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
