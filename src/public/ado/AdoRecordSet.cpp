/*
 * Wraps a record set object of the engine for callers that work with return values: a CAdoError
 * thrown below is caught here and becomes a result such as false, -1 or "at the end". An open
 * remembers its statement and parameters, so that the same set can be opened again, also after a
 * lost connection. Reads by name first become an index, pass through one method that fetches the
 * cell, and are then converted to the type asked for. A caller may also bind its own buffers: they
 * are filled after an open and after each successful move, and can serve as the source of a new
 * row.
 */
#include "public/ado/AdoRecordSet.h"

#include "public/ado/AdoConvert.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoLog.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kRecordSetSourceFile = "AdoRecordSet.cpp";

// Copies at most capacity - 1 characters and a terminator; false when nothing could be copied.
bool CopyToBuffer(bool ok, const QString& text, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return false;
    // One place is kept for the terminator: with a capacity of 4, "abcdef" gives n = min(6, 3) =
    // 3, so "abc" and a zero at index 3. When ok is false n is 0 and the buffer becomes an empty
    // text.
    const int n = ok ? std::min<int>(int(text.size()), capacity - 1) : 0;
    std::memcpy(buffer, text.utf16(), size_t(n) * sizeof(char16_t));
    buffer[n] = 0;
    // Reports what the caller passed in, so a text that was cut still counts as copied.
    return ok;
}

}  // namespace

// Without a connection Open and OpenWith return false; a set opened elsewhere can still be put in
// with Attach.
CAdoRecordSet::CAdoRecordSet()
    : m_recordset(std::make_shared<ado::RecordsetObject>())
{
}

CAdoRecordSet::CAdoRecordSet(CAdoConnection* connection)
    : m_connection(connection), m_recordset(std::make_shared<ado::RecordsetObject>())
{
}

CAdoRecordSet::~CAdoRecordSet()
{
    if (IsOpen())
        Close();
}

bool CAdoRecordSet::PutCursorLocation(long location)
{
    if (!m_recordset)
        return false;
    m_recordset->SetCursorLocation(location);
    return true;
}

long CAdoRecordSet::GetCursorLocation() const
{
    return m_recordset ? m_recordset->CursorLocation() : 1;
}

// The set held so far is closed before the argument is looked at, so a null argument returns null
// and leaves the old object in place, closed. The binding is dropped with the old set, since its
// ordinals refer to that set's columns; call RecordBinding again for the new one.
RecordsetPtr CAdoRecordSet::Attach(const RecordsetPtr& recordset)
{
    Close();
    if (!recordset)
        return recordset;
    m_recordset = recordset;
    m_binding = nullptr;
    m_entries.clear();
    return m_recordset;
}

bool CAdoRecordSet::Open(const QString& source, long options, long cursorType, long lockType)
{
    return OpenImpl(source, nullptr, options, cursorType, lockType);
}

bool CAdoRecordSet::OpenWith(const QString& source, const AdoParams& params, long options, long cursorType, long lockType)
{
    return OpenImpl(source, &params, options, cursorType, lockType);
}

bool CAdoRecordSet::OpenImpl(const QString& source, const AdoParams* params, long options, long cursorType, long lockType)
{
    if (!m_connection || !m_recordset)
        return false;
    // An empty source means "open the last statement again": statement and parameters stay as
    // remembered, and parameters passed along with an empty source are ignored. A new source
    // replaces both, so values of an earlier OpenWith never reach a later plain Open.
    if (!source.isEmpty()) {
        m_statement = source;
        m_params = params ? *params : AdoParams();
        m_connection->SetLastSql(source);
    }
    if (m_statement.isEmpty())
        return false;
    // At most three tries. Another round comes only when RetryAfterFailure asks for it; any other
    // failure returns false in the first round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Starts as true so that an exception out of the retry step itself, swallowed below, ends
        // the loop instead of trying again.
        bool giveUp = true;
        try {
            if (IsOpen())
                Close();
            // The connection's object is fetched anew in each round, because a reconnect may have
            // taken place since the last one.
            m_recordset->Open(m_connection->Object(), m_statement, options, cursorType, lockType, m_params, nullptr);
            FillBinding();
            return true;
        } catch (const CAdoError& e) {
            // Taken before the retry step: a reconnect clears the connection's error list, and
            // both m_lastError and the decision to retry need the text of this failure.
            const QString errors = m_connection->GetLastError();
            m_lastError = e.Message() + QStringLiteral("   ") + errors;
            ado::LogSqlError(m_statement);
            ado::LogSqlError(QStringLiteral("%1 Warning: 打开记录集发生异常. 行: %2 错误信息: %3\r\n")
                                 .arg(QString::number(0), QString::number(288), errors));
            // The other sets and the transaction on a connection that is not reopened stay as
            // they are.
            try {
                // The lambda runs only when the connection is about to be reopened, so this set
                // lets go of the old connection first.
                giveUp = !ado::RetryAfterFailure(*m_connection, e.Message(), errors, [this] { Close(); });
            } catch (...) {
            }
            if (giveUp)
                return false;
        }
    }
    // Reached when the third try failed too, even though a retry was still advised.
    return false;
}

// Does nothing on a closed set, so it may be called at any time. Statement, parameters and binding
// survive, which lets an Open with an empty source run the statement again and fill the same
// buffers.
void CAdoRecordSet::Close()
{
    if (!m_recordset || !m_recordset->IsOpen())
        return;
    // A row still being edited is given up, not saved: call Update before closing to keep it.
    if (m_recordset->EditMode() != adEditNone)
        CancelUpdate();
    try {
        m_recordset->Close();
    } catch (const CAdoError& e) {
        ado::LogSqlError(m_statement);
        ado::LogSqlError(QStringLiteral("%1 Warning: 关闭记录集发生异常. 错误信息: %2; 文件: %3; 行: %4\r\n")
                             .arg(QString::number(0), e.Message(), QLatin1String(kRecordSetSourceFile), QString::number(__LINE__)));
    }
}

// A failure reads as the end of the set, so that a loop running until IsEOF stops instead of
// circling on a row it cannot reach.
bool CAdoRecordSet::IsEOF()
{
    if (!m_recordset)
        return true;
    try {
        return m_recordset->IsEOF();
    } catch (const CAdoError&) {
        return true;
    }
}

// The opposite choice to IsEOF: a failure or a missing set reads as "not before the first row".
bool CAdoRecordSet::IsBOF()
{
    if (!m_recordset)
        return false;
    try {
        return m_recordset->IsBOF();
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::IsOpen() const
{
    return m_recordset && m_recordset->IsOpen();
}

long CAdoRecordSet::GetState() const
{
    return m_recordset ? m_recordset->State() : -1;
}

long CAdoRecordSet::GetEditMode() const
{
    return m_recordset ? m_recordset->EditMode() : 0;
}

bool CAdoRecordSet::MoveFirst()
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->MoveFirst();
        FillBinding();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

// False means that the move itself failed, in which case the bound buffers keep the values of the
// earlier row. Test IsEOF to learn whether a row is current.
bool CAdoRecordSet::MoveNext()
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->MoveNext();
        FillBinding();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::MovePrevious()
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->MovePrevious();
        FillBinding();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::MoveLast()
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->MoveLast();
        FillBinding();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::Move(long count, long startBookmark)
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->Move(count, startBookmark);
        FillBinding();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

// -1 stands for "not known" (no set, or counting failed), so it must not be taken for an empty
// set, which gives 0.
long CAdoRecordSet::GetRecordCount()
{
    if (!m_recordset)
        return -1;
    try {
        return long(m_recordset->RecordCount());
    } catch (const CAdoError&) {
        return -1;
    }
}

long CAdoRecordSet::GetFieldsCount() const
{
    if (!IsOpen())
        return -1;
    return m_recordset->FieldCount();
}

long CAdoRecordSet::GetAbsolutePosition() const
{
    if (!m_recordset)
        return -1;
    try {
        return long(m_recordset->AbsolutePosition());
    } catch (const CAdoError&) {
        return -1;
    }
}

bool CAdoRecordSet::AddNew()
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->AddNew();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

// A failed update also drops the edit, so the set does not stay in edit mode. To try again the
// caller has to start the edit and set its values once more.
bool CAdoRecordSet::Update()
{
    if (!m_recordset)
        return false;
    try {
        m_recordset->Update();
        return true;
    } catch (const CAdoError&) {
        CancelUpdate();
        return false;
    }
}

bool CAdoRecordSet::CancelUpdate()
{
    if (!m_recordset)
        return false;
    m_recordset->CancelUpdate();
    return true;
}

bool CAdoRecordSet::Delete(long affect)
{
    // Deleting the current row is the one form supported; any other scope is refused before the
    // set is touched.
    if (!m_recordset || affect != adAffectCurrent)
        return false;
    try {
        m_recordset->Delete();
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

// Keeps the address of `binding` and writes through its entries at every later fill, so the
// binding and its buffers must live until another RecordBinding or an Attach replaces them; Close
// does not end it. Returns true also on a closed set, whose buffers are filled at the next Open.
bool CAdoRecordSet::RecordBinding(CADORecordBinding& binding)
{
    m_binding = nullptr;
    m_entries.clear();
    if (!m_recordset)
        return false;
    m_binding = &binding;
    m_entries = binding.GetBindingEntries();
    FillBinding();
    return true;
}

void CAdoRecordSet::FillBinding()
{
    // With no current row nothing is written: after a move past the last row the buffers and
    // statuses still hold that last row.
    if (!m_binding || !IsOpen() || IsEOF() || IsBOF())
        return;
    for (const CADORecordBinding::Entry& e : m_entries) {
        CAdoVariant v;
        int32_t status = adFldOK;
        // Ordinals count from 1, so ordinal 1 is field 0. An ordinal of 0 becomes -1, which Value
        // refuses, and the entry is marked as not convertible.
        if (!Value(e.ordinal - 1, v))
            status = adFldCantConvertValue;
        else if (v.IsNull())
            status = adFldNull;
        try {
            switch (e.kind) {
            case CADORecordBinding::Entry::Int32:
                *static_cast<int32_t*>(e.buffer) = status == adFldOK ? VariantToLong(v) : 0;
                break;
            case CADORecordBinding::Entry::Double:
                *static_cast<double*>(e.buffer) = status == adFldOK ? VariantToDouble(v) : 0.0;
                break;
            case CADORecordBinding::Entry::Date:
                *static_cast<COleDateTime*>(e.buffer) = status == adFldOK ? VariantToDateTime(v) : COleDateTime::Null();
                break;
            case CADORecordBinding::Entry::Text: {
                const QString text = status == adFldOK ? VariantToString(v) : QString();
                CopyToBuffer(true, text, static_cast<char16_t*>(e.buffer), e.capacity);
                // With a capacity of 8, seven characters fit: a text of 7 stays adFldOK, one of 8
                // is cut to its first 7 and marked truncated.
                if (e.capacity > 0 && text.size() > e.capacity - 1)
                    status = adFldTruncated;
                break;
            }
            }
        } catch (const CAdoError&) {
            // The conversion threw before its assignment, so the buffer keeps its earlier content
            // and only the status tells. A null or unreadable cell, by contrast, has written a
            // zero, a null date or an empty text. Other entries are still filled.
            status = adFldCantConvertValue;
        }
        if (e.status)
            *e.status = status;
    }
}

bool CAdoRecordSet::AddNew(CADORecordBinding& binding)
{
    // Only the binding given to RecordBinding last is accepted, compared by address; an equal copy
    // of it is refused.
    if (m_binding != &binding || !m_recordset)
        return false;
    try {
        m_recordset->AddNew();
        for (const CADORecordBinding::Entry& e : binding.GetBindingEntries()) {
            // Here the status is input. One left at adFldNull by the last fill stores null
            // whatever the buffer holds, so reset it when putting a new value there. An entry
            // without a status takes its buffer as it is.
            const bool isNull = e.status && *e.status == adFldNull;
            CAdoVariant v(nullptr);
            if (!isNull) {
                switch (e.kind) {
                case CADORecordBinding::Entry::Int32:
                    v = CAdoVariant(*static_cast<const int32_t*>(e.buffer));
                    break;
                case CADORecordBinding::Entry::Double:
                    v = CAdoVariant(*static_cast<const double*>(e.buffer));
                    break;
                case CADORecordBinding::Entry::Date:
                    v = CAdoVariant(*static_cast<const COleDateTime*>(e.buffer));
                    break;
                case CADORecordBinding::Entry::Text: {
                    const auto* text = static_cast<const char16_t*>(e.buffer);
                    int n = 0;
                    // The capacity bounds the scan, so a buffer filled to its end needs no
                    // terminator.
                    while (n < e.capacity && text[n])
                        ++n;
                    // An empty text is stored as null, the same rule PutValue follows.
                    v = n ? CAdoVariant(QString::fromUtf16(text, n)) : CAdoVariant(nullptr);
                    break;
                }
                }
            }
            // the row's own counter is given by the database
            const int index = e.ordinal - 1;
            // Entries that name no field of this set are passed over, so one binding can serve a
            // narrower select.
            if (index < 0 || index >= m_recordset->FieldCount())
                continue;
            const ado::FieldDesc& field = m_recordset->Field(index);
            if (field.isCounter)
                continue;
            m_recordset->SetValue(index, v);
        }
    } catch (const CAdoError&) {
        // A value that cannot be set gives up the whole new row, so no half-filled row stays
        // pending.
        m_recordset->CancelUpdate();
        return false;
    }
    try {
        m_recordset->Update();
    } catch (const CAdoError&) {
        m_recordset->CancelUpdate();
    }
    return true;
}

// ---- field access ----------------------------------------------------------------------------

int CAdoRecordSet::IndexOf(const QString& name) const
{
    // Gives -1 for a closed set or an unknown name. The methods taking an index refuse negative
    // ones, which is why the overloads by name pass the result on unchecked.
    if (!IsOpen())
        return -1;
    return m_recordset->FieldIndex(name);
}

// The single way to a cell for the typed getters, the binding and the chunks. On failure `value`
// is left as it was; callers reset their own output.
bool CAdoRecordSet::Value(int index, CAdoVariant& value)
{
    if (!IsOpen() || index < 0)
        return false;
    try {
        value = m_recordset->Value(index);
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::PutValue(int index, const CAdoVariant& value)
{
    if (!IsOpen() || index < 0)
        return false;
    CAdoVariant stored = value;
    // Empty text goes in as null, so a field set to "" reads back as null and IsFieldNull then
    // holds for it.
    if (stored.vt() == VT_BSTR && stored.Text().isEmpty())
        stored = CAdoVariant(nullptr);
    if (stored.vt() == VT_ERROR)
        return false;
    try {
        m_recordset->SetValue(index, stored);
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::PutCollect(const QString& name, const CAdoVariant& value)
{
    if (!m_recordset)
        return false;
    if (value.vt() == VT_ERROR)
        return false;
    PutValue(IndexOf(name), value);
    return true;
}

bool CAdoRecordSet::PutCollect(int index, const CAdoVariant& value)
{
    return PutValue(index, value);
}

// Writes `out` in every case: the converted value, or `failed` when the cell cannot be read or
// converted. No value of an earlier row can therefore linger in the caller's variable.
template <typename T, typename Convert>
bool CAdoRecordSet::Get(int index, T& out, T failed, Convert convert)
{
    CAdoVariant v;
    if (!Value(index, v)) {
        out = failed;
        return false;
    }
    try {
        out = convert(v);
        return true;
    } catch (const CAdoError&) {
        out = failed;
        return false;
    }
}

bool CAdoRecordSet::GetCollect(const QString& name, CAdoVariant& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, CAdoVariant& value)
{
    if (Value(index, value))
        return true;
    // Clears what an earlier read may have left in the caller's variant.
    value = CAdoVariant();
    return false;
}

bool CAdoRecordSet::GetCollect(const QString& name, COleDateTime& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, COleDateTime& value)
{
    return Get(index, value, COleDateTime::Null(), VariantToDateTime);
}

bool CAdoRecordSet::GetCollect(const QString& name, COleCurrency& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, COleCurrency& value)
{
    return Get(index, value, COleCurrency::Null(), VariantToCurrency);
}

bool CAdoRecordSet::GetCollect(const QString& name, bool& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, bool& value)
{
    return Get(index, value, false, VariantToBool);
}

bool CAdoRecordSet::GetCollect(const QString& name, uint8_t& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, uint8_t& value)
{
    return Get(index, value, uint8_t(0), VariantToByte);
}

bool CAdoRecordSet::GetCollect(const QString& name, int16_t& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, int16_t& value)
{
    return Get(index, value, int16_t(0), VariantToShort);
}

bool CAdoRecordSet::GetCollect(const QString& name, int32_t& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, int32_t& value)
{
    return Get(index, value, int32_t(0), VariantToLong);
}

bool CAdoRecordSet::GetCollect(const QString& name, uint32_t& value)
{
    return GetUInt(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, uint32_t& value)
{
    return GetUInt(index, value);
}

// Goes by the stored type instead of a conversion: reals, texts and other types are refused.
// Unlike Get it has two kinds of failure: an unreadable cell sets `out` to 0, an unsuitable type
// or range leaves it alone.
bool CAdoRecordSet::GetUInt(int index, uint32_t& out)
{
    CAdoVariant v;
    if (!Value(index, v)) {
        out = 0;
        return false;
    }
    switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL:
        out = 0;
        return true;
    case VT_I4:
    case VT_UI4:
        // Keeps the low 32 bits, so an unsigned value stored as a negative 32-bit integer comes
        // back whole: -1 gives 4294967295.
        out = static_cast<uint32_t>(static_cast<uint64_t>(v.Integer()));
        return true;
    case VT_I8:
        // a stored unsigned value beyond 31 bits comes back as a 64-bit integer
        if (v.Integer() >= 0 && v.Integer() <= int64_t(UINT32_MAX)) {
            // 3000000000 passes here; 4294967296 or a negative 64-bit value falls through to the
            // refusal, with `out` unchanged.
            out = uint32_t(v.Integer());
            return true;
        }
        return false;
    default:
        return false;   // output unchanged
    }
}

bool CAdoRecordSet::GetCollect(const QString& name, float& value)
{
    return GetFloat(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, float& value)
{
    return GetFloat(index, value);
}

// Takes only 8-bit and 16-bit integers and single-precision reals, each of which a float holds
// exactly. Null and empty count as 0 and succeed.
bool CAdoRecordSet::GetFloat(int index, float& out)
{
    CAdoVariant v;
    if (!Value(index, v)) {
        out = 0.0f;
        return false;
    }
    switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL:
        out = 0.0f;
        return true;
    case VT_I2:
    case VT_UI2:
        out = float(static_cast<int16_t>(static_cast<uint16_t>(v.Integer())));
        return true;
    case VT_R4:
        out = float(v.Real());
        return true;
    case VT_I1:
    case VT_UI1:
        out = float(static_cast<uint8_t>(v.Integer()));
        return true;
    default:
        return false;   // output unchanged
    }
}

bool CAdoRecordSet::GetCollect(const QString& name, double& value)
{
    return GetCollect(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, double& value)
{
    return Get(index, value, 0.0, VariantToDouble);
}

bool CAdoRecordSet::GetCollect(const QString& name, SYSTEMTIME& value)
{
    return GetSystemTime(IndexOf(name), value);
}

bool CAdoRecordSet::GetCollect(int index, SYSTEMTIME& value)
{
    return GetSystemTime(index, value);
}

bool CAdoRecordSet::GetSystemTime(int index, SYSTEMTIME& out)
{
    // Zeroed first, so an unreadable cell or a date whose status is not valid leaves all members
    // 0.
    out = SYSTEMTIME{};
    COleDateTime date;
    if (!GetCollect(index, date) || date.GetStatus() != COleDateTime::valid)
        return false;
    return date.GetAsSystemTime(out);
}

bool CAdoRecordSet::GetValueStringAt(int index, QString& value, bool checkIndex)
{
    value.clear();
    // On a closed set GetFieldsCount is -1, so every index fails this test. Names skip it, because
    // an unknown one arrives as -1 and is refused by Value.
    if (checkIndex && (index < 0 || index >= GetFieldsCount()))
        return false;
    if (!IsOpen() || IsEOF())
        return false;
    CAdoVariant v;
    if (!Value(index, v))
        return false;
    value = VariantToString(v);
    return true;
}

bool CAdoRecordSet::GetValueString(const QString& name, QString& value)
{
    value.clear();
    if (!IsOpen() || IsEOF())
        return false;
    return GetValueStringAt(IndexOf(name), value, false);
}

bool CAdoRecordSet::GetValueString(int index, QString& value)
{
    return GetValueStringAt(index, value, true);
}

bool CAdoRecordSet::GetValueString(const QString& name, char16_t* buffer, int capacity)
{
    QString text;
    // The buffer is checked first, so an unusable one costs no read. With a usable buffer a failed
    // read still leaves an empty, terminated text in it.
    const bool ok = buffer && capacity > 0 && GetValueString(name, text);
    return CopyToBuffer(ok, text, buffer, capacity);
}

bool CAdoRecordSet::GetValueString(int index, char16_t* buffer, int capacity)
{
    QString text;
    const bool ok = buffer && capacity > 0 && GetValueString(index, text);
    return CopyToBuffer(ok, text, buffer, capacity);
}

// Builds a new description at each call and returns null for a closed set or an index out of
// range. The getters below turn that null into an empty name, type 0, or -1 for size and
// attributes.
FieldPtr CAdoRecordSet::GetField(int index) const
{
    if (!IsOpen() || index < 0 || index >= m_recordset->FieldCount())
        return nullptr;
    const ado::FieldDesc& f = m_recordset->Field(index);
    return std::make_shared<const CAdoField>(f.name, f.type, f.definedSize, f.attributes);
}

FieldPtr CAdoRecordSet::GetField(const QString& name) const
{
    return GetField(IndexOf(name));
}

QString CAdoRecordSet::GetFieldName(int index) const
{
    const FieldPtr f = GetField(index);
    return f ? f->GetName() : QString();
}

long CAdoRecordSet::GetFieldType(const QString& name) const
{
    return GetFieldType(IndexOf(name));
}

long CAdoRecordSet::GetFieldType(int index) const
{
    const FieldPtr f = GetField(index);
    return f ? f->GetType() : 0;
}

long CAdoRecordSet::GetDefineSize(const QString& name) const
{
    return GetDefineSize(IndexOf(name));
}

long CAdoRecordSet::GetDefineSize(int index) const
{
    const FieldPtr f = GetField(index);
    // -1 is also the default size of a field description, so it does not prove that the field is
    // missing.
    return f ? f->GetDefinedSize() : -1;
}

long CAdoRecordSet::GetFieldAttributes(const QString& name) const
{
    return GetFieldAttributes(IndexOf(name));
}

long CAdoRecordSet::GetFieldAttributes(int index) const
{
    const FieldPtr f = GetField(index);
    return f ? f->GetAttributes() : -1;
}

long CAdoRecordSet::GetFieldActualSize(const QString& name)
{
    return GetFieldActualSize(IndexOf(name));
}

long CAdoRecordSet::GetFieldActualSize(int index)
{
    if (!IsOpen() || index < 0)
        return -1;
    try {
        return long(m_recordset->ActualSize(index));
    } catch (const CAdoError&) {
        return -1;
    }
}

bool CAdoRecordSet::IsFieldNull(const QString& name)
{
    return IsFieldNull(IndexOf(name));
}

bool CAdoRecordSet::IsFieldNull(int index)
{
    CAdoVariant v;
    // False also covers a closed set, an unknown field and a failed read, so it is no proof that a
    // value is there.
    return Value(index, v) && v.vt() == VT_NULL;
}

bool CAdoRecordSet::AppendChunk(const QString& name, const void* data, long length)
{
    return AppendChunk(IndexOf(name), data, length);
}

bool CAdoRecordSet::AppendChunk(int index, const void* data, long length)
{
    const long attributes = GetFieldAttributes(index);
    // The attributes of an unknown field are -1, which has every bit set and passes the adFldLong
    // test; the check for a negative value is what refuses it. A null pointer is accepted only
    // with length 0.
    if (!(attributes & adFldLong) || attributes < 0 || length < 0 || (!data && length > 0))
        return false;
    try {
        // The byte array copies the data, so the caller may reuse its buffer as soon as this
        // returns.
        m_recordset->AppendChunk(index, QByteArray(static_cast<const char*>(data), qsizetype(length)));
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}

bool CAdoRecordSet::GetChunkAt(int index, QByteArray& data)
{
    data.clear();
    const long attributes = GetFieldAttributes(index);
    if (!(attributes & adFldLong) || attributes < 0)
        return false;
    CAdoVariant v;
    if (!Value(index, v))
        return false;
    // Text is handed out as its UTF-16 bytes without a terminator: "ab" gives 4 bytes. Null
    // succeeds with empty data, and any other type is refused.
    if (v.IsByteArray())
        data = v.Bytes();
    else if (v.vt() == VT_BSTR)
        data = QByteArray(reinterpret_cast<const char*>(v.Text().utf16()), v.Text().size() * 2);
    else if (!v.IsNull())
        return false;
    return true;
}

bool CAdoRecordSet::GetChunk(const QString& name, void* buffer, long capacity)
{
    return GetChunk(IndexOf(name), buffer, capacity);
}

bool CAdoRecordSet::GetChunk(int index, void* buffer, long capacity)
{
    QByteArray data;
    if (!GetChunkAt(index, data))
        return false;
    // An empty or null field succeeds without touching the buffer, so clear the buffer beforehand
    // if the difference matters.
    if (data.isEmpty())
        return true;
    if (!buffer || capacity <= 0)
        return false;
    // Copying starts at the first byte on every call, so repeated calls do not walk through the
    // data. With 10 bytes stored and a capacity of 4 the first 4 are copied and the result is
    // still true; the overload with a QByteArray gives the whole content.
    std::memcpy(buffer, data.constData(), size_t(std::min<qsizetype>(data.size(), capacity)));
    return true;
}

bool CAdoRecordSet::GetChunk(const QString& name, QByteArray& data)
{
    return GetChunkAt(IndexOf(name), data);
}
