#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "dictionary/main_dictionary.h"
#include "storage/pair_list.h"
#include "storage/windows1250.h"

// The main window's in-memory dictionary as the other windows see it, filled from pair lines typed
// in the test.
class FakeDictionary : public MainDictionary
{
public:
    explicit FakeDictionary(const QStringList &forwardLines = {}) { appendForward(forwardLines); }

    static QByteArray dictionaryText(const QStringList &lines)
    {
        QByteArray text;
        for (const QString &line : lines)
            text += windows1250::encode(line).value() + "\r\n";
        return text;
    }

    void appendForward(const QStringList &lines) { m_forward.appendText(dictionaryText(lines)); }

    const PairList &forwardPairs() const override { return m_forward; }
    const PairList &reversePairs() const override { return m_reverse; }
    void ClearDictionary() override
    {
        m_forward.clear();
        m_reverse.clear();
    }
    void LoadDictionary() override { }

private:
    PairList m_forward;
    PairList m_reverse;
};
