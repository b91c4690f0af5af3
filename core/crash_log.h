#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <optional>

// The crash logger: the last line of defence of every error hook, the guarded
// zone and every guarded UI step. Writes one sanitised entry to the console
// (standard output), to AppLog (tag "crash") and to the crash-log file, which
// only its user may read. Safe from any thread; never throws.
void logFatal(const QString &tag, const QString &error, const std::optional<QString> &stack = std::nullopt) noexcept;
// The same for a caught exception: its text is what() or "unknown error".
void logFatal(const QString &tag, std::exception_ptr error) noexcept;

QString exceptionText(std::exception_ptr error);

// "tarvelion-crash.log" in the per-user runtime folder (XDG_RUNTIME_DIR, when
// it is an owner-only folder of this user), else in the per-user cache folder;
// on Windows in the per-user temporary folder.
QString crashLogPath();
// Local time as 2026-12-17T09:41:07.052, with three more figures when the
// microseconds are not zero; no zone designator.
QString crashTimestamp(std::chrono::system_clock::time_point time);

// Tests point the crash log elsewhere; an empty path restores the default.
void setCrashLogPathForTesting(const QString &path);
