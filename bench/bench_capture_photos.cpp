// GUI-thread time of the capture panel with ten 12-megapixel photos: each
// add, each show (of a panel holding all ten) and each remove, measured from
// the call to the panel's next painted frame, beside one 60 Hz frame. Also
// when the last file was read and the last thumbnail arrived (both away from
// the GUI thread). Then four sends of the ten photos through the real REST
// client to the fake service on 127.0.0.1: the Return key to its painted
// frame, and every turn of the event loop from there to "Saved".
// Run offscreen or on an X server (optionally with how many photos each
// send carries):
//   QT_QPA_PLATFORM=offscreen build/bench/bench_capture_photos [1-10]
#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/send/APICaptureUploader.h"
#include "Brindlewick/capture/views/AttachmentChip.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "tools/fake-service/FakeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// A 4032 x 3024 picture with gradients and grain, as a phone's JPEG.
QString writePhoto(const QTemporaryDir& dir, int index)
{
    QImage photo(4032, 3024, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 4032, 3024);
    sky.setColorAt(0, QColor::fromHsv((index * 36) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 36 + 90) % 360, 200, 90));
    painter.fillRect(photo.rect(), sky);
    QRandomGenerator random(quint32(index + 1));
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QColor::fromRgb(random.generate()));
        painter.drawLine(random.bounded(4032), random.bounded(3024), random.bounded(4032), random.bounded(3024));
    }
    painter.end();
    const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(index));
    photo.save(path, "JPEG", 85);
    return path;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figures(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// From the action to the panel's next painted frame: the wall-clock time
// and the processor time the GUI thread spent (on a loaded machine the
// first also counts the time the thread waited for a processor).
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing timed(CapturePanelController& controller, const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadMilliseconds();
    action();
    QCoreApplication::processEvents();
    controller.panel()->repaint();
    return {timer.nsecsElapsed() / 1e6, threadMilliseconds() - cpu};
}

// One turn of the event loop, without waiting for events: what the GUI
// thread does between two chances to draw.
Timing turn()
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadMilliseconds();
    QCoreApplication::processEvents();
    return {timer.nsecsElapsed() / 1e6, threadMilliseconds() - cpu};
}

void print(const char* what, const std::vector<Timing>& timings)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Timing& t : timings) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    const Figures w = figures(wall);
    const Figures c = figures(cpu);
    std::printf("%-8s wall median %7.2f ms worst %7.2f ms | GUI-thread CPU median %6.2f ms worst %6.2f ms (%s one "
                "60 Hz frame)\n",
                what, w.median, w.worst, c.median, c.worst, c.median <= 16.7 ? "within" : "over");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // How many of the photos each send carries (all ten unless told).
    const int sent = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 10) : 10;
    Typefaces::registerBundled();
    QTemporaryDir dir;
    QList<QUrl> photos;
    qint64 bytes = 0;
    for (int i = 0; i < 10; ++i) {
        photos.append(QUrl::fromLocalFile(writePhoto(dir, i)));
        bytes += QFile(photos.last().toLocalFile()).size();
    }
    std::printf("ten 4032x3024 JPEGs, %.1f MB together\n", bytes / 1048576.0);

    // The fake service on its own threads, and the REST client signed in to it.
    bwfake::FakeService fake(*bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
    if (!fake.start()) {
        std::printf("the fake service did not start\n");
        return 1;
    }
    auto store = std::make_shared<BWMemorySessionStore>();
    const bwfake::MintedSession minted =
        fake.mintSession(fake.fixture().users.first().value(QStringLiteral("id")).toString());
    BWSession session;
    session.accessToken = minted.accessToken;
    session.refreshToken = minted.refreshToken;
    store->save(session);
    const auto api = std::make_shared<BrindlewickAPI>(fake.apiUrl(), makeURLSession(), store, std::nullopt);
    CapturePanelHooks hooks;
    hooks.uploader = APICaptureUploader::uploaderFor([api] { return api; });
    hooks.isSignedIn = [] { return true; };

    CapturePanelController controller(hooks, std::make_shared<VoiceRecorder>());
    controller.prewarm();
    controller.show();
    QCoreApplication::processEvents();
    QuickCaptureModel* model = controller.model();
    const auto chips = [&] { return controller.panel()->view()->chipArea()->findChildren<AttachmentChip*>(); };
    const auto allThumbnails = [&] {
        const auto all = chips();
        return all.size() == 10
            && std::all_of(all.begin(), all.end(), [](AttachmentChip* c) { return c->showsThumbnail(); });
    };

    QElapsedTimer sinceFirstAdd;
    sinceFirstAdd.start();
    std::vector<Timing> adds;
    for (const QUrl& photo : photos)
        adds.push_back(timed(controller, [&] { model->addFiles({photo}); }));
    double readAfter = -1;
    while (!allThumbnails() && sinceFirstAdd.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (readAfter < 0 && !model->isReadingFiles())
            readAfter = sinceFirstAdd.nsecsElapsed() / 1e6;
    }
    const double thumbnailsAfter = sinceFirstAdd.nsecsElapsed() / 1e6;
    if (model->attachments().size() != 10)
        std::printf("only %lld photos attached: %s\n", qlonglong(model->attachments().size()),
                    qPrintable(model->error().value_or(QString())));

    std::vector<Timing> shows;
    for (int i = 0; i < 20; ++i) {
        controller.hide();
        QCoreApplication::processEvents();
        shows.push_back(timed(controller, [&] { controller.show(); }));
    }

    std::vector<Timing> removes;
    while (!model->attachments().isEmpty()) {
        const QUuid id = model->attachments().first().id;
        removes.push_back(timed(controller, [&] { model->removeAttachment(id); }));
    }

    // Four sends of the photos: Return in the editor, then each turn of the
    // event loop until "Saved" (or a failure).
    std::vector<Timing> returns;
    std::vector<Timing> turns;
    std::vector<double> toSaved;
    for (int send = 0; send < 4; ++send) {
        model->addFiles(photos.mid(0, sent));
        while (model->isReadingFiles())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        model->setText(QStringLiteral("photos %1").arg(send));
        CaptureTextView* editor = controller.panel()->view()->editor();
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        returns.push_back(timed(controller, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &press);
        }));
        Timing longest;
        while (model->phase() == QuickCaptureModel::Phase::saving && sinceReturn.elapsed() < 120000) {
            turns.push_back(turn());
            if (turns.back().wall > longest.wall)
                longest = turns.back();
        }
        toSaved.push_back(sinceReturn.nsecsElapsed() / 1e6);
        std::printf("send %d: longest turn %.2f ms (GUI-thread CPU %.2f ms)\n", send + 1, longest.wall, longest.cpu);
        if (model->phase() != QuickCaptureModel::Phase::saved)
            std::printf("send %d ended without \"Saved\": %s\n", send + 1,
                        qPrintable(model->error().value_or(QStringLiteral("still saving"))));
        controller.hide();
        QCoreApplication::processEvents();
        controller.show();
        QCoreApplication::processEvents();
    }

    print("add", adds);
    print("show", shows);
    print("remove", removes);
    print("Return", returns);
    print("turn", turns);
    std::printf("Return to \"Saved\": median %.0f ms, worst %.0f ms (%d turns of the event loop in all)\n",
                figures(toSaved).median, figures(toSaved).worst, int(turns.size()));
    std::printf("all ten files read %.0f ms after the first add (each add shows its chip at once)\n", readAfter);
    std::printf("all ten thumbnails shown %.0f ms after the first add\n", thumbnailsAfter);
    return 0;
}
