#include "platform/http_download.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include "storage/files/file_io.h"

namespace {

struct Transfer
{
    QByteArray body;
    qint64 maxBytes;
    bool tooLarge = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    // A body without a declared length is checked here; returning less than given aborts the transfer.
    if (transfer->body.size() + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return size * count;
}

void initialiseCurlOnce()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

struct CurlHandleDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

// Writes bytes as a new regular file beside path (never through a link) and renames it over path.
// Returns the system's reason on failure, an empty text on success.
QString replaceWithRegularFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QStringLiteral("složku %1 nelze vytvořit").arg(folder);
    try {
        replaceFileWhole(path, bytes, replacementFaults());
    } catch (const StorageError &error) {
        return error.failure().cause.isEmpty() ? error.message() : error.failure().cause;
    }
    return QString();
}

} // namespace

HttpDownloadResult downloadToFile(
    const QString &url, const QString &localPath, const HttpDownloadOptions &options)
{
    HttpDownloadResult result;
    try {
        initialiseCurlOnce();
        std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
        if (!handle) {
            result.reason = QStringLiteral("libcurl cannot start");
            return result;
        }
        Transfer transfer { QByteArray(), options.maxBytes };
        char curlError[CURL_ERROR_SIZE] = {};

        const QByteArray address = url.toUtf8();
        CURL *curl = handle.get();
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.totalTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vuvedida Vizadoz 3.0");
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

        const CURLcode code = curl_easy_perform(curl);
        if (transfer.tooLarge) {
            result.reason = QStringLiteral("the answer is larger than %1 bytes").arg(options.maxBytes);
            return result;
        }
        if (code != CURLE_OK) {
            result.reason = QString::fromLocal8Bit(curlError[0] ? curlError : curl_easy_strerror(code));
            return result;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300) {
            result.reason = QStringLiteral("HTTP status %1").arg(status);
            return result;
        }
        const QString failure = replaceWithRegularFile(localPath, transfer.body);
        if (!failure.isEmpty()) {
            result.outcome = HttpDownloadResult::Outcome::FileNotWritten;
            result.reason = failure;
            return result;
        }
        result.outcome = HttpDownloadResult::Outcome::Done;
        result.body = std::move(transfer.body);
        return result;
    } catch (...) {
        result.outcome = HttpDownloadResult::Outcome::ConnectionFailed;
        result.reason = QStringLiteral("the download failed");
        return result;
    }
}
