#pragma once
// The import wizard's calling interface: how an opener names the fields it offers
// (ImportFieldDesc), the destinations (ImportTarget), the number-file row the wizard builds
// (NumberFileEntry) and the one interface behind which an opener receives the rows
// (IImportSink).
#include "books/CustomerRecords.h"
#include "books/PAddress.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class CAdoConnection;
class QWidget;

// One field an opener offers. Built by the caller, copied by value into the wizard.
struct ImportFieldDesc {
    char16_t title[64];   // menu item and, once assigned, column header
    int32_t reserved;     // 0
    int32_t fieldId;      // the destination field; its meaning depends on the target
    int32_t column;       // 0-based file column, -1 = none
};
static_assert(sizeof(ImportFieldDesc) == 140);
static_assert(offsetof(ImportFieldDesc, reserved) == 128);
static_assert(offsetof(ImportFieldDesc, fieldId) == 132);
static_assert(offsetof(ImportFieldDesc, column) == 136);

// One row of a number file.
struct NumberFileEntry {
    char16_t Mobile[32];
    char16_t Msg[520];
};
static_assert(sizeof(NumberFileEntry) == 1104);
static_assert(offsetof(NumberFileEntry, Msg) == 64);

enum ImportTarget : int32_t {
    IMPORT_PERSONAL_BOOK = 0,
    IMPORT_QUEUE = 1,
    IMPORT_SMS_LIST = 2,
    IMPORT_CAR_OWNER_BOOK = 3,
    IMPORT_MEMBER_BOOK = 4,
    IMPORT_PUBLIC_BOOK = 5,
    IMPORT_BLACKLIST = 6,
    IMPORT_FAX_LIST = 7,
    IMPORT_MMS_LIST = 8,
    IMPORT_CHANNEL_BINDING = 9,
    IMPORT_NUMBER_FILE = 10,
    IMPORT_GROUP_MEMBERS = 11,
    IMPORT_WHITE_LIST = 12,
};
inline constexpr int kImportTargetCount = 13;
// The wizard holds at most this many field descriptors (menu ids 1225-1284) and reads at
// most this many fields of a line.
inline constexpr int kMaxImportFields = 60;

ImportFieldDesc MakeImportField(const QString& title, int fieldId);

// The run that hands a block of rows on: its progress window (with its 取消, the controls of
// the run's wait) and whether the user has stopped the run.
struct ImportWait {
    QWidget* progress = nullptr;
    std::function<bool()> stopped;
};

// The opener's add operations. The wizard calls them on the user-interface thread, one per
// accepted row in file order, with -1 (append); the rows of targets 2, 7, 8 and 11 come a block
// at a time through ImportRecipients. Each target uses one of them:
//   6, 9, 12      ImportAddress      2, 7, 8, 11   ImportRecipient
//   10            ImportNumber       1, 5          none (the wizard queues the rows)
// The three books (0, 3, 4) are stored by the wizard's run itself, on a connection of its own
// to the file of ImportDatabase, with the GroupID of ImportGroupCode; their add operations
// (ImportAddress, ImportCarOwner, ImportMember with 0) stay for other callers.
class IImportSink {
public:
    virtual ~IImportSink() = default;
    virtual void ImportAddress(const _PAddress&, int) {}
    virtual void ImportRecipient(const RecipientRecord&, int) {}
    // A block of rows, added as one where the opener can (what it writes for them, at once):
    // ImportRecipient with -1 for each row while the run is not stopped.
    virtual void ImportRecipients(const RecipientRecord* rows, size_t count, const ImportWait& wait)
    {
        for (size_t i = 0; i < count && !wait.stopped(); ++i)
            ImportRecipient(rows[i], -1);
    }
    virtual void ImportCarOwner(const CAddressRecord&, int) {}
    virtual void ImportMember(const SAddressRecord&, int) {}
    virtual void ImportNumber(const NumberFileEntry&, int) {}
    // Books: the code of the group the page shows (the GroupID of imported rows; empty at the
    // book's top) and the database its rows go to (the run opens a connection of its own to
    // that file for the duplicate check and the inserts). Null: the main frame's.
    virtual QString ImportGroupCode() const { return {}; }
    virtual CAdoConnection* ImportDatabase() const { return nullptr; }
};
