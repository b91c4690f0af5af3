#pragma once

// Media files made with ffmpeg when first asked for, once per process, in a
// temporary folder removed at exit.

#include <QString>

namespace MediaFixtures {
// An MPEG-TS of `seconds` with H.264 video (320x240, 25 fps, a keyframe every
// second) and AAC audio. Empty when ffmpeg is missing or fails.
QString liveTs(int seconds = 20);
// A second MPEG-TS like liveTs but 480x270, so a zap shows a new picture size.
QString otherTs(int seconds = 20);
// A live MPEG-TS like liveTs, 320x180 (16:9, so it fills a 16:9 place to its
// edges), whose every frame is the one colour `rgb`
// ("RRGGBB" in hex), for tests that judge the drawn picture by a pixel.
QString solidTs(const QString &rgb, int seconds = 20);
// A Matroska file with video, two audio tracks ("eng" titled "English",
// "fra" titled "Français") and one SubRip subtitle track ("eng").
QString tracksMkv();
// Whether ffmpeg could be run.
bool available();
// The last ffmpeg failure, for test messages.
QString lastError();
}
