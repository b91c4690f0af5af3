#pragma once

// Marks of the start-up benchmark (bench/startup): when the runner is asked
// to report its first frame it turns these on, and each mark is written once
// to standard output as "NAME-ms N" (N: milliseconds since the marks were
// turned on), at the moment the app reaches it.

inline constexpr const char *kStartupMarkHomeShown = "home-shown";
inline constexpr const char *kStartupMarkHomeVideo = "home-video-frame";

void setStartupMarksEnabled(bool enabled);
bool startupMarksEnabled();
// Writes the mark the first time it is reached; later calls do nothing.
void reportStartupMark(const char *name);
bool startupMarkReported(const char *name);
