#include "tests/support/test_support.h"

#include "core/prefs_store.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

void spinFor(int ms)
{
    // A few passes whatever the clock says: on a busy machine the time may be
    // gone before this process runs again, and what is already posted (and
    // what that posts in turn) must still be delivered.
    constexpr int kMinimumPasses = 3;
    QElapsedTimer t;
    t.start();
    for (int pass = 0; pass < kMinimumPasses || t.elapsed() < ms; ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() < ms)
            QThread::msleep(1);
    }
}

ScopedPrefs::ScopedPrefs()
{
    m_store = std::make_unique<PrefsStore>(m_dir.path() + QStringLiteral("/prefs.json"));
    PrefsStore::setInstance(m_store.get());
}

ScopedPrefs::~ScopedPrefs()
{
    PrefsStore::setInstance(nullptr);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("TarvelionTests"));
    app.setApplicationName(QStringLiteral("TarvelionTests"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // What a test let go of with deleteLater() at its very end (an HTTP
    // reply's state, a closed popup) goes now, before the application does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
