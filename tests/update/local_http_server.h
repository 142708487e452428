#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A tiny HTTP server on 127.0.0.1 answering canned bodies by path, in the test's own
// thread (the client's event loop serves it).
class LocalHttpServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hang = false; // read the request, never answer
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LocalHttpServer();
    QString base() const;
    void route(const QString& path, const Reply& reply) { routes_[path.toUtf8()] = reply; }
    void route(const QString& path, const QByteArray& body) { route(path, Reply{200, body, false}); }

    QList<Request> requests;
    QList<QByteArray> requestedPaths() const;

private:
    void serve(class QTcpSocket* socket);
    QTcpServer server_;
    QMap<QByteArray, Reply> routes_;
};
