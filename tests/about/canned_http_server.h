#pragma once

#include <memory>

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// A small HTTP server on 127.0.0.1 that gives every request the same canned answer. It runs on its
// own thread, because the program's download blocks the thread of the window under test.
class CannedHttpServer : public QThread
{
public:
    CannedHttpServer()
    {
        start();
        m_ready.acquire();
    }
    ~CannedHttpServer() override
    {
        quit();
        wait();
    }

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The raw bytes written back to each request, after which the connection is closed.
    void answerWith(const QByteArray &raw)
    {
        QMutexLocker lock(&m_mutex);
        m_answer = raw;
        m_silent = false;
    }
    // Takes the request and never answers it.
    void stayUnanswering()
    {
        QMutexLocker lock(&m_mutex);
        m_silent = true;
    }
    // The request heads received so far.
    QList<QByteArray> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

    static QByteArray response(int status, const QByteArray &body)
    {
        return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status)
            + QByteArrayLiteral(" Canned\r\nContent-Type: text/plain\r\nContent-Length: ")
            + QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
    }
    // A body whose end is only known when the connection closes.
    static QByteArray responseWithoutLength(const QByteArray &body)
    {
        return QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n")
            + body;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto received = std::make_shared<QByteArray>();
                auto answered = std::make_shared<bool>(false);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, answered] {
                    received->append(socket->readAll());
                    const qsizetype headEnd = received->indexOf("\r\n\r\n");
                    // One answer a connection, once the request head is complete.
                    if (*answered || headEnd < 0)
                        return;
                    *answered = true;
                    QByteArray answer;
                    bool silent = false;
                    {
                        QMutexLocker lock(&m_mutex);
                        m_requests.append(received->first(headEnd));
                        answer = m_answer;
                        silent = m_silent;
                    }
                    if (silent)
                        return;
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
        m_ready.release();
        exec();
    }

private:
    mutable QMutex m_mutex;
    QSemaphore m_ready;
    quint16 m_port = 0;
    QByteArray m_answer;
    bool m_silent = false;
    QList<QByteArray> m_requests;
};
