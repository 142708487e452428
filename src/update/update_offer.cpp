/*
 * Builds the update check request and reads its answer. UpdateUrl joins the configured server with
 * a path and rejects anything that is not http(s). UpdateCheckForm sends a workstation number
 * hashed from the machine id. ParseUpdateResponse splits the underscore-separated answer into an
 * UpdateOffer. The offer's authentic method checks the signature over the text that
 * UpdateSignedMessage rebuilds.
 */
#include "update/update_offer.h"

#include "update/signature.h"

#include <QFile>
#include <QSysInfo>

namespace {

// Decimal digits with an optional leading "-", blanks ignored; anything else is 0, as the
// answer may be any text a broken proxy or server produced.
qint64 answerNumber(QByteArray text)
{
    // Removes every space, not only those at the ends, so "1 234" reads as 1234.
    text.replace(' ', QByteArray());
    text = text.trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // toLongLong accepts a leading "+", which is refused here; a value too large for qint64 fails
    // ok and gives 0.
    if (!ok || text.startsWith('+'))
        return 0;
    return value;
}

} // namespace

QUrl UpdateUrl(const QString& serverBase, const QString& path)
{
    QString base = serverBase.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        return {};
    // StrictMode turns malformed text into an invalid URL instead of silently correcting it.
    QUrl url(base + path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

bool UpdateOffer::authentic(const QByteArray& publicKey) const
{
    // The cheap size checks come first, so an offer with a missing or malformed field fails
    // without calling libsodium.
    if (!available() || sha256.size() != 32 || signature.size() != 64)
        return false;
    return VerifySignature(UpdateSignedMessage(build, size, sha256), signature, publicKey);
}

UpdateOffer ParseUpdateResponse(const QByteArray& response, int programBuild)
{
    UpdateOffer offer;
    // Example: "120_5000000_<64 hex>_<128 hex>" with programBuild 119 gives build 120, size
    // 5000000 and both byte fields; with programBuild 120 it gives an empty offer.
    const int first = response.indexOf('_');
    const qint64 latest = answerNumber(first < 0 ? response : response.left(first));
    // An answer with no "_" at all is no update, even when its number is newer.
    if (first < 0 || programBuild >= latest)
        return offer;
    const QByteArray rest = response.mid(first + 1);
    const int second = rest.indexOf('_');
    if (second < 0)
        return offer;
    const qint64 size = answerNumber(rest.left(second));
    // A size that is unreadable or not positive stays no update, since available() looks only at
    // size.
    if (size <= 0)
        return offer;
    offer.build = latest;
    offer.size = size;
    const QList<QByteArray> tail = rest.mid(second + 1).split('_');
    if (!tail.isEmpty())
        offer.sha256 = FixedHex(tail.at(0).trimmed(), 32);
    if (tail.size() > 1)
        offer.signature = FixedHex(tail.at(1).trimmed(), 64);
    return offer;
}

QByteArray UpdateSignedMessage(qint64 build, qint64 size, const QByteArray& sha256)
{
    // toHex gives lower-case digits. Example: build 120 and size 5000000 give "120_5000000_"
    // followed by 64 lower-case hex digits.
    return QByteArray::number(build) + '_' + QByteArray::number(size) + '_' + sha256.toHex();
}

QByteArray UpdateCheckForm(qint32 workstationId, int programBuild, const QString& osDescription)
{
    // Only VerOS is percent-encoded; the two numbers are plain decimal digits.
    return "id=" + QByteArray::number(workstationId) + "&ver=" + QByteArray::number(programBuild)
        + "&VerOS=" + QUrl::toPercentEncoding(osDescription);
}

qint32 WorkstationId()
{
    const qint32 id = WorkstationIdFrom(QStringLiteral("/etc/machine-id"));
    // 0 also means "not read", so a hash whose first four bytes are all zero falls through to the
    // second file as well.
    return id != 0 ? id : WorkstationIdFrom(QStringLiteral("/var/lib/dbus/machine-id"));
}

qint32 WorkstationIdFrom(const QString& machineIdPath)
{
    QFile f(machineIdPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray id = f.readAll().trimmed();
    if (id.isEmpty())
        return 0;
    const QByteArray h = Sha256("torv-workstation:" + id);
    // Each byte goes through quint8 so a byte above 0x7F is not sign-extended before the shift.
    // Example: first bytes 80 00 00 01 give 0x80000001, which is negative as a qint32.
    const quint32 v = (quint32(quint8(h[0])) << 24) | (quint32(quint8(h[1])) << 16) | (quint32(quint8(h[2])) << 8)
        | quint32(quint8(h[3]));
    return static_cast<qint32>(v);
}

QString OperatingSystemDescription()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
        + QSysInfo::kernelVersion() + u')';
}
