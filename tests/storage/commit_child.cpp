// A child process for the kill test: commits two dictionaries in turn, forever, in the working folder.
#include <QCoreApplication>

#include "storage/dictionary_file.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QByteArrayList first;
    QByteArrayList second;
    for (int i = 0; i < pairs; ++i) {
        first.append("slovo" + QByteArray::number(i) + "|prvni" + QByteArray::number(i * 7919 % pairs));
        second.append("druhe" + QByteArray::number(i * 31 % pairs) + "|slovo" + QByteArray::number(i));
    }
    const LineCollation collation(QLocale(QLocale::Czech));
    for (int round = 0;; ++round)
        WriteDictionaryPair(round % 2 ? second : first, kForwardDictionaryFile, kReverseDictionaryFile, collation);
}
