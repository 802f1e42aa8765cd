/*
 * Fixes the byte layout of two file records, so that a record can be moved between file and memory
 * as one block. Each field starts where the one before it ends, with no padding, which is why the
 * reserved arrays are spelled out and the offsets are asserted at compile time. A change to a
 * field's size or place shifts what follows and breaks the match with existing files. The structs
 * only hold data: they neither check ranges nor terminate texts, so the code that fills them has
 * to do both.
 */
#pragma once
// The client's local options (ConnectionSettings, 1848 bytes) and one remembered login
// account (_SM_User, 120 bytes), both exactly as they lie in PravlenW.dat: little-endian,
// 32-bit ints, UTF-16 texts zero-terminated within their arrays. Bytes that no field names
// are kept as they were read. Records are copied by value (memcpy is fine).
//
// The shell keeps the file and the defaults (shell/SettingsFile.h, shell/ConnectionSettings.h);
// the local database reads and sets its compaction and clean-up options here.
#include "platform/SystemTime.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The ints and UTF-16 units are used straight from the file's bytes with no swapping, so a
// big-endian build would read 1 as 16777216; it is refused here.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

// No member has an initializer: a plain local variable starts with undefined contents, while
// ConnectionSettings{} starts with all fields zero.
struct ConnectionSettings {
    // Array sizes count UTF-16 units, not bytes: 32 units take 64 bytes and hold a text of at most
    // 31 units plus its terminator.
    char16_t Server[32];            // +0    host, host:port, or "自动"
    // On/off options are 32-bit ints here and below. A bool usually takes one byte, and using one
    // would change the record's layout.
    int32_t UseProxy;               // +64
    int32_t ProxyType;              // +68   0 SOCK 4, 1 SOCK 4A, 2 SOCK 5, 3 HTTP 1.1
    char16_t ProxyHost[32];         // +72
    int32_t ProxyPort;              // +136
    char16_t ProxyUser[16];         // +140
    // The plain text has room for 15 units plus the terminator. The form in the file is longer and
    // also fills the reserved bytes that follow, so the two forms cannot be exchanged by copying
    // this array alone.
    char16_t ProxyPassword[16];     // +172  plain in memory; in the file its hex runs on up to +419
    // 204 + 216 = 420, the start of UseGateway. These bytes are not free for new fields, since the
    // proxy password's hex in the file reaches into them.
    uint8_t Reserved204[216];       // +204
    int32_t UseGateway;             // +420
    int32_t SavedAccountCount;      // +424  set by the writer
    int32_t CompactPending;         // +428
    int32_t CompanyFlags;           // +432
    int32_t ModemReceive;           // +436
    int32_t ModemPhoneType;         // +440
    // Holds the place of four unnamed bytes; without it ModemPort would move from 448 to 444.
    uint8_t Reserved444[4];         // +444
    int32_t ModemPort;              // +448
    int32_t ModemBaud;              // +452
    int32_t ModemReadAndClear;      // +456
    int32_t ModemDeleteOnReceive;   // +460
    int32_t ModemClearEvery;        // +464
    int32_t AutoReply;              // +468
    // 232 units are 464 bytes, and 472 + 464 = 936. The text may have 231 units; a character
    // outside the basic plane, such as most emoji, uses two of them.
    char16_t AutoReplyText[232];    // +472
    char16_t DefaultName[8];        // +936
    char16_t DefaultNickName[8];    // +952
    char16_t DefaultMemo[8];        // +968
    int32_t LastReadNotice;         // +984
    int32_t SubmitSpeed;            // +988  0..7
    int32_t ResendOnTimeout;        // +992
    int32_t CleanupIntervalDays;    // +996
    int32_t CleanUnsent;            // +1000
    int32_t CleanSent;              // +1004
    int32_t CleanReceived;          // +1008
    int32_t CleanSendLog;           // +1012
    int32_t BeepOnReceive;          // +1016
    int32_t AutoUpdateCheck;        // +1020
    // SYSTEMTIME is eight 16-bit values, 16 bytes in all, which puts the next field at 1040.
    SYSTEMTIME LastCleanup;         // +1024
    int32_t UseSqlServer;           // +1040 always 0
    char16_t SqlServer[32];         // +1044
    char16_t SqlDatabase[32];       // +1108
    char16_t SqlUser[32];           // +1172
    // Same scheme as ProxyPassword: up to 31 units in memory, with the longer hex form of the file
    // continuing into the reserved bytes behind it.
    char16_t SqlPassword[32];       // +1236 plain in memory; in the file its hex runs on up to +1371
    // 1300 + 72 = 1372. Like the bytes at 204, these are taken by password hex in the file and
    // cannot be given to a new field.
    uint8_t Reserved1300[72];       // +1300
    // Because a read sets it, the value stored in the file does not reach the code that uses the
    // record.
    int32_t PhoneBoxReserved;       // +1372 set to 1 by every read
    int32_t PhoneBoxEnabled;        // +1376
    int32_t PopupOnOffHook;         // +1380
    int32_t HideOnHangUp;           // +1384
    int32_t PopupOnIncoming;        // +1388
    int32_t PopupOnOutgoing;        // +1392
    int32_t AutoRecord;             // +1396
    int32_t MinRecordSeconds;       // +1400
    char16_t LocalAreaCode[8];      // +1404
    int32_t OutgoingDetectDelay;    // +1420
    char16_t IncomingStripPrefix[8];// +1424
    char16_t OutgoingAddPrefix[8];  // +1440
    char16_t AutoReplyTrigger[32];  // +1456
    int32_t RegisterSkipDuplicates; // +1520
    int32_t RegisterIntoGroup;      // +1524
    // 28 units are 56 bytes and end at 1584; a group name longer than 27 units does not fit with
    // its terminator.
    char16_t RegisterGroup[28];     // +1528
    int32_t SavePassword;           // +1584
    // The alternative servers have half the room of Server: 15 units plus the terminator, so a
    // text that fits there may have to be refused or cut here.
    char16_t AltServer1[16];        // +1588
    char16_t AltServer2[16];        // +1620
    char16_t BusDbfFolder[8];       // +1652
    int32_t AutoMatchNames;         // +1668
    int32_t NoPopup;                // +1672
    int32_t MasOutsideNumbers;      // +1676
    int32_t MasMonthlyLimit;        // +1680
    int32_t MasMonthStamp;          // +1684
    int32_t MasMaxChars;            // +1688
    int32_t MasAppendSignature;     // +1692
    int32_t MasEnabled;             // +1696
    int32_t MasRange;               // +1700
    int32_t MasSentCount;           // +1704
    char16_t MasAddress[24];        // +1708
    char16_t MasApiCode[8];         // +1756
    char16_t MasUser[8];            // +1772
    char16_t MasPassword[8];        // +1788
    char16_t MasDatabase[8];        // +1804
    int32_t AddinOff;               // +1820
    int32_t AddinToolbarOff;        // +1824
    int32_t AddinMenuOff;           // +1828
    int32_t SignaturePosition;      // +1832 0 default, 1 in front, 2 behind
    int32_t FormatVersion;          // +1836 SETTINGS_FORMAT_VERSION, written by every save
    int32_t PreviewRows;            // +1840 0 = all
    int32_t AutoDeleteDays;         // +1844 0..1000
};

// Has the type of FormatVersion, so it is stored and compared without a conversion.
inline constexpr int32_t SETTINGS_FORMAT_VERSION = 2;

// The last field starts at 1844 and takes four bytes, which gives 1848. The checks below are
// needed as well, since two fields of equal size could change places without altering the total.
static_assert(sizeof(ConnectionSettings) == 1848);
static_assert(offsetof(ConnectionSettings, UseProxy) == 64);
static_assert(offsetof(ConnectionSettings, ProxyType) == 68);
static_assert(offsetof(ConnectionSettings, ProxyHost) == 72);
static_assert(offsetof(ConnectionSettings, ProxyPort) == 136);
static_assert(offsetof(ConnectionSettings, ProxyUser) == 140);
static_assert(offsetof(ConnectionSettings, ProxyPassword) == 172);
// Also pins Reserved204, which has no check of its own: a different length there would move this
// field away from 420.
static_assert(offsetof(ConnectionSettings, UseGateway) == 420);
static_assert(offsetof(ConnectionSettings, SavedAccountCount) == 424);
static_assert(offsetof(ConnectionSettings, CompactPending) == 428);
static_assert(offsetof(ConnectionSettings, CompanyFlags) == 432);
static_assert(offsetof(ConnectionSettings, ModemReceive) == 436);
static_assert(offsetof(ConnectionSettings, ModemPhoneType) == 440);
// Pins the length of Reserved444 in the same way.
static_assert(offsetof(ConnectionSettings, ModemPort) == 448);
static_assert(offsetof(ConnectionSettings, ModemBaud) == 452);
static_assert(offsetof(ConnectionSettings, ModemReadAndClear) == 456);
static_assert(offsetof(ConnectionSettings, ModemDeleteOnReceive) == 460);
static_assert(offsetof(ConnectionSettings, ModemClearEvery) == 464);
static_assert(offsetof(ConnectionSettings, AutoReply) == 468);
static_assert(offsetof(ConnectionSettings, AutoReplyText) == 472);
static_assert(offsetof(ConnectionSettings, DefaultName) == 936);
static_assert(offsetof(ConnectionSettings, DefaultNickName) == 952);
static_assert(offsetof(ConnectionSettings, DefaultMemo) == 968);
static_assert(offsetof(ConnectionSettings, LastReadNotice) == 984);
static_assert(offsetof(ConnectionSettings, SubmitSpeed) == 988);
static_assert(offsetof(ConnectionSettings, ResendOnTimeout) == 992);
static_assert(offsetof(ConnectionSettings, CleanupIntervalDays) == 996);
static_assert(offsetof(ConnectionSettings, CleanUnsent) == 1000);
static_assert(offsetof(ConnectionSettings, CleanSent) == 1004);
static_assert(offsetof(ConnectionSettings, CleanReceived) == 1008);
static_assert(offsetof(ConnectionSettings, CleanSendLog) == 1012);
static_assert(offsetof(ConnectionSettings, BeepOnReceive) == 1016);
static_assert(offsetof(ConnectionSettings, AutoUpdateCheck) == 1020);
static_assert(offsetof(ConnectionSettings, LastCleanup) == 1024);
// Confirms that the SYSTEMTIME of the platform header has the 16 bytes the file expects after
// offset 1024.
static_assert(offsetof(ConnectionSettings, UseSqlServer) == 1040);
static_assert(offsetof(ConnectionSettings, SqlServer) == 1044);
static_assert(offsetof(ConnectionSettings, SqlDatabase) == 1108);
static_assert(offsetof(ConnectionSettings, SqlUser) == 1172);
static_assert(offsetof(ConnectionSettings, SqlPassword) == 1236);
// Covers the length of Reserved1300 as well.
static_assert(offsetof(ConnectionSettings, PhoneBoxReserved) == 1372);
static_assert(offsetof(ConnectionSettings, PhoneBoxEnabled) == 1376);
static_assert(offsetof(ConnectionSettings, PopupOnOffHook) == 1380);
static_assert(offsetof(ConnectionSettings, HideOnHangUp) == 1384);
static_assert(offsetof(ConnectionSettings, PopupOnIncoming) == 1388);
static_assert(offsetof(ConnectionSettings, PopupOnOutgoing) == 1392);
static_assert(offsetof(ConnectionSettings, AutoRecord) == 1396);
static_assert(offsetof(ConnectionSettings, MinRecordSeconds) == 1400);
static_assert(offsetof(ConnectionSettings, LocalAreaCode) == 1404);
static_assert(offsetof(ConnectionSettings, OutgoingDetectDelay) == 1420);
static_assert(offsetof(ConnectionSettings, IncomingStripPrefix) == 1424);
static_assert(offsetof(ConnectionSettings, OutgoingAddPrefix) == 1440);
static_assert(offsetof(ConnectionSettings, AutoReplyTrigger) == 1456);
static_assert(offsetof(ConnectionSettings, RegisterSkipDuplicates) == 1520);
static_assert(offsetof(ConnectionSettings, RegisterIntoGroup) == 1524);
static_assert(offsetof(ConnectionSettings, RegisterGroup) == 1528);
static_assert(offsetof(ConnectionSettings, SavePassword) == 1584);
static_assert(offsetof(ConnectionSettings, AltServer1) == 1588);
static_assert(offsetof(ConnectionSettings, AltServer2) == 1620);
static_assert(offsetof(ConnectionSettings, BusDbfFolder) == 1652);
static_assert(offsetof(ConnectionSettings, AutoMatchNames) == 1668);
static_assert(offsetof(ConnectionSettings, NoPopup) == 1672);
static_assert(offsetof(ConnectionSettings, MasOutsideNumbers) == 1676);
// The six ints between MasOutsideNumbers and this one are checked only as a block: 1676 + 7 * 4 =
// 1704. An exchange among them would still compile, so their order rests on the declaration.
static_assert(offsetof(ConnectionSettings, MasSentCount) == 1704);
static_assert(offsetof(ConnectionSettings, MasAddress) == 1708);
static_assert(offsetof(ConnectionSettings, MasApiCode) == 1756);
static_assert(offsetof(ConnectionSettings, MasUser) == 1772);
static_assert(offsetof(ConnectionSettings, MasPassword) == 1788);
static_assert(offsetof(ConnectionSettings, MasDatabase) == 1804);
static_assert(offsetof(ConnectionSettings, AddinOff) == 1820);
static_assert(offsetof(ConnectionSettings, AddinToolbarOff) == 1824);
static_assert(offsetof(ConnectionSettings, AddinMenuOff) == 1828);
static_assert(offsetof(ConnectionSettings, SignaturePosition) == 1832);
static_assert(offsetof(ConnectionSettings, FormatVersion) == 1836);
static_assert(offsetof(ConnectionSettings, PreviewRows) == 1840);
static_assert(offsetof(ConnectionSettings, AutoDeleteDays) == 1844);

// One remembered login account.
struct _SM_User {
    int32_t CorpId;           // +0  enterprise ID
    int32_t Current;          // +4  1 = the account used last
    // Room for 15 units plus the terminator.
    char16_t UserName[16];    // +8
    // No reserved bytes follow, unlike the passwords in ConnectionSettings, so the hex form has to
    // fit into these same 80 bytes.
    char16_t Password[40];    // +40 plain in memory, enciphered hex in the file
};
// 4 + 4 + 32 + 80 = 120, without padding; a list of such records can therefore be stepped through
// in the file by this size.
static_assert(sizeof(_SM_User) == 120);
static_assert(offsetof(_SM_User, Current) == 4);
static_assert(offsetof(_SM_User, UserName) == 8);
static_assert(offsetof(_SM_User, Password) == 40);

// The remembered accounts in list order; the list owns its entries, so pointers to them stay
// valid while the entries are in the list.
using AccountList = std::vector<std::unique_ptr<_SM_User>>;
