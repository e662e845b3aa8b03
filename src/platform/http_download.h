#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

// A blocking HTTP(S) download of one URL into a local file, with bounds so that a slow or hostile
// server can neither hang the program nor fill the disk.
struct HttpDownloadOptions
{
    std::chrono::milliseconds connectTimeout { 10'000 };
    // The whole transfer, connection included.
    std::chrono::milliseconds totalTimeout { 30'000 };
    qint64 maxBytes = qint64(1) << 20;
};

struct HttpDownloadResult
{
    enum class Outcome {
        Done,
        // No connection, a time-out, an HTTP error status or a body over the cap.
        ConnectionFailed,
        // The body arrived but the local file cannot be written.
        FileNotWritten,
    };
    Outcome outcome = Outcome::ConnectionFailed;
    // What failed, as libcurl or the system says it; empty when the download is done.
    QString reason;
    // The body as it was written to the file.
    QByteArray body;

    bool succeeded() const { return outcome == Outcome::Done; }
};

// Downloads url and puts its body into localPath. The body is held in memory until it is complete and
// then written to a fresh file of its own in localPath's folder (created exclusively, never through an
// existing name), which is renamed over localPath: whatever stands at localPath, a symlink included,
// is replaced as a name and never written through, so no file outside the folder receives the body.
// On any failure localPath is left as it was. Proxies come from the environment as libcurl reads them
// (http_proxy, https_proxy, all_proxy, no_proxy).
HttpDownloadResult downloadToFile(
    const QString &url, const QString &localPath, const HttpDownloadOptions &options = {});
