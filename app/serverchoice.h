#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class DeviceLink;
class ParamHub;
class ParamTree;
class QObject;
class QSettings;
class RemoteLink;

// Which ror-adadd the window goes through, as "Connect to a server..."
// remembers it: the address, and the files of its token and of a pinned
// certificate (both optional). No address: the default one is tried, and the
// device on this machine used when no server answers there.
struct ServerChoice
{
    QString url;
    QString tokenFile;
    QString certificateFile;

    static ServerChoice load(const QSettings &settings);
    void save(QSettings &settings) const;
    // What to try: the remembered address, else the default one.
    QUrl effectiveUrl() const;
    // An address the link can use (ws:// or wss:// with a host); else
    // `error` says what is wrong.
    static bool isUsableUrl(const QString &text, QString *error);
    // How long the start waits for an answer: briefly at the default
    // address, where mostly none listens, longer at a chosen one.
    int startTimeoutMs() const { return url.isEmpty() ? 700 : 5000; }
};

// Makes the link of a window through the chosen server, opened already:
// empty, with `why` set, when no server answered (see openChosenServer).
using RemoteLinkMaker =
    std::function<DeviceLink *(ParamTree *tree, ParamHub *hub, QObject *parent)>;
RemoteLinkMaker remoteLinkMaker(const ServerChoice &choice, int *outputs, QString *why);

// Opens the link to the chosen server and asks for its processor: the link,
// and the output count in `outputs`, or null with `why` saying what failed,
// never quoting the token.
std::unique_ptr<RemoteLink> openChosenServer(const ServerChoice &choice, int *outputs,
                                             QString *why);
