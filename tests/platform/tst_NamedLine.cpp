// The line a user named, COM port or network line: how it is told, what the port component is
// given, and that two names are one key only when they name the same thing.

#include "platform/serial/NamedLine.h"

#include <QHash>
#include <QTest>

class NamedLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesTheLine()
    {
        const TNamedLine com(7);
        QCOMPARE(com.Text(), QStringLiteral("COM7"));
        QCOMPARE(com.PortName(), QStringLiteral("\\\\.\\COM7"));
        QCOMPARE(com.ComNumber(), std::optional<int>(7));
        QCOMPARE(com.Network(), std::nullopt);

        const TNetworkAddress address{TNetworkProtocol::Rfc2217, "::1", 4001};
        const TNamedLine network(address);
        QCOMPARE(network.Text(), QStringLiteral("rfc2217://[::1]:4001"));
        QCOMPARE(network.PortName(), network.Text());
        QCOMPARE(network.ComNumber(), std::nullopt);
        QCOMPARE(network.Network(), std::optional<TNetworkAddress>(address));
    }

    void keysTellLinesApart()
    {
        const TNamedLine rfc2217(TNetworkAddress{TNetworkProtocol::Rfc2217, "bench", 4001});
        const TNamedLine raw(TNetworkAddress{TNetworkProtocol::RawTcp, "bench", 4001});
        QHash<TNamedLine, int> lines{{TNamedLine(7), 1}, {rfc2217, 2}};
        lines.insert(TNamedLine(TNetworkAddress{TNetworkProtocol::Rfc2217, "bench", 4001}), 3);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.value(rfc2217), 3);
        QVERIFY(!lines.contains(raw));
        QVERIFY(!lines.contains(TNamedLine(8)));
    }
};

QTEST_GUILESS_MAIN(NamedLineTest)
#include "tst_NamedLine.moc"
