/*
 * Checks the title, detail and action label that the mapping derives from a review item. Each
 * table row holds an item as JSON, which is decoded by the same reply decoder the client's API
 * types use and then mapped, so wrong value types and nulls are covered together with the wording.
 * Task reviews take their wording from the suggestion type and the payload's action; other items
 * take theirs from the payload title, the evidence subject or the source. Many rows are there to
 * fix which of several texts wins, and whether an empty one is passed over.
 */
#include "MappingTestSupport.h"

#include "Brindlewick/service/mapping/BWApprovalMapping.h"

#include <QLocale>
#include <QTest>

using namespace MappingTest;
using namespace Qt::StringLiterals;

namespace {

// The object is wrapped in a list reply and decoded from there, so it must already be in double
// quotes. An item that the decoder drops would leave an empty list; qFatal stops the run then,
// because a helper that returns a value cannot use QVERIFY.
BWAPI::ReviewItem item(const QByteArray& object)
{
    const auto reply = BWAPI::decodeReply<BWAPI::ReviewItems>(json("{'items':[") + object + "]}");
    if (!reply.items || reply.items->elements.size() != 1)
        qFatal("review item did not decode: %s", object.constData());
    return reply.items->elements.first();
}

// The rest is spliced in before the closing brace, so it has to be empty or begin with a comma.
// Its single quotes are all turned into double ones, which means it cannot contain an apostrophe.
QByteArray taskReview(const char* type, const char* rest)
{
    return json("{'id':'r1','suggestion_type':'") + type + json("','target_task':{'title':'File taxes'}") + json(rest)
        + "}";
}

} // namespace

class TestMappingApprovals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Day labels are localised; pin the language they are checked in.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // In the detail column "none" stands for no detail at all, as orNone writes it. An empty
    // title, in contrast, is really expected to be empty text.
    void mapApproval_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("actionLabel");

        // This type alone settles the wording, whatever action the payload names; for the update
        // type the action decides.
        const char* completion = "task_completion_review";
        const char* update = "task_update_review";

        // Task reviews.
        QTest::newRow("completion, whatever the payload says")
            << taskReview(completion, ",'suggested_payload':{'action':'due_date_change'}") << u"Mark done: File taxes"_s
            << u"none"_s << u"Mark done"_s;
        QTest::newRow("update without payload")
            << taskReview(update, "") << u"Add an update: File taxes"_s << u"none"_s << u"Add update"_s;
        // Actions are compared with case, so "Complete" is unknown and falls back to the general
        // wording.
        QTest::newRow("update with an unknown action")
            << taskReview(update, ",'suggested_payload':{'action':'Complete'}") << u"Add an update: File taxes"_s
            << u"none"_s << u"Add update"_s;
        QTest::newRow("update with action complete") << taskReview(update, ",'suggested_payload':{'action':'complete'}")
                                                     << u"Mark done: File taxes"_s << u"none"_s << u"Mark done"_s;
        // The old date comes from the target task and the new one from the patch. The new one
        // carries a time, of which the label shows only the day.
        QTest::newRow("due date change") << json(
            "{'id':'r1','suggestion_type':'task_update_review',"
            "'target_task':{'title':'File taxes','due_date':'2026-03-04'},"
            "'suggested_payload':{'action':'due_date_change','patch':{'due_date':'2026-03-06T10:00:00Z'}}}")
                                         << u"Move due date: File taxes, Mar 4 \u2192 Mar 6"_s << u"none"_s
                                         << u"Move due date"_s;
        QTest::newRow("due date change without dates")
            << taskReview(update, ",'suggested_payload':{'action':'due_date_change'}")
            << u"Move due date: File taxes, no date \u2192 no date"_s << u"none"_s << u"Move due date"_s;
        QTest::newRow("no target task") << json("{'id':'r1','suggestion_type':'task_completion_review'}")
                                        << u"Mark done: a task that is no longer there"_s << u"none"_s
                                        << u"Mark done"_s;
        // An empty title is treated like a missing task, which gives the placeholder.
        QTest::newRow("target task with an empty title")
            << json("{'id':'r1','suggestion_type':'task_completion_review','target_task':{'title':''}}")
            << u"Mark done: a task that is no longer there"_s << u"none"_s << u"Mark done"_s;
        // Spaces are not empty, so the placeholder is not used; cleaning the finished title then
        // trims it down to "Mark done:".
        QTest::newRow("target task titled with spaces only")
            << json("{'id':'r1','suggestion_type':'task_completion_review','target_task':{'title':'   '}}")
            << u"Mark done:"_s << u"none"_s << u"Mark done"_s;
        // The appended text wins over the quote. Its double space and its line break each become a
        // single space.
        QTest::newRow("details: the appended text")
            << taskReview(update,
                          ",'suggested_payload':{'action':'description_append',"
                          "'patch':{'description_append':'Call  back\\nafter lunch'}},"
                          "'evidence':{'quote':'Quote'}")
            << u"Add details: File taxes"_s << u"Call back after lunch"_s << u"Add details"_s;
        // The link is removed in cleaning, and here the emptiness is judged afterwards, so the
        // quote steps in. The quote also wins over the snippet.
        QTest::newRow("details: appended link cleans to nothing, the quote")
            << taskReview(update,
                          ",'suggested_payload':{'action':'description_append',"
                          "'patch':{'description_append':'https://docs.example/x'}},"
                          "'evidence':{'quote':'From the call','snippet':'Snippet'}")
            << u"Add details: File taxes"_s << u"From the call"_s << u"Add details"_s;
        QTest::newRow("details: no patch, the snippet")
            << taskReview(update,
                          ",'suggested_payload':{'action':'description_append'},"
                          "'evidence':{'snippet':'Snippet'}")
            << u"Add details: File taxes"_s << u"Snippet"_s << u"Add details"_s;
        // The content comes last, after the appended text, the quote and the snippet. The entity
        // is decoded to a plain ampersand.
        QTest::newRow("details: then the content")
            << taskReview(update, ",'suggested_payload':{'action':'description_append','content':'Body &amp; more'}")
            << u"Add details: File taxes"_s << u"Body & more"_s << u"Add details"_s;
        // The first quote that is present is taken, even an empty one, so the snippet is not
        // tried. The next row shows that null counts as absent.
        QTest::newRow("an empty quote is chosen and gives no detail")
            << taskReview(completion, ",'evidence':{'quote':'','snippet':'Snippet'}") << u"Mark done: File taxes"_s
            << u"none"_s << u"Mark done"_s;
        QTest::newRow("a null quote is passed over")
            << taskReview(completion, ",'evidence':{'quote':null,'snippet':'Snippet'}") << u"Mark done: File taxes"_s
            << u"Snippet"_s << u"Mark done"_s;
        QTest::newRow("follow-up") << taskReview(update,
                                                 ",'suggested_payload':{'action':'follow_up_task',"
                                                 "'patch':{'follow_up_task':{'title':'Send the deck'}}}")
                                   << u"Add a follow-up to: File taxes"_s << u"Send the deck"_s << u"Add follow-up"_s;
        // The number becomes the text "5", which is no known action; the item still decodes
        // instead of being lost.
        QTest::newRow("numeric action read as text") << taskReview(update, ",'suggested_payload':{'action':5}")
                                                     << u"Add an update: File taxes"_s << u"none"_s << u"Add update"_s;

        // Other types.
        QTest::newRow("payload title and three tasks")
            << json("{'id':'r1','suggestion_type':'email_tasks','suggested_payload':{'title':'Reply to Ana',"
                    "'suggested_tasks':[{},{},{}]}}")
            << u"Reply to Ana"_s << u"none"_s << u"Add 3 tasks"_s;
        // The entries are counted without being looked into, so a null counts as one task. The
        // label then uses the singular.
        QTest::newRow("one task") << json("{'id':'r1','suggested_payload':{'title':'Reply','suggested_tasks':[null]}}")
                                  << u"Reply"_s << u"none"_s << u"Add 1 task"_s;
        // A count of zero does not give "Add 0 tasks" but the general label.
        QTest::newRow("no tasks") << json("{'id':'r1','suggested_payload':{'title':'Reply','suggested_tasks':[]}}")
                                  << u"Reply"_s << u"none"_s << u"Approve"_s;
        // For the payload title, unlike the quote, an empty text is passed over.
        QTest::newRow("empty payload title: the subject")
            << json("{'id':'r1','suggested_payload':{'title':''},'evidence':{'subject':'Invoice 7'}}") << u"Invoice 7"_s
            << u"none"_s << u"Approve"_s;
        QTest::newRow("numeric payload title")
            << json("{'id':'r1','suggested_payload':{'title':42}}") << u"42"_s << u"none"_s << u"Approve"_s;
        // The choice is made before cleaning: the link is not empty, so it is chosen, and nothing
        // replaces it once it has been cleaned away.
        QTest::newRow("payload title of only a link: no fallback after cleaning")
            << json("{'id':'r1','suggested_payload':{'title':'https://example.com/x'},"
                    "'evidence':{'subject':'Subject'}}")
            << u""_s << u"none"_s << u"Approve"_s;
        QTest::newRow("source from the table") << json("{'id':'r1','source_integration':'google_calendar'}")
                                               << u"Calendar review"_s << u"none"_s << u"Approve"_s;
        QTest::newRow("no source") << json("{'id':'r1'}") << u"Agent review"_s << u"none"_s << u"Approve"_s;
        QTest::newRow("empty source") << json("{'id':'r1','source_integration':''}") << u"Agent review"_s << u"none"_s
                                      << u"Approve"_s;
        // The table lookup respects case. A source it does not know keeps its letters and only has
        // its underscores turned into spaces, which is why "field_notes" stays in lower case.
        QTest::newRow("source differing in case from the table")
            << json("{'id':'r1','source_integration':'Google_Calendar'}") << u"Google Calendar review"_s << u"none"_s
            << u"Approve"_s;
        QTest::newRow("source outside the table") << json("{'id':'r1','source_integration':'field_notes'}")
                                                  << u"field notes review"_s << u"none"_s << u"Approve"_s;
        // With its type unknown, the item is not a task review, so the target task's title is
        // ignored and the source names it.
        QTest::newRow("type differing in case is another type")
            << json("{'id':'r1','suggestion_type':'Task_Completion_Review','target_task':{'title':'File taxes'},"
                    "'source_integration':'slack'}")
            << u"Slack review"_s << u"none"_s << u"Approve"_s;
        // Outside task reviews the quote is never a candidate. Entities are decoded once, and the
        // tags that result stay in the text as plain characters.
        QTest::newRow("detail: snippet before content, the quote unused")
            << json("{'id':'r1','suggested_payload':{'title':'T','content':'Content'},"
                    "'evidence':{'quote':'Quote','snippet':'&lt;b&gt;Bold&lt;/b&gt;'}}")
            << u"T"_s << u"<b>Bold</b>"_s << u"Approve"_s;
        QTest::newRow("detail: content when no snippet")
            << json("{'id':'r1','suggested_payload':{'title':'T','content':'Content'},'evidence':{'quote':'Q'}}")
            << u"T"_s << u"Content"_s << u"Approve"_s;
        // As with the quote in task reviews, an empty snippet is still taken and the content is
        // not tried.
        QTest::newRow("detail: an empty snippet is chosen and gives none")
            << json("{'id':'r1','suggested_payload':{'title':'T','content':'Content'},'evidence':{'snippet':''}}")
            << u"T"_s << u"none"_s << u"Approve"_s;
    }

    void mapApproval()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, actionLabel);

        // Both leading colons are needed: this slot hides the mapping function of the same name,
        // and the fetched variable hides the helper item.
        const BWApproval approval = ::mapApproval(::item(item));
        QCOMPARE(approval.id, u"r1"_s);
        // The kind is fixed for every review item, whatever its suggestion type.
        QCOMPARE(approval.kind, u"agent-review"_s);
        QCOMPARE(approval.title, title);
        QCOMPARE(orNone(approval.detail), detail);
        QCOMPARE(orNone(approval.actionLabel), actionLabel);
    }

    void longTitleAndDetailAreCut()
    {
        QString words;
        // Sixty words of five characters make 300, which is over both limits.
        for (int i = 0; i < 60; ++i)
            words += u"word "_s;
        QByteArray object = "{'id':'r1','suggested_payload':{'title':'" + words.toUtf8() + "'},'evidence':{'snippet':'"
            + words.toUtf8() + "'}}";
        // The words contain no quotes, so replacing the single ones touches only the JSON syntax.
        const BWApproval approval = ::mapApproval(item(object.replace('\'', '"')));
        // Five characters a word: the cut falls at the last space before
        // character 200 and 160.
        QCOMPARE(approval.title, words.left(199) + u"\u2026"_s);
        // 32 words fill 160 characters, the last being a space. Dropping that space leaves 159,
        // and the ellipsis brings the detail back to 160; the title works the same way with 40
        // words and 200.
        QCOMPARE(orNone(approval.detail), words.left(159) + u"\u2026"_s);
    }
};

QTEST_GUILESS_MAIN(TestMappingApprovals)
#include "tst_mapping_approvals.moc"
