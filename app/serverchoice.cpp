#include "app/serverchoice.h"

#include "client/remotelink.h"
#include "client/serveraccess.h"

#include <QSettings>

namespace {

const QString UrlKey = QStringLiteral("server/url");
const QString TokenKey = QStringLiteral("server/tokenFile");
const QString CertificateKey = QStringLiteral("server/certificateFile");

} // namespace

ServerChoice ServerChoice::load(const QSettings &settings)
{
    ServerChoice choice;
    choice.url = settings.value(UrlKey).toString();
    choice.tokenFile = settings.value(TokenKey).toString();
    choice.certificateFile = settings.value(CertificateKey).toString();
    return choice;
}

void ServerChoice::save(QSettings &settings) const
{
    settings.setValue(UrlKey, url);
    settings.setValue(TokenKey, tokenFile);
    settings.setValue(CertificateKey, certificateFile);
}

QUrl ServerChoice::effectiveUrl() const
{
    return url.isEmpty() ? QUrl(QStringLiteral("ws://127.0.0.1:7365")) : QUrl(url);
}

bool ServerChoice::isUsableUrl(const QString &text, QString *error)
{
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        *error = QStringLiteral("\"%1\" is not an address such as ws://HOST:7365").arg(text);
        return false;
    }
    if (parsed.scheme() != QLatin1String("ws") && parsed.scheme() != QLatin1String("wss")) {
        *error = QStringLiteral("the address starts with ws:// or wss://");
        return false;
    }
    return true;
}

std::unique_ptr<RemoteLink> openChosenServer(const ServerChoice &choice, int *outputs, QString *why)
{
#ifndef ROR_HAVE_REMOTE_LINK
    // A build without QtWebSockets has no way to a server.
    Q_UNUSED(choice)
    *outputs = 0;
    *why = QStringLiteral("this build cannot reach a server");
    return nullptr;
#else
    QByteArray token;
    if (!choice.tokenFile.isEmpty()) {
        token = ServerAccess::readToken(choice.tokenFile, why);
        if (token.isEmpty())
            return nullptr;
    }
    auto link = std::make_unique<RemoteLink>();
    link->setServer(choice.effectiveUrl(), token);
    if (!choice.certificateFile.isEmpty()
        && !link->setPinnedCertificateFile(choice.certificateFile, why))
        return nullptr;
    *outputs = link->open(choice.startTimeoutMs(), why);
    if (*outputs <= 0)
        return nullptr;
    return link;
#endif
}

RemoteLinkMaker remoteLinkMaker(const ServerChoice &choice, int *outputs, QString *why)
{
    std::unique_ptr<RemoteLink> opened = openChosenServer(choice, outputs, why);
    if (!opened)
        return {};
#ifdef ROR_HAVE_REMOTE_LINK
    // The window's parent-child ownership takes the link over once it is made.
    auto held = std::make_shared<std::unique_ptr<RemoteLink>>(std::move(opened));
    return [held](ParamTree *tree, ParamHub *hub, QObject *parent) -> DeviceLink * {
        RemoteLink *link = held->release();
        link->setParent(parent);
        link->attach(tree, hub);
        return link;
    };
#else
    return {};
#endif
}
