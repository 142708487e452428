/*
 * Serves canned HTTP replies to tests from a loopback server on a free port. Each accepted socket
 * collects bytes in a "buffer" property until a whole request (headers plus Content-Length body)
 * is in. It then records the request in `requests` and answers from the routes by exact path.
 * Unknown paths get 404, and a hanging route gets no answer at all.
 */
#include "local_http_server.h"

#include <QTcpSocket>
#include <memory>

LocalHttpServer::LocalHttpServer()
{
    // Port 0 lets the system pick a free port; base() reads it back through serverPort(), so tests
    // never hard-code one.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this]() {
        // The loop drains every pending connection. Parenting each socket to the server ties its
        // lifetime to the server object.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s]() { serve(s); });
        }
    });
}

QString LocalHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

QList<QByteArray> LocalHttpServer::requestedPaths() const
{
    QList<QByteArray> out;
    for (const Request& r : requests)
        out << r.path;
    return out;
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // A request can arrive over several readyRead signals, so the bytes are kept on the socket
    // between calls.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request req;
    // Lines are split on '\n' alone; trimmed() below strips the trailing '\r' of each CRLF line.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Lines without a colon, or with one in front, are skipped. Header names are lower-cased
        // so lookups need not match the client's casing.
        if (colon > 0)
            req.headers[lines.at(i).left(colon).trimmed().toLower()] = lines.at(i).mid(colon + 1).trimmed();
    }
    // A missing Content-Length counts as an empty body.
    const qsizetype length = req.headers.value("content-length", "0").toLongLong();
    if (buffer.size() - end - 4 < length)
        return;
    req.body = buffer.mid(end + 4, length);
    // The buffer is emptied only once the body is complete. The request is recorded before the
    // route is chosen, so even unanswered requests show up in `requests`.
    socket->setProperty("buffer", QByteArray());
    requests << req;

    const Reply reply = routes_.value(req.path, Reply{404, "not found", false});
    // A hanging route leaves the socket open with no reply, so the client has to time out.
    if (reply.hang)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: application/octet-stream\r\n"
        + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(out);
    // Each socket is closed after one reply, which matches the Connection: close header.
    socket->disconnectFromHost();
}
