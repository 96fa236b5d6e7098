#pragma once

#include "server/jsonrpcerror.h"

#include <QJsonValue>

#include <functional>

class JsonRpcMessage;

// What answers the requests that RpcServer takes in. A request is answered
// once, now or later, through `done`: with a result, or with an error when
// `error` is not null.
class RpcHandler
{
public:
    using Done = std::function<void(const QJsonValue &result, const JsonRpcError &error)>;

    virtual ~RpcHandler() = default;

    // `client` is the server's number for the connection; it stays valid
    // after the client has gone, so that what it sent is still carried out.
    virtual void handle(int client, const JsonRpcMessage &request, Done done) = 0;
    virtual void clientGone(int client) { Q_UNUSED(client) }
};
