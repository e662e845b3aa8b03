// The demo database that the build makes from sample/dictionary.txt.

#include <QFileInfo>
#include <QTest>

#include "db_tool.h"

class TestDemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheSamplePairsInTheirOrder();
    void reverseFileAgreesInTheCzechOrder();
    void helpPageIsBesideIt();
};

// Exports the built file and compares it byte for byte with its source, so a lost pair, a changed
// order or a different line ending fails.
void TestDemoDatabase::holdsTheSamplePairsInTheirOrder()
{
    const ToolRun run = runTool(QStringLiteral(VUVEDIDA_DEMO_DIR), { "export", "csdat.vrn" });
    EXPECT_EXIT(run, 0);
    QCOMPARE(run.out, fileBytes(QStringLiteral(VUVEDIDA_SAMPLE_DIR "/dictionary.txt")));
}

void TestDemoDatabase::reverseFileAgreesInTheCzechOrder()
{
    // The exit status alone carries the verdict; what check prints is not looked at.
    const ToolRun run = runTool(QStringLiteral(VUVEDIDA_DEMO_DIR), { "check" });
    EXPECT_EXIT(run, 0);
}

void TestDemoDatabase::helpPageIsBesideIt()
{
    const QByteArray page = fileBytes(QStringLiteral(VUVEDIDA_DEMO_DIR "/Help/readme.htm"));
    QCOMPARE(page, fileBytes(QStringLiteral(VUVEDIDA_SAMPLE_DIR "/Help/readme.htm")));
    // The two pages are equal by now, so this holds the sample page itself to declaring UTF-8.
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
}

QTEST_GUILESS_MAIN(TestDemoDatabase)
#include "test_demo_database.moc"
