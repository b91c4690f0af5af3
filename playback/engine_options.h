#pragma once

// Every libmpv option and property value the app sets, in the order it sets
// them. Kept together so one file says how the engine is configured.

#include "playback/media_player.h"

// Set once when the player is created.
PlayerPropertyList playerCreationProperties(const QString &cacheDir);
// The "demuxer-lavf-o" value: segment retries, experimental codecs, every
// playlist extension, and the network protocols a stream may use.
QString lavfDemuxerOptions();
// The hardware decoding mode used wherever hardware decoding is turned on:
// "no" on a machine without any device a hardware decoder could use.
QString hardwareDecoding();
// Whether `deviceRoot` (the system's device folder) holds a device that a
// hardware video decoder could use.
bool hardwareDecoderPresent(const QString &deviceRoot = QStringLiteral("/dev"));
// Set before every load.
PlayerPropertyList baseStreamOptions();
// Set after the base options for movies and episodes.
PlayerPropertyList vodStreamOptions();
// The system's bundle of trusted certificates; empty when none is found
// (the TLS library then uses its own default store).
QString systemCaFile();
// The folder of libmpv's on-disk cache, under the per-user temporary folder.
QString playerCacheDir();
