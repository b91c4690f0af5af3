// The browse page over a catalogue the size of a large provider's.
//
//   browse [--runs N] [--shots DIR] [--switches N]
//
// With the generated catalogue of 50,000 live channels in 500 categories,
// 150,000 movies in 800 categories and 20,000 series, and again with one ten
// times smaller (so the growth shows), in a 1600x900 window (run it under
// Xvfb with QT_QPA_PLATFORM=xcb, or offscreen):
//  (a) the movie page pushed (over a radio page, in one window) to its first
//      drawn frame;
//  (b) another category selected to the next drawn frame, beside its floor:
//      the next frame of the same page with nothing changed, measured the
//      same way once the page has had two more frames to settle;
//  (c) one player notification of the controller while the live page is
//      open: the time the page's state spends on it (the information pane's
//      values; the lists are not touched).
// Each figure is the median and the spread (min..max) of N runs (20).
// With --shots, PNGs of the live, movie, series and radio pages, in English
// and in Arabic, are written to DIR.
// With --switches, only the full catalogue's movie page is opened and N
// categories are selected one after the other, each followed by its frame,
// and nothing is measured: a run for a profiler, whose samples are then
// mostly the change of entry.

#include "app/app_controller.h"
#include "components/page_navigator.h"
#include "core/json.h"
#include "screens/browse/browse_screen_model.h"
#include "services/provider_parse.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/screen_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlExpression>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

const QUrl kPage(QStringLiteral("qrc:/Tarvelion/screens/browse/BrowseScreen.qml"));

struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char *what) const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        const double median = s.empty() ? 0 : s[s.size() / 2];
        std::printf("  %-44s median %8.3f ms   spread %8.3f .. %8.3f ms   (%zu runs)\n", what, median,
                    s.empty() ? 0 : s.front(), s.empty() ? 0 : s.back(), s.size());
    }
};

void fill(AppController &c, const CatalogueShape &shape)
{
    const GeneratedCatalogue g = generateCatalogue(shape);
    const auto items = [](const QByteArray &bytes, const QString &type) {
        const JsonDoc doc = JsonDoc::parse(bytes);
        return parseStreamItems(doc.root(), type);
    };
    const auto categories = [](const QByteArray &bytes) {
        const JsonDoc doc = JsonDoc::parse(bytes);
        return parseCategories(doc.root());
    };
    c.setLiveCategories(categories(g.liveCategories));
    c.setLiveItems(items(g.liveStreams, QStringLiteral("live")));
    c.setVodCategories(categories(g.vodCategories));
    c.setVodItems(items(g.vodStreams, QStringLiteral("movie")));
    c.setSeriesCategories(categories(g.seriesCategories));
    c.setSeriesItems(items(g.series, QStringLiteral("series")));
    QList<StreamItem> radios;
    const char *regions[] = {"arab", "europe", "americas", "asia", "africa", "oceania"};
    const char *codes[] = {"EG", "FR", "US", "JP", "NG", "AU", "DE", "SA", "BR", "IT"};
    const char *genres[] = {"news", "music", "sports", "talk", "jazz", ""};
    for (int i = 0; i < 600; ++i) {
        StreamItem s;
        s.id = QStringLiteral("r%1").arg(i);
        s.type = QStringLiteral("radio");
        s.name = QStringLiteral("Radio %1").arg(i);
        s.countryCode = QString::fromLatin1(codes[i % 10]);
        s.country = s.countryCode;
        s.region = QString::fromLatin1(regions[i % 6]);
        s.genre = QString::fromLatin1(genres[i % 6]);
        s.bitrate = QStringLiteral("128");
        s.codec = QStringLiteral("mp3");
        radios.append(s);
    }
    c.setRadios(StreamItemList(radios));
}

// The browse page's properties for one section of the controller's catalogue.
QVariantMap pageProps(AppController &controller, const QString &sectionKind)
{
    return {{QStringLiteral("controller"), QVariant::fromValue(&controller)},
            {QStringLiteral("sectionKind"), sectionKind}};
}

// Loads the browse page into `v` and waits for its first frame; false (and
// why, on stderr) when it does not load.
bool openPage(ScreenView &v, AppController &controller, const QString &sectionKind)
{
    if (!v.loadPage(kPage, pageProps(controller, sectionKind))) {
        std::fprintf(stderr, "page failed: %s\n", qPrintable(v.error()));
        return false;
    }
    v.waitForFrame();
    return true;
}

BrowseScreenModel *modelOf(QQuickItem *page)
{
    return page ? qvariant_cast<BrowseScreenModel *>(page->property("browse")) : nullptr;
}

void measure(const char *label, const CatalogueShape &shape, int runs)
{
    AppController controller{AppControllerDeps{}};
    fill(controller, shape);
    std::printf("%s: %lld live, %lld movies, %lld series\n", label, qlonglong(controller.liveItems().size()),
                qlonglong(controller.vodItems().size()), qlonglong(controller.seriesItems().size()));
    const QVariantMap movieProps = pageProps(controller, QStringLiteral("movie"));
    Figures open, select, unchanged, notify;
    {
        // One window with a small first page (the radio section); the movie
        // page is pushed over it and popped again, as the home screen does.
        ScreenView v;
        if (!openPage(v, controller, QStringLiteral("radio")))
            return;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            QCoro::Task<bool> pushed = pushPage(v.root(), kPage, movieProps);
            if (v.pageDepth() != 2) {
                std::fprintf(stderr, "push failed\n");
                return;
            }
            v.waitForFrame();
            open.add(t.nsecsElapsed() / 1e6);

            BrowseScreenModel *m = modelOf(v.topPage());
            const auto &rows = m->sections()->rows();
            const BrowseSection next = rows[(run % (rows.size() - 3)) + 3].section;
            t.restart();
            m->selectCategory(Category{next.id, next.name});
            v.waitForFrame();
            select.add(t.nsecsElapsed() / 1e6);

            // The floor of (b): once the page has had two more frames to
            // settle, the next frame with nothing changed, measured the same
            // way.
            v.waitForFrame();
            v.waitForFrame();
            t.restart();
            v.waitForFrame();
            unchanged.add(t.nsecsElapsed() / 1e6);
            popPage(v.root());
            v.waitUntil([&] { return v.pageDepth() == 1; });
            v.waitForFrame();
        }
    }
    {
        ScreenView v;
        if (!openPage(v, controller, QStringLiteral("live")))
            return;
        BrowseScreenModel *m = modelOf(v.topPage());
        m->focusItem(3);
        // Only the page listens to this controller, so the figure is the
        // page's own time (its state and the bindings of its view).
        int paneUpdates = 0;
        QObject::connect(m, &BrowseScreenModel::paneChanged, m, [&paneUpdates] { ++paneUpdates; });
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer t;
            t.start();
            controller.notify();
            notify.add(t.nsecsElapsed() / 1e6);
        }
        std::printf("  (the information pane followed %d of %d notifications)\n", paneUpdates, runs);
    }
    open.print("(a) movie page pushed to first frame");
    select.print("(b) another category to the next frame");
    unchanged.print("    floor: the next frame, nothing changed");
    notify.print("(c) one player notification, live page open");
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void switches(const CatalogueShape &shape, int count)
{
    AppController controller{AppControllerDeps{}};
    fill(controller, shape);
    ScreenView v;
    if (!openPage(v, controller, QStringLiteral("movie")))
        return;
    BrowseScreenModel *m = modelOf(v.topPage());
    const auto &rows = m->sections()->rows();
    // The GUI thread's processor time in each step of a change (the
    // scene graph's software renderer draws on this thread too).
    // Beside each, the wall-clock time of the render (on a busy machine the
    // raster engine's fills wait for its helper threads).
    Figures select, polished, synced, rendered, renderWall;
    double mark = 0, last = 0;
    bool timing = false;
    QElapsedTimer wall;
    QQuickWindow *w = &v.window();
    auto step = [&](Figures &f) {
        if (!timing)
            return;
        const double now = threadCpuMs();
        f.add(now - last);
        last = now;
    };
    QObject::connect(w, &QQuickWindow::afterAnimating, w, [&] { step(polished); }, Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::afterSynchronizing, w, [&] {
        step(synced);
        wall.start();
    }, Qt::DirectConnection);
    QObject::connect(w, &QQuickWindow::afterRendering, w, [&] {
        if (timing)
            renderWall.add(wall.nsecsElapsed() / 1e6);
        step(rendered);
        timing = false;
    }, Qt::DirectConnection);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const BrowseSection next = rows[(i % (rows.size() - 3)) + 3].section;
        mark = threadCpuMs();
        m->selectCategory(Category{next.id, next.name});
        last = threadCpuMs();
        select.add(last - mark);
        timing = true;
        v.waitForFrame();
        timing = false;
    }
    std::printf("%d switches in %.1f ms\n", count, t.nsecsElapsed() / 1e6);
    select.print("CPU: selectCategory");
    polished.print("CPU: events and polish to afterAnimating");
    synced.print("CPU: sync");
    rendered.print("CPU: render");
    renderWall.print("wall: render");
}

void shots(const QString &dir)
{
    QDir().mkpath(dir);
    CatalogueShape shape;
    shape.liveCount = 45000;
    shape.movieCount = 150000;
    shape.seriesCount = 20000;
    shape.liveCategories = 450;
    shape.movieCategories = 800;
    AppController controller{AppControllerDeps{}};
    fill(controller, shape);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        for (const QString &kind : {QStringLiteral("live"), QStringLiteral("movie"), QStringLiteral("series"),
                                   QStringLiteral("radio")}) {
            ScreenView v;
            v.setLanguage(language);
            v.loadPage(kPage, pageProps(controller, kind));
            if (language == QLatin1String("ar")) {
                // The root view mirrors the layout for right-to-left
                // languages; this window's root is the bare navigator.
                QQmlExpression mirror(qmlContext(v.root()), v.root(),
                                      QStringLiteral("LayoutMirroring.enabled = true;"
                                                     "LayoutMirroring.childrenInherit = true"));
                mirror.evaluate();
                if (mirror.hasError())
                    std::fprintf(stderr, "mirroring: %s\n", qPrintable(mirror.error().toString()));
            }
            BrowseScreenModel *m = modelOf(v.topPage());
            if (kind == QLatin1String("live") || kind == QLatin1String("radio")) {
                v.waitForFrame();
                m->focusItem(2);
            }
            if (kind == QLatin1String("live")) {
                // A channel playing in the preview slot (no engine here: the
                // slot shows the busy spinner and the badge over black).
                m->activateItem(4);
                v.waitUntil([m] { return m->showPreview(); }, 2000);
            }
            for (int i = 0; i < 6; ++i)
                v.waitForFrame();
            v.waitUntil([] { return false; }, 600);
            const QString file = dir + QStringLiteral("/browse-%1-%2.png").arg(kind, language);
            v.grab().save(file);
            std::printf("wrote %s\n", qPrintable(file));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int runs = 20;
    QString shotDir;
    int switchCount = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--shots") && i + 1 < args.size())
            shotDir = args[++i];
        else if (args[i] == QLatin1String("--switches") && i + 1 < args.size())
            switchCount = args[++i].toInt();
    }
    if (!shotDir.isEmpty()) {
        shots(shotDir);
        return 0;
    }
    CatalogueShape full;
    full.liveCount = 50000;
    full.liveCategories = 500;
    full.movieCount = 150000;
    full.movieCategories = 800;
    full.seriesCount = 20000;
    CatalogueShape small = full;
    small.liveCount /= 10;
    small.liveCategories /= 10;
    small.movieCount /= 10;
    small.movieCategories /= 10;
    small.seriesCount /= 10;
    if (switchCount > 0) {
        switches(full, switchCount);
        return 0;
    }
    measure("full", full, runs);
    measure("tenth", small, runs);
    return 0;
}
