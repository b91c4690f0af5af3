#pragma once

// A controller on real libmpv (sound to the null output) that has started the
// tracks fixture (two audio tracks, one subtitle track) from a local server,
// for the tests of track listing and choosing.
//
//   TracksMovie m;
//   if (!m.skipReason.isEmpty()) GTEST_SKIP() << m.skipReason.toStdString();
//   ASSERT_TRUE(m.failure.isEmpty()) << m.failure.toStdString();
//   // then wait until m.controller->engine()->listAudioTracks().size() == 2

#include "app/app_controller.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "tests/support/fake_keep_awake.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>

#include <memory>

struct TracksMovie {
    ScopedPrefs prefs;
    MediaServer server;
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    std::unique_ptr<AppController> controller;
    QString skipReason; // libmpv cannot be loaded here
    QString failure;    // the fixture or the server could not be had

    TracksMovie()
    {
        QString error;
        if (!MpvLibrary::load(&error)) {
            skipReason = QStringLiteral("libmpv not loadable: ") + error;
            return;
        }
        const QString mkv = MediaFixtures::tracksMkv();
        if (mkv.isEmpty()) {
            failure = MediaFixtures::lastError();
            return;
        }
        if (!server.listen()) {
            failure = QStringLiteral("the media server did not listen");
            return;
        }
        server.setRoute(QStringLiteral("/movie/u/p/7.mkv"), MediaRoute::serveFile(mkv, "video/x-matroska"));
        AppControllerDeps deps;
        deps.mediaPlayer = [] { return std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Config{QStringLiteral("null")}); };
        deps.keepAwake = keepAwake;
        controller = std::make_unique<AppController>(std::move(deps));
        StreamItem movie;
        movie.type = QStringLiteral("movie");
        movie.id = QStringLiteral("7");
        movie.name = QStringLiteral("Tracks");
        movie.url = server.url(QStringLiteral("/movie/u/p/7.mkv"));
        AppController::PlayOptions options;
        options.containerExtension = QStringLiteral("mkv");
        runTask(controller->playItem(movie, options));
    }
    ~TracksMovie()
    {
        if (controller)
            controller->dispose();
        // Calls still unanswered when the player went end now (their
        // resumption is queued), not suspended for good.
        QCoreApplication::processEvents();
        server.close();
    }
};
