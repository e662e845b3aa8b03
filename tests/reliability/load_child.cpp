// A child process for the memory test: loads a dictionary file as the program does (its lines, and the
// pairs of one direction), under whatever limits the test gave it, and says how that went.
//   load_child FILE   prints "loaded N" (exit 0), "refused: WHY" (exit 3) or "out of memory" (exit 4)
#include <cstdio>
#include <new>

#include <QCoreApplication>

#include "storage/folder/dictionary_file.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        const DictionaryLines lines = ReadDictionaryFile(QString::fromLocal8Bit(argv[1]));
        PairList pairs;
        pairs.appendText(readDictionaryText(QString::fromLocal8Bit(argv[1])));
        std::printf("loaded %lld\n", static_cast<long long>(lines.count()));
        return 0;
    } catch (const StorageError &error) {
        std::printf("refused: %s\n", error.what());
        return 3;
    } catch (const std::bad_alloc &) {
        std::puts("out of memory");
        return 4;
    }
}
