#pragma once

#include <cstdint>

#include <QString>

#include "storage/text/dictionary_lines.h"

// Deterministic dictionaries for the benchmarks: realistic Czech words in windows-1250 (diacritics,
// typical lengths, many shared beginnings). Words come from the Czech hunspell list when it is
// installed (/usr/share/hunspell/cs_CZ.dic) and from a built-in syllable generator otherwise.
namespace bench {

// count pair lines "czech|rudlec", in a fixed pseudo-random order for a given seed.
DictionaryLines generatePairLines(int count, std::uint32_t seed = 20261215);

// Writes csdat.vrn (the lines in order) and the derived ruddat.vrn into directory, as a commit does.
void writeDictionaryFiles(const QString &directory, const DictionaryLines &forwardLines);

// Where the words came from, for the report.
QString wordSource();

} // namespace bench
