#pragma once
// CAdoRecordSet: opens a statement or a table on a CAdoConnection, walks its rows, reads and
// writes field values, adds, changes and deletes rows of the table it reads. Nothing is
// thrown to the caller: every operation answers with a plain result (FALSE, 0, -1, an empty
// text). Only Open and Close write to the daily log "SqlError_U".
//
// Statements are SQLite SQL; the Access forms "#YYYY-MM-DD#", "top n", len(), left(),
// right(), mid(), now(), date(), iif(), nz() are understood. Values that come from outside
// are bound to "?" placeholders with OpenWith, never formatted into the text.
//
// A set over one table (a table opened by name, or a select from one table without grouping)
// is static and updatable: it keeps the rowids of its rows, so that counting and moving
// anywhere cost no row reads, and reads rows in small chunks. Other selects are read-only.
#include "platform/OleDateTime.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoConstants.h"
#include "public/ado/AdoVariant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A field's description, as GetField hands it out.
class CAdoField {
public:
    CAdoField(QString name, long type, long definedSize, long attributes)
        : m_name(std::move(name)), m_type(type), m_definedSize(definedSize), m_attributes(attributes)
    {
    }
    const QString& GetName() const { return m_name; }
    long GetType() const { return m_type; }
    // Characters for text columns (536870910 for long text), bytes otherwise.
    long GetDefinedSize() const { return m_definedSize; }
    long GetAttributes() const { return m_attributes; }

private:
    QString m_name;
    long m_type;
    long m_definedSize;
    long m_attributes;
};
using FieldPtr = std::shared_ptr<const CAdoField>;

// A row class bound to a record set by column ordinal (1-based), filled by every move and
// used by the binding form of AddNew.
class CADORecordBinding {
public:
    struct Entry {
        enum Kind { Int32, Text, Date, Double };
        int ordinal;
        Kind kind;
        void* buffer;       // int32_t*, char16_t[capacity], COleDateTime*, double*
        int capacity;       // characters with the terminator, for Text
        int32_t* status;    // adFldOK, adFldNull or adFldTruncated after a fill; adFldNull stores NULL
    };
    virtual ~CADORecordBinding() = default;
    virtual std::vector<Entry> GetBindingEntries() = 0;

    static Entry Int(int ordinal, int32_t* value, int32_t* status) { return {ordinal, Entry::Int32, value, 0, status}; }
    static Entry Text(int ordinal, char16_t* buffer, int capacity, int32_t* status)
    {
        return {ordinal, Entry::Text, buffer, capacity, status};
    }
    static Entry Date(int ordinal, COleDateTime* value, int32_t* status) { return {ordinal, Entry::Date, value, 0, status}; }
    static Entry Real(int ordinal, double* value, int32_t* status) { return {ordinal, Entry::Double, value, 0, status}; }
};

class CAdoRecordSet {
public:
    CAdoRecordSet();
    explicit CAdoRecordSet(CAdoConnection* connection);
    virtual ~CAdoRecordSet();
    CAdoRecordSet(const CAdoRecordSet&) = delete;
    CAdoRecordSet& operator=(const CAdoRecordSet&) = delete;

    void SetAdoConnection(CAdoConnection* connection) { m_connection = connection; }
    CAdoConnection* GetAdoConnection() const { return m_connection; }
    bool PutCursorLocation(long location);
    long GetCursorLocation() const;
    // Closes, then adopts the given set (a schema list, the result of Execute); returns it.
    // An empty pointer is returned as it is and the set keeps its own (closed) object.
    RecordsetPtr Attach(const RecordsetPtr& recordset);
    RecordsetPtr GetRecordset() const { return m_recordset; }

    // Opens a statement (adCmdText) or a table by name (adCmdTable). An empty text runs the
    // previous statement again. Statements that return no rows run and leave the set closed.
    // FALSE on failure, logged: the statement, then the warning with the error list.
    bool Open(const QString& source, long options = adCmdText, long cursorType = adOpenStatic,
              long lockType = adLockOptimistic);
    // The same with values for the statement's "?" placeholders, in order.
    bool OpenWith(const QString& source, const AdoParams& params, long options = adCmdText,
                  long cursorType = adOpenStatic, long lockType = adLockOptimistic);
    void Close();

    // Non-zero after the last row, for an empty result, and for a closed set.
    bool IsEOF();
    bool IsBOF();
    bool IsOpen() const;
    long GetState() const;
    long GetEditMode() const;
    bool MoveFirst();
    bool MoveNext();
    bool MovePrevious();
    bool MoveLast();
    // count rows from the start bookmark (adBookmarkFirst: from the first row).
    bool Move(long count, long startBookmark = adBookmarkCurrent);
    // The number of rows; -1 for a closed set (also after a statement that returned no rows).
    long GetRecordCount();
    long GetFieldsCount() const;
    long GetAbsolutePosition() const;
    const QString& GetLastError() const { return m_lastError; }

    [[nodiscard]] bool AddNew();
    // Saves the pending row or change; on failure the change is dropped (CancelUpdate) and
    // the result is FALSE.
    [[nodiscard]] bool Update();
    bool CancelUpdate();
    [[nodiscard]] bool Delete(long affect = adAffectCurrent);
    bool RecordBinding(CADORecordBinding& binding);
    [[nodiscard]] bool AddNew(CADORecordBinding& binding);

    // Setters. An empty text stores NULL; a COleDateTime that is not valid stores NULL; a
    // COleCurrency that is invalid is refused. By name: TRUE even for an unknown name (nothing
    // is set); by number: FALSE when the number or the value is refused.
    bool PutCollect(const QString& name, const CAdoVariant& value);
    bool PutCollect(int index, const CAdoVariant& value);

    // Getters: TRUE after a conversion (a NULL reads as 0, empty text, a null date); FALSE with
    // a zero output on an unknown field, a closed set, or at the end of the set.
    bool GetCollect(const QString& name, CAdoVariant& value);
    bool GetCollect(int index, CAdoVariant& value);
    bool GetCollect(const QString& name, COleDateTime& value);
    bool GetCollect(int index, COleDateTime& value);
    bool GetCollect(const QString& name, COleCurrency& value);
    bool GetCollect(int index, COleCurrency& value);
    bool GetCollect(const QString& name, bool& value);
    bool GetCollect(int index, bool& value);
    bool GetCollect(const QString& name, uint8_t& value);
    bool GetCollect(int index, uint8_t& value);
    bool GetCollect(const QString& name, int16_t& value);
    bool GetCollect(int index, int16_t& value);
    bool GetCollect(const QString& name, int32_t& value);
    bool GetCollect(int index, int32_t& value);
    bool GetCollect(const QString& name, uint32_t& value);
    bool GetCollect(int index, uint32_t& value);
    bool GetCollect(const QString& name, float& value);
    bool GetCollect(int index, float& value);
    bool GetCollect(const QString& name, double& value);
    bool GetCollect(int index, double& value);
    bool GetCollect(const QString& name, SYSTEMTIME& value);
    bool GetCollect(int index, SYSTEMTIME& value);

    // The field as text (VariantToString). FALSE with an empty output when the set is closed
    // or at its end, or the field is unknown. The buffer forms copy at most capacity - 1
    // characters and a terminator.
    bool GetValueString(const QString& name, QString& value);
    bool GetValueString(int index, QString& value);
    bool GetValueString(const QString& name, char16_t* buffer, int capacity);
    bool GetValueString(int index, char16_t* buffer, int capacity);

    FieldPtr GetField(int index) const;
    FieldPtr GetField(const QString& name) const;
    QString GetFieldName(int index) const;
    long GetFieldType(const QString& name) const;
    long GetFieldType(int index) const;
    long GetDefineSize(const QString& name) const;
    long GetDefineSize(int index) const;
    long GetFieldAttributes(const QString& name) const;
    long GetFieldAttributes(int index) const;
    // Bytes of the current value (binary data; two per character of text); -1 on error.
    long GetFieldActualSize(const QString& name);
    long GetFieldActualSize(int index);
    bool IsFieldNull(const QString& name);
    bool IsFieldNull(int index);

    // Long data (long text and binary fields only): AppendChunk adds to the value being set
    // (the first chunk of an edit replaces the old value); GetChunk copies the whole value,
    // at most capacity bytes.
    bool AppendChunk(const QString& name, const void* data, long length);
    bool AppendChunk(int index, const void* data, long length);
    bool GetChunk(const QString& name, void* buffer, long capacity);
    bool GetChunk(int index, void* buffer, long capacity);
    bool GetChunk(const QString& name, QByteArray& data);

private:
    bool OpenImpl(const QString& source, const AdoParams* params, long options, long cursorType, long lockType);
    int IndexOf(const QString& name) const;
    bool Value(int index, CAdoVariant& value);
    void FillBinding();
    template <typename T, typename Convert>
    bool Get(int index, T& out, T failed, Convert convert);
    bool GetUInt(int index, uint32_t& out);
    bool GetFloat(int index, float& out);
    bool GetSystemTime(int index, SYSTEMTIME& out);
    bool GetValueStringAt(int index, QString& value, bool checked);
    bool PutValue(int index, const CAdoVariant& value);
    bool GetChunkAt(int index, QByteArray& data);

    CAdoConnection* m_connection = nullptr;
    RecordsetPtr m_recordset;
    QString m_statement;
    AdoParams m_params;
    QString m_lastError;
    CADORecordBinding* m_binding = nullptr;
    // The binding's entries, asked once when it is bound: a walk fills them at every row.
    std::vector<CADORecordBinding::Entry> m_entries;
};
