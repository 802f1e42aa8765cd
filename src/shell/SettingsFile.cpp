#include "shell/SettingsFile.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FileSync.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/des/Des.h"
#include "shell/WideField.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace shell {
namespace {

constexpr qsizetype kRecordBytes = sizeof(ConnectionSettings);
constexpr qsizetype kAccountBytes = sizeof(_SM_User);
// At most this many remembered accounts are read from a file.
constexpr qint64 kMaxAccounts = 65536;
constexpr qint64 kMaxFileBytes = kRecordBytes + kAccountBytes * kMaxAccounts;
constexpr int kKeyBytes = 8;

// Where the enciphered proxy and SQL passwords lie in the file: their hex text starts at the
// field and may run on into the unused bytes that follow, up to the end of the slot.
struct HexSlot {
    size_t begin;       // byte offset of the field
    size_t fieldChars;  // characters of the field in memory
    size_t end;         // first byte after the slot
};
constexpr HexSlot kProxyPasswordSlot{offsetof(ConnectionSettings, ProxyPassword), 16, offsetof(ConnectionSettings, UseGateway)};
constexpr HexSlot kSqlPasswordSlot{offsetof(ConnectionSettings, SqlPassword), 32, offsetof(ConnectionSettings, PhoneBoxReserved)};
static_assert(kProxyPasswordSlot.end == 420 && kSqlPasswordSlot.end == 1372);

// The fixed key of the proxy and SQL passwords.
QString SettingsFileKey()
{
    return platform::Config::Value(QStringLiteral("SettingsFileKey"), QStringLiteral("PravlenW")).toString();
}

char16_t* SlotChars(ConnectionSettings& s, const HexSlot& slot)
{
    return reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(&s) + slot.begin);
}

size_t SlotCapacity(const HexSlot& slot)
{
    return (slot.end - slot.begin) / sizeof(char16_t);
}

// Enciphers `plain` into its slot of `copy` (terminated). A text whose hex would not fit the
// slot loses characters from its end until it fits.
void PutHex(ConnectionSettings& copy, const HexSlot& slot, QString plain, const QString& key)
{
    const qsizetype maxHex = static_cast<qsizetype>(SlotCapacity(slot)) - 1;
    QString hex = CDes::EncryptText(plain, key, kKeyBytes);
    while (hex.size() > maxHex && !plain.isEmpty()) {
        plain.chop(1);
        hex = CDes::EncryptText(plain, key, kKeyBytes);
    }
    char16_t* chars = SlotChars(copy, slot);
    std::fill_n(chars, slot.fieldChars, char16_t(0));
    std::copy_n(hex.utf16(), hex.size(), chars);
    chars[hex.size()] = 0;
}

// Deciphers the hex text of a slot into the field. The hex that ran on past the field is
// cleared, so that no old cipher text stays behind when a shorter one is written.
bool TakeHex(ConnectionSettings& rec, const HexSlot& slot, const QString& key)
{
    char16_t* chars = SlotChars(rec, slot);
    const size_t capacity = SlotCapacity(slot);
    if (!IsTerminated(chars, capacity))
        return false;
    const QString hex = GetWide(chars, capacity);
    const QString plain = CDes::DecryptText(hex, key, kKeyBytes);
    const size_t used = static_cast<size_t>(hex.size()) + 1;
    if (used > slot.fieldChars)
        std::memset(chars + slot.fieldChars, 0, (used - slot.fieldChars) * sizeof(char16_t));
    SetWide(chars, slot.fieldChars, plain);
    return true;
}

bool TextFieldsTerminated(const ConnectionSettings& s)
{
    return IsTerminated(s.Server) && IsTerminated(s.ProxyHost) && IsTerminated(s.ProxyUser)
        && IsTerminated(s.AutoReplyText) && IsTerminated(s.DefaultName) && IsTerminated(s.DefaultNickName)
        && IsTerminated(s.DefaultMemo) && IsTerminated(s.SqlServer) && IsTerminated(s.SqlDatabase)
        && IsTerminated(s.SqlUser) && IsTerminated(s.LocalAreaCode) && IsTerminated(s.IncomingStripPrefix)
        && IsTerminated(s.OutgoingAddPrefix) && IsTerminated(s.AutoReplyTrigger) && IsTerminated(s.RegisterGroup)
        && IsTerminated(s.AltServer1) && IsTerminated(s.AltServer2) && IsTerminated(s.BusDbfFolder)
        && IsTerminated(s.MasAddress) && IsTerminated(s.MasApiCode) && IsTerminated(s.MasUser)
        && IsTerminated(s.MasPassword) && IsTerminated(s.MasDatabase);
}

void ApplyRepairs(ConnectionSettings& s)
{
    if (s.AutoDeleteDays < 0 || s.AutoDeleteDays > 1000)
        s.AutoDeleteDays = 15;
    // A file from before the phone-box options has their 80 bytes all zero.
    const auto* block = reinterpret_cast<const uint8_t*>(&s) + offsetof(ConnectionSettings, PhoneBoxEnabled);
    const size_t blockBytes = offsetof(ConnectionSettings, AutoReplyTrigger) - offsetof(ConnectionSettings, PhoneBoxEnabled);
    static_assert(offsetof(ConnectionSettings, AutoReplyTrigger) - offsetof(ConnectionSettings, PhoneBoxEnabled) == 80);
    if (std::all_of(block, block + blockBytes, [](uint8_t b) { return b == 0; }))
        SetPhoneBoxDefaults(s);
    s.PhoneBoxReserved = 1;
}

void LogSettingsProblem(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
}

// Moves a damaged file aside so that the next save does not destroy it.
QString KeepDamagedFile(const QString& path)
{
    const QString stamp = platform::Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".bad-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target) && !QFile::copy(path, target))
        target.clear();
    LogSettingsProblem(target.isEmpty() ? QStringLiteral("Damaged settings file %1 ignored").arg(path)
                                        : QStringLiteral("Damaged settings file %1 kept as %2").arg(path, target));
    return target;
}

}  // namespace

void SetDefaultSettings(ConnectionSettings& settings, AccountList& accounts)
{
    SetDefaultSettings(settings);
    accounts.clear();
}

QByteArray EncodeSettingsFile(ConnectionSettings& settings, const AccountList& accounts)
{
    settings.SavedAccountCount = static_cast<int32_t>(accounts.size());
    settings.FormatVersion = SETTINGS_FORMAT_VERSION;

    const QString key = SettingsFileKey();
    ConnectionSettings copy = settings;
    PutHex(copy, kProxyPasswordSlot, GetWide(settings.ProxyPassword), key);
    PutHex(copy, kSqlPasswordSlot, GetWide(settings.SqlPassword), key);

    QByteArray out;
    out.reserve(kRecordBytes + kAccountBytes * static_cast<qsizetype>(accounts.size()));
    out.append(reinterpret_cast<const char*>(&copy), kRecordBytes);
    for (const auto& account : accounts) {
        _SM_User entry = *account;
        SetWide(entry.Password, u"");
        if (settings.SavePassword) {
            const QString hex = CDes::EncryptText(GetWide(account->Password), GetWide(account->UserName), kKeyBytes);
            // A password of more than 16 ANSI bytes has no room in the field: none is kept.
            if (hex.size() < static_cast<qsizetype>(std::size(entry.Password)))
                SetWide(entry.Password, hex);
        }
        out.append(reinterpret_cast<const char*>(&entry), kAccountBytes);
    }
    return out;
}

bool DecodeSettingsFile(const QByteArray& bytes, ConnectionSettings& settings, AccountList& accounts,
                        int* accountsLeftOut)
{
    if (accountsLeftOut)
        *accountsLeftOut = 0;
    if (bytes.size() < kRecordBytes)
        return false;
    ConnectionSettings rec;
    std::memcpy(&rec, bytes.constData(), kRecordBytes);
    if (!TextFieldsTerminated(rec))
        return false;

    if (rec.FormatVersion != SETTINGS_FORMAT_VERSION)
        rec.PreviewRows = 1000;
    const QString key = SettingsFileKey();
    if (!TakeHex(rec, kProxyPasswordSlot, key) || !TakeHex(rec, kSqlPasswordSlot, key))
        return false;

    // The accounts the record announces, as far as the file holds them whole.
    const qint64 announced = std::max<qint64>(rec.SavedAccountCount, 0);
    const qint64 present = std::min(announced, (bytes.size() - kRecordBytes) / kAccountBytes);
    AccountList list;
    list.reserve(static_cast<size_t>(present));
    const char* at = bytes.constData() + kRecordBytes;
    for (qint64 i = 0; i < present; ++i, at += kAccountBytes) {
        auto entry = std::make_unique<_SM_User>();
        std::memcpy(entry.get(), at, kAccountBytes);
        if (!IsTerminated(entry->UserName) || !IsTerminated(entry->Password))
            continue;
        const QString plain = CDes::DecryptText(GetWide(entry->Password), GetWide(entry->UserName), kKeyBytes);
        SetWide(entry->Password, plain);
        list.push_back(std::move(entry));
    }
    if (accountsLeftOut)
        *accountsLeftOut = static_cast<int>(announced - static_cast<qint64>(list.size()));

    ApplyRepairs(rec);
    rec.SavedAccountCount = static_cast<int32_t>(list.size());
    settings = rec;
    accounts = std::move(list);
    return true;
}

SettingsLoadResult LoadSettingsFile(const QString& path, ConnectionSettings& settings, AccountList& accounts)
{
    SettingsLoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetDefaultSettings(settings, accounts);
        result.status = SettingsLoad::Missing;
        return result;
    }
    // Accounts past the most that are read count as left out.
    const QByteArray bytes = file.read(kMaxFileBytes);
    file.close();

    if (DecodeSettingsFile(bytes, settings, accounts, &result.accountsLeftOut)) {
        result.status = SettingsLoad::Loaded;
        if (result.accountsLeftOut > 0)
            LogSettingsProblem(QStringLiteral("Settings file %1: %2 remembered account(s) not read whole, %3 kept")
                                   .arg(path)
                                   .arg(result.accountsLeftOut)
                                   .arg(accounts.size()));
        return result;
    }
    SetDefaultSettings(settings, accounts);
    result.status = SettingsLoad::Damaged;
    result.keptCopy = KeepDamagedFile(path);
    return result;
}

bool SaveSettingsFile(const QString& path, ConnectionSettings& settings, const AccountList& accounts, QString* cause)
{
    // The passwords in it are only enciphered with keys anyone can know: owner only. Its
    // folder's entry goes to the disk too, so that what was saved is there after a power cut.
    QString why;
    if (platform::WriteWhole(path, EncodeSettingsFile(settings, accounts), &why, platform::FolderEntry::Synced))
        return true;
    if (cause)
        *cause = why;
    // The client saves on its own: the old file stays as it was, and the log tells why.
    LogSettingsProblem(QStringLiteral("Settings file %1 not saved, the old one kept: %2").arg(path, why));
    return false;
}

}  // namespace shell
