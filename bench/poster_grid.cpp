// The poster grid over a movie list the size of a real provider's.
//
//   poster_grid [--items N] [--shots DIR]
//
// In a 1600x900 window (under Xvfb on a display it picks itself when DISPLAY
// is unset):
//  1. a PosterGrid over N generated movies (150,000 by default) held as the
//     screens hold them: a StreamItemList in a StreamItemListModel, and a
//     StreamItemFilterModel over it (the browse screen's grid model). For
//     each: the time from setting the model to the first drawn frame and the
//     cards that frame shows, the time from selecting item 120,000 to the
//     frame that shows its row, the GUI thread's work for one focus move
//     (an arrow key to the next card, which selects it, and the jump to the
//     selected item's row, which finds its row), and the resident memory the
//     grid added (read from /proc/self/statm);
//  2. 200 ArtImages of 200 different 2000x3000 JPEG posters served from
//     127.0.0.1 at once: the decoded size of every image, the longest gap
//     between two drawn frames and the longest stall of the GUI thread
//     (a 1 ms timer's longest late arrival) while they load;
//  3. 200 ArtImages of which 10 addresses send their headers and then
//     nothing, and 1 sends a body that never ends: every good poster must
//     show, and the resident memory must not grow without bound.
// With --shots, PNGs of the grid with its posters and of the header pieces
// and visualisers are written to DIR.

#include "components/art_cache_manager.h"
#include "components/poster_grid_state.h"
#include "app/root_app_state.h"
#include "core/catalogue_models.h"
#include "core/image_cache_limits.h"
#include "core/stream_item_list.h"
#include "tests/support/fake_backend.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures in one process: GUI-thread code changes a property or model, then waits in spinUntil,
// which keeps the event loop turning, while FrameClock counts swapped frames from the render
// thread. The image server lives on its own thread and, once moved there, is reached through
// blocking queued calls. The ArtCacheManager instance is process-wide state: it is set before a
// view loads, replaced while each wall of part 3 runs and put back afterwards. DISPLAY must be
// settled before QGuiApplication is constructed. Parts 1 and 3 feed the exit code (0 when their
// targets are met, 2 when one is missed, 1 when the run cannot go on); part 2 only prints its
// figures.
extern char **environ;

namespace {

// Stays 0 when DISPLAY was already set, so stopXvfb leaves a server that this process did not
// start alone.
pid_t g_xvfb = 0;

// Xvfb picks a free display itself and writes its number to a pipe once it
// accepts clients (other programs on the machine run servers of their own).
void startXvfbWhenNeeded()
{
    if (qEnvironmentVariableIsSet("DISPLAY"))
        return;
    int fds[2];
    if (pipe(fds) != 0) {
        std::fprintf(stderr, "cannot make a pipe for Xvfb\n");
        std::exit(1);
    }
    // Held in a named variable because argv points into its bytes until the spawn. The number is
    // valid in the child too: pipe() sets no close-on-exec flag, so the child inherits the write
    // end under the same number.
    const QByteArray fd = QByteArray::number(fds[1]);
    const char *argv[] = {"Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end is used by this process alone, so the child drops its copy.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawnp(&g_xvfb, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the read loop. While this process still held a write end, read() would not
    // report end of file if Xvfb quit without writing a number, and the loop would block for good.
    close(fds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        std::exit(1);
    }
    QByteArray number;
    char c = 0;
    // Reads one byte at a time up to the newline: "99\n" gives "99" and so DISPLAY ":99". End of
    // file or a read error also ends the loop, and an empty number then means that no server came
    // up.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        std::exit(1);
    }
    qputenv("DISPLAY", ":" + number.trimmed());
}

// Registered with atexit, so it runs after main returns and also when a later check calls
// std::exit. The waitpid reaps the child, so it does not stay behind as a zombie while this
// process winds down.
void stopXvfb()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
    }
}

// Takes the second field of statm, the resident page count, times the page size: 25,600 pages of
// 4096 bytes give 100 MiB. Returns 0 when the file cannot be opened or has fewer than two fields.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Draws and encodes one full-size poster. The hue moves 37 degrees per number, so neighbours look
// clearly different: n = 10 gives 370 % 360 = 10 at the top left and 510 % 360 = 150 at the bottom
// right. It draws text, so it needs the QGuiApplication to exist.
QByteArray posterJpeg(int n)
{
    QImage image(2000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 2000, 3000);
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv((n * 37 + 140) % 360, 220, 90));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 230));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(900);
    font.setBold(true);
    p.setFont(font);
    // Taking 600 off the bottom centres the number at y = 1200, clear of the ellipse, which covers
    // y = 2250 to 2750.
    p.drawText(image.rect().adjusted(0, 0, 0, -600), Qt::AlignCenter, QString::number(n));
    p.setBrush(QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1000, 2500), 700, 250);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 88);
    return bytes;
}

// Spins until `done` or `ms` has passed.
bool spinUntil(const std::function<bool()> &done, int ms)
{
    // The condition is tested before any event is processed, so one that already holds returns at
    // once, and again at the end, so one that comes true right at the deadline still counts. The
    // predicate therefore runs at least twice and may have side effects, as the wall's count has.
    // A predicate that returns false turns this into a plain pause during which events, timers and
    // drawing go on.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Builds an item from inline QML and makes it the view's content. It never returns null: a QML
// error, or a root that is not a QQuickItem, prints the component's errors and ends the process. A
// caller that wants to use the view again deletes the returned root before the next load.
QQuickItem *load(QQuickView &view, const QByteArray &qml)
{
    QQmlComponent c(view.engine());
    c.setData(qml, QUrl(QStringLiteral("qrc:/bench/View.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        std::exit(1);
    }
    view.setContent(QUrl(), nullptr, root);
    return root;
}

// Counts frames and records when the last one was swapped (render thread).
struct FrameClock {
    // Started once in attach and never restarted, so the times below share one origin. The
    // counters are atomic because the swap handler can run on the render thread while the GUI
    // thread reads and resets them.
    QElapsedTimer clock;
    std::atomic<qint64> frames{0};
    // 0 means "no earlier frame": the first frame after the start, or after a reset to 0, sets the
    // time without recording a gap.
    std::atomic<qint64> lastNs{0};
    std::atomic<qint64> longestGapNs{0};
    void attach(QQuickWindow *window)
    {
        clock.start();
        // The connection is direct so that the time is taken at the swap itself. A queued one
        // would wait for the GUI thread and add that thread's stalls to the frame gaps.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const qint64 now = clock.nsecsElapsed();
            // The exchange stores the new time and yields the previous one in a single step: swaps
            // at 100 ms and 116 ms give a gap of 16 ms, which is kept if it is the longest so far.
            const qint64 last = lastNs.exchange(now);
            if (last > 0 && now - last > longestGapNs)
                longestGapNs = now - last;
            ++frames;
        }, Qt::DirectConnection);
    }
    // The count has to be read before the change being timed. With 12 passed in, frame 13 ends the
    // wait, even if it was swapped before this call began.
    bool waitForFrameAfter(qint64 count, int ms)
    {
        return spinUntil([&] { return frames.load() > count; }, ms);
    }
};

} // namespace

int main(int argc, char **argv)
{
    int items = 150000;
    QString shots;
    // An option given last without its value is ignored. atoi yields 0 for text that is not a
    // number, and the lower bound turns that into 1 item.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--items" && i + 1 < argc)
            items = std::max(1, atoi(argv[++i]));
        else if (a == "--shots" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
    }
    startXvfbWhenNeeded();
    // Registered after the start, so from here on a std::exit also stops the server.
    std::atexit(stopXvfb);
    // Selects the X11 platform plugin whatever the session would pick, since the display prepared
    // above is an X display. It has to be set before the application object is constructed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    installAppFonts();

    constexpr int kPosters = 200;
    QList<QByteArray> posters;
    // Encoded up front, so that drawing and JPEG compression stay out of the timed phases. The
    // poster addresses map onto these images by remainder: number 30 gets image 30 % 24 = 6.
    for (int i = 0; i < 24; ++i)
        posters << posterJpeg(i);
    // The image server answers from a thread of its own, as a remote host
    // would: its work must not count as the app's.
    QThread serverThread;
    serverThread.start();
    // Created without a parent, because moveToThread refuses an object that has one.
    auto *server = new FakeBackend;
    server->moveToThread(&serverThread);
    QString baseUrl;
    // Runs on the server's thread, so its sockets belong to that thread. The call blocks until the
    // lambda is done, which makes the captured locals valid inside it and baseUrl ready to read
    // afterwards. The route handler keeps a reference to posters, so that list must stay unchanged
    // and outlive the server.
    QMetaObject::invokeMethod(server, [&] {
        if (server->listen())
            baseUrl = server->baseUrl();
        server->routePrefix("GET", QStringLiteral("/poster/"), [&posters](const FakeRequest &r) {
            const QString name = QFileInfo(r.path).baseName();
            // The leading "w" of the wall's addresses is dropped, so "w30.jpg" and "30.jpg" both
            // give 30.
            const int n = name.mid(name.startsWith(QLatin1Char('w')) ? 1 : 0).toInt();
            return FakeReply::text(posters[n % posters.size()], "image/jpeg");
        });
    }, Qt::BlockingQueuedConnection);
    if (baseUrl.isEmpty()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }

    // A new, empty folder for each run, so no poster can come from an earlier run's disk cache. It
    // is declared before the cache that writes into it and is therefore removed after that cache
    // is destroyed.
    QTemporaryDir cacheDir;
    ArtCacheConfig config;
    config.fileFolder = cacheDir.path() + QStringLiteral("/files");
    config.indexPath = cacheDir.path() + QStringLiteral("/tarvelionArt.json");
    // The app's decoded-image limits and its download limits and time-outs.
    config.memoryImages = ImageCacheLimits::current().maxImages;
    config.memoryBytes = ImageCacheLimits::current().maxBytes;
    ArtCacheManager cache(config);
    ArtCacheManager::setInstance(&cache);

    // The movies as the catalogue holds them, and the browse screen's view of
    // them (a category's rows: here all of them).
    StreamItemList list;
    {
        StreamItemListBuilder builder;
        builder.reserve(items, 0);
        for (int i = 0; i < items; ++i) {
            StreamItem item;
            item.id = QStringLiteral("m%1").arg(i);
            item.name = QStringLiteral("Movie %1").arg(i);
            item.type = QStringLiteral("movie");
            // The fields repeat with different periods, giving 40 categories, the years 1970 to
            // 2024 and ratings from 1.5 to 9.5: item 41 is in category 2, from 2011, rated 6.5.
            // The posters repeat after 200 items, so the long list needs no more than 200
            // downloads.
            item.categoryId = QString::number(1 + i % 40);
            item.year = QString::number(1970 + i % 55);
            item.rating = QString::number(1 + i % 9) + QStringLiteral(".5");
            item.poster = baseUrl + QStringLiteral("/poster/%1.jpg").arg(i % kPosters);
            builder.append(item);
        }
        list = builder.finish();
    }
    StreamItemListModel listModel(CatalogueKind::movie);
    listModel.setItems(list);
    StreamItemFilterModel filterModel;
    filterModel.setSource(&listModel);
    {
        // Maps each row to itself, so item 120,000 is at row 120,000 in both models and one
        // measuring routine can use the same ids and index for either.
        std::vector<int> rows(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i)
            rows[size_t(i)] = i;
        filterModel.setRows(std::move(rows));
    }

    // 1. The grid.
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1600, 900);
    view.setColor(QColor(0x0B, 0x0F, 0x19));
    FrameClock frames;
    // Attached before the window is shown, so the very first frame is counted.
    frames.attach(&view);
    view.show();
    // Once a target is missed this stays false: later results are combined with && and cannot set
    // it back to true.
    bool allTargetsMet = true;
    // Runs the whole sequence for one model in the shared window: an empty grid, the model, the
    // jump, the focus move, and then the root is deleted. The grid is loaded without a model
    // first, so that building the component itself is not part of the first-frame time.
    auto measureGrid = [&](const char *label, QAbstractItemModel *model) {
        // The browse screen selects the item whose card takes the focus.
        QQuickItem *root = load(view, R"(
            import QtQuick
            import Tarvelion
            Item {
                PosterGrid {
                    id: grid
                    objectName: "grid"
                    anchors.fill: parent
                    anchors.margins: 24
                    cacheExtent: 400
                    emptyMessage: "loading"
                    focusSelected: true
                    progressOf: (row) => row.progress
                    isLocked: (row) => row.id === "m9" || row.id === "m10"
                    tagOf: (row) => row.id === "m6" || row.id === "m10" ? "NEW" : ""
                    onSelect: (row, itemId) => grid.selectedId = itemId
                }
            })");
        // The frame count runs on across calls, so this waits in earnest only until the window has
        // drawn at all; the pause after it lets the new, empty grid settle.
        if (!spinUntil([&] { return frames.frames.load() >= 1; }, 10000)) {
            std::fprintf(stderr, "no frames drawn\n");
            std::exit(1);
        }
        spinUntil([] { return false; }, 300);
        QQuickItem *grid = root->findChild<QQuickItem *>(QStringLiteral("grid"));
        auto *state = grid->findChild<PosterGridState *>();
        QQuickItem *gridView = grid->findChild<QQuickItem *>(QStringLiteral("posterGridView"));
        // Counts the cards that overlap the visible band, partly shown ones included; the
        // titleText property tells a card from other children of the content item. With contentY
        // 1000 and a view 800 high, a card from 900 to 1020 counts and one that starts at 1800
        // does not.
        auto cardsShown = [&] {
            int n = 0;
            const double top = gridView->property("contentY").toDouble();
            const double bottom = top + gridView->height();
            for (QQuickItem *child : gridView->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (child->property("titleText").isValid() && child->isVisible() && child->y() + child->height() > top
                    && child->y() < bottom)
                    ++n;
            }
            return n;
        };
        // Taken with the empty grid already loaded, so the window, the QML engine and the
        // component are not charged to the grid.
        const double rssBefore = residentMiB();

        QElapsedTimer t;
        qint64 before = frames.frames.load();
        // The cards a frame shows are those built when it was synchronised:
        // counted on the GUI thread right after that.
        int cardsInFirstFrame = -1;
        // A one-shot connection. The handler has to disconnect itself, yet its handle exists only
        // once connect has returned, so both sides share it through the pointer. With a direct
        // connection the count runs inside the synchronising step, while the GUI thread is held
        // and the item tree cannot change.
        auto firstSync = std::make_shared<QMetaObject::Connection>();
        *firstSync = QObject::connect(&view, &QQuickWindow::afterSynchronizing, &view, [&, firstSync] {
            QObject::disconnect(*firstSync);
            cardsInFirstFrame = cardsShown();
        }, Qt::DirectConnection);
        t.start();
        grid->setProperty("model", QVariant::fromValue(static_cast<QObject *>(model)));
        frames.waitForFrameAfter(before, 10000);
        const double firstFrameMs = t.nsecsElapsed() / 1e6;

        spinUntil([] { return false; }, 500);
        bool checked = false;
        double jumpedAtMs = 0;
        // Records the first scroll check after checked was last cleared; later ones leave the time
        // alone. The handler captures locals of this call, so it is disconnected before they go.
        auto checkedConnection = QObject::connect(state, &PosterGridState::scrollChecked, [&] {
            if (!checked)
                jumpedAtMs = t.nsecsElapsed() / 1e6;
            checked = true;
        });
        QElapsedTimer lookup;
        lookup.start();
        const int row = state->rowOfId(QStringLiteral("m120000"));
        const double lookupMs = lookup.nsecsElapsed() / 1e6;
        // Cleared here because a check may have run during the pause above, and an old one would
        // end the wait too early. Restarting t gives the check and the drawn frame the same
        // origin.
        checked = false;
        t.restart();
        grid->setProperty("selectedId", QStringLiteral("m120000"));
        spinUntil([&] { return checked; }, 10000);
        // Read after the scroll check, so the frame waited for was swapped after the scroll
        // position had been set. If the check comes at 18 ms and that frame at 30 ms, the report
        // shows 30.0 in total, 18.0 of waiting and 12.0 for the jump.
        before = frames.frames.load();
        frames.waitForFrameAfter(before, 10000);
        const double jumpMs = t.nsecsElapsed() / 1e6;
        const double jumpWaitMs = jumpedAtMs;
        const double shownTop = gridView->property("contentY").toDouble();
        spinUntil([] { return false; }, 300);

        // One focus move: the card of item 120,000 has the focus; the right
        // arrow moves it to the next card, which selects item 120,001; after
        // the next frame the grid finds that item's row and scrolls to it.
        QQuickItem *focused = nullptr;
        // Cards exist only for rows near the visible part, so finding this one also proves that
        // the jump reached its row. If it is missing, focused stays null and the targets count as
        // missed.
        for (QQuickItem *child : gridView->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (child->property("itemName").toString() == QLatin1String("Movie 120000"))
                focused = child;
        }
        // -1 stands for "not measured". Without a focused card the sum is -2, which would pass the
        // limit of 2 ms, so the verdict below has to test focused as well.
        double keyMs = -1, scrollMs = -1;
        QString selectedAfter;
        if (focused) {
            // Items get active focus only in an active window. The wait is capped at 3 seconds and
            // the run goes on either way.
            view.requestActivate();
            spinUntil([&] { return view.isActive(); }, 3000);
            // The view's current index and the focused card must agree before the key is sent,
            // since the arrow moves on from there.
            gridView->setProperty("currentIndex", 120000);
            focused->forceActiveFocus();
            spinUntil([] { return false; }, 200);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
            QElapsedTimer move;
            move.start();
            // sendEvent returns after the handlers have run, so the time covers the whole
            // synchronous work of the key press; the selected id can be read straight afterwards.
            QCoreApplication::sendEvent(&view, &press);
            keyMs = move.nsecsElapsed() / 1e6;
            QCoreApplication::sendEvent(&view, &release);
            selectedAfter = grid->property("selectedId").toString();
            checked = false;
            spinUntil([&] { return checked; }, 10000);
            // The jump as it ran after the frame, once more: it finds the
            // selected item's row and sets the scroll position.
            move.restart();
            state->scrollToSelected();
            scrollMs = move.nsecsElapsed() / 1e6;
        }
        QObject::disconnect(checkedConnection);
        const double focusMoveMs = keyMs + scrollMs;
        // Read before the root is deleted, so it includes the cards, the look-up data and the
        // images that the grid brought in so far.
        const double rssGrid = residentMiB();

        std::printf("poster grid over the %s, %d items, 1600x900 window\n", label, items);
        std::printf("  first frame after setting the model    %8.1f ms   (target < 50)\n", firstFrameMs);
        std::printf("    cards shown in that frame            %8d\n", cardsInFirstFrame);
        std::printf("  select item 120000 to its drawn row    %8.1f ms   (target < 50; row %d, contentY %.0f)\n",
                    jumpMs, row, shownTop);
        std::printf("    waiting for the frame after the change %7.1f ms\n", jumpWaitMs);
        std::printf("    the jump to its drawn frame          %8.1f ms\n", jumpMs - jumpWaitMs);
        std::printf("    the id look-up (the model's)         %8.3f ms\n", lookupMs);
        std::printf("  one focus move (GUI thread)            %8.3f ms   (target < 2; key %.3f + jump %.3f; "
                    "selected %s)\n",
                    focusMoveMs, keyMs, scrollMs, qPrintable(selectedAfter));
        std::printf("  resident memory added by the grid      %8.1f MiB  (target < 30; %.1f -> %.1f)\n",
                    rssGrid - rssBefore, rssBefore, rssGrid);
        // A fast run is not enough: the first frame must show at least one card, and the arrow
        // must have selected exactly the next item, so a blank grid or a key that did nothing
        // cannot pass.
        const bool met = firstFrameMs < 50 && cardsInFirstFrame > 0 && jumpMs < 50 && focused && focusMoveMs < 2
            && selectedAfter == QLatin1String("m120001") && rssGrid - rssBefore < 30;
        std::printf("  %s\n", met ? "all targets met" : "TARGETS MISSED");
        allTargetsMet = allTargetsMet && met;

        if (!shots.isEmpty() && model == &filterModel) {
            QDir().mkpath(shots);
            // Item m7 sits among m6, m9 and m10, the rows for which the tag and lock callbacks
            // above give a result, so the picture can show those marks.
            grid->setProperty("selectedId", QStringLiteral("m7"));
            spinUntil([&] {
                // Both download counters are also 0 before the first request starts. Asking for at
                // least 8 entries keeps the wait from ending at that moment.
                return cache.downloadsInFlight() == 0 && cache.downloadsQueued() == 0 && cache.entryCount() >= 8;
            }, 20000);
            spinUntil([] { return false; }, 600);
            view.grabWindow().save(shots + QStringLiteral("/poster_grid.png"));
        }
        // Frees the grid and its cards before the next call reads its own memory baseline.
        delete root;
        spinUntil([] { return false; }, 300);
    };
    // The first grid of the run also compiles the card's QML and loads its
    // fonts: a small one first, so the figures are those of a screen that
    // has shown cards before (its own time is printed).
    {
        // These items have no poster address, so no image is requested here. The root is deleted
        // at the end of the block, before this model goes out of scope.
        StreamItemListModel warm(CatalogueKind::movie);
        StreamItemListBuilder builder;
        for (int i = 0; i < 100; ++i) {
            StreamItem item;
            item.id = QStringLiteral("w%1").arg(i);
            item.name = QStringLiteral("Warm %1").arg(i);
            builder.append(item);
        }
        warm.setItems(builder.finish());
        QQuickItem *root = load(view, R"(
            import QtQuick
            import Tarvelion
            PosterGrid { anchors.fill: parent; anchors.margins: 24 })");
        spinUntil([] { return false; }, 300);
        QElapsedTimer warmClock;
        warmClock.start();
        const qint64 before = frames.frames.load();
        root->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&warm)));
        frames.waitForFrameAfter(before, 10000);
        std::printf("first grid of the run (100 items, compiles the cards): first frame %.1f ms\n",
                    warmClock.nsecsElapsed() / 1e6);
        delete root;
        spinUntil([] { return false; }, 300);
    }
    measureGrid("StreamItemListModel", &listModel);
    measureGrid("StreamItemFilterModel", &filterModel);

    // 2. Two hundred large posters at once.
    QQuickView wall;
    wall.engine()->addImportPath(QStringLiteral("qrc:/"));
    wall.setResizeMode(QQuickView::SizeRootObjectToView);
    wall.resize(1600, 900);
    wall.setColor(QColor(0x0B, 0x0F, 0x19));
    // This window has its own clock, so frames of the first window, which is still open, do not
    // hide a gap in this one.
    FrameClock wallFrames;
    wallFrames.attach(&wall);
    // While base is empty every url is empty too; setting it later changes all 200 bindings
    // together, which is what makes the load simultaneous. The tiles take 20 x 72 + 19 x 4 = 1516
    // pixels across and 10 x 86 + 9 x 4 = 896 down, so the whole wall fits in the window.
    QQuickItem *wallRoot = load(wall, R"(
        import QtQuick
        import Tarvelion
        Item {
            property string base: ""
            Rectangle {
                // Keeps frames coming, so a stall shows as a gap.
                width: 40; height: 40; color: "#FFFFC107"
                NumberAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
            }
            Grid {
                objectName: "wall"
                x: 50; columns: 20; spacing: 4
                Repeater {
                    model: 200
                    ArtImage {
                        required property int index
                        width: 72; height: 86
                        url: base === "" ? "" : base + index + ".jpg"
                        role: ArtRole.Poster
                    }
                }
            }
        })");
    wall.show();
    spinUntil([&] { return wallFrames.frames.load() >= 5; }, 10000);
    spinUntil([] { return false; }, 300);

    QElapsedTimer guiClock;
    guiClock.start();
    // As with the frame clock, 0 means "no earlier tick", so the first tick after a reset records
    // nothing.
    qint64 lastTick = 0;
    qint64 longestStallNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // The value is the time between two ticks, the timer's own 1 ms included: an idle loop gives
    // about 1 ms, and a handler that blocks for 20 ms shows up as roughly 20.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = guiClock.nsecsElapsed();
        if (lastTick > 0)
            longestStallNs = std::max(longestStallNs, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);
    // The same scene before any poster loads: what the software renderer
    // alone costs (Xvfb has no GPU; frames are drawn by llvmpipe).
    wallFrames.longestGapNs = 0;
    wallFrames.lastNs = 0;
    spinUntil([] { return false; }, 1500);
    const double idleFrameGapMs = wallFrames.longestGapNs / 1e6;
    const double idleStallMs = longestStallNs / 1e6;
    // Starts the figures afresh, so the slowest moment of the idle phase is not reported as a
    // stall of the loading phase.
    longestStallNs = 0;
    lastTick = 0;
    wallFrames.longestGapNs = 0;
    wallFrames.lastNs = 0;
    QElapsedTimer loadTime;
    loadTime.start();
    // With the "w" the addresses differ from those of the grid's items, so these posters have not
    // been fetched by part 1.
    wallRoot->setProperty("base", baseUrl + QStringLiteral("/poster/w"));
    QQuickItem *wallGrid = wallRoot->findChild<QQuickItem *>(QStringLiteral("wall"));
    // The Repeater is a child of the Grid as well; testing for the loaded property leaves it out.
    auto arts = [&] {
        QList<QQuickItem *> out;
        for (QQuickItem *child : wallGrid->childItems()) {
            if (child->property("loaded").isValid())
                out << child;
        }
        return out;
    };
    spinUntil([&] {
        const auto list = arts();
        // The size has to be checked too, because all_of is true for an empty list. After 60
        // seconds the wait gives up and the figures are printed as they stand.
        return list.size() == kPosters
            && std::all_of(list.begin(), list.end(), [](QQuickItem *a) { return a->property("loaded").toBool(); });
    }, 60000);
    const double allLoadedMs = loadTime.nsecsElapsed() / 1e6;
    spinUntil([] { return false; }, 200);
    ticker.stop();

    int at240x360 = 0;
    int loaded = 0;
    QSize largest;
    for (QQuickItem *a : arts()) {
        loaded += a->property("loaded").toBool() ? 1 : 0;
        QQuickItem *image = a->findChild<QQuickItem *>(QStringLiteral("artImage"));
        // The implicit size follows the decoded picture, not the 72x86 tile. 240x360 keeps the 2:3
        // shape of the source with about 1/69 of its pixels: at 4 bytes each, 345,600 bytes in
        // place of 24,000,000.
        const QSize s(image->property("implicitWidth").toInt(), image->property("implicitHeight").toInt());
        at240x360 += s == QSize(240, 360) ? 1 : 0;
        // Grows width and height separately, so a single image that was decoded too large in
        // either direction shows in the report.
        largest = largest.expandedTo(s);
    }
    std::printf("200 posters of 2000x3000 at once\n");
    std::printf("  loaded                                 %8d in %.0f ms\n", loaded, allLoadedMs);
    std::printf("  decoded at 240x360                     %8d   (largest decoded %dx%d)\n", at240x360,
                largest.width(), largest.height());
    std::printf("  longest gap between drawn frames       %8.1f ms   (%.1f ms before the posters loaded)\n",
                wallFrames.longestGapNs / 1e6, idleFrameGapMs);
    std::printf("  longest stall of the GUI thread        %8.1f ms   (%.1f ms before; 1 ms timer)\n",
                longestStallNs / 1e6, idleStallMs);

    // The cache's own share of the GUI thread: 200 other posters fetched,
    // decoded and stored with no window drawing them.
    {
        QTemporaryDir dir2;
        ArtCacheConfig config2;
        config2.fileFolder = dir2.path() + QStringLiteral("/files");
        config2.indexPath = dir2.path() + QStringLiteral("/tarvelionArt.json");
        // Used directly and never installed as the instance. Its folder is new, so the posters
        // have to be downloaded and decoded rather than read back from disk.
        ArtCacheManager bare(config2);
        // Hiding the wall stops its endless animation from being drawn, which would otherwise add
        // rendering work to the stall figure.
        wall.hide();
        spinUntil([] { return false; }, 300);
        int answered = 0;
        int small = 0;
        longestStallNs = 0;
        lastTick = 0;
        ticker.start(1);
        QElapsedTimer bareTime;
        bareTime.start();
        for (int i = 0; i < kPosters; ++i) {
            bare.fetch(baseUrl + QStringLiteral("/poster/b%1.jpg").arg(i), ArtRole::poster, [&](const QImage &image) {
                ++answered;
                small += image.size() == QSize(240, 360) ? 1 : 0;
            });
        }
        spinUntil([&] { return answered == kPosters; }, 60000);
        const double bareMs = bareTime.nsecsElapsed() / 1e6;
        spinUntil([] { return false; }, 100);
        ticker.stop();
        std::printf("the cache alone, 200 other posters, no window\n");
        std::printf("  answered at 240x360                    %8d in %.0f ms\n", small, bareMs);
        std::printf("  longest stall of the GUI thread        %8.1f ms   (target <= 16; 1 ms timer)\n",
                    longestStallNs / 1e6);
        wall.show();
    }

    // 3. Hostile addresses among 200 posters: 10 hosts that send their
    // headers and then nothing (they hold every download slot first), and one
    // whose body never ends. The same wall with 200 good addresses first: what
    // 200 shown posters cost by themselves.
    QMetaObject::invokeMethod(server, [server] {
        // Added on the server's own thread, and the call returns once both routes are in place,
        // before a wall can ask for them.
        server->routePrefix("GET", QStringLiteral("/silent/"), FakeReply::headThenHang(200, 200000));
        // The ll suffix makes the shift 64 bits wide: the result, 8,589,934,592, does not fit in
        // an int.
        server->route("GET", QStringLiteral("/endless.jpg"), FakeReply::endless(8ll << 30, "image/jpeg"));
    }, Qt::BlockingQueuedConnection);
    struct WallResult {
        int goodShown = 0;
        int failed = 0;
        // Stays -1 if the good posters are never all on show at the same time.
        double shownAtMs = -1;
        double growthMiB = 0;
        double peakGrowthMiB = 0;
    };
    // Loads one wall of 200 tiles with a cache of its own and reports what was shown and what it
    // cost. The tag keeps the addresses of the two runs apart ("g25.jpg" and "h25.jpg"), and the
    // copied config keeps the memory limits of the main cache, so the two results can be compared.
    auto runWall = [&](bool hostile, const QString &tag) {
        WallResult r;
        QTemporaryDir dir3;
        ArtCacheConfig config3 = config;
        config3.fileFolder = dir3.path() + QStringLiteral("/files");
        config3.indexPath = dir3.path() + QStringLiteral("/tarvelionArt.json");
        auto hostileCache = std::make_unique<ArtCacheManager>(config3);
        // Installed before the QML is loaded. The cache is declared before the view, so it is
        // destroyed after it.
        ArtCacheManager::setInstance(hostileCache.get());
        QQuickView bad;
        bad.engine()->addImportPath(QStringLiteral("qrc:/"));
        bad.setResizeMode(QQuickView::SizeRootObjectToView);
        bad.resize(1600, 900);
        bad.setColor(QColor(0x0B, 0x0F, 0x19));
        // In a hostile wall, tiles 0 to 9 ask for silent addresses, tile 10 for the endless one
        // and tiles 11 to 199 for good posters. The low numbers come first, so the bad addresses
        // are at the head of the wall.
        QQuickItem *badRoot = load(bad, R"(
            import QtQuick
            import Tarvelion
            Item {
                property string base: ""
                property string tag: ""
                property bool hostile: false
                Grid {
                    objectName: "wall"
                    columns: 20; spacing: 4
                    Repeater {
                        model: 200
                        ArtImage {
                            required property int index
                            objectName: "art" + index
                            width: 72; height: 86
                            url: base === "" ? ""
                                 : hostile && index < 10 ? base + "/silent/" + index + ".jpg"
                                 : hostile && index === 10 ? base + "/endless.jpg"
                                 : base + "/poster/" + tag + index + ".jpg"
                            role: ArtRole.Poster
                        }
                    }
                }
            })");
        bad.show();
        spinUntil([] { return false; }, 500);
        const double rssBefore = residentMiB();
        double rssPeak = rssBefore;
        QElapsedTimer clock;
        clock.start();
        badRoot->setProperty("tag", tag);
        badRoot->setProperty("hostile", hostile);
        // Has to be set last: the urls stay empty until base has a value. With base first, the
        // tiles would at once ask for addresses without the tag and without the hostile ones.
        badRoot->setProperty("base", baseUrl);
        const int good = hostile ? kPosters - 11 : kPosters;
        QQuickItem *wallItem = badRoot->findChild<QQuickItem *>(QStringLiteral("wall"));
        // Serves as the wait's condition and gathers the result on the way: every poll refreshes
        // the counts in r and samples the memory, and the first poll that finds all good posters
        // sets the time. It is satisfied when each tile has either loaded or failed, in the
        // hostile wall 189 + 11 = 200.
        auto count = [&] {
            int failed = 0, goodShown = 0;
            for (QQuickItem *art : wallItem->childItems()) {
                // Skips the Repeater, which is also a child here and has no such name.
                if (!art->objectName().startsWith(QLatin1String("art")))
                    continue;
                const int i = art->objectName().mid(3).toInt();
                const bool isGood = !hostile || i > 10;
                goodShown += isGood && art->property("loaded").toBool() ? 1 : 0;
                failed += art->property("failed").toBool() ? 1 : 0;
            }
            r.goodShown = goodShown;
            r.failed = failed;
            rssPeak = std::max(rssPeak, residentMiB());
            if (goodShown == good && r.shownAtMs < 0)
                r.shownAtMs = clock.nsecsElapsed() / 1e6;
            return goodShown + failed == kPosters;
        };
        spinUntil(count, 120000);
        count();
        for (QQuickItem *art : wallItem->childItems()) {
            const int i = art->objectName().mid(3).toInt();
            if (art->objectName().startsWith(QLatin1String("art")) && (!hostile || i > 10)
                && !art->property("loaded").toBool())
                std::printf("  good poster %d not shown (status %d)\n", i, art->property("status").toInt());
        }
        spinUntil([] { return false; }, 300);
        // Read while the wall is still up, so it is the cost of holding its posters; the peak
        // comes from the samples taken while they loaded.
        r.growthMiB = residentMiB() - rssBefore;
        r.peakGrowthMiB = rssPeak - rssBefore;
        delete badRoot;
        // Done before hostileCache is destroyed at the end of this call, so the instance never
        // points at a dead cache.
        ArtCacheManager::setInstance(&cache);
        return r;
    };
    {
        const WallResult base = runWall(false, QStringLiteral("g"));
        const WallResult bad = runWall(true, QStringLiteral("h"));
        qint64 endlessSent = 0;
        // The counter is read on the server's thread, which also sends the bytes. The call blocks,
        // so endlessSent is filled in before it is printed.
        QMetaObject::invokeMethod(server, [&] { endlessSent = server->endlessBytesSent(); },
                                  Qt::BlockingQueuedConnection);
        std::printf("200 posters, production limits\n");
        std::printf("  all 200 addresses good: shown %d in %.0f ms, resident memory growth %.1f MiB (peak %.1f)\n",
                    base.goodShown, base.shownAtMs, base.growthMiB, base.peakGrowthMiB);
        std::printf("  10 silent addresses and 1 endless one among them:\n");
        std::printf("    good posters shown                   %8d of %d   (after %.0f ms)\n", bad.goodShown,
                    kPosters - 11, bad.shownAtMs);
        std::printf("    fallbacks shown                      %8d   (the 11 hostile addresses)\n", bad.failed);
        std::printf("    endless body bytes sent to the app   %8.1f MiB\n", endlessSent / (1024.0 * 1024.0));
        std::printf("    resident memory growth               %8.1f MiB  (peak %.1f; %.1f more than the good wall)\n",
                    bad.growthMiB, bad.peakGrowthMiB, bad.peakGrowthMiB - base.peakGrowthMiB);
        // Exactly 11 failures are required: a hostile address still pending when the time ran out
        // counts as a miss, as does a good poster that did not appear. The memory limit applies to
        // the peak, not to what is left at the end.
        const bool met = bad.goodShown == kPosters - 11 && bad.failed == 11 && bad.peakGrowthMiB < 100;
        std::printf("    %s\n", met ? "all targets met (growth < 100 MiB)" : "TARGETS MISSED (growth < 100 MiB)");
        allTargetsMet = allTargetsMet && met;
    }

    if (!shots.isEmpty()) {
        // The wall was shown again after the cache-only run and still holds its posters.
        wall.grabWindow().save(shots + QStringLiteral("/poster_wall.png"));
        QQuickView header;
        header.engine()->addImportPath(QStringLiteral("qrc:/"));
        header.setResizeMode(QQuickView::SizeRootObjectToView);
        header.resize(1000, 620);
        header.setColor(QColor(0x0B, 0x0F, 0x19));
        load(header, R"(
            import QtQuick
            import Tarvelion
            Item {
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 20; spacing: 24
                    BrandWordmark { size: 64; anchors.horizontalCenter: parent.horizontalCenter }
                    Row {
                        spacing: 16; anchors.horizontalCenter: parent.horizontalCenter
                        HeaderChipBox { AppText { text: "Movies"; wrapMode: Text.NoWrap; font.pixelSize: 14 } }
                        ClockChip {}
                        BrandWordmark { size: 18 }
                    }
                    Row {
                        spacing: 40; anchors.horizontalCenter: parent.horizontalCenter
                        EqualizerBars { playing: true; count: 9; height: 56 }
                        EqualizerBars { playing: false; count: 9; height: 56 }
                        EqualizerBars { playing: true; count: 5; height: 22; color: "#FF7DD3FC" }
                    }
                    SpectrumWave { width: 900; playing: true }
                    SpectrumWave { width: 900; busy: true }
                    DeviceFooter { width: 900; mac: "00:1A:2B:3C:4D:5E" }
                }
            })");
        header.show();
        // Gives the window time to appear and the playing bars and waves time to move before the
        // picture is taken.
        spinUntil([] { return false; }, 1200);
        header.grabWindow().save(shots + QStringLiteral("/header_visualisers.png"));
    }
    // The cache is a local of main, so the pointer to it is cleared before it goes out of scope.
    ArtCacheManager::setInstance(nullptr);
    // The server is deleted on its own thread, where its sockets live. This has to happen before
    // quit(), since a blocking call needs that thread's event loop to be running. The wait() then
    // matters because destroying a QThread that is still running aborts the process.
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return allTargetsMet ? 0 : 2;
}
