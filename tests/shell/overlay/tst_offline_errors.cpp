/*
 * Checks two decisions without touching the network: which reachability values count as satisfied,
 * and which web load errors count as offline. The errors are made by hand and chained through
 * their underlying member, so that the search for a cause can be tested at an exact depth. The
 * limits come from offlineErrorCodes and offlineErrorDepth where possible, and fixed rows pin
 * single codes beside them.
 */
#include "Brindlewick/shell/overlay/NetworkMonitor.h"
#include "Brindlewick/shell/overlay/OfflineErrors.h"

#include <QTest>

namespace {

WebLoadError error(WebLoadError::Domain domain, int code)
{
    WebLoadError made;
    made.domain = domain;
    made.code = code;
    return made;
}

WebLoadError engine(int code)
{
    return error(WebLoadError::Domain::Engine, code);
}

// `cause` buried `depth` levels beneath errors that are not offline
// (depth 0: the error itself).
WebLoadError buried(const WebLoadError& cause, int depth)
{
    WebLoadError top = cause;
    for (int level = 0; level < depth; ++level) {
        // The wrapper's code must not itself count as offline, or the buried rows would pass
        // without the cause being found. With depth 2 the result is wrapper, wrapper, cause.
        WebLoadError wrapper = engine(-2); // Chromium's generic "failed"
        wrapper.underlying = std::make_shared<const WebLoadError>(top);
        top = wrapper;
    }
    return top;
}

} // namespace

// Lets QVariant carry the error, which the test table's column needs. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(WebLoadError)

class TestOfflineErrors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyADisconnectedMachineIsOffline_data()
    {
        QTest::addColumn<QNetworkInformation::Reachability>("reachability");
        QTest::addColumn<bool>("satisfied");
        QTest::newRow("online") << QNetworkInformation::Reachability::Online << true;
        QTest::newRow("site: a service on the LAN may answer") << QNetworkInformation::Reachability::Site << true;
        QTest::newRow("local: a service on the loopback may answer") << QNetworkInformation::Reachability::Local
                                                                     << true;
        // An unknown state counts as satisfied, so a missing answer is not mistaken for a lost
        // connection.
        QTest::newRow("not known yet") << QNetworkInformation::Reachability::Unknown << true;
        QTest::newRow("disconnected") << QNetworkInformation::Reachability::Disconnected << false;
    }
    void onlyADisconnectedMachineIsOffline()
    {
        QFETCH(QNetworkInformation::Reachability, reachability);
        QFETCH(bool, satisfied);
        QCOMPARE(NetworkMonitor::isSatisfied(reachability), satisfied);
    }

    void classifies_data()
    {
        QTest::addColumn<WebLoadError>("error");
        QTest::addColumn<bool>("offline");
        // Takes in codes added to the list later, but cannot show that a code belongs there; the
        // fixed rows below do that for a few.
        for (const int code : offlineErrorCodes)
            QTest::addRow("engine %d", code) << engine(code) << true;
        QTest::newRow("our load time-out") << WebLoadError::loadTimeout() << true;
        QTest::newRow("aborted (a cancellation)") << engine(WebLoadError::Aborted) << false;
        QTest::newRow("invalid URL") << engine(-300) << false;
        QTest::newRow("secure connection failed") << engine(-107) << true;
        QTest::newRow("certificate invalid (a connection that was made)") << engine(-207) << false;
        QTest::newRow("file not found") << engine(-6) << false;
        QTest::newRow("HTTP 503") << error(WebLoadError::Domain::HttpStatus, 503) << false;
        // The domain decides before the number does: -106 is offline as an engine code, as the
        // buried rows show, but not as an HTTP status.
        QTest::newRow("HTTP status that looks like a code") << error(WebLoadError::Domain::HttpStatus, -106) << false;
        QTest::newRow("one level down") << buried(engine(-7), 1) << true;
        // The outermost error is the first level, so offlineErrorDepth - 1 wrappers leave the
        // cause on the last level searched, and one more puts it out of reach.
        QTest::newRow("deepest level that counts") << buried(engine(-106), offlineErrorDepth - 1) << true;
        QTest::newRow("one level below that") << buried(engine(-106), offlineErrorDepth) << false;
        // Three wrappers make the time-out the fourth error in the chain, so this row holds only
        // while offlineErrorDepth is at least 4.
        QTest::newRow("time-out at the deepest level") << buried(WebLoadError::loadTimeout(), 3) << true;
    }

    void classifies()
    {
        QFETCH(WebLoadError, error);
        QFETCH(bool, offline);
        QCOMPARE(isOfflineError(error), offline);
    }
};

QTEST_GUILESS_MAIN(TestOfflineErrors)
#include "tst_offline_errors.moc"
