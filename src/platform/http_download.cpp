#include "platform/http_download.h"

#include <memory>

#include <QSaveFile>

#include <curl/curl.h>

namespace {

struct Transfer
{
    QSaveFile *file;
    qint64 maxBytes;
    qint64 received = 0;
    bool failed = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    transfer->received += bytes;
    // A body without a declared length is checked here; returning less than given aborts the transfer.
    if (transfer->received > transfer->maxBytes || transfer->file->write(data, bytes) != bytes) {
        transfer->failed = true;
        return 0;
    }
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

} // namespace

bool downloadToFile(const QString &url, const QString &localPath, const HttpDownloadOptions &options)
{
    try {
        initialiseCurlOnce();
        std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
        if (!handle)
            return false;

        QSaveFile file(localPath);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        Transfer transfer { &file, options.maxBytes };

        const QByteArray address = url.toUtf8();
        CURL *curl = handle.get();
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.totalTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vuvedida Vizadoz 3.0");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

        if (curl_easy_perform(curl) != CURLE_OK || transfer.failed)
            return false;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300)
            return false;
        // Until commit the body lives under a temporary name; leaving without commit removes it.
        return file.commit();
    } catch (...) {
        return false;
    }
}
