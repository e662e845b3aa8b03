#include <stdexcept>

#include <QPushButton>
#include <QTest>

#include "app/application.h"
#include "storage/text/storage_error.h"
#include "support/modal.h"

namespace {

// A handler that fails the way a settings write fails, the first time it runs.
class FailingReceiver : public QObject
{
public:
    std::function<void()> fail;
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        if (fail) {
            auto once = std::move(fail);
            fail = nullptr;
            once();
        }
        return true;
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void titleAndIcon() { QCOMPARE(QCoreApplication::applicationName(), "Vuvedida Vizadoz 3.0"); }

    void anEscapedErrorIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");

        QTest::newRow("settings write") << "storage"
                                        << "Unable to write to /opt/vuvedida/data.ini"
                                        << "Unable to write to /opt/vuvedida/data.ini.";
        QTest::newRow("ends with a full stop") << "storage"
                                               << "Disk full."
                                               << "Disk full.";
        QTest::newRow("ends with an exclamation mark") << "storage"
                                                       << "Pozor!"
                                                       << "Pozor!";
        QTest::newRow("any other error") << "other"
                                         << "bad thing"
                                         << "bad thing.";
    }

    void anEscapedErrorIsShownAndTheProgramGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        FailingReceiver receiver;
        receiver.fail = [kind, message] {
            if (kind == "storage")
                throw StorageError(message);
            throw std::runtime_error(message.toStdString());
        };

        auto seen = answerNextBox(QStringLiteral("OK"));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QTRY_VERIFY(seen->shown);
        QCOMPARE(seen->title, "Vuvedida Vizadoz 3.0");
        QTEST(seen->text, "shown");
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons, QStringList { "OK" });

        // The next input is handled as usual.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QTRY_COMPARE(receiver.handled, 2);
    }
};

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_application.moc"
