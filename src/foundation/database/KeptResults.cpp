#include "foundation/database/KeptResults.h"

#include "platform/Clock.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

namespace {

const QByteArray kMagic = QByteArrayLiteral("PRAVLEN-UNSAVED\n");
// The end of the name of a damaged file moved aside while results were kept, until a login
// has told the user of it.
const QString kUnreported = QStringLiteral(".unreported");
constexpr quint32 kVersion = 1;
constexpr int kHashSize = 32;

struct Section {
    QString kind;
    QList<QByteArray> records;
};

// Every writer of the process goes through the file under this lock: two lists keeping their
// results at the same close add to the one file in turn.
std::mutex& FileLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex& KindsLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, KeptResultsWriter>& Kinds()
{
    static QHash<QString, KeptResultsWriter> kinds;
    return kinds;
}

QByteArray Body(const QList<Section>& sections)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(sections.size());
    for (const Section& s : sections) {
        out << s.kind << quint32(s.records.size());
        for (const QByteArray& r : s.records)
            out << r;
    }
    return body;
}

QByteArray FileBytes(const QList<Section>& sections)
{
    const QByteArray body = Body(sections);
    QByteArray bytes = kMagic;
    QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    out << kVersion << quint32(body.size());
    bytes += QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    bytes += body;
    return bytes;
}

// The sections of the file's bytes; nothing when they do not read back whole.
std::optional<QList<Section>> Parse(const QByteArray& bytes)
{
    const qsizetype head = kMagic.size() + 8 + kHashSize;
    if (bytes.size() < head || !bytes.startsWith(kMagic))
        return std::nullopt;
    QDataStream in(bytes.mid(kMagic.size(), 8));
    quint32 version = 0, length = 0;
    in >> version >> length;
    if (version != kVersion || qsizetype(length) != bytes.size() - head)
        return std::nullopt;
    const QByteArray body = bytes.mid(head);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.mid(kMagic.size() + 8, kHashSize))
        return std::nullopt;
    QDataStream s(body);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    s >> count;
    QList<Section> sections;
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        Section section;
        quint32 n = 0;
        s >> section.kind >> n;
        for (quint32 k = 0; k < n && s.status() == QDataStream::Ok; ++k) {
            QByteArray r;
            s >> r;
            section.records << r;
        }
        sections << section;
    }
    if (s.status() != QDataStream::Ok || !s.atEnd())
        return std::nullopt;
    return sections;
}

// The file's sections: none when there is no file; nothing when it is there but damaged.
std::optional<QList<Section>> Read(const QString& path, bool* present)
{
    QFile f(path);
    *present = f.exists();
    if (!*present)
        return QList<Section>{};
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Parse(f.readAll());
}

bool SyncFolder(const QString& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the sections whole (a synced temporary file renamed over the old one), or removes the
// file when there are none.
bool Write(const QString& path, const QList<Section>& sections, QString* error)
{
    if (sections.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            *error = QStringLiteral("%1: cannot be removed").arg(path);
            return false;
        }
        SyncFolder(path);
        return true;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = FileBytes(sections);
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    SyncFolder(path);
    return true;
}

}  // namespace

QString KeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".unsaved");
}

bool KeepResults(const QString& databasePath, const QString& kind, const QList<QByteArray>& records, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (records.isEmpty())
        return true;
    std::lock_guard lock(FileLock());
    const QString path = KeptResultsPath(databasePath);
    bool present = false;
    std::optional<QList<Section>> sections = Read(path, &present);
    if (!sections) {
        // A damaged file is never written over: it is moved aside for the next login to report.
        const QString aside = path + platform::Clock::Now().toString(QStringLiteral(".'damaged'-yyyyMMddHHmmsszzz"))
                              + kUnreported;
        if (!QFile::rename(path, aside)) {
            *error = QStringLiteral("%1: damaged and cannot be moved aside").arg(path);
            return false;
        }
        sections.emplace();
    }
    sections->append({kind, records});
    return Write(path, *sections, error);
}

int KeptResultCount(const QString& databasePath)
{
    std::lock_guard lock(FileLock());
    bool present = false;
    const std::optional<QList<Section>> sections = Read(KeptResultsPath(databasePath), &present);
    int n = 0;
    if (sections) {
        for (const Section& s : *sections)
            n += int(s.records.size());
    }
    return n;
}

void RegisterKeptResults(const QString& kind, KeptResultsWriter write)
{
    std::lock_guard lock(KindsLock());
    Kinds().insert(kind, std::move(write));
}

KeptResultsOutcome ApplyKeptResults(CAdoConnection& db)
{
    KeptResultsOutcome outcome;
    if (!db.IsOpen() || !db.Object())
        return outcome;
    std::lock_guard lock(FileLock());
    const QString path = KeptResultsPath(db.Object()->Path());
    // Damaged files beside the database, kept aside earlier or now, are reported once each.
    QStringList damaged;
    const QFileInfo info(path);
    for (const QFileInfo& f : info.dir().entryInfoList({info.fileName() + QStringLiteral(".damaged-*") + kUnreported},
                                                       QDir::Files)) {
        const QString told = f.absoluteFilePath().chopped(kUnreported.size());
        damaged << (QFile::rename(f.absoluteFilePath(), told) ? told : f.absoluteFilePath());
    }
    bool present = false;
    const std::optional<QList<Section>> sections = Read(path, &present);
    if (present && !sections) {
        const QString aside =
            path + platform::Clock::Now().toString(QStringLiteral(".'damaged'-yyyyMMddHHmmsszzz"));
        damaged << (QFile::rename(path, aside) ? aside : path);
    }
    outcome.damagedKeptAs = damaged.join(QStringLiteral("\r\n"));
    if (!present || !sections)
        return outcome;
    QList<Section> left;
    for (const Section& s : *sections) {
        KeptResultsWriter write;
        {
            std::lock_guard kinds(KindsLock());
            write = Kinds().value(s.kind);
        }
        if (write && write(db, s.records)) {
            outcome.stored += int(s.records.size());
            continue;
        }
        if (!write)
            outcome.error = QStringLiteral("no writer for results of kind \"%1\"").arg(s.kind);
        else
            outcome.error = db.GetLastError().trimmed();
        outcome.left += int(s.records.size());
        left << s;
    }
    QString error;
    if (!Write(path, left, &error) && outcome.error.isEmpty())
        outcome.error = error;
    return outcome;
}

}  // namespace foundation
