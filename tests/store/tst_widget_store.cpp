// The widget extension's build of the store: the same records, file and
// session stores, without clearing.
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "support/TestSandbox.h"

#include <QTest>
#include <type_traits>

namespace {
template <typename T>
concept CanClear = requires(T store)
{
    store.clear();
};
} // namespace

static_assert(!CanClear<BWMemorySessionStore>, "the widget extension's stores cannot clear");
static_assert(!CanClear<BWSessionStore>);

class TestWidgetStore : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    void sharesTheSnapshotFile()
    {
        saveSnapshot(placeholderSnapshot());
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(placeholderSnapshot()));
    }
};

QTEST_GUILESS_MAIN(TestWidgetStore)
#include "tst_widget_store.moc"
