#include "screens/dialogs/dialog_texts.h"

QString bufferDurationText(int ms)
{
    // Integer arithmetic: the text must not depend on the process locale's
    // decimal separator, nor on rounding of a binary fraction.
    const bool negative = ms < 0;
    const qint64 abs = negative ? -qint64(ms) : qint64(ms);
    const qint64 tenths = (abs + 50) / 100;
    QString text = negative ? QStringLiteral("-") : QString();
    if (abs % 1000 == 0)
        return text + QString::number(abs / 1000) + u's';
    return text + QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) + u's';
}

QString sortLabelKey(const QString &sort)
{
    if (sort == u"A-Z")
        return QStringLiteral("sort_az");
    if (sort == u"Z-A")
        return QStringLiteral("sort_za");
    return QStringLiteral("sort_default");
}

QString codecLabelKey(const QString &codec)
{
    return codec == u"Player 1" ? QStringLiteral("player_1") : QStringLiteral("player_2");
}
