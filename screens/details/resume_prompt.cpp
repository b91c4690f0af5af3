/*
 * Asks whether to resume and turns the dialog's untyped answer into a ResumeChoice. Dismissal and
 * an unusable answer both end as no choice, so callers handle one case.
 */
#include "screens/details/resume_prompt.h"

#include "components/dialog_host.h"

#include <QUrl>
#include <QVariant>

#include <algorithm>

QString resumeChoiceText(ResumeChoice choice)
{
    switch (choice) {
    case ResumeChoice::resume: return QStringLiteral("ResumeChoice.resume");
    case ResumeChoice::startOver: return QStringLiteral("ResumeChoice.startOver");
    }
    return QString();
}

QString formatResumeTime(qint64 positionMs)
{
    // Division drops the milliseconds: 3725999 ms gives 3725 s, so h is 1, m is 2 and s is 5,
    // shown as "1:02:05".
    const qint64 seconds = std::max<qint64>(0, positionMs / 1000);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QString::number(h) + u':' + two(m) + u':' + two(s);
    return two(m) + u':' + two(s);
}

QCoro::Task<std::optional<ResumeChoice>> showResumePrompt(QObject *context, qint64 positionMs)
{
    QQmlComponent *content =
        dialogComponent(context, QUrl(QStringLiteral("qrc:/Tarvelion/screens/details/ResumePrompt.qml")));
    const QVariantMap properties{{QStringLiteral("timeText"), formatResumeTime(positionMs)}};
    auto shown = showAppDialog(context, content, QStringLiteral("resume"), properties);
    const std::optional<QVariant> value = co_await std::move(shown);
    if (!value)
        co_return std::nullopt;
    bool ok = false;
    const int index = value->toInt(&ok);
    // The range check must come before the cast. It relies on resume being the lowest value and
    // startOver the highest, with no gaps between them.
    if (!ok || index < int(ResumeChoice::resume) || index > int(ResumeChoice::startOver))
        co_return std::nullopt;
    co_return ResumeChoice(index);
}
