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

    // How a request is fitted among the earlier ones of its client. Answers go
    // out in the order the requests came either way.
    enum class Order {
        // Started when its turn comes, though earlier ones are not answered yet.
        Pipelined,
        // Started once every earlier request is answered; later ones wait for
        // its answer in turn.
        Alone,
    };

    virtual ~RpcHandler() = default;

    // A handler that does not say is served one request at a time.
    virtual Order order(const JsonRpcMessage &request) const
    {
        Q_UNUSED(request)
        return Order::Alone;
    }

    // `client` is the server's number for the connection; it stays valid
    // after the client has gone, so that what it sent is still carried out.
    virtual void handle(int client, const JsonRpcMessage &request, Done done) = 0;
    virtual void clientGone(int client) { Q_UNUSED(client) }
};
