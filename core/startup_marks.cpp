/*
 * Prints named start-up times, each name once, from one shared record that holds the switch, the
 * clock and the names already printed.
 */
#include "core/startup_marks.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>

#include <cstdio>

namespace {

struct Marks {
    bool enabled = false;
    QElapsedTimer since;
    QSet<QString> reported;
};

Marks &marks()
{
    static Marks m;
    return m;
}

} // namespace

void setStartupMarksEnabled(bool enabled)
{
    marks().enabled = enabled;
    // The clock starts once; turning the marks off and on again keeps the first start.
    if (enabled && !marks().since.isValid())
        marks().since.start();
}

bool startupMarksEnabled()
{
    return marks().enabled;
}

bool startupMarkReported(const char *name)
{
    return marks().reported.contains(QString::fromLatin1(name));
}

void reportStartupMark(const char *name)
{
    Marks &m = marks();
    // A mark reached while off is not recorded, so it can still be reported later.
    if (!m.enabled || m.reported.contains(QString::fromLatin1(name)))
        return;
    m.reported.insert(QString::fromLatin1(name));
    std::printf("%s-ms %lld\n", name, static_cast<long long>(m.since.elapsed()));
    // Output to a pipe is buffered, so flushing lets a reader see the mark at once.
    std::fflush(stdout);
}
