#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "dictionary/main_dictionary.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"
#include "support/file_bytes.h"

// The in-memory dictionary as the dialogs see it: filled from pair lines typed in the test, and, when
// asked to load, from both dictionary files of the working directory, as the program loads them. It
// records what it was asked to do.
class FakeDictionary : public MainDictionary
{
public:
    explicit FakeDictionary(const QStringList &forwardLines = {}) { appendForward(forwardLines); }

    // The text of a dictionary file holding these pair lines.
    static QByteArray dictionaryText(const QStringList &lines)
    {
        QByteArray text;
        for (const QString &line : lines)
            text += cp1250(line) + "\r\n";
        return text;
    }

    void appendForward(const QStringList &lines) { m_forward.appendText(dictionaryText(lines)); }

    const DictionaryFolder &folder() const override { return m_folder; }
    const PairList &forwardPairs() const override { return m_forward; }
    const PairList &reversePairs() const override { return m_reverse; }

    void ClearDictionary() override
    {
        calls << QStringLiteral("ClearDictionary");
        m_forward.clear();
        m_reverse.clear();
    }

    void LoadDictionary() override
    {
        calls << QStringLiteral("LoadDictionary");
        try {
            m_forward.appendText(m_folder.readForward().text);
            m_reverse.appendText(m_folder.readReverse().text);
        } catch (const StorageError &) {
            calls << QStringLiteral("load failed");
        }
    }

    QStringList calls;

private:
    DictionaryFolder m_folder = DictionaryFolder::workingDirectory();
    PairList m_forward;
    PairList m_reverse;
};
