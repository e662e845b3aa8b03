// Two copies of the program in one folder: this process opens an editing dialog, another process
// commits the dictionary while the dialog is open, then this dialog commits. Nothing the other copy
// saved may be lost, and whatever this dialog could not do is reported.
#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "editing_test_support.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"

namespace {

const QStringList kFixture = { "hrad|chalupa", "chata|hnízdo", "cibule|cibet" };

QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The other copy's commit: the database tool writes both files from the given pairs.
void commitFromOtherProcess(const QStringList &forwardLines)
{
    const QString text = QDir::current().filePath(QStringLiteral("other.txt"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((forwardLines.join('\n') + '\n').toUtf8());
    file.close();
    QProcess tool;
    tool.setWorkingDirectory(QDir::currentPath());
    tool.start(QStringLiteral(VUVEDIDA_DB_PATH), { QStringLiteral("import"), text });
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QFile::remove(text);
}

// What the database tool prints for arguments, run in the current folder; the test fails on an error.
QByteArray toolOutput(const QStringList &arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(QDir::currentPath());
    tool.start(QStringLiteral(VUVEDIDA_DB_PATH), arguments);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        qWarning("vuvedida-db %s: %s", qPrintable(arguments.join(' ')), tool.readAllStandardError().data());
        return QByteArray();
    }
    return tool.readAllStandardOutput();
}

int rowOf(QAbstractItemView *view, const QString &line)
{
    return int(listedLines(view).indexOf(line));
}

} // namespace

class TestCommitBetweenCopies : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        writeDictionary(kFixture);
    }

    void cleanup() { m_folder.reset(); }

    // A maintainer imports an unsorted word list, a user then adds one pair in the add dialog: the
    // file changes by that one line, as the history of saves says.
    void oneAddedPairAfterAnImportChangesOneLine()
    {
        const QString text = QDir::current().filePath(QStringLiteral("words.txt"));
        QVERIFY(putFile(text,
            QByteArray("zebra|pruhatka\nChata|hnízdo\nauto|fichtl\nhrad|chalupa\n"
                       "čáp|klapák\ncibule|cibet\n")));
        QVERIFY(!toolOutput({ QStringLiteral("import"), text }).isEmpty());
        // Czech order: "č" after "c", "ch" after "h".
        const QStringList imported { "auto|fichtl", "cibule|cibet", "čáp|klapák", "hrad|chalupa",
            "Chata|hnízdo", "zebra|pruhatka" };
        QCOMPARE(readDictionary(kForwardDictionaryFile), imported);

        FakeDictionary main;
        TForm2 form(&main);
        form.show();
        typeText(form.Edit1, QStringLiteral("dům"));
        typeText(form.Edit2, QStringLiteral("barák"));
        click(form.LbSpeedButton3);
        auto boxes = answerBoxesInTurn({ "Ano" });
        click(form.LbSpeedButton1);
        QTRY_VERIFY(form.isHidden());

        QStringList expected = imported;
        expected.insert(3, QStringLiteral("dům|barák"));
        QCOMPARE(readDictionary(kForwardDictionaryFile), expected);

        const QJsonArray saves = QJsonDocument::fromJson(toolOutput({ "history", "--json" })).array();
        qint64 newest = 0;
        for (const QJsonValue &save : saves)
            newest = std::max(newest, save.toObject().value("number").toInteger());
        QVERIFY(newest > 0);
        const QString last = QString::number(newest);
        const QJsonObject changes
            = QJsonDocument::fromJson(toolOutput({ "history", "--json", last })).object();
        const QJsonObject added { { "czech", QStringLiteral("dům") }, { "rudlec", QStringLiteral("barák") } };
        QCOMPARE(changes.value("addedPairs").toArray(), QJsonArray { added });
        QCOMPARE(changes.value("deletedPairs").toArray(), QJsonArray());
        QCOMPARE(changes.value("editedPairs").toArray(), QJsonArray());
    }

    void changesOfBothCopiesAreKept_data()
    {
        QTest::addColumn<QString>("dialog");
        // add: the pair added; delete: the pair deleted; edit: the pair edited, to the new Rudlec half.
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("newRudlec");
        // What the other copy commits meanwhile; empty when nobody else commits.
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("expected");
        // Texts the box after the commit shows; empty when no box may come.
        QTest::addColumn<QStringList>("told");

        const QStringList otherAdded = kFixture + QStringList { "les|hvozd" };
        QStringList otherEdited = kFixture;
        otherEdited[0] = QStringLiteral("hrad|tvrz");
        QStringList otherDeleted = kFixture;
        otherDeleted.removeAt(1);

        QTest::newRow("add in both copies") << "add"
                                            << "dům|barák"
                                            << "" << otherAdded << (otherAdded + QStringList { "dům|barák" })
                                            << QStringList { "Databázi mezitím změnil jiný spuštěný program",
                                                   "Přidáno dvojic: 1, smazáno: 0, opraveno: 0." };
        QTest::newRow("delete what the other copy added to")
            << "delete"
            << "hrad|chalupa"
            << "" << otherAdded << QStringList { "chata|hnízdo", "cibule|cibet", "les|hvozd" }
            << QStringList { "smazáno: 1" };
        QTest::newRow("delete a pair the other copy edited")
            << "delete"
            << "hrad|chalupa"
            << "" << otherEdited << otherEdited
            << QStringList { "smazáno: 0", "nebylo možné provést", "smazání „hrad|chalupa“" };
        QTest::newRow("edit in both copies")
            << "edit"
            << "chata|hnízdo"
            << "bouda" << otherEdited << QStringList { "hrad|tvrz", "chata|bouda", "cibule|cibet" }
            << QStringList { "opraveno: 1." };
        QTest::newRow("edit a pair the other copy deleted")
            << "edit"
            << "chata|hnízdo"
            << "bouda" << otherDeleted << otherDeleted
            << QStringList { "opraveno: 0", "nebylo možné provést",
                   "oprava „chata|hnízdo“ na „chata|bouda“" };
        QTest::newRow("edit a pair the other copy edited")
            << "edit"
            << "hrad|chalupa"
            << "hrádek" << otherEdited << otherEdited
            << QStringList { "nebylo možné provést", "oprava „hrad|chalupa“ na „hrad|hrádek“" };
        QTest::newRow("add, nobody else commits")
            << "add"
            << "dům|barák"
            << "" << QStringList() << (kFixture + QStringList { "dům|barák" }) << QStringList();
        QTest::newRow("delete, nobody else commits") << "delete"
                                                     << "chata|hnízdo"
                                                     << "" << QStringList() << otherDeleted << QStringList();
        QTest::newRow("edit, nobody else commits")
            << "edit"
            << "chata|hnízdo"
            << "bouda" << QStringList() << QStringList { "hrad|chalupa", "chata|bouda", "cibule|cibet" }
            << QStringList();
    }

    void changesOfBothCopiesAreKept()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, pair);
        QFETCH(QString, newRudlec);
        QFETCH(QStringList, other);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, told);

        FakeDictionary main;
        std::unique_ptr<EditingDialog> window;
        LbSpeedButton *confirm = nullptr;
        QAbstractItemView *list = nullptr;
        if (dialog == QLatin1String("add")) {
            auto *form = new TForm2(&main);
            window.reset(form);
            form->show();
            const QStringList halves = pair.split('|');
            typeText(form->Edit1, halves[0]);
            typeText(form->Edit2, halves[1]);
            click(form->LbSpeedButton3);
            confirm = form->LbSpeedButton1;
            list = form->ListBox1;
        } else if (dialog == QLatin1String("delete")) {
            auto *form = new TForm3(&main);
            window.reset(form);
            form->show();
            clickRow(form->ListBox1, rowOf(form->ListBox1, pair));
            click(form->LbSpeedButton1);
            confirm = form->LbSpeedButton2;
            list = form->ListBox1;
        } else {
            auto *form = new TForm4(&main);
            window.reset(form);
            form->show();
            clickRow(form->ListBox1, rowOf(form->ListBox1, pair));
            QCOMPARE(form->Edit1->text(), pair.section('|', 0, 0));
            form->Edit2->selectAll();
            typeText(form->Edit2, newRudlec);
            click(form->LbSpeedButton3);
            confirm = form->LbSpeedButton1;
            list = form->ListBox1;
        }
        const QStringList shownBeforeCommit = listedLines(list);
        if (!other.isEmpty())
            commitFromOtherProcess(other);

        auto boxes = answerBoxesInTurn(told.isEmpty() ? QStringList { "Ano" } : QStringList { "Ano", "OK" });
        click(confirm);
        QTRY_VERIFY(window->isHidden());

        const QStringList forward = readDictionary(kForwardDictionaryFile);
        if (other.isEmpty()) {
            // The commit as it always was: the working list as it stood, in its order.
            QCOMPARE(forward, shownBeforeCommit);
            QCOMPARE(boxes->size(), size_t(1));
        } else {
            QCOMPARE(boxes->size(), size_t(2));
            const SeenBox &box = boxes->at(1);
            QCOMPARE(box.icon, QMessageBox::Information);
            QCOMPARE(box.buttons, QStringList { "OK" });
            for (const QString &text : told)
                QVERIFY2(box.text.contains(text), qPrintable(box.text));
            // A change is reported as not made only when it was not.
            if (!told.contains(QStringLiteral("nebylo možné provést")))
                QVERIFY2(!box.text.contains(QStringLiteral("nebylo možné")), qPrintable(box.text));
        }
        QCOMPARE(sorted(forward), sorted(expected));
        QCOMPARE(readDictionary(kReverseDictionaryFile),
            decodedLines(DeriveReverseLines(cp1250Lines(forward), LineCollation())));
        // The main window shows the dictionary as it is on disk.
        QCOMPARE(main.calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
        QCOMPARE(main.forwardPairs().count(), qsizetype(forward.size()));
    }

private:
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_MAIN(TestCommitBetweenCopies)
#include "test_commit_between_copies.moc"
