/*
 * Builds parameterised SQL commands and runs them on a connection the caller owns. A parameter is
 * a shared object: the wrapper class, the command's list and the caller can all hold the same one,
 * so a value set through any of them is what the next Execute binds. Execute gathers the values of
 * the input parameters in list order, opens a static, read-only record set with them, and turns a
 * database error into a null result.
 */
#include "public/ado/AdoCommand.h"

#include "public/ado/AdoConvert.h"
#include "public/ado/AdoEngine.h"

// ---- parameter -----------------------------------------------------------------------------

CAdoParameter::CAdoParameter()
    : m_parameter(std::make_shared<ado::ParameterObject>())
{
}

// Size and direction are taken unchecked, unlike in SetSize. A size of 0 leaves it to the first
// stored value to set the size.
CAdoParameter::CAdoParameter(long dataType, long size, long direction, const QString& name)
    : m_parameter(std::make_shared<ado::ParameterObject>()), m_name(name)
{
    m_parameter->direction = direction;
    m_parameter->name = name;
    m_parameter->type = dataType;
    m_parameter->size = size;
}

CAdoParameter::~CAdoParameter()
{
    m_name.clear();
}

// After this the wrapper and the giver share one object, so changes show on both sides. A null
// argument keeps the present object, which GetParam relies on.
ParameterPtr CAdoParameter::Attach(const ParameterPtr& parameter)
{
    if (parameter)
        m_parameter = parameter;
    return m_parameter;
}

// The name comes from the shared object, so a rename made through another holder is seen here.
QString CAdoParameter::GetName() const
{
    return m_parameter ? m_parameter->name : QString();
}

bool CAdoParameter::SetName(const QString& name)
{
    if (!m_parameter)
        return false;
    m_parameter->name = name;
    return true;
}

long CAdoParameter::GetType() const
{
    return m_parameter ? m_parameter->type : 0;
}

bool CAdoParameter::SetType(long dataType)
{
    if (!m_parameter)
        return false;
    m_parameter->type = dataType;
    return true;
}

long CAdoParameter::GetSize() const
{
    return m_parameter ? m_parameter->size : -1;
}

bool CAdoParameter::SetSize(long size)
{
    if (!m_parameter || size < 0)
        return false;
    m_parameter->size = size;
    return true;
}

long CAdoParameter::GetDirection() const
{
    return m_parameter ? m_parameter->direction : 0;
}

bool CAdoParameter::SetDirection(long direction)
{
    if (!m_parameter)
        return false;
    m_parameter->direction = direction;
    return true;
}

bool CAdoParameter::SetPrecision(uint8_t precision)
{
    if (!m_parameter)
        return false;
    m_parameter->precision = precision;
    return true;
}

bool CAdoParameter::SetNumericScale(uint8_t scale)
{
    if (!m_parameter)
        return false;
    m_parameter->numericScale = scale;
    return true;
}

namespace {
// The conversion runs before the assignment, so when it throws, `out` keeps its former value and
// the caller gets false.
template <typename T, typename Convert>
bool ReadParameter(const ParameterPtr& p, T& out, Convert convert)
{
    if (!p)
        return false;
    try {
        out = convert(p->value);
        return true;
    } catch (const CAdoError&) {
        return false;
    }
}
}  // namespace

bool CAdoParameter::GetValue(COleDateTime& value) const
{
    return ReadParameter(m_parameter, value, VariantToDateTime);
}

bool CAdoParameter::GetValue(QString& value) const
{
    return ReadParameter(m_parameter, value, VariantToString);
}

bool CAdoParameter::GetValue(double& value) const
{
    return ReadParameter(m_parameter, value, VariantToDouble);
}

bool CAdoParameter::GetValue(int32_t& value) const
{
    return ReadParameter(m_parameter, value, VariantToLong);
}

bool CAdoParameter::GetValue(int16_t& value) const
{
    return ReadParameter(m_parameter, value, VariantToShort);
}

bool CAdoParameter::GetValue(uint8_t& value) const
{
    return ReadParameter(m_parameter, value, VariantToByte);
}

bool CAdoParameter::GetValue(bool& value) const
{
    return ReadParameter(m_parameter, value, VariantToBool);
}

// The size is filled in only while it is 0 and then stays: storing a text of 2 characters sets 2,
// and a later text of 5 leaves it at 2. The declared type is not touched.
bool CAdoParameter::Store(const CAdoVariant& value, long sizeWhenZero)
{
    if (!m_parameter)
        return false;
    if (m_parameter->size == 0)
        m_parameter->size = sizeWhenZero;
    m_parameter->value = value;
    return true;
}

bool CAdoParameter::SetValue(float value)
{
    return Store(CAdoVariant(value), 4);
}

bool CAdoParameter::SetValue(int16_t value)
{
    return Store(CAdoVariant(value), 2);
}

bool CAdoParameter::SetValue(uint8_t value)
{
    return Store(CAdoVariant(value), 1);
}

bool CAdoParameter::SetValue(const COleDateTime& value)
{
    return Store(CAdoVariant(value), 8);
}

// An empty text goes in as NULL with size 0, so the next non-empty text still sets the size.
bool CAdoParameter::SetValue(const QString& value)
{
    return Store(value.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(value), long(value.size()));
}

bool CAdoParameter::SetValue(double value)
{
    return Store(CAdoVariant(value), 8);
}

bool CAdoParameter::SetValue(int32_t value)
{
    return Store(CAdoVariant(value), 4);
}

bool CAdoParameter::SetValue(bool value)
{
    return Store(CAdoVariant(value), 2);
}

bool CAdoParameter::SetValue(const CAdoVariant& value)
{
    return Store(value, 16);
}

// ---- command ---------------------------------------------------------------------------------

CAdoCommand::CAdoCommand() = default;

// The connection is borrowed: it must outlive the command's use of it, and the destructor does not
// close it. It may be null here, but Execute then returns null until SetConnection supplies one.
CAdoCommand::CAdoCommand(CAdoConnection* connection, const QString& commandText, long commandType)
    : m_connection(connection), m_type(commandType)
{
    if (!commandText.isEmpty())
        m_text = commandText;
}

CAdoCommand::~CAdoCommand() = default;

bool CAdoCommand::SetConnection(CAdoConnection* connection)
{
    if (!connection)
        return false;
    m_connection = connection;
    return true;
}

bool CAdoCommand::SetCommandText(const QString& text)
{
    m_text = text;
    return true;
}

// Other command types are refused and the previous one stays in force. The constructor does not
// make this check.
bool CAdoCommand::SetCommandType(long commandType)
{
    if (commandType != adCmdText && commandType != adCmdTable && commandType != adCmdUnknown)
        return false;
    m_type = commandType;
    return true;
}

bool CAdoCommand::SetCommandTimeOut(long seconds)
{
    if (seconds < 0)
        return false;
    m_timeout = seconds;
    return true;
}

ParameterPtr CAdoCommand::GetParameter(long index) const
{
    if (index < 0 || index >= long(m_parameters.size()))
        return nullptr;
    return m_parameters[size_t(index)];
}

// Compares without regard to case and returns the first match, so of two parameters with the same
// name the later one can be reached only by index. The entries can be dereferenced because Append
// refuses null.
ParameterPtr CAdoCommand::GetParameter(const QString& name) const
{
    for (const ParameterPtr& p : m_parameters) {
        if (p->name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

// A parameter that does not exist and one holding NULL give the same answer; use GetParameter to
// tell them apart.
CAdoVariant CAdoCommand::GetParameterValue(long index) const
{
    const ParameterPtr p = GetParameter(index);
    return p ? p->value : CAdoVariant(nullptr);
}

CAdoVariant CAdoCommand::GetParameterValue(const QString& name) const
{
    const ParameterPtr p = GetParameter(name);
    return p ? p->value : CAdoVariant(nullptr);
}

// With a bad index the wrapper keeps its own fresh parameter, and values set on that one do not
// reach the command.
CAdoParameter CAdoCommand::GetParam(long index) const
{
    CAdoParameter parameter;
    parameter.Attach(GetParameter(index));
    return parameter;
}

CAdoParameter CAdoCommand::GetParam(const QString& name) const
{
    CAdoParameter parameter;
    parameter.Attach(GetParameter(name));
    return parameter;
}

// The new parameter has no effect on Execute until it is passed to Append.
ParameterPtr CAdoCommand::CreateParameter(const QString& name, long dataType, long direction, long size,
                                          const CAdoVariant& value)
{
    auto p = std::make_shared<ado::ParameterObject>();
    p->name = name;
    p->type = dataType;
    p->direction = direction;
    p->size = size;
    p->value = value;
    return p;
}

// Stores the pointer, not a copy, so the value can still be changed between executions. The place
// in the list decides which \"?\" it fills.
long CAdoCommand::Append(const ParameterPtr& parameter)
{
    if (!parameter)
        return -1;
    m_parameters.push_back(parameter);
    return 0;
}

RecordsetPtr CAdoCommand::Execute(long options)
{
    return Execute(nullptr, options);
}

RecordsetPtr CAdoCommand::Execute(int32_t* recordsAffected, long options)
{
    // Cleared first, so every failure path leaves a count of 0.
    if (recordsAffected)
        *recordsAffected = 0;
    if (!m_connection || m_text.isEmpty())
        return nullptr;
    AdoParams values;
    // Pure output parameters are skipped and take up no placeholder: with input, output, input in
    // the list, two values are bound, and the third parameter fills the second \"?\".
    for (const ParameterPtr& p : m_parameters) {
        if (p->direction == adParamInput || p->direction == adParamInputOutput || p->direction == adParamUnknown)
            values.append(p->value);
    }
    try {
        auto rs = std::make_shared<ado::RecordsetObject>();
        int64_t affected = 0;
        // Either the call or the command can ask for a table; anything else, adCmdUnknown
        // included, runs as SQL text.
        const long type = options == adCmdTable || m_type == adCmdTable ? adCmdTable : adCmdText;
        rs->Open(m_connection->Object(), m_text, type, adOpenStatic, adLockReadOnly, values, &affected);
        if (recordsAffected)
            *recordsAffected = int32_t(affected);
        return rs;
    } catch (const CAdoError&) {
        return nullptr;
    }
}
