// Network line addresses as users type them, right and wrong.

#include "platform/files/QuotedText.h"
#include "platform/network/NetworkAddress.h"

#include <QTest>

// QTest keeps table cells as QVariants, and addColumn accepts only types declared to the meta-type
// system.
Q_DECLARE_METATYPE(TNetworkProtocol)

class NetworkAddressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs this table with readsAddresses by the _data suffix and runs that test once per
    // row. Cells are streamed in column order, with matching types.
    void readsAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TNetworkProtocol>("protocol");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("written");
        QTest::newRow("raw, IPv4") << "tcp://127.0.0.1:4001" << TNetworkProtocol::RawTcp << "127.0.0.1" << 4001
                                   << "tcp://127.0.0.1:4001";
        // Scheme and host are typed in mixed case and come back in lower case, in Host as well as
        // in Text().
        QTest::newRow("RFC 2217, host name") << "RFC2217://Bench-Host.local:2001" << TNetworkProtocol::Rfc2217
                                             << "bench-host.local" << 2001 << "rfc2217://bench-host.local:2001";
        // The brackets belong to the written form alone: Host is ::1, and Text() puts them back.
        QTest::newRow("IPv6") << "rfc2217://[::1]:4001" << TNetworkProtocol::Rfc2217 << "::1" << 4001
                              << "rfc2217://[::1]:4001";
        QTest::newRow("highest port") << "tcp://localhost:65535" << TNetworkProtocol::RawTcp << "localhost" << 65535
                                      << "tcp://localhost:65535";
        // The port is judged by its value, not its digit count: 047312 has six digits but is
        // 47312, and is written back without the zero.
        QTest::newRow("leading zeros, six digits") << "rfc2217://127.0.0.1:047312" << TNetworkProtocol::Rfc2217
                                                   << "127.0.0.1" << 47312 << "rfc2217://127.0.0.1:47312";
    }

    void readsAddresses()
    {
        QFETCH(QString, text);
        const std::variant<TNetworkAddress, QString> parsed = ParseNetworkAddress(text);
        const QString *problem = std::get_if<QString>(&parsed);
        // The pointer is null when parsing succeeded, so the message must not dereference it then.
        // On a problem the test returns here, before std::get would throw.
        QVERIFY2(!problem, problem ? qPrintable(*problem) : "");
        const TNetworkAddress address = std::get<TNetworkAddress>(parsed);
        QTEST(address.Protocol, "protocol");
        QTEST(address.Host, "host");
        // The cast matches the column's int, as QTEST compares only values of the same type.
        QTEST(int(address.Port), "port");
        QTEST(address.Text(), "written");
    }

    void refusesWhatIsNoAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("no port") << "tcp://bench" << "needs a TCP port from 1 to 65535";
        QTest::newRow("port 0") << "tcp://bench:0" << "needs a TCP port from 1 to 65535";
        QTest::newRow("port too big") << "tcp://bench:65536" << "needs a TCP port from 1 to 65535";
        // Twenty nines exceed even an unsigned 64-bit integer, so this must be refused and not
        // wrap into range.
        QTest::newRow("port past any integer") << "tcp://bench:99999999999999999999" << "needs a TCP port from 1 to 65535";
        QTest::newRow("zeros alone") << "tcp://bench:00000000" << "needs a TCP port from 1 to 65535";
        QTest::newRow("port not a number") << "tcp://bench:telnet" << "needs a TCP port from 1 to 65535";
        QTest::newRow("unknown protocol") << "telnet://bench:23" << "telnet:// is no protocol here";
        QTest::newRow("no host") << "rfc2217://:4001" << "the host is missing";
        // Here, as in the row with a path, the expected words are already in the opening every
        // refusal shares, so no particular reason is checked.
        QTest::newRow("IPv6 without brackets") << "tcp://::1:4001" << "is no network address";
        QTest::newRow("not IPv6 in brackets") << "tcp://[bench]:4001" << "[bench] is no IPv6 address";
        QTest::newRow("a path after it") << "tcp://bench:4001/x" << "is no network address";
        QTest::newRow("odd host") << "tcp://bench_1!:4001" << "bench_1! is no host name";
        // Qt's own number conversions accept a plus sign and surrounding spaces, so this row and
        // the next two pin the stricter rule.
        QTest::newRow("a sign before the port") << "tcp://bench:+4001" << "in digits alone";
        QTest::newRow("a space before the port") << "tcp://bench: 4001" << "in digits alone";
        QTest::newRow("a space after the port") << "tcp://bench:4001 " << "in digits alone";
        // The NUL is appended as a QChar because one inside the literal would end the string
        // there. The message must show it as the four visible characters \x00.
        QTest::newRow("a NUL in the host") << QString("tcp://ben") + QChar(0) + "ch:4001" << "ben\\x00ch is no host name";
    }

    void refusesWhatIsNoAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QVERIFY(LooksLikeNetworkAddress(text));
        const std::variant<TNetworkAddress, QString> parsed = ParseNetworkAddress(text);
        QVERIFY(std::holds_alternative<QString>(parsed));
        const QString said = std::get<QString>(parsed);
        // The input is quoted through the same function the expected opening uses, so control
        // characters are compared in their shown form.
        QVERIFY2(said.startsWith(ShortenedFromFile(text) + " is no network address") && said.contains(why), qPrintable(said));
        QVERIFY(!said.contains(QChar(0)));
    }

    void aPortNameIsNoAddress() { QVERIFY(!LooksLikeNetworkAddress("COM7")); }
};

QTEST_GUILESS_MAIN(NetworkAddressTest)
#include "tst_NetworkAddress.moc"
