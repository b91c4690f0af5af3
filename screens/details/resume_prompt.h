#pragma once

// The resume prompt: asked before a movie or episode with a resume point in
// progress starts, answered with "resume" or "start over" (or dismissed).

#include "core/enums.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QObject;

// "ResumeChoice.resume", "ResumeChoice.startOver".
QString resumeChoiceText(ResumeChoice choice);

// A position as the prompt shows it: whole seconds (never below 0) as
// "m:ss" with both parts zero-padded ("05:09", "00:20"), or "h:mm:ss" with
// the hours unpadded once there is an hour ("1:05:09").
QString formatResumeTime(qint64 positionMs);

// Opens the prompt (dialog label "resume") over the app of `context`; the
// choice, or none when it was dismissed (Escape, a click outside) or could
// not be opened.
QCoro::Task<std::optional<ResumeChoice>> showResumePrompt(QObject *context, qint64 positionMs);
