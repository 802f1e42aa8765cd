#pragma once
// The phone box's driver library, loaded at run time. The box has no driver on this system:
// any shared object that exports the seven entry points below (C calling convention) can be
// named in the setting "PhoneBoxLibrary"; the default is "phonic_ubox.so", looked for beside
// the program first and then where the system loader looks.
//
// Every call checks that the library is loaded; after Unload every entry point is forgotten
// and the calls do nothing. The object is used on the user-interface thread only; the
// library's own thread reaches the client through the event callback alone.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace phonebox {

extern "C" {
// The event callback: device handle, event code, event value (event 21: a pointer to the
// caller's number as NUL-terminated ANSI text, valid only during the call) and three values
// the client ignores. Each argument is wide enough for a pointer.
typedef void (*UBoxEventCallback)(intptr_t device, intptr_t code, intptr_t value, intptr_t, intptr_t, intptr_t);

typedef int (*ubox_open_fn)(UBoxEventCallback callback, intptr_t reserved);
typedef int (*ubox_close_fn)();
typedef int (*ubox_send_dtmf_fn)(intptr_t device, const char* digits);
typedef int (*ubox_record_file_fn)(intptr_t device, const char* path, intptr_t reserved);
typedef int (*ubox_stop_record_fn)(intptr_t device);
typedef int (*ubox_get_work_mode_fn)();
typedef int (*ubox_record_stream_fn)();
}

// Event codes the client acts on.
enum UBoxEvent : int {
    UBOX_EVENT_IDLE = 1,
    UBOX_EVENT_NOT_AVAILABLE = 2,
    UBOX_EVENT_FAULT = 3,
    UBOX_EVENT_RINGING = 11,
    UBOX_EVENT_OFF_HOOK = 12,
    UBOX_EVENT_RING_OVER = 15,
    UBOX_EVENT_CALLER_ID = 21,
    UBOX_EVENT_KEY = 22,
    UBOX_EVENT_REMOVED = 24,
    UBOX_EVENT_CALL_OVER = 27,
    UBOX_EVENT_OUTGOING = 28,
    UBOX_EVENT_HANG_UP = 30,
    UBOX_EVENT_LINE_IDLE = 31,
};

class UBoxLibrary {
public:
    enum class LoadResult {
        Loaded,
        NotLoaded,       // no such library, or not a library this system can load
        MissingEntry,    // loaded, but an entry point is not there (MissingEntry() names it)
    };

    UBoxLibrary() = default;
    ~UBoxLibrary();
    UBoxLibrary(const UBoxLibrary&) = delete;
    UBoxLibrary& operator=(const UBoxLibrary&) = delete;

    // The library's name from the setting "PhoneBoxLibrary".
    static QString ConfiguredName();
    static QString DefaultName();
    // The path handed to the loader for `name`: a name with a '/' as it stands; a plain file
    // name beside the program when it is there, otherwise as it stands (the loader's search).
    static QString ResolvePath(const QString& name);

    // Loads the library and resolves all seven entry points; a library already loaded is
    // unloaded first. On failure nothing stays loaded.
    LoadResult Load(const QString& name);
    LoadResult LoadConfigured() { return Load(ConfiguredName()); }
    // Closes the box when Open succeeded, frees the library and forgets every entry point.
    void Unload();

    bool IsLoaded() const { return m_module != nullptr; }
    QString MissingEntry() const { return m_missingEntry; }
    QString LoadError() const { return m_loadError; }

    // ubox_open: 0 when the box is open, anything else a failure (-1 when not loaded).
    int Open(UBoxEventCallback callback);
    // ubox_close; also stops the library's events.
    void Close();
    // ubox_send_dtmf with the digits in the ANSI code page; false when not loaded.
    bool SendDtmf(intptr_t device, const QString& digits);
    // ubox_record_file; 0 when the recording started (-1 when not loaded).
    int RecordFile(intptr_t device, const QString& path);
    // ubox_stop_record; false when not loaded.
    bool StopRecord(intptr_t device);

private:
    void Forget();

    void* m_module = nullptr;
    bool m_opened = false;
    QString m_missingEntry;
    QString m_loadError;
    ubox_open_fn m_open = nullptr;
    ubox_close_fn m_close = nullptr;
    ubox_send_dtmf_fn m_sendDtmf = nullptr;
    ubox_record_file_fn m_recordFile = nullptr;
    ubox_stop_record_fn m_stopRecord = nullptr;
    ubox_get_work_mode_fn m_getWorkMode = nullptr;
    ubox_record_stream_fn m_recordStream = nullptr;
};

}  // namespace phonebox
