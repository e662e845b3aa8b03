#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class DictionaryFolder;
class PairList;

// The dictionary for other dictionary programs (sdcv, GoldenDict, StarDict): one StarDict dictionary
// of UTF-8 text per direction, the .ifo, .idx and .dict files under baseName in a folder.

struct StarDictBook
{
    QString baseName; // "vuvedida-cs-rud": the files' names without their extensions
    QString bookName; // the title the programs show
    QString date; // the database's date; empty leaves it out
};

struct StarDictSummary
{
    qsizetype words = 0; // headwords written (equal left words of several pairs make one)
    qsizetype skipped = 0; // pairs with an empty word or translation, which no reader can show
};

// Writes the three files of one book into folder (which must exist). Throws ToolFailure.
StarDictSummary writeStarDict(const PairList &pairs, const StarDictBook &book, const QString &folder);

// The order of StarDict's index: ASCII letters compared without case, ties broken byte by byte. The
// readers find words by binary search in it.
bool starDictLess(const QByteArray &a, const QByteArray &b);

// export --format FORMAT FOLDER: both directions of the database in dictionary, as
// "vuvedida-cs-rud" and "vuvedida-rud-cs" books in folder (made when missing), dated by data.ini.
// Returns the exit code; throws ToolFailure.
int exportForOtherPrograms(const QString &format, const QString &folder, const DictionaryFolder &dictionary);
