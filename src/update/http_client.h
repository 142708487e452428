#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

struct HttpReply {
    bool ok = false;   // a 2xx answer received whole
    int status = 0;    // HTTP status, 0 when none arrived
    QByteArray body;
    QString error;     // why it failed, for the log and the user
};

// GET and POST with a time-out on a stalled transfer and a cap on the body size. Requests
// run asynchronously; the *AndWait forms run a local event loop that keeps windows painted
// but holds back user input until the answer is in.
class HttpClient : public QObject {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Done = std::function<void(const HttpReply&)>;

    explicit HttpClient(int timeoutMs = 20000, QObject* parent = nullptr);

    void get(const QUrl& url, qint64 maxBytes, const Progress& progress, const Done& done);
    void post(const QUrl& url, const QByteArray& form, qint64 maxBytes, const Done& done);

    HttpReply getAndWait(const QUrl& url, qint64 maxBytes, const Progress& progress = {});
    HttpReply postAndWait(const QUrl& url, const QByteArray& form, qint64 maxBytes);

    int timeoutMs() const { return timeoutMs_; }

private:
    void start(QNetworkReply* reply, qint64 maxBytes, const Progress& progress, const Done& done);
    QNetworkRequest request(const QUrl& url) const;

    QNetworkAccessManager manager_;
    int timeoutMs_;
};
