#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"

class CompletionIndex;
class PairList;

// The words the user has looked up, newest first, kept across starts in a file of their own beside
// data.ini. Each entry is the pair a lookup pane showed (its word and translation) and the pane it was
// shown in; a pair is kept once, and the oldest go when the history is full.
//
// The file is written at once after every look-up, atomically. It is the user's own, but it is only
// trusted when it is exactly what this program writes: a file that is no regular file (a symbolic link,
// a FIFO), larger than any history can be, or not a history of pairs a dictionary can hold is ignored
// and replaced by the next write. A history that cannot be written (a read-only file or folder) is
// kept for the run all the same; nothing about it is ever shown in a box.
//
// Each pane also has a place in its own entries, for going back and forward through them: after a
// look-up it is that look-up's entry (the newest); at the start it is before the newest, so the first
// step back shows the newest word of the last run.

enum class LookupPane { Czech, Rudlec };

struct LookupEntry
{
    LookupPane pane = LookupPane::Czech;
    QString word;
    QString translation;
    bool operator==(const LookupEntry &) const = default;
};

class LookupHistory
{
public:
    static constexpr qsizetype kDefaultLimit = 500;
    // No word or translation of a dictionary comes near this; a longer pair is not kept, so that a
    // history file never grows past what the reader accepts.
    static constexpr qsizetype kMaxTextLength = 2047;
    static constexpr qsizetype kMaxFileSize = qsizetype(8) << 20;

    // Reads the history at path (absent, damaged or hostile: empty).
    explicit LookupHistory(QString path, qsizetype limit = kDefaultLimit);

    const QString &path() const { return m_path; }
    // Newest first.
    const QList<LookupEntry> &entries() const { return m_entries; }
    QList<LookupEntry> entriesOf(LookupPane pane) const;

    // Puts entry first (taking it from where it stood), drops what is beyond the limit and writes the
    // file; the pane's place becomes the entry. What another copy of the program wrote to the file
    // since it was last read is kept. Returns whether the file was written.
    bool record(const LookupEntry &entry);

    // The entry of pane one step older (back) or newer (forward) than its place, skipping the entries
    // that available refuses (a pair the dictionary no longer holds); it becomes the pane's place.
    // Nothing when there is no such entry.
    using Availability = std::function<bool(const LookupEntry &)>;
    std::optional<LookupEntry> back(LookupPane pane, const Availability &available);
    std::optional<LookupEntry> forward(LookupPane pane, const Availability &available);

private:
    std::optional<LookupEntry> step(LookupPane pane, int direction, const Availability &available);
    std::optional<LookupEntry> &placeOf(LookupPane pane)
    {
        return m_places[pane == LookupPane::Czech ? 0 : 1];
    }

    QString m_path;
    qsizetype m_limit;
    QList<LookupEntry> m_entries;
    std::array<std::optional<LookupEntry>, 2> m_places;
    // The file as last read or written here, to tell whether another copy has written it since.
    std::optional<DictionaryFileVersion> m_seen;
};

// The history file of the user: "history.json" in the folder of data.ini (by the rule that places
// data.ini).
QString lookupHistoryPath();

// The file's text and its reading: nothing when the text is no valid history. The entries read are
// without repeats and at most limit.
QByteArray formatLookupHistory(const QList<LookupEntry> &entries);
std::optional<QList<LookupEntry>> parseLookupHistory(QByteArrayView text, qsizetype limit);
// The history in the file at path: an empty one when there is no file, nothing when the file is
// damaged, hostile or cannot be read. Never follows a symbolic link or waits on a FIFO.
std::optional<QList<LookupEntry>> readLookupHistory(const QString &path, qsizetype limit);

// Where entry stands in the pairs of its pane, as their completion index finds it: the first pair with
// its word and translation, else the first pair with its word (the translation was changed since), else
// -1. Words compare exactly.
qsizetype findLookupEntry(const PairList &pairs, const CompletionIndex &index, const LookupEntry &entry);
