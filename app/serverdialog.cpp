#include "app/serverdialog.h"

#include "widgets/filedialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ServerDialog::ServerDialog(const ServerChoice &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverDialog"));
    setWindowTitle(QStringLiteral("Connect to a server"));
    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("The window can work through ror-adadd, on this computer or another. "
                       "Without an address it uses a server on this computer when one runs, "
                       "else the processor attached here."),
        this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *form = new QFormLayout();
    m_url = new QLineEdit(current.url, this);
    m_url->setObjectName(QStringLiteral("serverUrl"));
    m_url->setPlaceholderText(QStringLiteral("ws://127.0.0.1:7365"));
    m_url->setAccessibleName(QStringLiteral("Server address"));
    // Room for a whole address and a path of a few folders.
    m_url->setMinimumWidth(m_url->fontMetrics().averageCharWidth() * 44);
    form->addRow(QStringLiteral("&Address:"), m_url);
    m_tokenFile = addFileRow(form, QStringLiteral("&Token file:"), QStringLiteral("tokenFile"),
                             current.tokenFile, QStringLiteral("All files (*)"));
    m_certificateFile =
        addFileRow(form, QStringLiteral("&Certificate file:"), QStringLiteral("certificateFile"),
                   current.certificateFile, QStringLiteral("PEM certificates (*.pem *.crt)"));
    column->addLayout(form);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("serverError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ServerDialog::reject);
    column->addWidget(buttons);
}

QLineEdit *ServerDialog::addFileRow(QFormLayout *form, const QString &label, const QString &name,
                                    const QString &value, const QString &filter)
{
    auto *row = new QHBoxLayout();
    auto *path = new QLineEdit(value, this);
    path->setObjectName(name);
    path->setPlaceholderText(QStringLiteral("none"));
    path->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    auto *browse = new QPushButton(QStringLiteral("Browse\u2026"), this);
    browse->setAccessibleName(
        QStringLiteral("Browse for the %1").arg(path->accessibleName().toLower()));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this, path, label, filter] {
        const QString chosen = askToOpenFile()(this, QString(label).remove(QLatin1Char('&')),
                                               path->text(), filter, nullptr);
        if (!chosen.isEmpty())
            path->setText(chosen);
    });
    row->addWidget(path, 1);
    row->addWidget(browse);
    // A label of its own, so that its letter takes the keyboard to the field.
    auto *named = new QLabel(label, this);
    named->setBuddy(path);
    form->addRow(named, row);
    return path;
}

ServerChoice ServerDialog::choice() const
{
    ServerChoice chosen;
    chosen.url = m_url->text().trimmed();
    chosen.tokenFile = m_tokenFile->text().trimmed();
    chosen.certificateFile = m_certificateFile->text().trimmed();
    return chosen;
}

void ServerDialog::accept()
{
    QString error;
    const ServerChoice chosen = choice();
    if (!chosen.url.isEmpty() && !ServerChoice::isUsableUrl(chosen.url, &error)) {
        m_error->setText(error);
        m_error->show();
        m_url->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<ServerChoice> ServerDialog::ask(QWidget *parent, const ServerChoice &current)
{
    ServerDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
