#include "storage/text/zlib_codec.h"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <libdeflate.h>
#include <zlib.h>

#include "storage/text/huge_pages.h"
#include "storage/text/storage_error.h"

namespace {

// zlib counts in uInt; feed it in slices so that buffers beyond 4 GiB would still work.
constexpr qsizetype kSlice = qsizetype(1) << 30;

// How much text one step of inflating writes at most.
constexpr qsizetype kInflateStep = qsizetype(4) << 20;

class Deflater
{
public:
    explicit Deflater(int level)
    {
        std::memset(&m_stream, 0, sizeof m_stream);
        if (deflateInit2(&m_stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw StorageError(QStringLiteral("zlib: cannot start compression"), QString(),
                QStringLiteral("Komprese se nepodařilo spustit."));
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
    z_stream *operator->() { return &m_stream; }
    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream;
};

class Inflater
{
public:
    Inflater()
    {
        std::memset(&m_stream, 0, sizeof m_stream);
        if (inflateInit2(&m_stream, 15) != Z_OK)
            throw StorageError(QStringLiteral("zlib: cannot start decompression"), QString(),
                QStringLiteral("Rozbalování se nepodařilo spustit."));
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
    z_stream *operator->() { return &m_stream; }
    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream;
};

} // namespace

QByteArray compressText(QByteArrayView text, int level)
{
    Deflater deflater(level);
    QByteArray out;
    out.resize(qsizetype(deflateBound(deflater.get(), uLong(std::min(text.size(), kSlice)))) + 64);
    adviseHugePages(out.data(), size_t(out.size()));
    qsizetype consumed = 0;
    qsizetype produced = 0;
    for (;;) {
        if (deflater->avail_in == 0 && consumed < text.size()) {
            const qsizetype chunk = std::min(text.size() - consumed, kSlice);
            deflater->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data() + consumed));
            deflater->avail_in = uInt(chunk);
            consumed += chunk;
        }
        if (produced == out.size())
            out.resize(out.size() + std::max<qsizetype>(out.size() / 2, 64 * 1024));
        const qsizetype room = std::min(out.size() - produced, kSlice);
        deflater->next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        deflater->avail_out = uInt(room);
        const bool last = consumed == text.size();
        const int rc = deflate(deflater.get(), last ? Z_FINISH : Z_NO_FLUSH);
        produced += room - qsizetype(deflater->avail_out);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw StorageError(QStringLiteral("zlib: compression failed"), QString(),
                QStringLiteral("Komprese se nezdařila."));
    }
    out.truncate(produced);
    return out;
}

namespace {

// How many times its compressed size a text is given room for on the first try. Dictionary texts
// compress three to five to one; room that is never written is never touched, so it costs address
// space only.
constexpr qsizetype kFirstRoomFactor = 16;

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor *decompressor) const
    {
        libdeflate_free_decompressor(decompressor);
    }
};

// Inflates the whole stream at once with libdeflate, which reads the same streams as zlib at two to
// three times its speed, but needs all the room for the text beforehand. No value when the stream is
// not one it inflates completely (damaged, cut short, a preset dictionary, too large): the caller then
// lets zlib inflate it, which tells what is wrong.
std::optional<QByteArray> inflateAtOnce(QByteArrayView stream, qsizetype maxTextSize)
{
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor)
        return std::nullopt;
    qsizetype room = stream.size() > maxTextSize / kFirstRoomFactor
        ? maxTextSize
        : std::max<qsizetype>(stream.size() * kFirstRoomFactor, 4096);
    room = std::min(room, maxTextSize);
    for (;;) {
        QByteArray out;
        // Reserved to the size asked for: a plain resize would round the capacity up to a power of two.
        out.reserve(room);
        out.resize(room);
        adviseHugePages(out.data(), size_t(out.size()));
        size_t read = 0;
        size_t written = 0;
        const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(),
            size_t(stream.size()), out.data(), size_t(room), &read, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            out.truncate(qsizetype(written));
            // Gives the room beyond the text back; for a large buffer the system moves no byte to do it.
            if (out.capacity() - out.size() > qsizetype(1) << 20)
                out.squeeze();
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == maxTextSize)
            return std::nullopt;
        room = maxTextSize;
    }
}

} // namespace

QByteArray decompressText(QByteArrayView stream, qsizetype maxTextSize)
{
    if (stream.isEmpty())
        return {};
    if (std::optional<QByteArray> text = inflateAtOnce(stream, maxTextSize))
        return std::move(*text);
    Inflater inflater;
    QByteArray out;
    // Dictionary texts compress about four to one; start there and grow as needed, never past the
    // largest text allowed. A full buffer of that size gets one byte of room more, outside it: a byte
    // that lands there makes the text too large.
    // The buffer is reserved to the size asked for: a plain resize would round its capacity up to a
    // power of two, up to twice the largest text.
    const auto growTo = [&out](qsizetype size) {
        out.reserve(size);
        out.resize(size);
    };
    growTo(std::min<qsizetype>(std::max<qsizetype>(stream.size() * 4, 4096), maxTextSize));
    char beyondLimit = 0;
    qsizetype consumed = 0;
    qsizetype produced = 0;
    for (;;) {
        if (inflater->avail_in == 0 && consumed < stream.size()) {
            const qsizetype chunk = std::min(stream.size() - consumed, kSlice);
            inflater->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data() + consumed));
            inflater->avail_in = uInt(chunk);
            consumed += chunk;
        }
        if (produced == out.size() && out.size() < maxTextSize)
            growTo(std::min<qsizetype>(out.size() * 2, maxTextSize));
        const bool atLimit = produced == out.size();
        // The text is written a few megabytes at a time, each stretch asked for in huge pages just
        // before: the room beyond the text's end is never touched, so it costs nothing.
        const qsizetype room = atLimit ? 1 : std::min(out.size() - produced, kInflateStep);
        if (!atLimit) {
            const qsizetype adviseFrom = std::max<qsizetype>(produced - kInflateStep, 0);
            adviseHugePages(out.data() + adviseFrom,
                size_t(std::min(out.size(), produced + 2 * kInflateStep) - adviseFrom));
        }
        inflater->next_out = reinterpret_cast<Bytef *>(atLimit ? &beyondLimit : out.data() + produced);
        inflater->avail_out = uInt(room);
        const int rc = inflate(inflater.get(), Z_NO_FLUSH);
        const qsizetype written = room - qsizetype(inflater->avail_out);
        if (atLimit && written > 0)
            throw StorageError(QStringLiteral("zlib: the text is larger than any dictionary can be"),
                QString(), QStringLiteral("Rozbalený text by byl větší, než může být jakýkoli slovník."));
        produced += written;
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_NEED_DICT)
            throw StorageError(QStringLiteral("zlib: the stream asks for a preset dictionary"), QString(),
                QStringLiteral("Soubor je poškozený nebo to není soubor slovníku."));
        if (rc == Z_DATA_ERROR)
            throw StorageError(QStringLiteral("zlib: the data is damaged"), QString(),
                QStringLiteral("Soubor je poškozený nebo to není soubor slovníku."));
        if (rc == Z_MEM_ERROR)
            throw StorageError(
                QStringLiteral("zlib: out of memory"), QString(), QStringLiteral("Nedostatek paměti."));
        if (inflater->avail_in == 0 && consumed == stream.size() && inflater->avail_out != 0)
            throw StorageError(QStringLiteral("zlib: the stream is cut short"), QString(),
                QStringLiteral("Soubor je neúplný, jeho konec chybí."));
    }
    out.truncate(produced);
    return out;
}

void CompressStream(MemoryStream &source, MemoryStream &target)
{
    source.position = 0;
    const QByteArray compressed = compressText(source.data);
    source.position = source.data.size();
    if (target.position > target.data.size())
        target.data.resize(target.position, '\0');
    target.data.replace(
        target.position, std::min(compressed.size(), target.data.size() - target.position), compressed);
    target.position += compressed.size();
}

void DecompressStream(MemoryStream &source, MemoryStream &target, qsizetype maxTextSize)
{
    const qsizetype remaining = source.data.size() - source.position;
    if (remaining > 0) {
        QByteArray text
            = decompressText(QByteArrayView(source.data).sliced(source.position, remaining), maxTextSize);
        if (target.position == 0 && target.data.isEmpty()) {
            // The usual case, an empty target: the text becomes its content without a copy.
            target.data = std::move(text);
        } else {
            if (target.position > target.data.size())
                target.data.resize(target.position, '\0');
            target.data.replace(
                target.position, std::min(text.size(), target.data.size() - target.position), text);
        }
        source.position = source.data.size();
    }
    target.position = 0;
}
