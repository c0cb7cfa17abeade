/*
 * Describes the boundary between two separately built programs: function types for the calls, and
 * one list that pairs each exported name with its type. The host expands the list twice, once to
 * declare a pointer per entry and once to fill it through dlsym. Only plain C types cross the
 * boundary, with the instance passed as an opaque pointer that kwxtp_new hands out and
 * kwxtp_delete ends.
 */
#pragma once
// The C entry points of the test plug-in that the test host loads with dlopen:
// the calls an LV2 UI or a VST editor makes into the hosting layer, plus a few
// probes for the checks.
extern "C" {
// dlsym gives an untyped address that the host casts to these types, so the compiler cannot
// compare them with the plug-in's definitions. A changed parameter has to be changed in both
// places by hand.
typedef void* (*kwxtp_new_fn)();
typedef void (*kwxtp_delete_fn)(void*);
typedef double (*kwxtp_process_fn)(void*, double);
typedef int (*kwxtp_open_fn)(void*, unsigned long parent, int floating, int stayOnTop, int emulateMoves,
                             int width, int height);
typedef void (*kwxtp_idle_fn)(void*);
typedef void (*kwxtp_close_fn)(void*);
typedef int (*kwxtp_int_fn)(void*);
// X window ids travel as unsigned long, which is what Xlib's Window is, so this header needs no X
// include.
typedef unsigned long (*kwxtp_xid_fn)(void*);
typedef int (*kwxtp_point_fn)(void*, int* x, int* y);
// Probes of state shared by all instances, hence no instance argument.
typedef int (*kwxtp_global_fn)();
// The text stays the plug-in's own: the host does not free it and must not use it after unloading
// the library.
typedef const char* (*kwxtp_text_fn)();
typedef unsigned long (*kwxtp_dialog_fn)(void*, long* style);
}

// Names of the entry points, in the order the host resolves them.
#define KWXTP_SYMBOLS(X)                                                                           \
    X(kwxtp_new, kwxtp_new_fn)                                                                     \
    X(kwxtp_delete, kwxtp_delete_fn)                                                               \
    X(kwxtp_process, kwxtp_process_fn)                                                             \
    X(kwxtp_open, kwxtp_open_fn)                                                                   \
    X(kwxtp_idle, kwxtp_idle_fn)                                                                   \
    X(kwxtp_close, kwxtp_close_fn)                                                                 \
    X(kwxtp_clicks, kwxtp_int_fn)                                                                  \
    X(kwxtp_button_centre, kwxtp_point_fn)                                                         \
    X(kwxtp_frame_xid, kwxtp_xid_fn)                                                               \
    X(kwxtp_group_attributes, kwxtp_int_fn)                                                        \
    X(kwxtp_group_leader, kwxtp_xid_fn)                                                            \
    X(kwxtp_group_again, kwxtp_xid_fn)                                                             \
    X(kwxtp_frame_style, kwxtp_int_fn)                                                             \
    X(kwxtp_message_box_later, kwxtp_int_fn)                                                       \
    X(kwxtp_box_result, kwxtp_int_fn)                                                              \
    X(kwxtp_nested_dialogs, kwxtp_int_fn)                                                              \
    X(kwxtp_later_dialog, kwxtp_dialog_fn)                                                         \
    X(kwxtp_modal_depth, kwxtp_global_fn)                                                          \
    X(kwxtp_app_running, kwxtp_global_fn)                                                          \
    X(kwxtp_instances, kwxtp_global_fn)                                                            \
    X(kwxtp_nested_log, kwxtp_text_fn)                                                           \
    X(kwxtp_refusal, kwxtp_text_fn)
