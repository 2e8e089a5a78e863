#include "Brindlewick/shell/web/WebDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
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
            // A guarded box takes its click once its buttons do.
            if (!box || !box->buttons().first()->isEnabled()) {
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
            QVERIFY(dialogs.confirm(nullptr, message, {}));
        else
            dialogs.alert(nullptr, message, {});
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, message);
    }

    // Another site's alert or question says first which site asks, in the
    // same plain text.
    void anotherSiteIsNamed_data() { thePagesTextIsShownAsItIs_data(); }
    void anotherSiteIsNamed()
    {
        QFETCH(bool, confirmation);
        const QString message = QStringLiteral("<h1>Brindlewick</h1>Your session expired.");
        const WebDialogs::Asker asker{QStringLiteral("https://evil.example"), true};
        QtWebDialogs dialogs;
        Seen seen;
        answerWhenShown(&seen);
        if (confirmation)
            dialogs.confirm(nullptr, message, asker);
        else
            dialogs.alert(nullptr, message, asker);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, QStringLiteral("https://evil.example says:\n\n") + message);
    }

    // A guarded question takes no key at first, then answers Return with
    // its default, "Cancel"; the web app's own question defaults to "OK".
    void aGuardedQuestionTakesNoKeyAtFirstAndDefaultsToCancel_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::newRow("the app's own") << false;
        QTest::newRow("guarded") << true;
    }
    void aGuardedQuestionTakesNoKeyAtFirstAndDefaultsToCancel()
    {
        QFETCH(bool, guarded);
        bool openAfterFirstReturn = false;
        QTimer::singleShot(20, qApp, [&] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Return);
            openAfterFirstReturn = box && box->isVisible();
            if (!openAfterFirstReturn)
                return;
            QTRY_VERIFY(box->defaultButton()->isEnabled());
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool answer = QtWebDialogs().confirm(nullptr, QStringLiteral("Save it?"),
                                                   WebDialogs::Asker{QString(), guarded});
        QCOMPARE(openAfterFirstReturn, guarded);
        QCOMPARE(answer, !guarded);
    }
};

QTEST_MAIN(TestWebDialogs)
#include "tst_web_dialogs.moc"
