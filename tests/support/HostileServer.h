#pragma once
// A server on 127.0.0.1 that plays a script to the first host that connects, on POSIX sockets in
// a thread of its own (the line under test blocks). Each step waits until the host has sent so
// many bytes in all, then sends its words, as often as it says (a flood), and may hang up: the
// host then reads the end of the connection, while what it still sends is kept. What the host
// sent is kept for the test. A server that holds its reading takes nothing off the connection
// until released, with a small receive buffer, so that the host's writes back up.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class THostileServer {
public:
    struct TStep {
        qsizetype After = 0;   // the bytes the host has sent in all before the step
        QByteArray Words = {};
        qint64 Times = 1;
        bool HangUp = false;
    };
    enum class Reading { AtOnce, Held };

    explicit THostileServer(QList<TStep> script, Reading reading = Reading::AtOnce) : FHeld(reading == Reading::Held)
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (FHeld) {
            const int small = 4096;
            ::setsockopt(FListener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(FListener, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(FListener, 1);
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &size);
        Port = ntohs(address.sin_port);
        FThread = std::thread([this, script] { Serve(script); });
    }

    ~THostileServer()
    {
        FStopping = true;
        ReleaseReading();
        ::shutdown(FListener, SHUT_RDWR);
        if (const int host = FHost.load(); host >= 0)
            ::shutdown(host, SHUT_RDWR);
        FThread.join();
        ::close(FListener);
    }

    THostileServer(const THostileServer &) = delete;
    THostileServer &operator=(const THostileServer &) = delete;

    quint16 Port = 0;

    QByteArray Received() const
    {
        const std::lock_guard lock(FMutex);
        return FReceived;
    }
    // The host has closed its end (or reset the connection), and all it sent is in Received().
    bool HostGone() const { return FHostGone; }

    void ReleaseReading()
    {
        const std::lock_guard lock(FMutex);
        FHeld = false;
        FChanged.notify_all();
    }

private:
    void Serve(const QList<TStep> &script)
    {
        const int host = ::accept(FListener, nullptr, nullptr);
        if (host < 0)
            return;
        FHost = host;
        if (FStopping) {
            ::close(host);
            return;
        }
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [this] { return !FHeld; });
        }
        bool sending = true;
        for (const TStep &step : script) {
            while (Received().size() < step.After && Take(host)) {
            }
            for (qint64 time = 0; sending && time < step.Times; ++time)
                sending = ::send(host, step.Words.constData(), size_t(step.Words.size()), MSG_NOSIGNAL) == step.Words.size();
            if (step.HangUp)
                ::shutdown(host, SHUT_WR);
        }
        while (Take(host)) {
        }
        FHostGone = true;
        FHost = -1;
        ::close(host);
    }

    // One read off the connection; false once the host has gone.
    bool Take(int host)
    {
        char bytes[4096];
        const ssize_t count = ::recv(host, bytes, sizeof bytes, 0);
        if (count <= 0)
            return false;
        const std::lock_guard lock(FMutex);
        FReceived.append(bytes, count);
        return true;
    }

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    QByteArray FReceived;
    bool FHeld;
    std::atomic<bool> FStopping = false;
    std::atomic<bool> FHostGone = false;
    std::atomic<int> FHost = -1;
    int FListener = -1;
    std::thread FThread;
};
