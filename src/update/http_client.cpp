/*
 * Sends GET and POST requests through one QNetworkAccessManager, with fixed headers, a transfer
 * time-out and a byte cap. get and post check the URL, build the request and pass the reply to
 * start. start connects two handlers: the progress handler aborts once the size passes maxBytes,
 * and the finished handler turns the reply into an HttpReply and calls done. The *AndWait forms
 * wrap these asynchronous calls in a local event loop and return the reply directly.
 */
#include "update/http_client.h"

#include "update/texts.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

HttpClient::HttpClient(int timeoutMs, QObject* parent) : QObject(parent), manager_(this), timeoutMs_(timeoutMs) {}

QNetworkRequest HttpClient::request(const QUrl& url) const
{
    QNetworkRequest r(url);
    // The update server has always been asked with these two headers.
    r.setRawHeader("Accept", "text/html, */*");
    r.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    // The transfer time-out fires only when no data moves for timeoutMs_, so a slow but steady
    // download is not cut off.
    r.setTransferTimeout(timeoutMs_);
    return r;
}

void HttpClient::get(const QUrl& url, qint64 maxBytes, const Progress& progress, const Done& done)
{
    if (!url.isValid()) {
        // An invalid URL is answered synchronously, before any request exists, so done can run
        // inside get itself; waitForReply's finished flag allows for this.
        done({false, 0, {}, UpdateText::BadAddress});
        return;
    }
    start(manager_.get(request(url)), maxBytes, progress, done);
}

void HttpClient::post(const QUrl& url, const QByteArray& form, qint64 maxBytes, const Done& done)
{
    if (!url.isValid()) {
        done({false, 0, {}, UpdateText::BadAddress});
        return;
    }
    QNetworkRequest r = request(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // POST passes no progress callback, but the byte cap still applies through start.
    start(manager_.post(r, form), maxBytes, Progress(), done);
}

void HttpClient::start(QNetworkReply* reply, qint64 maxBytes, const Progress& progress, const Done& done)
{
    // Shared by the two handlers so that finished can tell an abort for size from any other
    // network error; a plain local would be gone once start returns.
    auto tooBig = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, maxBytes, progress, tooBig](qint64 got, qint64 total) {
        // Checks the announced total as well as the running count, so an oversized Content-Length
        // aborts before the body arrives. Example: with maxBytes 65536, a total of 70000 aborts at
        // the first signal. An unknown total is -1 and never trips the cap.
        if (got > maxBytes || total > maxBytes) {
            *tooBig = true;
            reply->abort();
            return;
        }
        if (progress)
            progress(got, total);
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done, tooBig]() {
        HttpReply r;
        // The status is read before the checks so that failures still carry it; it stays 0 when no
        // HTTP answer arrived.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooBig) {
            r.error = UpdateText::AnswerTooLarge;
        } else if (reply->error() != QNetworkReply::NoError) {
            r.error = reply->errorString();
        } else if (r.status < 200 || r.status > 299) {
            r.error = UpdateText::ServerStatus(r.status);
        } else {
            r.body = reply->readAll();
            r.ok = true;
        }
        // deleteLater rather than delete, because the reply is still inside its finished signal.
        reply->deleteLater();
        done(r);
    });
}

namespace {

// Runs a request and waits for its reply in a local loop that keeps windows painted.
template <typename Start>
HttpReply waitForReply(Start start)
{
    HttpReply result;
    bool finished = false;
    QEventLoop loop;
    start([&](const HttpReply& r) {
        result = r;
        finished = true;
        loop.quit();
    });
    // If done already ran synchronously, quit was called before exec and would not stop it, so
    // exec would block; the flag skips the loop in that case.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

} // namespace

HttpReply HttpClient::getAndWait(const QUrl& url, qint64 maxBytes, const Progress& progress)
{
    return waitForReply([&](const auto& done) { get(url, maxBytes, progress, done); });
}

HttpReply HttpClient::postAndWait(const QUrl& url, const QByteArray& form, qint64 maxBytes)
{
    return waitForReply([&](const auto& done) { post(url, form, maxBytes, done); });
}
