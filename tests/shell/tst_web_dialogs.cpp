#include "Brindlewick/shell/web/WebDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The alerts and confirmations a page asks for, as the user sees them.
class TestWebDialogs : public QObject {
    Q_OBJECT

    struct Seen {
        Qt::TextFormat format = Qt::AutoText;
        QString text;
    };

    // Reads the message box once it is up, then presses its first button.
    static void answerWhenShown(Seen* seen)
    {
        QTimer::singleShot(20, qApp, [seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                answerWhenShown(seen);
                return;
            }
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            seen->format = label ? label->textFormat() : Qt::AutoText;
            seen->text = label ? label->text() : QString();
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    void thePagesTextIsShownAsItIs_data()
    {
        QTest::addColumn<bool>("confirmation");
        QTest::newRow("alert") << false;
        QTest::newRow("confirm") << true;
    }
    void thePagesTextIsShownAsItIs()
    {
        QFETCH(bool, confirmation);
        // Markup of the page's making: a live link and a look of our own.
        const QString message =
            QStringLiteral("<b>Session expired.</b> <a href=\"https://example.com/login\">Sign in again</a>");
        QtWebDialogs dialogs;
        Seen seen;
        answerWhenShown(&seen);
        if (confirmation)
            QVERIFY(dialogs.confirm(nullptr, message));
        else
            dialogs.alert(nullptr, message);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, message);
    }
};

QTEST_MAIN(TestWebDialogs)
#include "tst_web_dialogs.moc"
