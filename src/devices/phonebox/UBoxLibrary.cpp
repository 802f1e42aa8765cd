/*
 * Loads the phone-box driver library at run time and forwards calls to its entry points. Load
 * resolves all of them or keeps none, so m_module is set only when every pointer is. Open must
 * succeed before Close has an effect, and Unload closes the box before the library is unmapped.
 * The other calls report failure while nothing is loaded.
 */
#include "devices/phonebox/UBoxLibrary.h"

#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/DataFolder.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace phonebox {

namespace {

template <typename Fn>
bool Resolve(void* module, const char* name, Fn* out, QString* missing)
{
    // dlsym's result is a data pointer; the cast to a function pointer is what POSIX allows.
    void* symbol = dlsym(module, name);
    if (!symbol) {
        // Keeps the first missing name only; later failures do not overwrite it.
        if (missing->isEmpty())
            *missing = QString::fromLatin1(name);
        return false;
    }
    *out = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

UBoxLibrary::~UBoxLibrary()
{
    Unload();
}

QString UBoxLibrary::DefaultName()
{
    return QStringLiteral("phonic_ubox.so");
}

QString UBoxLibrary::ConfiguredName()
{
    const QString name = platform::Config::Value(QStringLiteral("PhoneBoxLibrary")).toString().trimmed();
    return name.isEmpty() ? DefaultName() : name;
}

QString UBoxLibrary::ResolvePath(const QString& name)
{
    // A name with a slash is taken as a path. A bare name is tried beside the executable first and
    // otherwise passed on unchanged, so dlopen searches its usual places.
    if (name.contains(QLatin1Char('/')))
        return name;
    const QString beside = platform::ExecutableFolder() + QLatin1Char('/') + name;
    return QFileInfo(beside).isFile() ? beside : name;
}

UBoxLibrary::LoadResult UBoxLibrary::Load(const QString& name)
{
    // The previous library goes first, even if the new name then proves unusable.
    Unload();
    m_missingEntry.clear();
    m_loadError.clear();
    // dlopen takes a C string, so an embedded NUL would silently cut the name short.
    if (name.isEmpty() || name.contains(QChar(0))) {
        m_loadError = QStringLiteral("no library name");
        return LoadResult::NotLoaded;
    }
    const QByteArray path = QFile::encodeName(ResolvePath(name));
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols from being used to resolve those of others.
    void* module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        m_loadError = error ? QString::fromLocal8Bit(error) : QStringLiteral("cannot load");
        return LoadResult::NotLoaded;
    }
    bool all = true;
    all &= Resolve(module, "ubox_open", &m_open, &m_missingEntry);
    all &= Resolve(module, "ubox_close", &m_close, &m_missingEntry);
    all &= Resolve(module, "ubox_send_dtmf", &m_sendDtmf, &m_missingEntry);
    all &= Resolve(module, "ubox_record_file", &m_recordFile, &m_missingEntry);
    all &= Resolve(module, "ubox_stop_record", &m_stopRecord, &m_missingEntry);
    all &= Resolve(module, "ubox_get_work_mode", &m_getWorkMode, &m_missingEntry);
    all &= Resolve(module, "ubox_record_stream", &m_recordStream, &m_missingEntry);
    if (!all) {
        // Entries found before the missing one are already set and would point into unmapped code
        // after dlclose.
        Forget();
        dlclose(module);
        return LoadResult::MissingEntry;
    }
    m_module = module;
    return LoadResult::Loaded;
}

void UBoxLibrary::Forget()
{
    m_open = nullptr;
    m_close = nullptr;
    m_sendDtmf = nullptr;
    m_recordFile = nullptr;
    m_stopRecord = nullptr;
    m_getWorkMode = nullptr;
    m_recordStream = nullptr;
    m_opened = false;
}

void UBoxLibrary::Unload()
{
    if (!m_module)
        return;
    // The library's thread must stop before its code goes away.
    Close();
    void* module = m_module;
    m_module = nullptr;
    Forget();
    dlclose(module);
}

int UBoxLibrary::Open(UBoxEventCallback callback)
{
    if (!m_module || !m_open)
        return -1;
    const int result = m_open(callback, 0);
    // Only a result of 0 counts as open; after any other, Close won't call the library.
    m_opened = result == 0;
    return result;
}

void UBoxLibrary::Close()
{
    if (!m_module || !m_close || !m_opened)
        return;
    // Cleared before the call, so a repeated Close does not reach the library twice.
    m_opened = false;
    m_close();
}

bool UBoxLibrary::SendDtmf(intptr_t device, const QString& digits)
{
    if (!m_module || !m_sendDtmf)
        return false;
    const QByteArray ansi = platform::ToAnsi(digits);
    // True means only that the call was made; the library's own outcome is not reported.
    m_sendDtmf(device, ansi.constData());
    return true;
}

int UBoxLibrary::RecordFile(intptr_t device, const QString& path)
{
    if (!m_module || !m_recordFile)
        return -1;
    const QByteArray ansi = platform::ToAnsi(path);
    return m_recordFile(device, ansi.constData(), 0);
}

bool UBoxLibrary::StopRecord(intptr_t device)
{
    if (!m_module || !m_stopRecord)
        return false;
    m_stopRecord(device);
    return true;
}

}  // namespace phonebox
