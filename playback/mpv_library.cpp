/*
 * Opens libmpv at run time and hands out its functions as a table, so a missing or unsuitable
 * library becomes an error text. Under a mutex, load goes through the candidates; tryOpen accepts
 * one only when resolveAll finds every listed symbol. The outcome, good or bad, stays in one
 * process-wide LoadState that the other calls read, so load has to come first.
 */
#include "playback/mpv_library.h"

#include "core/app_log.h"

#include <QMutex>
#include <QStringList>

#include <dlfcn.h>

namespace {

struct LoadState {
    // Kept apart from loaded so that a failure is remembered as well: attempted without loaded
    // means that error holds the reasons.
    bool attempted = false;
    bool loaded = false;
    QString error;
    QString path;
    MpvFunctions api;
};

LoadState &state()
{
    static LoadState s;
    return s;
}

QMutex &loadMutex()
{
    static QMutex m;
    return m;
}

// Fn is deduced from the table slot, which gives the untyped address from dlsym the signature
// declared in the mpv headers. A symbol that is not found leaves the slot null and adds its name
// to missing.
template <typename Fn>
bool resolve(void *lib, const char *name, Fn &slot, QStringList &missing)
{
    slot = reinterpret_cast<Fn>(dlsym(lib, name));
    if (!slot)
        missing << QString::fromLatin1(name);
    return slot != nullptr;
}

bool resolveAll(void *lib, MpvFunctions &f, QStringList &missing)
{
    // The single results are ignored on purpose: going through the whole list lets the error name
    // all missing functions at once, not just the first.
    resolve(lib, "mpv_create", f.create, missing);
    resolve(lib, "mpv_set_option_string", f.set_option_string, missing);
    resolve(lib, "mpv_initialize", f.initialize, missing);
    resolve(lib, "mpv_set_property", f.set_property, missing);
    resolve(lib, "mpv_set_property_string", f.set_property_string, missing);
    resolve(lib, "mpv_set_property_async", f.set_property_async, missing);
    resolve(lib, "mpv_get_property", f.get_property, missing);
    resolve(lib, "mpv_get_property_string", f.get_property_string, missing);
    resolve(lib, "mpv_observe_property", f.observe_property, missing);
    resolve(lib, "mpv_request_log_messages", f.request_log_messages, missing);
    resolve(lib, "mpv_hook_add", f.hook_add, missing);
    resolve(lib, "mpv_hook_continue", f.hook_continue, missing);
    resolve(lib, "mpv_command_async", f.command_async, missing);
    resolve(lib, "mpv_wait_event", f.wait_event, missing);
    resolve(lib, "mpv_set_wakeup_callback", f.set_wakeup_callback, missing);
    resolve(lib, "mpv_error_string", f.error_string, missing);
    resolve(lib, "mpv_free", f.free, missing);
    resolve(lib, "mpv_free_node_contents", f.free_node_contents, missing);
    resolve(lib, "mpv_terminate_destroy", f.terminate_destroy, missing);
    resolve(lib, "mpv_render_context_create", f.render_context_create, missing);
    resolve(lib, "mpv_render_context_set_update_callback", f.render_context_set_update_callback, missing);
    resolve(lib, "mpv_render_context_update", f.render_context_update, missing);
    resolve(lib, "mpv_render_context_render", f.render_context_render, missing);
    resolve(lib, "mpv_render_context_report_swap", f.render_context_report_swap, missing);
    resolve(lib, "mpv_render_context_free", f.render_context_free, missing);
    return missing.isEmpty();
}

// Opens one candidate; on success the table is filled and the handle kept for
// the life of the process (libmpv is never unloaded).
bool tryOpen(const QString &candidate, LoadState &s, QStringList &reasons)
{
    // RTLD_NOW makes unresolved dependencies fail here instead of at a later call; RTLD_LOCAL
    // keeps the library's symbols from being used to resolve other libraries.
    void *lib = dlopen(candidate.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        reasons << QString::fromLocal8Bit(dlerror());
        return false;
    }
    // Filled locally first, so a candidate that is turned down leaves the shared table untouched.
    MpvFunctions table;
    QStringList missing;
    if (!resolveAll(lib, table, missing)) {
        reasons << candidate + QStringLiteral(": missing ") + missing.join(QStringLiteral(", "));
        dlclose(lib);
        return false;
    }
    s.api = table;
    s.path = candidate;
    return true;
}

} // namespace

QStringList MpvLibrary::defaultNames()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("libmpv-2.dll"), QStringLiteral("mpv-2.dll"), QStringLiteral("mpv-1.dll")};
#else
    // The order is the preference: libmpv.so.1 is tried only when libmpv.so.2 cannot be opened or
    // lacks a function.
    return {QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1")};
#endif
}

bool MpvLibrary::load(QString *error)
{
    QMutexLocker lock(&loadMutex());
    LoadState &s = state();
    if (!s.attempted) {
        // Set whatever the outcome, so a failure is final too: changing LIBMPV_LIBRARY_PATH
        // afterwards has no effect in this process.
        s.attempted = true;
        QStringList reasons;
        const QString configured = qEnvironmentVariable("LIBMPV_LIBRARY_PATH").trimmed();
        // A configured path that fails does not end the search; its reason stays first in the
        // list, ahead of those of the default names.
        bool ok = !configured.isEmpty() && tryOpen(configured, s, reasons);
        if (!ok) {
            for (const QString &name : defaultNames()) {
                if (tryOpen(name, s, reasons)) {
                    ok = true;
                    break;
                }
            }
        }
        s.loaded = ok;
        if (ok)
            AppLog::instance().info(QStringLiteral("libmpv"), QStringLiteral("loaded ") + s.path);
        else
            s.error = QStringLiteral("libmpv could not be loaded: ") + reasons.join(QStringLiteral("; "));
    }
    // On success the caller's string is left as it was.
    if (!s.loaded && error)
        *error = s.error;
    return s.loaded;
}

bool MpvLibrary::isLoaded()
{
    QMutexLocker lock(&loadMutex());
    return state().loaded;
}

const MpvFunctions &MpvLibrary::api()
{
    // Read without the mutex: the table is written only during the single load attempt and does
    // not change afterwards. Until a load succeeds its pointers are null.
    return state().api;
}

QString MpvLibrary::loadedFrom()
{
    QMutexLocker lock(&loadMutex());
    return state().path;
}
