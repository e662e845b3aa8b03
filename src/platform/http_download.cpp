#include "platform/http_download.h"

#include <memory>

#include <dlfcn.h>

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

// libcurl, loaded at the first download rather than linked: its libraries (TLS, Kerberos, SSH, LDAP,
// ...) would otherwise be loaded and relocated at every start of the program, about a third of what
// the start takes before its first line runs, also for a copy that the desktop starts only to answer
// a search. Loaded by its soname from the system's library path, as the dynamic linker would have
// found it, and initialised once.
struct Curl
{
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    // Why it could not be loaded; empty once it is.
    QString failure;
};

template <typename Function> bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Curl loadCurl()
{
    Curl curl;
    void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        curl.failure = QStringLiteral("libcurl cannot be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return curl;
    }
    if (!resolve(library, "curl_global_init", curl.globalInit)
        || !resolve(library, "curl_easy_init", curl.easyInit)
        || !resolve(library, "curl_easy_cleanup", curl.easyCleanup)
        || !resolve(library, "curl_easy_setopt", curl.easySetopt)
        || !resolve(library, "curl_easy_perform", curl.easyPerform)
        || !resolve(library, "curl_easy_strerror", curl.easyStrerror)
        || !resolve(library, "curl_easy_getinfo", curl.easyGetinfo)) {
        curl.failure = QStringLiteral("libcurl lacks %1").arg(QString::fromLocal8Bit(dlerror()));
        return curl;
    }
    curl.globalInit(CURL_GLOBAL_DEFAULT);
    // Kept for the rest of the run, as a linked library is.
    return curl;
}

const Curl &curlLibrary()
{
    static const Curl loaded = loadCurl();
    return loaded;
}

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
        const Curl &lib = curlLibrary();
        if (!lib.failure.isEmpty()) {
            result.reason = lib.failure;
            return result;
        }
        const auto cleanup = [&lib](CURL *handle) { lib.easyCleanup(handle); };
        std::unique_ptr<CURL, decltype(cleanup)> handle(lib.easyInit(), cleanup);
        if (!handle) {
            result.reason = QStringLiteral("libcurl cannot start");
            return result;
        }
        Transfer transfer { QByteArray(), options.maxBytes };
        char curlError[CURL_ERROR_SIZE] = {};

        const QByteArray address = url.toUtf8();
        CURL *curl = handle.get();
        lib.easySetopt(curl, CURLOPT_URL, address.constData());
        lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        lib.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
        lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        lib.easySetopt(curl, CURLOPT_FAILONERROR, 1L);
        lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeout.count()));
        lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, long(options.totalTimeout.count()));
        lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
        lib.easySetopt(curl, CURLOPT_USERAGENT, "Vuvedida Vizadoz 3.0");
        lib.easySetopt(curl, CURLOPT_ERRORBUFFER, curlError);
        lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
        lib.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);

        const CURLcode code = lib.easyPerform(curl);
        if (transfer.tooLarge) {
            result.reason = QStringLiteral("the answer is larger than %1 bytes").arg(options.maxBytes);
            return result;
        }
        if (code != CURLE_OK) {
            result.reason = QString::fromLocal8Bit(curlError[0] ? curlError : lib.easyStrerror(code));
            return result;
        }
        long status = 0;
        lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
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
