#include "playback/engine_options.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString systemCaFile()
{
    static const QStringList candidates = {
        QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), // Debian, Ubuntu, Arch
        QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt"),   // Fedora, RHEL
        QStringLiteral("/etc/ssl/ca-bundle.pem"),             // openSUSE
        QStringLiteral("/etc/ssl/cert.pem"),                  // Alpine, BSDs
    };
    for (const QString &path : candidates) {
        if (QFileInfo(path).isReadable())
            return path;
    }
    return {};
}

QString playerCacheDir()
{
    return QDir::tempPath() + QStringLiteral("/tarvelion-mpv-cache");
}

QString lavfDemuxerOptions()
{
    // No "file": the app only plays network streams, and a playlist served
    // by a provider must not make the demuxer read local files.
    const QStringList protocols = {QStringLiteral("udp"),   QStringLiteral("rtp"),  QStringLiteral("tcp"),
                                   QStringLiteral("tls"),   QStringLiteral("data"), QStringLiteral("http"),
                                   QStringLiteral("https"), QStringLiteral("crypto")};
    return QStringList{QStringLiteral("seg_max_retry=5"), QStringLiteral("strict=experimental"),
                       QStringLiteral("allowed_extensions=ALL"),
                       QStringLiteral("protocol_whitelist=[") + protocols.join(QLatin1Char(',')) + QLatin1Char(']')}
        .join(QLatin1Char(','));
}

PlayerPropertyList playerCreationProperties(const QString &cacheDir)
{
    PlayerPropertyList p = {
        {"idle", "yes"},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"audio-display", "no"},
        {"network-timeout", "5"},
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"dither", "no"},
        {"cache", "yes"},
    };
    // The on-disk cache needs a folder of its own; without one libmpv
    // complains on every load.
    if (!cacheDir.isEmpty())
        p.append({QStringLiteral("cache-dir"), cacheDir});
    p.append({
        {"cache-on-disk", "yes"},
        {"hr-seek", "yes"},
        {"hr-seek-framedrop", "no"},
        {"correct-downscaling", "no"},
        {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},
        {"hdr-compute-peak", "no"},
        {"subs-fallback", "yes"},
        {"subs-with-matching-audio", "yes"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"title", "Tarvelion"},
        {"demuxer-max-bytes", "8388608"},
        {"demuxer-max-back-bytes", "8388608"},
        {"vo", "null"},
        {"demuxer-lavf-o", lavfDemuxerOptions()},
        {"sub-ass", "no"},
        {"sub-visibility", "no"},
        {"secondary-sub-visibility", "no"},
        // Certificates of https streams are checked against the system's
        // trusted authorities.
        {"tls-verify", "yes"},
    });
    const QString ca = systemCaFile();
    if (!ca.isEmpty())
        p.append({QStringLiteral("tls-ca-file"), ca});
    return p;
}

bool hardwareDecoderPresent(const QString &deviceRoot)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Every hardware decoder libmpv can use here goes through a DRM render
    // node (VA-API, VDPAU, Vulkan) or the NVIDIA driver's device.
    const QDir dri(deviceRoot + QStringLiteral("/dri"));
    if (!dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
             .isEmpty())
        return true;
    return QFileInfo::exists(deviceRoot + QStringLiteral("/nvidia0"));
#else
    // Windows (D3D11) and macOS (VideoToolbox) always offer a decoder API;
    // libmpv finds out per codec whether it can be used.
    Q_UNUSED(deviceRoot);
    return true;
#endif
}

QString hardwareDecoding()
{
    // "auto" also tries wrapper decoders (V4L2 mem2mem) that fail with an
    // error-level line on machines without such hardware; that line would be
    // taken for a stream error and every open would reconnect. "auto-safe"
    // keeps to the decoders known to work and falls back quietly.
    // Without any decoder device the search would still run, and fail, at
    // the start of every stream; it is skipped there.
    static const QString mode = hardwareDecoderPresent() ? QStringLiteral("auto-safe") : QStringLiteral("no");
    return mode;
}

PlayerPropertyList baseStreamOptions()
{
    return {
        {"hwdec", hardwareDecoding()},
        {"hwdec-codecs", "h264,hevc,hevc-dv,vp9,av1,mpeg2video,mpeg4,vc1"},
        {"network-timeout", "10"},
        {"demuxer-lavf-probesize", "32768"},
        {"demuxer-lavf-analyzeduration", "1"},
        {"stream-buffer-size", "512KiB"},
        {"demuxer-readahead-secs", "2.5"},
        {"force-seekable", "yes"},
        {"user-agent", "Tarvelion/1.0.1 (Windows NT 10.0; Win64; x64)"},
        {"cache", "yes"},
        {"cache-secs", "2.5"},
        {"demuxer-max-bytes", "64MiB"},
    };
}

PlayerPropertyList vodStreamOptions()
{
    return {
        {"hwdec", hardwareDecoding()},
        {"cache", "yes"},
        {"cache-secs", "2.5"},
        {"demuxer-readahead-secs", "2.5"},
        {"demuxer-lavf-probesize", "5000000"},
        {"demuxer-lavf-analyzeduration", "2.5"},
        {"demuxer-max-bytes", "64MiB"},
        {"network-timeout", "15"},
        {"force-seekable", "yes"},
    };
}
