#pragma once

// The one door to the libmpv shared library: it is opened at run time with
// dlopen and every client and render function the app uses is resolved into
// one table. Only files of this folder include the mpv headers.

#include <mpv/client.h>
#include <mpv/render.h>

#include <QString>

struct MpvFunctions {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_set_property) set_property = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_get_property_string) get_property_string = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
    decltype(&::mpv_hook_add) hook_add = nullptr;
    decltype(&::mpv_hook_continue) hook_continue = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    // Render interface, used by the video surface.
    decltype(&::mpv_render_context_create) render_context_create = nullptr;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
    decltype(&::mpv_render_context_update) render_context_update = nullptr;
    decltype(&::mpv_render_context_render) render_context_render = nullptr;
    decltype(&::mpv_render_context_report_swap) render_context_report_swap = nullptr;
    decltype(&::mpv_render_context_free) render_context_free = nullptr;
};

class MpvLibrary {
public:
    // Loads the library once per process: the path in LIBMPV_LIBRARY_PATH
    // when it is set and loads, else the first of the platform's library
    // names that loads. A second call answers the first call's result. On
    // failure `error` receives the reason.
    static bool load(QString *error = nullptr);
    // True once `load` has succeeded.
    static bool isLoaded();
    // The function table; only valid after a successful `load`.
    static const MpvFunctions &api();
    // The file the library was loaded from.
    static QString loadedFrom();

    // The library names tried when no path is configured, in order.
    static QStringList defaultNames();
};
