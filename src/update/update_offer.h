#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Paths on the update server; the host comes from the settings.
namespace UpdatePath {
inline const QString Check = QStringLiteral("/files/soft/my/torv/ver.php");
inline const QString Program = QStringLiteral("/files/soft/my/torv/torv");
inline const QString Templates = QStringLiteral("/files/soft/my/torv/shab/");
inline const QString TemplateList = QStringLiteral("/files/soft/my/torv/shab/templates.lst");
inline const QString WhatsNew = QStringLiteral("/zametki/inform/what-new-torv/");
} // namespace UpdatePath

// The server's base address ("http://host" or "https://host[:port]") joined with a path;
// an invalid URL when the base is empty or not an http(s) address, which means "no checks".
QUrl UpdateUrl(const QString& serverBase, const QString& path);

// What the server offers in answer to the check. The answer reads
// "build_size_sha256_signature[_anything]": the newest build, the executable's size in
// bytes, its SHA-256 as 64 hex digits and an Ed25519 signature (128 hex digits) of the
// text UpdateSignedMessage(build, size, sha256).
struct UpdateOffer {
    qint64 build = 0;
    qint64 size = 0;        // 0 = no update
    QByteArray sha256;      // 32 raw bytes, empty when missing or malformed
    QByteArray signature;   // 64 raw bytes, empty when missing or malformed

    bool available() const { return size > 0; }
    // The build, size and hash are vouched for by the holder of `publicKey`.
    bool authentic(const QByteArray& publicKey) const;
};

// Reads the check answer. Anything unreadable, or a build not newer than ours, is no
// update; a newer build without a second "_" after the size is no update either.
UpdateOffer ParseUpdateResponse(const QByteArray& response, int programBuild);

// "build_size_sha256" with the hash in lower-case hex: the text the release key signs.
QByteArray UpdateSignedMessage(qint64 build, qint64 size, const QByteArray& sha256);

// The check request's form body: id, ver and VerOS in that order, URL-encoded.
QByteArray UpdateCheckForm(qint32 workstationId, int programBuild, const QString& osDescription);

// A stable number for this workstation, sent as "id" with the check: the first four bytes
// (big-endian, signed) of SHA-256 over a fixed prefix and the machine id, so the machine
// id itself never leaves the computer. 0 when no machine id can be read.
qint32 WorkstationId(); // /etc/machine-id, else the D-Bus copy of it
qint32 WorkstationIdFrom(const QString& machineIdPath);

// The operating system's description sent as "VerOS".
QString OperatingSystemDescription();
