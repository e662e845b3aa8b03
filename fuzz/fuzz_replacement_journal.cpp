// The replacement journal reader on arbitrary text: it never fails, and a journal it accepts names only
// the two dictionary files, each once, each with a new file of its own beside it: never a path, a
// parent folder or another file.
#include <cstdint>
#include <cstdlib>

#include <QRegularExpression>
#include <QStringList>

#include "storage/folder/atomic_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString problem;
    const auto entries = parseReplacementJournal(text, &problem);
    if (!entries) {
        if (problem.isEmpty())
            std::abort();
        return 0;
    }
    if (entries->empty() || entries->size() > 2)
        std::abort();
    static const QRegularExpression newName(QStringLiteral("^(csdat|ruddat)\\.vrn(\\.[0-9a-f]{12})?\\.new$"));
    QStringList targets;
    for (const JournalEntry &entry : *entries) {
        if (entry.target != QStringLiteral("csdat.vrn") && entry.target != QStringLiteral("ruddat.vrn"))
            std::abort();
        if (targets.contains(entry.target))
            std::abort();
        targets.append(entry.target);
        if (!newName.match(entry.replacement).hasMatch()
            || !entry.replacement.startsWith(entry.target + u'.'))
            std::abort();
    }
    return 0;
}
