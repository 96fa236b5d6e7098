#pragma once

#include "app/serverchoice.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

// "Connect to a server...": the address of a ror-adadd, and the files of its
// token and of a pinned certificate. The token itself is never shown: only
// the file's name is.
class ServerDialog : public QDialog
{
    Q_OBJECT

public:
    ServerDialog(const ServerChoice &current, QWidget *parent = nullptr);

    ServerChoice choice() const;
    // The dialog, modal; the choice when accepted.
    static std::optional<ServerChoice> ask(QWidget *parent, const ServerChoice &current);

    void accept() override;

private:
    QLineEdit *addFileRow(class QFormLayout *form, const QString &label, const QString &name,
                          const QString &value, const QString &filter);

    QLineEdit *m_url = nullptr;
    QLineEdit *m_tokenFile = nullptr;
    QLineEdit *m_certificateFile = nullptr;
    QLabel *m_error = nullptr;
};
