#pragma once

#include <chrono>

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

// Downloads url into localPath, replacing the file there. True only when the server answered with a
// success status and the whole body (at most maxBytes) is in the file. On any failure (no connection,
// time-out, an HTTP error status, a body over the cap, a file that cannot be written) the result is
// false and localPath is left as it was: the body is written beside it under another name and moved
// into place only when complete. Proxies from the environment are not used.
bool downloadToFile(const QString &url, const QString &localPath, const HttpDownloadOptions &options = {});
